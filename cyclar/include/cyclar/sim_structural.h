// Structural nodes placed around the netlist: design inputs and outputs
// (perimeter nodes), the "(top)" constant node, width adapters and
// downshifters.
#pragma once

#include "cyclar/sim_node.h"

#include <cstdint>
#include <vector>

namespace Sim {

// A design input: drives its "(perimeter io)" output with the value last set.
class Node_Perimeter_In : public Node_Concurrent {
public:
    bool IsSettled() override;
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;
    virtual void SetValue(VLIB_UINTEGER value);
    // Two's complement of x fitted to the input's width.
    virtual void SetIntValue(int64_t x);

protected:
    VLIB_UINTEGER value_{0u, 32};
    Port_Base* port_ = nullptr;
};

// The constant node "(top)" of a manager: "(zero)", "(one)" and "(unused)".
// A port name it does not have resolves to the design node of that name.
class Node_Constant_Sngl : public Node_Perimeter_In {
public:
    // The constants of the given manager (none: of nodes outside managers).
    explicit Node_Constant_Sngl(Manager* owner = nullptr);
    Port_Base* FindPort(const std::string& name) override;
    void SetManager(Manager* manager) override { manager_ = manager; }
    Manager* GetManager() const override { return manager_; }
    bool IsSettled() override { return true; }
    bool IsManagerOwned() const override { return false; }
    bool Evaluate() override { return false; }
    void SetValue(VLIB_UINTEGER) override {}
    void SetIntValue(int64_t) override {}

    Port_Constant* Zero() const { return zero_; }
    Port_Constant* One() const { return one_; }
    Port_Constant* Unused() const { return unused_; }
    // The constants of nodes that belong to no manager.
    static Node_Constant_Sngl& Detached();

private:
    Port_Constant* zero_;
    Port_Constant* one_;
    Port_Constant* unused_;
    Manager* manager_ = nullptr;
};

// A design output: captures what drives it and reports undefined values.
class Node_Perimeter_Out : public Node_Concurrent {
public:
    void SetManager(Manager* manager) override { manager_ = manager; }
    bool IsSettled() override { return true; }
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;
    // The captured value, after reporting an undefined one.
    VLIB_UINTEGER GetValue();
    // Words 1 and 0 as a 64-bit number; 0 when undefined.
    int64_t GetIntValue();

private:
    void Report();

    Port_Base* port_ = nullptr;
    VLIB_UINTEGER value_{0u, 32};
    int32_t reportCount_ = 0;
    int32_t runStart_ = 0;
    int32_t runEnd_ = 0;
    bool inUndefinedRun_ = false;
    Manager* manager_ = nullptr;
};

// Assembles one input from slices of several source ports.
class Node_Adapter : public Node_Concurrent {
public:
    bool IsSettled() override { return true; }
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource&) override {}
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;
    bool KeyLowBit() const override { return !narrow_; }
    bool Compile(ProgramBuilder& program) override;

    void SetSize(int sliceCount, int outputWidth);
    void AddSlice(int sourceLowBit, int destLowBit, int width, Port_Base* source, bool inverted);

private:
    struct Slice {
        int sourceLowBit;
        int destLowBit;
        int width;
        bool fast;  // ends below bit 31 on both sides
    };

    int outputWidth_ = 0;
    int sliceCount_ = 0;
    std::vector<Slice> slices_;
    std::vector<Port_In*> inputs_;
    Port_Base* out_ = nullptr;
    bool narrow_ = false;
};

// Selects the bits of a source from a low bit upward.
class Node_Downshifter : public Node_Concurrent {
public:
    bool IsSettled() override { return true; }
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;
    bool Compile(ProgramBuilder& program) override;
    void SetShift(uint32_t shift);
    uint32_t GetShift() const { return shift_; }

private:
    uint32_t shift_ = 0;
    Port_Base* from_ = nullptr;
    Port_Base* to_ = nullptr;
};

}  // namespace Sim
