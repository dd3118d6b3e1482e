/*
 * Expands the short type notation into type text, builds small designs fed by typed sources, and
 * reads inferred types back as text, so that expectations compare as plain strings. A table row
 * goes through expectRow, which builds its design with prim and queries it with wireType and
 * portType. Those queries share one lazily made GlobalTypePass. prim, clearDesign and retype drop
 * it, so a design changed after a query needs one of them before the next query.
 */
#include "primtesting.h"

#include <cstdio>
#include <sstream>

namespace fsdk {
namespace test {

// The last word is the scalar and is expanded first. The words before it wrap it from right to
// left, so the first word ends up outermost: "v4 c s(8,2)" gives "(typeVector 4 (typeComplex
// (typeSFixed 8 2)))". The short form needs at least one word.
std::string T(const std::string& shortForm) {
    if (shortForm == "-") return "-";
    std::istringstream in(shortForm);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    std::string text;
    const std::string& scalar = words.back();
    int a = 0, b = 0;
    char name = scalar[0];
    if (scalar == "ieee") {
        text = "(typeSFloatIEEE 23 8)";
    } else if (std::sscanf(scalar.c_str(), "%c(%d,%d)", &name, &a, &b) == 3) {
        const char* className = name == 'u' ? "typeUFixed" : name == 's' ? "typeSFixed" : "typeSFloat";
        text = "(" + std::string(className) + " " + std::to_string(a) + " " + std::to_string(b) + ")";
    } else {
        ADD_FAILURE() << "bad short form " << shortForm;
    }
    for (auto it = words.rbegin() + 1; it != words.rend(); ++it) {
        if (*it == "c")
            text = "(typeComplex " + text + ")";
        else
            text = "(typeVector " + it->substr(1) + " " + text + ")";
    }
    return text;
}

// For s(8,2) at scale 4 the width is 10 and the shift 2, so -512 to 511 become -2048 to 2044,
// which is -128 to 127.75 in sixteenths. A scale below the fraction bits would turn into a huge
// unsigned shift.
Range rangeOf(const NumTypeSpec& type, int scale) {
    const int width = type.intBits() + type.fracBits();
    const mp_bitcnt_t unit = static_cast<mp_bitcnt_t>(scale - type.fracBits());
    Range range;
    if (type.isSigned()) {
        range.hi = (mpz_class(1) << (width - 1)) - 1;
        range.lo = -(mpz_class(1) << (width - 1));
    } else {
        range.hi = (mpz_class(1) << width) - 1;
        range.lo = 0;
    }
    range.lo <<= unit;
    range.hi <<= unit;
    return range;
}

// The fraction check comes first because rangeOf cannot express steps finer than the scale. Only
// the ends of the ranges are compared, so a type with coarser steps can still hold a range.
bool holds(const NumTypeSpec& type, const Range& range, int scale) {
    if (!type.isFixed() || type.fracBits() > scale) return false;
    const Range own = rangeOf(type, scale);
    return own.lo <= range.lo && range.hi <= own.hi;
}

NumTypeSpec specOf(const std::string& shortForm, Context* ctx) {
    return NumTypeSpec(Value::parse(T(shortForm), ctx), ctx);
}

Block* PrimTest::prim(const std::string& kind, const Pairs& inputs, const Pairs& params,
                      const std::vector<std::string>& wires, const std::string& name) {
    mStore.reset();
    Block* block = addBlock(*top, name, kind);
    for (const auto& input : inputs) {
        const std::string wireType = input.second == "-" ? "" : T(input.second);
        feedFrom(*block, key(input.first), wireType);
    }
    for (const auto& param : params) block->setParam(key(param.first), type(param.second));
    for (const std::string& wire : wires) Wire::create(*block, key(wire));
    return block;
}

void PrimTest::expectRow(const PrimCase& row, const std::string& label) {
    std::vector<std::string> wires;
    // Feeding the inputs gives the block its ports, so only the other expected names have to be
    // made as wires.
    for (const auto& expected : row.expected)
        if (expected.first.compare(0, 3, "in:") != 0) wires.push_back(expected.first);
    // Sources are named "s<n>": "b" comes before them in the walk, "z" after.
    for (const char* name : {"b", "z"}) {
        clearDesign();
        Block* block = prim(row.kind, row.inputs, row.params, wires, name);
        for (const auto& expected : row.expected) {
            const bool isPort = expected.first.compare(0, 3, "in:") == 0;
            const std::string actual =
                isPort ? portType(*block, expected.first.substr(3)) : wireType(*block, expected.first);
            EXPECT_EQ(T(expected.second), actual)
                << label << " (" << name << "): " << row.kind << " " << expected.first;
        }
    }
}

void PrimTest::expectRows(const std::vector<PrimCase>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) expectRow(rows[i], "row " + std::to_string(i));
}

GlobalTypePass& PrimTest::store() {
    if (!mStore) mStore.reset(new GlobalTypePass);
    return *mStore;
}

// An untyped wire reads as "-", the text T also returns for "-", so a row can expect the absence
// of a type.
std::string PrimTest::wireType(const Block& block, const std::string& name) {
    const PureValueRef type = store().getType(block.getWire(key(name)), {});
    return type.valid() ? type->toString() : "-";
}

std::string PrimTest::portType(const Block& block, const std::string& name) {
    const PureValueRef type = store().getType(block.getPort(key(name)), {});
    return type.valid() ? type->toString() : "-";
}

std::vector<std::string> PrimTest::errors() const { return log.messages(2); }

Block* PrimTest::reader(Block& block, const std::string& wire, const std::string& name) {
    Block* sink = addBlock(*top, name, "typed");
    Wire* w = block.getWire(key(wire));
    sink->setParam(str("i"), w ? *w : *Wire::create(block, key(wire)));
    return sink;
}

std::vector<std::string> PrimTest::untypedSignals() {
    retype();
    std::vector<std::string> untyped;
    for (const Block& block : *top) {
        const std::string name = block.getName()->toString();
        for (const Wire& wire : block)
            if (!store().getType(wire, {}).valid()) untyped.push_back(name + "." + wire.getName()->toString());
        for (const Port& port : block.ports())
            if (!store().getType(port, {}).valid()) untyped.push_back(name + "<-" + port.getName()->toString());
    }
    return untyped;
}

// Takes the first block again and again, so no iterator to a deleted block is kept. The counters
// restart too, so that both runs of a row begin alike.
void PrimTest::clearDesign() {
    mStore.reset();
    while (top->begin() != top->end()) delete &*top->begin();
    sources = sinks = 0;
}

}  // namespace test
}  // namespace fsdk
