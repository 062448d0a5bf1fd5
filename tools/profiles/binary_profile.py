#!/usr/bin/env python3
"""Builds a profile table from an engine program's own keyword literals, for an engine whose
source is not public.

A Delphi engine's QuestCondition and QuestAction compare the command word with string
literals kept one after another in the program: the run of upper-case literals that holds
CHECKLEVEL is the condition table, the one that holds SENDMSG the action table. The program
does not tell how many parameters each takes, so every signature is unknown: the tree's scripts
show why borrowing another family's is wrong (they pass `[$name]` constants of
Envir/DefiniensConst.txt that stand for several parameters).
  binary_profile.py --exe Mir200/M2Server.exe --profiles data/profiles --name gamem2 --label "..."
"""
import argparse, os, re

ap = argparse.ArgumentParser()
ap.add_argument("--exe", required=True)
ap.add_argument("--profiles", required=True)
ap.add_argument("--name", required=True)
ap.add_argument("--label", required=True)  # the source column's text for the program
args = ap.parse_args()

data = open(args.exe, "rb").read()
# Printable runs with their offsets, as `strings -t d -n 2` gives them.
literals = [(m.start(), m.group().decode("latin-1")) for m in re.finditer(rb"[\x20-\x7e]{2,}", data)]
word = re.compile(r"[A-Z][A-Z0-9_]{2,40}")


def runs():
    cur, junk = [], 0
    for _off, text in literals:
        if word.fullmatch(text):
            cur.append(text)
            junk = 0
        elif cur:
            junk += 1
            if junk > 4:
                yield cur
                cur, junk = [], 0
    if cur:
        yield cur


conditions = actions = None
for r in runs():
    if len(r) > 50 and "CHECKLEVEL" in r and conditions is None:
        conditions = set(r)
    if len(r) > 50 and "SENDMSG" in r and "GOTO" in r and actions is None:
        actions = set(r)
assert conditions and actions, "no keyword tables found"


out = ["keyword\tkind\tsignature\tsource"]
for kw in sorted(conditions | actions):
    kind = "both" if kw in conditions and kw in actions else "condition" if kw in conditions else "action"
    src = args.label + (" (condition table)" if kind == "condition" else " (action table)" if kind == "action"
                        else " (both tables)")
    out.append("\t".join((kw, kind, "", src + "; signature unknown: the program does not give counts")))
open(os.path.join(args.profiles, args.name + ".tsv"), "w", encoding="utf-8", newline="\n").write("\n".join(out) + "\n")
print(args.name, len(out) - 1, "words")
