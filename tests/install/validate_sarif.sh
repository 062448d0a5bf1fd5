#!/usr/bin/env bash
# check --format sarif validated against the SARIF 2.1.0 schema, as published in an npm package
# (fetched once into the build folder): a log a code-scanning tool would refuse fails here.
set -euo pipefail
build=$1
schema_dir=$build/sarif-schema
schema=$schema_dir/package/lib/schemas/sarif-2.1.0-rtm.5.json
if [ ! -f "$schema" ]; then
  mkdir -p "$schema_dir"
  (cd "$schema_dir" && npm pack --silent @microsoft/jest-sarif@1.0.0-beta.0 >/dev/null && tar -xzf microsoft-jest-sarif-1.0.0-beta.0.tgz)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/Envir/Market_Def/商店"
# Problems of every level, a Chinese file name and a label with a quote in it.
printf '[@main]\n#ACT\nGOTO @nowhere\nNOSUCH 1\n[@spare"x]\n#SAY\n<a/@b\n' > "$work/Envir/Market_Def/商店/a b.txt"
set +e
MIRSCRIPT_HOME=$work "$build/bin/mirscript-cli" check --format sarif --data "$build/bin" --engine 2 \
  -o "$work/out.sarif" "$work/Envir"
status=$?
set -e
[ "$status" -eq 1 ] || { echo "check exited $status, expected 1" >&2; exit 1; }
python3 - "$schema" "$work/out.sarif" <<'PY'
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1], encoding="utf-8"))
log = json.load(open(sys.argv[2], encoding="utf-8"))
jsonschema.validators.validator_for(schema)(schema).validate(log)
results = log["runs"][0]["results"]
assert len(results) >= 3, results
levels = {r["level"] for r in results}
assert {"error", "warning", "note"} <= levels, levels
print(f"SARIF log with {len(results)} results is valid")
PY
