// The registry stand-in: the file format, the key asked for, and reads
// bounded by buffer sizes as the registry's own are.
#include "winreg/registry.h"

#include <gtest/gtest.h>
#include <testsupport/tempdir.h>

#include <cstdlib>
#include <string>
#include <vector>

using winreg::Key;
using winreg::RegistryError;

namespace {

const char* const kRoot = "HKEY_LOCAL_MACHINE";
const char* const kPath = "Software\\Vendor\\Cores";

// All values of a key as name=data, in enumeration order.
std::vector<std::string> listed(const Key& key) {
    std::vector<std::string> out;
    for (size_t k = 0;; ++k) {
        const auto name = key.enumerate(k, 2000, 2000);
        if (!name) break;
        out.push_back(*name + "=" + key.query(*name, 2000).value_or("<none>"));
    }
    return out;
}

TEST(RegistryFile, TheKeyAskedForWithItsValues) {
    struct Case {
        const char* text;
        std::vector<std::string> values;  // empty with found false: no key
        bool found;
    };
    const Case cases[] = {
        {"[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Cores]\n\"a\"=\"/x\"\n\"b\"=\"/y z\"\n", {"a=/x", "b=/y z"}, true},
        // Case does not matter in key paths; comments, blanks, CRLF and spacing are allowed.
        {"; exported\r\n\r\n  [hkey_local_machine\\SOFTWARE\\vendor\\cores]  \r\n# note\r\n\"a\" = \"1\"\r\n",
         {"a=1"},
         true},
        {"[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Cores]\n\"q\"=\"say \\\"hi\\\" C:\\\\dir\\\\\"\n",
         {"q=say \"hi\" C:\\dir\\"},
         true},
        // Other keys, before and after, give nothing; a key given twice gathers both.
        {"[HKEY_LOCAL_MACHINE\\Software\\Vendor]\n\"x\"=\"no\"\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Cores]\n\"a\"=\"1\"\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Cores\\Sub]\n\"y\"=\"no\"\n"
         "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Cores]\n\"b\"=\"2\"\n",
         {"a=1", "b=2"},
         true},
        // A value given twice keeps its place and takes the last data.
        {"[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Cores]\n\"a\"=\"1\"\n\"b\"=\"2\"\n\"A\"=\"3\"\n",
         {"a=3", "b=2"},
         true},
        {"[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Cores]\n", {}, true},
        {"[HKEY_CURRENT_USER\\Software\\Vendor\\Cores]\n\"a\"=\"1\"\n", {}, false},
        {"", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Key> key = Key::fromText(c.text, "test.reg", kRoot, kPath);
        ASSERT_EQ(key.has_value(), c.found);
        if (key) {
            EXPECT_EQ(listed(*key), c.values);
        }
    }
}

TEST(RegistryFile, MalformedTextIsRefusedWithTheLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Cores\n", "r.reg: line 1: a key header must end with ']'"},
        {"[ ]\n", "r.reg: line 1: a key header needs a name"},
        {"\"a\"=\"1\"\n", "r.reg: line 1: a value before any key header"},
        {"[K]\nname=\"1\"\n", "r.reg: line 2: expected a key header or a quoted value name"},
        {"[K]\n\"a\" \"1\"\n", "r.reg: line 2: expected '=' after the value name"},
        {"[K]\n\"a\"=1\n", "r.reg: line 2: expected '\"'"},
        {"[K]\n\"a\"=dword:00000001\n", "r.reg: line 2: expected '\"'"},
        {"[K]\n\n\"a\"=\"1\n", "r.reg: line 3: unterminated quoted text"},
        {"[K]\n\"a\"=\"1\"x\n", "r.reg: line 2: unexpected text after the value"},
        {"[K]\n\"a\"=\"C:\\dir\"\n", "r.reg: line 2: unknown escape in quoted text"},
        {"[K]\n\"a\\", "r.reg: line 2: unknown escape in quoted text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            Key::fromText(c.text, "r.reg", kRoot, kPath);
            ADD_FAILURE() << "accepted";
        } catch (const RegistryError& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

// A name fits a buffer of n characters when it has at most n - 1, for the
// terminating zero; data likewise in bytes.
TEST(RegistryFile, ReadsFailWhenTheBufferIsTooSmall) {
    const std::string text = "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Cores]\n\"" + std::string(9, 'n') + "\"=\"" +
                             std::string(19, 'd') + "\"\n";
    const Key key = *Key::fromText(text, "r.reg", kRoot, kPath);
    EXPECT_EQ(key.enumerate(0, 10, 20), std::string(9, 'n'));
    EXPECT_FALSE(key.enumerate(0, 9, 20));
    EXPECT_FALSE(key.enumerate(0, 10, 19));
    EXPECT_FALSE(key.enumerate(1, 10, 20));
    EXPECT_EQ(key.query("NNNNNNNNN", 20), std::string(19, 'd'));
    EXPECT_FALSE(key.query(std::string(9, 'n'), 19));
    EXPECT_FALSE(key.query("other", 100));
}

// A large key reads and lists in near-linear time: 200,000 values (reading
// and listing once took minutes each at this size), every tenth given again
// later under another case with new data.
TEST(RegistryFile, ALargeKeyReadsAndListsInOnePass) {
    const size_t count = 200000;
    auto name = [](size_t k) { return "core" + std::to_string(k); };
    std::string text = "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Cores]\n";
    std::vector<std::string> expected;
    for (size_t k = 0; k < count; ++k) {
        text += "\"" + name(k) + "\"=\"/d/" + std::to_string(k) + "\"\n";
        expected.push_back(name(k) + "=/d/" + std::to_string(k));
    }
    for (size_t k = 0; k < count; k += 10) {
        text += "\"CORE" + std::to_string(k) + "\"=\"/again/" + std::to_string(k) + "\"\n";
        expected[k] = name(k) + "=/again/" + std::to_string(k);
    }
    const std::optional<Key> key = Key::fromText(text, "large.reg", kRoot, kPath);
    ASSERT_TRUE(key);
    EXPECT_EQ(listed(*key), expected);
}

TEST(RegistryFile, OpenReadsTheFileTheSettingNames) {
    const testsupport::TempDir dir;
    const std::string file = dir.file("registry.reg");
    testsupport::writeFile(file, "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Cores]\n\"a\"=\"/x\"\n");

    unsetenv(winreg::kRegistryFileVariable);
    EXPECT_FALSE(Key::open(kRoot, kPath));
    setenv(winreg::kRegistryFileVariable, "", 1);
    EXPECT_FALSE(Key::open(kRoot, kPath));
    setenv(winreg::kRegistryFileVariable, file.c_str(), 1);
    const std::optional<Key> key = Key::open(kRoot, kPath);
    ASSERT_TRUE(key);
    EXPECT_EQ(listed(*key), (std::vector<std::string>{"a=/x"}));
    EXPECT_FALSE(Key::open(kRoot, "Software\\Vendor"));
    const std::string empty = dir.file("empty.reg");
    testsupport::writeFile(empty, "");
    setenv(winreg::kRegistryFileVariable, empty.c_str(), 1);
    EXPECT_FALSE(Key::open(kRoot, kPath));  // an empty registry has no keys

    const std::string missing = dir.file("missing.reg");
    setenv(winreg::kRegistryFileVariable, missing.c_str(), 1);
    try {
        Key::open(kRoot, kPath);
        ADD_FAILURE() << "opened a missing file";
    } catch (const RegistryError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot read the registry file '" + missing + "': No such file or directory");
    }
    setenv(winreg::kRegistryFileVariable, dir.path().c_str(), 1);  // a directory is no file
    EXPECT_THROW(Key::open(kRoot, kPath), RegistryError);
    unsetenv(winreg::kRegistryFileVariable);
}

}  // namespace
