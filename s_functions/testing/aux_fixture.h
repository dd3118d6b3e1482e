// The harness fixture of the auxiliary S-functions' tests: the S-function
// under test (its module's directory is SFUNCTION_DIR) and the control
// block's stand-in auxctl on the search path, and a writer of the stand-in's
// block line.
#pragma once

#include "harness_fixture.h"

#include <memory>
#include <string>

class AuxHarness : public Harness {
public:
    // The stand-in's block top/Control with its rows (auxctl.cpp), written
    // as a cell of cells: "{'options',250,'/tmp/x',0,0},{'scale',...}".
    static std::string control(const std::string& rows) {
        return "block top/Control S-Function FunctionName='auxctl' "
               "MaskType='Fennick Advanced Blockset Control Block' Parameters={{" +
               rows + "}}\n";
    }

protected:
    std::unique_ptr<slhost::Model> build(const std::string& text, slhost::Options options = {}) {
        options.sfunctionPath = {SFUNCTION_DIR, AUXCTL_DIR};
        return slhost::parseModel(host, text, std::move(options));
    }
};
