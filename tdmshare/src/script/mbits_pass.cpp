// The script of a design: its run, its models and their blocks.
#include <fileout/fileout.h>
#include <fileout/outputfolder.h>
#include <fileout/replacement.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/typeinferdebug.h>
#include <fsdk/types.h>
#include <tdmshare/common/names.h>
#include <tdmshare/script/mbits_pass.h>
#include <unitcore/features.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <list>

#include "common/check.h"
#include "common/folder_support.h"
#include "common/output_file.h"

namespace folder {

using fsdk::Block;
using fsdk::Model;

namespace {

// Writes a MATLAB script that rebuilds the chosen models block by block, with optional type
// information. The text gathers in memory and goes to disk only at the end of apply. performPass
// checks the target path, picks the models and runs writeTarget once per instance; generateModel
// orders the blocks so that drivers precede readers, and declareBlock writes each one, calling
// generateModel again for nested models. The expression for each finished wire is kept in
// mbitsWireMapping, where later blocks look up their inputs, and the reference chain in mState
// says in which instance types are read.
const char* const kSourceFile = "tdmshare/mbits_pass";

// Names a model variable may not take: keywords, and the names the script
// and the package it calls use.
const std::set<std::string>& reservedNames() {
    static const std::set<std::string> names = {
        // Keywords of MATLAB and of Octave.
        "break", "case", "catch", "classdef", "continue", "else", "elseif", "end", "for", "function", "global", "if",
        "otherwise", "parfor", "persistent", "return", "spmd", "switch", "try", "while", "do", "until",
        "unwind_protect", "unwind_protect_cleanup", "end_try_catch", "end_unwind_protect", "endfor", "endfunction",
        "endif", "endparfor", "endswitch", "endwhile", "endclassdef", "endenumeration", "endevents", "endmethods",
        "endproperties", "methods", "properties", "events", "enumeration",
        // The script's own variables and what it calls.
        "layout", "control", "tb", "blockTypeInfoMappingList", "blockTypeInfoMappingListElement",
        "blockTypeInfoMapping", "chanInOutVectorWidthMap", "blockLatencyMapping", "MGen", "Block", "Control",
        "GridLayoutManager", "Folder", "containers", "aReinterpretCast", "aSFrom", "aSGoto", "createVectorType", "Type",
        "Boolean", "Single", "Double", "zeros", "ones", "import", "clear"};
    return names;
}

// The form of the block and loop-break variables: nM<k>_..., from_...
bool blockVariableForm(const std::string& name) {
    if (name.compare(0, 5, "from_") == 0) return true;
    if (name.compare(0, 2, "nM") != 0) return false;
    size_t k = 2;
    while (k < name.size() && name[k] >= '0' && name[k] <= '9') ++k;
    // Digits and a following underscore are both required: nM7_x has the form, while nM_x and nM7
    // do not.
    return k > 2 && k < name.size() && name[k] == '_';
}

// A missing value, one that is not a string, and an empty string all come back as empty.
std::string text(const fsdk::ValueRefBase<const fsdk::Value>& value) {
    const auto string = fsdk::valueAs<const fsdk::StringValue>(value);
    return string.valid() ? string->getString() : std::string();
}

// Whether the path lies in the directory, both made absolute and free of
// symbolic links, "." and "..".
bool within(const std::filesystem::path& path, const std::filesystem::path& directory) {
    // The weak form is needed because the script, and perhaps its folder, need not exist yet.
    const std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(path));
    const std::filesystem::path base = std::filesystem::weakly_canonical(std::filesystem::absolute(directory));
    auto b = base.begin(), f = full.begin();
    // Compared component by component, so /out2/a does not pass as lying in /out, as a plain
    // string prefix would. A trailing slash on the directory yields an empty last component, which
    // ends the loop.
    for (; b != base.end() && !b->empty(); ++b, ++f)
        if (f == full.end() || *f != *b) return false;
    // Something must remain after the directory: the directory itself is not a valid file in it.
    return f != full.end();
}

}  // namespace

const std::string MbitsPass::sName("MbitsPass");

fsdk::Pass* MbitsPass::create() { return new MbitsPass; }

MbitsPass::MbitsPass()
    : mDefaultPortOrdering(new fsdk::DefaultPortOrderingHandler),
      mState(new GenerationState),
      mFormatManagers(new MbitsFormatManagerRegistry) {
    buildTables();
}

MbitsPass::~MbitsPass() = default;

void MbitsPass::declare(fsdk::PassDeclarations& declarations) { declarations.requirePass(fsdk::GlobalTypePass::sName); }

void MbitsPass::apply(fsdk::PassContext& context) {
    try {
        performPass(context);
    } catch (const MBitsPassFailedException& e) {
        if (e.hasParameters) FENBA_showErrorMessage(e.key, e.parameters);
        FENBA_showErrorMessage(e.key);
    }
    // One of the run's files: moved in with the others, never cut in place.
    if (mScriptPath.empty()) return;
    if (const fileout::Failure failure = fileout::replaceInScope(mScriptPath, mScript.str()))
        FENBA_showErrorMessage("FILE_NOT_WRITTEN", {{"file", mScriptPath}, {"reason", *failure}});
}

void MbitsPass::line(const std::string& text) { mScript << text << std::endl; }

// Tries the plain name, then numbered ones: layout is reserved and becomes layout_1, and a second
// model called filter becomes filter_1. Names in the block or loop-break form are refused because
// those variables are written without being claimed here.
std::string MbitsPass::claimVariable(const std::string& name) {
    std::string variable = name;
    for (int count = 1;
         reservedNames().count(variable) || blockVariableForm(variable) || mClaimedVariables.count(variable); ++count)
        variable = name + "_" + std::to_string(count);
    mClaimedVariables.insert(variable);
    return variable;
}

void MbitsPass::performPass(fsdk::PassContext& context) {
    *mState = GenerationState();
    mClaimedVariables.clear();
    // Forgets the path of an earlier run; otherwise a failure before the new path is checked would
    // still replace the earlier file.
    mScriptPath.clear();
    mScript.str("");
    // str("") drops the text but not the stream's error flags, which need this call.
    mScript.clear();
    fsdk::Design& design = context.getDesign();
    fsdk::Context* ctx = design.getContext();
    const auto fileName = fsdk::valueAs<const fsdk::StringValue>(design.getParam(A_MBITS_PASS_FILENAME_OUT.get(ctx)));
    const bool performGeneration = support::isTrue(design, A_MBITS_PASS_PERFORM_GENERATION);
    if (!fileName.valid()) throw MBitsPassFailedException{"MBITS_NO_FILENAME", {}, false};

    // The script and its side files stay in the output directory.
    const std::string outputPath = text(design.getParam(fsdk::A_GENERATE_OUTPUT_PATH.get(ctx)));
    // An empty output path means the current directory.
    mOutputDirectory = outputPath.empty() ? "." : outputPath;
    std::filesystem::path script(fileName->getString());
    // Relative names count from the output directory, so with out as the directory gen/a.m becomes
    // out/gen/a.m. An absolute name is kept, but has to pass the same check below, as does one
    // that climbs out through "..".
    if (script.is_relative()) script = std::filesystem::path(mOutputDirectory) / script;
    if (!within(script, mOutputDirectory))
        throw MBitsPassFailedException{"MBITS_FILENAME_OUTSIDE_OUTPUT_DIRECTORY",
                                       {{"file", fileName->getString()}, {"directory", mOutputDirectory}},
                                       true};
    // Known to be writable before the work; written at the end.
    if (fileout::OutputFolder(script.parent_path().string()).probe())
        throw MBitsPassFailedException{
            "FILE_NOT_OPENED", {{"file", script.string()}, {"reason", "it cannot be written"}}, true};
    // Set only after both checks; from here on apply has a file to write.
    mScriptPath = script.string();

    mState->globalTypePass = &support::typePass(context);
    // The list and the last two maps collect over the whole script, whereas writeTarget replaces
    // layout, control and tb for each test bench.
    for (const char* header : {"import MGen.*;", "layout = GridLayoutManager('right');", "control = Control();",
                               "tb = Block([], 'testBench');", "blockTypeInfoMappingList = Folder.List();",
                               "chanInOutVectorWidthMap = [];", "blockLatencyMapping = [];"})
        line(header);

    std::vector<const Model*> roots, targets;
    for (const Model& model : design)
        if (support::hasValue(model, fsdk::A_SYNTH_OUTPUT_MODE, fsdk::A_SYNTH_OUTPUT_HDL_ROOT)) roots.push_back(&model);
    // Global scope writes the HDL roots themselves; otherwise the models flagged for generation
    // are written, wherever they sit below a root.
    if (support::hasValue(design, A_MBITS_PASS_MBITS_GENERATION_SCOPE, A_MBITS_PERFORM_GLOBALLY)) {
        targets = roots;
    } else {
        for (const Model& model : design)
            if (support::isTrue(model, A_MBITS_PASS_GENERATE_FOR_MODEL)) targets.push_back(&model);
    }

    for (const Model* model : targets) {
        std::vector<fsdk::RefChain> refChains;
        for (const Model* root : roots) {
            // A root asked for itself yields one empty chain. A model used twice below a root
            // yields two chains and thus two test benches, named for example filter and filter_1.
            const std::vector<fsdk::RefChain> chains = getAllRefChainsToModel(root, model, {});
            refChains.insert(refChains.end(), chains.begin(), chains.end());
        }
        // Types are read in an instance below an HDL root.
        if (refChains.empty())
            throw MBitsPassFailedException{
                "MBITS_PASS_MODEL_OUTSIDE_HDL_ROOTS", {{"model", model->getName()->toString()}}, true};
        // Each instance, typed as it is, is a test bench of its own.
        for (const fsdk::RefChain& chain : refChains) writeTarget(*model, chain, performGeneration);
    }

    // A listing for the console; nothing of it enters the script.
    for (const Model& model : design) {
        std::cout << "Model: " << getIdentifierForMatlab(model.getName()) << std::endl;
        for (const Block& block : model)
            std::cout << "\tBlock: " << getIdentifierForMatlab(block.getName()) << std::endl;
    }
}

// Writes one test bench for the model as seen through the given chain. declareBlock extends this
// chain for nested models and shortens it again, so it must be set before any block is written.
void MbitsPass::writeTarget(const Model& model, const fsdk::RefChain& chain, bool performGeneration) {
    mState->refChain = chain;
    mGenerateTypeMapping = support::isTrue(model, A_MBITS_PASS_GENERATE_TYPE_MAPPING);
    const std::string name = claimVariable(getIdentifierForMatlab(model.getName()));
    for (const char* reset : {"clear layout;", "clear control;", "clear tb;", "layout = GridLayoutManager('right');",
                              "control = Control();"})
        line(reset);
    line("tb = Block([], '" + name + "_testBench');");
    if (mGenerateTypeMapping) line("blockTypeInfoMapping = [];");
    // The type map is new for each target, so its first entry has to create it again. The flags of
    // the latency and vector width maps are left alone, as those maps go on across targets.
    mState->typeInfoMapStarted = false;

    // Remains null for a model without an input block, which then gets no input variables.
    const Block* input = nullptr;
    for (const Block& block : model)
        if (support::isOfType(block, fsdk::A_INPUT_BLOCK)) input = &block;
    std::vector<std::string> inputNames;
    for (size_t i = 0; input && i < input->size(); ++i) {
        // One variable per wire of the input block, starting at filterInput_0. declareBlock later
        // pairs them by index with the block's wires.
        inputNames.push_back(claimVariable(name + "Input_" + std::to_string(i)));
        line(inputNames.back() + " = [];");
    }
    // emplace keeps an existing entry, so a model written for several instances stays listed under
    // its first name.
    mModelNames.emplace(&model, name);
    generateModel(&model, name, "tb", inputNames);
    line("layout.ReLayout(tb);");
    if (performGeneration) {
        line("tb.GenerateTop(control);");
        line("tb.AddStandardBlocks();");
    }
    // Appended after the blocks are written, when the mapping for this target is complete.
    if (mGenerateTypeMapping) {
        line("blockTypeInfoMappingListElement.mapping = blockTypeInfoMapping;");
        line("blockTypeInfoMappingListElement.modelName = '" + name + "';");
        line("blockTypeInfoMappingList.insert(blockTypeInfoMappingListElement);");
    }
}

// Walks the model blocks depth first and returns the path of references to each instance of the
// target. If the root holds block a, and a's model holds block b that refers to the target, the
// chain is a, b.
std::vector<fsdk::RefChain> MbitsPass::getAllRefChainsToModel(const Model* from, const Model* target,
                                                              fsdk::RefChain chain) const {
    // The root is its own target: there is one instance, reached by the chain as given.
    if (from == target) return {chain};
    std::vector<fsdk::RefChain> chains;
    for (const Block& block : *from) {
        if (!support::isOfType(block, fsdk::A_MODEL_BLOCK)) continue;
        const Model* sub = fsdk::nodeValueToNode<Model>(block.getParam(fsdk::A_MODEL_NODE.get(block.getContext())));
        // A reference that leads to no model is passed over.
        if (!sub) continue;
        chain.push_back(&block);
        if (sub == target) {
            chains.push_back(chain);
        } else {
            const std::vector<fsdk::RefChain> below = getAllRefChainsToModel(sub, target, chain);
            chains.insert(chains.end(), below.begin(), below.end());
        }
        // Undoes the push, so that the next sibling starts from the same prefix.
        chain.pop_back();
    }
    return chains;
}

std::string MbitsPass::getMbitsRootModelNames(const Model* model) const {
    auto name = mModelNames.find(model);
    // Models that were not written as a target give an empty name.
    return name == mModelNames.end() ? std::string() : name->second;
}

// Port and wire numbers mean something only under this ordering. Type lines, arguments and output
// names all go through it, which keeps index i on the same port throughout.
const fsdk::PortOrderingHandler& MbitsPass::portOrdering(const Block& block) const {
    const auto* own = block.getClass()->lookupHandler<fsdk::PortOrderingHandler>();
    return own ? *own : *mDefaultPortOrdering;
}

void MbitsPass::declareFrom(const Model*, const std::string& label) {
    // Gives readers in a feedback loop a variable to use before the block that drives it exists.
    // The label ties it to the matching aSGoto in the same instance.
    line("from_" + label + " = aSFrom(" + mInstanceVariables.back() + ", '" + label + "');");
}

void MbitsPass::declareGoto(const Model*, const std::string& source, const std::string& label) {
    // Closes the loop: written once the driving expression is known, with the label its
    // declareFrom used.
    line("aSGoto(" + mInstanceVariables.back() + ", '" + label + "', " + source + ");");
}

// Writes one instance of the model as a Block variable with its contents. Each block comes after
// the blocks that drive it, found by a depth-first search with an explicit stack; where drivers
// form a loop, one connection is replaced by a label.
void MbitsPass::generateModel(const Model* model, const std::string& variable, const std::string& parent,
                              std::vector<std::string>& inputNames) {
    // The last entry names the instance being written, and nested calls stack theirs on top; the
    // pop at the end returns to the enclosing one.
    mInstanceVariables.push_back(variable);
    line(variable + " = Block(" + parent + ", '" + variable + "');");
    // Labels of an instance written before are that instance's: this one
    // breaks its loops with labels of its own.
    for (const Block& block : *model) {
        for (const fsdk::Port& port : block.ports()) mState->loopBreakPortLabels.erase(&port);
        for (const fsdk::Wire& wire : block) mState->loopBreakWireLabels.erase(&wire);
    }
    std::set<const Block*> declared;
    for (const Block& outer : *model) {
        if (declared.count(&outer)) continue;
        // The front of the list is the block being worked on; those behind it wait for it or were
        // queued beside it.
        std::list<const Block*> pending{&outer};
        std::set<const Block*> onPath{&outer};
        while (!pending.empty()) {
            const Block* block = pending.front();
            // Several readers may queue the same driver, so a block can come up again after it has
            // been written.
            if (declared.count(block)) {
                pending.pop_front();
                continue;
            }
            bool ready = true;
            const Block* last = nullptr;
            for (const fsdk::Port& port : block->ports()) {
                // A labelled port reads its from_ variable and no longer has to wait for its
                // driver.
                if (mState->loopBreakPortLabels.count(&port)) continue;
                const fsdk::Wire& wire = port.getWire();
                const Block* driver = &wire.getBlock();
                if (declared.count(driver)) continue;
                pending.push_front(driver);
                ready = false;
                // The driver pushed last lies at the front and is visited next, so it is the one
                // added to the path below.
                last = driver;
                if (!onPath.count(driver)) continue;
                // The driver is on the path to here: a feedback loop through the wire.
                auto label = mState->loopBreakWireLabels.find(&wire);
                // The label belongs to the wire, so further ports on the same wire reuse the one
                // from_ variable instead of declaring another.
                if (label == mState->loopBreakWireLabels.end()) {
                    const std::string name = "loopBreakLabel_" + std::to_string(++mState->loopBreakCount);
                    label = mState->loopBreakWireLabels.emplace(&wire, name).first;
                    declareFrom(model, name);
                }
                // Take x and y feeding each other. The search goes from x to y and finds x on the
                // path, so y's port gets loopBreakLabel_1. After the restart y is written with
                // from_loopBreakLabel_1, then x, whose expression is sent to that label by aSGoto.
                mState->loopBreakPortLabels[&port] = label->second;
                // The search starts afresh from the outer block, since the path just followed no
                // longer holds. Each restart has labelled one more port, and labelled ports are
                // skipped, so restarts cannot go on without end.
                onPath = {&outer};
                pending = {&outer};
            }
            if (!ready) {
                // Blocks already written stay in the set; that does no harm, because the declared
                // test comes before the path test.
                onPath.insert(last);
                continue;
            }
            declareBlock(block, model, parent, inputNames);
            pending.pop_front();
            declared.insert(block);
        }
    }
    mInstanceVariables.pop_back();
}

// Writes the statements for one block and records the expression of each output wire. The drivers
// of its ports must have been written or be replaced by labels, which generateModel sees to.
void MbitsPass::declareBlock(const Block* block, const Model*, const std::string&,
                             std::vector<std::string>& inputNames) {
    fsdk::Context* ctx = block->getContext();
    const fsdk::ValueRefBase<const fsdk::Value> type = block->getParam(fsdk::A_BLOCK_TYPE.get(ctx));
    const std::string blockType = text(type);
    const bool isPort = blockType == fsdk::A_INPUT_BLOCK.getString() || blockType == fsdk::A_OUTPUT_BLOCK.getString();
    const fsdk::PortOrderingHandler& ordering = portOrdering(*block);
    const int nOut = static_cast<int>(block->size());
    const std::string model = mInstanceVariables.back();

    if (blockType == fsdk::A_UNSUPPORTED_BLOCK.getString())
        throw MBitsPassFailedException{"MBITS_PASS_UNSUPPORTED_BLOCK_IN_FSDK", {}, false};
    auto constructor = mConstructorMapping.find(blockType);
    if (constructor == mConstructorMapping.end()) {
        // Type pins have no constructor and produce no statement; any other type without one stops
        // the run.
        if (blockType != fsdk::A_TYPE_PIN_BLOCK.getString())
            throw MBitsPassFailedException{"MBITS_PASS_UNSUPPORTED_BLOCK_IN_MBITS", {{"Block_type", blockType}}, true};
        // A type pin passes its input's expression on.
        if (nOut > 0 && block->port_size() > 0)
            mbitsWireMapping[&*block->begin()] = mbitsWireMapping[&block->port_begin()->getWire()];
        return;
    }

    // Process-wide: block variables stay distinct over every script written.
    static int blockCounter = 1;
    std::string variable =
        "nM" + std::to_string(blockCounter++) + "_" + getNameForMatlab(getIdentifierForMatlab(block->getName()));
    std::string call = constructor->second;
    if (blockType == fsdk::A_CAST_BLOCK.getString() &&
        support::hasValue(*block, fsdk::A_CAST_MODE, fsdk::A_CAST_MODE_REINTERP))
        call = "aReinterpretCast";

    // Model inputs and outputs are left out of the type information.
    const bool typeLines = mGenerateTypeMapping && !isPort;
    if (typeLines) {
        line(variable + "_inTypesCellArr = {};");
        line(variable + "_outTypesCellArr = {};");
    }
    std::vector<std::string> inputs;
    for (int i = 0; i < static_cast<int>(block->port_size()); ++i) {
        const fsdk::Port& port = ordering.getInputPortByNumber(*block, i);
        if (typeLines) {
            const std::string typeInfo = getTypeInfoString(*block, true, i);
            line(variable + "_inType" + std::to_string(i) + " = " + typeInfo + ";");
            line(variable + "_inTypesCellArr{end+1} = " + variable + "_inType" + std::to_string(i) + ";");
        }
        // Tested before the wire lookup: the driver of a labelled port may not be written yet and
        // would then have no expression.
        auto label = mState->loopBreakPortLabels.find(&port);
        if (label != mState->loopBreakPortLabels.end()) {
            inputs.push_back("from_" + label->second);
            continue;
        }
        const fsdk::Wire* drivingWire = &port.getWire();
        auto expression = mbitsWireMapping.find(drivingWire);
        // Holds because of the order generateModel keeps; a failure here means a driver was
        // skipped.
        TDMSHARE_REQUIRE(mbitsWireMapping.find(drivingWire) != mbitsWireMapping.end(),
                         "mbitsWireMapping.find(drivingWire) != mbitsWireMapping.end()");
        inputs.push_back(expression->second);
    }

    std::vector<std::string> arguments;
    // Turns the input expressions and the block into the constructor's arguments, with a default
    // for block types that have no generator of their own.
    auto generator = mParameterGenerators.find(blockType);
    (generator == mParameterGenerators.end() ? mDefaultParameterGenerator : generator->second)(arguments, inputs,
                                                                                               *block, *this);
    const MbitsFormatManager& format = mFormatManagers->lookup(type);

    if (blockType == fsdk::A_MODEL_BLOCK.getString()) {
        const fsdk::ValueRefBase<const fsdk::Value> nodeRef = block->getParam(fsdk::A_MODEL_NODE.get(ctx));
        TDMSHARE_REQUIRE(nodeRef.valid(), "nodeRef.valid()");
        const Model* sub = fsdk::nodeValueToNode<Model>(nodeRef);
        // Types inside the nested model are read in this instance, so the chain has to include the
        // block while its contents are written, and lose it right after.
        mState->refChain.push_back(block);
        // Each instance of a model is a variable of its own.
        variable = claimVariable(getIdentifierForMatlab(sub->getName()));
        // This block's input expressions serve as the input names of the nested model, so its
        // input ports connect straight to the outer drivers.
        generateModel(sub, variable, model, inputs);
        mState->refChain.pop_back();
    } else if (blockType == fsdk::A_INPUT_BLOCK.getString()) {
        TDMSHARE_REQUIRE(inputNames.size() >= static_cast<size_t>(nOut),
                         "inputNames.size() >= static_cast<size_t>(nOut)");
        for (int i = 0; i < nOut; ++i) {
            const std::string wireName = getIdentifierForMatlab(ordering.getOutputWireByNumber(*block, i).getName());
            // A single wire uses the bare variable; three wires get the suffixes _1 to _3, while
            // inputNames is counted from 0. Readers get their expression from the format manager
            // below, so these names have to agree with it.
            line((nOut == 1 ? variable : variable + "_" + std::to_string(i + 1)) + " = aInPort(" + model + ", " +
                 inputNames[static_cast<size_t>(i)] + ", '" + wireName + "');");
        }
    } else if (blockType == fsdk::A_OUTPUT_BLOCK.getString()) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            const std::string portName =
                getIdentifierForMatlab(ordering.getInputPortByNumber(*block, static_cast<int>(i)).getName());
            line((inputs.size() == 1 ? variable : variable + "_" + std::to_string(i + 1)) + " = aOutPort(" + model +
                 ", " + inputs[i] + ", '" + portName + "');");
        }
    } else {
        // A block without outputs is written as a bare call, with nothing assigned.
        std::string statement = nOut > 0 ? format.getOutputsFormat(variable, nOut) + " = " : std::string();
        statement += call + "(" + model;
        for (const std::string& argument : arguments) statement += ", " + argument;
        line(statement + ");");
    }

    for (int i = 0; i < nOut; ++i) {
        const fsdk::Wire& wire = ordering.getOutputWireByNumber(*block, i);
        if (typeLines) {
            const std::string typeInfo = getTypeInfoString(*block, false, i);
            line(variable + "_outType" + std::to_string(i) + " = " + typeInfo + ";");
            line(variable + "_outTypesCellArr{end+1} = " + variable + "_outType" + std::to_string(i) + ";");
        }
        const std::string expression = format.getOutputNameFromIndex(variable, nOut, i);
        auto label = mState->loopBreakWireLabels.find(&wire);
        // The loop is closed here, as soon as the expression exists. The from_ variable was
        // declared earlier, when the loop was found.
        if (label != mState->loopBreakWireLabels.end()) declareGoto(nullptr, expression, label->second);
        // Instances of one model share their wires, so writing a later instance replaces these
        // entries, and its blocks then read its own expressions.
        mbitsWireMapping[&wire] = expression;
    }

    const std::string hardwareIndex = format.getHardwareFormat(variable) + ".p_index";
    if (typeLines) {
        line(variable + "_typesCellArr = {" + variable + "_inTypesCellArr, " + variable + "_outTypesCellArr};");
        // The variable starts as an empty array, so the first entry has to construct the map;
        // later ones can be assigned by key.
        if (!mState->typeInfoMapStarted) {
            line("blockTypeInfoMapping = containers.Map(" + hardwareIndex + ", " + variable + "_typesCellArr);");
            mState->typeInfoMapStarted = true;
        } else {
            line("blockTypeInfoMapping(" + hardwareIndex + ") = " + variable + "_typesCellArr;");
        }
    }

    const auto latencyValueRef = fsdk::valueAs<const fsdk::NumberValue>(block->getParam(A_LATENCY_OF_BLOCK.get(ctx)));
    // Blocks without a numeric latency get no entry. One that is present must be a whole number.
    if (latencyValueRef.valid() && !isPort) {
        TDMSHARE_REQUIRE(latencyValueRef->isInt(), "latencyValueRef->isInt()");
        line(variable + "_latency = " + getSimulinkSerialisationNumber(*latencyValueRef.get_ptr()) + ";");
        // This flag lasts for the whole run, so blocks of several targets end up in one map.
        if (!mState->latencyMapStarted) {
            line("blockLatencyMapping = containers.Map(" + hardwareIndex + ", " + variable + "_latency);");
            mState->latencyMapStarted = true;
        } else {
            line("blockLatencyMapping(" + hardwareIndex + ") = " + variable + "_latency;");
        }
    }

    if (blockType == fsdk::A_CHANNEL_IN_BLOCK.getString() || blockType == fsdk::A_CHANNEL_OUT_BLOCK.getString()) {
        line(variable + "_vectorWidth = {};");
        const auto widths = fsdk::valueAs<const fsdk::TupleValue>(block->getParam(A_REC_VECTOR_WIDTHS.get(ctx)));
        if (widths.valid())
            for (const auto& width : *widths.get_ptr()) {
                const auto number = fsdk::valueAs<const fsdk::NumberValue>(width);
                // An entry that is not a number still adds an empty cell, which keeps the
                // positions of the widths after it.
                line(variable + "_vectorWidth{end+1} = {" +
                     (number.valid() ? getSimulinkSerialisationNumber(*number.get_ptr()) : std::string()) + "};");
            }
        line(variable + "_vectorWidthStruct.cellArray = " + variable + "_vectorWidth;");
        if (!mState->vectorWidthMapStarted) {
            line("chanInOutVectorWidthMap = containers.Map(" + variable + "_1.p_hardware.p_index, " + variable +
                 "_vectorWidthStruct);");
            mState->vectorWidthMapStarted = true;
        } else {
            line("chanInOutVectorWidthMap(" + variable + "_1.p_hardware.p_index) = " + variable +
                 "_vectorWidthStruct;");
        }
    }
}

// Gives the MATLAB expression for the type of one input or output, read in the instance named by
// the current reference chain. The same block can therefore give different text in different
// instances.
std::string MbitsPass::getTypeInfoString(const Block& block, bool isInput, int index) {
    const fsdk::PortOrderingHandler& ordering = portOrdering(block);
    const fsdk::Wire& wire =
        isInput ? ordering.getInputPortByNumber(block, index).getWire() : ordering.getOutputWireByNumber(block, index);
    const fsdk::PureValueRef type = mState->globalTypePass->getType(wire, mState->refChain);
    if (!type.valid()) {
        if (GetFeatureBooleanWithDefault("TypeDebug", true)) {
            // Process-wide: the trace is truncated the first time only.
            static bool traceOpened = false;
            const std::filesystem::path file = std::filesystem::path(mOutputDirectory) / "typeTrace.txt";
            std::ofstream trace(file, traceOpened ? std::ios::app : std::ios::trunc);
            traceOpened = true;
            if (!trace)
                FENBA_showWarningMessage("FILE_NOT_OPENED",
                                         {{"file", file.string()}, {"reason", "it cannot be written"}});
            fsdk::TypeInferDebug debug(*mState->globalTypePass, block.getModel().getDesign());
            if (GetFeatureBooleanWithDefault("TypeDebugGeneral", true)) debug.getLikelyFailureCause(trace);
            if (GetFeatureBooleanWithDefault("TypeDebugTrace", true))
                debug.getLikelyFailureTrace(trace, block, mState->refChain);
            closeOutputFile(trace, file.string());
        }
        // The feature is on by default, so a wire without a type ends the run. With it off, the
        // caller receives an empty string.
        if (GetFeatureBooleanWithDefault("TypeDebugStopAfterFailure", true))
            throw MBitsPassFailedException{"MBITS_PASS_TYPE_INFRERENCE_FAILED", {}, false};
        return std::string();
    }
    const fsdk::NumTypeSpec spec(type, fsdk::ContextMgr::get());
    if (!spec.valid()) throw MBitsPassFailedException{"MBITS_PASS_TYPE_INFRERENCE_FAILED", {}, false};
    // Only outputs of a channel output block are followed further to see whether they are meant as
    // boolean; for other wires the number format decides.
    const bool boolean = support::isOfType(block, fsdk::A_CHANNEL_OUT_BLOCK) && !isInput && booleanOutput(wire);
    std::string element;
    if (boolean)
        element = "Boolean()";
    else if (spec.isFixed())
        element = "Type(" + std::to_string(spec.intBits() + spec.fracBits()) + ", " + std::to_string(spec.fracBits()) +
                  ", " + (spec.isSigned() ? "true" : "false") + ")";
    else if (spec.isFloat())
        element = spec.exponentWidth() + spec.significandWidth() > 48 ? "Double()" : "Single()";
    else
        throw MBitsPassFailedException{"MBITS_PASS_TYPE_INFRERENCE_FAILED", {}, false};
    // Only the first vector dimension is written.
    return spec.isVector() ? "createVectorType(" + element + ", " + std::to_string(spec.vectorLength(0)) + ")"
                           : element;
}

// Whether the wire ends, through wiring only, at a type pin or cast marked
// boolean.
bool MbitsPass::booleanOutput(const fsdk::Wire& start) const {
    // Each port is queued with the chain of its instance, because the same port can be reached
    // through several instances and leaving a model depends on which one.
    std::deque<std::pair<const fsdk::Port*, fsdk::RefChain>> queue;
    const auto feed = [&queue](const fsdk::Wire& wire, const fsdk::RefChain& chain) {
        for (const fsdk::Port& port : wire.ports()) queue.emplace_back(&port, chain);
    };
    feed(start, mState->refChain);
    while (!queue.empty()) {
        // Both parts are taken out before pop_front destroys the entry.
        const fsdk::Port* port = queue.front().first;
        const fsdk::RefChain chain = queue.front().second;
        queue.pop_front();
        const Block& block = port->getBlock();
        fsdk::Context* ctx = block.getContext();
        // A pin or cast without the mark ends its branch, as no case below follows it further.
        if ((support::isOfType(block, fsdk::A_TYPE_PIN_BLOCK) || support::isOfType(block, fsdk::A_CAST_BLOCK)) &&
            support::isTrue(block, fsdk::A_HAS_BOOLEAN_TYPE))
            return true;
        // Descends into the nested model: the search goes on at the input block's wire named like
        // this port, with the model block added to the chain.
        if (support::isOfType(block, fsdk::A_MODEL_BLOCK)) {
            const Model* model = fsdk::nodeValueToNode<Model>(block.getParam(fsdk::A_MODEL_NODE.get(ctx)));
            TDMSHARE_REQUIRE(model, "model");
            const Block* subInputBlock = nullptr;
            for (const Block& inner : *model) {
                if (!support::isOfType(inner, fsdk::A_INPUT_BLOCK)) continue;
                // A second input block would make the wire to follow ambiguous, so it fails the
                // check.
                TDMSHARE_REQUIRE(!subInputBlock, "!subInputBlock");
                subInputBlock = &inner;
            }
            TDMSHARE_REQUIRE(subInputBlock, "subInputBlock");
            const fsdk::PureValueRef inputNameRef = port->getName();
            TDMSHARE_REQUIRE(inputNameRef.valid(), "inputNameRef.valid()");
            const fsdk::Wire* wire = subInputBlock->getWire(inputNameRef);
            TDMSHARE_REQUIRE(wire, "wire");
            fsdk::RefChain inner = chain;
            inner.push_back(&block);
            feed(*wire, inner);
        } else if (support::isOfType(block, fsdk::A_OUTPUT_BLOCK) && !chain.empty()) {
            const Block* reference = chain.back();
            const fsdk::PureValueRef portKey = port->getName();
            TDMSHARE_REQUIRE(portKey.valid(), "portKey.valid()");
            const fsdk::RefChain outer(chain.begin(), chain.end() - 1);
            if (const fsdk::Wire* wire = reference->getWire(portKey)) feed(*wire, outer);
        } else if (support::isOfType(block, fsdk::A_VUNPACK_BLOCK)) {
            // The elements of an unpacked vector are followed separately, and one marked boolean
            // is enough for the whole wire.
            for (const fsdk::Wire& wire : block) feed(wire, chain);
        }
    }
    // Every branch ended at some other block or left the design without meeting a mark.
    return false;
}

}  // namespace folder
