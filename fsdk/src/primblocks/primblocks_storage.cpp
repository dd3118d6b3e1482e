// Type handlers of the select and demultiplexer kinds and of the storage
// kinds whose results take their types from settings and contents: the
// look-up table and the dual-port memory.
#include "fsdk/primblocks_names.h"
#include "primblocks_support.h"
#include "primblocks_typing.h"

namespace fsdk {
namespace internal {

using namespace prim;

// ------------------------------------------------- select, demultiplexer

void SelectTypeHandler::inferForward(TypeInferAPI2& api) const {
    const bool relaxed = isTrue(api.getParam(A_PRIM_RELAX_BOOLS));
    NumTypeSpec result = specOf(api.getInputType(A_SELECT_PORT_DEFAULT_DATA));
    NameEnumerator inputs = api.getInputNames();
    while (inputs.next()) {
        const TupleValue* key = dynamic_cast<const TupleValue*>(inputs.get().get_ptr());
        if (!key || key->size() != 2) continue;
        const ValueRefBase<Value> tag = key->at(0);
        if (tag == A_SELECT_PORTKEY_CTRL) {
            NumTypeSpec control = specOf(api.getInputType(inputs.get()));
            control.requireBool(relaxed);
            // A control contributes its vector shape alone; its boolean element type must not
            // affect the number format of the data.
            result.mergeVectors(control);
        } else if (tag == A_SELECT_PORTKEY_DATA) {
            // Data inputs can widen the result beyond the default's type, so the order of the
            // inputs is left to the enumerator.
            result.applyOp(specOf(api.getInputType(inputs.get())), NumTypeSpec::Widest);
        }
    }
    reportUnconnected(api, A_PRIM_WIRE_OUT, {A_SELECT_PORT_DEFAULT_DATA});
    api.setOutputType(A_PRIM_WIRE_OUT, valueOf(result));
    // Derived from the finished result, so it has to come after the loop that merges in the
    // controls and data.
    api.setOutputType(A_SELECT_WIRE_VALID, valueOf(flagOf(result)));
}

void DemuxTypeHandler::inferForward(TypeInferAPI2& api) const {
    NumTypeSpec element = specOf(api.getInputType(A_DEMUX_PORT_DATA));
    element.stripVectors();
    NameEnumerator outputs = api.getOutputNames();
    while (outputs.next()) {
        // Tested inside the loop so that the report can name an output. The first output is
        // reported and the handler stops; with no outputs there is no report.
        if (!element.valid()) {
            reportUnconnected(api, outputs.get(), {A_DEMUX_PORT_DATA});
            return;
        }
        api.setOutputType(outputs.get(), valueOf(element));
    }
}

// ------------------------------------------------------------ contents

namespace {

// The type that holds every entry of a table (firstOnly false), or the
// shape of its first entry (true); invalid without a tuple of entries.
NumTypeSpec contentsType(const ValueRefBase<const Value>& contents, bool firstOnly) {
    NumTypeSpec spec;
    // Contents that are absent or not a tuple leave the spec invalid, which callers use as their
    // test for missing contents.
    if (dynamic_cast<const TupleValue*>(contents.get_ptr())) spec.fromFixedValue(contents, firstOnly);
    return spec;
}

}  // namespace

void LUTTypeHandler::inferTypes(TypeInferAPI& api) const {
    const ValueRefBase<const Value> contents = api.getParam(A_LUT_DATA);
    NumTypeSpec address = specOf(api.getConnectedType(api.getPort(A_LUT_PORT_ADDR)));
    address.requireReal();
    address.requireFixed();
    const PureValueRef flag = valueOf(boolType());
    api.setType(api.getPort(A_LUT_PORT_HIT_EN), flag);

    NumTypeSpec result = specOf(api.getParam(A_LUT_TYPE));
    // A valid type setting fixes the number format and the first entry adds only its shape.
    // Otherwise all entries are scanned, since a later one may need more range than the first.
    if (result.valid())
        result.mergeDecors(contentsType(contents, true));
    else
        result = contentsType(contents, false);
    // A vector of addresses reads one entry per lane, so the result takes on the address's vector
    // shape.
    if (address.valid()) result.mergeVectors(address);
    // Checked even when the type setting is valid: a table without entries is reported although
    // its result type is known.
    if (!contentsType(contents, true).valid())
        reportUntyped(api, A_PRIM_WIRE_OUT, invalidParameter(A_LUT_DATA, contents));
    api.setType(api.getWire(A_PRIM_WIRE_OUT), valueOf(result));
    api.setType(api.getWire(A_LUT_WIRE_EN_HIT), flag);
    api.setType(api.getWire(A_LUT_WIRE_PURE_HIT), flag);
}

// Works from the settings alone, without looking at any input; the shapes that write data and
// addresses add come in with inferForward.
void DualMemTypeHandler::inferStatic(TypeInferAPI2& api) const {
    const NumTypeSpec side1 = specOf(api.getParam(A_DUAL_MEM_TYPE_DATA1));
    const NumTypeSpec side2 = specOf(api.getParam(A_DUAL_MEM_TYPE_DATA2));
    api.setOutputType(A_DUAL_MEM_WIRE_DATA1, valueOf(side1));
    api.setOutputType(A_DUAL_MEM_WIRE_DATA2, valueOf(side2.valid() ? side2 : side1));
}

namespace {

// A type setting gives the element type; the write data give the shape.
NumTypeSpec elementOfSetting(NumTypeSpec setting, const NumTypeSpec& data) {
    if (!setting.valid()) return setting;
    setting.stripVectors();
    // The setting's own vector and complex parts are cleared first, so that the shape comes from
    // the write data and is not mixed with what the setting carried. Without valid data the result
    // stays a real scalar.
    setting.setComplex(false);
    if (data.valid()) setting.mergeDecors(data);
    return setting;
}

// Inputs that failed their checks take no part in the shaping.
void shapeBy(NumTypeSpec& result, const NumTypeSpec& input) {
    if (input.valid()) result.mergeDecors(input);
}

}  // namespace

void DualMemTypeHandler::inferForward(TypeInferAPI2& api) const {
    const bool relaxed = isTrue(api.getParam(A_PRIM_RELAX_BOOLS));
    const auto input = [&api](const StaticString& key) { return specOf(api.getInputType(key)); };
    NumTypeSpec enable1 = input(A_DUAL_MEM_PORT_WRITE1_EN), enable2 = input(A_DUAL_MEM_PORT_WRITE2_EN);
    enable1.requireBool(relaxed);
    enable2.requireBool(relaxed);
    NumTypeSpec address1 = input(A_DUAL_MEM_PORT_ADDR1), address2 = input(A_DUAL_MEM_PORT_ADDR2);
    for (NumTypeSpec* address : {&address1, &address2}) {
        address->requireReal();
        // These checks and the boolean ones come before the shaping, because shapeBy skips an
        // input by its validity.
        address->requireFixed();
    }
    const NumTypeSpec data1 = input(A_DUAL_MEM_PORT_DATA1), data2 = input(A_DUAL_MEM_PORT_DATA2);
    const NumTypeSpec contents = contentsType(api.getParam(A_DUAL_MEM_DATA), true);

    const NumTypeSpec setting1 = elementOfSetting(specOf(api.getParam(A_DUAL_MEM_TYPE_DATA1)), data1);
    const NumTypeSpec setting2 = elementOfSetting(specOf(api.getParam(A_DUAL_MEM_TYPE_DATA2)), data2);
    NumTypeSpec read1 = setting1.valid() ? setting1 : data1;
    // The fallback is side 1's setting after data1 has shaped it. If that setting is a 16-bit
    // scalar and data1 a vector of 4, read port 2 starts as a 16-bit vector of 4.
    NumTypeSpec read2 = setting2.valid() ? setting2 : setting1;

    // Every valid input shapes read port 1; the side-2 inputs shape port 2.
    shapeBy(read1, enable1);
    shapeBy(read1, address1);
    // Address 2 shapes both ports, while address 1 shapes port 1 only. The same split holds for
    // the write enables and the write data.
    shapeBy(read1, address2);
    shapeBy(read2, address2);
    shapeBy(read1, contents);
    shapeBy(read1, enable2);
    shapeBy(read2, enable2);
    shapeBy(read1, data2);
    shapeBy(read2, data2);

    // With a valid setting the result type does not depend on data1 being connected, so the report
    // is made only without one.
    if (!setting1.valid()) reportUnconnected(api, A_DUAL_MEM_WIRE_DATA1, {A_DUAL_MEM_PORT_DATA1});
    if (read1.valid()) {
        api.setOutputType(A_DUAL_MEM_WIRE_DATA1, valueOf(read1));
        if (!read2.valid()) api.setOutputType(A_DUAL_MEM_WIRE_DATA2, valueOf(read1));
    }
    api.setOutputType(A_DUAL_MEM_WIRE_DATA2, valueOf(read2));
}

}  // namespace internal
}  // namespace fsdk
