/*
 * Implements the ports that carry values between nodes. An output keeps its value in a cell of a
 * CellStore; beyond 64 bits the full value is in value_ and the cell mirrors its low bits. An
 * input caches where its source's cell is, reads it directly when it can, and applies its
 * inversion on the way. Link refreshes that cache, and changes of source or inversion are reported
 * to the owning node.
 */
#include "cyclar/sim_ports.h"

#include "cells.h"
#include "cyclar/messages.h"
#include "cyclar/sim_node.h"

namespace Sim {

Port_Base::Port_Base(Node_Base* owner, std::string name, int width)
    : width_(width), owner_(owner), name_(std::move(name))
{
}

// ---------------------------------------------------------------------------
// Outputs

Port_Out::Port_Out(Node_Base* owner, std::string name, int width)
    : Port_Base(owner, std::move(name), width),
      cells_(&CellStore::Of(owner)),
      cell_(cells_->Allocate()),
      value_(0u, width)
{
}

bool Port_Out::IsZero()
{
    // Beyond 64 bits the cell holds only the low part, so a zero there would not prove the whole
    // value zero.
    return Beyond64() ? value_.is_zero() : cells_->Value(cell_) == 0;
}

// Up to 64 bits value_ is merely a buffer refreshed from the cell, so the returned reference shows
// a later value after the next call.
const VLIB_UINTEGER& Port_Out::GetValue()
{
    if (!Beyond64())
        assignWord(value_, cells_->Get(cell_));
    return value_;
}

uint32_t Port_Out::GetIntValue()
{
    return static_cast<uint32_t>(cells_->Value(cell_));
}

void Port_Out::SetSource(Port_Base*)
{
    postMessage(MessageSeverity::InternalError, "Cannot assign port dependancies to OUTPUT ports");
}

void Port_Out::Reset()
{
    value_ = 0u;
    cells_->Put(cell_, Word4{});
}

// Must follow every change of value_ on a port beyond 64 bits, because GetIntValue and linked
// inputs read the cell.
void Port_Out::MirrorLowBits()
{
    Word4 low = wordOf(value_);
    cells_->Put(cell_, low);
}

bool Port_Out_Con::SetIntValue(uint32_t word)
{
    if (Beyond64())
        return SetValue(VLIB_UINTEGER(word, 32));
    // A known 32-bit value: it differs when any stored bit or flag does.
    Word4 old = cells_->Get(cell_);
    bool changed = old.v != word || old.x != 0 || (old.f & kStateFlags) != 0;
    cells_->Put(cell_, Word4{word & valueMask(width_), 0, 0});
    return changed;
}

bool Port_Out_Con::SetValue(const VLIB_UINTEGER& value)
{
    // Compared before fitting: bits beyond the width count as a change.
    if (Beyond64()) {
        bool changed = value != value_;
        value_ = value;
        MirrorLowBits();
        return changed;
    }
    Word4 next = wordOf(value);
    // A value that does not fit a word counts as changed even if its low part equals the stored
    // one.
    bool changed = !fitsWord(value) || !sameWord(next, cells_->Get(cell_));
    uint64_t mask = valueMask(width_);
    cells_->Put(cell_, Word4{next.v & mask, next.x & mask, next.f});
    return changed;
}

Port_Out_Con_Int::Port_Out_Con_Int(Node_Base* owner, std::string name, int width)
    : Port_Out_Con(owner, std::move(name), width), mask_(narrowMask(width))
{
}

const VLIB_UINTEGER& Port_Out_Con_Int::GetValue()
{
    value_ = static_cast<uint32_t>(cells_->Value(cell_));
    return value_;
}

bool Port_Out_Con_Int::SetIntValue(uint32_t word)
{
    // The unmasked word is compared, so bits beyond the width count as a change: with a width of
    // 8, writing 0x1FF stores 0xFF, and writing 0x1FF again still answers true.
    bool changed = word != cells_->Value(cell_);
    cells_->SetValue(cell_, word & mask_);
    return changed;
}

Port_Constant::Port_Constant(Node_Base* owner, std::string name, const VLIB_UINTEGER& constant, bool defined,
                             bool allOnes)
    : Port_Out(owner, std::move(name), constant.width()), constant_(constant), defined_(defined), allOnes_(allOnes)
{
    // Inputs linked to a constant read its cell like that of any other output, so it is filled
    // once here.
    cells_->Put(cell_, wordOf(constant_));
}

// ---------------------------------------------------------------------------
// Inputs

namespace {

// A null source, or one that is not a constant, makes the cast yield null and the answer false.
bool allOnesConstant(const Port_Base* source)
{
    auto* constant = dynamic_cast<const Port_Constant*>(source);
    return constant && constant->IsAllOnes();
}

}  // namespace

Port_In::Port_In(Node_Base* owner, std::string name, int width, Port_Base* source)
    : Port_Base(owner, std::move(name), width), source_(source), read_(0u, width)
{
    // Calls Link rather than SetSource, so the owner is not notified while the port is still under
    // construction.
    Link(source);
}

// Everything cached about the source is set here, so source_ must not be changed elsewhere. A
// source that is not a Port_Out leaves sourceCells_ null, and reads then go through its virtual
// calls.
void Port_In::Link(Port_Base* source)
{
    source_ = source;
    auto* out = dynamic_cast<Port_Out*>(source);
    sourceCells_ = out ? &out->Cells() : nullptr;
    sourceCell_ = out ? out->Cell() : 0;
    // A narrow output of width 0 keeps a whole word but answers its low bit
    // as its value.
    sourceValueInCell_ = out && out->GetWidth() >= 1;
    sourceAllOnes_ = allOnesConstant(source);
}

uint32_t Port_In::sourceWord() const
{
    return sourceCells_ ? static_cast<uint32_t>(sourceCells_->Value(sourceCell_)) : source_->GetIntValue();
}

const VLIB_UINTEGER& Port_In::GetValue()
{
    // The input's own width decides, not the source's: a 40-bit input on a 100-bit output needs
    // only the low bits, which the cell mirrors.
    if (sourceValueInCell_ && width_ <= 64) {
        Word4 invert = mask_ ? wordOf(*mask_) : Word4{};
        assignWord(read_, readInput(sourceCells_->Get(sourceCell_), sourceAllOnes_, mask_ ? &invert : nullptr, width_));
        return read_;
    }
    if (sourceAllOnes_) {
        // Clearing and then inverting fills the input's own width, so a 100-bit input reads 100
        // ones whatever the width of the constant.
        read_ = 0u;
        read_ = ~read_;
    } else {
        read_ = source_->GetValue();
    }
    if (mask_)
        read_ = read_ ^ *mask_;
    return read_;
}

uint32_t Port_In::GetIntValue()
{
    return sourceWord() ^ (mask_ ? mask_->low_word() : 0u);
}

void Port_In::SetSource(Port_Base* source)
{
    // A rejected source leaves the earlier link in place.
    if (!source || !source->IsOutput()) {
        postMessage(MessageSeverity::InternalError, "Tried to make an input port read from another input port");
        return;
    }
    Link(source);
    // Comes after Link, so that a scheduler recompiling the node finds the new source.
    Relinked();
    owner_->InputConnected(this);
}

bool Port_In::SetIntValue(uint32_t)
{
    postMessage(MessageSeverity::InternalError, "Cannot assign values to INPUT ports.");
    return false;
}

bool Port_In::SetValue(const VLIB_UINTEGER&)
{
    return SetIntValue(0);
}

// Copies the mask, so the caller keeps its own. Null means invert every bit of the width, whereas
// a mask of zero inverts nothing.
void Port_In::SetInvertMask(const VLIB_UINTEGER* mask)
{
    auto m = std::make_unique<VLIB_UINTEGER>(0u, width_);
    if (mask)
        *m = *mask;
    else
        *m = ~*m;
    mask_ = std::move(m);
    Relinked();
}

void Port_In::Relinked()
{
    // A port may have no owner, and then there is no node to notify.
    if (owner_)
        owner_->ConfigurationChanged();
}

Port_In_Int::Port_In_Int(Node_Base* owner, std::string name, int width, Port_Base* source)
    : Port_In(owner, std::move(name), width, source), widthMask_(narrowMask(width))
{
}

const VLIB_UINTEGER& Port_In_Int::GetValue()
{
    read_ = GetIntValue();
    return read_;
}

void Port_In_Int::SetInvertMask(const VLIB_UINTEGER* mask)
{
    // Only the low word is kept, which covers the widths below 32 that NewInputPort gives this
    // class.
    invert_ = mask ? mask->low_word() : ~0u;
    Relinked();
}

}  // namespace Sim
