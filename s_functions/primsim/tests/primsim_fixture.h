// Models with primitive blocks for the primitive S-function's tests: the
// harness fixture with primsim and the control stand-in on the search path,
// a writer of primitive block lines and the expected texts of errors.
#pragma once

#define SFUNCTION_DIR PRIMSIM_DIR
#include "harness_fixture.h"

#include <unitcore/messages.h>

#include <string>

class Primsim : public Harness {
protected:
    std::unique_ptr<slhost::Model> build(const std::string& text, slhost::Options options = {}) {
        options.sfunctionPath = {PRIMSIM_DIR, CONTROL_DIR};
        return slhost::parseModel(host, text, std::move(options));
    }

    // A primitive block line: its dialog is {primitive, inputs, outputs,
    // type mode, type, scale, rounding, '', saturation, '', value}; `extra`
    // holds block parameters ("flexible='on'").
    static std::string prim(const std::string& path, const std::string& primitive, int inputs, int outputs,
                            const std::string& mode = "4", const std::string& type = "''",
                            const std::string& value = "[]", const std::string& extra = "",
                            const std::string& rounding = "'Truncate'", const std::string& saturation = "'None'") {
        return "block " + path + " S-Function FunctionName='primsim' " + extra + " Parameters={'" + primitive + "'," +
               std::to_string(inputs) + "," + std::to_string(outputs) + "," + mode + "," + type + ",''," + rounding +
               ",''," + saturation + ",''," + value + "}\n";
    }

    // The error status a block's message gives, as the harness reports it.
    static std::string failure(const std::string& block, const char* key, FENBAException::Params params = {}) {
        return block + ": " + FENBAException(key, params).getMessage();
    }
};
