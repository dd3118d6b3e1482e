// The factories of the lab model library, in the order it registers them.
#pragma once

#include <blockdossier/Model.h>

class BusProbeFactory : public ModelFactory {
public:
    Model* create(ParamMap& parameters, BlockDossier* dossier) override;
};

class HardwareInTheLoopFactory : public ModelFactory {
public:
    Model* create(ParamMap& parameters, BlockDossier* dossier) override;
};

class VCDSinkFactory : public ModelFactory {
public:
    Model* create(ParamMap& parameters, BlockDossier* dossier) override;
};
