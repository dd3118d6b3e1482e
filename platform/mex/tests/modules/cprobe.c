/* The headers as a C module sees them: returns its argument's text, ends
 * with an error when there is none. */
#include "mex.h"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  char* text;
  (void)nlhs;
  if (nrhs != 1 || !mxIsChar(prhs[0])) mexErrMsgTxt("cprobe: one text argument expected");
  text = mxArrayToString(prhs[0]);
  plhs[0] = mxCreateString(text);
  mxFree(text);
}
