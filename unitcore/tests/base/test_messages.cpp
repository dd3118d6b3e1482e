// Errors, shown messages and failed checks: what reaches a caller, through
// which handler, and that nothing ends the process.
#include <gtest/gtest.h>

#include <fsdk/context.h>
#include <fsdk/log.h>
#include <simulation/amath.h>
#include <simulation/messages.h>
#include <mexhost/host.hpp>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include "base/message_table.h"
#include "support.h"
#include "unitcore/contextlistener.h"
#include "unitcore/filewrites.h"
#include "unitcore/messages.h"

namespace {

using Params = std::map<std::string, std::string>;

// The exception of type E that a call throws, if any.
template <class E = FENBAException, class F>
std::optional<E> thrown(F&& call) {
    // An exception that is not an E passes this catch and leaves the function, so a wrong type
    // fails the calling test instead of looking as if nothing was thrown.
    try {
        call();
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}

// A file that cannot be opened reads as an empty string, so a missing log shows up as a text
// mismatch in the caller's comparison.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(MessageTable, KeysAreUniqueAndPlaceholdersWellFormed) {
    std::set<std::string> keys;
    for (const unitcore::MessageTemplate& entry : unitcore::messageTable()) {
        EXPECT_TRUE(keys.insert(entry.key).second) << "key listed twice: " << entry.key;
        // Placeholders come in pairs of '%' around a parameter name.
        const std::string text = entry.text;
        // An odd count means that a placeholder was opened and not closed.
        std::size_t percents = 0;
        for (const char c : text) percents += c == '%';
        EXPECT_EQ(0u, percents % 2) << entry.key << ": " << text;
        // Goes through the text pair by pair. In "Block '%block%': ..." open is 7 and close is 13,
        // so the name is the 5 characters from 8 and the search goes on at 14.
        for (std::size_t open = text.find('%'); open != std::string::npos; open = text.find('%', open)) {
            const std::size_t close = text.find('%', open + 1);
            ASSERT_NE(std::string::npos, close) << entry.key;
            const std::string name = text.substr(open + 1, close - open - 1);
            // This also rules out "%%" as a way to write a plain percent sign, since the name
            // between the two would be empty.
            EXPECT_FALSE(name.empty()) << entry.key;
            EXPECT_EQ(std::string::npos,
                      name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_"))
                << entry.key << ": '" << name << "'";
            // Steps past the closing '%'. If open stayed where it was, the search would find the
            // same sign again and the loop would not end.
            open = close + 1;
        }
    }
}

TEST(MessageTable, FormatsKnownAndUnknownKeys) {
    struct Case {
        const char* key;
        Params params;
        const char* text;
    };
    // A key without an entry gives the key itself, followed by its parameters in parentheses. They
    // come in map order, so b and a passed in that order read "a=1, b=2". The value "a%block%"
    // shows that inserted text is not searched again for placeholders.
    const Case cases[] = {
        {"EMPTY_INPUT_NUMBER_PARAM",
         {{"block", "top/add"}},
         "Block 'top/add': the number of inputs must not be empty."},
        // A placeholder without its parameter stays as written; extra parameters are ignored.
        {"EMPTY_INPUT_NUMBER_PARAM", {{"other", "x"}}, "Block '%block%': the number of inputs must not be empty."},
        {"BUS_CLOCK_NOT_SYNCHRONOUS",
         {{"sysfreq", "300"}, {"busfreq", "120"}},
         "The system clock (300 MHz) is not a whole multiple of the bus clock (120 MHz)."},
        // Parameter values are inserted as they are, '%' included.
        {"UNKNOWN_LOOP_TEST",
         {{"block", "a%block%"}, {"testvalue", "%"}},
         "Block 'a%block%': unknown loop test '%'; use <, <=, > or >=."},
        {"NO_SUCH_KEY", {{"b", "2"}, {"a", "1"}}, "NO_SUCH_KEY (a=1, b=2)"},
        {"NO_SUCH_KEY", {}, "NO_SUCH_KEY"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, unitcore::formatMessage(c.key, c.params)) << c.key;
}

TEST(Errors, ShowErrorMessageThrowsWithKeyParametersAndText) {
    const auto e = thrown([] { FENBA_showErrorMessage("EMPTY_OUTPUT_NUMBER_PARAM", {{"block", "m/b"}}); });
    // ASSERT leaves the test if nothing was thrown, as the lines below may not look into an empty
    // optional.
    ASSERT_TRUE(e);
    EXPECT_EQ("EMPTY_OUTPUT_NUMBER_PARAM", e->getKey());
    EXPECT_EQ((Params{{"block", "m/b"}}), e->getParams());
    EXPECT_EQ("Block 'm/b': the number of outputs must not be empty.", e->getMessage());
    EXPECT_STREQ(e->getMessage().c_str(), e->what());

    const auto bare = thrown([] { FENBA_showErrorMessage("CLOCK_RATE_TOO_HIGH"); });
    ASSERT_TRUE(bare);
    EXPECT_EQ("CLOCK_RATE_TOO_HIGH", bare->getKey());
    EXPECT_TRUE(bare->getParams().empty());

    // Text shown without a lookup has no key, so a caller that tells errors apart by key gets an
    // empty one.
    const auto text = thrown([] { FENBA_showErrorMessageNoLookup("Address clash at 0x10"); });
    ASSERT_TRUE(text);
    EXPECT_EQ("", text->getKey());
    EXPECT_EQ("Address clash at 0x10", text->getMessage());
}

// Counts errors and lets them pass (returns), as a careless handler would.
class CountingErrorHandler : public FENBAExceptionErrorHandler {
public:
    void handleError(const FENBAException& error) override { keys.push_back(error.getKey()); }
    std::vector<std::string> keys;
};

TEST(Errors, InstalledHandlerSeesEveryErrorAndCannotLetItContinue) {
    CountingErrorHandler outer, inner;
    // Registering returns the handler that was in place, which is kept here for the end of the
    // test. Both counters live on the stack and must be taken out before they go.
    FENBAExceptionErrorHandler* const builtIn = registerExceptionHandler(&outer);
    FENBAExceptionErrorHandler* const previous = registerExceptionHandler(&inner);
    EXPECT_EQ(&outer, previous);
    // Errors go to the handler registered last. It does not hand them on, so outer's list must
    // stay without "A".
    EXPECT_THROW(FENBA_showErrorMessage("A"), FENBAException);
    EXPECT_THROW(FENBA_showErrorMessageNoLookup("text"), FENBAException);
    // A failed check keeps its own type through a handler that returns.
    EXPECT_THROW(umbrel_assert_handler("x", "f.cpp", 1, "g", nullptr), unitcore::AssertionFailure);
    restoreExceptionHandler(previous);
    EXPECT_THROW(FENBA_showErrorMessage("B"), FENBAException);
    // Neither counter is installed from here on: "C" must still throw but turn up in neither list.
    restoreExceptionHandler(builtIn);
    EXPECT_THROW(FENBA_showErrorMessage("C"), FENBAException);

    EXPECT_EQ((std::vector<std::string>{"A", "", "INTERNAL_ASSERTION"}), inner.keys);
    EXPECT_EQ((std::vector<std::string>{"B"}), outer.keys);
}

TEST(Assertions, ThrowTypedExceptionWithTheCheckAndNeverExit) {
    const auto failure = thrown<unitcore::AssertionFailure>([] {
        umbrel_assert_handler("m>=1", "cmd_tools/arithgen", 812, "int safeMain(int, char**)",
                              "Error in injectTestVector n >= 1");
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ("INTERNAL_ASSERTION", failure->getKey());
    // The five arguments come back as parameters under fixed names, the line number as decimal
    // text.
    EXPECT_EQ((Params{{"cond", "m>=1"},
                      {"file", "cmd_tools/arithgen"},
                      {"line", "812"},
                      {"func", "int safeMain(int, char**)"},
                      {"msg", "Error in injectTestVector n >= 1"}}),
              failure->getParams());
    EXPECT_NE(std::string::npos, failure->getMessage().find("'m>=1'"));
    EXPECT_NE(std::string::npos, failure->getMessage().find("cmd_tools/arithgen:812"));

    const auto nulls =
        thrown<unitcore::AssertionFailure>([] { umbrel_assert_handler(nullptr, nullptr, 0, nullptr, nullptr); });
    ASSERT_TRUE(nulls);
    EXPECT_EQ((Params{{"cond", ""}, {"file", ""}, {"line", "0"}, {"func", ""}, {"msg", ""}}), nulls->getParams());
}

TEST(Messages, WarningsAndInformationGoToTheCurrentHandlerAndReturn) {
    // The recorder is the current message handler for as long as it exists, so the messages below
    // end up in its list.
    uctest::RecordingHandler recorder;
    FENBA_showWarningMessage("RUN_ALL_ATBS_DEPRECATED", {{"blockname", "tb"}});
    FENBA_showWarningMessage("NO_SUCH_KEY");
    FENBA_showWarningMessageNoLookup("plain text");
    FENBA_showInfoMessage("NO_SUCH_KEY", {{"k", "v"}});
    // A printf-style error is shown with severity Error but does not throw. Its line end is cut
    // off: the recorder must hold the text without "\n".
    umbrel_error_printf("Unknown language '%s'\n", "klingon");
    using S = FENBAMessageHandler;
    const std::vector<std::pair<S::Severity, std::string>> expected = {
        {S::Warning, "The block 'tb' is deprecated; automatic test benches are set on the control block."},
        {S::Warning, "NO_SUCH_KEY"},
        {S::Warning, "plain text"},
        {S::Info, "NO_SUCH_KEY (k=v)"},
        {S::Error, "Unknown language 'klingon'"},
    };
    EXPECT_EQ(expected, recorder.shown);
}

TEST(Messages, HandlerInstallationReturnsThePreviousOne) {
    FENBAMessageHandler* const builtIn = FENBAMessageHandler::getMessageHandler();
    ASSERT_NE(nullptr, builtIn);
    {
        uctest::RecordingHandler recorder;
        EXPECT_EQ(&recorder, FENBAMessageHandler::getMessageHandler());
        // Setting null brings the built-in handler back and returns the one it replaces, here the
        // recorder.
        EXPECT_EQ(&recorder, FENBAMessageHandler::setMessageHandler(nullptr));
        EXPECT_EQ(builtIn, FENBAMessageHandler::getMessageHandler());
        // Installs the recorder again before its scope ends. Otherwise the built-in handler would
        // already be in place, and the last check would pass even if the recorder did not take
        // itself out.
        FENBAMessageHandler::setMessageHandler(&recorder);
    }
    EXPECT_EQ(builtIn, FENBAMessageHandler::getMessageHandler());
}

TEST(Messages, BuiltInHandlerWritesOneLinePerMessageToStandardError) {
    ::testing::internal::CaptureStderr();
    // None of the three texts ends its line. The handler puts the severity in front and adds the
    // line end, so "bad %d" with 3 becomes "Error: bad 3\n".
    FENBA_showWarningMessageNoLookup("careful");
    FENBA_showInfoMessage("NO_SUCH_KEY", {});
    umbrel_error_printf("bad %d", 3);
    EXPECT_EQ("Warning: careful\nInfo: NO_SUCH_KEY\nError: bad 3\n", ::testing::internal::GetCapturedStderr());
}

TEST(Messages, LoadedHandlerShowsMessagesInTheMatlabCommandWindow) {
    mexhost::Host host;
    FENBAMessageHandler* const before = FENBAMessageHandler::getMessageHandler();
    FENBA_loadMessageHandler();
    FENBA_showWarningMessage("FIELD_IS_NON_SCALAR_LOGICAL", {{"fieldname", "Debug"}});
    FENBA_showInfoMessage("NO_SUCH_KEY", {{"n", "1"}});
    umbrel_error_printf("no device");
    FENBAMessageHandler::setMessageHandler(before);
    // Warnings arrive in the host's own list, exactly one here, while information and errors are
    // looked for in the printed text. The error returns here too instead of throwing.
    EXPECT_EQ(std::vector<std::string>{"The logical feature 'Debug' is not a scalar; it is ignored."}, host.warnings());
    EXPECT_NE(std::string::npos, host.transcript().find("NO_SUCH_KEY (n=1)\n"));
    EXPECT_NE(std::string::npos, host.transcript().find("Error: no device\n"));
}

TEST(Logging, LinesAppearOnlyWhileLoggingIsOn) {
    uctest::TempDir dir;
    const std::string path = dir.file("log.txt");
    ASSERT_TRUE(umbrel_open_log_file(path));
    // An open file is not enough: logging is still off, so this line must not reach it.
    umbrel_log_printf("dropped %d\n", 1);
    mip_set_logging(true);
    umbrel_log_printf("helmgate::mdlStart took %.2fs\n", 1.5);
    // Log text is written as given. No line end is added, unlike with the messages on standard
    // error.
    umbrel_log_printf("%s", "no line end");
    mip_set_logging(false);
    umbrel_log_printf("dropped %d\n", 2);
    // Closing comes before reading, so that text still held in a buffer is in the file when
    // readFile opens it.
    umbrel_close_log_file();
    EXPECT_EQ("helmgate::mdlStart took 1.50s\nno line end", readFile(path));
}

TEST(Logging, UnopenableLogFileWarnsAndLogsToStandardError) {
    uctest::RecordingHandler recorder;
    // The directory is missing, so the open fails. That is reported by the false result and by one
    // warning naming the path, not by an exception.
    EXPECT_FALSE(umbrel_open_log_file("/nonexistent-dir/log.txt"));
    ASSERT_EQ(1u, recorder.shown.size());
    EXPECT_EQ(FENBAMessageHandler::Warning, recorder.shown[0].first);
    EXPECT_NE(std::string::npos, recorder.shown[0].second.find("/nonexistent-dir/log.txt"));
    ::testing::internal::CaptureStderr();
    mip_set_logging(true);
    umbrel_log_printf("to stderr\n");
    mip_set_logging(false);
    EXPECT_EQ("to stderr\n", ::testing::internal::GetCapturedStderr());
}

TEST(Restrictions, EngineAndKitChecksThrowFromLoadOn) {
    // No replaceDefaultUnreachable here: loading the layer installed both.
    EXPECT_THROW(simulation::AMMask(1, 70), unitcore::AssertionFailure);
    // A null handler breaks the kit's check, whose condition reads "handler". The engine's check
    // above fails because a width of 70 is more than 64.
    const auto kit =
        thrown<unitcore::AssertionFailure>([] { fsdk::UnreachableHandler::setUnreachableHandler(nullptr); });
    ASSERT_TRUE(kit);
    EXPECT_EQ("handler", kit->getParams().at("cond"));
}

TEST(Restrictions, ReplaceDefaultUnreachableTakesOverAgain) {
    // Displaces the layer's handler, so the same call throws RestrictionError until
    // replaceDefaultUnreachable puts the layer's back. That also takes out the pointer to this
    // local object before it goes.
    simulation::ThrowingUnreachableHandler other;
    simulation::UnreachableHandler::setUnreachableHandler(&other);
    EXPECT_THROW(simulation::AMMask(1, 70), simulation::RestrictionError);
    replaceDefaultUnreachable();
    const auto failure = thrown<unitcore::AssertionFailure>([] { simulation::AMMask(1, 70); });
    ASSERT_TRUE(failure);
    EXPECT_EQ("width <= 64", failure->getParams().at("cond"));
    EXPECT_EQ("simulation/amath", failure->getParams().at("file"));
}

TEST(Restrictions, EngineErrorMessagesThrowInsteadOfEndingTheProcess) {
    // The layer's functions serve directly as the engine's handlers. Key and parameters reach them
    // unformatted and the text is made in the layer, hence "W (a=1)" for a key without an entry.
    simulation::setMessageHandler(simulation::MT_ERROR, FENBA_showErrorMessage);
    simulation::setMessageHandler(simulation::MT_WARNING, FENBA_showWarningMessage);
    simulation::setMessageHandler(simulation::MT_INFO, FENBA_showInfoMessage);
    uctest::RecordingHandler recorder;
    simulation::reportMessage(simulation::MT_WARNING, "W", {{"a", "1"}});
    simulation::reportMessage(simulation::MT_INFO, "I", {});
    // The exception passes out through reportMessage, so the engine does not carry on after an
    // error.
    const auto e = thrown([] { simulation::reportMessage(simulation::MT_ERROR, "E", {{"p", "q"}}); });
    ASSERT_TRUE(e);
    for (const auto type : {simulation::MT_ERROR, simulation::MT_WARNING, simulation::MT_INFO})
        simulation::setMessageHandler(type, nullptr);
    EXPECT_EQ("E", e->getKey());
    EXPECT_EQ((Params{{"p", "q"}}), e->getParams());
    using S = FENBAMessageHandler;
    EXPECT_EQ((std::vector<std::pair<S::Severity, std::string>>{{S::Warning, "W (a=1)"}, {S::Info, "I"}}),
              recorder.shown);
}

TEST(Restrictions, FailuresThreeLibrariesDownReachTheCallerAsExceptions) {
    // caller -> module (as a host loads it) -> engine or kit -> layer
    uctest::Probe probe;
    // The function is fetched from the module by name and called with the type written here. Key,
    // parameter name and value cross as C strings and must come back inside the exception.
    const auto error = thrown([&] {
        probe.entry<void(const char*, const char*, const char*)>("probeEngineError")("READYBLOCK_INCORRECT_USE",
                                                                                     "readyBlockHumanId", "top/ready");
    });
    ASSERT_TRUE(error);
    EXPECT_EQ("READYBLOCK_INCORRECT_USE", error->getKey());
    EXPECT_EQ((Params{{"readyBlockHumanId", "top/ready"}}), error->getParams());
    EXPECT_EQ("The ready block top/ready is used incorrectly.", error->getMessage());
    simulation::setMessageHandler(simulation::MT_ERROR, nullptr);

    const auto engine = thrown<unitcore::AssertionFailure>([&] { probe.entry<long long()>("probeEngineCheck")(); });
    ASSERT_TRUE(engine);
    EXPECT_EQ("width <= 64", engine->getParams().at("cond"));
    const auto kit = thrown<unitcore::AssertionFailure>([&] { probe.entry<void()>("probeKitCheck")(); });
    ASSERT_TRUE(kit);
    EXPECT_EQ("handler", kit->getParams().at("cond"));
}

TEST(ContextListener, KitLogMessagesAreShownByLevelAndErrorsReturn) {
    fsdk::ContextMgr scope;
    uctest::RecordingHandler recorder;
    {
        FENBAContextListener listener(scope.context(), &recorder);
        fsdk::log::info("NO_SUCH_KEY", fsdk::log::LogParams("block", "b"));
        fsdk::log::warn("UNKNOWN_LOOP_TEST", fsdk::log::LogParams(Params{{"block", "m/f"}, {"testvalue", " <"}}));
        // Even an error from the kit is just shown: the call returns, and the listener does not
        // turn it into an exception.
        fsdk::log::error("NO_SUCH_KEY", fsdk::log::LogParams());
    }
    ::testing::internal::CaptureStderr();
    fsdk::log::warn("AFTER", fsdk::log::LogParams());  // the listener is gone
    ::testing::internal::GetCapturedStderr();
    using S = FENBAMessageHandler;
    const std::vector<std::pair<S::Severity, std::string>> expected = {
        {S::Info, "NO_SUCH_KEY (block=b)"},
        {S::Warning, "Block 'm/f': unknown loop test ' <'; use <, <=, > or >=."},
        {S::Error, "NO_SUCH_KEY"},
    };
    EXPECT_EQ(expected, recorder.shown);
}

// Files a write check saw lost reach someone: the caller that raises them or
// takes them over, else a warning for each as the check ends, also while an
// error passes; without a check each is warned of at once. A full device
// takes the open but not the text.
TEST(FileWriteCheck, ALossNobodyTookIsWarnedAbout) {
    // Opening /dev/full succeeds, but storing data in it fails with "No space left on device", the
    // reason expected in the warning.
    const std::string full = "/dev/full";
    const std::string lost =
        unitcore::formatMessage("FILE_NOT_WRITTEN", {{"file", full}, {"reason", "No space left on device"}});
    const auto writeLost = [&] {
        std::FILE* file = FileWriteCheck::open(full, "w");
        ASSERT_NE(nullptr, file);
        EXPECT_FALSE(FileWriteCheck::writeAndClose(file, full, "text"));
    };
    using S = FENBAMessageHandler;
    const std::vector<std::pair<S::Severity, std::string>> none, once = {{S::Warning, lost}},
                                                                 twice = {{S::Warning, lost}, {S::Warning, lost}};
    const struct {
        const char* how;
        std::function<void()> run;
        std::vector<std::pair<S::Severity, std::string>> warned;
    } cases[] = {
        {"raised",
         [&] {
             // The check exists before the write, so it sees the loss. Raising hands the loss to
             // the caller, and nothing is left to warn about when the check ends.
             const FileWriteCheck writes;
             writeLost();
             EXPECT_TRUE(thrown([&] { writes.raiseIfAnyFailed(); }));
         },
         none},
        {"taken over",
         [&] {
             const FileWriteCheck writes;
             writeLost();
             EXPECT_EQ(1u, writes.failures().size());
         },
         none},
        {"taken, then one more",
         [&] {
             const FileWriteCheck writes;
             writeLost();
             // Takes over the first loss, so the single warning expected belongs to the write
             // after it.
             writes.failures();
             writeLost();
         },
         once},
        {"forgotten",
         [&] {
             const FileWriteCheck writes;
             // Both writes name the same file, yet two warnings are expected: losses are not
             // merged by path.
             writeLost();
             writeLost();
         },
         twice},
        {"an error passing",
         [&] {
             EXPECT_TRUE(thrown([&] {
                 // This check ends while the error below unwinds the stack. Its warning must come
                 // out and the error must still arrive; an exception leaving a destructor at that
                 // moment would end the process.
                 const FileWriteCheck writes;
                 writeLost();
                 FENBA_showErrorMessage("NO_SUCH_KEY");
             }));
         },
         once},
        {"no check", writeLost, once},
    };
    for (const auto& c : cases) {
        // Each case gets a new recorder, set up before the run. The checks inside end within
        // c.run(), so their warnings are in the list when it is compared.
        uctest::RecordingHandler recorder;
        c.run();
        EXPECT_EQ(c.warned, recorder.shown) << c.how;
    }
}
