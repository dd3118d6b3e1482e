// The dialog's output type and the fixed-point conversion settings.
#include "dialog_types.h"

#include "../primsim_check.h"

#include <sim_util/float_precisions.h>

#include <sfuncbase/params.h>

#include <string>

namespace {

// Turns dialog parameters into an output type and into a ready-made integer conversion. The type
// record is decided once, in its constructor, and a type mode it does not know leaves it invalid.
// The conversion record computes its rounding constants and limits at construction, so that each
// convert call only shifts, adds and compares. Rounding runs before saturation.
const char kSource[] = "s_functions/primsim_helper";

}  // namespace

// ---------------------------------------------------------------- the dialog's type

PDialogDataTypeInfo::PDialogDataTypeInfo(SimStruct* S) {
    const int typeMode = getTypeMode(ssGetSFcnParam(S, 3));
    switch (typeMode) {
        // Type modes 4, 5 and 6 become modes 0, 1 and 2; they carry no data type, so mDataType
        // stays null.
        case 4:
        case 5:
        case 6:
            mMode = typeMode - 4;
            mValid = true;
            return;
        case 0:
        case 1:
        case 2:
        case 3:
        case 7:
            break;
        default:
            return;
    }
    dataType_t t;
    getDataTypeAndScale(S, 3, 4, 5, t);
    mMode = kFixed;
    mDataType = t.floatType ? std::make_unique<PDataType>(t.floatType)
                            : std::make_unique<PDataType>(t.width, t.fractionBits, t.isSigned, t.isBoolean);
    mValid = true;
}

PDialogDataTypeInfo::~PDialogDataTypeInfo() = default;

DTypeId PDialogDataTypeInfo::GetDataTypeId(SimStruct* S) const {
    const bool isValid = mValid;
    PRIMSIM_CHECK_IN(kSource, isValid);
    if (mMode != kFixed) return DYNAMICALLY_TYPED;
    return mDataType->simulinkDataTypeId(S);
}

// ---------------------------------------------------------------- conversion

PConvertData::PConvertData(SimStruct* S, int, int inFraction, int outWidth, int outFraction, bool inSigned,
                           bool outSigned, bool flagOutput)
    : mRounding(
          choiceOf(ssGetPath(S), "rounding", valueText(ssGetSFcnParam(S, 6)), {"Biased", "Unbiased", "Truncate"})),
      mSaturation(
          choiceOf(ssGetPath(S), "saturation", valueText(ssGetSFcnParam(S, 8)), {"None", "Asymmetric", "Symmetric"})),
      mShift(inFraction - outFraction),
      mFlagOutput(flagOutput) {
    // Shift 3 gives half 4 and mask 7. A shift of zero or less drops no bits and needs neither.
    if (mShift > 0) {
        mpz_setbit(mHalf, static_cast<mp_bitcnt_t>(mShift - 1));
        if (mRounding == kUnbiased) {
            mpz_setbit(mMask, static_cast<mp_bitcnt_t>(mShift));
            mpz_sub_ui(mMask, mMask, 1);
        }
    }
    if (mSaturation == kNone) return;
    // maximum = 2^(W-1) - 1 signed, 2^W - 1 unsigned
    mpz_setbit(mMaximum, static_cast<mp_bitcnt_t>(outSigned ? outWidth - 1 : outWidth));
    mpz_sub_ui(mMaximum, mMaximum, 1);
    // An unsigned input cannot go below zero, so the untouched minimum serves even a signed
    // output.
    if (!outSigned || !inSigned) return;  // minimum 0
    // For 8 signed bits the maximum is 127; symmetric saturation gives a minimum of -127,
    // asymmetric -128.
    if (mSaturation == kSymmetric) {
        mpz_neg(mMinimum, mMaximum);
    } else {
        mpz_add_ui(mMinimum, mMaximum, 1);
        mpz_neg(mMinimum, mMinimum);
    }
}

PConvertData::~PConvertData() = default;

bool PConvertData::convert(mpz_ptr out, mpz_srcptr in) {
    if (mShift <= 0) {
        mpz_mul_2exp(out, in, static_cast<mp_bitcnt_t>(-mShift));
    } else if (mRounding == kTruncate) {
        // Rounds toward minus infinity: with shift 1, -5 becomes -3.
        mpz_fdiv_q_2exp(out, in, static_cast<mp_bitcnt_t>(mShift));
    } else {
        // Ties to even: exactly half way, the quotient rounded down plus its
        // lowest bit.
        mpz_and(mLow, in, mMask);
        // mpz_and treats a negative input as two's complement, so the low bits agree with the
        // floor division below.
        const bool tieToEven = mRounding == kUnbiased && mpz_cmp(mLow, mHalf) == 0;
        if (tieToEven) {
            mpz_fdiv_q_2exp(out, in, static_cast<mp_bitcnt_t>(mShift));
            if (mpz_odd_p(out)) mpz_add_ui(out, out, 1);
        } else {
            // Adding half before the floor sends ties upward: with shift 1, 5 becomes 3, where the
            // tie branch gives 2.
            mpz_add(out, in, mHalf);
            mpz_fdiv_q_2exp(out, out, static_cast<mp_bitcnt_t>(mShift));
        }
    }
    if (mSaturation == kNone) return false;
    // The limits are tested after rounding because rounding can cross them: with shift 1, 255
    // becomes 128, above a maximum of 127.
    if (mpz_cmp(out, mMaximum) > 0) {
        mpz_set(out, mMaximum);
        return true;
    }
    if (mpz_cmp(out, mMinimum) < 0) {
        mpz_set(out, mMinimum);
        return true;
    }
    return false;
}
