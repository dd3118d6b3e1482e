// corefinder: lists the installed IP cores that can be used with the block
// set.
//
//   [list_of_ip, list_of_ip_path] = corefinder()
//
// The FPGA suite's IP wizard registers each installed core as a value of one
// registry key: the value's name is the core's name, its data the core's
// directory. A core is listed when its directory's "wizard.xml" marks it for
// the block set. The names come back each followed by a blank; the
// directories in double quotes, each followed by a blank, in the same order.
// The registry is read through the registry stand-in (winreg/registry.h);
// without it, or when it cannot be read, the command warns and lists no
// core.
#include "mex.h"

#include "winreg/registry.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kRegistryRoot = "HKEY_LOCAL_MACHINE";
const char* const kCoresKey = "Software\\Norvane Corporation\\Vastwizard Manager\\Vastcore";
const char* const kMarker = "fennick=\"true\"";
constexpr size_t kNameBuffer = 2000;
constexpr size_t kEnumDataBuffer = 2000;
constexpr size_t kPathBuffer = 256;
constexpr std::streamsize kLineBuffer = 10000;

void printLocatorUsage()
{
    mexPrintf(" corefinder\n\n");
    mexPrintf("    Usage [list_of_ip list_of_ip_path] = corefinder()\n\n");
    mexPrintf("       list_of_ip            : names of the installed IP cores marked for the block set, each "
              "followed by a blank\n");
    mexPrintf("       list_of_ip_path       : their directories in the same order, each in double quotes and "
              "followed by a blank\n");
}

// The registered cores whose directories mark them for the block set.
class cregkey_ip {
public:
    // The key is opened once: the stand-in reads the whole registry file
    // at every open. A missing key lists no cores; a registry that is not
    // there or cannot be read lists none either, with a warning.
    cregkey_ip()
    {
        const char* file = std::getenv(winreg::kRegistryFileVariable);
        if (!file || !*file) {
            mexWarnMsgIdAndTxt("corefinder:noRegistry",
                               "corefinder: no IP core is listed: %s is not set; it names the registry file that "
                               "registers the installed cores.",
                               winreg::kRegistryFileVariable);
            return;
        }
        std::optional<winreg::Key> key;
        try {
            key = winreg::Key::open(kRegistryRoot, kCoresKey);
        } catch (const winreg::RegistryError& e) {
            mexWarnMsgIdAndTxt("corefinder:registryUnreadable", "corefinder: no IP core is listed: %s.", e.what());
            return;
        }
        if (key)
            while (readNextValue(*key)) {}
    }
    virtual ~cregkey_ip() = default;

    // Reads the value at the current index; false once no value is left.
    bool readNextValue(const winreg::Key& key)
    {
        const std::optional<std::string> name =
            key.enumerate(static_cast<size_t>(mIndex), kNameBuffer, kEnumDataBuffer);
        if (!name)
            return false;
        ++mIndex;
        std::optional<std::string> directory = key.query(*name, kPathBuffer);
        if (!directory) {
            // Standard output, not the command window.
            std::printf("Unable to open the key %s\n", name->c_str());
            std::fflush(stdout);
            return true;
        }
        if (!directory->empty() && directory->back() == '/')
            directory->pop_back();
        if (isMarkedCore(*directory)) {
            mNames.push_back(*name);
            mPaths.push_back("\"" + *directory + "\"");
        }
        return true;
    }

    // Whether the directory's "wizard.xml" carries the marker, at the third
    // character of a line or later. Reading stops at a line that does not
    // fit the buffer.
    static bool isMarkedCore(const std::string& directory)
    {
        std::ifstream file(directory + "/wizard.xml");
        if (!file)
            return false;
        std::vector<char> line(kLineBuffer);
        while (file.getline(line.data(), kLineBuffer)) {
            const std::string text(line.data());
            if (text.find(kMarker, 2) != std::string::npos)
                return true;
        }
        return false;
    }

    size_t coreCount() const { return mNames.size(); }
    const std::string& coreName(size_t i) const { return mNames[i]; }
    const std::string& corePath(size_t i) const { return mPaths[i]; }

private:
    std::vector<std::string> mNames;
    std::vector<std::string> mPaths; // each in double quotes
    int32_t mIndex = 0; // of the next registry value
};

void listCores(const cregkey_ip& cores, std::string& names, std::string& paths)
{
    for (size_t i = 0; i < cores.coreCount(); ++i) {
        names += cores.coreName(i) + " ";
        paths += cores.corePath(i) + " ";
    }
}

} // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray*[])
{
    if (nrhs > 0 || nlhs > 2) {
        printLocatorUsage();
        mexErrMsgIdAndTxt("corefinder:usage",
                          "takes no argument and up to 2 results; it was called with %d argument%s and %d result%s.",
                          nrhs, nrhs == 1 ? "" : "s", nlhs, nlhs == 1 ? "" : "s");
    }
    const cregkey_ip cores;
    std::string names, paths;
    listCores(cores, names, paths);
    plhs[0] = mxCreateString(names.c_str());
    if (nlhs > 1)
        plhs[1] = mxCreateString(paths.c_str());
}
