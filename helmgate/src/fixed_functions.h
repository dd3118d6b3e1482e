// Whether the hardware of a fixed-point square root, reciprocal square root,
// reciprocal, sin(pi x) or cos(pi x) computes what its block simulates.
// The hardware computes in the type the design kit gives the function's
// result (the input's type; for sin and cos of pi x a signed type of two
// integer bits and the input's fraction bits) and holds 32 input bits at
// most for the first three, for the functions of pi x no more fraction bits
// than bits. The simulation rounds its result into the
// block's output type, which the hardware's result in another type,
// converted after, cannot reproduce.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

class TBlock;

// A message key and its parameters.
struct FixedFunctionRefusal {
    std::string key;
    std::map<std::string, std::string> params;
};

// Why the block has no such hardware, FIXED_FUNCTION_INPUT_TOO_WIDE,
// FIXED_FUNCTION_FRACTION_TOO_WIDE or
// FIXED_FUNCTION_OUTPUT_TYPE_NOT_GENERATED: an input too wide, an input of
// sin or cos of pi x with more fraction bits than bits, or an output type
// that does not hold what the hardware computes bit for bit; nothing for
// other blocks and those that generate. Beside the
// kit's type, an output of its fraction bits may take another width or
// signedness where every result, saturated ones included, is the same in
// it. `names` are the compiled type names of the inputs and the outputs, in
// port order.
std::optional<FixedFunctionRefusal> fixedFunctionRefusal(const TBlock& block,
                                                         const std::vector<std::string> (&names)[2]);
