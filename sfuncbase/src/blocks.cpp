// Block kinds with more than their fields.
#include "sfuncbase/blocks.h"

#include "check.h"
#include "sfuncbase/control.h"

TDeviceBlock::TDeviceBlock(std::string name, CControl* control, std::string path, Device* device,
                           TSubSystemBlock* parent)
    : TBlock(DEVICE, std::move(name), control, std::move(path), parent), mDevice(device) {
    SFB_CHECK(control);
    // The options are copied from the control's own, so setting the device below changes this
    // block's copy and not the options the control holds.
    mOptions = std::make_unique<CModelOptions>(*control->getOwnModelOptions());
    mOptions->setDevice(device);
}
