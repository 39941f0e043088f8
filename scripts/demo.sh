#!/usr/bin/env bash
# Builds into build/, compiles data/ and shows the default model as the driver's loaders build it
# from its data files: the model data (features, limits, option lists, papers, trays, machine) and
# the constraint data. ./build/bin/zpdinfo FILE.ZPD lists any data file's keys as the reader sees them.
# Then installs the printer into a scratch machine root and prints the three-page demo document through
# the whole driver (its eight libraries) into build/demo.prn (./build/bin/zprint --script FILE prints a script's document).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)" --target zpdinfo zeltor_data zprint drender rindfnt ljpeg dproc duicore ddproc rdlg rindimg
./build/bin/zpdinfo --model build/bin/ZELTOR_D.ZPD
./build/bin/zpdinfo --constraints build/bin/ZELTOR_C.ZPD
ZELTOR_ROOT="${ZELTOR_ROOT:-$(pwd)/build/demo-root}" ./build/bin/zprint --output build/demo.prn
