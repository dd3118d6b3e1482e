// The fixed-point conversion of the conversion primitive over every input
// value of every signed and unsigned type of 1 to 12 bits, for each rounding
// and saturation, against MPFR: the input's value scaled to the output's
// binary point and rounded there (floor for Truncate, floor(y + 1/2) for
// Biased, to nearest with ties to even for Unbiased), then clamped to the
// output's range or, without saturation, kept in the output's width.
#include "primsim_fixture.h"

#include <testsupport/mpfr.h>

#include <gmpxx.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The output's fraction length is relative to the input's, so one target rounds away the same
// number of bits whatever the input width.
struct Target {
    int width;
    int fractionShift;  // output fraction bits less the input's
    bool isSigned;
};

const char* const kRoundings[] = {"Truncate", "Biased", "Unbiased"};
const char* const kSaturations[] = {"None", "Asymmetric", "Symmetric"};

// A fraction of 0 adds no suffix and a negative one is written with its positive size: signed 9
// bits give sfix9_En3 for 3 and sfix3_E3 would be signed 3 bits with -3.
std::string fixedName(bool isSigned, int width, int fraction) {
    std::string name = std::string(isSigned ? "s" : "u") + "fix" + std::to_string(width);
    if (fraction > 0) name += "_En" + std::to_string(fraction);
    if (fraction < 0) name += "_E" + std::to_string(-fraction);
    return name;
}

// The stored integer the output holds for the input's stored integer v.
mpz_class expected(const mpz_class& v, int inFraction, bool inSigned, const Target& t, int outFraction,
                   const char* rounding, const char* saturation, bool& saturated) {
    // 256 bits hold the inputs of at most 12 bits, their scaling and the added half without loss,
    // so only the `mpfr_rint` calls below round.
    testsupport::Mpfr y(256);
    mpfr_set_z(y.value, v.get_mpz_t(), MPFR_RNDN);
    mpfr_mul_2si(y.value, y.value, outFraction - inFraction, MPFR_RNDN);  // exact
    const std::string r = rounding;
    // The modes differ on ties and below zero. Input 5 with shift -1 is 2.5 and gives 2, 3, 2 for
    // Truncate, Biased, Unbiased; input -5 is -2.5 and gives -3, -2, -2.
    if (r == "Truncate") {
        mpfr_rint(y.value, y.value, MPFR_RNDD);
    } else if (r == "Biased") {
        mpfr_add_d(y.value, y.value, 0.5, MPFR_RNDN);
        mpfr_rint(y.value, y.value, MPFR_RNDD);
    } else {
        mpfr_rint(y.value, y.value, MPFR_RNDN);
    }
    mpz_class q;
    mpfr_get_z(q.get_mpz_t(), y.value, MPFR_RNDN);
    // Without saturation the flag stays false, even if the value then wraps in the output's width.
    saturated = false;
    const std::string s = saturation;
    if (s != "None") {
        const mpz_class max = (mpz_class(1) << (t.isSigned ? t.width - 1 : t.width)) - 1;
        mpz_class min = 0;
        // Three signed bits reach down to -4, or -3 for Symmetric. An unsigned output has 0 as its
        // minimum, so negative results are clamped to 0 and flagged.
        if (t.isSigned && inSigned) min = s == "Symmetric" ? mpz_class(-max) : mpz_class(-max - 1);
        if (q > max || q < min) {
            q = q > max ? max : min;
            saturated = true;
        }
    }
    // The output holds its width's bits of the result.
    mpz_class word;
    // The floor remainder is never negative, so it equals the low bits in two's complement. For
    // three signed bits a result of 5 leaves 101, whose top bit is set, and becomes 5 - 8 = -3.
    mpz_fdiv_r_2exp(word.get_mpz_t(), q.get_mpz_t(), static_cast<mp_bitcnt_t>(t.width));
    if (t.isSigned && mpz_tstbit(word.get_mpz_t(), static_cast<mp_bitcnt_t>(t.width - 1)))
        word -= mpz_class(1) << t.width;
    return word;
}

class Convert : public Primsim {};

TEST_F(Convert, EveryInputOfUpTo12BitsAgainstMpfr) {
    // The shifts drop three, two, one or no fraction bits, or add one, where no rounding takes
    // place.
    const Target targets[] = {{3, -3, true}, {5, -2, false}, {9, 1, true}, {6, 0, true}, {4, -1, false}};
    for (int w = 1; w <= 12; ++w) {
        for (bool inSigned : {false, true}) {
            const int inFraction = w / 2;
            const int count = 1 << w;
            std::ostringstream text;
            // With a step of 1 from time 0 to count - 1 the model makes one step per input value,
            // so sample k belongs to inputs[k].
            text << "model top FixedStep=1 StopTime=" << count - 1 << "\n"
                 << "block top/S Stimulus OutType='" << fixedName(inSigned, w, inFraction) << "' Stored=[";
            std::vector<mpz_class> inputs;
            for (int k = 0; k < count; ++k) {
                // Signed inputs start at the most negative value: for three bits k = 0 to 7 gives
                // -4 to 3.
                inputs.push_back(inSigned ? mpz_class(k - count / 2) : mpz_class(k));
                text << inputs.back().get_str() << ";";
            }
            text << "]\n";
            // Lines are collected apart and appended at the end, so that every block stands in the
            // text before a line names it.
            std::ostringstream lines;
            int block = 0;
            for (const Target& t : targets)
                for (const char* rounding : kRoundings)
                    for (const char* saturation : kSaturations) {
                        // The number is the only link between a block and its settings. The
                        // checking loops below restart it at 0 and must nest in the same order.
                        const std::string id = std::to_string(block++);
                        text << prim("top/P" + id, "Convert", 1, 2, "0",
                                     "'" + fixedName(t.isSigned, t.width, inFraction + t.fractionShift) + "'", "[]", "",
                                     std::string("'") + rounding + "'", std::string("'") + saturation + "'")
                             << "block top/R" << id << " Recorder\nblock top/F" << id << " Recorder\n";
                        // The primitive's first output is the converted value and goes to recorder
                        // R; the second is the saturation flag and goes to F.
                        lines << "line top/S:1 -> top/P" << id << ":1\nline top/P" << id << ":1 -> top/R" << id
                              << ":1\nline top/P" << id << ":2 -> top/F" << id << ":1\n";
                    }
            auto m = build(text.str() + lines.str());
            m->run();
            block = 0;
            for (const Target& t : targets)
                for (const char* rounding : kRoundings)
                    for (const char* saturation : kSaturations) {
                        const std::string id = std::to_string(block++);
                        const auto& out = m->recorded("top/R" + id);
                        const auto& flags = m->recorded("top/F" + id);
                        // Checked first, since the loop below indexes the recordings by input.
                        ASSERT_EQ(out.size(), inputs.size());
                        for (int k = 0; k < count; ++k) {
                            bool saturated = false;
                            const mpz_class want =
                                expected(inputs[static_cast<std::size_t>(k)], inFraction, inSigned, t,
                                         inFraction + t.fractionShift, rounding, saturation, saturated);
                            // Stored values are compared as decimal text, the form in which the
                            // recorder gives them.
                            ASSERT_EQ(out[static_cast<std::size_t>(k)].stored.at(0), want.get_str())
                                << fixedName(inSigned, w, inFraction) << " to "
                                << fixedName(t.isSigned, t.width, inFraction + t.fractionShift) << " " << rounding
                                << " " << saturation << ", input " << inputs[static_cast<std::size_t>(k)];
                            ASSERT_EQ(flags[static_cast<std::size_t>(k)].stored.at(0), saturated ? "1" : "0");
                        }
                    }
        }
    }
}

}  // namespace
