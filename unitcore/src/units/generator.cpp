// Generator bases, reference values and the generator's unit.
#include "unitcore/generator.h"

#include "base/check.h"
#include "unitcore/device.h"
#include "unitcore/model.h"
#include "unitcore/modeloptions.h"

// --- NumValue

NumValue::NumValue(mpfr_prec_t precision) : mValue(new __mpfr_struct) { mpfr_init2(mValue.get(), precision); }

// Copying is deep: the copy gets its own mpfr number, so changing or freeing one value leaves the
// other alone. A source that holds no number gives a copy that holds none.
NumValue::NumValue(const NumValue& other) : bits(other.bits), dontCare(other.dontCare), extra(other.extra) {
    if (other.mValue) {
        mValue.reset(new __mpfr_struct);
        // The copy is made at the source's precision, so mpfr_set is exact and MPFR_RNDN has
        // nothing to round. Another precision here would change reference values on copying.
        mpfr_init2(mValue.get(), mpfr_get_prec(other.mValue.get()));
        mpfr_set(mValue.get(), other.mValue.get(), MPFR_RNDN);
    }
}

NumValue& NumValue::operator=(const NumValue& other) {
    // The temporary selects the move assignment, which takes over the fresh number. Without a move
    // assignment this line would call itself endlessly.
    if (this != &other) *this = NumValue(other);
    return *this;
}

void NumValue::Free::operator()(mpfr_ptr value) const {
    // mpfr_clear releases the digits the struct points to, so it must run before the struct itself
    // is deleted.
    mpfr_clear(value);
    delete value;
}

// --- DMFUniqueId

DMFUniqueId::DMFUniqueId() {
    // One counter serves all objects: the first gets 1, the next 2, and 0 is not handed out at the
    // start.
    static int next = 0;
    mId = ++next;
}

// --- CFuncUnitFunctionInterface

CFuncUnitFunctionInterface::~CFuncUnitFunctionInterface() = default;

double DecomposeMathFunc::statedErrorUlps(CMathFunc*, int) const { return 0.0; }

// --- CFuncUnitCleanInterface

CFuncUnitCleanInterface::CFuncUnitCleanInterface(CModel* model, const std::string& name, int inputs, int outputs,
                                                 int fuType)
    : CFuncUnit(model, name, inputs, outputs, fuType) {}

void CFuncUnitCleanInterface::decompose() {
    UNITCORE_CHECK(!mDecomposed, ("unit '" + GetName() + "' is decomposed already").c_str());
    // Set before building, so a builder that gets back here, or a second try after a failure,
    // meets the check above.
    mDecomposed = true;
    UNITCORE_CHECK(buildNetlist(), ("the decomposition of unit '" + GetName() + "' failed").c_str());
    // A builder finishes an output by taking its net off the port and giving it to the new driver,
    // as CNativeUnit::drive does. A net still on the port therefore means no driver was built,
    // while an output that was not connected passes.
    for (int j = 0; j < countOutputPorts(); ++j)
        UNITCORE_CHECK(
            !getOutPort(j).getNet(),
            ("the decomposition of unit '" + GetName() + "' leaves output " + std::to_string(j) + " undriven").c_str());
    for (int i = 0; i < countInputPorts(); ++i) getInPort(i).disconnectAndGetOldNet();
}

// --- CMathFunc

namespace {

const DecomposeMathFunc& checked(const DecomposeMathFunc* generator) {
    UNITCORE_CHECK(generator != nullptr, "CMathFunc: a generator unit needs its generator");
    return *generator;
}

}  // namespace

// The generator is checked inside the base class arguments because countInputs is called on it
// before the body runs. With owns false, the caller must keep the generator alive for as long as
// Function or decompose may be called.
CMathFunc::CMathFunc(CModel* model, const std::string& name, DecomposeMathFunc* generator, bool owns)
    : CFuncUnitCleanInterface(model, name, checked(generator).countInputs(), checked(generator).countOutputs(),
                              FU_MATHFUNC),
      mGenerator(generator) {
    if (owns) mOwned.reset(generator);
    generator->setModelOptions(model->getOptions());
    const Device* device = model->getOptions()->getDevice();
    generator->setDeviceCode(device ? device->getFamilyId() : Device::kUnknownFamily);
}

CMathFunc::~CMathFunc() = default;

void CMathFunc::Connect(const std::vector<CNet*>& outputs, const std::vector<CNet*>& inputs, CNet* enable) {
    // The last input port is the enable, so a generator's countInputs must include it. With 3
    // input ports, inputs[0] and inputs[1] go to ports 0 and 1 and the enable to port 2.
    const int dataInputs = countInputPorts() - 1;
    UNITCORE_CHECK(
        static_cast<int>(outputs.size()) <= countOutputPorts() && static_cast<int>(inputs.size()) <= dataInputs,
        ("Connect: unit '" + GetName() + "' has " + std::to_string(dataInputs) + " data inputs and " +
         std::to_string(countOutputPorts()) + " outputs")
            .c_str());
    for (size_t j = 0; j < outputs.size(); ++j) getOutPort(static_cast<int>(j)).connect(outputs[j]);
    for (size_t i = 0; i < inputs.size(); ++i) getInPort(static_cast<int>(i)).connect(inputs[i]);
    // A null enable is tied to VCC, so the unit is then enabled all the time.
    getInPort(dataInputs).connect(enable ? enable : GetVCC());
}

void CMathFunc::Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                         std::vector<mpfr_rnd_t> roundings) {
    mGenerator->Function(out, std::move(in), std::move(precisions), std::move(roundings));
}

bool CMathFunc::buildNetlist() { return mGenerator->decompose(this); }
