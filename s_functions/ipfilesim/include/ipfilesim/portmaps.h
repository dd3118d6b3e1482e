// The ports of the design-file block bound to the boundary units of its unit
// model.
//
// The block's ports follow the components of the model's input and output
// units (unitcore/boundary.h): input port k carries the component with the
// k-th smallest index among the ports of all input units (the valid and
// channel of port units included), one element per unit port of that
// component, taken in the order of the model's unit list and each unit's
// ports; outputs alike. A unit port whose name has no component belongs to
// no block port: an input one reads 0, an output one is not shown. Units of
// other kinds are no part of the interface.
//
// The container keeps one wide value per element, all input elements port
// after port and all output elements likewise, and one FuMap per unit. In a
// step the block fills the input values from its ports, UpdateInputData
// hands them to the units, the model runs, UpdateOutputData fills the output
// values from the units, and the block writes its ports from them. The
// units are reached in one of two ways, chosen when the container is built:
//   - a model with an execution model (CModel::getExecutionModel) is driven
//     through that model's groups, one per unit, named by the unit's unique
//     path (else its name): valid at location 0, channel at 1 and the data
//     from 2 for port units, the data from 0 otherwise, in the unit's port
//     order. The host runs the model by accessing the groups; any width;
//   - any other model runs CModel::Execute on the units bound to the maps'
//     buffers (signed 64-bit values; ports of at most 64 bits).
// Each unit with an open test-bench file gets one stimulus record of its
// group per step (with an execution model).
//
// Destruction ends the model's simulation: it closes the model's test-bench
// files and unbinds the units from the buffers that die with it. The model
// belongs to the model root's cache, never to the container.
#pragma once

#include <sim_util/shared_state.h>
#include <simulation/amath.h>
#include <simulation/amath_types.h>
#include <unitcore/boundary.h>

#include <cstdint>
#include <map>
#include <vector>

class CModel;

namespace simulation {
class ExecutionModel;
}

// A block port's number type, as the unit ports carrying it have it.
struct PortFormat {
    int bitWidth = 0;
    bool isSigned = false;
};

// One input or output unit and where its unit ports' values live.
struct FuMap {
    // FU_PORTIN and FU_PORTOUT carry valid and channel.
    bool isPortKind = false;
    CInOutBase* fu = nullptr;
    bool valid = false;
    int channel = 0;
    // The unit's data values, one slot per data port (its ports from the
    // first data port on).
    Vector<std::int64_t, int> values;
    // The element (index into the container's values of the unit's side) of
    // the valid and channel ports, and of each data port; -1 for a unit port
    // without a component.
    int validElement = -1;
    int channelElement = -1;
    std::vector<int> dataElements;
};

class KintarFromFileContainer {
public:
    explicit KintarFromFileContainer(CModel& model);
    ~KintarFromFileContainer();
    KintarFromFileContainer(const KintarFromFileContainer&) = delete;
    KintarFromFileContainer& operator=(const KintarFromFileContainer&) = delete;

    // Once per step, after the input values were filled: the input units
    // (or their groups) take them.
    void UpdateInputData();
    // Once per step, after the model ran: the output values from the output
    // units (or their groups).
    void UpdateOutputData();

    CModel& model() const { return mModel; }
    // The execution model the container drives; null when the model runs
    // its own Execute step.
    simulation::ExecutionModel* engine() const { return mEngine; }

    int inputPortCount() const { return static_cast<int>(mInputs.counts.size()); }
    int outputPortCount() const { return static_cast<int>(mOutputs.counts.size()); }
    // Elements of a port, and the index of its first one in the values.
    int inputCount(int port) const { return mInputs.counts.at(static_cast<size_t>(port)); }
    int outputCount(int port) const { return mOutputs.counts.at(static_cast<size_t>(port)); }
    int inputOffset(int port) const { return mInputs.offsets.at(static_cast<size_t>(port)); }
    int outputOffset(int port) const { return mOutputs.offsets.at(static_cast<size_t>(port)); }
    // The last unit port of the port, in unit and port order, gives it.
    const PortFormat& inputFormat(int port) const { return mInputs.formats.at(static_cast<size_t>(port)); }
    const PortFormat& outputFormat(int port) const { return mOutputs.formats.at(static_cast<size_t>(port)); }
    // All elements, port after port.
    simulation::WideTypedFormat* inputValues() { return mInputValues.data(); }
    const simulation::WideTypedFormat* outputValues() const { return mOutputValues.data(); }
    int inputElementTotal() const { return mInputValues.size(); }
    int outputElementTotal() const { return mOutputValues.size(); }

    const std::vector<FuMap>& inputMaps() const { return mInputMaps; }
    const std::vector<FuMap>& outputMaps() const { return mOutputMaps; }

private:
    // The ports of one side (inputs or outputs).
    struct Side {
        std::map<int, int> portOfComponent;
        std::vector<int> counts;  // by port
        std::vector<int> offsets;
        std::vector<PortFormat> formats;
    };

    // The side's ports from the components of its units.
    void assignPortNumbers(bool input, Side& side) const;
    static void computePortOffsets(Side& side);
    void buildFuMaps();
    FuMap mapOf(CInOutBase& unit, Side& side, std::vector<int>& taken) const;
    void bindOutputUnit(FuMap& map);
    void inputToEngine(FuMap& map);
    void outputFromEngine(FuMap& map);

    CModel& mModel;
    simulation::ExecutionModel* mEngine;
    Side mInputs, mOutputs;
    WideValueArray mInputValues, mOutputValues;
    simulation::MPZ mValid;  // a port unit's valid on its way to the execution model
    std::vector<FuMap> mInputMaps, mOutputMaps;
};
