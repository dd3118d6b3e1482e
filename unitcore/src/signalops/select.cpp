// Comparison and selection (Rule A), and tables.
#include <algorithm>
#include <sstream>

#include "base/check.h"
#include "signalops/opbuilder.h"
#include "unitcore/signalops.h"

namespace {

// Builds comparison, minimum, maximum, multiplexer and lookup-table cells from signals. The
// comparisons go through compare, and Min and Max through extreme; both bring the two operands to
// one union format first, because the Compare cell is handed bare nets. mux does the same when its
// inputs differ in type and passes them on as they are when the types match. The table overloads
// turn their entries into integer patterns and meet in tableOf, which muxSelectEnc reaches through
// table. In compare, extreme and tableOf the OpBuilder comes first, since it checks the leading
// operand that the next lines read.
Signal* compare(const char* opName, CompareOp compareOp, Signal* a, Signal* b, Signal* en, const std::string& name) {
    OpBuilder op(opName, name, a, en);
    // With an unsigned and a signed operand the union is signed and a bit wider: unsigned 4-bit 12
    // and signed 4-bit -3 become 01100 and 11101 in 5 bits, so neither value changes.
    const FixedPoint* common = unionFormat({fixedView(a), fixedView(need(b, opName))});
    CellParams params;
    params.compare = compareOp;
    // The sign comes from the union, not from a or b alone; an unsigned compare of 01100 and 11101
    // would rank -3 above 12.
    params.signedCompare = common->sign();
    return op.result(Boolean(), op.cell(CellKind::Compare, std::move(params),
                                        {op.align(a, common, "a"), op.align(b, common, "b")}, Boolean()));
}

// The smaller or the larger of a and b, in their union format.
Signal* extreme(const char* opName, bool pickSmaller, Signal* a, Signal* b, Signal* en, const std::string& name) {
    // One LT comparison drives a two-way Mux, and pickSmaller changes just the order of the data
    // inputs. The result has the union format, which can be wider than either operand.
    OpBuilder op(opName, name, a, en);
    const FixedPoint* common = unionFormat({fixedView(a), fixedView(need(b, opName))});
    CNet* x = op.align(a, common, "a");
    CNet* y = op.align(b, common, "b");
    CellParams params;
    params.compare = CompareOp::LT;
    params.signedCompare = common->sign();
    CNet* less = op.cell(CellKind::Compare, std::move(params), {x, y}, Boolean(), "less");
    // The Mux takes its select first and then the data for select 0 and 1. For x = 3 and y = 5,
    // less is 1, so the order less, y, x yields 3 and the order less, x, y yields 5. On a tie less
    // is 0 and both inputs hold the same pattern.
    return op.result(common,
                     op.cell(CellKind::Mux, CellParams(),
                             pickSmaller ? std::vector<CNet*>{less, y, x} : std::vector<CNet*>{less, x, y}, common));
}

// The address enters as its bare net, so its fraction and sign play no part in what is passed to
// the cell. The patterns must already be integers at the weight of the lowest bit of `type`; they
// are not scaled or range-checked here.
Signal* tableOf(const char* opName, Signal* address, std::vector<simulation::MPZ> patterns, const Type* type,
                Signal* en, const std::string& name, bool memoryBlock) {
    OpBuilder op(opName, name, address, en);
    UNITCORE_CHECK(type != nullptr, (std::string(opName) + ": a format is needed").c_str());
    CellParams params;
    params.entries = std::move(patterns);
    params.memoryBlock = memoryBlock;
    return op.result(type, op.cell(CellKind::Table, std::move(params), {address->net()}, type));
}

}  // namespace

Signal* compareEQ(Signal* a, Signal* b, Signal* en, const std::string& name) {
    return compare("compareEQ", CompareOp::EQ, a, b, en, name);
}

Signal* compareNE(Signal* a, Signal* b, Signal* en, const std::string& name) {
    return compare("compareNE", CompareOp::NE, a, b, en, name);
}

Signal* compareLT(Signal* a, Signal* b, Signal* en, const std::string& name) {
    return compare("compareLT", CompareOp::LT, a, b, en, name);
}

Signal* compareLTE(Signal* a, Signal* b, Signal* en, const std::string& name) {
    return compare("compareLTE", CompareOp::LE, a, b, en, name);
}

Signal* compareGT(Signal* a, Signal* b, Signal* en, const std::string& name) {
    return compare("compareGT", CompareOp::GT, a, b, en, name);
}

Signal* compareGTE(Signal* a, Signal* b, Signal* en, const std::string& name) {
    return compare("compareGTE", CompareOp::GE, a, b, en, name);
}

Signal* Min(Signal* a, Signal* b, Signal* en, const std::string& name) { return extreme("Min", true, a, b, en, name); }

Signal* Max(Signal* a, Signal* b, Signal* en, const std::string& name) { return extreme("Max", false, a, b, en, name); }

// Input i is the one chosen when select is i. The enable goes to the OpBuilder, while select
// becomes the first net of the cell.
Signal* mux(const std::vector<Signal*>& inputs, Signal* select, Signal* en, const std::string& name) {
    UNITCORE_CHECK(!inputs.empty(), "mux: no data input");
    OpBuilder op("mux", name, inputs.front(), en);
    need(select, "mux");
    const Type* type = inputs.front()->type();
    std::vector<const FixedPoint*> formats;
    for (const Signal* in : inputs) {
        // Types are compared by pointer. One mismatch sets type to null, and it stays null for the
        // rest of the loop, which leads to the aligning branch below.
        if (need(in, "mux")->type() != type) type = nullptr;
        formats.push_back(fixedView(in));
    }
    std::vector<CNet*> nets{select->net()};
    if (type) {
        for (const Signal* in : inputs) nets.push_back(in->net());
    } else {
        // Unsigned with 4 integer bits joined with signed 4 bits, 2 of them fraction, gives signed
        // 7 bits with 2 fraction bits: 5 integer bits, as the unsigned input needs one more for
        // the sign.
        const FixedPoint* common = unionFormat(formats);
        type = common;
        for (size_t i = 0; i < inputs.size(); ++i) nets.push_back(op.align(inputs[i], common, "d" + std::to_string(i)));
    }
    return op.result(type, op.cell(CellKind::Mux, CellParams(), nets, type));
}

Signal* mux(Signal* in0, Signal* in1, Signal* select, Signal* en, const std::string& name) {
    return mux(std::vector<Signal*>{in0, in1}, select, en, name);
}

Signal* mux(Signal* in0, Signal* in1, Signal* in2, Signal* in3, Signal* select, Signal* en, const std::string& name) {
    return mux(std::vector<Signal*>{in0, in1, in2, in3}, select, en, name);
}

// Maps select to the number at that position of a whitespace-separated list by building a table.
// Without `type` the format is derived from the numbers.
Signal* muxSelectEnc(Signal* select, const std::string& numbers, const FixedPoint* type, Signal* en,
                     const std::string& name) {
    std::istringstream in(numbers);
    std::vector<SINT> values;
    SINT value = 0;
    while (in >> value) values.push_back(value);
    // Reading stops at the first text that is no integer. In "1 2 x" it stops before the end of
    // the string, so eof() is false and the check fails; a blank list fails because no value was
    // read.
    UNITCORE_CHECK(in.eof() && !values.empty(), ("muxSelectEnc: '" + numbers + "' is not a list of integers").c_str());
    if (!type) {
        // The fewest bits that hold every number, signed when one is negative.
        const bool negative = *std::min_element(values.begin(), values.end()) < 0;
        // Starting at 1 keeps the width positive even when the numbers are all zero.
        int bits = 1;
        for (SINT v : values) {
            // -1 - v maps a negative number to the non-negative one that needs as many bits
            // besides the sign, and it can't overflow for the smallest SINT. For -8 and 7 both
            // magnitudes are 7, so 3 bits plus the sign give signed 4 bits.
            const SINT magnitude = v < 0 ? -1 - v : v;
            bits = std::max(bits, static_cast<int>(simulation::bitsForValue(magnitude)) + (negative ? 1 : 0));
        }
        type = FixedPoint::get(bits, 0, negative);
    }
    // The name is filled in here, as table would otherwise label the operation "table".
    return table(select, values, type, en, name.empty() ? "muxSelectEnc" : name, false);
}

Signal* table(Signal* address, const std::vector<SINT>& entries, const Type* type, Signal* en, const std::string& name,
              bool memoryBlock) {
    std::vector<simulation::MPZ> patterns(entries.size());
    // An entry is the stored pattern itself, not a value to be scaled: 3 in a format with 2
    // fraction bits reads as 0.75. The MPFR overload takes real values instead.
    for (size_t i = 0; i < entries.size(); ++i) mpz_set_si(patterns[i], entries[i]);
    return tableOf("table", address, std::move(patterns), type, en, name, memoryBlock);
}

Signal* table(Signal* address, const std::vector<simulation::MPZ>& entries, const Type* type, Signal* en,
              const std::string& name, bool memoryBlock) {
    return tableOf("table", address, entries, type, en, name, memoryBlock);
}

Signal* table(Signal* address, const std::vector<simulation::MPFR>& entries, const FixedPoint* type, Signal* en,
              const std::string& name, bool memoryBlock) {
    // Checked here as well as in tableOf, because the range below reads the format first.
    UNITCORE_CHECK(type != nullptr, "table: a format is needed");
    // The range of the format's integers.
    simulation::MPZ low, high;
    // For signed 4 bits, high starts at 8, low becomes -8 and high ends at 7; for unsigned 4 bits,
    // low stays 0 and high ends at 15. The negation has to come before the subtraction.
    mpz_setbit(high, static_cast<mp_bitcnt_t>(type->sign() ? type->width() - 1 : type->width()));
    if (type->sign()) mpz_neg(low, high);
    mpz_sub_ui(high, high, 1);
    std::vector<simulation::MPZ> patterns(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // Infinity and NaN have no integer pattern, so they are stopped before the conversion.
        UNITCORE_CHECK(mpfr_number_p(entries[i]), ("table: entry " + std::to_string(i) + " is not a number").c_str());
        simulation::MPFR scaled(entries[i]);
        mpfr_mul_2si(scaled, scaled, type->fraction(), MPFR_RNDN);  // exact
        mpfr_get_z(patterns[i], scaled, MPFR_RNDN);                 // nearest, ties to even
        // The range is tested after rounding: for unsigned 4 bits without fraction, 15.4 becomes
        // 15 and fits, while 15.5 becomes 16 and fails.
        UNITCORE_CHECK(mpz_cmp(patterns[i], low) >= 0 && mpz_cmp(patterns[i], high) <= 0,
                       ("table: entry " + std::to_string(i) + " does not fit the format").c_str());
    }
    return tableOf("table", address, std::move(patterns), type, en, name, memoryBlock);
}
