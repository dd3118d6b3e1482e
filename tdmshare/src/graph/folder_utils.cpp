// Bit widths of the kit's numeric types.
#include <tdmshare/graph/operation_type.h>

#include <fsdk/context.h>
#include <fsdk/types.h>

#include "../common/check.h"

namespace folder {

namespace {
// Gives the total width in bits of a fixed-point or floating-point type; any other kind of type
// ends in the unreachable check.
const char* const kSourceFile = "tdmshare/folder_utils";
}

int FolderUtils::getBitWidth(const fsdk::PureValueRef& type) {
    const fsdk::NumTypeSpec spec(type, fsdk::ContextMgr::get());
    if (spec.isFixed()) return spec.fixedBits();
    if (spec.isFloat()) return spec.floatBits();
    TDMSHARE_UNREACHABLE();
}

}  // namespace folder
