// Commands at the edge of the internal FPC format: a value two exponent bits
// wider than its IEEE format and a 3-bit exception word.
#include <opmath/fparith/hw_fp_to_fpc.h>
#include <opmath/fparith/hw_fpc_ieee_alu.h>
#include <opmath/fparith/hw_fpc_to_fp.h>

#include "arithgen/packing.h"
#include "commands_support.h"

namespace arithgen {

namespace {

// The value port of an FPC pair whose value format is (wE, wF).
const Type* fpc(Widths w) { return FPCValue::get(w.wE, w.wF); }

// The formats of FPC values: two exponent bits more than the IEEE formats
// (their exponent fields and biases are packed and read back in a long).
constexpr FormatLimits kFPCFormats{{kFormats.wE.lo + 2, kFormats.wE.hi + 2}, kFormats.wF};

// The adder's reference model adds numbers: it takes the two pairs, read as
// the numbers they hold, and the operation select (a, b, sel) rather than
// the five ports.
class PairedFPCIEEEALU : public DMFloatFPCIEEEALU {
public:
    using DMFloatFPCIEEEALU::DMFloatFPCIEEEALU;

    void Function(std::vector<NumValue>& out, std::vector<NumValue> in, std::vector<unsigned> precisions,
                  std::vector<mpfr_rnd_t> roundings) override {
        std::vector<NumValue> numbers;
        for (size_t k : {0u, 2u, 4u}) numbers.push_back(std::move(in[k]));
        DMFloatFPCIEEEALU::Function(out, std::move(numbers), std::move(precisions), std::move(roundings));
    }
};

// wE and wF are the format of the first input. These commands leave the
// method as it is.
const std::vector<CommandEntry> kCommands = {
    {"FPToFPCIEEE",
     [](CommandContext& c) {
         const Widths w = readWidths(c);
         c.identify(75, "FPToFP");
         // The wider format holds every value: exact.
         c.buildsEveryRounding();
         c.refuseSubnormals("subnormals enter the cast as zeros");
         c.input("a", fp(w));
         c.output("q", fpc({w.wE + 2, w.wF}));
         c.output("qExc", Unsigned(3));
         c.generatorUnits("fpToFPCIEEECastTest", " fpToFPCIEEECastTestBench",
                          make<DMFloatCastIEEEtoFPC>(u(w.wE), u(w.wF), 0u));
     }},
    {"FPCIEEEToFP",
     [](CommandContext& c) {
         const Widths w = readWidths(c, kFPCFormats);
         c.identify(74, "FPToFP");
         c.input("a", fpc(w));
         c.input("aExc", Unsigned(3));
         c.output("q", fp({w.wE - 2, w.wF}));
         c.generatorUnits("fpcIEEEToFPCastTest", " fpcIEEEToFPCastTestBench",
                          make<DMFloatCastFPCToIEEE>(u(w.wE), u(w.wF), 0u));
     }},
    {"FPCIEEEALU",
     [](CommandContext& c) {
         const Widths w = readWidths(c, kFPCFormats);
         c.identify(73, "FPAdd");
         c.input("a", fpc(w));
         c.input("aExc", Unsigned(3));
         c.input("b", fpc(w));
         c.input("bExc", Unsigned(3));
         c.input("sel", Unsigned(1));
         c.output("q", fpc(w));
         c.output("qExc", Unsigned(3));
         c.generatorUnits("fpcIEEEALUTest", "fpcIEEEALUTestBench", make<PairedFPCIEEEALU>(u(w.wE), u(w.wF), 0));
     }},
};

}  // namespace

const std::vector<CommandEntry>& fpcCommands() { return kCommands; }

}  // namespace arithgen
