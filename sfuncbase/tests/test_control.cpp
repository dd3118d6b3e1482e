// The control object: its dialog settings, the commands handed to it and
// the delays it collects.
#include <sfuncbase/control.h>
#include <sfuncbase/tblock.h>

#include <unitcore/messages.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// These tests build a control directly, without a running Simulink model, and check it through its
// public calls alone. The command tests hand it recording commands that write both their execution
// and their destruction into one log, so a single list of lines proves order, single execution and
// ownership. Commands still queued write to the log when the control goes, so a test declares its
// log before its control. The integer settings read by dialog number are built with that number as
// their value, which exposes a mixed-up pair.
std::unique_ptr<CControl> makeControl(bool hardware = true) {
    return std::make_unique<CControl>(std::make_unique<CModelOptions>(false), "top/Control", hardware, true, false, 6,
                                      7, 24, 16, "", true, 13, 14, 15, 16, true, false, true, 20.5, -1.0);
}

// Commands that write what they do into a shared log, and say when they go.
struct Log {
    std::vector<std::string> lines;
};

// One template serves both queues, with the base class choosing the phase. It keeps only a
// reference to the log, which must outlive the command.
template <class Base>
class Recorded : public Base {
public:
    Recorded(Log& log, std::string name) : mLog(log), mName(std::move(name)) {}
    ~Recorded() override { mLog.lines.push_back("~" + mName); }
    void execute(CControl&) override {
        // The line is logged before the throw, so a failing command still leaves a trace of having
        // started.
        mLog.lines.push_back(mName);
        if (mName == "fails") throw std::runtime_error("command failed");
    }

private:
    Log& mLog;
    std::string mName;
};

using Pre = Recorded<PreCompileCommand>;
using Post = Recorded<PostCompileCommand>;

// A command that hands over another one while it runs.
class Chaining : public PostCompileCommand {
public:
    explicit Chaining(Log& log) : mLog(log) {}
    // This class logs no destruction, which is why the expected lines hold "chaining" without a
    // "~chaining".
    void execute(CControl& control) override {
        mLog.lines.push_back("chaining");
        control.ExecuteCommandAfterCompile(std::make_unique<Post>(mLog, "chained"));
    }

private:
    Log& mLog;
};

TEST(Control, DialogSettings) {
    auto control = makeControl();
    EXPECT_EQ(control->getPath(), "top/Control");
    EXPECT_EQ(control->get_name(), "top/Control");
    EXPECT_TRUE(control->hardwareGeneration());
    EXPECT_TRUE(control->automaticTestbenches());
    EXPECT_FALSE(control->busTestbenches());
    EXPECT_EQ(control->busAddressWidth(), 24);
    EXPECT_EQ(control->busDataWidth(), 16);
    EXPECT_TRUE(control->bigEndian());
    for (int p : {6, 7, 13, 14, 15, 16}) EXPECT_EQ(control->dialogInteger(p), p);
    EXPECT_TRUE(control->dialogFlag(17));
    EXPECT_FALSE(control->dialogFlag(18));
    EXPECT_TRUE(control->dialogFlag(19));
    EXPECT_EQ(control->dialogNumber(20), 20.5);
    EXPECT_EQ(control->dialogNumber(21), -1.0);
    // Each getter accepts only numbers of its own kind: 16 is readable as an integer but not as a
    // flag, and 19 as a flag but not as a number.
    EXPECT_THROW(control->dialogInteger(8), unitcore::AssertionFailure);
    EXPECT_THROW(control->dialogFlag(16), unitcore::AssertionFailure);
    EXPECT_THROW(control->dialogNumber(19), unitcore::AssertionFailure);
    EXPECT_EQ(control->getModelOptions(), control->getOwnModelOptions());
    EXPECT_EQ(control->getOptions(), control->getOwnModelOptions());
    // Flexible delays follow hardware generation.
    EXPECT_TRUE(control->flexibleDelaysAllowed());
    control->setHardwareGeneration(false);
    EXPECT_FALSE(control->flexibleDelaysAllowed());
}

TEST(Control, EachControlHasAStorageIndexOfItsOwn) {
    auto a = makeControl();
    auto b = makeControl();
    auto c = makeControl();
    // All three pairs are compared, because a differing from b and b from c would still allow a to
    // equal c.
    EXPECT_NE(a->getStorageIndex(), b->getStorageIndex());
    EXPECT_NE(b->getStorageIndex(), c->getStorageIndex());
    EXPECT_NE(a->getStorageIndex(), c->getStorageIndex());
}

TEST(Control, CommandsRunInOrderOnceEach) {
    Log log;
    auto control = makeControl();
    control->ExecuteCommandBeforeCompile(std::make_unique<Pre>(log, "pre1"));
    control->ExecuteCommandAfterCompile(std::make_unique<Post>(log, "post1"));
    control->ExecuteCommandBeforeCompile(std::make_unique<Pre>(log, "pre2"));
    // Queued ahead of post2, so the log can show that the chained command goes behind those
    // already waiting.
    control->ExecuteCommandAfterCompile(std::make_unique<Chaining>(log));
    control->ExecuteCommandAfterCompile(std::make_unique<Post>(log, "post2"));
    EXPECT_TRUE(log.lines.empty()) << "nothing runs while queued";
    control->ExecutePreCommands();
    // Each command is destroyed before the next one starts, and the post-compile queue stays
    // untouched.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"pre1", "~pre1", "pre2", "~pre2"}));
    log.lines.clear();
    control->ExecutePostCommands();
    // A command handed over while the queue runs waits its turn.
    EXPECT_EQ(log.lines,
              (std::vector<std::string>{"post1", "~post1", "chaining", "post2", "~post2", "chained", "~chained"}));
    log.lines.clear();
    control->ExecutePostCommands();
    EXPECT_TRUE(log.lines.empty()) << "each runs once";
}

TEST(Control, LateCommandsRunAtOnce) {
    Log log;
    auto control = makeControl();
    // Running the empty queues still marks both phases as passed, so later commands run and are
    // destroyed within the call that hands them over.
    control->ExecutePreCommands();
    control->ExecutePostCommands();
    control->ExecuteCommandAfterCompile(std::make_unique<Post>(log, "late post"));
    control->ExecuteCommandBeforeCompile(std::make_unique<Pre>(log, "late pre"));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"late post", "~late post", "late pre", "~late pre"}));
}

TEST(Control, PendingCommandsDieUnrunWithTheControl) {
    Log log;
    {
        auto control = makeControl();
        control->ExecuteCommandBeforeCompile(std::make_unique<Pre>(log, "pre"));
        control->ExecuteCommandAfterCompile(std::make_unique<Post>(log, "post"));
    }
    // The post-compile command goes first although it was handed over second.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"~post", "~pre"}));
}

TEST(Control, AFailingCommandLeavesTheRestQueued) {
    Log log;
    auto control = makeControl();
    control->ExecuteCommandAfterCompile(std::make_unique<Post>(log, "fails"));
    control->ExecuteCommandAfterCompile(std::make_unique<Post>(log, "next"));
    EXPECT_THROW(control->ExecutePostCommands(), std::runtime_error);
    // The failing command is already destroyed when its exception arrives here, and "next" has not
    // run.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"fails", "~fails"}));
    log.lines.clear();
    control.reset();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"~next"}));
}

TEST(Control, DelaysOnePerBlockInFirstReportOrder) {
    auto control = makeControl();
    EXPECT_EQ(control->CountDelaysIncremented(), 0);
    control->DelayIncrementedBy("top/a", 2);
    control->DelayIncrementedBy("top/b", 5);
    // A second report replaces the first: top/a ends at 3, not 2 + 3 = 5, and keeps its place
    // ahead of top/b.
    control->DelayIncrementedBy("top/a", 3);
    ASSERT_EQ(control->CountDelaysIncremented(), 2);
    const std::pair<std::string, int> expected[] = {{"top/a", 3}, {"top/b", 5}};
    for (int i = 0; i < 2; ++i) {
        std::string path;
        int delay = 0;
        ASSERT_TRUE(control->GetDelayIncrement(i, path, delay));
        EXPECT_EQ(path, expected[i].first);
        EXPECT_EQ(delay, expected[i].second);
    }
    // Sentinel values show that a refused index, here the count itself or a negative one, leaves
    // both output arguments unchanged.
    std::string path = "kept";
    int delay = 99;
    EXPECT_FALSE(control->GetDelayIncrement(2, path, delay));
    EXPECT_FALSE(control->GetDelayIncrement(-1, path, delay));
    EXPECT_EQ(path, "kept");
    EXPECT_EQ(delay, 99);
}

TEST(Control, OwnsItsTree) {
    auto control = makeControl();
    // The control takes ownership of the tree, while the block gets a plain pointer back to the
    // control, through which it finds the model options.
    control->setTopBlock(std::make_unique<TSubSystemBlock>("top", control.get(), "top", nullptr));
    ASSERT_NE(control->getTopBlock(), nullptr);
    EXPECT_EQ(control->getTopBlock()->FindModelOptions(), control->getOwnModelOptions());
}

}  // namespace
