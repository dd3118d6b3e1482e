// Model replacement.
#include <tdmshare/generate/model_replacer.h>

#include <fsdk/block.h>
#include <fsdk/corevalues.h>
#include <fsdk/design.h>
#include <fsdk/utils.h>
#include <fsdk/wire.h>

#include <map>
#include <memory>
#include <vector>

namespace folder {

void ModelReplacer::replaceModel(fsdk::Model& target, const fsdk::Model& source) const {
    // Collected first: deleting a block takes it, and its wires, out of the
    // model being walked.
    std::vector<fsdk::Block*> old;
    for (fsdk::Block& block : target) old.push_back(&block);
    for (fsdk::Block* block : old) std::unique_ptr<fsdk::Block> removed(block);

    std::map<const fsdk::Block*, fsdk::Block*> blocks;
    std::map<const fsdk::Wire*, fsdk::Wire*> wires;
    for (const fsdk::Block& block : source) {
        fsdk::Block* copy = fsdk::Block::create(target, block.getName());
        fsdk::FsdkUtils::copyParams(*copy, block);
        blocks[&block] = copy;
        for (const fsdk::Wire& wire : block) {
            fsdk::Wire* wireCopy = fsdk::Wire::create(*copy, wire.getName());
            fsdk::FsdkUtils::copyParams(*wireCopy, wire);
            wires[&wire] = wireCopy;
        }
    }
    // The copied parameters still name the machine's wires: each port is
    // pointed at the copy of its wire.
    for (const fsdk::Block& block : source)
        for (const fsdk::Port& port : block.ports())
            blocks.at(&block)->setParam(port.getName(), *wires.at(&port.getWire()));
}

}  // namespace folder
