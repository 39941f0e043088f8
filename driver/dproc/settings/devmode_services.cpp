// The DEVMODE services: the driver version, the resets of the document settings and of the
// printer-wide block, the standard DEVMODE fields written from the private settings, the merge of an
// application's DEVMODE, the locator of the private settings inside a DEVMODE, and the per-page work
// banks. An application's DEVMODE is outside input: only the bytes its own sizes say it holds are read.
#include "settings_records.h"
#include <atomic>
#include <cstring>

#include "dproc_exports.h"
#include "base/custom_paper_limits.h"
#include "base/devmode_merge.h"
#include "base/feature_work_banks.h"
#include "base/locale_paper.h"
#include "base/paper_sizes.h"
#include "base/printer_facts.h"
#include "base/settings_normalizers.h"
#include "base/sheet_layout_rules.h"
#include "base/text_compare.h"
#include "settings/model_values.h"
#include "settings/offered_papers.h"
#include "model_data.h"
#include "proc_state.h"
#include "startup/first_use.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"

// Keeps the public DEVMODE fields and the private OEMDEV record of one document in step. A reset
// or a merge changes the record first, and UpdateCmnDModeArea then writes the public fields from
// it, so the record is the source. A merge works on a bounded copy of the incoming DEVMODE, takes
// the orientation before paper and duplex, and normalizes the record before the public fields are
// written. The binding helpers translate between the public duplex value and the record's own
// duplex and binding codes. The per-page work banks are process-wide state, allocated and released
// apart from any DEVMODE.
#define DRIVER_VERSION 0x0100

namespace {

// Standard fields and where they end inside DEVMODEW, for the flags an incoming DEVMODE may carry.
struct FieldEnd {
    DWORD flag;
    // Offset just past the field's last byte: a copy of at least this many bytes holds the field
    // whole.
    size_t end;
};
// A further field that the merge reads needs a row here, or its flag would survive in a DEVMODE
// too short to hold it. A dmSize of 96 ends right behind dmDuplex: DM_DUPLEX stays, while
// DM_YRESOLUTION and DM_COLLATE are dropped.
constexpr FieldEnd kFieldEnds[] = {
    {DM_ORIENTATION, offsetof(DEVMODEW, dmOrientation) + 2},
    {DM_PAPERSIZE, offsetof(DEVMODEW, dmPaperSize) + 2},
    {DM_PAPERLENGTH, offsetof(DEVMODEW, dmPaperLength) + 2},
    {DM_PAPERWIDTH, offsetof(DEVMODEW, dmPaperWidth) + 2},
    {DM_COPIES, offsetof(DEVMODEW, dmCopies) + 2},
    {DM_DEFAULTSOURCE, offsetof(DEVMODEW, dmDefaultSource) + 2},
    {DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality) + 2},
    {DM_COLOR, offsetof(DEVMODEW, dmColor) + 2},
    {DM_DUPLEX, offsetof(DEVMODEW, dmDuplex) + 2},
    {DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution) + 2},
    {DM_COLLATE, offsetof(DEVMODEW, dmCollate) + 2},
    {DM_MEDIATYPE, offsetof(DEVMODEW, dmMediaType) + 4},
};
// The least that is accepted reaches through dmFields, since without the flags no other field can
// be judged.
constexpr size_t kMinIncomingSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// Returns null for an empty name or a printer that does not open; otherwise the caller must close
// the handle. OpenPrinterW takes a writable string, hence the local copy, which cuts the name at
// MAX_PATH characters.
HANDLE OpenPrinterByName(LPCWSTR name) {
    if (!name || !name[0]) return nullptr;
    WCHAR copy[MAX_PATH + 1];
    lstrcpynW(copy, name, MAX_PATH + 1);
    HANDLE h = nullptr;
    return OpenPrinterW(copy, &h, nullptr) ? h : nullptr;
}

bool IsTwoSided(LONG d) { return d == 2 || d == 3; }

// The N-up state of the binding helpers: 1 plain, 2 turned, 0 any other.
int NupState(const OEMDEV* o) {
    // Values 7 to 9 are the posters 2x2 to 4x4 and are taken as 0, which gives state 0 while bNup
    // is 1. 4up, 9up and 16up (2, 4, 5) keep the sheet's direction and count as plain; 2up and 6up
    // (1, 3) count as turned.
    const LONG k = o->nNup >= 7 && o->nNup <= 9 ? 0 : o->nNup;
    if (o->bNup == 0 || (o->bNup == 1 && (k == 2 || k == 4 || k == 5))) return 1;
    if (o->bNup == 1 && (k == 1 || k == 3)) return 2;
    return 0;
}

// Excel job control as the merge sees it: the printer's per-user value and the host module's name.
bool MergeExcelFlag(const ModelData* model, const OEMDEV* o, LPCWSTR printerName) {
    // Without a printer the answer is false. UpdateCmnDModeArea decides differently: it asks about
    // the running process and falls back to the model's default.
    HANDLE h = OpenPrinterByName(printerName);
    if (!h) return false;
    const LONG value = ReadExcelJobCtrl(model, h);
    ClosePrinter(h);
    WCHAR host[17] = {};
    std::memcpy(host, o->szHostModule, sizeof o->szHostModule);
    return value != 0 && SameWideNoCase(host, u"EXCEL.EXE");
}

LONG ToInchUnits(const ModelData* model, LONG v) {
    // Turns 0.1 mm into hundredths of an inch, or thousandths when FigureType is set; adding 127,
    // half of 254, rounds to the nearest. 2100 gives (210000 + 127) / 254 = 827, or 8268 in
    // thousandths.
    const LONG k = model && model->FigureType ? 1000 : 100;
    return (v * k + 127) / 254;
}

// The first paper-table row whose size lies within 3 (0.1 mm) of the given one, or -1.
LONG RowBySize(const ModelData* model, LONG w, LONG l) {
    // Both sides must fit, and the sheet is not tried turned: 2098 x 2972 finds a 2100 x 2970 row,
    // 2970 x 2100 does not.
    const LONG rows = PaperTableRowCount(model);
    for (LONG i = 0; i < rows; ++i) {
        const LONG dw = model->pPaperSize[i].nWidth - w, dl = model->pPaperSize[i].nLength - l;
        if (dw >= -3 && dw <= 3 && dl >= -3 && dl <= 3) return i;
    }
    return -1;
}

LONG Clamp(LONG v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : v; }

void MergePaper(const ModelData* model, DEVMODEW* dm, OEMDEV* o, BOOL flag, const DEVMODEW& in, const DEVMODEEXT* ext) {
    const LONG inCode = in.dmPaperSize;
    LONG code = inCode;
    LONG index;
    // Code 0 means that the application gave only a size. The row number then serves directly as
    // the offered index, which relies on the offered list beginning with the paper table in its
    // own order. If no row fits, it becomes the user-defined paper.
    if (inCode == 0) {
        const LONG row = RowBySize(model, in.dmPaperWidth, in.dmPaperLength);
        code = row >= 0 ? model->pPaperSize[row].nValue : PAPER_CODE_USER;
        index = row >= 0 ? row : FindOfferedPaperIndex(model, o, ext, nullptr, PAPER_CODE_USER);
    } else {
        index = FindOfferedPaperIndex(model, o, ext, nullptr, inCode);
    }
    // A paper that is not offered leaves the record's paper as it was.
    if (index < 0) return;
    if (inCode != o->nPaperSize || (inCode == PAPER_CODE_USER && o->nPaperSize == PAPER_CODE_USER))
        o->nPaperSize = static_cast<SHORT>(code);
    LONG w = 0, l = 0;
    if (!GetOfferedPaperSize(model, o, ext, nullptr, index, &w, &l)) return;
    if (code == PAPER_CODE_USER) {
        LONG mins[2] = {}, maxs[2] = {};
        GetPaperSizeLimits2(model, mins, maxs);
        w = Clamp(in.dmPaperWidth, mins[0], maxs[0]);
        l = Clamp(in.dmPaperLength, mins[1], maxs[1]);
        // The inch size is recomputed only when the clamped size differs from the stored one, so
        // an unchanged paper does not have its inch figures replaced by rounded ones.
        if (w != o->sizInUserDefPaperMM.cx || l != o->sizInUserDefPaperMM.cy) {
            o->sizInUserDefPaperMM.cx = static_cast<SHORT>(w);
            o->sizInUserDefPaperMM.cy = static_cast<SHORT>(l);
            o->sizInUserDefPaperIN.cx = ToInchUnits(model, w);
            o->sizInUserDefPaperIN.cy = ToInchUnits(model, l);
        }
    }
    LONG margins[4];
    // Offered papers behind the table rows have no margins of their own and take the model's
    // user-paper area, or zeros without a model.
    if (index < PaperTableRowCount(model))
        for (int i = 0; i < 4; ++i) margins[i] = model->pPaperSize[index].Margins[i];
    else
        for (int i = 0; i < 4; ++i) margins[i] = model ? model->UserPaper_Area[i] : 0;
    o->sizPaper.cx = static_cast<SHORT>(w);
    o->sizPaper.cy = static_cast<SHORT>(l);
    o->rcMargin.left = static_cast<SHORT>(margins[0]);
    o->rcMargin.top = static_cast<SHORT>(margins[1]);
    o->rcMargin.right = static_cast<SHORT>(margins[2]);
    o->rcMargin.bottom = static_cast<SHORT>(margins[3]);
    if (o->nPaperSize & PAPER_CODE_FORM_BIT) {
        o->sizServerPaper.cx = static_cast<SHORT>(w);
        o->sizServerPaper.cy = static_cast<SHORT>(l);
    }
    // The automatic scale is taken after the new size and margins are in the record, because
    // GetPrintableArea is handed that record.
    if (o->bScaleAuto) o->nScale = static_cast<SHORT>(GetPrintableArea(model, dm, o, flag));
    // Only the two "same as the original" codes follow the new paper; any other output paper keeps
    // its size.
    if (o->nOutPaperSize == PAPER_CODE_OUT_SAME || o->nOutPaperSize == PAPER_CODE_OUT_SAME_NOZOOM)
        o->sizOutPaper = o->sizPaper;
}

void MergeResolution(const ModelData* model, OEMDEV* o, const DEVMODEW& in) {
    if (!model) return;
    bool changed = false;
    for (const ResolutionRecord* r = model->pResolution; r && r->szName[0]; ++r) {
        // Both directions must match one row, so a pair the model does not have changes nothing.
        if (r->nResoH != in.dmPrintQuality || r->nResoV != in.dmYResolution) continue;
        if (r->nResoH == o->nResoH && r->nResoV == o->nResoV) continue;
        o->nResoH = r->nResoH;
        o->nResoV = r->nResoV;
        o->nResoHV = r->nResoHV;
        changed = true;
    }
    // With the resolution unchanged, byResolution is left alone, so a choice among several rows
    // with the same pair survives the merge.
    if (!changed) return;
    for (const ResolutionRecord* r = model->pResolution; r->szName[0]; ++r)
        if (r->nResoH == o->nResoH && r->nResoV == o->nResoV) o->byResolution = static_cast<BYTE>(r->nValue);
}

void MergeDuplex(const ModelData* model, OEMDEV* o, const DEVMODEW& in, DWORD fields, bool excel) {
    // Taken before nDuplex changes below, so the decision rests on the settings the document came
    // with.
    const bool inForce = BookletOrBindingInForce(model, o) != FALSE;
    // Under Excel job control the incoming duplex is ignored; at most the binding edge is turned
    // to suit the orientation.
    if (excel) {
        if (inForce) AlignBindingToOrientation(o);
        return;
    }
    if (!(fields & DM_DUPLEX)) return;
    const bool twoSided = IsTwoSided(in.dmDuplex);
    // With booklet or binding in force, a two-sided request only adapts the edge and leaves
    // nDuplex as it is. A one-sided request switches it to 1.
    if (inForce) {
        if (!twoSided)
            o->nDuplex = 1;
        else
            MergeBindingByOrientation(o, in.dmOrientation);
        return;
    }
    // nDuplex 3 and 4 have no counterpart in the public field, which shows both as 2, so an
    // incoming value must not overwrite them.
    if (o->nDuplex == 3 || o->nDuplex == 4) return;
    o->nDuplex = twoSided ? 2 : 1;
    if (model && model->BindingEdge)
        MergeBindingByDuplex4(o, twoSided ? in.dmDuplex : 1);
    else if (twoSided)
        MergeBindingByDuplex(model, o, in.dmOrientation, in.dmDuplex);
}

}  // namespace

BOOL IsMonoDriver(HANDLE hPrinter, LPCWSTR printerName) {
    HANDLE opened = nullptr;
    // Only a handle opened here is closed at the end; one passed in stays the caller's.
    if (!hPrinter) hPrinter = opened = OpenPrinterByName(printerName);
    if (!hPrinter) return FALSE;
    BOOL mono = FALSE;
    DWORD needed = 0;
    // The first call only asks for the size. The driver name lies in the same buffer as the
    // structure, so it must be read before the buffer is freed.
    GetPrinterW(hPrinter, 2, nullptr, 0, &needed);
    if (needed >= sizeof(PRINTER_INFO_2W)) {
        auto* buffer = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, needed));
        if (buffer && GetPrinterW(hPrinter, 2, buffer, needed, &needed)) {
            const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer);
            const int n = lstrlenW(info->pDriverName);
            // The last four characters are compared with case: a name ending in "Mono" counts, one
            // ending in "mono" does not. Names shorter than four never reach the comparison.
            mono = n >= 4 && std::memcmp(info->pDriverName + n - 4, u"Mono", 4 * sizeof(WCHAR)) == 0;
        }
        if (buffer) HeapFree(GetProcessHeap(), 0, buffer);
    }
    if (opened) ClosePrinter(opened);
    return mono;
}

BOOL SetMonoDefaults(OEMDEV* o) {
    o->DevOvlInfo.DevOvlSurface.nDevOvlColor = 2;
    o->DevOvlInfo.DevOvlBack.nDevOvlColor = 2;
    o->nColorMode = 1;
    o->nCPE_CP_Color = 1;
    o->nCPE_SS_Color = 1;
    o->DateTimePageNo.nDT_Color = 1;
    o->DateTimePageNo.nPN_PrintNumColor = 1;
    o->nHFE_TextColor = 1;
    return TRUE;
}

// Writes dmDuplex for models without BindingEdge and tells whether it changed. Public 2 and 3 are
// the long-edge and short-edge flips, while nDuplex has codes of its own. The 3 and 4 cases come
// before bMusenToji, and an nDuplex that no case covers leaves dmDuplex alone.
BOOL SetStandardDuplex(const ModelData* model, DEVMODEW* dm, const OEMDEV* o) {
    const short before = dm->dmDuplex;
    if (o->nDuplex == 1)
        dm->dmDuplex = 1;
    else if (o->nDuplex == 3 || o->nDuplex == 4)
        dm->dmDuplex = 2;
    else if (o->bMusenToji)
        dm->dmDuplex = 2;
    else if (o->nDuplex == 2)
        dm->dmDuplex = IsFeedAlongSheet(model, o->nOrientation, o) ? 2 : 3;
    return dm->dmDuplex != before;
}

BOOL UpdateStandardDuplex(const ModelData* model, DEVMODEW* dm, const OEMDEV* o, BOOL excel) {
    const short before = dm->dmDuplex;
    if (excel) {
        // From host version 14 on, Excel is given one-sided; older ones keep the value already in
        // dmDuplex.
        if (o->dwHostVersion >= 14 && dm->dmDuplex != 1) dm->dmDuplex = 1;
        return dm->dmDuplex != before;
    }
    // Models with BindingEdge take the path below, which does not look at bMusenToji and treats
    // any other nDuplex as one-sided.
    if (!model || !model->BindingEdge) return SetStandardDuplex(model, dm, o);
    if (o->nDuplex == 2)
        dm->dmDuplex = IsFeedAlongSheet(model, o->nOrientation, o) ? 2 : 3;
    else if (o->nDuplex == 3 || o->nDuplex == 4)
        dm->dmDuplex = 2;
    else
        dm->dmDuplex = 1;
    return dm->dmDuplex != before;
}

// Moves the edge when the orientation no longer suits it and tells whether it did. Code 14 names
// no fixed edge and stays, as does everything in N-up state 0. The way back is not exact: with
// plain layout, 16 becomes 17 in landscape and then 15, not 16, in portrait.
BOOL MergeBindingByOrientation(OEMDEV* o, LONG orientation) {
    const BYTE before = o->nBinding;
    if (before == 14) return FALSE;
    const int state = NupState(o);
    const bool portrait = orientation == 1;
    if (state == 1) {
        if (portrait && before == 17) o->nBinding = 15;
        if (!portrait && (before == 15 || before == 16)) o->nBinding = 17;
    } else if (state == 2) {
        if (portrait && (before == 15 || before == 16)) o->nBinding = 17;
        if (!portrait && before == 17) o->nBinding = 15;
    }
    return o->nBinding != before;
}

BOOL AlignBindingToOrientation(OEMDEV* o) { return MergeBindingByOrientation(o, o->nOrientation); }

// Switches to two-sided, and replaces binding 14 by a fixed edge only where the requested flip
// differs from what the feed direction would give; an edge already chosen is kept. With bLayout 0,
// no N-up, portrait and a feed direction of 15, duplex 3 follows rule X and sets 17, while duplex
// 2 follows rule Y, finds nothing to turn and leaves 14.
BOOL MergeBindingByDuplex(const ModelData* model, OEMDEV* o, LONG orientation, LONG duplex) {
    const BYTE nDuplexBefore = o->nDuplex, before = o->nBinding;
    o->nDuplex = 2;
    if (o->nBinding == 14) {
        const LONG out = ResolveOutputPaperCode(model, o->nPaperSize, o->nOutPaperSize, o->InTrayPPFValue.nPPFIndex,
                                                o->InTrayPPFValue.nPPFPaper);
        const LONG a = ResolveFeedDirection(model, out, GetPreviewSheetKind(model, o->nOrientation, o), o);
        const int state = NupState(o);
        // Rule X for one of the two duplex values, rule Y for the other, by layout and N-up state.
        bool ruleX = false, known = state != 0 && (duplex == 2 || duplex == 3);
        if (known) {
            const bool firstTurns = (o->bLayout == 0) == (state == 1);  // the Y-first rows of the table
            ruleX = firstTurns ? duplex == 3 : duplex == 2;
        }
        if (known && ruleX) {
            if (orientation == 1 && a == 15) o->nBinding = 17;
            if (orientation == 2 && a == 17) o->nBinding = 15;
        } else if (known) {
            if (orientation == 1 && a == 17) o->nBinding = 15;
            if (orientation == 2 && a == 15) o->nBinding = 17;
        }
    }
    return o->nBinding != before || o->nDuplex != nDuplexBefore;
}

BOOL MergeBindingByDuplex4(OEMDEV* o, LONG d) {
    // Counterpart of MergeBindingByDuplex for models with BindingEdge, where the edges are pairs
    // of codes from 0 to 7. Portrait without N-up gives 0 for duplex 2 and 6 for duplex 3; 2up
    // turns the page, so the same sheet gives 2 and 4. Other duplex values change nothing.
    const LONG k = NupValue(o);
    if (k >= 6) return FALSE;
    const bool turned = k == 1 || k == 3;
    const bool p = o->nOrientation == 1;
    BYTE pair[2];
    if (d == 2) {
        const bool high = (turned && p) || (!turned && !p);
        pair[0] = high ? 2 : 0;
    } else if (d == 3) {
        const bool high = (turned && !p) || (!turned && p);
        pair[0] = high ? 6 : 4;
    } else {
        return FALSE;
    }
    pair[1] = static_cast<BYTE>(pair[0] + 1);
    // Both codes of a pair suit the requested flip, so a stored second one, such as 7 for 6, is
    // not reset to the first.
    if (o->nBinding == pair[0] || o->nBinding == pair[1]) return FALSE;
    o->nBinding = pair[0];
    return TRUE;
}

void UpdateCmnDModeArea(const ModelData* model, DEVMODEW* dm, OEMDEV* o, const DEVMODEEXT* ext, BOOL flag,
                        LPCWSTR printerName) {
    if (!dm || !o) return;
    // The standard fields never carry a value the model does not offer.
    BringToModelValues(model, o);
    if (printerName) CopyWide(dm->dmDeviceName, printerName, CCHDEVICENAME);
    // Looked up after BringToModelValues, which may have changed the paper code; a negative index
    // means that the paper is not offered.
    const LONG index = FindOfferedPaperIndex(model, o, ext, nullptr, o->nPaperSize);
    dm->dmOrientation = o->nOrientation;
    dm->dmPaperSize = o->nPaperSize;
    dm->dmPaperLength = o->sizPaper.cy;
    dm->dmPaperWidth = o->sizPaper.cx;
    dm->dmCopies = static_cast<short>(o->nCopies);
    dm->dmDefaultSource = o->nDefaultSource;
    dm->dmPrintQuality = o->nResoH;
    // The colour field follows the model data, not the record's colour mode.
    dm->dmColor = model && model->dmColor == 2 ? 1 : 2;
    bool excel = false;
    if (IsExcelProcess()) {
        HANDLE h = OpenPrinterByName(printerName);
        // An unreachable printer has no per-user value, so the model's default decides.
        excel = (h ? ReadExcelJobCtrl(model, h) : (model ? model->ExcelJobCtrlDefault : 0)) != 0;
        if (h) ClosePrinter(h);
    }
    UpdateStandardDuplex(model, dm, o, excel);
    dm->dmYResolution = o->nResoV;
    // 3 and 2 are the public values for substituting device fonts and for downloading. Any other
    // nTTFont leaves dmTTOption as it is.
    if (o->nTTFont == 0) dm->dmTTOption = 3;
    if (o->nTTFont == 1) dm->dmTTOption = 2;
    // Widened through LONG so that a negative type keeps its sign bits: -1 becomes 0xFFFFFFFF.
    // MergeDMode converts the model's values to DWORD before comparing, so such a type is found
    // again.
    dm->dmMediaType = static_cast<DWORD>(static_cast<LONG>(o->nMediaType));
    dm->dmICMMethod = o->ColorICM.nMethod;
    dm->dmICMIntent = o->ColorICM.nIntent;
    // Only the flag is set here; dmCollate itself keeps its value, which the merge puts there
    // directly.
    dm->dmFields |= DM_COLLATE;
    // Without an offered paper, an old form name would contradict the paper fields, so name and
    // flag both go. In the other case the name is written only if the caller wants it, passes ext
    // and the printer opens.
    if (index < 0) {
        dm->dmFields &= ~static_cast<DWORD>(DM_FORMNAME);
        std::memset(dm->dmFormName, 0, sizeof dm->dmFormName);
    } else if (ext && flag) {
        if (HANDLE h = OpenPrinterByName(printerName)) {
            WCHAR name[CCHFORMNAME] = {};
            if (GetOfferedPaperName(model, o, ext, h, index, name, CCHFORMNAME))
                std::memcpy(dm->dmFormName, name, sizeof name);
            ClosePrinter(h);
        }
    }
}

// Fills out with as much of the incoming DEVMODE as its dmSize covers, zeros behind that, and
// clears the listed flags whose field is cut off. Returns FALSE, with out all zero, for null or a
// size below the minimum.
BOOL ReadIncomingDevMode(const DEVMODEW* in, DEVMODEW* out) {
    std::memset(out, 0, sizeof *out);
    if (!in) return FALSE;
    WORD size;
    std::memcpy(&size, reinterpret_cast<const BYTE*>(in) + offsetof(DEVMODEW, dmSize), sizeof size);
    if (size < kMinIncomingSize) return FALSE;
    // A dmSize larger than this DEVMODEW is cut to it, so the copy never overruns out.
    const size_t held = size < sizeof(DEVMODEW) ? size : sizeof(DEVMODEW);
    std::memcpy(out, in, held);
    for (const FieldEnd& f : kFieldEnds)
        if (f.end > held) out->dmFields &= ~f.flag;
    return TRUE;
}

void MergeDMode(const ModelData* model, DEVMODEW* dm, OEMDEV* o, BOOL flag, const DEVMODEW* pIn, LPCWSTR printerName,
                const DEVOPTION* pDevOption) {
    // Nothing is merged when the incoming DEVMODE is refused or the memory for ext is not to be
    // had; dm and o then stay as they were.
    DEVMODEW in;
    if (!dm || !o || !ReadIncomingDevMode(pIn, &in)) return;
    // The offered list of the merge sees the caller's device options.
    auto* ext = static_cast<DEVMODEEXT*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(DEVMODEEXT)));
    if (!ext) return;
    std::memcpy(&ext->DevOption, pDevOption ? pDevOption : ProcBuiltInDevOption(), sizeof(DEVOPTION));
    const DWORD fields = in.dmFields;
    // Orientation goes first because the paper's automatic scale and the binding rules work on the
    // record's orientation.
    if ((fields & DM_ORIENTATION) && (in.dmOrientation == 1 || in.dmOrientation == 2))
        o->nOrientation = static_cast<BYTE>(in.dmOrientation);
    if (fields & DM_PAPERSIZE) MergePaper(model, dm, o, flag, in, ext);
    if ((fields & DM_MEDIATYPE) && model)
        for (const OptionParamItem* r = model->pMediaType; r && r->szName[0]; ++r)
            if (static_cast<DWORD>(r->nValue) == in.dmMediaType) {
                o->nMediaType = static_cast<SHORT>(r->nValue);
                break;
            }
    if (fields & DM_COPIES) {
        LONG copies = in.dmCopies;
        // Capped first and raised to 1 last: with a maximum of 99, 500 becomes 99 and -3 becomes
        // 1.
        if (model && copies > model->Copies_Max) copies = model->Copies_Max;
        o->nCopies = static_cast<WORD>(copies < 1 ? 1 : copies);
    }
    if ((fields & DM_DEFAULTSOURCE) && model)
        for (const InTrayItem* r = model->pInTray; r && r->szName[0]; ++r)
            if (r->nValue == in.dmDefaultSource) {
                o->nDefaultSource = static_cast<SHORT>(r->nValue);
                break;
            }
    if (fields & (DM_PRINTQUALITY | DM_YRESOLUTION)) MergeResolution(model, o, in);
    MergeDuplex(model, o, in, fields, MergeExcelFlag(model, o, printerName));
    if ((fields & DM_COLLATE) && (in.dmCollate == 0 || in.dmCollate == 1)) dm->dmCollate = in.dmCollate;
    // The merges above can leave combinations that do not go together, so the record is normalized
    // before UpdateCmnDModeArea copies it into the public fields.
    NormalizeBinding(model, o);
    NormalizePageLayout(o);
    NormalizeEdgeByOrientation(o);
    NormalizeSheetKindSetting(model, o);
    UpdateCmnDModeArea(model, dm, o, ext, flag, printerName);
    HeapFree(GetProcessHeap(), 0, ext);
}

void ResetDocDMode(const ModelData* model, DEVMODEW* dm, OEMDEV* o, BOOL flag, LPCWSTR printerName) {
    if (o) {
        // The handle the caller placed is run-time state, not a setting: it survives the reset.
        const HANDLE hPrinter = o->hPrinter;
        // The defaults are laid in layers: built-in record, locale paper, mono colours, and last
        // the record stored with the printer, which replaces all of them.
        std::memcpy(o, ProcBuiltInOemDev(), sizeof(OEMDEV));
        ApplyLocaleDefaultPaper(model, o);
        if (IsMonoDriver(nullptr, printerName)) SetMonoDefaults(o);
        if (HANDLE h = OpenPrinterByName(printerName)) {
            OEMDEV stored;
            DWORD type = 0, needed = 0;
            WCHAR value[] = u"EasySetFirstOEMDev";
            // The stored record is taken only whole, as binary data of exactly this record's size;
            // anything else leaves the defaults built so far.
            if (GetPrinterDataW(h, value, &type, reinterpret_cast<LPBYTE>(&stored), sizeof stored, &needed) ==
                    ERROR_SUCCESS &&
                type == REG_BINARY && needed == sizeof stored) {
                std::memcpy(o, &stored, sizeof stored);
                o->szPresetName[31] = 0;  // the stored name ends inside its field
            }
            ClosePrinter(h);
        }
        // Put back last, since both the built-in and the stored record overwrite the field.
        o->hPrinter = hPrinter;
    }
    // Without device options (ext is null) the form name is not looked up; it is only cleared when
    // the paper is not offered.
    if (dm && o) UpdateCmnDModeArea(model, dm, o, nullptr, flag, printerName);
}

// Counts the characters of text n, which starts n * 290 characters into the pool: text 2 at 580. A
// text that fills its entry has no terminator and gives 290; a null pool or an n of 999 or more
// gives 0.
DWORD GetMessageTextLength(const WCHAR* pool, DWORD n) {
    if (!pool || n >= MESSAGE_POOL_ENTRIES) return 0;
    const WCHAR* text = pool + static_cast<size_t>(n) * MESSAGE_POOL_CHARS;
    DWORD len = 0;
    while (len < MESSAGE_POOL_CHARS && text[len]) ++len;
    return len;
}

LONG GetMaxDigitCount(LONG a, LONG b) {
    WCHAR text[16];
    // wsprintfW returns the characters written, so a minus sign counts too: -120 and 99 give 4.
    // The longest LONG takes 11 characters and fits the buffer.
    const LONG na = wsprintfW(text, u"%d", a);
    const LONG nb = wsprintfW(text, u"%d", b);
    return na > nb ? na : nb;
}

// ---- per-page work banks ----

namespace {
FeatureWorkEntry g_banks[WORK_BANK_COUNT][WORK_BANK_SLOTS];
// Guards the layout: a change to the entry or to the bank dimensions that alters these sizes stops
// the build.
static_assert(sizeof(g_banks) == 81920 && sizeof(g_banks[0]) == WORK_BANK_SIZE);
FirstUseStep g_banksStep;
DWORD g_deferredRelations = 0;  // written before arming, read by the step
// Set when the banks are handed out or allocated: banks nobody had are still all zero, and the
// release leaves their 80 KB untouched (most processes never map those pages).
std::atomic<bool> g_banksUsed{false};
}  // namespace

FeatureWorkEntry* FeatureWorkBanks() {
    g_banksStep.Run([] { AllocFeatureWorkBuffers(ProcModel(), g_deferredRelations); });
    // Marked before the pointer leaves, because a caller can store handles in the entries even if
    // nothing was allocated here. The result is one flat array, with each bank's slots following
    // those of the bank before.
    g_banksUsed.store(true, std::memory_order_relaxed);
    return &g_banks[0][0];
}

void DeferFeatureWorkBuffers(DWORD relationCount) {
    // The count is stored before arming, so the step that runs at first use finds it.
    g_deferredRelations = relationCount;
    g_banksStep.Arm();
}

void ForgetDeferredWorkBuffers() {
    // Disarmed first, so a later first use cannot bring the released buffers back.
    g_banksStep.Disarm();
    FreeFeatureWorkBuffers();
}

// Resets the counters and adds missing buffers in the first PPS_LVEditLines slots of each bank.
// Existing buffers are kept, so a repeated call leaks nothing, but an array already there keeps
// its length until FreeFeatureWorkBuffers, even if relationCount differs. A failure does not end
// the loop: the result is FALSE, and what was obtained stays for the release. Without a model
// there are no slots and the result is TRUE.
BOOL AllocFeatureWorkBuffers(const ModelData* model, DWORD relationCount) {
    LONG slots = model ? model->PPS_LVEditLines : 0;
    if (slots > WORK_BANK_SLOTS) slots = WORK_BANK_SLOTS;
    g_banksUsed.store(true, std::memory_order_relaxed);
    BOOL ok = TRUE;
    for (auto& bank : g_banks)
        for (LONG i = 0; i < slots; ++i) {
            FeatureWorkEntry& e = bank[i];
            e.nCounter = 0;
            e.nCounter2 = 0;
            if (!e.hPerPage) e.hPerPage = GlobalAlloc(GHND, WORK_BANK_BLOCK_SIZE);
            if (!e.pRelationValues && relationCount)
                e.pRelationValues = static_cast<LONG*>(
                    HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, static_cast<SIZE_T>(relationCount) * sizeof(LONG)));
            if (!e.hPerPage || (relationCount && !e.pRelationValues)) ok = FALSE;
        }
    return ok;
}

void FreeFeatureWorkBuffers() {
    // The exchange also clears the mark, so a second release returns at once.
    if (!g_banksUsed.exchange(false, std::memory_order_relaxed)) return;
    for (auto& bank : g_banks)
        for (FeatureWorkEntry& e : bank) {
            if (e.hPerPage) GlobalFree(e.hPerPage);
            if (e.pRelationValues) HeapFree(GetProcessHeap(), 0, e.pRelationValues);
            std::memset(&e, 0, sizeof e);
        }
}

// ---- exports ----

DRVEXPORT WORD WINAPI Prc_GetDriverVersion() { return DRIVER_VERSION; }

DRVEXPORT BOOL WINAPI Prc_ResetDocDMode(DEVMODEW* pDevMode, OEMDEV* pOemDev, BOOL formNameFlag, LPCWSTR printerName) {
    ResetDocDMode(ProcModel(), pDevMode, pOemDev, formNameFlag, printerName);
    return TRUE;
}

DRVEXPORT BOOL WINAPI Prc_ResetDevDMode(DEVMODEEXT* pExt) {
    if (!pExt) return FALSE;
    // Zeroed first, so that what the halftone header and the device options do not cover is 0.
    std::memset(pExt, 0, sizeof *pExt);
    FillCompiledHalftoneHeader(&pExt->HTInfo);
    std::memcpy(&pExt->DevOption, ProcBuiltInDevOption(), sizeof(DEVOPTION));
    return TRUE;
}

DRVEXPORT void WINAPI Prc_ResetDevOption(DEVOPTION* pDevOption) {
    if (pDevOption) std::memcpy(pDevOption, ProcBuiltInDevOption(), sizeof(DEVOPTION));
}

DRVEXPORT void WINAPI Prc_UpdateCmnDModeArea(DEVMODEW* pDevMode, OEMDEV* pOemDev, DEVMODEEXT* pExt, BOOL formNameFlag,
                                             LPCWSTR printerName) {
    UpdateCmnDModeArea(ProcModel(), pDevMode, pOemDev, pExt, formNameFlag, printerName);
}

DRVEXPORT void WINAPI Prc_MergeDMode(DEVMODEW* pDevMode, OEMDEV* pOemDev, BOOL formNameFlag, const DEVMODEW* pIn,
                                     LPCWSTR printerName, DEVOPTION* pDevOption) {
    MergeDMode(ProcModel(), pDevMode, pOemDev, formNameFlag, pIn, printerName, pDevOption);
}

DRVEXPORT OEMDEV* WINAPI FindOEMDevPtr(DEVMODEW* pDevMode) {
    if (!pDevMode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const WORD size = pDevMode->dmSize;
    const DWORD extra = pDevMode->dmDriverExtra;
    if (extra < 12) return nullptr;
    // The private area starts where dmSize says, not at sizeof(DEVMODEW), as the caller's public
    // part may have another length.
    BYTE* area = reinterpret_cast<BYTE*>(pDevMode) + size;
    // Only a whole record inside the caller's private area is taken.
    for (DWORD p = 0; p + OEMDEV_SIZE <= extra; ++p) {
        // The record may start at any byte, so its head is copied out before the test. Size,
        // signature and version must all fit, which keeps stray bytes from passing as a record.
        // The result points into the caller's DEVMODE and lives only as long as it does.
        DWORD words[3];
        std::memcpy(words, area + p, sizeof words);
        if (words[0] == OEMDEV_SIZE && std::memcmp(&words[1], OEMDEV_SIGNATURE, 4) == 0 && words[2] == OEMDEV_VERSION)
            return reinterpret_cast<OEMDEV*>(area + p);
    }
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
}

DRVEXPORT HMODULE WINAPI GetImgResInst() { return ProcImageResourceModule(); }
