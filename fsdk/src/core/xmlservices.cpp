#include "fsdk/xmlservices.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <gmp.h>

#include <cctype>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "fsdk/corevalues.h"
#include "fsdk/design.h"
#include "fsdk/globals.h"
#include "parselimits.h"

namespace fsdk {

namespace xc = XERCES_CPP_NAMESPACE;

namespace {

// A decimal real, "-2.5" or "1e6" with blanks around it: digits with an
// optional fraction and an optional exponent; empty for any other text.
ValueRefBase<Value> decimalReal(const std::string& text, Context* ctx) {
    std::size_t at = 0, end = text.size();
    while (at < end && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    while (end > at && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    const std::string number = text.substr(at, end - at);
    const auto digits = [&](std::size_t& i) {
        const std::size_t from = i;
        while (i < number.size() && std::isdigit(static_cast<unsigned char>(number[i]))) ++i;
        return i > from;
    };
    std::size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    bool whole = digits(i);
    if (i < number.size() && number[i] == '.') {
        ++i;
        whole = digits(i) || whole;
    }
    if (!whole) return {};
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
        if (!digits(i)) return {};
    }
    if (i != number.size()) return {};
    mpf_t value;
    mpf_init(value);
    // GMP reads a leading plus as no number.
    const int failed = mpf_set_str(value, number.c_str() + (number[0] == '+' ? 1 : 0), 10);
    ValueRefBase<Value> result;
    if (failed == 0) result = NumberValue::get(value, ctx);
    mpf_clear(value);
    return result;
}

}  // namespace

// ------------------------------------------------------------- adaptors

// The line and column of a byte offset of the input, for the refusals the
// parser reports by offset only. The parser reads ahead at most its raw
// buffer and its character buffer (64 KB and 16 K characters in all), so
// the last 256 KB delivered are kept and the lines before them counted.
class LineIndex {
public:
    void delivered(const XMLByte* bytes, std::size_t n) {
        mWindow.append(reinterpret_cast<const char*>(bytes), n);
        if (mWindow.size() <= 2 * kKept) return;
        const std::size_t dropped = mWindow.size() - kKept;
        for (std::size_t k = 0; k < dropped; ++k)
            if (mWindow[k] == '\n') {
                ++mLinesBefore;
                mLineStartBefore = mWindowStart + k + 1;
            }
        mWindow.erase(0, dropped);
        mWindowStart += dropped;
    }

    // Line and column, both from 1; -1 and -1 for an offset not kept.
    std::pair<int, int> at(XMLFilePos offset) const {
        if (offset < mWindowStart || offset > mWindowStart + mWindow.size()) return {-1, -1};
        const std::size_t end = static_cast<std::size_t>(offset - mWindowStart);
        XMLFilePos lineStart = mLineStartBefore;
        long line = mLinesBefore + 1;
        for (std::size_t k = 0; k < end; ++k)
            if (mWindow[k] == '\n') {
                ++line;
                lineStart = mWindowStart + k + 1;
            }
        return {static_cast<int>(line), static_cast<int>(offset - lineStart + 1)};
    }

private:
    static constexpr std::size_t kKept = 256 * 1024;
    std::string mWindow;
    XMLFilePos mWindowStart = 0;
    long mLinesBefore = 0;
    XMLFilePos mLineStartBefore = 0;
};

class IStreamBinAdaptor : public xc::BinInputStream {
public:
    IStreamBinAdaptor(std::istream* in, LineIndex* lines) : mIn(in), mLines(lines), mDelivered(0) {}

    XMLFilePos curPos() const override { return mDelivered; }

    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
        mIn->read(reinterpret_cast<char*>(toFill), static_cast<std::streamsize>(maxToRead));
        const std::streamsize got = mIn->gcount();
        // The end of the input is not an error of the stream.
        if (mIn->eof()) mIn->clear(mIn->rdstate() & std::ios::badbit);
        mDelivered += static_cast<XMLFilePos>(got);
        mLines->delivered(toFill, static_cast<std::size_t>(got));
        return static_cast<XMLSize_t>(got);
    }

    const XMLCh* getContentType() const override { return nullptr; }

private:
    std::istream* mIn;
    LineIndex* mLines;
    XMLFilePos mDelivered;
};

class IStreamSourceAdaptor : public xc::InputSource {
public:
    IStreamSourceAdaptor(std::istream* in, LineIndex* lines)
        : xc::InputSource(xc::XMLPlatformUtils::fgMemoryManager), mIn(in), mLines(lines) {}

    xc::BinInputStream* makeStream() const override { return new (getMemoryManager()) IStreamBinAdaptor(mIn, mLines); }

private:
    std::istream* mIn;
    LineIndex* mLines;
};

// ---------------------------------------------------------- transcoding

namespace {

// A text the document cannot hold.
struct Unrepresentable {};

// Below the space, XML 1.0 has only tab, line feed and carriage return.
bool isXmlControl(unsigned c) { return c < 0x20 && c != 0x9 && c != 0xA && c != 0xD; }

// XML 1.0 characters; surrogates come here in pairs from the transcoder.
bool isXmlText(const XMLCh* text) {
    for (; *text; ++text) {
        const XMLCh c = *text;
        if (isXmlControl(c) || c == 0xFFFE || c == 0xFFFF) return false;
    }
    return true;
}

// Names and values are UTF-8 whatever the locale; one transcoder serves a
// whole read or write.
class Utf8 {
public:
    Utf8() {
        xc::XMLTransService::Codes code;
        mTranscoder.reset(
            xc::XMLPlatformUtils::fgTransService->makeNewTranscoderFor(xc::XMLRecognizer::UTF_8, code, 16 * 1024));
    }

    // A DOM string as a narrow string.
    std::string narrow(const XMLCh* str) const {
        if (!FSDK_ASSERT(str)) return std::string();
        const xc::TranscodeToStr utf8(str, mTranscoder.get());
        return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
    }

    // A narrow string as a DOM string; throws Unrepresentable for bytes that
    // are not UTF-8 and characters that XML cannot carry.
    std::unique_ptr<xc::TranscodeFromStr> wide(const std::string& text) const {
        std::unique_ptr<xc::TranscodeFromStr> result;
        try {
            result.reset(new xc::TranscodeFromStr(reinterpret_cast<const XMLByte*>(text.data()), text.size(),
                                                  mTranscoder.get()));
        } catch (const xc::XMLException&) {
            throw Unrepresentable();
        }
        if (!isXmlText(result->str())) throw Unrepresentable();
        return result;
    }

private:
    std::unique_ptr<xc::XMLTranscoder> mTranscoder;
};

// Records the parser's first diagnostic, of any severity, and stops it.
class DiagnosticRecorder : public xc::DOMErrorHandler {
public:
    bool handleError(const xc::DOMError& error) override {
        if (!seen) {
            seen = true;
            if (const xc::DOMLocator* where = error.getLocation()) {
                row = static_cast<int>(where->getLineNumber());
                col = static_cast<int>(where->getColumnNumber());
            }
            if (const XMLCh* text = error.getMessage()) message = Utf8().narrow(text);
        }
        return false;
    }
    bool seen = false;
    int row = -1;
    int col = -1;
    std::string message;  // in the parser's words
};

// Stops the parse of a document nested deeper than any design file. The
// format is six elements deep (document, design, model, block, wire,
// param); the margin leaves room for elements of other namespaces, which
// the reader passes over. The parser's work at each start tag grows with
// the depth, so without a bound a small file of deep nesting takes minutes.
class DepthLimit : public xc::DOMLSParserFilter {
public:
    static constexpr int kMaxDepth = 64;

    explicit DepthLimit(const xc::DOMLSParser& parser) : mParser(parser) {}

    FilterAction startElement(xc::DOMElement*) override {
        if (++mDepth <= kMaxDepth) return FILTER_ACCEPT;
        exceeded = true;
        offset = mParser.getSrcOffset();
        return FILTER_INTERRUPT;
    }
    // Called at each element's end tag, as only elements are shown.
    FilterAction acceptNode(xc::DOMNode*) override {
        --mDepth;
        return FILTER_ACCEPT;
    }
    xc::DOMNodeFilter::ShowType getWhatToShow() const override { return xc::DOMNodeFilter::SHOW_ELEMENT; }

    bool exceeded = false;
    XMLFilePos offset = 0;  // of the parse where the limit was passed

private:
    const xc::DOMLSParser& mParser;
    int mDepth = 0;
};

template <class T>
struct Releaser {
    explicit Releaser(T* p) : ptr(p) {}
    ~Releaser() {
        if (ptr) ptr->release();
    }
    Releaser(const Releaser&) = delete;
    Releaser& operator=(const Releaser&) = delete;
    T* ptr;
};

// Puts a design back as it was before a read that failed: no models, the
// parameters it had.
class DesignRestorer {
public:
    explicit DesignRestorer(Design& design)
        : mDesign(design),
          mParams(static_cast<const Design&>(design).param_begin(), static_cast<const Design&>(design).param_end()) {}
    ~DesignRestorer() {
        if (mKeep) return;
        while (mDesign.begin() != mDesign.end()) delete &*mDesign.begin();
        const Design& view = mDesign;
        std::vector<PureValueRef> keys;
        for (auto it = view.param_begin(); it != view.param_end(); ++it)
            if (!mParams.count(it->first)) keys.push_back(it->first);
        for (const PureValueRef& key : keys) mDesign.setParam(key, ValueRefBase<Value>());
        for (const auto& param : mParams)
            if (mDesign.getParam(param.first) != param.second) mDesign.setParam(param.first, param.second);
    }
    void keep() { mKeep = true; }

private:
    Design& mDesign;
    Node::ParamMap mParams;
    bool mKeep = false;
};

// The format's words, as the reader compares them and the writer writes
// them.
const char kNamespace[] = "urn:fennick:design";
const char kFennick[] = "fennick";
const char kDesign[] = "design";
const char kVersion[] = "version";
const char kVersionValue[] = "1.2";
const char kModel[] = "model";
const char kBlock[] = "block";
const char kWire[] = "wire";
const char kName[] = "name";
const char kParam[] = "param";

}  // namespace

// --------------------------------------------------------- the services

class XMLServicesImpl {
public:
    XMLServicesImpl()
        : mLS(word("LS")),
          mNamespace(word(kNamespace)),
          mFennick(word(kFennick)),
          mDesign(word(kDesign)),
          mVersion(word(kVersion)),
          mVersionValue(word(kVersionValue)),
          mModel(word(kModel)),
          mBlock(word(kBlock)),
          mWire(word(kWire)),
          mName(word(kName)),
          mParam(word(kParam)) {}

    ~XMLServicesImpl() {
        for (XMLCh** w : {&mParam, &mName, &mWire, &mBlock, &mModel, &mVersionValue, &mVersion, &mDesign, &mFennick,
                          &mNamespace, &mLS})
            xc::XMLString::release(w);
    }

    XMLServicesImpl(const XMLServicesImpl&) = delete;
    XMLServicesImpl& operator=(const XMLServicesImpl&) = delete;

    void toXML(std::ostream& out, const Design& design);
    void fromXML(std::istream& in, Design& design, const XMLServices::ErrorFunc& errorFunc);

private:
    class Reader;
    class Writer;

    static XMLCh* word(const char* text) { return xc::XMLString::transcode(text); }
    bool is(const XMLCh* a, const XMLCh* b) const { return xc::XMLString::equals(a, b); }

    XMLCh* mLS;
    XMLCh* mNamespace;
    XMLCh* mFennick;
    XMLCh* mDesign;
    XMLCh* mVersion;
    XMLCh* mVersionValue;
    XMLCh* mModel;
    XMLCh* mBlock;
    XMLCh* mWire;
    XMLCh* mName;
    XMLCh* mParam;

public:
    // What the report being made is about, in words.
    std::string mReportDetail;
};

// One write, straight from the design into one text: the layout and the
// escapes of the XML library's pretty printer, which wrote the files before
// and whose bytes they keep. Two spaces a level, each element on a line of
// its own, a parameter's value on its element's line, an element without
// content closed at once, and the design element set apart from the
// document element by blank lines. A DOM tree of a large design took
// several times the memory of its text and most of the time of its write.
class XMLServicesImpl::Writer {
public:
    // Throws Unrepresentable for a text the document cannot hold.
    void write(const Design& design);

    std::string out;

private:
    void element(const Node& node, int level);
    void put(std::initializer_list<const char*> parts) {
        for (const char* part : parts) out += part;
    }
    void indent(int level) {
        out += '\n';
        out.append(2 * static_cast<std::size_t>(level), ' ');
    }
    // The value's text form, escaped for an attribute or for content.
    void text(const Value& value, bool attribute);

    Utf8 mUtf8;
    // The text form through one reused stream: making a stream per value
    // would cost more than printing it.
    std::ostringstream mText;
};

namespace {

// The printer's escape of a character of an attribute ("&", "<", the double
// quote, tab, line feed and carriage return) or of content ("&", "<", ">"
// and carriage return); null for a character written as it is.
const char* escapeOf(char c, bool attribute) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return attribute ? nullptr : "&gt;";
        case '"':
            return attribute ? "&quot;" : nullptr;
        case '\t':
            return attribute ? "&#x9;" : nullptr;
        case '\n':
            return attribute ? "&#xA;" : nullptr;
        case '\r':
            return "&#xD;";
        default:
            return nullptr;
    }
}

}  // namespace

void XMLServicesImpl::Writer::write(const Design& design) {
    put({"\n<", kFennick, " xmlns=\"", kNamespace, "\">\n"});
    element(design, 1);
    put({"\n\n</", kFennick, ">"});
}

void XMLServicesImpl::Writer::element(const Node& node, int level) {
    const bool design = dynamic_cast<const Design*>(&node) != nullptr;
    const char* tag = dynamic_cast<const Wire*>(&node)    ? kWire
                      : dynamic_cast<const Block*>(&node) ? kBlock
                      : dynamic_cast<const Model*>(&node) ? kModel
                      : design                            ? kDesign
                                                          : nullptr;
    if (!tag) {
        FSDK_ASSERT(0);
        return;
    }
    indent(level);
    if (design) {
        put({"<", tag, " ", kVersion, "=\"", kVersionValue, "\""});
    } else {
        put({"<", tag, " ", kName, "=\""});
        text(*node.getName().get_ptr(), true);
        out += '"';
    }
    if (node.param_begin() == node.param_end() && node.begin() == node.end()) {
        out += "/>";
        return;
    }
    out += '>';
    for (auto it = node.param_begin(); it != node.param_end(); ++it) {
        indent(level + 1);
        put({"<", kParam, " ", kName, "=\""});
        text(*it->first.get_ptr(), true);
        out += "\">";
        text(*it->second.get_ptr(), false);
        put({"</", kParam, ">"});
    }
    for (const Node& child : node) element(child, level + 1);
    indent(level);
    put({"</", tag, ">"});
}

void XMLServicesImpl::Writer::text(const Value& value, bool attribute) {
    mText.str(std::string());
    mText << value;
    std::string printed = mText.str();
    // A text not all ASCII must be UTF-8 of XML characters, and goes out as
    // the library's transcoder writes it; a NUL byte, which would end the
    // transcoder's text there, is no XML either.
    bool ascii = true;
    for (const char c : printed) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (isXmlControl(byte)) throw Unrepresentable();
        ascii = ascii && byte < 0x80;
    }
    if (!ascii) printed = mUtf8.narrow(mUtf8.wide(printed)->str());
    for (const char c : printed)
        if (const char* escape = escapeOf(c, attribute))
            out += escape;
        else
            out += c;
}

void XMLServicesImpl::toXML(std::ostream& out, const Design& design) {
    Writer writer;
    try {
        writer.write(design);
    } catch (const Unrepresentable&) {
        out.setstate(std::ios::failbit);
        return;
    }
    out.write(writer.out.data(), static_cast<std::streamsize>(writer.out.size()));
}

// One read: the error reports and the two passes over the tree.
class XMLServicesImpl::Reader {
public:
    Reader(const XMLServicesImpl& words, Design& design, const XMLServices::ErrorFunc& errorFunc, std::string& detail)
        : w(words), mDesign(design), mContext(design.getContext()), mErrorFunc(errorFunc), mDetail(detail) {}

    void report(XMLServices::ErrorType type, int row = -1, int col = -1) {
        if (mErrorFunc(type, row, col)) failed = true;
    }
    // A refusal of the whole document, with why in words while the error
    // function runs.
    void refuseDocument(const std::string& why, int row, int col) {
        mDetail = why;
        report(XMLServices::NO_DOCUMENT_ELEMENT, row, col);
        mDetail.clear();
        failed = true;
    }
    // A report about a parameter of a node, with what it is about in words
    // while the error function runs.
    void report(XMLServices::ErrorType type, const Node& node, const std::string& key, const std::string& what) {
        mDetail = pathOf(node) + ", parameter " + key + ": " + what;
        report(type);
        mDetail.clear();
    }

    void readDocument(const xc::DOMElement* root);
    // False when a fatal report stopped the resolution.
    bool resolveParams(Node& node);

    bool failed = false;

private:
    void readNode(const xc::DOMElement* element, Node& node);
    // A wire, block or model element: created under the node when the node
    // is of the parent kind, then read.
    template <class Parent, class Child>
    void readChild(const xc::DOMElement* element, Node& node, XMLServices::ErrorType outside,
                   XMLServices::ErrorType renamed) {
        Parent* parent = dynamic_cast<Parent*>(&node);
        if (!parent) {
            report(outside);
            return;
        }
        const PureValueRef name = parseName(element);
        Child* child = Child::create(*parent, name);
        if (child->getName() != name) report(renamed);
        readNode(element, *child);
    }
    // The first value of a text, and the text after it without the blanks
    // around it.
    struct Parsed {
        ValueRefBase<Value> value;
        std::string rest;
    };
    // Through one reused stream. A design repeats its names, keys and most
    // values many times, and a value is a function of its text, so each
    // distinct short text is parsed once per read. Long texts (node paths,
    // above all) are mostly unique: keeping them would cost more than
    // parsing them again.
    const Parsed& parse(const XMLCh* text) {
        const bool keep = xc::XMLString::stringLen(text) <= kKeptText;
        if (keep) {
            mKey.assign(text);
            const auto known = mParsed.find(mKey);
            if (known != mParsed.end()) return known->second;
        }
        mText.str(mUtf8.narrow(text));
        mText.clear();
        mLast.value = Value::parse(mText, mContext);
        mLast.rest.clear();
        if (mLast.value.valid()) {
            mText >> std::ws;
            std::getline(mText, mLast.rest, '\0');
            while (!mLast.rest.empty() && std::isspace(static_cast<unsigned char>(mLast.rest.back())))
                mLast.rest.pop_back();
        }
        if (keep) return mParsed.emplace(mKey, mLast).first->second;
        return mLast;
    }
    PureValueRef parseName(const xc::DOMElement* element) {
        return PureValueRef(parse(attribute(element, w.mName)).value);
    }
    // The value of a parameter's text. Decimal text is read as an integer
    // (12.5 gives 12, .5 left over): a number with text left over is
    // refused, but for the rates held as real numbers, whose whole text is
    // then read as a decimal real.
    // Refused values are reported.
    ValueRefBase<Value> parseParamValue(const xc::DOMElement* element, const Node& node, const PureValueRef& key) {
        const XMLCh* content = textOf(element);
        const Parsed& parsed = parse(content);
        if (!parsed.value.valid()) {
            report(XMLServices::BAD_PARAM_VALUE, node, key->toString(),
                   "\"" + mUtf8.narrow(content) + "\" is not a value");
            return {};
        }
        if (parsed.rest.empty() || !dynamic_cast<const NumberValue*>(parsed.value.get_ptr())) return parsed.value;
        const std::string text = mUtf8.narrow(content);
        if (isRealRate(key)) {
            const ValueRefBase<Value> real = decimalReal(text, mContext);
            if (real.valid()) return real;
            report(XMLServices::BAD_PARAM_VALUE, node, key->toString(), "\"" + text + "\" is not a decimal number");
            return {};
        }
        report(XMLServices::BAD_PARAM_VALUE, node, key->toString(),
               "\"" + parsed.rest + "\" is left over after the number " + parsed.value->toString() + " in \"" + text +
                   "\"");
        return {};
    }
    bool isRealRate(const PureValueRef& key) const {
        return key == A_FOLDING_SAMPLE_RATE.get(mContext) || key == A_SYNTH_CLOCK_FREQ.get(mContext);
    }
    // The node as the text names it: its kind and its path from the design.
    static std::string pathOf(const Node& node) {
        if (!node.getParent()) return "the design";
        std::string path;
        for (const Node* n = &node; n->getParent(); n = n->getParent()) path = "/" + n->getName()->toString() + path;
        const char* kind = dynamic_cast<const Wire*>(&node)    ? "wire "
                           : dynamic_cast<const Block*>(&node) ? "block "
                                                               : "model ";
        return kind + path;
    }
    // The text content of an element or attribute. The usual single text
    // child is read in place: building the content would copy it into the
    // document, and the attribute's own value getter searches the class
    // hierarchy at each call.
    static const XMLCh* textOf(const xc::DOMNode* node) {
        const xc::DOMNode* child = node->getFirstChild();
        const bool text = child && (child->getNodeType() == xc::DOMNode::TEXT_NODE ||
                                    child->getNodeType() == xc::DOMNode::CDATA_SECTION_NODE);
        if (text && !child->getNextSibling()) return child->getNodeValue();
        return node->getTextContent();
    }
    // The attribute's value, empty when there is none.
    static const XMLCh* attribute(const xc::DOMElement* element, const XMLCh* name) {
        const xc::DOMAttr* attr = element->getAttributeNode(name);
        return attr ? textOf(attr) : xc::XMLUni::fgZeroLenString;
    }

    const XMLServicesImpl& w;
    Design& mDesign;
    Context* mContext;
    const XMLServices::ErrorFunc& mErrorFunc;
    std::string& mDetail;
    Utf8 mUtf8;
    std::istringstream mText;
    static constexpr XMLSize_t kKeptText = 16;
    std::basic_string<XMLCh> mKey;
    Parsed mLast;
    std::unordered_map<std::basic_string<XMLCh>, Parsed> mParsed;
};

void XMLServicesImpl::Reader::readDocument(const xc::DOMElement* root) {
    bool seen = false;
    bool read = false;
    for (const xc::DOMNode* child = root->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != xc::DOMNode::ELEMENT_NODE) continue;
        const xc::DOMElement* element = static_cast<const xc::DOMElement*>(child);
        if (!w.is(element->getNamespaceURI(), w.mNamespace) || !w.is(element->getTagName(), w.mDesign)) continue;
        seen = true;
        if (!w.is(attribute(element, w.mVersion), w.mVersionValue)) continue;
        if (read) {
            report(XMLServices::MISPLACED_DESIGN);
            continue;
        }
        read = true;
        readNode(element, mDesign);
    }
    if (!seen)
        report(XMLServices::NO_DESIGN);
    else if (!read)
        report(XMLServices::NO_DESIGN_OF_VERSION);
}

void XMLServicesImpl::Reader::readNode(const xc::DOMElement* parent, Node& node) {
    for (const xc::DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != xc::DOMNode::ELEMENT_NODE) continue;
        const xc::DOMElement* element = static_cast<const xc::DOMElement*>(child);
        if (!w.is(element->getNamespaceURI(), w.mNamespace)) continue;
        const XMLCh* tag = element->getTagName();

        if (w.is(tag, w.mParam)) {
            const PureValueRef key = parseName(element);
            if (!key.valid()) {
                report(XMLServices::BAD_PARAM_NAME);
                continue;
            }
            if (node.getParam(key).valid()) report(XMLServices::DUPLICATE_PARAM);
            const ValueRefBase<Value> value = parseParamValue(element, node, key);
            if (value.valid()) node.setParam(key, value);
        } else if (w.is(tag, w.mWire)) {
            readChild<Block, Wire>(element, node, XMLServices::WIRE_OUTSIDE_BLOCK, XMLServices::WIRE_RENAMED);
        } else if (w.is(tag, w.mBlock)) {
            readChild<Model, Block>(element, node, XMLServices::BLOCK_OUTSIDE_MODEL, XMLServices::BLOCK_RENAMED);
        } else if (w.is(tag, w.mModel)) {
            readChild<Design, Model>(element, node, XMLServices::MODEL_OUTSIDE_DESIGN, XMLServices::MODEL_RENAMED);
        } else if (w.is(tag, w.mDesign)) {
            report(XMLServices::MISPLACED_DESIGN);
        }
    }
}

bool XMLServicesImpl::Reader::resolveParams(Node& node) {
    const Node& view = node;
    for (auto it = view.param_begin(); it != view.param_end();) {
        // Stepped first: an empty result removes the entry.
        const PureValueRef key = it->first;
        const ValueRefBase<Value> value = it->second;
        ++it;
        const ValueRefBase<Value> resolved = value->resolve(&mDesign);
        if (!resolved.valid()) {
            report(XMLServices::UNRESOLVED_PARAM);
            if (failed) return false;
        }
        // Writing back an unchanged value changes nothing on the nodes this
        // read made; on the design it marks the design changed, as always.
        if (&node == &mDesign || resolved.get_ptr() != value.get_ptr()) node[key] = resolved;
    }
    for (Node& child : node)
        if (!resolveParams(child)) return false;
    return true;
}

void XMLServicesImpl::fromXML(std::istream& in, Design& design, const XMLServices::ErrorFunc& errorFunc) {
    if (!FSDK_ASSERT(0 == design.size())) {
        in.setstate(std::ios::failbit);
        return;
    }
    DesignRestorer restorer(design);
    Reader reader(*this, design, errorFunc, mReportDetail);

    xc::DOMImplementation* impl = xc::DOMImplementationRegistry::getDOMImplementation(mLS);
    Releaser<xc::DOMLSParser> parser(impl->createLSParser(xc::DOMImplementationLS::MODE_SYNCHRONOUS, nullptr));
    xc::DOMConfiguration* config = parser.ptr->getDomConfig();
    if (config->canSetParameter(xc::XMLUni::fgDOMNamespaces, true))
        config->setParameter(xc::XMLUni::fgDOMNamespaces, true);
    // A design file is outside input: no document type (hence no entities),
    // no grammar or schema loaded from anywhere.
    DiagnosticRecorder diagnostics;
    config->setParameter(xc::XMLUni::fgDOMErrorHandler, &diagnostics);
    config->setParameter(xc::XMLUni::fgDOMDisallowDoctype, true);
    config->setParameter(xc::XMLUni::fgXercesLoadExternalDTD, false);
    config->setParameter(xc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
    config->setParameter(xc::XMLUni::fgXercesSchema, false);
    config->setParameter(xc::XMLUni::fgXercesLoadSchema, false);
    // The depth limit reports where the parse was when it stopped.
    config->setParameter(xc::XMLUni::fgXercesCalculateSrcOfs, true);
    DepthLimit depth(*parser.ptr);
    parser.ptr->setFilter(&depth);

    Releaser<xc::DOMLSInput> input(impl->createLSInput());
    LineIndex lines;
    IStreamSourceAdaptor source(&in, &lines);
    input.ptr->setByteStream(&source);
    const xc::DOMDocument* doc = nullptr;
    // Refused without a diagnostic: by the depth limit, which says where, or
    // by the DOM, which throws for an XML version it does not know.
    bool unknownVersion = false;
    try {
        doc = parser.ptr->parse(input.ptr);
    } catch (const xc::DOMLSException&) {
        // A stopped parse; its diagnostic was recorded, or the filter stopped it.
    } catch (const xc::DOMException&) {
        unknownVersion = true;
    }

    // The parser's document only when it had nothing to say: a truncated or
    // malformed file is never read in part.
    const xc::DOMElement* root = doc && !diagnostics.seen ? doc->getDocumentElement() : nullptr;
    if (diagnostics.seen) {
        reader.refuseDocument(diagnostics.message, diagnostics.row, diagnostics.col);
    } else if (depth.exceeded) {
        const std::pair<int, int> where = lines.at(depth.offset);
        reader.refuseDocument(
            "elements nest more than " + std::to_string(DepthLimit::kMaxDepth) + " deep, where a design file nests 6",
            where.first, where.second);
    } else if (unknownVersion) {
        reader.refuseDocument("the document's XML version is not one the reader takes", -1, -1);
    } else if (!root) {
        reader.report(XMLServices::NO_DOCUMENT_ELEMENT);
    } else if (!is(root->getNamespaceURI(), mNamespace)) {
        reader.report(XMLServices::WRONG_NAMESPACE);
    } else if (!is(root->getTagName(), mFennick)) {
        reader.report(XMLServices::WRONG_DOCUMENT_ELEMENT);
    } else {
        // Every value the document holds draws on one budget, besides its own.
        internal::SharedParseBudget budget(internal::kMaxDocumentElements);
        reader.readDocument(root);
        if (!reader.failed) reader.resolveParams(design);
    }

    if (reader.failed)
        in.setstate(std::ios::failbit);
    else
        restorer.keep();
}

// -------------------------------------------------------------- facade

XMLServices::XMLServices() {
    xc::XMLPlatformUtils::Initialize();
    mImpl = new XMLServicesImpl;
}

XMLServices::~XMLServices() {
    delete mImpl;
    xc::XMLPlatformUtils::Terminate();
}

// The XML library reports a failed allocation with an exception of its own.
std::ostream& XMLServices::toXML(std::ostream& out, const Design& design) {
    try {
        mImpl->toXML(out, design);
    } catch (const xc::OutOfMemoryException&) {
        throw std::bad_alloc();
    }
    return out;
}

std::istream& XMLServices::fromXML(std::istream& in, Design& design, const ErrorFunc& errorFunc) {
    try {
        mImpl->fromXML(in, design, errorFunc);
    } catch (const xc::OutOfMemoryException&) {
        throw std::bad_alloc();
    }
    return in;
}

bool XMLServices::defaultErrorFunc(ErrorType type, int row, int col) {
    std::cerr << "XMLServices: Parse Error:"
              << " type=" << static_cast<int>(type) << " row=" << row << " col=" << col << std::endl;
    return true;
}

bool XMLServices::silentErrorFunc(ErrorType, int, int) { return true; }

const std::string& XMLServices::reportDetail() const { return mImpl->mReportDetail; }

}  // namespace fsdk
