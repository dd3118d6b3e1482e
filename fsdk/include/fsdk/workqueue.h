// The work list of block-by-block passes: first a walk over a model's blocks
// in name order, then the blocks pushed back for another visit, first in
// first out, each at most once.
#pragma once

#include <deque>
#include <type_traits>
#include <unordered_set>

#include "fsdk/design.h"

namespace fsdk {

// B is Block or const Block.
template <class B>
class WorkQueueImpl {
    using ModelT = std::conditional_t<std::is_const<B>::value, const Model, Model>;
    using Walk = decltype(std::declval<ModelT&>().begin());

public:
    // No initial walk: only pushed blocks are served.
    WorkQueueImpl() : mWalking(false), mCurr(nullptr) {}
    explicit WorkQueueImpl(ModelT& model) : mWalking(true), mPos(model.begin()), mEnd(model.end()), mCurr(nullptr) {}

    WorkQueueImpl(const WorkQueueImpl&) = delete;
    WorkQueueImpl& operator=(const WorkQueueImpl&) = delete;

    // Advances to the next block; false when nothing is left.
    bool next() {
        if (mWalking) {
            if (mPos != mEnd) {
                // Stepped first, so deleting the current block leaves the
                // walk intact.
                mCurr = &*mPos;
                mWalked = mCurr->getName();
                ++mPos;
                return true;
            }
            mWalking = false;
        }
        if (mPending.empty()) {
            mCurr = nullptr;
            return false;
        }
        mCurr = mPending.front();
        mPending.pop_front();
        mQueued.erase(mCurr);
        return true;
    }

    B& block() const {
        FSDK_ASSERT(mCurr);
        return *mCurr;
    }

    // Asks for (another) visit of the block. During the walk only blocks the
    // walk has passed are queued: the walk still reaches the others.
    void push(B& b) {
        if (mWalking && !walkPassed(b)) return;
        if (mQueued.insert(&b).second) mPending.push_back(&b);
    }

    // Deletes the current block; the queue then stands on nothing.
    template <class U = B, class = std::enable_if_t<!std::is_const<U>::value>>
    void deleteBlock() {
        if (!FSDK_ASSERT(mCurr)) return;
        // Pushed again while current: it must not be served once deleted.
        if (mQueued.erase(mCurr)) {
            for (auto it = mPending.begin(); it != mPending.end(); ++it) {
                if (*it == mCurr) {
                    mPending.erase(it);
                    break;
                }
            }
        }
        delete mCurr;
        mCurr = nullptr;
    }

private:
    // Whether the walk is past b: b orders before the current block, or
    // before the last one walked when that one was deleted.
    bool walkPassed(const B& b) const {
        const PureValueRef& reached = mCurr ? mCurr->getName() : mWalked;
        return reached.valid() && DeepValueCmp()(b.getName(), reached);
    }

    bool mWalking;
    Walk mPos;
    Walk mEnd;
    B* mCurr;
    PureValueRef mWalked;
    std::deque<B*> mPending;
    std::unordered_set<const Block*> mQueued;
};

}  // namespace fsdk
