// The definitions the sweep holds simulated outputs to: exact rational
// arithmetic on fixed-point values, brought into the output's type by
// truncation toward minus infinity and wrapping, and operations on the bits
// of stored integers.
#pragma once

#include "sweep_run.h"

#include <gmpxx.h>

#include <functional>
#include <string>
#include <vector>

namespace sweep {

// An element of an input: its real and imaginary stored integers (the
// imaginary part 0 for a real signal) and their type.
struct Operand {
    mpz_class re, im;
    NumType type;
    mpq_class value(bool imag = false) const;
};

// Output 0 of one step from the inputs' elements (each input's elements in
// order), as values: one for a real output element, a real and an
// imaginary one for a complex element.
using StepFunction =
    std::function<std::vector<mpq_class>(const std::vector<std::vector<Operand>>& inputs, const Signal& output)>;

// Output 0 of every step against the function, its values truncated into
// the output's fixed-point type; the check holds nothing of a model with a
// float port.
MathCheck exactly(const StepFunction& f);

// The definitions. Element-wise ones broadcast a scalar input over the
// elements of the others.
std::vector<mpq_class> sumOf(const std::vector<std::vector<Operand>>& in, const Signal& out);
std::vector<mpq_class> differenceOf(const std::vector<std::vector<Operand>>& in, const Signal& out);
// Control, a, b: a + b when the control is not 0, else a - b.
std::vector<mpq_class> addSubOf(const std::vector<std::vector<Operand>>& in, const Signal& out);
std::vector<mpq_class> productOf(const std::vector<std::vector<Operand>>& in, const Signal& out);
// Input 0 times the constant re + im i (exact binary values), rounded to
// nearest with ties to even into the output's type and saturated.
StepFunction constantProductOf(double re, double im = 0);
std::vector<mpq_class> scalarProductOf(const std::vector<std::vector<Operand>>& in, const Signal& out);
std::vector<mpq_class> negationOf(const std::vector<std::vector<Operand>>& in, const Signal& out);
std::vector<mpq_class> absoluteOf(const std::vector<std::vector<Operand>>& in, const Signal& out);
std::vector<mpq_class> minimumOf(const std::vector<std::vector<Operand>>& in, const Signal& out);
std::vector<mpq_class> maximumOf(const std::vector<std::vector<Operand>>& in, const Signal& out);
std::vector<mpq_class> conjugateOf(const std::vector<std::vector<Operand>>& in, const Signal& out);
// 1 when a `relation` b holds (">=", "<", "==", "!="), else 0; equality of
// every element for "==" and "!=" of vectors.
StepFunction compareOf(const std::string& relation);
// The bitwise operation ('&', '|', '^', or '~' of one input) on the stored
// integers aligned to one fraction length, complemented when `inverted`.
StepFunction bitwiseOf(char operation, bool inverted = false);
// Input 0 shifted by input 1 bits (left: times 2^n; right: divided by 2^n
// toward minus infinity).
StepFunction shiftOf(bool left);
// The output's width of bits of the stored integer from bit `position` up.
StepFunction bitExtractOf(int position);
// Bit j of the result is bit positions[j] of the stored integer.
StepFunction chooseBitsOf(const std::vector<int>& positions);
// The inputs' stored integers side by side, the first in the lowest bits;
// the last one's sign extends the result.
std::vector<mpq_class> bitCombineOf(const std::vector<std::vector<Operand>>& in, const Signal& out);
// The stored integer's bits in reverse order over the output's width.
std::vector<mpq_class> bitReverseOf(const std::vector<std::vector<Operand>>& in, const Signal& out);
// The number of zeros above the highest one bit of the input's width.
std::vector<mpq_class> countLeadingZeroesOf(const std::vector<std::vector<Operand>>& in, const Signal& out);
// Select, then data inputs: the data input the select names.
std::vector<mpq_class> muxOf(const std::vector<std::vector<Operand>>& in, const Signal& out);
// The input's value in the output's type, truncated.
std::vector<mpq_class> convertOf(const std::vector<std::vector<Operand>>& in, const Signal& out);

// Output 0 is input 0 `length` steps earlier, bit for bit (floats too, a
// NaN as any NaN), 0 in the first steps.
MathCheck delayOf(int length);

}  // namespace sweep
