#include "cyclar/DynamicLibrary.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using AnswerFn = int (*)();
using AddFn = int (*)(int, int);

// True when the module is still mapped into the process (RTLD_NOLOAD loads
// nothing; it only reports a module that is already there).
bool stillLoaded(const char* path)
{
    void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

TEST(DynamicLibrary, LoadsByPathAndFindsEntryPoints)
{
    for (bool flag : {false, true}) {
        DynamicLibrary lib(std::string(TEST_MODULE_PATH), flag);
        ASSERT_NE(lib.getLibraryInstance(), nullptr) << "flag " << flag;
        auto answer = reinterpret_cast<AnswerFn>(lib.getSymbolAddress("vmdl_answer"));
        auto add = reinterpret_cast<AddFn>(lib.getSymbolAddress(std::string("vmdl_add")));
        ASSERT_NE(answer, nullptr);
        ASSERT_NE(add, nullptr);
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(add(40, 2), 42);
        EXPECT_EQ(lib.getSymbolAddress("vmdl_missing"), nullptr);
        EXPECT_EQ(lib.getLibraryName(), TEST_MODULE_PATH);
    }
}

TEST(DynamicLibrary, FailedLoadPrintsOneLineAndKeepsNullHandle)
{
    const std::string missing = std::string(TEST_MODULE_PATH) + ".absent.so";
    testing::internal::CaptureStdout();
    DynamicLibrary lib(missing.c_str(), false);
    DynamicLibrary copy(lib);
    DynamicLibrary assigned(TEST_MODULE_PATH);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Couldn't load library '" + missing + "'\n");  // the copy prints nothing

    EXPECT_EQ(lib.getLibraryInstance(), nullptr);
    EXPECT_EQ(copy.getLibraryInstance(), nullptr);
    EXPECT_EQ(lib.getSymbolAddress("vmdl_answer"), nullptr);

    assigned = lib;
    EXPECT_EQ(assigned.getLibraryInstance(), nullptr);
    EXPECT_EQ(assigned.getLibraryName(), missing);
}

TEST(DynamicLibrary, DestroyingOrOverwritingNeverUnloads)
{
    void* handle = nullptr;
    {
        DynamicLibrary lib(TEST_MODULE_PATH);
        handle = lib.getLibraryInstance();
        ASSERT_NE(handle, nullptr);
        DynamicLibrary copy(lib);
        EXPECT_EQ(copy.getLibraryInstance(), handle);
        testing::internal::CaptureStdout();
        copy = DynamicLibrary("/nonexistent/vmdl_none.so");
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(copy.getLibraryInstance(), nullptr);
    }
    EXPECT_TRUE(stillLoaded(TEST_MODULE_PATH));

    // A handle set from outside is used as it is.
    DynamicLibrary empty("");
    empty.setLibraryInstance(handle);
    auto answer = reinterpret_cast<AnswerFn>(empty.getSymbolAddress("vmdl_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
}

}  // namespace
