// Operator descriptions, dialog arrays in a port's format.
#include "operator_info.h"

#include "../primsim_check.h"

#include <sim_util/float_precisions.h>

#include <sfuncbase/params.h>
#include <unitcore/messages.h>
#include <unitcore/numeric.h>

#include <cmath>
#include <string>
#include <utility>

namespace {

// Supplies operators with simulation types for their ports and with dialog array elements encoded
// in a port's format. The three shared float types are looked up once and must be set before types
// are added to a description. An array description owns its matrix and a converter that points at
// that matrix; each request converts one element into the converter's own word, then copies it
// out. Because that word is shared scratch, calls on one description must not overlap.
const char kSource[] = "s_functions/primsim_helper";

}  // namespace

const simulation::VarFloatType* POperatorInfo::sVTypeSilver = nullptr;
const simulation::VarFloatType* POperatorInfo::sVTypeSP = nullptr;
const simulation::VarFloatType* POperatorInfo::sVTypeDP = nullptr;

void POperatorInfo::initializeClass() {
    // One pointer stands for all three: they are assigned together after the check, so a failed
    // lookup leaves none of them set.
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
    // Tested before the port's own float type, which would otherwise win for single and double
    // ports. Other types fall through.
    if (flags & kVariablePrecision) {
        if (type.isSingle()) return sVTypeSP;
        if (type.isDouble()) return sVTypeDP;
    }
    if (type.floatType) return type.floatType;
    // A null entry means the port has no simulation type, which is what a fixed-point port gets
    // without kFixedLegacy.
    return (flags & kFixedLegacy) ? &simulation::WideFixedType::legacy : nullptr;
}

InitParamToWideTypedFormat::InitParamToWideTypedFormat(const PDataType& type, std::string block)
    : mType(type), mBlock(std::move(block)) {
    if (type.isFloat() && !type.isSingle() && !type.isDouble()) {
        mFloat = std::make_unique<simulation::VarFloatRef>(type.floatType);
        mDouble = std::make_unique<simulation::DoubleRef>(&simulation::SysDoubleType::builtIn);
    }
}

// Delegating builds fresh float references for the copy, as the originals are uniquely owned and
// get bound to their own object's word. The copied mParam still points at the source's matrix, so
// an owner that copies its matrix too must set it again.
InitParamToWideTypedFormat::InitParamToWideTypedFormat(const InitParamToWideTypedFormat& other)
    : InitParamToWideTypedFormat(other.mType, other.mBlock) {
    OwnedWide::operator=(other);
    mParam = other.mParam;
}

void InitParamToWideTypedFormat::roundSatArray(std::size_t k, bool imag) {
    if (!mParam) return;
    const std::vector<double>& data = imag ? mParam->imagData() : mParam->realData();
    // An index past the data reads as zero, and so does an imaginary part when that array is
    // empty.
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
        // The same word is source and destination, so the double has to be read out before the
        // word takes the port's type.
        mDouble->read();
        setVType(mType.floatType);
        mFloat->bindReset();
        mFloat->bindIO(*this);
        mFloat->setValue(*mDouble);
        mFloat->write();
    } else if (mParam->isFixedPoint()) {
        // A fixed-point parameter is fetched as an integer at the port's fraction bits, without
        // passing through the double v; only the port's width remains to be enforced.
        mpz_set_si(value, static_cast<long>(mParam->getFixedPoint(k, imag, mType.fractionBits)));
        setSPType(simulation::SPT_FIXED);
        roundSatWideTypedFormat(*this, mType.width, mType.hasSignedRange());
    } else {
        // Infinity is refused rather than saturated. The message counts elements from one, hence k
        // + 1.
        if (std::isinf(v))
            refuseParameter(mBlock, "value",
                            std::string(v < 0 ? "-Inf" : "Inf") + " (element " + std::to_string(k + 1) +
                                (imag ? ", its imaginary part" : "") + ")",
                            "finite numbers: an infinity has no word of the fixed-point type it is stored in");
        roundSatDoubleToWideTypedFormat(std::isnan(v) ? 0.0 : v, mType.width, mType.fractionBits,
                                        mType.hasSignedRange(), *this);
    }
}

POperatorArrayInit::POperatorArrayInit(MatrixParam param, const PDataType& type, std::string block)
    : mParam(std::move(param)), mConvert(type, std::move(block)) {
    mConvert.setMatrixParam(&mParam);
}

// The converter's copy points at other's matrix, so it is redirected to this object's own;
// otherwise it would dangle once other is destroyed.
POperatorArrayInit::POperatorArrayInit(const POperatorArrayInit& other)
    : POperatorInfo(other), mParam(other.mParam), mConvert(other.mConvert) {
    mConvert.setMatrixParam(&mParam);
}

void POperatorArrayInit::initFixedParam(mpz_ptr v, unsigned k, bool imag) const {
    mConvert.roundSatArray(k, imag);
    mpz_set(v, mConvert.value);
}

// Stricter than initFixedParam: an empty array is a failed check here, while an index past a
// non-empty one still gives zero.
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
