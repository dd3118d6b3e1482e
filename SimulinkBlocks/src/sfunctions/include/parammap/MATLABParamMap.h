// Parameter map over a block's dialog parameters as MATLAB arrays: the names
// come from the block's dossier (in the order of the S-function's dialog
// parameters), the values from the subclass's param_by_index. Dynamic
// parameters of the block stand in for missing ones in get_bool and
// get_string only.
#ifndef SFUNCTIONS_MATLABPARAMMAP_H
#define SFUNCTIONS_MATLABPARAMMAP_H

#include <parammap/ParamMap.h>

#include "mex.h"

class BlockDossier;

class MATLABParamMap : public ParamMap {
public:
    explicit MATLABParamMap(BlockDossier& dossier_) : dossier(dossier_) {}

    bool get_bool(std::string const& name) const override;
    double get_double(std::string const& name) const override;
    std::string get_string(std::string const& name) const override;
    int get_int(std::string const& name) const override;
    std::vector<double> get_double_vector(std::string const& name) const override;
    int get_representation(std::string const& name) const override;
    int num_inputs() const override;
    int num_outputs() const override;
    std::string block_name() const override;

    // The dialog parameter at that position; null past the parameters.
    virtual mxArray const* param_by_index(int index) const = 0;
    // The named parameter; throws undefined_param_exception when there is none.
    virtual mxArray const* param_array(std::string const& name) const = 0;
    // The named parameter, or null.
    virtual mxArray const* find_param_array(std::string const& name) const = 0;

protected:
    // The first parameter of that name (whole, case-sensitive names), or null.
    mxArray const* lookup(std::string const& name) const;

    BlockDossier& dossier;
};

// Writes a dialog parameter of the dossier's block with MATLAB's set_param
// (block path, name and text as three arguments, so no text is parsed as
// MATLAB code); a name that is not one of the block's parameters throws
// undefined_param_exception. MATLAB's refusal is not reported.
void set_block_param(BlockDossier const& dossier, std::string const& name, std::string const& text);

#endif
