#!/usr/bin/env python3
"""Named control ids for the dialog templates and their procedures.

One header of named ids per template family (driver/rdlg/ids/<family>_ids.h), shared by the
template files of the family and by the procedures that reach their controls, as a Windows
resource header is. The names come from the display tables' keys (driver/dproc/texts/
disp_tables.def) where a key names the control, else from the control's text in the template, else
from its kind and number. Every number stays what it is; a name once given is kept on the next run.

    tools/ids/name_ids.py headers   write the headers from the templates (and the names already given)
    tools/ids/name_ids.py rewrite   the headers, then every bare id in the templates and procedures
                                    replaced by its name, with the headers included where used
    tools/ids/name_ids.py check     exit 1 when a run of `rewrite` would change a file

Runs again on a tree that has new bare numbers: new ids get new names, named ones stay.
"""

import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
RDLG = os.path.join(ROOT, "driver", "rdlg")
IDS = os.path.join(RDLG, "ids")
DISP = os.path.join(ROOT, "driver", "dproc", "texts", "disp_tables.def")
LEGACY = os.path.join(RDLG, "rdlg_ids.h")
PROCEDURE_DIRS = [os.path.join(ROOT, "driver", "dproc"), os.path.join(ROOT, "driver", "ddproc")]
# Ids below this are the system's own (OK 1, Cancel 2, Help 9 ...) and keep their numbers.
LOWEST = 100

TEXT_FIRST = {"LTEXT", "RTEXT", "CTEXT", "PUSHBUTTON", "DEFPUSHBUTTON", "CHECKBOX", "AUTOCHECKBOX",
              "RADIOBUTTON", "AUTORADIOBUTTON", "GROUPBOX", "STATE3", "AUTO3STATE", "CONTROL", "ICON",
              "PUSHBOX"}
ID_FIRST = {"EDITTEXT", "COMBOBOX", "LISTBOX", "SCROLLBAR"}
KIND = {"LTEXT": "LABEL", "RTEXT": "LABEL", "CTEXT": "LABEL", "GROUPBOX": "GROUP", "EDITTEXT": "EDIT",
        "COMBOBOX": "LIST", "LISTBOX": "LIST", "ICON": "ICON", "SCROLLBAR": "SCROLL"}


# ---- The display tables -------------------------------------------------------------------------------

def read_tables():
    tables, current = [], None
    with open(DISP, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'\s*TABLE\((\w+)', line)
            if m:
                current = (m.group(1), [])
                tables.append(current)
                continue
            m = re.match(r'\s*E\("([^"]*)"\s*((?:,\s*-?\d+\s*)*)\)', line)
            if m and current:
                ids = [int(x) for x in re.findall(r'-?\d+', m.group(2)) if int(x) >= LOWEST]
                current[1].append((m.group(1), ids))
    return tables


def words(text):
    """An upper-case identifier part from a key or a text: CamelCase and punctuation split by '_'."""
    text = text.replace("&", "")
    text = re.sub(r'([a-z0-9])([A-Z])', r'\1_\2', text)
    text = re.sub(r'([A-Z]+)([A-Z][a-z])', r'\1_\2', text)
    text = re.sub(r'[^A-Za-z0-9]+', '_', text).strip('_').upper()
    text = re.sub(r'_+', '_', text)
    return text[:40].rstrip('_')


# ---- The templates --------------------------------------------------------------------------------------

def template_files():
    files = [os.path.join(RDLG, "ZELTOR_S.rc"), os.path.join(RDLG, "page_frame.rch")]
    pages = os.path.join(RDLG, "pages")
    for name in sorted(os.listdir(pages)):
        if name.endswith((".dlg", ".rch")) and name != "page_styles.rch":
            files.append(os.path.join(pages, name))
    return files


def family_of(path):
    stem = os.path.splitext(os.path.basename(path))[0]
    if stem == "ZELTOR_S":
        return "sheet"
    return re.sub(r'_page$', '', stem)


def split_args(rest):
    """The comma-separated arguments of a statement, quoted texts kept whole; with their spans."""
    out, start, i, quoted = [], 0, 0, False
    while i < len(rest):
        c = rest[i]
        if c == '"':
            if quoted and i + 1 < len(rest) and rest[i + 1] == '"':
                i += 2
                continue
            quoted = not quoted
        elif c == ',' and not quoted:
            out.append((start, i))
            start = i + 1
        elif c == '/' and not quoted and rest[i:i + 2] == "//":
            break
        i += 1
    out.append((start, i))
    return out


def control_statements(lines):
    """(line index, keyword, id token, id span in the line, text) of each control statement."""
    for n, line in enumerate(lines):
        m = re.match(r'(\s*)([A-Z][A-Z0-9_]*)(\s+)(.*)$', line)
        if not m or m.group(2) not in TEXT_FIRST | ID_FIRST:
            continue
        keyword, base = m.group(2), m.end(3)
        args = split_args(m.group(4))
        at = 1 if keyword in TEXT_FIRST else 0
        if len(args) <= at:
            continue
        a, b = args[at]
        token = m.group(4)[a:b].strip()
        lead = len(m.group(4)[a:b]) - len(m.group(4)[a:b].lstrip())
        span = (base + a + lead, base + a + lead + len(token))
        text = ""
        if keyword in TEXT_FIRST:
            t = m.group(4)[args[0][0]:args[0][1]].strip()
            if t.startswith('"'):
                text = t.strip('"')
        cls = keyword
        if keyword == "CONTROL" and len(args) > 2:
            cls = m.group(4)[args[2][0]:args[2][1]].strip().strip('"')
            if len(args) > 3 and "ICON" in m.group(4)[args[3][0]:args[3][1]]:
                cls = "Icon"
        yield n, keyword, token, span, text, cls


def dialog_headers(lines):
    for n, line in enumerate(lines):
        m = re.match(r'([A-Za-z0-9_]+)(\s+)DIALOG(EX)?\b', line)
        if m:
            yield n, m.group(1), (0, len(m.group(1)))


# ---- The headers ---------------------------------------------------------------------------------------

def header_path(family):
    return os.path.join(IDS, family + "_ids.h")


def read_defines(path):
    out = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                m = re.match(r'#define\s+(\w+)\s+(\d+)\s*$', line)
                if m:
                    out[m.group(1)] = int(m.group(2))
    return out


def known_names():
    """name -> (family, number) of every header already written, and the legacy template ids."""
    names = {}
    if os.path.isdir(IDS):
        for name in sorted(os.listdir(IDS)):
            if name.endswith("_ids.h"):
                fam = name[:-len("_ids.h")]
                for k, v in read_defines(os.path.join(IDS, name)).items():
                    names[k] = (fam, v)
    return names


def collect(names):
    """Per family: {number: (kind, text, class)} of its controls, {number: legacy dialog name}."""
    legacy = read_defines(LEGACY)
    families, dialogs = {}, {}
    macros = {k: v for k, (f, v) in names.items()}
    macros.update(legacy)
    macros["IDC_STATIC"] = -1
    for path in template_files():
        fam = family_of(path)
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
        controls = families.setdefault(fam, {})
        starts = {n for n, _, _ in dialog_headers(lines)}
        anchor = None  # the nearest control before this one, in the same template, that has a text
        for n, keyword, token, span, text, cls in control_statements(lines):
            if any(d < n and d > (anchor[0] if anchor else -1) for d in starts):
                anchor = None
            number = int(token) if re.fullmatch(r'\d+', token) else macros.get(token)
            if number is None or number < LOWEST:
                if text:
                    anchor = (n, None, text)
                continue
            if number not in controls or (not controls[number][1] and text):
                controls[number] = (keyword, text, cls, anchor[1:] if anchor and not text else None)
            if text or not anchor:
                anchor = (n, number, text)
            else:
                anchor = (n, anchor[1], anchor[2])
        for n, token, span in dialog_headers(lines):
            number = int(token) if token.isdigit() else macros.get(token)
            if number is not None:
                dialogs.setdefault(fam, {})[number] = token if not token.isdigit() else None
    # The legacy names of controls (the wait dialog's) go with the family that has them.
    for name, number in legacy.items():
        if name.startswith("IDC_"):
            for fam, controls in families.items():
                if number in controls:
                    dialogs.setdefault(fam, {})
                    names.setdefault(name, (fam, number))
                    break
    return families, dialogs, legacy


def key_of(ranked, number):
    for table, entries in ranked:
        for k, e in entries:
            if number in e:
                return k
    return None


def own_base(fam, number, key, text):
    base = words(key) if key else ""
    if base.startswith(words(fam) + "_"):
        base = base[len(words(fam)) + 1:]
    if not base and text:
        base = words(text)
    return base


def assign(families, dialogs, legacy, names, tables):
    """Per family {number: name} for the controls, and [(name, number)] of its template ids."""
    given = {}
    for name, (fam, number) in names.items():
        given.setdefault(fam, {})
        if name.startswith("IDC_"):
            given[fam][number] = name
    out = {}
    for fam in sorted(families):
        controls = families[fam]
        ids = set(controls)
        ranked = sorted(tables, key=lambda t: -len(ids & {i for _, e in t[1] for i in e}))
        prefix = "IDC_" + words(fam) + "_"
        taken = {}
        result = {}
        for number, name in given.get(fam, {}).items():
            if number in controls:
                result[number] = name
                taken[name] = number
        for number in sorted(controls):
            if number in result:
                continue
            key = key_of(ranked, number)
            keyword, text, cls, near = controls[number]
            base = own_base(fam, number, key, text)
            if not base:
                kind = KIND.get(keyword) or {"Static": "PICTURE", "Icon": "ICON", "msctls_updown32": "SPIN",
                                               "Button": "BUTTON"}.get(cls, "CONTROL")
                if cls == "Icon":
                    kind = "ICON"
                lead = ""
                # A list, edit, up-down or stop icon is named after the control it serves.
                if near and kind in ("LIST", "EDIT", "SPIN", "ICON"):
                    anchor_number, anchor_text = near
                    if anchor_number is not None and anchor_number in controls:
                        lead = own_base(fam, anchor_number, key_of(ranked, anchor_number),
                                        controls[anchor_number][1])
                    elif anchor_text:
                        lead = words(anchor_text)
                base = lead + "_" + kind if lead else kind + "_" + str(number)
            if base and base[0].isdigit():
                base = "N" + base
            name = prefix + base
            if name in taken and taken[name] != number:
                name = name + "_" + str(number)
            result[number] = name
            taken[name] = number
        out[fam] = result
    # The template ids named before stay with the family whose template carries them, the rest
    # (named where the sheet's script places a page) with the sheet's own.
    templates = {}
    for name, number in sorted(legacy.items()):
        if name.startswith("IDC_"):
            fam = next((f for f in sorted(families) if number in families[f]), "sheet")
            out.setdefault(fam, {})[number] = name
            continue
        fam = next((f for f in sorted(dialogs) if dialogs[f].get(number) == name), "sheet")
        templates.setdefault(fam, []).append((name, number))
    for name, (fam, number) in sorted(names.items()):
        if name.startswith("IDD_") and name not in legacy:
            templates.setdefault(fam, []).append((name, number))
    return out, templates


def write_headers(named, templates):
    os.makedirs(IDS, exist_ok=True)
    changed = []
    for fam in sorted(named):
        if not named[fam] and not templates.get(fam):
            continue
        guard = "ZELTOR_IDS_" + words(fam) + "_H"
        lines = ["// Control ids of the %s templates (driver/rdlg), named for the template and its procedure." % fam,
                 "// Generated by tools/ids/name_ids.py; a name once given stays, new ids get new names.",
                 "#ifndef " + guard, "#define " + guard, ""]
        for name, number in templates.get(fam, []):
            lines.append("#define %s %d" % (name, number))
        if templates.get(fam):
            lines.append("")
        for number, name in sorted(named[fam].items()):
            lines.append("#define %s %d" % (name, number))
        lines += ["", "#endif", ""]
        text = "\n".join(lines)
        path = header_path(fam)
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != text:
            changed.append(path)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    return changed


# ---- Rewriting the uses ----------------------------------------------------------------------------------

def include_line(fam):
    return '#include "ids/%s_ids.h"' % fam


def add_includes(text, fams, template):
    have = set(re.findall(r'#include "ids/(\w+)_ids.h"', text))
    missing = [f for f in sorted(fams) if f not in have]
    if not missing:
        return text
    lines = text.split("\n")
    new = [include_line(f) for f in missing]
    if template:
        # After the leading comment block.
        at = 0
        while at < len(lines) and (lines[at].startswith("//") or lines[at].startswith("#pragma")):
            at += 1
        return "\n".join(lines[:at] + new + lines[at:])
    last = None
    for i, line in enumerate(lines):
        if line.startswith('#include "'):
            last = i
    if last is None:
        at = 0
        while at < len(lines) and (lines[at].startswith("//") or lines[at].startswith("#pragma") or not lines[at].strip()):
            at += 1
        return "\n".join(lines[:at] + new + [""] + lines[at:])
    return "\n".join(lines[:last + 1] + new + lines[last + 1:])


def rewrite_template(path, named, legacy_to_family):
    fam = family_of(path)
    names = named.get(fam, {})
    with open(path, encoding="utf-8") as f:
        text = f.read()
    lines = text.split("\n")
    used = set()
    for n, keyword, token, span, t, cls in control_statements(lines):
        if re.fullmatch(r'\d+', token) and int(token) in names:
            line = lines[n]
            lines[n] = line[:span[0]] + names[int(token)] + line[span[1]:]
            used.add(fam)
        elif token in legacy_to_family or token.startswith("IDC_" + words(fam) + "_"):
            used.add(legacy_to_family.get(token, fam))
    for n, token, span in dialog_headers(lines):
        if token in legacy_to_family:
            used.add(legacy_to_family[token])
    out = "\n".join(lines)
    if os.path.basename(path) == "ZELTOR_S.rc":
        out = out.replace('#include "rdlg_ids.h"\n', "")
        out = add_includes(out, used | ({fam} if names else set()), True)
    elif used:
        out = add_includes(out, used, True)
    if out != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(out)
        return True
    return False


WINDOWISH = r'(?:page|dlg|hwnd|hDlg|hdlg|hWnd|h|p|child|dialog|window|wnd|owner|parent|host|target|d|s\.dialog|GetParent\(\w+\))'
CALL = re.compile(r'\b([A-Za-z_]\w*)\(\s*' + WINDOWISH + r'\s*,\s*(\d+)\b')
# The same with the session or the page parameter between the window and the id.
CALL3 = re.compile(r'\b([A-Za-z_]\w*)\(\s*' + WINDOWISH + r'\s*,\s*(?:param|session|s|ss|ctx|context|state|self|sheet)\s*,\s*(\d+)\b')
CASE = re.compile(r'\bcase\s+(\d+)\s*:')
WPARAM = re.compile(r'\bMAKEWPARAM\(\s*(\d+)\s*,')
COMPARE = re.compile(r'(?:\bid|\bcontrol|\bctl|\bctlId|CtlID|idFrom|LOWORD\((?:wp|wParam|w)\)|\.id|->id)\s*(?:==|!=|<=|>=|<|>)\s*(\d+)\b')
ASSIGN = re.compile(r'\b(?:bad|focus|id|control|ctl|ctlId|target|first|failed)\s*=\s*(\d+)\s*[;,)]')
MACRO = re.compile(r'\b([A-Z][A-Z0-9_]*)\(\s*(\d+)\s*,')
ROW = re.compile(r'\{\s*(\d+)\s*,')
# A brace list of numbers (and names already given) only.
NUMBERS = re.compile(r'\{\s*((?:-?\d+|IDC_\w+)(?:\s*,\s*(?:-?\d+|IDC_\w+))*)\s*,?\s*\}')
MACRO_SKIP = {"RGB", "MAKEINTRESOURCEW", "MAKEINTRESOURCEA", "MAKELONG", "MAKEWORD", "MAKELPARAM", "MAKELRESULT",
              "RDR_BUILD", "DWORD", "LOWORD", "HIWORD", "OFF", "HELD", "E", "TABLE"}
MEMBER = re.compile(r'\b\w+_MEMBER\(\s*(\d+)\b')
FOR_LIST = re.compile(r'for\s*\(\s*(?:const\s+)?(?:int|WORD|UINT|DWORD|LONG)\s+\w+\s*:\s*\{([^{}]*)\}')
ARRAY = re.compile(r'(?:const|constexpr)\s+(?:static\s+)?(?:int|WORD|UINT|DWORD|LONG)\s+k\w*\[\d*\]\s*=\s*\{([^{}]*)\}')
CALL_LIST = re.compile(r'\(\s*' + WINDOWISH + r'\s*,\s*(?:\w+\s*,\s*)?\{([^{}]*)\}')
HELP_TABLE = re.compile(r'HelpPair\s+\w+\[\]\s*=\s*\{(.*?)\};', re.S)
HELP_ROW = re.compile(r'\{\s*(\d+)\s*,')
# A brace list of numbers (and names already given) only.
NUMBERS = re.compile(r'\{\s*((?:-?\d+|IDC_\w+)(?:\s*,\s*(?:-?\d+|IDC_\w+))*)\s*,?\s*\}')
SKIP_CALLS = {"MyDialogBox", "MsgBoxById", "MsgBoxByIdEx", "LoadBitmapW", "LoadImageW", "LoadIconW", "GetMessageStr",
              "DialogBoxParamW", "CreateDialogParamW", "ShowHintText", "SetTimer", "KillTimer", "MAKEINTRESOURCEW",
              "PreviewPaneCommonProc", "DrawPreviewPane", "RefreshPageSettingsState", "CaptureMyTabPageControls",
              "FreeMyTabPageControls", "OnMyTabPageContextMenu", "DrawLogoImage", "Popup", "OnPopup", "RunDialog",
              "OpenPopup", "ShowPopup", "DrawPagePicture", "DrawListItemText", "SetWindowLongPtrW",
              "GetWindowLongPtrW", "SendMessageW", "PostMessageW", "HoldPaperViewValue", "HoldPrinterViewValue",
              "ShowDriverHelp", "WinHelpW", "OfferPopupToHook", "OfferToHook", "DDProc_DlgProc", "CallHook"}


def spans(text):
    """(start, end, number) of every bare number in an id position."""
    out = []
    for rx in (CASE, WPARAM, COMPARE, MEMBER, ASSIGN):
        for m in rx.finditer(text):
            out.append((m.start(1), m.end(1), int(m.group(1))))
    for m in MACRO.finditer(text):
        if m.group(1) not in MACRO_SKIP and not m.group(1).endswith("_MEMBER"):
            out.append((m.start(2), m.end(2), int(m.group(2)), "strict"))
    # A list of numbers of which most are ids: all of them (weighed in rewrite_procedure).
    for m in NUMBERS.finditer(text):
        for n in re.finditer(r'(?<![\w.-])(\d+)(?![\w.])', m.group(1)):
            out.append((m.start(1) + n.start(1), m.start(1) + n.end(1), int(n.group(1)), "list", m.start(1)))
    # The first value of a table row is often the control the row is for.
    for m in ROW.finditer(text):
        out.append((m.start(1), m.end(1), int(m.group(1)), "strict"))
    for rx in (CALL, CALL3):
        for m in rx.finditer(text):
            if m.group(1) not in SKIP_CALLS:
                out.append((m.start(2), m.end(2), int(m.group(2))))
    for rx in (FOR_LIST, ARRAY, CALL_LIST):
        for m in rx.finditer(text):
            for n in re.finditer(r'(?<![\w.])(\d+)(?![\w.])', m.group(1)):
                out.append((m.start(1) + n.start(1), m.start(1) + n.end(1), int(n.group(1))))
    for m in HELP_TABLE.finditer(text):
        for n in HELP_ROW.finditer(m.group(1)):
            out.append((m.start(1) + n.start(1), m.start(1) + n.end(1), int(n.group(1))))
    seen, unique = set(), []
    for s in sorted(out, key=lambda s: (s[0], len(s))):
        if s[0] not in seen:
            seen.add(s[0])
            unique.append(s)
    return unique


def strip_comments_mask(text):
    """Positions inside comments or string literals, so that their numbers stay."""
    mask = bytearray(len(text))
    i = 0
    while i < len(text):
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = len(text) if j < 0 else j
            mask[i:j] = b"\1" * (j - i)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = len(text) if j < 0 else j + 2
            mask[i:j] = b"\1" * (j - i)
            i = j
        elif text[i] == '"' or (text[i] == "'" and i + 2 < len(text)):
            q = text[i]
            j = i + 1
            while j < len(text) and text[j] != q and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            mask[i:j + 1] = b"\1" * (j + 1 - i)
            i = j + 1
        elif text.startswith("#include", i) or text.startswith("#define", i):
            j = text.find("\n", i)
            j = len(text) if j < 0 else j
            mask[i:j] = b"\1" * (j - i)
            i = j
        else:
            i += 1
    return mask


def rewrite_procedure(path, named):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    mask = strip_comments_mask(text)
    found = [s for s in spans(text) if not mask[s[0]] and s[2] >= LOWEST]
    strong = [s for s in found if len(s) == 3]
    if not found:
        return False
    # The families the file reaches, most used first.
    score = {}
    for fam, names in named.items():
        score[fam] = sum(1 for s in strong if s[2] in names)
    for name in re.findall(r'\bIDC_\w+', text):
        for fam, names in named.items():
            if name in names.values():
                score[fam] = score.get(fam, 0) + 1
    ranked = [f for f in sorted(score, key=lambda f: (-score[f], f)) if score[f] > 0]
    if not ranked:
        return False
    out, last, used = [], 0, set()
    # A list of numbers counts when at least half of its numbers of three digits and more are ids.
    lists = {}
    for s in found:
        if len(s) == 5:
            lists.setdefault(s[4], []).append(s[2])
    pool2 = ranked[:2]
    good = set()
    for at, numbers in lists.items():
        big = [x for x in numbers if x >= LOWEST]
        hits = [x for x in big if any(x in named[f] for f in pool2)]
        text_list = text[at:text.find("}", at)]
        names_in = len(re.findall(r'\bIDC_\w+', text_list))
        if big and (len(hits) + names_in) * 2 >= len(big) + names_in and len(hits) + names_in >= 2:
            good.add(at)
    found = [s for s in found if len(s) != 5 or s[4] in good]
    for start, end, number, *how in found:
        # A weaker position (a table row, a macro's first value) counts only for the file's own
        # family and its most used neighbours, and for numbers of four digits.
        pool = ranked[:2] if how else ranked
        if how and number < 1000:
            continue
        fam = next((f for f in pool if number in named[f]), None)
        if not fam:
            continue
        out.append(text[last:start])
        out.append(named[fam][number])
        last = end
        used.add(fam)
    out.append(text[last:])
    new = "".join(out)
    if not used:
        return False
    new = add_includes(new, used, False)
    if new != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(new)
        return True
    return False


def procedure_files():
    for top in PROCEDURE_DIRS:
        for base, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(".cpp"):
                    yield os.path.join(base, name)


def legacy_includes(templates):
    """Code that included the legacy header includes the families' headers of the names it uses."""
    changed = []
    fam_of = {name: fam for fam, rows in templates.items() for name, _ in rows}
    for top in PROCEDURE_DIRS + [os.path.join(ROOT, "tests"), os.path.join(ROOT, "tools")]:
        for base, dirs, files in os.walk(top):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(base, name)
                text = open(path, encoding="utf-8").read()
                if '#include "rdlg_ids.h"' not in text:
                    continue
                fams = {fam_of[n] for n in re.findall(r'\bID[DC]_\w+', text) if n in fam_of}
                new = text.replace('#include "rdlg_ids.h"\n', "".join(include_line(f) + "\n" for f in sorted(fams)))
                if new != text:
                    open(path, "w", encoding="utf-8").write(new)
                    changed.append(path)
    return changed


def main(argv):
    what = argv[1] if len(argv) > 1 else "headers"
    if what not in ("headers", "rewrite", "check"):
        print(__doc__)
        return 2
    tables = read_tables()
    names = known_names()
    families, dialogs, legacy = collect(names)
    named, templates = assign(families, dialogs, legacy, names, tables)
    if what == "check":
        import subprocess
        before = subprocess.run(["git", "-C", ROOT, "status", "--porcelain"], capture_output=True, text=True).stdout
        main([argv[0], "rewrite"])
        after = subprocess.run(["git", "-C", ROOT, "status", "--porcelain"], capture_output=True, text=True).stdout
        return 0 if before == after else 1
    changed = write_headers(named, templates)
    if what == "rewrite":
        legacy_to_family = {name: fam for fam, rows in templates.items() for name, _ in rows}
        for fam, ids in named.items():
            for number, name in ids.items():
                legacy_to_family.setdefault(name, fam)
        for path in template_files():
            if rewrite_template(path, named, legacy_to_family):
                changed.append(path)
        for path in procedure_files():
            if rewrite_procedure(path, named):
                changed.append(path)
        changed += legacy_includes(templates)
        if os.path.exists(LEGACY) and not any('"rdlg_ids.h"' in open(p, encoding="utf-8").read()
                                              for p in template_files()):
            os.remove(LEGACY)
            changed.append(LEGACY)
    for path in changed:
        print(os.path.relpath(path, ROOT))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
