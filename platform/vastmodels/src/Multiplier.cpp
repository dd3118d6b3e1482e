// The multiplier (vmdl_lpm_mult): result = dataa * datab + sum, signed or
// unsigned by lpm_representation, taken modulo 2^(widtha + widthb). A
// narrower result keeps the most significant widthp bits of that; a wider
// one is extended (by the sign when signed). With lpm_pipeline = L > 0 the
// result comes L clock edges later; clken holds the pipeline, aclr clears it
// at once. An operand with unknown bits gives an unknown result.
#include <cyclar/vmdl_contract.h>
#include <vastmodels/Model.h>

#include <algorithm>
#include <vector>

namespace {

using namespace vastmodels;

class Multiplier : public Model {
protected:
    void start() override {
        mSigned = textIs("lpm_representation", "UNSIGNED", "SIGNED");
        mWidthA = std::max(1, integer("lpm_widtha", 1));
        mWidthB = std::max(1, integer("lpm_widthb", 1));
        mWidthP = std::max(1, integer("lpm_widthp", 1));
        mPipeline.assign(stages("lpm_pipeline", 0), VLIB_UINTEGER(0u, mWidthP));
    }

    void compute() override {
        if (high("aclr")) {
            for (VLIB_UINTEGER& stage : mPipeline) stage = 0u;
        } else if (risen("clock") && high("clken") && !mPipeline.empty()) {
            std::rotate(mPipeline.rbegin(), mPipeline.rbegin() + 1, mPipeline.rend());
            mPipeline.front() = product();
        }
        out("result", mPipeline.empty() ? product() : mPipeline.back());
    }

private:
    VLIB_UINTEGER product() const {
        const VLIB_UINTEGER& a = in("dataa");
        const VLIB_UINTEGER& b = in("datab");
        const VLIB_UINTEGER& s = in("sum");
        if (!known(a) || !known(b) || !known(s)) return unknown(mWidthP);
        // The low bits of a product of extended operands are those of the
        // signed product.
        const int full = mWidthA + mWidthB;
        VLIB_UINTEGER t = fitted(fitted(a, full, mSigned) * fitted(b, full, mSigned), full, false);
        t = fitted(t + fitted(s, full, mSigned), full, false);
        if (mWidthP < full) return fitted(t >> (full - mWidthP), mWidthP, false);
        return fitted(t, mWidthP, mSigned);
    }

    bool mSigned = false;
    int mWidthA = 1, mWidthB = 1, mWidthP = 1;
    std::vector<VLIB_UINTEGER> mPipeline;  // newest first
};

}  // namespace

extern "C" void* vmdl_create_model() { return createModel<Multiplier>(); }
