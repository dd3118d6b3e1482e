// The levelled sweep of a scheduler (sim_scheduler.h): its operations, the
// settle and clock phase that run them, and the return to the walk.
#include "sim_scheduler.h"

namespace Sim {

namespace {

bool isSwept(const StepInfo& info)
{
    return info.compiled && info.narrow;
}

}  // namespace

bool Scheduler::MarksWalked(uint32_t place) const
{
    return walkedReaderAt_[place] != walkedReaderAt_[place + 1];
}

bool Scheduler::Batched(uint32_t place) const
{
    // A change that walked nodes read has to mark them.
    const StepInfo& info = infos_[ordered_[place]->position_];
    return info.evaluateBatch && (info.quiet || !MarksWalked(place));
}

std::vector<uint32_t> Scheduler::FindFollowers(const std::vector<bool>& swept,
                                               const std::vector<std::vector<uint32_t>>& sources) const
{
    // A follower whose one source is a batched step without a clock runs behind
    // it, one follower a step.
    std::vector<uint32_t> followerOf(ordered_.size(), kNoPlace);
    for (size_t i = 0; i < ordered_.size(); ++i) {
        const auto place = static_cast<uint32_t>(i);
        const int kind = infos_[ordered_[place]->position_].follower;
        if (!swept[place] || kind < 0 || sources[place].size() != 1 || !Batched(place))
            continue;
        const uint32_t step = sources[place][0];
        if (swept[step] && infos_[ordered_[step]->position_].followed[kind] && Batched(step) &&
            followerOf[step] == kNoPlace)
            followerOf[step] = place;
    }
    return followerOf;
}

void Scheduler::BuildSweep()
{
    const size_t n = ordered_.size();
    std::vector<bool> swept(n);
    for (size_t place = 0; place < n; ++place)
        swept[place] = isSwept(infos_[ordered_[place]->position_]);

    // Who reads whom: the walked readers of each place, and the sources of
    // each place.
    walkedReaderAt_.assign(n + 1, 0);
    walkedReaders_.clear();
    std::vector<std::vector<uint32_t>> sources(n);
    for (size_t place = 0; place < n; ++place) {
        walkedReaderAt_[place] = static_cast<uint32_t>(walkedReaders_.size());
        for (uint32_t i = places_[place].readers; i < places_[place + 1].readers; ++i) {
            sources[readers_[i]].push_back(static_cast<uint32_t>(place));
            if (!swept[readers_[i]])
                walkedReaders_.push_back(readers_[i]);
        }
    }
    walkedReaderAt_[n] = static_cast<uint32_t>(walkedReaders_.size());

    settleOps_.clear();
    clockOps_.clear();
    settleFrames_.clear();
    clockFrames_.clear();
    guards_.clear();
    guardOf_.assign(n, 0);
    changed_.assign(n, 0);
    tick_ = 1;
    sweptTick_ = 0;
    sweepAt_ = kNoPlace;
    swept_.assign(clocked_.size(), 0);
    // Places of one kind in a row share one operation over their frames.
    auto frameOf = [this](uint32_t place) {
        return static_cast<const uint64_t*>(ProgramBuilder::FrameOf(&frames_[places_[place].step]));
    };
    auto batch = [&frameOf](std::vector<Op>& ops, std::vector<uint64_t>& frames, BatchFn fn, uint32_t place,
                            uint32_t words) {
        const Op* last = ops.empty() ? nullptr : &ops.back();
        if (!last || last->kind != Op::kBatch || last->batch != fn || last->at + last->count != place)
            ops.push_back({Op::kBatch, place, 0, static_cast<uint32_t>(frames.size()), fn});
        frames.insert(frames.end(), frameOf(place), frameOf(place) + words);
        ++ops.back().count;
    };
    const std::vector<uint32_t> followerOf = FindFollowers(swept, sources);
    std::vector<bool> following(n);
    for (uint32_t follower : followerOf)
        if (follower != kNoPlace)
            following[follower] = true;
    for (size_t i = 0; i < n; ++i) {
        const auto place = static_cast<uint32_t>(i);
        if (!swept[place]) {
            settleOps_.push_back({Op::kWalked, place, 0, 0, nullptr});
            continue;
        }
        const int position = ordered_[place]->position_;
        const StepInfo& info = infos_[position];
        const bool clocked = ProgramBuilder::HeadOf(&frames_[places_[place].step]).clock != nullptr;
        // What the node reads, for when the walk would run it.
        uint32_t& guard = guardOf_[place];
        if (sources[place].size() == 1) {
            guard = SweepState::kOnePlace | sources[place][0];
        } else {
            guard = static_cast<uint32_t>(guards_.size());
            guards_.push_back(static_cast<uint32_t>(sources[place].size()));
            guards_.insert(guards_.end(), sources[place].begin(), sources[place].end());
        }
        const uint32_t follower = followerOf[place];
        if (follower != kNoPlace) {
            const StepInfo& behind = infos_[ordered_[follower]->position_];
            batch(settleOps_, settleFrames_, info.followed[behind.follower], place, info.frameWords);
            settleFrames_.insert(settleFrames_.end(), frameOf(follower), frameOf(follower) + behind.frameWords);
            settleFrames_.push_back(follower);
        } else if (!following[place]) {  // a follower runs behind its step
            if (Batched(place))
                batch(settleOps_, settleFrames_, info.evaluateBatch, place, info.frameWords);
            else
                settleOps_.push_back({Op::kSwept, place, 0, 0, nullptr});
        }
        // Its pending bits are unused until the sweep ends.
        pending_[place / 64] &= ~(uint64_t(1) << (place % 64));
        SetPending(position, false);
        swept_[position / 64] |= uint64_t(1) << (position % 64);
        if (!clocked)
            continue;
        // With nothing pending a narrow register's edge changes nothing: it
        // is clocked at every edge.
        if (info.clockBatch && !MarksWalked(place))
            batch(clockOps_, clockFrames_, info.clockBatch, place, info.frameWords);
        else
            clockOps_.push_back({Op::kSwept, place, 0, 0, nullptr});
    }
    sweeping_ = true;
}

void Scheduler::SweepSettle(FrameIo& io)
{
    ++tick_;
    SweepState sweep = Sweep();
    uint64_t* pending = pending_.data();
    try {
        for (const Op& op : settleOps_) {
            if (op.kind == Op::kBatch) {
                op.batch(io, settleFrames_.data() + op.frames, op.at, op.count, sweep);
                continue;
            }
            sweepAt_ = op.at;
            if (op.kind == Op::kWalked) {
                const uint64_t bit = uint64_t(1) << (op.at % 64);
                if (!(pending[op.at / 64] & bit))
                    continue;
                pending[op.at / 64] &= ~bit;
                if (Run(io, op.at))
                    Changed(op.at);
                if (!sweeping_)
                    break;  // the node's calls changed the graph
                continue;
            }
            // A swept node on its own, as a batch runs it.
            const bool clocked = ProgramBuilder::HeadOf(&frames_[places_[op.at].step]).clock != nullptr;
            if (clocked ? sweep.Due(op.at) && Run(io, op.at) : (io.Track(), sweep.Seen(Run(io, op.at), io, op.at)))
                Changed(op.at);
        }
    } catch (...) {
        // The walk takes over, with what this settle left pending.
        if (sweeping_)
            EndSweep();
        sweepAt_ = kNoPlace;
        throw;
    }
    sweepAt_ = kNoPlace;
    sweptTick_ = tick_;
}

void Scheduler::SweepClock(FrameIo& io)
{
    SweepState sweep = Sweep();
    for (const Op& op : clockOps_) {
        if (op.kind == Op::kBatch) {
            op.batch(io, clockFrames_.data() + op.frames, op.at, op.count, sweep);
            continue;
        }
        const uint64_t* step = &frames_[places_[op.at].step];
        if (ProgramBuilder::HeadOf(step).clock(io, ProgramBuilder::FrameOf(step)))
            Changed(op.at);
    }
}

void Scheduler::EndSweep()
{
    // A swept node is pending when what it reads changed since the walk
    // would last have run it: in the settle now running when it comes before
    // the place reached, else in the last settle that ran to its end. A
    // register's edge is pending as its state says. From here on the walk
    // does what the sweep did.
    sweeping_ = false;
    const SweepState sweep = Sweep();
    for (size_t i = 0; i < ordered_.size(); ++i) {
        const auto place = static_cast<uint32_t>(i);
        Node_Base* node = ordered_[place];
        if (!isSwept(infos_[node->position_]))
            continue;
        const bool runNow = sweepAt_ != kNoPlace && place < sweepAt_;
        const uint64_t since = runNow ? tick_ : sweptTick_;
        if (since == 0 || sweep.ChangedSince(guardOf_[place], since))
            Mark(place);
        if (ProgramBuilder::HeadOf(&frames_[places_[place].step]).clock)
            SetPending(node->position_, !node->IsSettled());
    }
}

}  // namespace Sim
