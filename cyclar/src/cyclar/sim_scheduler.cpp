#include "sim_scheduler.h"

#include "cyclar/messages.h"

#include <algorithm>
#include <climits>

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

Scheduler::Scheduler(Manager& manager, const std::map<std::string, int>& inputOrder, Scheduling scheduling)
    : manager_(manager), scheduling_(scheduling)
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
    // A swept register is clocked at every edge.
    if (sweeping_ && (swept_[position / 64] >> (position % 64) & 1))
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
    OrderPriorities(readers);
    Compile();
    ordered_ = nodes_;
    std::stable_sort(ordered_.begin(), ordered_.end(),
                     [](const Node_Base* a, const Node_Base* b) { return a->priority_ < b->priority_; });
    levelled_ = OrderByLevel(readers);
    Layout(readers);
    if (levelled_ && scheduling_ == Scheduling::Compiled)
        BuildSweep();
    int64_t n = static_cast<int64_t>(nodes_.size());
    settleLimit_ = std::min<int64_t>(n * n + 100, INT32_MAX);
    prepared = true;
}

void Scheduler::OrderPriorities(const ReaderLists& readers)
{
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
}

void Scheduler::Layout(const ReaderLists& readers)
{
    size_t n = ordered_.size();
    placeOf_.assign(n, 0);
    for (size_t place = 0; place < n; ++place)
        placeOf_[ordered_[place]->position_] = static_cast<uint32_t>(place);

    places_.assign(n + 1, Place{0, 0});
    readers_.clear();
    for (size_t place = 0; place < n; ++place) {
        Node_Base* node = ordered_[place];
        size_t first = readers_.size();
        places_[place].step = stepOf_[node->position_];
        places_[place].readers = static_cast<uint32_t>(first);
        for (Node_Base* reader : readers[node->position_])
            readers_.push_back(placeOf_[reader->position_]);
        // A node that reads one source through several inputs is marked once.
        std::sort(readers_.begin() + first, readers_.end());
        readers_.erase(std::unique(readers_.begin() + first, readers_.end()), readers_.end());
    }
    places_[n].readers = static_cast<uint32_t>(readers_.size());

    // Every node is evaluated once in the first settle.
    pending_.assign((n + 63) / 64, 0);
    for (size_t place = 0; place < n; ++place)
        Mark(static_cast<uint32_t>(place));
    cursor_ = 0;
}

void Scheduler::Compile()
{
    frames_.clear();
    stepOf_.assign(nodes_.size(), 0);
    infos_.assign(nodes_.size(), StepInfo{});
    ProgramBuilder builder(manager_.Cells(), frames_);
    // The event-driven form runs every node through its own calls but lays
    // the nodes out as the compiled form does, from steps built aside.
    std::vector<uint64_t> aside;
    ProgramBuilder learner(manager_.Cells(), aside);
    ProgramBuilder& learn = scheduling_ == Scheduling::Compiled ? builder : learner;
    for (Node_Base* node : nodes_) {
        auto position = static_cast<size_t>(node->position_);
        learn.Begin();
        bool compiled = node->Compile(learn);
        if (compiled)
            infos_[position] = learn.Info();
        if (!compiled || scheduling_ != Scheduling::Compiled)
            builder.EmitCalls(node);
        stepOf_[position] = builder.Take();
        // A step without a clock does nothing at an edge: leave it out of the
        // clock phase.
        if (!ProgramBuilder::HeadOf(&frames_[stepOf_[position]]).clock)
            SetPending(node->position_, false);
    }
}

bool Scheduler::OrderByLevel(const ReaderLists& readers)
{
    // The links a settle follows: from a node whose evaluation can change an
    // output to each of its readers. Levels by the longest such path.
    const size_t n = nodes_.size();
    std::vector<uint32_t> waiting(n, 0), level(n, 0);
    for (Node_Base* source : nodes_)
        if (!infos_[source->position_].quiet)
            for (Node_Base* reader : readers[source->position_])
                ++waiting[reader->position_];
    std::vector<Node_Base*> ready;
    for (Node_Base* node : nodes_)
        if (waiting[node->position_] == 0)
            ready.push_back(node);
    size_t done = 0;
    while (!ready.empty()) {
        Node_Base* node = ready.back();
        ready.pop_back();
        ++done;
        if (infos_[node->position_].quiet)
            continue;
        for (Node_Base* reader : readers[node->position_]) {
            level[reader->position_] = std::max(level[reader->position_], level[node->position_] + 1);
            if (--waiting[reader->position_] == 0)
                ready.push_back(reader);
        }
    }
    if (done < n)
        return false;  // a loop: the priority order stays
    // The nodes of one level are independent of each other: the swept ones
    // of one kind go side by side, numbered by where their kind first comes
    // in the priority order; the rest keep that order.
    std::map<BatchFn, uint32_t> kinds;
    std::vector<uint32_t> group(n, 0);
    for (Node_Base* node : ordered_) {
        const StepInfo& info = infos_[node->position_];
        if (info.compiled && info.narrow && info.evaluateBatch)
            group[node->position_] =
                kinds.emplace(info.evaluateBatch, static_cast<uint32_t>(kinds.size() + 1)).first->second;
    }
    std::stable_sort(ordered_.begin(), ordered_.end(), [&level, &group](const Node_Base* a, const Node_Base* b) {
        return std::make_pair(level[a->position_], group[a->position_]) <
               std::make_pair(level[b->position_], group[b->position_]);
    });
    return true;
}

void Scheduler::Recompile(const Node_Base& node)
{
    if (!prepared || scheduling_ != Scheduling::Compiled)
        return;
    auto position = static_cast<size_t>(node.position_);
    if (position >= nodes_.size() || nodes_[position] != &node)
        return;
    // The sweep runs what preparation saw; the walk reads every change.
    if (sweeping_)
        EndSweep();
    ProgramBuilder builder(manager_.Cells(), frames_);
    Place& place = places_[placeOf_[position]];
    builder.EmitCalls(nodes_[position], place.step);
    place.step = builder.Take();
}

void Scheduler::Mark(uint32_t place)
{
    uint64_t& word = pending_[place / 64];
    uint64_t bit = uint64_t(1) << (place % 64);
    if (word & bit)
        return;
    word |= bit;
    if (scheduling_ == Scheduling::EventDriven)
        heap_.push(place);
    else if (place < cursor_)
        cursor_ = place;
}

void Scheduler::ClockPhase()
{
    ++tick_;
    FrameIo io(manager_.Cells(), this);
    uint32_t cursor = cursor_;
    // Steps change neither the layout nor where the frames are (a step that
    // falls back to its node's calls is rewritten in place).
    const uint32_t* placeOf = placeOf_.data();
    const Place* places = places_.data();
    const uint64_t* frames = frames_.data();
    try {
        for (size_t w = 0, words = clocked_.size(); w < words; ++w) {
            uint64_t bits = clocked_[w];
            while (bits) {
                int b = __builtin_ctzll(bits);
                bits &= bits - 1;
                uint32_t place = placeOf[w * 64 + b];
                const uint64_t* step = frames + places[place].step;
                StepFn clock = ProgramBuilder::HeadOf(step).clock;
                if (clock && clock(io, ProgramBuilder::FrameOf(step)))
                    MarkReaders(place, cursor);
            }
        }
        if (sweeping_)
            SweepClock(io);
    } catch (...) {
        cursor_ = cursor;
        throw;
    }
    cursor_ = cursor;
}

void Scheduler::Settle()
{
    for (Node_Perimeter_In* input : designInputs_)
        if (!input->IsSettled())
            Mark(placeOf_[input->position_]);
    FrameIo io(manager_.Cells(), this);
    if (sweeping_) {
        SweepSettle(io);
        if (sweeping_)
            return;
        // A node's change ended the sweep: the walk takes what is pending.
    }
    int64_t evaluations = 0;
    if (scheduling_ == Scheduling::EventDriven) {
        while (!heap_.empty()) {
            uint32_t place = heap_.top();
            heap_.pop();
            Unmark(place);
            if (Run(io, place))
                MarkReaders(place, cursor_);
            if (++evaluations > settleLimit_)
                ReportUnstableLoop();
        }
        return;
    }
    // The walk keeps the word of pending places it is in as a local. Steps
    // do not look at the set, so it is written back only when the walk moves
    // to another word, reports a loop, or a step throws (which ends the
    // settle with the rest still pending, like the queue's).
    size_t w = cursor_ / 64, words = pending_.size();
    uint64_t* pending = pending_.data();
    const Place* places = places_.data();
    const uint32_t* readers = readers_.data();
    const uint64_t* frames = frames_.data();
    const int64_t limit = settleLimit_;
    uint64_t bits = w < words ? pending[w] : 0;
    uint32_t place = 0;
    try {
        while (w < words) {
            if (!bits) {
                pending[w] = 0;
                if (++w < words)
                    bits = pending[w];
                continue;
            }
            place = static_cast<uint32_t>(w * 64 + __builtin_ctzll(bits));
            bits &= bits - 1;
            const uint64_t* step = frames + places[place].step;
            if (ProgramBuilder::HeadOf(step).evaluate(io, ProgramBuilder::FrameOf(step))) {
                // Readers in this word join the local set; a reader in an
                // earlier word moves the walk back to it.
                size_t back = w;
                for (uint32_t i = places[place].readers, end = places[place + 1].readers; i < end; ++i) {
                    uint32_t q = readers[i];
                    uint64_t bit = uint64_t(1) << (q % 64);
                    if (q / 64 == w) {
                        bits |= bit;
                    } else {
                        pending[q / 64] |= bit;
                        back = std::min<size_t>(back, q / 64);
                    }
                }
                if (back < w) {
                    pending[w] = bits;
                    w = back;
                    bits = pending[w];
                }
            }
            if (++evaluations > limit) {
                pending_[w] = bits;
                ReportUnstableLoop();
                break;
            }
        }
    } catch (...) {
        pending_[w] = bits;
        cursor_ = place;
        throw;
    }
    cursor_ = static_cast<uint32_t>(words * 64);  // nothing is pending
}

void Scheduler::ReportUnstableLoop()
{
    std::string names;
    for (size_t w = 0; w < pending_.size(); ++w) {
        for (uint64_t bits = pending_[w]; bits; bits &= bits - 1) {
            // Dropped from this settle only: the node takes part again as soon
            // as one of its inputs changes.
            if (!warned_)
                names += " " + ordered_[w * 64 + __builtin_ctzll(bits)]->GetName();
        }
        pending_[w] = 0;
    }
    heap_ = {};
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
// Steps

void reportTo(Scheduler* scheduler, int position, bool pending)
{
    scheduler->SetPending(position, pending);
}

PortIo::PortIo(Node_Base& node) : store_(CellStore::Of(&node)), manager_(node.GetManager())
{
}

bool PortIo::SetWord(Port_Base* out, const Word4& value) const
{
    VLIB_UINTEGER v(0u, out->GetWidth());
    assignWord(v, value);
    return out->SetValue(v);
}

void PortIo::Report(int position, bool pending) const
{
    if (manager_)
        manager_->SetPending(position, pending);
}

bool ProgramBuilder::In(Port_Base* port, IntIn& in)
{
    auto* input = dynamic_cast<Port_In*>(port);
    if (!input || input->sourceCells_ != &store_ || input->GetWidth() < 1)
        return false;
    in.cell = input->sourceCell_;
    if (auto* narrow = dynamic_cast<Port_In_Int*>(input)) {
        in.invert = narrow->invert_;
        in.mask = narrow->widthMask_;
    } else {
        in.invert = input->mask_ ? input->mask_->low_word() : 0u;
        in.mask = ~0u;
        wide_ = true;
    }
    return true;
}

bool ProgramBuilder::In(Port_Base* port, WordIn& in)
{
    auto* input = dynamic_cast<Port_In*>(port);
    if (!input || dynamic_cast<Port_In_Int*>(input) || input->sourceCells_ != &store_ || !input->sourceValueInCell_ ||
        input->GetWidth() < 32 || input->GetWidth() > 64)
        return false;
    wide_ = true;
    in.cell = input->sourceCell_;
    in.width = input->GetWidth();
    in.ones = input->sourceAllOnes_;
    in.inverted = input->mask_ != nullptr;
    in.invert = input->mask_ ? wordOf(*input->mask_) : Word4{};
    return true;
}

bool ProgramBuilder::In(Port_Base* port, PlainIn& in)
{
    auto* input = dynamic_cast<Port_In_Int*>(port);
    if (!input || input->sourceCells_ != &store_ || input->GetWidth() < 1 || input->invert_ != 0)
        return false;
    // A narrow output keeps no bit outside its mask in its cell; a constant's
    // cell never changes.
    uint64_t bits = 0;
    if (auto* narrow = dynamic_cast<Port_Out_Con_Int*>(input->GetSource()))
        bits = narrow->mask_;
    else if (dynamic_cast<Port_Constant*>(input->GetSource()))
        bits = store_.Value(input->sourceCell_);
    else
        return false;
    if ((bits & ~uint64_t(input->widthMask_)) != 0)
        return false;
    in.cell = input->sourceCell_;
    return true;
}

bool ProgramBuilder::Out(Port_Base* port, OutRef& out)
{
    auto* wide = dynamic_cast<Port_Out_Con*>(port);
    auto* narrow = dynamic_cast<Port_Out_Con_Int*>(port);
    int width = port ? port->GetWidth() : 0;
    // Wide ports (of the wide class) come from 32 bits on.
    if (!wide || &wide->Cells() != &store_ || width < 1 || width > 64 || (!narrow && width < 32))
        return false;
    out.cell = wide->Cell();
    out.mask = narrow ? narrow->mask_ : 0u;
    wide_ = wide_ || !narrow;
    return true;
}

bool ProgramBuilder::Out(Port_Base* port, NarrowOut& out)
{
    auto* narrow = dynamic_cast<Port_Out_Con_Int*>(port);
    if (!narrow || &narrow->Cells() != &store_ || narrow->GetWidth() < 1 || narrow->GetWidth() >= 32)
        return false;
    out.cell = narrow->Cell();
    out.mask = narrow->mask_;
    return true;
}

Port_Constant* ProgramBuilder::PlainConstant(Port_Base* port)
{
    auto* input = dynamic_cast<Port_In*>(port);
    if (!input)
        return nullptr;
    auto* narrow = dynamic_cast<Port_In_Int*>(input);
    bool inverted = narrow ? narrow->invert_ != 0 : input->mask_ != nullptr;
    return inverted ? nullptr : dynamic_cast<Port_Constant*>(input->GetSource());
}

bool ProgramBuilder::NeverActive(Port_Base* port) const
{
    Port_Constant* constant = PlainConstant(port);
    return constant && !constant->IsAllOnes() && constant->GetValue().is_zero();
}

bool ProgramBuilder::AlwaysOnes(Port_Base* port) const
{
    Port_Constant* constant = PlainConstant(port);
    return constant && constant->IsAllOnes();
}

namespace {

struct Calls {
    Node_Base* node;
};

bool callEvaluate(FrameIo& io, const Calls& f)
{
    bool changed = f.node->Evaluate();
    io.Refresh();
    return changed;
}

bool callClock(FrameIo& io, const Calls& f)
{
    bool changed = f.node->Clock();
    io.Refresh();
    return changed;
}

}  // namespace

void ProgramBuilder::EmitCalls(Node_Base* node)
{
    Emit<callEvaluate, callClock>(Calls{node});
    info_ = StepInfo{};
}

void ProgramBuilder::EmitCalls(Node_Base* node, uint32_t at)
{
    at_ = at;
    EmitCalls(node);
    at_ = -1;
}

uint32_t ProgramBuilder::Place(const void* frame, size_t bytes)
{
    size_t words = (bytes + 7) / 8;
    uint32_t at;
    if (at_ < 0) {
        at = static_cast<uint32_t>(frames_.size());
        frames_.resize(frames_.size() + words);
    } else {
        at = static_cast<uint32_t>(at_);
        at_ += static_cast<int64_t>(words);
    }
    std::memcpy(&frames_[at], frame, bytes);
    return at;
}

}  // namespace Sim
