// The interfaces between a block model, its driver (the block set
// S-functions) and the registry that creates models.
#ifndef BLOCKDOSSIER_MODEL_H
#define BLOCKDOSSIER_MODEL_H

#include <blockdossier/FENB_Type.h>

#include <vector>

class BlockDossier;
class ParamMap;

// A model's view of its ports: one value per port in port order. The driver
// owns the vectors and the values; a model assigns values but never deletes
// one it was given.
using PortValues = std::vector<FENB_Type*>;

// Where a model obtains port values of its block's kinds and formats
// (implemented by BlockDossier).
class ModelPortSetup {
public:
    virtual void add_input_port_types(PortValues& values) const = 0;
    virtual void delete_input_port_types(PortValues const& values) const = 0;
    virtual void add_output_port_types(PortValues& values) const = 0;
    virtual void delete_output_port_types(PortValues const& values) const = 0;
    virtual EPortType get_input_port_type(int port) const = 0;
    virtual EPortType get_output_port_type(int port) const = 0;
    virtual EPortType get_extra_port_type(int port) const = 0;
    virtual ~ModelPortSetup();
};

// A block model, driven once per simulation step: outputs() then update().
class Model {
public:
    virtual void start(ParamMap const& parameters, PortValues& outputs, ModelPortSetup const& setup,
                       PortValues const& extras);
    // Returns the vector whose values are the block's outputs of this step.
    virtual PortValues const& outputs(PortValues const& inputs, PortValues const& outputs);
    virtual void update(PortValues const& inputs);
    virtual ~Model() = 0;
};

// One subclass per model family; registered with register_model_factory and
// kept for the life of the process.
class ModelFactory {
public:
    // The caller owns the new model.
    virtual Model* create(ParamMap& parameters, BlockDossier* dossier) = 0;
    virtual ~ModelFactory();
};

#endif
