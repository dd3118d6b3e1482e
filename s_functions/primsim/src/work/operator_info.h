// What a creator tells an operator: the engine's operator description with
// the simulation types of the ports, dialog arrays converted into a port's
// format, and the second (float) description that the fixed-point lifting
// wrappers read.
//
// Every creator calls POperatorInfo::initializeClass before it adds types;
// the three named float types it looks up must be registered ("floatSilver",
// the reference type of intermediate results, and "float32_m23" and
// "float64_m52", the variable-precision forms of single and double).
#pragma once

#include "simstruc.h"

#include "owned_wide.h"

#include <sim_util/port_types.h>

#include <sfuncbase/params.h>
#include <simulation/amath.h>
#include <simulation/amath_floatref.h>
#include <simulation/amath_varfloat.h>
#include <simulation/execution_ops.h>

#include <memory>
#include <string>

class POperatorInfo : public simulation::OperatorInfo {
public:
    // vTypeFor flags: a fixed-point port gets the built-in fixed type
    // (otherwise none); single and double ports get their variable-precision
    // forms.
    enum TypeFlags { kFixedLegacy = 1, kVariablePrecision = 2 };

    static void initializeClass();
    static const simulation::VarType* vTypeFor(const PDataType& type, int flags);

    void addVtOut(const PDataType& type, int flags) { m_outTypes.push_back(vTypeFor(type, flags)); }
    void addVtIn(const PDataType& type, int flags) { m_inTypes.push_back(vTypeFor(type, flags)); }
    void addVtOutReference() { m_outTypes.push_back(sVTypeSilver); }

    // Set by a fixed-point creator before it builds a lifting wrapper; not
    // owned, and copied with the description.
    const POperatorInfo* floatDescription = nullptr;

    static const simulation::VarFloatType* silverType() { return sVTypeSilver; }

private:
    static const simulation::VarFloatType* sVTypeSilver;
    static const simulation::VarFloatType* sVTypeSP;
    static const simulation::VarFloatType* sVTypeDP;
};

// One element of a dialog array in a port's format: rounded and saturated
// into a fixed-point port's type (NaN gives 0; an infinite value is a failed
// check), encoded as the port's float.
class InitParamToWideTypedFormat : public OwnedWide {
public:
    // `block` names the block whose dialog value is converted.
    InitParamToWideTypedFormat(const PDataType& type, std::string block);
    InitParamToWideTypedFormat(const InitParamToWideTypedFormat& other);
    InitParamToWideTypedFormat& operator=(const InitParamToWideTypedFormat&) = delete;

    // Not owned; nothing is converted without one.
    void setMatrixParam(const MatrixParam* param) { mParam = param; }
    // The value becomes element k (its imaginary part with `imag`). An
    // infinity for a fixed-point port, which has no word for it, is the
    // user's mistake (PARAMETER_NOT_ALLOWED for the block's "value").
    void roundSatArray(std::size_t k, bool imag);

private:
    PDataType mType;
    std::string mBlock;
    // Variable-precision float ports only: the double goes in through these.
    std::unique_ptr<simulation::VarFloatRef> mFloat;
    std::unique_ptr<simulation::DoubleRef> mDouble;
    const MatrixParam* mParam = nullptr;
};

// An operator description whose fixed parameters are the elements of a
// dialog array in the output port's format.
class POperatorArrayInit : public POperatorInfo {
public:
    // `block` names the block the dialog array is the value of.
    POperatorArrayInit(MatrixParam param, const PDataType& type, std::string block);
    POperatorArrayInit(const POperatorArrayInit& other);
    POperatorArrayInit& operator=(const POperatorArrayInit&) = delete;

    void initFixedParam(mpz_ptr v, unsigned k, bool imag) const override;
    double getDoubleParam(unsigned k, bool imag) const override;

    const MatrixParam& matrix() const { return mParam; }

private:
    MatrixParam mParam;
    // Converting changes only the converter's own value.
    mutable InitParamToWideTypedFormat mConvert;
};

// Dialog parameter k as a matrix; one that holds no numbers is the error
// TYPE_UNSUPPORTED_ARRAY_INITIALIZE {block}.
MatrixParam readMatrixParam(SimStruct* S, int k);
