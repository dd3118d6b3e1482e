// A stand-in for the type store's access object, for calling a type handler
// directly: parameters and feeding types set by the test, records kept
// write-once as the store keeps them, and conflicting records counted.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fsdk/assertion.h"
#include "fsdk/typeinferpass.h"

namespace fsdk {
namespace test {

class TypingAPI final : public TypeInferAPI2 {
public:
    TypingAPI() : TypeInferAPI2(InferenceModeDefault) {}

    using Map = std::map<PureValueRef, PureValueRef, DeepValueCmp>;

    // What the test sets: block and model parameters, the types known on
    // the wires feeding the inputs, and the block's output wire names.
    Map params;
    Map modelParams;
    Map feeding;
    std::vector<PureValueRef> outputNames;
    // The block a handler's report names; set by a test that expects one.
    const Block* block = nullptr;

    // What the handler recorded.
    Map inputs;
    Map outputs;
    int conflicts = 0;

    ValueRefBase<const Value> getParam(PureValueRef name) override { return find(params, name); }
    ValueRefBase<const Value> getModelParam(PureValueRef name) override { return find(modelParams, name); }
    NameEnumerator getInputNames() override {
        std::vector<PureValueRef> names;
        for (const auto& entry : feeding) names.push_back(entry.first);
        return NameEnumerator(new ListSource(names));
    }
    NameEnumerator getOutputNames() override { return NameEnumerator(new ListSource(outputNames)); }
    PureValueRef getInputType(PureValueRef name) override {
        const PureValueRef own = find(inputs, name);
        if (own.valid()) return own;
        const PureValueRef known = find(feeding, name);
        record(inputs, name, known);
        return known;
    }
    PureValueRef getOutputType(PureValueRef name) override { return find(outputs, name); }
    void setInputType(PureValueRef name, PureValueRef type) override { record(inputs, name, type); }
    void setOutputType(PureValueRef name, PureValueRef type) override { record(outputs, name, type); }
    const Block& getBlock() const override {
        FSDK_ASSERT(block);
        return *block;
    }

    // Text forms of a record, "-" when none.
    std::string input(const PureValueRef& name) const { return text(find(inputs, name)); }
    std::string output(const PureValueRef& name) const { return text(find(outputs, name)); }

private:
    class ListSource : public NameEnumeratorSrc {
    public:
        explicit ListSource(std::vector<PureValueRef> names) : mNames(std::move(names)) {}
        PureValueRef nextName() override { return mPos < mNames.size() ? mNames[mPos++] : PureValueRef(); }

    private:
        std::vector<PureValueRef> mNames;
        std::size_t mPos = 0;
    };

    static PureValueRef find(const Map& map, const PureValueRef& name) {
        const auto it = map.find(name);
        return it == map.end() ? PureValueRef() : it->second;
    }
    void record(Map& map, const PureValueRef& name, const PureValueRef& type) {
        if (!type.valid()) return;
        auto it = map.find(name);
        if (it == map.end())
            map.emplace(name, type);
        else if (it->second != type)
            ++conflicts;
    }
    static std::string text(const PureValueRef& value) { return value.valid() ? value->toString() : "-"; }
};

}  // namespace test
}  // namespace fsdk
