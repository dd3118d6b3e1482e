// mx arrays: storage, ownership between containers and MEX calls, and the
// matrix API on top of them.
#include "array_impl.hpp"
#include "scope_impl.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace {

// Builds the mx arrays and gives them one ownership rule: an array belongs to its parent
// container, to the current MEX call scope, or to whoever holds it in an ArrayPtr. The new*
// builders return an untracked ArrayPtr, and the extern "C" creators pass that through track,
// which enters it in the current scope if there is one. Storing an array in a cell, struct or
// object goes through setElement, which moves it out of its scope and under the container.
// Destruction runs the other way, through mxDestroyArray, which unhooks the array from its parent
// and scope before deleting it with all its elements.
std::atomic<size_t> g_liveArrays{0};

// Classes whose elements lie in the real and imag buffers. Logical and char are named separately
// because isNumericClass covers only the numeric range.
bool hasData(mxClassID id) {
  return id == mxLOGICAL_CLASS || id == mxCHAR_CLASS || mexhost::detail::isNumericClass(id);
}

// numel * size, or raises the out-of-memory error when it cannot be stored.
size_t byteCount(size_t numel, size_t size) {
  // Dividing the limit avoids an overflow in the test itself, and size 0 must be kept out of the
  // division. With a 64-bit size_t and size 8 the largest numel accepted is 2^61 - 1.
  if (size != 0 && numel > std::numeric_limits<size_t>::max() / size)
    mexhost::detail::raise("Out of memory.");
  return numel * size;
}

// Zero bytes give a null pointer, so an empty array has no buffer and readers must check numel or
// the pointer first. The memory comes from calloc because ~mxArray_tag releases it with free.
void* allocateZeroed(size_t bytes) {
  if (bytes == 0) return nullptr;
  void* p = std::calloc(1, bytes);
  if (!p) mexhost::detail::raise("Out of memory.");
  return p;
}

// Number of elements for the given sizes, checked for overflow at each factor. No sizes at all
// give 1, and {3, 0, 5} runs 3, 0, 0; the d != 0 test keeps a zero size out of the division.
size_t elementCount(const std::vector<mwSize>& dims) {
  size_t n = 1;
  for (mwSize d : dims) {
    if (d != 0 && n > std::numeric_limits<size_t>::max() / d)
      mexhost::detail::raise("Out of memory.");
    n *= d;
  }
  return n;
}

// The caller must keep k below the element count, since nothing is checked here. 64-bit integers
// beyond 2^53 in magnitude may be rounded by the conversion.
template <class T>
double elementAsDouble(const void* data, size_t k) {
  return static_cast<double>(static_cast<const T*>(data)[k]);
}

// Element k of numeric, logical or char data of class `id` as a double.
double numberAt(mxClassID id, const void* d, size_t k) {
  switch (id) {
    case mxDOUBLE_CLASS:
      return elementAsDouble<double>(d, k);
    case mxSINGLE_CLASS:
      return elementAsDouble<float>(d, k);
    case mxINT8_CLASS:
      return elementAsDouble<int8_t>(d, k);
    case mxUINT8_CLASS:
      return elementAsDouble<uint8_t>(d, k);
    case mxINT16_CLASS:
      return elementAsDouble<int16_t>(d, k);
    case mxUINT16_CLASS:
      return elementAsDouble<uint16_t>(d, k);
    case mxINT32_CLASS:
      return elementAsDouble<int32_t>(d, k);
    case mxUINT32_CLASS:
      return elementAsDouble<uint32_t>(d, k);
    case mxINT64_CLASS:
      return elementAsDouble<int64_t>(d, k);
    case mxUINT64_CLASS:
      return elementAsDouble<uint64_t>(d, k);
    case mxLOGICAL_CLASS:
      return elementAsDouble<mxLogical>(d, k);
    case mxCHAR_CLASS:
      return elementAsDouble<mxChar>(d, k);
    // Cells, structs, objects and the remaining classes have no number to read and give 0.
    default:
      return 0.0;
  }
}

void checkFieldName(const std::string& name) {
  if (!mexhost::isValidName(name)) mexhost::detail::raise("Invalid field name '" + name + "'.");
}

// Shared lookup behind mxGetField and mxGetFieldByNumber. Anything that is not a struct, or a
// field or index out of range, gives nullptr rather than an error, which lets callers pass on the
// -1 of a failed name search.
mxArray* fieldSlot(const mxArray* array, mwIndex index, int field) {
  if (!array || array->classId != mxSTRUCT_CLASS) return nullptr;
  if (field < 0 || static_cast<size_t>(field) >= array->fieldCount() || index >= array->numel())
    return nullptr;
  // All fields of one struct element lie side by side. With 3 fields, field 1 of element 2 is in
  // slot 2 * 3 + 1 = 7; mxSetFieldByNumber must use the same formula.
  return array->elements[index * array->fieldCount() + field];
}

}  // namespace

// Elements inside containers are counted as well: a cell holding three doubles adds 4 to the
// counter.
mxArray_tag::mxArray_tag() { ++g_liveArrays; }

mxArray_tag::~mxArray_tag() {
  std::free(real);
  std::free(imag);
  // Elements are deleted directly rather than through mxDestroyArray: setElement and duplicate
  // leave them in no scope, and the slots they would be cleared from are going away too.
  for (mxArray* e : elements) delete e;
  --g_liveArrays;
}

// A plain product without an overflow check; newNumeric, newCell and newStruct have already put
// the same sizes through elementCount.
size_t mxArray_tag::numel() const {
  size_t n = 1;
  for (mwSize d : dims) n *= d;
  return n;
}

namespace mexhost {

// Goes through mxDestroyArray rather than delete, so that a parent or a scope still pointing to
// the array forgets it first.
void ArrayDeleter::operator()(mxArray* array) const noexcept { mxDestroyArray(array); }

size_t liveArrays() { return g_liveArrays; }

// Fields and elements run in parallel, one slot per property whatever the dimensions, unlike a
// struct array with its slots per element. The dimensions are taken as given, without the
// normalising of makeDims. If a name is repeated, the half-built object and the remaining values
// are freed by their ArrayPtrs.
ArrayPtr newObject(const std::string& className, std::vector<mwSize> dims,
                   std::vector<std::pair<std::string, ArrayPtr>> properties) {
  ArrayPtr a(new mxArray);
  a->classId = mxOBJECT_CLASS;
  a->objectClass = className;
  a->dims = std::move(dims);
  for (auto& [name, value] : properties) {
    if (std::find(a->fields.begin(), a->fields.end(), name) != a->fields.end())
      throw std::invalid_argument("property \"" + name + "\" given twice");
    a->fields.push_back(name);
    a->elements.push_back(nullptr);
    // The slot is pushed first because setElement replaces an existing slot. It also takes the
    // value out of any scope, or copies it if another container holds it. A null value leaves the
    // slot empty.
    if (value) detail::setElement(a.get(), a->elements.size() - 1, value.release());
  }
  return a;
}

namespace detail {

// Bytes per element; containers count one pointer per slot. Classes without storage here give 0,
// which makes newNumeric allocate nothing for them.
size_t elementSize(mxClassID id) {
  switch (id) {
    case mxDOUBLE_CLASS:
    case mxINT64_CLASS:
    case mxUINT64_CLASS:
      return 8;
    case mxSINGLE_CLASS:
    case mxINT32_CLASS:
    case mxUINT32_CLASS:
      return 4;
    case mxINT16_CLASS:
    case mxUINT16_CLASS:
    case mxCHAR_CLASS:
      return 2;
    case mxINT8_CLASS:
    case mxUINT8_CLASS:
    case mxLOGICAL_CLASS:
      return 1;
    case mxCELL_CLASS:
    case mxSTRUCT_CLASS:
    case mxOBJECT_CLASS:
      return sizeof(mxArray*);
    default:
      return 0;
  }
}

// Relies on the numeric class IDs being contiguous in the enum, from double to uint64.
bool isNumericClass(mxClassID id) { return id >= mxDOUBLE_CLASS && id <= mxUINT64_CLASS; }

const char* className(const mxArray* array) {
  switch (array->classId) {
    case mxCELL_CLASS:
      return "cell";
    case mxSTRUCT_CLASS:
      return "struct";
    case mxLOGICAL_CLASS:
      return "logical";
    case mxCHAR_CLASS:
      return "char";
    case mxVOID_CLASS:
      return "void";
    case mxDOUBLE_CLASS:
      return "double";
    case mxSINGLE_CLASS:
      return "single";
    case mxINT8_CLASS:
      return "int8";
    case mxUINT8_CLASS:
      return "uint8";
    case mxINT16_CLASS:
      return "int16";
    case mxUINT16_CLASS:
      return "uint16";
    case mxINT32_CLASS:
      return "int32";
    case mxUINT32_CLASS:
      return "uint32";
    case mxINT64_CLASS:
      return "int64";
    case mxUINT64_CLASS:
      return "uint64";
    case mxFUNCTION_CLASS:
      return "function_handle";
    case mxOPAQUE_CLASS:
      return "opaque";
    case mxOBJECT_CLASS:
      // Points into the array itself, so this name is valid only while the array lives, whereas
      // the other names are literals.
      return array->objectClass.c_str();
    default:
      return "unknown";
  }
}

// Brings sizes into MATLAB's form: at least two dimensions and no trailing ones beyond the second.
// So {5} becomes {5, 1}, {2, 3, 1, 1} becomes {2, 3}, {2, 1, 3} stays, and no sizes give 0-by-0.
// mxGetM reads dims[0] without a check and needs this.
std::vector<mwSize> makeDims(mwSize ndim, const mwSize* dims) {
  std::vector<mwSize> d(dims, dims + ndim);
  if (d.empty()) d = {0, 0};
  if (d.size() == 1) d.push_back(1);
  while (d.size() > 2 && d.back() == 1) d.pop_back();
  return d;
}

std::vector<mwSize> makeDims(mwSize m, mwSize n) { return {m, n}; }

// Makes zero-filled data of the given class. An empty complex array has no imag buffer, so the
// complex flag, not the pointer, tells whether an array is complex. If the second allocation
// raises, the ArrayPtr frees the first.
ArrayPtr newNumeric(mxClassID id, std::vector<mwSize> dims, bool complex) {
  ArrayPtr a(new mxArray);
  a->classId = id;
  a->dims = std::move(dims);
  a->complex = complex;
  const size_t bytes = byteCount(elementCount(a->dims), elementSize(id));
  a->real = allocateZeroed(bytes);
  if (complex) a->imag = allocateZeroed(bytes);
  return a;
}

ArrayPtr newCell(std::vector<mwSize> dims) {
  ArrayPtr a(new mxArray);
  a->classId = mxCELL_CLASS;
  a->dims = std::move(dims);
  // Slots start as null pointers, not as empty arrays, and mxGetCell hands these nulls out.
  a->elements.assign(elementCount(a->dims), nullptr);
  return a;
}

// The names are checked before anything is allocated, each against those ahead of it only, so a
// pair of equal names is found at the second one.
ArrayPtr newStruct(std::vector<mwSize> dims, std::vector<std::string> fields) {
  for (size_t f = 0; f < fields.size(); ++f) {
    checkFieldName(fields[f]);
    if (std::find(fields.begin(), fields.begin() + f, fields[f]) != fields.begin() + f)
      raise("Duplicate field name '" + fields[f] + "'.");
  }
  ArrayPtr a(new mxArray);
  a->classId = mxSTRUCT_CLASS;
  a->dims = std::move(dims);
  a->fields = std::move(fields);
  const size_t numel = elementCount(a->dims);
  // Called only for its check: it raises if numel times the field count would overflow, which
  // makes the product on the next line exact.
  byteCount(numel, a->fields.size());
  a->elements.assign(numel * a->fields.size(), nullptr);
  return a;
}

// Makes one char per byte, so a multi-byte UTF-8 character takes several. Zero bytes inside the
// text are kept.
ArrayPtr newString(const std::string& text) {
  // An empty text is 0x0, as the literal '' is.
  ArrayPtr a = newNumeric(mxCHAR_CLASS, {text.empty() ? 0u : 1u, text.size()}, false);
  auto* chars = static_cast<mxChar*>(a->real);
  // The cast prevents sign extension where char is signed: byte 0xE9 becomes 233 instead of 65513,
  // and text() can turn it back into the same byte.
  for (size_t i = 0; i < text.size(); ++i) chars[i] = static_cast<unsigned char>(text[i]);
  return a;
}

ArrayPtr newScalar(double value) {
  ArrayPtr a = newNumeric(mxDOUBLE_CLASS, {1, 1}, false);
  *static_cast<double*>(a->real) = value;
  return a;
}

ArrayPtr newLogicalScalar(bool value) {
  ArrayPtr a = newNumeric(mxLOGICAL_CLASS, {1, 1}, false);
  *static_cast<mxLogical*>(a->real) = value;
  return a;
}

// Packs an error as a 1-by-1 MException object, whose parts can be read with property(). An empty
// identifier becomes a 0-by-0 char.
ArrayPtr newException(const std::string& identifier, const std::string& message) {
  std::vector<std::pair<std::string, ArrayPtr>> properties;
  properties.emplace_back("identifier", newString(identifier));
  properties.emplace_back("message", newString(message));
  return newObject("MException", {1, 1}, std::move(properties));
}

// The result still belongs to the object. A non-object, an unknown name and a property with an
// empty slot all give nullptr; the object pointer itself must not be null.
const mxArray* property(const mxArray* object, const std::string& name) {
  if (object->classId != mxOBJECT_CLASS) return nullptr;
  auto it = std::find(object->fields.begin(), object->fields.end(), name);
  return it == object->fields.end() ? nullptr : object->elements[it - object->fields.begin()];
}

// Deep copy that starts with no parent and no scope, whoever owns the source, so the caller
// decides where it goes. Elements are copied recursively and null slots stay null.
ArrayPtr duplicate(const mxArray* array) {
  ArrayPtr a(new mxArray);
  a->classId = array->classId;
  a->dims = array->dims;
  a->complex = array->complex;
  a->fields = array->fields;
  a->objectClass = array->objectClass;
  const size_t bytes = array->numel() * elementSize(array->classId);
  // Containers and empty arrays have no buffer to copy, so the byte count is used only where data
  // exists.
  if (array->real) {
    a->real = allocateZeroed(bytes);
    std::memcpy(a->real, array->real, bytes);
  }
  if (array->imag) {
    a->imag = allocateZeroed(bytes);
    std::memcpy(a->imag, array->imag, bytes);
  }
  a->elements.reserve(array->elements.size());
  for (const mxArray* e : array->elements) {
    a->elements.push_back(e ? duplicate(e).release() : nullptr);
    // Copied elements are hooked up by hand because setElement is bypassed here; without the
    // parent, destroying one would leave its slot dangling, and storing it elsewhere would share
    // it instead of copying it.
    if (a->elements.back()) a->elements.back()->parent = a.get();
  }
  return a;
}

// Hands an array to the current scope, which then frees it at the end of the call. Without a
// current scope the caller owns the returned pointer. The release comes last so that the ArrayPtr
// still holds the array while the scope records it.
mxArray* track(ArrayPtr array) {
  if (Scope* scope = currentScope()) scope->track(array.get());
  return array.release();
}

// Central rule for storing into containers: the container becomes the owner of the value, and null
// empties the slot. When the value already has a parent, even this same container in another slot,
// a copy is stored and the caller's pointer keeps naming the original.
void setElement(mxArray* container, size_t slot, mxArray* value) {
  mxArray* old = container->elements[slot];
  // Storing the element a slot already holds must change nothing; going on would copy it, as it
  // has a parent, and push the original out to the scope.
  if (old == value) return;
  if (value) {
    // An array held by another container stays there; this one gets a copy.
    if (value->parent)
      value = duplicate(value).release();
    else if (value->scope)
      value->scope->untrack(value);
    value->parent = container;
  }
  // The slot changes only after any copy has been made, so a failed copy leaves the container as
  // it was.
  container->elements[slot] = value;
  if (old) {
    // The replaced element falls back to the current call, which frees it.
    old->parent = nullptr;
    if (Scope* scope = currentScope()) scope->track(old);
  }
}

double realValue(const mxArray* array, size_t k) {
  return numberAt(array->classId, array->real, k);
}

// Converts numeric, logical and char arrays element by element, keeping dimensions and complexity.
// A double is simply copied, so the result is a new array in either case; other classes give
// nullptr.
ArrayPtr toDouble(const mxArray* a) {
  if (a->classId == mxDOUBLE_CLASS) return duplicate(a);
  if (!hasData(a->classId)) return nullptr;
  ArrayPtr d = newNumeric(mxDOUBLE_CLASS, a->dims, a->complex);
  const size_t n = a->numel();
  for (size_t k = 0; k < n; ++k) {
    static_cast<double*>(d->real)[k] = numberAt(a->classId, a->real, k);
    if (a->imag) static_cast<double*>(d->imag)[k] = numberAt(a->classId, a->imag, k);
  }
  return d;
}

// Reads in storage order, so a matrix of several rows comes out column by column: ['ab'; 'cd']
// gives "acbd". Codes from 256 up become '?', and null or non-char input gives an empty string.
std::string text(const mxArray* array) {
  std::string s;
  if (!array || array->classId != mxCHAR_CLASS) return s;
  const auto* chars = static_cast<const mxChar*>(array->real);
  const size_t n = array->numel();
  s.reserve(n);
  for (size_t i = 0; i < n; ++i) s += chars[i] < 256 ? static_cast<char>(chars[i]) : '?';
  return s;
}

}  // namespace detail
}  // namespace mexhost

using namespace mexhost::detail;

extern "C" {

mxArray* mxCreateDoubleMatrix_700(mwSize m, mwSize n, mxComplexity complexity) {
  return track(newNumeric(mxDOUBLE_CLASS, makeDims(m, n), complexity == mxCOMPLEX));
}

mxArray* mxCreateDoubleScalar(double value) { return track(newScalar(value)); }

mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity complexity) {
  // A class outside the numeric range yields nullptr instead of a MATLAB error, so the caller has
  // to test the result.
  if (!isNumericClass(classid)) return nullptr;
  return track(newNumeric(classid, makeDims(m, n), complexity == mxCOMPLEX));
}

mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classid,
                              mxComplexity complexity) {
  if (!isNumericClass(classid)) return nullptr;
  return track(newNumeric(classid, makeDims(ndim, dims), complexity == mxCOMPLEX));
}

mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n) {
  return track(newNumeric(mxLOGICAL_CLASS, makeDims(m, n), false));
}

mxArray* mxCreateLogicalArray(mwSize ndim, const mwSize* dims) {
  return track(newNumeric(mxLOGICAL_CLASS, makeDims(ndim, dims), false));
}

mxArray* mxCreateLogicalScalar(mxLogical value) { return track(newLogicalScalar(value)); }

// The text ends at its first zero byte, and null is treated as ''.
mxArray* mxCreateString(const char* text) { return track(newString(text ? text : "")); }

mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims) {
  return track(newNumeric(mxCHAR_CLASS, makeDims(ndim, dims), false));
}

mxArray* mxCreateCellMatrix(mwSize m, mwSize n) { return track(newCell(makeDims(m, n))); }

mxArray* mxCreateCellArray(mwSize ndim, const mwSize* dims) {
  return track(newCell(makeDims(ndim, dims)));
}

mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** fieldnames) {
  // The temporary vector lives until the end of the full expression, so its data pointer is valid
  // throughout the call.
  return mxCreateStructArray(2, std::vector<mwSize>{m, n}.data(), nfields, fieldnames);
}

mxArray* mxCreateStructArray(mwSize ndim, const mwSize* dims, int nfields,
                             const char** fieldnames) {
  std::vector<std::string> fields;
  // Names are copied, so the caller's strings need not outlive the call. A null name turns into ""
  // and goes to the name check in newStruct; a negative count gives a struct without fields.
  for (int f = 0; f < nfields; ++f)
    fields.emplace_back(fieldnames && fieldnames[f] ? fieldnames[f] : "");
  return track(newStruct(makeDims(ndim, dims), std::move(fields)));
}

mxArray* mxDuplicateArray(const mxArray* array) {
  return array ? track(duplicate(array)) : nullptr;
}

// Destroys the array with everything it contains, so pointers to its elements become invalid too.
void mxDestroyArray(mxArray* array) {
  if (!array) return;
  if (mxArray* parent = array->parent) {
    // Destroying an element leaves an empty slot rather than a dangling one.
    std::replace(parent->elements.begin(), parent->elements.end(), array,
                 static_cast<mxArray*>(nullptr));
  }
  // The scope must forget the array before it is deleted, or it would free it a second time when
  // the call ends.
  if (array->scope) array->scope->untrack(array);
  delete array;
}

mxClassID mxGetClassID(const mxArray* array) { return array ? array->classId : mxUNKNOWN_CLASS; }

const char* mxGetClassName(const mxArray* array) { return array ? className(array) : "unknown"; }

bool mxIsClass(const mxArray* array, const char* name) {
  // Compares with the exact class name, so an object matches its own class, such as "embedded.fi",
  // while a group name like "numeric" matches no numeric array.
  return array && name && std::strcmp(className(array), name) == 0;
}

bool mxIsNumeric(const mxArray* array) { return array && isNumericClass(array->classId); }
// These tests accept null: mxGetClassID answers mxUNKNOWN_CLASS for it, so they return false.
bool mxIsDouble(const mxArray* array) { return mxGetClassID(array) == mxDOUBLE_CLASS; }
bool mxIsSingle(const mxArray* array) { return mxGetClassID(array) == mxSINGLE_CLASS; }
bool mxIsInt8(const mxArray* array) { return mxGetClassID(array) == mxINT8_CLASS; }
bool mxIsUint8(const mxArray* array) { return mxGetClassID(array) == mxUINT8_CLASS; }
bool mxIsInt16(const mxArray* array) { return mxGetClassID(array) == mxINT16_CLASS; }
bool mxIsUint16(const mxArray* array) { return mxGetClassID(array) == mxUINT16_CLASS; }
bool mxIsInt32(const mxArray* array) { return mxGetClassID(array) == mxINT32_CLASS; }
bool mxIsUint32(const mxArray* array) { return mxGetClassID(array) == mxUINT32_CLASS; }
bool mxIsInt64(const mxArray* array) { return mxGetClassID(array) == mxINT64_CLASS; }
bool mxIsUint64(const mxArray* array) { return mxGetClassID(array) == mxUINT64_CLASS; }
bool mxIsLogical(const mxArray* array) { return mxGetClassID(array) == mxLOGICAL_CLASS; }
bool mxIsChar(const mxArray* array) { return mxGetClassID(array) == mxCHAR_CLASS; }
bool mxIsCell(const mxArray* array) { return mxGetClassID(array) == mxCELL_CLASS; }
bool mxIsStruct(const mxArray* array) { return mxGetClassID(array) == mxSTRUCT_CLASS; }
bool mxIsComplex(const mxArray* array) { return array && array->complex; }
// Null counts as empty, so a false result also guarantees a non-null array.
bool mxIsEmpty(const mxArray* array) { return !array || array->numel() == 0; }

bool mxIsLogicalScalar(const mxArray* array) { return mxIsLogical(array) && array->numel() == 1; }

bool mxIsLogicalScalarTrue(const mxArray* array) {
  // One element guarantees that the buffer exists, which makes the dereference valid.
  return mxIsLogicalScalar(array) && *static_cast<const mxLogical*>(array->real);
}

size_t mxGetM(const mxArray* array) { return array ? array->dims[0] : 0; }

// Folds all dimensions after the first into columns: a 2-by-3-by-4 array has M = 2 and N = 12, so
// M * N remains the number of elements.
size_t mxGetN(const mxArray* array) {
  if (!array) return 0;
  size_t n = 1;
  for (size_t k = 1; k < array->dims.size(); ++k) n *= array->dims[k];
  return n;
}

mwSize mxGetNumberOfDimensions(const mxArray* array) { return array ? array->dims.size() : 0; }
const mwSize* mxGetDimensions(const mxArray* array) { return array ? array->dims.data() : nullptr; }
size_t mxGetNumberOfElements(const mxArray* array) { return array ? array->numel() : 0; }
size_t mxGetElementSize(const mxArray* array) { return array ? elementSize(array->classId) : 0; }

// The class is not checked: for an int16 array the pointer is typed double but leads to 16-bit
// elements. mxGetLogicals and mxGetChars do check and give nullptr on a mismatch.
double* mxGetPr(const mxArray* array) {
  return array ? static_cast<double*>(array->real) : nullptr;
}
double* mxGetPi(const mxArray* array) {
  return array ? static_cast<double*>(array->imag) : nullptr;
}
void* mxGetData(const mxArray* array) { return array ? array->real : nullptr; }
void* mxGetImagData(const mxArray* array) { return array ? array->imag : nullptr; }

mxLogical* mxGetLogicals(const mxArray* array) {
  return mxIsLogical(array) ? static_cast<mxLogical*>(array->real) : nullptr;
}

mxChar* mxGetChars(const mxArray* array) {
  return mxIsChar(array) ? static_cast<mxChar*>(array->real) : nullptr;
}

// First element as a double, real part only: the char 'A' gives 65. Empty arrays have no buffer
// and give 0, as do containers and null.
double mxGetScalar(const mxArray* array) {
  if (!array || !array->real || !hasData(array->classId)) return 0.0;
  return realValue(array, 0);
}

// Returns 0 only when the whole text fitted. With "hello" and a buflen of 4 the buffer gets "hel"
// and the result is 1; a buflen of 6 holds it all.
int mxGetString(const mxArray* array, char* buffer, mwSize buflen) {
  if (!mxIsChar(array)) return 1;
  // Must precede the buflen - 1 below, which would wrap around for an unsigned 0. The buffer is
  // left untouched on this path.
  if (buflen == 0 || !buffer) return 1;
  const std::string s = text(array);
  const size_t n = std::min<size_t>(s.size(), buflen - 1);
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return n < s.size() ? 1 : 0;
}

char* mxArrayToString(const mxArray* array) {
  if (!mxIsChar(array)) return nullptr;
  const std::string s = text(array);
  // The copy is an mxMalloc block, to be released with mxFree rather than free, and it is subject
  // to the memory rules of the current call.
  auto* out = static_cast<char*>(mxMalloc(s.size() + 1));
  std::memcpy(out, s.c_str(), s.size() + 1);
  return out;
}

// The element still belongs to the cell: it goes away with it, and mxSetCell copies it when it is
// stored into another container.
mxArray* mxGetCell(const mxArray* array, mwIndex index) {
  if (!mxIsCell(array) || index >= array->elements.size()) return nullptr;
  return array->elements[index];
}

// After success the cell owns the value, so the caller must not destroy it separately. Both checks
// come before setElement, so on an error the ownership has not changed.
void mxSetCell(mxArray* array, mwIndex index, mxArray* value) {
  if (!mxIsCell(array)) raise("mxSetCell: the array is not a cell array.");
  if (index >= array->elements.size()) raise("mxSetCell: index exceeds the number of elements.");
  setElement(array, index, value);
}

int mxGetNumberOfFields(const mxArray* array) {
  return mxIsStruct(array) ? static_cast<int>(array->fieldCount()) : 0;
}

// The name is the array's own string and must not be freed or used after the array is gone.
const char* mxGetFieldNameByNumber(const mxArray* array, int field) {
  if (!mxIsStruct(array) || field < 0 || static_cast<size_t>(field) >= array->fieldCount())
    return nullptr;
  return array->fields[field].c_str();
}

// Exact, case-sensitive search. Objects also keep names in fields, but only structs are searched
// here; everything else gives -1.
int mxGetFieldNumber(const mxArray* array, const char* name) {
  if (!mxIsStruct(array) || !name) return -1;
  auto it = std::find(array->fields.begin(), array->fields.end(), name);
  return it == array->fields.end() ? -1 : static_cast<int>(it - array->fields.begin());
}

mxArray* mxGetField(const mxArray* array, mwIndex index, const char* name) {
  return fieldSlot(array, index, mxGetFieldNumber(array, name));
}

mxArray* mxGetFieldByNumber(const mxArray* array, mwIndex index, int field) {
  return mxIsStruct(array) ? fieldSlot(array, index, field) : nullptr;
}

void mxSetField(mxArray* array, mwIndex index, const char* name, mxArray* value) {
  const int field = mxGetFieldNumber(array, name);
  // An array that is not a struct ends here as well, since its field number is -1, and gets the
  // same error text.
  if (field < 0)
    raise(std::string("Reference to non-existent field '") + (name ? name : "") + "'.");
  mxSetFieldByNumber(array, index, field, value);
}

void mxSetFieldByNumber(mxArray* array, mwIndex index, int field, mxArray* value) {
  if (!mxIsStruct(array)) raise("mxSetFieldByNumber: the array is not a struct array.");
  if (field < 0 || static_cast<size_t>(field) >= array->fieldCount())
    raise("mxSetFieldByNumber: field number out of range.");
  if (index >= array->numel()) raise("mxSetFieldByNumber: index exceeds the number of elements.");
  setElement(array, index * array->fieldCount() + field, value);
}

// Unlike mxGetField this returns a copy, tracked by the current call, so changing it does not
// alter the object. Properties are stored once per object array, so the index is only
// range-checked and each valid one gives the same value.
mxArray* mxGetProperty(const mxArray* array, mwIndex index, const char* name) {
  if (mxGetClassID(array) != mxOBJECT_CLASS || !name || index >= array->numel()) return nullptr;
  const mxArray* value = property(array, name);
  return value ? track(duplicate(value)) : nullptr;
}

double mxGetNaN(void) { return std::numeric_limits<double>::quiet_NaN(); }
double mxGetInf(void) { return std::numeric_limits<double>::infinity(); }
bool mxIsNaN(double value) { return std::isnan(value); }
bool mxIsInf(double value) { return std::isinf(value); }

}  // extern "C"
