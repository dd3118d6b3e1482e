#include "fsdk/extmemblocks.h"

#include "bus/bussupport.h"
#include "fsdk/busblocks_names.h"
#include "fsdk/context.h"
#include "fsdk/types.h"

namespace fsdk {
namespace internal {

namespace {

// `set` the key to the unsigned type of the parameter's width; optional
// signals only when that width is above 0.
template <class Set>
void typeFromWidth(TypeInferAPI2& api, const StaticString& widthKey, bool optional, Set set) {
    int width = 0;
    if (numberOf(api.getParam(widthKey), width) && (!optional || width > 0)) set(unsignedType(width));
}

}  // namespace

void ExtMemReadTypeHandler::inferStatic(TypeInferAPI2& api) const {
    const PureValueRef bit = unsignedType(1);
    api.setInputType(A_EXTMEM_PORT_READ, bit);
    api.setOutputType(A_EXTMEM_WIRE_VALID, bit);
    api.setOutputType(A_EXTMEM_WIRE_READY, bit);
    typeFromWidth(api, A_EXTMEM_ADDR_WIDTH, false,
                  [&](const PureValueRef& t) { api.setInputType(A_EXTMEM_PORT_ADDRESS, t); });
    typeFromWidth(api, A_EXTMEM_DATA_WIDTH, false,
                  [&](const PureValueRef& t) { api.setOutputType(A_EXTMEM_WIRE_DATA, t); });
    typeFromWidth(api, A_EXTMEM_BURSTCOUNT_WIDTH, true,
                  [&](const PureValueRef& t) { api.setInputType(A_EXTMEM_PORT_BURSTCOUNT, t); });
    CorridorMMTypeHandlerBase::inferStatic(api);
}

void ExtMemWriteTypeHandler::inferStatic(TypeInferAPI2& api) const {
    const PureValueRef bit = unsignedType(1);
    api.setInputType(A_EXTMEM_PORT_WRITE, bit);
    api.setOutputType(A_EXTMEM_WIRE_READY, bit);
    typeFromWidth(api, A_EXTMEM_ADDR_WIDTH, false,
                  [&](const PureValueRef& t) { api.setInputType(A_EXTMEM_PORT_ADDRESS, t); });
    typeFromWidth(api, A_EXTMEM_DATA_WIDTH, false,
                  [&](const PureValueRef& t) { api.setInputType(A_EXTMEM_PORT_DATA, t); });
    typeFromWidth(api, A_EXTMEM_BYTEENABLE_WIDTH, true,
                  [&](const PureValueRef& t) { api.setInputType(A_EXTMEM_PORT_BYTEENABLE, t); });
    typeFromWidth(api, A_EXTMEM_BURSTCOUNT_WIDTH, true,
                  [&](const PureValueRef& t) { api.setInputType(A_EXTMEM_PORT_BURSTCOUNT, t); });
    CorridorMMTypeHandlerBase::inferStatic(api);
}

bool ExtMemDeadBlockHandler::isImmortal(const Block&, bool) const { return true; }

bool ExtMemDeadBlockHandler::isImmortal(const Block&) const { return true; }

}  // namespace internal

void registerExtMemBlocks(Context* ctx) {
    ContextMgr current(ctx);
    BlockClass* read = ctx->getBlockClass(A_EXTMEM_READ_BLOCK.get(ctx));
    read->registerHandler<TypeInferHandler2>(new internal::ExtMemReadTypeHandler);
    read->registerHandler<DeadBlockHandler>(new internal::ExtMemDeadBlockHandler);
    BlockClass* write = ctx->getBlockClass(A_EXTMEM_WRITE_BLOCK.get(ctx));
    write->registerHandler<TypeInferHandler2>(new internal::ExtMemWriteTypeHandler);
    write->registerHandler<DeadBlockHandler>(new internal::ExtMemDeadBlockHandler);
}

}  // namespace fsdk
