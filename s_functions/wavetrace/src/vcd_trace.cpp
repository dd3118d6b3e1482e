// The value change dump and wave script of a wavetrace block.
#include "vcd_trace.h"

#include <sim_util/port_data.h>

#include <sfuncbase/control.h>
#include <unitcore/filewrites.h>
#include <unitcore/helpers.h>
#include <unitcore/messages.h>
#include <unitcore/model.h>
#include <unitcore/modeloptions.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>

// Repeatedly takes k - 1 modulo 94 as the next character, so there is no zero digit and no two
// numbers share an identifier. n = 93 gives "~"; n = 94 gives k = 95, hence "!" and then k = 1,
// another "!".
std::string vcdIdentifier(int n) {
    std::string id;
    for (long k = static_cast<long>(n) + 1; k > 0; k = (k - 1) / 94) id += static_cast<char>((k - 1) % 94 + 33);
    return id;
}

// The same scheme as vcdIdentifier in base 26, but each letter goes in front: p = 27 gives "B"
// first, then "A" before it, "AB".
std::string portLetters(int p) {
    std::string letters;
    for (int k = p + 1; k > 0; k = (k - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (k - 1) % 26));
    return letters;
}

std::string tclWord(const std::string& text) {
    // Braces quote anything but braces and backslashes themselves.
    if (text.find_first_of("{}\\") == std::string::npos) return "{" + text + "}";
    std::string word;
    for (const char c : text) {
        if (c == '\n') {
            word += "\\n";
            continue;
        }
        if (std::string("{}[]$\"\\; \t").find(c) != std::string::npos) word += '\\';
        word += c;
    }
    return word;
}

namespace {

std::string zeroPadded(int value, int digits) {
    std::string text = std::to_string(value);
    return std::string(static_cast<size_t>(std::max(0, digits - static_cast<int>(text.size()))), '0') + text;
}

// The text is an argument, not the format, so a percent sign in a path is written as it is.
void writeLine(std::FILE* file, const std::string& line) { std::fprintf(file, "%s\r\n", line.c_str()); }

}  // namespace

VcdTrace::VcdTrace(SimStruct* S) {
    for (int p = 0; p < ssGetNumInputPorts(S); ++p) {
        Port port;
        port.info = std::make_unique<PPortInfo>(S, p, true);
        // One value per element and part: a complex port of width 3 holds 6.
        const int values = port.info->vecWidth * port.info->complexity;
        port.current.reset(values);
        port.previous.reset(values);
        mPorts.push_back(std::move(port));
    }
    // Variable numbers run on across the ports, so naming waits until all of them are in mPorts.
    name();
}

void VcdTrace::name() {
    int variable = 0;
    for (size_t p = 0; p < mPorts.size(); ++p) {
        Port& port = mPorts[p];
        const PDataType& type = port.info->dataType;
        port.radix = type.isFloat() ? "" : type.isSigned ? " -radix decimal" : " -radix unsigned";
        const std::string base = (type.isFloat()  ? "flt"
                                  : type.isSigned ? "sin"
                                                  : "uin") +
                                 portLetters(static_cast<int>(p));
        const int width = port.info->vecWidth;
        // The digits of the highest index: 2 for width 12 (up to 11), but 1 for width 10 (up to
        // 9). A scalar gets no index.
        const int digits = width > 1 ? static_cast<int>(std::to_string(width - 1).size()) : 0;
        for (int e = 0; e < width; ++e) {
            const std::string element = width > 1 ? base + "_" + zeroPadded(e, digits) : base;
            for (int part = 0; part < port.info->complexity; ++part) {
                std::string signal = element;
                if (port.info->complexity == 2)
                    signal += std::string(width == 1 ? "_" : "") + (part == 0 ? "re" : "im");
                // Real and imaginary parts alternate in the port's values, so the imaginary part
                // of element 2 is value 5. The signal then takes bits() consecutive variables, the
                // first one for its top bit.
                port.signals.push_back({signal, e * port.info->complexity + part, variable});
                variable += port.bits();
            }
        }
    }
}

void VcdTrace::Close::operator()(std::FILE* file) const { FileWriteCheck::close(file, path); }

void VcdTrace::open(SimStruct* S, CControl& control) {
    if (mOpened) return;
    // Set before anything can fail: outputs calls open at each step while no dump is open, and a
    // failed attempt must not be repeated.
    mOpened = true;
    mClockMHz = control.getModelOptions()->clockMHz;
    // The negated comparison also catches a NaN. dump divides by this clock.
    if (!(mClockMHz > 0.0) || !std::isfinite(mClockMHz))
        FENBA_showErrorMessageNoLookup("The waveforms of '" + std::string(ssGetPath(S)) +
                                       "' need a clock above 0 MHz; the control block's clock is " +
                                       std::to_string(mClockMHz) + " MHz.");
    const std::string scope = SanitiseName(ssGetPath(S), true);
    std::string path;
    std::FILE* dump = control.OpenFile(ssGetPath(S), ".vcd", "w", &path, nullptr, false);
    if (!dump) return;
    mDump = std::unique_ptr<std::FILE, Close>(dump, Close{path});
    // The script names the dump as it was opened.
    const std::filesystem::path dumped(path);
    writeHeader(scope);
    writeScript(control, ssGetPath(S), dumped.stem().string(), dumped.parent_path().string(), scope);
}

// The text of ctime ends in a newline of its own, so $end still starts a line. Variables are
// declared with b falling while n rises, for 8 bits "!" for bit 7 up to "(" for bit 0; dump has to
// number them the same way.
void VcdTrace::writeHeader(const std::string& scope) {
    std::FILE* f = mDump.get();
    const std::time_t now = std::time(nullptr);
    std::fprintf(f, "$date\n\t%s$end\n", std::ctime(&now));
    std::fprintf(f, "$version\n\t%s\n$end\n", GetQEVOVersionString().c_str());
    std::fprintf(f, "$timescale\n\t1ps\n$end\n");
    std::fprintf(f, "$scope module %s $end\n", scope.c_str());
    for (const Port& port : mPorts)
        for (const Signal& signal : port.signals)
            for (int b = port.bits() - 1, n = signal.firstVariable; b >= 0; --b, ++n)
                std::fprintf(f, "$var wire 1 %s %s [%d] $end\n", vcdIdentifier(n).c_str(), signal.name.c_str(), b);
    std::fprintf(f, "$upscope $end\n$enddefinitions $end\n");
}

void VcdTrace::writeScript(CModel& control, const std::string& blockPath, const std::string& dataset,
                           const std::string& directory, const std::string& scope) const {
    std::string path;
    std::FILE* script = control.OpenFile(blockPath, "_vcd.tcl", "w", &path, nullptr, false);
    if (!script) return;
    // The names below are relative, so the change of directory comes first; a dump path without a
    // directory needs none.
    if (!directory.empty()) writeLine(script, "cd " + tclWord(directory));
    writeLine(script, "destroy .wave");
    // Closing a dataset that is not loaded is an error, which catch keeps from ending the script.
    writeLine(script, "catch {dataset close " + dataset + "}");
    writeLine(script, "vcd2wlf " + dataset + ".vcd " + dataset + ".wlf");
    writeLine(script, "vsim -view " + dataset + ".wlf");
    for (const Port& port : mPorts)
        for (const Signal& signal : port.signals)
            writeLine(script, "add wave" + port.radix + " {" + dataset + ":/" + scope + "/" + signal.name + "[" +
                                  std::to_string(port.bits() - 1) + ":0]}");
    writeLine(script, "");
    writeLine(script, "wave zoomfull");
    FileWriteCheck::close(script, path);
}

void VcdTrace::dump(SimStruct* S) {
    if (!mDump) return;
    std::FILE* f = mDump.get();
    char stamp[64];
    // Steps count clock cycles, and a cycle lasts 1000000 / MHz picoseconds: time 3 at 250 MHz is
    // #12000.
    std::snprintf(stamp, sizeof stamp, "#%.0f\n", ssGetT(S) * 1000000.0 / mClockMHz);
    if (mFirst) std::fprintf(f, "%s$dumpvars\n", stamp);
    // After the first step the stamp is held back until a bit differs, so a step without changes
    // leaves no time in the dump.
    bool stamped = mFirst;
    for (size_t p = 0; p < mPorts.size(); ++p) {
        Port& port = mPorts[p];
        setInputWide(S, static_cast<int>(p), port.bits(), port.info->dataType.isSigned, port.current.data());
        if (ssGetErrorStatus(S)) return;
        for (const Signal& signal : port.signals) {
            mpz_srcptr now = port.current.at(signal.value).value;
            mpz_srcptr before = port.previous.at(signal.value).value;
            for (int b = port.bits() - 1, n = signal.firstVariable; b >= 0; --b, ++n) {
                // mpz_tstbit sees a negative number in two's complement, so -5 in 8 bits reads
                // 11111011.
                const int bit = mpz_tstbit(now, static_cast<mp_bitcnt_t>(b));
                if (!mFirst && bit == mpz_tstbit(before, static_cast<mp_bitcnt_t>(b))) continue;
                if (!stamped) std::fputs(stamp, f);
                stamped = true;
                std::fprintf(f, "%d%s\n", bit, vcdIdentifier(n).c_str());
            }
        }
        // Copied only after all signals of the port were compared, since they share these arrays.
        for (int i = 0; i < port.current.size(); ++i) mpz_set(port.previous.at(i).value, port.current.at(i).value);
    }
    if (mFirst) std::fputs("$end\n", f);
    mFirst = false;
}
