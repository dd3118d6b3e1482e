// The sweep's models as the harness reads them.
#include "sweep_model.h"

#include "helmgate_fixture.h"

#include <testsupport/random.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace sweep {

NumType numType(const std::string& name) {
    NumType t;
    t.name = name;
    std::smatch m;
    if (name == "boolean") {
        t.bits = 1;
    } else if (name == "single") {
        t.bits = 32, t.wE = 8, t.wF = 23;
    } else if (name == "double") {
        t.bits = 64, t.wE = 11, t.wF = 52;
    } else if (std::regex_match(name, m, std::regex("float([0-9]+)_m([0-9]+)"))) {
        // The sign takes one bit and the exponent gets what the fraction leaves: float26_m17 has
        // 26 - 1 - 17 = 8 exponent bits.
        t.bits = std::stoi(m[1]), t.wF = std::stoi(m[2]), t.wE = t.bits - 1 - t.wF;
    } else if (std::regex_match(name, m, std::regex("(u?)int([0-9]+)"))) {
        t.bits = std::stoi(m[2]), t.isSigned = m[1].length() == 0;
    } else if (std::regex_match(name, m, std::regex("w?([su])fix([0-9]+)(_E(n?)([0-9]+))?"))) {
        t.bits = std::stoi(m[2]), t.isSigned = m[1] == "s";
        // The "n" marks a positive fraction length: sfix9_En3 gives 3, sfix8_E2 gives -2 (steps of
        // 4), and a name without the suffix gives 0.
        t.fraction = m[5].matched ? (m[4].length() ? 1 : -1) * std::stoi(m[5]) : 0;
    } else {
        throw std::invalid_argument("no sweep type '" + name + "'");
    }
    return t;
}

mpz_class patternOf(const mpz_class& value, int bits) {
    mpz_class p;
    // The remainder of a floor division is never negative, so this gives the two's complement
    // bits: -3 in 8 bits becomes 253. A value too wide for the type wraps.
    mpz_fdiv_r_2exp(p.get_mpz_t(), value.get_mpz_t(), static_cast<mp_bitcnt_t>(bits));
    return p;
}

mpz_class signedOf(const mpz_class& pattern, int bits) {
    const mpz_class p = patternOf(pattern, bits);
    // A set top bit means the value lies 2^bits lower: 253 in 8 bits becomes -3. The width must be
    // at least 1. Reducing first lets the argument be a signed integer as well as a pattern.
    return mpz_tstbit(p.get_mpz_t(), static_cast<mp_bitcnt_t>(bits - 1)) ? mpz_class(p - (mpz_class(1) << bits)) : p;
}

mpz_class storedOf(const mpz_class& pattern, const NumType& type) {
    return type.isSigned ? signedOf(pattern, type.bits) : patternOf(pattern, type.bits);
}

std::string hexOf(const mpz_class& pattern) { return "0x" + pattern.get_str(16); }

namespace {

// A float pattern of (wE, wF), edge-biased: a sixteenth each zeros,
// infinities, NaNs, subnormals, the extremes of the subnormal and normal
// ranges, the largest numbers and +-1; the rest of moderate magnitude.
mpz_class floatPattern(const NumType& t, std::mt19937_64& random) {
    // For float16_m10, with 5 exponent bits, allOnes is 31 and the bias 15.
    const mpz_class allOnes = (mpz_class(1) << t.wE) - 1, bias = (mpz_class(1) << (t.wE - 1)) - 1;
    const mpz_class fractionTop = mpz_class(1) << t.wF;
    auto fraction = [&] {
        mpz_class f = 0;
        // Draws come 32 bits at a time and the surplus is cut: 52 fraction bits take two draws.
        // Adding or dropping a draw shifts all later values from the same generator, so a seed
        // would no longer give the same stimuli.
        for (int b = 0; b < t.wF; b += 32) f = (f << 32) + static_cast<unsigned long>(random() & 0xffffffffu);
        return patternOf(f, t.wF);
    };
    mpz_class field, frac;
    switch (random() % 16) {
        case 0:
            field = 0, frac = 0;
            break;
        case 1:
            field = allOnes, frac = 0;
            break;
        case 2:  // a quiet NaN with a payload
            // Setting the top fraction bit also keeps the fraction from being 0, which would make
            // the pattern an infinity.
            field = allOnes, frac = (fractionTop >> 1) | fraction();
            break;
        case 3:
            // The lowest bit is forced on so that the pattern cannot turn out as zero.
            field = 0, frac = fraction() | 1;
            break;
        case 4: {
            const unsigned long which = random() % 3;
            field = which == 2 ? 1 : 0;
            // The three picks are the smallest subnormal, the largest subnormal and the smallest
            // normal number.
            frac = which == 0 ? mpz_class(1) : which == 1 ? mpz_class(fractionTop - 1) : mpz_class(0);
            break;
        }
        case 5:
            field = allOnes - 1, frac = fractionTop - 1;
            break;
        case 6:
            field = bias, frac = 0;
            break;
        default:
            // The exponent runs from -4 to 4, so magnitudes lie from 1/16 up to just below 32.
            field = bias - 4 + static_cast<long>(random() % 9), frac = fraction();
    }
    const mpz_class sign = random() % 2;
    return (((sign << t.wE) | field) << t.wF) | frac;
}

mpz_class fixedPattern(const NumType& t, testsupport::RandomOperands& operands) {
    testsupport::Mpz v;
    operands.signedOperand(v.value, static_cast<unsigned>(t.bits));
    mpz_class value;
    mpz_set(value.get_mpz_t(), v.value);
    // The operand is drawn as signed whatever the type; the pattern carries the same bits, which
    // an unsigned type reads as a non-negative integer.
    return patternOf(value, t.bits);
}

double machineValue(const mpz_class& pattern, const NumType& t) {
    if (t.bits == 32) {
        const auto bits = static_cast<std::uint32_t>(pattern.get_ui());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // The pattern is taken in two halves because get_ui returns an unsigned long, which has 32
    // bits on some platforms. Any width other than 32 is read as a double, so callers pass machine
    // floats.
    const std::uint64_t bits = (static_cast<std::uint64_t>(mpz_class(pattern >> 32).get_ui()) << 32) |
                               static_cast<std::uint64_t>(mpz_class(pattern & 0xffffffffu).get_ui());
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Single and double stimuli are given by their values, exact in %.17g.
std::string valueText(const mpz_class& pattern, const NumType& t) {
    const double v = machineValue(pattern, t);
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// The name decides, not the width: a float32_m20 has 32 bits too but must go out as a custom type
// by its pattern.
bool machineFloat(const NumType& t) { return t.name == "single" || t.name == "double"; }

// The Stimulus of a GPIn signal: stored integers (decimal texts, any width;
// complex parts as numbers), machine floats by value, float precisions as
// custom types of whole 32-bit words given by their patterns.
std::string stimulusText(const std::string& path, const Signal& s, const Stream& stream) {
    std::ostringstream text;
    text << "block " << path << " Stimulus OutType='" << s.type.name << "' Dims=[" << s.width << "]"
         << (s.complex ? " Complex=true" : "");
    const bool values = machineFloat(s.type);
    const bool cells = !values && !s.complex;
    // Rounds the width up to whole words: 26 bits take 4 bytes, 40 bits take 8.
    if (s.type.isFloat() && !values) text << " TypeBytes=" << (s.type.bits + 31) / 32 * 4;
    text << (values ? " Values=" : " Stored=") << (cells ? "{" : "[");
    for (std::size_t n = 0; n < stream.size(); ++n) {
        if (n) text << ";";
        for (int e = 0; e < s.width; ++e) {
            if (e) text << (cells ? "," : " ");
            const auto part = [&](int k) {
                const mpz_class& p = stream[n][static_cast<std::size_t>(k)];
                if (values) return valueText(p, s.type);
                // A float's sign bit is part of its pattern, so the pattern is written as it is; a
                // fixed-point part is written as its signed stored integer.
                return (s.type.isFloat() ? p : storedOf(p, s.type)).get_str();
            };
            if (!s.complex) {
                text << (cells ? "'" + part(e) + "'" : part(e));
                continue;
            }
            const std::string im = part(2 * e + 1);
            // A negative imaginary part brings its own sign: 3 and -2 give "3-2i", 3 and 2 give
            // "3+2i".
            text << part(2 * e) << (im[0] == '-' ? "" : "+") << im << "i";
        }
    }
    text << (cells ? "}" : "]") << "\n";
    return text.str();
}

// Without the control block the boundary blocks are left out (they pass
// their values to the hardware only): GPIn's signals come from the
// subsystem's inports, GPOut's go to its outports.
std::string endText(const std::string& dut, const End& e, bool generate) {
    // The end's port number becomes part of the block's name, and the port is then 1, as these
    // blocks have a single one: port 2 of GPIn turns into top/DUT/In2:1.
    if (!generate && (e.block == "GPIn" || e.block == "GPOut"))
        return dut + "/" + (e.block == "GPIn" ? "In" : "Out") + std::to_string(e.port) + ":1";
    return dut + "/" + e.block + ":" + std::to_string(e.port);
}

}  // namespace

Stream randomStream(const Signal& signal, int steps, std::mt19937_64& random) {
    testsupport::RandomOperands operands(random());
    Stream stream(static_cast<std::size_t>(steps));
    for (Sample& sample : stream)
        for (int k = 0; k < signal.parts(); ++k) {
            mpz_class p =
                signal.type.isFloat() ? floatPattern(signal.type, random) : fixedPattern(signal.type, operands);
            const auto unwritable = [&] {
                const double v = machineValue(p, signal.type);
                return !std::isfinite(v) || (v == 0 && std::signbit(v));
            };
            // The parts are joined in one "a+bi" text, which does not reliably carry infinities,
            // NaNs or a negative zero, so these are drawn again. The name test also keeps
            // machineValue away from custom floats and fixed-point types.
            if (signal.complex && machineFloat(signal.type))
                while (unwritable()) p = floatPattern(signal.type, random);
            sample.push_back(p);
        }
    return stream;
}

Stream drawnStream(const Signal& signal, long lo, long hi, int steps, std::mt19937_64& random) {
    Stream stream(static_cast<std::size_t>(steps));
    for (Sample& sample : stream)
        for (int k = 0; k < signal.parts(); ++k)
            sample.push_back(patternOf(lo + static_cast<long>(random() % static_cast<unsigned long>(hi - lo + 1)),
                                       signal.type.bits));
    return stream;
}

std::string blockText(const std::string& subsystem, const Block& b) {
    return ControlBlockTest::prim(subsystem + "/" + b.name, b.primitive, b.inputs, b.outputs, b.mode, b.type, b.value,
                                  b.extra, b.rounding, b.saturation, b.selection);
}

std::string modelText(const Design& d, const std::vector<Stream>& stimuli, const std::string& rtl, bool generate) {
    const std::string dut = "top/DUT";
    const int n = static_cast<int>(d.inputs.size());
    // Time starts at 0 with a step of 1, so stopping at steps - 1 gives exactly d.steps samples.
    std::string text = "model top FixedStep=1 StopTime=" + std::to_string(d.steps - 1) + "\n" +
                       ControlBlockTest::signals() + (generate ? ControlBlockTest::recordingControl(rtl) : "") +
                       "block " + dut + " SubSystem\n" + ControlBlockTest::device(dut);
    // Lines are collected apart and appended last, so that the blocks they join have all been
    // declared before them.
    std::string lines;
    for (int k = 1; k <= n; ++k) {
        const std::string s = std::to_string(k);
        text += stimulusText("top/S" + s, d.inputs[static_cast<std::size_t>(k - 1)],
                             stimuli[static_cast<std::size_t>(k - 1)]) +
                "block " + dut + "/In" + s + " Inport Port='" + s + "'\n";
        lines += "line top/S" + s + ":1 -> " + dut + ":" + s + "\n";
        if (generate) lines += "line " + dut + "/In" + s + ":1 -> " + dut + "/GPIn:" + s + "\n";
    }
    if (generate) text += ControlBlockTest::gpIn(dut + "/GPIn", n) + ControlBlockTest::gpOut(dut + "/GPOut", d.outputs);
    for (const Block& b : d.blocks) text += blockText(dut, b);
    for (int j = 1; j <= d.outputs; ++j) {
        const std::string s = std::to_string(j);
        text += "block " + dut + "/Out" + s + " Outport Port='" + s + "'\nblock top/R" + s + " Recorder\n";
        if (generate) lines += "line " + dut + "/GPOut:" + s + " -> " + dut + "/Out" + s + ":1\n";
        lines += "line " + dut + ":" + s + " -> top/R" + s + ":1\n";
    }
    // The design's lines are written the same way in both modes; endText redirects those at the
    // boundary when GPIn and GPOut are left out, matching the wiring skipped above.
    for (const Line& l : d.lines)
        lines += "line " + endText(dut, l.from, generate) + " -> " + endText(dut, l.to, generate) + "\n";
    return text + lines;
}

}  // namespace sweep
