// DIALOGEX: the extended dialog template (dlgVer 1, signature 0xFFFF) with its items, each item
// DWORD-aligned, classes as the ordinals 0x0080-0x0085 or as names.
#include "rc_parser.h"

namespace zrc {
namespace {

// Turns a dialog statement of the script into the bytes of one dialog resource. Dialog reads the
// position, the optional statements and the BEGIN...END body, and calls Control once per item.
// Control appends each finished item to a separate buffer, because the header holds the item count
// and has to come first. What a control keyword means comes from the table kControls: its class,
// its default style and the order of its arguments. Both methods read through the parser's shared
// token position, so each must leave it just past what it has parsed.
constexpr uint32_t WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_CAPTION = 0x00C00000,
                   WS_BORDER = 0x00800000, WS_SYSMENU = 0x00080000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
                   DS_SETFONT = 0x40;

enum : uint16_t { kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kScrollBar = 0x84, kComboBox = 0x85 };

// A text-or-ordinal field of a template.
struct SzOrOrd {
    // Selects which of the two members below counts. The default, an empty text, is how an absent
    // field is represented.
    bool isOrd = false;
    uint16_t ord = 0;
    std::u16string text;
};

// The word 0xFFFF tells a reader that an ordinal follows, so a button class is FF FF 80 00. An
// empty text becomes a single zero word.
void Put(Bytes& b, const SzOrOrd& f) {
    if (f.isOrd) {
        b.u16(0xFFFF);
        b.u16(f.ord);
    } else {
        b.wstr(f.text);
    }
}

SzOrOrd Ord(uint16_t v) {
    SzOrOrd f;
    f.isOrd = true;
    f.ord = v;
    return f;
}

// The predefined classes by name, as the template's ordinals.
bool ClassOrdinal(const std::u16string& name, uint16_t& ord) {
    static const std::pair<const char16_t*, uint16_t> classes[] = {
        {u"BUTTON", kButton},   {u"EDIT", kEdit},           {u"STATIC", kStatic},
        {u"LISTBOX", kListBox}, {u"SCROLLBAR", kScrollBar}, {u"COMBOBOX", kComboBox}};
    // Letter case is ignored, so "Button" gives 0x80. On false `ord` is left unset.
    std::u16string up = Upper(name);
    for (const auto& [n, o] : classes)
        if (up == n) {
            ord = o;
            return true;
        }
    return false;
}

// `form` fixes the order of the arguments that Control reads; `cls` and `style` are the defaults
// of the keyword. CONTROL leaves both at 0, as its statement names them itself.
struct ControlSpec {
    const char* word;
    enum Form { Text, NoText, Icon, Generic } form;
    uint16_t cls;
    uint32_t style;
};

const ControlSpec kControls[] = {
    {"LTEXT", ControlSpec::Text, kStatic, 0x0000 | WS_GROUP},
    {"RTEXT", ControlSpec::Text, kStatic, 0x0002 | WS_GROUP},
    {"CTEXT", ControlSpec::Text, kStatic, 0x0001 | WS_GROUP},
    {"PUSHBUTTON", ControlSpec::Text, kButton, 0x0000 | WS_TABSTOP},
    {"DEFPUSHBUTTON", ControlSpec::Text, kButton, 0x0001 | WS_TABSTOP},
    {"CHECKBOX", ControlSpec::Text, kButton, 0x0002 | WS_TABSTOP},
    {"AUTOCHECKBOX", ControlSpec::Text, kButton, 0x0003 | WS_TABSTOP},
    {"RADIOBUTTON", ControlSpec::Text, kButton, 0x0004 | WS_TABSTOP},
    {"AUTORADIOBUTTON", ControlSpec::Text, kButton, 0x0009 | WS_TABSTOP},
    {"GROUPBOX", ControlSpec::Text, kButton, 0x0007},
    {"EDITTEXT", ControlSpec::NoText, kEdit, 0x0000 | WS_BORDER | WS_TABSTOP},
    {"COMBOBOX", ControlSpec::NoText, kComboBox, 0x0001 | WS_TABSTOP},
    {"LISTBOX", ControlSpec::NoText, kListBox, 0x0001 | WS_BORDER},
    {"SCROLLBAR", ControlSpec::NoText, kScrollBar, 0x0000},
    {"ICON", ControlSpec::Icon, kStatic, 0x0003},
    {"CONTROL", ControlSpec::Generic, 0, 0},
};

}  // namespace

// Appends one item to `out`. `kind` is the current token, not yet consumed, so IsWord tests that
// same token.
void Parser::Control(Bytes& out, const Token& kind) {
    const ControlSpec* shape = nullptr;
    for (const ControlSpec& s : kControls)
        if (IsWord(s.word)) shape = &s;
    if (!shape) Fail(kind, kind.kind == Token::End ? "missing END" : "expected a control, found '" + kind.text + "'");
    Next();
    // The style an item has before its own style argument is read: DEFPUSHBUTTON gets 0x50000000 |
    // 0x00010000 | 0x0001 = 0x50010001.
    const uint32_t base = WS_CHILD | WS_VISIBLE | shape->style;
    SzOrOrd title, cls = Ord(shape->cls);
    uint32_t id = 0, style = base, exStyle = 0, helpId = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;

    // Reads the text with the comma after it. A number becomes an ordinal; a bare identifier is
    // taken as a name only for ICON.
    auto text = [&](bool namesAllowed) {
        if (Peek().kind == Token::String) {
            title.text = String();
        } else if (StartsExpr()) {
            title = Ord(Word());
        } else if (namesAllowed && Peek().kind == Token::Ident) {
            const std::string& n = Next().text;
            title.text.assign(n.begin(), n.end());
        } else {
            Fail(Peek(), "expected the control's text");
        }
        ExpectComma();
    };
    auto position = [&] {
        x = Short();
        ExpectComma();
        y = Short();
    };
    auto size = [&] {
        cx = Short();
        ExpectComma();
        cy = Short();
    };
    auto rect = [&] {
        position();
        ExpectComma();
        size();
    };
    // Each argument may be given only if the one before it is, so the first missing comma ends the
    // list and the rest keep their defaults. Style starts from `base`, which lets NOT WS_TABSTOP
    // take a default bit away.
    auto tail = [&](bool withStyle) {
        if (withStyle) {
            if (!SkipComma()) return;
            style = Style(base);
        }
        if (!SkipComma()) return;
        exStyle = Style(0);
        if (!SkipComma()) return;
        helpId = Expr().v;
    };

    switch (shape->form) {
        case ControlSpec::Text:
            text(false);
            id = Expr().v;
            ExpectComma();
            rect();
            tail(true);
            break;
        case ControlSpec::NoText:
            id = Expr().v;
            ExpectComma();
            rect();
            tail(true);
            break;
        case ControlSpec::Icon:
            text(true);
            id = Expr().v;
            ExpectComma();
            position();
            // An ICON may stop after its position; the width and height then stay 0.
            if (SkipComma()) {
                size();
                tail(true);
            }
            break;
        case ControlSpec::Generic: {
            text(false);
            id = Expr().v;
            ExpectComma();
            const Token& ct = Peek();
            std::u16string className;
            if (ct.kind == Token::String) {
                className = String();
            } else if (ct.kind == Token::Ident && !BuiltinConstant(ct.text)) {
                className.assign(ct.text.begin(), ct.text.end());
                Next();
            } else {
                cls = Ord(Word());
            }
            if (ct.kind == Token::String || ct.kind == Token::Ident) {
                uint16_t ord;
                if (ClassOrdinal(className, ord)) {
                    cls = Ord(ord);
                } else {
                    if (className.empty()) Fail(ct, "empty class name");
                    // `cls` began as an ordinal, so the flag must be cleared or Put would write
                    // the ordinal instead of the name.
                    cls.isOrd = false;
                    cls.text = className;
                }
            }
            ExpectComma();
            style = Style(WS_CHILD | WS_VISIBLE);
            ExpectComma();
            rect();
            // The style was read before the rectangle, so only the extended style and the help id
            // can follow.
            tail(false);
            break;
        }
    }

    // Creation data given after the control.
    Bytes extra;
    if (IsBegin()) {
        Next();
        while (!IsEnd()) {
            const Token& t = Peek();
            if (t.kind == Token::End) Fail(t, "missing END");
            if (t.kind == Token::String) {
                // The token is read directly and not through String, which would lose the wide
                // flag that decides between one and two bytes per character. No terminator is
                // added.
                Next();
                for (char16_t c : t.str) {
                    if (t.wide)
                        extra.u16(c);
                    else
                        extra.u8(c);
                }
            } else {
                Value v = Expr();
                if (v.isLong)
                    extra.u32(v.v);
                else
                    extra.u16(v.v);
            }
            SkipComma();
        }
        Next();
        // The size is stored in a 16-bit field in front of the data.
        if (extra.size() > 0xFFFF) Fail(kind, "creation data too large");
    }

    // Padding goes in front of an item, so none follows the last one. A button titled "OK" takes
    // 24 bytes of fixed fields, 4 of class, 6 of title and 2 of data size: 36.
    out.align4();
    out.u32(helpId);
    out.u32(exStyle);
    out.u32(style);
    out.u16(static_cast<uint16_t>(x));
    out.u16(static_cast<uint16_t>(y));
    out.u16(static_cast<uint16_t>(cx));
    out.u16(static_cast<uint16_t>(cy));
    out.u32(id);
    Put(out, cls);
    Put(out, title);
    out.u16(static_cast<uint32_t>(extra.size()));
    out.append(extra.v);
}

void Parser::Dialog(const ResName& name, const Token& at) {
    SkipMemoryOptions();
    int16_t x = Short();
    ExpectComma();
    int16_t y = Short();
    ExpectComma();
    int16_t cx = Short();
    ExpectComma();
    int16_t cy = Short();
    uint32_t helpId = 0;
    if (SkipComma()) helpId = Expr().v;

    // These defaults hold only without a STYLE statement, which starts from 0 and replaces them
    // all.
    uint32_t style = WS_POPUP | WS_BORDER | WS_SYSMENU, exStyle = 0;
    std::u16string caption;
    bool hasCaption = false, hasFont = false;
    uint16_t pointSize = 0, weight = 0;
    uint8_t italic = 0, charset = 1;
    std::u16string face;
    SzOrOrd menu, cls;
    uint16_t lang = language_;
    // The statements may come in any order, and a repeated one overrides the earlier.
    for (;;) {
        if (IsWord("STYLE")) {
            Next();
            style = Style(0);
        } else if (IsWord("EXSTYLE")) {
            Next();
            exStyle = Style(0);
        } else if (IsWord("CAPTION")) {
            Next();
            caption = String();
            hasCaption = true;
        } else if (IsWord("FONT")) {
            Next();
            hasFont = true;
            pointSize = Word();
            ExpectComma();
            face = String();
            if (SkipComma()) {
                weight = Word();
                if (SkipComma()) {
                    italic = static_cast<uint8_t>(Expr().v != 0);
                    if (SkipComma()) charset = static_cast<uint8_t>(Expr().v);
                }
            }
        } else if (IsWord("MENU")) {
            Next();
            ResName m = Name();
            menu = m.isId ? Ord(m.id) : SzOrOrd{false, 0, m.name};
        } else if (IsWord("CLASS")) {
            Next();
            if (Peek().kind == Token::String)
                cls.text = String();
            else
                cls = Ord(Word());
        } else if (IsWord("LANGUAGE")) {
            Next();
            lang = Language();
        } else if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
            Next();
            Expr();
        } else {
            break;
        }
    }
    // Applied after the loop, so that a STYLE statement following CAPTION or FONT does not drop
    // the bits.
    if (hasCaption) style |= WS_CAPTION;
    if (hasFont)
        style |= DS_SETFONT;
    else if (style & DS_SETFONT)
        Fail(at, "DS_SETFONT without a FONT statement");

    ExpectBegin();
    Bytes items;
    size_t count = 0;
    while (!IsEnd()) {
        // Control consumes the whole item, which moves the loop on.
        Control(items, Peek());
        ++count;
    }
    ExpectEnd();
    if (count > 0xFFFF) Fail(at, "too many controls");

    Bytes b;
    b.u16(1);
    b.u16(0xFFFF);
    b.u32(helpId);
    b.u32(exStyle);
    b.u32(style);
    b.u16(static_cast<uint32_t>(count));
    b.u16(static_cast<uint16_t>(x));
    b.u16(static_cast<uint16_t>(y));
    b.u16(static_cast<uint16_t>(cx));
    b.u16(static_cast<uint16_t>(cy));
    // An absent menu or class still takes one zero word, since the fields after it are found by
    // reading past it.
    if (menu.isOrd || !menu.text.empty())
        Put(b, menu);
    else
        b.u16(0);
    if (cls.isOrd || !cls.text.empty())
        Put(b, cls);
    else
        b.u16(0);
    b.wstr(caption);
    // The font fields exist only when the style bit is set; a reader uses that bit to know whether
    // to skip them.
    if (style & DS_SETFONT) {
        b.u16(pointSize);
        b.u16(weight);
        b.u8(italic);
        b.u8(charset);
        b.wstr(face);
    }
    // Items are aligned relative to the template's start; the template itself starts aligned.
    if (count) {
        // Control aligned the items within their own buffer. Placing that buffer at a multiple of
        // 4 keeps this alignment in the full template.
        b.align4();
        b.append(items.v);
    }
    ResName type;
    type.id = kRtDialog;
    Add(type, name, lang, std::move(b.v), at);
}

}  // namespace zrc
