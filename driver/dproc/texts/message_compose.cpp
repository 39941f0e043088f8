#include "texts/message_compose.h"

namespace {

size_t Length(const WCHAR* text, size_t capacity) {
    size_t n = 0;
    while (n < capacity && text[n]) ++n;
    return n;
}

// The length of text without the line breaks it ends in.
size_t TrimmedLength(const WCHAR* text, size_t n) {
    for (;;) {
        if (n >= 2 && text[n - 2] == u'\\' && text[n - 1] == u'n')
            n -= 2;
        else if (n >= 1 && (text[n - 1] == u'\n' || text[n - 1] == u'\r'))
            --n;
        else
            break;
        // The blank a reader puts before each break it makes belongs to that break.
        if (n >= 1 && text[n - 1] == u' ') --n;
    }
    return n;
}

}  // namespace

size_t AppendMessagePart(WCHAR* text, size_t capacity, const WCHAR* part, const WCHAR* between) {
    if (!text || !capacity) return 0;
    size_t n = Length(text, capacity - 1);
    text[n] = 0;
    if (!part || !part[0]) return n;
    if (n) {
        n = TrimmedLength(text, n);
        for (const WCHAR* p = between; p && *p && n + 1 < capacity; ++p) text[n++] = *p;
    }
    for (const WCHAR* p = part; *p && n + 1 < capacity; ++p) text[n++] = *p;
    text[n] = 0;
    return n;
}

void EndMessageText(WCHAR* text) {
    if (!text) return;
    size_t n = 0;
    while (text[n]) ++n;
    text[TrimmedLength(text, n)] = 0;
}
