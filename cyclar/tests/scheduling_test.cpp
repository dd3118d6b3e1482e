// The compiled settle against the event-driven one: generated netlists with
// every primitive kind, random widths on both sides of 32 and 64 bits,
// gathered and shifted slices, inversions, combinational loops, unknown and
// undefined inputs, resets and enables, built into two managers and run side
// by side; and netlists without combinational loops, mostly narrow, which
// the compiled form sweeps level by level. Every design output, every node's
// trace text, every register's pending flag and every message must agree
// after every run.
#include "cyclar/nodes_logic.h"
#include "cyclar/nodes_register.h"
#include "cyclar/sim_builder.h"
#include "cyclar/sim_type_codes.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace {

using namespace cyclartest;
using namespace QZC;
using Rng = std::mt19937_64;

int pick(Rng& rng, int lo, int hi)
{
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

bool chance(Rng& rng, double p)
{
    return std::bernoulli_distribution(p)(rng);
}

// The designs of one test: loops or none, mostly narrow values or not; with
// plain registers, every register of up to 31 bits reads one whole narrow
// output at its datain and nothing else, as most registers of a netlist do.
struct Shape {
    bool loops;
    bool narrow;
    bool plainRegisters = false;
};

// Widths around the representations: known words below 32, words with
// unknown bits up to 64, general values beyond; now and then none at all.
int width(Rng& rng)
{
    int bucket = pick(rng, 0, 99);
    if (bucket < 2)
        return 0;
    if (bucket < 20)
        return 1;
    if (bucket < 50)
        return pick(rng, 2, 31);
    if (bucket < 60)
        return 32;
    if (bucket < 88)
        return pick(rng, 33, 64);
    return pick(rng, 65, 80);
}

struct Kind {
    int code;
    std::vector<const char*> inputs;
    std::vector<const char*> outputs;
    // Sets the node's parameters.
    void (*params)(Node&, Rng&);
};

void setInt(Node& n, const char* name, int v)
{
    n.SetParam(name, ParamValue(v));
}

void widths(Node& n, Rng& rng, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (chance(rng, 0.9))
            setInt(n, name, width(rng));
}

void maybeSigned(Node& n, Rng& rng)
{
    if (chance(rng, 0.5))
        setInt(n, "signed", pick(rng, 0, 1));
}

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> table = {
        {Sim::kCodeDFFE,
         {"datain", "adata", "preset", "clear", "aload", "ena", "sclr", "sload"},
         {"dataout"},
         [](Node& n, Rng& r) { setInt(n, "array_width", chance(r, 0.3) ? 1 : width(r)); }},
        {Sim::kCodeMux2,
         {"dataa", "datab", "outputselect"},
         {"dataout"},
         [](Node& n, Rng& r) {
             if (chance(r, 0.4))
                 setInt(n, "width", width(r));
             else
                 setInt(n, "array_width", chance(r, 0.7) ? pick(r, 2, 32) : width(r));
         }},
        {Sim::kCodeCombOr,
         {"datain"},
         {"dataout"},
         [](Node& n, Rng& r) {
             widths(n, r, {"width", "width_datain"});
         }},
        {Sim::kCodeCombXor,
         {"datain"},
         {"dataout"},
         [](Node& n, Rng& r) {
             widths(n, r, {"width", "width_datain"});
         }},
        {Sim::kCodeCombAnd,
         {"datain"},
         {"dataout"},
         [](Node& n, Rng& r) {
             widths(n, r, {"width", "width_datain"});
         }},
        {Sim::kCodeAdd,
         {"dataa", "datab", "cin"},
         {"dataout", "cout"},
         [](Node& n, Rng& r) {
             widths(n, r, {"width", "width_a", "width_b", "width_o"});
             maybeSigned(n, r);
         }},
        {Sim::kCodeMul,
         {"dataa", "datab"},
         {"dataout"},
         [](Node& n, Rng& r) {
             widths(n, r, {"width_a", "width_b", "width_o"});
             maybeSigned(n, r);
         }},
        {Sim::kCodeAddSub,
         {"dataa", "datab", "flag"},
         {"dataout"},
         [](Node& n, Rng& r) {
             widths(n, r, {"width_a", "width_b", "width_o"});
             maybeSigned(n, r);
         }},
        {Sim::kCodeSelector,
         {"data", "mask"},
         {"out"},
         [](Node& n, Rng& r) {
             widths(n, r, {"width_sel", "width_data"});
         }},
        {Sim::kCodeCmpLE,
         {"dataa", "datab", "equ_ok"},
         {"out"},
         [](Node& n, Rng& r) {
             widths(n, r, {"width_a", "width_b"});
             maybeSigned(n, r);
         }},
        {Sim::kCodeBufTri, {"datain", "enable"}, {"dataout"}, [](Node& n, Rng& r) { widths(n, r, {"width"}); }},
        {Sim::kCodeMux,
         {"datain", "select"},
         {"dataout"},
         [](Node& n, Rng& r) {
             widths(n, r, {"width_data"});
             setInt(n, "width_select", pick(r, 1, 7));
         }},
        {Sim::kCodeDiv,
         {"dataa", "datab"},
         {"dataout"},
         [](Node& n, Rng& r) {
             for (const char* name : {"width_a", "width_b", "width_o"})
                 setInt(n, name, pick(r, 1, 40));
             maybeSigned(n, r);
         }},
        {Sim::kCodeMod,
         {"dataa", "datab"},
         {"dataout"},
         [](Node& n, Rng& r) {
             for (const char* name : {"width_a", "width_b", "width_o"})
                 setInt(n, name, pick(r, 1, 40));
             maybeSigned(n, r);
         }},
        {Sim::kCodeSHL,
         {"datain", "amount", "fill"},
         {"dataout"},
         [](Node& n, Rng& r) {
             widths(n, r, {"width_in", "width_out"});
             setInt(n, "width_amount", pick(r, 1, 8));
             setInt(n, "fill", pick(r, 0, 1));
         }},
        {Sim::kCodeSHR,
         {"datain", "amount", "fill"},
         {"dataout"},
         [](Node& n, Rng& r) {
             widths(n, r, {"width_in", "width_out"});
             setInt(n, "width_amount", pick(r, 1, 8));
             setInt(n, "fill", pick(r, 0, 2));
         }},
        {Sim::kCodeROL,
         {"datain", "amount"},
         {"dataout"},
         [](Node& n, Rng& r) {
             widths(n, r, {"width", "width_out"});
             setInt(n, "width_amount", pick(r, 1, 8));
         }},
        {Sim::kCodeROR,
         {"datain", "amount"},
         {"dataout"},
         [](Node& n, Rng& r) {
             widths(n, r, {"width", "width_out"});
             setInt(n, "width_amount", pick(r, 1, 8));
         }},
        {Sim::kCodeBufDrn, {"datain"}, {"dataout"}, [](Node& n, Rng& r) { widths(n, r, {"width"}); }},
        {Sim::kCodeDecoder,
         {"datain"},
         {"dataout"},
         [](Node& n, Rng& r) {
             setInt(n, "width_i", pick(r, 1, 7));
             widths(n, r, {"width_o"});
         }},
        {Sim::kCodeBusMux2,
         {"dataa", "datab", "select"},
         {"dataout"},
         [](Node& n, Rng& r) {
             widths(n, r, {"width_a", "width_b", "width_o"});
         }},
        {Sim::kCodeLatch, {"datain", "latch_enable", "aclr", "apre"}, {"dataout"}, [](Node&, Rng&) {}},
        {Sim::kCodeLpmCompare,
         {"dataa", "datab", "aclr", "clken"},
         {"alb", "aeb", "agb", "aleb", "aneb", "ageb"},
         [](Node& n, Rng& r) {
             widths(n, r, {"lpm_width"});
             if (chance(r, 0.5))
                 n.SetParam("lpm_representation", ParamValue(0, chance(r, 0.5) ? "SIGNED" : "UNSIGNED"));
             if (chance(r, 0.4))
                 setInt(n, "lpm_pipeline", pick(r, 1, 3));
         }},
        {Sim::kCodeNrvShiftTaps,
         {"shiftin", "clken", "aclr"},
         {"shiftout", "taps"},
         [](Node& n, Rng& r) {
             setInt(n, "number_of_taps", pick(r, 1, 3));
             setInt(n, "tap_distance", pick(r, 1, 3));
             setInt(n, "width", pick(r, 1, 24));
         }},
        {Sim::kCodeAbs, {"data"}, {"result", "overflow"}, [](Node& n, Rng& r) { widths(n, r, {"lpm_width"}); }},
        {Sim::kCodeMuxConc,
         {"data", "sel", "aclr", "clken"},
         {"result"},
         [](Node& n, Rng& r) {
             setInt(n, "lpm_width", pick(r, 1, 40));
             setInt(n, "lpm_size", pick(r, 1, 4));
             setInt(n, "lpm_widths", pick(r, 1, 3));
             if (chance(r, 0.4))
                 setInt(n, "lpm_pipeline", pick(r, 1, 3));
         }},
    };
    return table;
}

// One to three slices from random sources (the constants "(zero)" and
// "(one)", which come first, more often than the rest); none now and then (a
// floating input), some inverted, some from above bit 0 of their source.
void linkRandomly(Input& in, const std::vector<Port*>& sources, Rng& rng)
{
    int count = chance(rng, 0.08) ? 0 : chance(rng, 0.7) ? 1 : pick(rng, 2, 3);
    int low = count == 1 && chance(rng, 0.9) ? 0 : pick(rng, 0, 3);
    for (int i = 0; i < count; ++i) {
        int last = chance(rng, 0.15) ? 1 : static_cast<int>(sources.size()) - 1;
        Port* source = sources[static_cast<size_t>(pick(rng, 0, last))];
        int w = count == 1 ? pick(rng, 1, 80) : pick(rng, 1, 24);
        int sourceLow = chance(rng, 0.65) ? 0 : pick(rng, 1, 40);
        if (QZC::Slice* slice = in.NewSlice(low, w, source, sourceLow)) {
            if (chance(rng, 0.2))
                slice->inverted = 1;
        }
        low += w;
    }
}

struct Design {
    SimDB db;
    std::vector<std::string> inputs, outputs;
    std::vector<int> inputWidths;
};

void generate(Design& d, Rng& rng, Shape shape)
{
    // Narrow designs draw a wide width a quarter of the time.
    auto portWidth = [&rng, shape] {
        return std::max(1, shape.narrow && chance(rng, 0.75) ? pick(rng, 1, 31) : width(rng));
    };
    std::vector<Port*> sources{d.db.ZeroPort(), d.db.OnePort()};
    for (int i = 0, n = pick(rng, 2, 5); i < n; ++i) {
        d.inputs.push_back("i" + std::to_string(i));
        Port* p = d.db.NewDesignInput(d.inputs.back());
        p->width = portWidth();
        d.inputWidths.push_back(p->width);
        sources.push_back(p);
    }
    struct Pending {
        Node* node;
        const Kind* kind;
        size_t before;  // the sources made before the node's outputs
    };
    std::vector<Pending> nodes;
    std::vector<Port*> logic;  // the outputs of nodes that are no registers
    for (int i = 0, n = pick(rng, 20, 70); i < n; ++i) {
        // Registers (the first kind) are the most common cells.
        int k = chance(rng, 0.2) ? 0 : pick(rng, 0, static_cast<int>(kinds().size()) - 1);
        const Kind& kind = kinds()[static_cast<size_t>(k)];
        Node* node = d.db.NewNode("n" + std::to_string(i));
        node->origin = 1;
        node->type_code = kind.code;
        kind.params(*node, rng);
        nodes.push_back({node, &kind, sources.size()});
        for (const char* name : kind.outputs) {
            Port* p = node->NewPort(name, Node::kOutput);
            p->width = portWidth();
            sources.push_back(p);
            if (kind.code != Sim::kCodeDFFE)
                logic.push_back(p);
        }
    }
    // Inputs are linked once every output exists, so that loops form.
    // Control inputs are mostly left to their defaults, as in netlists.
    auto control = [](const std::string& name) {
        for (const char* c : {"preset", "clear", "aload", "sclr", "sload", "aclr", "apre", "clken", "enable"})
            if (name == c)
                return true;
        return false;
    };
    for (const Pending& p : nodes) {
        if (shape.plainRegisters && p.kind->code == Sim::kCodeDFFE) {
            // A narrow logic output, read whole: the register takes its width.
            std::vector<Port*> fits;
            for (Port* source : logic)
                if (source->width < 32)
                    fits.push_back(source);
            auto* in = static_cast<Input*>(p.node->NewPort("datain", Node::kInput));
            in->width = p.node->FindPort("dataout")->width;
            if (!fits.empty()) {
                Port* source = fits[static_cast<size_t>(pick(rng, 0, static_cast<int>(fits.size()) - 1))];
                in->width = p.node->FindPort("dataout")->width = source->width;
                setInt(*p.node, "array_width", source->width);
                in->NewSlice(0, source->width, source, 0);
            }
            continue;
        }
        std::vector<const char*> linked;
        for (const char* name : p.kind->inputs)
            if (!chance(rng, control(name) ? 0.6 : 0.15))  // else left to its default source
                linked.push_back(name);
        // Without loops a node reads what comes before it; a register whose
        // asynchronous inputs are all left open only changes at an edge and
        // may read anything.
        bool anything = shape.loops;
        if (p.kind->code == Sim::kCodeDFFE) {
            anything = true;
            for (const char* name : linked)
                anything = anything && !(control(name) || std::string(name) == "adata");
        }
        std::vector<Port*> before(sources.begin(), sources.begin() + static_cast<std::ptrdiff_t>(p.before));
        for (const char* name : linked) {
            auto* in = static_cast<Input*>(p.node->NewPort(name, Node::kInput));
            in->width = portWidth();
            linkRandomly(*in, anything ? sources : before, rng);
        }
    }
    for (int i = 0, n = pick(rng, 3, 7); i < n; ++i) {
        d.outputs.push_back("o" + std::to_string(i));
        Input* out = d.db.NewDesignOutput(d.outputs.back());
        out->width = portWidth();
        linkRandomly(*out, sources, rng);
    }
}

// A value for a design input: known, with unknown bits, undefined or Z.
VLIB_UINTEGER stimulus(int w, Rng& rng)
{
    VLIB_UINTEGER v(0u, w);
    for (int i = 0; i < v.word_count(); ++i)
        v.set_word(i, static_cast<uint32_t>(rng()) & (i == v.word_count() - 1 && w % 32 ? (1u << (w % 32)) - 1 : ~0u));
    int what = pick(rng, 0, 19);
    if (what == 0)
        v.set_undefined();
    else if (what == 1)
        v.set_z();
    else if (what <= 3)
        v.set_unknown_word(0, static_cast<uint32_t>(rng()));
    return v;
}

std::vector<QueuedMessage> takeAll()
{
    std::vector<QueuedMessage> all(messageQueue().begin(), messageQueue().end());
    messageQueue().clear();
    return all;
}

std::string describe(const std::vector<QueuedMessage>& messages)
{
    std::string text;
    for (const QueuedMessage& m : messages)
        text += std::to_string(m.severity) + " " + m.text + "\n";
    return text;
}

struct Side {
    explicit Side(Sim::Scheduling scheduling) : manager("generated") { manager.SetScheduling(scheduling); }
    Sim::Manager manager;
};

// Both managers relink one input of a node to what another input reads,
// after the scheduler was prepared.
void relink(Side& a, Side& b, Rng& rng)
{
    auto any = [&rng](size_t n) { return static_cast<size_t>(pick(rng, 0, static_cast<int>(n) - 1)); };
    const std::vector<Sim::Node_Base*>& nodes = a.manager.Nodes();
    Sim::Node_Base* target = nodes[1 + any(nodes.size() - 1)];
    Sim::Node_Base* reader = nodes[1 + any(nodes.size() - 1)];
    if (target->GetInputs().empty() || reader->GetInputs().empty())
        return;
    size_t k = any(target->GetInputs().size());
    auto* read = dynamic_cast<Sim::Port_In*>(reader->GetInputs()[any(reader->GetInputs().size())]);
    Sim::Port_Base* source = read->GetSource();
    bool invert = chance(rng, 0.3);
    for (Side* side : {&a, &b}) {
        Sim::Node_Base* owner = side->manager.FindNode(source->GetOwner()->GetName());
        auto* in = dynamic_cast<Sim::Port_In*>(side->manager.FindNode(target->GetName())->GetInputs()[k]);
        if (invert)
            in->SetInvertMask(nullptr);
        in->SetSource(owner->FindPort(source->GetName()));
    }
}

void compareOnGeneratedNetlists(Shape shape, int designs)
{
    constexpr int kRuns = 40;
    for (int seed = 1; seed <= designs; ++seed) {
        Rng rng(static_cast<uint64_t>(seed));
        Design d;
        generate(d, rng, shape);
        messageQueue().clear();
        Side compiled(Sim::Scheduling::Compiled), plain(Sim::Scheduling::EventDriven);
        ASSERT_FALSE(Sim::Builder().Build(d.db, compiled.manager));
        std::vector<QueuedMessage> built = takeAll();
        ASSERT_FALSE(Sim::Builder().Build(d.db, plain.manager));
        ASSERT_EQ(describe(built), describe(takeAll())) << "seed " << seed;
        ASSERT_EQ(compiled.manager.Nodes().size(), plain.manager.Nodes().size());
        for (Side* side : {&compiled, &plain})
            side->manager.AddInputNames(d.inputs);

        for (int run = 0; run < kRuns; ++run) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " run " + std::to_string(run));
            for (size_t i = 0; i < d.inputs.size(); ++i) {
                if (chance(rng, 0.15))
                    continue;
                VLIB_UINTEGER v = stimulus(d.inputWidths[i], rng);
                for (Side* side : {&compiled, &plain})
                    dynamic_cast<Sim::Node_Perimeter_In*>(side->manager.FindNode(d.inputs[i]))->SetValue(v);
            }
            if (run > 3 && chance(rng, 0.05))
                relink(compiled, plain, rng);
            int cycles = chance(rng, 0.1) ? 0 : chance(rng, 0.1) ? pick(rng, 2, 3) : 1;
            compiled.manager.Run(cycles);
            std::vector<QueuedMessage> ran = takeAll();
            plain.manager.Run(cycles);
            ASSERT_EQ(describe(ran), describe(takeAll()));
            ASSERT_EQ(compiled.manager.CompletedCycles(), plain.manager.CompletedCycles());

            for (const std::string& name : d.outputs) {
                auto read = [&name](Side& side) {
                    return dynamic_cast<Sim::Node_Perimeter_Out*>(side.manager.FindNode(name))->GetValue();
                };
                VLIB_UINTEGER a = read(compiled);
                std::vector<QueuedMessage> reported = takeAll();
                VLIB_UINTEGER b = read(plain);
                ASSERT_EQ(describe(reported), describe(takeAll())) << name;
                ASSERT_EQ(std::string(a.to_hex_string()), std::string(b.to_hex_string())) << name;
                ASSERT_TRUE(a == b && a.get_flags() == b.get_flags()) << name;
            }
            for (size_t i = 0; i < compiled.manager.Nodes().size(); ++i) {
                Sim::Node_Base* a = compiled.manager.Nodes()[i];
                Sim::Node_Base* b = plain.manager.Nodes()[i];
                ASSERT_EQ(a->GetName(), b->GetName());
                ASSERT_EQ(a->TraceText().value_or("-"), b->TraceText().value_or("-")) << a->GetName();
                ASSERT_EQ(a->IsSettled(), b->IsSettled()) << a->GetName();
            }
            ASSERT_EQ(describe(takeAll()), "");
        }
    }
}

TEST(CompiledSettle, AgreesWithEventDrivenOnGeneratedNetlists)
{
    compareOnGeneratedNetlists(Shape{true, false}, 100);
}

TEST(CompiledSettle, AgreesWithEventDrivenOnNetlistsWithoutLoops)
{
    compareOnGeneratedNetlists(Shape{false, true}, 100);
}

// Most of these registers run behind the step they read in the sweep.
TEST(CompiledSettle, AgreesWithEventDrivenOnNetlistsOfPlainRegisters)
{
    compareOnGeneratedNetlists(Shape{false, true, true}, 100);
}

// A fault inside a node ends the settle; what was still pending stays so for
// the next settle of the same scheduler, and a new scheduler evaluates every
// node again.
TEST(CompiledSettle, NodesLeftPendingByAFaultAreEvaluatedLater)
{
    class Node : public Sim::Node_Concurrent {
    public:
        void CreatePorts(const Sim::ParamSource&) override {}
        bool Evaluate() override
        {
            ++evaluations;
            if (fail) {
                fail = false;
                return VLIB_UINTEGER(0u, 4).bit(9) != 0;
            }
            return false;
        }
        bool fail = false;
        int evaluations = 0;
    };
    for (Sim::Scheduling scheduling : {Sim::Scheduling::Compiled, Sim::Scheduling::EventDriven}) {
        for (bool rebuild : {false, true}) {
            Sim::Manager m("t");
            m.SetScheduling(scheduling);
            auto* first = m.NewNode<Node>("first");
            auto* second = m.NewNode<Node>("second");
            first->fail = true;
            messageQueue().clear();
            m.Run(0);
            EXPECT_EQ(TakeMessages(MessageSeverity::Error).size(), 1u);
            EXPECT_EQ(second->evaluations, 0);
            if (rebuild)
                m.NewNode<Node>("third");
            m.Run(0);
            EXPECT_EQ(second->evaluations, 1) << (rebuild ? "new scheduler" : "same scheduler");
            EXPECT_EQ(first->evaluations, rebuild ? 2 : 1);
        }
    }
}

// A node that fails when told to, at its edge or when it is evaluated; it
// reads one input.
class Faulty : public Sim::Node_Concurrent {
public:
    void CreatePorts(const Sim::ParamSource&) override { AddPort(NewInputPort("in", 8, Sim::kUnconnectedZero)); }
    bool IsSequential() const override { return true; }
    bool Evaluate() override { return Fail(!atEdge, "settle fault"); }
    bool ClockUpdate() override { return Fail(atEdge, "edge fault"); }

    bool fail = false;
    bool atEdge = false;

private:
    bool Fail(bool here, const char* text) const
    {
        if (fail && here)
            throw std::runtime_error(text);
        return false;
    }
};

// An 8-bit adder of dataa and zeros: narrow, so swept in the compiled form.
Sim::Node_Base* narrowAdder(Harness& h, const char* name)
{
    auto* a = h.Make<Sim::Node_UnsnAdd_Sm>({{"width", QZC::ParamValue(8)}, {"width_o", QZC::ParamValue(8)}}, name);
    a->FindPort("datab")->SetSource(h.mgr.Top().Zero());
    a->FindPort("cin")->SetSource(h.mgr.Top().Zero());
    return a;
}

// A fault in a clock phase ends it with some edges taken; what they changed
// is still to be read when the sweep gives way to the walk (a relink), as it
// is in the event-driven form.
TEST(CompiledSettle, EdgesBeforeAFaultAreReadAfterARelink)
{
    std::vector<std::string> seen;
    for (Sim::Scheduling scheduling : {Sim::Scheduling::Compiled, Sim::Scheduling::EventDriven}) {
        Harness h;
        h.mgr.SetScheduling(scheduling);
        // A wide register (walked) clocked before the faulty node, read by a
        // narrow adder.
        auto* reg = h.Make<Sim::Node_DFFE>({{"array_width", QZC::ParamValue(40)}}, "reg");
        h.Drive("datain", 40);
        auto* faulty = h.mgr.NewNode<Faulty>("faulty");
        faulty->atEdge = true;
        Sim::Node_Base* add = narrowAdder(h, "add");
        add->FindPort("dataa")->SetSource(reg->FindPort("dataout"));
        h.Watch("dataout");
        h.SetValue("datain", Value(5, 40));
        h.Cycle(3);
        h.SetValue("datain", Value(9, 40));
        h.Settle();
        faulty->fail = true;
        messageQueue().clear();
        h.Cycle(1);  // the register's edge, then the fault
        EXPECT_TRUE(Contains(TakeMessages(MessageSeverity::Error), "edge fault"));
        faulty->fail = false;
        add->FindPort("datab")->SetSource(h.mgr.Top().Zero());  // a relink
        h.Settle();
        seen.push_back(h.Hex("dataout"));
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[1], "09");
}

// A fault inside a settle ends the sweep there: what ran before it has run,
// what comes after it and reads a change made before it runs next, as in
// the event-driven form (a register's pending flag shows which ran).
TEST(CompiledSettle, NodesAfterAFaultInASweepRunNext)
{
    std::vector<std::string> seen;
    for (Sim::Scheduling scheduling : {Sim::Scheduling::Compiled, Sim::Scheduling::EventDriven}) {
        Harness h;
        h.mgr.SetScheduling(scheduling);
        // first -> reg and first -> after -> faulty: the register runs before
        // the fault.
        Sim::Node_Base* first = narrowAdder(h, "first");
        h.Drive("dataa", 8);
        auto* reg = h.Make<Sim::Node_DFFE>({{"array_width", QZC::ParamValue(8)}}, "reg");
        reg->FindPort("datain")->SetSource(first->FindPort("dataout"));
        Sim::Node_Base* after = narrowAdder(h, "after");
        after->FindPort("dataa")->SetSource(first->FindPort("dataout"));
        auto* faulty = h.mgr.NewNode<Faulty>("faulty");
        faulty->FindPort("in")->SetSource(after->FindPort("dataout"));
        h.Watch("dataout");
        h.Set("dataa", 5);
        h.Cycle(2);
        h.Set("dataa", 9);
        faulty->fail = true;
        messageQueue().clear();
        h.Settle();
        EXPECT_TRUE(Contains(TakeMessages(MessageSeverity::Error), "settle fault"));
        faulty->fail = false;
        h.Cycle(1);
        seen.push_back(h.Hex("dataout") + (reg->IsSettled() ? " settled" : " pending"));
    }
    EXPECT_EQ(seen[0], seen[1]);
}

}  // namespace
