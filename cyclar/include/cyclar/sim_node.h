// Simulation nodes: the base class every node of a netlist graph derives
// from, with its port map, port lists, initialisation and scheduling state.
#pragma once

#include "cyclar/param_value.h"
#include "cyclar/port_limits.h"
#include "cyclar/sim_ports.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Sim {

class Manager;
class Scheduler;
class Node_Constant_Sngl;
class ProgramBuilder;

// How a node reads its parameters while it creates its ports: (name, or null
// for the node's port width; value to fill) -> true when answered. An
// unanswered question leaves the caller's default in the value.
using ParamSource = std::function<bool(const char* name, QZC::ParamValue& value)>;

// What an input reads until a link gives it a source.
enum UnconnectedKind : int { kUnconnectedUndefined = 0, kUnconnectedZero = 1, kUnconnectedOnes = 2 };

using cyclar::kMaxPortWidth;

class Node_Base {
public:
    Node_Base() = default;
    virtual ~Node_Base();
    Node_Base(const Node_Base&) = delete;
    Node_Base& operator=(const Node_Base&) = delete;

    // The port of that name; for a missing name posts an error and answers the
    // undefined "(unused)" constant, so a bad connection reads X.
    virtual Port_Base* FindPort(const std::string& name);
    virtual void SetManager(Manager*) {}
    virtual Manager* GetManager() const { return nullptr; }
    // Outputs change only through ClockUpdate.
    virtual bool IsSequential() const = 0;
    virtual bool IsSettled() { return false; }
    virtual bool HasAsyncInputs() const { return false; }
    virtual bool IsAsyncInput(const Node_Base* /*driver*/) const { return false; }
    virtual bool IsManagerOwned() const { return true; }
    // The class's 8-character tag, for messages.
    virtual std::string TypeTag() const;
    virtual void CreatePorts(const ParamSource& source);
    // Recomputes the outputs; true when one changed.
    virtual bool Evaluate() = 0;
    // A description of the node's current values, or none.
    virtual std::optional<std::string> TraceText() { return std::nullopt; }
    virtual void InputConnected(Port_Base* /*input*/) {}
    // Told each time a scheduler is built for the node's manager.
    virtual void InitRun() {}
    // The clock edge; true when an output changed.
    virtual bool ClockUpdate() { return false; }
    virtual void PortsCreated() {}
    virtual void PreDestroy() {}
    virtual Port_Base* NewOutputPort(const std::string& name, int width) = 0;
    virtual Port_In* NewInputPort(const std::string& name, int width, int kind);
    virtual bool KeyLowBit() const { return false; }
    // Adds the node's compiled step (what its Evaluate and ClockUpdate do, as
    // functions on the manager's cells) and answers true, or answers false to
    // be run through its own calls. Asked when a scheduler is prepared.
    virtual bool Compile(ProgramBuilder&) { return false; }

    // Once per node, right after registration: name, key, ports, reset.
    void Init(const std::string& name, const ParamSource& source, uint32_t priority);
    // Registers a new port; a null or duplicate port is refused with a message.
    Port_Base* AddPort(Port_Base* port);
    // The owners of the sources of the node's inputs, in input order.
    std::vector<Node_Base*> SourceNodes() const;
    // Clock commit of the clocked outputs, then ClockUpdate.
    bool Clock();
    // What a compiled step of the node was made from (links, inversion, a
    // setting) has changed: it is run through its own calls from now on.
    void ConfigurationChanged();

    const std::string& GetName() const { return name_; }
    uint32_t GetPriority() const { return priority_; }
    int GetPosition() const { return position_; }
    uint64_t GetKey() const { return key_; }
    const std::vector<Port_Base*>& GetInputs() const { return inputs_; }
    // The manager that registered the node (set before Init), or none.
    Manager* GetOwningManager() const { return owningManager_; }
    void SetOwningManager(Manager* manager) { owningManager_ = manager; }

    // The 17-bit name key.
    static uint64_t NameKey(const std::string& name, bool lowBit);

protected:
    // The port of that name, or null; posts nothing.
    Port_Base* LookupPort(const std::string& name) const;
    // Constant ports that unconnected inputs read: the owning manager's.
    Node_Constant_Sngl& Constants() const;
    // Asks source for name; keeps v when unanswered.
    static void Ask(const ParamSource& source, const char* name, int& v);
    static void Ask(const ParamSource& source, const char* name, QZC::ParamValue& v);
    // Asks for a width: a negative answer counts as 0, one beyond the
    // supported width is reported and counts as 1.
    void AskWidth(const ParamSource& source, const char* name, int& w) const;
    int ClampWidth(int w) const;
    // A width within the supported range, posting an error for one beyond it.
    int CheckedWidth(int64_t width) const;

private:
    friend class Scheduler;

    uint32_t priority_ = 0;
    int position_ = 0;
    uint64_t key_ = 0;
    int visitCount_ = 0;
    std::unordered_map<std::string, Port_Base*> ports_;
    std::vector<Port_Base*> inputs_;
    std::vector<Port_Base*> clockedOutputs_;
    std::string name_;
    Manager* owningManager_ = nullptr;
};

// Base of every concrete node: combinational unless it says otherwise.
class Node_Concurrent : public Node_Base {
public:
    bool IsSequential() const override { return false; }
    Port_Base* NewOutputPort(const std::string& name, int width) override;
};

}  // namespace Sim
