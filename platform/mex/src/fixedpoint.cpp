// Fixed-point values (class embedded.fi) and the built-ins that make and read
// them: fi(values, signed, wordLength, fractionLength), double and get.
#include "builtins.hpp"

#include "array_impl.hpp"
#include "scope_impl.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

namespace mexhost::detail {
namespace {

// Quantizes real values into scaled integers, packs them into an embedded.fi object and turns such
// an object back into doubles. makeFi checks its arguments, picks one integer class for the whole
// array, then sends each element through roundScaled and a saturating function to storeAs. The
// object keeps the integers in its property int and the scale in FractionLength, the two that
// fiToDouble reads back. For example fi(0.3, 1, 8, 4) scales 0.3 to 4.8, stores 5 as int8, and
// double gives 5 / 16 = 0.3125.
constexpr int kMaxWordLength = 64;  // the widest stored-integer class

// The smallest integer class that holds the word length.
mxClassID storageClass(bool isSigned, int wordLength) {
  const mxClassID classes[2][4] = {{mxUINT8_CLASS, mxUINT16_CLASS, mxUINT32_CLASS, mxUINT64_CLASS},
                                   {mxINT8_CLASS, mxINT16_CLASS, mxINT32_CLASS, mxINT64_CLASS}};
  // Expects a word length already checked against kMaxWordLength; 12 bits give index 1, so int16
  // or uint16.
  const int size = wordLength <= 8 ? 0 : wordLength <= 16 ? 1 : wordLength <= 32 ? 2 : 3;
  return classes[isSigned ? 1 : 0][size];
}

template <class T, class V>
void store(void* data, size_t k, V value) {
  static_cast<T*>(data)[k] = static_cast<T>(value);
}

// Stores a value the class holds (the saturation made sure of it).
template <class V>
void storeAs(mxClassID id, void* data, size_t k, V value) {
  // The default case is uint64, so id has to be one of the eight classes storageClass returns.
  switch (id) {
    case mxINT8_CLASS:
      return store<int8_t>(data, k, value);
    case mxUINT8_CLASS:
      return store<uint8_t>(data, k, value);
    case mxINT16_CLASS:
      return store<int16_t>(data, k, value);
    case mxUINT16_CLASS:
      return store<uint16_t>(data, k, value);
    case mxINT32_CLASS:
      return store<int32_t>(data, k, value);
    case mxUINT32_CLASS:
      return store<uint32_t>(data, k, value);
    case mxINT64_CLASS:
      return store<int64_t>(data, k, value);
    default:
      return store<uint64_t>(data, k, value);
  }
}

// A real scalar argument that is a whole number.
double integerArg(const Args& args, size_t k, const char* what) {
  const mxArray* a = args[k];
  // The element count is checked before realValue reads element 0, which an empty array does not
  // have.
  if (!(mxIsNumeric(a) || mxIsLogical(a)) || a->complex || a->numel() != 1)
    raise(std::string("fi: the ") + what + " must be a real scalar.");
  const double v = realValue(a, 0);
  if (!std::isfinite(v) || std::trunc(v) != v)
    raise(std::string("fi: the ") + what + " must be a whole number.");
  // Stays a double so that the caller can check the range before casting; a value such as 1e300
  // has no int.
  return v;
}

// value * 2^fractionLength rounded to the nearest integer, ties toward
// +Inf, as fi quantizes by default (infinities stay infinite).
double roundScaled(double value, int fractionLength) {
  if (std::isnan(value)) raise("fi: NaN cannot be quantized.");
  const double scaled = std::ldexp(value, fractionLength);
  // Comparing the remainder avoids adding 0.5 before the floor, which would lift the double just
  // below 0.5 to 1. 2.5 becomes 3 and -2.5 becomes -2. For an infinity the remainder is NaN, the
  // test fails and r stays infinite.
  double r = std::floor(scaled);
  if (scaled - r >= 0.5) r += 1;
  return r;
}

// A rounded value saturated to the word, fi's default overflow action. The
// bounds are taken as integers: 2^63 - 1 and 2^64 - 1 have no double.
int64_t saturateSigned(double r, int wordLength) {
  // With 8 bits high is 127: 128 and above give 127, -129 and below give -128, and -128 itself
  // passes through. The upper test is r >= 2^(wordLength-1), not r > high, because high would
  // round up to 2^63 as a double at 64 bits.
  const int64_t high =
      wordLength == 64 ? std::numeric_limits<int64_t>::max() : (int64_t{1} << (wordLength - 1)) - 1;
  if (r < -std::ldexp(1.0, wordLength - 1)) return -high - 1;
  if (r >= std::ldexp(1.0, wordLength - 1)) return high;
  return static_cast<int64_t>(r);
}

// Negative values become 0 and values from 2^wordLength up become the largest word, 255 for 8
// bits. The word length 64 has its own case because shifting a 64-bit integer by 64 is undefined.
uint64_t saturateUnsigned(double r, int wordLength) {
  const uint64_t high =
      wordLength == 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t{1} << wordLength) - 1;
  if (r < 0) return 0;
  if (r >= std::ldexp(1.0, wordLength)) return high;
  return static_cast<uint64_t>(r);
}

Results makeFi(int, const Args& args) {
  if (args.size() != 4) raise("fi: expected fi(values, signed, wordLength, fractionLength).");
  const mxArray* values = args[0];
  if (!(mxIsNumeric(values) || mxIsLogical(values)) || values->complex)
    raise("fi: the values must be real numbers.");
  // Any nonzero whole number means signed, not only 1.
  const bool isSigned = integerArg(args, 1, "signedness") != 0;
  const double wl = integerArg(args, 2, "word length");
  const double fl = integerArg(args, 3, "fraction length");
  // Both ranges are checked on the doubles, so the casts to int below cannot overflow.
  if (wl < 1 || wl > kMaxWordLength)
    raise("fi: the word length must be from 1 to " + std::to_string(kMaxWordLength) + ".");
  // A negative fraction length is valid and makes the step coarser: with -2, the value 10 scales
  // to 2.5, is stored as 3 and reads back as 12.
  if (std::fabs(fl) > 65535) raise("fi: the fraction length must be from -65535 to 65535.");
  const int wordLength = static_cast<int>(wl), fractionLength = static_cast<int>(fl);

  const mxClassID id = storageClass(isSigned, wordLength);
  ArrayPtr stored = newNumeric(id, values->dims, false);
  for (size_t k = 0; k < values->numel(); ++k) {
    const double r = roundScaled(realValue(values, k), fractionLength);
    if (isSigned)
      storeAs(id, stored->real, k, saturateSigned(r, wordLength));
    else
      storeAs(id, stored->real, k, saturateUnsigned(r, wordLength));
  }

  // fiToDouble looks up "int" and "FractionLength" by these exact names, so a renaming has to be
  // made in both places.
  std::vector<std::pair<std::string, ArrayPtr>> properties;
  properties.emplace_back("Signed", newLogicalScalar(isSigned));
  properties.emplace_back("WordLength", newScalar(wordLength));
  properties.emplace_back("FractionLength", newScalar(fractionLength));
  properties.emplace_back("int", std::move(stored));
  return one(newObject("embedded.fi", values->dims, std::move(properties)));
}

// double of a fi: its stored integers scaled by 2^-FractionLength.
ArrayPtr fiToDouble(const mxArray* fi) {
  // The sign needs no look at the property Signed, since the class of the stored integers carries
  // it. The element counts must agree because the loop runs over the object's count while reading
  // the integers.
  const mxArray* stored = property(fi, "int");
  const mxArray* fraction = property(fi, "FractionLength");
  if (!stored || !fraction || !(mxIsNumeric(stored) || mxIsLogical(stored)) || stored->complex ||
      stored->numel() != fi->numel() || fraction->numel() != 1)
    raise("double: the embedded.fi value is malformed.");
  const int fractionLength = static_cast<int>(realValue(fraction, 0));
  ArrayPtr out = newNumeric(mxDOUBLE_CLASS, fi->dims, false);
  for (size_t k = 0; k < fi->numel(); ++k)
    static_cast<double*>(out->real)[k] = std::ldexp(realValue(stored, k), -fractionLength);
  return out;
}

Results toDoubleBuiltin(int, const Args& args) {
  expectArgs(args, 1, 1);
  const mxArray* a = args[0];
  // A fi is an object, so it is handled before the general conversion, whose null result means
  // that the class has no conversion to double.
  if (mxIsClass(a, "embedded.fi")) return one(fiToDouble(a));
  ArrayPtr d = toDouble(a);
  if (!d) raise(std::string("Conversion to double from ") + className(a) + " is not possible.");
  return one(std::move(d));
}

// get(object, name): a copy of the property.
Results getProperty(int, const Args& args) {
  expectArgs(args, 2, 2);
  const mxArray* object = args[0];
  if (mxGetClassID(object) != mxOBJECT_CLASS) raise("get: argument 1 must be an object.");
  const std::string name = textArg("get", args, 1);
  const mxArray* value = property(object, name);
  if (!value)
    raise("get: there is no property '" + name + "' of class '" + className(object) + "'.");
  // property gives a pointer to the object's own value; the copy gives the result an owner of its
  // own.
  return one(duplicate(value));
}

}  // namespace

void registerFixedPoint(Host& host) {
  host.registerFunction("fi", makeFi);
  host.registerFunction("double", toDoubleBuiltin);
  host.registerFunction("get", getProperty);
}

}  // namespace mexhost::detail
