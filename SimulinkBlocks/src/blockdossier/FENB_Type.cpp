/*
 * Wraps SystemC fixed-point numbers and plain doubles, real or complex, behind the FENB_Type
 * interface, so that a port value can be set, read and copied without knowing its kind. The kinds
 * supply assignments from text, sc_fxval, double and FENB_Type; sc_fix and sc_ufix arrive through
 * sc_fxval. Two macros write the signed and unsigned classes, as these differ in little more than
 * the SystemC type. A fixed-point value keeps the format it was constructed with: assigning to it
 * fits the source to that format. Many operations that a kind lacks throw an exception built on
 * FENB_unsupported.
 */
#include <blockdossier/FENB_Type.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

using sc_dt::sc_numrep;

namespace {

// The mode numbers come from outside (the Java layer sends -1 for a missing
// mode); a number SystemC does not define must not reach its switch tables.
sc_dt::sc_o_mode overflow_mode(int o_mode)
{
    // SC_SAT is 0 and SC_WRAP_SM is 4, so -1 is refused here, before the cast could make it an
    // undefined mode.
    if (o_mode < sc_dt::SC_SAT || o_mode > sc_dt::SC_WRAP_SM)
        throw std::invalid_argument("Internal error: invalid overflow mode " + std::to_string(o_mode));
    return static_cast<sc_dt::sc_o_mode>(o_mode);
}

// Accepts 0 (SC_RND) to 6 (SC_TRN_ZERO). std::invalid_argument is thrown while the member number
// is being built, so no object with a bad mode comes to exist.
sc_dt::sc_q_mode quantisation_mode(int q_mode)
{
    if (q_mode < sc_dt::SC_RND || q_mode > sc_dt::SC_TRN_ZERO)
        throw std::invalid_argument("Internal error: invalid quantisation mode " + std::to_string(q_mode));
    return static_cast<sc_dt::sc_q_mode>(q_mode);
}

// The false leaves out SystemC's base prefix, and SC_F gives fixed notation without an exponent.
std::string decimal_text(sc_fxnum const& n) { return n.to_string(sc_dt::SC_DEC, false, sc_dt::SC_F); }

// The word's bits, most significant first: SystemC's fixed notation less its
// first binary point.
std::string binary_text(sc_fxnum const& n, sc_numrep rep)
{
    // A text such as 0010.1000 becomes 00101000; a text without a point is returned as it is.
    std::string text = n.to_string(rep, false, sc_dt::SC_F);
    std::string::size_type point = text.find('.');
    if (point != std::string::npos)
        text.erase(point, 1);
    return text;
}

// SystemC's range(i, j) puts bit j at bit 0 of the field.
std::uint32_t get_bits(sc_fxnum const& n, int first, int second) { return n.range(second, first).to_uint(); }

// first is the least significant bit of the field, as in get_bits: first 4, second 7 and v 5
// (binary 0101) set bits 4 and 6 and clear 5 and 7.
void set_bits(sc_fxnum& n, int first, int second, std::uint32_t v) { n.range(second, first) = v; }

// Takes the number out of a signed or unsigned fixed-point source. The assignment converts to n's
// own word length by n's quantisation and overflow modes. A FENB_Double or complex source throws
// std::bad_cast, although a plain double can be assigned through operator=(double const&).
void assign_fixed(sc_fxnum& n, FENB_Type const& other)
{
    if (auto const* s = dynamic_cast<FENB_Signed const*>(&other))
        n = s->value;
    else if (auto const* u = dynamic_cast<FENB_Unsigned const*>(&other))
        n = u->value;
    else
        throw std::bad_cast();
}

std::string double_text(double v)
{
    std::ostringstream out;
    // 20 significant digits are more than the 17 a double needs, so reading the text back gives
    // the same value; 0.1 prints as 0.10000000000000000555.
    out.precision(20);
    out << v;
    return out.str();
}

} // namespace

// The base holds no value to copy; the kinds do the copying in their own overloads.
FENB_Type& FENB_Type::operator=(FENB_Type const&) { return *this; }

FENB_Type::~FENB_Type() = default;

// The call lands in the sc_fxval overload of the actual kind, so a complex kind throws here.
FENB_Type& FENB_Type::operator=(sc_fix const& v) { return *this = sc_fxval(v); }

FENB_Type& FENB_Type::operator=(sc_ufix const& v) { return *this = sc_fxval(v); }

// The two fixed-point kinds differ only in their SystemC number and in how
// their binary text is written.
#define FENB_FIXED_KIND(Kind, binary_rep, is_signed)                                                                   \
    Kind::Kind(int wl, int iwl, int o_mode, int q_mode)                                                                \
        : value(wl, iwl, quantisation_mode(q_mode), overflow_mode(o_mode))                                             \
    {}                                                                                                                 \
    Kind::Kind() : Kind(8, 8, sc_dt::SC_WRAP, sc_dt::SC_TRN) {}                                                        \
    Kind& Kind::operator=(Kind const& other)                                                                           \
    {                                                                                                                  \
        value = other.value;                                                                                           \
        return *this;                                                                                                  \
    }                                                                                                                  \
    FENB_Type& Kind::operator=(std::string const& text)                                                                \
    {                                                                                                                  \
        value = text.c_str();                                                                                          \
        return *this;                                                                                                  \
    }                                                                                                                  \
    FENB_Type& Kind::operator=(sc_fxval const& v)                                                                      \
    {                                                                                                                  \
        value = v;                                                                                                     \
        return *this;                                                                                                  \
    }                                                                                                                  \
    FENB_Type& Kind::operator=(double const& v)                                                                        \
    {                                                                                                                  \
        value = v;                                                                                                     \
        return *this;                                                                                                  \
    }                                                                                                                  \
    FENB_Type& Kind::operator=(FENB_Type const& other)                                                                 \
    {                                                                                                                  \
        assign_fixed(value, other);                                                                                    \
        return *this;                                                                                                  \
    }                                                                                                                  \
    bool Kind::equals(double const& v) const { return value == sc_fxval(v); }                                          \
    std::string Kind::toString() const { return decimal_text(value); }                                                 \
    std::string Kind::toBinaryString() const { return binary_text(value, binary_rep); }                                \
    double Kind::toDouble() const { return value.to_double(); }                                                        \
    void Kind::copyTo(sc_fxnum& dst) const { dst = value; }                                                            \
    int Kind::getWidth() const { return value.wl(); }                                                                  \
    int Kind::getBWL() const { return value.iwl(); }                                                                   \
    int Kind::getBWR() const { return value.wl() - value.iwl(); }                                                      \
    bool Kind::isSigned() const { return is_signed; }                                                                  \
    std::uint32_t Kind::getRange(int first, int second) const { return get_bits(value, first, second); }               \
    void Kind::setRange(int first, int second, std::uint32_t v) { set_bits(value, first, second, v); }

// The macro arguments give SC_BIN for two's complement text and SC_BIN_US for text without a sign.
// The constructor takes the overflow mode before the quantisation mode, while SystemC wants them
// the other way round. A word of wl 16 and iwl 8 reports getBWL 8 and getBWR 8. The default
// constructor makes an 8-bit integer that wraps and truncates. equals turns v into an sc_fxval and
// not into the word's format, so a stored 2 does not equal 2.5.
FENB_FIXED_KIND(FENB_Signed, sc_dt::SC_BIN, true)
FENB_FIXED_KIND(FENB_Unsigned, sc_dt::SC_BIN_US, false)

#undef FENB_FIXED_KIND

FENB_Double::unsupportedOperationException::unsupportedOperationException(std::string const& operation)
    : FENB_unsupported("Internal error: FENB_Double does not implement " + operation)
{}

FENB_Double::FENB_Double(FENB_Type const& other) : value(other.toDouble()) {}

FENB_Double& FENB_Double::operator=(FENB_Double const& other)
{
    value = other.value;
    return *this;
}

FENB_Type& FENB_Double::operator=(std::string const& text)
{
    // strtod reads the leading number and ignores the rest, so 1.5abc gives 1.5 and a text without
    // a number gives 0.
    value = std::strtod(text.c_str(), nullptr);
    return *this;
}

FENB_Type& FENB_Double::operator=(sc_fxval const& v)
{
    // A double has 53 significant bits, so a longer fixed-point value is rounded here.
    value = v.to_double();
    return *this;
}

FENB_Type& FENB_Double::operator=(double const& v)
{
    value = v;
    return *this;
}

FENB_Type& FENB_Double::operator=(FENB_Type const& other)
{
    value = other.toDouble();
    return *this;
}

// Compares exactly, with no tolerance; a NaN equals nothing, not even itself.
bool FENB_Double::equals(double const& v) const { return value == v; }
std::string FENB_Double::toString() const { return double_text(value); }
// A double has no fixed-point word to print, so this is the decimal text.
std::string FENB_Double::toBinaryString() const { return toString(); }
double FENB_Double::toDouble() const { return value; }
// dst sets the format: a dst of 8 bits, 4 of them integer, that truncates turns 1.03 into 1.
void FENB_Double::copyTo(sc_fxnum& dst) const { dst = value; }
// Word length and binary point do not exist for a double. The caller has to know that the value is
// a double before it asks, or handle the exception.
int FENB_Double::getWidth() const { throw unsupportedOperationException("getWidth"); }
int FENB_Double::getBWL() const { throw unsupportedOperationException("getBWL"); }
int FENB_Double::getBWR() const { throw unsupportedOperationException("getBWR"); }
bool FENB_Double::isSigned() const { return true; }

std::uint32_t FENB_Double::getRange(int, int) const { throw unsupportedOperationException("getRange"); }

void FENB_Double::setRange(int, int, std::uint32_t) { throw unsupportedOperationException("setRange"); }

// The two fixed-point complex kinds differ only in their SystemC number and
// in the prefix of their exception.
#define FENB_FIXED_COMPLEX_KIND(Kind, is_signed)                                                                       \
    Kind::unsupported::unsupported(std::string const& operation)                                                       \
        : FENB_unsupported("Internal error: " #Kind " does not implement " + operation)                                \
    {}                                                                                                                 \
    Kind::Kind(int wl, int iwl, int o_mode, int q_mode)                                                                \
        : real(wl, iwl, quantisation_mode(q_mode), overflow_mode(o_mode)),                                             \
          imag(wl, iwl, quantisation_mode(q_mode), overflow_mode(o_mode))                                              \
    {}                                                                                                                 \
    Kind& Kind::operator=(Kind const& other)                                                                           \
    {                                                                                                                  \
        real = other.real;                                                                                             \
        imag = other.imag;                                                                                             \
        return *this;                                                                                                  \
    }                                                                                                                  \
    FENB_Type& Kind::operator=(std::string const&) { throw unsupported("operator=(std::string)"); }                    \
    FENB_Type& Kind::operator=(sc_fxval const&) { throw unsupported("operator=(sc_fxval&)"); }                         \
    FENB_Type& Kind::operator=(double const& v)                                                                        \
    {                                                                                                                  \
        real = v;                                                                                                      \
        imag = 0;                                                                                                      \
        return *this;                                                                                                  \
    }                                                                                                                  \
    FENB_Type& Kind::operator=(FENB_Type const& other) { return *this = dynamic_cast<Kind const&>(other); }            \
    bool Kind::equals(double const& v) const { return real == sc_fxval(v) && imag == 0; }                              \
    std::string Kind::toString() const { return decimal_text(imag) + " + " + decimal_text(real) + "i"; }               \
    std::string Kind::toBinaryString() const { throw unsupported("toBinaryString"); }                                  \
    double Kind::toDouble() const { throw unsupported("toDouble"); }                                                   \
    void Kind::copyTo(sc_fxnum&) const { throw unsupported("copyTo"); }                                                \
    int Kind::getWidth() const { return real.wl(); }                                                                   \
    int Kind::getBWL() const { return real.iwl(); }                                                                    \
    int Kind::getBWR() const { return real.wl() - real.iwl(); }                                                        \
    bool Kind::isSigned() const { return is_signed; }                                                                  \
    std::uint32_t Kind::getRange(int, int) const { throw unsupported("getRange"); }                                    \
    void Kind::setRange(int, int, std::uint32_t) { throw unsupported("setRange"); }

FENB_FIXED_COMPLEX_KIND(FENB_Signed_Complex, true)
FENB_FIXED_COMPLEX_KIND(FENB_Unsigned_Complex, false)

#undef FENB_FIXED_COMPLEX_KIND

FENB_Double_Complex::unsupported::unsupported(std::string const& operation)
    : FENB_unsupported("Internal error: FENB_Double_Complex does not implement " + operation)
{}

FENB_Double_Complex& FENB_Double_Complex::operator=(FENB_Double_Complex const& other)
{
    real = other.real;
    imag = other.imag;
    return *this;
}

FENB_Type& FENB_Double_Complex::operator=(std::string const&) { throw unsupported("operator=(std::string)"); }

FENB_Type& FENB_Double_Complex::operator=(sc_fxval const&) { throw unsupported("operator=(const sc_fxval&)"); }

// A real number becomes a complex one with imag 0, so an old imaginary part does not survive.
FENB_Type& FENB_Double_Complex::operator=(double const& v)
{
    real = v;
    imag = 0.0;
    return *this;
}

FENB_Type& FENB_Double_Complex::operator=(FENB_Type const& other)
{
    // The cast makes the argument a FENB_Double_Complex, which selects the copying overload above
    // and not this one again. Another kind throws std::bad_cast.
    return *this = dynamic_cast<FENB_Double_Complex const&>(other);
}

// The imaginary part counts too: 2+1i does not equal 2.
bool FENB_Double_Complex::equals(double const& v) const { return real == v && imag == 0.0; }
std::string FENB_Double_Complex::toString() const { return std::string(); }
std::string FENB_Double_Complex::toBinaryString() const { throw unsupported("toBinaryString"); }
// Because this throws, a FENB_Double cannot be built from or assigned a FENB_Double_Complex.
double FENB_Double_Complex::toDouble() const { throw unsupported("toDouble"); }
void FENB_Double_Complex::copyTo(sc_fxnum&) const { throw unsupported("copyTo(sc_fxnum&)"); }
// The width methods answer 0 here, where FENB_Double throws, so 0 means that there is no
// fixed-point word.
int FENB_Double_Complex::getWidth() const { return 0; }
int FENB_Double_Complex::getBWL() const { return 0; }
int FENB_Double_Complex::getBWR() const { return 0; }
bool FENB_Double_Complex::isSigned() const { return true; }
std::uint32_t FENB_Double_Complex::getRange(int, int) const { throw unsupported("getRange"); }
void FENB_Double_Complex::setRange(int, int, std::uint32_t) { throw unsupported("setRange"); }
