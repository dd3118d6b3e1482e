// The folding of one subsystem, from the operation graph to the design file.
#include <tdmshare/generate/tdmshare.h>

#include <tdmshare/common/folder_log.h>
#include <tdmshare/common/names.h>
#include <tdmshare/common/tdmshare_exception.h>
#include <tdmshare/generate/dot_serialiser.h>
#include <tdmshare/generate/hardware_generator.h>
#include <tdmshare/generate/machine_implementation.h>
#include <tdmshare/generate/machine_programmer.h>
#include <tdmshare/generate/model_replacer.h>
#include <tdmshare/generate/output_directory.h>
#include <tdmshare/generate/schedule_chart_generator.h>
#include <tdmshare/generate/synthesis_options.h>
#include <tdmshare/generate/system_generator.h>
#include <tdmshare/graph/folding_search.h>
#include <tdmshare/graph/fu_allocation.h>
#include <tdmshare/graph/input_description.h>
#include <tdmshare/graph/outputs_and_state_handler.h>
#include <tdmshare/graph/sample_delay_splitter.h>
#include <tdmshare/graph/scheduler.h>
#include <tdmshare/graph/storage_allocation.h>
#include <tdmshare/graph/storage_allocator.h>
#include <tdmshare/machine/machine_description.h>
#include <tdmshare/script/mbits_pass.h>

#include <fileout/fileout.h>
#include <fsdk/corevalues.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/pass.h>
#include <fsdk/typeinferpass.h>
#include <fsdk/xmlservices.h>
#include <unitcore/features.h>
#include <unitcore/modelgenpass.h>

#include <boost/format.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <sstream>

#include "../common/check.h"
#include "../common/folder_support.h"

namespace folder {

namespace {

// Runs the folding of one model in a fixed order: types, operation graph, search for units and
// storages, schedule, machine description, generated and programmed machine, replacement of the
// original model, and files on disk. The public class forwards to an implementation object that
// holds the design, the limits, the log and the timings. Each stage works on what earlier ones
// produced, and several hold references into those results, so the locals' lifetimes matter.
// Failures surface as exceptions, and the generated model is kept just when programming it has
// succeeded.
const char* const kSourceFile = "tdmshare/tdmshare2";

}  // namespace

class TdmshareImpl {
public:
    // The ancestry vector is kept by reference, so the caller's vector must live as long as this
    // object.
    TdmshareImpl(fsdk::Design& design, fsdk::Model& model, const std::vector<const fsdk::Block*>& ancestry,
                 int foldingFactor, int numChannels, int maxLatency, bool hasIdleState, bool latchOutputs)
        : m_design(design),
          m_model(model),
          m_ancestry(ancestry),
          m_foldingFactor(foldingFactor),
          m_numChannels(numChannels),
          m_maxLatency(maxLatency),
          m_hasIdleState(hasIdleState),
          m_latchOutputs(latchOutputs),
          m_outputDir(foldingOutputDirectory(design)),
          m_log(boost::filesystem::path(m_outputDir) / "tdmshare.log", FolderLog::LOG_FULL_DETAIL) {
        // Throwing here is before the global log pointer is set, which matters because the
        // destructor does not run for an object whose constructor threw.
        if (!m_log.isOpen())
            throw TdmshareException((boost::format("Cannot write %s/tdmshare.log.") % m_outputDir).str());
        // g_folderLog is a single global pointer to this object's log. Two of these objects must
        // not overlap in time: the later one takes the pointer over, and whichever is destroyed
        // first sets it to null.
        g_folderLog = &m_log;
    }
    ~TdmshareImpl() { g_folderLog = nullptr; }
    // A copy's destructor would clear the global log pointer while the first object still logs
    // through it.
    TdmshareImpl(const TdmshareImpl&) = delete;
    TdmshareImpl& operator=(const TdmshareImpl&) = delete;

    void generateFoldedModel();
    const Tdmshare::Times& times() const { return m_times; }

private:
    fsdk::Model& hierarchicalTopLevel() const;
    std::string outputFile(const char* name) const { return m_outputDir + "/" + name; }
    void writeDesignFile(fsdk::Model& topLevel, int latency);

    fsdk::Design& m_design;
    fsdk::Model& m_model;
    const std::vector<const fsdk::Block*>& m_ancestry;
    int m_foldingFactor;
    int m_numChannels;
    int m_maxLatency;
    bool m_hasIdleState;
    bool m_latchOutputs;
    // Must stay declared before m_log, since members are initialised in declaration order and the
    // log's path is built from this string.
    std::string m_outputDir;
    FolderLog m_log;
    // Filled in by generateFoldedModel: graph and solver after storage allocation, generation near
    // the end. A run that throws leaves the later figures unset.
    Tdmshare::Times m_times;
};

namespace {

using Clock = std::chrono::steady_clock;

// Uses a steady clock, so a change to the system time does not distort the measured durations.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

// The folded model when it is the folding's top level, else the first model
// outward along the ancestry that is.
fsdk::Model& TdmshareImpl::hierarchicalTopLevel() const {
    const fsdk::Model* current = &m_model;
    // The ancestry is walked from its back, so its last block is the nearest instance. For blocks
    // [A, B] the order of models tried is the folded model, then the one holding B, then the one
    // holding A.
    auto next = m_ancestry.rbegin();
    while (!support::isTrue(*current, fsdk::A_FOLDING_IS_HIER_TOPLEVEL)) {
        // Tested before the iterator is dereferenced. An empty ancestry therefore fails at once
        // when the model itself is not marked.
        if (next == m_ancestry.rend())
            throw TdmshareException(&m_model,
                                    "neither the model nor any model that instances it is the top level of its "
                                    "folding hierarchy (\"foldingIsHierToplevel\").");
        current = &(*next++)->getModel();
    }
    // The walk reads through const pointers, but writeDesignFile sets parameters on the result.
    return const_cast<fsdk::Model&>(*current);
}

void TdmshareImpl::generateFoldedModel() {
    fsdk::Context* ctx = m_design.getContext();
    const std::string name = m_model.getName()->toString();
    m_log.log(FolderLog::LOG_SUMMARY, boost::format("Folder was invoked on model \"%s\"\n") % name);
    // Known before anything changes.
    fsdk::Model& topLevel = hierarchicalTopLevel();
    const std::string machineName = name + "_folded";
    const bool tightSchedule = GetFeatureBooleanWithDefault("TdmshareAttemptTightSchedule", false);
    // Stays empty when the feature is not defined, and is passed on to the graph in that state.
    std::vector<fsdk::PureValueRef> overheadTypes;
    if (FeatureIsDefined("BlockTypesWithInfrastructureOverhead"))
        for (const std::string& type : GetFeatureList("BlockTypesWithInfrastructureOverhead"))
            overheadTypes.push_back(fsdk::StringValue::get(type, ctx));

    const Clock::time_point graphStart = Clock::now();
    // The solver's seconds are a running total, so the share of this folding is the difference
    // between two readings.
    const double solverBefore = schedulerSolverSeconds();
    fsdk::PassScheduler typing;
    typing.requirePass(fsdk::GlobalTypePass::sName);
    const fsdk::PassResults typeResults = typing.apply(m_design);
    // A reference to a pass obtained from typeResults, which therefore has to stay in scope while
    // the graph is built from these types.
    auto& types = static_cast<fsdk::GlobalTypePass&>(typeResults.getPass(fsdk::GlobalTypePass::sName));

    std::unique_ptr<InputDescription> graph =
        InputDescription::newFromFSDK(m_model, m_ancestry, m_numChannels, types, tightSchedule, overheadTypes);
    // Splitting comes before the schedules below, so that they are made for the graph as split.
    SampleDelaySplitter().splitSampleDelays(*graph);
    graph->log();
    OutputsAndStateHandler::dechanneliseStatefulOperations(*graph);

    // A first schedule made before units are chosen. It serves as the starting point for the unit
    // search, which works under the same four limits.
    const std::unique_ptr<Schedule> unconstrained =
        BasicAlgorithmScheduler(*graph, m_numChannels, m_foldingFactor, m_maxLatency, m_hasIdleState)
            .generateSchedule();
    const FoldingBounds bounds{m_foldingFactor, m_numChannels, m_maxLatency, m_hasIdleState};
    UnitSearch unitSearch = searchUnits(*graph, *unconstrained, bounds);
    const StorageSearch storageSearch = searchStorageTypes(*graph, unitSearch, bounds);
    // Raised before a machine model is generated or the original is replaced.
    if (!storageSearch.schedule.hasPassed())
        throw TdmshareException(&m_model,
                                "Unable to schedule the design with the Tdmshare: no choice of storages lets the "
                                "values reach their readers in time. It may be possible to schedule the design "
                                "if the latency constraint is increased or the data sample rate is lowered");
    // These are references into unitSearch, as units is, so it must outlive the rest of the
    // method.
    boost::shared_ptr<MachineComponentFactory>& factory = unitSearch.factory;
    boost::shared_ptr<MachineComponentDatabase>& database = unitSearch.database;
    const FuAllocation& units = *unitSearch.units;
    const StorageTypeAllocation& storageTypes = *storageSearch.storageTypes;
    // A local copy of the results, because the schedule is used through a non-const reference that
    // has to stay valid until the design file is written.
    SchedulerResults results = storageSearch.schedule;
    Schedule& schedule = *results.getSchedule();
    schedule.log();

    const StorageAllocation storage =
        StorageAllocator::generateAndAllocateStorage(factory, database, *graph, units, storageTypes, schedule);
    // Includes the solver's time, which is also reported separately on the next line.
    m_times.graph = secondsSince(graphStart);
    m_times.solver = schedulerSolverSeconds() - solverBefore;
    const Clock::time_point generationStart = Clock::now();
    const std::unique_ptr<MachineDescription> machine = MachineDescription::inferBasicMachineDescription(
        factory, database, *graph, schedule, units, storage, m_foldingFactor, m_hasIdleState);
    TDMSHARE_REQUIRE(machine->checkValid(), "md->checkValid()");

    // Charts show the description as inferred, before outputs and stateful blocks are worked into
    // it below.
    if (GetFeatureBooleanWithDefault("TdmshareCharts", false)) {
        DotSerialiser().serialiseToDotFile(outputFile("data_path.dot"), *machine);
        ScheduleChartGenerator::createHTMLChart(outputFile("fu_schedule_chart.html"), database, *graph, units, storage,
                                                schedule);
    }
    // Has to come before the system generator, which builds its units and wiring from this same
    // description.
    OutputsAndStateHandler::modifyMachineDescriptionToHandleOutputsAndBlocksWithState(machine.get(), schedule, units,
                                                                                      factory);
    // The numberings are shared between the description's log and the register transfer log
    // further down, so that a number in one can be matched with the same number in the other.
    FuNumbering fuNumbering;
    SiNumbering siNumbering;
    RomNumbering romNumbering;
    machine->logMachineDescription(fuNumbering, siNumbering, romNumbering);

    // The machine's model goes again when the machine cannot be programmed,
    // so that a failed folding leaves the design as it was.
    const std::unique_ptr<MachineImplementation> implementation(
        SystemGenerator(machineName, *machine, schedule.getProgramLength(), m_numChannels, m_latchOutputs)
            .generate(m_design));
    // Declared after implementation and so destroyed before it if programming throws.
    std::unique_ptr<fsdk::Model> generated(&implementation->getModel());
    MachineProgrammer programmer(*graph, schedule, units, storage, *implementation);
    programmer.programMachine();
    programmer.logRegisterTransfers(fuNumbering, siNumbering);
    // From here the model belongs to the design and is no longer deleted on a later failure.
    generated.release();

    // The flag and the synthesis options are read from the original model here, ahead of
    // replaceModel, which acts on that model.
    const bool usingExternalFlow = support::isTrue(m_model, fsdk::A_FOLDING_USING_EXTERNAL_FLOW);
    const std::unique_ptr<SynthesisOptions> options =
        SynthesisOptions::createSynthesisOptionsFromExistingModel(m_model);
    // Runs on the programmed machine before the swap, so the model put in place of the original
    // has already been through hardware generation.
    HardwareGenerator(*options, usingExternalFlow).generateHardware(m_design, programmer.getProgrammedMachine());
    ModelReplacer().replaceModel(m_model, programmer.getProgrammedMachine().getModel());
    SynthesisOptions::propogateSynthesisOptions(m_design);

    writeDesignFile(topLevel, schedule.getScheduleLatency());

    // With this feature set, the MBits pass is configured through design parameters and run over
    // the folded design. The parameters are set after the design file has been written, so they do
    // not appear in it.
    if (GetFeatureBooleanWithDefault("ALUDebug", false)) {
        m_design[A_MBITS_PASS_FILENAME_OUT.get(ctx)] = fsdk::StringValue::get("mbits_code.m", ctx);
        m_design[A_MBITS_PASS_PERFORM_GENERATION.get(ctx)] = fsdk::A_TRUE.get(ctx);
        m_design[A_MBITS_PASS_MBITS_GENERATION_SCOPE.get(ctx)] = A_MBITS_PERFORM_GLOBALLY.get(ctx);
        fsdk::PassScheduler script;
        script.requirePass(MbitsPass::sName);
        script.apply(m_design);
    }
    // The C model pass is run here just for the external flow.
    if (usingExternalFlow) {
        fsdk::PassScheduler generation;
        generation.requirePass(fsdk::CModelGenPass::sName);
        generation.apply(m_design);
    }
    m_times.generation = secondsSince(generationStart);
    // close returns a failure that tests true when something went wrong. By then the design is
    // already folded and folded_model.xml written, so this exception does not mean the design is
    // unchanged.
    if (const fileout::Failure failure = m_log.close())
        throw TdmshareException(&m_model,
                                (boost::format("Cannot write %s: %s.") % outputFile("tdmshare.log") % *failure).str());
}

// Only the design file sees the top level as the HDL root; its latency and
// the cleared folding mark stay.
void TdmshareImpl::writeDesignFile(fsdk::Model& topLevel, int latency) {
    fsdk::Context* ctx = m_design.getContext();
    const fsdk::PureValueRef mode = fsdk::A_SYNTH_OUTPUT_MODE.get(ctx);
    // Holds each model's output mode, empty ones included, so that the restore below puts back
    // exactly what was there.
    std::map<fsdk::Model*, fsdk::ValueRefBase<fsdk::Value>> savedModes;
    for (fsdk::Model& model : m_design) {
        savedModes[&model] = model.getParam(mode);
        // An empty value clears the mode, leaving the top level as the one model that carries an
        // HDL root in the file.
        model.setParam(mode, fsdk::ValueRefBase<fsdk::Value>());
    }
    topLevel[mode] = fsdk::A_SYNTH_OUTPUT_HDL_ROOT.get(ctx);
    topLevel[fsdk::A_FOLDING_LATENCY.get(ctx)] = fsdk::NumberValue::get(latency, ctx);
    m_model[fsdk::A_FOLDING_IS_TOP_SUBSYSTEM_TO_FOLD.get(ctx)] = fsdk::A_FALSE.get(ctx);
    {
        // Replaced only when whole: a failed write leaves the earlier file.
        std::ostringstream out;
        // A serialising failure is recorded rather than thrown, because the modes must be restored
        // before leaving.
        fileout::Failure failure;
        if (!fsdk::XMLServices().toXML(out, m_design))
            failure = "a name or value of the design is no text XML can carry";
        // Runs whether or not serialising worked. The top level is in the map with the mode it had
        // before it was made root, so it is restored as well.
        for (auto& saved : savedModes) saved.first->setParam(mode, saved.second);
        // The text is complete in memory by now, and the file is not touched if serialising
        // failed.
        if (!failure) failure = fileout::replaceFile(outputFile("folded_model.xml"), out.str());
        if (failure)
            throw TdmshareException(
                &m_model, (boost::format("Cannot write %s: %s.") % outputFile("folded_model.xml") % *failure).str());
    }
}

Tdmshare::Tdmshare(fsdk::Design& design, fsdk::Model& model, const std::vector<const fsdk::Block*>& ancestry,
                   int foldingFactor, int numChannels, int maxLatency, bool hasIdleState, bool latchOutputs)
    : mImpl(std::make_unique<TdmshareImpl>(design, model, ancestry, foldingFactor, numChannels, maxLatency,
                                           hasIdleState, latchOutputs)) {}

// The pointer forms dereference their arguments at once, so both must be non-null; the constructor
// taking references does the work.
Tdmshare::Tdmshare(fsdk::Design* design, fsdk::Model* model, const std::vector<const fsdk::Block*>& ancestry,
                   int foldingFactor, int numChannels, int maxLatency, bool hasIdleState, bool latchOutputs)
    : Tdmshare(*design, *model, ancestry, foldingFactor, numChannels, maxLatency, hasIdleState, latchOutputs) {}

// Mixed form: the model pointer must not be null.
Tdmshare::Tdmshare(fsdk::Design& design, fsdk::Model* model, const std::vector<const fsdk::Block*>& ancestry,
                   int foldingFactor, int numChannels, int maxLatency, bool hasIdleState, bool latchOutputs)
    : Tdmshare(design, *model, ancestry, foldingFactor, numChannels, maxLatency, hasIdleState, latchOutputs) {}

// Mixed form: the design pointer must not be null.
Tdmshare::Tdmshare(fsdk::Design* design, fsdk::Model& model, const std::vector<const fsdk::Block*>& ancestry,
                   int foldingFactor, int numChannels, int maxLatency, bool hasIdleState, bool latchOutputs)
    : Tdmshare(*design, model, ancestry, foldingFactor, numChannels, maxLatency, hasIdleState, latchOutputs) {}

// Defined after TdmshareImpl is complete, which deleting it through the unique_ptr requires.
// Destroying it also clears the global log pointer.
Tdmshare::~Tdmshare() = default;

void Tdmshare::generateFoldedModel() { mImpl->generateFoldedModel(); }

// The reference points into the implementation object and is valid as long as this Tdmshare
// exists.
const Tdmshare::Times& Tdmshare::times() const { return mImpl->times(); }

}  // namespace folder
