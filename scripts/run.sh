#!/usr/bin/env bash
# Installs what is missing, builds the program, installs it into its portable folder and starts
# it from there. The accounts are kept in that folder, outside the clone, in bin/AccountData.dat:
# by default ~/.local/opt/account-memo/bin/AccountData.dat; set ACCOUNT_MEMO_HOME to use another
# folder. See portable.sh for the other settings.
# ACCOUNT_MEMO_NO_START=1 (for the tests) does everything but start the program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/portable.sh"

if [[ -z "${ACCOUNT_MEMO_NO_START:-}" && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" &&
  -z "${QT_QPA_PLATFORM:-}" ]]; then
  # Said before the build, which takes a while, rather than by the program after it.
  echo "account-memo needs a graphical session (DISPLAY or WAYLAND_DISPLAY is not set)" >&2
  exit 1
fi

build_and_install
copy_old_data

if [[ -n "${ACCOUNT_MEMO_NO_START:-}" ]]; then
  echo "Installed $folder/bin/account-memo; not started (ACCOUNT_MEMO_NO_START is set)."
  exit 0
fi
echo "Starting $folder/bin/account-memo; your accounts are kept in $data_file."
exec "$folder/bin/account-memo"
