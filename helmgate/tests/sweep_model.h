// Models of the sweep: a Device subsystem top/DUT whose datapath of
// primitive blocks lies between a GPIn and a GPOut block, fed at the top by
// one Stimulus per GPIn signal and read by one Recorder per GPOut signal;
// with the control block (hardware generation, automatic test benches and
// recorded stimuli), or without it and without the boundary blocks, which
// need it, as the reference. Values are bit
// patterns: the low `bits` bits of a fixed-point element's stored integer,
// a float's sign, exponent and fraction; a complex element is its real part,
// then its imaginary part.
#pragma once

#include <gmpxx.h>

#include <random>
#include <string>
#include <vector>

namespace sweep {

// A port's number type by its name: "boolean", "sfix9_En3", "ufix32",
// "int8", "single", "double" or a float precision "float16_m10".
struct NumType {
    std::string name;
    int bits = 0;
    bool isSigned = false;
    int fraction = 0;    // fixed point: the fraction bits
    int wE = 0, wF = 0;  // floats: exponent and fraction bits; 0 for fixed point
    bool isFloat() const { return wE > 0; }
};
NumType numType(const std::string& name);

struct Signal {
    NumType type;
    int width = 1;
    bool complex = false;
    int parts() const { return width * (complex ? 2 : 1); }
};

// One step of a signal: its parts' patterns.
using Sample = std::vector<mpz_class>;
using Stream = std::vector<Sample>;

// The pattern of a signed value in `bits` bits, and the signed value of a
// pattern.
mpz_class patternOf(const mpz_class& value, int bits);
mpz_class signedOf(const mpz_class& pattern, int bits);
// The number a fixed-point pattern stands for, its stored integer (signed
// or not as the type is).
mpz_class storedOf(const mpz_class& pattern, const NumType& type);
// A pattern in hexadecimal, "0x..." as messages show it.
std::string hexOf(const mpz_class& pattern);

// Edge-biased patterns of the signal's type, `steps` of them: fixed point
// often 0, +-1 and the extremes; floats often zeros, infinities, NaN,
// subnormals and the extremes of the range, else mostly of moderate
// magnitude (an exponent within 2^-4 to 2^4), where functions give results
// worth comparing. Complex parts of single and double are finite and no
// negative zeros (a complex Values literal keeps neither).
Stream randomStream(const Signal& signal, int steps, std::mt19937_64& random);
// Stored integers drawn uniformly from lo to hi (selects, shift amounts,
// addresses), for a fixed-point signal.
Stream drawnStream(const Signal& signal, long lo, long hi, int steps, std::mt19937_64& random);

// A primitive block of the Device subsystem: {primitive, inputs, outputs,
// type mode, type, '', rounding, '', saturation, selection, value} and the
// block parameters `extra`; the selection is a Demux's selected channels.
struct Block {
    std::string name;
    std::string primitive;
    int inputs = 1;
    int outputs = 1;
    std::string mode = "4";
    std::string type = "''";
    std::string value = "[]";
    std::string extra;
    std::string rounding = "Truncate";
    std::string saturation = "None";
    std::string selection = "''";
};

// An end of a line inside the Device subsystem: port `port` (from 1) of a
// block, of "GPIn" (its outputs) or of "GPOut" (its inputs).
struct End {
    std::string block;
    int port = 1;
};
struct Line {
    End from, to;
};

// The datapath: GPIn's signals (each from a Stimulus), the blocks, the
// lines, and the number of GPOut signals (each to a Recorder); the steps a
// run takes.
struct Design {
    std::vector<Signal> inputs;
    std::vector<Block> blocks;
    std::vector<Line> lines;
    int outputs = 1;
    int steps = 40;
};

// The model text of the design, a stream of stimuli per GPIn signal (of
// the design's steps); with `generate`, with the control block writing
// into `rtl`, else without the control block and the boundary blocks.
std::string modelText(const Design& design, const std::vector<Stream>& stimuli, const std::string& rtl, bool generate);

// A block's line of the model text, as the Device subsystem holds it.
std::string blockText(const std::string& subsystem, const Block& block);

}  // namespace sweep
