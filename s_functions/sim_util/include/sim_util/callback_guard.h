// The exception net of an S-function's callbacks.
//
// A callback's work runs inside guardedCallback. A FENBAException of the
// unit library (a user error such as OUTPUT_BITWIDTH_EXCEEDED, a failed
// internal check) or any other std::exception that it raises becomes the
// block's error status, and the callback returns to Simulink, which stops
// the run and reports the status. MATLAB's own errors (mexErrMsgTxt, a
// failed mexCallMATLAB) are no std::exception and unwind through to the
// host, which reports them as MATLAB does.
#pragma once

#include "simstruc.h"

#include "sim_util/shared_state.h"

#include <unitcore/messages.h>

#include <exception>

template <class Work>
void guardedCallback(SimStruct* S, Work&& work) {
    try {
        work();
    } catch (const FENBAException& e) {
        setErrorFromException(S, e);
    } catch (const std::exception& e) {
        setErrorFromText(S, e.what());
    }
}
