// Errors of the netlist grammar: one class per rule that can fail, so the
// program can tell which rule failed, and a what() text that is what the user
// reads. The grammar catches every X_Grammar at the top of the parse and
// hands its text on as one GrammarParserError.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace Parser {

class Tokenizer;

class X_Grammar : public std::exception {
public:
    // The line is the tokenizer's, or -1 when the thrower has none at hand.
    explicit X_Grammar(const Tokenizer* tokenizer = nullptr);
    const char* what() const noexcept override { return "Generic parsing error"; }
    int32_t Line() const { return mLine; }

protected:
    explicit X_Grammar(int32_t line) : mLine(line) {}

private:
    int32_t mLine;
};

// An error with a fixed text.
template <const char* Text>
class X_Fixed : public X_Grammar {
public:
    using X_Grammar::X_Grammar;
    const char* what() const noexcept override { return Text; }
};

// An error whose text names what it could not handle: Prefix + name + Suffix.
template <const char* Prefix, const char* Suffix>
class X_Named : public X_Grammar {
public:
    explicit X_Named(const std::string& name, const Tokenizer* tokenizer = nullptr)
        : X_Grammar(tokenizer), mMessage(Prefix + name + Suffix)
    {
    }
    const char* what() const noexcept override { return mMessage.c_str(); }

private:
    std::string mMessage;
};

namespace text {
inline constexpr char NoModuleFound[] = "No 'module' keyword found in design";
inline constexpr char ExpectedModuleName[] = "Expected a name identifier after keyword 'module'";
inline constexpr char ExpectedModIoName[] = "Expected module port name identifier";
inline constexpr char ExpectedWireName[] = "Expected a name identifier for a wire";
inline constexpr char ExpectedNodeName[] = "Expected an identifier naming a module instantiation";
inline constexpr char ExpectedPortName[] = "Expected a port identifier as part of a port connection";
inline constexpr char ExpectedSrcName[] = "Expected a source identifier as part of a port connection";
inline constexpr char ExpectedParamName[] = "Expected a param identifier as part of parameter specification";
inline constexpr char ExpectedLParen[] = "Expected an opening parenthesis";
inline constexpr char ExpectedRParen[] = "Expected a closing parenthesis";
inline constexpr char ExpectedRBracket[] = "Expected a closing bracket";
inline constexpr char ExpectedSemicolon[] = "Expected a semicolon / end of statement";
inline constexpr char ExpectedEquals[] = "Expected equals sign in assignment";
inline constexpr char BidirsNotSupported[] = "Bidirectional ports are not currently supported";
inline constexpr char InputOutputNeeded[] = "Expected either input or output declaration";
inline constexpr char BitSliceNotANumber[] = "Bit slice must be specified by a number";
inline constexpr char ExpectedPortPeriod[] = "Expected a leading period, thinking this was a port name";
inline constexpr char ExpectedLBrace[] = "Expected an opening brace or other signal notation";
inline constexpr char ExpectedBusClosure[] = "Expected a closing brace at end of concatenation notation";
inline constexpr char MismatchedParens[] = "Mismatched parentheses (lacking closure) in port expression";
inline constexpr char MalformedParamName[] = "Malformed param name; expected 'identifier period identifier' form";
inline constexpr char ExpectedParamVal[] = "Expected either a number or string literal as parameter value";
inline constexpr char ExpectedEndModule[] = "Expected 'endmodule' keyword; further declarations unrecognized";
inline constexpr char IoLowBitShouldBeZero[] = "Module I/O port declaration bit ranges should be anchored at zero";
inline constexpr char BitOrderBackwards[] = "Bit range error; first value in range cannot be less than second";
inline constexpr char OutputAssignedLiteral[] = "Output port connected to a literal; outputs must drive wires";
inline constexpr char OutputAssignedUnknown[] = "Output port connected to name not declared as a wire?";
inline constexpr char NonlocalDefparam[] = "Parameters must refer to node immediately prior to defparam block";
inline constexpr char ConnectionTooWide[] = "Bit range or connection is wider than the simulator supports";
inline constexpr char NestingTooDeep[] = "Concatenations are nested too deeply";
inline constexpr char AssignmentsTooDeep[] = "A wire is assigned through too many other wires";
inline constexpr char TooManyExpandedSlices[] =
    "The constants and the reads of assigned wires make more bit slices than the simulator supports";

inline constexpr char UnknownNodeTypePrefix[] = "The design contains a block of unsupported type '";
inline constexpr char UnknownNodeTypeSuffix[] =
    "'.\nThis was either instantiated directly, or inferred by the\nBrisal software.";
inline constexpr char UnknownPortNamePrefix[] = "Unrecognized port '";
inline constexpr char UnknownPortNameSuffix[] = "'; see module definition in XML map";
inline constexpr char UnknownParameterPrefix[] = "Parameter name '";
inline constexpr char UnknownParameterSuffix[] = "' is unknown; see definition in XML map";
inline constexpr char WireNameNotFoundPrefix[] = "Unable to resolve name '";
inline constexpr char WireNameNotFoundSuffix[] = "' as a wire or I/O";
inline constexpr char NodeNotFoundPrefix[] = "Unable to find node '";
inline constexpr char PortNotFoundPrefix[] = "Unable to find port '";
inline constexpr char WiringSuffix[] = "' when wiring up connections";
inline constexpr char OutputNotFoundPrefix[] = "Unable to find design output '";
inline constexpr char OutputNotFoundSuffix[] = "' specified in assign block";
inline constexpr char FaultPrefix[] = "[Internal Fault] ";
inline constexpr char Empty[] = "";
}  // namespace text

using X_NoModuleFound = X_Fixed<text::NoModuleFound>;
using X_ExpectedModuleName = X_Fixed<text::ExpectedModuleName>;
using X_ExpectedModIoName = X_Fixed<text::ExpectedModIoName>;
using X_ExpectedWireName = X_Fixed<text::ExpectedWireName>;
using X_ExpectedNodeName = X_Fixed<text::ExpectedNodeName>;
using X_ExpectedPortName = X_Fixed<text::ExpectedPortName>;
using X_ExpectedSrcName = X_Fixed<text::ExpectedSrcName>;
using X_ExpectedParamName = X_Fixed<text::ExpectedParamName>;
using X_ExpectedLParen = X_Fixed<text::ExpectedLParen>;
using X_ExpectedRParen = X_Fixed<text::ExpectedRParen>;
using X_ExpectedRBracket = X_Fixed<text::ExpectedRBracket>;
using X_ExpectedSemicolon = X_Fixed<text::ExpectedSemicolon>;
using X_ExpectedEquals = X_Fixed<text::ExpectedEquals>;
using X_BidirsNotSupported = X_Fixed<text::BidirsNotSupported>;
using X_InputOutputNeeded = X_Fixed<text::InputOutputNeeded>;
using X_BitSliceNotANumber = X_Fixed<text::BitSliceNotANumber>;
using X_ExpectedPortPeriod = X_Fixed<text::ExpectedPortPeriod>;
using X_ExpectedLBrace = X_Fixed<text::ExpectedLBrace>;
using X_ExpectedBusClosure = X_Fixed<text::ExpectedBusClosure>;
using X_MismatchedParens = X_Fixed<text::MismatchedParens>;
using X_MalformedParamName = X_Fixed<text::MalformedParamName>;
using X_ExpectedParamVal = X_Fixed<text::ExpectedParamVal>;
using X_ExpectedEndModule = X_Fixed<text::ExpectedEndModule>;
using X_IoLowBitShouldBeZero = X_Fixed<text::IoLowBitShouldBeZero>;
using X_BitOrderBackwards = X_Fixed<text::BitOrderBackwards>;
using X_OutputAssignedLiteral = X_Fixed<text::OutputAssignedLiteral>;
using X_OutputAssignedUnknown = X_Fixed<text::OutputAssignedUnknown>;
using X_NonlocalDefparam = X_Fixed<text::NonlocalDefparam>;
// Limits that keep damaged input from exhausting memory or the stack.
using X_ConnectionTooWide = X_Fixed<text::ConnectionTooWide>;
using X_NestingTooDeep = X_Fixed<text::NestingTooDeep>;
using X_AssignmentsTooDeep = X_Fixed<text::AssignmentsTooDeep>;
using X_TooManyExpandedSlices = X_Fixed<text::TooManyExpandedSlices>;

using X_UnknownNodeType = X_Named<text::UnknownNodeTypePrefix, text::UnknownNodeTypeSuffix>;
using X_UnknownPortName = X_Named<text::UnknownPortNamePrefix, text::UnknownPortNameSuffix>;
using X_UnknownParameter = X_Named<text::UnknownParameterPrefix, text::UnknownParameterSuffix>;
using X_WireNameNotFound = X_Named<text::WireNameNotFoundPrefix, text::WireNameNotFoundSuffix>;
using X_NodeNotFound = X_Named<text::NodeNotFoundPrefix, text::WiringSuffix>;
using X_PortNotFound = X_Named<text::PortNotFoundPrefix, text::WiringSuffix>;
using X_OutputNotFound = X_Named<text::OutputNotFoundPrefix, text::OutputNotFoundSuffix>;
using X_Fault = X_Named<text::FaultPrefix, text::Empty>;

// A netlist that reads well but cannot mean one circuit: a wire declared or
// driven twice, a bit select outside the bits of its name. The text names
// the wire and the line, since the line is not reported otherwise.
class X_BadWire : public X_Grammar {
public:
    const char* what() const noexcept override { return mMessage.c_str(); }

protected:
    X_BadWire(const std::string& text, int32_t line)
        : X_Grammar(line), mMessage(text + " (line " + std::to_string(line) + ")")
    {
    }

private:
    std::string mMessage;
};

class X_WireDeclaredTwice : public X_BadWire {
public:
    X_WireDeclaredTwice(const std::string& name, int32_t line)
        : X_BadWire("Wire '" + name + "' is declared twice", line)
    {
    }
};

class X_WireDrivenTwice : public X_BadWire {
public:
    X_WireDrivenTwice(const std::string& name, int32_t line)
        : X_BadWire("Wire '" + name + "' has a second driver", line)
    {
    }
};

// A design output assigned twice.
class X_OutputDrivenTwice : public X_BadWire {
public:
    X_OutputDrivenTwice(const std::string& name, int32_t line)
        : X_BadWire("Output '" + name + "' has a second driver", line)
    {
    }
};

// A cell input connected twice.
class X_InputDrivenTwice : public X_BadWire {
public:
    X_InputDrivenTwice(const std::string& port, const std::string& instance, int32_t line)
        : X_BadWire("Input '" + port + "' of '" + instance + "' has a second driver", line)
    {
    }
};

// An output drives the bits it names as they are: "~" cannot be driven.
class X_OutputInverted : public X_BadWire {
public:
    X_OutputInverted(const std::string& port, const std::string& instance, const std::string& wire, int32_t line)
        : X_BadWire("Output '" + port + "' of '" + instance + "' is connected inverted, as ~" + wire +
                        "; an output drives the bits it names as they are",
                    line)
    {
    }
};

// A wire assigned an expression of no bits, such as {0{a}}.
class X_WireAssignedNoBits : public X_BadWire {
public:
    X_WireAssignedNoBits(const std::string& name, int32_t line)
        : X_BadWire("Wire '" + name + "' is assigned no bits", line)
    {
    }
};

// Wires assigned from each other in a ring have no value to read.
class X_WireAssignedFromItself : public X_BadWire {
public:
    X_WireAssignedFromItself(const std::string& name, int32_t line)
        : X_BadWire("Wire '" + name + "' is assigned from itself through other wires", line)
    {
    }
};

// [high:low] as written, of a name declared with [top:bottom].
class X_BitSelectOutside : public X_BadWire {
public:
    X_BitSelectOutside(const std::string& name, int32_t high, int32_t low, int32_t top, int32_t bottom, int32_t line)
        : X_BadWire("Bit select [" + std::to_string(high) + ":" + std::to_string(low) + "] of '" + name +
                        "' lies outside its bits [" + std::to_string(top) + ":" + std::to_string(bottom) + "]",
                    line)
    {
    }
};

// A constant of a form the netlists do not use (another base, several
// digits, no width or a width of 0), named as written, with what the place
// takes and the line.
class X_UnsupportedConstant : public X_Grammar {
public:
    X_UnsupportedConstant(const std::string& constant, const char* taken, int32_t line)
        : X_Grammar(line),
          mMessage("Constant " + constant + " is not supported; " + taken + " (line " + std::to_string(line) + ")")
    {
    }
    const char* what() const noexcept override { return mMessage.c_str(); }

private:
    std::string mMessage;
};

namespace text {
// 1048576 is cyclar::kMaxPortWidth, the widest port.
inline constexpr char ConnectionConstants[] = "a connection takes N'b0 or N'b1, N from 1 to 1048576";
inline constexpr char ReplicatedConstants[] = "a replication of a constant takes a count from 1";
inline constexpr char ParameterConstants[] = "a parameter value is a decimal number or a string literal";
}  // namespace text

// A netlist holds one module, the design; a second is refused by name.
class X_SecondModule : public X_Grammar {
public:
    X_SecondModule(const std::string& name, int32_t line)
        : X_Grammar(line),
          mMessage("The netlist holds a second module" + (name.empty() ? std::string() : " '" + name + "'") +
                   " (line " + std::to_string(line) + "); a netlist holds one module, the design")
    {
    }
    const char* what() const noexcept override { return mMessage.c_str(); }

private:
    std::string mMessage;
};

// The one error that leaves the grammar: the text of the error caught, and
// whether it was the name map that could not be loaded.
class GrammarParserError : public std::exception {
public:
    explicit GrammarParserError(std::string message, bool nameMap = false)
        : mMessage(std::move(message)), mNameMap(nameMap)
    {
    }
    const char* what() const noexcept override { return mMessage.c_str(); }
    bool NameMap() const { return mNameMap; }

private:
    std::string mMessage;
    bool mNameMap;
};

// The name map could not be loaded.
class X_XmlErr {};

}  // namespace Parser
