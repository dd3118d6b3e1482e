// Vector views and owning arrays of the four reference kinds.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include <testsupport/restriction.h>

#include "simulation/amath_dataimpl.h"
#include "simulation/messages.h"

using namespace simulation;

// bindElem makes a reference share the element, while getElem copies the value out. The view
// addresses the same elements by one row-major index, so in this 2 by 3 array (1, 2) is 1 * 3 + 2
// = 5.
TEST(Arrays, DoubleElementsAreBoundInPlace) {
  DoubleRef::Array2D array(&SysDoubleType::builtIn, 2, 3);
  DoubleRef r(&SysDoubleType::builtIn), copy(&SysDoubleType::builtIn);
  array.setElem(1, 2, 5.0);
  array.bindElem(r, 1, 2);
  EXPECT_EQ(5.0, r.getRef());
  r.getRef() = 6.5;  // writes through to the array
  array.getElem(copy, 1, 2);
  EXPECT_EQ(6.5, copy.getRef());
  // An element that was never set reads as zero.
  array.getElem(copy, 0, 0);
  EXPECT_EQ(0.0, copy.getRef());

  DoubleRef::VectorRef view;
  view.setReference(&array);
  view.bindElem(r, 5);
  EXPECT_EQ(6.5, r.getRef());
  view.bindElem(r, 3 + 1);  // row 1, column 1
  r.getRef() = 9;
  array.getElem(copy, 1, 1);
  EXPECT_EQ(9.0, copy.getRef());
}

TEST(Arrays, VectorBindingIsBoundsChecked) {
  std::vector<float> values(4, 1.0f);
  values[3] = 4.0f;
  SingleRef::VectorRef view(&values);
  SingleRef r(&SysSingleType::builtIn);
  // Gives r a value found nowhere in the vector, so that a failed bindElem which still rebound it
  // would show.
  r.getRef() = 7.0f;
  EXPECT_THROW(view.bindElem(r, -1), std::out_of_range);
  EXPECT_THROW(view.bindElem(r, 4), std::out_of_range);
  EXPECT_EQ(7.0f, r.getRef());  // unchanged
  view.bindElem(r, 3);
  EXPECT_EQ(4.0f, r.getRef());

  std::vector<MPZ> integers(3);
  FixedRef f(&WideFixedType::legacy);
  FixedRef::VectorRef fixedView;
  fixedView.setReference(&integers);
  EXPECT_THROW(fixedView.bindElem(f, 3), std::out_of_range);
  fixedView.bindElem(f, 2);
  // Writes through the view into the caller's vector, which the view refers to rather than copies.
  f.setValue(-12);
  EXPECT_EQ(0, mpz_cmp_si(integers[2].value, -12));
}

TEST(Arrays, FixedArrayOwnsAndCopiesItsIntegers) {
  FixedRef::Array2D array(&WideFixedType::legacy, 3, 2);
  FixedRef r(&WideFixedType::legacy);
  array.bindElem(r, 2, 1);
  EXPECT_TRUE(r.isZero());
  // 5^300 needs about 700 bits, so the element spans several limbs and the copy has to duplicate
  // its limb storage.
  mpz_ui_pow_ui(r.getRef(), 5, 300);
  FixedRef::Array2D copy(array);
  FixedRef c(&WideFixedType::legacy);
  copy.bindElem(c, 2, 1);
  EXPECT_TRUE(c.isEqual(r));
  c.setZero();  // the copy is deep
  EXPECT_FALSE(r.isZero());
  FixedRef::VectorRef view;
  view.setReference(&copy);
  // In 3 rows of 2, index 5 is (2, 1), the element cleared through c. The view therefore looks at
  // the copy, not at the original.
  view.bindElem(c, 5);
  EXPECT_TRUE(c.isZero());
}

TEST(Arrays, VarFloatArrayHoldsValuesOfTheTypePrecisionAndCopiesDeeply) {
  const VarFloatType half("half", 5, 10, true);
  VarFloatRef::Array2D array(&half, 2, 2);
  VarFloatRef r(&half);
  const VarFloatType wide("wide", 11, 60, false);
  VarFloatRef wideRef(&wide);

  array.setElem(0, 0, 0.1);
  array.bindElem(r, 0, 0);
  // 10 fraction bits plus the leading one give the 11 bits of precision expected from the array's
  // elements.
  MPFR expected(11);
  mpfr_set_d(expected.value, 0.1, MPFR_RNDN);
  EXPECT_EQ(11, mpfr_get_prec(r.getRef()));
  EXPECT_TRUE(mpfr_equal_p(expected.value, r.getRef()));
  array.getElem(wideRef, 0, 0);  // rounded to the reference's precision
  EXPECT_TRUE(mpfr_equal_p(expected.value, wideRef.getRef()));
  array.getElem(wideRef, 1, 1);
  EXPECT_TRUE(wideRef.isZero());
  // MPFR has signed zeros and starts new numbers as NaN, so an untouched element must have been
  // set to +0 explicitly.
  EXPECT_FALSE(wideRef.getSignBit());

  {
    VarFloatRef::Array2D copy(array);
    VarFloatRef c(&half);
    copy.bindElem(c, 0, 0);
    // Different storage with equal contents: this is what lets setOne below leave r alone.
    EXPECT_NE(c.value(), r.value());
    EXPECT_TRUE(mpfr_equal_p(expected.value, c.getRef()));
    c.setOne();
    EXPECT_TRUE(mpfr_equal_p(expected.value, r.getRef()));
    VarFloatRef::Array2D assigned(&half, 1, 1);
    // Assignment replaces a 1 by 1 array with a 2 by 2 one, and the self-assignment after it must
    // keep the contents. Index 0 then still reads the 1 that was set in the copy.
    assigned = copy;
    assigned = assigned;
    VarFloatRef::VectorRef view;
    view.setReference(&assigned);
    view.bindElem(c, 0);
    EXPECT_EQ(0, mpfr_cmp_ui(c.getRef(), 1));
    EXPECT_THROW(view.bindElem(c, 4), std::out_of_range);
  }  // copies free their own values only
  EXPECT_TRUE(mpfr_equal_p(expected.value, r.getRef()));
}

TEST(Arrays, SingleArrayRoundsParametersToFloat) {
  SingleRef::Array2D array(&SysSingleType::builtIn, 1, 4);
  SingleRef r(&SysSingleType::builtIn);
  array.setElem(0, 3, 0.1);
  array.getElem(r, 0, 3);
  EXPECT_EQ(0.1f, r.getRef());
  testsupport::ThrowingSimulationRestrictions guard;
  // An array refuses a type of another reference kind. The guard turns the reported restriction
  // into an exception that the test can catch.
  EXPECT_THROW(SingleRef::Array2D(&SysDoubleType::builtIn, 1, 1), RestrictionError);
  EXPECT_THROW(DoubleRef::Array2D(&WideFixedType::legacy, 1, 1), RestrictionError);
}
