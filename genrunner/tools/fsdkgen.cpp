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
// what it wrote into place only when the whole generation succeeded: a
// failed run leaves the output folder as it was (and none when there was
// none), its message on stderr.
//
// Exit status 0 on success, 1 with the message on stderr otherwise.
#include <genrunner/front_end.h>
#include <genrunner/fsdk_generation.h>

#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/xmlservices.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include <console/usage.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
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

// Moves every entry of the run's folder into the output folder, replacing
// what has its name there.
bool moveIntoPlace(const fs::path& run, const fs::path& output) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(run, error)) {
        const fs::path target = output / entry.path().filename();
        fs::remove_all(target, error);
        fs::rename(entry.path(), target, error);
        if (error) return false;
    }
    return !error;
}

// Writes the VHDL, report and component description of every generation
// root; the VHDL files' paths, relative to the working folder.
std::vector<std::string> generate(fsdk::Design& design) {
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
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = console::usageExit(argc, argv, argc == 3, kUsage)) return *status;
    const fs::path designFile = fs::absolute(argv[1]);
    const fs::path output = fs::absolute(argv[2]);

    fsdk::ContextMgr scope;
    fsdk::Design design(scope.context());
    std::string errors;
    if (!readDesign(designFile, design, errors)) return fail(errors);

    std::error_code error;
    const bool existed = fs::exists(output, error);
    fs::create_directories(output, error);
    if (!fs::is_directory(output, error)) return fail("cannot create the output folder " + output.string());
    const fs::path run = makeRunFolder(output);
    if (run.empty()) return fail("cannot write into the output folder " + output.string());
    // Nothing of a failed run stays.
    const auto discard = [&](const std::string& message) {
        std::error_code ignored;
        fs::current_path(output.parent_path(), ignored);
        fs::remove_all(run, ignored);
        if (!existed && fs::is_empty(output, ignored)) fs::remove(output, ignored);
        return fail(message);
    };
    fs::current_path(run, error);
    if (error) return discard("cannot enter the output folder " + output.string());

    std::vector<std::string> written;
    try {
        written = generate(design);
    } catch (const FENBAException& e) {
        return discard(e.getMessage());
    }
    if (written.empty()) return discard("the design has no model to generate (\"simulinkHasDeviceBlock\")");
    fs::current_path(output, error);
    if (!moveIntoPlace(run, output)) return discard("cannot move the generated files into " + output.string());
    fs::remove_all(run, error);
    for (const std::string& file : written) std::cout << file << "\n";
    return 0;
}
