// The FIFO primitive's check.
#include "primsim_fifo.h"

#include "block_info.h"
#include "primsim_check.h"

#include <unitcore/messages.h>

#include <cmath>
#include <string>

namespace {

const char kSource[] = "s_functions/primsim_fifo";

}  // namespace

void validateFIFO(SimStruct* S, PBlockPortInfo& blkParam) {
    PRIMSIM_CHECK_IN(kSource,
                     (blkParam.inputs.size() == 3 || blkParam.inputs.size() == 4) && blkParam.outputs.size() == 4);
    const std::string path = ssGetPath(S);
    const DialogDoubles settings(S, kValueParam);
    const std::size_t columns = settings.columns();
    if (columns != 3 && columns != 4) FENBA_showErrorMessage("INVALID_NUMBER_OF_FIFO_PARAMETERS", {{"block", path}});
    // The depth sizes each FIFO's state: it must be a number of entries.
    for (std::size_t r = 0; r < settings.rows(); ++r) {
        const double depth = settings.real()[r];
        if (!std::isfinite(depth) || depth < 0)
            FENBA_showErrorMessage("FIFO_DEPTH_INVALID",
                                   {{"block", path}, {"row", std::to_string(r)}, {"depth", numberText(depth)}});
    }
}
