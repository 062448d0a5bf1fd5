#!/usr/bin/env bash
# Cross-builds the core, its tests and mirscript-cli for 64-bit Windows with MinGW-w64, runs the core
# tests under wine64 and converts the real fixtures, under their own names, with the Windows tool;
# every output must equal the Linux build's byte for byte.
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
ln -sfn /usr/include/toml++ "$win/headers/toml++"
cmake -S . -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DMIRSCRIPT_GUI=OFF -DMIRSCRIPT_BENCH=OFF -DBUILD_TESTING=ON -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
  -DMIRSCRIPT_HOST_GBK_GENERATOR="$linux/make_gbk_table" -DMIRSCRIPT_CLI11_INCLUDE="$win/headers" >/dev/null
cmake --build "$win" --target mirscript-cli core_tests -j "${JOBS:-2}"
exe=$win/bin/mirscript-cli.exe

# Debian's wine64 package puts the loader outside PATH unless the "wine" package is installed too.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
# Wine turns the arguments into the program's wide command line in the locale's character set.
export WINEPREFIX=$win/wine-prefix WINEDEBUG=-all LC_ALL=C.UTF-8
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The core tests read the command data files beside them, which only the Linux build makes.
cp "$linux/data2" "$linux/data3" "$win/bin/"
status=0
(cd "$win" && MIRSCRIPT_HOME=/nonexistent-home "$wine" bin/core_tests.exe) >"$scratch/tests.log" 2>&1 || status=$?
tr -d '\r' <"$scratch/tests.log" >"$scratch/tests.txt"
if ((status != 0)); then
  grep -E '^\[  (FAILED|SKIPPED) |Failure|error' "$scratch/tests.txt" >&2 || tail -40 "$scratch/tests.txt" >&2
  echo "windows core tests failed (exit $status)" >&2
  exit 1
fi
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$scratch/tests.txt")
skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$scratch/tests.txt")
echo "windows core tests: ${passed:-0} passed, ${skipped:-0} skipped"
grep -E '^\[  SKIPPED \] [A-Za-z][^ ]*$' "$scratch/tests.txt" || true  # names only; GoogleTest prints each reason
mkdir -p "$scratch/data"
cp "$linux/data2" "$linux/data3" "$scratch/data/"
# A copy of the fixtures under their own, mostly Chinese, names: a tool that wrote in place by
# mistake must not change the shared originals.
cp -r "$fixtures" "$scratch/real"
[ "$("$wine" "$exe" --version | tr -d '\r')" = "$("$linux/mirscript-cli" --version)" ] ||
  { echo "--version differs" >&2; exit 1; }

# The language server of both builds, given one session on standard input, answers byte for byte
# alike (the protocol tests themselves ran above, in core_tests).
frame() { printf 'Content-Length: %d\r\n\r\n%s' "$(printf %s "$1" | wc -c)" "$1"; }
{
  frame '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{"textDocument":{"semanticTokens":{}}}}}'
  frame '{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"untitled:a","languageId":"mirscript","version":1,"text":"[@main]\r\n#IF\r\ncheckgold   100\r\n#ACT\r\ngoto @next\r\ngoto @missing\r\n#SAY\r\n你好 <去/@next>\r\n[@next]\r\n#ACT\r\n给予 金条 1\r\n"}}}'
  for method in definition references hover completion prepareRename; do
    frame '{"jsonrpc":"2.0","id":2,"method":"textDocument/'$method'","params":{"textDocument":{"uri":"untitled:a"},"position":{"line":4,"character":7},"context":{"includeDeclaration":true}}}'
  done
  for method in documentSymbol foldingRange formatting semanticTokens/full; do
    frame '{"jsonrpc":"2.0","id":3,"method":"textDocument/'$method'","params":{"textDocument":{"uri":"untitled:a"},"options":{}}}'
  done
  frame '{"jsonrpc":"2.0","id":4,"method":"textDocument/codeAction","params":{"textDocument":{"uri":"untitled:a"},"range":{"start":{"line":5,"character":6},"end":{"line":5,"character":6}},"context":{"diagnostics":[{"range":{"start":{"line":5,"character":5},"end":{"line":5,"character":13}},"code":"undefined-label","source":"mirscript","message":"x"}]}}}'
  frame '{"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"untitled:a","version":2},"contentChanges":[{"range":{"start":{"line":5,"character":6},"end":{"line":5,"character":13}},"text":"next"}]}}'
  frame '{not json'
  printf 'Content-Length: x\r\n\r\n'
  frame '{"jsonrpc":"2.0","id":5,"method":"shutdown"}'
  frame '{"jsonrpc":"2.0","method":"exit"}'
} >"$scratch/lsp.in"
MIRSCRIPT_HOME=/nonexistent-home "$linux/mirscript-cli" lsp --data "$scratch/data" <"$scratch/lsp.in" >"$scratch/lsp-linux.out"
MIRSCRIPT_HOME=/nonexistent-home "$wine" "$exe" lsp --data "$(winpath "$scratch/data")" <"$scratch/lsp.in" >"$scratch/lsp-win.out"
cmp "$scratch/lsp-linux.out" "$scratch/lsp-win.out" || { echo "the Windows language server answers otherwise" >&2; exit 1; }
echo "windows language server: $(grep -o 'Content-Length' "$scratch/lsp-win.out" | wc -l) messages, as on Linux"

count=0 differ=0
while IFS= read -r -d '' script; do
  for direction in chinese english; do
    count=$((count + 1))
    out_linux=$scratch/linux.out out_win=$scratch/win.out
    status_linux=0 status_win=0
    input=$script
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
    rm -f "$out_linux" "$out_win"
  done
done < <(find "$scratch/real" -type f -iname '*.txt' -print0)
echo "windows conversions: $count, differing from Linux: $differ"
"${wine%64}server" -k 2>/dev/null || true  # the prefix's server, which lingers otherwise
((count > 0 && differ == 0))
