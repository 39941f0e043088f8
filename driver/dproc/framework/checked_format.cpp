// Message texts of the data file are formats for numbers and texts the program passes. A text that
// asks for more arguments, or for another kind, than the program gives must not read beyond them:
// such conversions are copied as they stand.
#include "framework/text_rules.h"
#include "win/strings.h"

int FormatChecked(WCHAR* out, int capacity, const WCHAR* format, const FormatArg* args, int count) {
    if (!out || capacity <= 0) return 0;
    int n = 0, next = 0;
    auto put = [&](WCHAR c) {
        if (n + 1 < capacity) out[n++] = c;
    };
    for (const WCHAR* p = format ? format : u""; *p;) {
        if (*p != u'%') {
            put(*p++);
            continue;
        }
        if (p[1] == u'%') {
            put(u'%');
            p += 2;
            continue;
        }
        // %[flags][width][.precision][h|l|ll]conversion
        const WCHAR* q = p + 1;
        while (*q == u'-' || *q == u'0' || *q == u'+' || *q == u' ' || *q == u'#') ++q;
        while (*q >= u'0' && *q <= u'9') ++q;
        if (*q == u'.') {
            ++q;
            while (*q >= u'0' && *q <= u'9') ++q;
        }
        while (*q == u'h' || *q == u'l') ++q;
        const WCHAR conversion = *q;
        const bool number =
            conversion == u'd' || conversion == u'i' || conversion == u'u' || conversion == u'x' || conversion == u'X';
        const bool text = conversion == u's' || conversion == u'S';
        const FormatArg* arg = next < count ? &args[next] : nullptr;
        if (!arg || (!number && !text) || arg->isText != text || q - p > 12) {
            // Not one of ours: the characters stand as written.
            const WCHAR* end = conversion ? q + 1 : q;
            while (p < end) put(*p++);
            continue;
        }
        ++next;
        WCHAR directive[16] = {};
        int s = 0;
        for (const WCHAR* c = p; c < q; ++c)
            if (*c != u'h' && *c != u'l') directive[s++] = *c;
        directive[s++] = text ? u's' : conversion;
        WCHAR piece[1024];
        if (text)
            wnsprintfW(piece, 1024, directive, arg->text ? arg->text : u"");
        else
            wnsprintfW(piece, 1024, directive, static_cast<int>(arg->number));
        for (const WCHAR* c = piece; *c; ++c) put(*c);
        p = q + 1;
    }
    out[n] = 0;
    return n;
}
