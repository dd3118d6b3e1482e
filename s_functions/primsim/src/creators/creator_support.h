// What the control-primitive creators share: the raw-word operator
// description, delegates for one or both parts of the output, the table
// shape of memory contents, and dialog numbers as integers.
#pragma once

#include "creators.h"

#include "../delegates/kinds.h"
#include "../work/operator_info.h"
#include "../work/vector_works.h"

#include <sfuncbase/params.h>

#include <memory>
#include <string>

namespace creators {

extern const char kSource[];

// A description whose one output type is the raw fixed-point word.
POperatorInfo rawOperator();

// The leaf delegate, or for a complex output its componentwise pair.
template <class Leaf>
std::unique_ptr<ComplexDelegate> perPart(POperatorInfo& d, bool complexOutput) {
    if (complexOutput) return std::make_unique<CxDComponentwise<Leaf>>(d);
    return std::make_unique<Leaf>(d);
}

// The same with the imaginary part from a description of its own.
template <class Leaf>
std::unique_ptr<ComplexDelegate> perPart(POperatorInfo& re, POperatorInfo& im, bool complexOutput) {
    if (complexOutput) return std::make_unique<CxDComponentwise<Leaf>>(PartDescriptions{re, im});
    return std::make_unique<Leaf>(re);
}

template <class Work>
PWorkPtr vectorWork(SimStruct* S, PBlockPortInfo& blkParam, std::unique_ptr<ComplexDelegate> op) {
    return std::make_unique<Work>(S, blkParam, std::move(op));
}

// The shape of a table or memory held in a dialog array: its depth (the
// number of addresses) and column count (tables; element e reads column
// e mod columns). An array of one dimension, or a row vector, is one table.
struct TableShape {
    bool dimensionsValid;  // one or two dimensions
    std::size_t depth;
    std::size_t columns;       // count / depth
    std::size_t arrayColumns;  // the array's own column count
};
TableShape tableShape(const MatrixParam& contents);

// The validators' checks of a table shape for an output of `vecWidth`
// elements: INVALID_INIT_DIMENSIONS, DUALMEM_INIT_DIMENSIONS_MISMATCH
// {vecsize, initcols}, ZERO_SIZE_DUALMEM_LUT.
void validateTableShape(SimStruct* S, const MatrixParam& contents, int vecWidth);
// The creators' checks of the same (failed checks, the validators having
// reported the cases first).
TableShape checkedTableShape(const MatrixParam& contents);

// A bit position of the dialog: truncated toward zero, a negative one
// counted from the word's top (the word length added). False for a number
// that gives no position (NaN, infinite, beyond 32 bits).
bool bitPosition(double v, int wordLength, int& position);

}  // namespace creators
