// The inner gateway: set-up of a simulation from a saved database, runs,
// port values, message reporting and the module paths.
#include "cyclar/gateway.h"

#include "cyclar/messages.h"
#include "cyclar/sim_builder.h"
#include "cyclar/text_utils.h"
#include "gateway_impl.h"

#include "mex.h"

#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>

using gateway::errorPostedSince;
using gateway::postFaults;

CyclarC_Gateway::CyclarC_Gateway() = default;

// The queue is reached through a free function and is not a member, so messages left unreported
// would otherwise outlive this gateway.
CyclarC_Gateway::~CyclarC_Gateway()
{
    messageQueue().clear();
}

// Splits the path into directory and design name: "/a/b/top.vo" gives "/a/b" and "top".
void CyclarC_Gateway::SetDesignPath(const std::string& path)
{
    std::string text = path;
    static const std::string kSuffix = ".vo";
    if (text.size() > kSuffix.size() && text.compare(text.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
        text.resize(text.size() - kSuffix.size());
    // Paths written on Windows separate with "\".
    std::string::size_type cut = text.find_last_of("/\\");
    if (cut != std::string::npos) {
        mDesignDirectory = text.substr(0, cut);
        text.erase(0, cut + 1);
    }
    mDesignName = text;
}

// Names add up over calls and SetupModels does not clear them; the node lists are what is rebuilt
// for each set-up.
void CyclarC_Gateway::AddInputNames(const std::list<std::string>& names)
{
    mInputNames.insert(mInputNames.end(), names.begin(), names.end());
}

void CyclarC_Gateway::AddOutputNames(const std::list<std::string>& names)
{
    mOutputNames.insert(mOutputNames.end(), names.begin(), names.end());
}

// Prints and removes the queued messages of at least the threshold's severity and keeps the others
// in order. The result is mErrorFlag, which stays set until the next SetupModels, so it also
// covers errors printed by earlier calls.
bool CyclarC_Gateway::ReportMessages(int threshold)
{
    auto& queue = messageQueue();
    for (auto it = queue.begin(); it != queue.end();) {
        if (it->severity < threshold) {
            ++it;
            continue;
        }
        // Moved out before the erase destroys the element; erase then gives the iterator to go on
        // with.
        const QueuedMessage m = std::move(*it);
        it = queue.erase(it);
        std::string line;
        switch (static_cast<MessageSeverity>(m.severity)) {
        case MessageSeverity::Info: mexPrintf(" Fennick Info: %s\n    %s", mDesignName.c_str(), m.text.c_str()); break;
        case MessageSeverity::Warning: line = "Fennick Warning: "; break;
        case MessageSeverity::Error: line = "Fennick Error: "; break;
        case MessageSeverity::FatalError: line = "Fennick Fatal Error: "; break;
        case MessageSeverity::InternalError:
            mexPrintf("%s", " A Fennick Internal Error has occurred. Please contact Norvane technical support for "
                            "assistance.");
            break;
        default: break;  // Trace and unknown severities go unprinted
        }
        // Info and internal errors were printed inside the switch, so an empty line means there is
        // nothing more to do.
        if (line.empty())
            continue;
        // Passed through "%s" so that a percent sign in a message or design name is not read as a
        // format.
        mexPrintf("%s", (line + mDesignName + ": " + m.text + "\n").c_str());
        if (m.severity == static_cast<int32_t>(MessageSeverity::Error) ||
            m.severity == static_cast<int32_t>(MessageSeverity::FatalError))
            mErrorFlag = true;
    }
    return mErrorFlag;
}

// Loads the database, builds a new manager from it and, when asked, analyses feedthrough. Returns
// true on failure, whether from a fault, from the builder or from an error message printed on the
// way.
bool CyclarC_Gateway::SetupModels(const std::string& netlistPath, bool ipCore, int /*inputCount*/,
                                  const std::list<std::string>& inputNames, Sim::FeedthroughResult& feedthrough,
                                  bool analyse)
{
    const std::string dllDirectory = modelDllDirectory();
    mErrorFlag = false;
    SetDesignPath(netlistPath);
    // The lists hold pointers to nodes found through the manager, so they are emptied before it is
    // destroyed.
    mInputNodes.clear();
    mOutputNodes.clear();
    mManager.reset();
    bool buildFailed = false;
    const bool threw = postFaults([&] {
        mDatabase = std::make_unique<QZC::SimDB>();
        // The name is the path as passed, with its suffix: "top.vo" loads "top.vo.simdb".
        mDatabase->Load(netlistPath + ".simdb", ipCore, analyse);
        // Both parameters and the manager's directories are set before Build, which gets the
        // database and the manager as they stand.
        mDatabase->SetTopParam("dll_path", dllDirectory);
        mDatabase->SetTopParam("top_level_name", mDesignName);
        mManager = std::make_unique<Sim::Manager>(mDesignName);
        mManager->SetHexFileDirectory(mHexFileDirectory);
        mManager->SetDesignDirectory(mDesignDirectory);
        buildFailed = Sim::Builder().Build(*mDatabase, *mManager);
        mManager->AddInputNames(std::vector<std::string>(inputNames.begin(), inputNames.end()));
    });
    bool failed = threw || buildFailed;
    // The database serves the build alone; the analysis below works on the manager.
    mDatabase.reset();
    // Printing is what sets mErrorFlag, so it must come before the return for errors posted during
    // the build to count.
    ReportMessages(0);
    if (analyse && mManager)
        failed = postFaults([&] { mManager->ComputeFeedthrough(feedthrough); }) || failed;
    return mErrorFlag || failed;
}

// Turns the added names into node pointers, so that later port accesses go by index without a name
// lookup.
void CyclarC_Gateway::ResolveDesignPorts()
{
    mInputNodes.clear();
    mOutputNodes.clear();
    if (!mManager)
        return;
    for (size_t i = 0; i < mInputNames.size(); ++i) {
        // The cast gives null both for an unknown name and for a node of another kind; either is
        // reported as not located.
        auto* node = dynamic_cast<Sim::Node_Perimeter_In*>(mManager->FindNode(mInputNames[i]));
        if (!node)
            postMessage(MessageSeverity::FatalError,
                        "Unable to locate design input #" + intToString(int32_t(i)) + " named " + mInputNames[i]);
        // A null is stored as well, so that index i keeps standing for name i.
        mInputNodes.push_back(node);
    }
    for (const std::string& name : mOutputNames) {
        auto* node = dynamic_cast<Sim::Node_Perimeter_Out*>(mManager->FindNode(name));
        if (!node)
            postMessage(MessageSeverity::FatalError, "Unable to locate design output named " + name);
        mOutputNodes.push_back(node);
    }
}

// Returns true on failure. Nothing is printed here; messages stay queued until ReportMessages.
bool CyclarC_Gateway::Run(int cycles)
{
    if (!mManager) {
        postMessage(MessageSeverity::InternalError, "No Sim::Manager found when asked to run simulation");
        return true;
    }
    // The queue may still hold older messages; the mark keeps them from being counted against this
    // run.
    const size_t mark = messageQueue().size();
    // The manager posts a fault inside a node as "Simulation stopped: ...".
    const bool threw = postFaults([&] { mManager->Run(cycles); });
    return threw || errorPostedSince(mark);
}

namespace {

// The port node at index, or null after posting why: no manager, an index
// out of range, or (silently, as set-up reported it) a port not found.
template <class NodeT>
NodeT* portNode(bool haveManager, const std::vector<NodeT*>& nodes, int index, const char* noManagerText,
                const char* direction)
{
    if (!haveManager) {
        postMessage(MessageSeverity::InternalError, noManagerText);
        return nullptr;
    }
    if (index < 0 || size_t(index) >= nodes.size()) {
        postMessage(MessageSeverity::FatalError, std::string("Passed an ") + direction + " index (" +
                                                     intToString(index) + ") that was out of bounds");
        return nullptr;
    }
    // May be null for a port that was not found, so callers test the result.
    return nodes[index];
}

}  // namespace

// The helper is a free function without access to the manager, so it is told whether there is one.
Sim::Node_Perimeter_In* CyclarC_Gateway::InputNode(int index, const char* noManagerText)
{
    return portNode(mManager != nullptr, mInputNodes, index, noManagerText, "input");
}

Sim::Node_Perimeter_Out* CyclarC_Gateway::OutputNode(int index, const char* noManagerText)
{
    return portNode(mManager != nullptr, mOutputNodes, index, noManagerText, "output");
}

// Returns true on failure; when there is no node, the test short-circuits and the value is never
// converted.
bool CyclarC_Gateway::WriteInput(int index, double value)
{
    Sim::Node_Perimeter_In* node = InputNode(index, "No Sim::Manager found when sending input value to simulation");
    // Truncation toward zero.
    return !node || postFaults([&] { node->SetIntValue(static_cast<int64_t>(value)); });
}

bool CyclarC_Gateway::WriteWideInput(int index, VLIB_UINTEGER value)
{
    Sim::Node_Perimeter_In* node = InputNode(index, "No Sim::Manager found when sending input value to simulation");
    return !node || postFaults([&] { node->SetValue(value); });
}

// A missing port or a fault reads as 0.0, which looks like a real zero; the queued messages tell
// them apart.
double CyclarC_Gateway::ReadOutput(int index)
{
    Sim::Node_Perimeter_Out* node =
        OutputNode(index, "No Sim::Manager found when reading output value from simulation");
    double value = 0.0;
    if (node)
        postFaults([&] { value = static_cast<double>(node->GetIntValue()); });
    return value;
}

VLIB_UINTEGER CyclarC_Gateway::ReadWideOutput(int index)
{
    Sim::Node_Perimeter_Out* node =
        OutputNode(index, "No Sim::Manager found when reading output value from simulation");
    // Built by copy: assigning to a value keeps the target's width.
    std::unique_ptr<VLIB_UINTEGER> value;
    if (node)
        postFaults([&] { value = std::make_unique<VLIB_UINTEGER>(node->GetValue()); });
    return value ? *value : VLIB_UINTEGER(0u, 32);
}

std::string moduleFilePath()
{
    // The variable wins over the real location whenever it is set.
    if (const char* root = std::getenv("BRISAL_ROOTDIR_OVERRIDE"))
        return std::string(root) + "/fennick/" + "bin64/cyclarexport.so";
    Dl_info info{};
    // Looking up this function's own address gives the file this code was loaded from, rather than
    // that of the host program.
    if (dladdr(reinterpret_cast<void*>(&moduleFilePath), &info) && info.dli_fname)
        return info.dli_fname;
    return std::string();
}

// Goes up from the module file to the suite root and down into its bin64.
std::string modelDllDirectory()
{
    std::string path = moduleFilePath();
    // Removes the file name and two directories: "/s/fennick/bin64/cyclarexport.so" becomes "/s",
    // and the result is "/s/bin64". A path with fewer separators stops early with what is left.
    for (int i = 0; i < 3; ++i) {
        std::string::size_type cut = path.find_last_of("/\\");
        if (cut == std::string::npos)
            break;
        path.resize(cut);
    }
    // Fixed here, so a relative suite root never has the loader look in
    // whatever the working directory is when a model library is loaded.
    return std::filesystem::absolute(path + "/bin64").lexically_normal().string();
}
