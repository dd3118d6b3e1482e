// Boolean unrelaxing: which inputs of a relaxed block get a one-bit cast,
// the mark that is cleared, and the warning for a kind without a handler.
#include "fsdk/unrelaxboolspass.h"
#include "unrolltesting.h"

namespace fsdk {
namespace {

using test::addBlock;
using test::connect;

class UnrelaxBools : public test::UnrollTest {
protected:
    // The select block keeps its own unrelaxing handler (its controls are
    // boolean) and takes its types from its parameters here.
    UnrelaxBools() {
        ctx->getBlockClass(A_SELECT_BLOCK.get(ctx))->registerHandler<TypeInferHandler2>(new test::ParamTyping);
    }

    // A block of the kind with one input of the key, fed by a source of the
    // type, marked as relaxed with the given mark.
    Block* relaxed(const std::string& name, const std::string& kind, const PureValueRef& key,
                   const std::string& inputType, const std::string& mark = "true") {
        Block* source = typed(*top, name + "_src", {}, {{"o", inputType}});
        Block* block = typed(*top, name, {}, {});
        block->setParam(A_BLOCK_TYPE.get(ctx), str(kind));
        block->setParam(PureTupleValue::get(str("in"), key, ctx), type(inputType));
        connect(*source, "o", *block, key);
        if (!mark.empty()) block->setParam(A_PRIM_RELAX_BOOLS.get(ctx), str(mark));
        return block;
    }

    PureValueRef control() const { return PureTupleValue::get(A_SELECT_PORTKEY_CTRL.get(ctx), num(0), ctx); }

    // "-" when the input is fed directly, else the cast's output type.
    std::string castBefore(const Block& block, const PureValueRef& key) const {
        const Block& driver = block.getPort(key)->getWire().getBlock();
        if (typeOf(driver) != "castBlock") return "-";
        EXPECT_EQ(A_CAST_MODE_CONVERT.get(ctx), driver.getParam(A_CAST_MODE.get(ctx)));
        EXPECT_EQ(block.getName()->toString() + "_src.o", feed(driver, num(0)));
        return driver.getParam(A_CAST_OUTPUT_TYPE.get(ctx))->toString();
    }
};

TEST_F(UnrelaxBools, WideBooleanInputsGetAOneBitCast) {
    const std::string u1 = "(typeUFixed 1 0)";
    struct Case {
        std::string inputType;
        bool control;  // else the default data input, which is no boolean
        std::string cast;
    };
    const std::vector<Case> cases = {
        {"(typeUFixed 4 0)", true, u1},
        {"(typeUFixed 1 0)", true, "-"},
        {"(typeSFixed 1 0)", true, "-"},
        {"(typeUFixed 2 3)", true, u1},
        {"(typeSFloatIEEE 23 8)", true, "-"},
        {"(typeComplex (typeUFixed 4 0))", true, "-"},
        {"(typeVector 4 (typeUFixed 3 0))", true, "(typeVector 4 " + u1 + ")"},
        {"(typeUFixed 4 0)", false, "-"},
    };
    std::vector<Block*> blocks;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const PureValueRef key = cases[c].control ? control() : A_SELECT_PORT_DEFAULT_DATA.get(ctx);
        blocks.push_back(relaxed("sel" + std::to_string(c), A_SELECT_BLOCK.getString(), key, cases[c].inputType));
    }
    run({UnrelaxBoolsPass::sName});
    EXPECT_TRUE(log.entries.empty());
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const PureValueRef key = cases[c].control ? control() : A_SELECT_PORT_DEFAULT_DATA.get(ctx);
        EXPECT_EQ(cases[c].cast, castBefore(*blocks[c], key)) << "case " << c;
        EXPECT_FALSE(blocks[c]->getParam(A_PRIM_RELAX_BOOLS.get(ctx)).valid()) << "case " << c;
    }
    // Each cast has the one name, made unique by the kit.
    EXPECT_NE(nullptr, top->getBlock(str("unrelaxBoolCast")));
    EXPECT_NE(nullptr, block("(dupName 1 unrelaxBoolCast)"));
}

TEST_F(UnrelaxBools, OnlyMarkedBlocksOfKindsWithAHandlerChange) {
    ctx->getBlockClass(str("plain"))->registerHandler<TypeInferHandler2>(new test::ParamTyping);
    Block* unknown = relaxed("unknown", "plain", str("en"), "(typeUFixed 4 0)");
    Block* unmarked = relaxed("unmarked", A_SELECT_BLOCK.getString(), control(), "(typeUFixed 4 0)", "");
    Block* otherMark = relaxed("other", A_SELECT_BLOCK.getString(), control(), "(typeUFixed 4 0)", "yes");
    const std::size_t blocks = top->size();
    for (int run = 1; run <= 2; ++run) {
        this->run({UnrelaxBoolsPass::sName});
        // Warned again at every run, and left relaxed.
        ASSERT_EQ(std::vector<std::string>(run, "MISSING_UNRELAX_BOOLS_HANDLER"), messages());
        EXPECT_EQ(unknown->value()->toString(), log.entries.back().params.at("block"));
        EXPECT_EQ(A_TRUE.get(ctx), unknown->getParam(A_PRIM_RELAX_BOOLS.get(ctx)));
    }
    EXPECT_EQ(blocks, top->size());
    EXPECT_EQ("-", castBefore(*unmarked, control()));
    EXPECT_EQ("-", castBefore(*otherMark, control()));
    EXPECT_EQ(str("yes"), otherMark->getParam(A_PRIM_RELAX_BOOLS.get(ctx)));
}

}  // namespace
}  // namespace fsdk
