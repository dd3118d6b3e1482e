// The generation tail: error budgets, the latency and resource reports, the
// machine-readable report, the accuracy evaluation, generation and the test
// bench.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fileout/fileout.h>
#include <fileout/outputfolder.h>
#include <fileout/replacement.h>

#include <unitcore/boundary.h>
#include <unitcore/filewrites.h>
#include <unitcore/messages.h>
#include <unitcore/schedule.h>

#include "arithgen/accuracy.h"
#include "arithgen/errors.h"
#include "arithgen/packing.h"
#include "arithgen/testbench.h"
#include "session.h"

namespace arithgen {

namespace {

// The rounding mode the report states and the test bench expects (a
// RoundType): -roundType's for a correctly rounded core; none (-1) for a
// faithful one and one of a stated error or range of its own, which rounds
// in no mode.
int statedRounding(const TestingOptions& t) {
    if (t.faithful || t.statedError != 0 || t.acceptedRange || t.maxErrors.empty() || t.maxErrors.front() != 0.5f)
        return -1;
    return t.roundType;
}

// Options the core cannot be built or tested with: subnormal support the
// operator refuses; correct rounding of a core that does not build it (a
// faithful one, or one whose ties go away from zero); a rounding mode the
// core does not build; the cycle model's outputs, read as floating-point
// values only.
void requireBuildableOptions(const Session& s) {
    const CommandObjects& o = s.objects;
    if (s.modelOptions.subnormals && !o.noSubnormals.empty())
        throw RunError("    " + o.word + ": no subnormal support (-subnormals 1): " + o.noSubnormals + "\n");
    static const char* const kModes[] = {"to nearest", "downward", "upward", "toward zero"};
    const int rounding = statedRounding(s.testing);
    if (rounding >= 0 && !o.noCorrectRounding.empty())
        throw RunError("    -correctRounding: " + o.word + " builds no correctly rounded core " + o.noCorrectRounding +
                       "\n");
    if (rounding >= 0 && !o.roundings.test(static_cast<size_t>(rounding))) {
        int built = kRoundNearestEven;
        while (!o.roundings.test(static_cast<size_t>(built))) ++built;
        throw RunError("    -roundType: " + o.word + " builds no rounding " + kModes[rounding] + " (" +
                       std::to_string(rounding) + "); with -correctRounding it takes -roundType " +
                       std::to_string(built) + " (" + kModes[built] + ")\n");
    }
    if (!s.testing.useExecuteModel) return;
    for (const PortSpec& port : o.outputs)
        if (!floatingFormat(port.getType()))
            throw RunError("    -useExecuteModel: the cycle model's outputs are read as floating-point values; " +
                           o.word + "'s output '" + port.getName() + "' is not one\n");
}

// The format conversion and the accumulator write no stimulus files.
bool writesStimulusFiles(const DriverSettings& settings) {
    return settings.testbenchCount > 0 && settings.commandKind != 12 && settings.commandKind != 13;
}

// The files of a run: written beside their places and moved in together
// when the run completes (fileout/replacement.h), every file the unit
// library and the test bench open for writing among them. A run that
// fails, or is interrupted, leaves every file of an earlier run as it was
// and removes the folder it made; one that completes replaces them all at
// once.
class RunOutput {
public:
    // The model's folder, made when missing; one that cannot be made or
    // written to ends the run.
    explicit RunOutput(const CModel& model) : mPath(model.getModelDirectory()), mFolder(mPath) {
        std::error_code error;
        if (std::filesystem::exists(mPath, error) && !std::filesystem::is_directory(mPath, error))
            throw RunError("Error: the output folder '" + mPath + "' exists and is not a folder\n");
        if (const fileout::Failure failure = mFolder.make())
            throw RunError("Error: cannot make the output folder '" + mPath + "': " + *failure + "\n");
        if (const fileout::Failure failure = mFolder.probe())
            throw RunError("Error: cannot write to the output folder '" + mPath + "': " + *failure + "\n");
    }
    void complete() {
        if (const std::optional<fileout::FileFailure> failure = mFiles.commit())
            throw fileNotWritten(failure->path, failure->reason);
        mFolder.keep();
    }

private:
    std::string mPath;
    fileout::OutputFolder mFolder;
    fileout::ReplacementSet mFiles;
    const fileout::ReplacementScope mScope{mFiles};
};

// Without -error or -errors each output accepts what faithful or correct
// rounding allows; a faithful choice on an operator built to a coarser bound
// accepts the bound its header states. A core whose command states its
// error (a bound in units of its own, not of the result) takes that one,
// whatever the rounding choice; a core that accepts a range, 1 at least.
void completeErrorBudgets(Session& s) {
    std::vector<float>& errors = s.testing.maxErrors;
    const size_t outputs = s.objects.outputs.size();
    if (errors.size() > outputs)
        throw RunError("    -error, -errors: " + std::to_string(errors.size()) + " accepted errors for the " +
                       std::to_string(outputs) + " output" + (outputs == 1 ? "" : "s") + " of " + s.objects.word +
                       "\n");
    if (errors.empty()) {
        auto* unit = dynamic_cast<CMathFunc*>(s.objects.unitUnderTest);
        for (size_t k = 0; k < outputs; ++k) {
            const double stated =
                unit && s.testing.faithful ? unit->getDecompose()->statedErrorUlps(unit, static_cast<int>(k)) : 0.0;
            const float budget = s.testing.statedError > 0
                                     ? s.testing.statedError
                                     : static_cast<float>(std::max(s.testing.faithful ? 1.0 : 0.5, stated));
            // A range takes two columns at least: one of two results each.
            errors.push_back(s.testing.acceptedRange ? std::max(budget, 1.0f) : budget);
        }
    } else {
        while (errors.size() < outputs) errors.push_back(errors.front());
    }
    std::vector<float>& list = s.modelOptions.errorList;
    if (list.size() != errors.size()) list.insert(list.end(), errors.begin(), errors.end());
}

void printPorts(const char* side, const PortSpecList& ports) {
    int index = 0;
    for (const PortSpec& port : ports) {
        const Type* type = port.getType();
        if (const FixedPoint* fx = fixedFormat(type))
            std::printf("@%s %d fxp %d %d %d@\n", side, index, fx->width(), fx->fraction(), fx->sign() ? 1 : 0);
        else if (dynamic_cast<const FPLib*>(type))
            std::printf("@%s %d fplib %d %d@\n", side, index, floatingFormat(type)->exp(),
                        floatingFormat(type)->frac());
        else if (const FloatingPoint* fp = floatingFormat(type))
            std::printf("@%s %d fpieee %d %d@\n", side, index, fp->exp(), fp->frac());
        ++index;
    }
}

void printReport(const Session& s, int latency, const ResourceUsage& usage) {
    const TestingOptions& t = s.testing;
    static const char* const kRounding[] = {"RNE", "RD", "RU", "RZ"};
    std::printf("@@start\n");
    std::printf("@name %s@\n", s.settings.componentName.c_str());
    std::printf("@latency %d@\n", latency);
    std::printf("@LUT %d@\n", usage.GetLUTs());
    std::printf("@DSP %d@\n", usage.GetDSPs());
    std::printf("@RAMBits %d@\n", usage.GetRAMBits());
    std::printf("@RAMBlockUsage %d@\n", usage.GetRAMBlockUsage());
    std::printf("@enable %d@\n", t.enable ? 1 : 0);
    std::printf("@subnormals %d@\n", t.subnormals ? 1 : 0);
    std::printf("@error %1.2f@\n", static_cast<double>(t.maxErrors.empty() ? 0.0f : t.maxErrors.front()));
    const int rounding = statedRounding(t);
    std::printf("@rounding %s@\n", rounding < 0 ? "NA" : kRounding[rounding]);
    std::printf("@method %s@\n", s.settings.methodName.c_str());
    printPorts("inPort", s.objects.inputs);
    printPorts("outPort", s.objects.outputs);
    if (t.testCount > 0) {
        if (t.randomTests) std::printf("@test random %d@\n", t.testCount);
        if (t.exhaustiveTests) std::printf("@test exhaustive@\n");
        if (t.hasValRange())
            std::printf("@valrange %s %s@\n", s.settings.valRangeLowText.c_str(), s.settings.valRangeHighText.c_str());
        if (t.hasExpRange()) std::printf("@exprange %d %d@\n", t.expMin, t.expMax);
    }
    std::printf("@nochanvalid %d@\n", t.noChanValid ? 1 : 0);
    std::printf("@@end\n");
}

// The latency of every output port from the stages of the entity's
// boundary units.
std::vector<int> outputLatencies(const CSynthSingleEntity& model, size_t outputs) {
    const int in = model.getInputUnit()->get_tStep();
    return std::vector<int>(outputs, model.getOutputUnit()->get_tStep() - in);
}

}  // namespace

int generationTail(Session& s) {
    CommandObjects& o = s.objects;
    DriverSettings& settings = s.settings;
    if (!o.unitUnderTest || !o.model) throw RunError("Error: did not generate unit\n");
    completeErrorBudgets(s);
    CSynthSingleEntity& model = *o.model;
    s.modelOptions.setLanguage(settings.language);
    model.setIsFloatingPoint(true);
    model.setHasValidAndChannel(!s.testing.noChanValid);
    if (settings.latencyConstraint >= 0) {
        ModelSchedulerConstraints& c = model.getSchedulerConstraints();
        c.setConstraintRelation(ModelSchedulerConstraints::S_EQ);
        c.setConstraintLimit(settings.latencyConstraint);
        c.setLatencyIsUserConstrained(true);
        c.setEveryPair(true);
    }
    o.unitUnderTest->setSTMFileBaseName(settings.modelName);
    o.unitUnderTest->setIsSTMEnabled(true);
    if (settings.globalEnable) o.unitUnderTest->setGlobalEnable(true);
    model.setEntity(o.unitUnderTest);

    model.setBitAccurate(true);
    // What can be known before anything is built or written is checked
    // first: a core without its files is no result.
    requireBuildableOptions(s);
    if (writesStimulusFiles(settings)) {
        chooseDefaultTestKind(*o.testbenchUnit, o.inputs, s.testing);
        requireTestbenchSize(*o.testbenchUnit, o.inputs, o.outputs, s.testing);
    }
    // -noFileGenerate writes nothing, a test bench's files included: an
    // evaluation beside it leaves the bench it judges as it was.
    std::optional<RunOutput> output;
    if (settings.generateFiles) output.emplace(model);
    const FileWriteCheck writes;
    runGenerationHook();
    try {
        model.Make("");
    } catch (const FENBAException& error) {
        // A latency limit of the user's that the core cannot meet is the
        // user's error.
        if (error.getKey() != "LATENCY_CONSTRAINT_UNSATISFIABLE") throw;
        throw RunError("    -constrainLatency: " + error.getMessage() + "\n");
    }
    model.EnableGeneration(4);
    const ResourceUsage usage = model.GetResourceUsage();
    std::printf("Estimated resources LUTs %d, DSPs %d, RAMBits %d, RAMBlocks %d \n", usage.GetLUTs(), usage.GetDSPs(),
                usage.GetRAMBits(), usage.GetRAMBlockUsage());
    const int latency = model.inputToOutputLatency(true);
    if (s.modelOptions.splitOutputPorts) {
        std::printf("Enhanced latency reporting mechanism: \n");
        s.testing.outLatency = outputLatencies(model, o.outputs.size());
        for (size_t k = 0; k < s.testing.outLatency.size(); ++k)
            std::printf(" latency port %zu is %d \n", k, s.testing.outLatency[k]);
    } else {
        std::printf("The pipeline depth of the block is %d cycle(s)\n", latency);
    }
    if (settings.machineReadable) printReport(s, latency, usage);
    // The responses are judged before the files are written: files that do
    // not fit the core leave the core's files of an earlier run as they are.
    if (settings.evaluateAccuracy)
        evaluateAccuracy(*o.testbenchUnit, o.inputs, o.outputs, latency, s.testing, settings.stimuliFile,
                         settings.responseFile);
    if (settings.generateFiles) {
        model.Generate();
        if (settings.generateProject) {
            model.GenerateVirtualPinAssignments();
            model.GenerateBrisalProject();
        }
    }
    if (settings.generateFiles && settings.testbenchCount > 0) {
        std::int64_t count = 0;
        if (writesStimulusFiles(settings))
            count = populateStmFilesFP(*o.testbenchUnit, model, o.inputs, o.outputs, latency, s.testing);
        // After its files: the bench knows the cycles they hold.
        model.WriteAutomaticKintarTestBench();
        model.CloseTestbenchHandles();
        std::printf("\n Finished generating testbench having %lld test cases \n", static_cast<long long>(count));
    }
    if (!writes.failures().empty())
        throw fileNotWritten(writes.failures().front().first, writes.failures().front().second);
    // The reports are the run's output as the files are.
    if (const fileout::Failure failure = fileout::flushStandardOutput())
        throw RunError("Error: cannot write the standard output: " + *failure + "\n");
    if (output) output->complete();
    o.testbench.reset();
    o.model.reset();
    return 0;
}

}  // namespace arithgen
