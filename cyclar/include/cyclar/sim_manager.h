// The simulation manager: one netlist's node graph, found by name, run clock
// cycle by clock cycle through an event-driven scheduler.
//
// The manager also keeps the values of its nodes' output ports and state in
// one cell store, which the ports and the scheduler's compiled settle read
// and write.
#pragma once

#include "cyclar/sim_structural.h"

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Sim {

// Orders the feedthrough result by input position alone.
struct lessByIndex {
    bool operator()(const std::pair<std::string, int>& a, const std::pair<std::string, int>& b) const
    {
        return a.second < b.second;
    }
};
// (design-input name, position) -> reaches a design output without a clock.
using FeedthroughResult = std::map<std::pair<std::string, int>, bool, lessByIndex>;

// How Run evaluates. Both give the same evaluations in the same order with
// the same results. Compiled walks the evaluation order that preparation
// fixes and runs the primitive models as compiled steps on the cells;
// EventDriven draws every evaluation from a priority queue and calls each
// node's own Evaluate and Clock, the plain form to check the other against.
enum class Scheduling { Compiled, EventDriven };

class CellStore;

class Manager {
public:
    explicit Manager(const std::string& designName);
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // The node registered under name, or null.
    Node_Base* FindNode(const std::string& name) const;
    // Records each name's position in the list; a recorded name keeps its first.
    void AddInputNames(const std::vector<std::string>& names);
    // Runs count cycles (clock phase, then settle); 0 settles only; a negative
    // count builds the scheduler and does nothing more. A fault raised inside
    // a node is posted and ends the call.
    void Run(int count);
    // Which design inputs reach a design output through unclocked paths.
    void ComputeFeedthrough(FeedthroughResult& result);

    // Creates, registers and initialises a node of class T. A name that is
    // taken already is refused with a message: the new node is destroyed and
    // null is returned, so links made to the existing node stay valid.
    template <class T>
    T* NewNode(const std::string& name, ParamSource source = {});

    // Takes effect with the next scheduler (the next node registered or
    // feedthrough analysis, or a fresh manager).
    void SetScheduling(Scheduling scheduling) { scheduling_ = scheduling; }

    const std::string& GetDesignName() const { return designName_; }
    const std::string& GetDesignDirectory() const { return designDirectory_; }
    void SetDesignDirectory(const std::string& dir) { designDirectory_ = dir; }
    const std::string& GetHexFileDirectory() const { return hexFileDirectory_; }
    void SetHexFileDirectory(const std::string& dir) { hexFileDirectory_ = dir; }

    Node_Constant_Sngl& Top() { return *top_; }
    // Nodes in registration order, "(top)" first.
    const std::vector<Node_Base*>& Nodes() const { return nodes_; }
    bool HasScheduler() const { return scheduler_ != nullptr; }
    // Cycles completed by the current scheduler (0 without one).
    int CompletedCycles() const;
    // The pending report of a sequential node: whether it has clock work.
    void SetPending(int position, bool pending);
    // The store of this manager's port values and node state.
    CellStore& Cells() { return *cells_; }
    // A node's links or settings changed after the scheduler was prepared.
    void NodeChanged(const Node_Base& node);

private:
    bool Register(Node_Base* node, const std::string& name, const ParamSource& source);
    void EnsureScheduler();
    void DropScheduler();

    // First, so that it outlives every port.
    std::unique_ptr<CellStore> cells_;
    Scheduling scheduling_ = Scheduling::Compiled;
    std::unique_ptr<Node_Constant_Sngl> top_;
    std::vector<Node_Base*> nodes_;
    std::unordered_map<std::string, Node_Base*> byName_;
    std::unique_ptr<Scheduler> scheduler_;
    std::string designName_;
    std::string designDirectory_;
    std::string hexFileDirectory_;
    std::map<std::string, int> inputOrder_;
};

// The name the node factory goes by.
using Mgr = Manager;

template <class T>
T* Manager::NewNode(const std::string& name, ParamSource source)
{
    static_assert(std::is_base_of<Node_Base, T>::value, "Mgr::NewNode creates node classes only");
    T* node = new T();
    return Register(node, name, source) ? node : nullptr;
}

}  // namespace Sim
