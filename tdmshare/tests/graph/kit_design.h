// A kit design of one model, built block by block for the graph-building
// tests, with the kit's type inference over it.
#pragma once

#include <fsdk/block.h>
#include <fsdk/design.h>
#include <fsdk/globals.h>
#include <fsdk/primblocks_names.h>
#include <fsdk/typeinferpass.h>

#include <memory>
#include <string>

namespace folder {
namespace test {

class KitDesign {
public:
    explicit KitDesign(fsdk::Context* ctx)
        : mCtx(ctx), design(std::make_unique<fsdk::Design>(ctx)), model(fsdk::Model::create(*design, "core")) {}

    fsdk::Block* block(const std::string& name, const fsdk::StaticString& type) {
        fsdk::Block* b = fsdk::Block::create(*model, name);
        b->setParam(fsdk::A_BLOCK_TYPE.get(mCtx), type.get(mCtx));
        return b;
    }
    fsdk::Block* block(const std::string& name, const std::string& type) {
        fsdk::Block* b = fsdk::Block::create(*model, name);
        b->setParam(fsdk::A_BLOCK_TYPE.get(mCtx), fsdk::StringValue::get(type, mCtx));
        return b;
    }
    // The block's wire of that name, made when missing.
    fsdk::Wire& wire(fsdk::Block& b, const fsdk::PureValueRef& name) {
        fsdk::Wire* w = b.getWire(name);
        return w ? *w : *fsdk::Wire::create(b, name);
    }
    fsdk::Wire& out(fsdk::Block& b) { return wire(b, fsdk::PureValueRef(fsdk::A_PRIM_WIRE_OUT.get(mCtx))); }
    void connect(fsdk::Wire& w, fsdk::Block& to, const fsdk::PureValueRef& key) { to.setParam(key, w); }
    void connect(fsdk::Wire& w, fsdk::Block& to, int key) { connect(w, to, fsdk::NumberValue::get(key, mCtx)); }
    void set(fsdk::Block& b, const fsdk::StaticString& key, const fsdk::PureValueRef& v) {
        b.setParam(key.get(mCtx), v);
    }
    // A type pin on the wire that fixes its type.
    fsdk::Block* pin(fsdk::Wire& w, const fsdk::PureValueRef& type) {
        fsdk::Block* p = block("pin" + std::to_string(mPins++), fsdk::A_TYPE_PIN_BLOCK);
        set(*p, fsdk::A_TYPE_PIN_TYPE, type);
        connect(w, *p, 0);
        return p;
    }

    fsdk::Context* mCtx;
    std::unique_ptr<fsdk::Design> design;
    fsdk::Model* model;
    fsdk::GlobalTypePass types;

private:
    int mPins = 0;
};

}  // namespace test
}  // namespace folder
