// The addresses of one memory and the lifetimes they hold. First fit gives
// a lifetime the lowest address none of whose lifetimes meets it; a memory
// of a long schedule has about as many addresses as values, so the index
// finds that address without visiting every earlier one.
#pragma once

#include <climits>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace folder {

class AddressIndex {
public:
    // The cycles [first, last] of a lifetime, both held; a lifetime is one or
    // more of them.
    using Span = std::pair<int, int>;
    using Lifetime = std::vector<Span>;

    // The lowest address that `lifetime` misses, a new one after the others
    // when there is none; the address holds `lifetime` from now on.
    int place(Lifetime lifetime);
    int size() const { return static_cast<int>(mAddresses.size()); }

private:
    struct Address {
        std::map<int, int> spans;  // first -> last, apart from one another
        std::multiset<int> gaps;   // the free cycles between two neighbours
    };
    // What the addresses under a node of the tree offer a lifetime: the
    // latest of their first cycles, the earliest of their last cycles and
    // their widest gap. An address that a span misses has one of the three
    // on the span's side, so a node whose summary rules a span out has no
    // address for it.
    struct Summary {
        int latestFirst;
        int earliestLast;
        int widestGap;
    };
    // No address: no span fits it.
    static constexpr Summary kEmpty{INT_MIN, INT_MAX, -1};

    static Summary summaryOf(const Address& address);
    static Summary combine(const Summary& a, const Summary& b);
    static bool mayHold(const Summary& summary, const Lifetime& lifetime);
    static bool misses(const Address& address, const Lifetime& lifetime);
    int find(int node, int first, int end, const Lifetime& lifetime) const;
    void grow();
    void hold(int address, const Lifetime& lifetime);

    std::vector<Address> mAddresses;
    // Heap order over mCapacity leaves, one an address; leaves past the last
    // address have the empty summary.
    std::vector<Summary> mTree;
    int mCapacity = 0;
};

}  // namespace folder
