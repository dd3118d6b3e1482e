#!/usr/bin/env bash
# Installs, from Debian packages, everything the tool chain builds against and
# everything its tests use as references. Only missing packages are installed,
# so a second run takes seconds.
set -euo pipefail

packages=(
  cmake g++ make pkg-config clang clang-format
  libboost-dev libboost-filesystem-dev libboost-system-dev libboost-math-dev
  libxerces-c-dev libgmp-dev libmpfr-dev libsystemc-dev
  coinor-libcoinutils-dev coinor-libosi-dev coinor-libclp-dev coinor-libcgl-dev
  coinor-libsymphony-dev libssl-dev
  coinor-cbc glpk-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless
  octave liboctave-dev
  libxml2-utils graphviz tcl ghdl yosys iverilog verilator srecord sollya
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
