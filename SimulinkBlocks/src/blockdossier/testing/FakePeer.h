// A C++ stand-in for the Java peer of a block: it answers the dossier's
// requests through the dossier's set_* operations, as the Java layer does
// through the native methods.
#ifndef BLOCKDOSSIER_TESTS_FAKEPEER_H
#define BLOCKDOSSIER_TESTS_FAKEPEER_H

#include <blockdossier/BlockDossier.h>
#include <blockdossier/JniBlock.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Keeps a text line in `log` for each request it receives and answers from the public fields that
// a test fills in beforehand. Requests that deliver data call back into `dossier` before they
// return, while the yes/no ones hand back a field or a result worked out from it. The base is
// built with a null pointer, so a test has to point `dossier` at its BlockDossier, and that
// dossier's `peer` at this object, before the first request.
class FakePeer : public jni_Block_c {
public:
    FakePeer() : jni_Block_c(nullptr) {}

    void loadCompletePortInformation() override
    {
        log.push_back("complete");
        if (complete)
            complete(*dossier);
    }
    void loadSFunctionParameters() override
    {
        log.push_back("parameters");
        std::vector<char const*> names;
        for (std::string const& n : parameter_names)
            names.push_back(n.c_str());
        // The array goes over without a length or a closing null, and its pointers borrow the text
        // held in parameter_names.
        dossier->set_param_names(names.data());
    }
    void loadSimulationModelInformation() override
    {
        log.push_back("model");
        // Thrown before set_model, so the dossier keeps the library and model names it had.
        if (!java_exception.empty())
            throw std::logic_error("Exception thrown by JniStubs : " + java_exception);
        dossier->set_model(library.c_str(), model.c_str(), directory.c_str());
    }
    void loadStaticPortInformation() override
    {
        log.push_back("static");
        if (static_ports)
            static_ports(*dossier);
    }
    void outputSimData(double a, double b) override
    {
        // std::to_string writes six decimals, so a test has to expect "simdata 1.000000 2.000000"
        // for 1 and 2.
        log.push_back("simdata " + std::to_string(a) + " " + std::to_string(b));
    }
    bool prepareIOBlockForSimulation() override
    {
        log.push_back("io");
        return record_io;
    }
    bool prepareLogFiles() override
    {
        log.push_back("logs");
        return log_outputs;
    }
    bool registerSampleTime(double t) override
    {
        log.push_back("sample " + std::to_string(t));
        return has_clocks && t > 0;
    }
    bool requestDynamicParam(std::string const& name) override
    {
        log.push_back("dynamic " + name);
        // find, unlike operator[], does not add an entry for an unknown name.
        auto found = dynamic.find(name);
        if (found == dynamic.end())
            return false;
        dossier->store_dynamic_param(name.c_str(), found->second.c_str());
        return true;
    }

    std::vector<std::string> log;
    bool record_io = true; // the boundary block records its values
    bool log_outputs = false; // output logging may go ahead
    bool has_clocks = true; // false: the design refuses differing sample times
    std::vector<std::string> parameter_names;
    std::map<std::string, std::string> dynamic;
    std::string library, model, directory, java_exception;
    std::function<void(BlockDossier&)> complete, static_ports;
};

#endif
