// Whether a unit may be built on the device's hard single-precision
// floating-point cells: an IEEE (8, 23) operand, a device with
// single-precision multiply-adders (Device::SupportsSPMultAdd) and the model
// options' hard floating point. Generators with such a datapath add their
// own conditions.
#pragma once

#include <unitcore/device.h>
#include <unitcore/generator.h>
#include <unitcore/model.h>
#include <unitcore/modeloptions.h>

namespace opmath {

inline bool hardFloatingPointCells(CMathFunc* unit) {
    const CFuncUnit::Port& portX = unit->getInPort(0);
    const Device* device = unit->GetDevice();
    const CModelOptions* options = unit->getModel()->getOptions();
    return portX.isIEEE() && portX.getWE() == 8 && portX.getWF() == 23 && device && device->SupportsSPMultAdd() &&
           options && options->hardFP;
}

}  // namespace opmath
