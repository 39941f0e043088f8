// The default settings of the library's dialogs (see doc_defaults.h).
#include "doc_defaults.h"

#include <cstring>
#include <memory>
#include <new>

#include "dd_module.h"
#include "default_settings.h"
#include "device_model.h"
#include "model_data.h"
#include "win/kernel.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "zpd_reader.h"

namespace {

// Fills a settings record for the dialogs. A complete record stored with the printer wins;
// otherwise the built-in defaults are copied, the paper and units are fitted to the user's locale,
// and the colour fields are changed for drivers whose name ends in "Mono". The work is done on the
// caller's record, so the shared defaults stay unchanged.
LONG LocaleNumber(LCTYPE type) {
    WCHAR text[16] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, text, 16) <= 0) return 0;
    LONG v = 0;
    // Reads leading digits only: "49" gives 4 and then 49, and a text without digits gives 0.
    for (const WCHAR* p = text; *p >= u'0' && *p <= u'9'; ++p) v = v * 10 + (*p - u'0');
    return v;
}

const PaperSizeRecord* PaperByCode(const ModelData* model, LONG code) {
    for (const PaperSizeRecord* row = model->pPaperSize; row->szName[0]; ++row)
        if (row->nValue == code) return row;
    return nullptr;
}

}  // namespace

void SetLocaleDefaultPaper(OEMDEV* o) {
    const ModelData* model = DdModel();
    if (!o) return;
    const PaperSizeRecord* paper = nullptr;
    if (model && model->pPaperSize) {
        const LONG country = LocaleNumber(LOCALE_ICOUNTRY);
        LONG code = -1;
        // Takes the first paper that lists the user's country. A country list ends at a zero or
        // after 47 entries.
        for (const PaperSizeRecord* row = model->pPaperSize; row->szName[0] && code < 0; ++row)
            for (DWORD c = 0; c < 47 && row->Countries[c] != 0; ++c)
                if (static_cast<LONG>(row->Countries[c]) == country) {
                    code = row->nValue;
                    break;
                }
        if (code < 0) {
            // The data file's default item of "PaperSize" (a code that is not positive gives none).
            WCHAR path[MAX_PATH];
            ZpdFile* file = DdCompanionPath(u"ZELTOR_D.ZPD", path) ? ZpdOpen(path) : nullptr;
            LONG item = 0;
            if (file && ReadPaperSizeItem(file, model, nullptr, &item, nullptr) && item > 0) code = item;
            if (file) ZpdClose(file);
        }
        if (code > 0) paper = PaperByCode(model, code);
    }
    // When no paper was found, the size and margins already in the record stay and the custom
    // sizes below follow them.
    if (paper) {
        o->nPaperSize = static_cast<SHORT>(paper->nValue);
        o->sizPaper.cx = static_cast<SHORT>(paper->nWidth);
        o->sizPaper.cy = static_cast<SHORT>(paper->nLength);
        o->rcMargin.left = static_cast<SHORT>(paper->Margins[0]);
        o->rcMargin.top = static_cast<SHORT>(paper->Margins[1]);
        o->rcMargin.right = static_cast<SHORT>(paper->Margins[2]);
        o->rcMargin.bottom = static_cast<SHORT>(paper->Margins[3]);
    }
    o->sizInUserDefPaperMM = o->sizPaper;
    o->sizOutUserDefPaperMM = o->sizPaper;
    // The factor sets the precision of the inch sizes. Adding 127, half the divisor, rounds to
    // nearest: 2100 becomes 827 with factor 100 and 8268 with 1000.
    const LONG k = model && model->FigureType ? 1000 : 100;
    const LONG w = o->sizPaper.cx, l = o->sizPaper.cy;
    o->sizInUserDefPaperIN.cx = static_cast<SHORT>((w * k + 127) / 254);
    o->sizInUserDefPaperIN.cy = static_cast<SHORT>((l * k + 127) / 254);
    o->sizOutUserDefPaperIN = o->sizInUserDefPaperIN;
    // Windows reports 1 here for the U.S. measurement system.
    const BYTE us = LocaleNumber(LOCALE_IMEASURE) == 1 ? 1 : 0;
    o->byUnitInUserDefPaper = us;
    o->byUnitOutUserDefPaper = us;
    o->byBindingUnit = us;
    o->byImageShiftUnit = us;
}

// Returns null only for a null target. Later failures still return the record as filled so far.
OEMDEV* FillDefaultDocSettings(HANDLE printer, OEMDEV* target) {
    if (!target) return nullptr;
    DWORD type = 0, got = 0;
    WCHAR name[] = u"DefaultOEMDEV";
    // The stored record must match the structure's size exactly, and is then returned without
    // locale or colour changes. Anything else is replaced by the defaults.
    if (printer &&
        GetPrinterDataW(printer, name, &type, reinterpret_cast<BYTE*>(target), sizeof(OEMDEV), &got) == ERROR_SUCCESS &&
        got == sizeof(OEMDEV))
        return target;
    // The locale goes onto the caller's copy: the library's built-in record stays as it was built.
    const BuiltInDefaults* defaults = DdBuiltInDefaults();
    if (defaults) std::memcpy(target, &defaults->OemDev, sizeof(OEMDEV));
    SetLocaleDefaultPaper(target);
    DWORD need = 0;
    if (!printer) return target;
    // The first call only asks for the size. The driver name lies inside the buffer, so info must
    // live until the comparison is done.
    GetPrinterW(printer, 2, nullptr, 0, &need);
    std::unique_ptr<BYTE[]> info(need >= sizeof(PRINTER_INFO_2W) ? new (std::nothrow) BYTE[need] : nullptr);
    if (!info || !GetPrinterW(printer, 2, info.get(), need, &need)) return target;
    LPCWSTR driver = reinterpret_cast<const PRINTER_INFO_2W*>(info.get())->pDriverName;
    const int n = driver ? lstrlenW(driver) : 0;
    // The length check keeps the indexes from going below zero; the comparison is case-sensitive.
    if (n >= 4 && driver[n - 4] == u'M' && driver[n - 3] == u'o' && driver[n - 2] == u'n' && driver[n - 1] == u'o') {
        target->nColorMode = 1;
        target->nCPE_CP_Color = 1;
        target->nCPE_SS_Color = 1;
        target->DateTimePageNo.nDT_Color = 1;
        target->DateTimePageNo.nPN_PrintNumColor = 1;
        target->nHFE_TextColor = 1;
        target->DevOvlInfo.DevOvlSurface.nDevOvlColor = 2;
        target->DevOvlInfo.DevOvlBack.nDevOvlColor = 2;
    }
    return target;
}
