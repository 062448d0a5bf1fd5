#!/usr/bin/env python3
"""Builds data/profiles/<name>.tsv from public engine sources and published manuals.

Each row is a command word one engine family's script parser accepts, with its kind, its
parameters (the signature form of data/commands) and where the word and the signature come from.
Inputs (folders of public repositories, checked out by whoever runs this; see SOURCES.md):
  --heroes DIR     zrzppp/mir2-heroes            (M2Engine/LocalDB.pas, M2Share.pas)
  --wol DIR        edceza/WolEngine              (EWolServer/LocalDB.pas, M2Share.pas)
  --em2 DIR        pangliang/MirServer-Delphi    (EM2Engine/LocalDB.pas, M2Share.pas)
  --reference TSV  mir2-commands.tsv (keywords of five engine parsers, with their sources)
  --catalog DIR    data/ of bootimeing/boo-ngom-editor (help-manual catalogs per engine)
  --geehelp DIR    the pages of the GEE engine's help file, unpacked
"""
import argparse, collections, html, json, os, re, sys

ap = argparse.ArgumentParser()
for a in ("heroes", "wol", "em2", "reference", "catalog", "geehelp", "commands", "out"):
    ap.add_argument("--" + a, required=True)
args = ap.parse_args()


def read_gbk(path):
    return open(path, "rb").read().decode("gbk", "replace")


def strip_pascal_comments(text):
    text = re.sub(r"\{[^}]*\}", " ", text)
    text = re.sub(r"\(\*.*?\*\)", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", " ", text)


def delphi_words(localdb, m2share):
    """Words compared with sCmd in QuestCondition and QuestAction, constants resolved."""
    consts = {}
    for m in re.finditer(r"^\s*(\w+)\s*=\s*'([^']*)'\s*;", strip_pascal_comments(read_gbk(m2share)), re.M):
        consts[m.group(1).upper()] = m.group(2).upper()
    text = strip_pascal_comments(read_gbk(localdb))
    cond = re.search(r"function QuestCondition\(", text)
    act = re.search(r"function QuestAction\(", text)
    # QuestAction ends where the loader's own code starts: the next routine or the outer begin.
    end = re.search(r"\n\s{0,2}(function|procedure)\s|\nbegin\b", text[act.end():])
    parts = {"condition": text[cond.end():act.start()],
             "action": text[act.end():act.end() + (end.start() if end else len(text))]}
    words = {}
    for kind, body in parts.items():
        for m in re.finditer(r"sCmd\s*=\s*(?:'([^']+)'|(\w+))", body):
            w = m.group(1).upper() if m.group(1) else consts.get(m.group(2).upper())
            if w:
                words.setdefault(w, set()).add(kind)
    return words


def kind_of(kinds):
    return "both" if len(kinds) > 1 else next(iter(kinds))


# Shipped command sets: keyword -> (kind, signature).
def shipped(name):
    rows = {}
    lines = open(os.path.join(args.commands, name), encoding="utf-8").read().split("\n")
    head = lines[0].split("\t")
    for line in lines[1:]:
        if not line:
            continue
        f = dict(zip(head, line.split("\t")))
        rows.setdefault(f["keyword"].upper(), (f["kind"], f.get("signature", "")))
    return rows


blue, sky = shipped("blue.tsv"), shipped("sky.tsv")

reference = {}
hints = {}
for line in open(args.reference, encoding="utf-8").read().split("\n")[1:]:
    if not line:
        continue
    kw, kind, engines, _hint, params, source = line.split("\t")
    reference[kw] = (kind, engines.split(","), source)
    hints[kw] = params

catalog_rows = collections.defaultdict(dict)  # engine -> keyword -> (kind, count or None, page)
cmds = json.load(open(os.path.join(args.catalog, "commands.json"), encoding="utf-8"))
for key, kind in (("commands", "condition"), ("execCommands", "action")):
    for e in cmds[key]:
        for engine, v in e.get("engineVariants", {}).items():
            kw = v.get("name", e["name"]).upper()
            params = v.get("params")
            page = (v.get("source") or {}).get("page", "")
            old = catalog_rows[engine].get(kw)
            k = kind if not old or old[0] == kind else "both"
            catalog_rows[engine][kw] = (k, len(params) if isinstance(params, list) else None, page)
for engine, fname in (("GOM", "functions.json"), ("GEE", "functions-gee.json"), ("996PC", "functions-996pc.json")):
    path = os.path.join(args.catalog, fname)
    if not os.path.exists(path):
        continue
    for name, v in json.load(open(path, encoding="utf-8")).items():
        kw = v.get("name", name).upper()
        if not re.fullmatch(r"[A-Z0-9_]+", kw):
            continue
        ctx = v.get("contexts") or []
        kind = {"check": "condition", "action": "action"}.get(v.get("kind"), None)
        if not kind:
            kind = "both" if ("IF" in ctx and "ACT" in ctx) else "condition" if "IF" in ctx else "action"
        params = v.get("paramList")
        page = (v.get("source") or {}).get("page", "")
        old = catalog_rows[engine].get(kw)
        if old:
            continue
        catalog_rows[engine][kw] = (kind, len(params) if isinstance(params, list) else None, page)


def manual_words(folder, only=None):
    """Command words of the example scripts in the help pages: the first word of each line of an
    #IF, #ACT or #ELSEACT section."""
    words = {}
    for root, _dirs, files in os.walk(folder):
        for f in files:
            if not f.endswith(".htm"):
                continue
            rel = os.path.relpath(os.path.join(root, f), folder)
            if only and not only(rel):
                continue
            text = read_gbk(os.path.join(root, f))
            # A line break of the page's source is a space; only the markup breaks lines.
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
                    w = line.split()[0].lstrip("!")
                    if "." in w:
                        w = w.split(".", 1)[1]
                    if re.fullmatch(r"[A-Za-z][A-Za-z0-9_]{1,40}", w):
                        kind = "condition" if section == "IF" else "action"
                        words.setdefault(w.upper(), {}).setdefault(kind, rel)
                        # The count an example passes; a comment after ';' is not a parameter.
                        example_counts.setdefault(w.upper(), set()).add(
                            (len(line.split(";")[0].split()) - 1, rel))
    return words


example_counts = {}  # keyword -> {(count, page)} of the help file's example lines


gee_manual = manual_words(args.geehelp)
gee_examples, example_counts = example_counts, {}
hero_manual = manual_words(args.geehelp, lambda rel: "兼容HeroM2" in rel)
hero_examples = example_counts

heroes = delphi_words(os.path.join(args.heroes, "M2Engine/LocalDB.pas"), os.path.join(args.heroes, "M2Engine/M2Share.pas"))
wol = delphi_words(os.path.join(args.wol, "EWolServer/LocalDB.pas"), os.path.join(args.wol, "EWolServer/M2Share.pas"))
em2 = delphi_words(os.path.join(args.em2, "EM2Engine/LocalDB.pas"), os.path.join(args.em2, "EM2Engine/M2Share.pas"))

# Signatures the issue reports and the engine code confirms (see SOURCES.md, "Corrections").
ACTION_DEFAULT = "zrzppp/mir2-heroes:M2Engine/LocalDB.pas QuestAction (nParam2 := Str_ToInt(sParam2, 1))"
OVERRIDES = {
    "GIVE": ("物品名:item [数量:number]", ACTION_DEFAULT),
    "TAKE": ("物品名:item [数量:number]", ACTION_DEFAULT),
    "BREAK": ("[数值:number]", "zrzppp/mir2-heroes:M2Engine/ObjNpc.pas nBREAK reads no parameter; scripts write BREAK n"),
    "MONGEN": ("怪物名:text 数量:number [范围:number]",
               "zrzppp/mir2-heroes:M2Engine/ObjNpc.pas nMONGEN: a missing range reads -1 and the monsters "
               "are placed beside the player"),
    "MOV": ("变量:variable [值:text]", "zrzppp/mir2-heroes:M2Engine/ObjNpc.pas MovData: a missing value moves an empty one"),
    "EQUAL": ("变量:variable [值:text]", "zrzppp/mir2-heroes:M2Engine/ObjNpc.pas EqualData: a missing value compares with an empty one"),
    "DELAYGOTO": ("时间:number 标签:label [参数:text]", "params_hint of mir2-commands.tsv: time @label s"),
    "MARRY": ("[参数:text] [参数2:text]", "mir2-commands.tsv params_hint s s; scripts call it bare"),
    "UNMARRY": ("[参数:text] [参数2:text]", "mir2-commands.tsv params_hint; scripts call it bare"),
    "MASTER": ("[参数:text] [参数2:text]", "mir2-commands.tsv params_hint; scripts call it bare"),
    "UNMASTER": ("[参数:text] [参数2:text]", "mir2-commands.tsv params_hint; scripts call it bare"),
    "MOBPLACE": ("", "figures may come from earlier PARAM lines: count unknown"),
    "DELAYCALL": ("", "mirbeta/OpenMir2 ExecutionCode.cs DELAYCALL: parameters, count not fixed"),
    "FORMATSTR": ("", "mirbeta/OpenMir2 ExecutionCode.cs FORMATSTR: a format and its values"),
    "CHECKMAGIC": ("", "mirbeta/OpenMir2 ConditionCode.cs CHECKMAGIC: parameters, count not fixed"),
    "WEARCOLOR": ("", "takes parameters; count not fixed across engines"),
    "MESSAGEBOX": ("内容:text...", "the message is the rest of the line"),
    "MAPMOVE": ("地图号:map [X:number] [Y:number] [范围:number]",
                "zrzppp/mir2-heroes:M2Engine/ObjNpc.pas nMAPMOVE: a missing X or Y reads -1 and "
                "TActorObject.SpaceMove (ObjActor.pas GetRandXY) picks a free point of the map"),
    "ADDSKILL": ("技能名:text [等级:number]",
                 "zrzppp/mir2-heroes:M2Engine/ObjNpc.pas ActionOfAddSkill: Str_ToInt(sParam2, 0)"),
    "HOUR": ("开始小时:number [结束小时:number]",
             "zrzppp/mir2-heroes:M2Engine/ObjNpc.pas nHOUR: a missing end hour is the start hour"),
    "MIN": ("开始分钟:number [结束分钟:number]",
            "zrzppp/mir2-heroes:M2Engine/ObjNpc.pas nMIN: a missing end minute is the start minute"),
    "CHECKBAGGAGE": ("[物品名:item]",
                     "zrzppp/mir2-heroes:M2Engine/ObjNpc.pas nCHECKBAGGAGE: the item is checked only when given"),
    "EXEACTION": ("动作:text [参数:text] [参数2:text]",
                  "zrzppp/mir2-heroes:M2Engine/ObjNpc.pas ExeAction: each action reads the parameters it needs"),
    "CHECKPKPOINT": ("", "sources disagree: zrzppp/mir2-heroes ObjNpc.pas nCHECKPKPOINT reads one number, "
                         "the shipped sets an operator and a number"),
    "GIVEFENGHAO": ("称号名:text [激活:number]",
                    "GEE help file 其他相关资料/称号系统.htm: 称号名, then 1 to switch the title on"),
    "ACTIVATIONCASKET": ("", "sources disagree: the GEE help (其他相关资料/首饰盒.html) calls it bare, "
                             "the GEE help catalog gives one parameter"),
    "RANGEHARM": ("", "sources disagree: the sky set needs 7, the GEE help catalog lists 14 and names "
                      "no minimum"),
    "CALCVAR": ("类型:text 变量名:variable 运算符:operator [值:text]",
                "zrzppp/mir2-heroes:M2Engine/ObjNpc.pas ActionOfCalcVar: type, name and operator are "
                "required, a missing value is empty (scripts clear a text variable so)"),
    "CHECKVAR": ("类型:text 变量名:variable 比较符:operator [值:text]",
                 "zrzppp/mir2-heroes:M2Engine/ObjNpc.pas ConditionOfCheckVar: type, name and operator are "
                 "required, a missing value is empty"),
    "KILLSLAVE": ("[名字:text]",
                  "zrzppp/mir2-heroes:M2Engine/ObjNpc.pas ActionOfKillSlave: no name kills every slave"),
    "GMEXECUTE": ("命令:text [参数:text] [参数2:text] [参数3:text] [参数4:text] [参数5:text]",
                  "zrzppp/mir2-heroes:M2Engine/ObjNpc.pas ActionOfGmExecute and mirbeta/OpenMir2 "
                  "ExecutionProcessingSys.cs ActionOfGmExecute: the command and up to five of its parameters"),
    "OFFLINE": ("[时间:number] [点数:number] [踢出时间:number]",
                "mirbeta/OpenMir2 ScriptEngine/Processings/ExecutionProcessingSys.cs ActionOfOffLine: "
                "each parameter has a default (StrToInt(sParam1, 5), (sParam2, 500), (sParam3, 1440 * 15))"),
    "CHECKDLGITEMADDVALUE": ("", "scripts pass parameters the shipped sets do not record: count unknown"),
    "UPGRADEDLGITEM": ("", "scripts pass parameters the shipped sets do not record: count unknown"),
    "CHECKDLGITEMNAME": ("", "scripts pass parameters the shipped sets do not record: count unknown"),
}
# A last text parameter holding a message takes the rest of the line.
MESSAGE_NAMES = ("内容", "消息", "信息", "文字", "文本", "公告", "提示", "消息内容", "信息内容", "文字内容")


def sig_range(sig):
    if sig == "-":
        return (0, 0)
    if not sig:
        return None
    parts = sig.split()
    lo = sum(1 for p in parts if not p.startswith("["))
    hi = None if sig.endswith("...") else len(parts)
    return (lo, hi)


def fix_message(sig):
    parts = sig.split()
    if not parts or sig.endswith("...") or sig == "-" or parts[-1].startswith("["):
        return sig
    name, _, typ = parts[-1].strip("[]").partition(":")
    if typ == "text" and name in MESSAGE_NAMES:
        return sig + "..."
    return sig


def hint_count(kw):
    h = hints.get(kw, "")
    if not h or "if:" in h or "act:" in h:
        return None
    return len(h.split())


def choose_signature(kw, own, others, examples):
    """own: the shipped signature of the family's own set (or ""); others: counts the engine
    sources give. Unknown where they disagree."""
    if kw in OVERRIDES:
        return OVERRIDES[kw]
    if own:
        sig = fix_message(own)
        r = sig_range(sig)
        bad = [(n, src) for n, src in others if n is not None and r is not None and
               (n < r[0] and False or (r[1] is not None and n > r[1]))]
        # An example of the engine's own help that passes a count the signature refuses.
        bad += [(n, "help example " + page) for n, page in sorted(examples.get(kw, ()))
                if r is not None and (n < r[0] or (r[1] is not None and n > r[1]))][:1]
        if bad:
            return ("", "sources disagree: signature %s, %s" % (own, "; ".join("%d in %s" % b for b in bad)))
        return (sig, "")
    return ("", "")


PROFILES = {}


def build(name, sources, own_set, count_sources, examples=None):
    """sources: list of (label, {kw: set(kinds)} or {kw: {kind: page}})."""
    examples = examples or {}
    rows = {}
    for label, words in sources:
        for kw, kinds in words.items():
            ks = set(kinds)
            if kw in rows:  # the first source that has the word decides its kind
                continue
            page = ""
            if isinstance(kinds, dict):
                page = next(iter(kinds.values()))
            rows[kw] = {"kinds": ks, "source": label + (":" + page if page else "")}
    out = []
    for kw in sorted(rows):
        r = rows[kw]
        own = own_set.get(kw, ("", ""))[1] if own_set else ""
        others = [(c(kw), lbl) for c, lbl in count_sources if c(kw) is not None]
        sig, why = choose_signature(kw, own, others, examples)
        src = r["source"]
        if sig and own and sig == fix_message(own) and kw not in OVERRIDES:
            src += "; signature: shipped set" + (" (message to the end of the line)" if sig != own else "")
        elif why:
            src += "; signature: " + why
        out.append((kw, kind_of(r["kinds"]), sig, src))
    PROFILES[name] = out


def ref_engine(engine):
    return {kw: {k} if k != "both" else {"condition", "action"}
            for kw, (k, engines, _s) in reference.items() if engine in engines}


def ref_source(engine):
    return "mir2-commands.tsv(" + engine + ")"


def cat(engine):
    return {kw: ({k} if k != "both" else {"condition", "action"}) for kw, (k, _n, _p) in catalog_rows[engine].items()}


def cat_pages(engine):
    return {kw: {k: p} if k != "both" else {"condition": p, "action": p} for kw, (k, _n, p) in catalog_rows[engine].items()}


def cat_count(engine):
    return lambda kw: catalog_rows[engine].get(kw, (None, None))[1]


def set_words(s):
    return {kw: ({k} if k != "both" else {"condition", "action"}) for kw, (k, _sig) in s.items()}


def expand(words):
    return {kw: ({"condition", "action"} if "both" in ks else ks) for kw, ks in words.items()}


# Signatures for families without a shipped set of their own: the two shipped sets where they agree.
def merged_set():
    out = {}
    for kw in set(blue) | set(sky):
        a, b = blue.get(kw), sky.get(kw)
        if a and b and sig_range(a[1]) != sig_range(b[1]):
            out[kw] = (a[0], "")
        else:
            out[kw] = a or b
    return out


merged = merged_set()
build("176", [("zrzppp/mir2-heroes:M2Engine/LocalDB.pas", expand(heroes)),
              ("pangliang/MirServer-Delphi:EM2Engine/LocalDB.pas", expand(em2)),
              (ref_source("ige"), ref_engine("ige")), (ref_source("diamond"), ref_engine("diamond")),
              (ref_source("openmir2"), ref_engine("openmir2")),
              ("GEE help, HeroM2 compatible commands", hero_manual)],
      merged, [(hint_count, "engine code (params_hint)")], hero_examples)
build("wol", [("edceza/WolEngine:EWolServer/LocalDB.pas", expand(wol))], merged,
      [(hint_count, "engine code (params_hint)")])
build("gom", [("blue set (data/commands/blue.tsv)", set_words(blue)), (ref_source("gom"), ref_engine("gom")),
              ("GOM help catalog", cat_pages("GOM"))],
      blue, [(cat_count("GOM"), "GOM help catalog")])
build("gee", [("sky set (data/commands/sky.tsv)", set_words(sky)), ("GEE help file", gee_manual),
              ("GEE help catalog", cat_pages("GEE"))],
      sky, [(cat_count("GEE"), "GEE help catalog")], gee_examples)
# 996's help documents its own words; the words every Delphi engine of the line inherits (MAP,
# GIVE, CHECKITEM ...) it takes without documenting them.
core = {kw: ks for kw, ks in expand(heroes).items() if kw in em2 and kw in wol}
build("996", [("996 help catalog", cat_pages("996PC")),
              ("common to the Delphi engines' LocalDB.pas (zrzppp/mir2-heroes, pangliang/MirServer-Delphi, "
               "edceza/WolEngine)", core)],
      sky, [(cat_count("996PC"), "996 help catalog")], gee_examples)

os.makedirs(args.out, exist_ok=True)
for name, rows in PROFILES.items():
    with open(os.path.join(args.out, name + ".tsv"), "w", encoding="utf-8", newline="\n") as f:
        f.write("keyword\tkind\tsignature\tsource\n")
        for kw, kind, sig, src in rows:
            f.write("%s\t%s\t%s\t%s\n" % (kw, kind, sig, src))
    print(name, len(rows), "words", sum(1 for r in rows if r[2]), "signatures", file=sys.stderr)
