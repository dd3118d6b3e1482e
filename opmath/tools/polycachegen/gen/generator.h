// Generation of the records of one bank table (or of a lone record).
//
// Per record: the smallest interval count whose minimax error leaves room
// for rounding and evaluation, a Remez fit per interval, coefficients rounded
// from the highest down with refits, formats over all intervals (and over
// bank partners), then c0 raised so that the evaluator's truncated output,
// whose worst deviation the formats bound, never falls below the function.
// Results that must stay below 1 are clamped. A record that misses the error
// target gets twice the intervals, with its partners; one that cannot, is
// refused.
#pragma once

#include "polycache/catalogue.h"
#include "polycache/format.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace polycachegen {

constexpr const char* kToolVersion = "polycache-gen 1";
constexpr int kMargin = 1;           // design target: 0 <= E - f < 2^-(wOut+kMargin)
constexpr int kMaxAddressBits = 16;  // no record above 2^16 intervals

// 2 + ceil(log2(3d + 1)): the 3d + 1 roundings and truncations of a degree-d
// evaluation each stay below 2^-(wOut + kMargin + Kd).
int errorBudgetBits(int degree);

struct GeneratedRecord {
    polycache::CacheRecord record;
    const polycache::RecordSpec* spec = nullptr;
    int addressBits = 0;
    double boundLo = 0, boundHi = 0;        // bounds of E - f, in units of 2^-wOut
    double measuredLo = 0, measuredHi = 0;  // E - f seen on the samples, same units
};

// The records to generate together and how their interval counts relate.
struct Component {
    struct Member {
        const polycache::RecordSpec* spec;
        int rowShift = 0;
        bool jointFormats = true;
    };
    std::vector<Member> members;
};

// A record the generator cannot make meet its target.
class GenerationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::vector<GeneratedRecord> generateComponent(const Component& component);

// All components for a set of record descriptions (pointers into `specs`
// stay valid while it lives), partners from the bank tables.
std::vector<Component> components(const std::vector<polycache::RecordSpec>& specs);

}  // namespace polycachegen
