// The export of a design as a MATLAB script that rebuilds chosen models
// block by block from the classes of the block-construction package MGen,
// each model in a test bench, with optional maps of block types, latencies
// and channel vector widths.
//
// Every block is written after the blocks that drive it; a feedback loop is
// cut by an "aSGoto"/"aSFrom" pair under a generated label. Names in the
// script: model variables are the models' identifiers, unique in the script
// and never a MATLAB keyword or a name the script itself uses; block
// variables are "nM<k>_<name>" with a process-wide counter k. The script
// file and the type trace are written in the design's output directory
// ("generateOutputPath", else the current directory), which the script's
// path may not leave.
#pragma once

#include <fsdk/pass.h>
#include <fsdk/portorderinghandlers.h>
#include <fsdk/typeinferpass.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace folder {

// How a kind of block names its outputs and its hardware object.
class MbitsFormatManager {
public:
    // The expression of output i of n.
    virtual std::string getOutputNameFromIndex(const std::string& variable, int numInputs, int i) const;
    // The left-hand side that receives all n outputs of the constructor.
    virtual std::string getOutputsFormat(const std::string& variable, int numInputs) const;
    virtual std::string getHardwareFormat(const std::string& variable) const;
    virtual ~MbitsFormatManager() = default;
};

// Model input and output blocks: one variable per port.
class IOFormatManager : public MbitsFormatManager {
public:
    std::string getOutputNameFromIndex(const std::string& variable, int numInputs, int i) const override;
    std::string getOutputsFormat(const std::string& variable, int numInputs) const override;
    std::string getHardwareFormat(const std::string& variable) const override;
};

// Subsystem blocks: the nested model's output ports.
class SubsystemBlockFormatManager : public MbitsFormatManager {
public:
    std::string getOutputNameFromIndex(const std::string& variable, int numInputs, int i) const override;
    std::string getOutputsFormat(const std::string& variable, int numInputs) const override;
    std::string getHardwareFormat(const std::string& variable) const override;
};

// Channel blocks: valid, channel, and the vector of data outputs.
class ChannelInAndOutFormatManager : public MbitsFormatManager {
public:
    std::string getOutputNameFromIndex(const std::string& variable, int numInputs, int i) const override;
    std::string getOutputsFormat(const std::string& variable, int numInputs) const override;
    std::string getHardwareFormat(const std::string& variable) const override;
};

class MbitsFormatManagerRegistry {
public:
    // The manager of a block type; the base one for a type without its own.
    const MbitsFormatManager& lookup(const fsdk::ValueRefBase<const fsdk::Value>& blockType) const;

private:
    MbitsFormatManager mBase;
    IOFormatManager mIO;
    SubsystemBlockFormatManager mSubsystem;
    ChannelInAndOutFormatManager mChannel;
};

// The MATLAB identifier of a design name: its printed form with every
// character but ASCII letters and digits made "_", and "m" before a leading
// "_".
std::string getIdentifierForMatlab(const fsdk::PureValueRef& name);

class MbitsPass : public fsdk::Pass {
public:
    // A failure of the export: a message key with its named parameters.
    struct MBitsPassFailedException {
        std::string key;
        std::map<std::string, std::string> parameters;
        bool hasParameters;
    };

    // Generates the constructor arguments of a block kind after its inputs.
    using ParameterGenerator = void (*)(std::vector<std::string>& arguments, const std::vector<std::string>& inputs,
                                        const fsdk::Block& block, MbitsPass& pass);

    static const std::string sName;
    static fsdk::Pass* create();

    MbitsPass();
    ~MbitsPass() override;

    std::string getName() const override { return sName; }
    void declare(fsdk::PassDeclarations& declarations) override;
    // Writes the script; a failure is shown as the error of its key.
    void apply(fsdk::PassContext& context) override;
    // Writes the script; throws MBitsPassFailedException.
    void performPass(fsdk::PassContext& context);

    // Every chain of model blocks from `from` down to `target`, each after
    // `chain`, depth first in block order.
    std::vector<fsdk::RefChain> getAllRefChainsToModel(const fsdk::Model* from, const fsdk::Model* target,
                                                       fsdk::RefChain chain) const;
    // The variable under which the model was written; empty when it was not.
    std::string getMbitsRootModelNames(const fsdk::Model* model) const;

    // The MATLAB text of a value. Option bit 1: as a character literal;
    // bit 2: a tuple of one element as that element.
    static std::string getSimulinkSerialisation(const fsdk::ValueRefBase<const fsdk::Value>& value, unsigned options);
    static std::string getSimulinkSerialisationTuple(const fsdk::TupleValue& tuple, unsigned options);
    // Whole numbers exactly, others as doubles of 64 significant digits.
    static std::string getSimulinkSerialisationNumber(const fsdk::NumberValue& number);
    static std::string getSimulinkSerialisationString(const fsdk::StringValue& text);

    // A unique name of at most 30 characters, from a process-wide register.
    static std::string getNameForMatlab(const std::string& name);

    // The MATLAB type of input or output `index` of the block, or "" when it
    // has no type and the switches let the export go on.
    std::string getTypeInfoString(const fsdk::Block& block, bool isInput, int index);

    // The block kinds' arguments (the tables of the constructor).
    bool blockCanSetTypeInfo(const fsdk::Block& block) const;
    const std::vector<std::pair<std::string, unsigned>>* parametersOf(const std::string& blockType) const;

private:
    struct GenerationState {
        std::map<const fsdk::Wire*, std::string> loopBreakWireLabels;
        std::map<const fsdk::Port*, std::string> loopBreakPortLabels;
        int loopBreakCount = 0;
        fsdk::GlobalTypePass* globalTypePass = nullptr;
        fsdk::RefChain refChain;
        bool typeInfoMapStarted = false;
        bool vectorWidthMapStarted = false;
        bool latencyMapStarted = false;
    };

    // The tables of the block kinds (in mbits_tables).
    void buildTables();
    // Writes a target model's instance of that chain as a test bench.
    void writeTarget(const fsdk::Model& model, const fsdk::RefChain& chain, bool performGeneration);
    // Writes the model as `variable`, a child of `parent`.
    void generateModel(const fsdk::Model* model, const std::string& variable, const std::string& parent,
                       std::vector<std::string>& inputNames);
    void declareBlock(const fsdk::Block* block, const fsdk::Model* model, const std::string& parent,
                      std::vector<std::string>& inputNames);
    void declareFrom(const fsdk::Model* model, const std::string& label);
    void declareGoto(const fsdk::Model* model, const std::string& source, const std::string& label);
    const fsdk::PortOrderingHandler& portOrdering(const fsdk::Block& block) const;
    // A variable for a model instance or a test-bench input: the name, made
    // unique in the run and kept clear of keywords and the script's names.
    std::string claimVariable(const std::string& name);
    bool booleanOutput(const fsdk::Wire& wire) const;
    void line(const std::string& text);

    std::ostringstream mScript;
    std::string mScriptPath;
    std::string mOutputDirectory;
    bool mGenerateTypeMapping = false;
    std::set<std::string> mHasTypeInfoSet;
    std::map<std::string, std::string> mConstructorMapping;
    std::map<std::string, std::vector<std::pair<std::string, unsigned>>> mParameterMapping;
    std::map<std::string, ParameterGenerator> mParameterGenerators;
    ParameterGenerator mDefaultParameterGenerator = nullptr;
    std::map<const fsdk::Wire*, std::string> mbitsWireMapping;
    std::unique_ptr<fsdk::DefaultPortOrderingHandler> mDefaultPortOrdering;
    std::unique_ptr<GenerationState> mState;
    std::unique_ptr<MbitsFormatManagerRegistry> mFormatManagers;
    std::map<const fsdk::Model*, std::string> mModelNames;
    // The variables of the model instances being written, innermost last,
    // and every variable the run has claimed.
    std::vector<std::string> mInstanceVariables;
    std::set<std::string> mClaimedVariables;
};

}  // namespace folder
