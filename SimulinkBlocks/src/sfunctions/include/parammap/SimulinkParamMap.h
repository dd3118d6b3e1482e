// The parameter maps of the block set S-functions: the block's dialog
// parameters, from its SimStruct, named by its dossier; and the writable
// companion that changes a parameter of the block in the model.
//
// A map is made on the stack for one use and kept by no model; the dossier
// and the SimStruct outlive it.
#ifndef SFUNCTIONS_SIMULINKPARAMMAP_H
#define SFUNCTIONS_SIMULINKPARAMMAP_H

#include <parammap/MATLABParamMap.h>

#include "simstruc.h"

class SimulinkParamMap : public MATLABParamMap {
public:
    SimulinkParamMap(BlockDossier& dossier_, SimStruct* S_) : MATLABParamMap(dossier_), S(S_) {}

    // Dialog parameter `index`; null past the parameters the block was given.
    mxArray const* param_by_index(int index) const override;
    mxArray const* param_array(std::string const& name) const override;
    mxArray const* find_param_array(std::string const& name) const override;
    MutableParamMap* make_mutable() const override;

private:
    SimStruct* S;
};

class MutableSimulinkParamMap : public MutableParamMap {
public:
    // Writing goes through set_param by the block's path: the SimStruct
    // itself is not needed for it.
    MutableSimulinkParamMap(SimStruct*, BlockDossier& dossier_) : dossier(dossier_) {}

    // set_param of the block's parameter (set_block_param).
    void set(std::string const& name, std::string const& text) override;

private:
    BlockDossier& dossier;
};

#endif
