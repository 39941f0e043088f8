// Font face names collected without repeats, in the order they were found.
#pragma once
#include "win/gdi.h"
#include "win/types.h"

struct FontNameNode {
    WCHAR szKey[65];
    LOGFONTW font;
    FontNameNode* pNext;
};

class FontNameList {
public:
    FontNameList() = default;
    FontNameList(const FontNameList&) = delete;
    FontNameList& operator=(const FontNameList&) = delete;
    virtual ~FontNameList();
    const FontNameNode* First() const { return head_; }

private:
    friend BOOL FontNameListAdd(FontNameList*, const WCHAR*, const LOGFONTW*);
    friend void FontNameListClear(FontNameList*);
    FontNameNode* head_ = nullptr;
};

// Appends the face unless a node of exactly that key exists (TRUE then too); FALSE when memory runs out.
BOOL FontNameListAdd(FontNameList* list, const WCHAR* key, const LOGFONTW* font);
void FontNameListClear(FontNameList* list);
// The enumeration callback: TrueType families that are no device fonts and whose faces do not begin
// with "@", "&" or "$", by their full names, into the FontNameList given as the parameter.
int CALLBACK EnumTrueTypeFaceProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM list);
