// The Font Setting dialog: the download mode of TrueType fonts, whether they are replaced by printer
// fonts, and the table of at most 27 TrueType faces with the printer fonts that replace them.
#include <cstring>
#include <memory>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "base/session_accessors.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/popup_kit.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "framework/font_names.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/strings.h"
#include "ids/overlay_forms_ids.h"

namespace {

// Edits the font settings of the document record behind a popup. Init saves a copy of the record,
// loads the printer fonts into g_printerFonts and fills the controls. From then on each row of the
// face list carries its chosen printer font as item data, a pointer into g_printerFonts, or null
// for none. The download mode and the substitute box go to the record as they change, while the
// pairs stay in the list until OK, when StoreTable rebuilds the record's table from it. Cancel
// copies the saved record back.
constexpr WORD kDialog = 121;
constexpr int kDownloadLabel = IDC_OVERLAY_FORMS_FONT_DOWNLOAD, kDownload = IDC_OVERLAY_FORMS_FONT_DOWNLOAD_LIST,
              kSubstitute = IDC_OVERLAY_FORMS_FONT_SUBSTITUTE, kTableGroup = IDC_OVERLAY_FORMS_FONT_SUB_TABLE,
              kFaceHeading = IDC_OVERLAY_FORMS_TRUE_TYPE_FONT_LIST, kFontHeading = IDC_OVERLAY_FORMS_PRINTER_FONT_LABEL,
              kFaces = IDC_OVERLAY_FORMS_PRINTER_FONT_LIST_LIST, kEditGroup = IDC_OVERLAY_FORMS_EDIT_FONT_SUB_TABLE,
              kFaceLabel = IDC_OVERLAY_FORMS_TRUE_TYPE_FONT, kFace = IDC_OVERLAY_FORMS_TRUE_TYPE_FONT_EDIT,
              kFontLabel = IDC_OVERLAY_FORMS_PRINTER_FONT, kFont = IDC_OVERLAY_FORMS_PRINTER_FONT_LIST,
              kSeparator = IDC_OVERLAY_FORMS_SEPARATOR, kDefault = IDC_OVERLAY_FORMS_DEFAULT, kHelp = 9;
// The pair arrays in the record have this many entries, so each loop over stored pairs is capped
// by it, whatever count the record holds.
constexpr DWORD kPairsMax = OEMDEV_SUBFONT_MAX;
static_assert(OEMDEV_SUBFONT_MAX == 27);

const HelpPair kHelpTable[] = {
    {kDownloadLabel, 6400}, {kDownload, 6400}, {kSubstitute, 6410}, {kTableGroup, 6420},     {kFaceHeading, 6430},
    {kFontHeading, 6440},   {kFaces, 6450},    {kEditGroup, 6460},  {kFaceLabel, 6460},      {kFace, 6460},
    {kFontLabel, 6460},     {kFont, 6460},     {kDefault, 9510},    {kSeparator, DWORD(-1)}, {0, 0}};
// The controls that EnableRule disables when the user may not change settings; the 0 ends the
// list. The face list kFaces is left out, so the stored pairs can still be browsed.
const int kPermissionSet[] = {kDownloadLabel,
                              kDownload,
                              kSubstitute,
                              kTableGroup,
                              kFaceHeading,
                              kFontHeading,
                              kEditGroup,
                              kFaceLabel,
                              kFace,
                              kFontLabel,
                              kFont,
                              kDefault,
                              0};

// The printer fonts of ZELTOR_F, refilled at each start of the dialog.
struct PrinterFont {
    // The list rows point at these entries and the font combo keeps their indexes, so the array
    // must stay in place while the dialog is open. An empty name marks the end of the used part.
    WCHAR szName[32];
    BYTE byNumber;
    BYTE bySpare;
};
static_assert(sizeof(PrinterFont) == 66);
constexpr DWORD kPrinterFontsMax = 50;
PrinterFont g_printerFonts[kPrinterFontsMax];

// These signatures must match the exports of ZELTOR_F, because GetProcAddress finds them by name
// alone and the casts check nothing.
typedef BOOL(WINAPI* PFN_InitXLFontData)(DWORD);
typedef WORD(WINAPI* PFN_GetXLFontCount)(void);
typedef BOOL(WINAPI* PFN_GetXLFontData)(WORD, WORD*, LPVOID, DWORD, WORD*);
typedef BOOL(WINAPI* PFN_TermXLFontData)(DWORD);

// Copies names and numbers out of the font library, so that it can be unloaded before the dialog
// uses them. If the library or one of its four exports cannot be found, the function leaves
// g_printerFonts as it was. The clearing waits until all four exports are known.
void LoadPrinterFonts() {
    WCHAR folder[MAX_PATH], path[MAX_PATH];
    if (!ProcModuleFolder(folder) || wnsprintfW(path, MAX_PATH, u"%sZELTOR_F.DLL", folder) <= 0) return;
    HMODULE lib = LoadLibraryW(path);
    if (!lib) return;
    auto init = reinterpret_cast<PFN_InitXLFontData>(GetProcAddress(lib, "InitXLFontData"));
    auto count = reinterpret_cast<PFN_GetXLFontCount>(GetProcAddress(lib, "GetXLFontCount"));
    auto data = reinterpret_cast<PFN_GetXLFontData>(GetProcAddress(lib, "GetXLFontData"));
    auto term = reinterpret_cast<PFN_TermXLFontData>(GetProcAddress(lib, "TermXLFontData"));
    if (init && count && data && term) {
        std::memset(g_printerFonts, 0, sizeof g_printerFonts);
        init(0);
        WORD n = count();
        if (n > kPrinterFontsMax) n = kPrinterFontsMax;
        for (WORD i = 0; i < n; ++i) {
            WORD number = 0, kind = 0;
            // The size passed below is 64, the bytes of 32 characters. The terminator forced at
            // index 31 keeps the copied szName a proper string even if the library fills the whole
            // buffer.
            WCHAR name[33] = {};
            if (!data(i, &number, name, 64, &kind)) continue;
            name[31] = 0;
            std::memcpy(g_printerFonts[i].szName, name, sizeof g_printerFonts[i].szName);
            g_printerFonts[i].byNumber = static_cast<BYTE>(number & 0xFF);
        }
        term(0);
    }
    // Reached with or without the exports, so the LoadLibraryW above is balanced on both paths.
    FreeLibrary(lib);
}

// Counts up to the first empty name, or to 50 when the table is full.
DWORD PrinterFontCount() {
    DWORD n = 0;
    while (n < kPrinterFontsMax && g_printerFonts[n].szName[0]) ++n;
    return n;
}

// 8-bit text of the ANSI code page in 32 zero-filled bytes.
void Narrow32(const WCHAR* text, CHAR (&out)[32]) {
    std::memset(out, 0, sizeof out);
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, out, 31, nullptr, nullptr) <= 0) std::memset(out, 0, sizeof out);
    out[31] = 0;
}

struct State {
    SheetPage* session = nullptr;
    // False for a session whose kind has a nonzero low byte. The face list and the font combo are
    // then hidden and left unfilled, so the functions that work on them return early.
    bool sheet = true;  // a property-sheet session of the user-interface core
    HWND dialog = nullptr;
};

OEMDEV* Settings(const State& s) { return GetDocSettings(s.session); }

const WCHAR* NotUseText() {
    const WCHAR* t = DispTableText(FindDispTable("Dlg_FontSetting"), "PrinterFontNotUse");
    return t && t[0] ? t : u"<Not use>";
}

// Returns the rows of the built-in list and counts them up to the first empty name or the
// capacity. A list whose record size is not that of OptionItem is refused, since indexing it as
// OptionItem would read across records. On refusal the count is 0 and the result null.
const OptionItem* DownloadRows(DWORD* count) {
    DWORD size = 0, capacity = 0;
    const BYTE* list = FindBuiltInList("FontDownload", 1, &size, &capacity);
    *count = 0;
    if (!list || size != sizeof(OptionItem)) return nullptr;
    const auto* rows = reinterpret_cast<const OptionItem*>(list);
    while (*count < capacity && rows[*count].szName[0]) ++*count;
    return rows;
}

void FillDownload(State& s) {
    HWND combo = GetDlgItem(s.dialog, kDownload);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    DWORD count = 0;
    const OptionItem* rows = DownloadRows(&count);
    for (DWORD i = 0; i < count; ++i) {
        // In a sheet session the first row is dropped when the list has at least three, and so is
        // NativeTTDownload. With four rows and NativeTTDownload at index 2, the combo gets rows 1
        // and 3. Combo positions therefore differ from row indexes, which is why each item keeps a
        // pointer to its row.
        if (s.sheet && ((i == 0 && count >= 3) || std::strcmp(rows[i].szName, "NativeTTDownload") == 0)) continue;
        WCHAR text[48] = {};
        std::memcpy(text, rows[i].szText, sizeof text);
        text[47] = 0;
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&rows[i]));
    }
}

void SelectDownload(State& s) {
    const OEMDEV* o = Settings(s);
    HWND combo = GetDlgItem(s.dialog, kDownload);
    // The selection is cleared first, so a stored value that belongs to a row left out by
    // FillDownload shows as no choice instead of a wrong one.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    if (!o) return;
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        const auto* row =
            reinterpret_cast<const OptionItem*>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (row && row != reinterpret_cast<const OptionItem*>(CB_ERR) && row->nValue == o->nFontDownLoad) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

// The face list: every installed TrueType face, each with the printer font of its stored pair.
void FillFaces(State& s) {
    if (!s.sheet) return;
    const OEMDEV* o = Settings(s);
    HWND list = GetDlgItem(s.dialog, kFaces);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    FontNameList faces;
    if (HDC dc = GetDC(s.dialog)) {
        LOGFONTW want{};
        // DEFAULT_CHARSET together with the empty face name makes the enumeration cover the faces
        // of every character set.
        want.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(dc, &want, EnumTrueTypeFaceProc, reinterpret_cast<LPARAM>(&faces), 0);
        ReleaseDC(s.dialog, dc);
    }
    const DWORD fonts = PrinterFontCount();
    const DWORD pairs = o ? (o->SubFontEntryNum < kPairsMax ? o->SubFontEntryNum : kPairsMax) : 0;
    for (const FontNameNode* n = faces.First(); n; n = n->pNext) {
        CHAR face[32];
        Narrow32(n->font.lfFaceName, face);
        // Stays null when the face has no pair, or when its pair names a printer font that is not
        // in g_printerFonts; the row then counts as not replaced.
        const PrinterFont* chosen = nullptr;
        for (DWORD p = 0; p < pairs && !chosen; ++p) {
            // Both sides are 32 bytes with zero padding, so this compares the names exactly,
            // including case.
            if (std::memcmp(o->SubTTFontName[p], face, sizeof face) != 0) continue;
            for (DWORD f = 0; f < fonts && !chosen; ++f) {
                CHAR name[32];
                Narrow32(g_printerFonts[f].szName, name);
                if (std::memcmp(name, o->SubPrnFontName[p], sizeof name) == 0) chosen = &g_printerFonts[f];
            }
            break;  // the first pair of the face decides
        }
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n->font.lfFaceName));
        if (at >= 0) SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(chosen));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// LB_ERR is -1 and would otherwise pass as a non-null pointer to a font, so it is turned into null
// here.
const PrinterFont* ItemFont(HWND list, LRESULT i) {
    const LRESULT data = SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<const PrinterFont*>(data);
}

// Keeps the table within 27 pairs by limiting who may use the font combo. With 27 faces already
// paired, a selected face that has a font can still be changed or released, but a face without one
// finds the combo disabled. Has to run after each change of the selection or of a row's font.
void EnableRule(State& s) {
    if (!s.sheet) return;
    HWND list = GetDlgItem(s.dialog, kFaces);
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0), selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
    LRESULT used = 0;
    for (LRESULT i = 0; i < n; ++i) used += ItemFont(list, i) ? 1 : 0;
    const bool may = used < static_cast<LRESULT>(kPairsMax) || (selected >= 0 && ItemFont(list, selected));
    HWND font = GetDlgItem(s.dialog, kFont);
    // The style bit is tested instead of IsWindowVisible, which also depends on the parent and
    // would say no while the dialog is still opening.
    const bool shown = (GetWindowLongW(font, GWL_STYLE) & WS_VISIBLE) != 0;
    EnableWindow(font, may && shown && HasChangePermission(s.session));
    if (!HasChangePermission(s.session))
        for (const int* id = kPermissionSet; *id; ++id) EnableWindow(GetDlgItem(s.dialog, *id), FALSE);
}

// Copies the selected row into the edit group: the face into the edit, its printer font into the
// combo. Without a selection the face text is empty.
void ShowPair(State& s) {
    if (!s.sheet) return;
    HWND list = GetDlgItem(s.dialog, kFaces);
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    WCHAR face[LF_FACESIZE + 1] = {};
    // The length check protects the 33-character buffer, as LB_GETTEXT takes no size.
    if (at >= 0 && SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0) <= LF_FACESIZE)
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(face));
    SetDlgItemTextW(s.dialog, kFace, face);
    const PrinterFont* font = at >= 0 ? ItemFont(list, at) : nullptr;
    HWND combo = GetDlgItem(s.dialog, kFont);
    // Entry 0 is the "not use" text, so it is the choice both for a row without a font and for a
    // name the combo does not hold.
    LRESULT pick = 0;
    if (font) {
        WCHAR name[33] = {};
        std::memcpy(name, font->szName, sizeof font->szName);
        const LRESULT found =
            SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
        if (found >= 0) pick = found;
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(pick), 0);
    EnableRule(s);
}

// Serves both the combo's own change and OK. With nothing selected the stored mode stays as it is
// and the focus goes to the combo; the caller is not told, so OK goes on to close the dialog.
void StoreDownload(State& s) {
    OEMDEV* o = Settings(s);
    HWND combo = GetDlgItem(s.dialog, kDownload);
    const LRESULT at = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (!o || at < 0) {
        SetFocus(combo);
        return;
    }
    const auto* row =
        reinterpret_cast<const OptionItem*>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    if (row && row != reinterpret_cast<const OptionItem*>(CB_ERR)) o->nFontDownLoad = static_cast<BYTE>(row->nValue);
}

void OnDownload(State& s) {
    OEMDEV* o = Settings(s);
    if (!o) return;
    // RunChange gets two functions: one writes the selected mode into the record, the other
    // selects the row that matches the record. The second reads the record, not the user's click,
    // so the combo shows the value that is really stored.
    RunChange(
        PopupRoad(s.dialog, s.session, nullptr, kDownload, kDialog), {OEM_MEMBER(o, nFontDownLoad)},
        [&s](HWND, SheetPage*) {
            StoreDownload(s);
            return true;
        },
        [&s](HWND, SheetPage*) { SelectDownload(s); });
    EnableRule(s);
}

void OnSubstitute(State& s) {
    OEMDEV* o = Settings(s);
    if (!o) return;
    // The member is inverted against the box: checked is stored as 0, unchecked as 1.
    ChangeValue(PopupRoad(s.dialog, s.session, nullptr, kSubstitute, kDialog), OEM_MEMBER(o, nTTFont),
                IsDlgButtonChecked(s.dialog, kSubstitute) == BST_CHECKED ? 0 : 1, [o](HWND d, SheetPage*) {
                    CheckDlgButton(d, kSubstitute, o->nTTFont == 0 ? BST_CHECKED : BST_UNCHECKED);
                });
    EnableRule(s);
}

// Changes only the selected row's item data; the record gets the pair when OK calls StoreTable.
// The combo holds an index into g_printerFonts, which is checked against the table size before it
// becomes a pointer. Entry 0 and its item data of -1 both lead to null, which removes the
// replacement.
void OnChooseFont(State& s) {
    HWND list = GetDlgItem(s.dialog, kFaces), combo = GetDlgItem(s.dialog, kFont);
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0), pick = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (at < 0 || pick < 0) return;
    const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(pick), 0);
    const PrinterFont* font = pick == 0 || data == CB_ERR || data < 0 || static_cast<DWORD>(data) >= kPrinterFontsMax
                                  ? nullptr
                                  : &g_printerFonts[data];
    SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(font));
    // The printer font column is painted from item data, and setting item data does not repaint
    // the row.
    InvalidateRect(list, nullptr, TRUE);
    EnableRule(s);
}

// The table rebuilt from the list, in list order: faces with a printer font that 1283 offers.
void StoreTable(State& s) {
    OEMDEV* o = Settings(s);
    // Outside a sheet session the face list is empty, and going on would erase the stored table.
    if (!o || !s.sheet) return;
    HWND list = GetDlgItem(s.dialog, kFaces), combo = GetDlgItem(s.dialog, kFont);
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    // All four arrays are cleared first, so that no old pair survives behind the new count when
    // the table gets shorter.
    std::memset(o->SubTTFontName, 0, sizeof o->SubTTFontName);
    std::memset(o->SubPrnFontName, 0, sizeof o->SubPrnFontName);
    std::memset(o->bySubPrnFontIndex, 0, sizeof o->bySubPrnFontIndex);
    std::memset(o->SubTTFontNameNumber, 0, sizeof o->SubTTFontNameNumber);
    DWORD pairs = 0;
    for (LRESULT i = 0; i < n && pairs < kPairsMax; ++i) {
        const PrinterFont* font = ItemFont(list, i);
        if (!font) continue;
        WCHAR name[33] = {};
        std::memcpy(name, font->szName, sizeof font->szName);
        // Less than 1 covers both a name not found (-1) and entry 0, the "not use" text.
        if (SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name)) < 1)
            continue;
        WCHAR face[LF_FACESIZE + 1] = {};
        if (SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) > LF_FACESIZE) continue;
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(face));
        CHAR narrowFace[32], narrowFont[32];
        Narrow32(face, narrowFace);
        Narrow32(name, narrowFont);
        std::memcpy(o->SubTTFontName[pairs], narrowFace, 32);
        std::memcpy(o->SubPrnFontName[pairs], narrowFont, 32);
        // The number is the sum of the name's bytes: "Arial" gives 65 + 114 + 105 + 97 + 108 =
        // 489, and the zero padding adds nothing. The cast to BYTE keeps characters above 127 from
        // counting as negative where CHAR is signed.
        LONG sum = 0;
        for (CHAR c : narrowFace) sum += static_cast<BYTE>(c);
        o->SubTTFontNameNumber[pairs] = sum;
        BYTE number = 0;
        for (DWORD f = 0; f < PrinterFontCount(); ++f)
            if (lstrcmpW(g_printerFonts[f].szName, name) == 0) {
                number = g_printerFonts[f].byNumber;
                break;
            }
        o->bySubPrnFontIndex[pairs] = number;
        // Counted up only once a pair is complete; a skipped row therefore leaves no gap in the
        // arrays.
        ++pairs;
    }
    o->SubFontEntryNum = static_cast<WORD>(pairs);
}

void RefreshAll(State& s) {
    const OEMDEV* o = Settings(s);
    SelectDownload(s);
    CheckDlgButton(s.dialog, kSubstitute, o && o->nTTFont == 0 ? BST_CHECKED : BST_UNCHECKED);
    ShowPair(s);
    EnableRule(s);
}

// Puts the default values into the record first and then rebuilds the controls from it. Cancel can
// still undo this, because the copy saved by Init is not touched. In a sheet session the byte sums
// and font numbers of the pairs are worked out again by StoreTable at OK.
void OnDefault(State& s) {
    OEMDEV* o = Settings(s);
    const OEMDEV* d = GetDefaultSettings(ProcModel(), s.session);
    SetFocus(GetDlgItem(s.dialog, kDefault));
    if (!o || !d) return;
    o->nTTFont = d->nTTFont;
    o->nFontDownLoad = d->nFontDownLoad;
    const DWORD pairs = d->SubFontEntryNum < kPairsMax ? d->SubFontEntryNum : kPairsMax;
    for (DWORD p = 0; p < pairs; ++p) {
        std::memcpy(o->SubTTFontName[p], d->SubTTFontName[p], 32);
        std::memcpy(o->SubPrnFontName[p], d->SubPrnFontName[p], 32);
    }
    o->SubFontEntryNum = d->SubFontEntryNum;
    HWND list = GetDlgItem(s.dialog, kFaces);
    // Read before FillFaces empties the list. The same position is selected again if it still
    // exists, otherwise the first row.
    const LRESULT keep = SendMessageW(list, LB_GETCURSEL, 0, 0);
    FillFaces(s);
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(keep >= 0 && keep < n ? keep : 0), 0);
    DoConstraintsCore(FALSE, s.dialog, nullptr, 0, -1, nullptr, 0);
    ShowHintText(s.dialog, s.session, kDialog, FALSE);
    RefreshAll(s);
}

void Init(State& s) {
    const SheetSession* session = SessionOf(s.session);
    // A missing session counts as a sheet.
    s.sheet = !session || (session->dwKind & 0xFF) == 0;
    const DispStringEntry* table = FindDispTable("Dlg_FontSetting");
    ApplyCmnItemDispStrings(s.dialog, table);
    if (table) ReplaceDlgDispString(s.dialog, table);
    DoConstraintsCore(FALSE, s.dialog, nullptr, 0, -1, nullptr, 0);
    ShowHintText(s.dialog, s.session, kDialog, FALSE);
    // The copy is taken after the constraint pass, so Cancel returns to the settings as that pass
    // left them.
    if (OEMDEV* saved = GetSavedDocSettings(s.session))
        if (const OEMDEV* o = Settings(s)) *saved = *o;
    if (!s.sheet) {
        // A host shows only the download mode and the substitute box.
        const int dy = ControlTop(s.dialog, kSeparator) - ControlTop(s.dialog, kTableGroup);
        const int moving[] = {kSeparator, IDOK, IDCANCEL, kDefault, kHelp, 0};
        CloseGap(s.dialog, moving, dy);
        for (int id :
             {kTableGroup, kFaceHeading, kFontHeading, kFaces, kEditGroup, kFaceLabel, kFace, kFontLabel, kFont})
            ShowWindow(GetDlgItem(s.dialog, id), SW_HIDE);
    }
    // Must come before FillFaces and the combo fill, which both read g_printerFonts.
    LoadPrinterFonts();
    FillDownload(s);
    FillFaces(s);
    if (s.sheet) {
        HWND combo = GetDlgItem(s.dialog, kFont);
        for (DWORD f = 0; f < PrinterFontCount(); ++f) {
            WCHAR name[33] = {};
            std::memcpy(name, g_printerFonts[f].szName, sizeof g_printerFonts[f].szName);
            const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
            // The index is stored with the item because the combo may sort its entries, so the
            // position alone would not identify the font.
            if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(f));
        }
        // Inserted after the fonts and at a fixed position: CB_INSERTSTRING ignores sorting, so
        // this text is sure to be entry 0. OnChooseFont, ShowPair and StoreTable rely on that.
        SendMessageW(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(NotUseText()));
        SendMessageW(combo, CB_SETITEMDATA, 0, static_cast<LPARAM>(-1));
    }
    // Setting the selection by message sends no LBN_SELCHANGE, so RefreshAll has to fill the edit
    // group for the first face.
    SendDlgItemMessageW(s.dialog, kFaces, LB_SETCURSEL, 0, 0);
    RefreshAll(s);
}

void DrawPair(const State& s, const DRAWITEMSTRUCT* item) {
    // An item number of -1 means the list is empty and only the focus is to be drawn.
    if (item->itemID == static_cast<UINT>(-1)) {
        DrawItemFocus(item);
        return;
    }
    // When nothing but the focus has moved, the text stays and only the focus mark is drawn.
    if ((item->itemAction & ODA_FOCUS) && !(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) {
        DrawItemFocus(item);
        return;
    }
    DrawItemBackground(item);
    const COLORREF colour = (item->itemState & ODS_SELECTED)   ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                            : (item->itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT)
                                                               : GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF oldColour = SetTextColor(item->hDC, colour);
    const int oldMode = SetBkMode(item->hDC, TRANSPARENT);
    // A quarter of the average character width serves as left margin; a base width of 8 gives 2
    // pixels.
    const int quarter = LOWORD(GetDialogBaseUnits()) / 4;
    WCHAR face[LF_FACESIZE + 1] = {};
    if (SendMessageW(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0) <= LF_FACESIZE)
        SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(face));
    RECT r = item->rcItem;
    r.left += quarter;
    DrawTextW(item->hDC, face, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    RECT heading{};
    // The second column starts where the heading above it starts. The heading's position is in
    // screen coordinates and is converted to the list's own, so the column follows the heading
    // wherever the dialog layout puts it.
    GetWindowRect(GetDlgItem(s.dialog, kFontHeading), &heading);
    POINT at{heading.left, heading.top};
    ScreenToClient(item->hwndItem, &at);
    const auto* font = reinterpret_cast<const PrinterFont*>(item->itemData);
    WCHAR name[33] = {};
    if (font && item->itemData != static_cast<ULONG_PTR>(LB_ERR))
        std::memcpy(name, font->szName, sizeof font->szName);
    else
        lstrcpynW(name, NotUseText(), 33);
    r = item->rcItem;
    r.left = at.x + quarter;
    DrawTextW(item->hDC, name, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The device context belongs to the list box, so its mode and text colour are put back before
    // returning.
    SetBkMode(item->hDC, oldMode);
    SetTextColor(item->hDC, oldColour);
    if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
}

}  // namespace

INT_PTR CALLBACK FontSettingDlgProc(HWND dlg, UINT message, WPARAM wp, LPARAM lp) {
    INT_PTR hooked = 0;
    // The hook sees each message first, and when it takes one, nothing below runs.
    if (OfferPopupToHook(kDialog, dlg, message, wp, lp, &hooked)) return hooked;
    ComboBehaviourProc(dlg, message, wp, lp);
    auto* s = popupkit::StateOf<State>(dlg);
    switch (message) {
        case WM_INITDIALOG: {
            State* state = popupkit::Adopt<State>(dlg, lp);
            state->dialog = dlg;
            Init(*state);
            return TRUE;
        }
        // Windows asks for the height of owner-drawn controls while it creates them, before
        // WM_INITDIALOG, so this case must not depend on the dialog's state.
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            if (!m || (m->CtlID != static_cast<UINT>(kDownload) && m->CtlID != static_cast<UINT>(kFaces))) return FALSE;
            m->itemHeight = 16;
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
            if (!s || !item || !item->hDC) return FALSE;
            if (item->CtlID == static_cast<UINT>(kFaces)) {
                DrawPair(*s, item);
                return TRUE;
            }
            if (item->CtlID == static_cast<UINT>(kDownload)) {
                const auto* row = item->itemID == static_cast<UINT>(-1)
                                      ? nullptr
                                      : reinterpret_cast<const OptionItem*>(item->itemData);
                WCHAR text[48] = {};
                if (row && item->itemData != static_cast<ULONG_PTR>(CB_ERR))
                    std::memcpy(text, row->szText, sizeof text);
                text[47] = 0;
                // A row the constraint engine restricts carries its warning icon.
                const WORD icon =
                    row && item->itemData != static_cast<ULONG_PTR>(CB_ERR) && row->nValueHigh ? row->wMarker : 0;
                DrawItemBackground(item);
                DrawIconTextItem(item, icon, text);
                if (item->itemState & ODS_FOCUS) DrawItemFocus(item);
                return TRUE;
            }
            return FALSE;
        }
        case WM_COMMAND: {
            if (!s) return FALSE;
            const int id = LOWORD(wp), code = HIWORD(wp);
            switch (id) {
                // The download mode and the box are read again from the controls, then the pairs
                // are taken from the list. This is the one place where the pairs reach the record.
                case IDOK:
                    StoreDownload(*s);
                    if (OEMDEV* o = Settings(*s))
                        o->nTTFont = IsDlgButtonChecked(dlg, kSubstitute) == BST_CHECKED ? 0 : 1;
                    StoreTable(*s);
                    EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL:
                    // The whole record is put back, including what OnDownload, OnSubstitute and
                    // OnDefault have already written.
                    if (OEMDEV* o = Settings(*s))
                        if (const OEMDEV* saved = GetSavedDocSettings(s->session)) *o = *saved;
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case kHelp: ShowDriverHelp(dlg, HELP_CONTEXT, 6350); return TRUE;
                case kDefault:
                    if (code == BN_CLICKED) OnDefault(*s);
                    return TRUE;
                case kSubstitute:
                    if (code == BN_CLICKED) OnSubstitute(*s);
                    return TRUE;
                case kFaces:
                    if (code == LBN_SELCHANGE) ShowPair(*s);
                    return TRUE;
                case kFont:
                    if (code == CBN_SELENDOK) OnChooseFont(*s);
                    return TRUE;
                case kDownload:
                    if (code == CBN_SELENDOK) OnDownload(*s);
                    return TRUE;
                default: return FALSE;
            }
        }
        case WM_HELP:
        case WM_CONTEXTMENU: return AnswerHelpMessage(message, wp, lp, kHelpTable) ? TRUE : FALSE;
        case WM_DESTROY: popupkit::Release<State>(dlg); return FALSE;
    }
    return FALSE;
}
