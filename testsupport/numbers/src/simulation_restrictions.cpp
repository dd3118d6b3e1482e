/*
 * Sets the simulation engine's unreachable handler to a throwing one for a scope; the handler has
 * static storage, so the pointer outlives the scope.
 */
#include <simulation/messages.h>

#include "testsupport/restriction.h"

namespace testsupport {

namespace {
simulation::ThrowingUnreachableHandler sThrowing;
}  // namespace

ThrowingSimulationRestrictions::ThrowingSimulationRestrictions() {
    simulation::UnreachableHandler::setUnreachableHandler(&sThrowing);
}

ThrowingSimulationRestrictions::~ThrowingSimulationRestrictions() {
    simulation::UnreachableHandler::setUnreachableHandler(nullptr);
}

}  // namespace testsupport
