// Operator descriptions, dialog arrays in a port's format.
#include "operator_info.h"

#include "../primsim_check.h"

#include <sim_util/float_precisions.h>

#include <unitcore/messages.h>
#include <unitcore/numeric.h>

#include <cmath>

namespace {

const char kSource[] = "s_functions/primsim_helper";

}  // namespace

const simulation::VarFloatType* POperatorInfo::sVTypeSilver = nullptr;
const simulation::VarFloatType* POperatorInfo::sVTypeSP = nullptr;
const simulation::VarFloatType* POperatorInfo::sVTypeDP = nullptr;

void POperatorInfo::initializeClass() {
    if (sVTypeSilver) return;
    const simulation::VarFloatType* vTypeSilver = PFloatPrecisionDict::lookupName("floatSilver");
    const simulation::VarFloatType* vTypeSP = PFloatPrecisionDict::lookupName("float32_m23");
    const simulation::VarFloatType* vTypeDP = PFloatPrecisionDict::lookupName("float64_m52");
    PRIMSIM_CHECK_IN(kSource, vTypeSilver != NULL && vTypeSP != NULL && vTypeDP != NULL);
    sVTypeSilver = vTypeSilver;
    sVTypeSP = vTypeSP;
    sVTypeDP = vTypeDP;
}

const simulation::VarType* POperatorInfo::vTypeFor(const PDataType& type, int flags) {
    if (flags & kVariablePrecision) {
        if (type.isSingle()) return sVTypeSP;
        if (type.isDouble()) return sVTypeDP;
    }
    if (type.floatType) return type.floatType;
    return (flags & kFixedLegacy) ? &simulation::WideFixedType::legacy : nullptr;
}

InitParamToWideTypedFormat::InitParamToWideTypedFormat(const PDataType& type) : mType(type) {
    if (type.isFloat() && !type.isSingle() && !type.isDouble()) {
        mFloat = std::make_unique<simulation::VarFloatRef>(type.floatType);
        mDouble = std::make_unique<simulation::DoubleRef>(&simulation::SysDoubleType::builtIn);
    }
}

InitParamToWideTypedFormat::InitParamToWideTypedFormat(const InitParamToWideTypedFormat& other)
    : InitParamToWideTypedFormat(other.mType) {
    OwnedWide::operator=(other);
    mParam = other.mParam;
}

void InitParamToWideTypedFormat::roundSatArray(std::size_t k, bool imag) {
    if (!mParam) return;
    const std::vector<double>& data = imag ? mParam->imagData() : mParam->realData();
    const double v = k < data.size() ? data[k] : 0.0;
    if (mType.isSingle()) {
        simulation::IEEE_Single(static_cast<float>(v)).Set(*this);
        setSPType(simulation::SPT_SINGLE);
    } else if (mType.isDouble()) {
        simulation::IEEE_Double(v).Set(*this);
        setSPType(simulation::SPT_DOUBLE);
    } else if (mType.isFloat()) {
        // The double's encoding, read back as a double and rounded into the
        // port's precision.
        simulation::IEEE_Double(v).Set(*this);
        setSPType(simulation::SPT_DOUBLE);
        mDouble->bindReset();
        mDouble->bindIO(*this);
        mDouble->read();
        setVType(mType.floatType);
        mFloat->bindReset();
        mFloat->bindIO(*this);
        mFloat->setValue(*mDouble);
        mFloat->write();
    } else if (mParam->isFixedPoint()) {
        mpz_set_si(value, static_cast<long>(mParam->getFixedPoint(k, imag, mType.fractionBits)));
        setSPType(simulation::SPT_FIXED);
        roundSatWideTypedFormat(*this, mType.width, mType.hasSignedRange());
    } else {
        const double dVal = std::isnan(v) ? 0.0 : v;
        if (!std::isfinite(dVal))
            umbrel_assert_handler_remedy("finite(dVal)", kSource, __LINE__, __PRETTY_FUNCTION__,
                                         "Infinite constant value",
                                         "Give the block finite values: an infinity has no word of its fixed-point "
                                         "type.");
        roundSatDoubleToWideTypedFormat(dVal, mType.width, mType.fractionBits, mType.hasSignedRange(), *this);
    }
}

POperatorArrayInit::POperatorArrayInit(MatrixParam param, const PDataType& type)
    : mParam(std::move(param)), mConvert(type) {
    mConvert.setMatrixParam(&mParam);
}

POperatorArrayInit::POperatorArrayInit(const POperatorArrayInit& other)
    : POperatorInfo(other), mParam(other.mParam), mConvert(other.mConvert) {
    mConvert.setMatrixParam(&mParam);
}

void POperatorArrayInit::initFixedParam(mpz_ptr v, unsigned k, bool imag) const {
    mConvert.roundSatArray(k, imag);
    mpz_set(v, mConvert.value);
}

double POperatorArrayInit::getDoubleParam(unsigned k, bool imag) const {
    const std::vector<double>& data = imag ? mParam.imagData() : mParam.realData();
    const double* ddata = data.empty() ? nullptr : data.data();
    PRIMSIM_CHECK_IN(kSource, ddata != NULL);
    return k < data.size() ? ddata[k] : 0.0;
}

MatrixParam readMatrixParam(SimStruct* S, int k) {
    MatrixParam param;
    if (param.initializeFromArray(ssGetSFcnParam(S, k)) < 0)
        FENBA_showErrorMessage("TYPE_UNSUPPORTED_ARRAY_INITIALIZE", {{"block", ssGetPath(S)}});
    return param;
}
