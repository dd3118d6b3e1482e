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
// what it wrote into place only when the whole generation succeeded, every
// file written whole: a failed run, whatever ended it, leaves the output
// folder as it was (and none when there was none), its message on stderr.
//
// Exit status 0 on success, 1 with the message on stderr otherwise.
#include <genrunner/front_end.h>
#include <genrunner/fsdk_generation.h>

#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/xmlservices.h>
#include <unitcore/filewrites.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include <console/exit.h>
#include <console/usage.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <system_error>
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

// The design of the file; its read errors, one a line, in `errors`.
bool readDesign(const fs::path& file, fsdk::Design& design, std::string& errors) {
    std::ifstream in(file);
    if (!in) {
        errors = "cannot read " + file.string();
        return false;
    }
    fsdk::XMLServices xml;
    std::vector<std::string> reports;
    const auto report = [&](fsdk::XMLServices::ErrorType type, int row, int col) {
        std::string text = "error " + std::to_string(static_cast<int>(type));
        if (row >= 0) text += " at line " + std::to_string(row) + ", column " + std::to_string(col);
        if (!xml.reportDetail().empty()) text += ": " + xml.reportDetail();
        reports.push_back(text);
        return true;
    };
    if (xml.fromXML(in, design, report)) return true;
    errors = file.string() + " is not a design file";
    for (const std::string& text : reports) errors += "\n  " + text;
    return false;
}

// A new folder inside `parent` for one run.
fs::path makeRunFolder(const fs::path& parent) {
    std::string pattern = (parent / ".fsdkgen-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return fs::absolute(pattern);
}

// Moves every entry of the run's folder into the output folder. What has an
// entry's name there is moved into `aside` first and put back should a
// later move fail, so that the output folder holds either the old output or
// the new one, whole. Renames within one folder tree never copy.
std::error_code replaceOutput(const fs::path& run, const fs::path& aside, const fs::path& output) {
    std::error_code error;
    std::vector<fs::path> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(run, error))
        names.push_back(entry.path().filename());
    std::vector<fs::path> movedAside, movedIn;
    for (const fs::path& name : names) {
        if (error) break;
        std::error_code missing;
        if (fs::exists(fs::symlink_status(output / name, missing))) {
            fs::rename(output / name, aside / name, error);
            if (error) break;
            movedAside.push_back(name);
        }
        fs::rename(run / name, output / name, error);
        if (!error) movedIn.push_back(name);
    }
    if (!error) return error;
    std::error_code ignored;
    for (auto name = movedIn.rbegin(); name != movedIn.rend(); ++name) fs::rename(output / *name, run / *name, ignored);
    for (auto name = movedAside.rbegin(); name != movedAside.rend(); ++name)
        fs::rename(aside / *name, output / *name, ignored);
    return error;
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

// The folders of one run inside the output folder: the run's own, where
// everything is written, and the one the old output is moved into. Nothing
// of them stays when the run ends, and the output folder goes too when the
// run made it and left it empty.
class RunFolders {
public:
    RunFolders(fs::path output, bool outputExisted) : mOutput(std::move(output)), mExisted(outputExisted) {}
    ~RunFolders() {
        // Also while an exception passes: nothing here may throw.
        try {
            std::error_code ignored;
            fs::current_path(mOutput.parent_path(), ignored);
            for (const fs::path& folder : {mRun, mAside})
                if (!folder.empty()) fs::remove_all(folder, ignored);
            if (!mExisted && fs::is_empty(mOutput, ignored)) fs::remove(mOutput, ignored);
        } catch (...) {
        }
    }
    RunFolders(const RunFolders&) = delete;
    RunFolders& operator=(const RunFolders&) = delete;

    // Makes both folders; false when one cannot be made.
    bool make() {
        mRun = makeRunFolder(mOutput);
        mAside = makeRunFolder(mOutput);
        return !mRun.empty() && !mAside.empty();
    }
    const fs::path& run() const { return mRun; }
    std::error_code moveIntoPlace() const { return replaceOutput(mRun, mAside, mOutput); }

private:
    fs::path mOutput;
    bool mExisted;
    fs::path mRun, mAside;
};

// The whole run; a failure is a message on stderr and status 1.
int run(const fs::path& designFile, const fs::path& output) {
    fsdk::ContextMgr scope;
    fsdk::Design design(scope.context());
    std::string errors;
    if (!readDesign(designFile, design, errors)) return fail(errors);

    std::error_code error;
    const bool existed = fs::exists(output, error);
    fs::create_directories(output, error);
    if (!fs::is_directory(output, error)) return fail("cannot create the output folder " + output.string());
    RunFolders folders(output, existed);
    if (!folders.make()) return fail("cannot write into the output folder " + output.string());
    fs::current_path(folders.run(), error);
    if (error) return fail("cannot enter the output folder " + output.string());

    const std::vector<std::string> written = generate(design);
    if (written.empty()) return fail("the design has no model to generate (\"simulinkHasDeviceBlock\")");
    fs::current_path(output, error);
    if (const std::error_code moved = folders.moveIntoPlace())
        return fail("cannot move the generated files into " + output.string() + ": " + moved.message());
    for (const std::string& file : written) std::cout << file << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = console::usageExit(argc, argv, argc == 3, kUsage))
        return console::checkedExit(*status, "fsdkgen: ");
    // Every way a run can end is a message and a status, never an abort.
    try {
        return console::checkedExit(run(fs::absolute(argv[1]), fs::absolute(argv[2])), "fsdkgen: ");
    } catch (const FENBAException& e) {
        return fail(e.getMessage());
    } catch (const std::bad_alloc&) {
        return fail("the generation ran out of memory");
    } catch (const std::exception& e) {
        return fail(std::string("Internal error: ") + e.what());
    } catch (...) {
        return fail("Internal error: an exception of unknown type");
    }
}
