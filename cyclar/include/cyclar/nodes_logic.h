// Combinational primitives: OR, AND and XOR reductions, tri-state and
// open-drain buffers, adders, adder/subtractors, multipliers, dividers,
// remainders and the absolute value. Classes with the suffix _Sm compute in
// plain 32-bit words and are built only for ports that fit one.
#pragma once

#include "cyclar/sim_node.h"

namespace Sim {

// Reduction of datain (W bits) to the 1-bit dataout.
class Node_Reduction : public Node_Concurrent {
public:
    bool IsSettled() override { return true; }
    void CreatePorts(const ParamSource& source) override;

protected:
    // Whether the specific class also asks "width" before "width_datain".
    virtual bool AsksWidth() const { return true; }
    virtual void CheckLimit() {}
    std::optional<std::string> HexTrace();

    int width_ = 2;
    Port_Base* datain_ = nullptr;
    Port_Base* dataout_ = nullptr;
};

class Node_CombOr : public Node_Reduction {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;
};

class Node_CombOr_Sm : public Node_CombOr {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
    bool Compile(ProgramBuilder& program) override;

protected:
    void CheckLimit() override;
};

class Node_CombAnd : public Node_Reduction {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override { return HexTrace(); }
};

class Node_CombAnd_Sm : public Node_CombAnd {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
    bool Compile(ProgramBuilder& program) override;

protected:
    bool AsksWidth() const override { return false; }
};

class Node_CombXor : public Node_Reduction {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override { return HexTrace(); }
};

class Node_CombXor_Sm : public Node_CombXor {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
    bool Compile(ProgramBuilder& program) override;

protected:
    void CheckLimit() override;
};

class Node_BufTri : public Node_Concurrent {
public:
    bool IsSettled() override { return true; }
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;

private:
    Port_Base* datain_ = nullptr;
    Port_Base* enable_ = nullptr;
    Port_Base* dataout_ = nullptr;
};

class Node_BufDrn : public Node_Concurrent {
public:
    bool IsSettled() override { return true; }
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;

private:
    Port_Base* datain_ = nullptr;
    Port_Base* dataout_ = nullptr;
};

// Two operands and one result: widths A, B and O from "width", then
// "width_a", "width_b" and "width_o".
class Node_Binary : public Node_Concurrent {
protected:
    void AskWidths(const ParamSource& source, int defaultWidth);
    void MakeOperands();

    int a_ = 1, b_ = 1, o_ = 1;
    Port_Base* dataa_ = nullptr;
    Port_Base* datab_ = nullptr;
    Port_Base* dataout_ = nullptr;
};

// Adders: dataout = dataa + datab + cin, with carry out cout.
class Node_Adder : public Node_Binary {
public:
    void CreatePorts(const ParamSource& source) override;
    std::optional<std::string> TraceText() override;

protected:
    Port_Base* cin_ = nullptr;
    Port_Base* cout_ = nullptr;
};

class Node_UnsnAdd : public Node_Adder {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
    bool Compile(ProgramBuilder& program) override;
};

class Node_UnsnAdd_Sm : public Node_Adder {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    bool Compile(ProgramBuilder& program) override;
};

class Node_SignAdd : public Node_Adder {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
};

// Adder/subtractors: dataa + datab when bit 0 of flag is 1, else dataa - datab.
class Node_AddSub : public Node_Binary {
public:
    void CreatePorts(const ParamSource& source) override;
    std::optional<std::string> TraceText() override;

protected:
    Port_Base* flag_ = nullptr;
};

class Node_UnsnAddSub : public Node_AddSub {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
};

class Node_SignAddSub : public Node_AddSub {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
};

class Node_Multiplier : public Node_Binary {
public:
    void CreatePorts(const ParamSource& source) override;
    std::optional<std::string> TraceText() override;
};

class Node_UnsnMul : public Node_Multiplier {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
};

class Node_SignMul : public Node_Multiplier {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
};

// Dividers and remainders. Operands wider than 32 bits are not supported: the
// node says so once when it is built and its output stays unknown.
class Node_Divider : public Node_Binary {
public:
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;

protected:
    virtual VLIB_UINTEGER Divide() = 0;
    virtual const char* Symbol() const = 0;

private:
    bool tooWide_ = false;
};

class Node_UnsnDiv : public Node_Divider {
public:
    std::string TypeTag() const override;

protected:
    VLIB_UINTEGER Divide() override;
    const char* Symbol() const override { return "/"; }
};

class Node_UnsnMod : public Node_Divider {
public:
    std::string TypeTag() const override;

protected:
    VLIB_UINTEGER Divide() override;
    const char* Symbol() const override { return "%"; }
};

class Node_SignDiv : public Node_Divider {
public:
    std::string TypeTag() const override;

protected:
    VLIB_UINTEGER Divide() override;
    const char* Symbol() const override { return "/"; }
};

class Node_SignMod : public Node_Divider {
public:
    std::string TypeTag() const override;

protected:
    VLIB_UINTEGER Divide() override;
    const char* Symbol() const override { return "%"; }
};

class Node_Abs : public Node_Concurrent {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;

private:
    int width_ = 1;
    Port_Base* data_ = nullptr;
    Port_Base* result_ = nullptr;
    Port_Base* overflow_ = nullptr;
};

// Writes a 0 or 1 result as a 32-bit value; true when it changed.
inline bool SetBit(Port_Base* port, bool v)
{
    return port->SetValue(VLIB_UINTEGER(v ? 1u : 0u, 32));
}

}  // namespace Sim
