#!/usr/bin/env bash
# Builds into build/, compiles data/ and shows the default model's data file read back through
# the driver's data-file reader.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target zpdinfo zeltor_data
./build/bin/zpdinfo build/bin/ZELTOR_D.ZPD
