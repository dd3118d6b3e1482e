// Model generation: the pass that turns a typed design into one CModel per
// design model, ready to be made and executed.
//
// The pass requires "GlobalTypePass" and reads every signal's type with the
// instance's reference chain. A design model gets one CModel per distinct
// typing of its instances (the types of every port and wire they build):
// the first typing met is named after the model, typing k (from 2)
// "<model>_t<k>", counted on past names the design already uses. Each CModel
// is built so:
//   - the model's "inputBlock" becomes one CGPIn and its "outputBlock" one
//     CGPOut, one port per wire or input in the block's port order, the
//     component being that position and the unique path the block's path;
//   - a "modelBlock" instantiates the referenced model in place (its blocks
//     built into the same netlist, typed for that instance);
//   - every other block is built by its kind: by a registered unit factory
//     when its flag is false, when the block is floating point or when no
//     native builder exists; otherwise by the native builder of its kind.
//     Each native builder computes its result exactly and puts it into the
//     type of its output wire (the bits at the weights that type covers).
// A block of a kind with neither factory nor builder is refused with
// "MODELGEN_UNSUPPORTED_BLOCK", a signal without a type with
// "MODELGEN_UNTYPED_SIGNAL".
//
// The model's synthesis attributes set its options: the clock frequency in
// MHz ("synthClockFreq"), the device (family, subfamily, speed grade and
// part; an unknown family leaves none), the language, no pipelining when
// "synthCircuitTimed" is "false", a model that is not bit accurate when
// "synthBitAccurate" is "false", the delay and memory thresholds below which
// delays and ROMs are logic, and an equality latency constraint
// ("synthLConstraintMode" "synthLConstraintEq", "synthLConstraintValue").
#pragma once

#include <mpfr.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fsdk/pass.h"
#include "fsdk/staticstring.h"
#include "fsdk/value.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"

class CFuncUnit;
class FixedPoint;

namespace fsdk {

class Block;
class Model;
class Wire;

// A block parameter, true where the block's floats are a float precision of
// their own rather than the host's single or double, also in their layouts
// (float32_m23, float64_m52): the simulation computes them at their
// precision, and the generated hardware follows it.
extern const StaticString A_FLOAT_PRECISION;

// The models one generation built, by design model. Copies share them; the
// last copy frees the models not released.
class CModelDatabaseHandle {
public:
    CModelDatabaseHandle();

    // The model built for the design model; null when none was built or
    // the models were released.
    CModel* getCModel(const Model& node) const;
    // The model built for the instance of the design model that the chain
    // of reference blocks reaches (empty for a root); instances typed alike
    // share one model.
    CModel* getCModel(const Model& node, const std::vector<const Block*>& chain) const;
    // Hands every model to the caller, with the options each refers to;
    // every copy of the handle is empty afterwards.
    struct Released {
        std::vector<std::unique_ptr<CModel>> models;
        std::vector<std::unique_ptr<CModelOptions>> options;
    };
    Released releaseCModels();

private:
    struct Database;
    std::shared_ptr<Database> mDatabase;

    friend class CModelGenPass;
};

class CModelGenPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    // Builds the units of one block kind.
    class UnitFactory {
    public:
        // One per block, filled by the pass, then by setupParam.
        struct FuncUnitInfo {
            unsigned wE = 0;  // the block's floating-point format
            unsigned wF = 0;
            // That format is the host's single or double, not a float
            // precision of the same layout (A_FLOAT_PRECISION), which the
            // simulation computes at its precision.
            bool hostFloat = false;
            std::vector<const FixedPoint*> portFormats;  // inputs first; null for a float port
            std::vector<std::vector<mpfr_ptr>> coefficientBanks;
            int rounding = 1;  // 1 correct, 0 faithful
            bool inputInterval1To2 = false;
            int mode = 0;
            std::vector<int> intParams;
        };

        // Per block, before everything else.
        virtual void initParam(const Block& block, bool isFloat);
        virtual void setupParam(FuncUnitInfo& info, const Block& block);
        // A new unit of the model; the model owns it.
        virtual CFuncUnit* createUnit(CModel* model, const std::string& name, const FuncUnitInfo& info) = 0;
        // The unit's input (output) for block input (output) i.
        virtual int inputIndex(int i) { return i; }
        virtual int outputIndex(int i) { return i; }
        // The block inputs and outputs the unit takes; further unit inputs
        // (the enable) are the factory's to tie.
        virtual int numInputs() { return 1; }
        virtual int numOutputs() { return 1; }
        // The block port feeding block input i: the port of the key, or with
        // an empty key the operand port keyed by the number i (block input
        // number i when the block has no such port).
        virtual std::pair<ValueRefBase<const Value>, int> portMap(int i) { return {ValueRefBase<const Value>(), i}; }
        // The block wire of block output i: the wire of the name, or with an
        // empty name the block's output number i.
        virtual ValueRefBase<const Value> wireMap(int) { return ValueRefBase<const Value>(); }
        virtual ~UnitFactory() = default;

    protected:
        bool m_isFloat = false;
    };

    using ConfigCallBack = void (*)(CModelGenPass*);
    // Process-wide: every pass calls each declared callback with itself when
    // it is applied, in declaration order; a callback declared again is
    // ignored.
    static void declareConfigCallBack(ConfigCallBack callBack);
    // A callback declared for the lifetime of the object (a test's own
    // factories) and taken back when it ends, unless it was declared before
    // the object was made.
    class ScopedConfigCallBack {
    public:
        explicit ScopedConfigCallBack(ConfigCallBack callBack);
        ~ScopedConfigCallBack();
        ScopedConfigCallBack(const ScopedConfigCallBack&) = delete;
        ScopedConfigCallBack& operator=(const ScopedConfigCallBack&) = delete;

    private:
        ConfigCallBack mCallBack;
        bool mDeclared;  // by this object
    };

    CModelGenPass();
    ~CModelGenPass() override;

    std::string getName() const override { return sName; }
    void declare(PassDeclarations& declarations) override;
    // Applied again in one run (a later pass that needs the models), the
    // pass keeps its models while neither the design nor the factories
    // changed and nobody released them.
    void apply(PassContext& context) override;
    void invalidate(Design& design) override;

    // Blocks whose A_BLOCK_TYPE is the value are built by the factory, which
    // is not owned and must outlive the pass. With `preferNative` a native
    // builder of the kind, when there is one, builds fixed-point blocks.
    void setUnitFactory(ValueRefBase<const Value> blockType, UnitFactory* factory, bool preferNative);

    // The models of the design as the last application found it.
    CModelDatabaseHandle getCModelDatabase() const { return mDatabase; }

    // Refuses a wire without a type as generation does ("MODELGEN_UNTYPED_SIGNAL",
    // naming the wire and its block's path), for a caller that reads the
    // design's types before generation.
    [[noreturn]] static void refuseUntyped(const Wire& wire);

private:
    struct Registration {
        UnitFactory* factory = nullptr;
        bool preferNative = false;
    };
    std::map<std::string, Registration> mFactories;
    CModelDatabaseHandle mDatabase;
    bool mCurrent = false;  // the models are those of the design and factories now

    friend class ModelGenBuilder;
};

}  // namespace fsdk
