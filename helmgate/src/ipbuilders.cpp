// The unit models of the block tree after generation: a CSynth model per
// subsystem and the models of the block set's IP blocks, built from their
// dialog parameters and compiled port widths.
#include "check.h"
#include "helmgate/road.h"

#include <sfuncbase/blocks.h>
#include <sfuncbase/control.h>
#include <sfuncbase/modelcache.h>
#include <sfuncbase/params.h>

#include <unitcore/entity.h>
#include <unitcore/helpers.h>
#include <unitcore/ipblockmodels.h>
#include <unitcore/ipmodels.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>
#include <unitcore/modeloptions.h>

#include "mex.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// What a builder is given and how it reports failure. It clears ok, writes message, or both;
// buildModelForBlock supplies a text where ok is false and message is empty, and treats a
// non-empty message as failure even when ok is still true.
struct BuildModelInfo {
    TModelBlock* block;
    SimStruct* S;
    CModelOptions* options;
    std::string name;
    bool ok = true;
    std::string message;

    const std::string& path() const { return block->getPath(); }
    // The index counts from 0 in the block's port order. It is checked because the builders use
    // fixed port numbers, which a block with fewer ports would not have.
    const TPort& in(std::size_t k) const {
        HG_CHECK(k < block->inputs().size(), "input port of the IP block");
        return *block->inputs()[k];
    }
    const TPort& out(std::size_t k) const {
        HG_CHECK(k < block->outputs().size(), "output port of the IP block");
        return *block->outputs()[k];
    }
};

using Builder = std::function<std::unique_ptr<CModel>(BuildModelInfo&)>;

// Mode 1 is readable only, 2 writable only and 3 both. Another value, such as the 4 that buildNCO
// tests for itself, gives 0 from both functions.
int readable(int mode) { return mode == 1 || mode == 3; }
int writable(int mode) { return mode == 2 || mode == 3; }

// Both CIC kinds share the parameters read first; only the interpolating one reads ndecimation.
// The model is returned even when Init fails: ok and message then tell buildModelForBlock to drop
// it.
std::unique_ptr<CModel> buildCIC(BuildModelInfo& info, bool interpolating) {
    const std::string& p = info.path();
    const double inputRate = getDoubleParamFromPath(p, "nInputRate");
    const double rate = getDoubleParamFromPath(p, "nRate");
    const int stages = getIntParamFromPath(p, "nstages");
    const int channels = getIntParamFromPath(p, "nchan");
    const int delay = getIntParamFromPath(p, "ndelay");
    const int inBits = info.in(0).getBitWidth();
    if (interpolating) {
        const int decimation = getIntParamFromPath(p, "ndecimation");
        auto model = std::make_unique<CICIC>(info.options, info.name);
        info.ok = model->Init("device", inputRate, rate, stages, channels, delay, inBits, decimation, info.message);
        return model;
    }
    auto model = std::make_unique<CDCIC>(info.options, info.name);
    info.ok = model->Init("device", inputRate, rate, stages, channels, delay, inBits, info.message);
    return model;
}

// The coefficients as stored integers, with the format that scales them: a stored 5 with 3
// fraction bits stands for 5 / 8 = 0.625. Coefficient j of set i is at values[i * count + j].
struct Coefficients {
    int count = 0;
    int sets = 0;
    int wordLength = 0;
    int fractionLength = 0;
    std::vector<std::int64_t> values;  // set by set
};

// Runs MATLAB's get(value, property). The caller keeps ownership of value, which loses its const
// only because mexCallMATLAB takes non-const arguments; the property string is freed here and the
// result belongs to the returned pointer.
mexhost::ArrayPtr callGet(const mxArray* value, const char* property) {
    mxArray* result = nullptr;
    mxArray* args[] = {const_cast<mxArray*>(value), mxCreateString(property)};
    mexCallMATLAB(1, &result, 2, args, "get");
    mxDestroyArray(args[1]);
    return mexhost::ArrayPtr(result);
}

// Reads the block's coef parameter, one set per row. False means only that there are more than
// maximum coefficients per set; count is already filled in then, since buildFIR prints it, but
// values and the two lengths are not. A stored type other than int8, int16 or int32 goes to the
// error message instead.
bool readFIRCoefficients(const std::string& path, int maximum, Coefficients& c) {
    const mexhost::ArrayPtr value = resolveBeyondChar(path, "coef");
    const mexhost::ArrayPtr stored = callGet(value.get(), "int");
    std::size_t rows = mxGetM(stored.get());
    std::size_t cols = mxGetN(stored.get());
    // A column vector is taken as one set, not as many sets of one coefficient: 5 x 1 becomes 1
    // set of 5. A row vector or a true matrix keeps its shape.
    if (cols == 1 && rows > 1) std::swap(rows, cols);
    c.sets = static_cast<int>(rows);
    c.count = static_cast<int>(cols);
    if (g_debug) mexPrintf("nCoef=%d\n", c.count);
    if (c.count > maximum) return false;
    const mxClassID id = mxGetClassID(stored.get());
    if (id != mxINT8_CLASS && id != mxINT16_CLASS && id != mxINT32_CLASS)
        FENBA_showErrorMessage("COEFFICIENT_TYPE_FAILURE", {{"path", path}, {"category", std::to_string(id)}});
    // This is the row count before the swap, so it differs from rows only where a column was
    // turned. MATLAB stores a matrix column by column: in a 2 x 3 matrix, coefficient 2 of set 1
    // is element 1 + 2 * 2 = 5. In a 5 x 1 column, coefficient 2 is simply element 2.
    const std::size_t storedRows = mxGetM(stored.get());
    c.values.clear();
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < cols; ++j) {
            // A column holds one set: element j of it; otherwise (i, j).
            const std::size_t k = storedRows == rows ? i + j * rows : j;
            std::int64_t v = 0;
            // The data must be read through the pointer type of its class, or the elements would
            // be misaligned; the class check above leaves just these three, and one of them
            // applies.
            if (id == mxINT8_CLASS) v = static_cast<const std::int8_t*>(mxGetData(stored.get()))[k];
            if (id == mxINT16_CLASS) v = static_cast<const std::int16_t*>(mxGetData(stored.get()))[k];
            if (id == mxINT32_CLASS) v = static_cast<const std::int32_t*>(mxGetData(stored.get()))[k];
            c.values.push_back(v);
            if (g_debug) mexPrintf(" %d", static_cast<int>(v));
        }
    if (g_debug) mexPrintf("\n");
    // The lengths are asked of the original value, since the array of stored integers no longer
    // carries its fixed-point format.
    c.wordLength = static_cast<int>(mxGetScalar(callGet(value.get(), "WordLength").get()));
    c.fractionLength = static_cast<int>(mxGetScalar(callGet(value.get(), "FractionLength").get()));
    return true;
}

// Shared by the four FIR kinds; the entries of the builder table pass 1 for a rate change their
// kind does not have. Nothing but the coefficients is read before the limit check, so an oversized
// filter is refused with a message and no model.
std::unique_ptr<CModel> buildFIR(BuildModelInfo& info, int kind, int decimation, int interpolation) {
    const std::string& p = info.path();
    constexpr int kMaximum = 2048;
    Coefficients c;
    if (!readFIRCoefficients(p, kMaximum, c)) {
        char text[512];
        // snprintf cuts the text at 511 characters, so a very long block path can push the numbers
        // out of the message but cannot overrun the buffer.
        std::snprintf(text, sizeof text, "Block '%s': Too many coefficients specified(%d). maximum is %d", p.c_str(),
                      c.count, kMaximum);
        info.message = text;
        info.ok = false;
        return nullptr;
    }
    const int channels = getIntParamFromPath(p, "nchan");
    const int bands = getIntParamFromPath(p, "nband");
    const double inputRate = getDoubleParamFromPath(p, "ninputRate");
    const int address = getIntParamFromPath(p, "addr");
    if (g_debug) mexPrintf("nchan=%d\ninRate=%g\naddr=%d\n", channels, inputRate, address);
    const bool exposed = getStringParamFromPath(p, "exposebus") == "on";
    const int mode = GetRWMode(getStringParamFromPath(p, "rwmode"));
    const std::string symmetry = getStringParamFromPath(p, "symmetry");
    // These defaults stay for every text but the two compared below, and the comparison is case
    // sensitive.
    int size = 1;
    int type = CFIRBase::NONE;
    if (symmetry == "Symmetrical") {
        size = 2;
        type = CFIRBase::SYMMETRIC;
    } else if (symmetry == "Anti-Symmetrical") {
        size = 2;
        type = CFIRBase::ANTISYMMETRIC;
    }
    // The constructor takes interpolation before decimation, the reverse of this function's own
    // parameters. Both are ints, so the compiler would not notice a swap.
    return std::make_unique<CFIRBase>(
        info.options, info.name, kind, channels, inputRate, c.count, interpolation, decimation, size, type, bands,
        c.sets, info.in(0).getBitWidth(), info.in(0).getFractionLength(), c.wordLength, c.fractionLength, address,
        readable(mode), writable(mode), exposed, info.options->getBusName(), c.values.data());
}

// Turns a dialog text into an enumerator by its place in names, ignoring case. The tables must
// therefore follow the enumerator values 0, 1, 2: with the rounding table below, "biased" gives 1.
// A text that matches none fails the check, which reports condition.
template <class Mode>
Mode modeOf(const std::string& text, const char* const (&names)[3], const char* condition) {
    for (int k = 0; k < 3; ++k)
        if (caseInsensitiveEquals(names[k], text)) return static_cast<Mode>(k);
    HG_CHECK(false, condition);
    return static_cast<Mode>(2);
}

std::unique_ptr<CModel> buildScale(BuildModelInfo& info) {
    const std::string& p = info.path();
    static const char* const rounding[] = {"Truncate", "Biased", "Unbiased"};
    static const char* const saturation[] = {"None", "Asymmetric", "Symmetric"};
    const auto rnd = modeOf<CScaleBlock::RNDMODE>(getStringParamFromPath(p, "rndmethod"), rounding,
                                                  "caseInsensitiveEquals(\"Unbiased\", scale)");
    const auto sat = modeOf<CScaleBlock::SATMODE>(getStringParamFromPath(p, "satmethod"), saturation,
                                                  "caseInsensitiveEquals(\"Symmetric\", sat)");
    std::vector<std::size_t> dims;
    const std::vector<double> values = getArrayAndDimsParamFromPath(p, "shift_vec", dims);
    // The dialog gives doubles; the conversion to int drops any fraction toward zero, so 2.7
    // becomes 2. The number of shifts is the number of elements, whatever the shape of the array.
    std::vector<int> shifts(values.begin(), values.end());
    auto model = std::make_unique<CScaleBlock>(info.options, info.name, info.in(0).getWidth(), 2,
                                               info.in(0).getBitWidth(), info.out(0).getBitWidth(),
                                               info.in(0).getFractionLength(), info.out(0).getFractionLength(), rnd,
                                               sat, static_cast<int>(shifts.size()), shifts.data());
    model->setBitAccurate(getBoolParamFromPath(p, "wideSimulation"));
    return model;
}

std::unique_ptr<CModel> buildMixer(BuildModelInfo& info) {
    // The model is given one wire count for sine and cosine, that of port 3, so port 4 has to
    // agree.
    HG_CHECK(info.in(3).getWidth() == info.in(4).getWidth(), "sinWires == cosWires");
    return std::make_unique<CMixer>(info.options, info.name, info.in(0).getWidth(), info.in(3).getWidth(),
                                    info.in(0).getBitWidth(), info.in(3).getBitWidth(), info.out(0).getBitWidth());
}

std::unique_ptr<CModel> buildComplexMixer(BuildModelInfo& info) {
    HG_CHECK(info.in(0).getBitWidth() == info.in(1).getBitWidth(), "dataIBitWidth == dataQBitWidth");
    HG_CHECK(info.in(0).getWidth() == info.in(1).getWidth(), "inIWires == inQWires");
    HG_CHECK(info.in(4).getWidth() == info.in(5).getWidth(), "sinWires == cosWires");
    return std::make_unique<CMixerComplex>(info.options, info.name, info.in(0).getWidth(), info.in(4).getWidth(),
                                           info.in(0).getBitWidth(), info.in(4).getBitWidth(),
                                           info.out(0).getBitWidth());
}

std::unique_ptr<CModel> buildChannelViewer(BuildModelInfo& info) {
    const std::string& p = info.path();
    const bool outsValid = getBoolParamFromPath(p, "outsvalid");
    const int channels = getIntParamFromPath(p, "nchans");
    std::vector<std::size_t> dims;
    const std::vector<double> values = getArrayAndDimsParamFromPath(p, "chan_vector", dims);
    // The length of chan_vector sets how many channels are viewed, separately from nchans; its
    // doubles are cut to integers as in buildScale.
    std::vector<int> viewed(values.begin(), values.end());
    return std::make_unique<CChanView>(info.options, info.name, info.in(0).getBitWidth(), info.in(0).isSigned(),
                                       info.in(0).getWidth(), channels, static_cast<int>(viewed.size()), viewed.data(),
                                       outsValid);
}

std::unique_ptr<CModel> buildNCO(BuildModelInfo& info) {
    const std::string& p = info.path();
    const int tableSize = getIntParamFromPath(p, "tableSize");
    const int accumBits = getIntParamFromPath(p, "accumBitWidth");
    std::vector<std::size_t> dims;
    const std::vector<double> phases = getArrayAndDimsParamFromPath(p, "phaseIncrAndInv", dims);
    // The phase matrix has one column per channel: 2 x 4 gives 2 rows and 4 channels, with the
    // values of channel c starting at element 2 * c. Without dimensions the result is 0 rows and 1
    // channel.
    const int rows = dims.empty() ? 0 : static_cast<int>(dims[0]);
    const int channels = dims.size() > 1 ? static_cast<int>(dims[1]) : 1;
    if (g_debug) mexPrintf("nChan=%d\n", channels);
    const bool exposed = getStringParamFromPath(p, "exposebus") == "on";
    const int mode = GetRWMode(getStringParamFromPath(p, "rwmode"));
    std::vector<std::size_t> baseDims;
    const std::vector<double> base = getArrayAndDimsParamFromPath(p, "phaseIncrAndInvMap", baseDims);
    // The base address must be exactly 1 x 1, which also makes the read of base[0] below valid.
    if (baseDims.size() != 2 || baseDims[0] != 1 || baseDims[1] != 1 || base.size() != 1) {
        umbrel_error_printf(
            "Incorrect Parameters for %s. Use of the Base Address parameter with non-scalar values is no longer "
            "allowed.",
            p.c_str());
        return nullptr;
    }
    // Mode 4 travels as a flag of its own; readable gives 0 for it.
    return std::make_unique<CNCO>(info.options, info.name, channels, rows, info.out(0).getWidth(), accumBits, tableSize,
                                  info.out(0).getBitWidth(), readable(mode), phases.data(), exposed, mode == 4,
                                  static_cast<std::int64_t>(base[0]), "bus");
}

// For block types that are known but not supported. It has no return statement, so it relies on
// FENBA_showErrorMessage never coming back.
std::unique_ptr<CModel> refuse(const char* key) { FENBA_showErrorMessage(key); }

// The keys are compared exactly with the block's type name, so their spacing matters:
// "DecimatingCIC" has no space while "Interpolating CIC" has one. The table is built once, at the
// first call.
const std::map<std::string, Builder>& builders() {
    static const std::map<std::string, Builder> table{
        {"DecimatingCIC", [](BuildModelInfo& i) { return buildCIC(i, false); }},
        {"Interpolating CIC", [](BuildModelInfo& i) { return buildCIC(i, true); }},
        {"Single Rate FIR", [](BuildModelInfo& i) { return buildFIR(i, CFIRBase::SINGLE_RATE, 1, 1); }},
        {"Decimating FIR",
         [](BuildModelInfo& i) {
             const int decimation = getIntParamFromPath(i.path(), "decim");
             if (g_debug) mexPrintf("decim=%d\n", decimation);
             return buildFIR(i, CFIRBase::DECIMATING, decimation, 1);
         }},
        {"Interpolating FIR",
         [](BuildModelInfo& i) {
             const int interpolation = getIntParamFromPath(i.path(), "interp");
             if (g_debug) mexPrintf("interp=%d\n", interpolation);
             return buildFIR(i, CFIRBase::INTERPOLATING, 1, interpolation);
         }},
        {"Fractional FIR",
         [](BuildModelInfo& i) {
             // Both rates are read here, and buildFIR takes decimation first although the debug
             // line prints interpolation first.
             const int decimation = getIntParamFromPath(i.path(), "decim");
             const int interpolation = getIntParamFromPath(i.path(), "interp");
             if (g_debug) mexPrintf("interp/decim=%d/%d\n", interpolation, decimation);
             return buildFIR(i, CFIRBase::FRACTIONAL, decimation, interpolation);
         }},
        {"Scale", buildScale},
        {"Mixer", buildMixer},
        {"ComplexMixer", buildComplexMixer},
        {"NCO", buildNCO},
        {"Channel Viewer", buildChannelViewer},
        {"Reciprocal", [](BuildModelInfo&) { return refuse("RECIPROCAL_BLOCK_NOT_SUPPORTED"); }},
        {"Divide", [](BuildModelInfo&) { return refuse("DIVIDE_BLOCK_NOT_SUPPORTED"); }},
    };
    return table;
}

// The error status of the IP path: a text that outlives the callback, the
// last failing block's.
void setBuildError(SimStruct* S, const std::string& message) {
    static std::string text;
    text = message;
    ssSetErrorStatus(S, text.c_str());
}

// Moves the ownership of a generated model out of the map. The raw pointer stays valid, as the
// object itself does not move. Null means that the map does not hold the model, either because it
// never did or because it was taken before.
std::unique_ptr<CModel> takeGenerated(GeneratedModels& generated, CModel* model) {
    auto it = generated.find(model);
    if (it == generated.end()) return nullptr;
    std::unique_ptr<CModel> owned = std::move(it->second);
    generated.erase(it);
    return owned;
}

// Where a model ends: its Simulink path, flat files for a new one, and the
// cache under the block path (deleting an earlier, different model there).
void registerModel(BuildContext& build, TBlock& block, CModel* model, std::unique_ptr<CModel> owned, bool created) {
    model->SetSimulinkPath(block.getPath());
    // The control may be absent: the subsystem path of buildModelForBlock comes here without
    // having looked for one. The top-level name is then left as it is.
    CControl* control = findControlForBlock(build.S);
    if (created) {
        if (CModelOptions* options = model->getOptions()) {
            options->setCreateFlatFileStructure(true);
            if (control && control->getTopBlock()) options->setTopLevelName(control->getTopBlock()->get_name());
        }
    }
    CModelCache* cache = CModelCache::find(build.S);
    // Without ownership there is nothing to give to the cache; the Simulink path set above still
    // holds.
    if (!owned || !cache) return;
    if (cache->lookup(block.getPath()) != model) cache->add(block.getPath(), std::move(owned));
}

}  // namespace

// The library is found from the S-function name in the block's FunctionName parameter, and the
// help file from the library's own path with "_help.html" appended. SetLibrary must therefore come
// first. When no help file is found, the model's help path is not touched.
void setLibraryAndHelpPath(CModel& model, const std::string& path) {
    const std::string function = getStringParamFromPath(path, "FunctionName");
    model.SetLibrary(findInstall(function));
    const std::string help = findInstall(model.getLibrary() + "_help.html");
    if (!help.empty()) model.SetHelpPath(help);
}

// Gives one block of the tree its model; data is the BuildContext. A subsystem keeps the model
// that generation made or gets a new CSynth, while an IP block keeps its model or gets one from
// the builder table. Either way registerModel finishes the work, and the block itself holds only a
// raw pointer. Ignored blocks and blocks of other kinds are left alone.
void buildModelForBlock(TBlock* block, void* data) {
    auto& build = *static_cast<BuildContext*>(data);
    if (auto* subsystem = dynamic_cast<TSubSystemBlock*>(block)) {
        if (subsystem->isIgnored()) return;
        if (CModel* generated = subsystem->getModel()) {
            // Passing false for created leaves the options of a generated model as generation set
            // them.
            registerModel(build, *subsystem, generated, takeGenerated(*build.generated, generated), false);
            return;
        }
        auto model = std::make_unique<CSynth>(subsystem->FindModelOptions(), SanitiseName(subsystem->getPath(), true));
        model->setSynthesisStyle(subsystem->getSynthesisStyle());
        model->setBitAccurate(subsystem->isBitAccurate());
        subsystem->setModel(model.get());
        // The pointer is taken before the move: arguments are evaluated in no fixed order, so
        // model.get() inside the call could already give null.
        CModel* raw = model.get();
        registerModel(build, *subsystem, raw, std::move(model), true);
        return;
    }
    auto* ip = dynamic_cast<TModelBlock*>(block);
    if (!ip || ip->isIgnored()) return;
    BuildModelInfo info{ip, build.S, ip->FindModelOptions(), SanitiseName(ip->getPath(), true), true, ""};
    std::unique_ptr<CModel> owned;
    CModel* model = nullptr;
    bool created = false;
    // The first test that fails decides the message. The control and Signals block are required
    // even of a block that already has a model.
    if (!findControlForBlock(build.S)) {
        info.message = "Block '" + ip->getPath() + "': No control block found\n";
    } else if (!ip->FindTSignalsBlock()) {
        info.message = "Block '" + ip->getPath() + "' has no enclosing Signals Block - add one\n";
    } else if (ip->getModel()) {
        // A model from generation is taken over as it is; created stays false, which skips the
        // build steps below.
        model = ip->getModel();
        owned = takeGenerated(*build.generated, model);
    } else {
        auto it = builders().find(ip->getTypeName());
        if (it != builders().end()) {
            owned = it->second(info);
            model = owned.get();
            created = true;
        }
        // Catches a block type without an entry in the table as well as a builder that returned
        // null without giving a reason.
        if (info.ok && !model && info.message.empty())
            info.message = "Failed to allocate memory for " + ip->getTypeName() + ", unable to build";
    }
    if (!info.ok && info.message.empty()) info.message = "Failed to build " + ip->getTypeName();
    // Leaving here destroys a model that a builder returned along with its failure. The block has
    // not been given the pointer yet, so none is left behind in it.
    if (!info.message.empty()) {
        setBuildError(build.S, info.message);
        return;
    }
    if (!model) return;
    setLibraryAndHelpPath(*model, ip->getPath());
    model->EnableGeneration(3);
    // The block needs its model before the three build steps, which are called on the block and
    // take no model argument.
    ip->setModel(model);
    if (created) {
        ip->PreBuild();
        ip->Build();
        ip->PostBuild();
    }
    registerModel(build, *ip, model, std::move(owned), created);
}
