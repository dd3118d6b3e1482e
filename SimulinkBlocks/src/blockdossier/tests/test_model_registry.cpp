// The model-library registry and loader: registration messages, a model
// library built as its own module, and the failures with their texts.
#include <blockdossier/Model.h>
#include <blockdossier/ModelRegistry.h>

#include "NoParameters.h"

#include "mexhost/host.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <testsupport/tempdir.h>

namespace fs = std::filesystem;

namespace {

class Registry : public ::testing::Test {
protected:
    // Runs the request, returning what it printed on standard output.
    void modelMissingFromALoadedLibrary();
    void namesThatLeaveTheDirectory();

    ModelFactory* request(std::string const& library, std::string const& model, std::string* out)
    {
        testing::internal::CaptureStdout();
        ModelFactory* f = create_model_factory(library, model);
        *out = testing::internal::GetCapturedStdout();
        return f;
    }

    // The registry lasts the process: a test that needs it empty of the
    // test library runs `checks` in a process started afresh (not a fork of
    // one that may have loaded it), which passes when no check failed there
    // and which removes its directory before it ends.
    template <class Checks>
    void inAProcessOfItsOwn(Checks&& checks)
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                checks();
                fs::remove_all(dir);
                std::exit(::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }

    mexhost::Host host;
    testsupport::TempDir tmp;
    fs::path const dir = tmp.path();
};

class NullFactory : public ModelFactory {
    Model* create(ParamMap&, BlockDossier*) override { return nullptr; }
};

} // namespace

TEST_F(Registry, DoubleRegistrationIsRefusedWithItsMessage)
{
    EXPECT_TRUE(register_library("Twice"));
    EXPECT_FALSE(register_library("Twice"));
    EXPECT_EQ(host.transcript(), "Library Twice already exists!\n");

    static NullFactory first, second;
    EXPECT_TRUE(register_model_factory("Twice", "M", &first));
    EXPECT_FALSE(register_model_factory("Twice", "M", &second));
    EXPECT_NE(host.transcript().find("ModelFactory Twice/M already exists!\n"), std::string::npos);
    // No file is touched for a registered key, and the first factory stays.
    set_dll_path((dir / "nowhere").c_str());
    std::string out;
    EXPECT_EQ(request("Twice", "M", &out), &first);
    EXPECT_EQ(out, "");
    // The library's own entry is not needed for a model's.
    EXPECT_TRUE(register_model_factory("NoLibraryEntry", "M", &first));
}

TEST_F(Registry, LoadsAModelLibraryByNameAndCreatesItsModels)
{
    set_dll_path(TEST_MODEL_DIR);
    std::string out;
    ModelFactory* increment = request("BlockDossierTestModels", "Increment", &out);
    ASSERT_NE(increment, nullptr) << host.transcript() << out;
    EXPECT_EQ(out, "");
    EXPECT_EQ(host.transcript(), "");
    // The second factory came with the same load.
    set_dll_path((dir / "nowhere").c_str());
    ModelFactory* identity = request("BlockDossierTestModels", "Identity", &out);
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(out, "");

    NoParameters params;
    struct Setup : ModelPortSetup {
        void add_input_port_types(PortValues& v) const override { v.push_back(new FENB_Double); }
        void delete_input_port_types(PortValues const& v) const override
        {
            for (auto* x : v)
                delete x;
        }
        void add_output_port_types(PortValues& v) const override { v.push_back(new FENB_Double); }
        void delete_output_port_types(PortValues const& v) const override
        {
            for (auto* x : v)
                delete x;
        }
        EPortType get_input_port_type(int) const override { return EPT_DOUBLE; }
        EPortType get_output_port_type(int) const override { return EPT_DOUBLE; }
        EPortType get_extra_port_type(int) const override { return EPT_DOUBLE; }
    } setup;

    std::unique_ptr<Model> model(increment->create(params, nullptr));
    PortValues in, outv;
    setup.add_input_port_types(in);
    setup.add_output_port_types(outv);
    model->start(params, outv, setup, {});
    std::vector<double> shown;
    for (double x : {5.0, 7.0, 9.0}) {
        *in[0] = x;
        shown.push_back(model->outputs(in, outv)[0]->toDouble());
        model->update(in);
    }
    EXPECT_EQ(shown, (std::vector<double>{0, 6, 8}));
    model.reset();
    setup.delete_input_port_types(in);
    setup.delete_output_port_types(outv);
}

TEST_F(Registry, MissingLibraryIsReportedAndTriedAgain)
{
    set_dll_path(dir.c_str());
    std::string out;
    EXPECT_EQ(request("Absent", "M", &out), nullptr);
    EXPECT_EQ(out, "Couldn't load library '" + (dir / "Absent.so").string() + "'\n");
    EXPECT_EQ(host.transcript(), "Can't find library Absent!\n");
    EXPECT_EQ(request("Absent", "M", &out), nullptr);
    EXPECT_EQ(out, "Couldn't load library '" + (dir / "Absent.so").string() + "'\n");

    // A later directory is used by later loads.
    set_dll_path(TEST_MODEL_DIR);
    EXPECT_NE(request("BlockDossierTestModels", "Identity", &out), nullptr);
}

TEST_F(Registry, LibraryWithoutEntryPoint)
{
    set_dll_path(TEST_MODEL_DIR);
    std::string out;
    EXPECT_EQ(request("BlockDossierNoEntry", "M", &out), nullptr);
    EXPECT_EQ(out, "");
    std::string const path = std::string(TEST_MODEL_DIR) + "/BlockDossierNoEntry.so";
    EXPECT_EQ(host.transcript(), "Library '" + path +
                                     "' does not contain initalise_library function!\n"
                                     "Can't find library BlockDossierNoEntry!\n");
}

TEST_F(Registry, ModelMissingFromALoadedLibraryLoadsItAgainOnEveryRequest)
{
    inAProcessOfItsOwn([&] { modelMissingFromALoadedLibrary(); });
}

void Registry::modelMissingFromALoadedLibrary()
{
    set_dll_path(TEST_MODEL_DIR);
    std::string out;
    EXPECT_EQ(request("BlockDossierTestModels", "Nothing", &out), nullptr);
    EXPECT_EQ(host.transcript(), "Factory Nothing does not exist in library : library!\n");
    host.clearTranscript();
    EXPECT_EQ(request("BlockDossierTestModels", "Nothing", &out), nullptr);
    EXPECT_EQ(host.transcript(), "Library BlockDossierTestModels already exists!\n"
                                 "ModelFactory BlockDossierTestModels/Increment already exists!\n"
                                 "ModelFactory BlockDossierTestModels/Identity already exists!\n"
                                 "Factory Nothing does not exist in library : library!\n");
    // Registered by an earlier load, the library counts as loaded even where
    // its file cannot be loaded any more.
    host.clearTranscript();
    set_dll_path(dir.c_str());
    EXPECT_EQ(request("BlockDossierTestModels", "Nothing", &out), nullptr);
    EXPECT_EQ(out, "Couldn't load library '" + (dir / "BlockDossierTestModels.so").string() + "'\n");
    EXPECT_EQ(host.transcript(), "Factory Nothing does not exist in library : library!\n");
}

TEST_F(Registry, NamesThatLeaveTheDirectoryAreRefused)
{
    inAProcessOfItsOwn([&] { namesThatLeaveTheDirectory(); });
}

void Registry::namesThatLeaveTheDirectory()
{
    // A real model library one level up: reachable through "..", never loaded.
    fs::create_directories(dir / "sub");
    fs::copy_file(fs::path(TEST_MODEL_DIR) / "BlockDossierTestModels.so", dir / "Escaped.so");
    set_dll_path((dir / "sub").c_str());
    for (std::string const& name :
         std::vector<std::string>{"../Escaped", (dir / "Escaped").string(), "..\\Escaped", ".."}) {
        host.clearTranscript();
        std::string out;
        EXPECT_EQ(request(name, "Increment", &out), nullptr) << name;
        EXPECT_EQ(out, "") << name;
        EXPECT_EQ(host.transcript(), "Can't find library " + name + "!\n");
    }
    std::string out;
    EXPECT_EQ(request("BlockDossierTestModels", "Increment", &out), nullptr); // nothing got registered
}
