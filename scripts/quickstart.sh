#!/usr/bin/env bash
# From a fresh Debian machine: installs what is needed, builds the native library and runs the
# built-in example.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc)"
./build/linux/bin/bandreject-demo
