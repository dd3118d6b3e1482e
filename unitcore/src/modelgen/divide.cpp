// The native builder of the fixed-point divide, as the primitive divide
// defines it on the raw integers a (dividend, wa bits) and b (divisor):
//
//   q = floor(a 2^p / b + 1/2),  p = wo - so - wa,
//
// wo and so the output's width and signedness, formed exactly as
// floor(t1 / t2) with t1 = a 2^(p+1) + b, t2 = 2b (or t1 = a + b 2^-(p+1),
// t2 = b 2^-p when p + 1 < 0, so that both stay integers). A quotient whose
// operands have equal sign bits and which reaches bit wo - so is the
// largest value of wo - so bits, 2^(wo - so) - 1; a zero divisor gives -1,
// all bits set. The raw integer goes into the output word, whose low bits
// it keeps. |q| <= 2^(wo - so) + 1/2, so wo - so + 2 quotient bits hold it.
#include "fsdk/primblocks_names.h"
#include "modelgen/modelgen.h"
#include "signalops/fixedconvert.h"
#include "unitcore/model.h"
#include "unitcore/signalops.h"

namespace unitcore {
namespace modelgen {

using fsdk::Block;

namespace {

// The integer x times 2^k, k >= 0: k zero bits below its pattern.
Signal* timesPowerOf2(Signal* x, int k) {
    if (k == 0) return x;
    return conc(x, constant(x->model(), Unsigned(k), 0), "", FixedPoint::get(x->width() + k, 0, x->fxp()->sign()));
}

// The sign bit of an integer; 0 for an unsigned one.
Signal* signOf(Signal* x) { return x->fxp()->sign() ? msbU(x) : zero(x->model()); }

void buildDivide(Instance& instance, const Block& block) {
    Signal* a = integerView(instance.input(block, 0));
    Signal* b = integerView(instance.input(block, 1));
    const fsdk::Wire* wire = block.getWire(key(block, fsdk::A_PRIM_WIRE_OUT));
    if (!wire) return;
    Signal* target = instance.signalOf(*wire);
    const FixedPoint* out = target->fxp();
    if (!out) badParameter(block, fsdk::A_DIVIDE_TYPE);
    CModel& model = instance.model();
    const int top = out->width() - (out->sign() ? 1 : 0);
    const int p = top - a->width();
    Signal* t1 = p + 1 >= 0 ? add(timesPowerOf2(a, p + 1), b) : add(a, timesPowerOf2(b, -(p + 1)));
    Signal* t2 = p + 1 >= 0 ? timesPowerOf2(b, 1) : timesPowerOf2(b, -p);

    // floor(t1 / t2) from the quotient of the magnitudes: one less, when
    // the signs differ, for a quotient that is not whole.
    const Division magnitudes = restoringDivision(magnitude(t1), magnitude(t2), top + 2);
    Signal* signsDiffer = Xor(signOf(t1), signOf(t2));
    Signal* inexact = OrR(magnitudes.remainder);
    Signal* negated = sub(sub(zero(&model), magnitudes.quotient), inexact);
    Signal* q = mux(magnitudes.quotient, negated, signsDiffer);

    Signal* reachesTop = And(of(q, top), inv(Xor(signOf(a), signOf(b))));
    simulation::MPZ most;
    mpz_setbit(most.value, static_cast<mp_bitcnt_t>(top));
    mpz_sub_ui(most.value, most.value, 1);
    Signal* largest = constant(&model, Unsigned(top + 1), most);
    Signal* result = mux(q, largest, reachesTop);
    result = mux(result, constant(&model, Signed(2), -1), compareEQ(b, zero(&model)));
    instance.drive(target, integerView(result), true);
}

}  // namespace

Signal* magnitude(Signal* x) {
    Signal* absolute = mux(x, sub(zero(x->model()), x), compareLT(x, zero(x->model())));
    return range(integerView(absolute), x->width() - 1, 0);
}

Division restoringDivision(Signal* n, Signal* d, int bits) {
    const int width = d->width();
    // n < d 2^bits: the bits above the quotient's are a remainder below d.
    Signal* r = range(n, bits + width - 1, bits, Unsigned(width));
    std::vector<Signal*> quotient(static_cast<std::size_t>(bits));
    for (int i = bits - 1; i >= 0; --i) {
        Signal* shifted = conc(std::vector<Signal*>{of(n, i), r});
        Signal* fits = compareGTE(shifted, d);
        Signal* reduced = mux(shifted, sub(shifted, d), fits);
        r = range(integerView(reduced), width - 1, 0, Unsigned(width));
        quotient[static_cast<std::size_t>(i)] = fits;
    }
    return {quotient.size() == 1 ? quotient[0] : conc(quotient, "", Unsigned(bits)), r};
}

void addDivideNatives(NativeTable& table) { table.add(fsdk::A_DIVIDE_BLOCK, buildDivide, Ports::FixedOnly); }

}  // namespace modelgen
}  // namespace unitcore
