// Small helpers for simulator tests: parameter sources, a harness that wires
// a node between design inputs and outputs, and access to the message queue.
#pragma once

#include "cyclar/messages.h"
#include "cyclar/sim_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace cyclartest {

// A parameter source answering from a table; a name without an entry is
// left unanswered.
inline Sim::ParamSource Params(std::map<std::string, QZC::ParamValue> table)
{
    return [table](const char* name, QZC::ParamValue& value) {
        auto it = table.find(name ? name : "");
        if (it == table.end())
            return false;
        value = it->second;
        return true;
    };
}

inline Sim::ParamSource Width(int w)
{
    return [w](const char*, QZC::ParamValue& value) {
        value.SetInt(w);
        return true;
    };
}

// Texts of the queued messages with a severity, and an emptied queue.
inline std::vector<std::string> TakeMessages(MessageSeverity severity)
{
    std::vector<std::string> texts;
    for (const QueuedMessage& m : messageQueue())
        if (m.severity == static_cast<int32_t>(severity))
            texts.push_back(m.text);
    messageQueue().clear();
    return texts;
}

inline bool Contains(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& t : texts)
        if (t.find(part) != std::string::npos)
            return true;
    return false;
}

// One node under test, its inputs driven by design inputs and its outputs
// read through design outputs, all in one manager.
class Harness {
public:
    Harness() : mgr("harness") { messageQueue().clear(); }

    template <class T>
    T* Make(std::map<std::string, QZC::ParamValue> params = {}, const std::string& name = "dut")
    {
        T* node = mgr.template NewNode<T>(name, Params(std::move(params)));
        dut = node;
        return node;
    }
    // Drives input `port` of the node under test from a design input.
    void Drive(const std::string& port, int width, bool inverted = false)
    {
        auto* in = mgr.NewNode<Sim::Node_Perimeter_In>("in." + port, Width(width));
        auto* target = dynamic_cast<Sim::Port_In*>(dut->FindPort(port));
        ASSERT_NE(target, nullptr) << port;
        if (inverted)
            target->SetInvertMask(nullptr);
        target->SetSource(in->FindPort("(perimeter io)"));
        inputs[port] = in;
    }
    void Watch(const std::string& port)
    {
        Sim::Port_Base* source = dut->FindPort(port);
        auto* out = mgr.NewNode<Sim::Node_Perimeter_Out>("out." + port, Width(source->GetWidth()));
        out->FindPort("(perimeter io)")->SetSource(source);
        outputs[port] = out;
    }
    void Set(const std::string& port, uint64_t v) { inputs.at(port)->SetIntValue(static_cast<int64_t>(v)); }
    void SetValue(const std::string& port, const VLIB_UINTEGER& v) { inputs.at(port)->SetValue(v); }
    void Settle() { mgr.Run(0); }
    void Cycle(int n = 1) { mgr.Run(n); }
    uint64_t Get(const std::string& port) { return static_cast<uint64_t>(outputs.at(port)->GetIntValue()); }
    VLIB_UINTEGER GetValue(const std::string& port) { return outputs.at(port)->GetValue(); }
    std::string Hex(const std::string& port) { return GetValue(port).to_hex_string(); }

    Sim::Manager mgr;
    Sim::Node_Base* dut = nullptr;
    std::map<std::string, Sim::Node_Perimeter_In*> inputs;
    std::map<std::string, Sim::Node_Perimeter_Out*> outputs;
};

inline VLIB_UINTEGER Value(uint64_t v, int width)
{
    VLIB_UINTEGER r(static_cast<uint32_t>(v), width);
    if (width > 32)
        r.set_word(1, static_cast<uint32_t>(v >> 32) & (width >= 64 ? ~0u : Sim::narrowMask(width - 32)));
    return r;
}

}  // namespace cyclartest
