// The command-line driver: start-up, the option loop and the command
// dispatch.
#include "arithgen/driver.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fsdk/context.h>
#include <unitcore/device.h>
#include <unitcore/features.h>
#include <unitcore/helpers.h>
#include <unitcore/messages.h>

#include "arithgen/errors.h"
#include "arithgen/packing.h"
#include "session.h"

namespace arithgen {

namespace {

// Declared ahead of its definition because the two depend on each other: ArgumentReader::word
// needs it to spot an option, while the definition searches kOptions, whose entries call the
// reader.
bool isOptionWord(const std::string& word);

}  // namespace

namespace {

// A null `parameter` drops the parameter's name and leaves "Missing parameter of 'owner'". The
// kPointer note makes safeMain add the line that points to the usage text.
[[noreturn]] void missing(const std::string& owner, const char* parameter, const std::string& why) {
    throw RunError(std::string("    Missing parameter ") + (parameter ? std::string(parameter) + " " : "") + "of '" +
                       owner + "'" + why + "\n",
                   UsageNote::kPointer);
}

}  // namespace

// Returns the current word and moves past it. Known options and help words are refused, not
// everything with a leading dash, so a negative number such as "-5" passes as a value while
// "-name" does not.
const char* ArgumentReader::word(const std::string& owner, const char* parameter) {
    // The end of the words is tested before mWords[mIndex] is read. missing() does not return, so
    // the code below can count on a word being there.
    if (done()) missing(owner, parameter, "");
    // An option where a value belongs: the value was left out.
    if (isOptionWord(mWords[mIndex])) missing(owner, parameter, ": '" + std::string(mWords[mIndex]) + "' is an option");
    return mWords[mIndex++];
}

// Checks for a command word first and leaves the end of the words and the option check to word().
// The comparison is of the whole word, so a file that bears a command's name can still be given
// with a path, as in "./name".
const char* ArgumentReader::fileName(const std::string& owner, const char* parameter) {
    // A command word where a file belongs: the file was left out.
    if (!done() && findCommand(mWords[mIndex]))
        missing(owner, parameter, ": '" + std::string(mWords[mIndex]) + "' is a command word");
    return word(owner, parameter);
}

// For a value that is present but not acceptable. It ends in a throw, so callers go on to use the
// value without a further branch.
void refuse(const std::string& owner, const std::string& why) { throw RunError("    " + owner + ": " + why + "\n"); }

namespace {

// INT_MIN and INT_MAX stand for open ends: {1, INT_MAX} reads "an integer of at least 1", and {1,
// 10000} reads "an integer from 1 to 10000".
std::string rangeText(Range range) {
    // Both ends open has to be tested first; the next test alone would match as well and print
    // INT_MIN as a lower bound.
    if (range.lo == INT_MIN && range.hi == INT_MAX) return "an integer";
    if (range.hi == INT_MAX) return "an integer of at least " + std::to_string(range.lo);
    if (range.lo == INT_MIN) return "an integer of at most " + std::to_string(range.hi);
    return "an integer from " + std::to_string(range.lo) + " to " + std::to_string(range.hi);
}

}  // namespace

// Reads in base 10 only: "010" is ten, and "0x10" is refused because the parse stops at the x.
int ArgumentReader::integer(const std::string& owner, const char* parameter, Range range) {
    const char* text = word(owner, parameter);
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // Three ways to fail: no digits at all (end == text, which covers an empty word), trailing
    // characters as in "12x", and a number beyond long long.
    const bool whole = end != text && *end == '\0' && errno == 0;
    // The range is checked on the long long, before the cast. Cast first, 4294967297 could turn
    // into 1 and pass a range of 1 to 10000.
    if (!whole || value < range.lo || value > range.hi)
        refuse(owner, std::string(parameter) + " must be " + rangeText(range) + ", not '" + text + "'");
    return static_cast<int>(value);
}

// The infinite bounds exclude nothing; the finiteness test in the overload is what turns "inf"
// away.
double ArgumentReader::real(const std::string& owner, const char* parameter) {
    return real(owner, parameter, -HUGE_VAL, HUGE_VAL, "a finite number");
}

// `allowed` is the wording of the range for the message. It is not derived from lo and hi, so a
// caller that changes its bounds has to change the text too.
double ArgumentReader::real(const std::string& owner, const char* parameter, double lo, double hi,
                            const std::string& allowed) {
    const char* text = word(owner, parameter);
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    // strtod accepts "inf" and "nan", hence the isfinite test; a NaN would slip through the two
    // comparisons, which are both false for it. ERANGE refuses a number too large for a double,
    // such as 1e999.
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value < lo || value > hi)
        refuse(owner, std::string(parameter) + " must be " + allowed + ", not '" + text + "'");
    return value;
}

// A null `method` leaves the method name as it was, which is "default" from startUp unless an
// earlier call changed it.
void CommandContext::identify(int kind, const std::string& component, const char* method) {
    mSession.settings.commandKind = kind;
    mSession.settings.componentName = component;
    if (method) mSession.settings.methodName = method;
}

// Moves the number into the session and returns a pointer to its value. The number itself stays
// put on the heap when the list grows, so earlier pointers remain good for as long as the session
// keeps its objects.
mpfr_srcptr CommandContext::keep(std::unique_ptr<simulation::MPFR> number) {
    mSession.objects.numbers.push_back(std::move(number));
    return mSession.objects.numbers.back()->value;
}

// The order of the calls fixes the port numbers: units() pairs the k-th entry of this list with
// input port k. Ports are therefore declared before units() is called; outputs added later need
// completeOutputs().
void CommandContext::input(const std::string& name, const Type* type) {
    mSession.objects.inputs.emplace_back(name, type);
}
void CommandContext::output(const std::string& name, const Type* type) {
    mSession.objects.outputs.emplace_back(name, type);
}

namespace {

// FPLib is tested first because floatingFormat can match such a type too, and the port would then
// be set up as IEEE. A type that is none of the three leaves the port untouched.
void typePort(CFuncUnit::Port& port, const Type* type) {
    if (const auto* lib = dynamic_cast<const FPLib*>(type))
        port.setFPLib(lib->exp(), lib->frac());
    else if (const FloatingPoint* fp = floatingFormat(type))
        port.setIEEE(fp->exp(), fp->frac());
    else if (const FixedPoint* fx = fixedFormat(type))
        port.setFixedPoint(fx->sign(), fx->width(), fx->fraction());
}

}  // namespace

// units() calls the factory once for each of its two units, so `make` runs twice and the units do
// not share a generator. The lambda may hold `make` by reference because units() uses it before it
// returns.
void CommandContext::generatorUnits(const std::string& unitName, const std::string& testbenchUnitName,
                                    const GeneratorFactory& make, const PortTyping& type) {
    // The unit owns its generator.
    units(
        unitName, testbenchUnitName,
        [&](CModel* model, const std::string& name) { return new CMathFunc(model, name, make().release(), true); },
        type);
}

// Builds two entities over the same port lists, the design and its test bench, and puts one unit
// into each. An empty `type` means the ports are typed from the declared lists; a caller passes
// its own when the unit's ports differ from them.
void CommandContext::units(const std::string& unitName, const std::string& testbenchUnitName, const UnitFactory& make,
                           const PortTyping& type) {
    CommandObjects& o = mSession.objects;
    const DriverSettings& s = mSession.settings;
    // Names and the wrapper flag are read from the settings at this moment, so -name and -wrapper
    // shape the entities when they stand before the command word.
    const auto entity = [&](const std::string& name) {
        auto e = std::make_unique<CSynthSingleEntity>(&mSession.modelOptions, name, o.inputs, o.outputs, s.wrapper);
        e->m_modelKind = 2;
        return e;
    };
    // Counts over the declared lists, not over the unit's ports: the unit needs at least as many
    // ports as were declared, in the same order.
    const PortTyping fromLists = [&](CFuncUnit& u) {
        for (size_t k = 0; k < o.inputs.size(); ++k) typePort(u.getInPort(static_cast<int>(k)), o.inputs[k].getType());
        for (size_t k = 0; k < o.outputs.size(); ++k)
            typePort(u.getOutPort(static_cast<int>(k)), o.outputs[k].getType());
    };
    // A unit registers with its model, which owns it.
    const auto unit = [&](CModel* model, const std::string& name) {
        // The unit is made first and typed second, since its ports exist only once it does. The
        // returned pointer does not own the unit and is good only while the model lives.
        CFuncUnitCleanInterface* u = make(model, name);
        (type ? type : fromLists)(*u);
        return u;
    };
    // Both entities have to exist before the units, which are constructed with a pointer to their
    // model.
    o.model = entity(s.modelName);
    o.testbench = entity(s.testModelName);
    o.unitUnderTest = unit(o.model.get(), unitName);
    o.testbenchUnit = unit(o.testbench.get(), testbenchUnitName);
}

// The entities were built with the output list as it stood when units() ran; this hands both of
// them the list again after a command has added to it. It has to follow units(), which creates the
// two.
void CommandContext::completeOutputs() {
    CommandObjects& o = mSession.objects;
    o.model->setOutputs(o.outputs);
    o.testbench->setOutputs(o.outputs);
}

// Returns null for an unknown word. The result points into the command's table, so a table
// function has to return a list that outlives the call, not one rebuilt each time.
const CommandEntry* findCommand(const std::string& word) {
    using Table = const std::vector<CommandEntry>& (*)();
    // Tables are searched in this order and the first match wins, so a word repeated in a later
    // table would be out of reach. A new command family has to be listed here to be found.
    static const Table kTables[] = {rootCommands,          trigCommands,       roundingCommands,   fpcCommands,
                                    hornerCommands,        comparisonCommands, sumCommands,        fusedCommands,
                                    fixedDividerCommands,  adderCommands,      multiplierCommands, explogCommands,
                                    fixedFunctionCommands, conversionCommands};
    for (Table table : kTables)
        for (const CommandEntry& entry : table())
            if (word == entry.word) return &entry;
    return nullptr;
}

namespace {

// --- Options

using Apply = void (*)(Session&, ArgumentReader&);
// `apply` is called with the reader already past the option's own word and takes just the
// parameters that belong to it. It is a plain function pointer, so a lambda in the table cannot
// capture anything.
struct Option {
    const char* word;
    Apply apply;
};

const char* const kFaithfulDetected = "    Faithful rounding constraint detected \n";

// Below a usage error that the usage text would bury: where to find it.
const char* const kUsagePointer = "    'arithgen -h' lists the commands, their parameters and the options\n";

// Clock frequencies a device is set up for, in MHz.
constexpr Range kFrequencies{1, 10000};
// Accepted errors in ulps: each whole ulp is two accepted values more per
// output and test vector.
constexpr Range kErrorBudgets{0, 1000};
// The multiples of pi/2 and the values around each: the vectors of an
// interval are found by stepping from its multiple.
constexpr Range kPiMultiples{1, 1 << 16};
constexpr Range kPiIntervals{1, 1 << 10};

// The latencies -constrainLatency may ask for: each cycle of a padded core
// costs kilobytes of registers, and the deepest cores need a few thousand.
constexpr Range kLatencies{0, 1 << 16};

// The exponents -expRange may bound: those of every format (FPC
// exponents of up to 30 bits included), whose span an int holds.
constexpr Range kExponents{-(1 << 29), 1 << 29};

// The upper limit in the message follows kErrorBudgets, but the 0 is written out: a new lower
// limit needs the text changed as well.
float budget(ArgumentReader& a, const char* option) {
    return static_cast<float>(a.real(option, "u", kErrorBudgets.lo, kErrorBudgets.hi,
                                     "a number from 0 to " + std::to_string(kErrorBudgets.hi)));
}

// Three copies of one choice, read by different parts of the run, are kept equal here. The last of
// -correctRounding, -faithfulRounding, -error and -errors on the command line decides.
void setFaithful(Session& s, bool on) { s.settings.faithfulChoice = s.testing.faithful = s.modelOptions.faithful = on; }

// `type` indexes two tables in parallel, so a new type needs an entry in both and a wider check.
// Types 0 and 3 share scheduler method 0; the combinatorial flag tells them apart. Type 4, for
// example, selects method 3.
void pipelining(Session& s, ArgumentReader& a) {
    static const char* const kMessages[] = {
        "    Combinatorial design (debugging) \n",
        "    Subcycle pipelining DAG-based enabled! \n",
        "    Subcycle pipelining DAG-based enabled gen2! \n",
        "    Large granularity pipelining enabled (old way)! \n",
        "    Combined min-area delay balancing + subcycle pipelining [Leiserson and Saxe 1991] \n",
    };
    static const int kSchedulerMethods[] = {0, 1, 2, 0, 3};
    const int type = a.integer("-pipelining", "type");
    // Has to come before the tables are indexed, as integer() is called here without a range.
    if (type < 0 || type > 4)
        throw RunError("    -pipelining: type must be an integer from 0 to 4, not '" + std::to_string(type) + "'\n",
                       UsageNote::kPointer);
    if (type == 0) s.modelOptions.combinatorial = true;
    SetFeatureInteger("SchedulerMethod", kSchedulerMethods[type]);
    std::printf("%s", kMessages[type]);
}

void name(Session& s, ArgumentReader& a) {
    const std::string n = a.word("-name", "N");
    // The name becomes a directory and file names: a plain file name only,
    // and one that they take as it is (no two names land in one folder).
    if (n.empty() || n == "." || n == ".." || n.find_first_of("/\\") != std::string::npos)
        throw RunError("    The component name must be a plain file name: '" + n + "'\n");
    // The name is refused rather than silently altered: the sanitised form has to equal what was
    // typed.
    if (SanitiseName(n) != n)
        refuse("-name", "N must be ASCII letters, digits and '_', not beginning with a digit: '" + n + "'");
    s.settings.modelName = n;
    // "-name add" gives the design "add" and the test bench "addTest".
    s.settings.testModelName = n + "Test";
    std::printf("    The new component name is %s\n", n.c_str());
}

// Takes a count and then that many numbers: "-injectTestVector 2 1.5 -3" gives v(0) = 1.5 and v(1)
// = -3. With one number too few, the missing one is named in the error.
void injectTestVector(Session& s, ArgumentReader& a) {
    const int n = a.integer("-injectTestVector", "n", {1, INT_MAX});
    // A repeated option replaces the earlier vector instead of adding to it.
    s.testing.injectedVector.clear();
    for (int k = 0; k < n; ++k) {
        auto value = std::make_shared<simulation::MPFR>(100);
        const std::string name = "v(" + std::to_string(k) + ")";
        const char* text = a.word("-injectTestVector", name.c_str());
        // mpfr_set_str returns 0 only when the whole text is a number, so "1.5x" is refused. The
        // value is rounded to nearest at the 100 bits chosen above.
        if (mpfr_set_str(*value, text, 10, MPFR_RNDN) != 0)
            refuse("-injectTestVector", name + " must be a number, not '" + text + "'");
        s.testing.injectedVector.push_back(value);
    }
    s.testing.hasInjectedVector = true;
}

// Both words are read before either is parsed, so a missing valMax is reported ahead of a
// malformed valMin. In base 2, "-101 110" is the range from -5 to 6.
void valueRange(Session& s, ArgumentReader& a, const char* option, int base) {
    s.settings.valRangeLowText = a.word(option, "valMin");
    s.settings.valRangeHighText = a.word(option, "valMax");
    const char* const kind = base == 2 ? "a base-2 integer" : "an integer";
    if (mpz_set_str(s.testing.valRangeLow, s.settings.valRangeLowText.c_str(), base) != 0)
        refuse(option, std::string("valMin must be ") + kind + ", not '" + s.settings.valRangeLowText + "'");
    if (mpz_set_str(s.testing.valRangeHigh, s.settings.valRangeHighText.c_str(), base) != 0)
        refuse(option, std::string("valMax must be ") + kind + ", not '" + s.settings.valRangeHighText + "'");
    if (!s.testing.hasValRange())
        refuse(option, "valMin (" + s.settings.valRangeLowText + ") must not be above valMax (" +
                           s.settings.valRangeHighText + ")");
}

void testFlag(bool& flag, const char* message) {
    flag = true;
    std::printf("%s", message);
}

// Matched on the whole word, so -valRange and -valRangeB do not interfere. An entry here has a
// second effect: isOptionWord then refuses that word wherever a parameter value is expected.
const Option kOptions[] = {
    {"-target",
     [](Session& s, ArgumentReader& a) {
         s.settings.family = a.word("-target", "family");
         // Looks the family up just to see whether it exists; the device is not kept.
         // setUpDeployment fetches it again once the speed grade and frequency are known.
         if (!DeviceFactory::GetDevice(s.settings.family, "", "fast", "Auto", false))
             refuse("-target", "unknown device family '" + s.settings.family + "'");
     }},
    {"-speedgrade", [](Session& s, ArgumentReader& a) { s.settings.speedGrade = a.word("-speedgrade", "S"); }},
    {"-frequency",
     [](Session& s, ArgumentReader& a) {
         s.settings.frequency = a.integer("-frequency", "MHz", kFrequencies);
         std::printf("    Frequency %dMHz \n", s.settings.frequency);
     }},
    {"-pipelining", pipelining},
    {"-constrainLatency",
     [](Session& s, ArgumentReader& a) {
         s.settings.latencyConstraint = a.integer("-constrainLatency", "cycles", kLatencies);
     }},
    {"-forceRegisters",
     [](Session& s, ArgumentReader& a) {
         s.modelOptions.forcedRegisterMask = a.integer("-forceRegisters", "k", {0, INT_MAX});
     }},
    {"-evaluateAccuracy",
     [](Session& s, ArgumentReader& a) {
         // fileName instead of word, so that leaving out a file in front of the command is
         // reported rather than the command word being taken as the file.
         s.settings.stimuliFile = a.fileName("-evaluateAccuracy", "f_in.stm");
         s.settings.responseFile = a.fileName("-evaluateAccuracy", "f_out.stm.sim");
         s.settings.evaluateAccuracy = true;
         std::printf("    Will evaluate the accuracy of the responses in %s to the stimuli in %s\n",
                     s.settings.responseFile.c_str(), s.settings.stimuliFile.c_str());
     }},
    {"-name", name},
    {"-enable",
     [](Session& s, ArgumentReader&) {
         s.modelOptions.globalEnable = true;
         s.testing.enable = true;
         s.settings.globalEnable = true;
     }},
    {"-dontCareOnReset", [](Session& s, ArgumentReader&) { s.modelOptions.dontCareOnReset = true; }},
    {"-splitOutputPorts", [](Session& s, ArgumentReader&) { s.modelOptions.splitOutputPorts = true; }},
    {"-noFileGenerate", [](Session& s, ArgumentReader&) { s.settings.generateFiles = false; }},
    {"-printMachineReadable", [](Session& s, ArgumentReader&) { s.settings.machineReadable = true; }},
    {"-wrapper", [](Session& s, ArgumentReader&) { s.settings.wrapper = true; }},
    {"-debug",
     [](Session&, ArgumentReader&) {
         SetFeatureBoolean("DebugMessages", true);
         SetFeatureString("DebugMessagesFile", "log.txt");
         SetFeatureBoolean("DumpDotty", true);
         SetFeatureBoolean("DottyShortFormat", true);
         std::printf("    Debug pipelining enabled! \n");
     }},
    {"-label", [](Session&, ArgumentReader& a) { a.word("-label", "text"); }},
    {"-base2stimuli", [](Session& s, ArgumentReader&) { s.modelOptions.base2Stimuli = true; }},
    {"-intStimuli", [](Session& s, ArgumentReader&) { s.modelOptions.base2Stimuli = false; }},
    {"-correctRounding",
     [](Session& s, ArgumentReader&) {
         setFaithful(s, false);
         std::printf("    Correct rounding constraint detected \n");
     }},
    {"-faithfulRounding",
     [](Session& s, ArgumentReader&) {
         setFaithful(s, true);
         std::printf("%s", kFaithfulDetected);
     }},
    {"-error",
     [](Session& s, ArgumentReader& a) {
         // Entries are appended, and the i-th is the budget of output i, so repeated -error
         // options serve successive outputs. Unlike -errors, this does not fill the model's
         // errorList.
         s.testing.maxErrors.push_back(budget(a, "-error"));
         setFaithful(s, true);
         std::printf("%s", kFaithfulDetected);
     }},
    {"-errors",
     [](Session& s, ArgumentReader& a) {
         // At most one per output: the generation tail checks that.
         const int count = a.integer("-errors", "c", {1, INT_MAX});
         // "-errors 2 0.5 2" gives output 0 a budget of 0.5 and output 1 a budget of 2. Below 1
         // ulp the test bench accepts one value for that output; from 1 up it accepts pairs on
         // either side.
         for (int k = 0; k < count; ++k) {
             const float e = budget(a, "-errors");
             s.testing.maxErrors.push_back(e);
             s.modelOptions.errorList.push_back(e);
         }
         setFaithful(s, true);
         std::printf("%s", kFaithfulDetected);
     }},
    {"-roundType",
     [](Session& s, ArgumentReader& a) {
         const int r = a.integer("-roundType", "r");
         if (r < kRoundNearestEven || r > kRoundTowardZero)
             throw RunError("Rounding mode is an option in the range 0-3\n");
         // Used by chosenMode as an index: 0 rounds to nearest, 1 down, 2 up and 3 toward zero.
         s.testing.roundType = r;
         std::printf("    Explicit rounding mode detected %d\n", r);
     }},
    {"-testbench",
     [](Session& s, ArgumentReader& a) {
         s.settings.testbenchCount = s.testing.testCount = a.integer("-testbench", "N", {1, INT_MAX});
         s.modelOptions.setCreateFlatFileStructure(false);
         std::printf("    Generating test-bench with %d test-cases\n", s.testing.testCount);
     }},
    {"-vsimToFile",
     [](Session& s, ArgumentReader&) {
         s.modelOptions.vsimToFile = true;
         s.modelOptions.setCreateFlatFileStructure(false);
         s.modelOptions.testbenchReportMismatches = false;
         s.modelOptions.testbenchReportAll = false;
         std::printf("    Will generate the code for vsim to output the results to file\n");
     }},
    {"-simulateHardFP",
     [](Session& s, ArgumentReader&) {
         s.modelOptions.simulateHardFP = true;
         std::printf("    HardFP Simulation (not good for performance) is enabled \n");
     }},
    {"-enableHardFP",
     [](Session& s, ArgumentReader& a) {
         // Any positive number switches it on; 0 or a negative number switches it off. The other
         // on/off options that take a value follow the same rule.
         s.modelOptions.hardFP = a.integer("-enableHardFP", "e") > 0;
         std::printf("    HardFP is enabled enabling set to %s \n", s.modelOptions.hardFP ? "true" : "false");
     }},
    {"-fuseCoefTables",
     [](Session& s, ArgumentReader&) {
         s.modelOptions.fuseCoefTables = true;
         std::printf("    Enables width stitching of polyonmial approx. coeff tables; \n");
     }},
    {"-expRange",
     [](Session& s, ArgumentReader& a) {
         s.testing.expMin = a.integer("-expRange", "eMin", kExponents);
         s.testing.expMax = a.integer("-expRange", "eMax", kExponents);
         if (!s.testing.hasExpRange())
             refuse("-expRange", "eMin (" + std::to_string(s.testing.expMin) + ") must not be above eMax (" +
                                     std::to_string(s.testing.expMax) + ")");
         std::printf("        Exponent range eMin=%d eMax=%d\n", s.testing.expMin, s.testing.expMax);
     }},
    {"-valRangeB", [](Session& s, ArgumentReader& a) { valueRange(s, a, "-valRangeB", 2); }},
    {"-valRange", [](Session& s, ArgumentReader& a) { valueRange(s, a, "-valRange", 10); }},
    {"-injectTestVector", injectTestVector},
    {"-genNaN",
     [](Session& s, ArgumentReader& a) {
         s.testing.genNaN = a.integer("-genNaN", "v") > 0;
         std::printf("        Generate NaNs is =%d\n", s.testing.genNaN ? 1 : 0);
     }},
    {"-genInf",
     [](Session& s, ArgumentReader& a) {
         s.testing.genInf = a.integer("-genInf", "v") > 0;
         std::printf("        Generate Infs is =%d\n", s.testing.genInf ? 1 : 0);
     }},
    {"-subnormals",
     [](Session& s, ArgumentReader& a) {
         // The two flags have to agree: inputs for the execute model are packed by the model's
         // flag, while expected outputs are rounded by the testing flag.
         s.testing.subnormals = s.modelOptions.subnormals = a.integer("-subnormals", "v") > 0;
         std::printf("        Generate Subnormals is =%d\n", s.testing.subnormals ? 1 : 0);
     }},
    {"-positiveStimuli",
     [](Session& s, ArgumentReader&) { testFlag(s.testing.positiveStimuli, "        Positive stimuli detected\n"); }},
    {"-negativeStimuli",
     [](Session& s, ArgumentReader&) { testFlag(s.testing.negativeStimuli, "        Negative stimuli detected\n"); }},
    {"-specialCaseTests",
     [](Session& s, ArgumentReader&) {
         testFlag(s.testing.specialCaseTests,
                  "        Will generate test vectors which have floating-point special values\n");
     }},
    {"-cancellationTests",
     [](Session& s, ArgumentReader&) {
         testFlag(s.testing.cancellationTests, "        Will generate test vectors produce cancellations \n");
     }},
    {"-nearInfinityTests",
     [](Session& s, ArgumentReader&) {
         testFlag(s.testing.nearInfinityTests,
                  "        Will generate test vectors which test the regions around largest FP, +infinity \n");
     }},
    {"-nearZeroTests",
     [](Session& s, ArgumentReader&) {
         testFlag(s.testing.nearZeroTests,
                  "        Will generate test vectors which test the regions around smallest FP, -infinity \n");
     }},
    {"-handTesting",
     [](Session& s, ArgumentReader&) {
         testFlag(s.testing.handTesting, "        Will generate test vectors hand selected \n");
     }},
    {"-randomTests",
     [](Session& s, ArgumentReader&) {
         testFlag(s.testing.randomTests, "        Will generate random test vectors \n");
     }},
    {"-exhaustiveTests",
     [](Session& s, ArgumentReader&) {
         testFlag(s.testing.exhaustiveTests, "        Will generate exhaustive test vectors \n");
     }},
    {"-piTesting",
     [](Session& s, ArgumentReader& a) {
         s.testing.piMultiples = a.integer("-piTesting", "n", kPiMultiples);
         s.testing.piIntervalSize = a.integer("-piTesting", "w", kPiIntervals);
         std::printf(
             "        Will generate test vectors around %d multiples of pi/2, with each interval size %d\n, "
             "centered",
             s.testing.piMultiples, s.testing.piIntervalSize);
     }},
    {"-noChanValid",
     [](Session& s, ArgumentReader&) {
         testFlag(s.testing.noChanValid, "        Will not generate valid and channel signals \n");
     }},
    {"-qnan",
     [](Session& s, ArgumentReader&) { testFlag(s.testing.quietNaN, "        Will generate quiet NaN signals \n"); }},
    {"-noTruncMult",
     [](Session& s, ArgumentReader&) {
         testFlag(s.modelOptions.noTruncatedMultipliers, "        Will disable truncated multipliers\n");
     }},
    {"-allTests",
     [](Session& s, ArgumentReader&) {
         TestingOptions& t = s.testing;
         t.cancellationTests = t.handTesting = t.nearZeroTests = t.nearInfinityTests = t.randomTests = true;
         // Lifts a sign restriction given earlier on the command line; one given after -allTests
         // applies again.
         t.positiveStimuli = t.negativeStimuli = false;
         // Copies the test count as it stands now, so -testbench has to come first: "-testbench 50
         // -allTests" covers 50 multiples of pi/2.
         t.piMultiples = t.testCount;
         // The exponent range stays as it is: all of the format's, or what
         // -expRange gave.
         std::printf("        Will generate all possible test vectors \n");
     }},
    {"-testOutputType",
     [](Session& s, ArgumentReader& a) {
         // 1 and 2 choose hexadecimal and signed columns, any other value
         // binary; a value that is none of the three is taken, and said so.
         const int type = a.integer("-testOutputType", "N");
         s.testing.testOutputType = type == 1 || type == 2 ? type : 0;
         if (type < 0 || type > 2)
             std::fprintf(stderr,
                          "    -testOutputType: N is 0 (binary), 1 (hexadecimal) or 2 (signed); '%d' writes binary\n",
                          type);
         std::printf("        Will generate the corresponding output test type\n");
     }},
    {"-useExecuteModel", [](Session& s, ArgumentReader&) { s.testing.useExecuteModel = true; }},
    {"-lang",
     [](Session& s, ArgumentReader& a) {
         const char* language = a.word("-lang", "L");
         s.settings.language = GetLanguageFromName(language);
         // 3 is the result that is treated as no known language.
         if (s.settings.language == 3) {
             umbrel_error_printf("Unknown language '%s'", language);
             // The message has already gone out through the unit library, so the error carries no
             // text and serves only to end the run with safeMain's failure code.
             throw RunError("");
         }
     }},
    {"-generateBrisalProject",
     [](Session& s, ArgumentReader&) {
         testFlag(s.settings.generateProject, "        Will generate a Brisal project\n");
     }},
    {"-verbose",
     [](Session& s, ArgumentReader& a) {
         s.modelOptions.verbosity = s.testing.verbosity = a.integer("-verbose", "N");
         std::printf("        Verbosity set to %d\n", s.testing.verbosity);
     }},
};

// The device of the run, set up before the first command word.
void setUpDeployment(Session& s) {
    // Called by command() just before the build, so -target, -speedgrade and -frequency count when
    // they precede the command word. The device and the 400 MHz clock from startUp are replaced
    // here.
    const std::string speed = s.settings.speedGrade.empty() ? "fast" : s.settings.speedGrade;
    Device* device = DeviceFactory::GetDevice(s.settings.family, "", speed, "Auto");
    s.modelOptions.setDevice(device);
    device->SetSystemSettings(static_cast<double>(s.settings.frequency), 0.0, -1, -1, -1);
    s.modelOptions.clockMHz = static_cast<double>(s.settings.frequency);
    std::printf("    Deployment FPGA %s \n", s.settings.family.c_str());
}

// A non-empty objects.word means that a command has already been built. A later word is then
// either surplus, such as a third number after a command that takes two, or a second command, and
// the two cases get different messages.
void command(Session& s, ArgumentReader& a) {
    const std::string word = a.peek();
    const CommandEntry* entry = findCommand(word);
    if (!entry && !s.objects.word.empty())
        throw RunError("    Unexpected word '" + word + "' after the parameters of '" + s.objects.word + "'\n",
                       UsageNote::kPointer);
    if (!entry) throw RunError("    Unknown command '" + word + "'\n", UsageNote::kPointer);
    if (!s.objects.word.empty())
        throw RunError("    Only one command per run: '" + word + "' follows '" + s.objects.word + "'\n",
                       UsageNote::kPointer);
    setUpDeployment(s);
    // Moves past the command word so that the build starts at its first parameter.
    a.skip();
    s.objects.word = word;
    CommandContext context(s, a, word);
    // The build takes the command's parameters from the same reader, so the option loop resumes at
    // the first word it left. The context ends with this call; what it built stays in the session.
    entry->build(context);
}

// Has to run before the option loop, because it assigns its defaults unconditionally and would
// undo options already applied.
void startUp(Session& s) {
    Device* device = DeviceFactory::GetDevice("Opalon V", "Opalon V GX", "fast", "Auto");
    device->SetSystemSettings(400.0, 0.0, -1, -1, -1);
    s.settings.methodName = "default";
    s.modelOptions.setDevice(device);
    CModelOptions& m = s.modelOptions;
    m.base2Stimuli = true;
    m.faithful = true;
    m.clockMHz = 400.0;
    m.truncatedMultipliers = true;
    m.registerIO = true;
    m.romLogicThresholdBits = 2048;
    m.delayLogicThresholdBits = 100;
    m.setCreateFlatFileStructure(true);
    s.testing.faithful = true;
    s.settings.faithfulChoice = true;
    s.testing.roundType = kRoundNearestEven;
}

const Option* findOption(const std::string& word) {
    for (const Option& o : kOptions)
        if (word == o.word) return &o;
    return nullptr;
}

bool isHelpWord(const std::string& word) { return word == "-h" || word == "--help"; }

// The help words are not in kOptions, so they are added here; without that, one could be taken as
// a parameter value.
bool isOptionWord(const std::string& word) { return findOption(word) || isHelpWord(word); }

}  // namespace

// Returns 0 for requested help, -1 for a usage or run error, and otherwise what the generation
// tail returns. Exceptions other than RunError pass through to programMain, which reports them and
// takes the fatal exit.
int safeMain(int argc, char** argv) {
    // Asked for, the usage text is the whole output; without a word, it is
    // the usage error.
    for (int k = 1; k < argc; ++k)
        if (isHelpWord(argv[k])) {
            printUsage(stdout);
            return 0;
        }
    if (argc <= 1) {
        printUsage(stderr);
        return -1;
    }
    // Declared before the session and so destroyed after it: the context is still there while the
    // session's models and devices are released.
    const fsdk::ContextMgr context;
    Session session;
    try {
        startUp(session);
        std::printf("Generation context:\n");
        ArgumentReader args(argc, argv);
        // Words act strictly from left to right, and options may stand on both sides of the
        // command. Those that a build reads have to come before it; those read by the generation
        // tail may follow.
        while (!args.done()) {
            const std::string word = args.peek();
            if (const Option* option = findOption(word)) {
                args.skip();
                option->apply(session, args);
            } else if (word[0] == '-') {
                // A stray negative number ends up here too, since a command's own parameters are
                // consumed during its build. An empty argument does not: its word[0] is the
                // terminating zero, so command() reports it.
                throw RunError("    Unknown option '" + word + "'\n", UsageNote::kPointer);
            } else {
                command(session, args);
            }
        }
        // Inside the try block, so a RunError from the tail is reported like one from the options.
        // It is also reached when the words held options but no command.
        return generationTail(session);
    } catch (const RunError& error) {
        // What the run printed comes first, then the line that says what
        // was wrong.
        std::fflush(stdout);
        std::fprintf(stderr, "%s", error.what());
        if (error.note() == UsageNote::kPointer) std::fprintf(stderr, "%s", kUsagePointer);
        return -1;
    }
}

}  // namespace arithgen
