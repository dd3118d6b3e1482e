// The parameter interface of block models. Models read their dialog
// parameters by name through it; the S-functions that drive models implement
// it over the block's Simulink parameters. Model libraries are built apart
// from the S-functions, so the order of the virtual operations is fixed.
#ifndef BLOCKDOSSIER_PARAMMAP_H
#define BLOCKDOSSIER_PARAMMAP_H

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

class MutableParamMap;

class ParamMap {
public:
    virtual bool get_bool(std::string const& name) const = 0;
    virtual double get_double(std::string const& name) const = 0;
    virtual std::string get_string(std::string const& name) const = 0;
    virtual int get_int(std::string const& name) const = 0;
    virtual std::vector<double> get_double_vector(std::string const& name) const = 0;
    // 4 "Signed Integer", 3 "Unsigned Integer", 5 "Signed Fractional", else 0.
    virtual int get_representation(std::string const& name) const = 0;
    virtual int num_inputs() const = 0;
    virtual int num_outputs() const = 0;
    // A writable companion map for the same block; the caller deletes it.
    virtual MutableParamMap* make_mutable() const = 0;
    virtual std::string block_name() const = 0;
    virtual ~ParamMap();
};

class MutableParamMap {
public:
    virtual void set(std::string const& name, std::string const& text) = 0;
    virtual ~MutableParamMap();
};

// A value the user set in the block's dialog that the model cannot take. The
// message names the block, the parameter, what it holds (`found`, such as
// "is 31") and what is allowed (`allowed`, such as "it must be 0 to 30"):
// "Block 'top/LUT': parameter 'addr_width' is 31; it must be 0 to 30."
class bad_param_value : public std::invalid_argument {
public:
    bad_param_value(ParamMap const& parameters, std::string const& name, std::string const& found,
                    std::string const& allowed)
        : std::invalid_argument("Block '" + parameters.block_name() + "': parameter '" + name + "' " + found + "; " +
                                allowed + ".")
    {}
};

// A parameter the block does not have. Models let it pass to their driver.
class undefined_param_exception : public std::exception {
public:
    explicit undefined_param_exception(std::string const& name);
    char const* what() const noexcept override;

private:
    std::string message;
};

#endif
