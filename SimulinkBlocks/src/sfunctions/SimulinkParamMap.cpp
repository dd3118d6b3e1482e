#include <parammap/SimulinkParamMap.h>

mxArray const* SimulinkParamMap::param_by_index(int index) const
{
    return index >= 0 && index < ssGetSFcnParamsCount(S) ? ssGetSFcnParam(S, index) : nullptr;
}

mxArray const* SimulinkParamMap::param_array(std::string const& name) const
{
    if (mxArray const* value = lookup(name))
        return value;
    throw undefined_param_exception(name);
}

mxArray const* SimulinkParamMap::find_param_array(std::string const& name) const { return lookup(name); }

MutableParamMap* SimulinkParamMap::make_mutable() const { return new MutableSimulinkParamMap(S, dossier); }

void MutableSimulinkParamMap::set(std::string const& name, std::string const& text)
{
    set_block_param(dossier, name, text);
}
