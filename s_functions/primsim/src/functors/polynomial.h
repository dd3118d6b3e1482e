// A bank of polynomials evaluated by Horner's scheme, without fused
// operations: with coefficients c0 .. c(n-1) of the selected row,
// c0 + x (c1 + x (... + x c(n-1))), each product and sum rounded in the
// representation.
//
// The description's integers are the bank count, the row count and the
// column count (n); its double parameter i + j * rows is the coefficient of
// x^j in row i. Consecutive groups of rows / banks rows form the banks; with
// two banks or more, control input 1 (read as unsigned, the last bank for
// any number beyond it) selects one. Element e uses row e mod (rows per
// bank) of the bank.
#pragma once

#include <simulation/amath_dataimpl.h>
#include <simulation/execution_ops.h>

template <class T>
class PPolynomialBank : public simulation::PCtrlOp<T> {
public:
    explicit PPolynomialBank(simulation::OperatorInfo& d)
        : mTemp(d.vtOut(0)),
          mTable(d.vtOut(0), rowCount(d), columnCount(d)),
          mCount(columnCount(d)),
          mBanks(static_cast<unsigned>(simulation::detail::param(d, 0))),
          mRowsPerBank(rowCount(d) / mBanks),
          mElement(0) {
        const unsigned rows = rowCount(d);
        for (unsigned i = 0; i < rows; ++i)
            for (unsigned j = 0; j < mCount; ++j) mTable.setElem(i, j, d.getDoubleParam(i + j * rows, false));
        if (mBanks >= 2) this->controlPort(1);
    }
    void setElement(unsigned e) { mElement = e; }
    void apply1Op(T& r, T& x) {
        unsigned bank = mBanks >= 2 ? static_cast<unsigned>(this->m_values[0]) : 0;
        if (bank >= mBanks) bank = mBanks - 1;
        const unsigned row = mRowsPerBank * bank + mElement % mRowsPerBank;
        mTable.getElem(r, row, mCount - 1);
        for (unsigned k = mCount - 1; k-- > 0;) {
            r.setMult(x, r);
            mTable.getElem(mTemp, row, k);
            r.setAdd(mTemp, r);
        }
    }

private:
    static unsigned rowCount(const simulation::OperatorInfo& d) {
        return static_cast<unsigned>(simulation::detail::param(d, 1));
    }
    static unsigned columnCount(const simulation::OperatorInfo& d) {
        return static_cast<unsigned>(simulation::detail::param(d, 2));
    }

    T mTemp;
    typename T::Array2D mTable;
    unsigned mCount;
    unsigned mBanks;
    unsigned mRowsPerBank;
    unsigned mElement;
};
