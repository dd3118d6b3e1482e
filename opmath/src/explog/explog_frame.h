// The frame the exponential and logarithm generators share: the operand
// taken over from the unit's ports, the class code of a result and the
// result word driven onto the output port.
//
// A result is given by its fields and its class code (0 zero, 1 a number,
// 2 infinity, 3 NaN, the FPLib exception code). The output port decides how
// the word is encoded: an IEEE port gets the encodings of the classes
// (exponent and fraction 0 for a zero, all ones and 0 for an infinity, all
// ones and 1 for a NaN) and no code, an FPLib port the fields as computed
// with the code above the sign. An output port of neither format takes the
// operand's. So a unit whose ports differ in format gets the format of each
// port on that port.
#pragma once

#include <string>

#include <unitcore/generator.h>
#include <unitcore/signalops.h>

namespace opmath {
namespace explog {

// The unit's operand x and enable, detached from input ports 0 and 1, with
// the fields of x and its classes.
struct Operand {
    CModel* model;
    std::string base;  // the unit's name: every signal is made under it
    int wE;
    int wF;
    SINT bias;
    bool ieeeIn;   // x is IEEE, else FPLib
    bool ieeeOut;  // the result is IEEE, else FPLib
    Signal* x;
    Signal* en;
    Signal* expX;   // Unsigned(wE)
    Signal* signX;  // Unsigned(1)
    Signal* fracX;  // Fraction(wF)
    _ExceptionSignals exc;

    // A constant Unsigned(width) of the unit.
    Signal* cst(int width, SINT value, const char* name) const;
};

// Whether input port 0 of the unit carries an IEEE or an FPLib value.
bool floatingPointInput(CMathFunc* unit);

// Takes input port 0 and the enable's port over; subnormal x count as
// zeros when flushSubnormals is set, else raise none of the classes.
Operand takeOperand(CMathFunc* unit, bool flushSubnormals, int enablePort = 1);

// A second floating-point operand y of x's widths, detached from input
// port `port` (IEEE or FPLib as the port says), with its fields and
// classes; subnormals count as zeros.
struct SecondOperand {
    Signal* y;
    Signal* expY;
    Signal* fracY;
    Signal* signY;
    _ExceptionSignals excY;
};
SecondOperand takeSecondOperand(CMathFunc* unit, const Operand& s, int port);

// The class code from the result's flags, NaN first, then infinity, then
// zero: a table on conc(nan, infinity, zero) named "concExc", read into
// "excREnc" (entries 1, 0, 2, 0, 3, 0, 0, 0).
Signal* classCode(const Operand& s, Signal* nan, Signal* infinity, Signal* zero);

// The result: sign, exponent (Unsigned(wE)) and fraction (Unsigned(wF))
// with the class `code` packed into "<name>" as the output port's format
// says, driven onto output port 0 through the bit select "<prefix>_uid<N>",
// which is typed IEEE or FPLib (wE, wF).
void driveResult(CMathFunc* unit, const Operand& s, Signal* code, Signal* sign, Signal* exponent, Signal* fraction,
                 const char* name, const char* prefix);
// The same onto output port `port`, packed as `ieee` says.
void driveResult(CMathFunc* unit, const Operand& s, Signal* code, Signal* sign, Signal* exponent, Signal* fraction,
                 const std::string& name, const std::string& prefix, int port, bool ieee);

// A result of exactly 1 where `isOne` is set: the exponent and fraction of
// 1 selected over the computed ones.
struct Fields {
    Signal* exponent;
    Signal* fraction;
};
Fields exactOneWhen(const Operand& s, Signal* isOne, Fields computed);

// The flag of an operand so small that its result is 1 (faithfully, for
// an exponential): |x| < 2^-(wF + 1 + extra), zeros included, and subnormal
// x whatever the classes say.
Signal* tinyOperand(const Operand& s, int extra);

}  // namespace explog
}  // namespace opmath
