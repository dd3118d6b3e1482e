// The control block run by the harness on small models.
#include "helmgate_fixture.h"

#include <helmgate/cache.h>

#include <unitcore/messages.h>

#include <testsupport/filesize.h>
#include <testsupport/hdl.h>
#include <testsupport/interrupt.h>
#include <testsupport/process.h>
#include <testsupport/tempdir.h>

#include <fsdk/context.h>
#include <fsdk/design.h>
#include <fsdk/xmlservices.h>

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

namespace {

// The bundled example (a device subsystem with a sample delay on a
// fixed-point input and a single-precision adder between general-purpose
// input and output blocks, and a register field of the bus), with the hardware-generation switch and RTL directory
// given.
std::string filterModel(const std::string& rtl, const std::string& generate = "on") {
    std::string text = testsupport::readFile(HELMGATE_EXAMPLE);
    const std::string dialog = "Parameters={'on','rtl',";
    const std::size_t at = text.find(dialog);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.replace(at, dialog.size(), "Parameters={'" + generate + "','" + rtl + "',");
    return text;
}

namespace fs = std::filesystem;

// A message as the unit library's table words it.
std::string message(const char* key, const FENBAException::Params& params = {}) {
    return FENBAException(key, params).getMessage();
}

bool exists(const std::string& path) { return fs::exists(path); }

TEST_F(ControlBlockTest, ExampleModelGeneratesTheSystem) {
    auto m = build(filterModel(mDir.path()));
    m->run();
    const std::string dut = mDir.file("_top_DUT_/");
    for (const char* file : {"top_DUT.vhd", "top_DUT_tb.vhd", "fenba_cells.vhd", "top_DUT_report.txt"})
        EXPECT_TRUE(exists(dut + file)) << file;
    for (const char* file : {"top_simulink.xml", "top_mmap.h", "top.atbout", "top_Control.dot", "top_Control_msim.tcl",
                             "top_Control_metadata.xml"})
        EXPECT_TRUE(exists(mDir.file(file))) << file;
    EXPECT_FALSE(exists(mDir.file("top_simulink.fail")));
    // No delay was lengthened: the workspace gets no list of them.
    EXPECT_EQ(host.base().get("augmentedSampleDelays"), nullptr);

    // The design cache is well-formed XML and reads back as the design it is.
    EXPECT_EQ(testsupport::runProgram({XMLLINT_EXECUTABLE, "--noout", mDir.file("top_simulink.xml")}), 0);
    {
        fsdk::ContextMgr context;
        fsdk::Design design(context.context());
        fsdk::XMLServices xml;
        std::ifstream in(mDir.file("top_simulink.xml"));
        ASSERT_TRUE(xml.fromXML(in, design, fsdk::XMLServices::silentErrorFunc));
        std::ostringstream again;
        xml.toXML(again, design);
        EXPECT_EQ(again.str(), testsupport::readFile(mDir.file("top_simulink.xml")));
        fsdk::Design twice(context.context());
        std::istringstream copy(again.str());
        ASSERT_TRUE(xml.fromXML(copy, twice, fsdk::XMLServices::silentErrorFunc));
        EXPECT_TRUE(nodesEqual(design, twice));
        EXPECT_NE(again.str().find("\"Fennick 15.0 b145 \""), std::string::npos);
        // An absolute RTL directory is kept as it is.
        EXPECT_NE(again.str().find("<param name=\"generateAbsoluteOutputPath\">\"" + mDir.path() + "\"</param>"),
                  std::string::npos);
    }

    // The memory map names the register and compiles as C.
    const std::string header = testsupport::readFile(mDir.file("top_mmap.h"));
    EXPECT_NE(header.find("GAIN_BASE_ADDR 0x10"), std::string::npos) << header;
    EXPECT_EQ(testsupport::runProgram({"cc", "-fsyntax-only", "-x", "c", mDir.file("top_mmap.h")}), 0);

    // Each line of the test-bench output list: a flag, a colon, a record file.
    std::istringstream list(testsupport::readFile(mDir.file("top.atbout")));
    int lines = 0;
    for (std::string line; std::getline(list, line); ++lines) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(line, parts, std::regex("([01]):(.+)"))) << line;
        EXPECT_TRUE(exists(parts[2].str())) << line;
    }
    EXPECT_EQ(lines, 2);

    // The tree as a graph graphviz reads; the file list as Tcl that names
    // each HDL file of the system once; the metadata as XML.
    EXPECT_EQ(testsupport::runProgram({"dot", "-Tcanon", "-o", mDir.file("canon.dot"), mDir.file("top_Control.dot")}),
              0);
    testsupport::writeFile(mDir.file("list.tcl"), "proc vcom {args} {puts [lindex $args end]}\nsource " +
                                                      mDir.file("top_Control_msim.tcl") + "\n");
    const testsupport::CommandResult tcl = testsupport::runIn(mDir.path(), "tclsh list.tcl");
    ASSERT_EQ(tcl.status, 0) << tcl.output;
    EXPECT_EQ(tcl.output, dut + "fenba_cells.vhd\n" + dut + "top_DUT.vhd\n" + dut + "top_DUT_tb.vhd\n");
    EXPECT_EQ(testsupport::runProgram({XMLLINT_EXECUTABLE, "--noout", mDir.file("top_Control_metadata.xml")}), 0);
    EXPECT_NE(testsupport::readFile(mDir.file("top_Control_metadata.xml")).find("<window name=\"gain\" base=\"0x10\""),
              std::string::npos);

    // The generated test bench runs clean, and checks the cycles the
    // boundary blocks recorded, not an empty run.
    const BenchRun bench = runTestBench(dut, "top_DUT");
    EXPECT_EQ(bench.status, 0) << bench.output;
    EXPECT_EQ(bench.mismatches, 0) << bench.output;
    EXPECT_GT(bench.cycles, 0) << bench.output;
}

TEST_F(ControlBlockTest, TheReadmeCommandGeneratesIntoTheWorkingDirectory) {
    testsupport::TempDir here(true);
    const testsupport::CommandResult run =
        testsupport::runIn(here.path(), std::string("'") + SLRUN + "' '" + HELMGATE_EXAMPLE + "' '" + SFUNCTION_DIR +
                                            "' '" + PRIMSIM_DIR + "' '" + STUB_DIR + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* file :
         {"rtl/_top_DUT_/top_DUT.vhd", "rtl/_top_DUT_/_top_DUT__hw.tcl", "rtl/top_mmap.h", "rtl/top.atbout"})
        EXPECT_TRUE(exists(here.file(file))) << file;
    // Every file goes below the RTL directory, and the report lists them
    // there.
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(here.path())) top.push_back(entry.path().filename().string());
    EXPECT_EQ(top, std::vector<std::string>{"rtl"});
    const std::string report = testsupport::readFile(here.file("rtl/_top_DUT_/top_DUT_report.txt"));
    EXPECT_NE(report.find("  rtl/_top_DUT_/_top_DUT__hw.tcl (other)\n"), std::string::npos) << report;
    // A relative RTL directory is taken below the working directory.
    const std::string absolute = fs::canonical(here.path()).string() + "/rtl";
    EXPECT_NE(testsupport::readFile(here.file("rtl/top_simulink.xml")).find("\"" + absolute + "\""), std::string::npos);
}

// Every entry below a folder: a file's text, a link's target after "-> ",
// "" for a folder.
std::map<std::string, std::string> entries(const std::string& folder) {
    std::map<std::string, std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        found[name] = entry.is_symlink()     ? "-> " + fs::read_symlink(entry.path()).string()
                      : entry.is_directory() ? ""
                                             : testsupport::readFile(entry.path().string());
    }
    return found;
}

// slrun on the bundled example, and words as a shell command.
const std::vector<std::string> kExampleRun = {SLRUN, HELMGATE_EXAMPLE, SFUNCTION_DIR, PRIMSIM_DIR, STUB_DIR};

std::string shellCommand(const std::vector<std::string>& words) {
    std::string command;
    for (const std::string& word : words) command += "'" + word + "' ";
    return command;
}

// A run killed where no handler runs (SIGKILL, the out-of-memory kill)
// leaves its new files beside their places. A run beside a living one
// (stopped as it closes one of its files) leaves that one's alone, and the
// next run after the kill removes them: the RTL directory holds what a good
// run writes, and nothing hidden.
TEST_F(ControlBlockTest, AKilledRunsFilesGoWithTheNextRunAndALivingRunsStay) {
    const std::string command = shellCommand(kExampleRun);
    testsupport::TempDir here;
    ASSERT_EQ(testsupport::runIn(here.path(), command).status, 0);
    const std::string rtl = here.file("rtl");
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& [name, text] : entries(rtl)) found.push_back(name);
        return found;
    };
    const std::vector<std::string> good = names();
    // The new files below the RTL directory.
    const auto pending = [&] {
        std::vector<std::string> found;
        for (const std::string& name : names())
            if (fs::path(name).extension() == ".fenba-tmp") found.push_back(name);
        return found;
    };
    testsupport::StartedProgram stopped(kExampleRun, here.path(), here.file("stopped.out"), here.file("stopped.err"),
                                        {"top_Control.dot", SIGSTOP});
    ASSERT_TRUE(stopped.waitUntil([&] { return testsupport::holdsEntry(rtl, ".top_Control.dot."); }, 60));
    const std::vector<std::string> living = pending();
    ASSERT_FALSE(living.empty());
    const testsupport::CommandResult beside = testsupport::runIn(here.path(), command);
    EXPECT_EQ(beside.status, 0) << beside.output;
    for (const std::string& name : living) EXPECT_TRUE(fs::exists(rtl + "/" + name)) << name;
    stopped.signal(SIGKILL);
    const int status = stopped.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const std::vector<std::string> left = pending();
    for (const std::string& name : living) EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << name;
    const testsupport::CommandResult next = testsupport::runIn(here.path(), command);
    EXPECT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(names(), good);
}

// The records a test bench replays are those of the last good run: a re-run
// interrupted as it closes a record or the output list, or one that fails
// (the memory map on a full device), leaves every file of the good run as
// it was, and the test bench replays the same cycles; a first run that
// fails leaves no record and nothing hidden.
TEST_F(ControlBlockTest, TheLastGoodRunsRecordsSurviveAFailedOrInterruptedRun) {
    const std::vector<std::string>& slrun = kExampleRun;
    const std::string command = shellCommand(slrun);
    testsupport::TempDir here;
    ASSERT_EQ(testsupport::runIn(here.path(), command).status, 0);
    const std::string rtl = here.file("rtl");
    const BenchRun good = runTestBench(rtl + "/_top_DUT_", "top_DUT");
    ASSERT_EQ(good.status, 0) << good.output;
    ASSERT_GT(good.cycles, 0) << good.output;
    const std::map<std::string, std::string> before = entries(rtl);

    // A hang-up and a crash clean up as an interrupt does.
    const testsupport::SignalAtClose interrupts[] = {
        {"_top_DUT__input.stm", SIGINT}, {"_top_DUT__output.stm", SIGTERM}, {"top.atbout", SIGINT},
        {"_top_DUT__input.stm", SIGHUP}, {"_top_DUT__output.stm", SIGSEGV}, {"top.atbout", SIGABRT}};
    for (const testsupport::SignalAtClose& at : interrupts) {
        testsupport::StartedProgram run(slrun, here.path(), here.file("run.out"), here.file("run.err"), at);
        const int status = run.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == at.signal)
            << at.nameHolds << ": " << status << " " << testsupport::readFile(here.file("run.err"));
        EXPECT_EQ(entries(rtl), before) << at.nameHolds;
    }
    // A closed pipe is a failed write, not the end of the process by SIGPIPE.
    int piped = 0;
    {
        const testsupport::ClosedPipeOutput closed;
        testsupport::StartedProgram run({SLRUN, "--help"}, here.path(), "", here.file("run.err"));
        piped = run.wait();
    }
    EXPECT_TRUE(WIFEXITED(piped) && WEXITSTATUS(piped) == 1) << piped;
    EXPECT_EQ(testsupport::readFile(here.file("run.err")), "slrun: cannot write the standard output: Broken pipe\n");

    fs::remove(rtl + "/top_mmap.h");
    fs::create_symlink("/dev/full", rtl + "/top_mmap.h");
    const testsupport::CommandResult failed = testsupport::runIn(here.path(), command);
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.output.find(
                  "slrun: top/Control: " +
                  message("FILE_NOT_WRITTEN", {{"file", "rtl/top_mmap.h"}, {"reason", "No space left on device"}})),
              std::string::npos)
        << failed.output;
    std::map<std::string, std::string> expected = before;
    expected["top_mmap.h"] = "-> /dev/full";
    // A failed run moves the design cache aside.
    expected["top_simulink.fail"] = expected["top_simulink.xml"];
    expected.erase("top_simulink.xml");
    EXPECT_EQ(entries(rtl), expected);
    const BenchRun again = runTestBench(rtl + "/_top_DUT_", "top_DUT");
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(again.cycles, good.cycles) << again.output;
    EXPECT_EQ(again.mismatches, 0) << again.output;

    testsupport::TempDir first;
    fs::create_directory(first.file("rtl"));
    fs::create_symlink("/dev/full", first.file("rtl/top_mmap.h"));
    EXPECT_EQ(testsupport::runIn(first.path(), command).status, 1);
    for (const auto& [name, text] : entries(first.file("rtl"))) {
        EXPECT_EQ(name.find(".stm"), std::string::npos) << name;
        EXPECT_NE(fs::path(name).filename().string().front(), '.') << name;
    }
}

// An RTL directory that cannot be made ends the run with its name and the
// reason, and nothing is generated.
TEST_F(ControlBlockTest, TheReadmeCommandNamesAnRtlDirectoryItCannotMake) {
    testsupport::TempDir here(true);
    testsupport::writeFile(here.file("rtl"), "");
    const testsupport::CommandResult run =
        testsupport::runIn(here.path(), std::string("'") + SLRUN + "' '" + HELMGATE_EXAMPLE + "' '" + SFUNCTION_DIR +
                                            "' '" + PRIMSIM_DIR + "' '" + STUB_DIR + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("slrun: top/Control: Norvane Fennick Advanced cannot create RTL directory 'rtl': Not a "
                              "directory.\n"),
              std::string::npos)
        << run.output;
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(here.path())) top.push_back(entry.path().filename().string());
    EXPECT_EQ(top, std::vector<std::string>{"rtl"});
}

// A model or an S-function folder of the wrong kind is named, and the run
// ends before it writes anything.
TEST_F(ControlBlockTest, TheReadmeCommandNamesAPathOfTheWrongKind) {
    testsupport::TempDir here(true);
    fs::create_directory(here.file("model"));
    testsupport::writeFile(here.file("file"), "");
    const std::string quoted = std::string("'") + SLRUN + "' ";
    const std::string folders = std::string("'") + SFUNCTION_DIR + "' '" + PRIMSIM_DIR + "' '" + STUB_DIR + "'";
    const std::pair<std::string, std::string> rows[] = {
        {"model " + folders, "slrun: 'model' is a folder, not a model file\n"},
        {std::string("'") + HELMGATE_EXAMPLE + "' nosuch " + folders,
         "slrun: the S-function folder 'nosuch' does not exist\n"},
        {std::string("'") + HELMGATE_EXAMPLE + "' " + folders + " file",
         "slrun: the S-function folder 'file' is not a folder\n"},
    };
    for (const auto& [arguments, message] : rows) {
        const testsupport::CommandResult run = testsupport::runIn(here.path(), quoted + arguments);
        EXPECT_EQ(run.status, 1) << arguments;
        EXPECT_EQ(run.output, message) << arguments;
        EXPECT_FALSE(fs::exists(here.file("rtl"))) << arguments;
    }
}

// The example's report against Yosys's mapping of the subsystem's VHDL:
// LUTs and flip-flops within a factor of 1.5, a DSP block for each
// multiplier; and an entity that reads and drives every port it has.
TEST_F(ControlBlockTest, TheExampleReportIsNearItsMapping) {
    if (std::string(YOSYS_EXECUTABLE).empty()) GTEST_SKIP() << "no yosys";
    testsupport::TempDir here;
    const testsupport::CommandResult run =
        testsupport::runIn(here.path(), std::string("'") + SLRUN + "' '" + HELMGATE_EXAMPLE + "' '" + SFUNCTION_DIR +
                                            "' '" + PRIMSIM_DIR + "' '" + STUB_DIR + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(testsupport::idlePorts(testsupport::readFile(here.file("rtl/_top_DUT_/top_DUT.vhd"))),
              std::vector<std::string>());
    EXPECT_EQ("", testsupport::reportAgainstMapping(GHDL_EXECUTABLE, YOSYS_EXECUTABLE, here.file("rtl/_top_DUT_"),
                                                    "top_DUT", 1.5));
}

TEST_F(ControlBlockTest, TheModelsOutliveEveryBlockInAnyTerminateOrder) {
    // The primitives look up the control object and their models until they
    // terminate, before or after the control block does.
    for (slhost::TerminateOrder order :
         {slhost::TerminateOrder::Sorted, slhost::TerminateOrder::ReverseSorted, slhost::TerminateOrder::Model}) {
        slhost::Options options;
        options.terminateOrder = order;
        auto m = build(filterModel(mDir.path()), options);
        EXPECT_EQ(errorOf([&] { m->run(); }), "");
        EXPECT_EQ(m->simStruct("top/Control") ? ssGetUserData(ssGetRootSS(m->simStruct("top/Control"))) : nullptr,
                  nullptr);
    }
}

TEST_F(ControlBlockTest, WithoutHardwareGenerationNothingIsGenerated) {
    auto m = build(filterModel(mDir.path(), "off"));
    m->run();
    EXPECT_FALSE(exists(mDir.file("top_simulink.xml")));
    EXPECT_FALSE(exists(mDir.file("_top_DUT_/top_DUT.vhd")));
    EXPECT_FALSE(exists(mDir.file("top.atbout")));
    EXPECT_FALSE(exists(mDir.file("top_mmap.h")));
    // The memory map is still checked and the metadata written.
    EXPECT_TRUE(exists(mDir.file("top_Control_metadata.xml")));
}

TEST_F(ControlBlockTest, DumpXMLAndExitKeepsTheCacheAndStops) {
    features({{"DumpXMLAndExit", true}});
    auto m = build(filterModel(mDir.path()));
    EXPECT_NE(errorOf([&] { m->run(); }).find("Simulation aborted to just dump XML"), std::string::npos);
    EXPECT_TRUE(exists(mDir.file("top_simulink.xml")));
    EXPECT_FALSE(exists(mDir.file("_top_DUT_/top_DUT.vhd")));

    // A front end that moves the run's files in only when the run succeeds
    // keeps the dump all the same, and no folder but the dump's.
    testsupport::TempDir here;
    std::string text = testsupport::readFile(HELMGATE_EXAMPLE);
    text.insert(text.find('\n', text.find("\nmodel ") + 1) + 1, "base FENBA_Features = struct('DumpXMLAndExit',1)\n");
    testsupport::writeFile(here.file("dump.mdl"), text);
    const testsupport::CommandResult run =
        testsupport::runIn(here.path(), std::string("'") + SLRUN + "' dump.mdl '" + SFUNCTION_DIR + "' '" +
                                            PRIMSIM_DIR + "' '" + STUB_DIR + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("Simulation aborted to just dump XML"), std::string::npos) << run.output;
    const std::map<std::string, std::string> left = entries(here.file("rtl"));
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->first, "top_simulink.xml");
}

TEST_F(ControlBlockTest, AFailedRunMovesTheCacheAside) {
    // The IP block has no model builder: the run fails after the design
    // cache was written, and an older failure copy is replaced. The
    // progress bar is closed as often as it was opened, on either way out.
    int opened = 0, closed = 0;
    host.registerFunction("fenba.openProgressBar", [&](int, const mexhost::Args&) {
        ++opened;
        return mexhost::Results{};
    });
    host.registerFunction("fenba.closeProgressBar", [&](int, const mexhost::Args&) {
        ++closed;
        return mexhost::Results{};
    });
    build(filterModel(mDir.path()))->run();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(exists(mDir.file("top_simulink.xml")));
    testsupport::writeFile(mDir.file("top_simulink.fail"), "old");
    std::string text = filterModel(mDir.path());
    text += stub("top/DUT/Odd", "Mystery IP", 1, 1, "'sfix16_En15'", "") + "line top/DUT/In1:1 -> top/DUT/Odd:1\n";
    auto m = build(text);
    EXPECT_NE(errorOf([&] { m->run(); }).find("Failed to allocate memory for Mystery IP, unable to build"),
              std::string::npos);
    EXPECT_FALSE(exists(mDir.file("top_simulink.xml")));
    EXPECT_NE(testsupport::readFile(mDir.file("top_simulink.fail")).find("designGenerator"), std::string::npos);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(closed, 2);
}

// A design cache the run cannot write whole (a file-size limit below its
// size) ends the run naming it, and the earlier design, whole, is what the
// failed run moves aside; nothing is left beside it.
TEST_F(ControlBlockTest, ADesignCacheNotWrittenWholeLeavesTheEarlierOne) {
    build(filterModel(mDir.path()))->run();
    const std::string earlier = testsupport::readFile(mDir.file("top_simulink.xml"));
    auto m = build(filterModel(mDir.path()));
    std::string error;
    {
        const testsupport::FileSizeLimit limit(earlier.size() / 2);
        error = errorOf([&] { m->run(); });
    }
    EXPECT_EQ(error, "top/Control: " + message("FILE_NOT_WRITTEN", {{"file", mDir.file("top_simulink.xml")},
                                                                    {"reason", "File too large"}}));
    EXPECT_EQ(testsupport::readFile(mDir.file("top_simulink.fail")), earlier);
    EXPECT_FALSE(testsupport::holdsEntry(mDir.path(), ".top_simulink.xml."));
}

TEST_F(ControlBlockTest, ARunThatCannotWriteAFileEndsInAnErrorNamingIt) {
    // Something in the way of a file the run must write: a file where a
    // folder goes, a folder where a file goes, or a link to a full device
    // where a file goes, which takes the file's open but not its text.
    // Without automatic test benches the boundary blocks open their record
    // files as the simulation starts; the records are written as it runs
    // and close, the generated models' files, as the control block ends
    // the run.
    enum Blocker { File, Folder, FullDevice };
    struct Case {
        const char* what;
        const char* blocker;  // below the RTL directory
        Blocker kind;
        bool automatic;
        const char* file;  // the file the error names, and the block that says it
        const char* reason;
        const char* block;
    };
    const char* const kFull = "No space left on device";
    const Case cases[] = {
        {"the model's folder a file", "_top_DUT_", File, true, "_top_DUT_/_top_DUT__hw.tcl", "Not a directory",
         "top/Control"},
        {"the design cache a folder", "top_simulink.xml", Folder, true, "top_simulink.xml", "Is a directory",
         "top/Control"},
        {"the memory map a folder", "top_mmap.h", Folder, true, "top_mmap.h", "Is a directory", "top/Control"},
        {"the test-bench output list a folder", "top.atbout", Folder, true, "top.atbout", "Is a directory",
         "top/Control"},
        {"a record file a folder", "_top_DUT_/_top_DUT__input.stm", Folder, true, "_top_DUT_/_top_DUT__input.stm",
         "Is a directory", "top/Control"},
        {"a record file of a block a folder", "_top_DUT_/_top_DUT__input.stm", Folder, false,
         "_top_DUT_/_top_DUT__input.stm", "Is a directory", "top/DUT/GPIn"},
        {"the entity full", "_top_DUT_/top_DUT.vhd", FullDevice, true, "_top_DUT_/top_DUT.vhd", kFull, "top/Control"},
        {"the cells full", "_top_DUT_/fenba_cells.vhd", FullDevice, true, "_top_DUT_/fenba_cells.vhd", kFull,
         "top/Control"},
        {"the test bench full", "_top_DUT_/top_DUT_tb.vhd", FullDevice, true, "_top_DUT_/top_DUT_tb.vhd", kFull,
         "top/Control"},
        {"the model's report full", "_top_DUT_/top_DUT_report.txt", FullDevice, true, "_top_DUT_/top_DUT_report.txt",
         kFull, "top/Control"},
        {"the component description full", "_top_DUT_/_top_DUT__hw.tcl", FullDevice, true, "_top_DUT_/_top_DUT__hw.tcl",
         kFull, "top/Control"},
        {"the system's report full", "top_report.txt", FullDevice, true, "top_report.txt", kFull, "top/Control"},
        {"the design cache full", "top_simulink.xml", FullDevice, true, "top_simulink.xml", kFull, "top/Control"},
        {"the memory map full", "top_mmap.h", FullDevice, true, "top_mmap.h", kFull, "top/Control"},
        {"the test-bench output list full", "top.atbout", FullDevice, true, "top.atbout", kFull, "top/Control"},
        {"the block graph full", "top_Control.dot", FullDevice, true, "top_Control.dot", kFull, "top/Control"},
        {"the simulator's file list full", "top_Control_msim.tcl", FullDevice, true, "top_Control_msim.tcl", kFull,
         "top/Control"},
        {"the metadata full", "top_Control_metadata.xml", FullDevice, true, "top_Control_metadata.xml", kFull,
         "top/Control"},
        {"an input record full", "_top_DUT_/_top_DUT__input.stm", FullDevice, true, "_top_DUT_/_top_DUT__input.stm",
         kFull, "top/Control"},
        {"an output record of a block full", "_top_DUT_/_top_DUT__output.stm", FullDevice, false,
         "_top_DUT_/_top_DUT__output.stm", kFull, "top/Control"},
    };
    for (const Case& c : cases) {
        for (const bool caching : {false, true}) {
            features({{"EnableCaching", caching}});
            testsupport::TempDir dir;
            const std::string blocker = dir.file(c.blocker);
            if (c.kind == Folder) fs::create_directories(blocker + "/kept");
            if (c.kind == File) testsupport::writeFile(blocker, "kept");
            if (c.kind == FullDevice) {
                fs::create_directories(fs::path(blocker).parent_path());
                fs::create_symlink("/dev/full", blocker);
            }
            std::string text = filterModel(dir.path());
            if (!c.automatic) {
                const std::string on = "Parameters={'on','" + dir.path() + "','VHDL','on',";
                text.replace(text.find(on), on.size(), "Parameters={'on','" + dir.path() + "','VHDL','off',");
            }
            auto m = build(text);
            EXPECT_EQ(errorOf([&] { m->run(); }),
                      std::string(c.block) + ": " +
                          message("FILE_NOT_WRITTEN", {{"file", dir.file(c.file)}, {"reason", c.reason}}))
                << c.what;
            // What was in the way is left as it was.
            const bool kept = c.kind == Folder ? fs::is_directory(blocker + "/kept")
                              : c.kind == File ? fs::is_regular_file(blocker)
                                               : fs::is_symlink(blocker);
            EXPECT_TRUE(kept) << c.what;
        }
    }
}

// The debugging log on a full device: the run goes on, and the log's loss is
// said as the run ends.
TEST_F(ControlBlockTest, ADebuggingLogNotWrittenWholeIsWarnedAbout) {
    const std::string log = mDir.file("debug.log");
    fs::create_symlink("/dev/full", log);
    const char* names[] = {"DebugMessages", "DebugMessagesFile"};
    mxArray* s = mxCreateStructMatrix(1, 1, 2, names);
    mxSetField(s, 0, "DebugMessages", mxCreateLogicalScalar(true));
    mxSetField(s, 0, "DebugMessagesFile", mxCreateString(log.c_str()));
    host.base().put("FENBA_Features", mexhost::ArrayPtr(s));
    auto m = build(filterModel(mDir.path()));
    EXPECT_EQ(errorOf([&] { m->run(); }), "");
    const std::string warning = message("FILE_NOT_WRITTEN", {{"file", log}, {"reason", "No space left on device"}});
    int told = 0;
    for (const std::string& shown : host.warnings()) told += shown.find(warning) != std::string::npos ? 1 : 0;
    EXPECT_EQ(told, 1) << host.transcript();
}

// Two device subsystems; the second one's delay length as given.
std::string twoFilters(const std::string& rtl, const std::string& secondDelay) {
    auto filter = [](const std::string& name, const std::string& delay) {
        const std::string p = "top/" + name;
        return "block " + p + " SubSystem\n" + ControlBlockTest::device(p) + "block " + p + "/In1 Inport Port='1'\n" +
               ControlBlockTest::prim(p + "/D", "SampleDelay", 1, 1, "4", "''", delay,
                                      "value='" + delay + "' flexible='off'") +
               "block " + p + "/Out1 Outport Port='1'\n" + "line " + p + "/In1:1 -> " + p + "/D:1\n" + "line " + p +
               "/D:1 -> " + p + "/Out1:1\n";
    };
    return "model top FixedStep=1 StopTime=4\n" + ControlBlockTest::signals() + ControlBlockTest::control("on", rtl) +
           "block top/A Stimulus OutType='sfix16_En15' Values=[0.5 0.25]\n" + filter("F1", "2") +
           filter("F2", secondDelay) +
           "block top/R1 Recorder\nblock top/R2 Recorder\n"
           "line top/A:1 -> top/F1:1\nline top/A:1 -> top/F2:1\nline top/F1:1 -> top/R1:1\nline top/F2:1 -> top/R2:1\n";
}

TEST_F(ControlBlockTest, TheCacheRegeneratesOnlyTheChangedSubsystem) {
    features({{"EnableCaching", true}, {"LogCaching", true}});
    auto runAndLog = [&](const std::string& delay) {
        const std::size_t from = host.transcript().size();
        build(twoFilters(mDir.path(), delay))->run();
        std::vector<std::string> verdicts;
        std::istringstream log(host.transcript().substr(from));
        for (std::string line; std::getline(log, line);)
            if (line.compare(0, 6, "FENBA:") == 0) verdicts.push_back(line);
        return verdicts;
    };
    const std::vector<std::string> first = runAndLog("2");
    EXPECT_NE(std::find(first.begin(), first.end(), "FENBA: Cannot read cache file, caching disabled."), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "FENBA: Generation enabled for 'top/F2' (caching disabled)"),
              first.end());

    const std::vector<std::string> same = runAndLog("2");
    for (const char* line : {"FENBA: Generation disabled for 'top/F1' (cache valid)",
                             "FENBA: Generation disabled for 'top/F2' (cache valid)"})
        EXPECT_NE(std::find(same.begin(), same.end(), line), same.end()) << line;

    const std::vector<std::string> changed = runAndLog("3");
    for (const char* line : {"FENBA: Generation disabled for 'top/F1' (cache valid)",
                             "FENBA: Generation enabled for 'top/F2' (does not match cache)"})
        EXPECT_NE(std::find(changed.begin(), changed.end(), line), changed.end()) << line;

    // A broken cache file is no cache.
    testsupport::writeFile(mDir.file("top_simulink.xml"), "<fennick><design version=\"1.2\"><model");
    const std::vector<std::string> broken = runAndLog("3");
    EXPECT_NE(std::find(broken.begin(), broken.end(), "FENBA: Cannot read cache file, caching disabled."),
              broken.end());
}

// A subsystem the cache finds unchanged is generated again when a file it
// left is gone or not what it wrote (deleted, cut short, edited in place),
// or when the cache holds no record of its files (one of an earlier
// version); the run after that keeps it again, and every file is the fresh
// run's.
TEST_F(ControlBlockTest, TheCacheRegeneratesASubsystemWhoseFilesAreNotWhatItWrote) {
    features({{"EnableCaching", true}, {"LogCaching", true}});
    auto verdictsOfARun = [&] {
        const std::size_t from = host.transcript().size();
        build(twoFilters(mDir.path(), "2"))->run();
        std::vector<std::string> verdicts;
        std::istringstream log(host.transcript().substr(from));
        for (std::string line; std::getline(log, line);)
            if (line.rfind("FENBA: Generation ", 0) == 0 && line.find("'top/F") != std::string::npos)
                verdicts.push_back(line);
        return verdicts;
    };
    const auto verdicts = [](const std::string& f1, const std::string& f2) {
        auto line = [](const std::string& path, const std::string& reason) {
            return "FENBA: Generation " + std::string(reason == "cache valid" ? "disabled" : "enabled") + " for '" +
                   path + "' (" + reason + ")";
        };
        return std::vector<std::string>{line("top/F1", f1), line("top/F2", f2)};
    };
    const std::string f1 = mDir.file("_top_F1_");
    verdictsOfARun();
    const std::map<std::string, std::string> fresh = entries(f1);
    for (const char* file : {"top_F1.vhd", "top_F1_tb.vhd", "fenba_cells.vhd"})
        ASSERT_FALSE(fresh.count(file) == 0 || fresh.at(file).empty()) << file;
    ASSERT_EQ(verdictsOfARun(), verdicts("cache valid", "cache valid"));

    const std::string record = mDir.file("top_simulink.files");
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string f1, f2;
    };
    const Case cases[] = {
        {"the entity deleted", [&] { fs::remove(f1 + "/top_F1.vhd"); }, "file missing", "cache valid"},
        {"the test bench cut short", [&] { fs::resize_file(f1 + "/top_F1_tb.vhd", 100); }, "file changed",
         "cache valid"},
        {"the cells edited in place",
         [&] {
             std::string text = testsupport::readFile(f1 + "/fenba_cells.vhd");
             text[0] = text[0] == '-' ? '+' : '-';
             testsupport::writeFile(f1 + "/fenba_cells.vhd", text);
         },
         "file changed", "cache valid"},
        {"no record of the files", [&] { fs::remove(record); }, "no record of its files", "no record of its files"},
        {"a record cut short", [&] { fs::resize_file(record, fs::file_size(record) - 1); }, "no record of its files",
         "no record of its files"},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(verdictsOfARun(), verdicts(c.f1, c.f2)) << c.what;
        EXPECT_EQ(entries(f1), fresh) << c.what;
        EXPECT_EQ(verdictsOfARun(), verdicts("cache valid", "cache valid")) << c.what;
    }
}

// The example with design caching on and its stop time as given, written
// to `path`; the command that runs it with slrun.
std::string cachedExample(const std::string& path, const std::string& stopTime) {
    std::string text = testsupport::readFile(HELMGATE_EXAMPLE);
    text.insert(text.find('\n', text.find("\nmodel top ") + 1) + 1,
                "base FENBA_Features = struct('EnableCaching',1,'LogCaching',1)\n");
    testsupport::writeFile(path, std::regex_replace(text, std::regex("\nmodel top (.*) StopTime=[0-9]+"),
                                                    "\nmodel top $1 StopTime=" + stopTime));
    return shellCommand({SLRUN, path, SFUNCTION_DIR, PRIMSIM_DIR, STUB_DIR});
}

const char kExampleKept[] = "FENBA: Generation disabled for 'top/DUT' (cache valid)";

// The example's bench from the sources the simulator script `msim` lists,
// in its order, in its model's folder below `here`, where it reads the
// records the test-bench output list `atbout` names: each holds the cycles
// the bench read.
ControlBlockTest::BenchRun runListedBench(const std::string& here, const std::string& msim, const std::string& atbout) {
    std::vector<std::string> sources;
    const std::regex vcom("vcom -2008 \"([^\"]+)\"\n");
    for (auto it = std::sregex_iterator(msim.begin(), msim.end(), vcom); it != std::sregex_iterator(); ++it)
        sources.push_back(here + "/" + (*it)[1].str());
    EXPECT_EQ(sources.size(), 3u) << msim;
    if (sources.empty()) return {};
    const fs::path bench = sources.back();
    EXPECT_EQ(bench.filename().string(), "top_DUT_tb.vhd") << msim;
    const ControlBlockTest::BenchRun run =
        ControlBlockTest::runTestBench(bench.parent_path().string(), sources, "top_DUT");
    std::istringstream listed(atbout);
    for (std::string line; std::getline(listed, line);) {
        const fs::path record = here + "/" + line.substr(2);
        EXPECT_EQ(record.parent_path(), bench.parent_path()) << line;
        EXPECT_EQ(static_cast<int>(ControlBlockTest::records(record.string()).size()), run.cycles) << line;
    }
    return run;
}

// A run that keeps the example's subsystem writes every file as the run
// that generated it did: the test-bench output list, the simulator script,
// the report and the record of the files name the kept subsystem's files
// (only the metadata tells that its generation was off), the run after it
// keeps the subsystem again, and the bench the lists name reads every
// record they list with no mismatch.
TEST_F(ControlBlockTest, ACachedRunWritesTheListsOfTheRunThatGeneratedTheKeptFiles) {
    testsupport::TempDir here;
    const std::string command = cachedExample(here.file("cached.mdl"), "8");
    const std::string rtl = here.file("rtl");

    const testsupport::CommandResult generating = testsupport::runIn(here.path(), command);
    ASSERT_EQ(generating.status, 0) << generating.output;
    ASSERT_EQ(generating.output.find(kExampleKept), std::string::npos) << generating.output;
    std::map<std::string, std::string> expected = entries(rtl);
    const std::string atbout = expected["top.atbout"], msim = expected["top_Control_msim.tcl"];
    ASSERT_EQ(atbout, "0:rtl/_top_DUT_/_top_DUT__input.stm\n1:rtl/_top_DUT_/_top_DUT__output.stm\n");
    ASSERT_NE(expected["top_report.txt"].find("System:\n  \"top/DUT\" in rtl/_top_DUT_, latency "), std::string::npos)
        << expected["top_report.txt"];
    // The metadata gives the subsystem's generation level of the run: 0,
    // its files kept.
    std::string& metadata = expected["top_Control_metadata.xml"];
    const std::string subsystem =
        "path=\"top/DUT\" model=\"&quot;top/DUT&quot;\" style=\"0\" generated=\"true\" generation=";
    const std::size_t level = metadata.find(subsystem + "\"4\"");
    ASSERT_NE(level, std::string::npos) << metadata;
    metadata.replace(level + subsystem.size(), 3, "\"0\"");
    for (int run = 2; run <= 3; ++run) {
        const testsupport::CommandResult cached = testsupport::runIn(here.path(), command);
        ASSERT_EQ(cached.status, 0) << cached.output;
        EXPECT_NE(cached.output.find(kExampleKept), std::string::npos) << run << ": " << cached.output;
        const std::map<std::string, std::string> written = entries(rtl);
        for (const auto& [name, content] : expected)
            EXPECT_EQ(written.count(name) ? written.at(name) : "(none)", content) << run << ": " << name;
        EXPECT_EQ(written.size(), expected.size()) << run;
    }

    const BenchRun run = runListedBench(here.path(), msim, atbout);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.mismatches, 0) << run.output;
}

// The cache compares designs, not runs: a run of another stop time keeps
// the unchanged subsystem, and its records hold the cycles of this run.
// The kept bench reads them: it expects as many cycles as the run recorded
// (a fixed step of 1 from 0 to the stop time, both ends included) and
// passes, and the next run of the same stop time keeps the subsystem again.
TEST_F(ControlBlockTest, ABenchKeptByARunOfAnotherStopTimeReadsThatRunsRecords) {
    testsupport::TempDir here;
    const struct Run {
        const char* stopTime;
        bool kept;
    } runs[] = {{"8", false}, {"12", true}, {"12", true}, {"5", true}};
    for (const Run& r : runs) {
        const std::string command = cachedExample(here.file("cached.mdl"), r.stopTime);
        const testsupport::CommandResult slrun = testsupport::runIn(here.path(), command);
        ASSERT_EQ(slrun.status, 0) << r.stopTime << ": " << slrun.output;
        EXPECT_EQ(slrun.output.find(kExampleKept) != std::string::npos, r.kept) << r.stopTime << ": " << slrun.output;
        const BenchRun run = runListedBench(here.path(), testsupport::readFile(here.file("rtl/top_Control_msim.tcl")),
                                            testsupport::readFile(here.file("rtl/top.atbout")));
        EXPECT_EQ(run.status, 0) << r.stopTime << ": " << run.output;
        EXPECT_EQ(run.mismatches, 0) << r.stopTime << ": " << run.output;
        EXPECT_EQ(run.cycles, std::stoi(r.stopTime) + 1) << r.stopTime << ": " << run.output;
    }
}

// The design cache moves in with the files it vouches for, in the same set:
// a cached first run interrupted at any moment leaves nothing, not even the
// RTL directory, and a changed re-run interrupted leaves the earlier
// design's cache with the earlier design's files. Either way the run after
// it generates the VHDL a fresh run does.
TEST_F(ControlBlockTest, AnInterruptedCachedRunLeavesNoCacheOfFilesNotMovedIn) {
    testsupport::TempDir models;
    // The two filters with F2's delay as given, caching on, into "rtl".
    auto model = [&](const std::string& delay) {
        std::string text = twoFilters("rtl", delay);
        text.insert(text.find('\n') + 1, "base FENBA_Features = struct('EnableCaching',1,'LogCaching',1)\n");
        const std::string path = models.file("delay" + delay + ".mdl");
        testsupport::writeFile(path, text);
        return std::vector<std::string>{SLRUN, path, SFUNCTION_DIR, PRIMSIM_DIR, STUB_DIR};
    };
    const std::vector<std::string> a = model("2"), b = model("3");
    auto complete = [](const std::vector<std::string>& slrun, const std::string& dir) {
        std::string command;
        for (const std::string& word : slrun) command += "'" + word + "' ";
        const testsupport::CommandResult run = testsupport::runIn(dir, command);
        EXPECT_EQ(run.status, 0) << run.output;
        return run.output;
    };
    // The VHDL below the RTL directory.
    auto vhdl = [](const std::string& dir) {
        std::map<std::string, std::string> found;
        for (const auto& [name, text] : entries(dir + "/rtl"))
            if (fs::path(name).extension() == ".vhd") found[name] = text;
        return found;
    };
    auto interrupted = [](const std::vector<std::string>& slrun, const std::string& dir,
                          const testsupport::SignalAtClose& at) {
        testsupport::StartedProgram run(slrun, dir, dir + "/../run.out", dir + "/../run.err", at);
        const int status = run.wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == at.signal) << at.nameHolds << ": " << status;
    };
    testsupport::TempDir freshA, freshB;
    complete(a, freshA.path());
    complete(b, freshB.path());
    ASSERT_NE(vhdl(freshA.path()), vhdl(freshB.path()));

    // From the cache's own write through generation and simulation to the
    // last file.
    const testsupport::SignalAtClose moments[] = {{"top_simulink.xml", SIGTERM},
                                                  {"top_F2.vhd", SIGTERM},
                                                  {"_top_F2__output.stm", SIGINT},
                                                  {"top.atbout", SIGTERM}};
    for (const testsupport::SignalAtClose& at : moments) {
        testsupport::TempDir work;
        const std::string first = work.file("first");
        fs::create_directory(first);
        interrupted(a, first, at);
        EXPECT_TRUE(fs::is_empty(first)) << at.nameHolds;
        complete(a, first);
        EXPECT_EQ(vhdl(first), vhdl(freshA.path())) << at.nameHolds;

        const std::string changed = work.file("changed");
        fs::create_directory(changed);
        complete(a, changed);
        interrupted(b, changed, at);
        EXPECT_EQ(vhdl(changed), vhdl(freshA.path())) << at.nameHolds;
        // The cache of the good run holds: F1 is not generated again.
        const std::string log = complete(b, changed);
        EXPECT_NE(log.find("FENBA: Generation disabled for 'top/F1' (cache valid)"), std::string::npos) << log;
        EXPECT_EQ(vhdl(changed), vhdl(freshB.path())) << at.nameHolds;
    }
}

// A model that holds the basics, with `extra` block lines and the Signals
// and control lines as given.
std::string minimal(const std::string& extra, const std::string& signalsLine, const std::string& controlLine) {
    return "model top FixedStep=1 StopTime=2\n" + signalsLine + controlLine + "block top/DUT SubSystem\n" +
           ControlBlockTest::device("top/DUT") + extra;
}

// A constant signal of one element per value, of the given type.
std::string constant(const std::string& path, const std::string& value, const std::string& type = "sfix16_En15") {
    return "block " + path + " Constant OutType='" + type + "' Value=" + value + "\n";
}

TEST_F(ControlBlockTest, EachFactoryRefusesItsBadBlock) {
    const std::string rtl = mDir.path();
    const std::string okSignals = signals(), okControl = control("on", rtl);
    std::string numericRtl = okControl;
    numericRtl.replace(numericRtl.find("'" + rtl + "'"), rtl.size() + 2, "42");
    std::string numericAddress = control("on", rtl, "on", "24");
    numericAddress.replace(numericAddress.find("'24'"), 4, "24");
    testsupport::writeFile(mDir.file("plain"), "");
    const std::string belowFile = mDir.file("plain") + "/rtl";
    // A complex mixer with input `port` (from 1) fed one element and the next
    // input fed `next` of `type`.
    auto complexMixer = [&](int port, const std::string& next, const std::string& type) {
        return minimal(stub("top/DUT/Cx", "ComplexMixer", 6, 2, "'sfix16_En15','sfix16_En15'", "") +
                           constant("top/DUT/P", "[0.5]") + constant("top/DUT/N", next, type) +
                           "line top/DUT/P:1 -> top/DUT/Cx:" + std::to_string(port) +
                           "\nline top/DUT/N:1 -> top/DUT/Cx:" + std::to_string(port + 1) + "\n",
                       okSignals, okControl);
    };
    auto memory = [](const std::string& name, const std::string& id, const std::string& readyLow) {
        return stub("top/DUT/" + name, "External Memory", 0, 0, "",
                    "identifier='" + id +
                        "' word_size='64' memory_word_size='256' banks='1' cols='8' rows='16' "
                        "start_address='0' init_data='[]' ready_low_time='" +
                        readyLow + "' dump_content_enabled='off' dump_file_name='' dump_address='0' dump_size='0'");
    };
    struct Case {
        const char* what;
        std::string model;
        std::string expected;
    };
    const Case cases[] = {
        {"clock too fast", minimal("", signals("1000.5"), okControl), message("CLOCK_RATE_TOO_HIGH")},
        {"clock of no number", minimal("", signals("NaN"), okControl),
         "Block 'top/Signals': its clock frequency (freq) is nan; it takes a number of MHz above 0 and at most 1000."},
        {"clock of no time", minimal("", signals("0"), okControl),
         "Block 'top/Signals': its clock frequency (freq) is 0; it takes a number of MHz above 0 and at most 1000."},
        {"clock below no time", minimal("", signals("-200"), okControl),
         "Block 'top/Signals': its clock frequency (freq) is -200; it takes a number of MHz above 0 and at most "
         "1000."},
        {"no Signals block", minimal("", "", okControl), message("UNABLE_TO_FIND_SIGNALS_BLOCK")},
        {"bus clock not a divisor",
         minimal("",
                 "block top/Signals SubSystem MaskType='Fennick Advanced Blockset Signals Block' clk='clk' freq='300' "
                 "margin='0.1' rst='rst' rstactive='low' bus='bus' enbusclock='on' busfreq='120' bussync='on'\n",
                 okControl),
         message("BUS_CLOCK_NOT_SYNCHRONOUS", {{"sysfreq", "300"}, {"busfreq", "120"}})},
        {"unknown loop test",
         minimal("block top/DUT/Loop SubSystem MaskType='Fennick Advanced Blockset For Loop' looptest=' <'\n",
                 okSignals, okControl),
         message("UNKNOWN_LOOP_TEST", {{"block", "top/DUT/Loop"}, {"testvalue", " <"}})},
        {"unknown device",
         minimal("block top/X SubSystem\nblock top/X/Device SubSystem MaskType='Fennick Advanced Blockset Device "
                 "Block' family='Nowhere' deviceMember='None' device='Auto' speed='fast'\n",
                 okSignals, okControl),
         message("UNKNOWN_DEVICE", {{"block", "top/X/Device"}, {"family", "Nowhere"}, {"device", "Auto"}})},
        {"two memories of one identifier",
         minimal(memory("M1", "3", "off") + memory("M2", "3", "off"), okSignals, okControl),
         message("MULTIPLE_MEMORIES_WITH_SAME_ID")},
        {"a read port without memory",
         minimal(stub("top/DUT/Rd", "Memory Read", 0, 0, "", "identifier='9' max_burst_count='off'"), okSignals,
                 okControl),
         message("NO_MATCHING_MEMORY", {{"memoryname", "Rd"}})},
        {"a busy time that is no number", minimal(memory("M1", "3", "soon"), okSignals, okControl), "bad lexical cast"},
        {"an IP block the unit library does not build",
         minimal(stub("top/DUT/Inv", "Reciprocal", 1, 1, "'sfix16_En15'", ""), okSignals, okControl),
         message("RECIPROCAL_BLOCK_NOT_SUPPORTED")},
        {"an NCO with a base address of two words",
         minimal(stub("top/DUT/N", "NCO", 0, 1, "'sfix16_En15'",
                      "tableSize='1024' accumBitWidth='24' phaseIncrAndInv='[1;2]' exposebus='off' rwmode='Read' "
                      "phaseIncrAndInvMap='[0 4]'"),
                 okSignals, okControl),
         "Failed to allocate memory for NCO, unable to build"},
        {"a mixer whose sine and cosine differ in width",
         minimal(stub("top/DUT/Mx", "Mixer", 5, 1, "'sfix16_En15'", "") + constant("top/DUT/S", "[0.5]") +
                     constant("top/DUT/C", "[0.5 0.25]") + "line top/DUT/S:1 -> top/DUT/Mx:4\n" +
                     "line top/DUT/C:1 -> top/DUT/Mx:5\n",
                 okSignals, okControl),
         "sinWires == cosWires"},
        {"a complex mixer whose I and Q differ in bits", complexMixer(1, "[0.5]", "sfix8_En7"),
         "dataIBitWidth == dataQBitWidth"},
        {"a complex mixer whose I and Q differ in width", complexMixer(1, "[0.5 0.25]", "sfix16_En15"),
         "inIWires == inQWires"},
        {"a complex mixer whose sine and cosine differ in width", complexMixer(5, "[0.5 0.25]", "sfix16_En15"),
         "sinWires == cosWires"},
        {"a decimating filter without stages",
         minimal(stub("top/DUT/Ci", "DecimatingCIC", 1, 1, "'sfix24_En15'",
                      "nInputRate='1' nRate='4' nstages='0' nchan='1' ndelay='1'") +
                     constant("top/DUT/X", "[0.5]") + "line top/DUT/X:1 -> top/DUT/Ci:1\n",
                 okSignals, okControl),
         message("IP_MODEL_BAD_PARAMETER", {{"model", "top_DUT_Ci"}, {"parameter", "nstages"}, {"value", "0"}})},
        {"an interpolating filter without final decimation",
         minimal(stub("top/DUT/Ci", "Interpolating CIC", 1, 1, "'sfix24_En15'",
                      "nInputRate='1' nRate='4' nstages='2' nchan='1' ndelay='1' ndecimation='0'") +
                     constant("top/DUT/X", "[0.5]") + "line top/DUT/X:1 -> top/DUT/Ci:1\n",
                 okSignals, okControl),
         message("IP_MODEL_BAD_PARAMETER", {{"model", "top_DUT_Ci"}, {"parameter", "ndecimation"}, {"value", "0"}})},
        {"a FIFO holding entries before the first step",
         minimal(prim("top/DUT/Q", "FIFO", 3, 4, "4", "''", "[4 1 1 3]", "value='[4 1 1 3]'") +
                     constant("top/DUT/W", "[1]", "boolean") + constant("top/DUT/X", "[0.5]") +
                     "line top/DUT/W:1 -> top/DUT/Q:1\nline top/DUT/X:1 -> top/DUT/Q:2\n"
                     "line top/DUT/W:1 -> top/DUT/Q:3\n",
                 okSignals, okControl),
         message("FIFO_PRESET_NOT_SUPPORTED", {{"block", "top/DUT/Q"}, {"value", "3"}})},
        {"an address width that is no number", minimal("", okSignals, control("on", rtl, "on", "x32")),
         "Illegal value for Address Width (x32), expected an integer"},
        {"a data width that is no number", minimal("", okSignals, control("on", rtl, "on", "32", "")),
         "Illegal value for Data Width (), expected an integer"},
        {"an address width beyond int", minimal("", okSignals, control("on", rtl, "on", "99999999999999999999")),
         "Illegal value for Address Width (99999999999999999999), expected an integer from -2147483648 to "
         "2147483647"},
        {"a data width just beyond int", minimal("", okSignals, control("on", rtl, "on", "32", "-2147483649")),
         "Illegal value for Data Width (-2147483649), expected an integer from -2147483648 to 2147483647"},
        {"an address width given as a number", minimal("", okSignals, numericAddress),
         "Illegal value for Address Width (24), expected an integer as text"},
        {"an RTL directory given as a number", minimal("", okSignals, numericRtl),
         "Block 'top/Control': its RTL directory is 42; it takes the name of a folder as text."},
        {"an RTL directory below a file", minimal("", okSignals, control("on", belowFile)),
         "Norvane Fennick Advanced cannot create RTL directory '" + belowFile + "': Not a directory."},
    };
    for (const Case& c : cases) {
        auto m = build(c.model);
        const std::string error = errorOf([&] { m->run(); });
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
    EXPECT_NE(host.transcript().find("Incorrect Parameters for top/DUT/N. Use of the Base Address parameter with "
                                     "non-scalar values is no longer allowed."),
              std::string::npos);
}

// A mistake in a block's dialog ends the harness's run with status 1 and
// the block's message as the first line on standard error, before anything
// is generated: the block, the parameter, the value given and what is
// taken.
TEST_F(ControlBlockTest, ADialogMistakeIsTheFirstLineOnStandardError) {
    const std::string recorded = "block top/R1 Recorder\nline top/P:1 -> top/R1:1\n";
    std::string nanClock = testsupport::readFile(HELMGATE_EXAMPLE);
    nanClock.replace(nanClock.find("freq='200'"), 10, "freq='NaN'");
    struct Case {
        const char* what;
        std::string model;
        std::string line;
    };
    const Case cases[] = {
        {"a constant of Inf",
         "model top FixedStep=1 StopTime=2\n" + prim("top/P", "Const", 0, 1, "4", "''", "Inf") + recorded,
         "slrun: top/P: Block 'top/P': its value is Inf (element 1); it takes finite numbers: an infinity has no "
         "word of the fixed-point type it is stored in."},
        {"an adder of 'two' inputs",
         "model top FixedStep=1 StopTime=2\nblock top/P S-Function FunctionName='primsim' "
         "Parameters={'Add','two',1,4,'','','Truncate','','None','',[]}\n"
         "block top/S1 Stimulus OutType='sfix8_En2' Stored=[1;2]\nline top/S1:1 -> top/P:1\n"
         "block top/S2 Stimulus OutType='sfix8_En2' Stored=[1;2]\nline top/S2:1 -> top/P:2\n" +
             recorded,
         "slrun: top/P: Block 'top/P': its number of inputs is 'two'; it takes a whole number from 0 to 8192."},
        {"an output type of no type",
         "model top FixedStep=1 StopTime=2\n" + prim("top/P", "Const", 0, 1, "0", "'sfix0'", "1") + recorded,
         "slrun: top/P: Block 'top/P': its output type is 'sfix0'; it takes a number type: fixed point of 1 to 2080 "
         "bits ('sfix16_En15', 'ufix8', 'sfix8_E2', 'fixdt(1,16,15)'), 'boolean', 'int8' to 'uint32', 'single', "
         "'double' or a float precision ('float24_m16')."},
        {"a clock of no number", nanClock,
         "slrun: top/Control: Block 'top/Signals': its clock frequency (freq) is nan; it takes a number of MHz above "
         "0 and at most 1000."},
    };
    for (const Case& c : cases) {
        testsupport::TempDir here;
        testsupport::writeFile(here.file("model.mdl"), c.model);
        testsupport::StartedProgram run({SLRUN, "model.mdl", SFUNCTION_DIR, PRIMSIM_DIR, STUB_DIR}, here.path(),
                                        here.file("out"), here.file("err"));
        const int status = run.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.what << ": " << status;
        const std::string err = testsupport::readFile(here.file("err"));
        EXPECT_EQ(err.substr(0, err.find('\n')), c.line) << c.what;
        EXPECT_FALSE(exists(here.file("rtl/_top_DUT_"))) << c.what;
    }
}

// Models that fail after the control block's sizes ran, and one only
// compiled: the control block terminates all the same and gives back the
// model's cache with its control object and design-kit context.
TEST_F(ControlBlockTest, TheCacheIsGivenBackHoweverTheModelEnds) {
    const std::string okSignals = signals(), okControl = control("on", mDir.path());
    std::string misspelt = prim("top/DUT/D", "SampleDelay", 1, 1, "4", "''", "1", "value='1' flexible='off'");
    misspelt.replace(misspelt.find("Parameters="), 11, "Paramters=");
    std::string secondControl = okControl;
    secondControl.replace(secondControl.find("top/Control"), 11, "top/Control2");
    std::string nestedControl = okControl;
    nestedControl.replace(nestedControl.find("top/Control"), 11, "top/DUT/Control2");
    struct Case {
        const char* what;
        std::string model;
        std::string expected;  // a part of the error
    };
    const Case cases[] = {
        {"a primitive's dialog parameters misspelt", minimal(misspelt, okSignals, okControl),
         "top/DUT/D: the S-function expects"},
        {"two control blocks", minimal("", okSignals, okControl + secondControl), message("MULTIPLE_CONTROL_BLOCKS")},
        {"a second control block inside the DUT", minimal(nestedControl, okSignals, okControl),
         "The control block 'top/DUT/Control2' lies inside a subsystem; a model has one control block, at its top "
         "level."},
        {"a line from a port the subsystem lacks",
         minimal("block top/T Terminator\nline top/DUT:1 -> top/T:1\n", okSignals, okControl),
         "top/DUT: a line leaves output port 1"},
        {"compiled only", minimal("", okSignals, okControl) + "option RunMode='compile'\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = build(c.model);
        const std::string error = errorOf([&] { m->run(); });
        if (c.expected.empty()) {
            EXPECT_EQ(error, "");
            m->terminate();
        } else {
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        }
        SimStruct* S = m->simStruct("top/Control");
        ASSERT_NE(S, nullptr);
        EXPECT_EQ(ssGetUserData(ssGetRootSS(S)), nullptr);
    }
}

TEST_F(ControlBlockTest, InternalChecksNameTheirSourceByAFixedName) {
    // A block table that is no cell array fails the road's check; MATLAB
    // never gives one.
    auto m = build(filterModel(mDir.path()));
    host.registerFunction("getBlocksAndParametersForKintar", [](int, const mexhost::Args&) {
        mexhost::Results table;
        table.emplace_back(mxCreateDoubleScalar(0));
        return table;
    });
    const std::string error = errorOf([&] { m->run(); });
    EXPECT_NE(error.find("check 'cell array of 12 columns' failed.  in Table at helmgate/createblocks.cpp:"),
              std::string::npos)
        << error;
    EXPECT_EQ(error.find(SOURCE_DIR), std::string::npos) << error;
}

TEST_F(ControlBlockTest, FeatureFieldsOfOtherClassesAreWarnedAbout) {
    mxArray* s = nullptr;
    const char* names[] = {"ShowProgressBar", "Count", "Names"};
    s = mxCreateStructMatrix(1, 1, 3, names);
    mxSetField(s, 0, "ShowProgressBar", mxCreateLogicalScalar(false));
    mxSetField(s, 0, "Count", mxCreateNumericMatrix(1, 1, mxINT32_CLASS, mxREAL));
    mxArray* cell = mxCreateCellMatrix(1, 2);
    mxSetCell(cell, 0, mxCreateString("a"));
    mxSetCell(cell, 1, mxCreateDoubleScalar(2));
    mxSetField(s, 0, "Names", cell);
    host.base().put("FENBA_Features", mexhost::ArrayPtr(s));
    auto m = build(filterModel(mDir.path(), "off"));
    m->run();
    const std::string& t = host.transcript();
    EXPECT_NE(t.find(message("UNSUPPORTED_FIELD_TYPE", {{"fieldname", "Count"}, {"fieldtype", "int32"}})),
              std::string::npos)
        << t;
    EXPECT_NE(t.find(message("CELLARRAY_ELEMENT_IS_NOT_A_STRING",
                             {{"fieldname", "Names"}, {"cellelementtype", "double"}, {"cellelementindex", "2"}})),
              std::string::npos)
        << t;
}

TEST_F(ControlBlockTest, IPBuildersMakeTheirBlocksModels) {
    // An IP block beside the device subsystem becomes a model of its own,
    // its data ports as wide as the block's compiled ports: the scale's
    // input as in 0 and its output as out 0; the oscillator's sine and
    // cosine as out 0.
    struct Case {
        const char* what;
        std::string block;
        bool fed;
        std::vector<std::string> ports;  // report lines of the data ports
    };
    const Case cases[] = {
        {"Scale",
         stub("top/IP", "Scale", 1, 1, "'sfix8_En4'",
              "rndmethod='UNBIASED' satmethod='Symmetric' shift_vec='[1 2]' wideSimulation='on'"),
         true,
         {"  in  x0 16 of ", "  out q0 8 latency "}},
        {"NCO",
         stub("top/IP", "NCO", 0, 1, "'sfix18_En16'",
              "tableSize='1024' accumBitWidth='24' phaseIncrAndInv='[1;2]' exposebus='off' rwmode='Read' "
              "phaseIncrAndInvMap='[0]'"),
         false,
         {"  out sine0 18 latency ", "  out cosine0 18 latency "}},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        std::string text = "model top FixedStep=1 StopTime=2\n" + signals() + control("on", dir.path()) +
                           "block top/A Stimulus OutType='sfix16_En15' Values=[0.5 0.25]\n" + c.block +
                           "block top/R Recorder\nline top/IP:1 -> top/R:1\n";
        if (c.fed) text += "line top/A:1 -> top/IP:1\n";
        auto m = build(text);
        ASSERT_EQ(errorOf([&] { m->run(); }), "") << c.what;
        const std::string report = testsupport::readFile(dir.file("top_IP_report.txt"));
        EXPECT_NE(report.find("Design path: top/IP\n"), std::string::npos) << c.what << "\n" << report;
        for (const std::string& line : c.ports)
            EXPECT_NE(report.find(line), std::string::npos) << c.what << ": " << line << "\n" << report;
        EXPECT_TRUE(exists(dir.file("top_IP.vhd"))) << c.what;
        // The system's report lists the model as a part of it.
        EXPECT_NE(testsupport::readFile(dir.file("top_report.txt")).find("  top_IP in "), std::string::npos) << c.what;
    }
}

TEST_F(ControlBlockTest, IPBlocksOfTheDevicePeripheryBuildFromTheirPorts) {
    // The mixers, the channel viewer, the CIC and FIR filters take their sine and
    // cosine (in 3 and 4 of the mixer, in 4 and 5 of the complex mixer), data
    // and bit widths from the ports the block has: with every port present
    // and consistent the run ends without error.
    const std::string sincos = constant("top/S", "[0.5]") + constant("top/C", "[0.25]");
    // A FIR filter of the given coefficients and symmetry on the bus of its own.
    const auto fir = [](const std::string& type, const std::string& coef, const std::string& symmetry,
                        const std::string& rates) {
        return stub("top/IP", type, 1, 1, "'sfix24_En15'",
                    "coef='" + coef + "' nchan='1' nband='1' ninputRate='1' addr='0' exposebus='on' rwmode='Read' " +
                        rates + "symmetry='" + symmetry + "'") +
               "line top/A:1 -> top/IP:1\n";
    };
    struct Case {
        const char* what;
        std::string blocks;
    };
    const Case cases[] = {
        {"Mixer", stub("top/IP", "Mixer", 5, 1, "'sfix16_En15'", "") + sincos +
                      "line top/A:1 -> top/IP:1\nline top/S:1 -> top/IP:4\nline top/C:1 -> top/IP:5\n"},
        {"ComplexMixer", stub("top/IP", "ComplexMixer", 6, 2, "'sfix16_En15','sfix16_En15'", "") + sincos +
                             constant("top/Q", "[0.5]") +
                             "line top/A:1 -> top/IP:1\nline top/Q:1 -> top/IP:2\nline top/S:1 -> top/IP:5\n"
                             "line top/C:1 -> top/IP:6\n"},
        {"Channel Viewer",
         stub("top/IP", "Channel Viewer", 2, 1, "'sfix16_En15'", "outsvalid='on' nchans='4' chan_vector='[0 3]'") +
             "line top/A:1 -> top/IP:1\n"},
        {"DecimatingCIC", stub("top/IP", "DecimatingCIC", 1, 1, "'sfix24_En15'",
                               "nInputRate='1' nRate='4' nstages='3' nchan='1' ndelay='1'") +
                              "line top/A:1 -> top/IP:1\n"},
        {"Interpolating CIC", stub("top/IP", "Interpolating CIC", 1, 1, "'sfix24_En15'",
                                   "nInputRate='1' nRate='4' nstages='3' nchan='1' ndelay='1' ndecimation='1'") +
                                  "line top/A:1 -> top/IP:1\n"},
        {"Single Rate FIR", fir("Single Rate FIR", "fi([1 -2 3 -4 5],1,8,0)", "Non Symmetrical", "")},
        {"Decimating FIR", fir("Decimating FIR", "fi([1 2 3 2 1],1,8,0)", "Symmetrical", "decim='2' ")},
        {"Interpolating FIR", fir("Interpolating FIR", "fi([1 2 0 -2 -1],1,8,0)", "Anti-Symmetrical", "interp='2' ")},
        {"Fractional FIR",
         fir("Fractional FIR", "fi([1 2 3 4; 5 6 7 8],1,8,0)", "symmetrical", "decim='2' interp='3' ")},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        auto m = build("model top FixedStep=1 StopTime=2\n" + signals() + control("on", dir.path()) +
                       "block top/A Stimulus OutType='sfix16_En15' Values=[0.5 0.25]\n" + c.blocks);
        EXPECT_EQ(errorOf([&] { m->run(); }), "") << c.what;
    }
}

// A scheduled subsystem that adds two single-precision inputs at 500 MHz,
// its latency constrained as given (no constraint when `relation` is
// empty).
std::string constrainedAdder(const std::string& rtl, const std::string& relation, int limit) {
    const std::string constraint = relation.empty() ? "constraintInUse='off'"
                                                    : "constraintInUse='on' constraintRelation='" + relation +
                                                          "' constraintLimit='" + std::to_string(limit) + "'";
    return "model top FixedStep=1 StopTime=2\n" + ControlBlockTest::signals("500") +
           ControlBlockTest::control("on", rtl) +
           "block top/A Stimulus OutType='single' Values=[1.5 2]\nblock top/B Stimulus OutType='single' "
           "Values=[0.25 4]\nblock top/DUT SubSystem\n" +
           ControlBlockTest::device("top/DUT") +
           "block top/DUT/Info S-Function FunctionName='primsim' MaskType='Fennick Advanced Blockset primitive' "
           "Primitive='SynthInfo' ReferenceBlock='fenba_lib/SynthInfo' style='2' " +
           constraint +
           " bitAccurate='off' Parameters={'SynthInfo',0,0,4,'','','Truncate','','None','',[]}\n"
           "block top/DUT/In1 Inport Port='1'\nblock top/DUT/In2 Inport Port='2'\n" +
           ControlBlockTest::prim("top/DUT/Sum", "Add", 2, 1, "1", "''", "[2 1]", "nInputs='2' value='[2 1]'") +
           "block top/DUT/Out1 Outport Port='1'\nblock top/R1 Recorder\n"
           "line top/A:1 -> top/DUT:1\nline top/B:1 -> top/DUT:2\nline top/DUT/In1:1 -> top/DUT/Sum:1\n"
           "line top/DUT/In2:1 -> top/DUT/Sum:2\nline top/DUT/Sum:1 -> top/DUT/Out1:1\nline top/DUT:1 -> top/R1:1\n";
}

TEST_F(ControlBlockTest, TheLatencyConstraintHoldsAtItsBoundary) {
    // The subsystem's latency unconstrained, then each relation just met
    // and just missed.
    build(constrainedAdder(mDir.path(), "", 0))->run();
    const int latency = reportedLatency(mDir.file("_top_DUT_/top_DUT_report.txt"));
    ASSERT_GE(latency, 1);
    struct Case {
        const char* relation;
        int limit;
        bool met;
    };
    const Case cases[] = {
        {"<=", latency, true}, {"<=", latency - 1, false}, {"<", latency + 1, true}, {"<", latency, false},
        {">=", latency, true}, {">=", latency + 1, false}, {">", latency - 1, true}, {">", latency, false},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const std::size_t before = host.warnings().size();
        auto m = build(constrainedAdder(dir.path(), c.relation, c.limit));
        ASSERT_EQ(errorOf([&] { m->run(); }), "") << c.relation << " " << c.limit;
        ASSERT_EQ(reportedLatency(dir.file("_top_DUT_/top_DUT_report.txt")), latency) << c.relation << " " << c.limit;
        const std::string warning = message("LATENCY_CONSTRAINT_NOT_MET", {{"subsystem", "top/DUT"},
                                                                           {"latency", std::to_string(latency)},
                                                                           {"relation", c.relation},
                                                                           {"limit", std::to_string(c.limit)}});
        int told = 0;
        for (std::size_t k = before; k < host.warnings().size(); ++k)
            told += host.warnings()[k].find(warning) != std::string::npos ? 1 : 0;
        EXPECT_EQ(told, c.met ? 0 : 1) << c.relation << " " << c.limit;
    }
}

TEST_F(ControlBlockTest, AnOscillatorOnTheBusHasItsWindowInTheHeader) {
    // On the bus its increment words are a window of the memory map, at its
    // base address, a word a bank and channel; with its bus exposed the
    // host drives them and the map has none.
    for (const bool exposed : {false, true}) {
        testsupport::TempDir dir;
        auto m = build("model top FixedStep=1 StopTime=2\n" + signals() + control("on", dir.path()) +
                       stub("top/IP", "NCO", 0, 1, "'sfix18_En16'",
                            std::string("tableSize='1024' accumBitWidth='24' phaseIncrAndInv='[1 5;2 6;3 7]' ") +
                                "exposebus='" + (exposed ? "on" : "off") +
                                "' rwmode='Read/Write' phaseIncrAndInvMap='[64]'") +
                       "block top/R Recorder\nline top/IP:1 -> top/R:1\n");
        ASSERT_EQ(errorOf([&] { m->run(); }), "") << exposed;
        if (exposed) {
            EXPECT_FALSE(exists(dir.file("top_mmap.h")));
            continue;
        }
        const std::string header = testsupport::readFile(dir.file("top_mmap.h"));
        for (const char* line :
             {"#define TOP_IP_BASE_ADDR 0x40\n", "#define TOP_IP_SIZE 6\n", "#define TOP_IP_WIDTH 26\n"})
            EXPECT_NE(header.find(line), std::string::npos) << line << header;
        EXPECT_EQ(testsupport::runProgram({"cc", "-fsyntax-only", "-x", "c", dir.file("top_mmap.h")}), 0);
    }
}

TEST_F(ControlBlockTest, AScheduledSubsystemWritesItsFlexibleDelayBack) {
    // A subsystem of synthesis style 2 is scheduled with its flexible delay
    // in a slack group: the design carries both, and the delay the schedule
    // settles (here without lengthening) goes back into the block's
    // "augmented" and the workspace list, one row of path and delay.
    const std::string text =
        "model top FixedStep=1 StopTime=4\n" + signals() + control("on", mDir.path()) +
        "block top/A Stimulus OutType='int8' Values=[1 2 3 4]\nblock top/DUT SubSystem\n" + device("top/DUT") +
        "block top/DUT/Info S-Function FunctionName='primsim' MaskType='Fennick Advanced Blockset primitive' "
        "Primitive='SynthInfo' ReferenceBlock='fenba_lib/SynthInfo' style='2' constraintInUse='off' "
        "bitAccurate='off' Parameters={'SynthInfo',0,0,4,'','','Truncate','','None','',[]}\n"
        "block top/DUT/In1 Inport Port='1'\n" +
        prim("top/DUT/D", "SampleDelay", 1, 1, "4", "''", "1",
             "value='1' flexible='on' slackgroup='g' augmented='-1'") +
        "block top/DUT/Out1 Outport Port='1'\nblock top/R1 Recorder\nline top/A:1 -> top/DUT:1\n"
        "line top/DUT/In1:1 -> top/DUT/D:1\nline top/DUT/D:1 -> top/DUT/Out1:1\nline top/DUT:1 -> top/R1:1\n";
    auto m = build(text);
    ASSERT_EQ(errorOf([&] { m->run(); }), "");
    const std::string design = testsupport::readFile(mDir.file("top_simulink.xml"));
    EXPECT_NE(design.find("<param name=\"synthStyle\">scheduled</param>"), std::string::npos) << design;
    EXPECT_NE(design.find("<param name=\"flexible\">true</param>"), std::string::npos) << design;
    EXPECT_NE(design.find("<param name=\"slackgroup\">g</param>"), std::string::npos) << design;

    const mxArray* list = host.base().get("augmentedSampleDelays");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(mxIsCell(list));
    ASSERT_EQ(mxGetM(list), 1u);
    ASSERT_EQ(mxGetN(list), 2u);
    char path[64] = {};
    ASSERT_EQ(mxGetString(mxGetCell(list, 0), path, sizeof path), 0);
    EXPECT_STREQ(path, "top/DUT/D");
    EXPECT_EQ(mxGetScalar(mxGetCell(list, 1)), 0.0);
    const mexhost::ArrayPtr augmented = m->getParam("top/DUT/D", "augmented");
    ASSERT_TRUE(augmented && mxIsChar(augmented.get()));
    char value[16] = {};
    mxGetString(augmented.get(), value, sizeof value);
    EXPECT_STREQ(value, "0");
}

}  // namespace
