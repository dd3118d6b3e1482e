// A stored design that holds every name of a vocabulary: model `model` has
// one block per name, named by its position in the vocabulary's table, with
// one parameter keyed by the name's text. Reading it back and looking each
// constant up where its position says finds a text the code mistyped, a
// name two constants swapped, and a name missing from either side.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>
#include <vector>

#include "fsdk/block.h"
#include "fsdk/context.h"
#include "fsdk/design.h"
#include "fsdk/staticstring.h"
#include "fsdk/xmlservices.h"

namespace fsdk {
namespace test {

// What differs between the stored vocabulary and the constants, one line
// each; empty when they agree.
template <std::size_t N>
std::vector<std::string> vocabularyMismatches(Context* ctx, const std::string& path, const std::string& model,
                                              const StaticString* const (&names)[N]) {
    std::vector<std::string> faults;
    std::ifstream in(path);
    Design design(ctx);
    XMLServices xml;
    xml.fromXML(in, design, XMLServices::defaultErrorFunc);
    if (!in) return {"cannot read " + path};
    const Model* stored = design.getModel(StringValue::get(model, ctx));
    if (!stored) return {"no model " + model + " in " + path};
    if (stored->size() != N)
        faults.push_back(std::to_string(stored->size()) + " stored names for " + std::to_string(N) + " constants");
    for (std::size_t i = 0; i < N; ++i) {
        const Block* block = stored->getBlock(NumberValue::get(static_cast<int>(i), ctx));
        if (!block) {
            faults.push_back("no stored name at " + std::to_string(i) + " for \"" + names[i]->getString() + "\"");
        } else if (!block->getParam(names[i]->get(ctx)).valid()) {
            std::string storedText;
            for (auto it = block->param_begin(); it != block->param_end(); ++it) storedText += it->first->toString();
            faults.push_back("\"" + names[i]->getString() + "\" at " + std::to_string(i) + " is stored as " +
                             storedText);
        }
    }
    return faults;
}

}  // namespace test
}  // namespace fsdk
