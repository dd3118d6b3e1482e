// The primitive type, dialog numbers and port layouts of a block.
#include "block_info.h"

#include "primsim_check.h"

#include <sim_util/shared_state.h>

#include <sfuncbase/params.h>
#include <unitcore/messages.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Turns the dialog parameters of a primitive block into a block type, a matrix of doubles and
// checked port counts, and reports a bad parameter as an error. The two count readers share one
// checking routine and differ in parameter, message keys and limit. The layout classes call these
// readers in their constructors, so an object keeps the configuration it was built with.
const char kSource[] = "s_functions/primsim_helper";

// The widest output list the type propagation keeps.
constexpr int kMaxOutputPorts = 300;

// A port count of dialog parameter `index`: its scalar value truncated.
int readCount(SimStruct* S, int index, const char* emptyKey, const char* negativeKey, const char* tooManyKey,
              const char* countName, int limit) {
    const std::string path = ssGetPath(S);
    const mxArray* a = ssGetSFcnParam(S, index);
    if (mxIsEmpty(a)) FENBA_showErrorMessage(emptyKey, {{"block", path}});
    // A text is no count: 'two' would be read as the code of its 't'.
    if (!mxIsNumeric(a) && !mxIsLogical(a)) refusePortCount(S, a, countName, limit);
    const double v = mxGetScalar(a);
    // Infinity equals its own truncation, so it would pass the whole-number test and reach the
    // cast to long long in the limit message, where its result is undefined.
    if (!std::isfinite(v)) FENBA_showErrorMessage("PORT_NUMBER_PARAM_NOT_FINITE", {{"block", path}});
    const double count = std::trunc(v);
    // Truncation comes first, so -1.5 becomes -1 and is reported as negative, while -0.5 becomes
    // zero and is refused below as not whole.
    if (count < 0) FENBA_showErrorMessage(negativeKey, {{"block", path}});
    // A count of ports is whole: 2.7 inputs is a mistake, not 2.
    if (count != v) refusePortCount(S, a, countName, limit);
    if (count > limit)
        FENBA_showErrorMessage(tooManyKey, {{"block", path},
                                            {countName, std::to_string(static_cast<long long>(count))},
                                            {"limit", std::to_string(limit)}});
    return static_cast<int>(count);
}

}  // namespace

PRIM_TYPE getPrimBlockType(SimStruct* S) {
    const mxArray* param = ssGetSFcnParam(S, 0);
    if (!mxIsChar(param))
        FENBA_showErrorMessage("PRIMITIVE_NAME_NOT_TEXT", {{"block", ssGetPath(S)}, {"value", valueText(param)}});
    std::string name = textOf(param);
    if (isMultiFunctionBlock(name)) {
        const mexhost::ArrayPtr expr = getParamFromPath(ssGetPath(S), "functionExpr");
        name = expr && mxIsChar(expr.get()) ? textOf(expr.get()) : "";
    }
    return LookupBlockType(name);
}

// A parameter that is already double is used in place, so this object must not outlive it; a
// converted one is owned by mConverted.
DialogDoubles::DialogDoubles(SimStruct* S, int index) : mArray(ssGetSFcnParam(S, index)) {
    if (mxIsDouble(mArray)) return;
    // Text has to stop here, since the MATLAB function double accepts it and turns 'A' into 65.
    if (mxIsChar(mArray) || mxIsCell(mArray) || mxIsStruct(mArray) ||
        !(mxIsNumeric(mArray) || mxIsLogical(mArray) || mxIsClass(mArray, "embedded.fi")))
        FENBA_showErrorMessage("TYPE_UNSUPPORTED_ARRAY_INITIALIZE", {{"block", ssGetPath(S)}});
    mxArray* in[1] = {const_cast<mxArray*>(mArray)};
    mxArray* out[1] = {nullptr};
    // The trapped call hands a failure back as an array instead of ending the MEX function.
    mexhost::ArrayPtr failure(mexCallMATLABWithTrap(1, out, 1, in, "double"));
    mConverted.reset(out[0]);
    if (failure || !mConverted || !mxIsDouble(mConverted.get()))
        FENBA_showErrorMessage("TYPE_UNSUPPORTED_ARRAY_INITIALIZE", {{"block", ssGetPath(S)}});
    mArray = mConverted.get();
}

int readInputCount(SimStruct* S) {
    return readCount(S, 1, "EMPTY_INPUT_NUMBER_PARAM", "NEGATIVE_INPUT_NUMBER_PARAM", "TOO_MANY_INPUT_PORTS", "inputs",
                     MAX_PORT_WIRES);
}

int readOutputCount(SimStruct* S) {
    return readCount(S, 2, "EMPTY_OUTPUT_NUMBER_PARAM", "NEGATIVE_OUTPUT_NUMBER_PARAM", "TOO_MANY_OUTPUT_PORTS",
                     "outputs", kMaxOutputPorts);
}

ChannelBlockDossier::ChannelBlockDossier(SimStruct* S)
    : mType(getPrimBlockType(S)), mPacketBegin(false), mInputs(readInputCount(S)), mOutputs(readOutputCount(S)) {
    PRIMSIM_CHECK_IN(kSource, mType == P_CHANNELIN || mType == P_CHANNELOUT);
    mPacketBegin = getBoolParamFromPath(ssGetPath(S), "packetBeginPresent");
}

// Without a packet begin port, index 0 belongs to the valid port, so the check fails then.
int ChannelBlockDossier::getPacketBeginIndex() const {
    PRIMSIM_CHECK_IN(kSource, hasPacketBegin());
    return 0;
}

DualMemPortInfo::DualMemPortInfo(SimStruct* S) : mInputs(readInputCount(S)) {}
