#include "fsdk/elideterminalpass.h"

#include "core/blockkinds.h"
#include "fsdk/globals.h"
#include "passsupport.h"

namespace fsdk {

using internal::isOfKind;

const std::string ElideTerminalPass::sName("ElideTerminalPass");

Pass* ElideTerminalPass::create() { return new ElideTerminalPass; }

void ElideTerminalPass::apply(ModelPassContext& context) {
    Model& model = context.getModel();
    const PureValueRef input = NumberValue::get(0, model.getContext());
    for (Block* block : internal::blockSnapshot(model)) {
        if (!isOfKind(*block, A_TERMINAL_BLOCK)) continue;
        if (Port* port = block->getPort(input))
            for (Wire& wire : *block) wire.replace(port->getWire());
        delete block;
    }
}

}  // namespace fsdk
