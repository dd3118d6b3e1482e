// The last step of every decomposition: each result drives the net its
// unit's output port carried, through a bit select of all its bits named
// after the operator ("<prefix>_uid<N>", N the model's unit counter plus
// one, within the unit's name). And the control inputs taken at the width
// the operator reads.
#pragma once

#include <string>

#include <unitcore/cells.h>
#include <unitcore/generator.h>
#include <unitcore/signal.h>

namespace opmath {

// Returns the bit select, whose output port the caller may type.
CBitSelect* driveOutput(CMathFunc* unit, int port, const Signal* result, const char* prefix);
// The same for bits hi down to lo of the result.
CBitSelect* driveOutput(CMathFunc* unit, int port, const Signal* result, int hi, int lo, const char* prefix);

// A control input (a select, an operation code) of `bits` bits: the net of
// input `port`, whatever width the design gave it, read as its low bits
// (zero-extended when narrower).
Signal* takeControl(CMathFunc* unit, int port, int bits, const std::string& name);

// The name of a numbered signal or unit: the text and the number's decimal
// digits.
inline std::string indexedName(const std::string& text, unsigned n) { return text + std::to_string(n); }

}  // namespace opmath
