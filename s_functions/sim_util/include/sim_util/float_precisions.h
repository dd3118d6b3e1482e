// The named floating-point precisions that simulated ports may carry.
//
// One process-wide dictionary holds the precisions beyond the engine's
// built-in single and double, each registered with Simulink as a custom data
// type of that name (ceil(width / 32) 32-bit words, zero all clear). Port
// descriptions and works keep plain pointers into it: entries are never
// moved or replaced, so identity of a pointer is identity of a precision.
// The built-ins are found through the dictionary by name ("single",
// "double", and the short names "s" and "d") but are not entries of it.
//
// Failed checks (a name reused with other widths, a refused registration, a
// precision wider than 1024 bits, built-in names that differ from
// Simulink's names of types 0 and 1) go to umbrel_assert_handler.
#pragma once

#include "simstruc.h"

#include <simulation/amath_types.h>

#include <list>
#include <string>

class PFloatPrecisionDict {
public:
    // The process-wide dictionary.
    static PFloatPrecisionDict& instance();

    // Creates the eight named precisions once per process (float16_m10,
    // float26_m17, float32_m23, float35_m26, float46_m35, float55_m44,
    // float64_m52, floatSilver) and registers all of them with S's model on
    // every call.
    void initialize(SimStruct* S);
    void createFloatType(SimStruct* S, const std::string& name, int wE, int wF, bool synthesizable);
    // The precision of that name, created when absent; an existing one must
    // have the same widths. A built-in's name gives the built-in.
    const simulation::VarFloatType* newPrecision(const std::string& name, int wE, int wF, bool synthesizable);
    // The Simulink id of the precision: 0 and 1 for the built-ins, else the
    // custom type registered under its name; INVALID_DTYPE_ID when Simulink
    // refuses it.
    DTypeId registerFloatType(SimStruct* S, const simulation::VarFloatType* precision);

    // Whole names; the built-ins by their own names.
    const simulation::VarFloatType* findByName(const std::string& name) const;
    // The first entry (built-ins excluded) of total width wE + wF + 1 ==
    // width and that wF.
    const simulation::VarFloatType* findByWidth(int width, int wF) const;

    // The dictionary's lookup for other code: "d" and "s" are the built-ins,
    // any other name goes to findByName. The name must not be null.
    static const simulation::VarFloatType* lookupName(const char* n);

private:
    PFloatPrecisionDict() = default;

    // A list, so that entries never move; destroyed when the library is
    // unloaded.
    std::list<simulation::VarFloatType> mEntries;
};

// initialize on the process-wide dictionary; every block's sizes call runs it.
void initFloatPrecisions(SimStruct* S);
