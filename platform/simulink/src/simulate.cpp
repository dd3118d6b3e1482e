// Running a compiled harness model: start, fixed steps, tuning, terminate.
#include "model_impl.h"

#include <algorithm>
#include <cmath>

namespace slhost {

using detail::Block;

namespace {

// The control block of the design-kit block set starts after every other
// block: it runs the commands the others queued while they started.
const char* const kControlMaskType = "Fennick Advanced Blockset Control Block";

// Absolute for task counts and end times up to 1 in size, relative beyond that, so that long runs
// keep the same relative slack.
constexpr double kHitTolerance = 1e-9;

// The quotient k counts periods since the offset, and a whole k is a hit. With period 0.2 and
// offset 0, t = 0.3 gives k = 1.5 and misses, t = 0.6 gives k = 3 up to rounding and hits. Times
// before the offset give a negative k and miss.
bool hits(const detail::SampleTime& task, double t) {
    if (task.period == 0.0) return true;  // continuous: every step
    const double k = (t - task.offset) / task.period;
    return k > -kHitTolerance && std::fabs(k - std::round(k)) <= kHitTolerance * std::max(1.0, std::fabs(k));
}

}  // namespace

// Never returns normally: it terminates the blocks, then throws the error it was given.
void Model::Impl::fail(const ModelError& error) {
    try {
        terminate();
    } catch (const ModelError&) {
        // The first error is the one to report.
    }
    throw error;
}

void Model::Impl::start() {
    if (phase != Phase::Compiled) throw ModelError("", "only a compiled model can start");
    // Set before the first callback runs, so that a failing start is wound down by terminate()
    // like a failing step.
    phase = Phase::Started;
    engine->t = engine->tStart;
    lastStepTime = engine->tStart;
    steps = 0;
    try {
        // Partitions a copy, since the constant outputs below and terminate() still need the
        // sorted order. The partition is stable, so blocks keep their relative order within each
        // group.
        std::vector<Block*> order = sorted;
        std::stable_partition(order.begin(), order.end(),
                              [](const Block* b) { return b->text("MaskType") != kControlMaskType; });
        for (Block* b : order) {
            SimStruct* S = b->simStruct.get();
            if (S->callbacks->start) invoke(*b, [S] { S->callbacks->start(S); });
        }
        // Constant outputs are computed here, once every start callback has run.
        for (Block* b : sorted) {
            SimStruct* S = b->simStruct.get();
            if (std::find(S->taskIds.begin(), S->taskIds.end(), CONSTANT_TID) != S->taskIds.end())
                invoke(*b, [S] { S->callbacks->outputs(S, CONSTANT_TID); });
        }
    } catch (const ModelError& e) {
        fail(e);
    }
}

// Returns false, with nothing changed, once the next time lies past the end; true after a
// completed step. Any ModelError inside the step ends the run through fail().
bool Model::Impl::step() {
    if (phase != Phase::Started) throw ModelError("", "only a started model takes steps");
    detail::Engine& e = *engine;
    // Multiplied out from the step count, since adding the step size repeatedly would pile up
    // rounding errors.
    const double t = e.tStart + static_cast<double>(steps) * e.stepSize;
    // With a step of 0.1 and an end of 0.3, the fourth step computes 0.30000000000000004; the
    // tolerance still lets it run.
    if (t > e.tFinal + kHitTolerance * std::max(1.0, std::fabs(e.tFinal))) return false;
    try {
        // Checked inside the try, so that a refusal also terminates the blocks that have already
        // started.
        if (steps == 0)
            for (const Block* b : nodes)
                if (b->harness && !b->harness->simulated())
                    throw ModelError(b->path, "bus blocks are compiled but not simulated");
        if (steps == 0)
            for (const Block* b : depthFirst())
                if (b->kind == detail::Kind::EnablePort || b->kind == detail::Kind::TriggerPort)
                    throw ModelError(b->parent->path,
                                     "enabled and triggered subsystems are compiled but not simulated");
        e.t = t;
        for (size_t k = 0; k < e.tasks.size(); ++k) {
            e.hits[k] = hits(e.tasks[k], t);
            // A task without a hit keeps the time of its previous one.
            if (e.hits[k]) e.taskTimes[k] = t;
        }
        // The entry's tasks are the half-open range from firstTask to endTask in stepTasks, so an
        // empty range never hits. A negative "only" accepts any task that is hit.
        auto hit = [&e, this](const StepEntry& entry, int_T only) {
            return std::any_of(stepTasks.begin() + entry.firstTask, stepTasks.begin() + entry.endTask,
                               [&e, only](int_T task) { return e.hits[task] && (only < 0 || task == only); });
        };
        const auto call = [this](const StepEntry& entry, void (*callback)(SimStruct*, int_T), int_T tid) {
            SimStruct* S = entry.S;
            invoke(*entry.block, [S, callback, tid] { callback(S, tid); });
        };
        const bool multi = e.solverMode == SOLVER_MODE_MULTITASKING;
        // Single-tasking runs every task of the step in one call (tid 0);
        // multi-tasking one call per task, the fastest first.
        const int_T rounds = multi ? static_cast<int_T>(e.tasks.size()) : 1;
        for (int_T round = 0; round < rounds; ++round) {
            const int_T only = multi ? round : -1;
            if (multi && !e.hits[round]) continue;
            const int_T tid = multi ? round : 0;
            // All outputs of a round run before its first update, so no output sees state that an
            // update has already moved on within that round.
            for (const StepEntry& entry : stepOrder)
                if (hit(entry, only)) call(entry, entry.callbacks->outputs, tid);
            for (const StepEntry& entry : stepOrder)
                if (entry.callbacks->update && hit(entry, only)) call(entry, entry.callbacks->update, tid);
        }
        if (options.minorSteps) {
            e.majorStep = false;
            // In the minor step no task has a hit, yet each block with at least one task computes
            // its outputs again; updates are left out. The next step fills the hits afresh.
            std::fill(e.hits.begin(), e.hits.end(), 0);
            for (const StepEntry& entry : stepOrder)
                if (entry.endTask > entry.firstTask) call(entry, entry.callbacks->outputs, 0);
            e.majorStep = true;
        }
    } catch (const ModelError& error) {
        // The error may come from the minor step, so the flag is restored. The time is recorded
        // before fail(), because terminate() hands lastStepTime to the callbacks.
        e.majorStep = true;
        lastStepTime = t;
        ++steps;
        fail(error);
    }
    lastStepTime = t;
    ++steps;
    return true;
}

// As the engine does, every block whose sizes ran is terminated, whether the
// model started or not: a compile that fails after some sizes, a model
// only compiled, and a failed start end the same way.
void Model::Impl::terminate() {
    if (phase == Phase::Compiled || phase == Phase::Started) phase = Phase::Stopped;
    if (!engine) return;
    // Terminate callbacks see the time of the last step taken, or the start time when there was
    // none.
    engine->t = lastStepTime;
    // A compile that failed before it sorted every block has no sorted order.
    std::vector<Block*> order =
        options.terminateOrder == TerminateOrder::Model || sorted.size() != nodes.size() ? nodes : sorted;
    if (options.terminateOrder == TerminateOrder::ReverseSorted) std::reverse(order.begin(), order.end());
    std::optional<ModelError> first;
    for (Block* b : order) {
        if (!b->initialized) continue;
        // Cleared before the callback, so that a block whose terminate throws is not called again
        // and a second terminate() finds nothing to do.
        b->initialized = false;
        SimStruct* S = b->simStruct.get();
        try {
            invoke(*b, [S] { S->callbacks->terminate(S); });
        } catch (const ModelError& e) {
            // Keeps going after an error, so that the remaining blocks are terminated too; the
            // first error is thrown once the loop is done.
            if (!first) first = e;
        }
    }
    if (first) throw *first;
}

// The index is 0-based, while the messages count from 1. Every check comes before the first
// change, so a refused call leaves the block as it was.
void Model::Impl::tune(const std::string& path, int index, mexhost::ArrayPtr value) {
    Block& b = block(path);
    if (phase != Phase::Compiled && phase != Phase::Started)
        throw ModelError(path, "parameters are tuned in a compiled model");
    SimStruct* S = b.simStruct.get();
    if (b.kind != detail::Kind::SFunction || index < 0 || index >= static_cast<int>(S->params.size()))
        throw ModelError(path, "the block has no dialog parameter " + std::to_string(index + 1));
    if (!S->tunable[index]) throw ModelError(path, "dialog parameter " + std::to_string(index + 1) + " is not tunable");
    if (!value) throw ModelError(path, "no value for dialog parameter " + std::to_string(index + 1));
    S->params[index] = value.get();
    // The old array is kept, not freed, as the block may still hold pointers into it.
    b.retiredDialog.push_back(std::move(b.dialog[index]));
    b.dialog[index] = std::move(value);
    if (S->callbacks->checkParameters) {
        try {
            invoke(b, [S] { S->callbacks->checkParameters(S); });
        } catch (const ModelError& e) {
            // A rejection ends a started run; in a model that is only compiled, the error just
            // goes to the caller.
            if (phase == Phase::Started) fail(e);
            throw;
        }
    }
}

}  // namespace slhost
