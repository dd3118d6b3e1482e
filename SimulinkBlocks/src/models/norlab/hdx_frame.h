// The frames of the hardware-in-the-loop exchange: the values of a block's
// ports, in port order, packed bit by bit from bit 0 of byte 0 upwards,
// each taking exactly its word length with no padding. The last bit of a
// frame (bit 7 of its last byte) is the frame marker, so the values must
// fit below it.
#pragma once

#include <blockdossier/Model.h>

#include <cstdint>

// Packs the values into the frame of `frameBytes` bytes (ORed into it);
// throws HILException when they do not fit below the marker.
void pack_frame(PortValues const& values, std::uint8_t* frame, int frameBytes);
// Sets the values from the frame, walking it as pack_frame does.
void unpack_frame(PortValues const& values, std::uint8_t const* frame, int frameBytes);
