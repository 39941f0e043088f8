#!/usr/bin/env python3
"""The id script names a number only where it stands for a control, and nothing else that shares its value."""

import os
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "ids"))
import name_ids as N  # noqa: E402

# 1026 and 1047 are controls of two families; 3010 is only a help topic's value that a control shares.
NAMED = {
    "finish": {1026: "IDC_FINISH_STAPLE", 1047: "IDC_FINISH_STAPLE_LIST", 3010: "IDC_FINISH_TRAY"},
    "layout": {1026: "IDC_LAYOUT_NUP"},
}

PROCEDURE = """\
#include "framework/framework.h"

struct Pic {
    LONG value;
    WORD image, mask;
};
constexpr Pic kPics[] = {{1, 1026, 1047}};
constexpr int kBox = 1047, kWidth = 1026;
const HelpPair kHelp[] = {{1026, 1047}, {IDC_FINISH_STAPLE_LIST, IDC_FINISH_TRAY}, {0, 0}};

bool IsOneOf(int id, std::initializer_list<int> ids);

LONG Width() { return kWidth * 2; }

INT_PTR Proc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case 1026: return 0;
    }
    switch (LOWORD(wp)) {
    case 1026: ShowWindow(GetDlgItem(dlg, 1047), SW_SHOW); return 1;
    case 1047: ShowDriverHelp(dlg, HELP_CONTEXT, 1026); return 1;
    }
    if (IsOneOf(LOWORD(wp), {1026, 1047})) EnableWindow(GetDlgItem(dlg, kBox), TRUE);
    return wp == MAKEWPARAM(1026, BN_CLICKED) ? 1 : 1047 + 1;
}
"""

# (what the case is, the text before, the text after the rewrite)
EXPECTED = [
    ("a picture's numbers in a record of pictures", "{{1, 1026, 1047}}", "{{1, 1026, 1047}}"),
    ("a constant used as a control", "kBox = 1047", "kBox = IDC_FINISH_STAPLE_LIST"),
    ("a constant used as a size", "kWidth = 1026", "kWidth = 1026"),
    ("a help table: the control named, the topic not", "{{1026, 1047}",
     "{{IDC_FINISH_STAPLE, 1047}"),
    ("a control's name where a topic goes goes back", "{IDC_FINISH_STAPLE_LIST, IDC_FINISH_TRAY}",
     "{IDC_FINISH_STAPLE_LIST, 3010}"),
    ("a case of a switch on a message", "case 1026: return 0;", "case 1026: return 0;"),
    ("a case of a switch on a command", "case 1026: ShowWindow(GetDlgItem(dlg, 1047)",
     "case IDC_FINISH_STAPLE: ShowWindow(GetDlgItem(dlg, IDC_FINISH_STAPLE_LIST)"),
    ("a help call's topic", "ShowDriverHelp(dlg, HELP_CONTEXT, 1026)", "ShowDriverHelp(dlg, HELP_CONTEXT, 1026)"),
    ("a list of controls", "{1026, 1047})", "{IDC_FINISH_STAPLE, IDC_FINISH_STAPLE_LIST})"),
    ("a command word", "MAKEWPARAM(1026, BN_CLICKED)", "MAKEWPARAM(IDC_FINISH_STAPLE, BN_CLICKED)"),
    ("arithmetic", "1047 + 1;", "1047 + 1;"),
]


class NameIdsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="zeltor-test-ids-")
        self.path = os.path.join(self.dir.name, "driver", "dproc", "dialogs", "finish_popup.cpp")
        os.makedirs(os.path.dirname(self.path))
        with open(self.path, "w", encoding="utf-8") as f:
            f.write(PROCEDURE)
        self.saved = N.SOURCE_DIRS
        # The fixture, and the platform layer and the framework whose parameters say where a control goes.
        N.SOURCE_DIRS = [self.dir.name, os.path.join(ROOT, "platform", "include"),
                         os.path.join(ROOT, "driver", "dproc", "framework")]
        self.index = N.Index(NAMED)

    def tearDown(self):
        N.SOURCE_DIRS = self.saved
        self.dir.cleanup()

    def rewrite(self):
        old, new = N.rewrite_procedure(self.path, self.index)
        with open(self.path, "w", encoding="utf-8") as f:
            f.write(new)
        return old, new

    def test_only_the_controls_are_named(self):
        old, new = self.rewrite()
        for what, before, after in EXPECTED:
            with self.subTest(what):
                self.assertIn(before, old)
                self.assertIn(after, new)
        self.assertIn('#include "ids/finish_ids.h"', new)
        self.assertNotIn("IDC_LAYOUT_NUP", new, "the file names the finish family's controls")

    def test_a_second_rewrite_changes_nothing_and_nothing_is_left(self):
        self.rewrite()
        old, new = self.rewrite()
        self.assertEqual(old, new)
        with open(self.path, encoding="utf-8") as f:
            text = f.read()
        self.assertEqual(N.bare_numbers(self.path, text, self.index), [])
        self.assertEqual(N.misplaced_names(self.path, text, self.index), [])


class MisnamedControlsTest(unittest.TestCase):
    """A procedure uses neither a name that is only a kind and a number nor another family's name for a
    control its own template names; the page frame's names are a framed page's own."""

    NAMED = {
        "finish": {1026: "IDC_FINISH_STAPLE", 1040: "IDC_FINISH_BUTTON_1040"},
        "page_frame": {1015: "IDC_PAGE_FRAME_HINT_LAMP", 1032: "IDC_PAGE_FRAME_DEFAULT"},
        "perpage_popups": {1032: "IDC_PERPAGE_POPUPS_DEFAULT", 1500: "IDC_PERPAGE_POPUPS_TAB_TEXT"},
        "stamp": {1015: "IDC_STAMP_HINT_LAMP", 2000: "IDC_STAMP_WATERMARK"},
    }

    # (what the case is, the procedure's text, the names it is refused for)
    CASES = [
        ("a framed page uses the frame's names", "f(IDC_FINISH_STAPLE, IDC_PAGE_FRAME_DEFAULT);", []),
        ("a kind-and-number name", "f(IDC_FINISH_STAPLE, IDC_FINISH_BUTTON_1040);", ["IDC_FINISH_BUTTON_1040"]),
        ("a popup family's name for the frame's Default", "f(IDC_FINISH_STAPLE, IDC_PERPAGE_POPUPS_DEFAULT);",
         ["IDC_PERPAGE_POPUPS_DEFAULT"]),
        ("another family's control its own template lacks", "f(IDC_FINISH_STAPLE, IDC_PERPAGE_POPUPS_TAB_TEXT);",
         []),
        ("an unframed template's own name, not the frame's", "f(IDC_STAMP_WATERMARK, IDC_PAGE_FRAME_HINT_LAMP);",
         ["IDC_PAGE_FRAME_HINT_LAMP"]),
        ("a name in a comment", "f(IDC_FINISH_STAPLE); // not IDC_FINISH_BUTTON_1040", []),
    ]

    def test_refused_names(self):
        index = N.Index.__new__(N.Index)
        index.named = self.NAMED
        for what, text, refused in self.CASES:
            with self.subTest(what):
                found = N.misnamed_controls("x.cpp", text, index, {"finish"})
                self.assertEqual([text[a:b] for a, b, _ in found], refused)


class BareCallIdsTest(unittest.TestCase):
    """A popup's template and a message box's caption and texts are passed by name, never as numbers."""

    CALLS = {"MyDialogBox": 2, "Popup": 2}

    # (what the case is, the procedure's text, the numbers refused, as what)
    CASES = [
        ("a template to MyDialogBox", "MyDialogBox(m, dlg, 229, DetailDlgProc, 0);", [(229, "template")]),
        ("a template to a popup helper", "Popup(page, param, 3002, SelectDlgProc);", [(3002, "template")]),
        ("a namesake that takes no procedure", "Popup(page, param, 3002, 7);", []),
        ("a named template", "MyDialogBox(m, dlg, IDD_WATERMARK, WatermarkDlgProc, 0);", []),
        ("a template resource", "CreateDialogParamW(m, MAKEINTRESOURCEW(230), dlg, PaneProc, 0);",
         [(230, "template")]),
        ("a file dialog's template", "ofn.lpTemplateName = MAKEINTRESOURCEW(169);", [(169, "template")]),
        ("a caption and texts", "MsgBoxById(dlg, 1, 2, 94, MB_OK, lo, hi);",
         [(1, "message"), (2, "message"), (94, "message")]),
        ("no second text", "MsgBoxByIdEx(dlg, MSG_WARNING, MSG_NAME_IN_USE, 0, MB_OK, name, nullptr);", []),
        ("a text from a variable", "MsgBoxById(dlg, MSG_WARNING, failure, 0, MB_OK, 0, 0);", []),
        ("a call in a comment", "// MsgBoxById(dlg, 1, 2, 94, MB_OK, lo, hi);", []),
    ]

    def test_refused_numbers(self):
        for what, text, refused in self.CASES:
            with self.subTest(what):
                found = N.bare_call_ids(text, self.CALLS)
                self.assertEqual([(number, kind) for _, _, number, kind in found], refused)

    def test_every_message_name_has_its_entry(self):
        names, entries = N.message_names()
        self.assertTrue(names)
        self.assertEqual([name for name, number in names.items() if number not in entries], [])


if __name__ == "__main__":
    unittest.main()
