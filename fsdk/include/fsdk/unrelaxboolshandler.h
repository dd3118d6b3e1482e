// Which inputs of a block kind are booleans. A block marked "primRelaxBools"
// accepts any real fixed-point type on its boolean inputs; before it is
// mapped onto hardware, the boolean unrelaxing puts a one-bit conversion in
// front of each such input whose type is wider, asking the kind's handler
// which inputs those are.
#pragma once

#include "fsdk/blockclass.h"
#include "fsdk/value.h"

namespace fsdk {

class UnrelaxBoolsHandler : public BlockHandler {
public:
    // Whether the kind needs a boolean on the input of that key.
    virtual bool isBoolPort(PureValueRef key) const = 0;
};

}  // namespace fsdk
