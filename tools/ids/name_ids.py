#!/usr/bin/env python3
"""Named control ids for the dialog templates and their procedures.

One header of named ids per template family (driver/rdlg/ids/<family>_ids.h), shared by the
template files of the family and by the procedures that reach their controls, as a Windows
resource header is. The names come from the display tables' keys (driver/dproc/texts/
disp_tables.def) where a key names the control, else from the control's text in the template, else
from its kind and number. Every number stays what it is; a name once given is kept on the next run,
so a kind-and-number name is renamed in its header (for what the control is or shows) before a
procedure may use it.

    tools/ids/name_ids.py headers   write the headers from the templates (and the names already given)
    tools/ids/name_ids.py rewrite   the headers, then every bare id in the templates and procedures
                                    replaced by its name, with the headers included where used
    tools/ids/name_ids.py bare      every bare control number left in a procedure (file:line), every
                                    control name that stands for a help topic or a picture, every name in
                                    a procedure that is only a kind and a number, and every other family's
                                    name for a control its own template names; exit 1 if any
    tools/ids/name_ids.py check     `bare`, then exit 1 naming each file a run of `rewrite` would change;
                                    it reads only, so CI runs it on the checked-out tree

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


# `check` plans the rewrite without writing: every write goes through put().
DRY_RUN = False


def put(path, text):
    if not DRY_RUN:
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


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
        # A template's own macros for ids (the page frame's preview picture).
        local = dict(macros)
        for line in lines:
            m = re.match(r'#define\s+(\w+)\s+(\d+)\s*$', line)
            if m:
                local[m.group(1)] = int(m.group(2))
        controls = families.setdefault(fam, {})
        starts = {n for n, _, _ in dialog_headers(lines)}
        anchor = None  # the nearest control before this one, in the same template, that has a text
        for n, keyword, token, span, text, cls in control_statements(lines):
            if any(d < n and d > (anchor[0] if anchor else -1) for d in starts):
                anchor = None
            number = int(token) if re.fullmatch(r'\d+', token) else local.get(token)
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
    if not DRY_RUN:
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
            put(path, text)
    return changed


# ---- Where a number stands for a control id -------------------------------------------------------------
#
# A number in a procedure is a control id when it is one of a template's ids AND it stands where the code
# takes a control: an argument whose parameter is a control (its name says so: id, control, edit, spin ...),
# an element of a list the code takes as controls, a field of a record that holds a control, a case of a
# switch on a control, a comparison with or an assignment to a control, a constant used as one of these.
# Message, text, help, picture and size numbers stand elsewhere, so they keep their numbers even when
# their value is also an id.

SOURCE_DIRS = [os.path.join(ROOT, "driver"), os.path.join(ROOT, "platform", "include")]
INTEGRAL = re.compile(r'(?:const\s+)?(?:unsigned\s+|signed\s+)?(?:int|WORD|UINT|LONG|DWORD|ULONG|SHORT|USHORT|short|'
                      r'long|INT|int16_t|uint16_t|int32_t|uint32_t|UINT_PTR|INT_PTR|LONG_PTR|DWORD_PTR)(?:\s+const)?\s*&?')
ID_LIST_TYPE = re.compile(r'(?:const\s+)?(?:std::initializer_list<\s*(?:const\s+)?\w+\s*>|std::vector<\s*\w+\s*>|'
                          r'(?:const\s+)?(?:int|WORD|UINT|LONG|DWORD)\s*\*(?:\s*const)?)\s*&?')
# Never a control, whatever the rest of the name: the numbers of texts, help topics, pictures, sizes ...
NOT_ID = re.compile(r'(?i)help|topic|msg|message|text|string|str$|res(?:ource)?|image|bitmap|bmp|mask|pict|tip|hint|'
                    r'dialog|dlg|template|page|tab|key|timer|font|job|lang|code|index|count|size|offset|len|width|'
                    r'height|limit|chars|low|high|min|max|value|kind|scale|unit|pos|default|colou?r|icon')
# A control by its name alone.
ID_ALONE = re.compile(r'(?:[nw]|m_|g_)?(?:[A-Za-z]*(?:Id|ID|Ids|IDs|Control|Controls|Ctl|Ctrl)|id|ids|idc|idFrom|ctl|'
                      r'ctrl|control|controls|CtlID|nID\w*)')
# Words that name a control in a function that takes a window, or in a record of one.
ID_WINDOWISH = re.compile(r'(?:[nw]|m_)?(?:edit|spin|label|list|combo|button|box|check|radio|first|second|last|'
                          r'range|tray|group|item|other|target|focus|name|password|field|unitGroup|mm|inch|'
                          r'edits|spins|labels|lists|combos|buttons|boxes|checks|radios|items|below|above)'
                          r'(?:Id|Control|Ctl|Edit|Spin|Label|List|Combo|Button|Box|Check|Radio|Range|Group)?')
ID_ASIDE = {"jobId", "userId", "formId", "modelId", "printerId", "deviceId", "langId", "sessionId", "processId",
            "threadId", "featureId", "entryId", "tableId", "groupId", "secureId", "SecurePrintId", "dwProcessId",
            "boxId", "presetId", "mediaId", "paperId", "trayId", "documentId", "itemID"}
# Where a control's name must not stand: a help topic, a message, a picture.
OTHER_THAN_CONTROL = re.compile(r'(?i)topic|help|message|msg|image|mask|bitmap|picture|tip$')
# The Windows calls that take a control: the platform layer's parameter names say which.
WINDOW_TYPE = re.compile(r'\bHWND\b')


def control_name(name, windowish):
    """Whether a parameter, field or variable of this name holds a control id."""
    if not name or name in ID_ASIDE:
        return False
    low = name.lower()
    if re.search(r'idfrom|ctlid|controlid|^n?idc?$|^id\w|^nid', low):
        return not re.search(r'help|msg|message|text|string|job|lang|process|thread|session', low)
    if windowish and re.search(r'[a-z](?:Label|Combo|Edit|Spin|List|Button|Check|Radio|Group|Box|Control|Ctl|Ctrl)$',
                               name):
        return True
    if NOT_ID.search(name) and not re.search(r'control|ctl$|ctrl$', low):
        return False
    if ID_ALONE.fullmatch(name):
        return True
    return windowish and bool(ID_WINDOWISH.fullmatch(name))


def bracket_map(text, mask):
    """Matching positions of every ( ) { } [ ] outside comments and strings, and each one's parent opening."""
    match, parent, stack, inner = {}, {}, [], [-1] * (len(text) + 1)
    for i, c in enumerate(text):
        inner[i] = stack[-1] if stack else -1
        if mask[i]:
            continue
        if c in "({[":
            parent[i] = stack[-1] if stack else -1
            stack.append(i)
        elif c in ")}]" and stack:
            o = stack.pop()
            match[o], match[i] = i, o
    return match, parent, inner


def split_top(text, mask, match, start, end):
    """(start, end) of the comma-separated parts of text[start:end], nested brackets kept whole."""
    parts, i, a = [], start, start
    while i < end:
        c = text[i]
        if not mask[i]:
            if c in "({[" and i in match:
                i = match[i] + 1
                continue
            if c == ",":
                parts.append((a, i))
                a = i + 1
        i += 1
    parts.append((a, end))
    return parts


def parse_params(s):
    """[(type, name)] of a parameter list, None when it is not a declaration's."""
    out, depth, cur = [], 0, ""
    for c in s:
        if c in "<([":
            depth += 1
        elif c in ">)]":
            depth -= 1
        if c == "," and depth == 0:
            out.append(cur)
            cur = ""
        else:
            cur += c
    if cur.strip():
        out.append(cur)
    res = []
    for p in out:
        p = p.split("=")[0].strip()
        if p in ("void", "...", ""):
            continue
        m = re.fullmatch(r'((?:const\s+)?[A-Za-z_][\w:]*(?:<[^()]*>)?(?:\s+(?:const|long|int|short|char))*'
                         r'(?:\s*[*&]+\s*(?:const)?)*)(?:\s+|(?<=[*&]))([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?', p)
        if not m:
            m2 = re.fullmatch(r'.*\(\s*\*\s*(\w+)\s*\)\s*\(.*\)', p)
            if m2:
                res.append(("fn", m2.group(1)))
                continue
            m3 = re.fullmatch(r'((?:const\s+)?\w+)\s*\(\s*&\s*(\w+)\s*\)\s*\[[^\]]*\]', p)
            if m3:
                res.append((m3.group(1) + " (&)[]", m3.group(2)))
                continue
            return None
        res.append((m.group(1).strip(), m.group(2)))
    return res


DECL = re.compile(r'(?<![.>\w])([A-Za-z_][\w:]*(?:<[^<>;(){}]*>)?[\s*&]+)([A-Za-z_]\w*)\s*\(([^(){};]*(?:\([^(){};]*\)[^(){};]*)*)\)'
                  r'\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:->\s*[\w:<>*& ]+)?\s*[{;:]')
LAMBDA = re.compile(r'\bauto\s+([A-Za-z_]\w*)\s*=\s*\[[^\]]*\]\s*\(([^()]*)\)')
NOT_TYPE = {"return", "else", "case", "new", "delete", "throw", "goto", "sizeof", "co_return"}


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def source_files():
    for top in SOURCE_DIRS:
        for base, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".h", ".cpp", ".hpp", ".inc")):
                    yield os.path.join(base, name)


def read_signatures():
    """name -> [(params, file)] of every function and lambda declared in the driver and the platform layer."""
    sigs = {}
    for path in source_files():
        text = read_text(path)
        text = re.sub(r'//[^\n]*', '', text)
        for m in DECL.finditer(text):
            if m.group(1).strip() in NOT_TYPE:
                continue
            ps = parse_params(m.group(3))
            if ps is not None:
                sigs.setdefault(m.group(2), []).append((ps, path))
        for m in LAMBDA.finditer(text):
            ps = parse_params(m.group(2))
            if ps is not None:
                # A lambda helps the procedure around it: its controls are named as a dialog's are.
                sigs.setdefault(m.group(1), []).append((ps + [("HWND", "")], path))
    return sigs


STRUCT = re.compile(r'\b(?:struct|class)\s+(\w+)\s*(?::[^{;]*)?\{')


def parse_fields(text, start):
    """[(type, name, is_array)] of the fields of the record body that opens at text[start] (after its brace)."""
    depth, i = 1, start
    body = []
    while i < len(text) and depth:
        c = text[i]
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
        if depth == 1 and c not in "{}":
            body.append(c)
        elif depth == 1 and c == "}":
            body.append(";")
        i += 1
    fields = []
    for stmt in "".join(body).split(";"):
        stmt = re.sub(r'\s+', ' ', stmt).strip()
        stmt = re.sub(r'^(?:public|private|protected)\s*:\s*', '', stmt)
        if not stmt or "(" in stmt and "(*" not in stmt:
            continue
        if stmt.startswith(("static ", "using ", "typedef ", "friend ", "enum ", "struct ", "template")):
            continue
        fm = re.match(r'.*\(\s*\*\s*(\w+)\s*\)\s*\(.*\)$', stmt)
        if fm:
            fields.append(("fn", fm.group(1), False))
            continue
        dm = re.match(r'((?:const\s+)?[A-Za-z_][\w:]*(?:<[^;]*?>)?(?:\s+(?:long|int|short|char))*)\s*(.*)$', stmt)
        if not dm:
            continue
        base = dm.group(1)
        for part in dm.group(2).split(","):
            part = part.split("=")[0].strip()
            pm = re.match(r'([*&\s]*)(?:\w+::\*\s*)?([A-Za-z_]\w*)\s*(\[[^\]]*\])?', part)
            if pm:
                fields.append(((base + pm.group(1)).strip(), pm.group(2), bool(pm.group(3))))
    return fields


def read_structs():
    """name -> [(fields, file)], fields [(type, name, is_array)] in order, of the records the driver declares."""
    structs = {}
    for path in source_files():
        if not path.startswith(os.path.join(ROOT, "driver")):
            continue
        text = read_text(path)
        text = re.sub(r'//[^\n]*|/\*.*?\*/', '', text, flags=re.S)
        for m in STRUCT.finditer(text):
            fields = parse_fields(text, m.end())
            if fields:
                structs.setdefault(m.group(1), []).append((fields, path))
    return structs


class Procedure:
    """One procedure file and what its numbers stand for."""

    def __init__(self, path, text, sigs, structs, icons=()):
        self.path, self.text, self.sigs, self.structs, self.icons = path, text, sigs, structs, set(icons)
        self.compared = None
        self.mask = strip_comments_mask(text)
        self.match, self.parent, self.inner = bracket_map(text, self.mask)
        self.own = {name for name, entries in sigs.items() for _, p in entries if p == path}
        self.constants = {}
        self.busy = set()
        self.anonymous = {}

    # The code around a place.
    def prev_token(self, pos):
        i = pos - 1
        while i >= 0 and (self.text[i].isspace() or self.mask[i]):
            i -= 1
        return i

    def next_token(self, pos):
        i = pos
        while i < len(self.text) and (self.text[i].isspace() or self.mask[i]):
            i += 1
        return i

    def enclosing(self, pos):
        """The innermost bracket opening that holds pos, or -1."""
        return self.inner[pos]

    def word_before(self, pos):
        """The identifier (with a member path) just before pos."""
        i = self.prev_token(pos)
        j = i
        while j >= 0 and (self.text[j].isalnum() or self.text[j] in "_:"):
            j -= 1
        return self.text[j + 1:i + 1]

    def alone(self, start, end, a, b, series=False):
        """Whether text[start:end] is the whole of the expression text[a:b], or one branch of a choice; with
        series, also the first of a run of controls (first + i)."""
        left = self.text[a:start].strip()
        right = self.text[end:b].strip()
        left = re.sub(r'^(?:static_cast<\w+>|\(\s*\w+\s*\)|WORD|UINT|DWORD|LONG|int)\s*\(\s*$', '', left) if left.endswith("(") else left
        if right.startswith(")") and left == "":
            right = right[1:].strip()
        ok_left = left == "" or left.endswith("?") or (left.endswith(":") and not left.endswith("::") and "?" in left)
        ok_right = right == "" or (right.startswith(":") and not right.startswith("::"))
        if series and left == "" and re.match(r'\+\s*[\w(]', right) and not re.search(r'[?:<>=|&]', right):
            ok_right = True
        return ok_left and ok_right

    def number_at(self, start, end):
        t = self.text[start:end]
        return int(t) if t.isdigit() else None

    # The positions.
    def param_of(self, name, index, arity):
        """(type, name, windowish) of the parameter at index of every declaration of name that fits, if they agree."""
        entries = self.sigs.get(name.split("::")[-1], [])
        fits = [(ps, p) for ps, p in entries if len(ps) >= arity and index < len(ps)]
        local = [e for e in fits if e[1] == self.path]
        fits = local or fits
        seen = set()
        for ps, p in fits:
            windowish = any(WINDOW_TYPE.search(t) for t, _ in ps)
            t, n = ps[index]
            # A function that paints takes pictures by their numbers, not controls.
            if any(re.search(r'\bHDC\b', t2) for t2, _ in ps) and not windowish:
                return None
            seen.add((t, n, windowish))
        verdicts = {self.param_kind(t, n, w) for t, n, w in seen}
        return verdicts.pop() if len(verdicts) == 1 else None

    def param_kind(self, t, n, windowish):
        # A list of numbers a window's function takes is a list of its controls, unless its name says otherwise.
        if ID_LIST_TYPE.fullmatch(t) and (control_name(n, windowish) or windowish and not NOT_ID.search(n)):
            return "list"
        if INTEGRAL.fullmatch(t) and control_name(n, windowish):
            return "id"
        rm = re.fullmatch(r'(?:const\s+)?(?:std::initializer_list<\s*(?:const\s+)?(\w+)\s*>|(?:const\s+)?(\w+)\s*\*)\s*&?', t)
        if rm and self.record(rm.group(1) or rm.group(2)):
            return ("records", rm.group(1) or rm.group(2))
        return None

    def list_param(self, name, index, arity):
        """Whether every declaration of name that fits takes a list of numbers at index."""
        entries = self.sigs.get(name.split("::")[-1], [])
        types = {ps[index][0] for ps, _ in entries if len(ps) >= arity and index < len(ps)}
        return bool(types) and all(ID_LIST_TYPE.fullmatch(t) for t in types)

    def call_role(self, o):
        """For a '(' at o that opens a call: (name, [(a, b)] of its arguments)."""
        name = self.word_before(o)
        if not name or name in ("if", "while", "for", "switch", "return", "sizeof", "catch", "decltype") \
                or not (name[0].isalpha() or name[0] == "_"):
            return None, []
        return name, split_top(self.text, self.mask, self.match, o + 1, self.match[o])

    def arg_kind(self, o, pos):
        """The kind of the argument that holds pos in the call opened at o: "id", "list" or None; with its span."""
        name, args = self.call_role(o)
        if not name:
            return None, None
        for i, (a, b) in enumerate(args):
            if a <= pos < b:
                if name == "MAKEWPARAM":
                    return ("id" if i == 0 else None), (a, b)
                return self.param_of(name, i, len(args)), (a, b)
        return None, None

    def brace_kind(self, o):
        """What the elements of the brace list opened at o hold: "id", "list" (of ids), a record name, or None."""
        p = self.parent.get(o, -1)
        before = self.text[:o].rstrip()
        # An argument of a call.
        if p >= 0 and self.text[p] == "(":
            kind, span = self.arg_kind(p, o)
            braced = span and self.text[span[0]:span[1]].strip().startswith("{")
            if kind == "list" and braced:
                return "ids"
            if isinstance(kind, tuple) and braced:
                return ("array", kind[1])
            # A control looked up in a list: OneOf(control, {...}).
            name, args = self.call_role(p)
            if braced and name and self.list_param(name, args.index(span), len(args)) and any(
                    self.operand_is_id(b) for a, b in args if (a, b) != span and
                    re.fullmatch(r'\s*[\w.\->]+\s*', self.text[a:b])):
                return "ids"
            if p >= 0:
                fm = re.search(r'\bfor\s*\(\s*(?:const\s+)?(?:auto|int|WORD|UINT|LONG|DWORD)\s*&?\s*(\w+)\s*:\s*$', before)
                if fm and self.var_is_id(fm.group(1), o):
                    return "ids"
            return None
        # An element of an outer list.
        if p >= 0 and self.text[p] == "{" and not self.block(p):
            outer = self.brace_kind(p)
            if outer is None:
                return None
            elements = split_top(self.text, self.mask, self.match, p + 1, self.match[p])
            index = next((i for i, (a, b) in enumerate(elements) if a <= o < b), None)
            return self.element_kind(outer, index)
        # A declaration's initialiser, or a record named before the brace.
        dm = re.search(r'(?:^|[;{}(,]|\s)(?:static\s+|constexpr\s+|const\s+|inline\s+)*([A-Za-z_][\w:]*)\s*[*&]?\s+'
                       r'(\w+)\s*(\[[^\]]*\])*\s*=?\s*$', before)
        if dm and dm.group(1) not in NOT_TYPE:
            t, var, array = dm.group(1), dm.group(2), dm.group(3)
            if array:
                if INTEGRAL.fullmatch(t):
                    return "ids" if self.var_is_id(var, o, listed=True) else None
                return ("array", t)
            if t == "auto" or t.startswith("std::"):
                return None
            return ("record", t)
        # A record declared where its table is: struct { ... } rows[] = {...}.
        am = re.search(r'\}\s*(\w+)\s*(\[[^\]]*\])?\s*=?\s*$', before)
        if am:
            close = before.rfind("}", 0, am.start() + 1)
            opening = self.match.get(close, -1)
            if opening >= 0 and re.search(r'\bstruct\s*$', self.text[:opening]):
                body = re.sub(r'//[^\n]*', '', self.text[opening + 1:close + 1])
                fields = parse_fields(body, 0)
                key = "<record at %d>" % opening
                self.anonymous[key] = fields
                return ("array", key) if am.group(2) else ("record", key)
        tm = re.search(r'(?<![\w.>])([A-Z]\w*)\s*$', before)
        if tm and self.record(tm.group(1)):
            return ("record", tm.group(1))
        # return {..}, x = {..}: the record of the place it goes to.
        am = re.search(r'(\*?\s*[\w.\->\[\]]+)\s*=\s*$', before)
        if am:
            var = re.sub(r'[\s*]', '', am.group(1)).split("->")[-1].split(".")[-1]
            t = self.type_of(var, o)
            if t:
                return ("record", t)
        return None

    def block(self, o):
        """Whether the brace at o opens a block of statements (not a list of values)."""
        i = self.prev_token(o)
        if i < 0 or self.text[i] in ");}:":
            return True
        if re.search(r'(?:\belse|\bdo|\btry|(?:namespace|struct|class|union|enum)\b[^;{}()=]*)$', self.text[:i + 1]):
            return True
        if self.text[i] == "{":
            p = self.parent.get(o, -1)
            return p < 0 or self.block(p)
        return False

    def record(self, name):
        if name in self.anonymous:
            return self.anonymous[name]
        entries = self.structs.get(name.split("::")[-1], [])
        local = [f for f, p in entries if p == self.path]
        if local:
            return local[0]
        if len({tuple(f) for f, _ in entries}) == 1:
            return entries[0][0]
        return None

    def type_of(self, var, pos):
        """The record type a pointer or variable of this name was declared with before pos."""
        found = None
        for m in re.finditer(r'\b([A-Z]\w*)\s*[*&]?\s*\*?\s*\b' + re.escape(var) + r'\b\s*[,)=;]', self.text[:pos]):
            if self.record(m.group(1)):
                found = m.group(1)
        return found

    def element_kind(self, outer, index):
        if outer in ("ids",):
            return "ids"
        if outer == "list":
            return "ids"
        if isinstance(outer, tuple) and outer[0] == "array":
            return ("record", outer[1])
        if isinstance(outer, tuple) and outer[0] == "record":
            fields = self.record(outer[1])
            if not fields or index is None or index >= len(fields):
                return None
            t, n, array = fields[index]
            # A bare "id" of a record of languages, fonts, pictures or texts is theirs, not a control's.
            if n in ("id", "ids") and re.search(r'(?i)lang|locale|font|colou?r|picture|image|message|text', outer[1]):
                return None
            if (array or ID_LIST_TYPE.fullmatch(t)) and control_name(n, True):
                return "ids"
            if array:
                return None
            if self.record(t.replace("const ", "").strip()):
                return ("record", t.replace("const ", "").strip())
            if INTEGRAL.fullmatch(t) and control_name(n, True):
                return "id"
            # A record named for the controls it holds: every number of it but its template's and topics'.
            if INTEGRAL.fullmatch(t) and re.search(r'(?:^|[a-z_])(?:Ids|Controls)$', outer[1]) and \
                    not OTHER_THAN_CONTROL.search(n) and n not in ("dialog", "templateId", "kind", "count"):
                return "id"
            if INTEGRAL.fullmatch(t) and n == "icon":
                return "icon"
            return None
        return None

    def var_is_id(self, var, pos, listed=False):
        """Whether a variable, constant or array of this name holds control ids: its name says so, or its uses do."""
        if control_name(var, False) or (listed and re.fullmatch(r'(?i)(?:k|g_)?(?:ids|controls|below|above|locked)\w*', var)):
            return True
        # A constant named for the kind of control it is: kDestGroup, kNameEdit.
        if not listed and re.fullmatch(r'k[A-Z]?\w*(?:Group|Edit|Spin|Combo|Button|Check|Radio)', var):
            return True
        key = (var, listed)
        if key in self.constants:
            return self.constants[key]
        if key in self.busy:
            return False
        self.busy.add(key)
        verdict = False
        for m in re.finditer(r'(?<![\w.>])' + re.escape(var) + r'(?![\w(])', self.text):
            if self.mask[m.start()] or m.start() == pos:
                continue
            if self.stands_for_id(m.start(), m.end(), listed=listed):
                verdict = True
                break
        self.busy.discard(key)
        self.constants[key] = verdict
        return verdict

    def stands_for_id(self, start, end, listed=False):
        """Whether the number (or the name of a constant) at text[start:end] stands where a control id goes."""
        text = self.text
        p = self.prev_token(start)
        n = self.next_token(end)
        # A case of a switch on a control.
        head = text[max(0, p - 4):p + 1]
        if head.endswith("case") or (text[p] == "." and text[p - 2:p + 1] == "..." and "case" in text[max(0, p - 40):p]):
            return not listed and self.switch_on_control(start)
        # A comparison with a control, or an assignment to one.
        self.compared = self.number_at(start, end)
        op2 = text[p - 1:p + 1]
        if op2 in ("==", "!=", "<=", ">=") or (text[p] in "<>" and text[p - 1] not in "<>-"):
            return not listed and self.operand_is_id(p - (1 if op2 in ("==", "!=", "<=", ">=") else 0))
        nop = text[n:n + 2]
        if nop in ("==", "!=", "<=", ">="):
            return not listed and self.operand_is_id(n + 2, forward=True)
        if text[p] == "=" and text[p - 1] not in "=!<>":
            at = p
            q = self.prev_token(p)
            if text[q] == "]" and q in self.match:
                at = self.match[q]
            lhs = self.word_before(at)
            lhs = re.split(r'->|\.', lhs)[-1] if lhs else lhs
            if lhs and (control_name(lhs, False) or self.declared_constant(lhs, p)):
                if control_name(lhs, False):
                    return not listed
                return self.var_is_id(lhs, p, listed)
            return False
        if text[p] in "?:" and text[p - 1:p + 1] != "::":
            # One branch of a choice: what the whole choice stands for.
            q = p
            while q > 0 and text[q] not in "=(,{;" or self.mask[q]:
                q -= 1
            if text[q] == "=" and text[q - 1] not in "=!<>":
                lhs = self.word_before(q)
                lhs = re.split(r'->|\.', lhs)[-1] if lhs else lhs
                if lhs and control_name(lhs, False):
                    return True
                if lhs and self.declared_constant(lhs, q):
                    return self.var_is_id(lhs, q, listed)
        o = self.enclosing(start)
        if o < 0:
            return False
        fm = re.search(r'\bfor\s*\(\s*(?:const\s+)?(?:auto|int|WORD|UINT|LONG|DWORD)\s*&?\s*(\w+)\s*:\s*$', text[max(0, start - 120):start])
        if fm:
            return listed and self.var_is_id(fm.group(1), start)
        if text[o] == "(":
            kind, span = self.arg_kind(o, start)
            if kind == "id" and not listed:
                return self.alone(start, end, span[0], span[1], series=True)
            if kind == "list" and listed:
                return self.alone(start, end, span[0], span[1])
            # A value the calling function compares with a control: case ranges and the like are above.
            return False
        if text[o] == "{":
            kind = self.brace_kind(o)
            elements = split_top(text, self.mask, self.match, o + 1, self.match[o])
            index = next((i for i, (a, b) in enumerate(elements) if a <= start < b), None)
            if index is None:
                return False
            a, b = elements[index]
            if not self.alone(start, end, a, b):
                return False
            if kind in ("ids", "list"):
                return not listed
            inner = self.element_kind(kind, index) if kind else None
            if inner == "id":
                return not listed
            if inner == "icon":
                return not listed and self.number_at(start, end) in self.icons
            if inner == "ids" and listed:
                return True
        return False

    def stands_for_other(self, start, end):
        """The name of the field or parameter at text[start:end] when it holds a help topic, a message or a
        picture (something a control's name must not stand for), else None."""
        text = self.text
        o = self.enclosing(start)
        if o < 0:
            return None
        if text[o] == "{":
            kind = self.brace_kind(o)
            elements = split_top(text, self.mask, self.match, o + 1, self.match[o])
            index = next((i for i, (a, b) in enumerate(elements) if a <= start < b), None)
            if not (isinstance(kind, tuple) and kind[0] == "record") or index is None:
                return None
            if not self.alone(start, end, *elements[index]):
                return None
            fields = self.record(kind[1])
            if fields and index < len(fields) and OTHER_THAN_CONTROL.search(fields[index][1]) \
                    and not control_name(fields[index][1], True):
                return fields[index][1]
            return None
        if text[o] == "(":
            name, args = self.call_role(o)
            if not name:
                return None
            for i, (a, b) in enumerate(args):
                if a <= start < b and self.alone(start, end, a, b):
                    entries = [ps for ps, _ in self.sigs.get(name.split("::")[-1], []) if len(ps) >= len(args)]
                    names = {ps[i][1] for ps in entries if i < len(ps)}
                    if names and all(OTHER_THAN_CONTROL.search(n) and not control_name(n, True) for n in names):
                        return names.pop()
        return None

    def declared_constant(self, name, pos):
        o = self.enclosing(pos)
        if o >= 0 and self.text[o] == "{" and re.search(r'\benum\b[^;{}()]*$', self.text[:o]):
            return True
        before = self.text[max(0, pos - 2000):pos]
        if re.search(r'\b(?:const|constexpr)\s+(?:static\s+)?(?:int|WORD|UINT|LONG|DWORD)\b[^;{}()]*\b' +
                     re.escape(name) + r'\s*$', before):
            return True
        # A local variable that is given a control later: LONG asked = 0; ... asked = 1086;
        return bool(re.search(r'(?:^|[;{}]\s*)(?:int|WORD|UINT|LONG|DWORD)\s+' + re.escape(name) + r'\s*=\s*0\s*;',
                              self.text[max(0, pos - 3000):pos], re.M))

    def operand_is_id(self, at, forward=False):
        """Whether the operand that ends at at (or starts after at) names a control."""
        text = self.text
        if forward:
            m = re.match(r'\s*([\w.\->\[\]]+(?:\([\w]*\))?)', text[at:])
            word = m.group(1) if m else ""
        else:
            i = at - 1
            while i >= 0 and text[i].isspace():
                i -= 1
            j = i
            depth = 0
            while j >= 0 and (text[j].isalnum() or text[j] in "_.>-[]()" and (text[j] != "(" or depth > 0)):
                if text[j] == ")":
                    depth += 1
                elif text[j] == "(":
                    depth -= 1
                if text[j] == "-" and text[j + 1:j + 2] != ">":
                    break
                if text[j] == ">" and text[j - 1:j] != "-":
                    break
                j -= 1
            word = text[j + 1:i + 1]
        if re.fullmatch(r'(?:LOWORD|GET_WM_COMMAND_ID)\(\s*(?:wp|wParam|w|wparam)\s*\)', word):
            return True
        last = re.split(r'->|\.', word)[-1]
        last = re.sub(r'\[.*$', '', last)
        return control_name(last, False) or last in ("edit", "spin", "idFrom") or \
            last == "icon" and self.compared in self.icons

    def switch_on_control(self, pos):
        """Whether the case at pos belongs to a switch on a control id."""
        o = self.enclosing(pos)
        while o >= 0:
            if self.text[o] == "{":
                m = re.search(r'\bswitch\s*\(([^{};]*)\)\s*$', self.text[:o])
                if m:
                    e = m.group(1).strip()
                    if re.fullmatch(r'(?:LOWORD|GET_WM_COMMAND_ID)\(\s*\w+\s*\)', e):
                        return True
                    if re.fullmatch(r'(?:static_cast<\w+>\()?[\w.\->]+\)?', e):
                        last = re.split(r'->|\.', e.rstrip(")"))[-1]
                        return control_name(last, False) or last in ("wp", "wParam") and self.command_numbers(o)
                    return False
            o = self.parent.get(o, -1)
        return False

    def command_numbers(self, o):
        """A switch on the whole command word: its cases are controls when they use MAKEWPARAM or names."""
        body = self.text[o:self.match.get(o, o)]
        return "MAKEWPARAM" in body or "IDC_" in body or "IDOK" in body


def control_numbers(path, text, ids, sigs, structs, icons=()):
    """(start, end, number) of every bare number in path that is a template's control id and stands for one."""
    proc = Procedure(path, text, sigs, structs, icons)
    out = []
    for m in re.finditer(r'(?<![\w.])(\d+)(?![\w.])', text):
        if proc.mask[m.start()]:
            continue
        number = int(m.group(1))
        if number < LOWEST or number not in ids:
            continue
        if proc.stands_for_id(m.start(), m.end()):
            out.append((m.start(), m.end(), number))
    return out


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
    # The head's last include: an include below the first line of code (a table filled from a file)
    # is not the head's.
    last = None
    for i, line in enumerate(lines):
        stripped = line.strip()
        if line.startswith('#include "'):
            last = i
        elif stripped and not stripped.startswith(("#", "//", "/*", "*")):
            break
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
        put(path, out)
        return True
    return False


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


def family_order(path, text, index, found):
    """The families a procedure serves, most used first.

    A family counts for the names of it the file uses and for the numbers only its templates have; a tie
    goes to the family its library uses most. The page frame's shared controls are named by the page
    frame's header in the pages that sit in it."""
    named = index.named
    owner = {}
    for fam, names in named.items():
        for name in names.values():
            owner[name] = fam
    score = {}
    for name in re.findall(r'\bIDC_\w+', text):
        if name in owner:
            score[owner[name]] = score.get(owner[name], 0) + 1
    for _, _, number in found:
        fams = [f for f, names in named.items() if number in names]
        if len(fams) == 1:
            score[fams[0]] = score.get(fams[0], 0) + 1
    weight = index.library_weight(path)
    order = sorted(named, key=lambda f: (-score.get(f, 0), -weight.get(f, 0), f))
    # The page frame's controls (Default, the preset row, the preview) are its own, unless the file's
    # own template has a control of that number: a popup's Default is the popup's.
    if "page_frame" in order:
        order.remove("page_frame")
        pages = os.sep + "pages" + os.sep in os.path.abspath(path)
        order.insert(0 if pages else 1, "page_frame")
    return order


class Index:
    """What every procedure is read against: the functions' parameters, the records' fields, the ids."""

    def __init__(self, named, families=None):
        self.named = named
        self.sigs = read_signatures()
        self.structs = read_structs()
        self.ids = set()
        for names in named.values():
            self.ids |= set(names)
        # A stop icon is a picture, an icon or a button of a template, never a text, a box or a list.
        self.icons = set(self.ids) if families is None else {
            number for controls in families.values() for number, (keyword, text, cls, near) in controls.items()
            if keyword in ("ICON", "PUSHBUTTON", "DEFPUSHBUTTON") or
            keyword == "CONTROL" and cls in ("Static", "Button", "Icon")}
        self.weights = {}

    def library_weight(self, path):
        """How often each family's names are used in the library (driver/<library>) of path."""
        parts = os.path.abspath(path).split(os.sep)
        at = len(parts) - 1 - parts[::-1].index("driver") if "driver" in parts else len(parts) - 2
        key = os.sep.join(parts[:at + 2])
        if key not in self.weights:
            owner = {name: fam for fam, names in self.named.items() for name in names.values()}
            weight = {}
            for base, dirs, files in os.walk(key):
                for name in files:
                    if name.endswith((".cpp", ".h")):
                        with open(os.path.join(base, name), encoding="utf-8", errors="replace") as f:
                            for used in re.findall(r'\bIDC_\w+', f.read()):
                                if used in owner:
                                    weight[owner[used]] = weight.get(owner[used], 0) + 1
            self.weights[key] = weight
        return self.weights[key]


def bare_numbers(path, text, index):
    """[(start, end, number, family)] of the bare control numbers of a procedure, with the family whose
    name each gets."""
    found = control_numbers(path, text, index.ids, index.sigs, index.structs, index.icons)
    order = family_order(path, text, index, found)
    out = []
    for start, end, number in found:
        fam = next(f for f in order if number in index.named[f])
        out.append((start, end, number, fam))
    return out


def misplaced_names(path, text, index):
    """[(start, end, number, what)] of the control names that stand where a help topic, a message or a
    picture goes (a number that only shares its value with a control): they go back to their numbers."""
    value = {name: number for names in index.named.values() for number, name in names.items()}
    proc = Procedure(path, text, index.sigs, index.structs, index.icons)
    out = []
    for m in re.finditer(r'\bIDC_\w+', text):
        if proc.mask[m.start()] or m.group(0) not in value:
            continue
        what = proc.stands_for_other(m.start(), m.end())
        if what:
            out.append((m.start(), m.end(), value[m.group(0)], what))
    return out


def rewrite_procedure(path, index):
    """The procedure's text with every bare control number named, the families' headers included."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    back = misplaced_names(path, text, index)
    if back:
        out, last = [], 0
        for start, end, number, what in back:
            out += [text[last:start], str(number)]
            last = end
        out.append(text[last:])
        named_text = "".join(out)
    else:
        named_text = text
    found = bare_numbers(path, named_text, index)
    if not found:
        return text, named_text
    out, last, used = [], 0, set()
    for start, end, number, fam in found:
        out.append(named_text[last:start])
        out.append(index.named[fam][number])
        last = end
        used.add(fam)
    out.append(named_text[last:])
    return text, add_includes("".join(out), used, False)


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
                    put(path, new)
                    changed.append(path)
    return changed


def numbered(name, number):
    """Whether a control name says only its kind (or a text several controls share) and its number."""
    return name.endswith("_%d" % number)


def frame_families(families):
    """The families one of whose templates carries the page frame's controls (includes page_frame.rch)."""
    out = set()
    for path in template_files():
        if '#include "page_frame.rch"' in read_text(path):
            out.add(family_of(path))
    return out


def primary_family(text, index):
    """The family a procedure serves: the one most of its distinct control names come from (the page
    frame's apart, which a page shares)."""
    owner = {name: fam for fam, names in index.named.items() for name in names.values()}
    count = {}
    for name in set(re.findall(r'\bIDC_\w+', text)):
        fam = owner.get(name)
        if fam and fam != "page_frame":
            count[fam] = count.get(fam, 0) + 1
    if not count:
        return None
    return sorted(count, key=lambda f: (-count[f], f))[0]


def misnamed_controls(path, text, index, framed):
    """[(start, end, message)] of the control names a procedure must not use: a name that is only a kind
    and a number, and another family's name for a number its own template has a name for."""
    value = {name: (fam, number) for fam, names in index.named.items() for number, name in names.items()}
    mask = strip_comments_mask(text)
    own = primary_family(text, index)
    homes = [own] + (["page_frame"] if own in framed else []) if own else []
    out = []
    for m in re.finditer(r'\bIDC_\w+', text):
        if mask[m.start()] or m.group(0) not in value:
            continue
        fam, number = value[m.group(0)]
        if numbered(m.group(0), number):
            out.append((m.start(), m.end(), "%s is only a kind and a number: name it for what it is or shows "
                        "in driver/rdlg/ids/%s_ids.h" % (m.group(0), fam)))
            continue
        if fam in homes:
            continue
        mine = next((index.named[h][number] for h in homes if number in index.named[h]), None)
        if mine:
            out.append((m.start(), m.end(), "%s is the %s family's name for %d: this procedure's own template "
                        "calls it %s" % (m.group(0), fam, number, mine)))
    return out


def report_bare(index):
    """Every bare control number left in a procedure, file:line; their count."""
    count = 0
    for path in procedure_files():
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for start, end, number, fam in bare_numbers(path, text, index):
            line = text.count("\n", 0, start) + 1
            print("%s:%d: bare control number %d (%s)" % (os.path.relpath(path, ROOT), line, number,
                                                         index.named[fam][number]))
            count += 1
        for start, end, number, what in misplaced_names(path, text, index):
            line = text.count("\n", 0, start) + 1
            print("%s:%d: %s stands for the %s %d, not a control" % (os.path.relpath(path, ROOT), line,
                                                                   text[start:end], what, number))
            count += 1
    return count


# ---- Template and message ids in the calls that take them ------------------------------------------------
#
# A popup's template is named (IDD_..., beside its family's control ids) and a message box's caption and
# texts are named (MSG_..., driver/dproc/texts/message_ids.h, one name an entry of the message table).

MESSAGES = os.path.join(ROOT, "data", "model", "ui_messages.zpds")
MESSAGE_IDS = os.path.join(ROOT, "driver", "dproc", "texts", "message_ids.h")
MESSAGE_CALLS = {"MsgBoxById": (1, 2, 3), "MsgBoxByIdEx": (1, 2, 3)}
TEMPLATE_CALLS = {"MyDialogBox": 2}
RESOURCE_CALLS = ("CreateDialogParamW", "DialogBoxParamW", "CreateDialogW")


def template_calls(sigs):
    """name -> index of the template argument, for MyDialogBox and every function that takes a dialog
    procedure right after a template id."""
    out = dict(TEMPLATE_CALLS)
    for name, found in sigs.items():
        for params, path in found:
            types = [t for t, _ in params]
            if "DLGPROC" in types:
                k = types.index("DLGPROC")
                if k > 0 and INTEGRAL.fullmatch(types[k - 1]) and not NOT_ID.search(params[k - 1][1] or "x"):
                    out.setdefault(name, k - 1)
    return out


def call_arguments(text, mask, match, name):
    """(argument spans) of every call of name in text."""
    for m in re.finditer(r'(?<![\w.>:])' + name + r'\s*\(', text):
        if mask[m.start()]:
            continue
        o = m.end() - 1
        if o not in match:
            continue
        yield split_top(text, mask, match, o + 1, match[o])


def bare_call_ids(text, calls):
    """[(start, end, number, what)] of the bare numbers a call takes as a template or a message."""
    mask = strip_comments_mask(text)
    match, _, _ = bracket_map(text, mask)
    out = []

    def literal(a, b, what):
        part = text[a:b]
        m = re.fullmatch(r'\s*(\d+)\s*', part)
        if m and int(m.group(1)):
            out.append((a + m.start(1), a + m.end(1), int(m.group(1)), what))

    for name, places in MESSAGE_CALLS.items():
        for args in call_arguments(text, mask, match, name):
            for k in places:
                if k < len(args):
                    literal(args[k][0], args[k][1], "message")
    for name, k in calls.items():
        for args in call_arguments(text, mask, match, name):
            # The argument after the template is a procedure, not a number (a namesake's call).
            if k < len(args) and len(args) > k + 1 and re.search(r'[A-Za-z_]', text[args[k + 1][0]:args[k + 1][1]]):
                literal(args[k][0], args[k][1], "template")
    for name in RESOURCE_CALLS:
        for args in call_arguments(text, mask, match, name):
            if len(args) > 1:
                m = re.fullmatch(r'\s*MAKEINTRESOURCEW?\(\s*(\d+)\s*\)\s*', text[args[1][0]:args[1][1]])
                if m:
                    a = args[1][0]
                    out.append((a + m.start(1), a + m.end(1), int(m.group(1)), "template"))
    for m in re.finditer(r'lpTemplateName\s*=\s*MAKEINTRESOURCEW?\(\s*(\d+)\s*\)', text):
        if not mask[m.start()]:
            out.append((m.start(1), m.end(1), int(m.group(1)), "template"))
    return sorted(out)


def message_names():
    """MSG_ name -> entry number of the message header, and the entry numbers the message table has."""
    names = read_defines(MESSAGE_IDS)
    entries = set()
    if os.path.exists(MESSAGES):
        for m in re.finditer(r'\bname=Msg(\d+)\b', read_text(MESSAGES)):
            entries.add(int(m.group(1)))
    return names, entries


def report_bare_calls(index):
    """Every bare template or message number passed to a call that takes one, and every message name
    without its entry; their count."""
    templates = {}
    for name, (fam, number) in known_names().items():
        if name.startswith("IDD_"):
            templates.setdefault(number, name)
    messages, entries = message_names()
    by_number = {v: k for k, v in messages.items()}
    count = 0
    for name, number in sorted(messages.items()):
        if number not in entries:
            print("%s: %s names entry %d, which the message table lacks" % (os.path.relpath(MESSAGE_IDS, ROOT),
                                                                          name, number))
            count += 1
    calls = template_calls(index.sigs)
    for path in procedure_files():
        text = read_text(path)
        for start, end, number, what in bare_call_ids(text, calls):
            line = text.count("\n", 0, start) + 1
            known = (templates if what == "template" else by_number).get(number)
            hint = ("use " + known) if known else ("name it in %s" % ("its family's header" if what == "template"
                                                                      else os.path.relpath(MESSAGE_IDS, ROOT)))
            print("%s:%d: bare %s number %d: %s" % (os.path.relpath(path, ROOT), line, what, number, hint))
            count += 1
    return count


def report_misnamed(index, families):
    """Every control name a procedure must not use, file:line; their count."""
    framed = frame_families(families)
    count = 0
    for path in procedure_files():
        text = read_text(path)
        for start, end, message in misnamed_controls(path, text, index, framed):
            print("%s:%d: %s" % (os.path.relpath(path, ROOT), text.count("\n", 0, start) + 1, message))
            count += 1
    return count


def main(argv):
    what = argv[1] if len(argv) > 1 else "headers"
    if what not in ("headers", "rewrite", "check", "bare"):
        print(__doc__)
        return 2
    tables = read_tables()
    names = known_names()
    families, dialogs, legacy = collect(names)
    named, templates = assign(families, dialogs, legacy, names, tables)
    if what == "bare":
        index = Index(named, families)
        return 1 if report_bare(index) + report_misnamed(index, families) + report_bare_calls(index) else 0
    if what == "check":
        index = Index(named, families)
        left = report_bare(index)
        if left:
            print("%d control numbers left bare or names misplaced in procedures: run tools/ids/name_ids.py rewrite"
                  % left)
            return 1
        misnamed = report_misnamed(index, families) + report_bare_calls(index)
        if misnamed:
            print("%d control names in procedures say only a kind and a number or are another family's, or "
                  "template or message numbers are passed bare" % misnamed)
            return 1
        # The rewrite planned, nothing written: the files it would change are the check's answer.
        global DRY_RUN
        DRY_RUN = True
        stale = rewrite(named, families, templates)
        for path in stale:
            print("would change " + os.path.relpath(path, ROOT))
        return 1 if stale else 0
    if what == "rewrite":
        changed = rewrite(named, families, templates)
    else:
        changed = write_headers(named, templates)
    for path in changed:
        print(os.path.relpath(path, ROOT))
    return 0


def rewrite(named, families, templates):
    """The headers, then the templates and procedures with their ids named; the paths changed."""
    changed = write_headers(named, templates)
    legacy_to_family = {name: fam for fam, rows in templates.items() for name, _ in rows}
    for fam, ids in named.items():
        for number, name in ids.items():
            legacy_to_family.setdefault(name, fam)
    for path in template_files():
        if rewrite_template(path, named, legacy_to_family):
            changed.append(path)
    index = Index(named, families)
    for path in procedure_files():
        old, new = rewrite_procedure(path, index)
        if new != old:
            put(path, new)
            changed.append(path)
    changed += legacy_includes(templates)
    if os.path.exists(LEGACY) and not any('"rdlg_ids.h"' in open(p, encoding="utf-8").read()
                                          for p in template_files()):
        if not DRY_RUN:
            os.remove(LEGACY)
        changed.append(LEGACY)
    return changed


if __name__ == "__main__":
    sys.exit(main(sys.argv))
