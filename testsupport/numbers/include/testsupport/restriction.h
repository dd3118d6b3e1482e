// Restriction handlers of the simulation engine for tests: its failed
// consistency checks become exceptions a test can expect, where the engine's
// default handler would end the process. (The design kit's are in
// <testsupport/kitchecks.h>.)
#pragma once

namespace testsupport {

// Makes every simulation restriction a simulation::RestrictionError while it
// lives, and puts the engine's default handler back afterwards.
class ThrowingSimulationRestrictions {
public:
    ThrowingSimulationRestrictions();
    ~ThrowingSimulationRestrictions();
    ThrowingSimulationRestrictions(const ThrowingSimulationRestrictions&) = delete;
    ThrowingSimulationRestrictions& operator=(const ThrowingSimulationRestrictions&) = delete;
};

}  // namespace testsupport
