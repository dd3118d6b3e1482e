// Writing the entity-import file with the DOM of Xerces-C.
#include "cyclar/entity_import.h"

#include "cyclar/vo_parser.h"

#include <fileout/fileout.h>
#include <fileout/replacement.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string_view>
#include <vector>

using namespace xercesc;

namespace {

// Xerces text from UTF-8, released with the library's own call.
class XmlText {
public:
    // transcode allocates a fresh buffer that this object alone owns, which is why copying is
    // deleted: a copy would release the same buffer twice.
    explicit XmlText(const std::string& text) : mText(XMLString::transcode(text.c_str())) {}
    ~XmlText() { XMLString::release(&mText); }
    XmlText(const XmlText&) = delete;
    XmlText& operator=(const XmlText&) = delete;
    // Implicit, so a temporary XmlText can stand directly in a DOM call. The pointer lasts only
    // until the end of that full expression and must not be kept.
    operator const XMLCh*() const { return mText; }

private:
    XMLCh* mText;
};

// The library stays initialised for the life of the writer call.
class XmlLibrary {
public:
    // Must be constructed before the first XmlText or DOM object of a call and outlive the last of
    // them, since their release calls need the library running.
    XmlLibrary() { XMLPlatformUtils::Initialize(); }
    ~XmlLibrary() { XMLPlatformUtils::Terminate(); }
    XmlLibrary(const XmlLibrary&) = delete;
    XmlLibrary& operator=(const XmlLibrary&) = delete;
};

// DOM objects are given back through release(), not delete. Releasing the document frees its
// elements as well, so the raw DOMElement pointers in this code own nothing.
struct ReleaseDocument {
    void operator()(DOMDocument* d) const { d->release(); }
};
struct ReleaseSerializer {
    void operator()(DOMLSSerializer* s) const { s->release(); }
};
struct ReleaseOutput {
    void operator()(DOMLSOutput* o) const { o->release(); }
};

void setAttribute(DOMElement* element, const char* name, const std::string& value)
{
    element->setAttribute(XmlText(name), XmlText(value));
}

DOMElement* newElement(DOMDocument* doc, const char* name)
{
    return doc->createElement(XmlText(name));
}

// The letters accepted from a caller's type text. The zero that addPort starts with fails here
// too, which selects the default letter.
bool knownType(char c)
{
    return c == 'u' || c == 's' || c == 'b' || c == 'f';
}

// The flag bus tells a one-bit port declared with a range from a plain one-bit port; width alone
// is 1 for both.
struct PortInfo {
    std::string name;
    int width;
    bool bus;
};

// The interface of one port, and its letter appended to the type list.
void addPort(DOMDocument* doc, DOMElement* entity, const PortInfo& port, bool input, int index, int count,
             const std::string& types, const std::string& clock, std::string& typeList)
{
    DOMElement* interface = newElement(doc, "interface");
    setAttribute(interface, "name", port.name);
    setAttribute(interface, "bustype", "wire");
    setAttribute(interface, "direction", input ? "end" : "start");
    setAttribute(interface, "clock", clock);
    DOMElement* element = newElement(doc, "port");
    setAttribute(element, "name", port.name);
    setAttribute(element, "width", std::to_string(port.width));
    setAttribute(element, "role", "wire");
    setAttribute(element, "direction", input ? "Input" : "Output");
    const bool rangedBit = port.width == 1 && port.bus;
    setAttribute(element, "vhdl-type", port.width == 1 && !port.bus ? "STD_LOGIC" : "STD_LOGIC_VECTOR");
    char letter = 0;
    // A one-bit bus is 'u' whatever the caller asked for. Otherwise the type text counts only with
    // exactly one letter per port of this direction: "bs" for three ports is ignored as a whole,
    // not applied to the first two.
    if (rangedBit)
        letter = 'u';
    else if (types.size() == size_t(count) && types != "-")
        letter = types[index];
    // With types "-" and three ports, a plain bit, an 8-bit bus and a one-bit bus, the list grows
    // to "b s u ". Each letter is followed by a blank, the last one too.
    typeList += knownType(letter) ? letter : (port.width == 1 ? 'b' : 's');
    typeList += ' ';
    interface->appendChild(element);
    entity->appendChild(interface);
}

// Extraction skips runs of white space, so a trailing blank in the clock names adds no empty entry
// that would upset the count.
std::vector<std::string> splitBlanks(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> names;
    for (std::string n; in >> n;)
        names.push_back(n);
    return names;
}

}  // namespace

// Builds the document in memory, serialises it to a buffer and hands that over as one file.
// Returns nullopt on success, otherwise the reason. The two type lists are appended to while the
// ports are added, so they should come in empty and may already hold letters when a failure is
// returned.
fileout::Failure writeEntityImport(const VoParser& parser, int inputs, int outputs, int clocks,
                                   const std::string& clockNames, const std::string& topLevelName,
                                   const std::string& folder, const std::string& inputTypes,
                                   const std::string& outputTypes, std::string& inputTypeList,
                                   std::string& outputTypeList)
{
    // An empty folder is the current one, not the root.
    const std::string path = (std::filesystem::path(folder) / (topLevelName + "_import.entityimport")).string();
    const std::string failed = "Cannot write the entity-import file '" + path + "': ";
    // Outside the try: the library's exceptions must be destroyed while it is
    // still initialised.
    XmlLibrary library;
    try {
        DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(XmlText("LS"));
        // createDocument also makes the root element "entity", which is then fetched rather than
        // created.
        std::unique_ptr<DOMDocument, ReleaseDocument> doc(impl->createDocument(nullptr, XmlText("entity"), nullptr));
        DOMElement* entity = doc->getDocumentElement();
        setAttribute(entity, "name", topLevelName + "_import");

        // With several clocks the first ports take one clock each, when the
        // clock list names exactly that many.
        std::vector<std::string> clockList;
        if (clocks > 1)
            clockList = splitBlanks(clockNames);
        const std::string topClock = parser.TopClockName();
        // Here k numbers the inputs first and the outputs after them. With 2 clocks, 1 input and 2
        // outputs, the input takes clockList[0], the first output clockList[1], and the second
        // output, k = 2, the top clock.
        auto clockOf = [&](int k) {
            return clocks > 1 && clockList.size() == size_t(clocks) && k < clocks ? clockList[k] : topClock;
        };
        for (int i = 0; i < inputs; ++i)
            addPort(doc.get(), entity, {parser.InputName(i), parser.InputWidth(i), parser.InputIsBus(i)}, true, i,
                    inputs, inputTypes, clockOf(i), inputTypeList);
        for (int j = 0; j < outputs; ++j)
            addPort(doc.get(), entity, {parser.OutputName(j), parser.OutputWidth(j), parser.OutputIsBus(j)}, false, j,
                    outputs, outputTypes, clockOf(inputs + j), outputTypeList);

        DOMElement* hdl = newElement(doc.get(), "hdl");
        DOMElement* native = newElement(doc.get(), "native");
        // The native entry carries the bare top-level name, while the entity itself has the suffix
        // "_import".
        setAttribute(native, "hdl-name", topLevelName);
        setAttribute(native, "language", "VHDL");
        hdl->appendChild(native);
        entity->appendChild(hdl);

        std::unique_ptr<DOMLSSerializer, ReleaseSerializer> writer(impl->createLSSerializer());
        std::unique_ptr<DOMLSOutput, ReleaseOutput> output(impl->createLSOutput());
        // Written whole or reported: the file target would drop a failed
        // write of its last buffer as it closes.
        MemBufFormatTarget target;
        output->setByteStream(&target);
        if (!writer->write(doc.get(), output.get()))
            return failed + "the XML library could not serialise the document";
        // The view points into the target's own buffer, so it is valid only while target lives;
        // the explicit length spares any search for a terminator.
        const std::string_view text(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
        if (const fileout::Failure failure = fileout::replaceInScope(path, text))
            return failed + *failure;
        // In the netlist command a replacement scope is open, so success here means the content is
        // ready; the file takes its final place when that command commits the set.
        return std::nullopt;
    } catch (...) {
        // Xerces exceptions do not derive from std::exception, hence the catch-all. Unwinding has
        // released the document and the serialiser by now, with the library still initialised.
        return failed + "the XML library raised an exception";
    }
}
