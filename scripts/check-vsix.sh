#!/usr/bin/env bash
# Unpacks a .vsix and checks what VS Code and its users rely on: the manifest (the language for
# Envir .txt files, GBK as their encoding, the entry point) and both servers with their data,
# the Linux one started and answering an initialize request.
set -euo pipefail
vsix=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
unzip -q "$vsix"
fail() { echo "check-vsix: $*" >&2; exit 1; }
[ -f extension.vsixmanifest ] || fail "no extension.vsixmanifest"
ext=extension
node - "$ext/package.json" <<'JS' || fail "the manifest is not as it should be"
const p = require(require('path').resolve(process.argv[2]));
const lang = p.contributes.languages.find((l) => l.id === 'mirscript');
const problems = [];
if (!lang || !lang.filenamePatterns.includes('**/Envir/**/*.txt')) problems.push('no language for Envir .txt files');
if ((p.contributes.configurationDefaults['[mirscript]'] || {})['files.encoding'] !== 'gbk') problems.push('GBK is not the files encoding');
if (p.main !== './out/extension.js') problems.push('main is ' + p.main);
if (!p.dependencies['vscode-languageclient']) problems.push('no vscode-languageclient');
for (const m of problems) console.error(m);
process.exit(problems.length ? 1 : 0);
JS
[ -f "$ext/out/extension.js" ] || fail "no out/extension.js"
[ -d "$ext/node_modules/vscode-languageclient" ] || fail "vscode-languageclient is not packaged"
for target in linux-x64 win32-x64; do
  for f in data2 data3 profiles/profiles.tsv; do
    [ -s "$ext/server/$target/$f" ] || fail "server/$target/$f is missing"
  done
done
file "$ext/server/linux-x64/mirscript-cli" | grep -q 'ELF 64-bit.*x86-64' || fail "the Linux server is not an x86-64 ELF program"
file "$ext/server/win32-x64/mirscript-cli.exe" | grep -q 'PE32+ executable.*x86-64' || fail "the Windows server is not an x86-64 PE program"
[ -x "$ext/server/linux-x64/mirscript-cli" ] || fail "the Linux server is not executable"
# The packaged Linux server, started as the extension starts it, answers initialize and exits.
body='{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}'
exit_body='{"jsonrpc":"2.0","id":2,"method":"shutdown"}'
exit_note='{"jsonrpc":"2.0","method":"exit"}'
answer=$(printf 'Content-Length: %d\r\n\r\n%sContent-Length: %d\r\n\r\n%sContent-Length: %d\r\n\r\n%s' \
  ${#body} "$body" ${#exit_body} "$exit_body" ${#exit_note} "$exit_note" |
  MIRSCRIPT_HOME="$scratch/home" timeout 30 "$ext/server/linux-x64/mirscript-cli" lsp --data "$ext/server/linux-x64")
grep -q '"name":"mirscript"' <<<"$answer" || fail "the Linux server did not answer initialize"
echo "check-vsix: $(basename "$vsix") holds the manifest and both servers; $(unzip -l "$vsix" | tail -1 | awk '{print $2}') files"
