// The mx array API: classes, dimensions, text, containers and ownership.
#include "mex.h"
#include "mexhost/host.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using mexhost::ArrayPtr;

namespace {

struct ClassCase {
  mxClassID id;
  int number;  // the platform's numbering
  const char* name;
  size_t elementSize;
};

TEST(MxArray, ClassNumbersNamesAndElementSizes) {
  const ClassCase cases[] = {
      {mxCELL_CLASS, 1, "cell", sizeof(void*)},
      {mxSTRUCT_CLASS, 2, "struct", sizeof(void*)},
      {mxLOGICAL_CLASS, 3, "logical", 1},
      {mxCHAR_CLASS, 4, "char", 2},
      {mxDOUBLE_CLASS, 6, "double", 8},
      {mxSINGLE_CLASS, 7, "single", 4},
      {mxINT8_CLASS, 8, "int8", 1},
      {mxUINT8_CLASS, 9, "uint8", 1},
      {mxINT16_CLASS, 10, "int16", 2},
      {mxUINT16_CLASS, 11, "uint16", 2},
      {mxINT32_CLASS, 12, "int32", 4},
      {mxUINT32_CLASS, 13, "uint32", 4},
      {mxINT64_CLASS, 14, "int64", 8},
      {mxUINT64_CLASS, 15, "uint64", 8},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<int>(c.id), c.number);
    ArrayPtr a;
    if (c.id == mxCELL_CLASS)
      a.reset(mxCreateCellMatrix(2, 3));
    else if (c.id == mxSTRUCT_CLASS)
      a.reset(mxCreateStructMatrix(2, 3, 0, nullptr));
    else if (c.id == mxLOGICAL_CLASS)
      a.reset(mxCreateLogicalMatrix(2, 3));
    else if (c.id == mxCHAR_CLASS)
      a.reset(mxCreateCharArray(2, std::vector<mwSize>{2, 3}.data()));
    else
      a.reset(mxCreateNumericMatrix(2, 3, c.id, mxREAL));
    ASSERT_TRUE(a);
    EXPECT_EQ(mxGetClassID(a.get()), c.id);
    EXPECT_STREQ(mxGetClassName(a.get()), c.name);
    EXPECT_TRUE(mxIsClass(a.get(), c.name));
    EXPECT_EQ(mxGetElementSize(a.get()), c.elementSize);
    EXPECT_EQ(mxGetNumberOfElements(a.get()), 6u);
    EXPECT_EQ(mxIsNumeric(a.get()), c.number >= 6);
  }
  EXPECT_EQ(mxCreateNumericMatrix(1, 1, mxCELL_CLASS, mxREAL), nullptr);
}

TEST(MxArray, DimensionsAreNormalised) {
  struct Case {
    std::vector<mwSize> given, kept;
  };
  const Case cases[] = {
      {{}, {0, 0}},        {{5}, {5, 1}},          {{2, 3}, {2, 3}},
      {{2, 3, 1}, {2, 3}}, {{2, 1, 4}, {2, 1, 4}}, {{2, 3, 4, 1, 1}, {2, 3, 4}},
  };
  for (const Case& c : cases) {
    ArrayPtr a(mxCreateNumericArray(c.given.size(), c.given.data(), mxDOUBLE_CLASS, mxREAL));
    const std::vector<mwSize> dims(mxGetDimensions(a.get()),
                                   mxGetDimensions(a.get()) + mxGetNumberOfDimensions(a.get()));
    EXPECT_EQ(dims, c.kept);
  }
  ArrayPtr a(
      mxCreateNumericArray(3, std::vector<mwSize>{2, 3, 4}.data(), mxINT16_CLASS, mxCOMPLEX));
  EXPECT_EQ(mxGetM(a.get()), 2u);
  EXPECT_EQ(mxGetN(a.get()), 12u);
  EXPECT_TRUE(mxIsComplex(a.get()));
  ASSERT_NE(mxGetImagData(a.get()), nullptr);
  EXPECT_EQ(static_cast<const int16_t*>(mxGetImagData(a.get()))[23], 0);
}

TEST(MxArray, DataStartsZeroedAndEmptyArraysHaveNone) {
  ArrayPtr d(mxCreateDoubleMatrix(3, 2, mxCOMPLEX));
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(mxGetPr(d.get())[k], 0.0);
    EXPECT_EQ(mxGetPi(d.get())[k], 0.0);
  }
  ArrayPtr r(mxCreateDoubleMatrix(3, 2, mxREAL));
  EXPECT_EQ(mxGetPi(r.get()), nullptr);
  ArrayPtr e(mxCreateDoubleMatrix(0, 5, mxREAL));
  EXPECT_TRUE(mxIsEmpty(e.get()));
  EXPECT_EQ(mxGetPr(e.get()), nullptr);
  EXPECT_EQ(mxGetScalar(e.get()), 0.0);
}

TEST(MxArray, ScalarIsTheFirstElementOfAnyClass) {
  ArrayPtr i8(mxCreateNumericMatrix(1, 2, mxINT8_CLASS, mxREAL));
  static_cast<int8_t*>(mxGetData(i8.get()))[0] = -5;
  EXPECT_EQ(mxGetScalar(i8.get()), -5.0);
  ArrayPtr u64(mxCreateNumericMatrix(1, 1, mxUINT64_CLASS, mxREAL));
  static_cast<uint64_t*>(mxGetData(u64.get()))[0] = 1ull << 40;
  EXPECT_EQ(mxGetScalar(u64.get()), std::ldexp(1.0, 40));
  ArrayPtr s(mxCreateNumericMatrix(1, 1, mxSINGLE_CLASS, mxREAL));
  static_cast<float*>(mxGetData(s.get()))[0] = 0.5f;
  EXPECT_EQ(mxGetScalar(s.get()), 0.5);
  ArrayPtr t(mxCreateString("A"));
  EXPECT_EQ(mxGetScalar(t.get()), 65.0);
  ArrayPtr l(mxCreateLogicalScalar(true));
  EXPECT_EQ(mxGetScalar(l.get()), 1.0);
  EXPECT_TRUE(mxIsLogicalScalarTrue(l.get()));
  ArrayPtr c(mxCreateCellMatrix(1, 1));
  EXPECT_EQ(mxGetScalar(c.get()), 0.0);
}

TEST(MxArray, GetStringTruncatesAndReportsIt) {
  ArrayPtr on(mxCreateString("on"));
  struct Case {
    mwSize buflen;
    const char* text;
    int status;
  };
  const Case cases[] = {{3, "on", 0}, {10, "on", 0}, {2, "o", 1}, {1, "", 1}};
  for (const Case& c : cases) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(mxGetString(on.get(), buffer, c.buflen), c.status);
    EXPECT_STREQ(buffer, c.text);
  }
  // Not text: status 1 and the buffer untouched.
  ArrayPtr five(mxCreateDoubleScalar(5));
  char buffer[4] = "abc";
  EXPECT_EQ(mxGetString(five.get(), buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(mxArrayToString(five.get()), nullptr);
}

TEST(MxArray, TextIsColumnMajorAndKeepsEveryByte) {
  ArrayPtr m(mxCreateCharArray(2, std::vector<mwSize>{2, 3}.data()));
  const char16_t rows[2][4] = {u"abc", u"def"};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) mxGetChars(m.get())[r + 2 * c] = rows[r][c];
  char* s = mxArrayToString(m.get());
  EXPECT_STREQ(s, "adbecf");
  mxFree(s);
  const std::string bytes = "caf\xc3\xa9 \x01";
  ArrayPtr t(mxCreateString(bytes.c_str()));
  EXPECT_EQ(mxGetN(t.get()), bytes.size());
  char* back = mxArrayToString(t.get());
  EXPECT_EQ(std::string(back), bytes);
  mxFree(back);
}

TEST(MxArray, CellsAndStructsAreColumnMajor) {
  ArrayPtr cell(mxCreateCellMatrix(2, 3));
  for (int k = 0; k < 6; ++k) EXPECT_EQ(mxGetCell(cell.get(), k), nullptr);
  mxSetCell(cell.get(), 1 + 2 * 2, mxCreateDoubleScalar(12));  // row 1, column 2
  EXPECT_EQ(mxGetScalar(mxGetCell(cell.get(), 5)), 12.0);
  EXPECT_EQ(mxGetCell(cell.get(), 6), nullptr);

  const char* names[] = {"a", "b"};
  ArrayPtr s(mxCreateStructMatrix(2, 2, 2, names));
  EXPECT_EQ(mxGetNumberOfFields(s.get()), 2);
  EXPECT_STREQ(mxGetFieldNameByNumber(s.get(), 1), "b");
  EXPECT_EQ(mxGetFieldNumber(s.get(), "b"), 1);
  EXPECT_EQ(mxGetFieldNumber(s.get(), "c"), -1);
  mxSetField(s.get(), 3, "b", mxCreateString("last"));
  char* t = mxArrayToString(mxGetFieldByNumber(s.get(), 3, 1));
  EXPECT_STREQ(t, "last");
  mxFree(t);
  EXPECT_EQ(mxGetField(s.get(), 3, "a"), nullptr);
  EXPECT_EQ(mxGetField(s.get(), 4, "b"), nullptr);
  EXPECT_EQ(mxGetField(s.get(), 0, "c"), nullptr);
}

TEST(MxArray, DuplicateIsDeep) {
  const char* names[] = {"v"};
  ArrayPtr s(mxCreateStructMatrix(1, 1, 1, names));
  ArrayPtr cell(mxCreateCellMatrix(1, 2));
  mxSetCell(cell.get(), 0, mxCreateDoubleMatrix(1, 1, mxCOMPLEX));
  mxGetPi(mxGetCell(cell.get(), 0))[0] = 3;
  mxSetField(s.get(), 0, "v", cell.release());
  ArrayPtr copy(mxDuplicateArray(s.get()));
  mxArray* inner = mxGetCell(mxGetField(copy.get(), 0, "v"), 0);
  EXPECT_EQ(mxGetPi(inner)[0], 3.0);
  mxGetPi(inner)[0] = 4;
  EXPECT_EQ(mxGetPi(mxGetCell(mxGetField(s.get(), 0, "v"), 0))[0], 3.0);
  EXPECT_EQ(mxGetCell(mxGetField(copy.get(), 0, "v"), 1), nullptr);
}

TEST(MxArray, ElementsHaveOneOwner) {
  const size_t before = mexhost::liveArrays();
  {
    ArrayPtr a(mxCreateCellMatrix(1, 2));
    ArrayPtr b(mxCreateCellMatrix(1, 1));
    mxArray* x = mxCreateDoubleScalar(1);
    mxSetCell(a.get(), 0, x);
    // Already held by a: b gets its own copy.
    mxSetCell(b.get(), 0, x);
    EXPECT_NE(mxGetCell(b.get(), 0), x);
    // Destroying an element empties its slot.
    mxDestroyArray(x);
    EXPECT_EQ(mxGetCell(a.get(), 0), nullptr);
    EXPECT_EQ(mxGetScalar(mxGetCell(b.get(), 0)), 1.0);
  }
  EXPECT_EQ(mexhost::liveArrays(), before);
}

TEST(MxArray, BadStructsAndSlotsRaiseInsteadOfCorrupting) {
  const char* bad[] = {"1x"};
  const char* twice[] = {"a", "a"};
  EXPECT_FALSE(mexhost::runGuarded("t", [&] { mxCreateStructMatrix(1, 1, 1, bad); }) ==
               std::nullopt);
  EXPECT_FALSE(mexhost::runGuarded("t", [&] { mxCreateStructMatrix(1, 1, 2, twice); }) ==
               std::nullopt);
  ArrayPtr cell(mxCreateCellMatrix(1, 1));
  auto error = mexhost::runGuarded("t", [&] {
    mexhost::CallScope scope;
    mxSetCell(cell.get(), 1, mxCreateDoubleScalar(1));
  });
  ASSERT_TRUE(error);
  const char* names[] = {"a"};
  ArrayPtr s(mxCreateStructMatrix(1, 1, 1, names));
  error = mexhost::runGuarded("t", [&] {
    mexhost::CallScope scope;
    mxSetField(s.get(), 0, "b", mxCreateDoubleScalar(1));
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "Reference to non-existent field 'b'.");
  error = mexhost::runGuarded("t", [&] { mxCreateDoubleMatrix(SIZE_MAX / 2, 4, mxREAL); });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, "Out of memory.");
}

TEST(CallScope, FreesWhatItMadeUnlessReleasedOrPersistent) {
  const size_t arrays = mexhost::liveArrays(), blocks = mexhost::liveBlocks();
  mxArray* released = nullptr;
  mxArray* persistent = nullptr;
  void* block = nullptr;
  {
    mexhost::CallScope scope;
    mxCreateDoubleMatrix(10, 10, mxREAL);
    mxArray* cell = mxCreateCellMatrix(1, 1);
    mxSetCell(cell, 0, mxCreateString("x"));
    mxSetCell(cell, 0, mxCreateString("y"));  // "x" falls back to the scope
    void* p = mxMalloc(10);
    p = mxRealloc(p, 1000);
    mxCalloc(3, 3);
    released = mxCreateDoubleScalar(2);
    EXPECT_TRUE(scope.release(released));
    EXPECT_FALSE(scope.release(released));
    persistent = mxCreateDoubleScalar(3);
    mexMakeArrayPersistent(persistent);
    block = mxMalloc(8);
    mexMakeMemoryPersistent(block);
  }
  EXPECT_EQ(mexhost::liveArrays(), arrays + 2);
  EXPECT_EQ(mexhost::liveBlocks(), blocks + 1);
  mxDestroyArray(released);
  mxDestroyArray(persistent);
  mxFree(block);
  EXPECT_EQ(mexhost::liveArrays(), arrays);
  EXPECT_EQ(mexhost::liveBlocks(), blocks);
}

TEST(CallScope, InnerScopeFreesOnlyItsOwn) {
  const size_t arrays = mexhost::liveArrays();
  mexhost::CallScope outer;
  mxArray* kept = mxCreateDoubleScalar(1);
  void* block = mxMalloc(4);
  {
    mexhost::CallScope inner;
    mxCreateDoubleScalar(2);
    mxFree(block);  // an outer block freed inside stays freed once
  }
  EXPECT_EQ(mexhost::liveArrays(), arrays + 1);
  EXPECT_EQ(mxGetScalar(kept), 1.0);
}

TEST(MxArray, SpecialValues) {
  EXPECT_TRUE(mxIsNaN(mxGetNaN()));
  EXPECT_TRUE(mxIsInf(mxGetInf()));
  EXPECT_FALSE(mxIsInf(1e308));
}

}  // namespace
