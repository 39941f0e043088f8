// The script's statements: the top level, expressions, string tables, user-defined data, menus and
// version information; and the compiler's entry points.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "rc_parser.h"

namespace zrc {

// Reads the expanded token stream and turns each statement into finished resources. CompileText
// runs the preprocessor and then Run, which dispatches on the resource type to one method per kind
// of statement. These pull tokens through Peek and Next, read values through Expr and its
// range-checked wrappers, build the bytes and hand them to Add. Strings are the exception:
// StringTable collects them in strings_, and FinishStrings makes their resources after the last
// statement and before the final sort. An error is thrown from any depth as a CompileError and
// becomes text only in CompileText.
std::u16string Upper(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return s;
}

std::string ToUtf8(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A surrogate pair is joined first: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600, written as F0 9F 98 80. A surrogate without its partner takes the three-byte
        // form below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Only the member that isId selects is compared. The ordinal 5 and the name "5" are different.
bool SameName(const ResName& a, const ResName& b) {
    return a.isId == b.isId && (a.isId ? a.id == b.id : a.name == b.name);
}

// Named entries first (by name), then ordinals ascending, as a resource directory orders them.
bool NameLess(const ResName& a, const ResName& b) {
    if (a.isId != b.isId) return !a.isId;
    return a.isId ? a.id < b.id : a.name < b.name;
}

namespace {

std::string Describe(const ResName& n) { return n.isId ? std::to_string(n.id) : "\"" + ToUtf8(n.name) + "\""; }

// A 16-bit field takes 0..0xFFFF or a negative value down to -32768.
bool FitsWord(uint32_t v) {
    // Expressions are 32 unsigned bits, so -1 arrives as 0xFFFFFFFF and passes only when viewed as
    // signed. 0x10000 and -32769 are refused.
    int32_t s = static_cast<int32_t>(v);
    return v <= 0xFFFF || (s < 0 && s >= -32768);
}

char ToUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// `w` must be in upper case, as only `a` is folded. The test in the loop stops at a shorter `a`
// and the final one refuses a longer one, so "menu" matches MENU and "menuex" does not.
bool EqualsWord(const std::string& a, const char* w) {
    size_t n = 0;
    for (; w[n]; ++n)
        if (n >= a.size() || ToUpperAscii(a[n]) != w[n]) return false;
    return n == a.size();
}

}  // namespace

// ---- tokens ----

const Token& Parser::Peek(size_t ahead) const {
    // Looking past the end gives the last token again, so callers need no bounds check. t_ must
    // not be empty.
    size_t k = i_ + ahead;
    return k < t_.size() ? t_[k] : t_.back();
}

// The position stops on the last token. The reference points into t_ and stays usable after later
// calls, which callers rely on for error positions and for the token's text.
const Token& Parser::Next() {
    const Token& t = Peek();
    if (i_ < t_.size() - 1) ++i_;
    return t;
}

bool Parser::IsPunct(const char* p, size_t ahead) const {
    const Token& t = Peek(ahead);
    return t.kind == Token::Punct && t.text == p;
}

bool Parser::IsWord(const char* w, size_t ahead) const {
    const Token& t = Peek(ahead);
    return t.kind == Token::Ident && EqualsWord(t.text, w);
}

// Always throws, so methods such as Unary and Name can end with it and return no value.
void Parser::Fail(const Token& t, const std::string& message) const { throw CompileError(Where(t), message); }

void Parser::ExpectBegin() {
    if (!IsBegin()) Fail(Peek(), "expected BEGIN");
    Next();
}

void Parser::ExpectEnd() {
    if (!IsEnd()) Fail(Peek(), Peek().kind == Token::End ? "missing END" : "expected END");
    Next();
}

void Parser::ExpectComma() {
    if (!IsPunct(",")) Fail(Peek(), "expected ','");
    Next();
}

// Reports whether a comma was there, which lets callers read optional arguments until the first
// one missing.
bool Parser::SkipComma() {
    if (!IsPunct(",")) return false;
    Next();
    return true;
}

// ---- values ----

bool Parser::StartsExpr() const {
    // Looks without consuming. An identifier counts only if it is a built-in constant, so other
    // words stay free to be names or keywords.
    const Token& t = Peek();
    if (t.kind == Token::Number) return true;
    if (t.kind == Token::Punct) return t.text == "(" || t.text == "-" || t.text == "~" || t.text == "+";
    return t.kind == Token::Ident && BuiltinConstant(t.text).has_value();
}

// Reads one operand; a parenthesis goes back up to Expr. The L suffix is carried through the
// operators because it later decides between 2 and 4 bytes in raw data.
Value Parser::Unary() {
    const Token& t = Next();
    // Each '(' and unary operator goes one call deeper: a bound keeps hostile nesting off the stack.
    struct Depth {
        int& d;
        // Counts down on every way out, a thrown error included, so operands side by side do not
        // add up.
        ~Depth() { --d; }
    } depth{++exprDepth_};
    if (exprDepth_ > kMaxExprDepth) Fail(t, "expression nested too deeply");
    if (t.kind == Token::Number) return {t.value, t.isLong};
    if (t.kind == Token::Ident) {
        auto v = BuiltinConstant(t.text);
        if (!v) Fail(t, "unknown name '" + t.text + "'");
        return {*v, false};
    }
    if (t.kind == Token::Punct) {
        if (t.text == "-") {
            Value v = Unary();
            return {0u - v.v, v.isLong};
        }
        if (t.text == "~") {
            Value v = Unary();
            return {~v.v, v.isLong};
        }
        if (t.text == "+") return Unary();
        if (t.text == "(") {
            Value v = Expr();
            if (!IsPunct(")")) Fail(Peek(), "expected ')'");
            Next();
            return v;
        }
    }
    Fail(t, t.kind == Token::End ? "unexpected end of file" : "expected a number");
}

// Parses one precedence level, from | at 0 to * / % at 5; each takes its operands from the next
// level, and Unary ends the chain. The loop folds from left to right: 10 - 4 - 3 is 3, and 1 | 2
// << 3 is 17.
Value Parser::ExprLevel(int level) {
    static const std::vector<std::vector<std::string>> ops = {{"|"},        {"^"},      {"&"},
                                                              {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
    if (level >= static_cast<int>(ops.size())) return Unary();
    Value lhs = ExprLevel(level + 1);
    for (;;) {
        const Token& t = Peek();
        if (t.kind != Token::Punct) return lhs;
        const auto& mine = ops[static_cast<size_t>(level)];
        // An operator of another level or a comma is left unread for the caller.
        if (std::find(mine.begin(), mine.end(), t.text) == mine.end()) return lhs;
        Next();
        Value rhs = ExprLevel(level + 1);
        uint32_t a = lhs.v, b = rhs.v;
        // Arithmetic is unsigned and wraps. Shifts by 32 or more are undefined in C++, so they are
        // set to 0 here; >> brings in zeros, so -1 >> 28 is 15.
        uint32_t r = 0;
        if (t.text == "|")
            r = a | b;
        else if (t.text == "^")
            r = a ^ b;
        else if (t.text == "&")
            r = a & b;
        else if (t.text == "<<")
            r = b < 32 ? a << b : 0;
        else if (t.text == ">>")
            r = b < 32 ? a >> b : 0;
        else if (t.text == "+")
            r = a + b;
        else if (t.text == "-")
            r = a - b;
        else if (t.text == "*")
            r = a * b;
        else {
            if (b == 0) Fail(t, "division by zero");
            // Division is signed: -7 / 2 is -3. A divisor of -1 is handled apart, because dividing
            // the smallest int32_t by it overflows, while the unsigned negation wraps.
            int32_t sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
            if (sb == -1)
                r = t.text == "/" ? 0u - a : 0;
            else
                r = static_cast<uint32_t>(t.text == "/" ? sa / sb : sa % sb);
        }
        lhs = {r, lhs.isLong || rhs.isLong};
    }
}

Value Parser::Expr() { return ExprLevel(0); }

// Applies the terms to `initial` from left to right, so a later term can set again what NOT
// cleared. From 0x50010000, NOT 0x10000 | 1 gives 0x50000001.
uint32_t Parser::Style(uint32_t initial) {
    uint32_t s = initial;
    for (;;) {
        bool clear = false;
        if (IsWord("NOT")) {
            Next();
            clear = true;
        }
        // Starting at level 1 leaves each | to this loop. Expr would take the rest of the list,
        // and NOT would then cover all of it.
        Value v = ExprLevel(1);
        s = clear ? (s & ~v.v) : (s | v.v);
        if (!IsPunct("|")) return s;
        Next();
    }
}

// For signed fields such as coordinates: 40000 and 0xFFFF are refused here, although Word takes
// both.
int16_t Parser::Short() {
    const Token& at = Peek();
    int32_t v = static_cast<int32_t>(Expr().v);
    if (v < -32768 || v > 32767) Fail(at, "value " + std::to_string(v) + " does not fit 16 bits");
    return static_cast<int16_t>(v);
}

// Takes a 16-bit field in either reading: 65535 and -1 both give 0xFFFF.
uint16_t Parser::Word() {
    const Token& at = Peek();
    uint32_t v = Expr().v;
    if (!FitsWord(v)) Fail(at, "value " + std::to_string(v) + " does not fit 16 bits");
    return static_cast<uint16_t>(v);
}

// A quoted string is a name even if it holds digits, an expression is an ordinal, and another
// identifier is a name. Names are upper-cased so that SameName can compare them exactly.
ResName Parser::Name() {
    ResName n;
    const Token& t = Peek();
    if (t.kind == Token::String) {
        n.isId = false;
        n.name = Upper(String());
        if (n.name.empty()) Fail(t, "empty resource name");
        return n;
    }
    if (StartsExpr()) {
        uint32_t v = Expr().v;
        // Stricter than Word: a negative id is a large unsigned value and is refused. The message
        // casts it back to show -1 and not 4294967295.
        if (v > 0xFFFF) Fail(t, "resource id " + std::to_string(static_cast<int32_t>(v)) + " is not within 0..65535");
        n.id = static_cast<uint16_t>(v);
        return n;
    }
    if (t.kind == Token::Ident) {
        Next();
        n.isId = false;
        n.name = Upper(std::u16string(t.text.begin(), t.text.end()));
        return n;
    }
    Fail(t, t.kind == Token::End ? "unexpected end of file" : "expected a resource name or number");
}

// Joins adjacent literals: "ab" "cd" reads as abcd. The wide flags are lost, so code that writes
// raw bytes reads the string tokens itself.
std::u16string Parser::String() {
    if (Peek().kind != Token::String) Fail(Peek(), "expected a string");
    std::u16string s;
    while (Peek().kind == Token::String) s += Next().str;
    return s;
}

// The language takes the low 10 bits and the sublanguage the upper 6, which gives the two bounds:
// 9, 1 becomes (1 << 10) | 9 = 0x0409. The word LANGUAGE must already be consumed.
uint16_t Parser::Language() {
    const Token& at = Peek();
    uint32_t lang = Expr().v;
    ExpectComma();
    uint32_t sub = Expr().v;
    if (lang >= 0x400 || sub >= 0x40) Fail(at, "bad LANGUAGE");
    return static_cast<uint16_t>((sub << 10) | lang);
}

// The words are accepted in any order and dropped. Only a full pass without a match ends the loop,
// since a word may be followed by one listed earlier.
void Parser::SkipMemoryOptions() {
    static const char* const words[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                        "PURE",    "IMPURE",     "SHARED", "NONSHARED"};
    for (;;) {
        bool any = false;
        for (const char* w : words)
            if (IsWord(w)) {
                Next();
                any = true;
            }
        if (!any) return;
    }
}

// The language found here is for one resource and leaves language_ alone. The values of
// CHARACTERISTICS and VERSION are parsed, so a bad one still fails, but not stored.
uint16_t Parser::ResourceOptions(bool allowOthers) {
    uint16_t lang = language_;
    for (;;) {
        if (IsWord("LANGUAGE")) {
            Next();
            lang = Language();
        } else if (allowOthers && (IsWord("CHARACTERISTICS") || IsWord("VERSION"))) {
            Next();
            Expr();
        } else {
            return lang;
        }
    }
}

// ---- files ----

std::vector<uint8_t> Parser::ReadFile(const Token& nameToken) {
    std::string name = ToUtf8(nameToken.str);
    // Done before the check, so that IsTreePath judges the same spelling that is opened.
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty()) Fail(nameToken, "empty file name");
    if (!IsTreePath(name)) Fail(nameToken, "file '" + name + "' must be a relative path inside the source tree");
    std::vector<std::string> candidates;
    // The folder of the file that holds the statement comes first, then the include folders in
    // their order. The first path that exists is used.
    candidates.push_back(pp_.DirOf(nameToken) + name);
    for (const std::string& d : options_.includeDirs)
        candidates.push_back(d.empty() || d.back() == '/' ? d + name : d + "/" + name);
    for (const std::string& path : candidates) {
        struct stat st;
        if (stat(path.c_str(), &st) != 0) continue;
        // An existing path that cannot be used ends the search with an error; later folders are
        // not tried.
        if (!S_ISREG(st.st_mode)) Fail(nameToken, "file '" + name + "' is not a regular file");
        if (st.st_size > kMaxResourceFile) Fail(nameToken, "file '" + name + "' is too large for a resource");
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) Fail(nameToken, "cannot read file '" + path + "'");
        // A file used by two resources is listed twice here; CompileText drops the repeats.
        result_.dependencies.push_back(path);
        return data;
    }
    Fail(nameToken, "cannot open file '" + name + "'");
}

// ---- resources ----

void Parser::Add(ResName type, ResName name, uint16_t language, std::vector<uint8_t> data, const Token& at) {
    // The checks come before the push, so a failing call adds no resource. The same type and name
    // may occur again in another language.
    for (const Resource& r : result_.resources)
        if (SameName(r.type, type) && SameName(r.name, name) && r.language == language)
            Fail(at, "duplicate resource: type " + Describe(type) + ", name " + Describe(name) + ", language " +
                         std::to_string(language) + " (first at " + r.where + ")");
    total_ += data.size();
    if (total_ > kMaxResources) Fail(at, "the resources exceed " + std::to_string(kMaxResources >> 20) + " MiB");
    Resource r;
    r.type = std::move(type);
    r.name = std::move(name);
    r.language = language;
    r.data = std::move(data);
    r.where = Where(at);
    result_.resources.push_back(std::move(r));
}

static ResName Id(uint16_t id) {
    ResName n;
    n.id = id;
    return n;
}

// Only collects strings, so several tables may fill one block. FinishStrings writes the blocks.
void Parser::StringTable(const Token& at) {
    SkipMemoryOptions();
    uint16_t lang = ResourceOptions(true);
    ExpectBegin();
    while (!IsEnd()) {
        const Token& idTok = Peek();
        if (idTok.kind == Token::End) Fail(idTok, "missing END");
        uint32_t id = Expr().v;
        if (id > 0xFFFF)
            Fail(idTok, "string id " + std::to_string(static_cast<int32_t>(id)) + " is not within 0..65535");
        SkipComma();
        std::u16string s = String();
        if (s.size() > 0xFFFF) Fail(idTok, "string too long");
        // Sixteen consecutive ids share a block, and blocks count from 1: id 17 goes to block 2,
        // slot 1, and id 65535 to block 4096, slot 15.
        StringBlock& block = strings_[{lang, static_cast<uint16_t>((id >> 4) + 1)}];
        auto& slot = block.strings[id & 15];
        // An empty string also fills its slot, so a second use of its id is caught.
        if (slot) Fail(idTok, "duplicate string id " + std::to_string(id));
        slot = std::move(s);
        if (block.where.empty()) block.where = Where(at);
    }
    ExpectEnd();
}

// Must run after the last statement, as any table can still add to a block until then. It makes
// its own clash check because a block has only a stored location to report, not a token.
void Parser::FinishStrings() {
    for (auto& [key, block] : strings_) {
        Bytes b;
        // A string is its length and its units, with no terminator. An unset slot still writes a
        // length of 0, because a string is found by counting past those before it.
        for (const auto& s : block.strings) {
            const std::u16string empty;
            const std::u16string& v = s ? *s : empty;
            b.u16(static_cast<uint32_t>(v.size()));
            for (char16_t c : v) b.u16(c);
        }
        for (const Resource& r : result_.resources)
            if (r.type.isId && r.type.id == kRtString && r.name.isId && r.name.id == key.second &&
                r.language == key.first)
                throw CompileError(block.where,
                                   "string block " + std::to_string(key.second) + " is also defined as a resource");
        Resource r;
        r.type = Id(kRtString);
        r.name = Id(key.second);
        r.language = key.first;
        r.data = std::move(b.v);
        r.where = block.where;
        result_.resources.push_back(std::move(r));
    }
}

// Takes the data from a file or from an inline list. Inline items are put end to end without
// padding or terminators: 1, 2L, "A" gives 01 00, 02 00 00 00, 41.
void Parser::UserData(const ResName& type, const ResName& name, const Token& at) {
    SkipMemoryOptions();
    uint16_t lang = ResourceOptions(true);
    if (Peek().kind == Token::String) {
        std::vector<uint8_t> data = ReadFile(Next());
        Add(type, name, lang, std::move(data), at);
        return;
    }
    if (!IsBegin()) Fail(Peek(), "expected a file name or BEGIN");
    Next();
    Bytes b;
    while (!IsEnd()) {
        const Token& t = Peek();
        if (t.kind == Token::End) Fail(t, "missing END");
        if (t.kind == Token::String) {
            // Tokens are taken one at a time so that wide and narrow literals can be mixed in one
            // list.
            Next();
            for (char16_t c : t.str) {
                if (t.wide) {
                    b.u16(c);
                } else {
                    if (c > 0xFF) {
                        char hex[8];
                        snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(c));
                        Fail(t, std::string("character U+") + hex + " does not fit a narrow string; use L\"...\"");
                    }
                    b.u8(c);
                }
            }
        } else {
            Value v = Expr();
            if (v.isLong) {
                b.u32(v.v);
            } else {
                // Refused rather than cut: 70000 has to be written as 70000L.
                if (!FitsWord(v.v)) Fail(t, "value does not fit 16 bits; write it with L");
                b.u16(v.v);
            }
        }
        SkipComma();
    }
    ExpectEnd();
    Add(type, name, lang, std::move(b.v), at);
}

// ---- menus ----

namespace {
// One entry of either menu form. The plain form uses `flags`, the extended one `type`, `state`
// and, for a popup, `helpId`. Only a popup has children.
struct MenuItem {
    bool popup = false;
    std::u16string text;
    uint32_t id = 0, type = 0, state = 0, helpId = 0;
    uint16_t flags = 0;
    std::vector<MenuItem> children;
};
constexpr uint16_t kMfPopup = 0x10, kMfEnd = 0x80;

// Children follow their parent directly. The end flag on the last entry of a level is its only end
// mark, and the popup flag tells a reader that no id follows.
void WriteMenu(Bytes& b, const std::vector<MenuItem>& items) {
    for (size_t k = 0; k < items.size(); ++k) {
        const MenuItem& m = items[k];
        uint16_t flags =
            static_cast<uint16_t>(m.flags | (m.popup ? kMfPopup : 0) | (k + 1 == items.size() ? kMfEnd : 0));
        b.u16(flags);
        if (!m.popup) b.u16(m.id);
        b.wstr(m.text);
        if (m.popup) WriteMenu(b, m.children);
    }
}

// Entries are padded to 4 bytes counted from the start of `b`, which holds because the header
// takes 8. "Cut" needs 14 + 8 = 22 bytes and gets 2 of padding. A popup's help id stands between
// the padding and its children.
void WriteMenuEx(Bytes& b, const std::vector<MenuItem>& items) {
    for (size_t k = 0; k < items.size(); ++k) {
        const MenuItem& m = items[k];
        b.u32(m.type);
        b.u32(m.state);
        b.u32(m.id);
        b.u16((m.popup ? 0x01 : 0) | (k + 1 == items.size() ? kMfEnd : 0));
        b.wstr(m.text);
        b.align4();
        if (m.popup) {
            b.u32(m.helpId);
            WriteMenuEx(b, m.children);
        }
    }
}
}  // namespace

// Parses the whole tree before writing, as the writers must know which entry is the last of its
// level.
void Parser::Menu(const ResName& name, const Token& at, bool extended) {
    SkipMemoryOptions();
    uint16_t lang = ResourceOptions(true);
    // Optional numeric arguments of MENUEX items; an empty one (",,") keeps 0.
    auto optional = [&](uint32_t& out) -> bool {
        // Returns whether a comma was there, so the && chains below stop at the first absent
        // argument. After "Open", 5,, 8 the id is 5, the type stays 0 and the state is 8.
        if (!IsPunct(",")) return false;
        Next();
        // The next comma is left unread, as it opens the following argument. A trailing comma
        // before the next entry is also accepted.
        if (IsPunct(",") || IsBegin() || IsWord("MENUITEM") || IsWord("POPUP") || IsEnd()) return true;
        out = Expr().v;
        return true;
    };
    // The words may come in any order, with or without commas, and their bits add up: CHECKED,
    // GRAYED gives 0x0009.
    auto legacyOptions = [&](MenuItem& m) {
        static const std::pair<const char*, uint16_t> words[] = {{"CHECKED", 0x0008},   {"GRAYED", 0x0001},
                                                                 {"INACTIVE", 0x0002},  {"MENUBARBREAK", 0x0020},
                                                                 {"MENUBREAK", 0x0040}, {"HELP", 0x4000}};
        for (;;) {
            SkipComma();
            bool any = false;
            for (const auto& [w, f] : words)
                if (IsWord(w)) {
                    Next();
                    m.flags |= f;
                    any = true;
                }
            if (!any) return;
        }
    };
    // A std::function, because the lambda calls itself for nested popups. The bound on the tree's
    // depth also limits the recursion of the writers.
    std::function<std::vector<MenuItem>(int)> items = [&](int depth) {
        if (depth > 32) Fail(Peek(), "menus nested too deeply");
        ExpectBegin();
        std::vector<MenuItem> list;
        while (!IsEnd()) {
            const Token& kw = Peek();
            MenuItem m;
            if (IsWord("MENUITEM")) {
                Next();
                if (IsWord("SEPARATOR")) {
                    Next();
                    // The plain form has no such mark: its separator is an entry with id 0 and no
                    // text.
                    if (extended) m.type = 0x0800;
                } else {
                    m.text = String();
                    if (extended) {
                        if (optional(m.id) && optional(m.type)) optional(m.state);
                    } else {
                        ExpectComma();
                        m.id = Word();
                        legacyOptions(m);
                    }
                }
            } else if (IsWord("POPUP")) {
                Next();
                m.popup = true;
                m.text = String();
                if (extended) {
                    if (optional(m.id) && optional(m.type) && optional(m.state)) optional(m.helpId);
                } else {
                    legacyOptions(m);
                }
                m.children = items(depth + 1);
                // An empty level would have no last entry to carry the end flag.
                if (m.children.empty()) Fail(kw, "empty POPUP");
            } else {
                Fail(kw, kw.kind == Token::End ? "missing END" : "expected MENUITEM or POPUP");
            }
            list.push_back(std::move(m));
        }
        ExpectEnd();
        return list;
    };
    std::vector<MenuItem> top = items(0);
    if (top.empty()) Fail(at, "empty menu");
    Bytes b;
    if (extended) {
        // Version 1, then the distance from the end of this field to the first entry: the 4 bytes
        // of the help id.
        b.u16(1);
        b.u16(4);
        b.u32(0);
        WriteMenuEx(b, top);
    } else {
        b.u16(0);
        b.u16(0);
        WriteMenu(b, top);
    }
    Add(Id(kRtMenu), name, lang, std::move(b.v), at);
}

// ---- version information ----

void Parser::VersionInfo(const ResName& name, const Token& at) {
    SkipMemoryOptions();
    // These 13 words are the 52-byte value of the root node. The statements below fill words 2 to
    // 10; what the script leaves out stays 0.
    uint32_t fixed[13] = {0xFEEF04BD, 0x00010000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint16_t lang = language_;
    // Missing trailing parts count as 0: 1,2,3 gives `ms` 0x00010002 and `ls` 0x00030000.
    auto version = [&](uint32_t& ms, uint32_t& ls) {
        uint32_t part[4] = {0, 0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            part[k] = Word();
            if (!SkipComma()) break;
        }
        ms = (part[0] << 16) | part[1];
        ls = (part[2] << 16) | part[3];
    };
    for (;;) {
        if (IsWord("FILEVERSION")) {
            Next();
            version(fixed[2], fixed[3]);
        } else if (IsWord("PRODUCTVERSION")) {
            Next();
            version(fixed[4], fixed[5]);
        } else if (IsWord("FILEFLAGSMASK")) {
            Next();
            fixed[6] = Expr().v;
        } else if (IsWord("FILEFLAGS")) {
            Next();
            fixed[7] = Expr().v;
        } else if (IsWord("FILEOS")) {
            Next();
            fixed[8] = Expr().v;
        } else if (IsWord("FILETYPE")) {
            Next();
            fixed[9] = Expr().v;
        } else if (IsWord("FILESUBTYPE")) {
            Next();
            fixed[10] = Expr().v;
        } else if (IsWord("LANGUAGE")) {
            Next();
            lang = Language();
        } else
            break;
    }
    Bytes b;
    // A node: length, value length, type, key, padding, value, padding, children.
    std::function<void(int)> children;
    // Children are appended inside their parent, so the length is known only at the end and is
    // patched in. In the root the key ends at 6 + 32 = 38, the value starts at 40 and the children
    // at 92.
    auto node = [&](const std::u16string& key, const std::vector<uint8_t>& value, uint16_t valueLength, uint16_t type,
                    int depth, bool withChildren) {
        b.align4();
        size_t start = b.size();
        b.u16(0);
        b.u16(valueLength);
        b.u16(type);
        b.wstr(key);
        b.align4();
        b.append(value);
        if (withChildren) children(depth + 1);
        // Padding in front of a node was added before `start`, so it counts in the parent's length
        // and not in this one.
        size_t length = b.size() - start;
        if (length > 0xFFFF) Fail(at, "version information too large");
        b.put16(start, static_cast<uint32_t>(length));
    };
    // Assigned after `node`, because the two call each other. The root's body has depth 1, so 16
    // levels are allowed.
    children = [&](int depth) {
        if (depth > 16) Fail(Peek(), "version blocks nested too deeply");
        ExpectBegin();
        while (!IsEnd()) {
            const Token& kw = Peek();
            if (IsWord("BLOCK")) {
                Next();
                std::u16string key = String();
                node(key, {}, 0, 1, depth, true);
            } else if (IsWord("VALUE")) {
                Next();
                std::u16string key = String();
                Bytes v;
                bool text = false, binary = false;
                size_t units = 0;
                // The comma is optional before a string and required before a number. A VALUE with
                // only a key skips the loop and is written as an empty binary value.
                while (SkipComma() || Peek().kind == Token::String) {
                    const Token& vt = Peek();
                    if (vt.kind == Token::String) {
                        if (binary) Fail(vt, "a VALUE mixes text and numbers");
                        text = true;
                        std::u16string s = String();
                        for (char16_t c : s) v.u16(c);
                        units += s.size();
                    } else {
                        if (text) Fail(vt, "a VALUE mixes text and numbers");
                        binary = true;
                        Value n = Expr();
                        if (n.isLong)
                            v.u32(n.v);
                        else
                            v.u16(n.v);
                    }
                }
                if (text) {
                    // One terminator closes the whole text, and the length counts it in 16-bit
                    // units: "1.0" gives 4. A length cut by the cast does not get through, as
                    // `node` checks the full size.
                    v.u16(0);
                    node(key, v.v, static_cast<uint16_t>(units + 1), 1, depth, false);
                } else {
                    // A binary length is counted in bytes, unlike a text length.
                    node(key, v.v, static_cast<uint16_t>(v.size()), 0, depth, false);
                }
            } else {
                Fail(kw, kw.kind == Token::End ? "missing END" : "expected BLOCK or VALUE");
            }
        }
        ExpectEnd();
    };
    Bytes fixedBytes;
    for (uint32_t w : fixed) fixedBytes.u32(w);
    node(u"VS_VERSION_INFO", fixedBytes.v, 52, 0, 0, true);
    Add(Id(kRtVersion), name, lang, std::move(b.v), at);
}

// ---- top level ----

void Parser::Run() {
    // Stray characters are refused before any statement is parsed, so the methods called below do
    // not meet one.
    for (const Token& t : t_) {
        if (t.kind != Token::Other) continue;
        unsigned char c = static_cast<unsigned char>(t.text[0]);
        char shown[8];
        if (c >= 0x20 && c < 0x7F)
            snprintf(shown, sizeof shown, "%c", c);
        else
            snprintf(shown, sizeof shown, "\\x%02X", c);
        Fail(t, std::string("unexpected character '") + shown + "'");
    }
    while (Peek().kind != Token::End) {
        const Token& at = Peek();
        if (IsWord("LANGUAGE")) {
            Next();
            // Applies to the statements from here on; resources already added keep their language.
            language_ = Language();
            continue;
        }
        // Tested before Name is called, because a string table has no name in front.
        if (IsWord("STRINGTABLE")) {
            Next();
            StringTable(at);
            continue;
        }
        ResName name = Name();
        const Token& kt = Peek();
        // A built-in constant is a number, so it is left for the branch below that reads the type
        // as an ordinal.
        if (kt.kind == Token::Ident && !BuiltinConstant(kt.text)) {
            Next();
            std::string kw;
            for (char c : kt.text) kw.push_back(ToUpperAscii(c));
            if (kw == "DIALOGEX")
                Dialog(name, at);
            else if (kw == "MENU")
                Menu(name, at, false);
            else if (kw == "MENUEX")
                Menu(name, at, true);
            else if (kw == "BITMAP")
                Bitmap(name, at);
            else if (kw == "ICON")
                IconOrCursor(name, at, false);
            else if (kw == "CURSOR")
                IconOrCursor(name, at, true);
            else if (kw == "VERSIONINFO")
                VersionInfo(name, at);
            else if (kw == "RCDATA")
                UserData(Id(kRtRcdata), name, at);
            else if (kw == "MESSAGETABLE")
                UserData(Id(11), name, at);
            else if (kw == "HTML")
                UserData(Id(23), name, at);
            else if (kw == "MANIFEST")
                UserData(Id(24), name, at);
            else if (kw == "DIALOG" || kw == "ACCELERATORS" || kw == "TOOLBAR" || kw == "DLGINIT" ||
                     kw == "TEXTINCLUDE" || kw == "FONT" || kw == "FONTDIR" || kw == "ANICURSOR" || kw == "ANIICON" ||
                     kw == "PLUGPLAY" || kw == "VXD")
                Fail(kt, kw + " resources are not supported" + (kw == "DIALOG" ? std::string("; use DIALOGEX") : ""));
            else {
                // Another word becomes a user-defined type of that name. The unsupported types are
                // refused above so that they do not end up here as raw data.
                ResName type;
                type.isId = false;
                type.name = Upper(std::u16string(kt.text.begin(), kt.text.end()));
                UserData(type, name, at);
            }
            continue;
        }
        if (kt.kind == Token::String || StartsExpr()) {
            // The content is taken as raw data here, even if the number is that of a type with its
            // own keyword.
            ResName type = Name();
            UserData(type, name, at);
            continue;
        }
        Fail(kt, kt.kind == Token::End ? "unexpected end of file" : "expected a resource type");
    }
    // The string blocks must be added before the sort to get their place in the order.
    FinishStrings();
    std::stable_sort(result_.resources.begin(), result_.resources.end(), [](const Resource& a, const Resource& b) {
        if (!SameName(a.type, b.type)) return NameLess(a.type, b.type);
        if (!SameName(a.name, b.name)) return NameLess(a.name, b.name);
        return a.language < b.language;
    });
}

// ---- entry points ----

bool CompileText(std::string_view text, const std::string& fileName, const Options& options, Result& out,
                 std::string& error) {
    try {
        Preprocessor pp(options);
        pp.Run(text, fileName);
        Parser parser(pp, options);
        parser.Run();
        Result r = std::move(parser.result());
        // Scripts and headers come first, then the resource files not already listed.
        std::vector<std::string> deps = pp.files();
        for (const std::string& d : r.dependencies)
            if (std::find(deps.begin(), deps.end(), d) == deps.end()) deps.push_back(d);
        r.dependencies = std::move(deps);
        // The only write to `out`, so a failure above leaves it as it was.
        out = std::move(r);
        return true;
    } catch (const CompileError& e) {
        error = e.where + ": " + e.what();
    } catch (const std::exception& e) {
        // Other exceptions, such as a failed allocation, carry no position, so only the script is
        // named.
        error = fileName + ": " + e.what();
    }
    return false;
}

bool CompileFile(const std::string& path, const Options& options, Result& out, std::string& error) {
    std::string text, why;
    if (!ReadSource(path, text, why)) {
        // Compares with the exact wording of ReadSource, so a change to that text has to be made
        // here too.
        error = path + ": " + (why == "cannot be opened" ? std::string("cannot open the script") : why);
        return false;
    }
    return CompileText(text, path, options, out, error);
}

}  // namespace zrc
