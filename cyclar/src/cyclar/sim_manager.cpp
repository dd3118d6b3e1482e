#include "cyclar/sim_manager.h"

#include "cyclar/messages.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <functional>
#include <queue>

namespace Sim {

namespace {

// The sorted design-input list: inputs named in the input order by their
// position there, the others after them in node order.
void sortDesignInputs(std::vector<Node_Perimeter_In*>& inputs, const std::map<std::string, int>& order)
{
    auto rank = [&order](const Node_Perimeter_In* n) {
        auto it = order.find(n->GetName());
        return it == order.end() ? INT_MAX : it->second;
    };
    std::stable_sort(inputs.begin(), inputs.end(),
                     [&rank](const Node_Perimeter_In* a, const Node_Perimeter_In* b) { return rank(a) < rank(b); });
}

}  // namespace

// Event-driven evaluation of one manager's graph: the queued node with the
// smallest priority first, sequential nodes clocked before each settle.
class Scheduler {
public:
    Scheduler(Manager& manager, const std::map<std::string, int>& inputOrder);

    void Prepare();
    void ClockPhase();
    void Settle();
    void Feedthrough(FeedthroughResult& result);
    void SetPending(int position, bool pending);

    bool prepared = false;
    int cycles = 0;

private:
    using ReaderLists = std::vector<std::vector<Node_Base*>>;

    ReaderLists FindReaders() const;
    bool ReachesOutput(Node_Base* from, const ReaderLists& readers);
    void Queue(Node_Base* node);
    void QueueReaders(Node_Base* node);
    void ReportUnstableLoop();

    Manager& manager_;
    bool warned_ = false;
    std::vector<uint64_t> clocked_;
    std::vector<Node_Base*> nodes_;
    std::vector<Node_Perimeter_In*> designInputs_;
    std::vector<Node_Base*> byPriority_;
    int64_t settleLimit_ = 0;
    std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<uint32_t>> heap_;
};

// ---------------------------------------------------------------------------
// Scheduler

Scheduler::Scheduler(Manager& manager, const std::map<std::string, int>& inputOrder) : manager_(manager)
{
    const std::vector<Node_Base*>& all = manager.Nodes();
    clocked_.assign((all.size() + 63) / 64, 0);
    Node_Base* top = &manager.Top();
    for (size_t i = 0; i < all.size(); ++i) {
        Node_Base* node = all[i];
        node->InitRun();
        nodes_.push_back(node);
        node->position_ = static_cast<int>(i);
        if (node != top) {
            if (auto* input = dynamic_cast<Node_Perimeter_In*>(node))
                designInputs_.push_back(input);
        }
        node->SetManager(&manager);
        SetPending(static_cast<int>(i), !node->IsSettled());
    }
    sortDesignInputs(designInputs_, inputOrder);
}

void Scheduler::SetPending(int position, bool pending)
{
    if (position < 0 || static_cast<size_t>(position) >= clocked_.size() * 64)
        return;
    uint64_t bit = uint64_t(1) << (position % 64);
    if (pending)
        clocked_[position / 64] |= bit;
    else
        clocked_[position / 64] &= ~bit;
}

Scheduler::ReaderLists Scheduler::FindReaders() const
{
    ReaderLists readers(nodes_.size());
    Node_Base* top = &manager_.Top();
    for (Node_Base* node : nodes_) {
        if (node == top)
            continue;
        for (Node_Base* source : node->SourceNodes())
            if (source && source != top && source->GetOwningManager() == &manager_)
                readers[source->position_].push_back(node);
    }
    return readers;
}

void Scheduler::Prepare()
{
    ReaderLists readers = FindReaders();

    // Sources tend to get smaller priorities than their readers, so a node is
    // seldom evaluated before what it reads has settled.
    for (int pass = 0; pass < 64; ++pass) {
        for (Node_Base* source : nodes_) {
            const std::vector<Node_Base*>& list = readers[source->position_];
            size_t n = list.size();
            uint32_t bound = INT32_MAX;
            Node_Base* best = nullptr;
            for (Node_Base* reader : list) {
                if (reader->priority_ >= bound)
                    continue;
                if (n > 1 || readers[reader->position_].size() >= n) {
                    best = reader;
                    bound = reader->priority_;
                }
            }
            if (best && bound < source->priority_)
                std::swap(best->priority_, source->priority_);
        }
    }

    uint32_t maxPriority = 0;
    for (Node_Base* node : nodes_)
        maxPriority = std::max(maxPriority, node->priority_);
    byPriority_.assign(size_t(maxPriority) + 1, nullptr);
    for (Node_Base* node : nodes_) {
        std::vector<Node_Base*>& list = readers[node->position_];
        for (size_t i = 1; i < list.size(); ++i)
            if (list[i]->priority_ < list[0]->priority_)
                std::swap(list[i], list[0]);
        byPriority_[node->priority_] = node;
        if (list.size() == 1) {
            node->singleReader_ = list[0];
            node->readers_.clear();
        } else {
            node->singleReader_ = nullptr;
            node->readers_ = std::move(list);
        }
        Queue(node);  // every node is evaluated once in the first settle
    }

    int64_t n = static_cast<int64_t>(nodes_.size());
    settleLimit_ = std::min<int64_t>(n * n + 100, INT32_MAX);
    prepared = true;
}

void Scheduler::Queue(Node_Base* node)
{
    if (node->queued_)
        return;
    node->queued_ = true;
    heap_.push(node->priority_);
}

void Scheduler::QueueReaders(Node_Base* node)
{
    if (node->singleReader_) {
        Queue(node->singleReader_);
        return;
    }
    for (Node_Base* reader : node->readers_)
        Queue(reader);
}

void Scheduler::ClockPhase()
{
    for (size_t w = 0; w < clocked_.size(); ++w) {
        uint64_t bits = clocked_[w];
        while (bits) {
            int b = __builtin_ctzll(bits);
            bits &= bits - 1;
            Node_Base* node = nodes_[w * 64 + b];
            if (node->Clock())
                QueueReaders(node);
        }
    }
}

void Scheduler::Settle()
{
    for (Node_Perimeter_In* input : designInputs_)
        if (!input->IsSettled())
            Queue(input);
    int64_t evaluations = 0;
    while (!heap_.empty()) {
        uint32_t priority = heap_.top();
        heap_.pop();
        Node_Base* node = byPriority_[priority];
        node->queued_ = false;
        if (node->Evaluate())
            QueueReaders(node);
        if (++evaluations > settleLimit_)
            ReportUnstableLoop();
    }
}

void Scheduler::ReportUnstableLoop()
{
    std::string names;
    while (!heap_.empty()) {
        Node_Base* node = byPriority_[heap_.top()];
        heap_.pop();
        // Dropped from this settle only: the node takes part again as soon as
        // one of its inputs changes.
        node->queued_ = false;
        if (!warned_)
            names += " " + node->GetName();
    }
    if (warned_)
        return;
    postMessage(MessageSeverity::Warning, "Design may contain an unstable concurrent logic loop; nodes did not "
                                          "converge to stable values within reasonable time.");
    postMessage(MessageSeverity::Info,
                "Simulation speed and results may be affected. This warning will only be displayed once.");
    postMessage(MessageSeverity::Info, "The following nodes may be unstable: " + names);
    warned_ = true;
}

bool Scheduler::ReachesOutput(Node_Base* from, const ReaderLists& readers)
{
    // Depth-first with an explicit stack: netlists hold chains far longer than
    // the call stack allows.
    struct Frame {
        Node_Base* node;
        size_t next;
    };
    constexpr int kMaxVisits = 10;
    std::vector<Frame> stack{{from, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const std::vector<Node_Base*>& list = readers[frame.node->position_];
        if (frame.next >= list.size()) {
            stack.pop_back();
            continue;
        }
        Node_Base* driver = frame.node;
        Node_Base* reader = list[frame.next++];
        if (reader->visitCount_ >= kMaxVisits)
            continue;
        ++reader->visitCount_;
        if (dynamic_cast<Node_Perimeter_Out*>(reader))
            return true;
        if (!reader->IsSequential() || (reader->HasAsyncInputs() && reader->IsAsyncInput(driver)))
            stack.push_back({reader, 0});
    }
    return false;
}

void Scheduler::Feedthrough(FeedthroughResult& result)
{
    ReaderLists readers = FindReaders();
    result.clear();
    int j = 0;
    for (Node_Perimeter_In* input : designInputs_) {
        bool flag = ReachesOutput(input, readers);
        result.emplace(std::make_pair(input->GetName(), j), flag);
        ++j;
        for (Node_Base* node : nodes_)
            node->visitCount_ = 0;
    }
}

// ---------------------------------------------------------------------------
// Manager

Manager::Manager(const std::string& designName) : top_(new Node_Constant_Sngl()), designName_(designName)
{
    nodes_.push_back(top_.get());
    byName_.emplace("(top)", top_.get());
    top_->SetOwningManager(this);
    top_->Init("(top)", ParamSource(), 0);
    top_->SetManager(this);
}

Manager::~Manager()
{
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
    for (size_t i = 0; i < names.size(); ++i)
        inputOrder_.emplace(names[i], static_cast<int>(i));
}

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
    node->SetOwningManager(this);
    node->SetManager(this);
    static const ParamSource noAnswer = [](const char*, QZC::ParamValue&) { return false; };
    node->Init(name, source ? source : noAnswer, static_cast<uint32_t>(nodes_.size()));
    DropScheduler();
    return true;
}

void Manager::EnsureScheduler()
{
    if (!scheduler_)
        scheduler_ = std::make_unique<Scheduler>(*this, inputOrder_);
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

void Manager::Run(int count)
{
    try {
        EnsureScheduler();
        if (count < 0)
            return;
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
