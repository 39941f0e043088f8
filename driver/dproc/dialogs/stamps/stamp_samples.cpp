// The date sample the stamp popups show, and the display text without its brackets.
#include <cstring>
#include <memory>

#include "constraints/constraint_engine.h"
#include "dialogs/device/popup_layout.h"
#include "dproc_exports.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "dialogs/stamps/stamp_dialogs.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/strings.h"
#include "win/user.h"
#include "ids/stamp_dialogs_ids.h"
#include "dialogs/stamps/stamp_samples.h"

using namespace stampkit;

namespace stampdlg {

// Builds the date sample by finding the option rows that match the record's format values and
// joining their texts without the first and last character. DateSample takes both rows from
// ListRows and sends each text through Unbracketed into a small buffer. A text shorter than two
// characters comes out empty, and a long one is cut to the buffer.
void Unbracketed(const WCHAR* text, WCHAR* out, size_t capacity) {
    out[0] = 0;
    const size_t n = static_cast<size_t>(lstrlenW(text));
    if (n < 2) return;
    const size_t keep = n - 2 < capacity - 1 ? n - 2 : capacity - 1;
    std::memcpy(out, text + 1, keep * sizeof(WCHAR));
    out[keep] = 0;
}

bool DateSample(const OemDateTimeFormat& f, WCHAR (&out)[128]) {
    out[0] = 0;
    const OptionItem* date = nullptr;
    const OptionItem* time = nullptr;
    for (const OptionItem* r : ListRows("DateFormat"))
        if (r->nValue == static_cast<LONG>(f.wDateFormat)) date = r;
    for (const OptionItem* r : ListRows("TimeFormat"))
        if (r->nValue == static_cast<LONG>(f.wTimeFormat)) time = r;
    // Both rows are needed even when the time is not printed, so an unmatched time value also
    // returns false, with out left empty.
    if (!date || !time) return false;
    WCHAR part[64] = {};
    Unbracketed(date->szText, part, 64);
    lstrcpynW(out, part, 128);
    if (f.bTimeFormat) {
        Unbracketed(time->szText, part, 64);
        const int n = lstrlenW(out);
        if (n < 126) {
            // A date of n = 10 characters puts the blank at index 10 and the time at 11, with 117
            // places left including the terminator.
            out[n] = u' ';
            lstrcpynW(out + n + 1, part, 127 - n);
        }
    }
    return true;
}

}  // namespace stampdlg
