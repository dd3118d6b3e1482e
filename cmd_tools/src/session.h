// The state of one run of the core generator: the driver's settings, the
// test options, the model options and the objects the command word built;
// and the command interface through which the command tables build them.
#pragma once

#include <bitset>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unitcore/entity.h>
#include <unitcore/generator.h>
#include <unitcore/modeloptions.h>
#include <unitcore/types.h>

#include "arithgen/options.h"

namespace arithgen {

struct DriverSettings {
    std::string modelName = "topModel";
    std::string testModelName = "topModelTest";
    std::string componentName;
    std::string methodName = "default";
    std::string family = "Opalon V";
    std::string speedGrade;  // "fast" when none was given
    int frequency = 50;
    int latencyConstraint = -1;
    int testbenchCount = -1;
    int language = 0;
    bool evaluateAccuracy = false;
    std::string stimuliFile, responseFile;
    std::string valRangeLowText, valRangeHighText;
    bool generateProject = false;
    bool generateFiles = true;
    bool machineReadable = false;
    bool wrapper = false;
    bool faithfulChoice = true;
    bool globalEnable = false;
    int commandKind = 0;
};

// What the command word built, released by the generation tail.
struct CommandObjects {
    std::string word;  // empty until a command was read
    // Numbers that generators refer to (polynomial coefficients); they
    // outlive the units.
    std::vector<std::unique_ptr<simulation::MPFR>> numbers;
    PortSpecList inputs, outputs;
    std::unique_ptr<CSynthSingleEntity> model, testbench;
    CFuncUnit* unitUnderTest = nullptr;                // owned by the model entity
    CFuncUnitCleanInterface* testbenchUnit = nullptr;  // owned by the test-bench entity
    // Why the core cannot be built with the model options' subnormal
    // support; empty when it can.
    std::string noSubnormals;
    // Why the core is not correctly rounded to nearest with ties to even,
    // whatever the rounding choice, and what it takes instead; empty when
    // it is, or is built so with -correctRounding.
    std::string noCorrectRounding;
    // The rounding modes (RoundType) whose results the core gives: every
    // mode for exact results and for those rounded in the mode -roundType
    // chooses, toward zero alone for truncated ones; the others round to
    // nearest at best.
    std::bitset<4> roundings{1u << kRoundNearestEven};
};

// The accepted values of an integer parameter, both bounds included.
struct Range {
    int lo, hi;
};
// Any value an int holds.
constexpr Range kAnyInteger{INT_MIN, INT_MAX};

// The command line, read word by word; a word that is missing, or an option
// word where a value belongs, is a usage error naming the option or command
// that needed it. Numbers are read whole:
// a word that is no number, or an integer outside its range, is a usage
// error naming the parameter and its range.
class ArgumentReader {
public:
    ArgumentReader(int argc, char** argv) : mCount(argc), mWords(argv) {}
    bool done() const { return mIndex >= mCount; }
    const char* peek() const { return mWords[mIndex]; }
    void skip() { ++mIndex; }
    // The next word; a parameter's name, when given, names what is missing.
    const char* word(const std::string& owner, const char* parameter = nullptr);
    // The next word as a file name: a command word there is a missing file.
    const char* fileName(const std::string& owner, const char* parameter);
    // A decimal integer within `range`.
    int integer(const std::string& owner, const char* parameter, Range range = kAnyInteger);
    // A finite decimal number; with bounds, one from lo to hi, which
    // `allowed` names in the usage error.
    double real(const std::string& owner, const char* parameter);
    double real(const std::string& owner, const char* parameter, double lo, double hi, const std::string& allowed);

private:
    int mCount;
    char** mWords;
    int mIndex = 1;
};

// The usage error of `owner` (an option or a command word): one line.
[[noreturn]] void refuse(const std::string& owner, const std::string& why);

struct Session {
    CModelOptions modelOptions{true};
    TestingOptions testing;
    DriverSettings settings;
    CommandObjects objects;
};

// A generator of the units of a command: called once for the unit under
// test and once for the test-bench unit.
using GeneratorFactory = std::function<std::unique_ptr<DecomposeMathFunc>()>;
// A unit made in `model` under `name`, which the model owns.
using UnitFactory = std::function<CFuncUnitCleanInterface*(CModel* model, const std::string& name)>;
// Types the ports of one unit.
using PortTyping = std::function<void(CFuncUnit& unit)>;

// What a command block sees: its parameters, the settings it reads, and the
// steps every block takes.
class CommandContext {
public:
    CommandContext(Session& session, ArgumentReader& args, const std::string& word)
        : mSession(session), mArgs(args), mWord(word) {}

    const std::string& word() const { return mWord; }
    int integer(const char* parameter, Range range = kAnyInteger) { return mArgs.integer(mWord, parameter, range); }
    double real(const char* parameter) { return mArgs.real(mWord, parameter); }
    const char* text(const char* parameter = nullptr) { return mArgs.word(mWord, parameter); }
    // A usage error of this command.
    [[noreturn]] void refuse(const std::string& why) const { arithgen::refuse(mWord, why); }
    const TestingOptions& testing() const { return mSession.testing; }
    const CModelOptions& modelOptions() const { return mSession.modelOptions; }
    bool faithfulChoice() const { return mSession.settings.faithfulChoice; }
    void setFaithfulChoice(bool on) { mSession.settings.faithfulChoice = on; }
    // Correct rounding for the model and the driver's choice, whatever the
    // options before said; the test bench's setting stays.
    void requireCorrectRounding() { mSession.settings.faithfulChoice = mSession.modelOptions.faithful = false; }
    // Subnormal support for the model and the test vectors, whatever the
    // options said: for cores whose results below the normal range are
    // always subnormal.
    void requireSubnormals() { mSession.testing.subnormals = mSession.modelOptions.subnormals = true; }
    // The core's outputs, defined bit for bit, for its test bench
    // (TestingOptions::exactOutputs).
    void expectExactly(std::function<void(const std::vector<NumValue>&, std::vector<NumValue>&)> outputs) {
        mSession.testing.exactOutputs = std::move(outputs);
    }
    // The core's outputs bounded around the exact value
    // (TestingOptions::acceptedRange).
    void acceptWithin(decltype(TestingOptions::acceptedRange) range) {
        mSession.testing.acceptedRange = std::move(range);
    }
    // The error the core's header states (TestingOptions::statedError).
    void stateError(float error) { mSession.testing.statedError = error; }

    // The core is not built with subnormal support: `why` says so when the
    // model options ask for it.
    void refuseSubnormals(const std::string& why) { mSession.objects.noSubnormals = why; }
    // The core is not correctly rounded (CommandObjects::noCorrectRounding):
    // `why`, and what it takes instead.
    void refuseCorrectRounding(const std::string& why, const std::string& takes) {
        mSession.objects.noCorrectRounding = "(" + why + "); it takes " + takes;
    }
    // A core of faithful results, whatever the rounding choice.
    void roundsFaithfully() {
        refuseCorrectRounding("its results are faithful", "faithful rounding, without -correctRounding");
    }
    // The core is built for every rounding mode, or for rounding toward
    // zero alone (CommandObjects::roundings).
    void buildsEveryRounding() { mSession.objects.roundings.set(); }
    void roundsTowardZero() { mSession.objects.roundings = 1u << kRoundTowardZero; }
    // commandKind, componentName and, unless null, methodName.
    void identify(int kind, const std::string& component, const char* method = nullptr);
    void setMethod(const std::string& method) { mSession.settings.methodName = method; }
    // A number that lives until the run ends.
    mpfr_srcptr keep(std::unique_ptr<simulation::MPFR> number);
    void input(const std::string& name, const Type* type);
    void output(const std::string& name, const Type* type);
    const PortSpecList& inputs() const { return mSession.objects.inputs; }
    const PortSpecList& outputs() const { return mSession.objects.outputs; }
    // Both entities over the port lists, and in each a CMathFunc around a
    // generator of its own, its ports typed as the port lists say: input
    // port k and output port k of the unit take the format of list entry k.
    void generatorUnits(const std::string& unitName, const std::string& testbenchUnitName, const GeneratorFactory& make,
                        const PortTyping& type = nullptr);
    // Both entities over the port lists, and in each a unit from `make`,
    // its ports typed by `type` (null: from the port lists as above).
    void units(const std::string& unitName, const std::string& testbenchUnitName, const UnitFactory& make,
               const PortTyping& type = nullptr);
    CFuncUnit* unitUnderTest() const { return mSession.objects.unitUnderTest; }
    // The output list as it is now becomes the entities' outputs (for a
    // unit that gives its result format once built).
    void completeOutputs();

private:
    Session& mSession;
    ArgumentReader& mArgs;
    std::string mWord;
};

// A row of a command table: the word and the block that builds its core.
struct CommandEntry {
    const char* word;
    void (*build)(CommandContext&);
};

// The command tables, one per family of operators.
const std::vector<CommandEntry>& rootCommands();           // roots, reciprocals, division, fused division
const std::vector<CommandEntry>& trigCommands();           // trigonometry and its inverses
const std::vector<CommandEntry>& roundingCommands();       // rounding to integral values, fractional part
const std::vector<CommandEntry>& fpcCommands();            // the internal FPC format: casts and ALU
const std::vector<CommandEntry>& hornerCommands();         // fused Horner polynomials
const std::vector<CommandEntry>& comparisonCommands();     // remainder, difference, min/max, compare
const std::vector<CommandEntry>& sumCommands();            // adder trees and dot products
const std::vector<CommandEntry>& fusedCommands();          // fused add-subtract and multi-function units
const std::vector<CommandEntry>& fixedDividerCommands();   // fixed-point dividers
const std::vector<CommandEntry>& adderCommands();          // adders, multiply-adders and accumulators
const std::vector<CommandEntry>& multiplierCommands();     // multipliers by a value or a constant, the shifter
const std::vector<CommandEntry>& explogCommands();         // exponentials, logarithms and powers
const std::vector<CommandEntry>& fixedFunctionCommands();  // fixed-point functions and CORDIC cores
const std::vector<CommandEntry>& conversionCommands();     // number-format conversions

// The row of `word` in the tables, or null.
const CommandEntry* findCommand(const std::string& word);

// The generation tail: returns safeMain's status.
int generationTail(Session& session);
void runGenerationHook();

}  // namespace arithgen
