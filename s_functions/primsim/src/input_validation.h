// The check of the types that drive a block's inputs, per primitive type.
//
// A rule string has one character per input, in port order:
//   b  boolean (fixed point of width 1)     i  fixed point (or boolean)
//   d  the double precision                 s  the single precision
//   f  single or double                     v  a float, one precision for all v inputs
//   m  fixed point or float, all m inputs alike, floats of one precision
//   M  fixed point or float, all M inputs alike, any float precisions
// A rule ending in a digit d repeats its d preceding characters for as many
// inputs as there are ("im1": input 0 i, every other m). Inputs beyond a
// rule are not checked. The same check finds the widest input precision
// (by wF, then wE), which becomes the outputs' float type.
#pragma once

#include "simstruc.h"

#include <sfuncbase/primtypes.h>
#include <simulation/amath_types.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class InputTypeValidation {
public:
    static InputTypeValidation& instance();

    // Builds the rule table once per process.
    void initRules();
    // True, or one of the messages of the rules raised; `precisions` holds
    // one float precision per input (null for fixed point and boolean).
    bool checkInputTypes(SimStruct* S, const std::vector<const simulation::VarFloatType*>& precisions,
                         const std::vector<int>& widths, int numInputs, PRIM_TYPE type);
    // The widest input precision of the last check; null when all inputs
    // are fixed point.
    const simulation::VarFloatType* widestFloat() const { return mWidest; }

private:
    // The inputs that share one kind of type: fixed point (null) or floats.
    struct Group {
        const simulation::VarFloatType* key;
        int count;
    };

    InputTypeValidation() = default;
    void widen(const simulation::VarFloatType* t);
    // The m (or M) inputs, those alike to `group` when one is given:
    // "0", "0 and 2", "0, 1 and 3".
    std::string describePorts(const Group* group) const;
    std::string violatedText() const;
    bool alike(const simulation::VarFloatType* a, const simulation::VarFloatType* b) const;

    std::unordered_map<int, std::string> mRules;
    const simulation::VarFloatType* mWidest = nullptr;
    std::vector<Group> mGroups;
    // The m-ports of the last check with their precisions.
    std::vector<std::pair<int, const simulation::VarFloatType*>> mMPorts;
    bool mLowerCase = false;
};
