#!/usr/bin/env bash
# Removes what install.sh or run.sh installed: the menu entry, the icons and the software-centre
# data in ~/.local/share, and the program in its portable folder (by default
# ~/.local/opt/account-memo; ACCOUNT_MEMO_HOME as for the install). The accounts,
# bin/AccountData.dat in that folder, always stay.
set -euo pipefail
folder=${ACCOUNT_MEMO_HOME:-$HOME/.local/opt/account-memo}

if [[ ! -f "$folder/uninstall.sh" ]]; then
  if [[ -e "$folder/bin/account-memo" ]]; then
    echo "$folder holds an older installation without an uninstaller;" \
      "run ./scripts/install.sh to bring it up to date, then this again."
    exit 1
  fi
  echo "Nothing to uninstall: $folder holds no installed program."
  if [[ -e "$folder/bin/AccountData.dat" ]]; then
    echo "Your accounts are in $folder/bin/AccountData.dat."
  fi
  exit 0
fi
exec bash "$folder/uninstall.sh"
