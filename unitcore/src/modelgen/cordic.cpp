// Native builder of the CORDIC block: rotation of (x, y) by an angle, or
// vectoring of (x, y) onto the x axis, chosen per cycle by bit 0 of the
// mode, on the exact fixed-point words.
#include <algorithm>
#include <cmath>

#include "fsdk/primblocks_names.h"
#include "modelgen/modelgen.h"
#include "signalops/fixedconvert.h"
#include "unitcore/model.h"
#include "unitcore/signalops.h"

namespace unitcore {
namespace modelgen {

using fsdk::Block;

namespace {

// An angle in units of 2^-fraction radians, rounded half up in double
// precision, the precision the block's angle tables are defined in.
simulation::MPZ angleUnits(double radians, int fraction) {
    simulation::MPZ units;
    mpz_set_d(units.value, std::trunc(std::ldexp(radians, fraction) + 0.5));
    return units;
}

// With F the larger fraction and I the larger integer width of x and y, x
// and y are taken at fraction F and the angle at its own fraction; there
// are I + 2 + F stages, stage i turning by atan(2^-i) from its table.
// - Rotation (mode bit 0 clear): an angle beyond +-pi/2 first loses or
//   gains pi, and the result is negated at the end. Each stage turns
//   towards the remaining angle: up while the angle is >= 0.
// - Vectoring (mode bit 0 set): a negative x is negated first, and the
//   angle at the end becomes c - angle, with c = -pi when y < 0, else pi.
//   Each stage turns up while y < 0.
// Up: x - (y >> i), y + (x >> i), angle - table[i]; down the other signs;
// ">>" rounds towards minus infinity. The results carry the CORDIC gain.
void buildCordic(Instance& instance, const Block& block) {
    const auto port = [&](const fsdk::StaticString& name) { return instance.input(block, key(block, name)); };
    Signal* x = port(fsdk::A_CORDIC_PORT_X);
    Signal* y = port(fsdk::A_CORDIC_PORT_Y);
    Signal* angle = port(fsdk::A_CORDIC_PORT_ANGLE);
    if (!x->fxp() || !y->fxp() || !angle->fxp()) badParameter(block, fsdk::A_BLOCK_TYPE);
    Signal* vectoring = of(integerView(port(fsdk::A_CORDIC_PORT_MODE)), 0);
    CModel& model = instance.model();

    const int fraction = std::max(x->fxp()->fraction(), y->fxp()->fraction());
    const int integer = std::max(x->width() - x->fxp()->fraction(), y->width() - y->fxp()->fraction());
    const int stages = integer + 2 + fraction;
    const int angleFraction = angle->fxp()->fraction();
    // The tables need pi at the angle's fraction as a finite double.
    if (!std::isfinite(std::ldexp(M_PI, angleFraction))) badParameter(block, fsdk::A_BLOCK_TYPE);
    // |(x, y)| grows by at most sqrt(2) times the gain (< 2.33): three more
    // integer bits hold every stage. The angle moves by less than pi plus
    // the sum of the table (< 1.75) away from the input's range.
    const FixedPoint* word = FixedPoint::get(integer + 3 + fraction, fraction, true);
    const FixedPoint* turn = FixedPoint::get(angle->width() + 4, angleFraction, true);
    const auto inWord = [&](Signal* v) { return rangeS(v, word); };
    const auto inTurn = [&](Signal* v) { return rangeS(v, turn); };
    const auto turnConstant = [&](double radians) {
        return constant(&model, turn, angleUnits(radians, angleFraction));
    };
    Signal* halfPi = turnConstant(M_PI / 2);
    Signal* pi = turnConstant(M_PI);
    Signal* zeroWord = zero(&model);

    Signal* X = inWord(x);
    Signal* Y = inWord(y);
    Signal* P = inTurn(angle);
    // Rotation's quadrant: -pi above pi/2, +pi below -pi/2.
    Signal* above = compareGT(P, halfPi);
    Signal* below = compareLT(P, inTurn(sub(zeroWord, halfPi)));
    Signal* flip = And(inv(vectoring), Or(above, below));
    Signal* rotated = mux(mux(P, inTurn(add(P, pi)), below), inTurn(sub(P, pi)), above);
    // Vectoring's half plane.
    Signal* mirrored = And(vectoring, compareLT(X, zeroWord));
    Signal* correction = mux(pi, inTurn(sub(zeroWord, pi)), compareLT(Y, zeroWord));
    X = mux(X, inWord(sub(zeroWord, X)), mirrored);
    P = mux(rotated, P, vectoring);

    for (int i = 0; i < stages; ++i) {
        Signal* up = mux(compareGTE(P, zeroWord), compareLT(Y, zeroWord), vectoring);
        Signal* xShifted = inWord(mul2si(Y, -i));
        Signal* yShifted = inWord(mul2si(X, -i));
        Signal* step = turnConstant(std::atan(std::ldexp(1.0, -i)));
        Signal* nextX = inWord(addSub(X, xShifted, inv(up)));
        Y = inWord(addSub(Y, yShifted, up));
        X = nextX;
        P = inTurn(addSub(P, step, inv(up)));
    }
    X = mux(X, inWord(sub(zeroWord, X)), flip);
    Y = mux(Y, inWord(sub(zeroWord, Y)), flip);
    P = mux(P, inTurn(sub(correction, P)), mirrored);
    instance.drive(block, key(block, fsdk::A_CORDIC_WIRE_X), X);
    instance.drive(block, key(block, fsdk::A_CORDIC_WIRE_Y), Y);
    instance.drive(block, key(block, fsdk::A_CORDIC_WIRE_ANGLE), P);
}

}  // namespace

void addCordicNatives(NativeTable& table) { table.add(fsdk::A_CORDIC_BLOCK, buildCordic, Ports::FixedOnly); }

}  // namespace modelgen
}  // namespace unitcore
