// The netlist grammar: a recursive-descent parser over the tokens of
// vo_tokens.h that reads one module of a gate-level netlist into a netlist
// database. Each cell instance becomes a database node, the module's inputs
// and outputs become ports of "(top)", and every input connection becomes
// bit slices of the ports that drive it. Cell types, port names and
// parameter names are translated through the name map.
//
// Accepted form: anything before "module"; the header with its port list;
// one or more "input"/"output" declarations; then wire declarations,
// instances (named connections, an optional defparam statement) and assign
// statements, repeated while an assignment makes a wire alias; "endmodule".
// A wire assigned another wire's whole name is an alias of it, one assigned
// a design input's whole name is driven by it, and one assigned anything
// else (a constant, a slice, an inversion, a concatenation) reads that
// expression's bits. A cell output drives the bits its connection names
// (declared wires, whole, part-selected or one bit, gathered in a
// concatenation); a wire bit, a design output and a cell input each take one
// driver.
// After "endmodule" only a second "module" is looked for, and refused: a
// netlist holds one module. The first error ends the parse with a
// GrammarParserError carrying the failed rule's text.
#pragma once

#include "cyclar/simdb.h"
#include "cyclar/vo_tokens.h"
#include "cyclar/xml_map.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Parser {

struct BitRange {
    int32_t high = 0;
    int32_t low = 0;
    bool written = false;
};

struct IoDecl {
    std::string name;
    int32_t high = 0;
    int32_t low = 0;
    bool rangeWritten = false;
    bool isInput = false;
    int32_t Width() const { return high - low + 1; }
};

// One element of a connection's expression. A constant N'bV is its bit V
// zero-extended to N bits, as Verilog reads it; a replication of it repeats
// those N bits.
struct SignalRef {
    enum Kind : int32_t { kUndefined = -1, kZeros = 0, kOnes = 1, kNamed = 2 };
    std::string name;
    int32_t kind = kUndefined;
    bool inverted = false;
    int32_t high = 0;
    int32_t low = 0;
    bool rangeWritten = false;
    int32_t line = -1;  // where a name was read
    int32_t unit = 1;  // a constant: N, the width of each copy, whose low bit holds the constant's bit
};

// Bits of a wire that one port drives: a cell output, or a design input
// assigned to the wire.
struct WireDriver {
    int32_t bit = 0;  // the first bit driven, counted from the wire's low bit
    int32_t count = 0;
    std::string node;  // "(top)" or an instance name
    std::string port;
    int32_t portBit = 0;  // the port's bit that drives `bit`
    QZC::Port* source = nullptr;  // found at finalisation
};

struct WireInfo {
    std::string name;  // the key for a declared wire; the source's name after an alias
    int32_t width = 1;
    int32_t low = 0;  // the declared low bit: a bit select counts from it
    std::map<int32_t, WireDriver> drivers;  // by first bit; none: undriven; no two share a bit
    bool alias = false;
    std::string aliasTarget;
    // Assigned anything but a whole name: its bits read the expression's,
    // zero-extended or cut to the wire's width. The first element is the
    // most significant.
    std::vector<SignalRef> expression;
    bool extendsOnes = false;  // as PendingConnection::extendsOnes
    int32_t line = -1;  // where the expression was assigned
};

struct PendingConnection {
    std::string node;  // "(top)" for a design output
    std::string port;  // the database port name
    std::vector<SignalRef> elements;  // the first is the most significant
    // An assignment of one inverted name, not in braces: Verilog widens the
    // name to the target before inverting it, so the bits above it are ones.
    bool extendsOnes = false;
};

class GrammarParser {
public:
    GrammarParser(QZC::SimDB& database, std::string mapPath);
    GrammarParser(const GrammarParser&) = delete;
    GrammarParser& operator=(const GrammarParser&) = delete;

    // The whole parse and its finalisation; throws GrammarParserError only.
    void ParseModule(Tokenizer& tok);

    const std::string& ModuleName() const { return mModuleName; }
    // In header order, without the ports that are clocks.
    const std::vector<IoDecl>& IoDecls() const { return mIoDecls; }
    const std::vector<std::string>& ClockNames() const { return mClockNames; }
    const std::vector<std::string>& InternalClockNames() const { return mInternalClockNames; }

private:
    // Module structure and declarations.
    void ParseBody(Tokenizer& tok);
    void ParseHeader(Tokenizer& tok);
    void ParsePortDecl(Tokenizer& tok);
    void ParseWireDecl(Tokenizer& tok);
    void ParseBitRange(Tokenizer& tok, BitRange& range);
    static void RefuseSecondModule(Tokenizer& tok);
    void SeparateClocks();
    void CreateDesignPorts();

    // Cell instances.
    void ParseInstance(Tokenizer& tok);
    void ParseConnection(Tokenizer& tok);
    // `line`: where the connection starts.
    void ClassifyConnection(Tokenizer& tok, int32_t line);
    // The output's bits drive the bits its connection names, the last
    // element from the output's bit 0.
    void ConnectOutput(const std::string& port, Tokenizer& tok);
    // Records the driver of bits bit.. (count of them) of the declared wire
    // read on `line`; a bit driven already is refused.
    void AddWireDriver(const std::string& wireName, WireDriver driver, int32_t line);
    void ParseDefparam(Tokenizer& tok);
    void ParseDefparamAssignment(Tokenizer& tok);

    // Expressions, assignments and slices. An expression is one element,
    // and an element may be a concatenation.
    void ParseConcatenation(Tokenizer& tok);
    void ParseElement(Tokenizer& tok);
    void AppendElement(const SignalRef& element, int64_t copies = 1);
    SignalRef ParseSignalRef(Tokenizer& tok);
    bool ParseAssigns(Tokenizer& tok);
    bool ParseAssignment(Tokenizer& tok);
    int32_t WidthOf(const std::string& name) const;
    int32_t TotalWidth() const;
    int32_t ElementWidth(const SignalRef& element) const;
    // The bits a name is declared with, following aliases; false for a name
    // not declared (yet).
    bool DeclaredBits(const std::string& name, int32_t& high, int32_t& low) const;
    // A bit select of a declared name must lie within its bits.
    void CheckSelect(const SignalRef& element) const;
    // The port of a name that is no wire: a design input or another top
    // port.
    QZC::Port* ResolvePort(const std::string& name);
    void ResolveWireDrivers();
    void ConnectPending(const PendingConnection& connection);
    void MakeSlice(QZC::Input* input, const SignalRef& element, int32_t& position);
    // Bits offset.. (count of them, from the element's low bit) of the
    // element into bits position.. of the input, inverted when asked;
    // `through` holds the assigned wires being read on the way.
    void SliceBits(QZC::Input* input, const SignalRef& element, int32_t offset, int32_t count, bool inverted,
                   int32_t position, std::vector<std::string>& through);
    // Bits of a wire driven by ports, each run of them from its driver; bits
    // nothing drives make no slice and are warned of.
    void SliceDriven(QZC::Input* input, const SignalRef& element, const WireInfo& wire, int32_t offset, int32_t count,
                     bool inverted, int32_t position, bool counted);
    void SliceAssigned(QZC::Input* input, const std::string& wireName, const WireInfo& wire, int32_t offset,
                       int32_t count, bool inverted, int32_t position, std::vector<std::string>& through);
    void SliceConstant(QZC::Input* input, const SignalRef& constant, int32_t offset, int32_t count, bool inverted,
                       int32_t position);
    void SliceRun(QZC::Input* input, bool one, int32_t position, int32_t count);
    // Bounds the slices of constants and of reads of assigned wires.
    void CountExpandedSlice();
    // The wire, or the target of the alias; null for a name that is no wire.
    const WireInfo* FindWire(const std::string& name, std::string& key) const;

    bool IsDeclaredWire(const std::string& name) const;
    const IoDecl* FindIoDecl(const std::string& name) const;
    static std::string IdentName(Tokenizer& tok);

    QZC::SimDB& mDb;
    std::string mMapPath;
    std::unique_ptr<XmlMapCmc> mMap;
    int32_t mNextHeaderIndex = 0;
    std::map<std::string, int32_t> mHeaderOrder;
    std::vector<IoDecl> mIoDecls;
    std::map<std::string, WireInfo> mWires;
    std::vector<PendingConnection> mPending;
    std::set<std::string> mAssignedOutputs;  // design outputs assigned so far
    std::set<std::string> mConnectedInputs;  // database inputs the current instance connects
    std::string mModuleName;
    std::vector<std::string> mClockNames;
    std::vector<std::string> mInternalClockNames;
    std::string mInstanceName;
    std::string mCellType;
    std::string mPortName;
    PendingConnection mCurrent;
    LibModule* mModule = nullptr;
    QZC::Node* mNode = nullptr;
    std::string mParamName;
    int32_t mNesting = 0;  // concatenations open around the current element
    int64_t mCurrentWidth = 0;  // least width of the current connection so far
    int64_t mReplicated = 0;  // elements made by replication in this parse
    int64_t mExpandedSlices = 0;  // slices of constants and of reads of assigned wires in this parse
};

}  // namespace Parser
