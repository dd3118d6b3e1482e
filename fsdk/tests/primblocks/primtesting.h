// Fixture of the primitive block library's typing tests: a block of a kind
// fed by typed sources, its result wires, and what the global type
// inference ends up with; types written in a short notation.
#pragma once

#include <gmpxx.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "blocktesting.h"
#include "fsdk/primblocks_names.h"

namespace fsdk {
namespace test {

// The type value text of a short form: the scalar "u(8,0)", "s(9,2)",
// "ieee" (IEEE single), "f(23,8)" (a float of undecided layout), each
// optionally preceded by "c" (complex) and by "vN" wrappers, outermost
// first: "v4 c s(8,2)" is a vector of 4 complex s(8,2). "-" is no type.
std::string T(const std::string& shortForm);

// The values of a fixed-point type, in units of 2^-scale (scale at least
// its fraction bits), and whether a type holds every value of a range.
struct Range {
    mpz_class lo, hi;
};
Range rangeOf(const NumTypeSpec& type, int scale);
bool holds(const NumTypeSpec& type, const Range& range, int scale);
// The bits of the short form's type.
NumTypeSpec specOf(const std::string& shortForm, Context* ctx);

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One table row: a kind, its inputs (key text, short-form type; "-" for a
// connected but untyped input), its parameters (key text, value text), and
// the expected short-form types of wires ("in:key" names an input port).
struct PrimCase {
    std::string kind;
    Pairs inputs;
    Pairs params;
    Pairs expected;
};

class PrimTest : public BlockTest {
protected:
    // A block of the kind with its inputs fed, its parameters set and the
    // output wires named by the keys made.
    Block* prim(const std::string& kind, const Pairs& inputs, const Pairs& params = {},
                const std::vector<std::string>& wires = {"primWireOut"}, const std::string& name = "b");

    // Builds the row's block in a design of its own, infers, and checks every
    // expected type; `label` names the row in failures. Each row runs twice:
    // with the block visited before and after the sources that feed it.
    void expectRow(const PrimCase& row, const std::string& label);
    void expectRows(const std::vector<PrimCase>& rows);

    // The type text of a wire or port, "-" for none, from a store solved for
    // the design as it is now.
    std::string wireType(const Block& block, const std::string& key);
    std::string portType(const Block& block, const std::string& key);

    // The messages logged as errors so far.
    std::vector<std::string> errors() const;

    // A reader of the block's wire (made when missing) that takes whatever
    // type arrives.
    Block* reader(Block& block, const std::string& wire, const std::string& name);
    // Every "block.wire" and "block<-input" of the top model that a fresh
    // inference leaves untyped.
    std::vector<std::string> untypedSignals();

    PureValueRef key(const std::string& text) const { return type(text); }
    // Drops the design's blocks, so that the next row starts afresh.
    void clearDesign();
    // Forgets the types inferred so far, after a change to the design.
    void retype() { mStore.reset(); }

private:
    GlobalTypePass& store();
    std::unique_ptr<GlobalTypePass> mStore;
};

}  // namespace test
}  // namespace fsdk
