// The root of a design graph and its models. A design is bound to a Context
// and owns its models; a model is one flat network of blocks and wires.
// The model hierarchy is expressed by "modelBlock" blocks whose "modelNode"
// refers to another model of the same design.
#pragma once

#include <vector>

#include "fsdk/block.h"
#include "fsdk/context.h"
#include "fsdk/node.h"

namespace fsdk {

class Design;
class Model;

// Told, through the design, when a node that a pass marked as processed
// changes. Registered listeners are not owned and must unregister before
// they go away.
class DesignListener {
public:
    virtual void notifyUnprocessed(Block* block);
    virtual void notifyUnprocessed(Model* model);
    virtual void notifyUnprocessed(Design* design);

protected:
    ~DesignListener() = default;
};

class Design : public Node {
public:
    using iterator = child_iterator<Model>;
    using const_iterator = child_iterator<const Model>;

    // Named "root"; the caller owns the design.
    explicit Design(Context* ctx = ContextMgr::get());
    ~Design() override;

    Context* getContext() const override { return mContext; }
    // A design keeps its name.
    void setName(const PureValueRef&) override {}

    // Models in name order.
    iterator begin() { return iterator(Node::begin().base()); }
    iterator end() { return iterator(Node::end().base()); }
    const_iterator begin() const { return const_iterator(Node::begin().base()); }
    const_iterator end() const { return const_iterator(Node::end().base()); }
    Model* getModel(const PureValueRef& name);
    const Model* getModel(const PureValueRef& name) const;

    // Listeners are called in registration order; one added twice is called
    // twice. Removing takes out its first registration.
    void addDesignListener(DesignListener* listener);
    void removeDesignListener(DesignListener* listener);

protected:
    void notifyUnprocessed() override;

private:
    void registerModel(Model* model);
    void unregisterModel(Model* model);
    void notifyUnprocessed(Model* model);
    void notifyUnprocessed(Block* block);

    Context* mContext;
    std::vector<DesignListener*> mListeners;

    friend class Model;
};

class Model : public Node {
public:
    using iterator = child_iterator<Block>;
    using const_iterator = child_iterator<const Block>;

    // A model under the design; a clashing name becomes a duplicate-name
    // tuple. The string form interns the name as a string value.
    static Model* create(Design& design, const PureValueRef& name);
    static Model* create(Design& design, const std::string& name);
    ~Model() override;

    Design& getDesign() { return static_cast<Design&>(*getParent()); }
    const Design& getDesign() const { return static_cast<const Design&>(*getParent()); }
    Context* getContext() const override { return getDesign().getContext(); }
    void setName(const PureValueRef& name) override { rename(name); }

    // Blocks in name order.
    iterator begin() { return iterator(Node::begin().base()); }
    iterator end() { return iterator(Node::end().base()); }
    const_iterator begin() const { return const_iterator(Node::begin().base()); }
    const_iterator end() const { return const_iterator(Node::end().base()); }
    Block* getBlock(const PureValueRef& name);
    const Block* getBlock(const PureValueRef& name) const;

    // The first block, in name order, of type "inputBlock" ("outputBlock");
    // null when there is none.
    Block* getInputBlock();
    const Block* getInputBlock() const;
    Block* getOutputBlock();
    const Block* getOutputBlock() const;

protected:
    void notifyUnprocessed() override;

private:
    Model(const PureValueRef& name, Design* design);

    void registerBlock(Block* block);
    void unregisterBlock(Block* block);
    void notifyUnprocessed(Block* block);

    friend class Block;
};

}  // namespace fsdk
