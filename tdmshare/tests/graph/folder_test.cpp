/*
 * Gives the graph tests a log file in a temporary directory and makers for kit values, number
 * types and operation types, which work in the fixture's context. The global g_folderLog borrows
 * the log that the fixture owns, so it is cleared before the log is destroyed and set again after
 * a new one is made.
 */
#include "folder_test.h"

#include <fsdk/types.h>

namespace folder {
namespace test {

// scope is declared ahead of ctx, so it exists when its context is taken.
FolderTest::FolderTest() : ctx(scope.context()) { reopenLog(FolderLog::LOG_FULL_DETAIL); }

FolderTest::~FolderTest() {
    g_folderLog = nullptr;
    log.reset();
}

void FolderTest::reopenLog(FolderLog::LogLevel threshold) {
    g_folderLog = nullptr;
    // The old log goes first because the new one opens the same file; make_unique alone would
    // build it while the old one still existed.
    log.reset();
    log = std::make_unique<FolderLog>(dir.file("tdmshare.log"), threshold);
    g_folderLog = log.get();
}

fsdk::PureValueRef FolderTest::str(const std::string& text) const { return fsdk::StringValue::get(text, ctx); }
fsdk::PureValueRef FolderTest::num(int n) const { return fsdk::NumberValue::get(n, ctx); }
fsdk::PureValueRef FolderTest::value(const std::string& text) const {
    return fsdk::PureValueRef(fsdk::Value::parse(text, ctx));
}
fsdk::PureValueRef FolderTest::ufix(int intBits, int fracBits) const {
    return fsdk::NumTypeSpec::ufixed(intBits, fracBits).toValue(ctx);
}
fsdk::PureValueRef FolderTest::sfix(int intBits, int fracBits) const {
    return fsdk::NumTypeSpec::sfixed(intBits, fracBits).toValue(ctx);
}

OperationType FolderTest::opType(const std::string& blockType, int latency, int numInputs, int numOutputs,
                                 const fsdk::PureValueRef& portType, const OperationType::ParamMap& params) const {
    OperationType::ValueList inNames, outNames, inTypes, outTypes;
    for (int i = 0; i < numInputs; ++i) {
        inNames.push_back(num(i));
        inTypes.push_back(portType);
    }
    for (int j = 0; j < numOutputs; ++j) {
        outNames.push_back(num(j));
        outTypes.push_back(portType);
    }
    return OperationType(str(blockType), params, latency, inNames, outNames, inTypes, outTypes);
}

std::string FolderTest::logText() const { return testsupport::readFile(dir.file("tdmshare.log")); }

}  // namespace test
}  // namespace folder
