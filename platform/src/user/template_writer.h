// A dialog template written field by field in memory, for the dialogs the platform builds itself
// (the common dialogs): DWORD-aligned items, ordinal classes, DS_SETFONT's "MS Shell Dlg".
#pragma once
#include <cstring>
#include <vector>

#include "win/user.h"

namespace winplat_dialogs {

class TemplateWriter {
public:
    void Header(DWORD style, WORD items, short cx, short cy, const char16_t* title) {
        DLGTEMPLATE t{};
        t.style = style;
        t.cdit = items;
        t.cx = cx;
        t.cy = cy;
        Raw(&t, sizeof t);
        Word(0);  // no menu
        Word(0);  // the dialog class
        Text(title);
        Word(8);  // point size of DS_SETFONT
        Text(u"MS Shell Dlg");
    }
    void Item(WORD cls, WORD id, DWORD style, short x, short y, short cx, short cy, const char16_t* text) {
        while (words_.size() % 2) words_.push_back(0);
        DLGITEMTEMPLATE i{};
        i.style = style | WS_CHILD | WS_VISIBLE;
        i.x = x;
        i.y = y;
        i.cx = cx;
        i.cy = cy;
        i.id = id;
        Raw(&i, sizeof i);
        Word(0xFFFF);
        Word(cls);
        Text(text);
        Word(0);  // no creation data
    }
    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void Word(WORD w) { words_.push_back(w); }
    void Text(const char16_t* s) {
        for (; *s; ++s) words_.push_back(*s);
        words_.push_back(0);
    }
    void Raw(const void* p, size_t bytes) {
        const size_t at = words_.size();
        words_.resize(at + (bytes + 1) / 2);
        std::memcpy(words_.data() + at, p, bytes);
    }
    std::vector<WORD> words_;
};

constexpr WORD kButtonClass = 0x0080, kEditClass = 0x0081, kStaticClass = 0x0082, kListBoxClass = 0x0083,
               kComboBoxClass = 0x0085;

}  // namespace winplat_dialogs
