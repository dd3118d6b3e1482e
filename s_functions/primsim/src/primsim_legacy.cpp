// The output callback's computations of the kinds without a work of their
// own: shifts, fixed-point conversion, counting leading digits, CORDIC and
// wrapping. Each runs over the elements of output 0 in flat order (the
// real part of an element, then its imaginary part); an input element that
// does not exist reads as zero.
#include "primsim_legacy.h"

#include "primsim_check.h"

#include <sim_util/port_data.h>
#include <sim_util/shared_state.h>

#include <simulation/amath_varfloat.h>
#include <simulation/mpz_word.h>
#include <unitcore/messages.h>

#include <algorithm>
#include <climits>
#include <cmath>

using simulation::WideTypedFormat;

namespace primsim {
namespace {

const char kSource[] = "s_functions/primsim";

// The positions of output 0's elements and the matching inputs.
class Elements {
public:
    Elements(const PWork& work, const PWork::StepParam& p) : mWork(work), mP(p) {}

    int count() const { return mWork.outputs.at(0).vecWidth * mWork.outputs[0].complexity; }
    int element(int j) const { return j / mWork.outputs[0].complexity; }
    bool imag(int j) const { return j % mWork.outputs[0].complexity == 1; }

    // Input k's value for element j; zero when it has none. With
    // `realIfNoImag` a real input gives its real part for an imaginary one.
    const WideTypedFormat& in(int k, int j, bool realIfNoImag = false) const {
        if (k >= mWork.nInputs) return zeroWide();
        const int i = mWork.flatInputIndex(k, element(j), imag(j), realIfNoImag);
        return i < 0 ? zeroWide() : mP.inputs[i];
    }
    // Output k's wire for element j; null when the output has no such part.
    WideTypedFormat* out(int k, int j) const {
        if (k >= mWork.nOutputs) return nullptr;
        const PPortInfo& port = mWork.outputs[static_cast<std::size_t>(k)];
        if (element(j) >= port.vecWidth || (imag(j) && port.complexity != 2)) return nullptr;
        const int i = mWork.flatOutputIndex(static_cast<unsigned>(k), static_cast<unsigned>(element(j)), imag(j));
        PRIMSIM_CHECK_IN(kSource, i < MAX_PORT_WIRES);
        return &mP.outputs[i];
    }

private:
    const PWork& mWork;
    const PWork::StepParam& mP;
};

void shift(PWorkLegacy& work, const PWork::StepParam& p) {
    const Elements e(work, p);
    for (int j = 0; j < e.count(); ++j) {
        // Both parts of a complex value shift by the same amount.
        mpz_srcptr by = e.in(1, j, true).value;
        long amount = mpz_fits_slong_p(by) ? mpz_get_si(by) : (mpz_sgn(by) < 0 ? LONG_MIN : LONG_MAX);
        if (work.primType == P_LSHIFT) amount = amount == LONG_MIN ? LONG_MAX : -amount;
        amount = std::clamp(amount, -128L, 128L);
        simulation::AMShift_mpz(e.out(0, j)->value, e.in(0, j).value, static_cast<int>(amount));
    }
}

void convert(PWorkLegacy& work, const PWork::StepParam& p) {
    const bool anyFloat = work.inputs.at(0).dataType.isFloat() || work.outputs.at(0).dataType.isFloat();
    PRIMSIM_CHECK_IN(kSource, !anyFloat);
    PConvertData& conversion = *work.convertData();
    const Elements e(work, p);
    for (int j = 0; j < e.count(); ++j) {
        const bool saturated = conversion.convert(e.out(0, j)->value, e.in(0, j).value);
        if (!conversion.hasFlagOutput()) continue;
        if (WideTypedFormat* flag = e.out(1, j)) mpz_set_ui(flag->value, saturated ? 1 : 0);
    }
}

void countLeading(PWorkLegacy& work, const PWork::StepParam& p) {
    const int w = work.inputs.at(0).dataType.width;
    const Elements e(work, p);
    for (int j = 0; j < e.count(); ++j) {
        mpz_srcptr v = e.in(0, j).value;
        const int reference = work.countMode() == 2 ? mpz_tstbit(v, static_cast<mp_bitcnt_t>(w - 1)) : work.countMode();
        int count = 0;
        while (count < w && mpz_tstbit(v, static_cast<mp_bitcnt_t>(w - 1 - count)) == reference) ++count;
        mpz_set_ui(e.out(0, j)->value, static_cast<unsigned long>(count));
    }
}

void wrap(PWorkLegacy& work, const PWork::StepParam& p) {
    const PDataType& type = work.outputs.at(0).dataType;
    const Elements e(work, p);
    for (int j = 0; j < e.count(); ++j) {
        mpz_ptr out = e.out(0, j)->value;
        mpz_fdiv_r_2exp(out, e.in(0, j).value, static_cast<mp_bitcnt_t>(type.width));
        // Signed: the sign extension of bit W - 1.
        if (type.isSigned && mpz_tstbit(out, static_cast<mp_bitcnt_t>(type.width - 1)))
            mpz_sub(out, out, GlobalTempVars::instance().pow2(type.width).value);
    }
}

int low32(mpz_srcptr v) { return simulation::detail::low32(v); }

void cordic(PWorkLegacy& work, const PWork::StepParam& p) {
    const PDataType& x0 = work.inputs.at(0).dataType;
    const PDataType& y0 = work.inputs.at(1).dataType;
    const PDataType& p0 = work.inputs.at(2).dataType;
    const int F = std::max(x0.fractionBits, y0.fractionBits);
    const int I = std::max(x0.integerBits, y0.integerBits);
    const int stages = std::max(I + 2 + F, 0);
    const int F2 = p0.fractionBits;
    GlobalTempVars& pool = GlobalTempVars::instance();
    mpz_ptr X = pool.scratch(0).value;
    mpz_ptr Y = pool.scratch(1).value;
    mpz_ptr P = pool.scratch(2).value;
    mpz_ptr dx = pool.scratch(3).value;
    mpz_ptr dy = pool.scratch(4).value;
    mpz_ptr halfPi = pool.scratch(5).value;
    mpz_ptr pi = pool.scratch(6).value;
    mpz_ptr correction = pool.scratch(7).value;
    roundHalfUpScaled(halfPi, M_PI / 2, F2);
    roundHalfUpScaled(pi, M_PI, F2);
    const Elements e(work, p);
    for (int j = 0; j < e.count(); ++j) {
        mpz_mul_2exp(X, e.in(0, j).value, static_cast<mp_bitcnt_t>(F - x0.fractionBits));
        mpz_mul_2exp(Y, e.in(1, j).value, static_cast<mp_bitcnt_t>(F - y0.fractionBits));
        mpz_set(P, e.in(2, j).value);
        const bool vectoring = (simulation::detail::low32(e.in(3, j).value) & 1) != 0;
        if (g_debug) mexPrintf("onEntry=x=%d, y=%d, p=%d, mode=%d\n", low32(X), low32(Y), low32(P), vectoring ? 1 : 0);
        bool flip = false, corrected = false;
        if (!vectoring) {
            if (mpz_cmp(P, halfPi) > 0) {
                mpz_sub(P, P, pi);
                flip = true;
            } else if (mpz_cmpabs(P, halfPi) > 0 && mpz_sgn(P) < 0) {
                mpz_add(P, P, pi);
                flip = true;
            }
        } else if (mpz_sgn(X) < 0) {
            mpz_neg(X, X);
            corrected = true;
            if (mpz_sgn(Y) < 0)
                mpz_neg(correction, pi);
            else
                mpz_set(correction, pi);
        }
        if (g_debug) mexPrintf("onEntry(after quadrant fiddling)=x=%d, y=%d, p=%d\n", low32(X), low32(Y), low32(P));
        const std::vector<simulation::MPZ>& table = work.cordicAngleTable(j, stages, F2);
        for (int i = 0; i < stages; ++i) {
            const bool up = vectoring ? mpz_sgn(Y) < 0 : mpz_sgn(P) >= 0;
            mpz_fdiv_q_2exp(dx, Y, static_cast<mp_bitcnt_t>(i));
            mpz_fdiv_q_2exp(dy, X, static_cast<mp_bitcnt_t>(i));
            if (up) {
                mpz_sub(X, X, dx);
                mpz_add(Y, Y, dy);
                mpz_sub(P, P, table[static_cast<std::size_t>(i)].value);
            } else {
                mpz_add(X, X, dx);
                mpz_sub(Y, Y, dy);
                mpz_add(P, P, table[static_cast<std::size_t>(i)].value);
            }
            if (g_debug) mexPrintf("pass %d: x=%d, y=%d, p=%d\n", i, low32(X), low32(Y), low32(P));
        }
        if (flip) {
            mpz_neg(X, X);
            mpz_neg(Y, Y);
        }
        if (corrected) mpz_sub(P, correction, P);
        if (g_debug) mexPrintf("onExit(after quadrant fiddling): x=%d, y=%d, p=%d\n", low32(X), low32(Y), low32(P));
        if (WideTypedFormat* out = e.out(0, j))
            simulation::AMShift_mpz(out->value, X, F - work.outputs[0].dataType.fractionBits);
        if (WideTypedFormat* out = e.out(1, j))
            simulation::AMShift_mpz(out->value, Y, F - work.outputs[1].dataType.fractionBits);
        if (WideTypedFormat* out = e.out(2, j)) mpz_set(out->value, P);
    }
}

// ---------------------------------------------------------------- boundary blocks

int checkedWireCount(const PPortList& ports) {
    const int n = wireCount(ports);
    PRIMSIM_CHECK_IN(kSource, n <= MAX_PORT_WIRES);
    return n;
}

// Whether a port with this sample time index has a hit in the call.
bool portHit(SimStruct* S, int sampleTimeIndex, int tid) {
    return sampleTimeIndex < 0 || ssIsSampleHit(S, sampleTimeIndex, tid);
}

// The channel input block's wires go to the model in hardware order, as
// they arrive when the model is cycle accurate, else delayed.
void channelIn(PWorkLegacy& work, const PWork::StepParam& p) {
    const int n = checkedWireCount(work.outputs);
    PRIMSIM_CHECK_IN(kSource, n <= checkedWireCount(work.inputs));
    for (int i = 0; i < n; ++i) mpz_set(p.outputs[i].value, p.inputs[i].value);
    PInOutBuffer& buffer = *work.inOutBuffer();
    SignalsInHardwareOrder now =
        SignalsInHardwareOrder::transformChannelBlockDataIfRequired(work.outputs, work.dossier(), p.outputs);
    buffer.writeToModel(now.data(), now.size(), true);
    buffer.bufferedRewrite(p.outputs, n);
    SignalsInHardwareOrder delayed =
        SignalsInHardwareOrder::transformChannelBlockDataIfRequired(work.outputs, work.dossier(), p.outputs);
    buffer.writeToModel(delayed.data(), delayed.size(), false);
}

// Each output port takes the input port of its number.
void passPorts(PWorkLegacy& work, const PWork::StepParam& p) {
    for (int k = 0; k < work.nOutputs; ++k) {
        const PPortInfo& out = work.outputs[static_cast<std::size_t>(k)];
        for (int el = 0; el < out.vecWidth; ++el)
            for (int part = 0; part < out.complexity; ++part) {
                const int to = work.flatOutputIndex(static_cast<unsigned>(k), static_cast<unsigned>(el), part == 1);
                const int from = k < work.nInputs ? work.flatInputIndex(k, el, part == 1, false) : -1;
                mpz_set(p.outputs[to].value, from < 0 ? zeroWide().value : p.inputs[from].value);
            }
    }
}

// Whether the word of the layout (wE, wF) is a NaN: exponent all ones and a
// fraction that is not zero. Read in place: the step keeps no scratch words,
// and this module no thread-local storage.
bool isNaNWord(mpz_srcptr word, int wE, int wF) {
    const auto fraction = static_cast<mp_bitcnt_t>(wF);
    for (mp_bitcnt_t bit = fraction; bit < fraction + static_cast<mp_bitcnt_t>(wE); ++bit)
        if (!mpz_tstbit(word, bit)) return false;
    return mpz_scan1(word, 0) < fraction;
}

// A NaN leaves a subsystem as the simulation writes one (its format's NaN
// pattern), whichever pattern the blocks before or the generated model
// gave it: the hardware's outputs do the same.
void writeNaNsAsTheSimulation(const PWork& work, WideTypedFormat* wires) {
    int at = 0;
    for (const PPortInfo& port : work.outputs) {
        const int n = port.vecWidth * port.complexity;
        if (const simulation::VarFloatType* format = port.dataType.floatType) {
            for (int i = at; i < at + n; ++i)
                if (isNaNWord(wires[i].value, format->getWE(), format->getWF()))
                    simulation::nanPattern(format->getWE(), format->getWF(), wires[i].value);
        }
        at += n;
    }
}

void generalInOut(PWorkLegacy& work, const PWork::StepParam& p) {
    passPorts(work, p);
    const int n = checkedWireCount(work.outputs);
    PInOutBuffer& buffer = *work.inOutBuffer();
    if (work.primType == P_GPIN) {
        buffer.writeToModel(p.outputs, n, true);
        buffer.bufferedRewrite(p.outputs, n);
        buffer.writeToModel(p.outputs, n, false);
    } else {
        buffer.readFromModel(p.outputs, n, false);
        buffer.bufferedRewrite(p.outputs, n);
        buffer.readFromModel(p.outputs, n, true);
        writeNaNsAsTheSimulation(work, p.outputs);
    }
}

// Loads on a hit of the inputs, emits on a hit of the outputs: the model's
// outputs when it has them, delayed unless the model is cycle accurate.
void channelOut(PWorkLegacy& work, const PWork::StepParam& p) {
    PChannelOut* buffer = work.channelOut();
    PRIMSIM_CHECK_IN(kSource, buffer != NULL);
    const ChannelBlockDossier& dossier = work.dossier();
    if (portHit(p.S, ssGetInputPortSampleTimeIndex(p.S, 0), p.tid)) {
        const bool valid = mpz_sgn(p.inputs[work.flatInputIndex(dossier.getValidIndex(), 0, false, true)].value) != 0;
        const int channel =
            simulation::detail::low32(p.inputs[work.flatInputIndex(dossier.getChannelIndex(), 0, false, true)].value);
        bool packetBegin = true;
        if (dossier.hasPacketBegin())
            packetBegin =
                mpz_sgn(p.inputs[work.flatInputIndex(dossier.getPacketBeginIndex(), 0, false, true)].value) != 0;
        else if (dynamic_cast<PChannelOutAluFold*>(buffer))
            packetBegin = valid;
        int at = work.inputOffsets.at(static_cast<std::size_t>(dossier.getFirstDataIndex()));
        for (int d = 0; d + dossier.getFirstDataIndex() < work.nInputs; ++d)
            at += buffer->loadOutputs(d, packetBegin, valid, channel, p.inputs + at);
        PRIMSIM_CHECK_IN(kSource, at <= checkedWireCount(work.inputs));
    }
    if (!portHit(p.S, ssGetOutputPortSampleTimeIndex(p.S, 0), p.tid)) return;
    const int n = buffer->emitOutputs(dossier, p.outputs);
    PRIMSIM_CHECK_IN(kSource, n == checkedWireCount(work.outputs));
    for (bool cycleAccurate : {false, true}) {
        SignalsInHardwareOrder signals =
            SignalsInHardwareOrder::transformChannelBlockDataIfRequired(work.outputs, dossier, p.outputs);
        buffer->readFromModel(signals.data(), signals.size(), cycleAccurate);
        signals.untransform(p.outputs);
        if (!cycleAccurate) buffer->bufferedRewrite(p.outputs, n);
    }
}

// The kinds without a computation here give zeros, never what another
// block left in the shared wires.
void zeroOutputs(PWorkLegacy& work, const PWork::StepParam& p) {
    const int n = checkedWireCount(work.outputs);
    for (int i = 0; i < n; ++i) mpz_set_ui(p.outputs[i].value, 0);
}

}  // namespace

void runLegacyStep(PWorkLegacy& work, const PWork::StepParam& p) {
    switch (work.primType) {
        case P_RSHIFT:
        case P_LSHIFT:
            shift(work, p);
            break;
        case P_CONVERT:
            convert(work, p);
            break;
        case P_COUNTLEADING:
            countLeading(work, p);
            break;
        case P_CORDIC:
            cordic(work, p);
            break;
        case P_WRAP:
            wrap(work, p);
            break;
        case P_CHANNELIN:
            channelIn(work, p);
            break;
        case P_CHANNELOUT:
            channelOut(work, p);
            break;
        case P_GPIN:
        case P_GPOUT:
            generalInOut(work, p);
            break;
        case P_DEMUX:
            work.demuxData()->step(work, p);
            break;
        default:
            zeroOutputs(work, p);
            break;
    }
}

bool hasLegacyStep(PRIM_TYPE type) {
    switch (type) {
        case P_RSHIFT:
        case P_CONVERT:
        case P_CHANNELIN:
        case P_CHANNELOUT:
        case P_GPIN:
        case P_LSHIFT:
        case P_GPOUT:
        case P_COUNTLEADING:
        case P_CORDIC:
        case P_DEMUX:
        case P_WRAP:
            return true;
        default:
            return false;
    }
}

}  // namespace primsim
