// The settings viewer's Watermarks/Forms tab: its row tables and filler, with the watermark and
// form lists below them.
#include "dialogs/presets/preset_view_cells.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/watermark_order.h"
#include "framework/framework.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/text_rules.h"
#include "settings/text/oemdev_keys.h"
#include "texts/key_items.h"
#include "model_data.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "stores/form_files.h"
#include "texts/ui_texts.h"
#include "win/codepage.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "zpd_reader.h"

using namespace preset_view;

namespace preset_view {
namespace {

// ---- Watermarks/Forms tab ----
// Date and time text: the table rows without their first and last character.
void DateTimeText(const ViewCtx& c, const char* prefix, WCHAR* out) {
    // The prefix names a group of three fields, so CP_DateTime leads to CP_DateTime.wDateFormat,
    // CP_DateTime.bTimeFormat and CP_DateTime.wTimeFormat. The same function thus serves the copy
    // security rows and the date and page number rows.
    char date[96], timeFlag[96], time[96];
    std::snprintf(date, sizeof date, "%s.wDateFormat", prefix);
    std::snprintf(timeFlag, sizeof timeFlag, "%s.bTimeFormat", prefix);
    std::snprintf(time, sizeof time, "%s.wTimeFormat", prefix);
    WCHAR d[kCell] = {}, t[kCell] = {};
    TableText(d, "DateFormat", F(c, date));
    TableText(t, "TimeFormat", F(c, time));
    out[0] = 0;
    // Drops one character at each end, turning a row text such as [HH:MM] into HH:MM. The length
    // test matters because size() is unsigned: for a shorter text, size() - 2 would wrap round to
    // a huge count.
    auto inner = [](const WCHAR* s) {
        std::u16string text = s;
        return text.size() >= 2 ? text.substr(1, text.size() - 2) : std::u16string();
    };
    // Both lookups must give a text. If either format value has no row, the cell stays empty, and
    // this applies to the time format even while its flag is off.
    if (!d[0] || !t[0]) return;
    std::u16string text = inner(d);
    // The time follows the date after one space, and only when the flag is set: [YYYY/MM/DD] and
    // [HH:MM] give YYYY/MM/DD HH:MM, or the date part alone.
    if (F(c, timeFlag)) text += u" " + inner(t);
    CopyCell(out, text.c_str());
}

// A row of a copy-protect string or pattern table (CopyProtectItem).
void ProtectText(const char* table, LONG v, int rows, WCHAR* out) {
    // An empty cell is the result for a missing table, a value without a row and a table that ends
    // early, so it is set before the search.
    out[0] = 0;
    DWORD size = 0, capacity = 0;
    const BYTE* list = FindBuiltInList(table, 1, &size, &capacity);
    // The size test refuses a table whose rows are smaller than the structure they are read as.
    // Stepping uses the table's own row size, so longer rows are walked correctly.
    for (DWORD i = 0; list && size >= sizeof(CopyProtectItem) && i < capacity; ++i) {
        const auto* r = reinterpret_cast<const CopyProtectItem*>(list + static_cast<size_t>(i) * size);
        // A zero size or an empty name is the end of the table, so this returns instead of going
        // on to the next row.
        if (!r->dwSize || !r->szName[0]) return;
        const bool device = r->bMachine != 0;
        // Skips rows with another value and rows of the wrong group. With rows at 1 only device
        // rows pass, with 0 only the others, and with 2 neither test applies and the value alone
        // decides.
        if (r->nValue != v || (rows == 1 && !device) || (rows == 0 && device)) continue;
        WCHAR text[sizeof(CopyProtectItem::szText) / sizeof(WCHAR)] = {};
        // Leaves the last element of the zeroed buffer untouched, so the text is terminated even
        // when the field is full.
        std::memcpy(text, r->szText, sizeof text - sizeof(WCHAR));
        // A device string in use that has no text: the search goes on.
        if (device && r->bPresent && !text[0]) continue;
        // A device row that is present is marked with a leading star, so a text DRAFT is shown as
        // *DRAFT. A device row that is not present shows its text plain.
        if (device && r->bPresent) {
            std::u16string marked = u"*";
            marked += text;
            CopyCell(out, marked.c_str());
        } else {
            CopyCell(out, text);
        }
        // The first row that passes the tests above wins; later rows with the same value are not
        // looked at.
        return;
    }
}

// rows: 1 device rows only, 0 the other rows only, 2 all.
void ProtectString(const ViewCtx& c, const char* table, bool security, WCHAR* out) {
    // Chooses the setting and the row group together. Copy security looks up nFixedStamp among all
    // rows. Otherwise a nonzero nStampType looks up nRecordStamp among the device rows, and zero
    // looks up nFixedStamp among the rest. Changing one without the other could find a row of the
    // wrong group that has the same value.
    if (security)
        ProtectText(table, F(c, "nFixedStamp"), 2, out);
    else if (F(c, "nStampType"))
        ProtectText(table, F(c, "nRecordStamp"), 1, out);
    else
        ProtectText(table, F(c, "nFixedStamp"), 0, out);
}

void WatermarkTitle(const ViewCtx& c, WCHAR* out) {
    // With the watermark on, the title comes from the settings' own record, and the position in
    // the list is not consulted.
    if (F(c, "bWmk")) {
        T(c, "WmkInfo.szWmkTitle", out);
        return;
    }
    // With the watermark off, the title is that of the entry at the stored list position. The
    // position must lie within the list: with three entries, 0 to 2 are valid, and 3 or -1 writes
    // nothing.
    const LONG pos = F(c, "wWmkListPos");
    if (pos >= 0 && static_cast<DWORD>(pos) < c.w->nOrder && c.w->pOrder) {
        WCHAR name[33] = {};
        // The name is taken as 32 characters that may have no terminator; the zeroed 33rd supplies
        // it.
        std::memcpy(name, c.w->pOrder[pos].szName, 32 * sizeof(WCHAR));
        CopyCell(out, name);
    }
}

// The file name with its extension of a path.
std::u16string FileName(const WCHAR* path) {
    // Either kind of slash separates, and the last one counts: forms\a/b.frm gives b.frm. A path
    // without a slash is returned whole, and one that ends in a slash gives an empty name.
    std::u16string p = path;
    const size_t at = p.find_last_of(u"\\/");
    return at == std::u16string::npos ? p : p.substr(at + 1);
}

// The form name in a form file's header; empty when it cannot be read.
std::u16string FormName(const WCHAR* path) {
    FormFileHeader h;
    std::memset(&h, 0, sizeof h);
    // An unreadable file is not reported. Callers see an empty name, which ChosenForm leaves out
    // together with its brackets and the form list shows as a blank cell.
    if (!ReadFormFileHeader(path, &h)) return {};
    // The 8-bit name has priority and is converted through the ANSI code page; the wide name is
    // used only when the 8-bit one is empty. The extra zeroed byte terminates a name that fills
    // its field.
    char name[sizeof h.szName + 1] = {};
    std::memcpy(name, h.szName, sizeof h.szName);
    WCHAR wide[kCell] = {};
    if (name[0]) {
        MultiByteToWideChar(CP_ACP, 0, name, -1, wide, static_cast<int>(kCell));
    } else {
        // This buffer has to stay longer than szWideName: the whole field is copied into it, and
        // the zeros behind it end the string.
        WCHAR own[65] = {};
        std::memcpy(own, h.szWideName, sizeof h.szWideName);
        CopyCell(wide, own);
    }
    return wide;
}

void FormItemPath(const OverlayFormItem& item, WCHAR (&path)[521]) {
    // Copies the field whole and then ends it by hand, since the target arrives uninitialised. The
    // parameter is a reference to an array of exactly 521 characters, so a shorter buffer does not
    // compile.
    std::memcpy(path, item.szPath, sizeof item.szPath);
    path[520] = 0;
}

void DeviceFormTexts(const ViewCtx& c, const OverlayFormItem& item, WCHAR* name, WCHAR* form, WCHAR* where) {
    // Both fields are copied to zeroed buffers one byte longer than the 41 and 64 bytes taken,
    // because the conversion below reads up to a NUL. The three output buffers must each hold
    // kCell characters, the size given to the conversion.
    char n[42] = {}, f[65] = {};
    std::memcpy(n, item.szFname, 41);
    std::memcpy(f, item.szFormName, 64);
    MultiByteToWideChar(CP_ACP, 0, n, -1, name, static_cast<int>(kCell));
    MultiByteToWideChar(CP_ACP, 0, f, -1, form, static_cast<int>(kCell));
    where[0] = 0;
    // The location is the text of the model's row for dwSrcType. Without a model it stays the
    // empty string set just before.
    if (c.m) ModelText(where, c.m->pOvlForm_Location, static_cast<LONG>(item.dwSrcType));
}

void ChosenForm(const ViewCtx& c, WCHAR* out) {
    const LONG pos = F(c, "nFormListPos");
    // Every reason for having no chosen form ends here with `out` untouched: overlay off, a
    // position outside the list, no list or no model. The negative test precedes the cast to an
    // unsigned type. The later branches rely on c.m not being null.
    if (!F(c, "bOverlay") || pos < 0 || static_cast<DWORD>(pos) >= c.w->nForms || !c.w->pForms || !c.m) return;
    const OverlayFormItem& item = c.w->pForms[pos];
    std::u16string text;
    // Type 1 items are files on disk, shown as file name and form name, for example a.frm
    // (Invoice). Items of other types are described by the item itself.
    if (c.m->Overlay_DlgType == 1) {
        WCHAR path[521];
        FormItemPath(item, path);
        // The file name is cut to what a cell can hold before the form name is added; the closing
        // CopyCell then limits the combined text.
        text = FileName(path).substr(0, kCell - 1);
        const std::u16string form = FormName(path);
        if (!form.empty()) text += u" (" + form + u")";
    } else {
        WCHAR name[kCell], form[kCell], where[kCell];
        DeviceFormTexts(c, item, name, form, where);
        // Builds the item's name, the form name in brackets if there is one, and then the
        // location, as in FORM1 (Invoice) followed by the location text.
        text = name;
        if (form[0]) text += std::u16string(u" (") + form + u")";
        text += std::u16string(u" ") + where;
    }
    CopyCell(out, text.c_str());
}

// Reads the settings, so the detail rows of the watermark come and go with its check box. Mono
// below reads the model instead and picks between two forms of the colour row.
bool Wmk(const ViewCtx& c) { return F(c, "bWmk") != 0; }
bool Mono(const ViewCtx& c) { return c.m && c.m->WatermarkColor == 2; }

// Only the first row is unconditional. The rest describe WmkInfo, which applies while bWmk is set;
// with it off, WatermarkTitle takes the name from the watermark list instead. Density and colour
// are alternatives chosen by Mono. Density is 255 minus the low byte of the colour: black (0)
// gives 255, and a grey of 0x404040 gives 255 - 64 = 191.
const ViewRow kWatermark[] = {
    {"ES_Watermark", 0, CHECK("bWmk"), CELL(WatermarkTitle(c, out)), nullptr, nullptr, nullptr},
    {"ES_WM_String", 1, nullptr, TEXT("WmkInfo.szWmkStr"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Font", 1, nullptr, TEXT("WmkInfo.szFontName"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Style", 1, nullptr, TABLE("WM_Style", "WmkInfo.nStyle"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_TextDensity", 1, nullptr, CELL(Number(out, 255 - (F(c, "WmkInfo.crColor") & 0xFF))), nullptr,
     WHEN(Wmk(c) && Mono(c)), nullptr},
    {"ES_WM_Color", 1, nullptr, TABLE("WM_Color", "WmkInfo.crColor"), nullptr, WHEN(Wmk(c) && !Mono(c)), nullptr},
    {"ES_WM_Size", 1, nullptr, NUM("WmkInfo.wSize"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Box", 1, nullptr, TABLE("WM_Box", "WmkInfo.wFrame"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Position", 1, nullptr, nullptr, nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Pos_X", 2, nullptr, NUM("WmkInfo.ptWmkPos.x"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Pos_Y", 2, nullptr, NUM("WmkInfo.ptWmkPos.y"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Angle", 1, nullptr, NUM("WmkInfo.nAngle"), nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Transparent", 1, CHECK("WmkInfo.bBkGrnd"), nullptr, nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_FirstPage", 1, CHECK("WmkInfo.bFstPg"), nullptr, nullptr, WHEN(Wmk(c)), nullptr},
    {"ES_WM_Repeat", 1, CHECK("WmkInfo.bMultiStamp"), nullptr, nullptr, WHEN(Wmk(c)), nullptr},
};
// Hides the detail rows of kProtectDriver while copy protection is off. The tables for the other
// two kinds of protection do not use it and keep their details visible.
bool Cpde(const ViewCtx& c) { return F(c, "bCopyProtect") != 0; }
// Run only for models whose CopyProtect is 256. In the string row an nFixedStamp of 100 means the
// text typed into szCPText; any other value is resolved by ProtectString. The pattern is searched
// among device rows only.
const ViewRow kProtectDriver[] = {
    {"ES_CopyProtect", 0, CHECK("bCopyProtect"), nullptr, nullptr, nullptr, nullptr},
    {"ES_CPDE_Effect", 1, nullptr, TABLE("CPE_CP_Effect", "nPattern"), nullptr, WHEN(Cpde(c)), nullptr},
    {"ES_CPDE_Placement", 1, nullptr, TABLE("CPE_CP_Placement", "nCPE_CP_Placement"), nullptr, WHEN(Cpde(c)), nullptr},
    {"ES_CPDE_Pattern", 1, nullptr, CELL(ProtectText("CPE_CP_Pattern", F(c, "nBackPattern"), 1, out)), nullptr,
     WHEN(Cpde(c)), nullptr},
    {"ES_CPDE_Color", 1, nullptr, TABLE("CPE_CP_Color", "nCPE_CP_Color"), nullptr, WHEN(Cpde(c)), nullptr},
    {"ES_CPDE_String", 1, nullptr,
     CELL(if (F(c, "nFixedStamp") == 100) T(c, "szCPText", out); else ProtectString(c, "CPE_String", false, out)),
     nullptr, WHEN(Cpde(c)), nullptr},
    {"ES_CPDE_Font", 1, nullptr, TEXT("szCPFontName"), nullptr, WHEN(Cpde(c)), nullptr},
    {"ES_CPDE_TextSize", 1, nullptr, TABLE("CPE_TextSize", "nPatternSize"), nullptr, WHEN(Cpde(c)), nullptr},
};
// Uses -1 for a missing model because 0 is a real mode: with 0, the overlay row would be shown
// without any model data behind it.
LONG OverlayMode(const ViewCtx& c) { return c.m ? c.m->Overlay_DlgType : -1; }
// Only mode 2 offers the switch, and the value 3 selects the device's own overlays. HostOverlays
// covers mode 2 with any other switch value, so the two groups of detail rows do not appear
// together.
bool DeviceOverlays(const ViewCtx& c) { return OverlayMode(c) == 2 && F(c, "nOverlay_Switch_op") == 3; }
// Also true for mode 1, where the switch is not consulted. Mode 0 and a missing model satisfy
// neither this nor DeviceOverlays. A true result implies a model, which lets rows using it read
// c.m directly.
bool HostOverlays(const ViewCtx& c) {
    return OverlayMode(c) == 1 || (OverlayMode(c) == 2 && F(c, "nOverlay_Switch_op") != 3);
}
// Modes 0 and 1 start with the overlay check box and the chosen form, mode 2 with the switch. In
// the pages row an nOverlay of 3 is looked up as 0 when SoftOverlay_DlgType is 2; that same type
// brings in the separate check row for the other pages at the end. With a different type, 3 is
// looked up as 3.
const ViewRow kOverlay[] = {
    {"ES_Ovl_Create", 0, CHECK("bCreateForm"), nullptr, nullptr, WHEN(OverlayMode(c) == 1), nullptr},
    {"ES_Overlay", 0, CHECK("bOverlay"), CELL(ChosenForm(c, out)), nullptr,
     WHEN(OverlayMode(c) == 1 || OverlayMode(c) == 0), nullptr},
    {"ES_Overlay_Switch", 0, nullptr, TABLE("Overlay_Switch", "nOverlay_Switch_op"), nullptr, WHEN(OverlayMode(c) == 2),
     nullptr},
    {"ES_DevOvlSurfacePrint", 1, CHECK("DevOvlInfo.bDevOvlSurfacePrint"), nullptr, nullptr, WHEN(DeviceOverlays(c)),
     nullptr},
    {"ES_DevOvlSurfaceSelColor", 2, nullptr, TABLE("DevOvlSurfaceSelColor", "DevOvlInfo.DevOvlSurface.nDevOvlColor"),
     nullptr, WHEN(DeviceOverlays(c)), nullptr},
    {"ES_DevOvlSurfaceSelDensity", 2, nullptr, NUM("DevOvlInfo.DevOvlSurface.nDevOvlDensity"), nullptr,
     WHEN(DeviceOverlays(c)), nullptr},
    {"ES_DevOvlSurfaceSelPlacement", 2, nullptr,
     TABLE("DevOvlSurfaceSelPlacement", "DevOvlInfo.DevOvlSurface.nDevOvlPlacement"), nullptr, WHEN(DeviceOverlays(c)),
     nullptr},
    {"ES_DevOvlbackPrint", 1, CHECK("DevOvlInfo.bDevOvlBackPrint"), nullptr, nullptr, WHEN(DeviceOverlays(c)), nullptr},
    {"ES_DevOvlbackSelColor", 2, nullptr, TABLE("DevOvlBackSelColor", "DevOvlInfo.DevOvlBack.nDevOvlColor"), nullptr,
     WHEN(DeviceOverlays(c)), nullptr},
    {"ES_DevOvlbackSelDensity", 2, nullptr, NUM("DevOvlInfo.DevOvlBack.nDevOvlDensity"), nullptr,
     WHEN(DeviceOverlays(c)), nullptr},
    {"ES_DevOvlbackSelPlacement", 2, nullptr, TABLE("DevOvlBackSelPlacement", "DevOvlInfo.DevOvlBack.nDevOvlPlacement"),
     nullptr, WHEN(DeviceOverlays(c)), nullptr},
    {"ES_DevOvlPages", 1, nullptr, TABLE("DevOvlPages", "DevOvlInfo.nDevOvlPages"), nullptr, WHEN(DeviceOverlays(c)),
     nullptr},
    {"ES_Ovl_Pages", 1, nullptr,
     CELL(TableText(out, "Ovl_Pages", F(c, "nOverlay") == 3 && c.m->SoftOverlay_DlgType == 2 ? 0 : F(c, "nOverlay"))),
     nullptr, WHEN(HostOverlays(c)), nullptr},
    {"ES_Ovl_Placement", 1, nullptr, TABLE("Ovl_Placement", "nFormLaying"), nullptr, WHEN(HostOverlays(c)), nullptr},
    {"ES_Ovl_OtherPages", 1, CHECK("bEnable2p"), nullptr, nullptr,
     WHEN(HostOverlays(c) && c.m->SoftOverlay_DlgType == 2), nullptr},
};
bool Numbering(const ViewCtx& c) { return c.m && c.m->HeaderFooterNumber_Number; }
// CopyProtect holds one value, and the tables ask for 1, 2 or 256, so at most one kind of copy
// protection appears on the tab.
bool ProtectEnable(const ViewCtx& c) { return c.m && c.m->CopyProtect == 1; }
bool Security(const ViewCtx& c) { return c.m && c.m->CopyProtect == 2; }
// The detail rows test Numbering first, which also makes their reads of further model fields
// valid. They depend on the model and not on bNumbering, so they remain visible with numbering
// off.
const ViewRow kNumbering[] = {
    {"ES_Numbering", 0, CHECK("bNumbering"), nullptr, nullptr, WHEN(Numbering(c)), nullptr},
    {"ES_NME_Type", 2, nullptr, TABLE("NME_Type", "nNumberingType"), nullptr, WHEN(Numbering(c) && c.m->NumberDlg_Type),
     nullptr},
    {"ES_NME_PagetoPrint", 2, nullptr, TABLE("NME_PagetoPrint", "nNumberingMode"), nullptr, WHEN(Numbering(c)),
     nullptr},
    {"ES_NME_StartNumber", 2, nullptr, NUM("nNumberingStartNum"), nullptr, WHEN(Numbering(c)), nullptr},
    {"ES_NME_Density", 2, nullptr, LIST(pNME_Density, "nNumberingDensity"), nullptr,
     WHEN(Numbering(c) && c.m->NumberDlg_Color), nullptr},
};
// The pattern row depends on the model and on a setting: it appears only while bCompositeMethod is
// set.
const ViewRow kProtectEnable[] = {
    {"ES_CopyProtect", 0, CHECK("bCopyProtect"), nullptr, nullptr, WHEN(ProtectEnable(c)), nullptr},
    {"ES_CPE_String", 1, nullptr, CELL(ProtectString(c, "CPE_String", false, out)), nullptr, WHEN(ProtectEnable(c)),
     nullptr},
    {"ES_CPE_CP_Pattern", 1, nullptr, CELL(ProtectText("CPE_CP_Pattern", F(c, "nBackPattern"), 1, out)), nullptr,
     WHEN(ProtectEnable(c) && F(c, "bCompositeMethod")), nullptr},
};
// Operation 4 leaves out the pattern and effect rows; the other security rows do not depend on the
// operation.
bool SecurityPattern(const ViewCtx& c) { return Security(c) && F(c, "nCSE_CopyProtectOp") != 4; }
// The distribution number row is the one that fills both value columns: a fixed label and the
// start number. With bDigit set, 42 is printed as 42, otherwise padded to 00000042. A 32-bit value
// takes at most 11 characters, so 16 are enough. The string row passes `security` as true, which
// searches all string rows by nFixedStamp.
const ViewRow kSecurity[] = {
    {"ES_CopySecurity", 0, CHECK("bCopyProtect"), TABLE("CopyProtect_op", "nCSE_CopyProtectOp"), nullptr,
     WHEN(Security(c)), nullptr},
    {"ES_CSE_Type", 1, nullptr, nullptr, nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_String", 3, CHECK("bStamp"), CELL(ProtectString(c, "CSE_String", true, out)), nullptr, WHEN(Security(c)),
     nullptr},
    {"ES_CSE_DateTime", 3, CHECK("bTimeDate"), CELL(DateTimeText(c, "CP_DateTime", out)), nullptr, WHEN(Security(c)),
     nullptr},
    {"ES_CSE_SerialNumber", 3, CHECK("bSerialNo"), nullptr, nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_DistributionNumber", 3, CHECK("bDistributionNumber"), LABEL(true, "ES_CSE_StartNumber", nullptr),
     CELL(char t[16];
          std::snprintf(t, sizeof t, F(c, "bDigit") ? "%ld" : "%08ld", static_cast<long>(F(c, "dwStartNumber")));
          AsciiCell(out, t)),
     WHEN(Security(c)), nullptr},
    {"ES_CSE_JobNumber", 3, CHECK("bJobNumber"), nullptr, nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_Detail", 1, nullptr, nullptr, nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_TextSize", 3, nullptr, TABLE("CSE_TextSize", "nPatternSize"), nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_TextAngle", 3, nullptr, TABLE("CSE_TextAngle", "nAngle"), nullptr, WHEN(Security(c)), nullptr},
    {"ES_CSE_CP_Placement", 3, nullptr, TABLE("CSE_CP_Placement", "nCPE_CP_Placement"), nullptr, WHEN(Security(c)),
     nullptr},
    {"ES_CSE_CP_Pattern", 3, nullptr, CELL(ProtectText("CSE_CP_Pattern", F(c, "nBackPattern"), 1, out)), nullptr,
     WHEN(SecurityPattern(c)), nullptr},
    {"ES_CSE_CP_Effect", 3, nullptr, TABLE("CSE_CP_Effect", "nPattern"), nullptr, WHEN(SecurityPattern(c)), nullptr},
};
// Falls back to 0 without a model. The rows ask for types 1, 2 and 3 only, so 0 matches none of
// them.
LONG DtType(const ViewCtx& c) { return c.m ? c.m->DateTimePage_DlgType : 0; }
// Types 1 and 3 have most format, colour and position rows in common; type 2 is the shorter form
// and goes without them.
bool Dt13(const ViewCtx& c) { return DtType(c) == 1 || DtType(c) == 3; }
bool DtColor(const ViewCtx& c) { return c.m && c.m->DateTimePageColor == 1; }
bool Dpe(const ViewCtx& c) { return c.m && c.m->DateTimePage; }
bool PageType(const ViewCtx& c, LONG t) { return c.m && c.m->PageNumberType == t; }

// Adapts a formatter that wants the settings record to the context that the cells receive;
// PageNumberStart does the same for page numbers.
void NumberingStart(const ViewCtx& c, WCHAR* out) { FormatNumberingText(c.o, out); }
void PageNumberStart(const ViewCtx& c, WCHAR* out) { FormatPageNumberText(c.o, out); }

// Some keys occur twice with conditions that exclude each other. The start number is a plain
// number for types other than 1 and 3 or for PageNumberType 1, and a formatted text for types 1
// and 3 with PageNumberType 2. The skip pages row stands before the start page for type 2 and
// after the font rows for type 3, while type 1 shows the same field under another label with a
// check box. A changed condition must keep each pair exclusive, or a setting is listed twice.
const ViewRow kDatePages[] = {
    {"ES_DPE_Numbering", 0, CHECK("DateTimePageNo.bNumbering"), nullptr, nullptr, WHEN(DtType(c) == 3), nullptr},
    {"ES_DPE_NumberingStartNum", 1, nullptr, CELL(NumberingStart(c, out)), nullptr, WHEN(DtType(c) == 3), nullptr},
    {"ES_NME2_FontSize", 2, nullptr, TABLE("NME2_FontSize", "DateTimePageNo.nNM_FontSize"), nullptr,
     WHEN(DtType(c) == 3), nullptr},
    {"ES_DPE_Numbering_PagetoPrint", 1, nullptr, TABLE("DPE_Numbering_PagetoPrint", "DateTimePageNo.nNM_PagetoPrint"),
     nullptr, WHEN(DtType(c) == 3), nullptr},
    {"ES_DPE_NumberingColor", 1, nullptr, TABLE("DPE_NumberingColor", "DateTimePageNo.nNM_Color"), nullptr,
     WHEN(DtType(c) == 3 && DtColor(c)), nullptr},
    {"ES_DPE_NumberingPosition", 1, nullptr, TABLE("DPE_NumberingPosition", "DateTimePageNo.nNM_Position"), nullptr,
     WHEN(DtType(c) == 3), nullptr},
    {"ES_DPE_DateTime", 0, CHECK("DateTimePageNo.bDateTime"), nullptr, nullptr, WHEN(Dpe(c)), nullptr},
    {"ES_DPE_DateTimeFormat", 1, nullptr, CELL(DateTimeText(c, "DPE_DateTime", out)), nullptr, WHEN(Dpe(c) && Dt13(c)),
     nullptr},
    {"ES_DateTimeFont", 2, nullptr, TABLE("DateTimeFont", "DateTimePageNo.nDT_Font"), nullptr,
     WHEN(Dpe(c) && c.m->DateTimeFont), nullptr},
    {"ES_DateTimeFontSize", 2, nullptr, TABLE("DateTimeFontSize", "DateTimePageNo.nDT_FontSize"), nullptr,
     WHEN(Dpe(c) && c.m->DateTimeFontSize), nullptr},
    {"ES_DPE_DateTimePagetoPrint", 1, nullptr, TABLE("DPE_DateTimePagetoPrint", "DateTimePageNo.nDT_PagetoPrint"),
     nullptr, WHEN(Dpe(c)), nullptr},
    {"ES_DPE_DateTimeColor", 1, nullptr, TABLE("DPE_DateTimeColor", "DateTimePageNo.nDT_Color"), nullptr,
     WHEN(Dpe(c) && Dt13(c) && DtColor(c)), nullptr},
    {"ES_DPE_DateTimePosition", 1, nullptr, TABLE("DPE_DateTimePosition", "DateTimePageNo.nDT_Position"), nullptr,
     WHEN(Dpe(c) && Dt13(c)), nullptr},
    {"ES_DPE_PageNumber", 0, CHECK("DateTimePageNo.bPageNo"), nullptr, nullptr, WHEN(Dpe(c)), nullptr},
    {"ES_DPE_PageNumSkipPages", 1, nullptr, TABLE("DPE_PageNumSkipPages", "DateTimePageNo.nPN_PrintCover"), nullptr,
     WHEN(Dpe(c) && DtType(c) == 2), nullptr},
    {"ES_DPE_PageNumStartPage", 1, nullptr, NUM("DateTimePageNo.nPN_StartPage"), nullptr, WHEN(Dpe(c)), nullptr},
    {"ES_DPE_PageNumStartNum", 1, nullptr, NUM("DateTimePageNo.nPN_StartNum"), nullptr,
     WHEN(Dpe(c) && (!Dt13(c) || PageType(c, 1))), nullptr},
    {"ES_DPE_PageNumStartNum", 1, nullptr, CELL(PageNumberStart(c, out)), nullptr,
     WHEN(Dpe(c) && Dt13(c) && PageType(c, 2)), nullptr},
    {"ES_DPE_PN_Font", 2, nullptr, TABLE("DPE_PN_Font", "DateTimePageNo.nPN_Font"), nullptr,
     WHEN(Dpe(c) && Dt13(c) && PageType(c, 2) && c.m->DPE_PN_Font), nullptr},
    {"ES_DPE_PN_FontSize", 2, nullptr, TABLE("DPE_PN_FontSize", "DateTimePageNo.nPN_FontSize"), nullptr,
     WHEN(Dpe(c) && Dt13(c) && PageType(c, 2) && c.m->DPE_PN_FontSize), nullptr},
    {"ES_DPE_PageNumSkipPages", 1, nullptr, TABLE("DPE_PageNumSkipPages", "DateTimePageNo.nPN_PrintCover"), nullptr,
     WHEN(Dpe(c) && DtType(c) == 3), nullptr},
    {"ES_DPE_PageNumPrintCover", 1, CHECK("DateTimePageNo.bPN_PrintCoverCK"),
     TABLE("DPE_PageNumPrintCover", "DateTimePageNo.nPN_PrintCover"), nullptr, WHEN(Dpe(c) && DtType(c) == 1), nullptr},
    {"ES_DPE_PageNumColor", 1, nullptr, TABLE("DPE_PageNumColor", "DateTimePageNo.nPN_PrintNumColor"), nullptr,
     WHEN(Dpe(c) && Dt13(c) && DtColor(c)), nullptr},
    {"ES_DPE_PageNumPosition", 1, nullptr, TABLE("DPE_PageNumPosition", "DateTimePageNo.nPN_PrintNumPos"), nullptr,
     WHEN(Dpe(c) && Dt13(c)), nullptr},
};
bool Crop(const ViewCtx& c) { return c.m && c.m->CropMark; }
// All rows depend on the model alone, so the details remain listed when bCropMark is off. The
// length and the two offsets are stored in tenths: 55 is shown as 5.5.
const ViewRow kCropMarks[] = {
    {"ES_CropMark", 0, CHECK("bCropMark"), nullptr, nullptr, WHEN(Crop(c)), nullptr},
    {"ES_CM_Position", 1, nullptr, TABLE("CM_Position", "nCM_Position"), nullptr, WHEN(Crop(c)), nullptr},
    {"ES_CM_CornerType", 1, nullptr, TABLE("CM_CornerType", "nCM_CornerType"), nullptr, WHEN(Crop(c)), nullptr},
    {"ES_CM_CornerLength", 1, nullptr, TENTHS("nCM_CornerLength"), nullptr, WHEN(Crop(c)), nullptr},
    {"ES_CM_OffsetX", 1, nullptr, TENTHS("nCM_OffsetX"), nullptr, WHEN(Crop(c)), nullptr},
    {"ES_CM_OffsetY", 1, nullptr, TENTHS("nCM_OffsetY"), nullptr, WHEN(Crop(c)), nullptr},
    {"ES_CM_WithImposition", 1, nullptr, TABLE("CM_WithImposition", "nCM_WithImposition"), nullptr, WHEN(Crop(c)),
     nullptr},
    {"ES_CM_WithDuplex", 1, CHECK("bCM_WithDuplex"), nullptr, nullptr, WHEN(Crop(c)), nullptr},
};

}  // namespace
}  // namespace preset_view

void FillPresetViewWatermarks(SheetPage* param, HWND list, const SettingsWork* work) {
    Fill(param, list, work, true, [&](const ViewCtx& c) {
        // Without a model only the rows of this first table and the two lists at the end appear,
        // because the conditions of the other tables all fail on a null c.m.
        LONG i = Run(list, c, kWatermark, 0);
        // The value 256 moves copy protection up, before the overlay rows; for other models it
        // follows the numbering rows. kSecurity runs in both cases, but its rows ask for the value
        // 2 and add nothing here.
        const bool driverProtect = c.m && c.m->CopyProtect == 256;
        if (driverProtect) i = Run(list, c, kProtectDriver, i);
        // The model's Overlay flag governs the whole table, so its rows test only the mode and the
        // switch.
        if (c.m && c.m->Overlay) i = Run(list, c, kOverlay, i);
        i = Run(list, c, kNumbering, i);
        if (!driverProtect) i = Run(list, c, kProtectEnable, i);
        i = Run(list, c, kSecurity, i);
        i = Run(list, c, kDatePages, i);
        i = Run(list, c, kCropMarks, i);

        // The separator and heading calls take an index and their results are not used, so i is
        // advanced by hand. Leaving out an increment would insert the next row in front of the one
        // just added.
        InsertPresetViewSeparator(list, i++);
        InsertPresetViewRow(list, "ES_WMList", 0, FALSE, 0, i++);
        // pOrder sets the sequence shown and holds the titles; the watermark strings are in the
        // shared and private arrays and are found by key.
        for (DWORD n = 0; work->pOrder && n < work->nOrder; ++n) {
            const WatermarkOrderEntry e = work->pOrder[n];
            WCHAR name[33] = {}, string[kCell] = {}, shared[kCell] = {};
            std::memcpy(name, e.szName, 32 * sizeof(WCHAR));
            // The array and its count are chosen by the same flag and must stay a pair, or the
            // search could run past the end of the shorter array.
            const WatermarkRecord* list2 = e.bPublic ? work->pShared : work->pPrivate;
            const DWORD count = e.bPublic ? work->nShared : work->nPrivate;
            // Compares at most the size of the key field, since a key that fills it has no
            // terminator. The first match ends the search. An entry without a matching record is
            // still listed, with an empty string column.
            for (DWORD k = 0; list2 && k < count; ++k)
                if (std::strncmp(list2[k].szKey, e.szKey, sizeof e.szKey) == 0) {
                    // Holds one character more than the 129 copied, so a string that fills that
                    // length is still terminated.
                    WCHAR text[130] = {};
                    std::memcpy(text, list2[k].szWmkStr, 129 * sizeof(WCHAR));
                    CopyCell(string, text);
                    break;
                }
            // Private entries leave the second value empty, so the label itself tells the two
            // kinds apart.
            if (e.bPublic) LabelText(shared, "ES_WM_Sharing");
            i = TextRow(list, name, 1, string, shared, i);
        }
        // Starts the form list at the index the watermark rows ended on, again counting the
        // separator and the heading by hand.
        InsertPresetViewSeparator(list, i++);
        InsertPresetViewRow(list, "ES_OvlList", 0, FALSE, 0, i++);
        for (DWORD n = 0; work->pForms && n < work->nForms; ++n) {
            const OverlayFormItem& item = work->pForms[n];
            // Tests for 0 where ChosenForm tests for 1. The two agree for modes 0 and 1, the only
            // ones for which the overlay row calls ChosenForm. In this list, mode 2 and a missing
            // model also take the file branch.
            if (c.m && c.m->Overlay_DlgType == 0) {
                WCHAR name[kCell], form[kCell], where[kCell];
                DeviceFormTexts(c, item, name, form, where);
                // Device forms use both value columns, form name and location, whereas file forms
                // below fill only the first.
                i = TextRow(list, name, 1, form, where, i);
            } else {
                WCHAR path[521];
                FormItemPath(item, path);
                // FormName reads the header of every listed file while the tab is being filled. A
                // file that cannot be read keeps its row, with the form name left blank. The file
                // name is cut to 259 characters to fit a cell.
                const std::u16string file = FileName(path).substr(0, kCell - 1), form = FormName(path);
                i = TextRow(list, file.c_str(), 1, form.c_str(), nullptr, i);
            }
        }
    });
}
