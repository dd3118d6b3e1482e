/*
 * Holds the nodes of a design, finds them by name and runs them through a scheduler built on
 * demand. Register drops the current scheduler when it adds a node, and the next Run or
 * ComputeFeedthrough builds one for the new set. The cycle count lives in the scheduler, so
 * dropping it also drops the count.
 */
#include "cyclar/sim_manager.h"

#include "cells.h"
#include "cyclar/messages.h"
#include "sim_scheduler.h"

#include <exception>

namespace Sim {

// ---------------------------------------------------------------------------
// Manager

Manager::Manager(const std::string& designName)
    : cells_(std::make_unique<CellStore>()), top_(std::make_unique<Node_Constant_Sngl>(this)), designName_(designName)
{
    nodes_.push_back(top_.get());
    byName_.emplace("(top)", top_.get());
    top_->Init("(top)", ParamSource(), 0);
    top_->SetManager(this);
}

Manager::~Manager()
{
    // Every node gets PreDestroy before the first delete, so no PreDestroy runs after another node
    // of the list has been deleted here.
    for (Node_Base* node : nodes_)
        node->PreDestroy();
    for (Node_Base* node : nodes_)
        if (node != top_.get() && node->IsManagerOwned())
            delete node;
    scheduler_.reset();
}

Node_Base* Manager::FindNode(const std::string& name) const
{
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

void Manager::AddInputNames(const std::vector<std::string>& names)
{
    // emplace keeps the first position of a repeated name, and each call counts from 0 again.
    for (size_t i = 0; i < names.size(); ++i)
        inputOrder_.emplace(names[i], static_cast<int>(i));
}

// On a duplicate name the node is deleted, so the caller must not use its pointer after a false
// return.
bool Manager::Register(Node_Base* node, const std::string& name, const ParamSource& source)
{
    if (byName_.count(name)) {
        postMessage(MessageSeverity::FatalError,
                    "Node name '" + name + "' was not unique. This is an unrecoverable design violation.");
        delete node;
        return false;
    }
    nodes_.push_back(node);
    byName_.emplace(name, node);
    // The manager is set before Init, because ports created there take their default sources from
    // the owning manager's constants.
    node->SetOwningManager(this);
    node->SetManager(this);
    static const ParamSource noAnswer = [](const char*, QZC::ParamValue&) { return false; };
    // The priority is the list size after the push: top_ has 0, and the first node registered gets
    // 2.
    node->Init(name, source ? source : noAnswer, static_cast<uint32_t>(nodes_.size()));
    DropScheduler();
    return true;
}

void Manager::EnsureScheduler()
{
    if (!scheduler_)
        scheduler_ = std::make_unique<Scheduler>(*this, inputOrder_, scheduling_);
}

void Manager::DropScheduler()
{
    scheduler_.reset();
}

int Manager::CompletedCycles() const
{
    return scheduler_ ? scheduler_->cycles : 0;
}

void Manager::SetPending(int position, bool pending)
{
    if (scheduler_)
        scheduler_->SetPending(position, pending);
}

void Manager::NodeChanged(const Node_Base& node)
{
    if (scheduler_)
        scheduler_->Recompile(node);
}

void Manager::Run(int count)
{
    try {
        EnsureScheduler();
        if (count < 0)
            return;
        // A count of 0 settles the design without a clock phase and leaves the cycle count alone.
        if (count == 0) {
            if (!scheduler_->prepared)
                scheduler_->Prepare();
            scheduler_->Settle();
            return;
        }
        for (int i = 0; i < count; ++i) {
            if (!scheduler_->prepared)
                scheduler_->Prepare();
            scheduler_->ClockPhase();
            // Counted before Settle, so a cycle whose settle throws still counts, while one
            // stopped in ClockPhase does not.
            ++scheduler_->cycles;
            scheduler_->Settle();
        }
    } catch (const char* text) {
        postMessage(MessageSeverity::Error, std::string("Simulation stopped: ") + text);
    } catch (const std::string& text) {
        postMessage(MessageSeverity::Error, "Simulation stopped: " + text);
    } catch (const std::exception& e) {
        postMessage(MessageSeverity::Error, std::string("Simulation stopped: ") + e.what());
    } catch (...) {
        postMessage(MessageSeverity::Error, "Simulation stopped by an unknown fault in a node model.");
    }
}

void Manager::ComputeFeedthrough(FeedthroughResult& result)
{
    EnsureScheduler();
    scheduler_->Feedthrough(result);
    DropScheduler();
}

}  // namespace Sim
