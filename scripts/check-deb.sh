#!/usr/bin/env bash
# Builds the Debian package from ./build, checks what it holds, installs it with apt, uses the
# installed programs (a conversion through the shipped data files, the editor under Xvfb), and
# removes it again. Run as root after scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
fixtures=$root/../shared/fixtures/real
rm -f build/mirscript_*.deb
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/mirscript_*.deb)
echo "package: $deb"
dpkg-deb --info "$deb"
contents=$(dpkg-deb --contents "$deb")
echo "$contents"
status=0
for f in ./usr/bin/mirscript ./usr/bin/mirscript-cli ./usr/share/mirscript/data2 ./usr/share/mirscript/data3 \
  ./usr/share/doc/mirscript/README.md ./usr/share/applications/org.mirscript.MirScript.desktop \
  ./usr/share/metainfo/org.mirscript.MirScript.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/org.mirscript.MirScript.svg \
  ./usr/share/icons/hicolor/48x48/apps/org.mirscript.MirScript.png; do
  grep -q " $f\$" <<<"$contents" || { echo "package lacks $f" >&2; status=1; }
done
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libqt6widgets6 libnettle8 zlib1g; do
  grep -q "$lib" <<<"$depends" || { echo "Depends lacks $lib: $depends" >&2; status=1; }
done
((status == 0)) || exit 1

export DEBIAN_FRONTEND=noninteractive
cleanup() { apt-get remove -y -qq mirscript >/dev/null 2>&1 || true; rm -rf "$scratch"; }
scratch=$(mktemp -d)
trap cleanup EXIT
apt-get install -y -qq --no-install-recommends "./$deb" >/dev/null

# A user with no settings yet: the installed programs take the shipped data and make the
# configuration folder, never writing beside themselves.
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config
unset MIRSCRIPT_HOME
mkdir -p "$HOME"
/usr/bin/mirscript-cli --version
[ "$(/usr/bin/mirscript-cli --version)" = "mirscript-cli $(dpkg-deb --field "$deb" Version)" ] ||
  { echo "--version does not match the package version" >&2; exit 1; }
sample=$(find "$fixtures" -type f -iname '*.txt' -size +1k | head -n 1)
[ -n "$sample" ] || { echo "no fixture script under $fixtures" >&2; exit 1; }
/usr/bin/mirscript-cli convert --to chinese "$sample" --output "$scratch/chinese.txt"
/usr/bin/mirscript-cli convert --to english "$scratch/chinese.txt" --output "$scratch/english.txt"
cmp -s "$scratch/chinese.txt" "$sample" && { echo "conversion changed nothing: shipped data not found?" >&2; exit 1; }
[ -d "$XDG_CONFIG_HOME/mirscript" ] || { echo "no configuration folder made" >&2; exit 1; }
[ ! -e /usr/bin/jbpz.ini ] || { echo "settings written beside the installed program" >&2; exit 1; }

# The installed editor starts and stays up under a virtual display.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  /usr/bin/mirscript & pid=$!
  sleep 5
  if ! kill -0 $pid 2>/dev/null; then wait $pid; echo "the installed editor ended early: $?" >&2; exit 1; fi
  kill $pid; wait $pid 2>/dev/null || true'
echo "installed editor started"
cleanup
trap - EXIT
dpkg-query -W mirscript >/dev/null 2>&1 && dpkg-query -W -f='${Status}' mirscript | grep -q "install ok" &&
  { echo "package still installed" >&2; exit 1; }
echo "package check passed"
