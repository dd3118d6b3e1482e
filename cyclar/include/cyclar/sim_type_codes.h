// Type codes of netlist database nodes: which simulation node a netlist cell
// becomes. The netlist parser takes them from the name-map file.
#pragma once

#include <cstdint>

namespace Sim {

enum TypeCode : int32_t {
    kCodeDFFE = 1,
    kCodeMux2 = 2,
    kCodeCombOr = 3,
    kCodeAdd = 4,
    kCodeMul = 5,
    kCodeCombXor = 6,
    kCodeCombAnd = 7,
    kCodeAddSub = 8,
    kCodeSelector = 9,
    kCodeCmpLE = 10,
    kCodeBufTri = 11,
    kCodeMux = 12,
    kCodeDiv = 13,
    kCodeMod = 14,
    kCodeSHL = 15,
    kCodeSHR = 16,
    kCodeROL = 17,
    kCodeROR = 18,
    kCodeBufDrn = 19,
    kCodeDecoder = 21,
    kCodeBusMux2 = 22,
    kCodeLatch = 23,
    // Vastfunction cells, simulated by model libraries loaded at run time.
    kCodeNrvSyncRam = 100,
    kCodeLpmMult = 101,
    kCodeNrvAccumulate = 102,
    kCodeLpmCompare = 103,
    kCodeLpmAddSub = 104,
    kCodeNrvShiftTaps = 105,
    kCodeParallelAdd = 106,
    kCodeCounter = 107,
    kCodeRamDP = 108,
    kCodeNrvMultAdd = 109,
    kCodeGrayCounter = 110,
    kCodeAbs = 111,
    kCodeMuxConc = 112,
    kCodeSnglFifo = 113,
    kCodeDualFifo = 114,
    kCodeNorvaneSyncRam = 115,
};

// Codes that name a node class: 1 to 19, 21 to 23 and 100 to 115.
inline bool IsKnownTypeCode(int32_t code)
{
    return (code >= kCodeDFFE && code <= kCodeBufDrn) || (code >= kCodeDecoder && code <= kCodeLatch) ||
           (code >= kCodeNrvSyncRam && code <= kCodeNorvaneSyncRam);
}

}  // namespace Sim
