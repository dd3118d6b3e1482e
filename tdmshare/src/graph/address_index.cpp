// The index behind first fit over a memory's addresses (address_index.h).
#include "address_index.h"

#include <algorithm>
#include <iterator>

namespace folder {

AddressIndex::Summary AddressIndex::summaryOf(const Address& address) {
    // The spans are apart, so the last one ends last.
    return {address.spans.begin()->first, address.spans.rbegin()->second,
            address.gaps.empty() ? -1 : *address.gaps.rbegin()};
}

AddressIndex::Summary AddressIndex::combine(const Summary& a, const Summary& b) {
    return {std::max(a.latestFirst, b.latestFirst), std::min(a.earliestLast, b.earliestLast),
            std::max(a.widestGap, b.widestGap)};
}

bool AddressIndex::mayHold(const Summary& summary, const Lifetime& lifetime) {
    return std::all_of(lifetime.begin(), lifetime.end(), [&](const Span& span) {
        return summary.latestFirst > span.second || summary.earliestLast < span.first ||
               summary.widestGap >= span.second - span.first + 1;
    });
}

bool AddressIndex::misses(const Address& address, const Lifetime& lifetime) {
    return std::none_of(lifetime.begin(), lifetime.end(), [&](const Span& span) {
        // Of the spans that start by the span's end, the latest is the only
        // one that may reach it.
        const auto after = address.spans.upper_bound(span.second);
        return after != address.spans.begin() && std::prev(after)->second >= span.first;
    });
}

// The lowest address of [first, end), under `node`, that the lifetime misses;
// -1 for none.
int AddressIndex::find(int node, int first, int end, const Lifetime& lifetime) const {
    if (first >= size() || !mayHold(mTree[node], lifetime)) return -1;
    if (end - first == 1) return misses(mAddresses[first], lifetime) ? first : -1;
    const int middle = first + (end - first) / 2;
    const int low = find(2 * node, first, middle, lifetime);
    return low >= 0 ? low : find(2 * node + 1, middle, end, lifetime);
}

void AddressIndex::grow() {
    mCapacity = std::max(1, 2 * mCapacity);
    mTree.assign(2 * static_cast<std::size_t>(mCapacity), kEmpty);
    for (int a = 0; a < size(); ++a)
        if (!mAddresses[a].spans.empty()) mTree[mCapacity + a] = summaryOf(mAddresses[a]);
    for (int node = mCapacity - 1; node >= 1; --node) mTree[node] = combine(mTree[2 * node], mTree[2 * node + 1]);
}

void AddressIndex::hold(int address, const Lifetime& lifetime) {
    Address& held = mAddresses[address];
    for (const Span& span : lifetime) {
        const auto at = held.spans.emplace(span).first;
        const auto next = std::next(at);
        const bool hasPrevious = at != held.spans.begin(), hasNext = next != held.spans.end();
        const auto previous = hasPrevious ? std::prev(at) : held.spans.end();
        if (hasPrevious && hasNext) held.gaps.erase(held.gaps.find(next->first - previous->second - 1));
        if (hasPrevious) held.gaps.insert(span.first - previous->second - 1);
        if (hasNext) held.gaps.insert(next->first - span.second - 1);
    }
    int node = mCapacity + address;
    mTree[node] = summaryOf(held);
    for (node /= 2; node >= 1; node /= 2) mTree[node] = combine(mTree[2 * node], mTree[2 * node + 1]);
}

int AddressIndex::place(Lifetime lifetime) {
    // In order, and spans that meet made one, so that an address's spans
    // stay apart.
    std::sort(lifetime.begin(), lifetime.end());
    Lifetime merged;
    for (const Span& span : lifetime)
        if (!merged.empty() && span.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, span.second);
        else
            merged.push_back(span);
    int address = mCapacity > 0 ? find(1, 0, mCapacity, merged) : -1;
    if (address < 0) {
        address = size();
        mAddresses.emplace_back();
        if (size() > mCapacity) grow();
    }
    hold(address, merged);
    return address;
}

}  // namespace folder
