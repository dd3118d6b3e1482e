// Models of the CIC, FIR, mixer and channel-viewer IP blocks. Their datapaths
// are fixed cores of the device periphery, so these models hold no netlist:
// they check the blocks' parameters and give the bus windows the blocks
// occupy. A parameter a block cannot have is refused with the error
// "IP_MODEL_BAD_PARAMETER", which names the model, the parameter and its
// value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "unitcore/memorymap.h"
#include "unitcore/model.h"

// The CIC filters. Init checks the parameters: rates and the rate change
// factor positive and finite, the factor a whole number; one or more stages,
// channels, differential delays, input bits and (interpolating) final
// decimation. A refusal leaves its text in `message` and gives false.
class CICIC : public CModel {
public:
    CICIC(CModelOptions* options, const std::string& name);
    bool Init(const std::string& device, double inputRate, double rate, int stages, int channels, int delay,
              int inBitWidth, int decimation, std::string& message);
};

class CDCIC : public CModel {
public:
    CDCIC(CModelOptions* options, const std::string& name);
    bool Init(const std::string& device, double inputRate, double rate, int stages, int channels, int delay,
              int inBitWidth, std::string& message);
};

// The FIR filter: `setCount` sets of `coefficientCount` coefficients, set i
// at coefficientSets[i * coefficientCount ...], each a signed number of
// `coefficientBits` bits. A symmetric or antisymmetric filter stores the
// first ceil(count / 2) coefficients of a set (`symmetrySize` 2, against 1
// for a filter that stores them all), and its sets must have that symmetry. A filter on the system bus (not exposed,
// readable or writable) occupies one window at `address`: the stored coefficients of every set, one word of
// `coefficientBits` bits each, on the bus `busName`.
class CFIRBase : public CModel {
public:
    enum Kind { SINGLE_RATE = 0, DECIMATING = 1, INTERPOLATING = 2, FRACTIONAL = 3 };
    enum Symmetry { NONE = 0, SYMMETRIC = 1, ANTISYMMETRIC = 2 };

    CFIRBase(CModelOptions* options, const std::string& name, int kind, int channels, double inputRate,
             int coefficientCount, int interpolation, int decimation, int symmetrySize, int symmetryType, int bands,
             int setCount, int inBits, int inFraction, int coefficientBits, int coefficientFraction,
             std::int64_t address, bool readable, bool writable, bool exposed, const std::string& busName,
             const std::int64_t* coefficientSets);

    // Adds the filter's bus window, if it has one, named after the model.
    void AddMemoryMapEntries(MemoryMap& map) const;

private:
    std::vector<MemoryMap::Entry> mWindows;
};

// The mixers: data of `dataWires` wires times sine and cosine of `sinWires`
// wires each; every width and bit count at least one.
class CMixer : public CModel {
public:
    CMixer(CModelOptions* options, const std::string& name, int dataWires, int sinWires, int dataBits, int sinBits,
           int outBits);
};

class CMixerComplex : public CModel {
public:
    CMixerComplex(CModelOptions* options, const std::string& name, int dataWires, int sinWires, int dataBits,
                  int sinBits, int outBits);
};

// The channel viewer: of `channels` (1 to 256, the channel signal's range)
// it shows the `count` channels listed in `viewed`, each below `channels`.
class CChanView : public CModel {
public:
    CChanView(CModelOptions* options, const std::string& name, int inBits, bool inSigned, int inWires, int channels,
              int count, const int* viewed, bool outsValid);
};
