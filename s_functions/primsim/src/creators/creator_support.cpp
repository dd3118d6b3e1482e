// Shared parts of the control-primitive creators.
#include "creator_support.h"

#include "../primsim_check.h"

#include <unitcore/messages.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace creators {

// A const at namespace scope is local to its file by default; the extern declaration in the header
// is what lets the other creators link to it.
const char kSource[] = "s_functions/primsim_helper";

POperatorInfo rawOperator() {
    // The class set-up runs before the description is built, so callers need not do it themselves.
    POperatorInfo::initializeClass();
    POperatorInfo d;
    d.m_outTypes.push_back(&simulation::WideFixedType::legacy);
    return d;
}

TableShape tableShape(const MatrixParam& contents) {
    const std::size_t n = contents.count();
    const std::size_t dims = contents.dims().size();
    TableShape shape{true, n, 1, dims == 2 ? contents.cols() : 1};
    if (dims == 1) return shape;
    if (dims != 2) {
        shape.dimensionsValid = false;
        return shape;
    }
    // A row vector is one table: 1 by 8 has depth 8. A 4 by 2 array goes on to depth 4 with 2
    // columns.
    if (contents.cols() == n) return shape;
    shape.depth = contents.rows();
    shape.columns = shape.depth == 0 ? 0 : n / shape.depth;
    return shape;
}

void validateTableShape(SimStruct* S, const MatrixParam& contents, int vecWidth) {
    const std::string path = ssGetPath(S);
    const TableShape shape = tableShape(contents);
    if (!shape.dimensionsValid) FENBA_showErrorMessage("INVALID_INIT_DIMENSIONS", {{"block", path}});
    const std::size_t columns = shape.arrayColumns;
    // A matrix must be a row vector, a single column or have one column per element. A 4 by 2
    // array suits width 2; width 3 is reported with initcols 2.
    if (contents.dims().size() == 2 && columns != contents.count() && columns != 1 &&
        columns != static_cast<std::size_t>(vecWidth))
        FENBA_showErrorMessage(
            "DUALMEM_INIT_DIMENSIONS_MISMATCH",
            {{"block", path}, {"vecsize", std::to_string(vecWidth)}, {"initcols", std::to_string(columns)}});
    if (shape.depth == 0) FENBA_showErrorMessage("ZERO_SIZE_DUALMEM_LUT", {{"block", path}});
}

TableShape checkedTableShape(const MatrixParam& contents) {
    const TableShape shape = tableShape(contents);
    if (!shape.dimensionsValid) PRIMSIM_UNREACHABLE_IN(kSource);
    const std::size_t nMemSize = shape.depth;
    const std::size_t nInitSize = contents.count();
    PRIMSIM_CHECK_IN(kSource, nMemSize != 0);
    PRIMSIM_CHECK_IN(kSource, nMemSize == 0 || nInitSize % nMemSize == 0);
    return shape;
}

bool bitPosition(double v, int wordLength, int& position) {
    const double t = std::trunc(v);
    // Written as a negated comparison so that NaN, for which it is false, is refused too, before
    // the cast.
    if (!(std::fabs(t) <= 2147483647.0)) return false;
    position = static_cast<int>(t);
    // For 8 bits -1 gives 7 but -9 gives -1, so callers must still check the range.
    if (position < 0) position += wordLength;
    return true;
}

}  // namespace creators
