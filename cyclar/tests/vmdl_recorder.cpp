// A model library that records every call the simulator makes, for the
// vastfunction node tests: one line per call in the process-wide log that
// recorder_log answers. Each output reads as the number of evaluations the
// model has made (modulo its width).
//
// Built three ways: complete; without vmdl_get_port_value
// (RECORDER_WITHOUT_GET_PORT_VALUE); and with a vmdl_create_model that fails
// (RECORDER_CREATE_FAILS).
#include "cyclar/vlib_integer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Recorder {
    explicit Recorder(int number) : id(number) {}
    int id;
    unsigned evaluations = 0;
    std::map<std::string, VLIB_UINTEGER> ports;
};

std::vector<std::string>& log()
{
    static std::vector<std::string> lines;
    return lines;
}

Recorder& of(void* model)
{
    return *static_cast<Recorder*>(model);
}

std::string head(const char* call, void* model)
{
    return std::string(call) + " " + std::to_string(of(model).id);
}

}  // namespace

extern "C" {

std::vector<std::string>* recorder_log()
{
    return &log();
}

void* vmdl_create_model()
{
#ifdef RECORDER_CREATE_FAILS
    log().push_back("create failed");
    return nullptr;
#else
    static int models = 0;
    auto* model = std::make_unique<Recorder>(++models).release();
    log().push_back(head("create", model));
    return model;
#endif
}

void vmdl_init_model(void* model)
{
    log().push_back(head("init", model));
}

void vmdl_delete_model(void* model)
{
    log().push_back(head("delete", model));
    std::unique_ptr<Recorder> owned(static_cast<Recorder*>(model));
}

void vmdl_add_string_parameter_information(void* model, const char* name, const char* value)
{
    log().push_back(head("text", model) + " " + name + "=" + value);
}

void vmdl_add_integer_parameter_information(void* model, const char* name, int32_t value)
{
    log().push_back(head("int", model) + " " + name + "=" + std::to_string(value));
}

void vmdl_add_port_information(void* model, const char* name, bool used, int32_t width)
{
    log().push_back(head("port", model) + " " + name + (used ? " used " : " unused ") + std::to_string(width));
    of(model).ports.erase(name);
    of(model).ports.emplace(name, VLIB_UINTEGER(0u, width));
}

const VLIB_UINTEGER* vmdl_get_port_value_as_vlib_int(void* model, const char* name)
{
    auto it = of(model).ports.find(name);
    if (it == of(model).ports.end())
        return nullptr;
    it->second = of(model).evaluations;
    return &it->second;
}

void vmdl_set_port_value_by_vlib_int(void* model, const char* name, const VLIB_UINTEGER* value)
{
    log().push_back(head("set", model) + " " + name + "=" + value->to_hex_string());
}

#ifndef RECORDER_WITHOUT_GET_PORT_VALUE
const VLIB_UINTEGER* vmdl_get_port_value(void*, const char*)
{
    return nullptr;
}
#endif

void vmdl_set_port_value(void*, const char*, const VLIB_UINTEGER*)
{
}

void vmdl_evaluate_model(void* model)
{
    log().push_back(head("evaluate", model));
    ++of(model).evaluations;
}

}  // extern "C"
