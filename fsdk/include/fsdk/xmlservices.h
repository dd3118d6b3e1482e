// The design XML: a design's models, blocks and wires with every node's
// parameters, keys and values in the value text form. The kit's one file
// format that other deliverables read and write.
#pragma once

#include <boost/function.hpp>
#include <iosfwd>
#include <string>

namespace fsdk {

class Design;
class XMLServicesImpl;

class XMLServices {
public:
    // Read errors, reported through the error function. A document the
    // parser refuses (malformed, truncated, with a document type) is
    // NO_DOCUMENT_ELEMENT at the parser's row and column; a document nested
    // more than 64 elements deep is NO_DOCUMENT_ELEMENT where the parse
    // stopped, and one of an XML version the DOM cannot hold without a
    // position. A name or value that does not parse is BAD_PARAM_NAME or
    // BAD_PARAM_VALUE; so is one that would take the document's values past
    // 2^24 tuple elements together (each value has 2^22 of its own). Every
    // other report has row and column -1.
    // Decimal text reads as an integer (Value::parse: 12.5 gives 12, .5 left
    // over): a number with text left over is BAD_PARAM_VALUE, but in
    // "foldingSampleRate" and "synthClockFreq", rates held as real numbers,
    // whose whole text reads as a decimal real ("2.5", "1e6").
    enum ErrorType {
        NO_DOCUMENT_ELEMENT = 0,
        WRONG_NAMESPACE = 1,
        WRONG_DOCUMENT_ELEMENT = 2,
        BAD_PARAM_NAME = 3,
        BAD_PARAM_VALUE = 4,
        DUPLICATE_PARAM = 5,
        WIRE_OUTSIDE_BLOCK = 6,
        WIRE_RENAMED = 7,
        BLOCK_OUTSIDE_MODEL = 8,
        BLOCK_RENAMED = 9,
        MODEL_OUTSIDE_DESIGN = 10,
        MODEL_RENAMED = 11,
        MISPLACED_DESIGN = 12,
        NO_DESIGN = 13,
        NO_DESIGN_OF_VERSION = 14,
        UNRESOLVED_PARAM = 15,
    };
    // Returns whether the error is fatal: true fails the read, false lets it
    // go on as if nothing had been reported.
    using ErrorFunc = boost::function<bool(ErrorType, int, int)>;

    // Each instance initialises the XML platform once and terminates it once.
    // Reading and writing throw std::bad_alloc when memory runs out.
    XMLServices();
    ~XMLServices();
    XMLServices(const XMLServices&) = delete;
    XMLServices& operator=(const XMLServices&) = delete;

    // Writes the design as UTF-8. A design that XML cannot carry (a name or
    // value that is not UTF-8 text of XML characters) is not written and
    // sets the stream's fail flag; stream errors stay in its state.
    std::ostream& toXML(std::ostream& out, const Design& design);

    // Reads a document into a design that has no models. A failed read sets
    // the fail flag of `in` and leaves the design as it was.
    std::istream& fromXML(std::istream& in, Design& design, const ErrorFunc& errorFunc);

    // One line on standard error; fatal.
    static bool defaultErrorFunc(ErrorType type, int row, int col);
    // Nothing written; fatal.
    static bool silentErrorFunc(ErrorType type, int row, int col);

    // While the error function runs for a report about a parameter (a value
    // refused): the node, the parameter and the text in words, such as
    // "block /filt/k1, parameter constValue: ".5" is left over after the
    // number 2 in "2.5""; for a document refused whole (NO_DOCUMENT_ELEMENT
    // with the read failed): why, in the parser's words or as "elements nest
    // more than 64 deep, where a design file nests 6"; empty for the other
    // reports.
    const std::string& reportDetail() const;

private:
    XMLServicesImpl* mImpl;
};

}  // namespace fsdk
