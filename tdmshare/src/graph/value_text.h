// The kit's text form of a value as the folder's logs write it.
#pragma once

#include <fsdk/value.h>

#include <string>

namespace folder {

inline std::string valueText(const fsdk::PureValueRef& value) {
    return value.valid() ? value->toString() : "*INVALID*";
}

}  // namespace folder
