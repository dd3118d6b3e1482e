// corefinder through the MEX host, over a registry stand-in file and core
// directories made for each case.
#include "mexhost/host.hpp"
#include "winreg/registry.h"

#include <gtest/gtest.h>
#include <testsupport/tempdir.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

using mexhost::ArrayPtr;
using mexhost::CallResult;
using mexhost::Host;

namespace fs = std::filesystem;

namespace {

// Checks which cores the corefinder command lists, by comparing its two result texts exactly,
// trailing blanks included. The fixture points an environment variable at a registry file in a
// temporary directory and loads the command into a host. A test makes directories with core(),
// joins value() lines under the key header, writes them with writeRegistry() and only then calls
// find(). The tests change that file between calls on one host and expect new results, so the
// command has to read it afresh on each call. Warnings are read from the host, while direct prints
// are caught from standard output.
const char* const kKeyHeader = "[HKEY_LOCAL_MACHINE\\Software\\Norvane Corporation\\Vastwizard Manager\\Vastcore]";
const char* const kMarker = "fennick=\"true\"";
const char* const kUsage = " corefinder\n\n"
                           "    Usage [list_of_ip list_of_ip_path] = corefinder()\n\n"
                           "       list_of_ip            : names of the installed IP cores marked for the block set, "
                           "each followed by a blank\n"
                           "       list_of_ip_path       : their directories in the same order, each in double "
                           "quotes and followed by a blank\n";

std::string textOf(const mxArray* a)
{
    std::string s;
    const mxChar* c = mxGetChars(a);
    // The test on c ends the loop at once for an array that is not text, where mxGetChars gives
    // null, so such a result reads as an empty string.
    for (size_t k = 0; c && k < mxGetNumberOfElements(a); ++k)
        s += static_cast<char>(c[k]);
    return s;
}

// A value line of the registry file: name and data quoted, \ and " escaped.
std::string value(const std::string& name, const std::string& data)
{
    // Escaping goes character by character, so a\b becomes "a\\b" with its quotes. An unescaped
    // quote would end the name or the data early.
    auto quote = [](const std::string& s) {
        std::string q = "\"";
        for (char c : s)
            q += (c == '\\' || c == '"') ? std::string("\\") + c : std::string(1, c);
        return q + "\"";
    };
    return quote(name) + "=" + quote(data) + "\n";
}

class CoreFinder : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv(winreg::kRegistryFileVariable, registry_.c_str(), 1);
        host.load(COREFINDER_MODULE);
    }
    // The environment belongs to the whole process, so the variable is removed here lest a later
    // test inherit a path into a deleted directory.
    void TearDown() override { unsetenv(winreg::kRegistryFileVariable); }

    // A core directory whose wizard.xml holds `wizard` (none when nullptr).
    std::string core(const std::string& name, const char* wizard)
    {
        const std::string path = dir_.file(name);
        fs::create_directories(path);
        // An empty text still makes an empty wizard.xml; only nullptr leaves the directory without
        // one. The two are separate cases in the tests.
        if (wizard)
            testsupport::writeFile(path + "/wizard.xml", wizard);
        return path;
    }

    void writeRegistry(const std::string& text) { testsupport::writeFile(registry_, text); }

    // Both results of a call with no argument.
    std::pair<std::string, std::string> find()
    {
        CallResult r = host.call("corefinder", 2, {});
        EXPECT_TRUE(r.ok()) << *r.error;
        // The expectations above do not stop the function, so a wrong count returns two empty
        // texts here instead of indexing past the outputs.
        if (r.outputs.size() != 2)
            return {};
        for (const ArrayPtr& text : r.outputs)
            EXPECT_TRUE(mxIsChar(text.get()));
        return {textOf(r.outputs[0].get()), textOf(r.outputs[1].get())};
    }

    // Declared before registry_, whose initialiser calls dir_.file(); the other order would use an
    // object not yet constructed.
    testsupport::TempDir dir_;
    std::string registry_ = dir_.file("registry.reg");
    Host host;
};

TEST_F(CoreFinder, ListsTheMarkedCoresInRegistryOrder)
{
    const std::string marked = core("fir", "<wizard>\n  <core fennick=\"true\"/>\n</wizard>\n");
    const std::string unmarked = core("nco", "<wizard>\n  <core fennick=\"false\"/>\n</wizard>\n");
    const std::string withBlanks = core("my cores/cic", "<w fennick=\"true\">");
    const std::string noWizard = core("fft", nullptr);
    // Two of the five values are to be listed. NCO has a false marker, FFT has no wizard.xml and
    // Gone has no directory. CIC is registered with a trailing slash, which the expected path
    // lacks, and its blank shows why paths come in quotes.
    writeRegistry(std::string(kKeyHeader) + "\n" + value("FIR II", marked) + value("NCO", unmarked) +
                  value("CIC", withBlanks + "/") + value("FFT", noWizard) + value("Gone", dir_.file("absent")));
    const auto [names, paths] = find();
    EXPECT_EQ(names, "FIR II CIC ");
    EXPECT_EQ(paths, "\"" + marked + "\" \"" + withBlanks + "\" ");
}

// No key lists no core quietly; a registry that is not set or cannot be
// read lists none with a warning that says why.
TEST_F(CoreFinder, NoRegistryOrNoKeyListsNothing)
{
    const std::string marked = core("fir", "  fennick=\"true\"");
    const std::string noList = "corefinder: no IP core is listed: ";
    struct Case {
        const char* what;
        std::string registry; // empty: no file
        std::string warning; // empty: none
    };
    const Case cases[] = {
        {"no file", "", noList + "cannot read the registry file '" + registry_ + "': No such file or directory."},
        {"another key", "[HKEY_LOCAL_MACHINE\\Software\\Other]\n" + value("FIR", marked), ""},
        {"malformed file", std::string(kKeyHeader) + "\n\"FIR\"=" + marked + "\n", noList + registry_ + ": line 2: "},
        {"empty key", std::string(kKeyHeader) + "\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file of the case before, since the first case needs none at all; removing a
        // file that does not exist is no error.
        fs::remove(registry_);
        if (!c.registry.empty())
            writeRegistry(c.registry);
        host.clearTranscript();
        testing::internal::CaptureStdout();
        const auto [names, paths] = find();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(names, "");
        EXPECT_EQ(paths, "");
        if (c.warning.empty()) {
            EXPECT_EQ(host.transcript(), "");
        } else {
            // An assertion, not an expectation, because the next line reads element 0. The count
            // of one also relies on clearTranscript() dropping the warnings of earlier cases.
            ASSERT_EQ(host.warnings().size(), 1u);
            EXPECT_EQ(host.warnings()[0].rfind(c.warning, 0), 0u) << host.warnings()[0];
        }
    }
    unsetenv(winreg::kRegistryFileVariable);
    host.clearTranscript();
    EXPECT_EQ(find().first, "");
    ASSERT_EQ(host.warnings().size(), 1u);
    EXPECT_EQ(host.warnings()[0], noList + "FENBA_REGISTRY is not set; it names the registry file that registers the "
                                           "installed cores.");
}

// The marker counts from the line's third character; lines are read into a
// 10000-character buffer, the last one also without a line end.
TEST_F(CoreFinder, TheMarkerInWizardXml)
{
    const std::string longLine(9999, 'x');
    struct Case {
        const char* what;
        std::string wizard;
        bool marked;
    };
    const Case cases[] = {
        {"indented", "<a>\n  fennick=\"true\"\n</a>\n", true},
        {"on the last line without a line end", "<a>\n</a> fennick=\"true\"", true},
        {"at the first character", "fennick=\"true\"\n", false},
        {"at the second character", " fennick=\"true\"\n", false},
        {"at the third character", "  fennick=\"true\"\n", true},
        {"with a blank inside", "  fennick = \"true\"\n", false},
        {"false", "  fennick=\"false\"\n", false},
        {"in upper case", "  FENNICK=\"true\"\n", false},
        {"after a line of 9999 characters", longLine + "\n  fennick=\"true\"\n", true},
        {"after a line of 10000 characters", longLine + "x\n  fennick=\"true\"\n", false},
        {"at the end of a line of 9999 characters", std::string(9985, 'x') + kMarker + "\n", true},
        {"empty", "", false},
    };
    // One registry holds all the cases, each as a core named by its index, so a single call must
    // list "core0 core1 core4 core8 core10 ".
    std::string registry = std::string(kKeyHeader) + "\n";
    std::string expectedNames;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const std::string name = "core" + std::to_string(k);
        registry += value(name, core(name, cases[k].wizard.c_str()));
        if (cases[k].marked)
            expectedNames += name + " ";
    }
    // Guards the index and the length of the boundary case: 9985 fillers and the 14 characters of
    // the marker make 9999, and the line end makes 10000.
    ASSERT_EQ(cases[10].wizard.size(), 9999u + 1);
    writeRegistry(registry);
    EXPECT_EQ(find().first, expectedNames);
}

// Names of up to 1999 characters and data of up to 1999 bytes can be
// enumerated; a directory must fit 255 bytes to be read.
TEST_F(CoreFinder, ValuesThatDoNotFitTheBuffers)
{
    const std::string marked = core("fir", "  fennick=\"true\"");
    const std::string longPath = marked + "/" + std::string(300, 'x');
    const std::string hugePath = marked + "/" + std::string(2100, 'y');
    struct Case {
        const char* what;
        std::string values;
        const char* names;
        std::string printed;
    };
    // The first directory is padded with slashes to exactly 255 bytes and still names the same
    // place. A directory that is too long is skipped with a printed line and B is still listed,
    // whereas data or a name too long for the enumeration ends the list, so B after it is missing.
    const Case cases[] = {
        {"directory of 255 bytes", value("A", marked + std::string(255 - marked.size(), '/')) + value("B", marked),
         "A B ", ""},
        {"directory longer than 255 bytes", value("Long", longPath) + value("B", marked), "B ",
         "Unable to open the key Long\n"},
        {"data that does not fit the enumeration", value("A", marked) + value("Huge", hugePath) + value("B", marked),
         "A ", ""},
        {"name of 1999 characters", value(std::string(1999, 'n'), marked), nullptr, ""},
        {"name of 2000 characters", value(std::string(2000, 'n'), marked) + value("B", marked), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeRegistry(std::string(kKeyHeader) + "\n" + c.values);
        testing::internal::CaptureStdout();
        const std::string names = find().first;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        // A null names field stands for the 1999-character name, which is built here because the
        // field is a plain C string.
        EXPECT_EQ(names, c.names ? std::string(c.names) : std::string(1999, 'n') + " ");
    }
}

// A large registry is read once: 20,000 values (800 once took seconds),
// every thousandth a marked core, the others directories that do not exist;
// a value given again under another case keeps its place.
TEST_F(CoreFinder, ALargeRegistryIsReadOnce)
{
    const std::string marked = core("fir", "  fennick=\"true\"");
    const std::string absent = dir_.file("absent");
    std::string registry = std::string(kKeyHeader) + "\n", names;
    for (int k = 0; k < 20000; ++k) {
        // Picks 7, 1007 and so on up to 19007, which makes 20 marked cores.
        const bool isMarked = k % 1000 == 7;
        registry += value("core" + std::to_string(k), isMarked ? marked : absent);
        if (isMarked)
            names += "core" + std::to_string(k) + " ";
    }
    registry += value("CORE8", marked); // now marked, listed in its first place
    // CORE8 replaces the data of core8 but keeps its first spelling and position, so the name
    // belongs between core7 and core1007.
    names.insert(names.find("core1007 "), "core8 ");
    writeRegistry(registry);
    const auto [listedNames, paths] = find();
    EXPECT_EQ(listedNames, names);
    // 20 cores and core8 make 21 entries, each the path plus two quotes and a blank.
    EXPECT_EQ(paths.size(), 21 * (marked.size() + 3));
}

TEST_F(CoreFinder, UsageForArgumentsOrTooManyResults)
{
    const std::string marked = core("fir", "  fennick=\"true\"");
    // A marked core is registered so that the empty outputs below come from the refusal and not
    // from an empty list.
    writeRegistry(std::string(kKeyHeader) + "\n" + value("FIR", marked));
    // These own the arrays for the whole test; the cases hold only raw pointers to them.
    ArrayPtr directory(mxCreateString("/some/dir")), number(mxCreateDoubleScalar(1));
    struct Case {
        const char* what;
        std::vector<const mxArray*> args;
        int nargout;
        std::string message; // of the error "corefinder:usage"
    };
    const std::string takes = "takes no argument and up to 2 results; it was called with ";
    const Case cases[] = {{"a text", {directory.get()}, 0, takes + "1 argument and 0 results."},
                          {"a number", {number.get()}, 2, takes + "1 argument and 2 results."},
                          {"three results", {}, 3, takes + "0 arguments and 3 results."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clearTranscript();
        CallResult r = host.call("corefinder", c.nargout, c.args);
        EXPECT_TRUE(r.outputs.empty());
        EXPECT_EQ(host.transcript(), kUsage);
        // value_or turns a call that wrongly succeeds into a failed comparison instead of reading
        // an empty optional.
        EXPECT_EQ(r.error.value_or(""), c.message);
        EXPECT_EQ(r.identifier, "corefinder:usage");
    }
    for (int nargout = 0; nargout <= 2; ++nargout) {
        CallResult r = host.call("corefinder", nargout, {});
        ASSERT_TRUE(r.ok()) << *r.error;
        // With no result asked for, the first is still returned, as MATLAB needs it for ans: 0 and
        // 1 give one output, 2 gives two.
        ASSERT_EQ(r.outputs.size(), static_cast<size_t>(std::max(nargout, 1)));
        EXPECT_EQ(textOf(r.outputs[0].get()), "FIR ");
    }
}

} // namespace
