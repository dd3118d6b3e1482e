// Shifters with a fill input, rotators, the less-than/less-or-equal
// comparators and the six-output lpm comparators (one with a pipeline).
#pragma once

#include "cyclar/sim_node.h"

#include <vector>

namespace Sim {

class Node_Shifter : public Node_Concurrent {
public:
    bool IsSettled() override { return true; }
    void CreatePorts(const ParamSource& source) override;
    std::optional<std::string> TraceText() override;

protected:
    virtual const char* Symbol() const = 0;

    int m_ = 6;  // the larger of the input and output widths
    int mode_ = 0;  // the "fill" parameter
    int outWidth_ = 6;
    Port_Base* datain_ = nullptr;
    Port_Base* amount_ = nullptr;
    Port_Base* fill_ = nullptr;
    Port_Base* dataout_ = nullptr;
};

// Shift left; "fill" 1 sign-extends datain first, the fill port shifts in ones.
class Node_SHL : public Node_Shifter {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;

protected:
    const char* Symbol() const override { return "<<"; }
};

// Shift right; "fill" not 0 makes it arithmetic, else the fill port shifts in
// ones.
class Node_SHR : public Node_Shifter {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;

protected:
    const char* Symbol() const override { return ">>"; }
};

class Node_Rotator : public Node_Concurrent {
public:
    bool IsSettled() override { return true; }
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;

protected:
    virtual bool Left() const = 0;
    virtual const char* Symbol() const = 0;

    int inWidth_ = 6;
    int outWidth_ = 6;
    Port_Base* datain_ = nullptr;
    Port_Base* amount_ = nullptr;
    Port_Base* dataout_ = nullptr;
};

class Node_ROL : public Node_Rotator {
public:
    std::string TypeTag() const override;

protected:
    bool Left() const override { return true; }
    const char* Symbol() const override { return "<|"; }
};

class Node_ROR : public Node_Rotator {
public:
    std::string TypeTag() const override;

protected:
    bool Left() const override { return false; }
    const char* Symbol() const override { return "|>"; }
};

// dataa < datab, or dataa <= datab while equ_ok is set.
class Node_CmpLE : public Node_Concurrent {
public:
    bool IsSettled() override { return true; }
    void CreatePorts(const ParamSource& source) override;
    std::optional<std::string> TraceText() override;

protected:
    Port_Base* dataa_ = nullptr;
    Port_Base* datab_ = nullptr;
    Port_Base* equOk_ = nullptr;
    Port_Base* out_ = nullptr;
};

class Node_UnsnCmpLE : public Node_CmpLE {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
};

class Node_SignCmpLE : public Node_CmpLE {
public:
    std::string TypeTag() const override;
    bool Evaluate() override;
};

// Six comparison results of dataa and datab: alb, aeb, agb, aleb, aneb, ageb.
class Node_LpmCompare : public Node_Concurrent {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;
    std::optional<std::string> TraceText() override;

protected:
    void MakePorts();
    void AskRepresentation(const ParamSource& source);
    // The six results packed: bit 0 alb ... bit 5 ageb.
    uint8_t Compare();
    bool WriteResults(uint8_t bits);

    int width_ = 1;
    bool signed_ = false;
    Port_Base* dataa_ = nullptr;
    Port_Base* datab_ = nullptr;
    Port_Base* aclr_ = nullptr;
    Port_Base* clken_ = nullptr;
    Port_Base* results_[6] = {};
};

// The results reach the outputs P clken-enabled evaluations later.
class Node_LpmComparePiped : public Node_LpmCompare {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
    bool Evaluate() override;

private:
    std::vector<uint8_t> pipeline_;
};

}  // namespace Sim
