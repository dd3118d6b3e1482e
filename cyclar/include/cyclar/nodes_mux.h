// Routing primitives: two-input multiplexers, bus multiplexers, single-bit
// selectors, word multiplexers (with and without a pipeline), the any-bit
// selector and the one-hot decoder.
#pragma once

#include "cyclar/sim_node.h"

#include <vector>

namespace Sim {

// dataa or datab by a single select bit.
class Node_MuxSimple : public Node_Concurrent {
public:
    bool IsSettled() override { return true; }
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    bool Compile(ProgramBuilder& program) override;
    std::optional<std::string> TraceText() override;

private:
    Port_Base* dataa_ = nullptr;
    Port_Base* datab_ = nullptr;
    Port_Base* dataout_ = nullptr;
    Port_Base* select_ = nullptr;
};

// One select bit per data bit.
class Node_BitMux : public Node_Concurrent {
public:
    bool IsSettled() override { return true; }
    void CreatePorts(const ParamSource& source) override;

protected:
    Port_Base* dataa_ = nullptr;
    Port_Base* datab_ = nullptr;
    Port_Base* select_ = nullptr;
    Port_Base* dataout_ = nullptr;
};

class Node_MuxSmall : public Node_BitMux {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
    bool Compile(ProgramBuilder& program) override;
    std::optional<std::string> TraceText() override;
};

class Node_Mux2to1 : public Node_BitMux {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;
};

class Node_BusMux2 : public Node_Concurrent {
public:
    bool IsSettled() override { return true; }
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;

private:
    Port_Base* dataa_ = nullptr;
    Port_Base* datab_ = nullptr;
    Port_Base* select_ = nullptr;
    Port_Base* dataout_ = nullptr;
};

// Bit `select` of datain.
class Node_Mux : public Node_Concurrent {
public:
    bool IsSettled() override { return true; }
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;

protected:
    virtual void CheckLimit() {}

    int dataWidth_ = 6;
    Port_Base* datain_ = nullptr;
    Port_Base* select_ = nullptr;
    Port_Base* dataout_ = nullptr;

private:
    bool reported_ = false;
};

class Node_Mux_Sm : public Node_Mux {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
    bool Compile(ProgramBuilder& program) override;

protected:
    void CheckLimit() override;
};

// Word `sel` of Z words of W bits; a select beyond the words gives an
// unknown word.
class Node_WordMux : public Node_Concurrent {
public:
    void CreatePorts(const ParamSource& source) override;

protected:
    VLIB_UINTEGER Select();
    virtual void MakeControlPorts() = 0;

    int width_ = 1;
    int size_ = 2;
    int selectWidth_ = 1;
    int pipeline_ = 0;
    Port_Base* data_ = nullptr;
    Port_Base* sel_ = nullptr;
    Port_Base* result_ = nullptr;
    Port_Base* aclr_ = nullptr;
    Port_Base* clken_ = nullptr;
};

class Node_MuxConc : public Node_WordMux {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;

protected:
    void MakeControlPorts() override;
};

// The selected word reaches result P enabled clock edges later.
class Node_MuxPiped : public Node_WordMux {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    bool ClockUpdate() override;

protected:
    void MakeControlPorts() override;

private:
    std::vector<VLIB_UINTEGER> ring_;
    size_t index_ = 0;
    VLIB_UINTEGER latched_{0u, 1};
    bool latchedEnable_ = true;
};

// 1 when any bit of data is set under mask.
class Node_Selector : public Node_Concurrent {
public:
    bool IsSettled() override { return true; }
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;

protected:
    virtual void CheckLimit() {}

    int dataWidth_ = 6;
    Port_Base* data_ = nullptr;
    Port_Base* mask_ = nullptr;
    Port_Base* out_ = nullptr;
};

class Node_Selector_Sm : public Node_Selector {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
    bool Compile(ProgramBuilder& program) override;

protected:
    void CheckLimit() override;
};

// One-hot: bit datain of dataout set.
class Node_Decoder : public Node_Concurrent {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;

private:
    int outWidth_ = 2;
    Port_Base* datain_ = nullptr;
    Port_Base* dataout_ = nullptr;
};

}  // namespace Sim
