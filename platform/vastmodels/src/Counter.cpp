// The counter (vmdl_lpm_counter). Asynchronously, aclr clears q, else aset
// sets it to lpm_avalue, else aload loads data. At a clock edge with clk_en
// set: sclr clears, else sset sets lpm_svalue, else sload loads data, else
// cnt_en counts one step up or down (lpm_direction UP or DOWN, otherwise the
// updown input) modulo lpm_modulus (2^lpm_width when it is 0 or does not fit).
// q starts at lpm_pvalue. An unset value ("UNUSED") is all ones for avalue
// and svalue and 0 for pvalue. cout marks the last count of the direction
// (modulus - 1 up, 0 down); eq bit k is set while q equals k (k < 16). cin is
// accepted and not used.
#include <cyclar/vmdl_contract.h>
#include <vastmodels/Model.h>

#include <algorithm>

namespace {

using namespace vastmodels;

class Counter : public Model {
protected:
    void start() override {
        mWidth = std::max(1, integer("lpm_width", 1));
        const int32_t modulus = integer("lpm_modulus", 0);
        const bool fits = modulus > 0 && (mWidth >= 31 || modulus < (int32_t(1) << mWidth));
        // Assignments keep a value's width: give the state its width first.
        mLast.resize(mWidth);
        mQ.resize(mWidth);
        mLast = number(fits ? modulus - 1 : -1, mWidth);
        mQ = preset("lpm_pvalue", 0);
    }

    void compute() override {
        if (high("aclr"))
            mQ = 0u;
        else if (high("aset"))
            mQ = preset("lpm_avalue", -1);
        else if (high("aload"))
            mQ = in("data");
        else if (risen("clock") && high("clk_en"))
            mQ = next();
        out("q", mQ);
        outBit("cout", known(mQ) && mQ == (up() ? mLast : VLIB_UINTEGER(0u, mWidth)));
        uint64_t n = 0;
        out("eq", VLIB_UINTEGER(smallValue(mQ, n) && n < 16 ? 1u << n : 0u, 16));
    }

private:
    VLIB_UINTEGER next() const {
        if (high("sclr")) return VLIB_UINTEGER(0u, mWidth);
        if (high("sset")) return preset("lpm_svalue", -1);
        if (high("sload")) return fitted(in("data"), mWidth, false);
        if (!high("cnt_en") || !known(mQ)) return mQ;
        if (up())
            return mQ == mLast ? VLIB_UINTEGER(0u, mWidth) : fitted(mQ + VLIB_UINTEGER(1u, mWidth), mWidth, false);
        return mQ == VLIB_UINTEGER(0u, mWidth) ? mLast : mQ - VLIB_UINTEGER(1u, mWidth);
    }

    bool up() const {
        if (textIs("lpm_direction", "UNUSED", "UP")) return true;
        if (textIs("lpm_direction", "UNUSED", "DOWN")) return false;
        return high("updown");
    }

    // A value parameter, unset given as "UNUSED".
    VLIB_UINTEGER preset(const char* name, int64_t unset) const {
        return number(textIs(name, "UNUSED", "UNUSED") ? unset : integer(name, 0), mWidth);
    }

    int mWidth = 1;
    VLIB_UINTEGER mLast{1u, 1};  // the count before the wrap
    VLIB_UINTEGER mQ{0u, 1};
};

}  // namespace

extern "C" void* vmdl_create_model() { return createModel<Counter>(); }
