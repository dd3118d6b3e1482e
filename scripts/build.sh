#!/usr/bin/env bash
# Installs what is missing and builds (Release) into ./build, FENBA_JOBS jobs
# at once (default: one per processor). Arguments are CMake settings for the
# configure step ("-DFENBA_WERROR=ON"), except "--target T", which builds
# only T and what it needs instead of everything.
set -euo pipefail
cd "$(dirname "$0")/.."
settings=()
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --target)
      if [ $# -lt 2 ]; then
        echo "scripts/build.sh: --target needs the name of a target to build" >&2
        exit 2
      fi
      targets+=(--target "$2")
      shift 2
      ;;
    *)
      settings+=("$1")
      shift
      ;;
  esac
done
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${settings[@]}" >/dev/null
cmake --build build --parallel "${FENBA_JOBS:-$(nproc)}" "${targets[@]}"
