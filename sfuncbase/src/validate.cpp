// The dialog checks of primitive kinds, which the primitive table names.
#include "sfuncbase/modelcache.h"
#include "sfuncbase/params.h"
#include "sfuncbase/primtypes.h"

#include "check.h"
#include "dialogmatrix.h"

#include "simstruc.h"

#include <unitcore/messages.h>

#include <cmath>
#include <string>

namespace {

// The dialog parameter that holds a primitive's value.
const int kValueParam = 10;

bool isNegativeLength(double length) { return std::trunc(length) < 0; }

}  // namespace

void validateSampleDelay(SimStruct* S) {
    SFB_CHECK(ssGetSFcnParamsCount(S) > kValueParam && ssGetNumOutputPorts(S) > 0);
    const std::string path = ssGetPath(S);
    const MatrixParam lengths = readMatrix(ssGetSFcnParam(S, kValueParam), path);
    const std::size_t n = lengths.count();
    const int width = ssGetOutputPortWidth(S, 0);
    if (n == 1 && isNegativeLength(lengths.realData()[0]))
        FENBA_showErrorMessage("NEGATIVE_SAMPLEDELAY_LENGTH", {{"block", path}});
    if (n != 1 && n != static_cast<std::size_t>(width))
        FENBA_showErrorMessage("SAMPDELAY_VECTOR_INIT_MISMATCH",
                               {{"block", path}, {"vecsize", std::to_string(width)}, {"initlen", std::to_string(n)}});
    // A flexible delay grows by what the control block's schedule gives it.
    if (getBoolParamFromPath(path, "flexible") && !findControlForBlock(S))
        FENBA_showErrorMessage("MINIMUM_DELAY_WITHOUT_CONTROL", {{"block", path}});
    if (n != 1)
        for (double length : lengths.realData())
            if (isNegativeLength(length)) FENBA_showErrorMessage("NEGATIVE_SAMPLEDELAY_LENGTH", {{"block", path}});
}
