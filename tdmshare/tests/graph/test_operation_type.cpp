// Operation types: equality and order agree, the log text, the port and
// parameter queries, and the bit widths of numeric types.
#include <tdmshare/graph/operation_type.h>

#include <fsdk/busblocks_names.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>

#include <set>

#include "folder_test.h"

namespace folder {
namespace test {
namespace {

// The tests treat a type as a value: its block type, latency, parameters, and port names and types
// decide equality and order, and no operation or graph is needed to make one.
class OperationTypeTest : public FolderTest {
protected:
    OperationType make(const std::string& block, int latency, const OperationType::ValueList& inNames,
                       const OperationType::ValueList& inTypes, const OperationType::ParamMap& params = {}) const {
        // The single output "q" of 8 bits is the same for every type made here, so differences
        // between two types come only from the arguments.
        return OperationType(str(block), params, latency, inNames, {str("q")}, inTypes, {ufix(8)});
    }
    std::string text(const fsdk::PureValueRef& v) const { return v->toString(); }
};

TEST_F(OperationTypeTest, EqualArgumentsGiveOneTypeInEveryOrderedContainer) {
    // The two types are built separately from equal arguments, so what is compared is their
    // content and not a shared record.
    const OperationType a = make("addBlock", 3, {str("x"), str("y")}, {ufix(8), ufix(9)}, {{str("p"), num(1)}});
    const OperationType b = make("addBlock", 3, {str("x"), str("y")}, {ufix(8), ufix(9)}, {{str("p"), num(1)}});
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    // A set merges two entries when neither orders before the other, so this holds only if
    // operator< agrees with operator==.
    EXPECT_EQ(std::set<OperationType>({a, b}).size(), 1u);
    OperationType copy;
    // Assigns over a default-constructed type, which holds none of these values yet.
    copy = a;
    copy = copy;  // self-assignment keeps the record
    EXPECT_TRUE(copy == b);
}

// Each row differs from the base in one field: never equal, ordered one way
// exactly, never merged by a set.
TEST_F(OperationTypeTest, TypesThatDifferInOneFieldNeverMerge) {
    // Both inputs are named "x" on purpose. A key that mapped names to types would keep one entry
    // for the two, and types differing in just the other port would be merged.
    const OperationType base = make("addBlock", 3, {str("x"), str("x")}, {ufix(8), ufix(9)}, {{str("p"), num(1)}});
    struct Row {
        const char* label;
        OperationType other;
    };
    const Row rows[] = {
        {"block type", make("subBlock", 3, {str("x"), str("x")}, {ufix(8), ufix(9)}, {{str("p"), num(1)}})},
        {"latency", make("addBlock", 4, {str("x"), str("x")}, {ufix(8), ufix(9)}, {{str("p"), num(1)}})},
        {"parameter value", make("addBlock", 3, {str("x"), str("x")}, {ufix(8), ufix(9)}, {{str("p"), num(2)}})},
        {"parameter name", make("addBlock", 3, {str("x"), str("x")}, {ufix(8), ufix(9)}, {{str("r"), num(1)}})},
        {"no parameter", make("addBlock", 3, {str("x"), str("x")}, {ufix(8), ufix(9)})},
        // Two inputs share a name: each keeps its own type in the key.
        {"type of the first of two ports named alike",
         make("addBlock", 3, {str("x"), str("x")}, {ufix(9), ufix(9)}, {{str("p"), num(1)}})},
        {"port order", make("addBlock", 3, {str("x"), str("x")}, {ufix(9), ufix(8)}, {{str("p"), num(1)}})},
        {"one input fewer", make("addBlock", 3, {str("x")}, {ufix(8)}, {{str("p"), num(1)}})},
    };
    for (const Row& row : rows) {
        EXPECT_FALSE(base == row.other) << row.label;
        // Two booleans that differ mean that exactly one direction holds. Both false would let a
        // set merge the types; both true would break the strict order its containers rely on.
        EXPECT_NE(base < row.other, row.other < base) << row.label;
        EXPECT_EQ(std::set<OperationType>({base, row.other}).size(), 2u) << row.label;
    }
    const OperationType slower = make("addBlock", 5, {str("x"), str("x")}, {ufix(8), ufix(9)}, {{str("p"), num(1)}});
    EXPECT_TRUE(base < slower) << "latency 3 orders before 5";
    // Index 2 is the row with another parameter value, so this shows that parameters do not enter
    // the name. Adding a row before it would shift the index.
    EXPECT_TRUE(rows[2].other.getName() == base.getName()) << "the name is (opType, block type)";
}

TEST_F(OperationTypeTest, ScheduledTypesAreAllButConstantsAndRegisters) {
    // Latency plays no part here: each type is made with the same numbers, and the block type
    // alone decides. Inputs, terminals and delays therefore count as scheduled too.
    const std::pair<const fsdk::StaticString*, bool> rows[] = {
        {&fsdk::A_CONST_BLOCK, false},   {&fsdk::A_REGISTER_BLOCK, false}, {&fsdk::A_INPUT_BLOCK, true},
        {&fsdk::A_TERMINAL_BLOCK, true}, {&fsdk::A_DELAY_BLOCK, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(opType(row.first->getString(), 0, 0, 1, ufix(4)).isScheduledOpType(), row.second)
            << row.first->getString();
}

TEST_F(OperationTypeTest, PortAndParameterQueries) {
    // The name "a" is used for inputs 0 and 2, and the parameters are given with "zeta" first, so
    // that the lookups below have a duplicate and an order to deal with.
    const OperationType t = make("addBlock", 2, {str("a"), str("b"), str("a")}, {ufix(3), sfix(4, 12), ufix(5)},
                                 {{str("zeta"), num(1)}, {str("alpha"), num(2)}});
    EXPECT_EQ(t.getInputNumber(str("a")), 0) << "the lower of two ports named alike";
    EXPECT_EQ(t.getInputNumber(str("b")), 1);
    // Integer and fraction bits are added up: 4 + 12 = 16.
    EXPECT_EQ(t.getInputBitWidth(1), 16);
    EXPECT_EQ(t.getOutputNumber(str("q")), 0);
    EXPECT_TRUE(t.isParam(str("alpha")));
    // Asking whether a parameter exists is allowed for any name, while reading the value of an
    // absent one fails a check. Callers that are not sure should ask first.
    EXPECT_FALSE(t.isParam(str("beta")));
    EXPECT_TRUE(t.getParamValue(str("zeta")) == num(1));
    // The deep value order, whatever order the names were made in.
    const std::vector<fsdk::PureValueRef> names = t.getParamsList();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(text(names[0]), text(str("alpha")));
    EXPECT_EQ(text(names[1]), text(str("zeta")));
}

TEST_F(OperationTypeTest, MisuseFailsItsCheck) {
    // One input and one output, so index 1 is the first one past the end and -1 covers the lower
    // bound.
    const OperationType t = make("addBlock", 2, {str("a")}, {ufix(3)});
    struct Row {
        const char* label;
        // The call is wrapped so that it runs inside failedCheck(), which catches the failure.
        // That matters for the constructor rows too, where making the object is what fails.
        std::function<void()> call;
        const char* condition;
        const char* message;
    };
    // Range and lookup checks report a condition and no message; unknown port names end in the
    // unreachable branch, with a message and no condition. Input and output names are looked up
    // apart, so "a" is unknown as an output. The constructor rows give one port name but no type
    // for it.
    const Row rows[] = {
        {"input name", [&] { t.getInputName(1); }, "input >= 0 && input < (int)m_internal->inputNames.size()", ""},
        {"output name", [&] { t.getOutputName(-1); }, "output >= 0 && output < (int)m_internal->outputNames.size()",
         ""},
        {"input type", [&] { t.getInputType(1); }, "input >= 0 && input < (int)m_internal->inputTypes.size()", ""},
        {"input width", [&] { t.getInputBitWidth(-1); }, "input >= 0 && input < (int)m_internal->inputTypes.size()",
         ""},
        {"output type", [&] { t.getOutputType(1); }, "output >= 0 && output < (int)m_internal->outputTypes.size()", ""},
        {"output width", [&] { t.getOutputBitWidth(1); }, "output >= 0 && output < (int)m_internal->outputTypes.size()",
         ""},
        {"unknown input", [&] { t.getInputNumber(str("zz")); }, "", "Code should be unreachable"},
        {"unknown output", [&] { t.getOutputNumber(str("a")); }, "", "Code should be unreachable"},
        {"absent parameter", [&] { t.getParamValue(str("p")); }, "it != m_internal->paramToValsMap.end()", ""},
        {"input types", [&] { OperationType(str("b"), {}, 0, {str("a")}, {}, {}, {}); },
         "(int)inputTypes.size() == numInputs", ""},
        {"output types", [&] { OperationType(str("b"), {}, 0, {}, {str("q")}, {}, {}); },
         "(int)outputTypes.size() == numOutputs", ""},
    };
    for (const Row& row : rows) {
        const Check check = failedCheck(row.call);
        EXPECT_EQ(check.condition, row.condition) << row.label;
        EXPECT_EQ(check.message, row.message) << row.label;
        EXPECT_EQ(check.source, "tdmshare/operation_type") << row.label;
    }
    // Cleared after the loop, as the last step: logging a type needs an open log, just as logging
    // a graph does.
    g_folderLog = nullptr;
    EXPECT_EQ(failedCheck([&] { t.logOpType(); }).condition, "g_folderLog != NULL");
}

TEST_F(OperationTypeTest, LogTextAtEachThreshold) {
    const fsdk::PureValueRef ta = ufix(3), tb = sfix(4, 2), tq = ufix(8);
    // "P" orders before "Q" in the deep order although made second.
    const OperationType t(str("B"), {{str("Q"), str("Y")}, {str("P"), str("X")}}, 3, {str("a"), str("b")}, {str("q")},
                          {ta, tb}, {tq});
    // Written to the log as the fixture opened it, which already lets the full form through.
    t.logOpType();
    EXPECT_EQ(logText(), "OpType(" + text(str("B")) + ", latency: 3, inputNames: [" + text(str("a")) + ", " +
                             text(str("b")) + "], outputNames: [" + text(str("q")) + "], inputTypes: [" + text(ta) +
                             ", " + text(tb) + "], outputTypes: [" + text(tq) +
                             "], parameters: [(PARAM: " + text(str("P")) + " VALUE: " + text(str("X")) +
                             ") (PARAM: " + text(str("Q")) + " VALUE: " + text(str("Y")) + ")])");

    // Reopening starts an empty text, so the comparison covers this type alone. Empty lists still
    // print their labels and brackets.
    reopenLog(FolderLog::LOG_FULL_DETAIL);
    OperationType(str("t"), {}, 7, {}, {}, {}, {}).logOpType();
    EXPECT_EQ(logText(), "OpType(" + text(str("t")) +
                             ", latency: 7, inputNames: [], outputNames: [], inputTypes: [], outputTypes: [], "
                             "parameters: [])");

    // The summary gives the block type only, and the next two thresholds add the latency. Ports
    // and parameters appear at full detail and not before, so the structure and detail rows expect
    // the same text.
    const std::pair<FolderLog::LogLevel, std::string> levels[] = {
        {FolderLog::LOG_SUMMARY, "OpType(" + text(str("B")) + ")"},
        {FolderLog::LOG_STRUCTURE, "OpType(" + text(str("B")) + ", latency: 3)"},
        {FolderLog::LOG_DETAIL, "OpType(" + text(str("B")) + ", latency: 3)"},
    };
    for (const auto& level : levels) {
        reopenLog(level.first);
        t.logOpType();
        EXPECT_EQ(logText(), level.second) << "threshold " << level.first;
    }
}

TEST_F(OperationTypeTest, BitWidthsOfNumericTypes) {
    EXPECT_EQ(FolderUtils::getBitWidth(sfix(4, 12)), 16);
    EXPECT_EQ(FolderUtils::getBitWidth(ufix(7)), 7);
    // The two widths plus one (sign), plus three for the exception bits.
    EXPECT_EQ(FolderUtils::getBitWidth(value("(typeSFloatIEEE 23 8)")), 32);
    // 23 + 8 = 31, plus 3 gives 34, against 31 + 1 = 32 for the IEEE form: the same two widths
    // give different totals, so the kind of type matters.
    EXPECT_EQ(FolderUtils::getBitWidth(value("(typeSFloatFPLib 23 8)")), 34);
    // A value that is no numeric type has no width to fall back on, so the call fails instead of
    // returning 0.
    const Check check = failedCheck([&] { FolderUtils::getBitWidth(str("notAType")); });
    EXPECT_EQ(check.message, "Code should be unreachable");
    EXPECT_EQ(check.source, "tdmshare/folder_utils");
}

}  // namespace
}  // namespace test
}  // namespace folder
