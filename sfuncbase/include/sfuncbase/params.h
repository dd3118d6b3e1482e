// Reading block parameters and dialog types.
//
// Block parameters are read by the block's path through the MATLAB function
// get_param, so they must be called inside a MEX call (an S-function
// callback) while the block's model is current. `params` is the path as a
// MATLAB text array, as the S-functions hold it; the FromPath forms take the
// path as text. A parameter's text is what get_param gives; the evaluating
// getters evaluate it in the base workspace.
//
// Errors: a parameter the block lacks, or a text that does not evaluate to
// what the getter reads, raises a FENBAException:
//   BLOCK_PARAMETER_NOT_FOUND   "block", "parameter"
//   BLOCK_PARAMETER_INVALID     "block", "parameter", "value"
// except where a getter says it gives a default or an absent result.
#pragma once

#include "matrix.h"

#include <fsdk/types.h>
#include <mexhost/host.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// ---------------------------------------------------------- parameters

// The text of a character array, as long as it is; "" for anything else.
std::string textOf(const mxArray* array);

// A number as message parameters give it: a whole number in its digits,
// else the shortest decimal text that reads back as the same double ("3",
// "0.5", "1e+300", "nan").
std::string numberText(double v);

// A value as a message shows it: the text of a character array, the
// numbers of a real numeric or logical one (blank-separated), else its
// class in brackets ("[cell]").
std::string valueText(const mxArray* array);

// A value as a message names what the user gave: a text in quotes
// ('two'), an empty array "[]", anything else as valueText shows it.
std::string givenText(const mxArray* array);

// A value the block cannot take is the user's mistake: an error naming the
// block, the parameter, the value as given (givenText, numberText) and what
// the block takes:
//   PARAMETER_NOT_ALLOWED       "block", "parameter", "value", "allowed"
[[noreturn]] void refuseParameter(const std::string& block, const std::string& parameter, const std::string& value,
                                  const std::string& allowed);
// That message's text, for an S-function that sets it as its error status.
std::string parameterRefusal(const std::string& block, const std::string& parameter, const std::string& value,
                             const std::string& allowed);

// The position of `value` among `choices`, compared without regard to case.
// A value that is none of them is the user's mistake, an error naming the
// block, the parameter, the value and the choices:
//   PARAMETER_NOT_A_CHOICE      "block", "parameter", "value", "choices"
int choiceOf(const std::string& block, const std::string& parameter, const std::string& value,
             std::initializer_list<const char*> choices);

// The parameter as an array: its text, or with `eval` the value of that
// text in the base workspace. Empty when the block has no such parameter
// (or, with `eval`, when the text does not evaluate).
mexhost::ArrayPtr getParam(const mxArray* params, const std::string& name, bool eval);
mexhost::ArrayPtr getParamFromPath(const std::string& path, const std::string& name);

std::string getStringParam(const mxArray* params, const std::string& name);
std::string getStringParamFromPath(const std::string& path, const std::string& name);
// The default when the block has no such parameter.
std::string getStringParamDefault(const mxArray* params, const std::string& name, const std::string& fallback);

// The evaluated value, a real scalar; integers are truncated toward zero
// and must fit 32 bits.
double getDoubleParam(const mxArray* params, const std::string& name);
double getDoubleParamFromPath(const std::string& path, const std::string& name);
double getDoubleParamFromBase(const mxArray* params, const std::string& name);
int getIntParam(const mxArray* params, const std::string& name);
int getIntParamFromPath(const std::string& path, const std::string& name);
// The text read as a decimal integer without evaluating it: leading blanks
// and a sign, then digits; what follows the digits is ignored.
int getIntParamNoEval(const mxArray* params, const std::string& name);
// Whether the text is exactly "on".
bool getBoolParamNoEval(const mxArray* params, const std::string& name);
bool getBoolParamFromPath(const std::string& path, const std::string& name);

// The evaluated value as numbers (real parts), column-major.
std::vector<double> getArrayParam(const mxArray* params, const std::string& name);
// The same with the value's dimensions.
std::vector<double> getArrayAndDimsParamFromPath(const std::string& path, const std::string& name,
                                                 std::vector<std::size_t>& dims);

// An integer option of a "key=value;key=value" text parameter, such as
// getScalarOptionParamFromPath(path, "advOptions", "wordGrowth", 0): the
// default when the parameter or the key is absent. Blanks around keys and
// values are ignored; a value that is no decimal integer is invalid.
int getScalarOptionParamFromPath(const std::string& path, const std::string& name, const std::string& key,
                                 int fallback);

// A parameter whose text names a value of the base workspace (a
// coefficient object, initial data, a stop time): the value that text
// evaluates to in the base workspace.
mexhost::ArrayPtr resolveBeyondChar(const std::string& path, const std::string& name);

// ---------------------------------------------------------- matrices

// A numeric dialog value: a real or complex matrix of doubles, or a
// fixed-point object with its stored integers.
class MatrixParam {
public:
    // 0 on success; negative for a cell, struct, text or other array that
    // holds no numbers (the parameter is left empty).
    int initializeFromArray(const mxArray* value);

    const std::vector<std::size_t>& dims() const { return mDims; }
    std::size_t rows() const { return mDims.empty() ? 0 : mDims[0]; }
    // The product of all dimensions after the first.
    std::size_t cols() const;
    std::size_t count() const { return mReal.size(); }
    bool isComplex() const { return !mImag.empty(); }
    bool isFixedPoint() const { return mFixed; }
    // Column-major; imagData is empty for a real value.
    const std::vector<double>& realData() const { return mReal; }
    const std::vector<double>& imagData() const { return mImag; }
    // Element k of a fixed-point value as an integer at `fractionBits`
    // fraction bits (its stored integer shifted, toward minus infinity when
    // bits are dropped); of a double value, the value times 2^fractionBits
    // truncated toward zero. The imaginary part of a real value is 0.
    std::int64_t getFixedPoint(std::size_t k, bool imag, int fractionBits) const;

private:
    std::vector<std::size_t> mDims;
    std::vector<double> mReal;
    std::vector<double> mImag;
    bool mFixed = false;
    int mFixedFraction = 0;
    std::vector<std::int64_t> mStoredReal;
    std::vector<std::int64_t> mStoredImag;
};

// ---------------------------------------------------------- types

// The type mode of a dialog's output type, 0 to 7:
//   0 the type named by the dialog ("Specify via dialog"), 1 single
//   ("Single"), 2 double ("Double"), 3 boolean ("Boolean"), 4 by the
//   block's rule ("Inherit via internal rule"), 5 full precision ("Full
//   precision"), 6 kept from back propagation ("Inherit via back
//   propagation"), 7 the named float precision ("Named precision").
// The parameter is the number or one of those labels (compared ignoring
// case); -1 for anything else.
int getTypeMode(const mxArray* param);
// The type mode of `block`'s dialog parameter; one that is none of them
// raises TYPE_MODE_NOT_A_CHOICE ("block", "value", "choices").
int requireTypeMode(const std::string& block, const mxArray* param);
// A type mode as messages name it: its number and label ("4 'Inherit via
// internal rule'").
std::string typeModeText(int mode);

// The number type a type parameter and a scale parameter describe. The
// type is a text: a Simulink name ("sfix16_En15",
// "ufix8_E2", "int16", "boolean", "single", "double"), a float precision
// "float<width>_m<fraction bits>", a wide name (setWideTypeName),
// "fixdt(signed, word length, fraction length)", or a name the float
// precision lookup knows (TPrimBlock::setFloatPrecisionLookupFunction). The scale, when given and
// not empty, is a positive power of two that multiplies a fixed-point
// type's unit: 2^-3 adds three fraction bits. A type that names none, or a
// scale that is no such power, is the user's mistake: PARAMETER_NOT_ALLOWED
// (refuseParameter) naming the block `path`, the parameter `parameter` (or
// its scale), the value given and what it takes.
fsdk::NumTypeSpec getTypeInfo(const mxArray* typeParam, const mxArray* scaleParam, const std::string& path,
                              const std::string& parameter);
// The type a text names (the type forms of getTypeInfo), or an invalid type.
fsdk::NumTypeSpec parseTypeName(const std::string& name);

// Wide fixed-point types (more bits than the fixed-point services carry) are
// registered under names of their own: "wsfix200_En15", "wufix300",
// "wsfix129_E2". No Simulink fixed-point name has that form, so a name is
// never taken for the other kind.
std::string setWideTypeName(bool isSigned, int width, int fractionBits);
// Whether the name is such a name; the out-pointers (each may be null) get
// its signedness, width and fraction bits.
bool getWideTypeInfo(const std::string& name, bool* isSigned, int* width, int* fractionBits);
// A fixed-point type's name as the block set writes it: "sfix16_En15",
// "ufix8", "sfix8_E2", and the wide name above 128 bits.
std::string fixedTypeName(bool isSigned, int width, int fractionBits);

// ---------------------------------------------------------- files

// The working directory, "" when it cannot be read.
std::string findCWD();
// The file's path under the installation root (the environment variable
// FENBA_INSTALL_ROOT, searched in its "lib" and "help" folders and then at
// its top); empty when no root is set or the file is not there.
std::string findInstall(const std::string& name);
