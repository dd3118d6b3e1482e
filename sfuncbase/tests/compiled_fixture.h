// A model the harness compiled, made current with a MEX call scope open, as
// while the control block's callbacks run: the layer's parameter getters
// and the tree's walk read it through get_param.
#pragma once

#include "harness_fixture.h"

#include <unitcore/messages.h>

#include <mexhost/model.hpp>
#include <mexhost/scope.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CompiledModelTest : public Harness {
protected:
    void open(const std::string& description) {
        mModel = model(description);
        mModel->compile();
        mCurrent.emplace(host, *mModel);
        mScope.emplace();
    }
    // Closes the scope before the model; a test's own arrays and blocks go
    // first.
    void TearDown() override {
        mScope.reset();
        mCurrent.reset();
        mModel.reset();
    }

    // The key of the error `run` raises, "" when it returns.
    static std::string errorKey(const std::function<void()>& run) {
        try {
            run();
        } catch (const FENBAException& e) {
            return e.getKey();
        }
        return "";
    }

    std::unique_ptr<slhost::Model> mModel;

private:
    std::optional<mexhost::Host::CurrentModel> mCurrent;
    std::optional<mexhost::CallScope> mScope;
};
