// Initial memory contents from a MATLAB array (the look-up table and the
// RAM): missing words stay zero, surplus values are dropped, and values the
// word format cannot hold exactly are quantised; each case is one warning.
#pragma once

#include "mex.h"

#include <cstdint>
#include <string>
#include <vector>

namespace storage {

// How a block words its warnings: "<prefix>: The number of data values ...
// is <less> the number of words in the <memory> (N). ... The k <extra> will
// be discarded."
struct InitialArray {
    std::string prefix;
    std::string memory;
    char const* less;
    char const* greater;
    char const* extra;
};

inline std::string values_clause(InitialArray const& a, std::size_t n, char const* relation, std::uint64_t words)
{
    return a.prefix + ": The number of data values specified by the MATLAB expression (" + std::to_string(n) + ") is " +
           relation + " the number of words in the " + a.memory + " (" + std::to_string(words) + ").";
}

// `words` copies of zero (so every word has the word format), the first of
// them set from the values.
template <class T>
std::vector<T> fill_from_array(InitialArray const& a, std::vector<double> const& values, std::uint64_t words,
                               T const& zero)
{
    std::size_t const n = values.size();
    if (n < words) {
        std::string const text = values_clause(a, n, a.less, words) + " The remaining " + std::to_string(words - n) +
                                 " memory contents will be set to zero.";
        mexWarnMsgTxt(text.c_str());
    } else if (n > words) {
        std::string const text = values_clause(a, n, a.greater, words) + " The " + std::to_string(n - words) + " " +
                                 a.extra + " will be discarded.";
        mexWarnMsgTxt(text.c_str());
    }
    std::vector<T> contents(words, zero);
    std::uint64_t inexact = 0;
    for (std::size_t i = 0; i < n && i < words; ++i) {
        contents[i] = values[i];
        // A double word is inexact only as NaN, which equals nothing.
        if (!(contents[i] == values[i]))
            ++inexact;
    }
    if (inexact > 0) {
        std::string const text = a.prefix + ": " + std::to_string(inexact) +
                                 " data value(s) specified by the MATLAB expression cannot be expressed exactly in "
                                 "the chosen data type.Data values that cannot be exactly represented are "
                                 "truncated to fit the data type";
        mexWarnMsgTxt(text.c_str());
    }
    return contents;
}

} // namespace storage
