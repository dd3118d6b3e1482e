// The folded floating-point unit: operands taken when an operation starts,
// the operations computed in a wider format (Newton-Raphson from table
// seeds), and the control that presents the result at the operation's cycle.
#include <algorithm>
#include <functional>
#include <utility>

#include "base/check.h"
#include "netlist/owned.h"
#include "signalops/opbuilder.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"
#include "unitcore/signalops.h"
#include "unitcore/units.h"
#include "units/reference.h"

namespace {

constexpr int kOperations = 5;
constexpr int kCycles[kOperations] = {23, 26, 19, 22, 6};
constexpr int kNaNCycles = 6;    // selects without an operation
constexpr int kSeedAddress = 8;  // bits addressing a seed table
constexpr int kSeedBits = 12;    // fraction bits of a seed

// The output of a register of d on the enable, reset to 0.
CNet* registerOf(CModel* model, const std::string& base, Signal* d, Signal* en, const std::string& name) {
    CellParams state;
    state.entries.emplace_back();
    return unitcore::makeOwned<CCell>(model, model->CreateLocalName(name + "_reg", base), CellKind::Register,
                                      std::move(state), std::vector<CNet*>{d->net()}, d->type(),
                                      en ? en->net() : nullptr)
        ->getOutput();
}

// Floating-point arithmetic in one working format, on one enable.
class Work {
public:
    Work(CModel* model, const std::string& base, Signal* en, const FloatingPoint* format)
        : mModel(model), mBase(base), mEn(en), mW(format) {}

    const FloatingPoint* format() const { return mW; }
    int bias() const { return (1 << (mW->exp() - 1)) - 1; }

    Signal* mul(Signal* a, Signal* b, const std::string& name) const { return cell(CellKind::FPMul, {a, b}, name); }
    Signal* fma(Signal* a, Signal* b, Signal* c, const std::string& name) const {
        return cell(CellKind::FPFma, {a, b, c}, name);
    }
    Signal* negate(Signal* x, const std::string& name) const {
        return conc(inv(x->sign(), mEn, name + "_sign"), range(x, mW->width() - 2, 0, nullptr, name + "_magnitude"),
                    name, mW);
    }
    Signal* constant(long value, const Type* type, const std::string& name) const {
        return ::constant(mModel, type, value, name, mBase);
    }
    // The pattern of 2^k.
    Signal* power(int k, const std::string& name) const {
        simulation::MPZ bits;
        mpz_set_ui(bits.value, static_cast<unsigned long>(bias() + k));
        mpz_mul_2exp(bits.value, bits.value, static_cast<mp_bitcnt_t>(mW->frac()));
        return ::constant(mModel, mW, bits, name, mBase);
    }
    // A float of the working format from its fields.
    Signal* assemble(Signal* sign, Signal* field, Signal* seed, const std::string& name) const {
        const int pad = mW->frac() - seed->width();
        Signal* fraction = pad == 0 ? seed : conc(seed, constant(0, Unsigned(pad), name + "_pad"), name + "_fraction");
        return conc(sign, field, fraction, name, mW);
    }
    // value - x as the exponent field, wrapped.
    Signal* fieldBelow(long value, Signal* x, const std::string& name) const {
        return rangeS(sub(constant(value, Signed(32), name + "_top"), x, mEn, name + "_diff"), Unsigned(mW->exp()),
                      name);
    }
    Signal* enable() const { return mEn; }
    CModel* model() const { return mModel; }
    const std::string& base() const { return mBase; }

private:
    Signal* cell(CellKind kind, const std::vector<Signal*>& operands, const std::string& name) const {
        OpBuilder op("alu", name, operands.front(), mEn);
        // Each result is registered: a register between any two cells of
        // the chain, which settles within the operation's cycles.
        Signal* result = floatCell(op, kind, operands, mW, false, false);
        return unitcore::makeOwned<Signal>(mW, registerOf(mModel, mBase, result, mEn, name), name + "_stage", mBase);
    }

    CModel* mModel;
    std::string mBase;
    Signal* mEn;
    const FloatingPoint* mW;
};

// Seed fractions: entry i approximates 2 / sqrt(m) (or 2 / m without
// `root`) at the middle of interval i, rounded to kSeedBits fraction bits
// below the leading one and kept below 2.
std::vector<SINT> seedTable(bool root, int bits) {
    std::vector<SINT> entries;
    // A root table spends its top address bit on the exponent's parity.
    const int fractionBits = root ? kSeedAddress - 1 : kSeedAddress;
    const int perHalf = 1 << fractionBits;
    simulation::MPFR v(64);
    for (int i = 0; i < (1 << kSeedAddress); ++i) {
        const int j = i % perHalf;
        // m in [1, 2), or [2, 4) for the odd-exponent half of a root table
        // (its first half: the parity bit is the exponent field's lowest,
        // 0 for odd exponents).
        mpfr_set_ui(v.value, 2 * static_cast<unsigned long>(j) + 1, MPFR_RNDN);
        mpfr_div_2ui(v.value, v.value, static_cast<unsigned long>(fractionBits) + 1, MPFR_RNDN);
        mpfr_add_ui(v.value, v.value, 1, MPFR_RNDN);
        if (root && i < perHalf) mpfr_mul_2ui(v.value, v.value, 1, MPFR_RNDN);
        if (root) mpfr_sqrt(v.value, v.value, MPFR_RNDN);
        mpfr_ui_div(v.value, 2, v.value, MPFR_RNDN);
        mpfr_sub_ui(v.value, v.value, 1, MPFR_RNDN);
        mpfr_mul_2ui(v.value, v.value, static_cast<unsigned long>(bits), MPFR_RNDN);
        const SINT entry = static_cast<SINT>(mpfr_get_si(v.value, MPFR_RNDN));
        entries.push_back(std::min<SINT>(entry, (SINT(1) << bits) - 1));
    }
    return entries;
}

// Newton-Raphson steps that take a seed of kSeedAddress good bits past the
// working precision and a guard.
int iterations(const FloatingPoint* w) {
    int n = 0;
    for (int bits = kSeedAddress; bits < w->frac() + 5; bits *= 2) ++n;
    return n;
}

// 1/x, for x finite and not zero.
Signal* reciprocal(const Work& k, Signal* x) {
    const int bits = std::min(kSeedBits, k.format()->frac());
    Signal* address = range(x, k.format()->frac() - 1, k.format()->frac() - kSeedAddress, nullptr, "recipAddress");
    Signal* seed = table(address, seedTable(false, bits), Unsigned(bits), k.enable(), "recipSeed");
    // 1/(m 2^e) = (2/m) 2^(-e-1): the field 2 bias - 1 - field(x).
    Signal* t = k.assemble(x->sign(), k.fieldBelow(2L * k.bias() - 1, x->exponent(), "recipField"), seed, "recip0");
    Signal* negX = k.negate(x, "recipNegX");
    Signal* one = k.power(0, "one");
    for (int i = 1; i <= iterations(k.format()); ++i) {
        const std::string n = std::to_string(i);
        Signal* error = k.fma(negX, t, one, "recipError" + n);  // 1 - x t
        t = k.fma(t, error, t, "recip" + n);
    }
    return t;
}

// 1/sqrt(x), for x positive and finite.
Signal* reciprocalRoot(const Work& k, Signal* x) {
    const int bits = std::min(kSeedBits, k.format()->frac());
    Signal* exponent = x->exponent();
    Signal* address = conc(lsbU(exponent, "rootParity"),
                           range(x, k.format()->frac() - 1, k.format()->frac() - kSeedAddress + 1, nullptr, "rootTop"),
                           "rootAddress");
    Signal* seed = table(address, seedTable(true, bits), Unsigned(bits), k.enable(), "rootSeed");
    // 1/sqrt(m 2^e) = (2/sqrt(m')) 2^(-floor(e/2) - 1), m' = m or 2m.
    Signal* unbiased = sub(exponent, k.constant(k.bias(), Unsigned(k.format()->exp()), "bias"), k.enable(), "rootE");
    Signal* halfE = truncateToLSB(mul2si(unbiased, -1, "rootHalf"), 0, "rootFloor");
    Signal* t =
        k.assemble(k.constant(0, Unsigned(1), "plus"), k.fieldBelow(k.bias() - 1, halfE, "rootField"), seed, "root0");
    Signal* half = k.power(-1, "half");
    Signal* one = k.power(0, "one");
    for (int i = 1; i <= iterations(k.format()); ++i) {
        const std::string n = std::to_string(i);
        Signal* xt = k.mul(x, t, "rootXT" + n);
        Signal* error = k.fma(k.negate(xt, "rootNegXT" + n), t, one, "rootError" + n);  // 1 - x t^2
        t = k.fma(k.mul(t, half, "rootHalfT" + n), error, t, "root" + n);
    }
    return t;
}

// One classification of a working-format value.
struct Classes {
    Signal* zero;
    Signal* inf;
    Signal* nan;
    Signal* negative;
};

Classes classify(Signal* x, Signal* en) {
    const _ExceptionSignals e = getExceptions(x, en, true);
    return {e.zero, e.infinity, e.nan, x->sign()};
}

}  // namespace

CFPFoldedALUNR::CFPFoldedALUNR(CModel* model, const std::string& name)
    : CNativeUnit(model, name, 4, 1, FU_FPFOLDEDALU) {}

int CFPFoldedALUNR::cycles(int select) { return select >= 0 && select < kOperations ? kCycles[select] : kNaNCycles; }

void CFPFoldedALUNR::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                              std::vector<mpfr_rnd_t> roundings) {
    mpfr_ptr r = result(out, precisions);
    const mpfr_rnd_t rnd = rounding(roundings);
    mpfr_srcptr x = operand(in, 0);
    switch (mpfr_get_si(operand(in, 2), MPFR_RNDZ)) {
        case 0:
            mpfr_sqrt(r, x, rnd);
            break;
        case 1:
            mpfr_rec_sqrt(r, x, rnd);
            break;
        case 2:
            mpfr_ui_div(r, 1, x, rnd);
            break;
        case 3:
            mpfr_div(r, x, operand(in, 1), rnd);
            break;
        case 4:
            mpfr_mul(r, x, operand(in, 1), rnd);
            break;
        default:
            mpfr_set_nan(r);
            break;
    }
}

bool CFPFoldedALUNR::buildNetlist() {
    CModel* model = getModel();
    const size_t firstCell = model->getUnits().size();
    const std::string& base = GetName();
    const FloatingPoint* f = floatFormatOf(getInPort(I_X));
    Signal* x = input(I_X, f, "x");
    Signal* y = input(I_Y, floatFormatOf(getInPort(I_Y), f), "y");
    Signal* select = input(I_S, formatOf(getInPort(I_S), Unsigned(3)), "s");
    Signal* start = input(I_N, formatOf(getInPort(I_N), Boolean()), "n");
    Signal* en = enable();

    // A register that takes `next(held)` while `load(held)` is 1.
    const auto held = [&](const Type* type, const std::string& name,
                          const std::function<std::pair<Signal*, Signal*>(Signal*)>& next) {
        auto* fed = unitcore::makeOwned<CNet>(model);
        Signal* q = unitcore::makeOwned<Signal>(type, fed, name, base);
        const std::pair<Signal*, Signal*> update = next(q);
        CNet* state = registerOf(model, base, mux(q, update.first, update.second, en, name + "_next"), en, name);
        unitcore::makeOwned<CBitSelect>(model, model->CreateLocalName(name + "_q", base), type->width() - 1, 0)
            ->Connect(fed, state);
        return q;
    };

    // Operands, taken when an operation starts, and the cycle count, which
    // starts at 1 and stops at 31.
    Signal* heldX = held(f, "heldX", [&](Signal*) { return std::make_pair(x, start); });
    Signal* heldY = held(y->type(), "heldY", [&](Signal*) { return std::make_pair(y, start); });
    Signal* op = rangeS(select, Unsigned(3), "select");
    Signal* heldS = held(Unsigned(3), "heldS", [&](Signal*) { return std::make_pair(op, start); });
    Signal* cycle = held(Unsigned(5), "cycle", [&](Signal* c) {
        Signal* counting = And(OrR(c, en, "started"), inv(AndR(c, en, "stopped"), en, "running"), en, "counting");
        Signal* next = mux(rangeS(add(c, one(model, base), en, "cyclePlusOne"), Unsigned(5), "nextCycle"),
                           constant(model, Unsigned(5), 1, "firstCycle", base), start, en, "cycleNext");
        return std::make_pair(next, Or(start, counting, en, "cycleLoad"));
    });

    // Each operation's datapath takes its operands in registers of its own,
    // loaded only when that operation starts: the others hold still.
    Signal* two = constant(model, Unsigned(3), 2, "two", base);
    Signal* rooting = compareLT(op, two, en, "rooting");
    Signal* dividing = compareEQ(op, constant(model, Unsigned(3), 3, "three", base), en, "dividing");
    Signal* inverting = Or(compareEQ(op, two, en, "inverting"), dividing, en, "reciprocating");
    const auto operand = [&](Signal* value, Signal* used, const std::string& name) {
        Signal* load = And(start, used, en, name + "_load");
        return held(value->type(), name, [&](Signal*) { return std::make_pair(value, load); });
    };
    Signal* rootIn = operand(x, rooting, "rootIn");
    Signal* recipIn = operand(mux(x, y, dividing, en, "divisorOrX"), inverting, "recipIn");
    Signal* dividend = operand(x, dividing, "dividend");

    // The operations, in a format with room for every quotient and wider
    // significands.
    const int bias = (1 << (f->exp() - 1)) - 1;
    int wE = f->exp() + 2;
    while ((1L << (wE - 1)) - 1 < 2L * bias + f->frac() + 4) ++wE;
    const Work k(model, base, en, FloatingPoint::get(wE, f->frac() + 8));
    Signal* xw = convert(heldX, k.format(), en, "xw");
    Signal* yw = convert(heldY, k.format(), en, "yw");
    Signal* rootW = convert(rootIn, k.format(), en, "rootW");
    Signal* rootX = reciprocalRoot(k, rootW);
    Signal* halfRootX = k.mul(rootX, k.power(-1, "halfSqrt"), "halfRootX");
    Signal* s0 = k.mul(rootW, rootX, "sqrt0");
    Signal* square = k.fma(k.negate(s0, "negSqrt0"), s0, rootW, "sqrtResidual");  // x - s0^2
    Signal* sqrtX = k.fma(square, halfRootX, s0, "sqrt");
    // 1/x, or 1/y for a quotient.
    Signal* recipW = convert(recipIn, k.format(), en, "recipW");
    Signal* recip = reciprocal(k, recipW);
    Signal* dividendW = convert(dividend, k.format(), en, "dividendW");
    Signal* q0 = k.mul(dividendW, recip, "quotient0");
    Signal* residual = k.fma(k.negate(recipW, "negY"), q0, dividendW, "quotientResidual");  // x - y q0
    Signal* quotient = k.fma(residual, recip, q0, "quotient");
    OpBuilder productOp("alu", "product", heldX, en);
    Signal* product = floatCell(productOp, CellKind::FPMul, {heldX, heldY}, f, false, false);

    // Special operands, and the result patterns they call for.
    const Classes cx = classify(xw, en);
    const Classes cy = classify(yw, en);
    const long allOnes = (1L << f->exp()) - 1;
    const auto pattern = [&](Signal* sign, long field, long fraction, const std::string& name) {
        return conc(sign, constant(model, Unsigned(f->exp()), field, name + "_exp", base),
                    constant(model, Unsigned(f->frac()), fraction, name + "_frac", base), name, f);
    };
    Signal* plus = zero(model, base);
    Signal* nan = pattern(plus, allOnes, 1, "nan");
    const auto special = [&](Signal* computed, Signal* isNaN, Signal* isInf, Signal* isZero, Signal* sign,
                             const std::string& name) {
        Signal* out = mux(computed, pattern(sign, 0, 0, name + "_zero"), isZero, en, name + "_z");
        out = mux(out, pattern(sign, allOnes, 0, name + "_inf"), isInf, en, name + "_i");
        return mux(out, nan, isNaN, en, name);
    };
    Signal* below = And(cx.negative, inv(cx.zero, en, "xNonZero"), en, "xBelowZero");
    Signal* rootNaN = Or(cx.nan, below, en, "rootNaN");
    Signal* divNaN = Or({cx.nan, cy.nan, And(cx.zero, cy.zero, en, "zeroByZero"), And(cx.inf, cy.inf, en, "infByInf")},
                        en, "divNaN");
    Signal* quotientSign = Xor(cx.negative, cy.negative, en, "quotientSign");
    const std::vector<Signal*> results = {
        special(convert(sqrtX, f, en, "sqrtR"), rootNaN, cx.inf, cx.zero, cx.negative, "sqrtOut"),
        special(convert(rootX, f, en, "rsqrtR"), rootNaN, cx.zero, cx.inf, plus, "rsqrtOut"),
        special(convert(recip, f, en, "recipR"), cx.nan, cx.zero, cx.inf, cx.negative, "recipOut"),
        special(convert(quotient, f, en, "divR"), divNaN, Or(cx.inf, cy.zero, en, "quotientInf"),
                Or(cx.zero, cy.inf, en, "quotientZero"), quotientSign, "divOut"),
        product,
        nan,
        nan,
        nan};
    Signal* chosen = mux(results, heldS, en, "chosen");

    // The result is taken in the operation's last cycle but one, to show
    // from its last on.
    std::vector<SINT> lastCycles;
    for (int s = 0; s < 8; ++s) lastCycles.push_back(cycles(s) - 1);
    Signal* last = table(heldS, lastCycles, Unsigned(5), en, "lastCycle");
    Signal* shown =
        held(f, "shown", [&](Signal*) { return std::make_pair(chosen, compareEQ(cycle, last, en, "done")); });
    drive(O_R, shown, floatFormatOf(getOutPort(O_R), f));

    for (size_t i = firstCell; i < model->getUnits().size(); ++i)
        if (auto* cell = dynamic_cast<CCell*>(model->getUnits()[i].get())) cell->keepCycleTiming();
    return true;
}
