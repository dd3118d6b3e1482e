#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the bundled
# example: compile a 4-tap FIR filter written as C expressions into a
# pipelined VHDL datapath (out/vexpr/vgen.vhd) with its latency and size report.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
mkdir -p out/vexpr
cd out/vexpr
../../build/vexpr/vexpr ../../examples/vexpr/fir4.c
echo
echo "Wrote $(pwd)/vgen.vhd"
