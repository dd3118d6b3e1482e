// Products by 0 and +-2^k as shifts (netlist/products.h).
//
// The cell gives floor(A * B / 2^drop) mod 2^w. With B = s * 2^k (s = +-1)
// that is floor(s * A * 2^(k - drop)) mod 2^w: bits drop - k and up of s * A,
// sign-extended (a slice that starts below bit 0 shifts left, one above
// shifts right, rounding toward minus infinity as floor does). -A takes one
// bit more than A.
#include "netlist/products.h"

#include <vector>

#include "netlist/replace.h"
#include "unitcore/cells.h"
#include "unitcore/model.h"

namespace unitcore {

namespace {

// The w-bit pattern v read in two's complement.
void readSigned(mpz_ptr v, int w) {
    if (!mpz_tstbit(v, static_cast<mp_bitcnt_t>(w - 1))) return;
    simulation::MPZ range;
    mpz_setbit(range.value, static_cast<mp_bitcnt_t>(w));
    mpz_sub(v, v, range.value);
}

// The pattern of a net that a constant cell gives through slices and
// concatenations; false for any other net.
bool patternOf(const CNet* net, mpz_ptr out) {
    const CCell* cell = driverCell(net);
    if (!cell) return false;
    const CellParams& p = cell->getParams();
    const int w = cell->getOutputWidth();
    switch (cell->getKind()) {
        case CellKind::Const:
            mpz_set(out, p.entries.front().value);
            return true;
        case CellKind::Slice: {
            const CNet* x = cell->getInPort(0).getNet();
            if (!patternOf(x, out)) return false;
            // x as a number (signed when extended), scaled so that bit low
            // lands on bit 0, then the low w bits.
            if (p.signExtend) readSigned(out, x->getWidth());
            if (p.low >= 0)
                mpz_fdiv_q_2exp(out, out, static_cast<mp_bitcnt_t>(p.low));
            else
                mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(-p.low));
            mpz_fdiv_r_2exp(out, out, static_cast<mp_bitcnt_t>(w));
            return true;
        }
        case CellKind::Concat: {
            simulation::MPZ part;
            mpz_set_ui(out, 0);
            int at = 0;
            for (int i = 0; i < cell->countInputPorts(); ++i) {
                const CNet* x = cell->getInPort(i).getNet();
                if (!patternOf(x, part.value)) return false;
                mpz_mul_2exp(part.value, part.value, static_cast<mp_bitcnt_t>(at));
                mpz_ior(out, out, part.value);
                at += x->getWidth();
            }
            return true;
        }
        default:
            return false;
    }
}

// A factor of 0 or s * 2^k, as the cell reads it: `zero`, or the sign and k.
struct Factor {
    bool zero = false;
    bool negative = false;
    int k = 0;
};

bool powerOfTwo(const CNet* net, bool isSigned, Factor& f) {
    simulation::MPZ v;
    if (!patternOf(net, v.value)) return false;
    const int w = net->getWidth();
    if (isSigned) readSigned(v.value, w);
    f.zero = mpz_sgn(v.value) == 0;
    f.negative = mpz_sgn(v.value) < 0;
    mpz_abs(v.value, v.value);
    if (!f.zero && mpz_popcount(v.value) != 1) return false;
    f.k = f.zero ? 0 : static_cast<int>(mpz_scan1(v.value, 0));
    return true;
}

// The cells that give the product of `x` (read signed when `isSigned`) by
// the factor, dropping `drop` bits, in w bits.
CNet* shifted(CModel& model, const CCell& cell, CNet* x, bool isSigned, const Factor& f) {
    const int w = cell.getOutputWidth();
    const auto make = [&](CellKind kind, CellParams params, const std::vector<CNet*>& inputs, int width,
                          const char* part) {
        return buildInPlaceOf(model, cell, kind, std::move(params), inputs, width, part);
    };
    const auto zero = [&](int width) {
        CellParams params;
        params.entries.emplace_back();
        return make(CellKind::Const, std::move(params), {}, width, "zero");
    };
    if (f.zero) return zero(w);
    bool extend = isSigned;
    if (f.negative) {
        const int n = x->getWidth() + 1;
        CellParams wide;
        wide.signExtend = isSigned;
        x = make(CellKind::Sub, CellParams(), {zero(n), make(CellKind::Slice, std::move(wide), {x}, n, "wide")}, n,
                 "negated");
        extend = true;
    }
    CellParams shift;
    shift.low = cell.getParams().drop - f.k;
    shift.signExtend = extend;
    return make(CellKind::Slice, std::move(shift), {x}, w, "shifted");
}

}  // namespace

void reduceConstantProducts(CModel& model) {
    std::vector<CCell*> products;
    for (const auto& unit : model.getUnits())
        if (auto* cell = dynamic_cast<CCell*>(unit.get()))
            if (cell->getKind() == CellKind::Mul && cell->getOutput()) products.push_back(cell);
    for (CCell* cell : products) {
        const CellParams& p = cell->getParams();
        CNet* a = cell->getInPort(0).getNet();
        CNet* b = cell->getInPort(1).getNet();
        Factor f;
        CNet* result = nullptr;
        if (powerOfTwo(b, p.signedB, f))
            result = shifted(model, *cell, a, p.signedA, f);
        else if (powerOfTwo(a, p.signedA, f))
            result = shifted(model, *cell, b, p.signedB, f);
        if (!result) continue;
        replaceCellOutput(model, *cell, result);
    }
}

}  // namespace unitcore
