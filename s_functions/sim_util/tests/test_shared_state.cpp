// The shared pool of wide values and the callbacks' helpers.
#include "harness_fixture.h"
#include "slhost/singleblock.h"

#include <sim_util/shared_state.h>

#include <unitcore/messages.h>

#include <gmpxx.h>

#include <string>

namespace {

// The pool is one instance for the process, so each test must release as often as it allocates.
// The first test relies on this when it expects no references at its start.
class SharedState : public Harness {
protected:
    slhost::SingleBlock block{"top/P", {}};
    SimStruct* S = block.simStruct();
    GlobalTempVars& pool = GlobalTempVars::instance();
};

TEST_F(SharedState, PoolLivesFromTheFirstStartToTheLastEnd) {
    ASSERT_EQ(pool.references(), 0);
    // Requests come before the allocation and the larger figure wins for each side separately, so
    // the 10 does not shrink the inputs. The second Alloc only adds a reference.
    pool.Request(MAX_PORT_WIRES, 100);
    pool.Request(10, MAX_PORT_WIRES + 5);
    pool.Alloc();
    pool.Alloc();
    EXPECT_TRUE(pool.allocated());
    EXPECT_EQ(pool.inputCount(), MAX_PORT_WIRES);
    EXPECT_EQ(pool.outputCount(), MAX_PORT_WIRES + 5);
    pool.Release();
    EXPECT_TRUE(pool.allocated());  // the second block still runs
    EXPECT_EQ(pool.references(), 1);
    pool.Release();
    EXPECT_FALSE(pool.allocated());
    pool.Release();  // once too often: nothing happens
    EXPECT_EQ(pool.references(), 0);

    // Built again without a request since the last release: the arrays
    // still hold every wire a block addresses.
    pool.Alloc();
    // The five extra outputs requested earlier were dropped with the last release, so both sides
    // are back to the default size.
    EXPECT_EQ(pool.inputCount(), MAX_PORT_WIRES);
    EXPECT_EQ(pool.outputCount(), MAX_PORT_WIRES);
    // Writing the last element works only if it was initialised, as GMP requires before a value is
    // set.
    mpz_set_ui(pool.inputs()[MAX_PORT_WIRES - 1].value, 7);
    mpz_set_ui(pool.outputs()[MAX_PORT_WIRES - 1].value, 9);
    pool.Release();
}

TEST_F(SharedState, PowerTables) {
    pool.Alloc();
    // The indices surround the 64-bit word boundary and end at 2080, the last entry. pow2mask(i)
    // is 2^i-1, so index 0 gives 0 and index 3 would give 7.
    for (int i : {0, 1, 31, 63, 64, 65, 1000, 2079, 2080}) {
        SCOPED_TRACE(i);
        const mpz_class p = mpz_class(1) << i;
        EXPECT_EQ(mpz_cmp(pool.pow2(i).value, p.get_mpz_t()), 0);
        EXPECT_EQ(mpz_cmp(pool.pow2mask(i).value, mpz_class(p - 1).get_mpz_t()), 0);
        EXPECT_EQ(mpz_cmp(pool.negPow2(i).value, mpz_class(-p).get_mpz_t()), 0);
    }
    mpz_set_si(pool.scratch(GlobalTempVars::kScratchCount - 1).value, -3);
    // An index one past the end raises an assertion and does not read beyond the table.
    EXPECT_THROW(pool.scratch(GlobalTempVars::kScratchCount), unitcore::AssertionFailure);
    EXPECT_THROW(pool.pow2(2081), unitcore::AssertionFailure);
    pool.Release();
}

TEST_F(SharedState, ErrorStatusFromAnException) {
    // The status text is cut at 1999 characters. The shorter message set next must replace it
    // completely, with no remainder of the long one.
    const FENBAException longError = FENBAException::fromText(std::string(3000, 'x'));
    setErrorFromException(S, longError);
    EXPECT_EQ(std::string(ssGetErrorStatus(S)), std::string(1999, 'x'));
    setErrorFromException(S, FENBAException("EMPTY_INPUT_NUMBER_PARAM", {{"block", "top/P"}}));
    EXPECT_EQ(std::string(ssGetErrorStatus(S)),
              FENBAException("EMPTY_INPUT_NUMBER_PARAM", {{"block", "top/P"}}).getMessage());
}

TEST_F(SharedState, PortDataTypesKnown) {
    ASSERT_TRUE(ssSetNumInputPorts(S, 2));
    ASSERT_TRUE(ssSetNumOutputPorts(S, 1));
    for (int k = 0; k < 2; ++k) ssSetInputPortDataType(S, k, DYNAMICALLY_TYPED);
    ssSetOutputPortDataType(S, 0, DYNAMICALLY_TYPED);
    // Input 1 stays dynamically typed, and one such port is enough for the check to fail.
    ssSetInputPortDataType(S, 0, SS_INT16);
    ssSetOutputPortDataType(S, 0, SS_DOUBLE);
    EXPECT_FALSE(checkPortDataTypesKnown(S));
    EXPECT_STREQ(ssGetErrorStatus(S), "Unable to determine data types for some ports, cannot continue.");
    // The status is cleared so that the last check shows success sets none.
    ssSetErrorStatus(S, nullptr);
    ssSetInputPortDataType(S, 1, SS_BOOLEAN);
    EXPECT_TRUE(checkPortDataTypesKnown(S));
    EXPECT_EQ(ssGetErrorStatus(S), nullptr);
}

}  // namespace
