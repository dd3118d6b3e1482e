// The result classes of the floating-point operators that pack their own
// results: the two-bit class code (0 zero, 1 number, 2 infinity, 3 NaN) of
// the class flags, and the IEEE exponent and fraction fields it selects.
#pragma once

#include <string>
#include <utility>

class CModel;
class Signal;

namespace opmath {

// The class code of the one-bit flags, by a table on conc(nan, infinity,
// zero) named `concName`: no flag a number, zero 0, infinity 2, NaN 3 (a
// NaN flag alone; flags together give 0).
Signal* classCode(Signal* nan, Signal* infinity, Signal* zero, Signal* en, const std::string& concName,
                  const std::string& name);

// The exponent and fraction of an IEEE (wE, wF) result of class `code`:
// zeros for a zero, the given fields for a number, all ones and 0 for an
// infinity, all ones and 1 for a NaN; named `exponentName` and
// `fractionName`.
std::pair<Signal*, Signal*> fieldsOfClass(CModel* model, const std::string& base, int wE, int wF, Signal* code,
                                          Signal* exponent, Signal* fraction, Signal* en,
                                          const std::string& exponentName, const std::string& fractionName);

// An FPLib (wE, wF) value as IEEE (wE, wF): its sign, and the fields its
// class code selects (zeros for a zero, all ones and 0 for an infinity, all
// ones and 1 for a NaN, its own for a number).
Signal* ieeeOfFPLib(CModel* model, const std::string& base, Signal* x, Signal* en, const std::string& name);
// An IEEE value as FPLib: the class code of its fields (subnormals as
// zeros) over its sign, exponent and fraction.
Signal* fplibOfIEEE(Signal* x, Signal* en, const std::string& name);

}  // namespace opmath
