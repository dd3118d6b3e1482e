// The waveform trace of one wavetrace block: its signals, the value change
// dump it writes and the wave script that goes with the dump.
//
// Each input port p is one signal family, named by p + 1 in bijective base
// 26 ("A" to "Z", "AA", ...) behind a prefix of its number type: "flt" for a
// float, "sin" signed, "uin" unsigned (sinA, uinB, fltC). A port of width
// w > 1 has an element name per element, the base name, "_" and the index
// zero-padded to the digits of w - 1 (sinA_03 of 12); complex ports add
// "re" and "im" to each (sinA_re, sinA_3re). Every (element, part) is a
// bit vector of the port type's width, dumped as one one-bit variable per
// bit, most significant first; the n-th variable over all ports has the
// identifier of n + 1 in base 94 over the characters "!" to "~", least
// significant digit first ("!", ..., "~", "!!", "\"!", ...).
//
// Times are clock cycles of the control's clock, written in picoseconds.
#pragma once

#include <sim_util/port_types.h>
#include <sim_util/shared_state.h>

#include "simstruc.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CControl;
class CModel;

class VcdTrace {
public:
    // The ports' descriptions as S has them now (after propagation).
    explicit VcdTrace(SimStruct* S);

    // Opens the dump through the control model's files and writes its
    // header and the wave script. Only the first call does anything; the
    // dump stays closed when the file cannot be opened (the model warns).
    void open(SimStruct* S, CControl& control);
    bool isOpen() const { return mDump != nullptr; }
    // The values of this step: all of them the first time, then those that
    // changed. Nothing without an open dump.
    void dump(SimStruct* S);

private:
    // One (element, part) of a port: its vector of bits.
    struct Signal {
        std::string name;
        int value;  // index into the port's values
        int firstVariable;
    };
    struct Port {
        std::unique_ptr<PPortInfo> info;
        std::string radix;
        std::vector<Signal> signals;
        WideValueArray current, previous;
        int bits() const { return info->dataType.width; }
    };
    // A dump not written whole is warned about as it closes
    // (FileWriteCheck::close, unitcore/filewrites.h), as one that cannot
    // be opened is.
    struct Close {
        std::string path;
        void operator()(std::FILE* file) const;
    };

    void name();
    void writeHeader(const std::string& scope);
    void writeScript(CModel& control, const std::string& blockPath, const std::string& dataset,
                     const std::string& directory, const std::string& scope) const;

    std::vector<Port> mPorts;
    std::unique_ptr<std::FILE, Close> mDump;
    bool mOpened = false;
    bool mFirst = true;
    double mClockMHz = 0.0;
};

// The identifier of the n-th variable (from 0).
std::string vcdIdentifier(int n);
// p + 1 in bijective base 26 with "A" to "Z".
std::string portLetters(int p);
// The text as one Tcl word that stands for exactly that text.
std::string tclWord(const std::string& text);
