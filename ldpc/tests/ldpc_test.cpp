// LdpcSetupS2 through the MEX host: argument checks and their texts, table
// selection, and every table against an expansion computed here from the
// standard's address tables.
#include "mexhost/host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using mexhost::Args;
using mexhost::ArrayPtr;
using mexhost::CallResult;
using mexhost::Host;

namespace {

// One code as the text file lists it. Every number in a row counts as an address, with no zero
// padding, so a row's length is the number of checks each bit of its group of 360 connects to.
struct StandardTable {
  int n, rateNum, rateDen, k, q;
  std::vector<std::vector<int>> rows;
};

// Blank lines and lines starting with # are skipped, a line starting with "table" opens a new
// entry, and any other line is an address row of the entry opened last, so a header must come
// before its rows. A file that cannot be opened gives an empty list, which the caller's check for
// 21 tables reports.
std::vector<StandardTable> readStandardTables() {
  std::ifstream in(LDPC_TABLES_FILE);
  std::vector<StandardTable> tables;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("table", 0) == 0) {
      StandardTable t{};
      int rows = 0;
      EXPECT_EQ(std::sscanf(line.c_str(), "table N=%d rate=%d/%d K=%d q=%d rows=%d", &t.n,
                            &t.rateNum, &t.rateDen, &t.k, &t.q, &rows),
                6);
      tables.push_back(t);
      continue;
    }
    std::istringstream addresses(line);
    std::vector<int> row;
    for (int a; addresses >> a;) row.push_back(a);
    tables.back().rows.push_back(row);
  }
  return tables;
}

// Copies a double array in column-major order: the cell at 0-based row r and column c is element r
// + c * rows.
std::vector<double> data(const mxArray* a) {
  const double* p = mxGetPr(a);
  return std::vector<double>(p, p + mxGetNumberOfElements(a));
}

class LdpcSetupS2Test : public ::testing::Test {
 protected:
  // gtest makes a new fixture, and so a new host, for each test. The older build gets a name of
  // its own so that one test can call both.
  void SetUp() override {
    host.load(LDPC_MODULE);
    host.load(LDPC_OLDER_MODULE, "LdpcSetupS2_older");
  }

  // Passes the arguments in the command's order, rate first and N second.
  CallResult call(int nargout, double rate, double n, const char* function = "LdpcSetupS2") {
    ArrayPtr r(mxCreateDoubleScalar(rate)), l(mxCreateDoubleScalar(n));
    return host.call(function, nargout, {r.get(), l.get()});
  }

  Host host;
};

TEST_F(LdpcSetupS2Test, ArgumentCountsGiveTheirMessages) {
  const std::string inputs = "2 inputs needed\n";
  const std::string outputs = " 2  or 3 outputs needed\n ";
  const std::string onlyTwo = " only 2 outputs needed\n ";
  struct Case {
    const char* function;
    int nargin, nargout;
    std::string message;  // empty: accepted
  };
  // The order of the checks shows in the rows that break two rules: 1 input with 5 outputs gets
  // the input message. In the older build 4 outputs fail its own limit of 2 before the common
  // range check, while 1 output passes that limit and fails the range check.
  const Case cases[] = {
      {"LdpcSetupS2", 0, 2, inputs},
      {"LdpcSetupS2", 1, 2, inputs},
      {"LdpcSetupS2", 3, 2, inputs},
      {"LdpcSetupS2", 1, 5, inputs},
      {"LdpcSetupS2", 2, 0, outputs},
      {"LdpcSetupS2", 2, 1, outputs},
      {"LdpcSetupS2", 2, 4, outputs},
      {"LdpcSetupS2", 2, 2, ""},
      {"LdpcSetupS2", 2, 3, ""},
      {"LdpcSetupS2_older", 1, 3, inputs},
      {"LdpcSetupS2_older", 2, 3, onlyTwo},
      {"LdpcSetupS2_older", 2, 4, onlyTwo},
      {"LdpcSetupS2_older", 2, 1, outputs},
      {"LdpcSetupS2_older", 2, 2, ""},
  };
  // A valid pair, so the accepted rows run through the whole expansion.
  ArrayPtr rate(mxCreateDoubleScalar(0.25)), n(mxCreateDoubleScalar(16200));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.nargin) + " in " +
                 std::to_string(c.nargout) + " out");
    Args args;
    // Even positions get the rate and odd ones N, so three arguments are rate, N, rate.
    for (int k = 0; k < c.nargin; ++k) args.push_back(k % 2 ? n.get() : rate.get());
    CallResult r = host.call(c.function, c.nargout, args);
    if (c.message.empty()) {
      // The streamed text is evaluated only when the expectation fails, and only then is there an
      // error to dereference.
      EXPECT_TRUE(r.ok()) << *r.error;
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(*r.error, c.message);
    }
  }
}

const std::string kLength = "Only lengths 16200 and 64800 are supported; N is ";
const std::string kNormalRates = "1/4, 1/3, 2/5, 1/2, 3/5, 2/3, 3/4, 4/5, 5/6, 8/9, 9/10";
const std::string kShortRates = "1/4, 1/3, 2/5, 1/2, 3/5, 2/3, 3/4, 4/5, 5/6, 8/9";

// The rate is given as the text the command prints for it, since the same message also describes
// arrays. Any n other than 64800 takes the short list, which lacks 9/10.
std::string rateMessage(const std::string& rate, int n) {
  return "This rate is not supported: the rate is " + rate + ", and N = " + std::to_string(n) +
         " takes one of " + (n == 64800 ? kNormalRates : kShortRates) + " (each to within 0.01)";
}

TEST_F(LdpcSetupS2Test, RateAndLengthSelectTheTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double rate, n;
    int k;  // 0: the call fails with `message`
    std::string message;
  };
  // A rate takes the first table of its length less than 0.01 away: 0.2599 is 0.0099 from 1/4 and
  // passes, 0.261 is 0.011 away and fails. 0.895 lies nearer to 9/10, but 8/9 comes first and is
  // only 0.0061 away, hence K = 57600. Short frames have no 9/10, and 0.9 is 0.0111 from 8/9. A
  // NaN rate fails every comparison. In the last row both values are wrong and the length is
  // reported, being checked first.
  const Case cases[] = {
      {0.25, 64800, 16200, ""},
      {0.2501, 64800, 16200, ""},
      {0.2599, 64800, 16200, ""},
      {0.261, 64800, 0, rateMessage("0.261", 64800)},
      {1.0 / 3, 16200, 5400, ""},
      {0.99, 64800, 0, rateMessage("0.99", 64800)},
      {0.9, 16200, 0, rateMessage("0.9", 16200)},
      {0.9, 64800, 58320, ""},
      {0.895, 64800, 57600, ""},
      {8.0 / 9, 16200, 14400, ""},
      {0.5, 16200.9, 0, kLength + "16200.9"},
      {0.5, 16200.5, 0, kLength + "16200.5"},
      {0.5, 64800 + 1e-11, 0, kLength + "64800.00000000001"},
      {0.5, 64799, 0, kLength + "64799"},
      {0.5, -16200, 0, kLength + "-16200"},
      {0.5, nan, 0, kLength + "nan"},
      {0.5, inf, 0, kLength + "inf"},
      {0.5, 1e300, 0, kLength + "1e+300"},
      {nan, 64800, 0, rateMessage("nan", 64800)},
      {0.99, 1, 0, kLength + "1"},
  };
  // Taken before the first call and compared after the loop, when every argument and result has
  // gone out of scope, so an array leaked by an accepted or a refused call shows up.
  const size_t arrays = mexhost::liveArrays();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.n));
    CallResult r = call(2, c.rate, c.n);
    if (c.k == 0) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(*r.error, c.message);
      continue;
    }
    ASSERT_TRUE(r.ok()) << *r.error;
    const int n = static_cast<int>(c.n);
    // H1 has one row per check and H2 one per information bit, so the sizes reveal which table was
    // chosen: K = 57600 at N = 64800 gives 7200 and 57600 rows.
    EXPECT_EQ(mxGetM(r.outputs[0].get()), static_cast<size_t>(n - c.k));
    EXPECT_EQ(mxGetM(r.outputs[1].get()), static_cast<size_t>(c.k));
  }
  EXPECT_EQ(mexhost::liveArrays(), arrays);
}

// Rate and N are each one real number, of any numeric class; an array, a
// text or a complex number is refused by its size and class.
TEST_F(LdpcSetupS2Test, EachParameterIsOneRealNumber) {
  ArrayPtr int32N(mxCreateNumericMatrix(1, 1, mxINT32_CLASS, mxREAL));
  static_cast<int32_t*>(mxGetData(int32N.get()))[0] = 16200;
  ArrayPtr singleRate(mxCreateNumericMatrix(1, 1, mxSINGLE_CLASS, mxREAL));
  static_cast<float*>(mxGetData(singleRate.get()))[0] = 2.0f / 3;
  // The real part alone would be a valid N, so only the complex flag can cause the refusal.
  ArrayPtr complexN(mxCreateDoubleMatrix(1, 1, mxCOMPLEX));
  mxGetPr(complexN.get())[0] = 16200;
  mxGetPi(complexN.get())[0] = 1;
  // The char and logical values hold one element each but are not of a numeric class, so they are
  // described as arrays. The cases with a bad rate use a valid N, because the length is checked
  // first and would otherwise give the message.
  const struct {
    ArrayPtr rate, n;
    std::string message;  // empty: accepted
  } cases[] = {
      {host.value("0.5"), std::move(int32N), ""},
      {std::move(singleRate), host.value("64800"), ""},
      {host.value("[1/2 1/3]"), host.value("64800"), rateMessage("a 1x2 double array", 64800)},
      {host.value("[]"), host.value("16200"), rateMessage("a 0x0 double array", 16200)},
      {host.value("'a'"), host.value("16200"), rateMessage("a 1x1 char array", 16200)},
      {host.value("0.5"), host.value("[16200 64800]"), kLength + "a 1x2 double array"},
      {host.value("0.5"), host.value("true"), kLength + "a 1x1 logical array"},
      {host.value("0.5"), std::move(complexN), kLength + "a complex 1x1 double array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    CallResult r = host.call("LdpcSetupS2", 2, {c.rate.get(), c.n.get()});
    if (c.message.empty()) {
      EXPECT_TRUE(r.ok()) << *r.error;
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(*r.error, c.message);
    }
  }
}

TEST_F(LdpcSetupS2Test, ThirdResultIsEmptyAndMadeBeforeTheChecks) {
  CallResult r = call(3, 0.5, 16200);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.outputs.size(), 3u);
  const mxArray* h3 = r.outputs[2].get();
  EXPECT_TRUE(mxIsDouble(h3));
  EXPECT_FALSE(mxIsComplex(h3));
  EXPECT_EQ(mxGetM(h3), 0u);
  EXPECT_EQ(mxGetN(h3), 0u);

  // 64799 fails the length check and 0.7 the rate check, as its nearest nominal rate, 2/3, is
  // 0.033 away. Both come after H3 is made.
  for (const auto& [rate, n, message] : {std::tuple{0.5, 64799.0, kLength + "64799"},
                                         std::tuple{0.7, 64800.0, rateMessage("0.7", 64800)}}) {
    r = call(3, rate, n);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(*r.error, message);
    // What the command had assigned when it failed: H3 only.
    ASSERT_EQ(r.outputs.size(), 3u);
    EXPECT_EQ(r.outputs[0], nullptr);
    EXPECT_EQ(r.outputs[1], nullptr);
    ASSERT_NE(r.outputs[2], nullptr);
    EXPECT_EQ(mxGetNumberOfElements(r.outputs[2].get()), 0u);
  }
}

// Every table against the standard: H2 is the direct expansion of the address
// rows, H1 lists the same connections by check in increasing bit order; the
// older build gives the same matrices.
TEST_F(LdpcSetupS2Test, EveryTableMatchesTheStandardsExpansion) {
  const std::vector<StandardTable> tables = readStandardTables();
  ASSERT_EQ(tables.size(), 21u);
  for (const StandardTable& t : tables) {
    SCOPED_TRACE("N=" + std::to_string(t.n) + " rate=" + std::to_string(t.rateNum) + "/" +
                 std::to_string(t.rateDen));
    const int nmk = t.n - t.k;
    size_t dv = 0;
    for (const auto& row : t.rows) dv = std::max(dv, row.size());
    std::vector<double> h2(static_cast<size_t>(t.k) * dv, 0.0);
    std::vector<std::vector<double>> byCheck(nmk);
    for (size_t j = 0; j < t.rows.size(); ++j)
      for (int m = 0; m < 360; ++m) {
        // Both are 0-based: row j = 2 with m = 3 is bit 723, which the matrices store as 724.
        const size_t bit = 360 * j + m;
        for (size_t p = 0; p < t.rows[j].size(); ++p) {
          // Each further bit of a group moves all of the row's checks on by q, wrapping at the
          // number of checks.
          const int check = (t.rows[j][p] + m * t.q) % nmk;
          // Stored 1-based, which leaves 0 free to mark the padding of rows shorter than dv.
          h2[bit + p * t.k] = check + 1;
          byCheck[check].push_back(static_cast<double>(bit + 1));
        }
      }
    size_t dc = 0;
    for (auto& bits : byCheck) {
      std::sort(bits.begin(), bits.end());
      dc = std::max(dc, bits.size());
    }
    std::vector<double> h1(static_cast<size_t>(nmk) * dc, 0.0);
    for (int c = 0; c < nmk; ++c)
      for (size_t k = 0; k < byCheck[c].size(); ++k) h1[c + k * nmk] = byCheck[c][k];

    // The quotient selects this very table because the rates of one length lie more than 0.01
    // apart; the closest pair, 8/9 and 9/10, differs by 0.0111.
    CallResult r = call(2, static_cast<double>(t.rateNum) / t.rateDen, t.n);
    ASSERT_TRUE(r.ok()) << *r.error;
    const mxArray* H1 = r.outputs[0].get();
    const mxArray* H2 = r.outputs[1].get();
    ASSERT_EQ(mxGetM(H1), static_cast<size_t>(nmk));
    ASSERT_EQ(mxGetN(H1), dc);
    ASSERT_EQ(mxGetM(H2), static_cast<size_t>(t.k));
    ASSERT_EQ(mxGetN(H2), dv);
    // The command collects connections in scratch matrices of 40 columns, so a check with more
    // would not fit.
    EXPECT_LE(dc, 40u);
    EXPECT_TRUE(data(H2) == h2);
    EXPECT_TRUE(data(H1) == h1);

    // The structural properties, read off the command's own results.
    const std::vector<double> got1 = data(H1), got2 = data(H2);
    // With equal counts, and no connection listed twice, finding every H2 connection in H1 below
    // also rules out extra ones in H1.
    EXPECT_EQ(std::count_if(got1.begin(), got1.end(), [](double v) { return v != 0; }),
              std::count_if(got2.begin(), got2.end(), [](double v) { return v != 0; }));
    for (int bit = 0; bit < t.k; ++bit)
      for (size_t p = 0; p < dv; ++p) {
        const double check = got2[bit + p * t.k];
        if (check == 0) continue;
        bool found = false;
        // Walks along one row of H1, whose neighbouring cells are nmk elements apart: check 5 is
        // read at 4, 4 + nmk, 4 + 2 * nmk and so on.
        for (size_t k = 0; k < dc && !found; ++k)
          found = got1[static_cast<size_t>(check) - 1 + k * nmk] == bit + 1;
        EXPECT_TRUE(found) << "bit " << bit + 1 << " check " << check;
      }

    CallResult older =
        call(2, static_cast<double>(t.rateNum) / t.rateDen, t.n, "LdpcSetupS2_older");
    ASSERT_TRUE(older.ok());
    EXPECT_TRUE(data(older.outputs[0].get()) == got1);
    EXPECT_TRUE(data(older.outputs[1].get()) == got2);
  }
}

TEST_F(LdpcSetupS2Test, NormalFrameRateHalfDegrees) {
  CallResult r = call(2, 0.5, 64800);
  ASSERT_TRUE(r.ok());
  const mxArray* H2 = r.outputs[1].get();
  ASSERT_EQ(mxGetM(H2), 32400u);
  ASSERT_EQ(mxGetN(H2), 8u);
  const double* h2 = mxGetPr(H2);
  for (size_t bit = 0; bit < 32400; ++bit) {
    // The first 36 groups of 360 bits, 12960 in all, have 8 checks each and the other 54 groups
    // have 3.
    const size_t degree = bit < 12960 ? 8 : 3;
    for (size_t p = 0; p < 8; ++p) {
      const double v = h2[bit + p * 32400];
      // Comparing both conditions also fixes the place of the padding: the connections fill the
      // leading columns and zeros follow.
      ASSERT_EQ(v != 0, p < degree) << "bit " << bit + 1 << " column " << p + 1;
      if (v != 0) {
        // The upper limit is the number of checks, 64800 - 32400, which at rate 1/2 equals K.
        ASSERT_TRUE(v >= 1 && v <= 32400);
      }
    }
  }
}

}  // namespace
