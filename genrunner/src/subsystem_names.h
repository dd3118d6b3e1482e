// How the driver's messages name subsystems and their instances.
#pragma once

#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/typeinferpass.h>

#include <string>

namespace genrunner {

// The subsystem as the user knows it: its design path, else its name.
inline std::string subsystemOf(const fsdk::Model& model) {
    const auto path =
        fsdk::valueAs<const fsdk::StringValue>(model.getParam(fsdk::A_SIMULINK_PATH.get(model.getContext())));
    return path.valid() ? path->getString() : model.getName()->toString();
}

// An instance of `model` by its chain: the root model's name and the names
// of the reference blocks, "top/filtA"; the model's name for a root.
inline std::string instancePathOf(const fsdk::Model& model, const fsdk::RefChain& chain) {
    std::string path = (chain.empty() ? model : chain.front()->getModel()).getName()->toString();
    for (const fsdk::Block* block : chain) path += "/" + block->getName()->toString();
    return path;
}

}  // namespace genrunner
