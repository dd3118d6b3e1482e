// Accuracy evaluation: the stimulus records replayed through the reference
// model and compared with the simulator's responses.
#include "arithgen/accuracy.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unitcore/units.h>

#include "arithgen/errors.h"
#include "arithgen/expected.h"
#include "arithgen/packing.h"
#include "arithgen/testbench.h"

namespace arithgen {

bool RecordReader::atEnd() {
    for (int c = mIn.peek(); c != EOF && std::isspace(c); c = mIn.peek()) {
        if (c == '\n') ++mLine;
        mIn.get();
    }
    return mIn.peek() == EOF;
}

bool RecordReader::onLine() {
    for (int c = mIn.peek(); c != EOF && c != '\n' && std::isspace(c); c = mIn.peek()) mIn.get();
    const int c = mIn.peek();
    return c != EOF && c != '\n';
}

std::string RecordReader::token(size_t limit) {
    std::string text;
    for (int c = mIn.peek(); c != EOF && !std::isspace(c); c = mIn.peek()) {
        if (text.size() == limit) malformed("'" + printable(text) + "' is longer than any column");
        text += static_cast<char>(mIn.get());
    }
    return text;
}

std::string printable(const std::string& text) {
    constexpr size_t kShown = 40;
    std::string shown;
    for (size_t k = 0; k < text.size() && k < kShown; ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if (std::isprint(c) && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    return text.size() > kShown ? shown + "..." : shown;
}

void RecordReader::malformed(const std::string& what) const {
    throw RunError("Error: " + printable(mName) + " line " + std::to_string(mLine) + ": " + what + "\n");
}

namespace {

// A base-2 token, or a don't-care one; false for anything else.
bool parseToken(const std::string& text, NumValue& value) {
    value = NumValue();
    value.extra = 1;
    if (text[0] == '-') {
        value.dontCare = 1;
        return true;
    }
    for (char c : text)
        if (c != '0' && c != '1') return false;
    mpz_set_str(value.bits, text.c_str(), 2);
    return true;
}

// Header tokens (valid, channel, enable) hold at most 31 bits; leading zeros
// may pad them.
constexpr size_t kPadding = 64;

// "valid, channel, 2 values, enable": the fields of a record.
std::string fieldsOf(const RecordLayout& layout) {
    std::string text = layout.validAndChannel ? "valid, channel, " : "";
    text += std::to_string(layout.widths.size()) + (layout.widths.size() == 1 ? " value" : " values");
    return layout.enable ? text + ", enable" : text;
}

}  // namespace

int RecordReader::header(const std::string& text) {
    NumValue value;
    if (!parseToken(text, value)) malformed("'" + printable(text) + "' is no base-2 value");
    if (value.dontCare) return -1;
    if (mpz_sizeinbase(value.bits, 2) > 31) malformed("'" + printable(text) + "' does not fit a header field");
    return static_cast<int>(mpz_get_si(value.bits));
}

bool RecordReader::read(const RecordLayout& layout, Record& record) {
    record = Record();
    size_t limit = 31;
    for (int width : layout.widths) limit = std::max(limit, static_cast<size_t>(width));
    limit += kPadding;
    const size_t fields = (layout.validAndChannel ? 2 : 0) + layout.widths.size() + (layout.enable ? 1 : 0);
    std::vector<std::string> texts;
    if (atEnd()) return false;
    while (onLine()) {
        if (texts.size() == fields)
            malformed("more fields than the " + std::to_string(fields) + " of a record (" + fieldsOf(layout) +
                      "): the file is no record file of this core, or the stimulus and response files are swapped");
        texts.push_back(token(limit));
    }
    if (texts.size() < fields) {
        if (mIn.peek() == EOF) return false;
        malformed(std::to_string(texts.size()) + " fields where a record has " + std::to_string(fields) + " (" +
                  fieldsOf(layout) +
                  "): the file is no record file of this core, or the stimulus and response files are swapped");
    }
    size_t next = 0;
    if (layout.validAndChannel) {
        record.valid = header(texts[next++]);
        record.channel = header(texts[next++]);
    }
    for (size_t k = 0; k < layout.widths.size(); ++k) {
        const std::string& text = texts[next++];
        NumValue value;
        if (!parseToken(text, value)) malformed("'" + printable(text) + "' is no base-2 value");
        const size_t width = static_cast<size_t>(layout.widths[k]);
        if (!value.dontCare && text.size() != width)
            malformed("value " + std::to_string(k + 1) + " '" + printable(text) + "' has " +
                      std::to_string(text.size()) + " digits where its port has " + std::to_string(width) +
                      " bits: the file was written for another format");
        record.values.push_back(std::move(value));
    }
    if (layout.enable) record.enable = header(texts[next]);
    ++mRecords;
    return true;
}

namespace {

constexpr mpfr_prec_t kPrecision = 1000;

struct PortStatistics {
    explicit PortStatistics(const PortSpec& port, float budget) {
        const FixedPoint* fx = fixedFormat(port.getType());
        const FloatingPoint* fp = floatingFormat(port.getType());
        fractionBits = fx ? fx->fraction() : fp ? fp->frac() : 0;
        // The exponent of the smallest normal number (one lower in the
        // internal format): below it the grid's step stays that of its
        // binade.
        const bool lib = dynamic_cast<const FPLib*>(port.getType()) != nullptr;
        smallestExponent = fp ? 2 - (1L << (fp->exp() - 1)) - (lib ? 1 : 0) : 0;
        floating = fp != nullptr;
        fixed = fx != nullptr;
        // A fixed-point error is absolute, in units of the port's last
        // place; a floating-point one counts in units in the last place of
        // the exact result's binade, as the budget does.
        mpfr_set_d(tolerance, budget, MPFR_RNDN);
        if (fixed) mpfr_mul_2si(tolerance, tolerance, -fractionBits, MPFR_RNDN);
        // Below one ulp the budget is correct rounding's, whose ties lie on
        // it (exactly so below the normal range, where the error counts in
        // the subnormals' last place); from one ulp up, a faithful result's
        // error stays below it.
        toleranceIncluded = budget < 1.0f;
        for (mpfr_ptr v : {maxAbs.value, minAbs.value, sumAbs.value, maxRel.value, minRel.value, sumRel.value,
                           maxUlp.value, minUlp.value, sumUlp.value})
            mpfr_set_zero(v, 1);
    }
    // Whether an error (its magnitude) fails the budget.
    bool beyond(mpfr_srcptr error) const {
        const int c = mpfr_cmp(error, tolerance);
        return toleranceIncluded ? c > 0 : c >= 0;
    }
    int fractionBits;
    long smallestExponent;
    bool toleranceIncluded;  // an error of the tolerance itself passes
    bool floating, fixed;
    // The budget: in the port's units for a fixed-point port, in ulps of
    // the result for a floating-point one.
    simulation::MPFR tolerance{100};
    simulation::MPFR maxAbs{kPrecision}, minAbs{kPrecision}, sumAbs{kPrecision};
    simulation::MPFR maxRel{kPrecision}, minRel{kPrecision}, sumRel{kPrecision};
    // Reference minus hardware in units in the last place of the reference.
    simulation::MPFR maxUlp{kPrecision}, minUlp{kPrecision}, sumUlp{kPrecision};
    long countAbs = 0, countRel = 0;
    int failedValues = 0, failedSpecial = 0;
};

// The reference brought into the port's format, as the hardware delivers it.
NumValue rounded(const NumValue& reference, const Type* type, bool subnormals) {
    if (const FloatingPoint* fp = floatingFormat(type)) return roundToFloatingPoint(reference, *fp, subnormals);
    if (const FixedPoint* fx = fixedFormat(type)) return saturateToFixedPoint(reference, *fx);
    NumValue copy(100);
    mpfr_set(copy.mpfr(), reference.mpfr(), MPFR_RNDN);
    return copy;
}

// Whether `h` lies in the accepted range from `least` to `greatest`, or
// is NaN where they are.
bool within(mpfr_srcptr h, const NumValue& least, const NumValue& greatest) {
    if (mpfr_nan_p(least.mpfr()) || mpfr_nan_p(h)) return mpfr_nan_p(least.mpfr()) && mpfr_nan_p(h);
    return mpfr_cmp(least.mpfr(), h) <= 0 && mpfr_cmp(h, greatest.mpfr()) <= 0;
}

// The hardware's value against the reference's; for a core whose outputs
// have an accepted range (`range`, its lower and upper results) a value
// fails outside the range, not beyond the budget.
void compare(size_t k, const NumValue& reference, const NumValue& hardware, const Type* type, bool subnormals,
             PortStatistics& s, const Results* range = nullptr) {
    const NumValue soft = rounded(reference, type, subnormals);
    const mpfr_srcptr r = soft.mpfr(), h = hardware.mpfr();
    const bool outside = range && hardware.dontCare != 1 && !within(h, range->lower[k], range->upper[k]);
    // Zero is an ordinary value of a fixed-point output: there only the
    // don't-care marks compare as classes.
    const bool special =
        (!s.fixed && (!mpfr_regular_p(r) || !mpfr_regular_p(h))) || soft.dontCare == 1 || hardware.dontCare == 1;
    if (special) {
        const bool zeros = (mpfr_zero_p(r) != 0) == (mpfr_zero_p(h) != 0);
        const bool infs = (mpfr_inf_p(r) != 0) == (mpfr_inf_p(h) != 0);
        const bool nans = (mpfr_nan_p(r) != 0) == (mpfr_nan_p(h) != 0);
        if (range ? !outside : zeros && infs && nans) return;
        if (zeros && !infs) {
            const FloatingPoint* fp = floatingFormat(type);
            std::printf("out %zu; soft out %f (exp %ld, max %ld); hard out %f\n", k, mpfr_get_d(r, MPFR_RNDN),
                        mpfr_regular_p(r) ? static_cast<long>(mpfr_get_exp(r)) : 0L, fp ? 1L << (fp->exp() - 1) : 0L,
                        mpfr_get_d(h, MPFR_RNDN));
        } else {
            std::printf("out %zu; soft out %f; hard out %f\n", k, mpfr_get_d(r, MPFR_RNDN), mpfr_get_d(h, MPFR_RNDN));
        }
        ++s.failedSpecial;
        return;
    }
    // A fixed-point output holds no value beyond its range: the reference
    // there is the saturated one (saturation leaves values in range as they
    // are).
    const mpfr_srcptr exact = s.fixed && !mpfr_equal_p(r, reference.mpfr()) ? r : reference.mpfr();
    simulation::MPFR d(kPrecision), magnitude(kPrecision);
    mpfr_sub(d, exact, h, MPFR_RNDN);
    mpfr_abs(magnitude, d, MPFR_RNDN);
    mpfr_add(s.sumAbs, s.sumAbs, magnitude, MPFR_RNDN);
    mpfr_max(s.maxAbs, s.maxAbs, d, MPFR_RNDN);
    mpfr_min(s.minAbs, s.minAbs, d, MPFR_RNDN);
    ++s.countAbs;
    if (s.fixed && s.beyond(magnitude)) ++s.failedValues;
    if (mpfr_zero_p(exact)) return;  // no relative error
    // ulp(r) = 2^(E - wF) for the exponent E of r's binade, that of the
    // smallest normal below the normal range.
    simulation::MPFR ulps(kPrecision);
    if (s.floating) {
        const long e = std::max<long>(static_cast<long>(mpfr_get_exp(exact)) - 1, s.smallestExponent);
        mpfr_mul_2si(ulps, d, s.fractionBits - e, MPFR_RNDN);
        mpfr_max(s.maxUlp, s.maxUlp, ulps, MPFR_RNDN);
        mpfr_min(s.minUlp, s.minUlp, ulps, MPFR_RNDN);
        mpfr_abs(ulps, ulps, MPFR_RNDN);
        mpfr_add(s.sumUlp, s.sumUlp, ulps, MPFR_RNDN);
    }
    // Below the normal range an error counts against the smallest normal
    // magnitude, in units of the subnormals' last place.
    simulation::MPFR scale(kPrecision);
    mpfr_set(scale, exact, MPFR_RNDN);
    if (s.floating) {
        simulation::MPFR smallest(kPrecision);
        mpfr_set_si_2exp(smallest, mpfr_sgn(exact), s.smallestExponent, MPFR_RNDN);
        if (mpfr_cmpabs(exact, smallest) < 0) mpfr_set(scale, smallest, MPFR_RNDN);
    }
    mpfr_div(d, d, scale, MPFR_RNDN);
    mpfr_abs(magnitude, d, MPFR_RNDN);
    mpfr_max(s.maxRel, s.maxRel, d, MPFR_RNDN);
    mpfr_min(s.minRel, s.minRel, d, MPFR_RNDN);
    mpfr_add(s.sumRel, s.sumRel, magnitude, MPFR_RNDN);
    ++s.countRel;
    // The budget bounds the error in ulps of the result: relative to 2^-wF
    // it would pass up to twice the budget where r's mantissa nears 2.
    if (s.floating && (range ? outside : s.beyond(ulps))) ++s.failedValues;
}

void printStatistic(const char* key, size_t k, mpfr_srcptr value, int fractionBits) {
    simulation::MPFR ulps(kPrecision);
    mpfr_mul_2si(ulps, value, fractionBits, MPFR_RNDN);
    std::printf("@%s out %zu %e ", key, k, mpfr_get_d(value, MPFR_RNDN));
    std::printf("%.3f@\n", mpfr_get_d(ulps, MPFR_RNDN));
}

void printReport(std::vector<PortStatistics>& stats) {
    std::printf("@@start\n");
    for (size_t k = 0; k < stats.size(); ++k) {
        PortStatistics& s = stats[k];
        if (s.floating) {
            if (s.countRel > 0) mpfr_div_si(s.sumRel, s.sumRel, s.countRel, MPFR_RNDN);
            printStatistic("mpre", k, s.maxRel, s.fractionBits);
            printStatistic("mnre", k, s.minRel, s.fractionBits);
            printStatistic("avgre", k, s.sumRel, s.fractionBits);
            if (s.countRel > 0) mpfr_div_si(s.sumUlp, s.sumUlp, s.countRel, MPFR_RNDN);
            std::printf("@mpue out %zu %.3f@\n", k, mpfr_get_d(s.maxUlp, MPFR_RNDN));
            std::printf("@mnue out %zu %.3f@\n", k, mpfr_get_d(s.minUlp, MPFR_RNDN));
            std::printf("@avgue out %zu %.3f@\n", k, mpfr_get_d(s.sumUlp, MPFR_RNDN));
        } else if (s.fixed) {
            if (s.countAbs > 0) mpfr_div_si(s.sumAbs, s.sumAbs, s.countAbs, MPFR_RNDN);
            printStatistic("mpae", k, s.maxAbs, s.fractionBits);
            printStatistic("mnae", k, s.minAbs, s.fractionBits);
            printStatistic("avgae", k, s.sumAbs, s.fractionBits);
        }
    }
    for (size_t k = 0; k < stats.size(); ++k) {
        std::printf("@out %zu #failedValues %d times@\n", k, stats[k].failedValues);
        std::printf("@out %zu #failedSpecial %d times@\n", k, stats[k].failedSpecial);
    }
    std::printf("@@end\n");
}

std::vector<int> widthsOf(const PortSpecList& ports) {
    std::vector<int> widths;
    for (const PortSpec& port : ports) widths.push_back(port.getType()->width());
    return widths;
}

// The stimulus values as the reference model takes them.
void toValues(std::vector<NumValue>& values, const PortSpecList& ports) {
    for (size_t i = 0; i < values.size(); ++i) values[i] = bitImageToValue(values[i], ports[i].getType());
    applyFPCExceptionWords(ports, values);
}

}  // namespace

int evaluateAccuracy(CFuncUnitCleanInterface& unit, const PortSpecList& inputs, const PortSpecList& outputs,
                     int latency, TestingOptions options, const std::string& stimuliFile,
                     const std::string& responseFile) {
    for (const std::string& file : {stimuliFile, responseFile}) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(file, error))
            throw RunError("Error: failed to open one of the files: '" + printable(file) + "' is no readable file\n");
    }
    std::ifstream stimuliStream(stimuliFile), responseStream(responseFile);
    // A folder opens as a stream too, and reads as empty.
    if (!stimuliStream || !responseStream || std::filesystem::is_directory(stimuliFile) ||
        std::filesystem::is_directory(responseFile))
        throw RunError("Error: failed to open one of the files");
    RecordReader stimuli(stimuliStream, stimuliFile), responses(responseStream, responseFile);
    const bool header = !options.noChanValid;
    const RecordLayout in{header, widthsOf(inputs), options.enable};
    const RecordLayout out{header, widthsOf(outputs), false};
    Record record, response;
    const auto readWhole = [](RecordReader& reader, const RecordLayout& layout, Record& into, const std::string& file) {
        if (!reader.read(layout, into))
            throw RunError("Error: '" + printable(file) + "' ends inside record " +
                           std::to_string(reader.records() + 1) + "\n");
    };
    if (!options.enable)
        for (int k = 0; k < latency && !responses.atEnd(); ++k) readWhole(responses, out, response, responseFile);

    std::vector<PortStatistics> stats;
    for (size_t k = 0; k < outputs.size(); ++k) stats.emplace_back(outputs[k], options.maxErrors[k]);
    const bool delayed = options.enable && latency > 0;
    if (delayed) std::printf("Will create a new pipeline with enable=true having a latency of %d cycles \n", latency);
    DelayLine pipeline(static_cast<int>(inputs.size()), delayed ? latency : 0, header, options.enable);

    // 1000 bits, or what a wider fixed-point port needs to be exact.
    std::vector<unsigned> precisions;
    for (const PortSpec& port : outputs)
        precisions.push_back(std::max(static_cast<unsigned>(kPrecision), referencePrecision(port.getType())));
    const std::vector<mpfr_rnd_t> nearest(outputs.size(), MPFR_RNDN);
    std::vector<NumValue> reference;
    Results range;
    // A multiply-accumulator's result depends on the results before it.
    const bool accumulates = unit.m_fuType == FU_FLOATMULTACC;
    Accumulator accumulator;
    // The folded unit's operation starts in a line with n (its fourth input)
    // 1 and shows its result only in its last cycle.
    const bool folded = unit.m_fuType == FU_FPFOLDEDALU;
    std::vector<NumValue> started;
    long line = 0, due = -1, evaluated = 0;
    while (!stimuli.atEnd()) {
        readWhole(stimuli, in, record, stimuliFile);
        toValues(record.values, inputs);
        // The stimuli outlast the responses by the lines that flush the
        // pipeline: valid 0, or without valid columns the last `latency`
        // records. A test vector without its response means the responses
        // stopped early.
        if (responses.atEnd()) {
            const long answered = stimuli.records() - 1;
            bool vector = record.valid == 1;
            while (!stimuli.atEnd()) {
                readWhole(stimuli, in, record, stimuliFile);
                vector = vector || record.valid == 1;
            }
            if (vector || (!header && stimuli.records() - answered > latency))
                throw RunError("Error: in sync files: '" + printable(responseFile) + "' holds " +
                               std::to_string(responses.records()) + " records, too few for the " +
                               std::to_string(stimuli.records()) + " of '" + printable(stimuliFile) +
                               "' after a latency of " + std::to_string(latency) + "\n");
            break;
        }
        readWhole(responses, out, response, responseFile);
        toValues(response.values, outputs);

        StimulusLine stimulus{record.valid, record.channel, record.enable, record.values};
        if (options.enable) stimulus = pipeline.step(stimulus);
        // The lines that fill the pipeline at the start carry no stimulus.
        bool fill = false;
        for (const NumValue& v : stimulus.values) fill = fill || v.dontCare == 1;
        if (options.enable && (fill || stimulus.valid == 0)) continue;
        if (accumulates) stimulus.values.push_back(accumulator.value());
        if (folded) {
            const long now = line++;
            if (mpfr_cmp_ui(stimulus.values[3].mpfr(), 1) == 0) {
                started = stimulus.values;
                due = now + CFPFoldedALUNR::cycles(static_cast<int>(mpfr_get_si(started[2].mpfr(), MPFR_RNDZ)));
            }
            if (now != due) continue;
            stimulus.values = started;
        }
        const size_t given = evaluate(unit, reference, stimulus.values, precisions, nearest);
        ++evaluated;
        if (accumulates) accumulator.take(reference.front(), outputs.front(), options.subnormals);
        if (options.acceptedRange) acceptedResults(stimulus.values, outputs, options, range);
        for (size_t k = 0; k < given && k < outputs.size(); ++k)
            compare(k, reference[k], response.values[k], outputs[k].getType(), options.subnormals, stats[k],
                    options.acceptedRange ? &range : nullptr);
    }
    if (!responses.atEnd()) {
        while (!responses.atEnd()) readWhole(responses, out, response, responseFile);
        throw RunError("Error: in sync files: '" + printable(stimuliFile) + "' holds " +
                       std::to_string(stimuli.records()) + " records, too few for the " +
                       std::to_string(responses.records()) + " of '" + printable(responseFile) + "'\n");
    }
    // A report over no test vector would pass whatever the core does.
    if (evaluated == 0)
        throw RunError("Error: no test vector evaluated: '" + printable(stimuliFile) + "' holds " +
                       std::to_string(stimuli.records()) + " records, '" + printable(responseFile) + "' " +
                       std::to_string(responses.records()) + "\n");
    printReport(stats);
    return 1;
}

}  // namespace arithgen
