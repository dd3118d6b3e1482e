// Port values: formats, quantisation and overflow against exact rational
// results, text forms, bit ranges, and the operations each kind refuses.
#include <blockdossier/FENB_Type.h>

#include "FixedReference.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Both constructors take overflow before quantisation, the reverse of sc_fix, so keep o_mode ahead
// of q_mode here. The base pointer makes later assignments go through the virtual operators.
std::unique_ptr<FENB_Type> make_fixed(bool is_signed, int wl, int iwl, int o_mode, int q_mode)
{
    if (is_signed)
        return std::make_unique<FENB_Signed>(wl, iwl, o_mode, q_mode);
    return std::make_unique<FENB_Unsigned>(wl, iwl, o_mode, q_mode);
}

// The step between neighbouring values is 2^(iwl - wl). iwl may exceed wl or be negative.
struct Format {
    bool is_signed;
    int wl;
    int iwl;
};

} // namespace

TEST(FixedPointCast, EveryQuantisationAndOverflowModeMatchesExactReference)
{
    // The third format, 5 bits with iwl 7, counts in steps of 4 from -64 to 60. The fourth, 7 bits
    // with iwl -1, counts in steps of 1/256 and stops at 127/256. The binary point then lies
    // outside the word on either side.
    Format const formats[] = {{true, 8, 4}, {false, 6, 3}, {true, 5, 7}, {false, 7, -1}, {true, 12, 12}};
    // Ties, near-ties, negative values, overflows in both directions.
    std::vector<double> values = {0.0,   0.03125, 0.0625,   0.09375, 0.5,      0.75,   1.5,     2.5,      -0.5,
                                  -1.5,  -2.5,    -2.53125, 3.96875, -3.96875, 7.9,    -8.0,    -8.03125, 9.25,
                                  100.0, -100.0,  0.3,      -0.3,    63.5,     2047.5, -2048.5, 4096.0};
    // Overflow mode 4 is left out because the unsigned formats in the list cannot be built with
    // it.
    for (Format const& fmt : formats)
        for (int q = 0; q <= 6; ++q)
            for (int o : {0, 1, 2, 3})
                for (double x : values) {
                    // A new object for each value keeps an earlier assignment from influencing the
                    // result.
                    auto v = make_fixed(fmt.is_signed, fmt.wl, fmt.iwl, o, q);
                    *v = sc_fxval(x);
                    // mpq_class(x) holds exactly the binary value of the double, so 0.3 enters the
                    // reference as that double and not as 3/10.
                    mpq_class const expected =
                        fixedref::reference_cast(mpq_class(x), fmt.wl, fmt.iwl, fmt.is_signed, o, q);
                    // Words of at most 12 bits fit a double without loss, so this comparison needs
                    // no tolerance.
                    mpq_class const got(v->toDouble());
                    EXPECT_EQ(got, expected) << "x=" << x << " signed=" << fmt.is_signed << " wl=" << fmt.wl
                                             << " iwl=" << fmt.iwl << " q=" << q << " o=" << o;
                    // The other assignments of a number cast the same way.
                    auto w = make_fixed(fmt.is_signed, fmt.wl, fmt.iwl, o, q);
                    *w = x;
                    EXPECT_EQ(mpq_class(w->toDouble()), expected) << "from double, x=" << x;
                }
}

TEST(FixedPointCast, ModeNumbersMapToSystemCModes)
{
    // -2.75 into 4 bits with 2 integer bits: every quantisation mode lands on
    // its own neighbour, so a wrong mapping shows.
    char const* const q_names[] = {"SC_RND",      "SC_RND_ZERO", "SC_RND_MIN_INF", "SC_RND_INF",
                                   "SC_RND_CONV", "SC_TRN",      "SC_TRN_ZERO"};
    for (int q = 0; q <= 6; ++q) {
        FENB_Signed v(6, 3, 0, q);
        v = sc_fxval(-1.125);
        // The cast relies on the port's mode numbers having the order of the SystemC enumerators.
        // Note that sc_fix takes quantisation first and overflow second.
        sc_fix expected(6, 3, static_cast<sc_dt::sc_q_mode>(q), sc_dt::SC_SAT);
        expected = -1.125;
        EXPECT_EQ(v.toDouble(), expected.to_double()) << q_names[q];
        // Reading the mode back ties the number to its enumerator without depending on a cast
        // result.
        EXPECT_EQ(v.value.q_mode(), static_cast<sc_dt::sc_q_mode>(q));
    }
    // Signed words accept all five overflow modes, including 4. Five is the number of SC_TRN here.
    for (int o = 0; o <= 4; ++o) {
        FENB_Signed v(4, 4, o, 5);
        EXPECT_EQ(v.value.o_mode(), static_cast<sc_dt::sc_o_mode>(o));
    }
    // Sign-magnitude wrapping exists for signed words only: SystemC refuses it.
    EXPECT_THROW(FENB_Unsigned(4, 4, 4, 5), sc_core::sc_report);
}

// Valid numbers are 0 to 4 for overflow and 0 to 6 for quantisation. Each line has one number just
// outside its range, so the two checks are tried separately. The error is std::invalid_argument,
// unlike the SystemC report raised for mode 4 on an unsigned word.
TEST(FixedPointCast, InvalidModeNumbersAreRefused)
{
    EXPECT_THROW(FENB_Signed(8, 8, -1, 5), std::invalid_argument);
    EXPECT_THROW(FENB_Unsigned(8, 8, 3, 7), std::invalid_argument);
    EXPECT_THROW(FENB_Signed_Complex(8, 8, 5, 5), std::invalid_argument);
    EXPECT_THROW(FENB_Unsigned_Complex(8, 8, 3, -1), std::invalid_argument);
}

TEST(FixedPointKinds, DefaultSignedWrapsAndTruncates)
{
    FENB_Signed v;
    EXPECT_EQ(v.getWidth(), 8);
    EXPECT_EQ(v.getBWL(), 8);
    EXPECT_EQ(v.getBWR(), 0);
    EXPECT_TRUE(v.isSigned());
    // The signed 8-bit range is -128 to 127, so 300 loses 256 and becomes 44.
    v = 300.0;
    EXPECT_EQ(v.toDouble(), 44.0);
    v = 2.75;
    EXPECT_EQ(v.toDouble(), 2.0);
    // equals looks at the stored value, which lost its fraction in the cast, and not at the number
    // that was assigned.
    EXPECT_FALSE(v.equals(2.75));
    EXPECT_TRUE(v.equals(2.0));

    FENB_Unsigned u;
    EXPECT_EQ(u.getWidth(), 8);
    EXPECT_FALSE(u.isSigned());
    // The same wrapping in an unsigned word adds 256 to -1.
    u = -1.0;
    EXPECT_EQ(u.toDouble(), 255.0);
}

TEST(FixedPointKinds, EqualsComparesExactlyNotAfterRounding)
{
    // Four fraction bits give steps of 1/16. Casting the argument to this format before comparing
    // would truncate the tiny excess and wrongly report equality.
    FENB_Unsigned v(8, 4, 3, 5);
    v = 1.5;
    EXPECT_TRUE(v.equals(1.5));
    // 1.5 + 2^-30 would round to 1.5 in this format, yet it is not equal.
    EXPECT_FALSE(v.equals(1.5 + std::ldexp(1.0, -30)));
}

TEST(FixedPointKinds, TextsAndBitRanges)
{
    FENB_Unsigned u(4, 2, 3, 5);
    // With two fraction bits, 2.5 is stored as the word 10, binary 1010.
    u = 2.5;
    EXPECT_EQ(u.toString(), "2.5");
    EXPECT_EQ(u.toBinaryString(), "1010");
    EXPECT_EQ(u.getRange(0, 3), 10u);
    // The first position supplies bit 0 of the result, so a descending range reads the word
    // mirrored: 1010 becomes 0101, which is 5.
    EXPECT_EQ(u.getRange(3, 0), 5u);
    EXPECT_EQ(u.getRange(1, 2), 1u);
    EXPECT_EQ(u.getBWR(), 2);

    FENB_Signed s(8, 4, 3, 5);
    s = -2.5;
    EXPECT_EQ(s.toString(), "-2.5");
    EXPECT_EQ(s.toBinaryString(), "11011000"); // two's complement of -40 / 16
    // A range yields raw bits without sign extension: the top four bits, 1101, read as 13 and not
    // as -3.
    EXPECT_EQ(s.getRange(4, 7), 0xDu);

    // Only the first binary point is removed; an integer format has none.
    FENB_Signed i(8, 8, 3, 5);
    i = -3.0;
    EXPECT_EQ(i.toBinaryString(), "11111101");
    EXPECT_EQ(i.toString(), "-3");
}

TEST(FixedPointKinds, BinaryTextIsTheWordForEveryFormatWithThePointInside)
{
    // Keeping iwl between 1 and wl leaves the binary point inside the word or at its right end, so
    // the text needs no digits beyond the word's own.
    for (int wl = 1; wl <= 12; ++wl)
        for (int iwl = 1; iwl <= wl; ++iwl)
            for (bool is_signed : {false, true}) {
                auto v = make_fixed(is_signed, wl, iwl, 3, 5);
                // This is one above the signed minimum, or one below the unsigned maximum. For wl
                // 4 that gives -7 or 14, both in range, so the assignment neither rounds nor
                // wraps.
                long const stored = is_signed ? -(1L << (wl - 1)) + 1 : (1L << wl) - 2;
                *v = std::ldexp(static_cast<double>(stored), iwl - wl);
                // The mask turns a negative number into its two's complement word: -7 in 4 bits
                // becomes 9, binary 1001.
                unsigned long const word = static_cast<unsigned long>(stored) & ((1UL << wl) - 1);
                std::string expected;
                // Bits are appended from the most significant down, the order in which the text
                // shows them.
                for (int b = wl - 1; b >= 0; --b)
                    expected += ((word >> b) & 1) ? '1' : '0';
                EXPECT_EQ(v->toBinaryString(), expected) << "wl=" << wl << " iwl=" << iwl << " s=" << is_signed;
                EXPECT_EQ(v->getRange(0, wl - 1), word);
            }
}

TEST(FixedPointKinds, SetRangeWritesOnlyTheFieldAndDropsHighBits)
{
    FENB_Unsigned u(4, 4, 3, 5);
    // Writing 3 sets bits 1 and 2, which weigh 2 and 4, hence 6.
    u.setRange(1, 2, 3);
    EXPECT_EQ(u.toDouble(), 6.0);
    u = 0.0;
    // 7 is binary 111, but the field has two bits, so the third is dropped and the result is again
    // 6, with bit 3 still clear.
    u.setRange(1, 2, 7);
    EXPECT_EQ(u.toDouble(), 6.0);
    u = 9.0; // 1001
    u.setRange(2, 1, 1); // reversed field: bit 2 is the field's bit 0
    EXPECT_EQ(u.toDouble(), 13.0);

    FENB_Signed wide(40, 40, 3, 5);
    wide = -1.0;
    EXPECT_EQ(wide.getRange(0, 39), 0xFFFFFFFFu); // low 32 bits of the field
    // The field is wider than the 32-bit value. Its upper bits must be cleared; if they kept their
    // old ones, the word would not become 5.
    wide.setRange(0, 39, 5);
    EXPECT_EQ(wide.toDouble(), 5.0);
}

TEST(FixedPointKinds, BadBitPositionsRaiseSystemCErrorAndChangeNothing)
{
    FENB_Unsigned u(4, 4, 3, 5);
    u = 5.0;
    // Bits run from 0 to 3. The pairs put the bad position first, second or in both places, so
    // checking one end alone would not be enough.
    for (auto [first, second] : std::vector<std::pair<int, int>>{{-1, 2}, {0, 4}, {4, 4}, {2, -1}}) {
        try {
            u.getRange(first, second);
            ADD_FAILURE() << "getRange " << first << "," << second;
        } catch (sc_core::sc_report const& e) {
            EXPECT_NE(std::string(e.what()).find("index out of range"), std::string::npos);
        }
        // 15 would set all four bits, so even a partial write before the error would change the
        // stored 5, binary 0101.
        EXPECT_THROW(u.setRange(first, second, 15), sc_core::sc_report);
        EXPECT_EQ(u.toDouble(), 5.0);
    }
}

TEST(FixedPointKinds, TextAssignmentReadsSystemCLiterals)
{
    FENB_Signed s(8, 4, 3, 5);
    s = std::string("1.25");
    EXPECT_EQ(s.toDouble(), 1.25);
    s = std::string("0x3");
    EXPECT_EQ(s.toDouble(), 3.0);
    // -7.96875 is -127.5 sixteenths. SC_TRN rounds towards minus infinity, giving -128 sixteenths.
    s = std::string("-7.96875"); // quantised by SC_TRN to -8
    EXPECT_EQ(s.toDouble(), -8.0);
    try {
        s = std::string("abc");
        ADD_FAILURE();
    } catch (sc_core::sc_report const& e) {
        EXPECT_NE(std::string(e.what()).find("invalid fixed-point value"), std::string::npos);
    }
    // Infinity and NaN have no value to wrap or saturate, so they raise a report even in wrap
    // mode.
    EXPECT_THROW(s = std::numeric_limits<double>::infinity(), sc_core::sc_report);
    EXPECT_THROW(s = std::numeric_limits<double>::quiet_NaN(), sc_core::sc_report);
}

TEST(FixedPointKinds, AssignmentBetweenValuesCastsIntoTheTarget)
{
    FENB_Signed s(8, 4, 0, 5); // saturating
    FENB_Unsigned u(10, 6, 3, 5);
    u = 40.75;
    // Assigning through base references selects the virtual operator, which must work out the
    // source's kind at run time.
    FENB_Type& target = s;
    target = static_cast<FENB_Type const&>(u);
    EXPECT_EQ(s.toDouble(), 7.9375); // saturated at the signed maximum

    FENB_Unsigned back(4, 4, 3, 5);
    s = -3.0;
    static_cast<FENB_Type&>(back) = static_cast<FENB_Type const&>(s);
    EXPECT_EQ(back.toDouble(), 13.0); // -3 wrapped into 4 unsigned bits

    FENB_Double d;
    FENB_Signed_Complex c(8, 8, 3, 5);
    // A fixed-point target takes neither the double kind nor a complex one, even though a double
    // could be cast.
    EXPECT_THROW(target = static_cast<FENB_Type const&>(d), std::bad_cast);
    EXPECT_THROW(target = static_cast<FENB_Type const&>(c), std::bad_cast);

    // Same-class copy assignment casts too.
    FENB_Signed narrow(4, 4, 3, 5);
    FENB_Signed wide(8, 8, 3, 5);
    wide = 9.0;
    // The target keeps its own 4-bit format: 9 is binary 1001, which reads as -7 there. Copying
    // the member with its format would give 9.
    narrow = wide;
    EXPECT_EQ(narrow.toDouble(), -7.0);
}

TEST(FixedPointKinds, SystemCNumbersAssignExactlyThenCast)
{
    sc_fix source(16, 8);
    source = 2.75;
    FENB_Signed s(8, 8, 3, 5);
    s = source; // non-virtual assignment through the exact intermediate
    EXPECT_EQ(s.toDouble(), 2.0);
    sc_ufix usource(16, 8);
    usource = 255.5;
    // Modes 0 and 0 saturate and round: 255.5 goes up to 256, then is limited to 127.
    FENB_Signed t(8, 8, 0, 0);
    t = usource;
    EXPECT_EQ(t.toDouble(), 127.0);

    sc_fix dst(4, 2, sc_dt::SC_RND, sc_dt::SC_SAT);
    FENB_Unsigned u(8, 4, 3, 5);
    u = 1.375;
    // The destination's format and modes decide the result: 1.375 is 5.5 quarters, which SC_RND
    // takes to 6 quarters.
    u.copyTo(dst);
    EXPECT_EQ(dst.to_double(), 1.5);
}

TEST(DoubleKind, TextsAndAssignments)
{
    FENB_Double d;
    EXPECT_EQ(d.toDouble(), 0.0);
    d = 0.5;
    EXPECT_EQ(d.toString(), "0.5");
    EXPECT_EQ(d.toBinaryString(), "0.5");
    d = 300.0;
    EXPECT_EQ(d.toString(), "300");
    // The text carries up to 20 significant digits, so it shows the binary value nearest to 0.1.
    // Trailing zeros are dropped, as 300 shows above.
    d = 0.1;
    EXPECT_EQ(d.toString(), "0.10000000000000000555");
    d = 1e-30;
    EXPECT_EQ(d.toString(), "1.0000000000000000833e-30");
    // Parsing stops at the first character that cannot continue the number, and text without a
    // number gives 0. The fixed-point kinds raise a report for such text instead.
    d = std::string("2.5e3xyz");
    EXPECT_EQ(d.toDouble(), 2500.0);
    d = std::string("no number");
    EXPECT_EQ(d.toDouble(), 0.0);
    d = sc_fxval(-0.75);
    EXPECT_EQ(d.toDouble(), -0.75);
    FENB_Signed s(8, 4, 3, 5);
    s = 1.25;
    d = static_cast<FENB_Type const&>(s);
    EXPECT_EQ(d.toDouble(), 1.25);
    EXPECT_TRUE(d.equals(1.25));
    // The comparison follows floating-point rules, so NaN does not equal even itself.
    d = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(d.equals(d.value));
    EXPECT_TRUE(d.isSigned());

    FENB_Double from(s);
    EXPECT_EQ(from.toDouble(), 1.25);

    FENB_Double_Complex c;
    // A complex source fails with its own unsupported exception here, whereas a fixed-point target
    // answers with std::bad_cast.
    EXPECT_THROW(d = static_cast<FENB_Type const&>(c), FENB_Double_Complex::unsupported);

    sc_fix dst(6, 3, sc_dt::SC_TRN, sc_dt::SC_WRAP);
    d = 5.3;
    // 5.3 is 42.4 eighths, truncated to 42; the 6-bit signed word then wraps it to -22 eighths.
    d.copyTo(dst);
    EXPECT_EQ(dst.to_double(), -2.75); // 5.25 wrapped into 3 integer bits
}

TEST(ComplexKinds, RealPartTakesTheNumber)
{
    FENB_Signed_Complex c(8, 8, 3, 5);
    c = 3.0;
    EXPECT_EQ(c.toString(), "0 + 3i");
    EXPECT_TRUE(c.equals(3.0));
    // equals requires a zero imaginary part besides the matching real part.
    c.imag = 1.0;
    EXPECT_FALSE(c.equals(3.0));
    EXPECT_EQ(c.toString(), "1 + 3i");
    EXPECT_EQ(c.getWidth(), 8);
    EXPECT_EQ(c.getBWL(), 8);
    EXPECT_EQ(c.getBWR(), 0);
    EXPECT_TRUE(c.isSigned());
    // Assigning a plain number also clears the imaginary part, which was 1 until now.
    c = 200.0; // wraps like the real format
    EXPECT_EQ(c.real.to_double(), -56.0);
    EXPECT_EQ(c.imag.to_double(), 0.0);

    FENB_Unsigned_Complex u(6, 4, 3, 5);
    u = 2.25;
    EXPECT_EQ(u.toString(), "0 + 2.25i");
    EXPECT_FALSE(u.isSigned());
    EXPECT_EQ(u.getBWR(), 2);

    FENB_Unsigned_Complex u2(4, 4, 3, 5);
    u2.imag = 1.0;
    // Both parts are cast into the target's format: 2.25 loses its fraction, and the source's zero
    // replaces the old imaginary 1.
    static_cast<FENB_Type&>(u2) = static_cast<FENB_Type const&>(u);
    EXPECT_EQ(u2.real.to_double(), 2.0);
    EXPECT_EQ(u2.imag.to_double(), 0.0);

    FENB_Double_Complex dc;
    EXPECT_EQ(dc.toString(), "");
    // This kind reports zero widths, while FENB_Double throws for the same three calls.
    EXPECT_EQ(dc.getWidth(), 0);
    EXPECT_EQ(dc.getBWL(), 0);
    EXPECT_EQ(dc.getBWR(), 0);
    dc = -1.5;
    EXPECT_TRUE(dc.equals(-1.5));
    FENB_Double_Complex dc2;
    dc.imag = 4.0;
    // Doubles have no format to cast into, so both parts arrive unchanged.
    static_cast<FENB_Type&>(dc2) = static_cast<FENB_Type const&>(dc);
    EXPECT_EQ(dc2.real, -1.5);
    EXPECT_EQ(dc2.imag, 4.0);
}

TEST(ComplexKinds, AssignmentFromAnotherKindIsABadCastAndChangesNothing)
{
    FENB_Signed_Complex c(8, 8, 3, 5);
    c = 3.0;
    FENB_Signed s;
    FENB_Unsigned_Complex u(8, 8, 3, 5);
    FENB_Double d;
    FENB_Type& target = c;
    EXPECT_THROW(target = static_cast<FENB_Type const&>(s), std::bad_cast);
    // The formats agree, yet the assignment is refused: the class has to match, not just the
    // widths.
    EXPECT_THROW(target = static_cast<FENB_Type const&>(u), std::bad_cast);
    EXPECT_TRUE(c.equals(3.0));
    FENB_Double_Complex dc;
    EXPECT_THROW(static_cast<FENB_Type&>(dc) = static_cast<FENB_Type const&>(d), std::bad_cast);
}

TEST(UnsupportedOperations, MessagesNameTheKindAndTheOperation)
{
    FENB_Double d;
    FENB_Signed_Complex sc(8, 8, 3, 5);
    FENB_Unsigned_Complex uc(8, 8, 3, 5);
    FENB_Double_Complex dc;
    sc_fix dst(8, 8);
    std::string const pd = "Internal error: FENB_Double does not implement ";
    std::string const ps = "Internal error: FENB_Signed_Complex does not implement ";
    std::string const pu = "Internal error: FENB_Unsigned_Complex does not implement ";
    std::string const pc = "Internal error: FENB_Double_Complex does not implement ";
    // Pairs a call with the whole message it must produce.
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    // The lambdas hold references to the local objects above, so those must outlive the loop.
    // Operation names are compared literally and differ between kinds: copyTo appears both with
    // and without its parameter list.
    std::vector<Case> const cases = {
        {[&] { d.getWidth(); }, pd + "getWidth"},
        {[&] { d.getBWL(); }, pd + "getBWL"},
        {[&] { d.getBWR(); }, pd + "getBWR"},
        {[&] { d.getRange(0, 1); }, pd + "getRange"},
        {[&] { d.setRange(0, 1, 1); }, pd + "setRange"},
        {[&] { sc = std::string("1"); }, ps + "operator=(std::string)"},
        {[&] { sc = sc_fxval(1); }, ps + "operator=(sc_fxval&)"},
        {[&] { sc.toBinaryString(); }, ps + "toBinaryString"},
        {[&] { sc.toDouble(); }, ps + "toDouble"},
        {[&] { sc.copyTo(dst); }, ps + "copyTo"},
        {[&] { sc.getRange(0, 1); }, ps + "getRange"},
        {[&] { sc.setRange(0, 1, 1); }, ps + "setRange"},
        {[&] { uc = std::string("1"); }, pu + "operator=(std::string)"},
        {[&] { uc = sc_fxval(1); }, pu + "operator=(sc_fxval&)"},
        {[&] { uc.toDouble(); }, pu + "toDouble"},
        {[&] { uc.setRange(0, 1, 1); }, pu + "setRange"},
        {[&] { dc = std::string("1"); }, pc + "operator=(std::string)"},
        {[&] { dc = sc_fxval(1); }, pc + "operator=(const sc_fxval&)"},
        {[&] { dc.toBinaryString(); }, pc + "toBinaryString"},
        {[&] { dc.toDouble(); }, pc + "toDouble"},
        {[&] { dc.copyTo(dst); }, pc + "copyTo(sc_fxnum&)"},
        {[&] { dc.getRange(0, 1); }, pc + "getRange"},
        {[&] { dc.setRange(0, 1, 1); }, pc + "setRange"},
    };
    for (Case const& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (std::exception const& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The loop catches std::exception and so checks the text alone. These lines pin the types: the
    // double kind throws the shared exception, the signed and unsigned complex kinds their nested
    // ones.
    EXPECT_THROW(d.getWidth(), unsupportedOperationException);
    EXPECT_THROW(sc.toDouble(), FENB_Signed_Complex::unsupported);
    EXPECT_THROW(uc.toDouble(), FENB_Unsigned_Complex::unsupported);
}

TEST(PortTypeRecord, DefaultsAndFields)
{
    PortType p;
    EXPECT_EQ(p.type, PortType::Unsigned);
    // An unfilled record holds -1 in both fields, so a check for zero does not detect it.
    EXPECT_EQ(p.bwl, -1);
    EXPECT_EQ(p.bwr, -1);
    // Different numbers for the two fields make swapped arguments visible.
    PortType q(PortType::SignedComplex, 3, 5);
    p = q;
    EXPECT_EQ(p.type, PortType::SignedComplex);
    EXPECT_EQ(p.bwl, 3);
    EXPECT_EQ(p.bwr, 5);
}
