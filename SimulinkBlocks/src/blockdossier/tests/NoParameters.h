// A parameter map of a block without dialog parameters: every read is
// undefined_param_exception, as for a parameter that does not exist.
#ifndef BLOCKDOSSIER_TESTS_NOPARAMETERS_H
#define BLOCKDOSSIER_TESTS_NOPARAMETERS_H

#include <parammap/ParamMap.h>

class NoParameters : public ParamMap {
public:
    bool get_bool(std::string const& n) const override { throw undefined_param_exception(n); }
    double get_double(std::string const& n) const override { throw undefined_param_exception(n); }
    std::string get_string(std::string const& n) const override { throw undefined_param_exception(n); }
    int get_int(std::string const& n) const override { throw undefined_param_exception(n); }
    std::vector<double> get_double_vector(std::string const& n) const override { throw undefined_param_exception(n); }
    int get_representation(std::string const& n) const override { throw undefined_param_exception(n); }
    int num_inputs() const override { return 0; }
    int num_outputs() const override { return 0; }
    MutableParamMap* make_mutable() const override { return nullptr; }
    std::string block_name() const override { return "top/block"; }
};

#endif
