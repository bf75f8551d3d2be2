#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
# The data file AccountData.dat lives beside the executable, here in build/src/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$root/build" --target account-memo
exec "$root/build/src/account-memo"
