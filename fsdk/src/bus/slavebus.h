// The memory-mapped slave bus of one model as the bus passes build it: a bus
// input block that fans the request signals in from the model's input
// boundary, and a read-back that merges the read data of the bus blocks
// through a priority selector ("bus_selector", default "bus_zero") into a
// bus output block that drives the model's output boundary. The block
// visited first gets selector index 0 and wins when several answer at once.
#pragma once

#include "fsdk/design.h"

namespace fsdk {
namespace internal {

class SlaveBus {
public:
    // The bus of the interface named `interfaceName` (empty when the model
    // has none) in the model.
    SlaveBus(Model& model, const ValueRefBase<StringValue>& interfaceName);

    const ValueRefBase<StringValue>& interfaceName() const { return mInterfaceName; }
    // The key of a bus signal (an A_CORRIDOR_MM_ identifier) on the interface.
    PureValueRef key(const StaticString& role) const;

    // The model's input or output boundary block, made ("input", "output")
    // when the model has none.
    Block& inputBoundary();
    Block& outputBoundary();

    // The bus input block, named after the interface with "In", with the
    // model's "busATBSEnabled" and the address signal.
    Block& createBusIn();
    Block* busIn() const { return mBusIn; }
    // Carries one more request signal from the input boundary through the
    // bus input block.
    void addRequest(const StaticString& role);
    // The bus input block's wire of that signal.
    Wire& request(const StaticString& role) const;
    // Takes a request signal out again, with every input it fed.
    void removeRequest(const StaticString& role);

    // The bus output block (interface name with "Out") driving the output
    // boundary's read data and read-data-valid, fed by the selector.
    void createReadBack();
    Block* busOut() const { return mBusOut; }
    // One more bus block answering reads, on the next selector index.
    void addReadBack(Wire& data, Wire& valid);
    int readBackCount() const { return mReadBacks; }
    // With a single answering block the bus output block reads it directly
    // and the selector goes; "bus_zero" stays.
    void collapseSingleReadBack();
    // Without answering blocks: the selector and the bus output block go.
    void removeReadBack();

private:
    Block& createBlock(const PureValueRef& name, const StaticString& blockType);

    Model& mModel;
    Context* mCtx;
    ValueRefBase<StringValue> mInterfaceName;
    std::string mPrefix;
    Block* mInput;
    Block* mOutput;
    Block* mBusIn = nullptr;
    Block* mBusOut = nullptr;
    Block* mSelector = nullptr;
    int mReadBacks = 0;
};

}  // namespace internal
}  // namespace fsdk
