// The accumulator (vmdl_nrvaccumulate). At a clock edge with clken set the
// width_out-bit sum takes data (extended to width_out, by its sign when
// lpm_representation is SIGNED or sign_data is set) with sload, else adds
// data and cin (add_sub set) or subtracts data and cin (add_sub clear). cout
// is the carry out of width_out bits (the borrow when subtracting); overflow
// is the signed overflow for signed data, else cout. extra_latency further
// clock edges delay the three outputs; aclr clears all at once. Unknown data
// makes the sum unknown until it is loaded again or cleared.
#include <cyclar/vmdl_contract.h>
#include <vastmodels/Model.h>

#include <algorithm>
#include <vector>

namespace {

using namespace vastmodels;

struct Sum {
    VLIB_UINTEGER value;
    bool cout;
    bool overflow;
};

class Accumulator : public Model {
protected:
    void start() override {
        mWidth = std::max(1, integer("width_out", 8));
        mSignedData = textIs("lpm_representation", "UNSIGNED", "SIGNED");
        mStages.assign(stages("extra_latency", 0) + 1, cleared());
    }

    void compute() override {
        if (high("aclr")) {
            std::fill(mStages.begin(), mStages.end(), cleared());
        } else if (risen("clock") && high("clken")) {
            Sum sum = next(mStages.front().value);
            std::rotate(mStages.rbegin(), mStages.rbegin() + 1, mStages.rend());
            mStages.front() = sum;
        }
        const Sum& shown = mStages.back();
        out("result", shown.value);
        outBit("cout", shown.cout);
        outBit("overflow", shown.overflow);
    }

private:
    Sum cleared() const { return {VLIB_UINTEGER(0u, mWidth), false, false}; }

    // The sum after this edge, from the sum before it.
    Sum next(const VLIB_UINTEGER& sum) const {
        const bool isSigned = mSignedData || high("sign_data");
        const VLIB_UINTEGER& data = in("data");
        if (!known(data) || !known(sum)) return {unknown(mWidth), false, false};
        const VLIB_UINTEGER operand = fitted(data, mWidth, isSigned);
        if (high("sload")) return {operand, false, false};
        const bool add = high("add_sub");
        const VLIB_UINTEGER carry(high("cin") ? 1u : 0u, mWidth + 2);
        // Two guard bits: bit width is the carry (or borrow) of the plain
        // sum; bits width - 1 to width + 1 agree unless the signed sum
        // overflows.
        auto step = [&](bool extendSign) {
            const int w = mWidth + 2;
            VLIB_UINTEGER a = fitted(sum, w, extendSign), b = fitted(operand, w, extendSign);
            return add ? fitted(a + b + carry, w, false) : fitted(a - b - carry, w, false);
        };
        const VLIB_UINTEGER plain = step(false);
        const bool cout = plain.bit(mWidth) != 0;
        bool overflow = cout;
        if (isSigned) {
            const VLIB_UINTEGER wide = step(true);
            overflow = wide.bit(mWidth - 1) != wide.bit(mWidth) || wide.bit(mWidth) != wide.bit(mWidth + 1);
        }
        return {fitted(plain, mWidth, false), cout, overflow};
    }

    int mWidth = 8;
    bool mSignedData = false;
    // The sum register first, then the extra latency; the last is shown.
    std::vector<Sum> mStages;
};

}  // namespace

extern "C" void* vmdl_create_model() { return createModel<Accumulator>(); }
