#include <parammap/ParamMap.h>

ParamMap::~ParamMap() = default;

MutableParamMap::~MutableParamMap() = default;

undefined_param_exception::undefined_param_exception(std::string const& name)
    : message("Internal error: parameter '" + name + "' does not exist")
{}

char const* undefined_param_exception::what() const noexcept { return message.c_str(); }
