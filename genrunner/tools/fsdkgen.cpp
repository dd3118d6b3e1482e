// fsdkgen: the generation driver on a design file. Reads the design XML,
// runs the generation (folding every subsystem marked for folding) as every
// front end does, with the operator library's unit factories, and writes
// into the output folder, per generation root, the model's VHDL entity, its
// generation report and its component description, besides the folder's
// log and the folded design.
//
//   fsdkgen DESIGN.xml OUTPUT_FOLDER
//
// The run works in a folder of its own inside the output folder and moves
// each file it wrote into place only when the whole generation succeeded,
// every file written whole, and the list of VHDL files is printed: a failed
// run, whatever ended it, leaves the output folder as it was (and none when
// there was none), its message on stderr; files of the output folder the
// run does not write are never touched. Interrupted (SIGINT, SIGTERM,
// SIGHUP) or crashing, it removes its own folders and ends by the signal.
//
// Exit status 0 on success; 2 with what is wrong and the usage on stderr
// for a command line it cannot take (a name missing or one too many, an
// option, an empty name); 1 with the message on stderr otherwise, the
// messages of the generation and of the design kit's log each as the
// tool's own, and once. A design whose types cannot all be inferred is told by the
// likely causes the type inference's diagnosis finds.
#include <genrunner/front_end.h>
#include <genrunner/fsdk_generation.h>
#include <genrunner/type_failure.h>

#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/xmlservices.h>
#include <unitcore/contextlistener.h>
#include <unitcore/filewrites.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include <console/exit.h>
#include <console/usage.h>
#include <fileout/fileout.h>
#include <fileout/interrupt.h>
#include <fileout/outputfolder.h>
#include <fileout/runfolder.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: fsdkgen DESIGN.xml OUTPUT_FOLDER\n"
    "Generates every generation root of the design file DESIGN.xml, folding the subsystems\n"
    "marked for folding, into OUTPUT_FOLDER: per root its VHDL entity, generation report and\n"
    "component description, with the folder's log and the folded design. A failed run leaves\n"
    "OUTPUT_FOLDER as it was. Prints the VHDL files written.\n";

int fail(const std::string& text) {
    std::cerr << "fsdkgen: " << text << "\n";
    return 1;
}

// The generation names the files it writes from the working folder, "./"
// (the folder's log, the folded design, the models' folders); during a run
// that is the run's hidden folder, which stands for the output folder. A
// message names them where they go.
std::string namedInOutput(const std::string& text, const fs::path& output) {
    std::string named;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const bool startsPath = k == 0 || text[k - 1] == ' ' || text[k - 1] == '\'' || text[k - 1] == '"';
        if (startsPath && text.compare(k, 2, "./") == 0) {
            named += output.string() + "/";
            ++k;
        } else {
            named += text[k];
        }
    }
    return named;
}

// While it lives, the messages of the generation and of the design kit's
// log go to standard error as the tool's own, the files they name where
// they go, each once.
class ToolMessages final : public FENBAMessageHandler {
public:
    ToolMessages(fsdk::Context* context, fs::path output)
        : mOutput(std::move(output)), mPrevious(setMessageHandler(this)), mKitLog(context, this) {}
    ~ToolMessages() override { setMessageHandler(mPrevious); }
    ToolMessages(const ToolMessages&) = delete;
    ToolMessages& operator=(const ToolMessages&) = delete;

    void show(Severity severity, const std::string& text) override {
        // A run infers the design's types several times, each time afresh
        // (the steps of the generation change the design between them, and a
        // design whose types fail is read again to be explained), and every
        // inference reports the faults it meets. A message names what it is
        // about, so a repeat of one already shown tells nothing new.
        if (!mShown.emplace(severity, text).second) return;
        std::fputs("fsdkgen: ", stderr);
        FENBAMessageHandler::show(severity, namedInOutput(text, mOutput));
    }

private:
    fs::path mOutput;
    std::set<std::pair<Severity, std::string>> mShown;
    FENBAMessageHandler* mPrevious;
    FENBAContextListener mKitLog;
};

// What a read error of the design reader says is wrong with the file.
std::string readErrorText(fsdk::XMLServices::ErrorType type) {
    using Type = fsdk::XMLServices::ErrorType;
    switch (type) {
        case Type::NO_DOCUMENT_ELEMENT:
            return "its XML cannot be read";
        case Type::WRONG_NAMESPACE:
            return "its document element is not in the design namespace \"urn:fennick:design\"";
        case Type::WRONG_DOCUMENT_ELEMENT:
            return "its document element is not \"fennick\"";
        case Type::BAD_PARAM_NAME:
            return "a \"param\" element's name is not a value";
        case Type::BAD_PARAM_VALUE:
            return "a \"param\" element's text is not a value";
        case Type::DUPLICATE_PARAM:
            return "a node has a parameter twice";
        case Type::WIRE_OUTSIDE_BLOCK:
            return "a \"wire\" element is not inside a \"block\"";
        case Type::WIRE_RENAMED:
            return "a wire has two names";
        case Type::BLOCK_OUTSIDE_MODEL:
            return "a \"block\" element is not inside a \"model\"";
        case Type::BLOCK_RENAMED:
            return "a block has two names";
        case Type::MODEL_OUTSIDE_DESIGN:
            return "a \"model\" element is not inside a \"design\"";
        case Type::MODEL_RENAMED:
            return "a model has two names";
        case Type::MISPLACED_DESIGN:
            return "a \"design\" element is inside another element, or is a second one of version 1.2";
        case Type::NO_DESIGN:
            return "it has no \"design\" element";
        case Type::NO_DESIGN_OF_VERSION:
            return "it has no \"design\" element of version 1.2";
        case Type::UNRESOLVED_PARAM:
            return "a parameter refers to a node the design does not have";
    }
    return "read error " + std::to_string(static_cast<int>(type));
}

// The design of the file; its read errors, one a line, in `errors`.
bool readDesign(const fs::path& file, fsdk::Design& design, std::string& errors) {
    // A folder opens, and reads as a document without any structure.
    std::error_code ignored;
    if (fs::is_directory(file, ignored)) {
        errors = file.string() + " is a folder, not a design file";
        return false;
    }
    errno = 0;
    std::ifstream in(file);
    if (!in) {
        errors = "cannot read " + file.string() + ": " + (errno ? std::strerror(errno) : "it cannot be opened");
        return false;
    }
    fsdk::XMLServices xml;
    std::vector<std::string> reports;
    const auto report = [&](fsdk::XMLServices::ErrorType type, int row, int col) {
        std::string text = readErrorText(type);
        if (row >= 0) text += " (line " + std::to_string(row) + ", column " + std::to_string(col) + ")";
        if (!xml.reportDetail().empty()) text += ": " + xml.reportDetail();
        reports.push_back(text);
        return true;
    };
    if (xml.fromXML(in, design, report)) return true;
    errors = file.string() + " is not a design file";
    for (const std::string& text : reports) errors += "\n  " + text;
    return false;
}

// How moving a run's entries into place ended: the error of the move that
// failed (none when every entry went in), and whether every entry was put
// back as it was after it.
struct Replacement {
    std::error_code error;
    bool restored = true;
};

// Moves every file of the run's folder into its place in the output folder,
// making the folders on the way that are missing. A file there of the same
// name is moved into `aside` first and put back should a later move fail,
// so that the output folder holds either the old files or the new ones,
// whole; every other entry of the output folder stays as it was, the user's
// own files in the generated folders included. A folder where a file goes,
// or a file where a folder goes, is not the run's to replace: the run
// fails. Renames within one folder tree never copy.
Replacement replaceOutput(const fs::path& run, const fs::path& aside, const fs::path& output) {
    Replacement result;
    std::error_code& error = result.error;
    // Each folder before what it holds.
    std::vector<fs::path> names;
    for (fs::recursive_directory_iterator entry(run, error), end; !error && entry != end; entry.increment(error))
        names.push_back(entry->path().lexically_relative(run));
    std::vector<fs::path> movedAside, madeFolders, movedIn;
    for (const fs::path& name : names) {
        if (error) break;
        const bool folder = fs::is_directory(fs::symlink_status(run / name, error));
        if (error) break;
        std::error_code missing;
        const fs::file_status there = fs::status(output / name, missing);
        if (folder && fs::is_directory(there)) continue;
        if (fs::is_directory(there) || (folder && fs::exists(fs::symlink_status(output / name, missing)))) {
            error = std::make_error_code(folder ? std::errc::not_a_directory : std::errc::is_a_directory);
            break;
        }
        if (folder) {
            fs::create_directory(output / name, error);
            if (!error) madeFolders.push_back(name);
            continue;
        }
        if (fs::exists(fs::symlink_status(output / name, missing))) {
            fs::create_directories(aside / name.parent_path(), error);
            if (!error) fs::rename(output / name, aside / name, error);
            if (error) break;
            movedAside.push_back(name);
        }
        fs::rename(run / name, output / name, error);
        if (!error) movedIn.push_back(name);
    }
    if (!error) return result;
    for (auto name = movedIn.rbegin(); name != movedIn.rend(); ++name) {
        std::error_code back;
        fs::rename(output / *name, run / *name, back);
        result.restored = result.restored && !back;
    }
    for (auto name = madeFolders.rbegin(); name != madeFolders.rend(); ++name) {
        std::error_code ignored;
        fs::remove(output / *name, ignored);
    }
    for (auto name = movedAside.rbegin(); name != movedAside.rend(); ++name) {
        std::error_code back;
        fs::rename(aside / *name, output / *name, back);
        result.restored = result.restored && !back;
    }
    return result;
}

// Writes the VHDL, report and component description of every generation
// root; the VHDL files' paths, relative to the working folder. A file that
// could not be written ends the run (FILE_NOT_WRITTEN).
std::vector<std::string> generate(fsdk::Design& design) {
    const FileWriteCheck writes;
    fsdkGenerationSetSimulinkSynth(design);
    const fsdk::CModelDatabaseHandle models = genrunner::generateWithOperators(design);
    fsdk::Context* ctx = design.getContext();
    std::vector<std::string> written;
    for (const fsdk::Model& model : design) {
        if (!model.getParam(fsdk::A_SYNTH_OUTPUT_MODE.get(ctx)).valid()) continue;
        CModel* generated = models.getCModel(model);
        if (!generated) continue;
        generated->Make();
        generated->EnableGeneration(3);
        generated->Generate();
        generated->WriteGenerationReport();
        written.push_back(
            (fs::path(generated->getModelDirectory()) / (generated->get_name() + ".vhd")).lexically_normal().string());
    }
    writes.raiseIfAnyFailed();
    return written;
}

// Generates; a design whose types cannot all be inferred is told by why,
// from the design as its file gives it (the generation has changed the one
// in memory): the first signal without a type that generation meets seldom
// lies where the types stop.
std::vector<std::string> generateExplained(const fs::path& designFile, fsdk::Design& design) {
    try {
        return generate(design);
    } catch (const FENBAException& e) {
        if (e.getKey() != "MODELGEN_UNTYPED_SIGNAL") throw;
        fsdk::Design given(design.getContext());
        std::string errors;
        if (!readDesign(designFile, given, errors)) throw;
        fsdkGenerationSetSimulinkSynth(given);
        const std::string report = genrunner::typeInferenceFailure(given);
        if (report.empty()) throw;
        FENBA_showErrorMessage("GENERATION_TYPES_NOT_INFERRED", {{"file", designFile.string()}, {"report", report}});
    }
}

// The folders of one run inside the output folder: the run's own, where
// everything is written, and the one the old output is moved into. Neither
// stays when the run ends, unless the old output could not be put back
// from the second; an interrupt removes both.
class RunFolders {
public:
    explicit RunFolders(fs::path output) : mOutput(std::move(output)) {}
    ~RunFolders() {
        // Out of the run's folder before it goes; also while an exception
        // passes: nothing here may throw.
        try {
            std::error_code ignored;
            fs::current_path(mOutput.parent_path(), ignored);
        } catch (...) {
        }
    }
    RunFolders(const RunFolders&) = delete;
    RunFolders& operator=(const RunFolders&) = delete;

    // Makes both folders; false when one cannot be made.
    bool make() { return !mRun.make(mOutput.string(), kStem) && !mAside.make(mOutput.string(), kStem); }
    fs::path run() const { return mRun.path(); }
    // Moves the run's entries into place, with the signals held: an
    // interrupt finds the old output or the new one. The error of a move
    // that failed, with the folder that keeps what of the old output could
    // not be put back, if any, in `kept`.
    std::error_code moveIntoPlace(fs::path& kept) {
        const fileout::InterruptsHeld held;
        const Replacement moved = replaceOutput(mRun.path(), mAside.path(), mOutput);
        if (!moved.restored) kept = mAside.keep();
        return moved.error;
    }

private:
    // The run folders' stem, which the next run knows a killed run's by.
    static constexpr const char* kStem = "fsdkgen-run";
    fs::path mOutput;
    fileout::RunFolder mRun, mAside;
};

// The whole run; a failure is a message on stderr and status 1.
int run(const fs::path& designFile, const fs::path& output) {
    fsdk::ContextMgr scope;
    const ToolMessages messages(scope.context(), output);
    fsdk::Design design(scope.context());
    std::string errors;
    if (!readDesign(designFile, design, errors)) return fail(errors);

    // Made when missing, and removed again unless the run succeeds.
    fileout::OutputFolder folder(output.string());
    if (const fileout::Failure failure = folder.make())
        return fail("cannot create the output folder " + output.string() + ": " + *failure);
    RunFolders folders(output);
    if (!folders.make()) return fail("cannot write into the output folder " + output.string());
    std::error_code error;
    fs::current_path(folders.run(), error);
    if (error) return fail("cannot enter the output folder " + output.string());

    const std::vector<std::string> written = generateExplained(designFile, design);
    if (written.empty()) return fail("the design has no model to generate (\"simulinkHasDeviceBlock\")");
    // The list goes out before the files move in: a list that cannot be
    // printed fails the run, which leaves the earlier output.
    std::string list;
    for (const std::string& file : written) list += file + "\n";
    if (const fileout::Failure failure = fileout::writeAndFlush(stdout, list))
        return fail("cannot write the standard output: " + *failure);
    fs::current_path(output, error);
    fs::path kept;
    if (const std::error_code moved = folders.moveIntoPlace(kept)) {
        std::string text = "cannot move the generated files into " + output.string() + ": " + moved.message();
        if (!kept.empty()) text += "; what of the earlier output could not be put back is in " + kept.string();
        return fail(text);
    }
    folder.keep();
    return 0;
}

// A design file and an output folder: what is missing, or the argument
// after them, is told before the usage.
std::optional<int> countExit(int argc, char** argv) {
    if (argc == 1) return console::usageError("fsdkgen: ", "the design file and the output folder are missing", kUsage);
    if (argc == 2) return console::usageError("fsdkgen: ", "the output folder is missing", kUsage);
    if (argc > 3)
        return console::usageError("fsdkgen: ",
                                   std::string("one design file and one output folder: '") + argv[3] +
                                       "' follows the output folder '" + argv[2] + "'",
                                   kUsage);
    return std::nullopt;
}

// The names, each a path the run can take; an empty one is refused with
// the usage.
std::optional<int> emptyNameExit(char** argv) {
    const char* const roles[] = {"DESIGN.xml", "OUTPUT_FOLDER"};
    for (int k = 1; k <= 2; ++k)
        if (!*argv[k]) {
            std::cerr << "fsdkgen: " << roles[k - 1] << " is empty: it takes the path of "
                      << (k == 1 ? "a design file" : "a folder") << "\n"
                      << kUsage;
            return console::kUsageError;
        }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // First: the usage printed into a closed pipe is a failed write too.
    fileout::armInterruptCleanup();
    // -h and --help anywhere first, then a mistyped option, then the count.
    std::optional<int> status = console::usageExit(argc, argv, true, kUsage);
    if (!status) status = console::optionExit(argc, argv, "fsdkgen: ", kUsage);
    if (!status) status = countExit(argc, argv);
    if (!status) status = emptyNameExit(argv);
    if (status) return console::checkedExit(*status, "fsdkgen: ");
    // Every way a run can end is a message and a status, never an abort.
    fs::path output;
    try {
        output = fs::absolute(argv[2]);
        return console::checkedExit(run(fs::absolute(argv[1]), output), "fsdkgen: ");
    } catch (const FENBAException& e) {
        return fail(namedInOutput(e.getMessage(), output));
    } catch (const std::bad_alloc&) {
        return fail("the generation ran out of memory");
    } catch (const std::exception& e) {
        return fail(std::string("Internal error: ") + e.what());
    } catch (...) {
        return fail("Internal error: an exception of unknown type");
    }
}
