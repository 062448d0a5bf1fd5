#!/usr/bin/env bash
# Cross-builds the editor for 64-bit Windows against the Qt and QScintilla of the toolchains folder
# (../shared/toolchains/qt6-mingw64.tar.xz, unpacked into the build folder), packs the portable zip
# and the installer (scripts/package-windows.sh), and checks them under wine on a virtual display:
#   - the widget tests that make sense on Windows, run against the cross-built editor;
#   - the editor from the unpacked zip, with an empty WINEPATH, opens a real script, shows its
#     window, takes typed keys and saves them byte for byte; a screenshot of it, Chinese text drawn in
#     WenQuanYi through wine's font substitution, goes to <build>/screenshots;
#   - the portable layout keeps its settings beside the program, the installed one in %APPDATA%;
#   - the installer runs silently, the installed editor starts, the uninstaller removes it all.
# Run after scripts/build.sh (it uses ./build's code page generator and data files).
# Without the toolchain folder the check fails: a Windows editor that was not built is not tested.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
archive=${MIRSCRIPT_WINDOWS_QT_ARCHIVE:-$root/../shared/toolchains/qt6-mingw64.tar.xz}
if [ ! -f "$archive" ]; then
  echo "Windows editor check: $archive is missing; the editor for Windows cannot be built or tested" >&2
  exit 1
fi
fixtures=$root/../shared/fixtures/real
linux=$root/build/bin
# MIRSCRIPT_WINDOWS_BUILD names another build folder, MIRSCRIPT_WINDOWS_QT_DIR a Qt already unpacked
# from the archive: a developer's existing Windows build is then reused instead of built anew.
win=${MIRSCRIPT_WINDOWS_BUILD:-$root/build-windows-editor}
[ -x "$linux/make_gbk_table" ] && [ -f "$linux/data2" ] && [ -f "$linux/data3" ] ||
  { echo "build ./build first" >&2; exit 1; }
mkdir -p "$win"

# Unpacked beside the build, again whenever the archive changes.
qt=${MIRSCRIPT_WINDOWS_QT_DIR:-$win/qt6-mingw64}
stamp=$(stat -c '%s %Y' "$archive")
if [ -n "${MIRSCRIPT_WINDOWS_QT_DIR:-}" ]; then
  [ -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ] || { echo "$qt holds no unpacked Qt" >&2; exit 1; }
elif [ ! -f "$qt.stamp" ] || [ "$(cat "$qt.stamp")" != "$stamp" ]; then
  rm -rf "$qt"
  tar -xJf "$archive" -C "$win"
  echo "$stamp" >"$qt.stamp"
fi

# The widget tests that run under wine: all of tests/gui that is built for Windows. Not built there
# (tests/CMakeLists.txt), so not here: shell_test (starts and signals the editor as POSIX processes,
# FIFOs, fork, Unix sockets), recovery_test (kills a typing editor with SIGKILL), browser_test (sets
# file times through POSIX utime, gives UTF-8 names as narrow paths, and builds its tree by renames
# that differ only in case, which a case-blind Windows file system does not tell apart),
# recall_key_x11_test (X11's own key events; recall_key_windows_test is its Windows counterpart).
# document_rules_test leaves out its way through a symbolic link there (wine makes none) and says so.
wine_tests=(command_tree_test document_rules_test editing_tools_test editor_accessible_test
  file_round_trip_test layout_test preview_test script_navigation_test script_problems_test
  script_view_test window_keys_test writing_help_test)
windows_platform_tests=(recall_key_windows_test)

mkdir -p "$win/headers"
ln -sfn /usr/include/CLI "$win/headers/CLI"
ln -sfn /usr/include/nlohmann "$win/headers/nlohmann"
ln -sfn /usr/include/toml++ "$win/headers/toml++"
SECONDS=0
cmake -S . -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DMIRSCRIPT_WINDOWS_QT="$qt" -DMIRSCRIPT_BENCH=OFF -DBUILD_TESTING=ON \
  -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DMIRSCRIPT_HOST_GBK_GENERATOR="$linux/make_gbk_table" \
  -DMIRSCRIPT_CLI11_INCLUDE="$win/headers" >/dev/null
cmake --build "$win" --target mirscript mirscript-cli "${wine_tests[@]}" "${windows_platform_tests[@]}" \
  -j "${JOBS:-2}"
echo "windows editor: build took ${SECONDS}s"

SECONDS=0
bash scripts/package-windows.sh "$win" "$qt" "$linux"
version=$(sed -n 's/^project(MirScript VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=$win/dist/mirscript-$version-windows-x64.zip
setup=$win/dist/mirscript-$version-windows-x64-setup.exe
echo "windows editor: packing took ${SECONDS}s"

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo "${wine%64}server")
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
# A prefix of its own each run (no Mono or Gecko to offer), in which Windows' Chinese font names
# resolve to WenQuanYi.
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$scratch/display")
SECONDS=0
"$wine" wineboot -i >/dev/null 2>&1
for family in SimSun NSimSun SimHei "Microsoft YaHei" 宋体 新宋体 黑体 微软雅黑; do
  "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$family" /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
done
"$wineserver" -w
echo "windows editor: wine prefix took ${SECONDS}s"
roaming() { ls -d "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/MirScript 2>/dev/null || true; }

# Widget tests: the cross-built test programs with the DLLs and platform plugins beside them; a
# program that hangs under wine stops after two and a half minutes, so CI stays within its time.
SECONDS=0
cp "$qt"/bin/*.dll /usr/lib/gcc/x86_64-w64-mingw32/12-posix/{libstdc++-6,libgcc_s_seh-1}.dll \
  /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$win/bin/"
mkdir -p "$win/bin/platforms"
cp "$qt"/plugins/platforms/{qoffscreen,qwindows}.dll "$win/bin/platforms/"
cp "$linux/data2" "$linux/data3" "$win/bin/"
failed=()
# Wine passes no QT_* variable of the Unix side to a Windows program (they would be this Linux's Qt
# settings): WINEQT_QPA_PLATFORM reaches the test as QT_QPA_PLATFORM. Without a console Qt Test would
# write its log to the debugger, never to stdout: -o names the file.
run_test() {
  local name=$1 platform=$2 status=0
  rm -f "$scratch/$name.txt"
  (cd "$win" && WINEQT_QPA_PLATFORM=$platform MIRSCRIPT_HOME=/nonexistent-home timeout 150 "$wine" "bin/$name.exe" \
    -o "$(winpath "$scratch/$name.txt"),txt") >"$scratch/$name.log" 2>&1 || status=$?
  local totals
  totals=$(tr -d '\r' <"$scratch/$name.txt" 2>/dev/null | grep '^Totals:' || echo "Totals: none (exit $status)")
  echo "windows widget test $name ($platform): $totals"
  if ((status != 0)); then
    tr -d '\r' <"$scratch/$name.txt" 2>/dev/null | grep -E '^(FAIL|QFATAL)|Loc:|failure location' | head -30 >&2 || true
    failed+=("$name")
  fi
}
for t in "${wine_tests[@]}"; do run_test "$t" offscreen; done
for t in "${windows_platform_tests[@]}"; do run_test "$t" windows; done
echo "windows editor: widget tests took ${SECONDS}s"
# What the tests' windows left in the user's folders (window places, channel locks) is no part of
# the layouts checked below.
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/MirScript "$WINEPREFIX"/drive_c/users/*/AppData/Local/mirscript

# The real program from the zip, on its own: an empty WINEPATH, so every DLL comes from the zip.
SECONDS=0
export WINEPATH=
unzip -q "$zip" -d "$scratch/zip"
app=$scratch/zip/mirscript-$version-windows-x64
[ -f "$app/data2" ] && [ -f "$app/platforms/qwindows.dll" ] || { echo "the zip lacks its data or plugin" >&2; exit 1; }
sample=$(find "$fixtures" -type f -iname '*.txt' -size +2k -size -40k | LC_ALL=C sort | head -n 1)
[ -n "$sample" ] || { echo "no fixture script under $fixtures" >&2; exit 1; }
mkdir -p "$scratch/edit"
script=$scratch/edit/$(basename "$sample")
cp "$sample" "$script"
chmod u+w "$script"  # the shared fixtures are read-only, which Windows would refuse to save over
# Waits for a visible top-level window of the program; prints its id.
window_of() {
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --class mirscript.exe 2>/dev/null | tail -n 1) && [ -n "$id" ] &&
      { echo "$id"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
"$wine" "$app/mirscript.exe" "$(winpath "$script")" >"$scratch/editor.log" 2>&1 &
editor=$!
id=$(window_of $editor) || { cat "$scratch/editor.log" >&2; echo "the editor from the zip showed no window" >&2; exit 1; }
echo "windows editor: the zip's editor showed its window after ${SECONDS}s"
# Typed at the end of the script, then saved: the file must be the old bytes and the new ones.
# There is no window manager: a click into the text gives the window the focus.
sleep 2  # the window is mapped before the editor takes input; the checks below wait on the file
eval "$(xdotool getwindowgeometry --shell "$id")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 3))
sleep 0.3
xdotool click 1
xdotool key --delay 100 ctrl+End
xdotool type --delay 100 ';;1'
{ cat "$sample"; printf ';;1'; } >"$scratch/expected"
xdotool key ctrl+s
for _ in $(seq 300); do cmp -s "$script" "$scratch/expected" && break; sleep 0.1; done
cmp "$script" "$scratch/expected" || { echo "the saved script differs from the typed edit" >&2; exit 1; }
echo "windows editor: the edit was saved byte for byte"
mkdir -p "$win/screenshots"
import -display "$DISPLAY" -window "$id" "$win/screenshots/editor-windows-wine.png"
# A second start hands its file over through the pipe and ends; the first opens it in a tab.
printf '[@main]\r\n#SAY\r\n\xc4\xe3\xba\xc3\r\n' >"$scratch/edit/second.txt"  # 你好
timeout 120 "$wine" "$app/mirscript.exe" "$(winpath "$scratch/edit/second.txt")" ||
  { echo "the second start did not hand over and end" >&2; exit 1; }
# The file is open in the first editor's new tab, which has the focus: an edit saved there proves it.
(($(xdotool search --onlyvisible --class mirscript.exe | wc -l) == 1)) ||
  { echo "the second start opened a window of its own" >&2; exit 1; }
{ printf ';;2'; cat "$scratch/edit/second.txt"; } >"$scratch/expected2"
xdotool key --delay 100 ctrl+Home
xdotool type --delay 100 ';;2'
xdotool key ctrl+s
for _ in $(seq 300); do cmp -s "$scratch/edit/second.txt" "$scratch/expected2" && break; sleep 0.1; done
cmp "$scratch/edit/second.txt" "$scratch/expected2" || { echo "the handed-over file is not open in the first editor" >&2; exit 1; }
echo "windows editor: a second start handed its file over"
kill $editor 2>/dev/null || true
wait $editor 2>/dev/null || true
"$wineserver" -w

# The portable layout: settings beside the program, nothing in %APPDATA%.
"$wine" "$app/mirscript-cli.exe" convert --to chinese --output "$(winpath "$scratch/chinese.txt")" \
  "$(winpath "$sample")" >/dev/null
cmp -s "$scratch/chinese.txt" "$sample" && { echo "portable conversion changed nothing: data not found?" >&2; exit 1; }
[ -z "$(roaming)" ] || { echo "the portable copy wrote to %APPDATA%" >&2; exit 1; }

# The installer, silently; the installed editor and command-line tool; the uninstaller.
"$wine" "$setup" /S '/D=C:\MirScript'
"$wineserver" -w
installed=$WINEPREFIX/drive_c/MirScript
for f in bin/mirscript.exe bin/mirscript-cli.exe bin/platforms/qwindows.dll share/mirscript/data2 \
  share/mirscript/data3 share/doc/mirscript/README.md uninstall.exe; do
  [ -e "$installed/$f" ] || { echo "the installer left out $f" >&2; exit 1; }
done
[ ! -e "$installed/bin/data2" ] || { echo "data files beside the installed program" >&2; exit 1; }
ls "$WINEPREFIX"/drive_c/ProgramData/Microsoft/Windows/'Start Menu'/Programs/MirScript.lnk >/dev/null
"$wine" reg query 'HKLM\Software\Classes\.txt\OpenWithProgids' /v MirScript.Script >/dev/null
"$wine" 'C:\MirScript\bin\mirscript-cli.exe' convert --to chinese --output "$(winpath "$scratch/chinese2.txt")" \
  "$(winpath "$sample")" >/dev/null
cmp "$scratch/chinese.txt" "$scratch/chinese2.txt"
[ -n "$(roaming)" ] || { echo "the installed copy made no %APPDATA%\\MirScript" >&2; exit 1; }
[ ! -e "$installed/bin/jbpz.ini" ] || { echo "settings written beside the installed program" >&2; exit 1; }
"$wine" 'C:\MirScript\bin\mirscript.exe' >"$scratch/installed.log" 2>&1 &
editor=$!
window_of $editor >/dev/null || { echo "the installed editor showed no window" >&2; exit 1; }
kill $editor 2>/dev/null || true
wait $editor 2>/dev/null || true
"$wineserver" -w
echo "windows editor: installed, started"
"$wine" 'C:\MirScript\uninstall.exe' /S
"$wineserver" -w
for _ in $(seq 100); do [ ! -e "$installed" ] && break; sleep 0.1; done
[ ! -e "$installed" ] || { echo "the uninstaller left $(find "$installed" | head)" >&2; exit 1; }
[ ! -e "$WINEPREFIX"/drive_c/ProgramData/Microsoft/Windows/'Start Menu'/Programs/MirScript.lnk ] ||
  { echo "the uninstaller left the Start menu entry" >&2; exit 1; }
! "$wine" reg query 'HKLM\Software\Classes\MirScript.Script' >/dev/null 2>&1 ||
  { echo "the uninstaller left the file type" >&2; exit 1; }
echo "windows editor: uninstalled; installer checks took ${SECONDS}s"

if ((${#failed[@]})); then
  echo "windows widget tests failed: ${failed[*]}" >&2
  exit 1
fi
echo "windows editor check passed"
