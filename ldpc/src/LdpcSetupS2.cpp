// LdpcSetupS2: expands the DVB-S2 LDPC parity address tables (ETSI EN 302 307,
// Annexes B and C) into the information part of the parity-check matrix.
//
//   [H1, H2]     = LdpcSetupS2(rate, N)
//   [H1, H2, H3] = LdpcSetupS2(rate, N)      (not in the older build)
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
#include <cstring>
#include <vector>

namespace {

constexpr int kTableRows = 165;
constexpr int kRowAddresses = 15;
constexpr int kGroupSize = 360;      // information bits per table row
constexpr int kMaxConnections = 40;  // per check and per bit; the tables need at most 28 and 13
constexpr double kRateTolerance = 0.01;

struct LdpcTable {
  int32_t frameLength;  // N
  double rate;          // nominal code rate
  int32_t infoBits;     // K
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
  const double rate = mxGetScalar(prhs[0]);
  // Truncated as a double: NaN and lengths beyond int stay well defined and
  // simply match no frame length.
  const double length = std::trunc(mxGetScalar(prhs[1]));
  if (nlhs == 3) plhs[2] = mxCreateDoubleMatrix(0, 0, mxREAL);
  if (length != 16200 && length != 64800) {
    mexErrMsgTxt("Only lengths 16200 and 64800 are supported");
    return;
  }
  const int N = static_cast<int>(length);
  for (int t = 0; t < kTableCount; ++t) {
    if (kTables[t].frameLength == N && std::fabs(rate - kTables[t].rate) < kRateTolerance) {
      expandLdpcTable(t, kTables[t].infoBits, N - kTables[t].infoBits, plhs);
      return;
    }
  }
  mexErrMsgTxt("This rate is not supported");
}
