// Global type inference. Each block type contributes a type handler
// (TypeInferHandler or TypeInferHandler2) registered in its BlockClass; the
// GlobalTypePass calls the handlers of every model instance until nothing
// changes, handing each call an access object through which the handler
// reads parameters and the types known so far and records what it derives.
//
// Recording rules: an empty type records nothing; a record never changes
// once set (a different type is refused with the warning
// "MODIFYING_PORT_TYPE" or "MODIFYING_WIRE_TYPE"); a type recorded on an
// input port or output wire becomes the known type of the wire concerned
// when it has none, and that is how types pass from block to block in
// either direction.
#pragma once

#include <boost/intrusive_ptr.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fsdk/block.h"
#include "fsdk/blockclass.h"
#include "fsdk/pass.h"

namespace fsdk {

// Names one instance of a model: the model-reference blocks from the root
// model down, outermost first. Empty for a root model.
using RefChain = std::vector<const Block*>;

namespace internal {
class BlockTypeInfo;
class GlobalTypeImpl;
}  // namespace internal

// ---------------------------------------------------------- name sources

// A counted source of names, shared by the NameEnumerator handles on it.
class NameEnumeratorSrc {
public:
    NameEnumeratorSrc() : mShares(0) {}
    NameEnumeratorSrc(const NameEnumeratorSrc&) = delete;
    NameEnumeratorSrc& operator=(const NameEnumeratorSrc&) = delete;

    // The next name; empty when exhausted.
    virtual PureValueRef nextName() = 0;
    virtual ~NameEnumeratorSrc() = default;

private:
    std::int32_t mShares;

    friend void intrusive_ptr_add_ref(NameEnumeratorSrc* source) { ++source->mShares; }
    friend void intrusive_ptr_release(NameEnumeratorSrc* source) {
        if (--source->mShares == 0) delete source;
    }
};

// A handle on a shared source: copies share the position, and the last
// handle deletes the source.
class NameEnumerator {
public:
    // Takes a share of the source.
    explicit NameEnumerator(NameEnumeratorSrc* source) : mSource(source) {}

    // Moves to the next name; false at the end.
    bool next();
    // The current name; empty before the first `next` and after the end.
    PureValueRef get() const { return mCurrent; }

private:
    boost::intrusive_ptr<NameEnumeratorSrc> mSource;
    PureValueRef mCurrent;
};

// ------------------------------------------------------- access objects

// The first-generation access object: lives for one inferTypes call.
class TypeInferAPI {
public:
    explicit TypeInferAPI(internal::BlockTypeInfo& info) : mInfo(info) {}

    const Block& getBlock() const;
    ValueRefBase<const Value> getParam(PureValueRef name) const;
    // The connected input under the key, or null.
    const Port* getPort(PureValueRef name) const;
    const Wire* getWire(const PureValueRef& name) const;

    // The type of an input or output of the current block, recorded on it
    // when it came through the wire.
    PureValueRef getConnectedType(const Port& port) const;
    PureValueRef getConnectedType(const Port* port) const;
    PureValueRef getConnectedType(const Wire& wire) const;
    PureValueRef getConnectedType(const Wire* wire) const;

    // Whether every input's wire has a known type, from the store's count:
    // nothing is read.
    bool inputsKnown() const;

    // Records under the port's key or the wire's name on the current block.
    void setType(const Port& port, PureValueRef type);
    void setType(const Port* port, PureValueRef type);
    void setType(const Wire& wire, PureValueRef type);
    void setType(const Wire* wire, PureValueRef type);

private:
    internal::BlockTypeInfo& mInfo;
};

// The second-generation access object; the type store's block record is
// its only implementation. Never deleted through this type.
class TypeInferAPI2 {
public:
    // Only the default mode is in use; a handler learns the phase from the
    // operation through which it is called.
    enum InferenceMode { InferenceModeDefault = 0 };

    TypeInferAPI2(const TypeInferAPI2&) = default;
    TypeInferAPI2& operator=(const TypeInferAPI2&) = default;

    virtual ValueRefBase<const Value> getParam(PureValueRef name) = 0;
    // A parameter of the model that holds the block.
    virtual ValueRefBase<const Value> getModelParam(PureValueRef name) = 0;
    virtual NameEnumerator getInputNames() = 0;
    virtual NameEnumerator getOutputNames() = 0;
    // Reads record what came through the wire.
    virtual PureValueRef getInputType(PureValueRef name) = 0;
    virtual PureValueRef getOutputType(PureValueRef name) = 0;
    virtual void setInputType(PureValueRef name, PureValueRef type) = 0;
    virtual void setOutputType(PureValueRef name, PureValueRef type) = 0;
    // The block whose types these are, for a handler's report to name it.
    // After the operations above, whose slots stay where they were.
    virtual const Block& getBlock() const = 0;

    InferenceMode getInferenceMode() const { return mMode; }

protected:
    explicit TypeInferAPI2(InferenceMode mode) : mMode(mode) {}
    ~TypeInferAPI2() = default;

private:
    InferenceMode mMode;
};

// ------------------------------------------------------------- handlers

// Called on every visit of a block of its class.
class TypeInferHandler : public BlockHandler {
public:
    virtual void inferTypes(TypeInferAPI& api) const;
};

// Called in three phases on each visit: inferStatic while nothing is
// recorded on the block, inferForward once every input's wire has a known
// type, inferBackward once every output wire has one. A phase whose
// condition holds is called again on later visits, so handlers must give the
// same result when repeated. Takes precedence over a TypeInferHandler of the
// same class.
class TypeInferHandler2 : public BlockHandler {
public:
    virtual void inferStatic(TypeInferAPI2& api) const;
    virtual void inferForward(TypeInferAPI2& api) const;
    virtual void inferBackward(TypeInferAPI2& api) const;
};

// ------------------------------------------------------------ the pass

// The store of inferred types. Running the pass computes nothing: the first
// query for a root model infers that model and every instance below it, and
// the types are kept until the design changes.
class GlobalTypePass : public Pass {
public:
    static const std::string sName;
    static Pass* create();

    GlobalTypePass();
    ~GlobalTypePass() override;

    std::string getName() const override { return sName; }
    using Pass::invalidate;
    // A solved model changed: the next query that is not made while frozen
    // infers its instances again and, where they send out other types, what
    // rests on those in the instances around them; the whole root when that
    // could give other types than inferring the root again from scratch.
    void invalidate(Model& model) override;

    // The type of the port or wire in the instance the chain names; empty
    // when none is known (or for a null pointer). Nothing is recorded.
    PureValueRef getType(const Port& port, const RefChain& refChain);
    PureValueRef getType(const Port* port, const RefChain& refChain);
    PureValueRef getType(const Wire& wire, const RefChain& refChain);
    PureValueRef getType(const Wire* wire, const RefChain& refChain);

    // While frozen, design changes keep the stored types; after thaw the
    // next query brings the changed ones up to date.
    void freeze();
    void thaw();

private:
    std::unique_ptr<internal::GlobalTypeImpl> mImpl;
};

}  // namespace fsdk
