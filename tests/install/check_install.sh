#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks the layout file by file, then runs the
# desktop-entry and AppStream validators on what was installed.
set -euo pipefail
build=${1:?build folder}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
cd "$stage"
listing=$(find . -type f -o -type l | sed 's|^\./||' | sort)
echo "$listing"

id=org.mirscript.MirScript
expected=(
  usr/bin/mirscript
  usr/bin/mirscript-cli
  usr/share/mirscript/data2
  usr/share/mirscript/data3
  usr/share/doc/mirscript/README.md
  usr/share/applications/$id.desktop
  usr/share/metainfo/$id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/$id.svg
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
status=0
for f in "${expected[@]}"; do
  if ! grep -qxF "$f" <<<"$listing"; then echo "missing: $f" >&2; status=1; fi
done
# Nothing but programs in bin/: data or documents there would make the install look portable.
if grep -E '^usr/bin/' <<<"$listing" | grep -vE '^usr/bin/mirscript(-cli)?$'; then
  echo "unexpected files in usr/bin" >&2; status=1
fi
if ! grep -qE '^usr/share/mirscript/reference/.+\.tsv$' <<<"$listing"; then
  echo "missing: usr/share/mirscript/reference/*.tsv" >&2; status=1
fi
for size in 16 48 256; do
  png=usr/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || continue
  if ! file "$png" | grep -q "PNG image data, $size x $size"; then
    echo "wrong size: $png: $(file -b "$png")" >&2; status=1
  fi
done
grep -q '^Exec=mirscript %F$' "usr/share/applications/$id.desktop" || { echo "desktop entry does not take %F" >&2; status=1; }
desktop-file-validate "usr/share/applications/$id.desktop" || status=1
appstreamcli validate --no-net --pedantic "usr/share/metainfo/$id.metainfo.xml" || status=1
exit $status
