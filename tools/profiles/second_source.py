#!/usr/bin/env python3
"""Keeps a signature of the gee and 996 tables only where a second source backs it.

Their signatures come from the sky command set alone. A signature stays when the example scripts
of the GEE engine's help file (the kdashsoul/MirServer tree's GeeM2引擎帮助文档.CHM, unpacked with
extract_chmLib) call the command with a count it accepts, and no example calls it with one it
refuses; otherwise the row's signature becomes unknown and its source says why. Run after
build_profiles.py:
  second_source.py --geehelp DIR --profiles data/profiles
"""
import argparse, html, os, re

ap = argparse.ArgumentParser()
ap.add_argument("--geehelp", required=True)
ap.add_argument("--profiles", required=True)
args = ap.parse_args()


def example_counts(folder):
    """keyword -> {(count, page)}: the count each example line of an #IF/#ACT/#ELSEACT section passes."""
    counts = {}
    for root, _dirs, files in os.walk(folder):
        for f in files:
            if not f.lower().endswith((".htm", ".html")):
                continue
            rel = os.path.relpath(os.path.join(root, f), folder)
            text = open(os.path.join(root, f), "rb").read().decode("gbk", "replace")
            text = re.sub(r"[ \t]*\r?\n[ \t]*", " ", text)
            text = re.sub(r"<br\s*/?>|</p>|</div>|</li>|</tr>", "\n", text, flags=re.I)
            text = html.unescape(re.sub(r"<[^>]+>", " ", text)).replace("\xa0", " ")
            section = None
            for raw in text.split("\n"):
                for line in re.split(r"(?=#(?:IF|ACT|ELSEACT|SAY|ELSESAY)\b)", raw, flags=re.I):
                    line = line.strip()
                    m = re.match(r"#(IF|ACT|ELSEACT|SAY|ELSESAY)\b\s*(.*)", line, re.I)
                    if m:
                        section = m.group(1).upper()
                        line = m.group(2).strip()
                    if section not in ("IF", "ACT", "ELSEACT") or not line:
                        continue
                    words = line.split(";")[0].split()
                    if not words:
                        continue
                    w = words[0].lstrip("!")
                    if "." in w:
                        w = w.split(".", 1)[1]
                    if re.fullmatch(r"[A-Za-z][A-Za-z0-9_]{1,40}", w):
                        counts.setdefault(w.upper(), set()).add((len(words) - 1, rel.replace(os.sep, "/")))
    return counts


def sig_range(sig):
    if sig == "-":
        return (0, 0)
    parts = sig.split()
    lo = sum(1 for p in parts if not p.startswith("["))
    hi = None if sig.endswith("...") else len(parts)
    return (lo, hi)


examples = example_counts(args.geehelp)
for name in ("gee", "996"):
    path = os.path.join(args.profiles, name + ".tsv")
    lines = open(path, encoding="utf-8").read().split("\n")
    out, kept, dropped = [lines[0]], 0, 0
    for line in lines[1:]:
        if not line:
            continue
        kw, kind, sig, src = line.split("\t")
        if sig and "signature: shipped set" in src:
            lo, hi = sig_range(sig)
            seen = sorted(examples.get(kw, ()))
            fits = [p for n, p in seen if n >= lo and (hi is None or n <= hi)]
            refused = [(n, p) for n, p in seen if not (n >= lo and (hi is None or n <= hi))]
            if fits and not refused:
                src = src.replace("signature: shipped set", "signature: shipped set, as the GEE help example " + fits[0])
                kept += 1
            else:
                why = ("the GEE help example %s passes %d" % (refused[0][1], refused[0][0]) if refused
                       else "no second source (the GEE help has no example of it)")
                src = src.replace("signature: shipped set", "signature unknown: sky set %s, %s" % (sig, why))
                sig = ""
                dropped += 1
        out.append("\t".join((kw, kind, sig, src)))
    open(path, "w", encoding="utf-8", newline="\n").write("\n".join(out) + "\n")
    print(name, kept, "signatures backed by the help,", dropped, "made unknown")
