// The entry points every model library exports besides its own
// vmdl_create_model: each forwards to the model the simulator hands in.
#include <cyclar/vmdl_contract.h>
#include <vastmodels/Model.h>

#include <memory>

using vastmodels::Model;

namespace {

Model* model(void* handle) { return static_cast<Model*>(handle); }

}  // namespace

extern "C" {

void vmdl_init_model(void* handle) {
    if (handle) model(handle)->init();
}

void vmdl_delete_model(void* handle) { std::unique_ptr<Model> owned(model(handle)); }

void vmdl_add_string_parameter_information(void* handle, const char* name, const char* value) {
    if (handle && name) model(handle)->addParameter(name, value ? value : "");
}

void vmdl_add_integer_parameter_information(void* handle, const char* name, int32_t value) {
    if (handle && name) model(handle)->addParameter(name, value);
}

void vmdl_add_port_information(void* handle, const char* name, bool /*used*/, int32_t width) {
    if (handle && name) model(handle)->addPort(name, width);
}

const VLIB_UINTEGER* vmdl_get_port_value_as_vlib_int(void* handle, const char* name) {
    return handle && name ? model(handle)->value(name) : nullptr;
}

void vmdl_set_port_value_by_vlib_int(void* handle, const char* name, const VLIB_UINTEGER* value) {
    if (handle && name && value) model(handle)->setValue(name, *value);
}

// Exported as the contract asks; the simulator does not call these two, and
// they answer as the calls above.
const VLIB_UINTEGER* vmdl_get_port_value(void* handle, const char* name) {
    return vmdl_get_port_value_as_vlib_int(handle, name);
}

void vmdl_set_port_value(void* handle, const char* name, const VLIB_UINTEGER* value) {
    vmdl_set_port_value_by_vlib_int(handle, name, value);
}

void vmdl_evaluate_model(void* handle) {
    if (handle) model(handle)->evaluate();
}

}  // extern "C"
