// fsdkgen: the generation driver on a design file. Reads the design XML,
// runs the generation (folding every subsystem marked for folding) with the
// output folder as working directory, and writes there, per generation
// root, the model's VHDL entity, its generation report and its component
// description, besides the folder's log and the folded design.
//
//   fsdkgen DESIGN.xml OUTPUT_FOLDER
//
// Exit status 0 on success, 1 with the message on stderr otherwise.
#include <genrunner/fsdk_generation.h>

#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/xmlservices.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int fail(const std::string& text) {
    std::cerr << "fsdkgen: " << text << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fsdkgen DESIGN.xml OUTPUT_FOLDER\n";
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path designFile = fs::absolute(argv[1]);
    const fs::path output = argv[2];
    std::error_code error;
    fs::create_directories(output, error);
    if (!fs::is_directory(output, error)) return fail("cannot create the output folder " + output.string());

    fsdk::ContextMgr scope;
    fsdk::Design design(scope.context());
    {
        std::ifstream in(designFile);
        if (!in) return fail("cannot read " + designFile.string());
        fsdk::XMLServices xml;
        if (!xml.fromXML(in, design, fsdk::XMLServices::defaultErrorFunc))
            return fail(designFile.string() + " is not a design file");
    }
    fs::current_path(output, error);
    if (error) return fail("cannot enter the output folder " + output.string());
    try {
        fsdkGenerationSetSimulinkSynth(design);
        const fsdk::CModelDatabaseHandle models = runFsdkGeneration(design);
        fsdk::Context* ctx = design.getContext();
        int written = 0;
        for (const fsdk::Model& model : design) {
            if (!model.getParam(fsdk::A_SYNTH_OUTPUT_MODE.get(ctx)).valid()) continue;
            CModel* generated = models.getCModel(model);
            if (!generated) continue;
            generated->Make();
            generated->EnableGeneration(3);
            generated->Generate();
            generated->WriteGenerationReport();
            std::cout << (fs::path(generated->getModelDirectory()) / (generated->get_name() + ".vhd"))
                             .lexically_normal()
                             .string()
                      << "\n";
            ++written;
        }
        if (written == 0) return fail("the design has no model to generate (\"simulinkHasDeviceBlock\")");
    } catch (const FENBAException& e) {
        return fail(e.getMessage());
    }
    return 0;
}
