// Primitive blocks and their creation from the table.
#include "sfuncbase/primblock.h"

#include "check.h"
#include "dialogmatrix.h"
#include "sfuncbase/control.h"

#include <unitcore/messages.h>

namespace {

// Turns a row of the primitive table into a finished block: the creator looks up the type by name,
// constructs the block, reads its dialog parameters, then adds its ports. The table entry held by
// the block drives both later steps through two switches, one on the kind of parameters and one on
// the kind of port naming. Parameters must be read first, because adder, mux, selector and channel
// ports depend on values stored by that step. Synthesis settings are the exception, going to the
// parent subsystem instead of the block. The float precision lookup is one pointer shared by all
// blocks, null until it is set.
TPrimBlock::FloatPrecisionLookup gFloatPrecisionLookup = nullptr;

MatrixParam matrixOf(const std::string& path, const std::string& name) {
    return readMatrix(resolveBeyondChar(path, name).get(), path);
}

// An empty value gives -1, which makes addNumbered add no ports. The double is truncated toward
// zero, so 3.7 counts as 3.
int firstAsCount(const MatrixParam& value) { return value.count() > 0 ? static_cast<int>(value.realData()[0]) : -1; }

void readChannelChecks(TPrimBlock& block) {
    const std::string& path = block.getPath();
    const CControl* control = block.getControl();
    // Without a control object the folding check is skipped, so the block's folding parameter is
    // not even read.
    if (control && control->hardwareGeneration() && getBoolParamFromPath(path, "foldingEnabled"))
        FENBA_showErrorMessage("RESSHARE_FOLDER_USED", {{"block_path", path}});
    const bool packetBegin = getBoolParamFromPath(path, "packetBeginPresent");
    if (packetBegin && !getBoolParamFromPath(path, "packetBeginEnabled"))
        FENBA_showErrorMessage("PACKETBEGIN_IN_NONFOLDING_CONTEXT", {{"block", path}});
    // Stored for namePorts, which adds a packet begin port only when this is set.
    block.SetHasPacketBegin(packetBegin);
}

void readSynthSettings(const std::string& path, TSubSystemBlock* parent) {
    SFB_CHECK(parent);
    const int style = getIntParamFromPath(path, "style");
    parent->setSynthesisStyle(style);
    // For any other style the parent's flag is left as it was. The next test reads the flag back
    // from the parent, so the limit and relation are read whenever it is already set there.
    if (style == 2) parent->setLatencyIsUserConstrained(getBoolParamFromPath(path, "constraintInUse"));
    if (parent->isLatencyUserConstrained()) {
        parent->setConstraintLimit(getIntParamFromPath(path, "constraintLimit"));
        parent->setConstraintRelation(getStringParamFromPath(path, "constraintRelation"));
    }
    parent->setBitAccurate(getBoolParamFromPath(path, "bitAccurate"));
}

void readParameters(TPrimBlock& block, TSubSystemBlock* parent) {
    const std::string& path = block.getPath();
    switch (block.info().params) {
        case PrimParams::None:
            break;
        case PrimParams::AdderInputs: {
            // The input count is held twice, in nInputs and in the first element of the value. The
            // two are compared here, while the ports are later made from the value alone.
            const int inputs = getIntParamFromPath(path, "nInputs");
            block.setValue(matrixOf(path, "value"));
            if (firstAsCount(block.getValue()) != inputs)
                FENBA_showErrorMessage("ADDER_INPUTS_MISMATCH", {{"block", path},
                                                                 {"nInputs", std::to_string(inputs)},
                                                                 {"value", getStringParamFromPath(path, "value")}});
            break;
        }
        case PrimParams::MuxInputs:
        case PrimParams::Value:
            block.setValue(matrixOf(path, "value"));
            break;
        case PrimParams::ChannelMatrix:
            readChannelChecks(block);
            // This kind's parameter name has a capital V, unlike the adder's and mux's "value".
            block.setValue(matrixOf(path, "Value"));
            break;
        case PrimParams::Matrix:
            block.setValue(matrixOf(path, "Value"));
            break;
        case PrimParams::SelectorPairs: {
            const int pairs = getIntParamFromPath(path, "value");
            // The upper bound comes from namePorts, which names one port of each pair with a
            // single letter: pair 0 gives 'a' and pair 25 gives 'z'.
            SFB_CHECK(pairs >= 0 && pairs <= 26);
            block.setPairCount(pairs);
            break;
        }
        case PrimParams::CountMode: {
            block.setCountingMode(countingModeOf(path, getStringParamFromPath(path, "value")));
            break;
        }
        case PrimParams::ChannelSelect: {
            std::vector<std::size_t> dims;
            std::vector<double> shifts = getArrayAndDimsParamFromPath(path, "shift_vec", dims);
            block.SetChannelSelectInfo(getIntParamFromPath(path, "value"), std::move(shifts));
            break;
        }
        case PrimParams::FifoSettings: {
            MatrixParam settings = matrixOf(path, "value");
            // A value with fewer than two dimensions counts as having no columns, so it is
            // reported by the check below.
            const std::size_t columns = settings.dims().size() > 1 ? settings.dims()[1] : 0;
            if (columns != 3 && columns != 4)
                FENBA_showErrorMessage("INVALID_NUMBER_OF_FIFO_PARAMETERS", {{"block", path}});
            refuseFifoPreset(path, settings.realData().data(), settings.dims()[0], columns);
            // The move comes last because the preset check reads the same data through a raw
            // pointer.
            block.setValue(std::move(settings));
            break;
        }
        case PrimParams::Polynomial:
            block.setValue(matrixOf(path, "Value"));
            // Used later to split the matrix rows into equal groups: 6 rows with 2 banks make 3
            // rows a bank.
            block.setBankCount(getIntParamFromPath(path, "banks"));
            break;
        case PrimParams::SynthSettings:
            readSynthSettings(path, parent);
            break;
    }
}

void addNumbered(TBlock& block, const char* prefix, int count) {
    // Numbering starts at 0, so a count of 3 with prefix "d" adds d0, d1 and d2. Zero or a
    // negative count adds nothing.
    for (int k = 0; k < count; ++k) block.addInputPort(prefix + std::to_string(k));
}

void namePorts(TPrimBlock& block) {
    switch (block.info().naming) {
        case PrimPortNaming::Unnamed:
            break;
        case PrimPortNaming::Adder:
        case PrimPortNaming::Mux:
            // The select input goes in front of the data inputs: a mux with value 2 gets s, d0, d1
            // and then output q.
            if (block.info().naming == PrimPortNaming::Mux) block.addInputPort("s");
            addNumbered(block, "d", firstAsCount(block.getValue()));
            block.addOutputPort("q");
            break;
        case PrimPortNaming::TwoInputs:
            block.addInputPort("a");
            block.addInputPort("b");
            block.addOutputPort("q");
            break;
        case PrimPortNaming::OneInput:
            block.addInputPort("a");
            block.addOutputPort("q");
            break;
        case PrimPortNaming::Source:
            block.addOutputPort("q");
            break;
        case PrimPortNaming::Channel: {
            // Packet begin is an input on the channel input block and an output on the other
            // channel kind. In both cases it precedes the valid and channel ports.
            const bool in = block.getPrimType() == P_CHANNELIN;
            if (in && block.hasPacketBegin()) block.addInputPort("dsop");
            block.addInputPort("dv");
            block.addInputPort("dc");
            if (!in && block.hasPacketBegin()) block.addOutputPort("qsop");
            block.addOutputPort("qv");
            block.addOutputPort("qc");
            break;
        }
        case PrimPortNaming::Selector:
            block.addInputPort("d");
            // Each pair adds a digit-named port followed by a letter-named one, so two pairs give
            // the inputs d, 0, a, 1, b.
            for (int k = 0; k < block.getPairCount(); ++k) {
                block.addInputPort(std::to_string(k));
                block.addInputPort(std::string(1, static_cast<char>('a' + k)));
            }
            block.addOutputPort("q");
            block.addOutputPort("v");
            break;
        case PrimPortNaming::AddSLoad:
            for (const char* name : {"a", "b", "s", "v"}) block.addInputPort(name);
            block.addOutputPort("q");
            break;
        case PrimPortNaming::AddSLoadValid:
            for (const char* name : {"a", "b", "l", "v", "i", "o"}) block.addInputPort(name);
            block.addOutputPort("q");
            block.addOutputPort("c");
            break;
        case PrimPortNaming::ChannelDemux:
            for (const char* name : {"q", "v", "c"}) block.addInputPort(name);
            break;
    }
}

}  // namespace

int countingModeOf(const std::string& block, const std::string& text) {
    // The order of these texts matters: describePrimitive uses the stored mode as an index into
    // its own table of leading zeros, ones and digits, so both lists must change together.
    return choiceOf(block, "mode", text, {"Count Leading Zeroes", "Count Leading Ones", "Count Leading Digits"});
}

void refuseFifoPreset(const std::string& path, const double* settings, std::size_t rows, std::size_t columns) {
    if (columns < 4 || rows == 0) return;
    // The matrix is stored column by column, so the fourth column starts at 3 * rows: index 3 for
    // one row, index 6 for two. This reads the first row's entry.
    const double preset = settings[3 * rows];
    // Written as a negated comparison so that a NaN preset is reported along with positive ones.
    if (!(preset <= 0))
        FENBA_showErrorMessage("FIFO_PRESET_NOT_SUPPORTED", {{"block", path}, {"value", numberText(preset)}});
}

TPrimBlock::TPrimBlock(std::string name, CControl* control, std::string path, PRIM_TYPE type, std::string typeName,
                       TSubSystemBlock* parent)
    : TBlock(PRIMITIVE, std::move(name), control, std::move(path), parent),
      mType(type),
      mInfo(primTypeInfo(type)),
      mTypeName(std::move(typeName)) {
    // The parameter and port steps both switch on this table entry, so a type without one must
    // stop here.
    SFB_CHECK(mInfo);
}

void TPrimBlock::setFloatPrecisionLookupFunction(FloatPrecisionLookup lookup) { gFloatPrecisionLookup = lookup; }

bool TPrimBlock::lookupFloatPrecision(const std::string& name, int& exponentWidth, int& fractionWidth) {
    // With no function registered the result is false and both widths keep the caller's values.
    return gFloatPrecisionLookup && gFloatPrecisionLookup(name, exponentWidth, fractionWidth);
}

std::unique_ptr<TPrimBlock> TPrimCreator::CreateTPrimBlock(const std::string& baseName, CControl* control,
                                                           const std::string& path, const std::string& primitiveName,
                                                           TSubSystemBlock* parent) {
    const PRIM_TYPE type = LookupBlockType(primitiveName);
    if (type == P_INVALID)
        FENBA_showErrorMessage("UNKNOWN_PRIMITIVE_TYPE", {{"block", path}, {"primitive", primitiveName}});
    auto block = std::make_unique<TPrimBlock>(baseName, control, path, type, primitiveName, parent);
    // Must run before namePorts, which takes port counts and the packet begin flag from what is
    // stored here. The parent may be null except for a kind with synthesis settings, which checks
    // it.
    readParameters(*block, parent);
    namePorts(*block);
    return block;
}
