#!/usr/bin/env bash
# Neovim (0.7, headless) as the language server's client, on a copy of a real script: see
# neovim_client.lua. Arguments: the build's bin folder, the real fixtures.
set -euo pipefail
bin=$1 fixtures=$2
here=$(cd "$(dirname "$0")" && pwd)
script=$fixtures/Mir200/Mir200/Envir/Market_Def/QFunction-0.txt
[ -f "$script" ] || { echo "no fixture $script" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A tree of its own: Neovim saves nothing, but a swap file must not land beside the fixtures.
mkdir -p "$scratch/Envir/Market_Def"
cp "$script" "$scratch/Envir/Market_Def/"
chmod u+w "$scratch/Envir/Market_Def/QFunction-0.txt"
# The first GOTO of the script, 1-based.
line=$(grep -a -n -i -m1 '^goto @' "$scratch/Envir/Market_Def/QFunction-0.txt" | cut -d: -f1)
export MS_CLI=$bin/mirscript-cli MS_DATA=$bin MS_FILE=$scratch/Envir/Market_Def/QFunction-0.txt MS_LINE=$line
export MS_NAME=renamedlabel MIRSCRIPT_HOME=$scratch/home XDG_STATE_HOME=$scratch/state XDG_DATA_HOME=$scratch/data
timeout 120 nvim --headless -n -u NONE -i NONE -c "luafile $here/neovim_client.lua"
