# Sourced by run.sh and install.sh: builds the program alone and installs it into the portable
# folder, outside the clone, where its data file is safe from any cleaning of the build.
#
# ACCOUNT_MEMO_HOME      the portable folder (default ~/.local/opt/account-memo); the accounts
#                        are kept in its bin/AccountData.dat
# ACCOUNT_MEMO_PREBUILT  for the tests: install from this build folder as it is, without
#                        installing packages, configuring or building

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
folder=${ACCOUNT_MEMO_HOME:-$HOME/.local/opt/account-memo}
if [[ "$folder" != /* ]]; then
  folder="$PWD/$folder"
fi
data_file="$folder/bin/AccountData.dat"

# The program is installed into a new or empty folder, or one of its own (with the program or
# its data file in bin/); never into a folder of other things (ACCOUNT_MEMO_HOME=~ by mistake),
# whose bin/ and share/ it would fill.
if [[ -d "$folder" && ! -e "$folder/bin/account-memo" && ! -e "$data_file" &&
  -n "$(ls -A "$folder")" ]]; then
  echo "$folder already holds other things; set ACCOUNT_MEMO_HOME to a new or empty folder" >&2
  exit 1
fi

# Builds a Release of the program alone (no tests) in build-release/ and installs it into the
# portable folder. A folder made here is readable by its owner only: the data file in it is
# not enciphered.
build_and_install() {
  local build
  if [[ -n "${ACCOUNT_MEMO_PREBUILT:-}" ]]; then
    build=$ACCOUNT_MEMO_PREBUILT
  else
    build="$root/build-release"
    "$root/scripts/setup.sh"
    if [[ ! -f "$build/CMakeCache.txt" ]]; then
      cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
    fi
    cmake --build "$build"
  fi
  if [[ ! -d "$folder" ]]; then
    mkdir -p "$(dirname "$folder")"
    mkdir -m 700 "$folder"
  fi
  # The list of the files installed is long and the same every time; errors still show.
  cmake --install "$build" --prefix "$folder" >/dev/null
}

# Until now the program ran from build/src/, and kept its accounts there. When such a data file
# is there and the portable folder has none yet, it is copied over once. The original is never
# touched, and a data file in the portable folder is never replaced.
copy_old_data() {
  local old="$root/build/src/AccountData.dat"
  if [[ ! -f "$old" || -e "$data_file" ]]; then
    return 0
  fi
  mkdir -p "$folder/bin"
  local partial="$folder/bin/.AccountData.dat.copying"
  rm -f "$partial" "$partial-journal"
  cp -p "$old" "$partial"
  # -n: should a data file have appeared meanwhile, it stays and the copy is dropped.
  mv -n "$partial" "$data_file"
  if [[ -e "$partial" ]]; then
    rm -f "$partial"
    return 0
  fi
  # A journal left by an interrupted save belongs with its file: SQLite rolls the save back
  # from it the next time the file is opened.
  if [[ -f "$old-journal" && ! -e "$data_file-journal" ]]; then
    cp -p "$old-journal" "$partial-journal"
    mv -n "$partial-journal" "$data_file-journal"
    rm -f "$partial-journal"
  fi
  echo "Copied your accounts from $old to $data_file; the original stays where it was." \
    "From now on the program keeps them in $data_file."
}
