// Port values of the block models: one polymorphic interface over signed and
// unsigned fixed point, double, and the complex form of each. The fixed-point
// kinds hold a SystemC number with its own format, so every assignment into a
// port value quantises and overflows exactly as the hardware word it models.
#ifndef BLOCKDOSSIER_FENB_TYPE_H
#define BLOCKDOSSIER_FENB_TYPE_H

#ifndef SC_INCLUDE_FX
#define SC_INCLUDE_FX
#endif
#include <systemc>

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

using sc_dt::sc_fix;
using sc_dt::sc_fxnum;
using sc_dt::sc_fxval;
using sc_dt::sc_ufix;

// Kind of a port as the dossier reports it; the model factories switch on it.
enum EPortType {
    EPT_UNSIGNED = 0,
    EPT_SIGNED = 1,
    EPT_UNSIGNED_COMPLEX = 2,
    EPT_SIGNED_COMPLEX = 3,
    EPT_DOUBLE = 4,
    EPT_DOUBLE_COMPLEX = 5
};

// Small exported value record: a kind and the integer and fraction bits.
class PortType {
public:
    enum Type { Unsigned, Signed, UnsignedComplex, SignedComplex, Double, DoubleComplex };

    PortType() = default;
    PortType(Type type_, int bwl_, int bwr_) : type(type_), bwl(bwl_), bwr(bwr_) {}

    Type type = Unsigned;
    int bwl = -1;
    int bwr = -1;
};

class FENB_Type {
public:
    virtual FENB_Type& operator=(std::string const& text) = 0;
    virtual FENB_Type& operator=(sc_fxval const& value) = 0;
    virtual FENB_Type& operator=(double const& value) = 0;
    // The base body does nothing; every kind overrides it.
    virtual FENB_Type& operator=(FENB_Type const& other);
    virtual bool equals(double const& value) const = 0;
    virtual std::string toString() const = 0;
    virtual std::string toBinaryString() const = 0;
    virtual double toDouble() const = 0;
    virtual void copyTo(sc_fxnum& dst) const = 0;
    virtual int getWidth() const = 0;
    virtual int getBWL() const = 0;
    virtual int getBWR() const = 0;
    virtual bool isSigned() const = 0;
    // Bits first ... second of the word, bit `first` as bit 0 of the field.
    virtual std::uint32_t getRange(int first, int second) const = 0;
    virtual void setRange(int first, int second, std::uint32_t value) = 0;
    virtual ~FENB_Type();

    // Exact: the number becomes an sc_fxval and goes through the virtual
    // assignment, which quantises into this value's own format.
    FENB_Type& operator=(sc_fix const& value);
    FENB_Type& operator=(sc_ufix const& value);

protected:
    FENB_Type() = default;

private:
    FENB_Type(FENB_Type const&) = delete;
};

// Every kind overrides all virtual slots of FENB_Type.
#define FENB_TYPE_OVERRIDES                                                                                            \
    FENB_Type& operator=(std::string const& text) override;                                                            \
    FENB_Type& operator=(sc_fxval const& value) override;                                                              \
    FENB_Type& operator=(double const& value) override;                                                                \
    FENB_Type& operator=(FENB_Type const& other) override;                                                             \
    bool equals(double const& value) const override;                                                                   \
    std::string toString() const override;                                                                             \
    std::string toBinaryString() const override;                                                                       \
    double toDouble() const override;                                                                                  \
    void copyTo(sc_fxnum& dst) const override;                                                                         \
    int getWidth() const override;                                                                                     \
    int getBWL() const override;                                                                                       \
    int getBWR() const override;                                                                                       \
    bool isSigned() const override;                                                                                    \
    std::uint32_t getRange(int first, int second) const override;                                                      \
    void setRange(int first, int second, std::uint32_t value) override;

// Common base of the exceptions for operations a kind does not implement; the
// message is the kind's prefix followed by the operation's name.
class FENB_unsupported : public std::exception {
public:
    char const* what() const noexcept override { return message.c_str(); }

protected:
    explicit FENB_unsupported(std::string text) : message(std::move(text)) {}

private:
    std::string message;
};

// Fixed point, two's complement. Note the constructor order: overflow mode
// before quantisation mode (SystemC's sc_o_mode and sc_q_mode numbers).
class FENB_Signed : public FENB_Type {
public:
    FENB_Signed(int wl, int iwl, int o_mode, int q_mode);
    FENB_Signed(); // 8 bits, 8 integer bits, SC_WRAP, SC_TRN

    using FENB_Type::operator=;
    FENB_Signed& operator=(FENB_Signed const& other);
    FENB_TYPE_OVERRIDES

    sc_fix value;
};

class FENB_Unsigned : public FENB_Type {
public:
    FENB_Unsigned(int wl, int iwl, int o_mode, int q_mode);
    FENB_Unsigned(); // 8 bits, 8 integer bits, SC_WRAP, SC_TRN

    using FENB_Type::operator=;
    FENB_Unsigned& operator=(FENB_Unsigned const& other);
    FENB_TYPE_OVERRIDES

    sc_ufix value;
};

class FENB_Double : public FENB_Type {
public:
    class unsupportedOperationException : public FENB_unsupported {
    public:
        explicit unsupportedOperationException(std::string const& operation);
    };

    FENB_Double() = default;
    explicit FENB_Double(FENB_Type const& other); // starts from other.toDouble()

    using FENB_Type::operator=;
    FENB_Double& operator=(FENB_Double const& other);
    FENB_TYPE_OVERRIDES

    double value = 0.0;
};

using unsupportedOperationException = FENB_Double::unsupportedOperationException;

// The complex kinds: the real part is the one that assignment from a double
// sets and equals() compares; the imaginary part is the other.
class FENB_Signed_Complex : public FENB_Type {
public:
    class unsupported : public FENB_unsupported {
    public:
        explicit unsupported(std::string const& operation);
    };

    FENB_Signed_Complex(int wl, int iwl, int o_mode, int q_mode);

    using FENB_Type::operator=;
    FENB_Signed_Complex& operator=(FENB_Signed_Complex const& other);
    FENB_TYPE_OVERRIDES

    sc_fix real;
    sc_fix imag;
};

class FENB_Unsigned_Complex : public FENB_Type {
public:
    class unsupported : public FENB_unsupported {
    public:
        explicit unsupported(std::string const& operation);
    };

    FENB_Unsigned_Complex(int wl, int iwl, int o_mode, int q_mode);

    using FENB_Type::operator=;
    FENB_Unsigned_Complex& operator=(FENB_Unsigned_Complex const& other);
    FENB_TYPE_OVERRIDES

    sc_ufix real;
    sc_ufix imag;
};

class FENB_Double_Complex : public FENB_Type {
public:
    class unsupported : public FENB_unsupported {
    public:
        explicit unsupported(std::string const& operation);
    };

    FENB_Double_Complex() = default;

    using FENB_Type::operator=;
    FENB_Double_Complex& operator=(FENB_Double_Complex const& other);
    FENB_TYPE_OVERRIDES

    double real = 0.0;
    double imag = 0.0;
};

#undef FENB_TYPE_OVERRIDES

#endif
