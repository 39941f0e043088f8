// Reading dialog templates. Each field is read through a cursor that refuses to pass the end, so a bad
// template is refused instead of read past its resource.
#include "dialog_template.h"

#include <cstring>

#include "win/memory.h"

namespace user {
namespace {

// Decodes both binary dialog template layouts into a DialogTemplate. ParseDialogTemplate picks the
// layout from the first four bytes, then reads header, names, font and items strictly in order
// through one Cursor, since each variable-length field decides where the next begins. The Cursor
// keeps pos_ at or below size_, so size_ - pos_ cannot wrap. The first failed read ends the parse
// with a reason and leaves the output partly filled. TemplateExtent supplies a size for templates
// known only by address.
class Cursor {
public:
    Cursor(const BYTE* data, size_t size) : data_(data), size_(size) {}
    size_t pos() const { return pos_; }
    bool Word(WORD& v) { return Raw(&v, 2); }
    bool Dword(DWORD& v) { return Raw(&v, 4); }
    bool Short(short& v) { return Raw(&v, 2); }
    bool Byte(BYTE& v) { return Raw(&v, 1); }
    bool Skip(size_t n) {
        if (n > size_ - pos_) return false;
        pos_ += n;
        return true;
    }
    bool Align4() {
        // Alignment counts from the template's first byte, not from the memory address: position 5
        // moves to 8, and 8 stays.
        const size_t to = (pos_ + 3) & ~static_cast<size_t>(3);
        if (to > size_) {
            // The last item may end without padding.
            pos_ = size_;
            return true;
        }
        pos_ = to;
        return true;
    }
    bool String(std::u16string& out) {
        out.clear();
        for (;;) {
            WORD c = 0;
            // Running out of bytes before a zero word is the unterminated case; the terminator
            // itself is consumed but not stored.
            if (!Word(c)) return false;
            if (c == 0) return true;
            out.push_back(static_cast<char16_t>(c));
        }
    }
    bool NameOrOrdinal(NameOrId& out) {
        // The first word decides: 0 is an empty name, 0xFFFF announces an ordinal in the next
        // word, and anything else is already the first character, so the cursor steps back over
        // it.
        WORD first = 0;
        if (!Word(first)) return false;
        out = NameOrId();
        if (first == 0) return true;
        if (first == 0xFFFF) {
            out.isId = true;
            return Word(out.id);
        }
        pos_ -= 2;
        return String(out.name);
    }
    const BYTE* At() const { return data_ + pos_; }

private:
    bool Raw(void* v, size_t n) {
        if (n > size_ - pos_) return false;
        // Copied rather than cast, because a field may sit at an address unsuited to its type.
        std::memcpy(v, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    const BYTE* data_;
    size_t size_;
    size_t pos_ = 0;
};

bool Fail(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

}  // namespace

const char16_t* StandardClassName(WORD ordinal) {
    switch (ordinal) {
        case 0x80: return u"Button";
        case 0x81: return u"Edit";
        case 0x82: return u"Static";
        case 0x83: return u"ListBox";
        case 0x84: return u"ScrollBar";
        case 0x85: return u"ComboBox";
        default: return u"";
    }
}

bool ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplate& out, std::string* why) {
    out = DialogTemplate();
    if (!data) return Fail(why, "no template");
    Cursor c(data, size);
    WORD count = 0;
    WORD version = 0, signature = 0;
    // This only peeks, so the classic layout can still read the same four bytes as its style.
    if (size >= 4) {
        std::memcpy(&version, data, 2);
        std::memcpy(&signature, data + 2, 2);
    }
    out.extended = version == 1 && signature == 0xFFFF;
    if (out.extended) {
        if (!c.Skip(4) || !c.Dword(out.helpId) || !c.Dword(out.exStyle) || !c.Dword(out.style) || !c.Word(count) ||
            !c.Short(out.x) || !c.Short(out.y) || !c.Short(out.cx) || !c.Short(out.cy))
            return Fail(why, "truncated header");
    } else {
        if (!c.Dword(out.style) || !c.Dword(out.exStyle) || !c.Word(count) || !c.Short(out.x) || !c.Short(out.y) ||
            !c.Short(out.cx) || !c.Short(out.cy))
            return Fail(why, "truncated header");
    }
    if (!c.NameOrOrdinal(out.menu) || !c.NameOrOrdinal(out.cls)) return Fail(why, "unterminated menu or class");
    if (!c.String(out.title)) return Fail(why, "unterminated title");
    if (out.style & (DS_SETFONT | (out.extended ? DS_FIXEDSYS : 0))) {
        if (out.style & DS_SETFONT) {
            out.hasFont = true;
            if (!c.Word(out.pointSize)) return Fail(why, "truncated font");
            // The classic layout has only size and face here, so weight, italic and charset keep
            // the struct's defaults.
            if (out.extended && (!c.Word(out.weight) || !c.Byte(out.italic) || !c.Byte(out.charset)))
                return Fail(why, "truncated font");
            if (!c.String(out.face)) return Fail(why, "unterminated font name");
        }
    }
    // The count is a WORD, so even a damaged header reserves at most 65,535 items.
    out.items.reserve(count);
    for (WORD i = 0; i < count; ++i) {
        c.Align4();
        DialogItemTemplate item;
        if (out.extended) {
            if (!c.Dword(item.helpId) || !c.Dword(item.exStyle) || !c.Dword(item.style) || !c.Short(item.x) ||
                !c.Short(item.y) || !c.Short(item.cx) || !c.Short(item.cy) || !c.Dword(item.id))
                return Fail(why, "item count runs past the end");
        } else {
            WORD id = 0;
            if (!c.Dword(item.style) || !c.Dword(item.exStyle) || !c.Short(item.x) || !c.Short(item.y) ||
                !c.Short(item.cx) || !c.Short(item.cy) || !c.Word(id))
                return Fail(why, "item count runs past the end");
            item.id = id;
        }
        if (!c.NameOrOrdinal(item.cls) || !c.NameOrOrdinal(item.title))
            return Fail(why, "unterminated item class or text");
        // An ordinal class passes this test, even an unknown one; CreateFromTemplate skips those.
        if (item.cls.empty()) return Fail(why, "item without a class");
        const BYTE* dataStart = c.At();
        WORD extra = 0;
        if (!c.Word(extra)) return Fail(why, "truncated creation data");
        if (extra) {
            // Points into the caller's buffer, which must therefore stay alive as long as the
            // item's data is used.
            item.data = dataStart;
            item.dataSize = extra;
            if (!c.Skip(extra)) return Fail(why, "creation data runs past the end");
        }
        out.items.push_back(std::move(item));
    }
    out.bytes = c.pos();
    return true;
}

size_t TemplateExtent(const void* p) {
    if (HGLOBAL h = GlobalHandle(p)) {
        const BYTE* base = static_cast<const BYTE*>(GlobalLock(h));
        GlobalUnlock(h);
        const SIZE_T size = GlobalSize(h);
        const BYTE* at = static_cast<const BYTE*>(p);
        // With a 1000-byte block and p 100 bytes into it, 900 bytes remain.
        if (base && at >= base && at < base + size) return static_cast<size_t>(base + size - at);
    }
    // An assumed limit of 1 MiB, not a measured size.
    return 1u << 20;
}

}  // namespace user
