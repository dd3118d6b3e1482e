// The 8-character type tag of every simulator node class, shown in messages
// that name a node's kind. Trailing blanks are part of a tag.
#pragma once

namespace Sim::Tag {

inline constexpr char kUnknown[] = "UNKNOWN!";
inline constexpr char kPerimeterIn[] = "PERIM IO";
inline constexpr char kPerimeterOut[] = "PERIM IO";
inline constexpr char kAdapter[] = "*ADAPTER";
inline constexpr char kDownshifter[] = "*DNSHIFT";
inline constexpr char kCombOr[] = "COMB OR ";
inline constexpr char kCombOrSm[] = "COMB-OR ";
inline constexpr char kCombAnd[] = "COMB AND";
inline constexpr char kCombAndSm[] = "COMB-AND";
inline constexpr char kCombXor[] = "COMB XOR";
inline constexpr char kCombXorSm[] = "COMB-XOR";
inline constexpr char kBufTri[] = "BUF TRI ";
inline constexpr char kBufDrn[] = "BUFDRAIN";
inline constexpr char kUnsnAdd[] = "UNSN ADD";
inline constexpr char kUnsnAddSm[] = "UNSN-ADD";
inline constexpr char kSignAdd[] = "SIGN ADD";
inline constexpr char kUnsnAddSub[] = "UNSN +/-";
inline constexpr char kSignAddSub[] = "SIGN +/-";
inline constexpr char kUnsnMul[] = "UNSN MUL";
inline constexpr char kSignMul[] = "SIGN MUL";
inline constexpr char kUnsnDiv[] = "UNSN DIV";
inline constexpr char kSignDiv[] = "SIGN DIV";
inline constexpr char kUnsnMod[] = "UNSN MOD";
inline constexpr char kSignMod[] = "SIGN MOD";
inline constexpr char kAbs[] = "ABSOLUTE";
inline constexpr char kDFFE[] = "DFFE REG";
inline constexpr char kDFFEBit[] = "DFFE BIT";
inline constexpr char kLatch[] = "LATCH CC";
inline constexpr char kNrvShiftTaps[] = "SHIFTAPS";
inline constexpr char kMux2to1[] = "MUX 2to1";
inline constexpr char kMuxSimple[] = "MUX-2to1";
inline constexpr char kMuxSmall[] = "MUX_2to1";
inline constexpr char kBusMux2[] = "BUS MUX ";
inline constexpr char kMux[] = "MUX     ";
inline constexpr char kMuxSm[] = "MUX-    ";
inline constexpr char kMuxConc[] = "MUX CONC";
inline constexpr char kMuxPiped[] = "MUX PIPE";
inline constexpr char kSelector[] = "SELECTOR";
inline constexpr char kSelectorSm[] = "SELECTOR";
inline constexpr char kDecoder[] = "DECODER ";
inline constexpr char kSHL[] = "SHL BITS";
inline constexpr char kSHR[] = "SHR BITS";
inline constexpr char kROL[] = "ROL BITS";
inline constexpr char kROR[] = "ROR BITS";
inline constexpr char kUnsnCmpLE[] = "UNSN <= ";
inline constexpr char kSignCmpLE[] = "SIGN <= ";
inline constexpr char kLpmCompare[] = "LPM COMP";
inline constexpr char kLpmComparePiped[] = "LPM COMP";
// Vastfunction model nodes.
inline constexpr char kNrvSyncRam[] = "SYNC RAM";
inline constexpr char kNorvaneSyncRam[] = "SYNC RAM";
inline constexpr char kLpmMult[] = "LPM MULT";
inline constexpr char kNrvAccumulate[] = "NRVACCUM";
inline constexpr char kLpmAddSub[] = "LPM +/- ";
inline constexpr char kParallelAdd[] = "PARALADD";
inline constexpr char kCounter[] = "COUNTER ";
inline constexpr char kRamDP[] = "DUAL RAM";
inline constexpr char kNrvMultAdd[] = "MULT ADD";
inline constexpr char kGrayCounter[] = "GRAY CNT";
inline constexpr char kSnglFifo[] = "SC FIFO ";
inline constexpr char kDualFifo[] = "DC FIFO ";

}  // namespace Sim::Tag
