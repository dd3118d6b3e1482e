// The registry stand-in: keys and their string values read from a text file
// in place of the Windows registry. The file is named by the environment
// variable FENBA_REGISTRY and holds, as a registry export does,
//
//   [HKEY_LOCAL_MACHINE\Software\Some Vendor\Some Key]
//   "value name"="string data"
//
// one key header or one value per line, blank lines and lines starting with
// ';' or '#' ignored. Inside quotes \\ stands for a backslash and \" for a
// quote. Key paths and value names compare as the registry compares them,
// without regard to case; a key given twice gathers the values of both, and a
// value given twice keeps its first place and its last data.
//
// Reads follow the registry's calls: values are enumerated by index into
// buffers of a given size, and a name or data that does not fit, with its
// terminating zero, fails the read.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace winreg {

// The environment variable that names the registry file.
inline constexpr const char* kRegistryFileVariable = "FENBA_REGISTRY";

// A registry file that cannot be read or is malformed.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Key {
public:
    // Opens `path` (components joined by backslashes) under the root key
    // `root`, e.g. "HKEY_LOCAL_MACHINE", from the registry file. Returns
    // nothing when no file is set or the key is not in it; throws
    // RegistryError, naming the file and the reason, when the file cannot be
    // read or is malformed.
    static std::optional<Key> open(const std::string& root, const std::string& path);
    // The same from the text of a registry file (`source` names it in errors).
    static std::optional<Key> fromText(const std::string& text, const std::string& source, const std::string& root,
                                       const std::string& path);

    // The name of value `index` (0-based, in file order); nothing when there
    // is no such value or its name does not fit `nameCapacity` characters or
    // its data `dataCapacity` bytes.
    std::optional<std::string> enumerate(size_t index, size_t nameCapacity, size_t dataCapacity) const;
    // The data of the value named `name`; nothing when there is none or the
    // data does not fit `capacity` bytes.
    std::optional<std::string> query(const std::string& name, size_t capacity) const;

private:
    struct Value {
        std::string name;
        std::string data;
    };
    std::vector<Value> values_;                                 // in file order
    std::unordered_map<std::string, size_t> indexByLowerName_;  // into values_
};

}  // namespace winreg
