#include "scanclient/board.h"
#include "scanclient/hilnode.h"

#include "state.h"

#include <utility>

namespace scanclient {

NodeLogic::~NodeLogic() = default;
HilDesign::~HilDesign() = default;

Board& Board::instance() {
    static Board board;
    return board;
}

Board::Board() : mState(std::make_unique<State>()) {}
Board::~Board() = default;

Board::State& Board::state() { return *mState; }

void Board::reset() {
    State& s = *mState;
    for (auto& c : s.chains) s.retiredChains.push_back(std::move(c));
    for (auto& n : s.nodes) s.retiredNodes.push_back(std::move(n));
    s.chains.clear();
    s.nodes.clear();
    s.cables.clear();
    s.failAfter = -1;
    s.refuseLocks = false;
    s.log.clear();
}

void Board::addCable(Cable cable) {
    mState->cables.push_back(std::move(cable));
    mState->chains.push_back(std::make_unique<zji_chain>(zji_chain{mState->cables.size() - 1}));
}

std::vector<Cable> const& Board::cables() const { return mState->cables; }

void Board::failDataAccess(int after) { mState->failAfter = after; }

void Board::loseLocks() {
    for (auto& n : mState->nodes) n->locked = false;
}

void Board::refuseLocks(bool refuse) { mState->refuseLocks = refuse; }

std::vector<std::string> const& Board::log() const { return mState->log; }

void Board::clearLog() { mState->log.clear(); }

}  // namespace scanclient
