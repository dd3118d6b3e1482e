// Fixture of the decomposer tests: a block's composite decomposer run as
// the composite decomposition pass runs it, the blocks it leaves, and the
// values of the network on given source values.
#pragma once

#include <string>
#include <vector>

#include "fsdk/decomposecompositehandler.h"
#include "networkvalues.h"
#include "primtesting.h"

namespace fsdk {
namespace test {

class DecomposeTest : public PrimTest {
protected:
    // The kind's composite decomposer on the block, with a store of the
    // design's types as it is.
    void decompose(Block& block) {
        const DecomposeCompositeHandler* handler = block.getClass()->lookupHandler<DecomposeCompositeHandler>();
        ASSERT_NE(nullptr, handler);
        GlobalTypePass types;
        handler->decompose(block, types, {});
        retype();
    }

    // "name kind" of every block but the sources ("s<n>") and readers ("k…").
    std::vector<std::string> network() const {
        std::vector<std::string> blocks;
        for (const Block& block : *top) {
            const std::string name = block.getName()->toString();
            if (typeOf(block) == "typed") continue;
            blocks.push_back(name + " " + typeOf(block));
        }
        return blocks;
    }

    // The value a reader reads with the sources s0, s1, ... at the values.
    mpq_class readValue(const std::string& readerName, const std::vector<mpq_class>& sourceValues) {
        if (!mValues) {
            mTypes.reset(new GlobalTypePass);
            mValues.reset(new NetworkValues(*mTypes));
        }
        for (std::size_t i = 0; i < sourceValues.size(); ++i)
            mValues->setSource(*block("s" + std::to_string(i)), sourceValues[i]);
        return mValues->valueOf(block(readerName)->getPort(str("i"))->getWire());
    }
    // Forgets the values' types after the design changed.
    void forgetValues() {
        mValues.reset();
        mTypes.reset();
    }

private:
    std::unique_ptr<GlobalTypePass> mTypes;
    std::unique_ptr<NetworkValues> mValues;
};

}  // namespace test
}  // namespace fsdk
