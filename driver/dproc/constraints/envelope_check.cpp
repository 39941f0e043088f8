// Envelopes need the envelope fusing unit: the check tells the user when the document's media,
// size, output method, duplex or tray do not fit it.
#include <cstdio>
#include <cstring>

#include "constraint_internal.h"
#include "base/device_option_values.h"
#include "base/text_compare.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "win/user.h"

namespace {

// Compares a document's media, output size, duplex, source and output method with what envelopes
// need, shows a message for each mismatch it meets and returns 2, or 1 when it finds none. Mode 1
// tests only the size, with the media taken from the default source's tray entry. Mode 0 also asks
// the device options whether the unit is fitted, which decides the rules that follow the size
// test.
constexpr LONG kEnvelope = 270;

void ShowMessage(LONG number) {
    const WCHAR* text = PoolText(POOL_MESSAGE, number);
    WCHAR fallback[16] = u"";
    if (!text) {
        // An empty entry still tells the user which check failed.
        char digits[12];
        std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(number));
        for (size_t i = 0; digits[i] && i < 15; ++i) fallback[i] = static_cast<unsigned char>(digits[i]);
        text = fallback;
    }
    ConstraintMessageBox(GetActiveWindow(), text, PoolText(POOL_MESSAGE, 8), MB_OK | MB_ICONINFORMATION);
}

// Both ends are allowed: 1000 by 1350 and 2450 by 3750 pass, while a width of 999 or 2451 fails.
bool OutsideEnvelopeRange(LONG width, LONG length) {
    return width < 1000 || width > 2450 || length < 1350 || length > 3750;
}

}  // namespace

LONG PaperSourceCode(const char* name, LONG fallback) {
    for (const PaperSourceRow* row = PaperSourceTable; row->szName[0]; ++row)
        if (SameTextNoCase(row->szName, name)) return row->nSource;
    return fallback;
}

// The source 0x7FFF stands for the settings' own default source. Without per-tray settings, or
// when no tray row has the source, the answer is the document's media type.
LONG GetTrayPaperEntry(const ModelData* m, LONG source, const OEMDEV* o) {
    if (!o) return 0;
    if (source == 0x7FFF) source = o->nDefaultSource;
    if (!m || !m->PaperSourceTraySetting) return o->nMediaType;
    if (source == PaperSourceCode("InTrayAuto", 7)) return o->PTInfoAuto.nPaperType2;
    for (const OemPaperTypeInfo& row : o->PTInfoEach)
        if (row.nValue == source) return row.nPaperType2;
    return o->nMediaType;
}

DRVEXPORT LONG WINAPI CheckEnvelopeFusingUnitDepend(const DEVOPTION* devOption, const OEMDEV* o, LONG mode) {
    if (!o) return 1;
    const ModelData* m = ProcModel();
    const LONG tray4 = PaperSourceCode("InTray4", 260);
    const LONG media = mode == 1 ? GetTrayPaperEntry(m, 0x7FFF, o) : o->nMediaType;
    const bool printerMethod = o->nOutputMethod == 7 || o->nOutputMethod == 3;
    const bool fitted =
        mode == 0 && devOption &&
        IsDevOptionValue(devOption, ProcDeviceOptionTable(), "OpEnvelopeFusingUnit", "EnaOpEnvelopeFusingUnit");
    LONG result = 1;
    const bool sizeCheck = mode == 1 || fitted || printerMethod;
    if (sizeCheck && media == kEnvelope &&
        (o->nOutPaperSize == 256 || (o->nOutPaperSize == 357 && o->nPaperSize == 256))) {
        if (OutsideEnvelopeRange(o->sizOutPaper.cx, o->sizOutPaper.cy)) {
            // Output size 357 gets here only with input size 256, so the unit that picks the
            // message is then the input paper's.
            const BYTE unit = o->nOutPaperSize == 256 ? o->byUnitOutUserDefPaper : o->byUnitInUserDefPaper;
            ShowMessage(unit == 0 ? 451 : 452);
            result = 2;
        }
    }
    if (mode == 1) return result;
    // A bad size has already shown its message by now, so one call can show 454 as well.
    if (fitted) {
        if (media == kEnvelope && o->nDuplex == 1 && o->nDefaultSource == tray4) return result;
        if (!printerMethod || media == kEnvelope) {
            ShowMessage(454);
            return 2;
        }
        return result;
    }
    if (media != kEnvelope || printerMethod) return result;
    ShowMessage(453);
    return 2;
}
