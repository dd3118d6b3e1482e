// LdpcSetupS2: expands the DVB-S2 LDPC parity address tables (ETSI EN 302 307,
// Annexes B and C) into the information part of the parity-check matrix.
//
//   [H1, H2]     = LdpcSetupS2(rate, N)
//   [H1, H2, H3] = LdpcSetupS2(rate, N)      (not in the older build)
//
// rate and N are one real number each: N exactly 16200 or 64800, rate within
// 0.01 of one of that length's nominal rates; anything else is refused
// naming the value and the choices.
//
// H1 lists, per parity check, the 1-based information bits connected to it in
// increasing order; H2 lists, per information bit, its 1-based parity checks
// in table order; rows are zero-padded on the right. H3 is empty. The parity
// (accumulator) part is implied by the standard and not returned.
//
// Built with LDPC_SETUP_OLDER_BUILD for earlier MATLAB versions: at most two
// results, no H3.
#include "mex.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kTableRows = 165;
constexpr int kRowAddresses = 15;
constexpr int kGroupSize = 360;      // information bits per table row
constexpr int kMaxConnections = 40;  // per check and per bit; the tables need at most 28 and 13
constexpr double kRateTolerance = 0.01;

struct LdpcTable {
  int32_t frameLength;   // N
  double rate;           // nominal code rate
  const char* rateText;  // as the standard writes it, such as "1/4"
  int32_t infoBits;      // K
  int32_t q;
  // One row per group of 360 bits. The table ends at the first row whose
  // second address is 0; a 0 after the first position is padding.
  int32_t address[kTableRows][kRowAddresses];
};

// Normal frames at rates 1/4 ... 9/10, then short frames at 1/4 ... 8/9: the
// order in which a rate is matched.
const LdpcTable kTables[] = {
#include "dvbs2_tables.inc"
};
constexpr int kTableCount = sizeof(kTables) / sizeof(kTables[0]);
static_assert(kTableCount == 21, "the standard has 21 codes");

// Fills H1 (plhs[0]) and H2 (plhs[1]) from table `table` with K information
// bits and nmk = N - K parity checks.
void expandLdpcTable(int table, int K, int nmk, mxArray* plhs[]) {
  const LdpcTable& t = kTables[table];
  std::vector<int> checkCount(nmk, 0);
  std::vector<int> checkHighest(nmk, -1);
  std::vector<int> bitHighest(K, -1);
  // Column-major scratch matrices: (N-K) x 40 by check, K x 40 by bit.
  std::vector<double> byCheck(static_cast<size_t>(nmk) * kMaxConnections, 0.0);
  std::vector<double> byBit(static_cast<size_t>(K) * kMaxConnections, 0.0);

  for (int j = 0; j < kTableRows && t.address[j][1] != 0; ++j) {
    const int32_t* row = t.address[j];
    for (int m = 0; m < kGroupSize; ++m) {
      const int i = kGroupSize * j + m;
      for (int p = 0; p < kRowAddresses && (p == 0 || row[p] != 0); ++p) {
        const int c = (row[p] + m * t.q) % nmk;
        byBit[i + static_cast<size_t>(p) * K] = c + 1;
        bitHighest[i] = p;
        const int n = checkCount[c]++;
        byCheck[c + static_cast<size_t>(n) * nmk] = i + 1;
        checkHighest[c] = n;
      }
    }
  }

  const int dc = 1 + *std::max_element(checkHighest.begin(), checkHighest.end());
  const int dv = 1 + *std::max_element(bitHighest.begin(), bitHighest.end());
  // Column-major: the first dc (dv) columns are the first rows x dc (dv) cells.
  plhs[0] = mxCreateDoubleMatrix(nmk, dc, mxREAL);
  std::memcpy(mxGetPr(plhs[0]), byCheck.data(), sizeof(double) * nmk * dc);
  plhs[1] = mxCreateDoubleMatrix(K, dv, mxREAL);
  std::memcpy(mxGetPr(plhs[1]), byBit.data(), sizeof(double) * K * dv);
}

// A value the user typed for rate or N: one real number, of any numeric
// class.
bool isRealScalar(const mxArray* a) {
  return mxIsNumeric(a) && !mxIsComplex(a) && mxGetNumberOfElements(a) == 1;
}

// The argument as a message shows it: its value in the fewest digits that
// read back as it (with an exponent only where all 17 digits need one), or
// its size and class.
std::string describe(const mxArray* a) {
  if (!isRealScalar(a))
    return std::string("a ") + (mxIsComplex(a) ? "complex " : "") + std::to_string(mxGetM(a)) +
           "x" + std::to_string(mxGetN(a)) + " " + mxGetClassName(a) + " array";
  const double v = mxGetScalar(a);
  char full[32], text[32];
  std::snprintf(full, sizeof full, "%.17g", v);
  const bool exponent = std::strchr(full, 'e') != nullptr;
  for (int digits = 1; digits < 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if ((std::strtod(text, nullptr) == v || v != v) &&
        (std::strchr(text, 'e') != nullptr) == exponent)
      return text;
  }
  return full;
}

// The nominal rates of frame length N, in the order they are matched.
std::string ratesOf(int N) {
  std::string rates;
  for (const LdpcTable& t : kTables)
    if (t.frameLength == N) rates += std::string(rates.empty() ? "" : ", ") + t.rateText;
  return rates;
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2) {
    mexErrMsgTxt("2 inputs needed\n");
    return;
  }
#ifdef LDPC_SETUP_OLDER_BUILD
  if (nlhs > 2) {
    mexErrMsgTxt(" only 2 outputs needed\n ");
    return;
  }
#endif
  if (nlhs < 2 || nlhs > 3) {
    mexErrMsgTxt(" 2  or 3 outputs needed\n ");
    return;
  }
  if (nlhs == 3) plhs[2] = mxCreateDoubleMatrix(0, 0, mxREAL);
  // Both are values a user types: one number each, N exactly a frame length.
  const double length = isRealScalar(prhs[1]) ? mxGetScalar(prhs[1]) : 0;
  if (length != 16200 && length != 64800) {
    mexErrMsgTxt(("Only lengths 16200 and 64800 are supported; N is " + describe(prhs[1])).c_str());
    return;
  }
  const int N = static_cast<int>(length);
  if (isRealScalar(prhs[0])) {
    const double rate = mxGetScalar(prhs[0]);
    for (int t = 0; t < kTableCount; ++t) {
      if (kTables[t].frameLength == N && std::fabs(rate - kTables[t].rate) < kRateTolerance) {
        expandLdpcTable(t, kTables[t].infoBits, N - kTables[t].infoBits, plhs);
        return;
      }
    }
  }
  char tolerance[16];
  std::snprintf(tolerance, sizeof tolerance, "%g", kRateTolerance);
  mexErrMsgTxt(("This rate is not supported: the rate is " + describe(prhs[0]) +
                ", and N = " + std::to_string(N) + " takes one of " + ratesOf(N) +
                " (each to within " + tolerance + ")")
                   .c_str());
}
