// A per-block simulation library for the tests: input 0 (signed) plus
// input 1 (unsigned) on output 0 (signed) without a clock edge, and input 1
// registered on output 1 (unsigned) at each clock tick. Every call is
// logged; entity_log() gives the log to the test.
//
// Built three times: complete; without clock_tick (ENTITY_WITHOUT_CLOCK_TICK);
// and with its entry points under C++ decorated names only (ENTITY_DECORATED).
#include "SimulationDll.h"

#include <string>

#ifdef ENTITY_DECORATED
#define ENTRY __attribute__((visibility("default")))
#else
#define ENTRY extern "C" __attribute__((visibility("default")))
#endif

namespace {

struct Entity {
    sc_dt::sc_fxval x, y;
    sc_dt::sc_fxval registered;
};

std::string& log()
{
    static std::string text;
    return text;
}

void record(std::string const& line) { log() += line + "\n"; }

Entity& entity(void* model) { return *static_cast<Entity*>(model); }

} // namespace

extern "C" __attribute__((visibility("default"))) char const* entity_log() { return log().c_str(); }
extern "C" __attribute__((visibility("default"))) void entity_clear_log() { log().clear(); }

// The contract fixes the opaque handle: the library owns what it points to.
ENTRY void* initialize_model()
{
    record("initialize_model");
    return new Entity;
}

ENTRY void delete_model(void* model)
{
    record("delete_model");
    delete static_cast<Entity*>(model);
}

ENTRY void write_signed_input(void* model, std::int32_t input, sc_dt::sc_fix* value)
{
    record("write_signed_input " + std::to_string(input) + " " + value->to_dec());
    entity(model).x = *value;
}

ENTRY void write_unsigned_input(void* model, std::int32_t input, sc_dt::sc_ufix* value)
{
    record("write_unsigned_input " + std::to_string(input) + " " + value->to_dec());
    entity(model).y = *value;
}

ENTRY void delta(void* model)
{
    record("delta");
    (void)model;
}

ENTRY void read_signed_output(void* model, std::int32_t output, sc_dt::sc_fix* value)
{
    record("read_signed_output " + std::to_string(output));
    *value = entity(model).x + entity(model).y;
}

ENTRY void read_unsigned_output(void* model, std::int32_t output, sc_dt::sc_ufix* value)
{
    record("read_unsigned_output " + std::to_string(output));
    *value = entity(model).registered;
}

#ifndef ENTITY_WITHOUT_CLOCK_TICK
ENTRY void clock_tick(void* model)
{
    record("clock_tick");
    entity(model).registered = entity(model).y;
}
#endif
