#!/usr/bin/env bash
# Installs what is missing, builds the program, installs it into its portable folder (by default
# ~/.local/opt/account-memo; set ACCOUNT_MEMO_HOME to use another) and registers it with your
# desktop: a menu entry, its icons and its software-centre data in ~/.local/share. No root is
# needed but for missing packages. uninstall.sh takes it all away again but the accounts.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/portable.sh"

build_and_install
copy_old_data
"$folder/install.sh"
