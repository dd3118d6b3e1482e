/* Observations on points where the layer must behave as a real MEX host
 * does; built for both hosts, whose reports must be equal. Returns one text,
 * a line per observation. */
#include "mex.h"

#include <stdio.h>
#include <string.h>

static char report[4096];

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

static void dimsOf(const char* key, const mxArray* a) {
  char text[64] = "";
  mwSize k;
  for (k = 0; k < mxGetNumberOfDimensions(a); ++k)
    sprintf(text + strlen(text), "%s%d", k ? "x" : "", (int)mxGetDimensions(a)[k]);
  note(key, text);
}

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  static const mxClassID numeric[] = {mxDOUBLE_CLASS, mxSINGLE_CLASS, mxINT8_CLASS, mxUINT8_CLASS,
                                      mxINT16_CLASS, mxUINT16_CLASS, mxINT32_CLASS, mxUINT32_CLASS,
                                      mxINT64_CLASS, mxUINT64_CLASS};
  const char* fields[] = {"first", "second"};
  mwSize dims4[4] = {2, 3, 1, 1}, dims1[1] = {5}, dims3[3] = {2, 3, 4}, dims2[2] = {2, 3};
  mxArray *on, *a, *out = NULL;
  size_t k;
  (void)nlhs;
  (void)nrhs;
  (void)prhs;
  report[0] = '\0';

  on = mxCreateString("on");
  getString("getString 3", on, 3);
  getString("getString 2", on, 2);
  getString("getString 1", on, 1);
  noteInt("scalar of 'on'", (long)mxGetScalar(on));

  classOf("cell", mxCreateCellMatrix(1, 1));
  classOf("struct", mxCreateStructMatrix(1, 1, 2, fields));
  classOf("logical", mxCreateLogicalScalar(1));
  classOf("char", mxCreateString("x"));
  for (k = 0; k < sizeof numeric / sizeof numeric[0]; ++k) classOf("numeric", mxCreateNumericMatrix(1, 1, numeric[k], mxREAL));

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

  plhs[0] = mxCreateString(report);
}
