#!/usr/bin/env bash
# Packages the VS Code extension (editors/vscode) as build/mirscript.vsix, holding the Linux x64
# server of ./build and the Windows x64 server of ./build-windows (made by scripts/check-windows.sh),
# each with the command data beside it, then checks the package (scripts/check-vsix.sh).
# Packages come from the npm registry only, as the lock file pins them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux=$root/build/bin
win=$root/build-windows/bin
ext=$root/editors/vscode
for f in "$linux/mirscript-cli" "$linux/data2" "$linux/data3" "$win/mirscript-cli.exe"; do
  [ -e "$f" ] || { echo "missing $f: build ./build, then run scripts/check-windows.sh" >&2; exit 1; }
done
rm -rf "$ext/server"
for target in linux-x64 win32-x64; do
  mkdir -p "$ext/server/$target"
  cp "$linux/data2" "$linux/data3" "$ext/server/$target/"
  cp -r "$linux/profiles" "$linux/reference" "$ext/server/$target/"
done
# Debug information is for the build tree, not for every user's download.
strip --strip-debug -o "$ext/server/linux-x64/mirscript-cli" "$linux/mirscript-cli"
cp "$win/mirscript-cli.exe" "$ext/server/win32-x64/"
cd "$ext"
npm ci --no-audit --no-fund --registry=https://registry.npmjs.org/
node check-engines.js
npm run compile
npx vsce package --skip-license --allow-missing-repository --out "$root/build/mirscript.vsix"
cd "$root"
bash scripts/check-vsix.sh build/mirscript.vsix
