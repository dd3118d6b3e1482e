// Model generation's model of one design model of a design file, made in
// the current design-kit context: what the control block's stand-in
// registers for a design-file block, and what the tests run directly.
#pragma once

#include <unitcore/model.h>
#include <unitcore/modelgenpass.h>
#include <unitcore/modeloptions.h>

#include <fsdk/context.h>
#include <fsdk/design.h>
#include <fsdk/passregistry.h>
#include <fsdk/xmlservices.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct GeneratedModel {
    std::unique_ptr<CModel> model;
    // Every model's options; the model refers to its own among them.
    std::vector<std::unique_ptr<CModelOptions>> options;
};

inline GeneratedModel generateModel(const std::string& file, const std::string& name) {
    fsdk::internal::registerPass(fsdk::CModelGenPass::sName, fsdk::CModelGenPass::create);
    fsdk::Design design(fsdk::ContextMgr::get());
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read the design file '" + file + "': " + std::strerror(errno));
    fsdk::XMLServices().fromXML(in, design, fsdk::XMLServices::silentErrorFunc);
    fsdk::PassScheduler scheduler;
    scheduler.requirePass(fsdk::CModelGenPass::sName);
    fsdk::PassResults results = scheduler.apply(design);
    fsdk::CModelDatabaseHandle database =
        static_cast<fsdk::CModelGenPass&>(results.getPass(fsdk::CModelGenPass::sName)).getCModelDatabase();
    const fsdk::Model* designModel = design.getModel(fsdk::StringValue::get(name, design.getContext()));
    if (!designModel) throw std::runtime_error("no model " + name + " in " + file);
    const CModel* wanted = database.getCModel(*designModel);
    fsdk::CModelDatabaseHandle::Released released = database.releaseCModels();
    GeneratedModel result;
    for (std::unique_ptr<CModel>& m : released.models)
        if (m.get() == wanted) result.model = std::move(m);
    result.options = std::move(released.options);
    return result;
}
