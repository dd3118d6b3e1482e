// Nodes that hold state from one clock edge to the next: the register array
// and its single-bit form, the transparent latch and the tapped shift
// register.
#pragma once

#include "cyclar/sim_node.h"

#include <vector>

namespace Sim {

// Common part of the two registers: ports, asynchronous inputs and the
// pending report to the scheduler. The register's state (the contents, the
// datain and ena values seen at the last evaluation, and the pending flag)
// lives in four cells of the manager's store, so that compiled steps and the
// node's own calls share it.
class Node_Register : public Node_Concurrent {
public:
    void SetManager(Manager* manager) override { manager_ = manager; }
    Manager* GetManager() const override { return manager_; }
    bool IsSequential() const override { return true; }
    bool IsSettled() override;
    bool HasAsyncInputs() const override { return true; }
    // clear, aload and preset act without a clock (adata does not count).
    bool IsAsyncInput(const Node_Base* driver) const override;

protected:
    void MakePorts(int width);
    // Records and reports a change of the pending flag.
    void SetPendingState(bool pending);
    uint32_t StateCells() const { return stateCells_; }
    // The register's ports and state cells as the frame of its logic.
    template <class Frame>
    Frame PortFrame(uint64_t mask) const;

    Port_Base* datain_ = nullptr;
    Port_Base* dataout_ = nullptr;
    Port_Base* adata_ = nullptr;
    Port_Base* preset_ = nullptr;
    Port_Base* clear_ = nullptr;
    Port_Base* aload_ = nullptr;
    Port_Base* ena_ = nullptr;
    Manager* manager_ = nullptr;
    CellStore* cells_ = nullptr;

private:
    uint32_t stateCells_ = 0;
};

// Registers of up to 64 bits compute on the words of their cells; wider ones
// on VLIB_UINTEGER values of their own.
class Node_DFFE : public Node_Register {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    bool ClockUpdate() override;
    void PortsCreated() override;
    std::optional<std::string> TraceText() override;
    bool Compile(ProgramBuilder& program) override;

private:
    bool Words() const { return width_ <= 64; }
    VLIB_UINTEGER Loaded() const;

    int width_ = 1;
    VLIB_UINTEGER state_{0u, 1};
    VLIB_UINTEGER next_{0u, 1};
    VLIB_UINTEGER enable_{0u, 1};
};

class Node_DFFE_Bit : public Node_Register {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    bool ClockUpdate() override;
    void PortsCreated() override;
    std::optional<std::string> TraceText() override;
    bool Compile(ProgramBuilder& program) override;
};

class Node_Latch : public Node_Concurrent {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    bool Compile(ProgramBuilder& program) override;
    std::optional<std::string> TraceText() override;

private:
    Port_Base* datain_ = nullptr;
    Port_Base* latchEnable_ = nullptr;
    Port_Base* aclr_ = nullptr;
    Port_Base* apre_ = nullptr;
    Port_Base* dataout_ = nullptr;
};

// N taps D entries apart on a delay line of W-bit values; shifts one entry in
// at each clock edge while clken is set.
class Node_NrvShiftTaps : public Node_Concurrent {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    bool ClockUpdate() override;
    std::optional<std::string> TraceText() override;

private:
    int taps_ = 4;
    int distance_ = 3;
    int width_ = 8;
    std::vector<VLIB_UINTEGER> ring_;
    size_t index_ = 0;
    VLIB_UINTEGER latched_{0u, 8};
    bool latchedEnable_ = true;
    Port_Base* shiftin_ = nullptr;
    Port_Base* clken_ = nullptr;
    Port_Base* shiftout_ = nullptr;
    Port_Base* aclr_ = nullptr;
    Port_Base* tapsOut_ = nullptr;
};

// Most bits a node may keep in a delay line or pipeline of its own.
constexpr int64_t kMaxNodeStateBits = int64_t(1) << 26;

}  // namespace Sim
