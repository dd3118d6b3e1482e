// The folding of one subsystem: the model marked as the top subsystem to
// fold becomes a time-multiplexed machine of shared units, storages and
// ROM-driven multiplexers, built from the kit's primitive blocks in place of
// the model's contents.
//
// One object folds one model: construct, call generateFoldedModel once,
// destroy. The run schedules the model's operations (with as few units as
// the schedule allows, then with storage kinds that fit), infers, generates
// and programs the machine, cleans the design, replaces the model's
// contents, spreads the synthesis options and writes "folded_model.xml"
// into the output directory ("generateOutputPath"/"generateSubPath" of the
// design, else "."), beside the log "tdmshare.log"; "data_path.dot" and
// "fu_schedule_chart.html" with the feature "TdmshareCharts", the script
// "mbits_code.m" with "ALUDebug".
//
// Failures are TdmshareExceptions (an impossible schedule, a machine that
// cannot be programmed, a folding hierarchy without a top level). Until the
// machine replaces the model's contents a failure leaves the design as it
// was; the log is complete up to the failure.
#pragma once

#include <memory>
#include <vector>

namespace fsdk {
class Block;
class Design;
class Model;
}  // namespace fsdk

namespace folder {

class TdmshareImpl;

class Tdmshare {
public:
    // `ancestry`: the blocks through which the model is instanced, the one
    // in the top model first; it must outlive the object. Throws
    // TdmshareException when the output directory cannot be used.
    Tdmshare(fsdk::Design& design, fsdk::Model& model, const std::vector<const fsdk::Block*>& ancestry,
             int foldingFactor, int numChannels, int maxLatency, bool hasIdleState, bool latchOutputs);
    Tdmshare(fsdk::Design* design, fsdk::Model* model, const std::vector<const fsdk::Block*>& ancestry,
             int foldingFactor, int numChannels, int maxLatency, bool hasIdleState, bool latchOutputs);
    Tdmshare(fsdk::Design& design, fsdk::Model* model, const std::vector<const fsdk::Block*>& ancestry,
             int foldingFactor, int numChannels, int maxLatency, bool hasIdleState, bool latchOutputs);
    Tdmshare(fsdk::Design* design, fsdk::Model& model, const std::vector<const fsdk::Block*>& ancestry,
             int foldingFactor, int numChannels, int maxLatency, bool hasIdleState, bool latchOutputs);
    // Closes the log.
    ~Tdmshare();
    Tdmshare(const Tdmshare&) = delete;
    Tdmshare& operator=(const Tdmshare&) = delete;

    void generateFoldedModel();

    // Where the last generateFoldedModel spent its time, in seconds: the
    // graph stages (the operation graph, its schedules and the storage
    // binding), the solver calls among them, and the generation (machine
    // inference to the design file).
    struct Times {
        double graph = 0;
        double solver = 0;
        double generation = 0;
    };
    const Times& times() const;

private:
    std::unique_ptr<TdmshareImpl> mImpl;
};

}  // namespace folder
