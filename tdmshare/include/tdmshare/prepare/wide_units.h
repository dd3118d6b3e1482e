// The folder's five unit block types between widening and decomposition:
// "adderUnitBlock", "multiplyUnitBlock", "dblCastUnitBlock",
// "wideLutUnitBlock" and "sensitiveUnitBlock". Each stands for a primitive
// block and records as attributes the types its functional unit presents at
// the boundary. Their type handlers type them while they exist; the
// decomposition pass turns each back into its primitive operation with
// explicit convert casts where the recorded types differ.
#pragma once

#include <fsdk/pass.h>
#include <fsdk/typeinferpass.h>

#include <string>

namespace fsdk {
class Context;
}

namespace folder {

// Adder and multiplier units: the opcode is one unsigned bit, the operands
// fixed point, the output the recorded "wideUnitOutputType" or else the
// widest operand type.
class AddMulUnitTypeHandler : public fsdk::TypeInferHandler2 {
public:
    void inferStatic(fsdk::TypeInferAPI2& api) const override;
    void inferForward(fsdk::TypeInferAPI2& api) const override;
};

// The recorded output type, or else the table's type; the address keeps the
// type of the wire that feeds it.
class WideLutUnitTypeHandler : public fsdk::TypeInferHandler2 {
public:
    void inferStatic(fsdk::TypeInferAPI2& api) const override;
    void inferForward(fsdk::TypeInferAPI2& api) const override;
};

class DblCastUnitTypeHandler : public fsdk::TypeInferHandler2 {
public:
    void inferStatic(fsdk::TypeInferAPI2& api) const override;
    void inferForward(fsdk::TypeInferAPI2& api) const override;
};

// Every output takes its recorded type; every input the type of its wire.
class SensitiveUnitTypeHandler : public fsdk::TypeInferHandler2 {
public:
    void inferStatic(fsdk::TypeInferAPI2& api) const override;
    void inferForward(fsdk::TypeInferAPI2& api) const override;
};

// Rewrites every unit block of a model into primitive blocks and casts.
class DecomposeWideUnitsPass : public fsdk::ModelPass {
public:
    static const std::string sName;
    static fsdk::Pass* create();
    std::string getName() const override { return sName; }
    void declare(fsdk::PassDeclarations& declarations) override;
    using fsdk::ModelPass::apply;
    void apply(fsdk::ModelPassContext& context) override;
};

}  // namespace folder

extern "C" {
// Registers the decomposition pass by name and the unit type handlers in the
// block classes of the context, then the widening and mapping registrations.
void init_cfunc_wide_units(fsdk::Context* ctx);
}
