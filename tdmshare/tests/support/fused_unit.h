// The kit's fixed-point function unit ("fixedMFuncBlock") for the tests,
// built for the model generator from its operation table: x, y, z as w-bit
// signed operands, the select, the 5-bit operation code; a w-bit result and
// a one-bit flag. The mapping of small operations onto this unit is checked
// against the operations themselves through it.
#pragma once

#include <fsdk/primblocks_names.h>
#include <unitcore/cells.h>
#include <unitcore/generator.h>
#include <unitcore/modelgenpass.h>
#include <unitcore/signal.h>
#include <unitcore/signalops.h>
#include <unitcore/types.h>

#include <string>
#include <vector>

namespace foldertest {

// Expands a function unit into plain cells by computing the candidates for all operations side by
// side and letting the operation code pick one result and one flag through two 32-way muxes. The
// factory below supplies the units: it creates each with a generator of its own and ties the
// enable high, and decompose() later takes over the nets on the unit's ports. Port order is the
// contract between the two classes: operands 0 to 2, select 3, operation 4, enable 5; result 0,
// flag 1.
class FusedUnitGenerator : public DecomposeMathFunc {
public:
    void Function(std::vector<NumValue>&, std::vector<NumValue>, std::vector<unsigned>,
                  std::vector<mpfr_rnd_t>) override {}
    int getTypeId() const override { return sId.getId(); }
    int countInputs() const override { return 6; }  // x, y, z, select, operation, enable
    int countOutputs() const override { return 2; }

    bool decompose(CMathFunc* unit) override {
        CModel* model = unit->getModel();
        const std::string base = unit->GetName();
        const int w = unit->getInPort(0).getW();
        std::vector<Signal*> in;
        // Only the three operands are signed, which decides how the comparisons, Min and Max below
        // order them; select and operation are plain indices.
        for (int k = 0; k < 5; ++k) {
            const int width = unit->getInPort(k).getW();
            in.push_back(new Signal(k < 3 ? Signed(width) : Unsigned(width),
                                    unit->getInPort(k).disconnectAndGetOldNet(), "in" + std::to_string(k), base));
        }
        unit->getInPort(5).disconnectAndGetOldNet();
        Signal *x = in[0], *y = in[1], *z = in[2], *select = in[3], *operation = in[4];
        Signal* zero = constant(model, Signed(w), 0, "zero", base);
        Signal* none = constant(model, Boolean(), 0, "none", base);
        // The index is the operation code, so 5 bits need 32 entries. A code fills one table and
        // leaves the other at its default: code 8 gives the flag x = y with a zero result, and an
        // unassigned code such as 20 gives zero for both.
        std::vector<Signal*> result(32, zero), flag(32, none);
        result[0] = And({x, y, z});
        result[1] = Or({x, y, z});
        result[2] = Xor(x, y);
        result[3] = inv(And({x, y, z}));
        result[4] = inv(Or({x, y, z}));
        result[5] = inv(Xor(x, y));
        result[6] = inv(x);
        result[7] = rev(x);
        flag[8] = compareEQ(x, y);
        flag[9] = compareNE(x, y);
        flag[10] = compareGTE(x, y);
        flag[11] = compareLT(x, y);
        result[12] = Min(x, y);
        result[13] = Max(x, y);
        result[14] = sub(zero, x);
        // The absolute value: for x = -5 the larger of -5 and 5 is 5.
        result[15] = Max(x, sub(zero, x));
        flag[16] = AndR(x);
        flag[17] = OrR(x);
        result[18] = mux({x, y, z, zero}, select);
        // Takes the low w bits of the chosen result onto the net that the unit's output drove.
        auto* r = new CBitSelect(model, model->CreateLocalName("r", base), w - 1, 0);
        r->Connect(unit->getOutPort(0).disconnectAndGetOldNet(), mux(result, operation)->net());
        auto* f = new CBitSelect(model, model->CreateLocalName("f", base), 0, 0);
        f->Connect(unit->getOutPort(1).disconnectAndGetOldNet(), mux(flag, operation)->net());
        return true;
    }

private:
    static inline DMFUniqueId sId;
};

class FusedUnitFactory : public fsdk::CModelGenPass::UnitFactory {
public:
    CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo&) override {
        ++created;
        auto* unit = new CMathFunc(model, name, new FusedUnitGenerator, true);
        // The pass is told of five inputs only, so the sixth, the enable, has to be connected
        // here.
        unit->getInPort(5).connect(model->GetVCC());
        return unit;
    }
    int numInputs() override { return 5; }
    int numOutputs() override { return 2; }
    std::pair<fsdk::ValueRefBase<const fsdk::Value>, int> portMap(int i) override {
        fsdk::Context* ctx = fsdk::ContextMgr::get();
        if (i == 3) return {fsdk::ValueRefBase<const fsdk::Value>(fsdk::A_FIXED_MFUNC_PORT_S.get(ctx)), -1};
        if (i == 4) return {fsdk::ValueRefBase<const fsdk::Value>(fsdk::A_FIXED_MFUNC_PORT_OPCODE.get(ctx)), -1};
        return {fsdk::ValueRefBase<const fsdk::Value>(fsdk::NumberValue::get(i, ctx)), -1};
    }
    fsdk::ValueRefBase<const fsdk::Value> wireMap(int i) override {
        fsdk::Context* ctx = fsdk::ContextMgr::get();
        return (i == 0 ? fsdk::A_FIXED_MFUNC_WIRE_OUT : fsdk::A_FIXED_MFUNC_WIRE_FLAG).get(ctx);
    }
    // Never reset, and the factory is shared by the whole process: compare the counts before and
    // after a run.
    int created = 0;  // units built so far
};

// Installs the factory in every model generation of the process.
inline FusedUnitFactory& useFusedUnitFactory() {
    // Static, so the callback can use it without a capture and the pointer given to each later
    // pass stays valid.
    static FusedUnitFactory factory;
    fsdk::CModelGenPass::declareConfigCallBack([](fsdk::CModelGenPass* pass) {
        pass->setUnitFactory(fsdk::A_FIXED_MFUNC_BLOCK.get(fsdk::ContextMgr::get()), &factory, false);
    });
    return factory;
}

}  // namespace foldertest
