// A MEX module that exercises the layer from inside a real module. The first
// argument names what to do; the rest are its operands.
#include "mex.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

int g_calls = 0;  // per module: two builds of this file must not share it
mxArray* g_kept = nullptr;
void* g_keptBlock = nullptr;

std::string textOf(const mxArray* a) {
  char buffer[256] = "";
  mxGetString(a, buffer, sizeof buffer);
  return buffer;
}

}  // namespace

// Has external linkage but hidden visibility: must not be visible to dlsym.
extern "C" int probeInternal() { return g_calls; }

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  ++g_calls;
  if (nrhs < 1 || !mxIsChar(prhs[0])) mexErrMsgTxt("probe: first argument must name an action");
  const std::string action = textOf(prhs[0]);
  const mxArray* const* rest = prhs + 1;
  const int nrest = nrhs - 1;

  if (action == "echo") {
    for (int k = 0; k < nlhs && k < nrest; ++k) plhs[k] = const_cast<mxArray*>(rest[k]);
  } else if (action == "twice") {
    plhs[0] = mxCreateDoubleScalar(7);
    if (nlhs > 1) plhs[1] = plhs[0];
  } else if (action == "error") {
    mexErrMsgTxt(textOf(rest[0]).c_str());
  } else if (action == "identified") {
    mexErrMsgIdAndTxt(textOf(rest[0]).c_str(), "%s %d", textOf(rest[1]).c_str(), 7);
  } else if (action == "throw") {
    throw std::runtime_error("bad thing");
  } else if (action == "throwint") {
    throw 42;
  } else if (action == "catchstd") {
    // The error of mexErrMsgTxt is no std::exception: it still ends the call.
    try {
      mexErrMsgTxt("not swallowed");
    } catch (const std::exception&) {
      plhs[0] = mxCreateString("swallowed");
    }
  } else if (action == "print") {
    mexPrintf("%s=%d\n", "answer", 42);
    mexWarnMsgTxt("careful");
    mexWarnMsgIdAndTxt("probe:again", "careful %s", "again");
    mexPrintf("done\n");
  } else if (action == "call" || action == "trapcall") {
    if (action == "trapcall") mexSetTrapFlag(1);
    mxArray* out[4] = {nullptr, nullptr, nullptr, nullptr};
    const int status = mexCallMATLAB(nlhs - 1, out, nrest - 1, const_cast<mxArray**>(rest + 1),
                                     textOf(rest[0]).c_str());
    plhs[0] = mxCreateDoubleScalar(status);
    for (int k = 1; k < nlhs; ++k) plhs[k] = out[k - 1] ? out[k - 1] : mxCreateString("unset");
  } else if (action == "withtrap") {
    mxArray* out[1] = {nullptr};
    mxArray* e = mexCallMATLABWithTrap(1, out, nrest - 1, const_cast<mxArray**>(rest + 1),
                                       textOf(rest[0]).c_str());
    plhs[0] = e ? mxCreateString(mxGetClassName(e)) : out[0];
    if (nlhs > 1) plhs[1] = e ? mxGetProperty(e, 0, "message") : mxCreateString("");
    if (nlhs > 2) plhs[2] = e ? mxGetProperty(e, 0, "identifier") : mxCreateString("");
  } else if (action == "eval") {
    plhs[0] = mxCreateDoubleScalar(mexEvalString(textOf(rest[0]).c_str()));
  } else if (action == "getvar") {
    const mxArray* v = mexGetVariablePtr(textOf(rest[0]).c_str(), textOf(rest[1]).c_str());
    plhs[0] = v ? mxDuplicateArray(v) : mxCreateString("missing");
  } else if (action == "putvar") {
    plhs[0] = mxCreateDoubleScalar(
        mexPutVariable(textOf(rest[0]).c_str(), textOf(rest[1]).c_str(), rest[2]));
  } else if (action == "leak") {
    // Everything here belongs to the call and must be gone after it.
    mxArray* cell = mxCreateCellMatrix(2, 2);
    mxSetCell(cell, 0, mxCreateString("a"));
    mxSetCell(cell, 0, mxCreateDoubleMatrix(3, 3, mxCOMPLEX));  // the "a" falls back to the call
    const char* names[] = {"x", "y"};
    mxArray* s = mxCreateStructMatrix(1, 2, 2, names);
    mxSetField(s, 1, "y", mxCreateLogicalScalar(true));
    mxMalloc(100);
    mxCalloc(10, 8);
    mxArrayToString(prhs[0]);
    mxDuplicateArray(s);
    mxFree(mxMalloc(5));
    if (nlhs > 0) mexErrMsgTxt("leak: failed after allocating");
  } else if (action == "keep") {
    g_kept = mxCreateDoubleScalar(1);
    mexMakeArrayPersistent(g_kept);
    g_keptBlock = mxMalloc(64);
    mexMakeMemoryPersistent(g_keptBlock);
  } else if (action == "kept") {
    plhs[0] = mxDuplicateArray(g_kept);
  } else if (action == "release") {
    mxDestroyArray(g_kept);
    mxFree(g_keptBlock);
    g_kept = nullptr;
    g_keptBlock = nullptr;
  } else if (action == "count") {
    plhs[0] = mxCreateDoubleScalar(g_calls);
  } else if (action == "nothing") {
    // assigns no output
  } else {
    mexErrMsgTxt(("probe: unknown action " + action).c_str());
  }
}
