// The certifier: checks a record, as its readers evaluate it, against the
// reference functions. It shares no fitting code with the generator; it uses
// the strict reader, the evaluator model and the catalogue of readers.
//
// A record passes when, at every argument checked, the evaluator output E
// is truncation-faithful at wOut = g bits: RD_g(f) <= E < RD_g(f) + 2^(1-g),
// stays below 1 where a reader drops the units bit (t = 0 excepted where
// f(0) = 1, which those readers handle apart; there an interval reaching
// f = 1 may instead be within 2^-g of f, as its clamp below 1 costs), and truncates to f(0) exactly at t = 0 where
// f(0) is 1/2 or 1. Arguments: every one of the
// widest reader's grid where an interval holds at most 2^16 of them, else
// the interval ends of every reader's grid, 64 arguments at each end and
// seeded random ones, 4096 or more per interval. Readers that feed any width
// are checked on the grid past which the evaluator's cuts make E constant,
// against f over each grid cell.
#pragma once

#include "polycache/catalogue.h"
#include "polycache/format.h"

#include <cstdint>
#include <string>
#include <vector>

namespace polycachetest {

// A record as one table evaluates it: its rows in the table's formats.
struct Context {
    const polycache::RecordSpec* spec = nullptr;
    std::string table;                           // "" for the record alone
    int addressBits = 0;                         // log2 of the record's own intervals
    std::vector<polycache::CoefFormat> formats;  // the table's coefficient formats
    std::vector<std::vector<mpz_class>> values;  // signed values per row, at those formats
};

// The record alone, in its own formats.
Context ownContext(const polycache::RecordSpec& spec, const polycache::CacheRecord& record);

// Every bank of a table in the table's merged formats: signed if any bank's
// is, from the highest msb to the lowest lsb over the banks, values kept;
// lower-degree banks padded with zero coefficients.
std::vector<Context> mergedContexts(const std::string& table, const std::vector<const polycache::RecordSpec*>& specs,
                                    const std::vector<const polycache::CacheRecord*>& records);

struct Outcome {
    long long points = 0;
    double lo = 1e300, hi = -1e300;  // E - f in units of 2^-wOut
    std::vector<std::string> failures;
};

Outcome certify(const Context& context, std::uint64_t seed = 1);

}  // namespace polycachetest
