// A block's numeric dialog value, as the layer's readers take it.
#pragma once

#include "sfuncbase/params.h"

#include <unitcore/messages.h>

#include <string>

// The value as numbers; a value that holds none is the block's error
// TYPE_UNSUPPORTED_ARRAY_INITIALIZE ("block": `path`).
inline MatrixParam readMatrix(const mxArray* value, const std::string& path) {
    MatrixParam matrix;
    if (matrix.initializeFromArray(value) < 0)
        FENBA_showErrorMessage("TYPE_UNSUPPORTED_ARRAY_INITIALIZE", {{"block", path}});
    return matrix;
}
