/* The MEX API offered to MATLAB commands and S-functions. */
#ifndef FENBA_MEX_MEX_H
#define FENBA_MEX_MEX_H

#include "matrix.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The entry point every MATLAB command defines; the only symbol it exports. */
MX_API void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

/* Output to the command window. */
MX_API int mexPrintf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
MX_API void mexWarnMsgTxt(const char* message);
/* The same with an identifier ("component:mnemonic") and printf-style text. */
MX_API void mexWarnMsgIdAndTxt(const char* identifier, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
/* Ends the current MEX call; the caller sees the message as its error. */
MX_API MX_NORETURN void mexErrMsgTxt(const char* message);
/* The same with an identifier, which the caller's catch sees, and
 * printf-style text. */
MX_API MX_NORETURN void mexErrMsgIdAndTxt(const char* identifier, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/* Calls a MATLAB function by name. Without the trap flag an error in the
 * function ends the current MEX call; with mexSetTrapFlag(1) the call
 * returns nonzero instead and lasterr holds the message. */
MX_API int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name);
/* Never ends the MEX call: returns NULL, or an MException object on error. */
MX_API mxArray* mexCallMATLABWithTrap(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[],
                                      const char* name);
MX_API void mexSetTrapFlag(int flag);
/* Runs statements in the caller's workspace; 0 on success, 1 on an error. */
MX_API int mexEvalString(const char* command);

/* Workspaces: "base", "caller" or "global". */
MX_API const mxArray* mexGetVariablePtr(const char* workspace, const char* name);
/* Stores a copy; 0 on success, 1 for an unknown workspace or a bad name. */
MX_API int mexPutVariable(const char* workspace, const char* name, const mxArray* value);

/* Keep an array or a block of mxMalloc memory past the end of the call. */
MX_API void mexMakeArrayPersistent(mxArray* array);
MX_API void mexMakeMemoryPersistent(void* pointer);

#ifdef __cplusplus
}
#endif

#endif
