// Kit designs through the graph stages as the folding flow runs them, and
// the same graphs built twice at other addresses giving the same results.
#include <tdmshare/common/names.h>
#include <tdmshare/graph/outputs_and_state_handler.h>
#include <tdmshare/graph/sample_delay_splitter.h>

#include <fsdk/primblocks_names.h>

#include <random>
#include <sstream>

#include "fold_flow.h"
#include "folder_test.h"
#include "graphs.h"
#include "kit_design.h"
#include "reference_program.h"

namespace folder {
namespace test {
namespace {

// Everything a folding's later stages read, by identifiers only.
std::string dump(const InputDescription& g, const FoldResult& r) {
    // The text of two runs is compared, so a printed pointer would make equal results differ;
    // operations, units and storage appear by identifier.
    std::ostringstream out;
    const Schedule& units = *r.unitSchedule.getSchedule();
    for (const Operation* op : g.getOperationsConst()) {
        out << op->getUniqueIdentifier() << " " << op->getName() << ": " << r.unconstrained->getScheduleTime(*op) << " "
            << units.getScheduleTime(*op) << " unit " << r.units->getFuDescription(op)->getIdentifier();
        for (int port = 0; port < op->numOutputs(); ++port)
            for (const OperationPortPair& reader : op->getDrivenPortList(port))
                out << " ->" << reader.first->getUniqueIdentifier() << "." << reader.second;
        // Storage may be absent; the line then ends after the readers and the storage schedule is
        // not touched.
        if (r.storage) {
            out << " " << r.storageSchedule.getSchedule()->getScheduleTime(*op);
            for (const Variable& v : op->getVariables()) {
                out << " [" << r.storageTypes->getStorageType(v);
                if (r.storage->isStoredVariable(v)) {
                    out << " si " << r.storage->getSiDescription(v)->getIdentifier();
                    if (r.storageTypes->getStorageType(v) == STORAGE_DUAL_MEM)
                        out << " @" << r.storage->getDualMemRegisterAllocation().getRegisterNum(v);
                }
                out << "]";
            }
        }
        out << "\n";
    }
    // Counted in so that a run that reaches the same schedule after a different number of attempts
    // is still noticed.
    out << "attempts " << r.unitAttempts << " " << r.storageAttempts << "\n";
    return out.str();
}

class FoldDesignsTest : public FolderTest {
protected:
    fsdk::PureValueRef key(const fsdk::StaticString& s) const { return fsdk::PureValueRef(s.get(ctx)); }

    // y = acc(x + 3 x[n-1] + x[n-2]) in single precision, on three channels;
    // every block with a unit latency of 1. `between` runs before each block
    // is made.
    void buildDesign(KitDesign& kit, const std::function<void()>& between) {
        auto block = [&](const std::string& name, const fsdk::StaticString& type) {
            // The function may be empty, as in the factor test; calling an empty std::function
            // would throw.
            if (between) between();
            fsdk::Block* b = kit.block(name, type);
            kit.set(*b, A_LATENCY_OF_BLOCK, num(1));
            return b;
        };
        fsdk::Block* in = block("input", fsdk::A_INPUT_BLOCK);
        fsdk::Wire& x = kit.wire(*in, str("x"));
        const fsdk::PureValueRef single = value("(typeSFloatIEEE 23 8)");
        // The pin and the constants are the only types given; those of the wires between are left
        // to the kit's type inference.
        kit.pin(x, single);
        fsdk::Block* d1 = block("d1", fsdk::A_DELAY_BLOCK);
        kit.set(*d1, fsdk::A_DELAY_LENGTH, num(1));
        kit.connect(x, *d1, 0);
        // d2 delays the output of d1 by one more sample and so gives x[n-2]; x, d1 and d2 each
        // feed a different term of the sum.
        fsdk::Block* d2 = block("d2", fsdk::A_DELAY_BLOCK);
        kit.set(*d2, fsdk::A_DELAY_LENGTH, num(1));
        kit.connect(kit.out(*d1), *d2, 0);
        fsdk::Block* three = block("three", fsdk::A_CONST_BLOCK);
        kit.set(*three, fsdk::A_CONST_VALUE, num(3));
        kit.set(*three, fsdk::A_CONST_TYPE, single);
        fsdk::Block* scale = block("scale", fsdk::A_MULT_BLOCK);
        kit.connect(kit.out(*d1), *scale, 0);
        kit.connect(kit.out(*three), *scale, 1);
        // The sum is built in two steps: s1 is x + 3 x[n-1] and s2 adds x[n-2]. For x of 1, 2, 3
        // the third sample gives 3 + 3 * 2 + 1 = 10.
        fsdk::Block* s1 = block("s1", fsdk::A_ADD_BLOCK);
        kit.connect(x, *s1, 0);
        kit.connect(kit.out(*scale), *s1, 1);
        fsdk::Block* s2 = block("s2", fsdk::A_ADD_BLOCK);
        kit.connect(kit.out(*s1), *s2, 0);
        kit.connect(kit.out(*d2), *s2, 1);
        fsdk::Block* acc = block("acc", fsdk::A_ACC_BLOCK);
        kit.connect(kit.out(*s2), *acc, 0);
        fsdk::Block* keep = block("keep", fsdk::A_CONST_BLOCK);
        kit.set(*keep, fsdk::A_CONST_VALUE, num(0));
        kit.set(*keep, fsdk::A_CONST_TYPE, ufix(1));
        kit.connect(kit.out(*keep), *acc, 1);
        fsdk::Block* out = block("output", fsdk::A_OUTPUT_BLOCK);
        kit.connect(kit.out(*acc), *out, str("y"));
    }
    // Turns the kit model into the graph that foldGraph takes. The delays are split first, then
    // stateful operations are split by channel, which with three channels makes three one-channel
    // accumulators of acc.
    std::unique_ptr<InputDescription> prepared(KitDesign& kit, int channels) {
        auto g = InputDescription::newFromFSDK(*kit.model, {}, channels, kit.types, false, {});
        SampleDelaySplitter().splitSampleDelays(*g);
        OutputsAndStateHandler::dechanneliseStatefulOperations(*g);
        return g;
    }
};

TEST_F(FoldDesignsTest, AFilterWithDelaysAndAnAccumulatorFoldsAtEveryFactor) {
    KitDesign kit(ctx);
    buildDesign(kit, {});
    const auto g = prepared(kit, 3);
    int folded = 0;
    // From tight to roomy: by the last check of the test a factor of 16 is too small, while 32
    // must fit already.
    for (int factor : {32, 64, 256, 1024}) {
        FoldResult r;
        try {
            r = foldGraph(*g, factor, 3, 1000);
        } catch (const ImpossibleScheduleException& e) {
            // A factor without a schedule is reported and skipped, so the remaining factors are
            // still tried and the count below stays under 4.
            ADD_FAILURE() << "P " << factor << ": " << e.getErrorMessage();
            continue;
        }
        // Two programs check two schedules: this one adds the order of operations on the units,
        // the one further down takes the storage types instead.
        ReferenceProgram withUnits(*g, factor, 1000);
        withUnits.addUnitOrder(unitOrders(*g, *r.unconstrained, *r.units, r.database->getAllFunctionalUnits()), 3);
        EXPECT_EQ(withUnits.violations(*r.unitSchedule.getSchedule(), 3), std::vector<std::string>{}) << factor;
        // An exhausted relaxation ends the test here, before the storage schedule is judged.
        ASSERT_FALSE(r.storageRelaxationExhausted) << factor;
        EXPECT_EQ(ReferenceProgram(*g, factor, 1000, &*r.storageTypes).violations(*r.storageSchedule.getSchedule(), 3),
                  std::vector<std::string>{})
            << factor;
        // The storage schedule has times of its own, so units without clashes in the unit schedule
        // are checked again here.
        EXPECT_EQ(unitClashes(*g, *r.storageSchedule.getSchedule(), *r.units, 3), std::vector<std::string>{});
        ++folded;
    }
    EXPECT_EQ(folded, 4);
    // The accumulator runs once per channel, each on a unit of its own.
    int accumulators = 0;
    for (const Operation* op : g->getOperationsConst())
        if (op->getOpType().getBlockTypeRef() == fsdk::A_ACC_BLOCK) {
            ++accumulators;
            EXPECT_EQ(op->getNumChannels(), 1);
        }
    EXPECT_EQ(accumulators, 3);
    // A read, four units of 5 cycles each and the output do not fit into 16.
    EXPECT_EQ(thrownText<ImpossibleScheduleException>([&] { foldGraph(*g, 16, 3, 1000); }),
              "Unable to complete the schedule for the Tdmshare within one data sample period. Unless the sample rate "
              "is lowered, the design will not schedule.");
}

// Each run makes the graph with other allocations in between, so that its
// operations (and the design's blocks) sit at other addresses.
TEST_F(FoldDesignsTest, NoResultDependsOnWhereOperationsLive) {
    // Held until the test ends, so the blocks stay allocated and later allocations have to go
    // elsewhere.
    std::vector<std::unique_ptr<char[]>> junk;
    // The fixed seed gives the same sizes, 16 to 527 bytes, each time the test runs.
    std::mt19937 random(7);
    const std::function<void()> scatter = [&] {
        for (int k = 0; k < 3; ++k) junk.emplace_back(new char[16 + random() % 512]);
    };
    // The fold and the graph's log of one run; the second run scatters.
    auto twice = [&](const std::function<std::unique_ptr<InputDescription>(const std::function<void()>&)>& make,
                     int factor, int channels) {
        std::string results[2];
        for (int run = 0; run < 2; ++run) {
            const auto g = make(run ? scatter : std::function<void()>());
            results[run] = dump(*g, foldGraph(*g, factor, channels, 1000));
            // A fresh log holds only what g->log() writes, without the messages of the fold or of
            // the run before.
            reopenLog(FolderLog::LOG_FULL_DETAIL);
            g->log();
            results[run] += logText();
        }
        EXPECT_EQ(results[1], results[0]);
    };
    twice(
        [](const std::function<void()>& between) {
            return generateGraph({Shape::Random, 40, 2, 4242u}, between);
        },
        512, 2);
    // Lives outside the lambda so that the design outlasts the graph prepared from it, through the
    // fold and the log. The second run replaces it when the first run's graph is already gone.
    std::unique_ptr<KitDesign> kit;
    twice(
        [&](const std::function<void()>& between) {
            kit = std::make_unique<KitDesign>(ctx);
            buildDesign(*kit, between);
            return prepared(*kit, 3);
        },
        64, 3);
}

}  // namespace
}  // namespace test
}  // namespace folder
