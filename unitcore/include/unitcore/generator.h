// Operator generators and the units that hold them.
//
// A generator has two jobs: Function, its reference model on MPFR values,
// and decompose, which fills the CMathFunc unit holding it with a netlist of
// signal operations (unitcore/signalops.h) wired to the nets its ports
// carried. The decomposition driver (CModel::runDecomposition) decomposes
// each such unit once, as it does the layer's native units
// (unitcore/units.h); a decomposed unit keeps no connected port.
//
// Port counts include the enable, which is always the last input port.
#pragma once

#include <mpfr.h>

#include <memory>
#include <string>
#include <vector>

#include <simulation/amath.h>

#include "unitcore/netlist.h"

class CMathFunc;
class CModelOptions;

// One value of one port in a reference computation: an owned MPFR value
// (absent until given a precision), its bit pattern, a don't-care mark (1: a
// value the comparisons ignore) and a second integer for the callers' use.
// Copies copy the MPFR value.
class NumValue {
public:
    NumValue() = default;
    // With an MPFR value of this precision, NaN until set.
    explicit NumValue(mpfr_prec_t precision);
    NumValue(const NumValue& other);
    NumValue& operator=(const NumValue& other);
    NumValue(NumValue&&) noexcept = default;
    NumValue& operator=(NumValue&&) noexcept = default;
    ~NumValue() = default;

    // Null when absent.
    mpfr_ptr mpfr() const { return mValue.get(); }

    simulation::MPZ bits;
    int dontCare = 0;
    int extra = 0;

private:
    struct Free {
        void operator()(mpfr_ptr value) const;
    };
    std::unique_ptr<__mpfr_struct, Free> mValue;
};

// A class identity: every object made gets a new number. Generator classes
// keep one as a static member.
class DMFUniqueId {
public:
    DMFUniqueId();
    int getId() const { return mId; }

private:
    int mId;
};

class CFuncUnitFunctionInterface {
public:
    // Appends to `out` one result per output port, each at precisions[j]
    // and rounded with roundings[j], from one value per data input.
    virtual void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                          std::vector<mpfr_rnd_t> roundings) = 0;
    virtual int getTypeId() const = 0;
    virtual int countInputs() const = 0;
    virtual int countOutputs() const = 0;
    // Builds the unit's netlist; true when it stands.
    virtual bool decompose(CMathFunc* unit) = 0;
    virtual ~CFuncUnitFunctionInterface();
};

// The base of the generators: the options of the model and the device family
// number of its target (Device::getFamilyId), both set by the CMathFunc that
// takes the generator and copied with it.
class DecomposeMathFunc : public CFuncUnitFunctionInterface {
public:
    // The error the operator is built to on output `output` of `unit` (the
    // unit holding this generator), in units in the last place of the
    // result, for an operator whose header states one beyond faithful
    // rounding; 0 for the others, faithful or correctly rounded as their
    // rounding choice says.
    virtual double statedErrorUlps(CMathFunc* unit, int output) const;

    CModelOptions* getModelOptions() const { return mOptions; }
    void setModelOptions(CModelOptions* options) { mOptions = options; }
    int getDeviceCode() const { return mDeviceCode; }
    void setDeviceCode(int code) { mDeviceCode = code; }

private:
    CModelOptions* mOptions = nullptr;
    int mDeviceCode = 0;
};

// Arity bases: data inputs plus the enable.
class DMUnaryFunc : public DecomposeMathFunc {
public:
    int countInputs() const override { return 2; }
    int countOutputs() const override { return 1; }
};

class DMBinaryFunc : public DecomposeMathFunc {
public:
    int countInputs() const override { return 3; }
    int countOutputs() const override { return 1; }
};

class DMTernaryFunc : public DecomposeMathFunc {
public:
    int countInputs() const override { return 4; }
    int countOutputs() const override { return 1; }
};

class DM1In2OutFunc : public DecomposeMathFunc {
public:
    int countInputs() const override { return 2; }
    int countOutputs() const override { return 2; }
};

// A unit that the decomposition driver (CModel::runDecomposition) turns into
// a netlist between the nets of its ports, with its reference model: what a
// test bench evaluates. The enable is the last input port.
class CFuncUnitCleanInterface : public CFuncUnit {
public:
    // As CFuncUnitFunctionInterface::Function: one result per output port
    // from one value per data input (the enable has none).
    virtual void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                          std::vector<mpfr_rnd_t> roundings) = 0;

    bool isDecomposed() const { return mDecomposed; }
    // Builds the netlist once. Input ports it left connected (an unused
    // enable) are released; an output port left connected, or a false
    // result, is a failed check.
    void decompose();

protected:
    CFuncUnitCleanInterface(CModel* model, const std::string& name, int inputs, int outputs, int fuType);
    // Builds the netlist; true when it stands.
    virtual bool buildNetlist() = 0;

private:
    bool mDecomposed = false;
};

// The unit of a generator, with the generator's port counts. With `owns` the
// unit deletes the generator. Taking it, the unit gives the generator the
// model's options and device family number.
class CMathFunc : public CFuncUnitCleanInterface, public CFuncUnitConnectInterface {
public:
    CMathFunc(CModel* model, const std::string& name, DecomposeMathFunc* generator, bool owns);
    ~CMathFunc() override;

    DecomposeMathFunc* getDecompose() const { return mGenerator; }
    void Connect(const std::vector<CNet*>& outputs, const std::vector<CNet*>& inputs, CNet* enable) override;
    // The generator's Function.
    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override;

protected:
    bool buildNetlist() override;

private:
    DecomposeMathFunc* mGenerator;
    std::unique_ptr<DecomposeMathFunc> mOwned;
};
