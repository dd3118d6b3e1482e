// Values of up to 64 bits are kept as words, wider ones as VLIB_UINTEGER
// values. Ports, registers and adders of up to 64 bits must behave exactly
// as the operations of VLIB_UINTEGER define: ports checked against those
// operations directly, registers and adders against ones 64 bits wider fed
// the same bits.
#include "cyclar/nodes_logic.h"
#include "cyclar/nodes_register.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace cyclartest;
using Rng = std::mt19937_64;

const int kWidths[] = {1, 7, 31, 32, 33, 40, 63, 64};
// Ports below 32 bits hold plain words.
const int kWideWidths[] = {32, 33, 40, 63, 64};

// A value of width w with random bits, some of them unknown, and random
// state flags and reserved bit; known bits only when asked.
VLIB_UINTEGER randomValue(int w, Rng& rng, bool known = false)
{
    VLIB_UINTEGER v(0u, w);
    if (known) {
        for (int i = 0; i < v.word_count(); ++i)
            v.set_word(i, static_cast<uint32_t>(rng()));
        v.resize(w + 1);
        v.resize(w);
        return v;
    }
    bool withUnknowns = rng() % 3 == 0;
    for (int i = 0; i < v.word_count(); ++i) {
        v.set_word(i, static_cast<uint32_t>(rng()));
        if (withUnknowns)
            v.set_unknown_word(i, static_cast<uint32_t>(rng()));
    }
    v.resize(w + 1);  // clears what lies above the width
    v.resize(w);
    if (rng() % 4 == 0)
        v.set_flags(static_cast<uint32_t>(rng()) & (VLIB_UINTEGER::kStateFlags | VLIB_UINTEGER::kReserved));
    return v;
}

std::string show(const VLIB_UINTEGER& v)
{
    std::string words;
    for (int i = 0; i < v.word_count(); ++i)
        words += " " + std::to_string(v.get_word(i)) + "/" + std::to_string(v.get_unknown_word(i));
    return std::to_string(v.width()) + ":" + words + " flags " + std::to_string(v.get_flags());
}

TEST(WordPaths, OutputsStoreAndCompareAsWideValues)
{
    Rng rng(7);
    Sim::Manager m("t");
    auto* owner = m.NewNode<Sim::Node_Perimeter_Out>("o", Width(8));
    for (int w : kWideWidths) {
        std::unique_ptr<Sim::Port_Base> port(owner->NewOutputPort("p", w));
        VLIB_UINTEGER model(0u, w);
        for (int i = 0; i < 300; ++i) {
            bool changed, expected;
            if (rng() % 4 == 0) {
                auto word = static_cast<uint32_t>(rng());
                expected = VLIB_UINTEGER(word, 32) != model;
                model = VLIB_UINTEGER(word, 32);
                changed = port->SetIntValue(word);
            } else if (rng() % 4 == 0) {
                // The stored value again, with a bit beyond the port: a change.
                VLIB_UINTEGER v(0u, 96);
                v = model;
                v.set_bit(static_cast<int>(w + rng() % (96 - w)), 1);
                expected = v != model;
                model = v;
                changed = port->SetValue(v);
            } else {
                // Values narrower and wider than the port, bits above it included.
                VLIB_UINTEGER v = randomValue(static_cast<int>(rng() % 80) + 1, rng);
                expected = v != model;
                model = v;
                changed = port->SetValue(v);
            }
            ASSERT_EQ(changed, expected) << w << " step " << i;
            ASSERT_EQ(show(port->GetValue()), show(model)) << w << " step " << i;
            ASSERT_EQ(port->IsZero(), model.is_zero());
            ASSERT_EQ(port->GetIntValue(), model.low_word());
        }
    }
}

TEST(WordPaths, WideInputsReadAsWideValues)
{
    Rng rng(11);
    Sim::Manager m("t");
    auto* owner = m.NewNode<Sim::Node_Perimeter_Out>("o", Width(8));
    for (int w : kWideWidths) {
        for (int i = 0; i < 300; ++i) {
            int sourceWidth = static_cast<int>(rng() % 80) + 1;
            std::unique_ptr<Sim::Port_Base> source(owner->NewOutputPort("s", sourceWidth));
            source->SetValue(randomValue(sourceWidth, rng));
            std::unique_ptr<Sim::Port_In> input(owner->NewInputPort("p", w, 0));
            bool fromOne = rng() % 8 == 0;
            input->SetSource(fromOne ? m.Top().One() : source.get());
            VLIB_UINTEGER expected(0u, w);
            if (fromOne)
                expected = ~expected;
            else
                expected = source->GetValue();
            if (rng() % 2) {
                VLIB_UINTEGER mask = randomValue(w, rng);
                input->SetInvertMask(&mask);
                expected = expected ^ mask;
            }
            ASSERT_EQ(show(input->GetValue()), show(expected)) << w << " from " << sourceWidth << " step " << i;
            ASSERT_EQ(input->IsZero(), expected.is_zero());
        }
    }
}

// A register of width w and one 64 bits wider, their inputs fed the same
// bits, must show the same bits, unknown marks and flags at every step.
TEST(WordPaths, RegistersAgreeWithTheWidePath)
{
    const char* inputs[] = {"datain", "ena", "preset", "clear", "aload", "adata"};
    for (int w : kWidths) {
        Rng rng(static_cast<uint64_t>(w));
        Harness narrow, wide;
        narrow.Make<Sim::Node_DFFE>({{"array_width", QZC::ParamValue(w)}});
        wide.Make<Sim::Node_DFFE>({{"array_width", QZC::ParamValue(w + 64)}});
        for (Harness* h : {&narrow, &wide}) {
            for (const char* p : inputs)
                h->Drive(p, h->dut->FindPort(p)->GetWidth());
            h->Watch("dataout");
        }
        for (int step = 0; step < 400; ++step) {
            for (const char* p : inputs) {
                // Controls stay inactive most of the time, as in a netlist.
                // Ports below 32 bits carry known words only.
                bool control = p[0] == 'p' || p[0] == 'c' || p[1] == 'l';
                VLIB_UINTEGER v = control && rng() % 4 ? VLIB_UINTEGER(0u, w) : randomValue(w, rng, w < 32);
                VLIB_UINTEGER extended(0u, w + 64);
                extended = v;
                narrow.SetValue(p, v);
                wide.SetValue(p, extended);
            }
            bool clock = rng() % 2;
            for (Harness* h : {&narrow, &wide}) {
                if (clock)
                    h->Cycle();
                else
                    h->Settle();
            }
            VLIB_UINTEGER low(0u, w);
            low = wide.GetValue("dataout");
            ASSERT_EQ(show(narrow.GetValue("dataout")), show(low)) << w << " step " << step;
            ASSERT_EQ(narrow.dut->IsSettled(), wide.dut->IsSettled()) << w << " step " << step;
        }
    }
}

// The general adder of up to 63 output bits against one 64 bits wider: the
// same low bits, and its carry the wider one's bit O.
TEST(WordPaths, AddersAgreeWithTheWidePath)
{
    Rng rng(5);
    for (int step = 0; step < 300; ++step) {
        int a = static_cast<int>(rng() % 70) + 1, b = static_cast<int>(rng() % 70) + 1;
        int o = static_cast<int>(rng() % 63) + 1;
        Harness narrow, wide;
        narrow.Make<Sim::Node_UnsnAdd>(
            {{"width_a", QZC::ParamValue(a)}, {"width_b", QZC::ParamValue(b)}, {"width_o", QZC::ParamValue(o)}});
        wide.Make<Sim::Node_UnsnAdd>(
            {{"width_a", QZC::ParamValue(a)}, {"width_b", QZC::ParamValue(b)}, {"width_o", QZC::ParamValue(o + 64)}});
        VLIB_UINTEGER va = randomValue(a, rng, a < 32), vb = randomValue(b, rng, b < 32);
        VLIB_UINTEGER vc(static_cast<unsigned>(rng() % 2), 1);
        for (Harness* h : {&narrow, &wide}) {
            h->Drive("dataa", a);
            h->Drive("datab", b);
            h->Drive("cin", 1);
            h->Watch("dataout");
            h->Watch("cout");
            h->SetValue("dataa", va);
            h->SetValue("datab", vb);
            h->SetValue("cin", vc);
            h->Settle();
        }
        VLIB_UINTEGER low(0u, o);
        VLIB_UINTEGER sum = wide.GetValue("dataout");
        low = sum;
        std::string what = std::to_string(a) + "+" + std::to_string(b) + "->" + std::to_string(o);
        ASSERT_EQ(show(narrow.GetValue("dataout")), show(low)) << what;
        ASSERT_EQ(narrow.Get("cout"), sum.bit(o)) << what;
    }
}

}  // namespace
