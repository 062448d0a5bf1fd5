#!/usr/bin/env bash
# Cross-builds the core and mirscript-cli for 64-bit Windows with MinGW-w64 and converts the real
# fixtures with it under wine64; every output must equal the Linux build's byte for byte.
# Run after scripts/build.sh (it uses ./build's code page generator, data files and CLI).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
fixtures=$root/../shared/fixtures/real
linux=$root/build/bin
win=$root/build-windows
[ -x "$linux/make_gbk_table" ] && [ -x "$linux/mirscript-cli" ] || { echo "build ./build first" >&2; exit 1; }
# The header-only libraries of the build machine, and only those, are seen by the cross compiler.
mkdir -p "$win/headers"
ln -sfn /usr/include/CLI "$win/headers/CLI"
ln -sfn /usr/include/nlohmann "$win/headers/nlohmann"
cmake -S . -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DMIRSCRIPT_GUI=OFF -DMIRSCRIPT_BENCH=OFF -DBUILD_TESTING=OFF -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DMIRSCRIPT_HOST_GBK_GENERATOR="$linux/make_gbk_table" -DMIRSCRIPT_CLI11_INCLUDE="$win/headers" >/dev/null
cmake --build "$win" --target mirscript-cli -j "${JOBS:-2}"
exe=$win/bin/mirscript-cli.exe

# Debian's wine64 package puts the loader outside PATH unless the "wine" package is installed too.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
export WINEPREFIX=$win/wine-prefix WINEDEBUG=-all
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/data"
cp "$linux/data2" "$linux/data3" "$scratch/data/"
[ "$("$wine" "$exe" --version | tr -d '\r')" = "$("$linux/mirscript-cli" --version)" ] ||
  { echo "--version differs" >&2; exit 1; }

count=0 differ=0
while IFS= read -r -d '' script; do
  for direction in chinese english; do
    count=$((count + 1))
    out_linux=$scratch/linux.out out_win=$scratch/win.out
    status_linux=0 status_win=0
    # Under an ASCII name: the Windows build still reads narrow file names in the ANSI code page.
    input=$scratch/input.txt
    cp "$script" "$input"
    "$linux/mirscript-cli" convert --to $direction --data "$scratch/data" --output "$out_linux" "$input" 2>/dev/null ||
      status_linux=$?
    "$wine" "$exe" convert --to $direction --data "$(winpath "$scratch/data")" --output "$(winpath "$out_win")" \
      "$(winpath "$input")" 2>/dev/null || status_win=$?
    # A script both refuse (exit 1: not usable text) leaves no output on either side.
    if [ $status_linux != $status_win ] ||
      { { [ -e "$out_linux" ] || [ -e "$out_win" ]; } && ! cmp -s "$out_linux" "$out_win"; }; then
      echo "differs: $direction $script (exit $status_linux on Linux, $status_win on Windows)" >&2
      differ=$((differ + 1))
    fi
    rm -f "$out_linux" "$out_win" "$input"
  done
done < <(find "$fixtures" -type f -iname '*.txt' -print0)
echo "windows conversions: $count, differing from Linux: $differ"
"${wine%64}server" -k 2>/dev/null || true  # the prefix's server, which lingers otherwise
((count > 0 && differ == 0))
