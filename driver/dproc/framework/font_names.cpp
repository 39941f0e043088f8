/*
 * Collects font faces from a GDI font enumeration into a linked list that owns its nodes. The
 * callback filters each face and hands it to the add function, which walks the list for an equal
 * key and otherwise appends at the tail, so the order of enumeration is kept. Clearing deletes the
 * nodes and resets the head, so the list can be filled again.
 */
#include "framework/font_names.h"

#include <cstring>
#include <new>

FontNameList::~FontNameList() { FontNameListClear(this); }

BOOL FontNameListAdd(FontNameList* list, const WCHAR* key, const LOGFONTW* font) {
    if (!list || !key || !font) return FALSE;
    FontNameNode** tail = &list->head_;
    for (; *tail; tail = &(*tail)->pNext) {
        const WCHAR* a = (*tail)->szKey;
        size_t i = 0;
        while (i < 64 && a[i] && a[i] == key[i]) ++i;
        // Keys that agree in their first 64 characters count as equal, since a node stores no more
        // than that.
        if (i == 64 || (a[i] == 0 && key[i] == 0)) return TRUE;
    }
    auto* node = new (std::nothrow) FontNameNode();
    if (!node) return FALSE;
    for (size_t i = 0; i < 64 && key[i]; ++i) node->szKey[i] = key[i];
    node->font = *font;
    *tail = node;
    return TRUE;
}

void FontNameListClear(FontNameList* list) {
    if (!list) return;
    for (FontNameNode* n = list->head_; n;) {
        FontNameNode* next = n->pNext;
        delete n;
        n = next;
    }
    list->head_ = nullptr;
}

int CALLBACK EnumTrueTypeFaceProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM list) {
    // Returning 1 skips the face and lets the enumeration go on; 0 would end it.
    if (!font || !(type & TRUETYPE_FONTTYPE) || (type & DEVICE_FONTTYPE)) return 1;
    const WCHAR first = font->lfFaceName[0];
    if (!first || first == u'@' || first == u'&' || first == u'$') return 1;
    const auto* full = reinterpret_cast<const ENUMLOGFONTEXW*>(font);
    WCHAR key[LF_FULLFACESIZE + 1] = {};
    std::memcpy(key, full->elfFullName, sizeof full->elfFullName);
    FontNameListAdd(reinterpret_cast<FontNameList*>(list), key[0] ? key : font->lfFaceName, font);
    return 1;
}
