// Lengths of the image shift dialogs: both unit copies of a value, rounded half away from zero, and
// ranges in inch taken inward from the mm ranges.
#include "dialogs/layout/shift_and_binding_popups.h"
#include "win/strings.h"

namespace {

LONG Away(LONG v, LONG multiply, LONG add, LONG divide) {
    const long long m = v < 0 ? -static_cast<long long>(v) : v;
    const long long r = (m * multiply + add) / divide;
    return static_cast<LONG>(v < 0 ? -r : r);
}

}  // namespace

LONG MmToInch1000(LONG tenthMm) {
    LONG v = 0;
    MmToInch1000(tenthMm, &v);
    return v;
}
LONG InchToMm10(LONG milInch) {
    LONG v = 0;
    InchToMm10(milInch, &v);
    return v;
}
LONG Mm100ToInch10000(LONG hundredthMm) { return Away(hundredthMm, 10000, 1270, 2540); }
LONG Inch10000ToMm100(LONG inch10000) { return Away(inch10000, 2540, 5000, 10000); }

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
    if (p[n] == u'.' && p[n + 1] == 0) return FALSE;
    return TRUE;
}
