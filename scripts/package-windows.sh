#!/usr/bin/env bash
# Packs the cross-built editor for Windows (scripts/check-windows-editor.sh builds it) as a portable
# zip and an NSIS installer, in <build>/dist:
#   usage: package-windows.sh <windows build folder> <qt6-mingw64 folder> <Linux build's bin folder>
# The DLLs shipped are exactly those the programs and the platform plugin import, followed through
# objdump -p from the Qt folder and the MinGW runtime; an import found in neither must be one the
# system provides (wine carries a copy of each), or the packing stops.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win=$(realpath "$1") qt=$(realpath "$2") linux=$(realpath "$3")
dist=$win/dist
version=$(sed -n 's/^project(MirScript VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
runtime_dirs=("$qt/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
system_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows

imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }
declare -A shipped=()
# Adds the DLLs file imports, and theirs, to shipped (name -> path).
walk() {
  local dll lower dir found
  for dll in $(imports "$1"); do
    lower=${dll,,}
    [ -n "${shipped[$lower]:-}" ] && continue
    found=
    for dir in "${runtime_dirs[@]}"; do
      [ -f "$dir/$dll" ] && { found=$dir/$dll; break; }
    done
    if [ -n "$found" ]; then
      shipped[$lower]=$found
      walk "$found"
    elif [ ! -f "$system_dlls/$lower" ] && ! [[ $lower == api-ms-win-* ]]; then
      echo "package-windows: $1 imports $dll, found neither in the Qt folder, the MinGW runtime nor the system" >&2
      exit 1
    fi
  done
}

rm -rf "$dist" && mkdir -p "$dist"
portable=$dist/mirscript-$version-windows-x64
installed=$dist/installed  # the installer's tree: programs in bin\, data in share\mirscript\
mkdir -p "$portable/platforms" "$installed/bin/platforms" "$installed/share/mirscript" "$installed/share/doc/mirscript"
for program in mirscript.exe mirscript-cli.exe; do
  x86_64-w64-mingw32-strip -o "$portable/$program" "$win/bin/$program"
  walk "$win/bin/$program"
done
cp "$qt/plugins/platforms/qwindows.dll" "$portable/platforms/"
walk "$qt/plugins/platforms/qwindows.dll"
for lower in "${!shipped[@]}"; do cp "${shipped[$lower]}" "$portable/"; done
# The data files beside the program: by the base-folder rule that is a portable copy.
cp "$linux/data2" "$linux/data3" "$portable/"
cp -r "$win/bin/reference" "$win/bin/profiles" "$portable/"
cp README.md "$portable/README.md"
licences=$portable/licences
mkdir -p "$licences/Qt" "$licences/QScintilla" "$licences/MinGW-w64"
cp /usr/share/common-licenses/LGPL-3 "$licences/Qt/LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$licences/Qt/GPL-3.txt"
cp /usr/share/doc/libqt6core6/copyright "$licences/Qt/copyright.txt"
cp /usr/share/common-licenses/GPL-3 "$licences/QScintilla/GPL-3.txt"
cp /usr/share/doc/libqscintilla2-qt6-15/copyright "$licences/QScintilla/copyright.txt"
for doc in gcc-mingw-w64-x86-64-posix-runtime mingw-w64-x86-64-dev; do
  [ -f "/usr/share/doc/$doc/copyright" ] && cp "/usr/share/doc/$doc/copyright" "$licences/MinGW-w64/$doc.txt"
done

# The installed tree from the same files, the data below share\ instead of beside the programs.
(cd "$portable" && cp -r ./*.exe ./*.dll platforms "$installed/bin/")
(cd "$portable" && cp -r data2 data3 reference profiles "$installed/share/mirscript/")
cp README.md "$installed/share/doc/mirscript/"
cp -r "$licences" "$installed/licences"

zip=$dist/mirscript-$version-windows-x64.zip
(cd "$dist" && zip -qr9 "$zip" "$(basename "$portable")")
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$installed" \
  -DOUTFILE="$dist/mirscript-$version-windows-x64-setup.exe" packaging/windows/mirscript.nsi
echo "package-windows: $(ls "$dist"/*.zip "$dist"/*.exe | xargs -n1 basename | tr '\n' ' ')"
echo "package-windows: DLLs: $(printf '%s\n' "${!shipped[@]}" | sort | tr '\n' ' ')"
