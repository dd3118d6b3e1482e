// The mx array itself and the untracked constructors the layer builds on.
#pragma once

#include "matrix.h"
#include "mexhost/host.hpp"

#include <string>
#include <vector>

namespace mexhost::detail {
class Scope;
}

struct mxArray_tag {
  mxClassID classId = mxDOUBLE_CLASS;
  std::vector<mwSize> dims{0, 0};
  bool complex = false;
  // Numeric, logical and char data; nullptr when empty.
  void* real = nullptr;
  void* imag = nullptr;
  // Cell: one per element. Struct: fields.size() per element, element-major.
  // Object: its properties, stored once whatever its dimensions (those of
  // the value it stands for). Owned; nullptr for an empty slot.
  std::vector<mxArray*> elements;
  std::vector<std::string> fields;  // struct fields or object properties
  std::string objectClass;
  // The container holding this array, or the MEX call that owns it.
  mxArray* parent = nullptr;
  mexhost::detail::Scope* scope = nullptr;

  mxArray_tag();
  ~mxArray_tag();
  mxArray_tag(const mxArray_tag&) = delete;
  mxArray_tag& operator=(const mxArray_tag&) = delete;

  size_t numel() const;
  size_t fieldCount() const { return fields.size(); }
};

namespace mexhost::detail {

size_t elementSize(mxClassID id);
bool isNumericClass(mxClassID id);
const char* className(const mxArray* array);

// Dimension lists as the platform normalises them: at least two, trailing
// singletons beyond the second dropped.
std::vector<mwSize> makeDims(mwSize ndim, const mwSize* dims);
std::vector<mwSize> makeDims(mwSize m, mwSize n);

// Constructors of arrays owned by the caller (tracked by no scope).
ArrayPtr newNumeric(mxClassID id, std::vector<mwSize> dims, bool complex);
ArrayPtr newCell(std::vector<mwSize> dims);
ArrayPtr newStruct(std::vector<mwSize> dims, std::vector<std::string> fields);
ArrayPtr newString(const std::string& text);
ArrayPtr newScalar(double value);
ArrayPtr newLogicalScalar(bool value);
ArrayPtr newException(const std::string& identifier, const std::string& message);
// The value of a property of an object; nullptr when it has none by that name.
const mxArray* property(const mxArray* object, const std::string& name);
ArrayPtr duplicate(const mxArray* array);

// Hands `array` to the innermost MEX call, if any, and returns it.
mxArray* track(ArrayPtr array);

// Puts `value` into slot `slot` of a cell, struct or object.
void setElement(mxArray* container, size_t slot, mxArray* value);

// Element k of a numeric, logical or char array as a double (real part).
double realValue(const mxArray* array, size_t k);

// A numeric, logical or char array as a double array (complex parts kept);
// nullptr for any other class.
ArrayPtr toDouble(const mxArray* array);

// The bytes of a char array, column-major, one byte per character.
std::string text(const mxArray* array);

}  // namespace mexhost::detail
