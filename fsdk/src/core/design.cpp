/*
 * Keeps designs, models and blocks in one tree of nodes and carries notices from it to the
 * listeners. A Model enters its Design's children while being constructed and leaves them while
 * being destroyed; registerBlock() and unregisterBlock() do the same for blocks. A notice about a
 * model or block goes through Model to Design, which passes it to the listeners in the order they
 * were added. Listeners are held as plain pointers, so one must be removed before it is destroyed.
 */
#include "fsdk/design.h"

#include <algorithm>

#include "fsdk/globals.h"

namespace fsdk {

namespace {

const StaticString sRootName("root");

// The first block of the model, in name order, whose type is `type`.
template <class M>
auto findBlockOfType(M& model, const StaticString& type) -> decltype(&*model.begin()) {
    // The return type follows begin(), so a const model yields a const block and both versions of
    // the getters share this search. No match gives null.
    Context* ctx = model.getContext();
    const PureValueRef typeKey = A_BLOCK_TYPE.get(ctx);
    const ValueRefBase<StringValue> wanted = type.get(ctx);
    for (auto& block : model)
        if (block.getParam(typeKey) == wanted) return &block;
    return nullptr;
}

}  // namespace

// Empty defaults let a listener override just the notices it wants.
void DesignListener::notifyUnprocessed(Block*) {}
void DesignListener::notifyUnprocessed(Model*) {}
void DesignListener::notifyUnprocessed(Design*) {}

// ----------------------------------------------------------------- Design

Design::Design(Context* ctx) : Node(sRootName.get(ctx), nullptr), mContext(ctx) {}

Design::~Design() { cleanup(); }

// The cast relies on registerModel() being the way children enter a design. A null from getChild()
// stays null.
Model* Design::getModel(const PureValueRef& name) { return static_cast<Model*>(getChild(name)); }

const Model* Design::getModel(const PureValueRef& name) const { return static_cast<const Model*>(getChild(name)); }

void Design::addDesignListener(DesignListener* listener) { mListeners.push_back(listener); }

void Design::removeDesignListener(DesignListener* listener) {
    const std::size_t oldSize = mListeners.size();
    // Only the first match goes, so a listener added twice needs two removals. The size taken
    // above exposes a listener that was not in the list.
    auto it = std::find(mListeners.begin(), mListeners.end(), listener);
    if (it != mListeners.end()) mListeners.erase(it);
    // A failed check reports its condition as written here.
    // clang-format off
    FSDK_ASSERT(mListeners.size() == oldSize-1);
    // clang-format on
}

void Design::registerModel(Model* model) { addChild(model); }

void Design::unregisterModel(Model* model) { removeChild(model); }

// By index: a listener may register or unregister listeners while told.
void Design::notifyUnprocessed() {
    for (std::size_t i = 0; i < mListeners.size(); ++i) mListeners[i]->notifyUnprocessed(this);
}

void Design::notifyUnprocessed(Model* model) {
    for (std::size_t i = 0; i < mListeners.size(); ++i) mListeners[i]->notifyUnprocessed(model);
}

void Design::notifyUnprocessed(Block* block) {
    for (std::size_t i = 0; i < mListeners.size(); ++i) mListeners[i]->notifyUnprocessed(block);
}

// ------------------------------------------------------------------ Model

Model::Model(const PureValueRef& name, Design* design) : Node(name, design) { design->registerModel(this); }

// The constructor registers the model, so it is already in the design's tree when the pointer is
// returned.
Model* Model::create(Design& design, const PureValueRef& name) { return new Model(name, &design); }

Model* Model::create(Design& design, const std::string& name) {
    return create(design, PureValueRef(StringValue::get(name, design.getContext())));
}

Model::~Model() {
    cleanup();
    // This calls into the design, which must therefore still exist when a model is destroyed.
    getDesign().unregisterModel(this);
}

Block* Model::getBlock(const PureValueRef& name) { return static_cast<Block*>(getChild(name)); }

const Block* Model::getBlock(const PureValueRef& name) const { return static_cast<const Block*>(getChild(name)); }

Block* Model::getInputBlock() { return findBlockOfType(*this, A_INPUT_BLOCK); }
const Block* Model::getInputBlock() const { return findBlockOfType(*this, A_INPUT_BLOCK); }
Block* Model::getOutputBlock() { return findBlockOfType(*this, A_OUTPUT_BLOCK); }
const Block* Model::getOutputBlock() const { return findBlockOfType(*this, A_OUTPUT_BLOCK); }

void Model::registerBlock(Block* block) { addChild(block); }

void Model::unregisterBlock(Block* block) { removeChild(block); }

void Model::notifyUnprocessed() { getDesign().notifyUnprocessed(this); }

void Model::notifyUnprocessed(Block* block) { getDesign().notifyUnprocessed(block); }

}  // namespace fsdk
