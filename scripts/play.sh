#!/usr/bin/env bash
# Sets everything up, builds the game and its data set, and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DMG_TESTS=OFF -DMG_BENCH=OFF
cmake --build build/release -j"$(nproc)"
exec ./build/release/morvelgrisk3
