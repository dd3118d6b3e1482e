// The sequence the builders of opmath/framework/builder_fp.h share. Each
// builder lives beside the generator its unit holds; this is what they have
// in common: the model, names and enable of the new unit, the unit between
// the caller's nets, and the typing of its ports and results in the IEEE,
// FPLib and FPC formats.
//
// The builders' checks report the builder interface's source,
// "opmath/builder_fp", wherever the builder is defined.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unitcore/generator.h>
#include <unitcore/signal.h>

#include "framework/check.h"
#include "opmath/fparith/fpc.h"

// A builder's check: as OPMATH_REQUIRE, from the builders' source.
#define OPMATH_BUILDER_REQUIRE(cond, condText, message) \
    OPMATH_REQUIRE_IN(opmath::kBuilderSourceFile, cond, condText, message)

namespace opmath {

constexpr const char* kBuilderSourceFile = "opmath/builder_fp";

// The steps every builder takes before its unit: the model, the names and
// the enable net.
struct BuilderSequence {
    CModel* model;
    std::string uniqueName;
    std::string unitName;
    CNet* enable;
    std::string base;
};

// The names "<name>_uid<N>" (or after `builder` when name is empty) made
// local to first's base name, and the enable's net (the constant one when
// en is null).
BuilderSequence startSequence(Signal* first, Signal* en, const std::string& name, const char* builder);

// A unit of `generator` between the given nets; returns the output nets.
std::pair<CMathFunc*, std::vector<CNet*>> makeUnit(const BuilderSequence& s, DecomposeMathFunc* generator,
                                                   const std::vector<CNet*>& inputs, int outputs);

// The value and exception results of an FPC unit.
FPCPair fpcResults(const BuilderSequence& s, const std::vector<CNet*>& nets, int e, int m);

// Types an FPC exception port.
void typeException(CFuncUnit::Port& port);

// A generator's width parameter from a format width.
unsigned widthOf(int w);

// A unit of `generator` on IEEE x, its output IEEE (wE, outWF); the result
// in x's own format when outWF is x's fraction width, else in
// FloatingPoint(wE, outWF).
Signal* ieeeUnaryUnit(Signal* x, Signal* en, const std::string& name, const char* builder,
                      std::unique_ptr<DecomposeMathFunc> generator, int outWF);

// A unit of `generator` on x whose input and output ports both take x's
// format, IEEE or FPLib; returns its result in that format.
Signal* unitInFormatOf(const BuilderSequence& s, Signal* x, DecomposeMathFunc* generator);

// The unit of an FPC operation on `inputs` with the value result (E, M),
// its output ports typed; the caller types the input ports and propagates.
struct FPCUnit {
    CMathFunc* unit;
    FPCPair result;
};

FPCUnit fpcUnit(const BuilderSequence& s, std::unique_ptr<DecomposeMathFunc> generator,
                const std::vector<CNet*>& inputs, int e, int m);

// x * y of IEEE (E, F) into (E + 2, F + explicitOne).
FPCPair productIntoFPC(Signal* x, Signal* y, Signal* en, const std::string& name, const char* builder,
                       std::unique_ptr<DecomposeMathFunc> generator, int explicitOne);

// x +- y of FPC (E, F) pairs into (E, F + widening).
FPCPair sumOfFPC(FPCPair x, FPCPair y, Signal* select, Signal* en, const std::string& name, const char* builder,
                 std::unique_ptr<DecomposeMathFunc> generator, int widening);

}  // namespace opmath
