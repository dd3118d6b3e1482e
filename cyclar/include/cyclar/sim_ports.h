// Ports of simulation nodes. Every input reads exactly one output (its
// source); ports of 32 bits and more carry VLIB_UINTEGER values, narrower ones
// plain 32-bit words.
//
// An output keeps its value in a cell of its manager's store (values of up to
// 64 bits live only there; a wider output keeps a VLIB_UINTEGER and copies
// its low 64 bits into the cell), so inputs read their sources without
// calling them. GetValue answers a value held by the port, valid for the
// port's life and current as of that call.
#pragma once

#include "cyclar/vlib_integer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Sim {

class CellStore;
class Node_Base;
class ProgramBuilder;

class Port_Base {
public:
    Port_Base(Node_Base* owner, std::string name, int width);
    virtual ~Port_Base() = default;
    Port_Base(const Port_Base&) = delete;
    Port_Base& operator=(const Port_Base&) = delete;

    virtual bool IsInput() const = 0;
    virtual bool IsOutput() const = 0;
    // Value bits only.
    virtual bool IsZero() = 0;
    virtual const VLIB_UINTEGER& GetValue() = 0;
    virtual uint32_t GetIntValue() = 0;
    virtual void SetSource(Port_Base* source) = 0;
    // Store into an output; true when the stored value changed.
    virtual bool SetIntValue(uint32_t word) = 0;
    virtual bool SetValue(const VLIB_UINTEGER& value) = 0;
    virtual bool ClockCommit() { return false; }
    virtual void Reset() = 0;
    virtual bool IsClocked() const { return true; }

    int GetWidth() const { return width_; }
    Node_Base* GetOwner() const { return owner_; }
    const std::string& GetName() const { return name_; }

protected:
    int width_;
    Node_Base* owner_;
    std::string name_;
};

// Output port base: holds the port's value in its cell.
class Port_Out : public Port_Base {
public:
    Port_Out(Node_Base* owner, std::string name, int width);

    bool IsInput() const override { return false; }
    bool IsOutput() const override { return true; }
    bool IsZero() override;
    const VLIB_UINTEGER& GetValue() override;
    uint32_t GetIntValue() override;
    void SetSource(Port_Base* source) override;
    void Reset() override;

    CellStore& Cells() const { return *cells_; }
    uint32_t Cell() const { return cell_; }

protected:
    // Values beyond 64 bits: value_ holds them and the cell their low bits.
    bool Beyond64() const { return width_ > 64; }
    void MirrorLowBits();

    CellStore* cells_;
    uint32_t cell_;
    // The value itself beyond 64 bits; else what GetValue answers.
    VLIB_UINTEGER value_;
};

// Wide output (32 bits and more).
class Port_Out_Con : public Port_Out {
public:
    using Port_Out::Port_Out;
    bool SetIntValue(uint32_t word) override;
    bool SetValue(const VLIB_UINTEGER& value) override;
    bool IsClocked() const override { return false; }
};

// Narrow output (below 32 bits): a plain word, never unknown.
class Port_Out_Con_Int : public Port_Out_Con {
public:
    Port_Out_Con_Int(Node_Base* owner, std::string name, int width);
    const VLIB_UINTEGER& GetValue() override;
    bool SetIntValue(uint32_t word) override;
    bool SetValue(const VLIB_UINTEGER& value) override { return SetIntValue(value.low_word()); }

private:
    friend class ProgramBuilder;
    uint32_t mask_;
};

// A constant output of the "(top)" node: "(zero)", "(one)" or "(unused)".
class Port_Constant : public Port_Out {
public:
    Port_Constant(Node_Base* owner, std::string name, const VLIB_UINTEGER& constant, bool defined, bool allOnes);
    bool IsInput() const override { return true; }
    bool IsZero() override { return constant_.is_zero(); }
    const VLIB_UINTEGER& GetValue() override { return constant_; }
    uint32_t GetIntValue() override { return constant_.low_word(); }
    void SetSource(Port_Base*) override {}
    bool SetIntValue(uint32_t) override { return false; }
    bool SetValue(const VLIB_UINTEGER&) override { return false; }
    void Reset() override {}
    bool IsDefined() const { return defined_; }
    // "(one)": every reader sees all ones of its own width.
    bool IsAllOnes() const { return allOnes_; }

private:
    VLIB_UINTEGER constant_;
    bool defined_;
    bool allOnes_;
};

// Wide input (32 bits and more): rebuilds its read value from the source on
// every read, through the inversion mask when one is set. A new source or
// mask reaches a compiled settle of the owner's manager at once.
class Port_In : public Port_Base {
public:
    Port_In(Node_Base* owner, std::string name, int width, Port_Base* source);

    bool IsInput() const override { return true; }
    bool IsOutput() const override { return false; }
    bool IsZero() override { return GetValue().is_zero(); }
    const VLIB_UINTEGER& GetValue() override;
    uint32_t GetIntValue() override;
    void SetSource(Port_Base* source) override;
    bool SetIntValue(uint32_t) override;
    bool SetValue(const VLIB_UINTEGER&) override;
    void Reset() override {}
    // Inverts the bits of mask (fitted to the width), all bits when null.
    virtual void SetInvertMask(const VLIB_UINTEGER* mask);

    Port_Base* GetSource() const { return source_; }

protected:
    friend class ProgramBuilder;

    // The source's low value word, read from its cell.
    uint32_t sourceWord() const;
    void Link(Port_Base* source);
    void Relinked();

    Port_Base* source_;
    // The source's cell; none for a source that is not a Port_Out.
    const CellStore* sourceCells_ = nullptr;
    uint32_t sourceCell_ = 0;
    bool sourceValueInCell_ = false;
    bool sourceAllOnes_ = false;
    std::unique_ptr<VLIB_UINTEGER> mask_;
    VLIB_UINTEGER read_;
};

// Narrow input (below 32 bits): reads the source's word, never a wide value,
// so unknown bits of the source read as their value bits.
class Port_In_Int : public Port_In {
public:
    Port_In_Int(Node_Base* owner, std::string name, int width, Port_Base* source);
    bool IsZero() override { return GetIntValue() == 0; }
    const VLIB_UINTEGER& GetValue() override;
    uint32_t GetIntValue() override { return (sourceWord() ^ invert_) & widthMask_; }
    void SetInvertMask(const VLIB_UINTEGER* mask) override;

private:
    friend class ProgramBuilder;
    uint32_t invert_ = 0;
    uint32_t widthMask_;
};

// Makes v a known zero of the given width. (Assignment keeps the width of
// its target, so a member cannot take a new width by assignment.)
inline void MakeZero(VLIB_UINTEGER& v, int width)
{
    v.resize(width);
    v = 0u;
}

// All ones in the low width bits (all 32 for widths of 0 or 32).
inline uint32_t narrowMask(int width)
{
    return ~0u >> ((32u - static_cast<uint32_t>(width)) % 32u);
}

}  // namespace Sim
