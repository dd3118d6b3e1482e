// The datapath of the numerically controlled oscillator, shared by the NCO
// model (CNCO, unitcore/ipmodels.h) and the NCO blocks of generated designs.
//
// C channels share L lanes in T = ceil(C / L) time slots. A register word
// of A + 2 bits per bank b and channel c holds the phase increment (bits
// A-1..0) and the flags "negate sine" (bit A) and "negate cosine" (bit
// A+1); an accumulator of A bits per channel holds the phase, 0 after
// reset. In a valid cycle with channel input k, lane l serves channel
// c = k·L + l when c < C:
//   p       = sync[l] ? 0 : acc[c]            (the phase of this sample)
//   acc[c] <- (p + inc[bank][c] + phase[l]) mod 2^A
//   sine    = ±S[i], cosine = ±S[(i + N/4) mod N], i = p >> (A - log2 N)
// with S[j] = sin(2πj/N)·2^F rounded half away from zero and clamped to
// ±(2^(W-1) - 1), so that negation is exact. A lane that serves no channel,
// and every lane of an invalid cycle, outputs 0 and changes no state; a
// bank select beyond the banks reads the word 0. The outputs are computed
// from the state before the cycle's update.
//
// The register words are constants unless a bus decodes them: register
// (b, c) then sits at address base + b·C + c; a write there replaces the
// word from the next cycle on, and a read there answers in the same cycle
// with the word (read valid 1), else read valid and data are 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "unitcore/signal.h"

namespace unitcore {

struct NcoShape {
    int channels;
    int banks;
    int lanes;
    int accumBits;
    int tableSize;    // N
    int outBits;      // W
    int outFraction;  // F
};

// Refuses, with "IP_MODEL_BAD_PARAMETER" naming `model`, a shape outside
// C, B, L >= 1, 1 <= A <= 62, 2 <= W <= 64, and N a power of two with
// 4 <= N <= 2^16 and log2 N <= A. The parameters are named as the NCO
// model's constructor names them.
void checkNcoShape(const std::string& model, const NcoShape& shape);

// The datapath's inputs: valid (1 bit), channel (an integer; null reads
// 0), per lane the phase input (an integer, taken modulo 2^A) and the sync
// bit (1 bit), and the bank select (an integer; null with one bank).
struct NcoInputs {
    Signal* valid;
    Signal* channel;
    std::vector<Signal*> phase;
    std::vector<Signal*> sync;
    Signal* bank;
};

// The bus decoding of the register words: write data (A + 2 bits), the
// address (an integer), the write flag (1 bit) and a read strobe (1 bit),
// which, when given, gates reads instead of the absence of a write. Reads
// of a bus that is not readable never answer.
struct NcoBus {
    Signal* writeData;
    Signal* address;
    Signal* write;
    Signal* read;
    std::int64_t base;
    bool readable;
};

struct NcoOutputs {
    std::vector<Signal*> sine;    // per lane, FixedPoint(W, F, signed)
    std::vector<Signal*> cosine;  // per lane, FixedPoint(W, F, signed)
    Signal* readValid = nullptr;  // with a bus: 1 bit
    Signal* readData = nullptr;   // with a bus: A + 2 bits
};

// Builds the datapath in `model`, its cells named under `base`. `words`
// holds the initial register words, (b, c) at b·C + c, each below
// 2^(A+2); `bus` may be null. The shape must have passed checkNcoShape.
NcoOutputs ncoDatapath(CModel& model, const std::string& base, const NcoShape& shape,
                       const std::vector<std::uint64_t>& words, const NcoInputs& in, const NcoBus* bus);

}  // namespace unitcore
