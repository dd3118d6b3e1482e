// What the legacy work prepares per primitive type.
#include "legacy_work.h"

#include "../channel/channel_setup.h"
#include "../primsim_check.h"

#include <sfuncbase/modelcache.h>
#include <sfuncbase/primblock.h>

#include <sfuncbase/control.h>

#include <unitcore/helpers.h>
#include <unitcore/messages.h>

#include <cmath>
#include <string>

namespace {

// Prepares, once at construction, the data a primitive type needs when its outputs are computed
// outside executeStep. The constructor switches on the primitive type, marks the inputs that keep
// their own binary point and builds the one helper that type uses. Channel and general-purpose
// boundary blocks also queue commands that the control block runs after compilation, and those
// commands fill objects this work owns. CORDIC angle tables are only sized here and are computed
// when first asked for.
const char kSource[] = "s_functions/primsim_helper";

}  // namespace

// Adds one half and truncates, which rounds half up only because v is not negative. With 4
// fraction bits, atan(1) = 0.7854 scales to 12.57 and gives 13. The value must be finite, since
// the overflow path takes it apart into significand and exponent.
void roundHalfUpScaled(mpz_ptr out, double v, int fracBits) {
    const double scaled = std::ldexp(v, fracBits) + 0.5;
    if (std::isfinite(scaled)) {
        mpz_set_d(out, std::trunc(scaled));
        return;
    }
    // Beyond the doubles the scaled value is a whole number: its 53-bit
    // significand shifted.
    int exponent = 0;
    const double significand = std::frexp(v, &exponent);
    mpz_set_d(out, std::ldexp(significand, 53));
    // This path is reached only when v * 2^fracBits exceeds the double range, so the shift is
    // positive and no fraction bits are lost.
    mpz_mul_2exp(out, out, static_cast<mp_bitcnt_t>(exponent - 53 + fracBits));
}

// The base constructor has already moved the port lists out of blkParam, so the cases read the
// members inputs and outputs; of blkParam they change only inputFlags, which the base leaves in
// place.
PWorkLegacy::PWorkLegacy(SimStruct* S, PBlockPortInfo& blkParam) : PWork(S, blkParam) {
    switch (static_cast<int>(primType)) {
        case P_ADD:
        case P_SUB:
        case P_MULT:
        case P_SCALARPRODUCT:
        case P_CMPGE:
        case P_CMPLT:
        case P_CMPEQ:
        case P_CMPNE:
        case P_MUX:
        case P_AND:
        case P_OR:
        case P_NAND:
        case P_NOR:
        case P_NOT:
        case P_XOR:
        case P_XNOR:
        case P_DUALMEM:
        case P_MINIMUM:
        case P_MAXIMUM:
        case P_ABS:
        case P_SELECTOR:
        case P_SEQUENCER:
        case P_COUNTER:
        case P_ADD_ALT:
        case P_NESTEDLOOPS:
        case P_FORLOOPA:
        case P_FORLOOPB:
        case P_FLOATMULTACC:
        case P_FLOATACC:
        case P_ACCUMULATOR:
        case P_LOADABLECOUNTER:
            // Their creators always build a work.
            PRIMSIM_UNREACHABLE_IN(kSource);
        case P_CHANNELIN:
        case P_CHANNELOUT:
        case P_GPIN:
        case P_GPOUT:
            blkParam.setAllInputFlags();
            prepareBoundary(S, blkParam);
            break;
        case P_DEMUX:
            blkParam.setAllInputFlags();
            mDemux = std::make_unique<PDemuxData>(S, inputs.at(0).vecWidth, inputs[0].complexity == 2);
            break;
        case P_CONVERT: {
            blkParam.setAllInputFlags();
            const PDataType& in = inputs[0].dataType;
            const PDataType& out = outputs[0].dataType;
            // A fixed dialog type supplies the width and fraction bits; the inheriting modes hold
            // no type, so the first output port supplies them. Signedness comes from the ports
            // either way. A second output means the block reports saturation.
            const PDataType* target = dialogType->mode() == PDialogDataTypeInfo::kFixed ? dialogType->dataType() : &out;
            mConvert = std::make_unique<PConvertData>(S, in.width, in.fractionBits, target->width, target->fractionBits,
                                                      in.isSigned, out.isSigned, nOutputs == 2);
            break;
        }
        case 39:  // aligned, nothing to prepare
            break;
        case P_ADDSLOAD:
            // Only the third input is exempt from alignment; at() throws if the block has fewer
            // than three inputs.
            blkParam.inputFlags.at(2) = 1;
            break;
        case P_COUNTLEADING: {
            const std::string text = valueText(ssGetSFcnParam(S, 10));
            umbrel_log_printf("value is %s\n", text.c_str());
            mCountMode = countingModeOf(ssGetPath(S), text);
            break;
        }
        case P_ADDSLOADVALID:
            // These inputs may be absent, so each index is tested against the port count first.
            for (size_t k : {2u, 4u, 5u})
                if (k < blkParam.inputFlags.size()) blkParam.inputFlags[k] = 1;
            break;
        case P_CORDIC: {
            blkParam.setAllInputFlags();
            bool complexInput = false;
            for (const auto& in : inputs) complexInput = complexInput || in.complexity == 2;
            // One table per output element, doubled when at least one input is complex: a width of
            // 4 then needs 8 cells. A block without outputs gets none.
            const int cells = outputs.empty() ? 0 : outputs[0].vecWidth * (complexInput ? 2 : 1);
            mAngleTables.resize(static_cast<size_t>(cells));
            mAngleTableBuilt.assign(static_cast<size_t>(cells), false);
            break;
        }
        default:
            blkParam.setAllInputFlags();
            break;
    }
}

PWorkLegacy::~PWorkLegacy() = default;

// Must run during construction, before the control block executes its after-compile commands. The
// queued commands hold raw pointers into this work, so the work has to outlive their execution.
void PWorkLegacy::prepareBoundary(SimStruct* S, PBlockPortInfo&) {
    CControl* control = findControlForBlock(S);
    if (!control)
        FENBA_showErrorMessage("BOUNDARY_BLOCK_WITHOUT_CONTROL",
                               {{"block", ssGetPath(S)}, {"primitive", primTypeInfo(primType)->name}});
    if (primType == P_GPIN || primType == P_GPOUT) {
        mBuffer = std::make_unique<PInOutBuffer>();
        control->ExecuteCommandAfterCompile(std::make_unique<InOutBufferSetup>(S, mBuffer.get()));
        return;
    }
    mDossier = std::make_unique<ChannelBlockDossier>(S);
    control->ExecuteCommandAfterCompile(std::make_unique<PacketBeginChecker>(S));
    if (primType == P_CHANNELIN) {
        mBuffer = std::make_unique<PChannelIn>();
        control->ExecuteCommandAfterCompile(std::make_unique<InOutBufferSetup>(S, mBuffer.get()));
        return;
    }
    // The control ports are not data: with a packet-begin signal, 5 outputs leave 2 data ports,
    // without it 3. The dossier must exist before this line.
    const int numCtrlOutputPorts = mDossier->hasPacketBegin() ? 3 : 2;
    if (!(nOutputs > numCtrlOutputPorts))
        umbrel_assert_handler("nOutputs > numCtrlOutputPorts", kSource, __LINE__, __PRETTY_FUNCTION__,
                              "The Channel Out block must have at least one data port.");
    // The factory receives the address of the mChannelOut pointer, not an object, which is why
    // channelOut() is null until the command has run.
    control->ExecuteCommandAfterCompile(
        std::make_unique<ChannelOutFactory>(nOutputs, nOutputs - numCtrlOutputPorts, outputs, S, &mChannelOut));
}

// Returns a reference into mAngleTables, whose outer size is fixed at construction, so it stays
// valid for the life of the work.
const std::vector<simulation::MPZ>& PWorkLegacy::cordicAngleTable(int cell, int stages, int fracBits) {
    std::vector<simulation::MPZ>& table = mAngleTables.at(static_cast<size_t>(cell));
    // The first call for a cell fixes its contents; later calls return the same table whatever
    // stages and fracBits they pass. The at() above has already bounds-checked the index.
    if (mAngleTableBuilt[static_cast<size_t>(cell)]) return table;
    table.resize(static_cast<size_t>(std::max(stages, 0)));
    if (g_debug) mexPrintf("Cordic initialisation stages=%d, fracBits=%d\n", stages, fracBits);
    double x = 1.0;
    // x halves each turn, so entry i holds the angle of 2^-i: with 4 fraction bits the table
    // starts 13, 7.
    for (int i = 0; i < stages; ++i, x /= 2) {
        roundHalfUpScaled(table[static_cast<size_t>(i)], std::atan(x), fracBits);
        if (g_debug) mexPrintf("i=%d: atan=%d\n", i, static_cast<int>(mpz_get_ui(table[static_cast<size_t>(i)].value)));
    }
    mAngleTableBuilt[static_cast<size_t>(cell)] = true;
    return table;
}
