// Lengths of the image shift dialogs: both unit copies of a value, rounded half away from zero, and
// ranges in inch taken inward from the mm ranges.
#include "layoutdlg2/layout_popups2.h"
#include "win/strings.h"

namespace {

// Works on the magnitude in 64 bits and puts the sign back last, so both signs round alike.
// Callers pass half the divisor as `add`: -1 tenth of a millimetre gives (1000 + 127) / 254 = 4,
// so -4.
LONG Away(LONG v, LONG multiply, LONG add, LONG divide) {
    const long long m = v < 0 ? -static_cast<long long>(v) : v;
    const long long r = (m * multiply + add) / divide;
    return static_cast<LONG>(v < 0 ? -r : r);
}

}  // namespace

LONG MmToInch1000(LONG tenthMm) { return Away(tenthMm, 1000, 127, 254); }
LONG InchToMm10(LONG milInch) { return Away(milInch, 254, 500, 1000); }
LONG Mm100ToInch10000(LONG hundredthMm) { return Away(hundredthMm, 10000, 1270, 2540); }
LONG Inch10000ToMm100(LONG inch10000) { return Away(inch10000, 2540, 5000, 10000); }

void FormatShiftRangeText(BOOL inch, LONG minimum, LONG maximum, WCHAR* out, int capacity) {
    out[0] = 0;
    // A range of 0 to 0 stands for no range and leaves the text empty.
    if (minimum == 0 && maximum == 0) return;
    const LONG scale = inch ? 1000 : 10;
    const LONG lf = (minimum < 0 ? -minimum : minimum) % scale, hf = (maximum < 0 ? -maximum : maximum) % scale;
    // The sign goes on the whole part, also when that part is 0.
    WCHAR lw[16] = {}, hw[16] = {};
    // For -5 tenths the quotient is 0, so the sign is written as text and the result begins
    // "mm[-0.5".
    wnsprintfW(lw, 16, u"%s%d", minimum < 0 ? u"-" : u"", static_cast<int>((minimum < 0 ? -minimum : minimum) / scale));
    wnsprintfW(hw, 16, u"%s%d", maximum < 0 ? u"-" : u"", static_cast<int>((maximum < 0 ? -maximum : maximum) / scale));
    if (inch)
        wnsprintfW(out, capacity, u"inch[%s.%03d...%s.%03d]", lw, static_cast<int>(lf), hw, static_cast<int>(hf));
    else
        wnsprintfW(out, capacity, u"mm[%s.%0d...%s.%0d]", lw, static_cast<int>(lf), hw, static_cast<int>(hf));
}

// Judges the placing of the minus sign and the point. Null and empty texts pass; a minus must come
// first with something other than a point behind it, so "-5" passes while "-", "-.5", ".5" and
// "5-" do not.
BOOL IsDecimalText(const WCHAR* text) {
    if (!text) return TRUE;
    int minus = 0, points = 0;
    for (const WCHAR* p = text; *p; ++p) {
        if (*p == u'-') ++minus;
        if (*p == u'.') ++points;
    }
    if (minus > 1 || points > 1) return FALSE;
    if (minus == 1 && (text[0] != u'-' || text[1] == 0 || text[1] == u'.')) return FALSE;
    if (points == 1 && text[0] == u'.') return FALSE;
    const WCHAR* p = text + (text[0] == u'-' ? 1 : 0);
    int n = 0;
    while (n < 7 && p[n] >= u'0' && p[n] <= u'9') ++n;
    // A point needs something behind it: "12." is refused and "12.0" passes.
    if (p[n] == u'.' && p[n + 1] == 0) return FALSE;
    return TRUE;
}
