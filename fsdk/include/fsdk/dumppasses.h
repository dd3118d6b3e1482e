// Passes that write a design out for inspection; they change nothing in it.
// They run only when a caller schedules them by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fsdk/pass.h"

namespace fsdk {

class DesignDotRenderer;

// Every model as a dot file in a new directory "dumpdot-<time stamp>" (with
// "-2", "-3"... when taken) under the working directory.
class DumpDotPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    // The renderer's colours belong to the Context current now.
    DumpDotPass();
    ~DumpDotPass() override;

    std::string getName() const override { return sName; }
    void apply(PassContext& context) override;

private:
    std::unique_ptr<DesignDotRenderer> mRenderer;
};

// Records on every block the inferred types of its input ports and output
// wires, per model instance, as the string parameter "DUMP$Types", which a
// later XML dump writes out like any other parameter.
class DumpTypesPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void declare(PassDeclarations& declarations) override;
    void apply(PassContext& context) override;
};

// The design as "dump-<time stamp>-<n>.xml" in the working directory, n
// counting the XML dumps of the process from 0.
class DumpXMLPass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    std::string getName() const override { return sName; }
    void apply(PassContext& context) override;
};

}  // namespace fsdk
