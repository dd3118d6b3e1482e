#include "fsdk/hwtcl.h"

#include <string>
#include <utility>

#include "fsdk/assertion.h"
#include "fsdk/log.h"

namespace fsdk {

namespace {

bool isPlainChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == ':' || c == '/' || c == '+' || c == '-';
}

bool isPlain(const std::string& text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (!isPlainChar(c)) return false;
    return true;
}

// The text as one Tcl word that reads back as the text itself: plain words
// as they are, others in braces when nothing in them is special there,
// else with every special character escaped. No form holds a raw line
// break, so the words are safe in comments too.
std::string tclWord(const std::string& text) {
    if (isPlain(text)) return text;
    bool braceable = true;
    for (unsigned char c : text)
        if (c == '{' || c == '}' || c == '\\' || c < 0x20 || c == 0x7f) braceable = false;
    if (braceable) return "{" + text + "}";
    std::string word;
    for (unsigned char c : text) {
        if (isPlainChar(c) || c >= 0x80) {
            word += static_cast<char>(c);
        } else if (c == '\n') {
            word += "\\n";
        } else if (c == '\t') {
            word += "\\t";
        } else if (c == '\r') {
            word += "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            // Always three octal digits, so a digit after it stays a digit.
            const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                  static_cast<char>('0' + (c & 7)), '\0'};
            word += octal;
        } else {
            word += '\\';
            word += static_cast<char>(c);
        }
    }
    return word;
}

std::string text(const hwtcl::Text& value) { return value.valid() ? value->getString() : std::string(); }

std::string word(const hwtcl::Text& value) { return tclWord(text(value)); }

// A word the layout puts in double quotes: plain words keep them, other
// words are quoted as words instead.
std::string quotedWord(const hwtcl::Text& value) {
    const std::string t = text(value);
    return isPlain(t) ? "\"" + t + "\"" : tclWord(t);
}

std::string propertyCommand(const hwtcl::ModuleProperty& property) {
    std::string command = tclWord("set_" + text(property.kind) + "_property");
    if (property.target.valid() && !text(property.target).empty()) command += " " + word(property.target);
    return command + " " + word(property.name) + " " + word(property.value);
}

// The word tables, indexed by the stored value; a value past a table has no
// word.
template <std::size_t N>
const char* tableWord(const char* const (&words)[N], std::int32_t value) {
    return value >= 0 && static_cast<std::size_t>(value) < N ? words[value] : nullptr;
}

const char* fileSetKindWord(hwtcl::FileSetKind kind) {
    static const char* const kWords[] = {"SIM_VHDL", "SIM_VERILOG", "BRISAL_SYNTH", "EXAMPLE_DESIGN"};
    return tableWord(kWords, kind);
}

const char* interfaceKindWords(hwtcl::InterfaceKind kind) {
    static const char* const kWords[] = {"clock end",
                                         "reset end",
                                         "conduit end",
                                         "corridor slave",
                                         "corridor master",
                                         "interrupt sender",
                                         "interrupt receiver",
                                         "corridor_streaming source",
                                         "corridor_streaming sink"};
    return tableWord(kWords, kind);
}

const char* directionWord(hwtcl::PortDirection direction) {
    static const char* const kWords[] = {"Input", "Output"};
    return tableWord(kWords, direction);
}

// The first stored value without a word, as (field, value); "" when every
// value has one.
std::pair<std::string, std::int32_t> unknownValue(const std::vector<hwtcl::FileSet>& fileSets,
                                                  const std::vector<hwtcl::Interface>& interfaces) {
    for (const hwtcl::FileSet& fileSet : fileSets)
        if (!fileSetKindWord(fileSet.kind)) return {"fileSetKind", fileSet.kind};
    for (const hwtcl::Interface& iface : interfaces) {
        if (!interfaceKindWords(iface.kind)) return {"interfaceKind", iface.kind};
        for (const hwtcl::InterfacePort& port : iface.ports)
            if (!directionWord(port.direction)) return {"portDirection", port.direction};
    }
    return {"", 0};
}

bool write(std::FILE* file, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

}  // namespace

HwTcl::HwTcl(hwtcl::Text packageVersion, hwtcl::Text name)
    : mPackageVersion(std::move(packageVersion)), mName(std::move(name)) {}

void HwTcl::addModuleProperty(hwtcl::ModuleProperty property) { mModuleProperties.push_back(std::move(property)); }

void HwTcl::addInterface(hwtcl::Interface iface) { mInterfaces.push_back(std::move(iface)); }

void HwTcl::addFileSet(hwtcl::FileSet fileSet) { mFileSets.push_back(std::move(fileSet)); }

bool HwTcl::dumpToFile(std::FILE* file) const {
    // Nothing is written for a record the layout has no word for.
    const std::pair<std::string, std::int32_t> unknown = unknownValue(mFileSets, mInterfaces);
    if (!unknown.first.empty()) {
        log::error("HWTCL_UNKNOWN_VALUE", log::makeLogParams("name", mName) %
                                              log::makeLogParams("field", unknown.first) %
                                              log::makeLogParams("value", unknown.second));
        return false;
    }
    const bool written = dumpFENBAHeaderToFile(file) && write(file, "\n") && dumpModuleInfoToFile(file) &&
                         write(file, "\n") && dumpFilesetsToFile(file) && write(file, "\n") &&
                         dumpInterfacesToFile(file) && std::fflush(file) == 0 && !std::ferror(file);
    if (!written) log::error("HWTCL_WRITE_FAILED", log::makeLogParams("name", mName));
    return written;
}

bool HwTcl::dumpFENBAHeaderToFile(std::FILE* file) const {
    return write(file, "# This is the hw.tcl file for '" + word(mName) + "'\n" +
                           "# Generated by Norvane Fennick Advanced \n\n" + "package require -exact linkwork " +
                           word(mPackageVersion));
}

bool HwTcl::dumpModuleInfoToFile(std::FILE* file) const {
    std::string out = "\n# module " + word(mName);
    for (const hwtcl::ModuleProperty& property : mModuleProperties) out += "\n" + propertyCommand(property);
    return write(file, out);
}

bool HwTcl::dumpFilesetsToFile(std::FILE* file) const {
    std::string out = "\n# filesets";
    for (const hwtcl::FileSet& fileSet : mFileSets) {
        const char* kind = fileSetKindWord(fileSet.kind);
        if (!FSDK_ASSERT(kind)) return false;
        out += "\nadd_fileset " + word(fileSet.name) + " " + kind + " " + word(fileSet.callback.name) + "\n";
        for (const hwtcl::ModuleProperty& property : fileSet.properties) out += propertyCommand(property) + "\n";
        out += "\nproc " + word(fileSet.callback.name) + " {entity_name} {\n";
        for (const hwtcl::FileSetFile& entry : fileSet.callback.files)
            out += "\tadd_fileset_file " + quotedWord(entry.outputName) + " " + word(entry.fileType) + " " +
                   word(entry.mode) + " " + quotedWord(entry.source) + "\n";
        out += "}";
    }
    return write(file, out);
}

bool HwTcl::dumpInterfacesToFile(std::FILE* file) const {
    std::string out = "\n# interfaces";
    for (const hwtcl::Interface& iface : mInterfaces) {
        out += "\n# Interface " + word(iface.name) + "\n";
        const char* kind = interfaceKindWords(iface.kind);
        if (!FSDK_ASSERT(kind)) return false;
        out += "add_interface " + word(iface.name) + " " + kind + "\n";
        for (const hwtcl::ModuleProperty& property : iface.properties) out += propertyCommand(property) + "\n";
        for (const hwtcl::InterfacePort& port : iface.ports) {
            const char* direction = directionWord(port.direction);
            if (!FSDK_ASSERT(direction)) return false;
            out += "add_interface_port " + word(port.interfaceName) + " " + word(port.portName) + " " +
                   word(port.role) + " " + direction + " " + word(port.width);
            for (const hwtcl::ModuleProperty& property : port.properties) out += "\n" + propertyCommand(property);
            out += "\n";
        }
        if (iface.extraText.valid() && !text(iface.extraText).empty()) out += text(iface.extraText) + "\n";
    }
    return write(file, out);
}

}  // namespace fsdk
