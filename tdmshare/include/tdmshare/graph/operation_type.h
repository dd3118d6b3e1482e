// The kind of work one operation of the folder's data-flow graph does: the
// kit's block type, the block's parameters (everything but its input
// connections), the latency in clock cycles and the names and numeric types
// of its ports. Operations of equal types may share one functional unit, so
// equality and order decide which operations run on one unit and the order
// in which every later stage lists types, units and requirements.
//
// A type is a small handle: copies share one immutable record, which goes
// with its last handle. Its order is the kit's deep value order of a key
// built from every field, port by port, so equal types never order apart,
// different types never merge in a map, and sets of types iterate alike in
// every run. Queries on the empty (default) handle are failed checks.
#pragma once

#include <fsdk/value.h>

#include <map>
#include <vector>

namespace folder {

namespace internal {
struct OperationTypeInternal;
}

class OperationType {
public:
    // The kit's own map order (by value identity); the type keeps its
    // parameters in the deep value order instead.
    using ParamMap = std::map<fsdk::PureValueRef, fsdk::PureValueRef>;
    using ValueList = std::vector<fsdk::PureValueRef>;

    OperationType();
    OperationType(const fsdk::PureValueRef& blockType, const ParamMap& params, int latency, const ValueList& inputNames,
                  const ValueList& outputNames, const ValueList& inputTypes, const ValueList& outputTypes);
    OperationType(const OperationType& other);
    OperationType& operator=(const OperationType& other);
    ~OperationType();

    const fsdk::PureValueRef& getBlockTypeRef() const;
    // The tuple ("opType", block type).
    const fsdk::PureValueRef& getName() const;
    int getLatency() const;
    int getNumInputs() const;
    int getNumOutputs() const;

    const fsdk::PureValueRef& getInputName(int input) const;
    const fsdk::PureValueRef& getOutputName(int output) const;
    const fsdk::PureValueRef& getInputType(int input) const;
    const fsdk::PureValueRef& getOutputType(int output) const;
    int getInputBitWidth(int input) const;
    int getOutputBitWidth(int output) const;
    // The first port of that name; a name that is no port is a failed check.
    int getInputNumber(const fsdk::PureValueRef& name) const;
    int getOutputNumber(const fsdk::PureValueRef& name) const;

    bool isParam(const fsdk::PureValueRef& name) const;
    const fsdk::PureValueRef& getParamValue(const fsdk::PureValueRef& name) const;
    // The parameter names in the deep value order.
    std::vector<fsdk::PureValueRef> getParamsList() const;

    // False for constants and registers, whose units run without a schedule.
    bool isScheduledOpType() const;

    bool operator<(const OperationType& other) const;
    bool operator==(const OperationType& other) const;
    // The type's interned key: equal types, and only they, give the same
    // value, so it keys types in hashed containers.
    const fsdk::Value* identity() const;
    bool operator!=(const OperationType& other) const { return !(*this == other); }

    // Writes "OpType(<block type>, latency: n, ...)" to the folder log on the
    // current line, each piece at its level; the caller ends the line.
    void logOpType() const;

private:
    const internal::OperationTypeInternal& record() const;
    void take(internal::OperationTypeInternal* record);

    internal::OperationTypeInternal* mInternal;
};

class FolderUtils {
public:
    // The bit width of a fixed-point or floating-point type value; any other
    // type is a failed check.
    static int getBitWidth(const fsdk::PureValueRef& type);
};

}  // namespace folder
