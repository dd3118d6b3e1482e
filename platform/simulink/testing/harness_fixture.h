// The host, the search path of the test S-functions and models from their
// text, shared by the harness tests.
#pragma once

#include "slhost/model.h"

#include <mexhost/host.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class Harness : public ::testing::Test {
protected:
    std::unique_ptr<slhost::Model> model(const std::string& text, slhost::Options options = {}) {
        options.sfunctionPath = {SFUNCTION_DIR};
        return slhost::parseModel(host, text, std::move(options));
    }

    // The transcript's lines that start with `prefix`.
    std::vector<std::string> lines(const std::string& prefix) const {
        std::vector<std::string> found;
        const std::string& t = host.transcript();
        for (size_t at = 0; at < t.size();) {
            const size_t end = t.find('\n', at);
            const std::string line = t.substr(at, end - at);
            if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
            at = end == std::string::npos ? t.size() : end + 1;
        }
        return found;
    }

    // The recorded numbers of a Recorder, one row per hit.
    std::vector<std::vector<double>> values(const slhost::Model& m, const std::string& recorder) const {
        std::vector<std::vector<double>> rows;
        for (const slhost::RecordedSample& s : m.recorded(recorder)) rows.push_back(s.values);
        return rows;
    }

    std::vector<double> times(const slhost::Model& m, const std::string& recorder) const {
        std::vector<double> t;
        for (const slhost::RecordedSample& s : m.recorded(recorder)) t.push_back(s.time);
        return t;
    }

    // The message of the ModelError that `run` throws ("" when none).
    template <class F>
    static std::string errorOf(F&& run) {
        try {
            run();
        } catch (const slhost::ModelError& e) {
            return e.what();
        }
        return "";
    }

    mexhost::Host host;
};
