// The output type a block dialog asks for, and the settings of a
// fixed-point to fixed-point conversion with rounding and saturation.
#pragma once

#include "simstruc.h"

#include <sim_util/port_types.h>

#include <simulation/amath.h>

#include <memory>

// The dialog's output type (type mode of dialog parameter 3): mode 3 with a
// data type when the dialog fixes one (explicit, single, double, boolean or
// a named precision); else mode 0, 1 or 2 for the inheriting type modes 4
// (internal rule), 5 (full precision) and 6 (back propagation). Any other
// type mode, or an explicit type that names none, is not valid.
class PDialogDataTypeInfo {
public:
    enum Mode { kInternalRule = 0, kFullPrecision = 1, kKeepPropagated = 2, kFixed = 3 };

    explicit PDialogDataTypeInfo(SimStruct* S);
    virtual ~PDialogDataTypeInfo();

    bool isValid() const { return mValid; }
    int mode() const { return mMode; }
    // Mode 3 only.
    const PDataType* dataType() const { return mDataType.get(); }
    // The Simulink id of the fixed type (registered when needed); -1 unless
    // the mode is 3. Asking an invalid record is a failed check.
    DTypeId GetDataTypeId(SimStruct* S) const;

private:
    bool mValid = false;
    int mMode = kInternalRule;
    std::unique_ptr<PDataType> mDataType;
};

// The conversion of the conversion primitive between fixed-point ports: the
// rounding of dialog parameter 6 ("Truncate", "Biased", "Unbiased") and the
// saturation of parameter 8 ("None", "Asymmetric", "Symmetric"), compared
// without regard to case; any other text is a failed check.
class PConvertData {
public:
    enum Rounding { kBiased = 0, kUnbiased = 1, kTruncate = 2 };
    enum Saturation { kNone = 0, kAsymmetric = 1, kSymmetric = 2 };

    PConvertData(SimStruct* S, int inWidth, int inFraction, int outWidth, int outFraction, bool inSigned,
                 bool outSigned, bool flagOutput);
    virtual ~PConvertData();

    // out := in at the output's binary point, rounded and saturated;
    // whether it saturated. No allocation once the values have grown.
    bool convert(mpz_ptr out, mpz_srcptr in);

    int rounding() const { return mRounding; }
    int saturation() const { return mSaturation; }
    int shift() const { return mShift; }
    bool hasFlagOutput() const { return mFlagOutput; }

private:
    int mRounding;
    int mSaturation;
    int mShift;  // input fraction bits - output fraction bits
    bool mFlagOutput;
    simulation::MPZ mHalf;  // 2^(shift - 1) when shift > 0
    simulation::MPZ mMask;  // 2^shift - 1 when unbiased and shift > 0
    simulation::MPZ mMaximum;
    simulation::MPZ mMinimum;
    simulation::MPZ mLow;  // scratch: the low bits of the input
};
