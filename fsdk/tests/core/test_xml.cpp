// The design XML: round trips, byte-identical writes checked by xmllint and
// against the XML library's own pretty printer, every read error kind, and
// refused input leaving the design unchanged.
#include <gmp.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/TransService.hpp>

#include <boost/function.hpp>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

#include <testsupport/gmp.h>
#include <testsupport/kitchecks.h>
#include <testsupport/tempdir.h>

#include "fsdk/xmlservices.h"
#include "graphsupport.h"
#include "referencetool.h"

namespace fsdk {
namespace {

using test::GraphTest;
using testsupport::TempDir;

// The design's content without the XML: every node by path, its parameters,
// and each block's ports with the paths of their wires.
std::string canonical(const Node& node) {
    std::ostringstream out;
    out << node.value()->getPath() << "\n";
    for (auto it = node.param_begin(); it != node.param_end(); ++it)
        out << "  " << it->first->toString() << " = " << it->second->toString() << "\n";
    if (const Block* block = dynamic_cast<const Block*>(&node))
        for (const Port& port : block->ports())
            out << "  port " << port.getName()->toString() << " <- " << port.getWire().value()->getPath() << "\n";
    for (const Node& child : node) out << canonical(child);
    return out.str();
}

namespace xc = XERCES_CPP_NAMESPACE;

// The document as the XML library lays it out: the design's DOM tree (the
// "design" element with its version, every other node's element with its
// name, a "param" element of text per parameter, all in the design's
// namespace), pretty-printed by the library's serializer.
class LibraryWriter {
public:
    std::string write(const Design& design) {
        xc::DOMImplementation* impl = xc::DOMImplementationRegistry::getDOMImplementation(wide("LS").str());
        xc::DOMDocument* doc = impl->createDocument(wide(kNamespace).str(), wide("fennick").str(), nullptr);
        element(*doc, doc->getDocumentElement(), design);
        xc::DOMLSSerializer* serializer = impl->createLSSerializer();
        serializer->getDomConfig()->setParameter(xc::XMLUni::fgDOMWRTFormatPrettyPrint, true);
        xc::MemBufFormatTarget target;
        xc::DOMLSOutput* output = impl->createLSOutput();
        output->setByteStream(&target);
        EXPECT_TRUE(serializer->write(doc->getDocumentElement(), output));
        output->release();
        serializer->release();
        doc->release();
        return std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
    }

private:
    static constexpr const char* kNamespace = "urn:fennick:design";

    static xc::TranscodeFromStr wide(const std::string& text) {
        return xc::TranscodeFromStr(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "UTF-8");
    }

    void element(xc::DOMDocument& doc, xc::DOMElement* parent, const Node& node) {
        const char* tag = dynamic_cast<const Wire*>(&node)    ? "wire"
                          : dynamic_cast<const Block*>(&node) ? "block"
                          : dynamic_cast<const Model*>(&node) ? "model"
                                                              : "design";
        xc::DOMElement* e = doc.createElementNS(wide(kNamespace).str(), wide(tag).str());
        if (dynamic_cast<const Design*>(&node))
            e->setAttributeNS(wide(kNamespace).str(), wide("version").str(), wide("1.2").str());
        else
            e->setAttributeNS(wide(kNamespace).str(), wide("name").str(), wide(node.getName()->toString()).str());
        parent->appendChild(e);
        for (auto it = node.param_begin(); it != node.param_end(); ++it) {
            xc::DOMElement* param = doc.createElementNS(wide(kNamespace).str(), wide("param").str());
            param->setAttributeNS(wide(kNamespace).str(), wide("name").str(), wide(it->first->toString()).str());
            param->appendChild(doc.createTextNode(wide(it->second->toString()).str()));
            e->appendChild(param);
        }
        for (const Node& child : node) element(doc, e, child);
    }
};

class XmlTest : public GraphTest {
protected:
    std::string write(const Design& d) {
        std::ostringstream out;
        xml.toXML(out, d);
        EXPECT_TRUE(out.good());
        return out.str();
    }

    // Reads the text into the design with an error function that records
    // every report and answers `fatal`; returns whether the stream failed.
    bool read(const std::string& text, Design& into, bool fatal = true) {
        std::istringstream in(text);
        reports.clear();
        xml.fromXML(in, into, [this, fatal](XMLServices::ErrorType type, int row, int col) {
            reports.emplace_back(type, row, col);
            return fatal;
        });
        return in.fail();
    }

    std::vector<int> kinds() const {
        std::vector<int> result;
        for (const auto& report : reports) result.push_back(std::get<0>(report));
        return result;
    }

    // A design of two models, one used by the other, with parameters of
    // every kind of value.
    void buildRich(Design& d) {
        Context* c = d.getContext();
        Model* top = Model::create(d, "top");
        Model* sub = Model::create(d, "sub é");
        (*top)[A_SYNTH_OUTPUT_MODE] = str("synthOutputHDLRoot");
        Block* in = Block::create(*top, "in");
        (*in)[A_BLOCK_TYPE] = A_INPUT_BLOCK;
        Wire* x = Wire::create(*in, num(0));
        Block* inst = Block::create(*top, PureTupleValue::get(str("inst"), num(3), c));
        (*inst)[A_BLOCK_TYPE] = A_MODEL_BLOCK;
        (*inst)[A_MODEL_NODE] = *sub;
        (*inst)[num(0)] = *x;
        Wire* y = Wire::create(*inst, "y");
        (*y)[str("width")] = num(-17);
        Block* out = Block::create(*top, "out");
        (*out)[A_BLOCK_TYPE] = A_OUTPUT_BLOCK;
        (*out)[str("a")] = *y;
        (*out)[str("b")] = *y;

        Block* s = Block::create(*sub, "s <&> \"q\"");
        Wire* sw = Wire::create(*s, "w/1");
        (*Block::create(*sub, "t"))[str("in")] = *sw;

        // Numbers: wide integers, fractions, specials, negatives.
        const testsupport::Mpz wide = testsupport::mpzOf("-123456789012345678901234567890123456789");
        (*s)[str("wide")] = NumberValue::get(wide, c);
        (*s)[str("fraction")] = NumberValue::fromMPZ(wide, 200, c);
        (*s)[str("half")] = NumberValue::get(0.5, c);
        (*s)[str("inf")] = NumberValue::get(-std::numeric_limits<double>::infinity(), c);
        (*s)[str("nan")] = NumberValue::get(std::numeric_limits<double>::quiet_NaN(), c);
        // Strings that need quoting and XML escaping.
        (*s)[str("text")] = str("a \"quoted\" \\ back\tslash\nline <tag> & ]]> é");
        (*s)[str("empty")] = str("");
        // Tuples, pure and not, nested and repeated.
        (*s)[PureTupleValue::get(str("k"), num(1), c)] =
            TupleValue::get(num(7), num(7), num(7), num(7), PureTupleValue::get(str("x"), c), c);
        (*s)[str("refs")] = TupleValue::get(top->value(), x->value(), d.value(), c);
        (*d.getModel(str("top")))[str("self")] = *top;
        d.setParam(str("designSetting"), num(42));
    }

    XMLServices xml;
    std::vector<std::tuple<int, int, int>> reports;
};

TEST_F(XmlTest, RoundTripKeepsEverything) {
    buildRich(*design);
    const std::string text = write(*design);
    Design copy(ctx);
    EXPECT_FALSE(read(text, copy));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(canonical(*design), canonical(copy));
    EXPECT_EQ(text, write(copy));

    // References are bound to the new design's nodes.
    Model* top = copy.getModel(str("top"));
    Block* inst = top->getBlock(PureTupleValue::get(str("inst"), num(3), ctx));
    ASSERT_NE(nullptr, inst);
    EXPECT_EQ(copy.getModel(str("sub é")), nodeParamToNode<Model>((*inst)[A_MODEL_NODE]));
    EXPECT_EQ(1u, top->getBlock(str("in"))->getWire(num(0))->port_size());
    EXPECT_EQ(top, nodeParamToNode<Model>((*top)[str("self")]));
    EXPECT_TRUE((*top->getBlock(str("in")))[A_BLOCK_TYPE] == A_INPUT_BLOCK);
    EXPECT_EQ(top->getBlock(str("in")), top->getInputBlock());
}

TEST_F(XmlTest, WritesAreIdenticalAndWellFormed) {
    TempDir dir;
    buildRich(*design);
    const std::string text = write(*design);
    EXPECT_EQ(text, write(*design));
    testsupport::writeFile(dir.file("design.xml"), text);
    EXPECT_TRUE(test::toolAccepts("xmllint --noout", dir.file("design.xml")));

    // Insertion order does not matter, only names and keys.
    Design other(ctx);
    Model* b = Model::create(other, "b");
    Model* a = Model::create(other, "a");
    (*a)[str("z")] = num(1);
    (*a)[str("y")] = num(2);
    Block::create(*b, "2");
    Block::create(*b, "1");
    Design same(ctx);
    Model* a2 = Model::create(same, "a");
    (*a2)[str("y")] = num(2);
    (*a2)[str("z")] = num(1);
    Model* b2 = Model::create(same, "b");
    Block::create(*b2, "1");
    Block::create(*b2, "2");
    EXPECT_EQ(write(other), write(same));

    // An empty design is one empty "design" element of version 1.2.
    Design empty(ctx);
    const std::string emptyText = write(empty);
    testsupport::writeFile(dir.file("empty.xml"), emptyText);
    EXPECT_TRUE(test::toolAccepts("xmllint --noout", dir.file("empty.xml")));
    EXPECT_NE(std::string::npos, emptyText.find("<fennick xmlns=\"urn:fennick:design\">"));
    EXPECT_NE(std::string::npos, emptyText.find("<design version=\"1.2\"/>"));
    // Names are UTF-8 whatever the locale of the process.
    EXPECT_NE(std::string::npos, text.find("sub \xc3\xa9"));
}

// Every layout the format has and every character an escape or the
// transcoder treats apart, in names, keys and values: the library's printer
// gives the same bytes.
TEST_F(XmlTest, WritesTheBytesOfTheLibrarysPrettyPrinter) {
    const std::string specials =
        "q\"a'<b>&c]]>d\te\nf\rg \x7f \xc2\x85 \xe2\x80\xa8 \xc3\xa9 \xf0\x9f\x98\x80 \xef\xbf\xbd";
    std::vector<std::pair<std::string, std::function<void(Design&)>>> cases = {
        {"empty design", [](Design&) {}},
        {"design parameters only", [this](Design& d) { d.setParam(str("k"), num(1)); }},
        {"model without content", [](Design& d) { Model::create(d, "m"); }},
        {"block and wire without content",
         [](Design& d) { Wire::create(*Block::create(*Model::create(d, "m"), "b"), "w"); }},
        {"every kind of value", [this](Design& d) { buildRich(d); }},
        {"specials in names, keys and values",
         [&](Design& d) {
             d.setParam(str(specials), str(specials));
             Model* m = Model::create(d, specials);
             (*m)[str(specials)] = str(specials);
             Block* b = Block::create(*m, PureTupleValue::get(str(specials), num(-3), ctx));
             (*Wire::create(*b, specials))[str("w")] = str(specials + "\n");
             (*b)[str("blank")] = str(" ");
             (*b)[str("empty")] = str("");
         }},
    };
    LibraryWriter library;
    for (const auto& c : cases) {
        Design d(ctx);
        c.second(d);
        EXPECT_EQ(library.write(d), write(d)) << c.first;
    }
}

TEST_F(XmlTest, TextThatXmlCannotCarryIsNotWritten) {
    // A control character (NUL among them), bytes that are no UTF-8 and a
    // non-character, each as a key and as a value.
    const std::string bad[] = {"ctl\x01", std::string("nul\0after", 9), "latin\xe9", "\xff", "\xef\xbf\xbe"};
    for (const std::string& text : bad)
        for (const bool asKey : {true, false}) {
            Design d(ctx);
            (*Model::create(d, "m"))[str(asKey ? text : "p")] = str(asKey ? "ok" : text);
            std::ostringstream out;
            xml.toXML(out, d);
            EXPECT_TRUE(out.fail()) << text << (asKey ? " as a key" : " as a value");
            EXPECT_EQ("", out.str());
        }
}

// Wraps the body of a "design" element into a document.
std::string doc(const std::string& body) {
    return "<fennick xmlns=\"urn:fennick:design\"><design version=\"1.2\">" + body + "</design></fennick>";
}

struct ReadCase {
    const char* name;
    std::string text;
    std::vector<int> kinds;
    // The content read when every report answers "not fatal".
    std::string content;
};

TEST_F(XmlTest, EveryReadErrorKind) {
    const std::string ns = "xmlns=\"urn:fennick:design\"";
    const std::vector<ReadCase> cases = {
        {"wrong namespace", "<fennick xmlns=\"urn:other\"><design version=\"1.2\"/></fennick>", {1}, ""},
        {"wrong root", "<kennick " + ns + "><design version=\"1.2\"/></kennick>", {2}, ""},
        {"bad param name", doc("<param name=\"(\">1</param><param name=\"[/x]\">1</param>"), {3, 3}, ""},
        {"bad param value", doc("<param name=\"k\">(1 2</param><param name=\"j\"/>"), {4, 4}, ""},
        {"duplicate param", doc("<param name=\"k\">1</param><param name=\"k\">2</param>"), {5}, "k = 2"},
        {"wire outside block", doc("<model name=\"m\"><wire name=\"w\"/></model>"), {6}, "/m"},
        {"wire renamed",
         doc("<model name=\"m\"><block name=\"b\"><wire name=\"w\"/><wire name=\"w\"/></block></model>"),
         {7},
         "/m/b/(dupName 0 w)"},
        {"block outside model",
         doc("<block name=\"b\"><param name=\"k\">1</param><wire name=\"w\"/></block>"),
         {8},
         ""},
        {"block renamed",
         doc("<model name=\"m\"><block name=\"b\"/><block name=\"b\"/></model>"),
         {9},
         "/m/(dupName 0 b)"},
        {"block without name", doc("<model name=\"m\"><block/></model>"), {9}, "/m/invalidName"},
        {"model outside design", doc("<model name=\"m\"><model name=\"n\"/></model>"), {10}, "/m"},
        {"model renamed", doc("<model name=\"m\"/><model name=\"m\"/>"), {11}, "/(dupName 0 m)"},
        {"design inside", doc("<model name=\"m\"><design version=\"1.2\"/></model>"), {12}, "/m"},
        {"second design",
         "<fennick " + ns + "><design version=\"1.2\"><param name=\"a\">1</param></design>" +
             "<design version=\"1.2\"><param name=\"b\">2</param></design></fennick>",
         {12},
         "a = 1"},
        {"no design", "<fennick " + ns + "><other/></fennick>", {13}, ""},
        {"empty root", "<fennick " + ns + "/>", {13}, ""},
        {"no design of version", "<fennick " + ns + "><design version=\"1.1\"/></fennick>", {14}, ""},
        {"unresolved",
         doc("<model name=\"m\"><block name=\"b\"><param name=\"in\">[/m/none]</param></block></model>"),
         {15},
         "/m/b"},
        {"error deep in the tree",
         doc("<model name=\"m\"><block name=\"b\"><wire name=\"w\"><param "
             "name=\"k\">+x</param></wire></block></model>"),
         {4},
         "/m/b/w"},
        {"foreign and other elements pass",
         "<fennick " + ns + "><!-- c --><x:design xmlns:x=\"urn:x\" version=\"1.2\"/><design version=\"1.2\">" +
             "<other/><x:model xmlns:x=\"urn:x\" name=\"n\"/> <param name=\"k\"><![CDATA[(1]]> 2)</param>" +
             "</design></fennick>",
         {},
         "k = (1 2)"},
        {"forward reference",
         doc("<model name=\"m\"><block name=\"a\"><param name=\"in\">[/m/z/q]</param></block>"
             "<block name=\"z\"><wire name=\"q\"/></block></model>"),
         {},
         "port in <- /m/z/q"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fatal reports fail the read and leave the design as it was.
        Design fatal(ctx);
        EXPECT_EQ(!c.kinds.empty(), read(c.text, fatal, true));
        if (!c.kinds.empty()) {
            EXPECT_EQ(0u, fatal.size() + fatal.param_size());
        }
        const std::vector<int> fatalKinds = kinds();
        // Reports that are not fatal let the read go on.
        Design lenient(ctx);
        EXPECT_FALSE(read(c.text, lenient, false));
        EXPECT_EQ(c.kinds, kinds());
        for (const auto& report : reports) {
            EXPECT_EQ(-1, std::get<1>(report));
            EXPECT_EQ(-1, std::get<2>(report));
        }
        if (!c.content.empty()) {
            EXPECT_NE(std::string::npos, canonical(lenient).find(c.content)) << canonical(lenient);
        }
        if (c.kinds.empty()) {
            EXPECT_EQ(canonical(lenient), canonical(fatal));
        }
        // A fatal report stops only the resolution, never the tree walk.
        EXPECT_EQ(c.kinds, fatalKinds);
    }
}

// A parameter's value is its element's whole text content, however the
// text is split into character data, sections, references and comments.
TEST_F(XmlTest, ParameterTextInEveryForm) {
    const struct {
        const char* name;
        const char* param;
    } cases[] = {
        {"plain", "(1 \"a\")"},
        {"section", "<![CDATA[(1 \"a\")]]>"},
        {"split by a comment", "(1 <!-- c -->\"a\")"},
        {"split by a section", "(1 <![CDATA[\"a\"]]>)"},
        {"character references", "&#40;1 &quot;a&quot;&#x29;"},
        {"in a foreign element", "<x:t xmlns:x=\"urn:x\">(1 \"a\")</x:t>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Design d(ctx);
        EXPECT_FALSE(read(doc(std::string("<param name=\"k\">") + c.param + "</param>"), d));
        EXPECT_EQ(TupleValue::get(num(1), str("a"), ctx), d.getParam(str("k")));
    }
}

// Decimal text reads as an integer, and a number with text left over is
// refused, naming the node, the parameter and the text; the rates held as
// real numbers read their whole decimal text.
TEST_F(XmlTest, NumbersWithTextLeftOverAndRealRates) {
    struct Row {
        const char* key;
        const char* text;
        // The value read, or empty when refused with `detail`.
        ValueRefBase<Value> value;
        std::string detail;
    };
    const std::string at = "block /m/b, parameter ";
    const Row rows[] = {
        {"constValue", "12.5", {}, at + "constValue: \".5\" is left over after the number 12 in \"12.5\""},
        {"delayLength", "1 2", {}, at + "delayLength: \"2\" is left over after the number 1 in \"1 2\""},
        {"constValue",
         "0x1.8p+0 x",
         {},
         at + "constValue: \"x\" is left over after the number 0x1.8p+0 in "
              "\"0x1.8p+0 x\""},
        {"delayLength", " 7\n  ", num(7), ""},
        {"constValue", "0x1.8p+0", NumberValue::get(1.5, ctx), ""},
        {"constValue", "+inf", NumberValue::get(std::numeric_limits<double>::infinity(), ctx), ""},
        {"foldingSampleRate", "2.5", NumberValue::get(2.5, ctx), ""},
        {"foldingSampleRate", "0.5", NumberValue::get(0.5, ctx), ""},
        {"foldingSampleRate", "25", num(25), ""},
        {"synthClockFreq", "64.5", NumberValue::get(64.5, ctx), ""},
        {"synthClockFreq", " 1.6e2 ", num(160), ""},
        {"synthClockFreq", "-2.5E-1", NumberValue::get(-0.25, ctx), ""},
        {"synthClockFreq", "+12.", num(12), ""},
        {"foldingSampleRate", "2.5x", {}, at + "foldingSampleRate: \"2.5x\" is not a decimal number"},
        {"foldingSampleRate", "2.5 1", {}, at + "foldingSampleRate: \"2.5 1\" is not a decimal number"},
        {"foldingSampleRate", "1e", {}, at + "foldingSampleRate: \"1e\" is not a decimal number"},
        {"foldingSampleRate", "fast", str("fast"), ""},
        {"constValue", "(1 2", {}, at + "constValue: \"(1 2\" is not a value"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " " + row.text);
        Design d(ctx);
        std::vector<std::string> details;
        std::istringstream in(doc(std::string("<model name=\"m\"><block name=\"b\"><param name=\"") + row.key + "\">" +
                                  row.text + "</param></block></model>"));
        xml.fromXML(in, d, [&](XMLServices::ErrorType type, int, int) {
            EXPECT_EQ(XMLServices::BAD_PARAM_VALUE, type);
            details.push_back(xml.reportDetail());
            return true;
        });
        if (row.value.valid()) {
            EXPECT_FALSE(in.fail());
            EXPECT_TRUE(details.empty());
            const Model* m = d.getModel(str("m"));
            ASSERT_NE(nullptr, m);
            EXPECT_EQ(row.value, m->getBlock(str("b"))->getParam(str(row.key)));
        } else {
            EXPECT_TRUE(in.fail());
            EXPECT_EQ(std::vector<std::string>{row.detail}, details);
        }
        // Only while its report is made.
        EXPECT_EQ("", xml.reportDetail());
    }
    // Models and wires are named by their kind too.
    Design d(ctx);
    std::string detail;
    std::istringstream in(
        doc("<model name=\"m\"><param name=\"k\">3.5</param><block name=\"b\"><wire name=\"w\"><param "
            "name=\"k\">4.5</param></wire></block></model>"));
    std::vector<std::string> details;
    xml.fromXML(in, d, [&](XMLServices::ErrorType, int, int) {
        details.push_back(xml.reportDetail());
        return false;
    });
    EXPECT_EQ((std::vector<std::string>{"model /m, parameter k: \".5\" is left over after the number 3 in \"3.5\"",
                                        "wire /m/b/w, parameter k: \".5\" is left over after the number 4 in \"4.5\""}),
              details);
}

TEST_F(XmlTest, AnUnresolvedReferenceThatIsNotFatalIsRemoved) {
    Design d(ctx);
    EXPECT_FALSE(read(doc("<model name=\"m\"><block name=\"b\"><param name=\"in\">[/none]</param>"
                          "<param name=\"n\">1</param></block></model>"),
                      d, false));
    Block* b = d.getModel(str("m"))->getBlock(str("b"));
    EXPECT_FALSE(b->getParam(str("in")).valid());
    EXPECT_EQ(num(1), b->getParam(str("n")));
}

TEST_F(XmlTest, RefusedDocumentsFailAtTheirPositionAndChangeNothing) {
    std::string good;
    {
        Design d(ctx);
        buildRich(d);
        good = write(d);
    }
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"malformed", doc("<model name=\"m\"><block name=\"b\"></model>")},
        {"not xml", "design"},
        {"empty", ""},
        {"internal entity", "<!DOCTYPE fennick [<!ENTITY e \"(1 2)\">]>" + doc("<param name=\"k\">&e;</param>")},
        {"external entity",
         "<!DOCTYPE fennick [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>" + doc("<param name=\"k\">&e;</param>")},
        {"external dtd", "<!DOCTYPE fennick SYSTEM \"file:///nonexistent.dtd\">" + doc("")},
        {"entity expansion", "<!DOCTYPE fennick [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
                                 doc("<param name=\"k\">&b;</param>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Design d(ctx);
        d.setParam(str("kept"), num(1));
        // Even an error function that calls nothing fatal cannot make a
        // refused document a success.
        EXPECT_TRUE(read(c.second, d, false));
        ASSERT_EQ(1u, reports.size());
        EXPECT_EQ(XMLServices::NO_DOCUMENT_ELEMENT, std::get<0>(reports[0]));
        EXPECT_GE(std::get<1>(reports[0]), 1);
        EXPECT_GE(std::get<2>(reports[0]), 1);
        EXPECT_EQ(0u, d.size());
        EXPECT_EQ(1u, d.param_size());
        EXPECT_EQ(num(1), d.getParam(str("kept")));
    }
}

// Small files that once took seconds to minutes, or gigabytes, to read or
// write back (values that expand beyond the value budget, nesting far
// deeper than the format), or ended the process.
TEST_F(XmlTest, HostileSmallDocumentsAreRefusedAtOnce) {
    auto repeats = [](int levels, const std::string& repeat) {
        std::string text = "0";
        for (int i = 0; i < levels; ++i) text = "(" + text + repeat + ")";
        return text;
    };
    // Elements the reader passes over, nested `depth` deep.
    auto elements = [](int depth, bool closed = true) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<a>";
        for (int i = 0; closed && i < depth; ++i) text += "</a>";
        return text;
    };
    const std::vector<ReadCase> cases = {
        {"repeats of repeats", doc("<param name=\"p\">" + repeats(4, "^100") + "</param>"), {4}, ""},
        {"fifteen triples", doc("<param name=\"p\">" + repeats(15, " ^3") + "</param>"), {4}, ""},
        // The document element and the design are two levels.
        {"as deep as allowed", doc(elements(62)), {}, ""},
        {"one level more", doc(elements(63)), {0}, ""},
        {"fifty thousand levels", doc(elements(50000)), {0}, ""},
        {"three hundred thousand levels", doc(elements(300000)), {0}, ""},
        {"unclosed levels", doc(elements(300000, false)), {0}, ""},
        // The DOM throws for an XML version it cannot hold.
        {"unknown XML version", "<?xml version=\"1.8\"?>" + doc(""), {0}, ""},
        {"XML 1.1", "<?xml version=\"1.1\"?>" + doc("<param name=\"k\">1</param>"), {}, ""},
    };
    EXPECT_EQ(177u, cases[1].text.size());
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Design d(ctx);
        d.setParam(str("kept"), num(1));
        EXPECT_EQ(!c.kinds.empty(), read(c.text, d, true));
        EXPECT_EQ(c.kinds, kinds());
        if (!c.kinds.empty()) {
            // Compared by count: printing what a failure kept could be huge.
            EXPECT_EQ(0u, d.size());
            EXPECT_EQ(1u, d.param_size());
            EXPECT_EQ(num(1), d.getParam(str("kept")));
        }
    }
}

// A document refused whole says why while the error function runs, and
// where when the parser knows: the line and the column after the start tag
// that went past 64 levels, or the parser's own position and words.
TEST_F(XmlTest, ADocumentRefusedWholeSaysWhyAndWhere) {
    // The document element and the design are lines 1 and 2, so the 63rd
    // element below them, the 65th level, is on line 65.
    std::string deep = "<fennick xmlns=\"urn:fennick:design\">\n<design version=\"1.2\">\n";
    for (int i = 0; i < 70; ++i) deep += "<a>\n";
    struct Case {
        const char* name;
        std::string text;
        int row, col;
        std::string why;  // empty: any text will do, the parser's
    };
    const Case cases[] = {
        {"nested too deep", deep, 65, 4, "elements nest more than 64 deep, where a design file nests 6"},
        {"nested too deep after a long preamble", "<!--" + std::string(600000, 'c') + "\n-->\n" + deep, 67, 4,
         "elements nest more than 64 deep, where a design file nests 6"},
        {"truncated", "<fennick><design version=\"1.2\">\n<model", 2, 7, ""},
        {"unknown XML version", "<?xml version=\"1.8\"?>" + doc(""), -1, -1,
         "the document's XML version is not one the reader takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        Design d(ctx);
        std::vector<std::string> details;
        xml.fromXML(in, d, [&](XMLServices::ErrorType type, int row, int col) {
            EXPECT_EQ(type, XMLServices::NO_DOCUMENT_ELEMENT);
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(col, c.col);
            details.push_back(xml.reportDetail());
            return true;
        });
        EXPECT_TRUE(in.fail());
        ASSERT_EQ(details.size(), 1u);
        if (c.why.empty())
            EXPECT_FALSE(details[0].empty());
        else
            EXPECT_EQ(details[0], c.why);
        EXPECT_EQ(xml.reportDetail(), "");
    }
}

// Each value keeps its own budget of 2^22 tuple elements, and the values of
// one document share 2^24: sixty values of the largest size each would take
// gigabytes, yet four fill the document and the fifth is refused at once.
TEST_F(XmlTest, TheValuesOfADocumentShareOneBudget) {
    std::string body;
    for (int i = 0; i < 60; ++i)
        body += "<param name=\"p" + std::to_string(i) + "\">(" + std::to_string(i) + " ^4194304)</param>";
    const std::string text = doc(body);
    EXPECT_GT(3000u, text.size());

    // Read on past each report: the first four values are whole, the others
    // find the budget spent.
    Design kept(ctx);
    EXPECT_FALSE(read(text, kept, false));
    EXPECT_EQ(std::vector<int>(56, XMLServices::BAD_PARAM_VALUE), kinds());
    ASSERT_EQ(4u, kept.param_size());
    for (int i = 0; i < 4; ++i) {
        const ValueRefBase<TupleValue> value = valueAs<TupleValue>(kept.getParam(str("p" + std::to_string(i))));
        ASSERT_TRUE(value.valid()) << i;
        EXPECT_EQ(4194304u, value->size()) << i;
    }

    // A new document has the whole budget again, and one value at its own
    // limit reads in any document.
    Design again(ctx);
    EXPECT_FALSE(read(doc("<param name=\"p\">(0 ^4194304)</param>"), again, true));
    EXPECT_EQ(std::vector<int>{}, kinds());
    Design over(ctx);
    EXPECT_TRUE(read(doc("<param name=\"p\">(0 ^4194305)</param>"), over, true));
    EXPECT_EQ(std::vector<int>{XMLServices::BAD_PARAM_VALUE}, kinds());
}

TEST_F(XmlTest, AFailedReadLeavesTheDesignAsItWas) {
    Design d(ctx);
    d.setParam(str("kept"), num(1));
    d.setParam(str("changed"), num(2));
    const std::string text =
        doc("<param name=\"changed\">3</param><param name=\"new\">4</param>"
            "<model name=\"m\"><block name=\"b\"><param name=\"in\">[/none]</param></block></model>");
    // The design's own parameter counts as a duplicate.
    EXPECT_TRUE(read(text, d, true));
    EXPECT_EQ((std::vector<int>{XMLServices::DUPLICATE_PARAM}), kinds());
    EXPECT_EQ("\n  changed = 2\n  kept = 1\n", canonical(d));

    // A failure found while binding references, after the whole tree exists.
    EXPECT_TRUE(read(doc("<param name=\"new\">4</param><model name=\"m\"><block name=\"b\">"
                         "<param name=\"in\">[/none]</param></block></model>"),
                     d, true));
    EXPECT_EQ((std::vector<int>{XMLServices::UNRESOLVED_PARAM}), kinds());
    EXPECT_EQ("\n  changed = 2\n  kept = 1\n", canonical(d));
}

TEST_F(XmlTest, StreamsAndErrorFunctions) {
    // A stream that was never opened: kind 0, and its fail flag stays.
    std::ifstream missing("/nonexistent/design.xml");
    Design d(ctx);
    std::vector<int> seen;
    xml.fromXML(missing, d, [&](XMLServices::ErrorType type, int, int) {
        seen.push_back(type);
        return false;
    });
    EXPECT_TRUE(missing.fail());
    EXPECT_EQ((std::vector<int>{0}), seen);

    // The end of the input alone leaves the stream good.
    std::istringstream in(doc("<param name=\"k\">1</param>"));
    xml.fromXML(in, d, XMLServices::silentErrorFunc);
    EXPECT_TRUE(in.good());

    std::istringstream bad("<fennick/>");
    Design other(ctx);
    testing::internal::CaptureStderr();
    xml.fromXML(bad, other, XMLServices::defaultErrorFunc);
    EXPECT_EQ("XMLServices: Parse Error: type=1 row=-1 col=-1\n", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(bad.fail());

    std::istringstream again("<fennick/>");
    EXPECT_THROW(xml.fromXML(again, other, XMLServices::ErrorFunc()), boost::bad_function_call);
    EXPECT_EQ(0u, other.size());

    // Reading needs a design without models.
    Model::create(other, "m");
    std::istringstream intoFull(doc(""));
    EXPECT_EQ("0 == design.size()",
              testsupport::failedCheck([&] { xml.fromXML(intoFull, other, XMLServices::silentErrorFunc); }));

    // Instances may coexist and follow one another.
    {
        XMLServices second;
        std::ostringstream out;
        second.toXML(out, d);
        EXPECT_EQ(write(d), out.str());
    }
    std::ostringstream out;
    xml.toXML(out, d);
    EXPECT_TRUE(out.good());
}

}  // namespace
}  // namespace fsdk
