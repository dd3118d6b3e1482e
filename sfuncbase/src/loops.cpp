// Loops as the strongly connected components of the subsystem's block
// graph (Tarjan's algorithm, without recursion so that long chains do not
// exhaust the stack).
#include "loops.h"

#include "sfuncbase/blocks.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

namespace {

struct Graph {
    std::vector<const TBlock*> nodes;
    std::unordered_map<const TBlock*, std::size_t> index;
    std::vector<std::vector<std::size_t>> successors;
};

Graph graphOf(const TSubSystemBlock& subsystem) {
    Graph g;
    for (const auto& block : subsystem.blocks()) {
        g.index.emplace(block.get(), g.nodes.size());
        g.nodes.push_back(block.get());
    }
    g.successors.resize(g.nodes.size());
    std::multimap<std::string, std::size_t> gotos, froms;
    for (std::size_t to = 0; to < g.nodes.size(); ++to) {
        const TBlock& block = *g.nodes[to];
        for (const auto& input : block.inputs()) {
            const TConnection* net = input->getConnection();
            if (!net || !net->getSource()) continue;
            auto from = g.index.find(net->getSource()->getBlock());
            if (from != g.index.end()) g.successors[from->second].push_back(to);
        }
        if (const auto* link = dynamic_cast<const TLinkBlock*>(&block)) {
            if (link->getLinkType() == TLinkBlock::GOTO) gotos.emplace(link->getTag(), to);
            if (link->getLinkType() == TLinkBlock::FROM) froms.emplace(link->getTag(), to);
        }
    }
    for (const auto& [tag, from] : gotos) {
        auto range = froms.equal_range(tag);
        for (auto it = range.first; it != range.second; ++it) g.successors[from].push_back(it->second);
    }
    return g;
}

// The component of each node; nodes of one component share its number.
std::vector<std::size_t> components(const Graph& g) {
    constexpr std::size_t unvisited = static_cast<std::size_t>(-1);
    const std::size_t n = g.nodes.size();
    std::vector<std::size_t> order(n, unvisited), low(n, 0), component(n, unvisited);
    std::vector<bool> onStack(n, false);
    std::vector<std::size_t> stack;
    std::size_t counter = 0, found = 0;
    // The walk: a node and the next of its successors to visit.
    std::vector<std::pair<std::size_t, std::size_t>> walk;
    for (std::size_t start = 0; start < n; ++start) {
        if (order[start] != unvisited) continue;
        walk.push_back({start, 0});
        while (!walk.empty()) {
            auto& [v, next] = walk.back();
            if (next == 0) {
                order[v] = low[v] = counter++;
                stack.push_back(v);
                onStack[v] = true;
            }
            if (next < g.successors[v].size()) {
                const std::size_t w = g.successors[v][next++];
                if (order[w] == unvisited)
                    walk.push_back({w, 0});
                else if (onStack[w])
                    low[v] = std::min(low[v], order[w]);
                continue;
            }
            if (low[v] == order[v]) {
                std::size_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = false;
                    component[w] = found;
                } while (w != v);
                ++found;
            }
            const std::size_t done = v;
            walk.pop_back();
            if (!walk.empty()) low[walk.back().first] = std::min(low[walk.back().first], low[done]);
        }
    }
    return component;
}

}  // namespace

std::vector<const TPort*> loopOutputs(const TSubSystemBlock& subsystem) {
    const Graph g = graphOf(subsystem);
    const std::vector<std::size_t> component = components(g);
    std::vector<const TPort*> found;
    for (std::size_t v = 0; v < g.nodes.size(); ++v) {
        for (const auto& output : g.nodes[v]->outputs()) {
            const TConnection* net = output->getConnection();
            if (!net) continue;
            const bool stays =
                std::any_of(net->getDestinations().begin(), net->getDestinations().end(), [&](const TPort* input) {
                    auto to = g.index.find(input->getBlock());
                    return to != g.index.end() && component[to->second] == component[v];
                });
            if (stays) found.push_back(output.get());
        }
    }
    return found;
}
