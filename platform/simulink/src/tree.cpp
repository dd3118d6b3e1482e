// Blocks as drawn: kinds, paths and parameters.
#include "tree.h"

#include <stdexcept>

namespace slhost::detail {

// The match is exact, including case. On false, the caller's kind is left untouched.
bool kindOf(const std::string& blockType, Kind& kind) {
    static const std::map<std::string, Kind> kinds = {
        {"S-Function", Kind::SFunction},
        {"SubSystem", Kind::SubSystem},
        {"Inport", Kind::Inport},
        {"Outport", Kind::Outport},
        {"Goto", Kind::Goto},
        {"From", Kind::From},
        {"GotoTagVisibility", Kind::GotoTagVisibility},
        {"EnablePort", Kind::EnablePort},
        {"TriggerPort", Kind::TriggerPort},
        {"Stimulus", Kind::Stimulus},
        {"Constant", Kind::Constant},
        {"Recorder", Kind::Recorder},
        {"Ground", Kind::Ground},
        {"Terminator", Kind::Terminator},
        {"Mux", Kind::Mux},
        {"Demux", Kind::Demux},
        {"BusCreator", Kind::BusCreator},
        {"BusSelector", Kind::BusSelector},
    };
    auto it = kinds.find(blockType);
    if (it == kinds.end()) return false;
    kind = it->second;
    return true;
}

bool isNode(Kind kind) {
    switch (kind) {
        case Kind::SubSystem:
        case Kind::Inport:
        case Kind::Outport:
        case Kind::Goto:
        case Kind::From:
        case Kind::GotoTagVisibility:
        case Kind::EnablePort:
        case Kind::TriggerPort:
            return false;
        // A kind added to the enum counts as a node unless it is listed above.
        default:
            return true;
    }
}

// The first entry with the name wins. The array stays owned by the block's params.
const mxArray* Block::param(const std::string& name_) const {
    for (const auto& [key, value] : params)
        if (key == name_) return value.get();
    return nullptr;
}

std::string Block::text(const std::string& name_) const { return textOf(param(name_)); }

// Looks at direct children only: an enable port inside a nested subsystem belongs to that one.
bool Block::hasEnable() const {
    for (const Block* child : children)
        if (child->kind == Kind::EnablePort) return true;
    return false;
}

bool Block::hasTrigger() const {
    for (const Block* child : children)
        if (child->kind == Kind::TriggerPort) return true;
    return false;
}

std::vector<std::string> splitPath(const std::string& path) {
    // Starts with one empty name, so an empty path is refused, as is one that begins or ends with
    // a single separator.
    std::vector<std::string> names(1);
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '/') {
            names.back() += path[i];
        } else if (i + 1 < path.size() && path[i + 1] == '/') {
            // Pairs are taken from the left: "a//b/c" gives "a/b" and "c", and "a///b" gives "a/"
            // and "b".
            names.back() += '/';
            ++i;
        } else {
            names.emplace_back();
        }
    }
    for (const std::string& n : names)
        if (n.empty()) throw std::invalid_argument("the path '" + path + "' has an empty name");
    return names;
}

// The inverse of splitPath for one name: "a/b" becomes "a//b", which splits back into the single
// name "a/b".
std::string escapeName(const std::string& name) {
    std::string escaped;
    for (char c : name) {
        escaped += c;
        if (c == '/') escaped += '/';
    }
    return escaped;
}

std::string textOf(const mxArray* array) {
    if (!array || !mxIsChar(array)) return {};
    // mxArrayToString allocates the text, so it is released with mxFree; a null result is turned
    // into an empty string.
    std::unique_ptr<char, decltype(&mxFree)> text(mxArrayToString(array), &mxFree);
    return text ? text.get() : "";
}

}  // namespace slhost::detail
