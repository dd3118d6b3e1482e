// The exported script run in GNU Octave against a recording stand-in of the
// block-construction package (tests/script/recorder): the blocks it records,
// with the producers of their inputs and their consumers traced through
// model boundaries and loop breaks, equal the design's.
#include <tdmshare/common/names.h>
#include <tdmshare/script/mbits_pass.h>

#include <fsdk/portorderinghandlers.h>
#include <testsupport/process.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "support/design_fixture.h"

namespace foldertest {
namespace {

// The constructors of the block kinds the test design uses.
const std::map<std::string, std::string> kConstructors = {{"channelInBlock", "aChannelIn"},
                                                          {"channelOutBlock", "aChannelOut"},
                                                          {"constBlock", "aConst"},
                                                          {"castBlock", "aConvert"},
                                                          {"addBlock", "aAdd"},
                                                          {"multBlock", "aMul"},
                                                          {"delayBlock", "aDelay"},
                                                          {"muxBlock", "aMux"},
                                                          {"negateBlock", "aNeg"}};

// Gives the text that keys kConstructors and that the walks below compare with names such as
// "modelBlock". The parameter is dereferenced unchecked, so the block must carry a type.
std::string typeOf(const Block& block) { return block.getParam(A_BLOCK_TYPE.get(block.getContext()))->toString(); }

// A block class without a handler of its own falls back to the default order. The fallback is
// static because a reference to it leaves the function.
const PortOrderingHandler& ordering(const Block& block) {
    static const DefaultPortOrderingHandler fallback;
    const auto* own = block.getClass()->lookupHandler<PortOrderingHandler>();
    return own ? *own : fallback;
}

// The design's blocks as the recorder describes them, instance by instance.
class Expected {
public:
    // Sorting makes the result independent of the walk order, while equal lines from two instances
    // both stay and are both compared. The lines accumulate in the object, so use a fresh Expected
    // for each design.
    std::vector<std::string> lines(const Model& top) {
        walk(top, {});
        std::sort(mLines.begin(), mLines.end());
        return mLines;
    }

private:
    // The constructor map doubles as the filter: a block whose type is not in it gets no line and
    // is never named as a consumer.
    bool primitive(const Block& block) const { return kConstructors.count(typeOf(block)) > 0; }
    // The name leaves out the instance, so the blocks of two instances of one model share names
    // and only their in= and out= parts can differ.
    std::string name(const Block& block) const { return "block_" + folder::getIdentifierForMatlab(block.getName()); }

    // The producer of the signal on the wire, in the instance the chain names.
    std::string producer(const Wire& wire, RefChain chain) const {
        const Block& block = wire.getBlock();
        const std::string type = typeOf(block);
        // An input block only passes on a signal from outside. At the top that is a design input;
        // in an instance, the port of the reference with the wire's name carries it. That port
        // lies one level up, hence the pop, which touches only this call's copy of the chain.
        if (type == "inputBlock") {
            if (chain.empty()) return "input_" + folder::getIdentifierForMatlab(wire.getName());
            const Block* reference = chain.back();
            chain.pop_back();
            return producer(reference->getPort(wire.getName())->getWire(), chain);
        }
        // An output of a model reference is driven inside the model, at the output block's port of
        // the same name. Wire 0 of "g2" thus leads to port 0 of "gout" and ends as
        // "block_minus#1".
        if (type == "modelBlock") {
            const Model& inner = *nodeValueToNode<Model>(block.getParam(A_MODEL_NODE.get(block.getContext())));
            chain.push_back(&block);
            return producer(inner.getOutputBlock()->getPort(wire.getName())->getWire(), chain);
        }
        const PortOrderingHandler& order = ordering(block);
        // The wire is matched by address, and outputs count from 1 in the text: the first output
        // gives "#1".
        for (int k = 0; k < static_cast<int>(block.size()); ++k)
            if (&order.getOutputWireByNumber(block, k) == &wire) return name(block) + "#" + std::to_string(k + 1);
        return "?";
    }

    // The consumers of the wire's signal.
    void consumers(const Wire& wire, RefChain chain, std::vector<std::string>& names) const {
        // Goes port by port, so a block reading the signal twice is listed twice. Recursion stops
        // at primitive blocks, so a feedback loop cannot make it endless. Readers of other types
        // fall through and add nothing.
        for (const Port& port : wire.ports()) {
            const Block& block = port.getBlock();
            const std::string type = typeOf(block);
            if (primitive(block)) {
                names.push_back(name(block));
            } else if (type == "modelBlock") {
                // The search goes on inside the instance, from the input block's wire named like
                // the port. Without such a wire the model does not read this input, and no name is
                // added.
                const Model& inner = *nodeValueToNode<Model>(block.getParam(A_MODEL_NODE.get(block.getContext())));
                RefChain deeper = chain;
                deeper.push_back(&block);
                if (const Wire* entry = inner.getInputBlock()->getWire(port.getName()))
                    consumers(*entry, deeper, names);
            } else if (type == "outputBlock") {
                if (chain.empty()) {
                    names.push_back("output_" + folder::getIdentifierForMatlab(port.getName()));
                } else {
                    // Leaving an instance drops the last reference from the chain and continues at
                    // that reference's output wire, if it has one with the port's name.
                    RefChain outer(chain.begin(), chain.end() - 1);
                    if (const Wire* exit = chain.back()->getWire(port.getName())) consumers(*exit, outer, names);
                }
            }
        }
    }

    // Visits a model once per reference to it, with the chain of references that led there, so the
    // blocks of "gain" give two sets of lines in this design.
    void walk(const Model& model, const RefChain& chain) {
        for (const Block& block : model) {
            if (typeOf(block) == "modelBlock") {
                RefChain deeper = chain;
                deeper.push_back(&block);
                walk(*nodeValueToNode<Model>(block.getParam(A_MODEL_NODE.get(block.getContext()))), deeper);
            }
            if (!primitive(block)) continue;
            std::string kind = kConstructors.at(typeOf(block));
            // Both kinds of cast share one block type, so the map alone cannot tell them apart;
            // the cast mode selects the constructor.
            if (kind == "aConvert" &&
                block.getParam(A_CAST_MODE.get(block.getContext())) == A_CAST_MODE_REINTERP.get(block.getContext()))
                kind = "aReinterpretCast";
            // Inputs keep their port order, since swapped operands must count as a difference.
            // Consumers are sorted, because the order of a wire's readers carries no meaning here.
            std::vector<std::string> in, out;
            const PortOrderingHandler& order = ordering(block);
            for (int k = 0; k < static_cast<int>(block.port_size()); ++k)
                in.push_back(producer(order.getInputPortByNumber(block, k).getWire(), chain));
            // Consumers of all outputs go into one list. For "cin" it reads
            // block_cout,block_cout,block_sel,block_times,block_times: valid and channel both
            // reach "cout", valid also "sel", and the data both instances.
            for (const Wire& wire : block) consumers(wire, chain, out);
            std::sort(out.begin(), out.end());
            const auto join = [](const std::vector<std::string>& parts) {
                std::string text;
                for (const std::string& part : parts) text += (text.empty() ? "" : ",") + part;
                return text;
            };
            // The feedback delay, for instance, gives "aDelay block_dly in=block_acc#1
            // out=block_acc".
            mLines.push_back(kind + " " + name(block) + " in=" + join(in) + " out=" + join(out));
        }
    }

    std::vector<std::string> mLines;
};

// top: Channel In -> two instances of "gain" (x * k, negated) -> an
// accumulator with a feedback delay -> a multiplexer -> a reinterpreting
// cast -> Channel Out, and an adder of both instances; type pins along the
// way.
void buildDesign(Kit& kit) {
    const NumTypeSpec s8 = NumTypeSpec::sfixed(8, 0);
    Model& top = kit.model("top");
    Model& gain = kit.model("gain");
    // Only "top" is marked as HDL root and as script target; "gain" comes into the script through
    // its references.
    top[A_SYNTH_OUTPUT_MODE] = A_SYNTH_OUTPUT_HDL_ROOT.get(kit.ctx);
    top[folder::A_MBITS_PASS_GENERATE_FOR_MODEL] = A_TRUE.get(kit.ctx);

    Block& gin = kit.block(gain, "gin", A_INPUT_BLOCK);
    Block& k = kit.block(gain, "k", A_CONST_BLOCK);
    k.setParam(kit.key(A_CONST_VALUE), kit.num(3));
    // Three signed bits hold -4 to 3, so the constant 3 just fits.
    k.setParam(kit.key(A_CONST_TYPE), kit.type(NumTypeSpec::sfixed(3, 0)));
    Block& times = kit.block(gain, "times", A_MULT_BLOCK);
    kit.connect(kit.wire(gin, kit.num(0)), times, 0);
    kit.connect(kit.out(k), times, 1);
    Block& minus = kit.block(gain, "minus", A_NEG_BLOCK);
    kit.connect(kit.out(times), minus, 0);
    Block& gout = kit.block(gain, "gout", A_OUTPUT_BLOCK);
    kit.connect(kit.out(minus), gout, 0);
    // The two outputs have different producers, "minus" and "times", so a mix-up of output numbers
    // shows in the lines.
    kit.connect(kit.out(times), gout, 1);

    Block& in = kit.block(top, "in", A_INPUT_BLOCK);
    // Types and ports run in parallel by index: one bit for valid, eight for channel, a signed
    // byte for the data.
    const std::vector<NumTypeSpec> types = {NumTypeSpec::ufixed(1, 0), NumTypeSpec::ufixed(8, 0), s8};
    Block& cin = kit.block(top, "cin", A_CHANNEL_IN_BLOCK);
    const std::vector<PureValueRef> ports = {kit.key(A_PORT_VALID), kit.key(A_PORT_CHANNEL), kit.num(0)};
    for (int i = 0; i < 3; ++i) {
        Wire& w = kit.wire(in, kit.num(i));
        kit.pin(top, w, types[static_cast<size_t>(i)], "pin" + std::to_string(i));
        kit.connect(w, cin, ports[static_cast<size_t>(i)]);
    }
    Wire& x = kit.wire(cin, kit.num(0));
    Block& g1 = kit.block(top, "g1", A_MODEL_BLOCK);
    Block& g2 = kit.block(top, "g2", A_MODEL_BLOCK);
    for (Block* g : {&g1, &g2}) {
        g->setParam(kit.key(A_MODEL_NODE), gain);
        kit.connect(x, *g, 0);
    }
    Block& acc = kit.block(top, "acc", A_ADD_BLOCK);
    Block& dly = kit.block(top, "dly", A_DELAY_BLOCK);
    dly.setParam(kit.key(A_DELAY_LENGTH), kit.num(1));
    kit.connect(kit.wire(g1, kit.num(0)), acc, 0);
    kit.connect(kit.out(dly), acc, 1);
    kit.connect(kit.out(acc), dly, 0);
    // The sum feeds itself through the delay, so the pin sets the width of the loop at 16 bits.
    kit.pin(top, kit.out(acc), NumTypeSpec::sfixed(16, 0), "accType");
    Block& sel = kit.block(top, "sel", A_MUX_BLOCK);
    kit.connect(kit.wire(cin, kit.key(A_WIRE_VALID)), sel, kit.key(A_MUX_PORT_SELECT));
    kit.connect(kit.wire(g2, kit.num(1)), sel, 0);
    kit.connect(kit.out(acc), sel, 1);
    Block& narrow = kit.block(top, "narrow", A_CAST_BLOCK);
    narrow.setParam(kit.key(A_CAST_MODE), A_CAST_MODE_REINTERP.get(kit.ctx));
    narrow.setParam(kit.key(A_CAST_OUTPUT_TYPE), kit.type(NumTypeSpec::ufixed(16, 0)));
    kit.connect(kit.out(sel), narrow, 0);
    narrow.setParam(kit.key(folder::A_LATENCY_OF_BLOCK), kit.num(2));
    Block& cout = kit.block(top, "cout", A_CHANNEL_OUT_BLOCK);
    kit.connect(kit.wire(cin, kit.key(A_WIRE_VALID)), cout, kit.key(A_PORT_VALID));
    kit.connect(kit.wire(cin, kit.key(A_WIRE_CHANNEL)), cout, kit.key(A_PORT_CHANNEL));
    kit.connect(kit.out(narrow), cout, 0);
    kit.connect(kit.wire(g2, kit.num(0)), cout, 1);
    // Reads both instances at once: their outputs must be told apart.
    Block& both = kit.block(top, "both", A_ADD_BLOCK);
    kit.connect(kit.wire(g1, kit.num(1)), both, 0);
    kit.connect(kit.wire(g2, kit.num(1)), both, 1);
    kit.connect(kit.out(both), cout, 2);
    Block& out = kit.block(top, "out", A_OUTPUT_BLOCK);
    int o = 0;
    // The keys are connected to output ports 0 to 4 in this order, which sets the names of the
    // design's outputs.
    for (const PureValueRef& key : {kit.key(A_WIRE_VALID), kit.key(A_WIRE_CHANNEL), kit.num(0), kit.num(1), kit.num(2)})
        kit.connect(kit.wire(cout, key), out, o++);
}

TEST(ScriptInOctave, TheRecordedBlocksAndWiresAreTheDesigns) {
    const std::string octave = OCTAVE_PROGRAM;
    // Without a usable Octave the test is skipped rather than failed.
    if (octave.empty() || octave.find("NOTFOUND") != std::string::npos) GTEST_SKIP() << "no Octave";
    Kit kit;
    buildDesign(kit);
    testsupport::TempDir dir;
    kit.design[A_GENERATE_OUTPUT_PATH] = kit.str(dir.path());
    kit.design[folder::A_MBITS_PASS_FILENAME_OUT] = kit.str("design_script.m");
    kit.run({"RecordChanInOutVectorInfoPass", "MbitsPass"});
    const std::string recorder = std::string(TDMSHARE_TEST_DATA) + "/recorder";
    // Runs in the output directory, so the script is found by its bare name and recorded.txt lands
    // beside it. The recorder must be on the path and REC declared before the script calls its
    // first constructor; the dump comes last, once the blocks are recorded.
    const testsupport::CommandResult result = testsupport::runIn(
        dir.path(), octave + " --no-gui --quiet --no-window-system --eval \"warning('off', 'all'); addpath('" +
                        recorder + "'); global REC; REC = {}; design_script; dump('recorded.txt'); exit(0);\"");
    // Stops here on failure, with Octave's output and the script in the message, since the
    // recording may then be incomplete.
    ASSERT_EQ(0, result.status) << result.output << testsupport::readFile(dir.file("design_script.m"));
    std::stringstream text(testsupport::readFile(dir.file("recorded.txt")));
    std::vector<std::string> recorded;
    for (std::string line; std::getline(text, line);) recorded.push_back(line);
    // Expected lines come sorted too, so the comparison ignores creation order but still counts
    // repeated lines.
    std::sort(recorded.begin(), recorded.end());
    EXPECT_EQ(Expected().lines(*kit.design.getModel(kit.str("top"))), recorded)
        << testsupport::readFile(dir.file("design_script.m"));
}

}  // namespace
}  // namespace foldertest
