#include <blockdossier/Model.h>

ModelPortSetup::~ModelPortSetup() = default;

void Model::start(ParamMap const&, PortValues&, ModelPortSetup const&, PortValues const&) {}

PortValues const& Model::outputs(PortValues const&, PortValues const& outputs) { return outputs; }

void Model::update(PortValues const&) {}

Model::~Model() = default;

ModelFactory::~ModelFactory() = default;
