// Vastfunction nodes: the netlist cells whose behaviour comes from a model
// library of the FPGA suite, loaded at run time (vmdl_contract.h).
//
// Node_VMDL is the base: it loads the support libraries and the cell's model
// library from ModelDllPath, forwards the cell's parameters, registers its
// clocks and ports with the model, and exchanges values with it. A node whose
// libraries do not load (reported as fatal errors) has no ports and never
// calls into a library again. Each concrete class only names its library and
// lists its parameters and ports.
#pragma once

#include "cyclar/sim_node.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DynamicLibrary;

namespace Sim {

struct VmdlEntryPoints;
struct CellParams;
struct ParamSpec;
struct PortSpec;

class Node_VMDL : public Node_Concurrent {
public:
    Node_VMDL();
    // Hands the model to the library's delete call.
    ~Node_VMDL() override;

    // Registered unless the cell says it has no pipeline.
    bool IsSequential() const override { return registered_; }
    bool IsSettled() override { return false; }
    // Sends the changed inputs, evaluates once and reads every output.
    bool Evaluate() override;
    // Pulses every clock (1, evaluate, 0, evaluate) and reads every output.
    bool ClockUpdate() override;
    void InitRun() override;
    // A linked input is made known to the model again, as used.
    void InputConnected(Port_Base* input) override;
    // "VMDL |In " with " name = hex" per input (as last sent), then " |Out "
    // with the same per output (as the model answers now).
    std::optional<std::string> TraceText() override;

    // Both the model library and a model exist.
    bool HasModel() const;

protected:
    // Loads the support libraries and the model library name (without
    // directory and extension), looks up the entry points and creates the
    // model; failures are posted.
    void LoadModel(const std::string& library);
    void AddIntegerParameter(const std::string& name, int32_t value);
    void AddStringParameter(const std::string& name, const std::string& value);
    // Forwards the cell's parameters in their table order.
    void ForwardParams(const CellParams& params);
    void AddClock(const std::string& name);
    void AddInputPort(const std::string& name, int64_t width, int kind);
    void AddOutputPort(const std::string& name, int64_t width);
    // Clocks, inputs and outputs in table order, widths from the parameters.
    void MakePorts(const std::vector<PortSpec>& ports, CellParams& params);
    // The whole of a plain cell's port creation: load the library; with a
    // model, read the parameters, forward them and make the ports.
    void BuildCell(const char* library, const std::vector<ParamSpec>& params, const std::vector<PortSpec>& ports,
                   const ParamSource& source);
    // A cell whose outputs are registered only when the parameter of that
    // name (its pipeline depth) is not 0.
    void PipelineFrom(const ParamSource& source, const char* name);

private:
    struct InputRecord {
        std::string name;
        Port_Base* port;
        VLIB_UINTEGER lastSent;
    };
    struct OutputRecord {
        std::string name;
        Port_Base* port;
        VLIB_UINTEGER read;  // the model's value fitted to the port
    };

    // The model library counts as not loaded from here on.
    void Unbind();
    int FitWidth(int64_t width) const;
    bool ReadOutputs();
    void SetClocks(unsigned level);

    bool registered_ = true;
    std::unique_ptr<DynamicLibrary> library_;
    std::string libraryPath_;
    std::unique_ptr<VmdlEntryPoints> entry_;
    void* model_ = nullptr;
    bool reportedNoValue_ = false;
    std::vector<std::string> clocks_;
    std::vector<InputRecord> inputs_;
    std::vector<OutputRecord> outputs_;
};

// The cells whose nodes only load their library, forward their parameters
// and make their ports.
class Node_LpmMult : public Node_VMDL {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
};

class Node_NrvAccumulate : public Node_VMDL {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
};

class Node_LpmAddSub : public Node_VMDL {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
};

class Node_ParallelAdd : public Node_VMDL {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
};

class Node_Counter : public Node_VMDL {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
};

class Node_RamDP : public Node_VMDL {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
};

class Node_SnglFifo : public Node_VMDL {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
};

class Node_DualFifo : public Node_VMDL {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
};

class Node_GrayCounter : public Node_VMDL {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
};

// The multiply-add cell: its device family, read first, changes defaults,
// the parameters forwarded and the ports made.
class Node_NrvMultAdd : public Node_VMDL {
public:
    std::string TypeTag() const override;
    void CreatePorts(const ParamSource& source) override;
};

// The synchronous RAMs read all their parameters and look for the memory's
// initialisation file (in the design's import directory first) before they
// load their model; they keep the manager for its directories.
class Node_SyncRamBase : public Node_VMDL {
public:
    void SetManager(Manager* manager) override { manager_ = manager; }
    Manager* GetManager() const override { return manager_; }
    void CreatePorts(const ParamSource& source) override;

protected:
    // The library and which rows of the shared parameter table it forwards.
    virtual const char* Library() const = 0;
    virtual unsigned ForwardMask() const = 0;

private:
    // The path forwarded as init_file (empty without a file), posting what
    // is missing.
    std::string ResolveInitFile(bool rom, const std::string& file) const;

    Manager* manager_ = nullptr;
};

class Node_NrvSyncRam : public Node_SyncRamBase {
public:
    std::string TypeTag() const override;

protected:
    const char* Library() const override { return "vmdl_nrvsyncram"; }
    unsigned ForwardMask() const override;
};

class Node_NorvaneSyncRam : public Node_SyncRamBase {
public:
    std::string TypeTag() const override;

protected:
    const char* Library() const override { return "vmdl_norvane_syncram"; }
    unsigned ForwardMask() const override;
};

}  // namespace Sim
