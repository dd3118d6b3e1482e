/* Observations on points where the layer must behave as a real MEX host
 * does; built for both hosts, whose reports must be equal. Returns one text,
 * a line per observation. Called with 'untrapped' it instead calls a missing
 * function without the trap flag, which must end the call.
 *
 * Points where GNU Octave differs from the platform, which our layer follows,
 * are left out: Octave stores one byte per character; its mxGetString
 * returns 0 for an array that is not char; mxGetPr of an empty array is not
 * NULL; mxGetScalar of a cell raises an error; a trapped mexCallMATLAB
 * leaves lasterr empty; mexCallMATLABWithTrap gives a struct rather than an
 * MException object; mexPutVariable accepts a name that is no identifier and
 * raises an error for an unknown workspace; disp with a result returns the
 * text; and there is no fi. */
#include "mex.h"

#include <stdio.h>
#include <string.h>

static char report[8192];

static void note(const char* key, const char* value) {
  strcat(report, key);
  strcat(report, "=");
  strcat(report, value);
  strcat(report, "\n");
}

static void noteInt(const char* key, long value) {
  char text[32];
  sprintf(text, "%ld", value);
  note(key, text);
}

static void getString(const char* key, const mxArray* a, mwSize buflen) {
  char buffer[16], text[48];
  int status;
  memset(buffer, 'x', sizeof buffer);
  status = mxGetString(a, buffer, buflen);
  sprintf(text, "%d '%s'", status, buffer);
  note(key, text);
}

/* Element sizes are compared except for char: the layer keeps the platform's
 * two-byte characters where Octave stores one byte. */
static void classOf(const char* key, mxArray* a) {
  char text[64];
  sprintf(text, "%d %s %d", (int)mxGetClassID(a), mxGetClassName(a),
          mxIsChar(a) ? 0 : (int)mxGetElementSize(a));
  note(key, text);
  mxDestroyArray(a);
}

static void noteDouble(const char* key, double value) {
  char text[40];
  sprintf(text, "%.17g", value);
  note(key, text);
}

static void noteText(const char* key, const mxArray* a) {
  char* s = mxArrayToString(a);
  note(key, s ? s : "<not text>");
  mxFree(s);
}

static const mxArray* caller(const char* name) { return mexGetVariablePtr("caller", name); }

/* Evaluates the statements and notes their status, then each element of the
 * variable conformance_v. */
static void evalValues(const char* key, const char* statements) {
  const mxArray* v;
  size_t k;
  char line[64];
  noteInt(key, mexEvalString(statements));
  v = caller("conformance_v");
  for (k = 0; v && mxIsDouble(v) && k < mxGetNumberOfElements(v); ++k) {
    sprintf(line, "%s [%d]", key, (int)k);
    noteDouble(line, mxGetPr(v)[k]);
  }
}

static void dimsOf(const char* key, const mxArray* a) {
  char text[64] = "";
  mwSize k;
  for (k = 0; k < mxGetNumberOfDimensions(a); ++k)
    sprintf(text + strlen(text), "%s%d", k ? "x" : "", (int)mxGetDimensions(a)[k]);
  note(key, text);
}

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static const mxClassID numeric[] = {mxDOUBLE_CLASS, mxSINGLE_CLASS, mxINT8_CLASS,  mxUINT8_CLASS,
                                      mxINT16_CLASS,  mxUINT16_CLASS, mxINT32_CLASS, mxUINT32_CLASS,
                                      mxINT64_CLASS,  mxUINT64_CLASS};
  const char* fields[] = {"first", "second"};
  mwSize dims4[4] = {2, 3, 1, 1}, dims1[1] = {5}, dims3[3] = {2, 3, 4}, dims2[2] = {2, 3};
  mxArray *on, *a, *b, *out = NULL, *args[2], *e;
  mxChar* chars;
  size_t k;
  (void)nlhs;
  (void)prhs;
  report[0] = '\0';

  if (nrhs > 0) {
    mexCallMATLAB(0, NULL, 0, NULL, "conformance_no_such_function");
    mexPrintf("not reached\n");
    return;
  }

  on = mxCreateString("on");
  getString("getString 3", on, 3);
  getString("getString 2", on, 2);
  getString("getString 1", on, 1);
  noteInt("scalar of 'on'", (long)mxGetScalar(on));

  classOf("cell", mxCreateCellMatrix(1, 1));
  classOf("struct", mxCreateStructMatrix(1, 1, 2, fields));
  classOf("logical", mxCreateLogicalScalar(1));
  classOf("char", mxCreateString("x"));
  for (k = 0; k < sizeof numeric / sizeof numeric[0]; ++k)
    classOf("numeric", mxCreateNumericMatrix(1, 1, numeric[k], mxREAL));

  a = mxCreateNumericArray(4, dims4, mxDOUBLE_CLASS, mxREAL);
  dimsOf("dims 2x3x1x1", a);
  a = mxCreateNumericArray(1, dims1, mxDOUBLE_CLASS, mxREAL);
  dimsOf("dims 5", a);
  a = mxCreateNumericArray(3, dims3, mxDOUBLE_CLASS, mxREAL);
  dimsOf("dims 2x3x4", a);
  noteInt("N of 2x3x4", (long)mxGetN(a));
  dimsOf("empty string", mxCreateString(""));

  a = mxCreateCellArray(2, dims2);
  mxSetCell(a, 1 + 2 * 2, mxCreateDoubleScalar(12));
  noteInt("cell (1,2)", (long)mxGetScalar(mxGetCell(a, 5)));
  noteInt("cell (0,0) empty", mxGetCell(a, 0) == NULL);
  a = mxCreateStructMatrix(2, 1, 2, fields);
  mxSetField(a, 1, "second", mxCreateLogicalScalar(1));
  noteInt("field number of second", mxGetFieldNumber(a, "second"));
  noteInt("field (1, second) true", mxIsLogicalScalarTrue(mxGetFieldByNumber(a, 1, 1)));
  noteInt("field of absent name", mxGetField(a, 0, "third") != NULL);

  noteInt("eval syntax error", mexEvalString("conformance_x = [;"));
  noteInt("eval undefined", mexEvalString("conformance_x = conformance_no_such_function;"));
  noteInt("eval ok", mexEvalString("conformance_y = 3;"));
  noteInt("caller sees it", (long)mxGetScalar(mexGetVariablePtr("caller", "conformance_y")));
  noteInt("base absent", mexGetVariablePtr("base", "conformance_not_there") != NULL);

  mexSetTrapFlag(1);
  noteInt("trapped call", mexCallMATLAB(1, &out, 0, NULL, "conformance_no_such_function"));
  noteInt("trapped call leaves result", out == NULL);
  mexSetTrapFlag(0);

  a = mxCreateCellArray(3, dims3);
  dimsOf("cell 2x3x4", a);
  noteInt("N of cell 2x3x4", (long)mxGetN(a));
  a = mxCreateStructArray(3, dims3, 2, fields);
  dimsOf("struct 2x3x4", a);
  noteInt("elements of struct 2x3x4", (long)mxGetNumberOfElements(a));
  noteInt("field name past the end is NULL", mxGetFieldNameByNumber(a, 2) == NULL);
  noteInt("field number of absent name", mxGetFieldNumber(a, "third"));
  a = mxCreateCharArray(2, dims2);
  chars = mxGetChars(a);
  for (k = 0; k < 6; ++k) chars[k] = (mxChar)('a' + k);
  noteText("2x3 char as text", a);
  noteInt("numeric logical", mxIsNumeric(mxCreateLogicalScalar(1)));
  noteInt("numeric char", mxIsNumeric(mxCreateString("1")));
  noteInt("empty 0x5", mxIsEmpty(mxCreateDoubleMatrix(0, 5, mxREAL)));

  a = mxCreateCellMatrix(1, 2);
  mxSetCell(a, 1, mxCreateString("first"));
  mxSetCell(a, 1, mxCreateString("second"));
  b = mxDuplicateArray(a);
  mxSetCell(a, 1, mxCreateDoubleScalar(1));
  noteText("duplicate keeps its own element", mxGetCell(b, 1));

  args[0] = mxCreateString("AB");
  noteInt("double of text", mexCallMATLAB(1, &out, 1, args, "double"));
  dimsOf("double of text dims", out);
  noteDouble("double of text [1]", mxGetPr(out)[1]);
  args[0] = mxCreateString("a");
  args[1] = mxCreateCellMatrix(1, 2);
  mxSetCell(args[1], 1, mxCreateDoubleScalar(2));
  noteInt("struct of a cell", mexCallMATLAB(1, &out, 2, args, "struct"));
  dimsOf("struct of a cell dims", out);
  noteDouble("struct of a cell (2).a", mxGetScalar(mxGetField(out, 1, "a")));
  e = mexCallMATLABWithTrap(1, &out, 0, NULL, "conformance_no_such_function");
  noteInt("trapped error gives an object", e != NULL);
  args[0] = mxCreateString("x");
  e = mexCallMATLABWithTrap(1, &out, 1, args, "double");
  noteInt("trapped success gives none", e == NULL);

  noteInt("put base", mexPutVariable("base", "conformance_b", mxCreateDoubleScalar(41)));
  args[0] = mxCreateString("base");
  args[1] = mxCreateString("conformance_b + 1");
  noteInt("evalin base", mexCallMATLAB(1, &out, 2, args, "evalin"));
  noteDouble("evalin base value", mxGetScalar(out));
  noteInt("put global", mexPutVariable("global", "conformance_g", mxCreateDoubleScalar(3)));
  noteInt("global read back", (long)mxGetScalar(mexGetVariablePtr("global", "conformance_g")));
  noteInt("global absent", mexGetVariablePtr("global", "conformance_not_there") != NULL);

  evalValues("constants", "conformance_v = [2*pi, eps, 1/0, -Inf, inf];");
  evalValues("precedence", "conformance_v = [-2^2, 2^-1, 2^3^2, 1 + 2*3, 8/2/2, -8^(1/3)];");
  evalValues("scaling", "conformance_v = [1 2; 3 4] * 3 / 2;");
  noteInt("nan is a name", mexEvalString("conformance_v = [nan NaN];"));
  noteInt("PI is no name", mexEvalString("conformance_v = PI;"));
  noteInt("INF is no name", mexEvalString("conformance_v = INF;"));
  noteInt("matrix product", mexEvalString("conformance_v = [1 2] * [3 4];"));
  noteInt("cell literal", mexEvalString("conformance_c = {1, 'two'; 3, [4 5]};"));
  a = (mxArray*)caller("conformance_c");
  dimsOf("cell literal dims", a);
  noteDouble("cell literal (2,1)", mxGetScalar(mxGetCell(a, 1)));
  noteText("cell literal (1,2)", mxGetCell(a, 2));
  noteInt("cell literal (2,2) elements", (long)mxGetNumberOfElements(mxGetCell(a, 3)));
  noteInt("struct literal",
          mexEvalString("conformance_s = struct('first', {1, 2}, 'second', 'x');"));
  a = (mxArray*)caller("conformance_s");
  dimsOf("struct literal dims", a);
  noteText("struct literal (2).second", mxGetField(a, 1, "second"));

  plhs[0] = mxCreateString(report);
}
