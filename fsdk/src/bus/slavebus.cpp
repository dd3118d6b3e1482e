#include "bus/slavebus.h"

#include "bus/bussupport.h"
#include "fsdk/busblocks_names.h"
#include "fsdk/globals.h"
#include "fsdk/primblocks_names.h"

namespace fsdk {
namespace internal {

namespace {

PureValueRef selectorKey(const StaticString& tag, int index, Context* ctx) {
    return PureTupleValue::get(tag.get(ctx), NumberValue::get(index, ctx), ctx);
}

}  // namespace

SlaveBus::SlaveBus(Model& model, const ValueRefBase<StringValue>& interfaceName)
    : mModel(model),
      mCtx(model.getContext()),
      mInterfaceName(interfaceName),
      mPrefix(interfaceName.valid() ? interfaceName->getString() : std::string()),
      mInput(model.getInputBlock()),
      mOutput(model.getOutputBlock()) {}

PureValueRef SlaveBus::key(const StaticString& role) const { return busKey(role, mInterfaceName); }

Block& SlaveBus::createBlock(const PureValueRef& name, const StaticString& blockType) {
    Block* block = Block::create(mModel, name);
    block->setParam(A_BLOCK_TYPE.get(mCtx), blockType.get(mCtx));
    return *block;
}

Block& SlaveBus::inputBoundary() {
    if (!mInput) mInput = &createBlock(StringValue::get("input", mCtx), A_INPUT_BLOCK);
    return *mInput;
}

Block& SlaveBus::outputBoundary() {
    if (!mOutput) mOutput = &createBlock(StringValue::get("output", mCtx), A_OUTPUT_BLOCK);
    return *mOutput;
}

Block& SlaveBus::createBusIn() {
    inputBoundary();
    mBusIn = &createBlock(StringValue::get(mPrefix + "In", mCtx), A_BUS_IN_BLOCK);
    mBusIn->setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(mCtx), mInterfaceName);
    (*mBusIn)[A_BUS_ATBS_ENABLED.get(mCtx)] = mModel[A_BUS_ATBS_ENABLED.get(mCtx)];
    addRequest(A_CORRIDOR_MM_ADDRESS);
    return *mBusIn;
}

void SlaveBus::addRequest(const StaticString& role) {
    const PureValueRef signal = key(role);
    mBusIn->setParam(signal, *Wire::create(inputBoundary(), signal));
    Wire::create(*mBusIn, signal);
}

Wire& SlaveBus::request(const StaticString& role) const { return *mBusIn->getWire(key(role)); }

void SlaveBus::removeRequest(const StaticString& role) {
    const PureValueRef signal = key(role);
    mBusIn->setParam(signal, ValueRefBase<Value>());
    delete mBusIn->getWire(signal);
    delete inputBoundary().getWire(signal);
}

void SlaveBus::createReadBack() {
    const PureValueRef readData = key(A_CORRIDOR_MM_READDATA);
    const PureValueRef readDataValid = key(A_CORRIDOR_MM_READDATAVALID);
    Block& output = outputBoundary();
    mBusOut = &createBlock(StringValue::get(mPrefix + "Out", mCtx), A_BUS_OUT_BLOCK);
    mBusOut->setParam(A_CORRIDOR_MM_SLAVE_INTERFACE_NAME.get(mCtx), mInterfaceName);
    output.setParam(readData, *Wire::create(*mBusOut, readData));
    output.setParam(readDataValid, *Wire::create(*mBusOut, readDataValid));

    mSelector = &createBlock(StringValue::get("bus_selector", mCtx), A_SELECT_BLOCK);
    Block& zero = createBlock(StringValue::get("bus_zero", mCtx), A_CONST_BLOCK);
    zero.setParam(A_CONST_VALUE.get(mCtx), NumberValue::get(0, mCtx));
    mSelector->setParam(A_SELECT_PORT_DEFAULT_DATA.get(mCtx), *Wire::create(zero, A_PRIM_WIRE_OUT.get(mCtx)));
    mBusOut->setParam(readData, *Wire::create(*mSelector, A_PRIM_WIRE_OUT.get(mCtx)));
    mBusOut->setParam(readDataValid, *Wire::create(*mSelector, A_SELECT_WIRE_VALID.get(mCtx)));
}

void SlaveBus::addReadBack(Wire& data, Wire& valid) {
    const int index = mReadBacks++;
    mSelector->setParam(selectorKey(A_SELECT_PORTKEY_DATA, index, mCtx), data);
    mSelector->setParam(selectorKey(A_SELECT_PORTKEY_CTRL, index, mCtx), valid);
}

void SlaveBus::collapseSingleReadBack() {
    Port* data = mSelector->getPort(selectorKey(A_SELECT_PORTKEY_DATA, 0, mCtx));
    Port* valid = mSelector->getPort(selectorKey(A_SELECT_PORTKEY_CTRL, 0, mCtx));
    if (!data || !valid) return;
    mBusOut->setParam(key(A_CORRIDOR_MM_READDATA), data->getWire());
    mBusOut->setParam(key(A_CORRIDOR_MM_READDATAVALID), valid->getWire());
    delete mSelector;
    mSelector = nullptr;
}

void SlaveBus::removeReadBack() {
    delete mSelector;
    delete mBusOut;
    mSelector = nullptr;
    mBusOut = nullptr;
}

}  // namespace internal
}  // namespace fsdk
