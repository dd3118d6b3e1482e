// Expected outputs: rounding vectors, the two evaluation routes, rounding
// into the output formats and the accepted-value lists.
#include "arithgen/expected.h"

#include <cmath>
#include <cstdio>

#include <unitcore/boundary.h>
#include <unitcore/entity.h>
#include <unitcore/messages.h>
#include <unitcore/modeloptions.h>

#include "arithgen/errors.h"
#include "arithgen/packing.h"
#include "arithgen/stimfiles.h"
#include "check.h"

namespace arithgen {

int acceptedColumns(float e) { return acceptedValueColumns(e); }

unsigned referencePrecision(const Type* type) {
    if (const FloatingPoint* fp = floatingFormat(type)) return static_cast<unsigned>(fp->frac() + 1);
    // A fixed-point result is rounded onto its grid later: it keeps guard
    // bits below the port's width, however wide the port.
    return static_cast<unsigned>(std::max(200, type->width() + 64));
}

namespace {

RoundingVectors roundingVectors(const PortSpecList& outputs, mpfr_rnd_t chosen) {
    RoundingVectors r;
    for (const PortSpec& port : outputs) {
        r.precisions.push_back(referencePrecision(port.getType()));
        r.up.push_back(MPFR_RNDU);
        r.down.push_back(MPFR_RNDD);
        r.chosen.push_back(chosen);
    }
    return r;
}

void unreachable() { umbrel_assert_handler("false", __FILE__, __LINE__, __func__, "Code should be unreachable"); }

NumValue copyAt(const NumValue& value, mpfr_prec_t precision) {
    if (!value.mpfr()) return value;
    NumValue copy(precision);
    mpfr_set(copy.mpfr(), value.mpfr(), MPFR_RNDN);
    copy.dontCare = value.dontCare;
    return copy;
}

}  // namespace

namespace {

mpfr_rnd_t chosenMode(const TestingOptions& options) {
    static const mpfr_rnd_t kModes[] = {MPFR_RNDN, MPFR_RNDD, MPFR_RNDU, MPFR_RNDZ};
    if (options.roundType < 0 || options.roundType > 3) throw RunError("Rounding mode is an option in the range 0-3");
    return kModes[options.roundType];
}

}  // namespace

RoundingVectors buildRoundingVectors(const PortSpecList& outputs, const TestingOptions& options) {
    return roundingVectors(outputs, chosenMode(options));
}

RoundingVectors nearestRoundingVectors(const PortSpecList& outputs) { return roundingVectors(outputs, MPFR_RNDN); }

size_t evaluate(CFuncUnitCleanInterface& unit, std::vector<NumValue>& out, const std::vector<NumValue>& inputs,
                const std::vector<unsigned>& precisions, const std::vector<mpfr_rnd_t>& roundings) {
    out.clear();
    unit.Function(out, inputs, precisions, roundings);
    const size_t given = out.size();
    // Outputs the reference model gives no value for (the exception words
    // of the FPC adders) are expected to be anything.
    while (out.size() < precisions.size()) {
        NumValue any(2);
        mpfr_set_zero(any.mpfr(), 1);
        any.dontCare = 1;
        out.push_back(std::move(any));
    }
    return given;
}

void evaluateUnit(CFuncUnitCleanInterface& unit, const std::vector<NumValue>& inputs, const RoundingVectors& rounding,
                  Results& results) {
    evaluate(unit, results.lower, inputs, rounding.precisions, rounding.down);
    evaluate(unit, results.upper, inputs, rounding.precisions, rounding.up);
    evaluate(unit, results.chosen, inputs, rounding.precisions, rounding.chosen);
}

void executeFunction(const std::vector<NumValue>& inputs, const PortSpecList& inputPorts,
                     std::vector<NumValue>& outputs, const PortSpecList& outputPorts, CSynthSingleEntity& model) {
    CInOutBase* in = model.getInputUnit();
    CInOutBase* out = model.getOutputUnit();
    ARITHGEN_CHECK(in && out, "false", "Code should be unreachable");
    // The images go onto the boundary nets as they are: exact at any width.
    TestingOptions packing;
    packing.subnormals = model.getOptions()->subnormals;
    const int first = model.hasValidAndChannel() ? 2 : 0;
    simulation::MPZ word;
    for (int k = 0; k < in->countBoundaryPorts(); ++k) {
        const int data = k - first;
        if (data >= 0 && data < static_cast<int>(inputPorts.size())) {
            const Type* type = inputPorts[static_cast<size_t>(data)].getType();
            const mpfr_srcptr value = inputs[static_cast<size_t>(data)].mpfr();
            if (const FloatingPoint* fp = floatingFormat(type))
                word = packFloatingPointToMPZ(value, *fp, packing, dynamic_cast<const FPLib*>(type) != nullptr);
            else if (const FixedPoint* fx = fixedFormat(type))
                word = packFixedPointToMPZ(value, *fx);
            else
                unreachable();
        } else {
            mpz_set_ui(word, 1);  // valid, and the enable; the channel is 1 as well
        }
        model.setNetValue(in->getBoundaryPort(k).getNet(), word);
    }
    mip_set_logging(true);
    model.Reset();
    const int latency = model.inputToOutputLatency(true);
    for (int cycle = 0; latency >= 0 && cycle <= latency; ++cycle) model.Execute();
    outputs.clear();
    for (size_t j = 0; j < outputPorts.size(); ++j) {
        const FloatingPoint* fp = floatingFormat(outputPorts[j].getType());
        if (!fp) unreachable();
        model.getNetValue(out->getBoundaryPort(first + static_cast<int>(j)).getNet(), word);
        NumValue value(fp->frac() + 1);
        if (const auto* fpc = dynamic_cast<const FPCValue*>(fp))
            unpackFPCValue(value.mpfr(), word, *fpc);
        else
            unpackFloatingPoint(value.mpfr(), word, fp->exp(), fp->frac(), dynamic_cast<const FPLib*>(fp) != nullptr);
        outputs.push_back(std::move(value));
    }
    applyFPCExceptionWords(outputPorts, outputs);
}

void acceptedResults(const std::vector<NumValue>& inputs, const PortSpecList& outputs, const TestingOptions& options,
                     Results& results) {
    options.acceptedRange(inputs, results.lower, results.upper);
    for (size_t i = 0; i < outputs.size(); ++i) {
        const FloatingPoint* fp = floatingFormat(outputs[i].getType());
        ARITHGEN_CHECK(fp, "false", "Code should be unreachable");
        results.lower[i] = roundToFloatingPoint(results.lower[i], *fp, options.subnormals, MPFR_RNDD);
        results.upper[i] = roundToFloatingPoint(results.upper[i], *fp, options.subnormals, MPFR_RNDU);
    }
    results.chosen = results.lower;
}

void computeExpected(CFuncUnitCleanInterface& unit, CSynthSingleEntity& model, const std::vector<NumValue>& inputs,
                     const PortSpecList& inputPorts, const PortSpecList& outputPorts, const RoundingVectors& rounding,
                     const TestingOptions& options, Results& results) {
    if (options.acceptedRange) {
        acceptedResults(inputs, outputPorts, options, results);
        return;
    }
    if (options.exactOutputs) {
        options.exactOutputs(inputs, results.chosen);
        results.lower = results.chosen;
        results.upper = results.chosen;
        return;
    }
    if (!options.useExecuteModel) {
        evaluateUnit(unit, inputs, rounding, results);
    } else {
        executeFunction(inputs, inputPorts, results.chosen, outputPorts, model);
        results.lower = results.chosen;
        results.upper = results.chosen;
    }
    // The reference gives the number of an FPC pair: its class in the
    // value's format (which holds no subnormals) is the exception word
    // expected beside it.
    for (auto* list : {&results.lower, &results.upper, &results.chosen}) {
        for (size_t i = 0; i < outputPorts.size(); ++i)
            if (const auto* fpc = dynamic_cast<const FPCValue*>(outputPorts[i].getType()))
                (*list)[i] = roundToFloatingPoint((*list)[i], *fpc, false);
        pairFPCExceptionWords(outputPorts, *list);
    }
}

namespace {

// `value` in the format of `type` (roundToFloatingPoint); below the normal
// range `onGrid` is what is rounded onto the subnormal grid.
NumValue roundInto(const NumValue& value, mpfr_srcptr onGrid, const FloatingPoint& type, bool subnormals,
                   mpfr_rnd_t mode) {
    if (!value.mpfr()) return value;
    const int wF = type.frac();
    const bool lib = dynamic_cast<const FPLib*>(&type) != nullptr;
    NumValue result = copyAt(value, wF + 1);
    const mpfr_ptr x = result.mpfr();
    if (!mpfr_regular_p(x)) return result;
    const long k = static_cast<long>(mpfr_get_exp(x)) - 1;
    const int sign = mpfr_signbit(x) ? -1 : 1;
    if (const auto* fpc = dynamic_cast<const FPCValue*>(&type)) {
        // No subnormals: below the range a zero.
        const FPCExponents range = fpcExponents(*fpc);
        if (k > range.largest) mpfr_set_inf(x, sign);
        if (k < range.smallest) mpfr_set_zero(x, sign);
        return result;
    }
    const long bias = (1L << (type.exp() - 1)) - 1;
    const long emin = 1 - bias - (lib ? 1 : 0);
    if (k > bias + (lib ? 1 : 0)) {
        mpfr_set_inf(x, sign);
    } else if (k < emin && !subnormals) {
        mpfr_set_zero(x, sign);
    } else if (k < emin) {
        // Onto the subnormal grid, whose step is 2^(emin - wF); the result
        // may be a signed zero or the smallest normal. The count of steps
        // may lie beyond an exponent range narrowed to the format's, which
        // is widened meanwhile.
        const mpfr_exp_t savedMin = mpfr_get_emin(), savedMax = mpfr_get_emax();
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
        simulation::MPFR steps(std::max<mpfr_prec_t>(mpfr_get_prec(onGrid), 2));
        mpfr_mul_2si(steps, onGrid, wF - emin, MPFR_RNDN);
        mpfr_rint(steps, steps, mode);
        mpfr_mul_2si(x, steps, emin - wF, MPFR_RNDN);
        mpfr_set_emin(savedMin);
        mpfr_set_emax(savedMax);
    }
    return result;
}

bool regularNumber(const NumValue& v) { return v.mpfr() && v.dontCare != 1 && mpfr_regular_p(v.mpfr()); }

// Whether `v` is a number of the format: rounding it into the format leaves
// it as it is.
bool inFormat(const NumValue& v, const FloatingPoint& type, bool subnormals) {
    return mpfr_equal_p(roundToFloatingPoint(v, type, subnormals).mpfr(), v.mpfr()) != 0;
}

}  // namespace

NumValue roundToFloatingPoint(const NumValue& value, const FloatingPoint& type, bool subnormals, mpfr_rnd_t mode) {
    return roundInto(value, value.mpfr(), type, subnormals, mode);
}

NumValue roundChosenToFloatingPoint(const NumValue& lower, const NumValue& chosen, const NumValue& upper,
                                    const FloatingPoint& type, bool subnormals, mpfr_rnd_t mode) {
    // The grid of wF + 1 bits holds every point of the subnormal grid and
    // every midpoint between two of them, so none lies strictly between
    // the results rounded down and up: any value between them rounds onto
    // the subnormal grid as the exact value does. Their midpoint is one;
    // the chosen result, one of the two ends, is not, and rounding it
    // again would round twice. A zero end is an underflow of a narrowed
    // exponent range, whose chosen result is already on the grid. So is
    // that of a reference that rounds onto the subnormal grid itself: its
    // results rounded down and up are two neighbours of the format, and
    // their midpoint says nothing of where the exact value lies.
    if (!regularNumber(lower) || !regularNumber(upper) || mpfr_equal_p(lower.mpfr(), upper.mpfr()) ||
        (inFormat(lower, type, subnormals) && inFormat(upper, type, subnormals)))
        return roundToFloatingPoint(chosen, type, subnormals, mode);
    simulation::MPFR between(std::max(mpfr_get_prec(lower.mpfr()), mpfr_get_prec(upper.mpfr())) + 1);
    mpfr_add(between, lower.mpfr(), upper.mpfr(), MPFR_RNDN);  // exact at one bit more
    mpfr_div_2ui(between, between, 1, MPFR_RNDN);
    return roundInto(chosen, between, type, subnormals, mode);
}

Accumulator::Accumulator() : mValue(24) {
    mpfr_set_zero(mValue.mpfr(), 1);
    mValue.dontCare = 1;
}

void Accumulator::take(const NumValue& result, const PortSpec& output, bool subnormals) {
    if (result.dontCare == 1) return;
    mValue = roundToFloatingPoint(result, *floatingFormat(output.getType()), subnormals);
    mValue.dontCare = 0;
}

void roundOutputsToFloatingPoint(const PortSpecList& outputs, Results& results, const TestingOptions& options) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        const FloatingPoint* fp = floatingFormat(outputs[i].getType());
        if (!fp || dynamic_cast<const FPLib*>(fp)) continue;
        // The chosen result from the two others before they are rounded.
        results.chosen[i] = roundChosenToFloatingPoint(results.lower[i], results.chosen[i], results.upper[i], *fp,
                                                       options.subnormals, chosenMode(options));
        results.lower[i] = roundToFloatingPoint(results.lower[i], *fp, options.subnormals, MPFR_RNDD);
        results.upper[i] = roundToFloatingPoint(results.upper[i], *fp, options.subnormals, MPFR_RNDU);
    }
}

void roundOutputsToFixedPoint(const PortSpecList& outputs, Results& results) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        const FixedPoint* fx = fixedFormat(outputs[i].getType());
        if (!fx) break;
        const mpfr_prec_t precision = referencePrecision(fx);
        results.lower[i] = copyAt(results.lower[i], precision);
        results.upper[i] = copyAt(results.upper[i], precision);
        NumValue chosen = copyAt(results.chosen[i], precision);
        if (chosen.mpfr() && mpfr_number_p(chosen.mpfr())) {
            mpfr_mul_2si(chosen.mpfr(), chosen.mpfr(), fx->fraction(), MPFR_RNDN);
            mpfr_round(chosen.mpfr(), chosen.mpfr());  // ties away from zero
            mpfr_div_2si(chosen.mpfr(), chosen.mpfr(), fx->fraction(), MPFR_RNDN);
        }
        results.chosen[i] = std::move(chosen);
    }
}

namespace {

// |value| cut toward zero onto the grid 2^-f, plus `steps` grid steps, with
// the sign of `signOf`.
void onGrid(mpfr_ptr value, int f, int steps, mpfr_srcptr signOf) {
    const bool negative = mpfr_signbit(signOf) != 0;
    mpfr_abs(value, value, MPFR_RNDN);
    mpfr_mul_2si(value, value, f, MPFR_RNDN);
    mpfr_trunc(value, value);
    mpfr_add_si(value, value, steps, MPFR_RNDN);
    mpfr_div_2si(value, value, f, MPFR_RNDN);
    if (negative) mpfr_neg(value, value, MPFR_RNDN);
}

// The next representable value of `value`'s precision below (or above) it,
// brought back into the format; zeros step across their sign.
NumValue stepped(const NumValue& previous, bool down, const FloatingPoint& type, const TestingOptions& options) {
    NumValue next = previous;
    const mpfr_ptr x = next.mpfr();
    if (mpfr_zero_p(x)) {
        if (down != (mpfr_signbit(x) != 0)) mpfr_neg(x, x, MPFR_RNDN);
        return next;
    }
    if (!mpfr_number_p(x)) return next;
    if (down)
        mpfr_nextbelow(x);
    else
        mpfr_nextabove(x);
    return roundToFloatingPoint(next, type, options.subnormals, down ? MPFR_RNDD : MPFR_RNDU);
}

// The image of `value` in `type` less its sign bit, and the sign.
simulation::MPZ magnitudeImage(const NumValue& value, const FloatingPoint& type, const TestingOptions& options,
                               bool& negative) {
    simulation::MPZ image = packFloatingPointToMPZ(value.mpfr(), type, options, false);
    const auto sign = static_cast<mp_bitcnt_t>(type.width() - 1);
    negative = mpz_tstbit(image, sign) != 0;
    mpz_clrbit(image, sign);
    return image;
}

}  // namespace

std::vector<NumValue> coveringBlocks(const NumValue& least, const NumValue& greatest, const FloatingPoint& type,
                                     int columns, const TestingOptions& options) {
    if (least.dontCare == 1 || greatest.dontCare == 1 || mpfr_nan_p(least.mpfr()) || mpfr_nan_p(greatest.mpfr()))
        return std::vector<NumValue>(static_cast<size_t>(columns), least);
    // Within one sign the images grow with the magnitude: the range is one
    // run of magnitudes of each sign it holds, from 0 when it holds both.
    struct Run {
        bool negative;
        simulation::MPZ low, high;
    };
    bool lowNegative = false, highNegative = false;
    const simulation::MPZ low = magnitudeImage(least, type, options, lowNegative);
    const simulation::MPZ high = magnitudeImage(greatest, type, options, highNegative);
    std::vector<Run> runs;
    if (lowNegative == highNegative) {
        runs.push_back({lowNegative, lowNegative ? high : low, lowNegative ? low : high});
    } else {
        runs.push_back({true, simulation::MPZ(), low});
        runs.push_back({false, simulation::MPZ(), high});
    }
    // The smallest k whose blocks of 2^k images fit the columns.
    simulation::MPZ first, last, count;
    const auto blocks = [&](mp_bitcnt_t k) {
        mpz_set_ui(count, 0);
        for (const Run& r : runs) {
            mpz_fdiv_q_2exp(first, r.low, k);
            mpz_fdiv_q_2exp(last, r.high, k);
            mpz_add(count, count, last);
            mpz_sub(count, count, first);
            mpz_add_ui(count, count, 1);
        }
        return mpz_cmp_si(count.value, columns) <= 0;
    };
    // A single column cannot hold both signs but as every image.
    mp_bitcnt_t k = 0;
    for (; !blocks(k); ++k)
        if (k == static_cast<mp_bitcnt_t>(type.width())) {
            NumValue any;
            any.dontCare = 1;
            return std::vector<NumValue>(static_cast<size_t>(columns), any);
        }
    std::vector<NumValue> accepted;
    for (const Run& r : runs) {
        mpz_fdiv_q_2exp(first, r.low, k);
        mpz_fdiv_q_2exp(last, r.high, k);
        for (; mpz_cmp(first, last) <= 0; mpz_add_ui(first, first, 1)) {
            NumValue block;
            mpz_mul_2exp(block.bits, first, k);
            if (r.negative) mpz_setbit(block.bits, static_cast<mp_bitcnt_t>(type.width() - 1));
            block.extra = static_cast<int>(k);
            accepted.push_back(std::move(block));
        }
    }
    while (accepted.size() < static_cast<size_t>(columns)) accepted.push_back(accepted.back());
    return accepted;
}

std::vector<std::vector<NumValue>> generateOutputsForBeyondFaithfulTesting(const PortSpecList& outputs,
                                                                           Results& results,
                                                                           const TestingOptions& options) {
    std::vector<std::vector<NumValue>> lists(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        const Type* type = outputs[i].getType();
        const FloatingPoint* fp = floatingFormat(type);
        const FixedPoint* fx = fixedFormat(type);
        if (!fp && !fx) unreachable();
        const float e = options.maxErrors[i];
        const mpfr_prec_t p = fp ? fp->frac() + 1 : fx->width();
        // A range, or outputs defined bit for bit: their one value.
        if ((options.acceptedRange || options.exactOutputs) && fp) {
            lists[i] = coveringBlocks(results.lower[i], results.upper[i], *fp, acceptedColumns(e), options);
            continue;
        }
        if (e < 1.0f) {
            lists[i].push_back(copyAt(results.chosen[i], std::max<mpfr_prec_t>(p, 2)));
            continue;
        }
        NumValue lower = results.lower[i], upper = results.upper[i];
        // A class code has no neighbours: its pair is repeated.
        if (isFPCExceptionWord(outputs, i)) {
            for (int j = 0; j < acceptedColumns(e) / 2; ++j) {
                lists[i].push_back(lower);
                lists[i].push_back(upper);
            }
            continue;
        }
        if (fx) {
            onGrid(results.lower[i].mpfr(), fx->fraction(), 0, lower.mpfr());
            onGrid(results.upper[i].mpfr(), fx->fraction(), 1, lower.mpfr());
            lower = results.lower[i];
            upper = results.upper[i];
        }
        for (int j = 0; j < acceptedColumns(e) / 2; ++j) {
            if (j > 0 && fp) {
                lower = stepped(lower, true, *fp, options);
                upper = stepped(upper, false, *fp, options);
            } else if (j > 0) {
                onGrid(lower.mpfr(), fx->fraction(), -1, lower.mpfr());
                onGrid(upper.mpfr(), fx->fraction(), 1, upper.mpfr());
            }
            lists[i].push_back(lower);
            lists[i].push_back(upper);
        }
    }
    return lists;
}

void writeTestVector(const PortSpecList& outputs, Results& results, const PortSpecList& inputs,
                     const std::vector<NumValue>& inputValues, const TestingOptions& options, std::FILE* stimuli,
                     std::FILE* responses, int channel, int enable) {
    roundOutputsToFixedPoint(outputs, results);
    roundOutputsToFloatingPoint(outputs, results, options);
    const std::vector<std::vector<NumValue>> accepted =
        generateOutputsForBeyondFaithfulTesting(outputs, results, options);
    printToStimuliFile(stimuli, inputValues, inputs, 1, channel, options, enable);
    printToStimuliFileVV(responses, accepted, outputs, channel, 1, options);
}

}  // namespace arithgen
