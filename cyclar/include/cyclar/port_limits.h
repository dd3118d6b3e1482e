// Bounds on widths that come from netlist files and parameters.
#pragma once

namespace cyclar {

// No real netlist port comes near this; wider ones only come from damaged
// input and are refused before anything is allocated for them.
inline constexpr int kMaxPortWidth = 1 << 20;

}  // namespace cyclar
