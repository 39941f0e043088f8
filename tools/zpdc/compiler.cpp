// The data-file compiler. A source is read as statements (one a line; a bracket keeps a
// statement open across lines), checked, and laid out as: 8-byte header, the key directory
// (entry, list header and, for a range key, its range record, key after key), the items with
// their index tables and sub-arrays, then the 8-bit and the UTF-16 string pools.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "cp1252.h"
#include "zpdc.h"

namespace {

// Record kinds the reader itself defines; a model's own kinds come from its sources.
constexpr std::string_view kBuiltInKinds = R"(
kind text 16
  name   str8 @0
  text8  str8 @4
  text   wstr @8
  next   next @12
end
kind option 156 default-required
  name   str8 @0
  word4  u32  @4
  text   wstr @8
  value  s32  @12
  word16 u32  @16
  word20 u32  @20
  word24 u32  @24
  param  char[128] @28
end
kind short_option 148 default-required
  name    str8 @0
  word4   u32  @4
  text    wstr @8
  value   s32  @12
  param   char[128] @16
  word144 u32  @144
end
kind tab_paper 28 default-required
  name   str8 @0
  word4  u32  @4
  text   wstr @8
  value  s32  @12
  word16 u32  @16
  word20 u32  @20
  word24 u32  @24
end
kind setting_pair 64
  name  char[32] @0
  value char[32] @32
end
kind setting_block 12
  count count(pairs) @0
  word4 u32 @4
  pairs array(setting_pair) @8
end
kind setting_list 8
  count count(pairs) @0
  pairs array(setting_pair) @4
end
)";

// Longest text that a str8 or wstr field may carry, without its terminating zero; kLongStringMax
// is the same bound for wstr_long. FillField counts code page 1252 bytes for str8 and UTF-16 units
// for the wide types, so a character above U+FFFF uses up two of the 290.
constexpr uint32_t kStringMax = 290;
constexpr uint32_t kLongStringMax = 450;
// A key name has the first 32 bytes of its directory entry. At most 31 are used, so that a zero
// byte follows the name; the word right behind it, at offset 32, is taken by the first record of a
// chained kind.
constexpr uint32_t kKeyNameMax = 31;
// 52 bytes of key entry, then the 12-byte list header {count, default item, index}. EmitKey writes
// at these fixed offsets, so a change here has to go with the header offset 52 used there; a range
// or text box record starts right after, at entry + 64.
constexpr uint32_t kEntrySize = 52 + 12;
// The last range word EmitKey writes is the default at offset 44, which ends at byte 48.
constexpr uint32_t kRangeSize = 48;
// Bounds a record's size, a field's offset and the count in a bracketed type. With it the widest
// field, 2^20 elements of four bytes, is 4 MiB, so widths and offsets stay well inside 32 bits.
constexpr uint32_t kMaxKindSize = 1u << 20;
// The top-level text has depth 0 and each include adds one. A chain of sixteen included files is
// accepted; an include statement in the sixteenth is refused.
constexpr int kMaxIncludeDepth = 16;
// Bounds on hostile sources, far above any real one: nesting of values, the size of an included
// file and of the data file made.
constexpr int kMaxValueDepth = 64;
// Compared with the size on disk before the content is read, so that an oversized file costs no
// memory.
constexpr uintmax_t kMaxSourceFile = 4u << 20;
// Checked by Alloc before the buffer grows and by Emit once the string pools are in. Offsets in
// the file are 32-bit, and this bound keeps those of a key file or command file far below that
// limit.
constexpr uint64_t kMaxOutput = 64u << 20;

// A place in a source, for messages. The file name is borrowed from files_, so a Loc may not
// outlive its Compiler; a default Loc has no file, and Fail prints "<source>" for it.
struct Loc {
    const std::string* file = nullptr;
    int line = 0;
};

// Newline ends a statement and is produced only outside brackets. Split consumes it, so no
// statement holds a Newline token.
enum class Tok { Word, String, Equals, LBracket, RBracket, LBrace, RBrace, Newline };

// For a String the text has its quotes removed and its escapes resolved; for a bracket or an
// equals sign it is the character itself, which messages quote. Word and String stay apart because
// statement words must be unquoted, while names and values may be either.
struct Token {
    Tok kind;
    std::string text;
    Loc loc;
};

struct Assignment;

// One parsed value as a tree: kind says which of text, items and fields is in use. Numbers stay
// text here, since only the field that takes the value knows its width and range; FillField
// converts them during layout.
struct Value {
    enum Kind { Scalar, List, Record } kind = Scalar;
    std::string text;  // Scalar: UTF-8
    Loc loc;
    std::vector<Value> items;        // List
    std::vector<Assignment> fields;  // Record
};

struct Assignment {
    std::string name;
    Loc loc;
    Value value;
};

// How a field is stored. Str8, WStr and WStrLong are four-byte offsets into a string pool, while
// Chars, WChars, Bytes and Nums lie inside the record. Array is a four-byte offset to a sub-array.
// Count and Next are filled by FillRecord, and a source that sets one of them is refused.
enum class FType { U8, U16, U32, S32, Str8, WStr, WStrLong, Chars, WChars, Bytes, Nums, Array, Count, Next };

struct Kind;

// One column of a record kind. width is the bytes taken in the record and count the number of
// elements, so wchar[32] has count 32 and width 64. kind points at a Kind owned by kinds_, which
// keeps it at one address until the Compiler goes.
struct Field {
    std::string name;
    FType type = FType::U32;
    FType element = FType::U32;  // Nums
    uint32_t offset = 0;
    uint32_t width = 0;
    uint32_t count = 0;          // Chars, WChars, Bytes, Nums
    std::string ref;             // Array: kind name; Count: array field name
    const Kind* kind = nullptr;  // Array
    Loc loc;
};

// The layout of one record. After CheckKind the fields are sorted by offset, do not overlap and
// end within size. Bytes that no field covers are allowed and stay zero in the output.
struct Kind {
    std::string name;
    uint32_t size = 0;
    bool defaultRequired = false;
    std::vector<Field> fields;
    Loc loc;

    // Names are compared exactly, case included, unlike key and item names. Returns null for an
    // unknown name; the pointer is into fields, so it does not survive a sort or an insertion.
    const Field* Find(std::string_view fieldName) const {
        for (const Field& f : fields)
            if (f.name == fieldName) return &f;
        return nullptr;
    }
    // The item's name: the text at offset 0, as every item of the format has it.
    const Field* NameField() const {
        for (const Field& f : fields)
            if (f.offset == 0 && (f.type == FType::Str8 || f.type == FType::Chars)) return &f;
        return nullptr;
    }
    // True when the kind has a next field. EmitKey then also stores the address of the first
    // record in the key entry, so that the list can be walked from there by its links.
    bool Chained() const {
        return std::any_of(fields.begin(), fields.end(), [](const Field& f) { return f.type == FType::Next; });
    }
};

// One key as parsed, before it has a place in the output. ParseKey fills it; Emit sets entry, and
// EmitKey writes the rest. A key needs no kind when it has no items, for instance one that carries
// just a range or a text box.
struct Key {
    std::string name;  // UTF-8
    Loc loc;
    const Kind* kind = nullptr;
    uint32_t flags = 0, word36 = 0, word40 = 0;
    bool direct = false;
    bool hasDefault = false;
    std::string defaultName;
    Loc defaultLoc;
    bool hasRange = false;
    int32_t minimum = 0, maximum = 0, defaultValue = 0, minimum2 = 0, maximum2 = 0;
    std::vector<uint8_t> textBox;  // an input rule record at entry + 64 (size a multiple of 4)
    std::vector<Value> items;      // Record values
    uint32_t entry = 0;            // laid out
};

// Folds ASCII letters only, independent of the locale; accented letters that differ in case count
// as different names.
char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The comparison for key names, item names, settings and section names: two spellings that differ
// just in ASCII case are one name, so "Tray1" and "TRAY1" in the same place are a duplicate.
bool SameNameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

// Characters that end a word even without a space before them, so char[16] is read as four tokens:
// char, [, 16 and ]. Parentheses and @ are not among them, which keeps array(setting_pair) and @12
// single words.
bool IsSpecial(char c) { return c == '=' || c == '[' || c == ']' || c == '{' || c == '}' || c == '"' || c == '#'; }

// Reads an optional sign, then decimal or 0x hexadecimal digits, and takes the whole text or
// nothing: "-0x10" gives -16, while "", "-", "0x" and "12a" fail. value is written on success
// only. Narrower ranges are the caller's task, as in NumberOrFail.
bool ParseInteger(std::string_view s, int64_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) base = 16, i += 2;
    if (i >= s.size()) return false;
    uint64_t acc = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        acc = acc * base + digit;
        // Tested after each digit, so the accumulator is at most 2^40 before the next
        // multiplication by 16 and cannot wrap in 64 bits, however many digits the source has.
        if (acc > (1ull << 40)) return false;
    }
    value = negative ? -static_cast<int64_t>(acc) : static_cast<int64_t>(acc);
    return true;
}

// One compilation from text to bytes. Parsing gathers kinds_, keys_, constraints_ and sections_
// from the source and its includes; Emit then picks one of three layouts and fills buf_. The
// members are never reset, so a Compiler serves a single Run, after which Items may be asked about
// the keys.
class Compiler {
public:
    // Compiles source into out. On failure error holds the first message and out is empty, so a
    // caller cannot pick up half a file. fileName names the source in messages and is the base for
    // its relative includes.
    bool Run(std::string_view source, const std::string& fileName, std::vector<uint8_t>& out, std::string& error,
             bool trustedSource) {
        trusted_ = trustedSource;
        std::error_code ec;
        // The source itself counts as an open file, so that an include leading back to it is
        // caught as a cycle in Include.
        including_.push_back(std::filesystem::weakly_canonical(fileName, ec).string());
        // Includes stay inside the folder of the file compiled.
        tree_ = std::filesystem::weakly_canonical(std::filesystem::absolute(fileName, ec).parent_path(), ec);
        // The built-in kinds go through the same parser first, so that the source can use them and
        // a second definition of one is reported as a duplicate. Emit runs only when both texts
        // parsed, as it relies on their checks.
        const bool ok = ParseText(kBuiltInKinds, "<built-in>", 0) && ParseText(source, fileName, 0) && Emit();
        if (!ok) {
            error = error_;
            out.clear();
            return false;
        }
        out = std::move(buf_);
        return true;
    }

    // The items of a key as the source gives them: each item's name and its "value" field.
    bool Items(const std::string& keyName, std::vector<ZpdItem>& items, std::string& error) const {
        // Reads the parsed values rather than the bytes, so it works after Run has moved buf_
        // away. The key name must match exactly here, although keys that differ just in case are
        // refused as duplicates.
        for (const Key& key : keys_) {
            if (key.name != keyName) continue;
            items.clear();
            for (const Value& item : key.items) {
                ZpdItem row;
                bool hasValue = false;
                for (const Assignment& a : item.fields) {
                    if (a.value.kind != Value::Scalar) continue;
                    if (a.name == "name") row.name = a.value.text;
                    if (a.name == "value") hasValue = ParseInteger(a.value.text, row.value);
                }
                // The caller gets a name and a number for each item or an error; an item with
                // either missing is not skipped. A value that is not a number counts as missing.
                if (row.name.empty() || !hasValue) {
                    error = "key '" + keyName + "' has an item without a name or a number value";
                    return false;
                }
                items.push_back(row);
            }
            return true;
        }
        error = "no key '" + keyName + "'";
        return false;
    }

private:
    // ---- errors ----
    bool Fail(const Loc& loc, const std::string& message) {
        // Keeps the first message: an outer method that also fails on the way out does not cover
        // the precise error with a vaguer one. It returns false so that callers can write "return
        // Fail(...)".
        if (error_.empty()) {
            std::ostringstream s;
            s << (loc.file ? *loc.file : std::string("<source>")) << ":" << loc.line << ": " << message;
            error_ = s.str();
        }
        return false;
    }

    // ---- lexing ----
    bool Lex(std::string_view text, const std::string* file, std::vector<Token>& tokens) {
        // Turns the text into tokens, counting lines from 1. file must point to a string that
        // lives as long as the tokens and whatever is parsed from them, since each token copies
        // the pointer.
        Loc loc{file, 1};
        size_t pos = 0;
        if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
        // Validate the encoding first so every later step sees well-formed UTF-8.
        for (size_t p = pos; p < text.size();) {
            char32_t cp;
            if (!zpdc::DecodeUtf8(text, p, cp)) return Fail(loc, "invalid UTF-8");
            // Lines are counted in this pass only to place an encoding error; the count is set
            // back to 1 before the tokens are made.
            if (cp == '\n') ++loc.line;
        }
        loc.line = 1;
        // Used as a stack: a closing bracket must match the newest open one, so "[ { ] }" fails at
        // the "]". The whole token is kept so that a bracket left open is reported at the line
        // where it was opened.
        std::vector<Token> open;  // brackets not yet closed
        while (pos < text.size()) {
            const char c = text[pos];
            if (c == '\n') {
                // Inside brackets a line end is only space, which lets a list or record run over
                // several lines as one statement. The line number still advances, so later
                // messages stay right.
                if (open.empty()) tokens.push_back({Tok::Newline, "", loc});
                ++loc.line;
                ++pos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos;
            } else if (c == '#') {
                while (pos < text.size() && text[pos] != '\n') ++pos;
            } else if (c == '"') {
                std::string value;
                if (!LexString(text, pos, loc, value)) return false;
                tokens.push_back({Tok::String, std::move(value), loc});
            } else if (c == '=') {
                tokens.push_back({Tok::Equals, "=", loc});
                ++pos;
            } else if (c == '[' || c == '{') {
                tokens.push_back({c == '[' ? Tok::LBracket : Tok::LBrace, std::string(1, c), loc});
                open.push_back(tokens.back());
                ++pos;
            } else if (c == ']' || c == '}') {
                const Tok want = c == ']' ? Tok::LBracket : Tok::LBrace;
                if (open.empty() || open.back().kind != want) return Fail(loc, std::string("unmatched '") + c + "'");
                open.pop_back();
                tokens.push_back({c == ']' ? Tok::RBracket : Tok::RBrace, std::string(1, c), loc});
                ++pos;
            } else {
                // The first character is none of those handled above, so it is neither blank nor
                // special and the word has at least one character. Bytes of a multi-byte character
                // match no separator and stay together.
                const size_t start = pos;
                while (pos < text.size() && !IsSpecial(text[pos]) && text[pos] != ' ' && text[pos] != '\t' &&
                       text[pos] != '\r' && text[pos] != '\n')
                    ++pos;
                tokens.push_back({Tok::Word, std::string(text.substr(start, pos - start)), loc});
            }
        }
        if (!open.empty()) return Fail(open.back().loc, "'" + open.back().text + "' is not closed");
        // Ends the last statement when the text has no final line break; without it Split would
        // drop that statement.
        tokens.push_back({Tok::Newline, "", loc});
        return true;
    }

    bool LexString(std::string_view text, size_t& pos, const Loc& loc, std::string& value) {
        ++pos;  // opening quote
        while (pos < text.size()) {
            const char c = text[pos];
            if (c == '"') {
                ++pos;
                return true;
            }
            // A text may not run over a line end, so a forgotten quote is reported on its own line
            // instead of swallowing the statements after it. A line break in a value is written
            // \n.
            if (c == '\n') break;
            if (c != '\\') {
                value += c;
                ++pos;
                continue;
            }
            if (pos + 1 >= text.size()) break;
            const char e = text[pos + 1];
            pos += 2;
            switch (e) {
                case '\\': value += '\\'; break;
                case '"': value += '"'; break;
                case 'n': value += '\n'; break;
                case 'r': value += '\r'; break;
                case 't': value += '\t'; break;
                case 'u': {
                    const size_t close = text.find('}', pos);
                    if (pos >= text.size() || text[pos] != '{' || close == std::string_view::npos || close == pos + 1 ||
                        close - pos > 7)
                        return Fail(loc, "bad \\u{...} escape");
                    int64_t cp;
                    // Zero is refused because the texts are stored with a terminating zero, which
                    // it would bring forward. The surrogate range is refused because such a code
                    // is no character of its own and has no valid UTF-8 form.
                    if (!ParseInteger("0x" + std::string(text.substr(pos + 1, close - pos - 1)), cp) || cp <= 0 ||
                        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
                        return Fail(loc, "bad \\u{...} escape");
                    zpdc::AppendUtf8(value, static_cast<char32_t>(cp));
                    pos = close + 1;
                    break;
                }
                default: return Fail(loc, std::string("unknown escape '\\") + e + "'");
            }
        }
        return Fail(loc, "text without its closing quote");
    }

    // ---- statements ----
    using Statement = std::vector<Token>;

    // Cuts the tokens at each Newline. Blank and comment-only lines give no statement, so each
    // statement has at least one token, and the parsers read s[0] without a test because of that.
    static std::vector<Statement> Split(const std::vector<Token>& tokens) {
        std::vector<Statement> statements;
        Statement current;
        for (const Token& t : tokens) {
            if (t.kind == Tok::Newline) {
                if (!current.empty()) statements.push_back(std::move(current));
                current.clear();
            } else {
                current.push_back(t);
            }
        }
        return statements;
    }

    // The words a statement starts with (the first statement of a file tells a source from other text).
    static bool IsStatementWord(const Token& t) {
        // The words that may open a source. "end" is left out: it is meaningful only inside a
        // block, so a text starting with it is not taken for a source.
        if (t.kind != Tok::Word) return false;
        for (const char* w : {"include", "header", "kind", "key", "settings", "section", "constraints"})
            if (t.text == w) return true;
        return false;
    }

    // Tests token i for a given unquoted word, with an index past the end counting as no match. A
    // quoted "end" is text and does not close a block.
    static bool IsWord(const Statement& s, size_t i, std::string_view word) {
        return i < s.size() && s[i].kind == Tok::Word && s[i].text == word;
    }

    // Parses one text, the top-level one or an included file, into the members shared by all of
    // them. Included statements therefore act as if they stood at the include line: kinds they
    // define can be used after it, and duplicates are found across files.
    bool ParseText(std::string_view text, const std::string& fileName, int depth) {
        files_.push_back(fileName);
        const std::string* file = &files_.back();
        // Whatever else the file holds is never quoted back.
        if (text.find('\0') != std::string_view::npos) return Fail(Loc{file, 1}, "not a data source");
        std::vector<Token> tokens;
        if (!Lex(text, file, tokens)) return false;
        const std::vector<Statement> statements = Split(tokens);
        // Checks the first statement of an included file, and of the top-level text unless
        // trusted_ is set. The message names the file but none of its words, whereas the "unknown
        // statement" message below would repeat one.
        if ((reading_ || !trusted_) && !statements.empty() && !IsStatementWord(statements[0][0]))
            return Fail(statements[0][0].loc, "not a data source (it does not start with a statement)");
        // The block parsers take i by reference and leave it on the statement that closes their
        // block, "end"; the ++i of this loop then moves on to the statement after it.
        for (size_t i = 0; i < statements.size(); ++i) {
            const Statement& s = statements[i];
            const Token& head = s[0];
            if (head.kind != Tok::Word)
                return Fail(head.loc, "a statement starts with a word, not '" + head.text + "'");
            if (head.text == "include") {
                if (s.size() != 2 || s[1].kind != Tok::String)
                    return Fail(head.loc, "include takes one quoted file name");
                if (!Include(s[1], fileName, depth)) return false;
            } else if (head.text == "header") {
                int64_t v;
                if (s.size() != 2 || !Number(s[1], 0, 0xFFFFFFFFll, v))
                    return Fail(head.loc, "header takes one 32-bit number");
                headerWord_ = static_cast<uint32_t>(v);
            } else if (head.text == "kind") {
                if (!ParseKind(statements, i)) return false;
            } else if (head.text == "key" || head.text == "settings") {
                // A file of sections and a file of keys have different layouts and Emit writes one
                // of them. ParseSection makes the opposite test, so the mix is refused in
                // whichever order the two appear.
                if (!sections_.empty()) return Fail(head.loc, "a command file has sections only, no keys");
                if (!ParseKey(statements, i)) return false;
            } else if (head.text == "section") {
                if (!ParseSection(statements, i)) return false;
            } else if (head.text == "constraints") {
                if (!ParseConstraints(statements, i)) return false;
            } else if (head.text == "end") {
                return Fail(head.loc, "'end' without a block");
            } else {
                return Fail(head.loc, "unknown statement '" + head.text + "'");
            }
        }
        return true;
    }

    // Refuses a leading slash or backslash and a drive prefix such as "C:". A name with ".."
    // passes here; Include finds out where it leads by comparing the resolved path with tree_.
    static bool IsRelative(const std::string& name) {
        return !name.empty() && name[0] != '/' && name[0] != '\\' && !(name.size() >= 2 && name[1] == ':');
    }

    // Resolves the name against the folder of the including file, tests that it lies in the
    // permitted tree, reads it and parses it one level deeper. The tests run from cheap to costly
    // and the file is opened last, so a refused name is never read.
    bool Include(const Token& name, const std::string& fromFile, int depth) {
        if (depth >= kMaxIncludeDepth) return Fail(name.loc, "includes nested too deeply");
        namespace fs = std::filesystem;
        // A source given as text by its caller names its own includes (a tree of their own); every file
        // read names only relative paths that stay inside the source tree.
        const bool callersOwn = trusted_ && depth == 0;
        if (!callersOwn && !IsRelative(name.text))
            return Fail(name.loc, "include '" + name.text + "' must be a relative path inside the source tree");
        const fs::path path = fs::path(fromFile).parent_path() / fs::path(name.text);
        std::error_code ec;
        // Resolves "..", "." and symbolic links in the part of the path that exists. The same file
        // reached by two spellings thus gets one key for the cycle test, and the tree test judges
        // the real place instead of the spelling.
        const fs::path canonical = fs::weakly_canonical(path, ec);
        const std::string key = canonical.string();
        const fs::path outerTree = tree_;
        // The path as seen from tree_. With the tree /src/model, ../shared/a.txt gives
        // "../shared/a.txt", whose first part ".." shows that it leaves the tree;
        // /src/model/sub/a.txt gives "sub/a.txt". An empty result means that no relative path
        // exists, which is treated as outside.
        const auto rel = canonical.lexically_relative(tree_);
        if (ec || rel.empty() || *rel.begin() == "..") {
            if (!callersOwn)
                return Fail(name.loc, "include '" + name.text + "' must be a relative path inside the source tree");
            tree_ = canonical.parent_path();  // the caller's include elsewhere is a tree of its own
        }
        // Puts tree_ back on every way out, the error returns included. Without it, the statements
        // after an include that moved the tree would be checked against the wrong folder.
        struct Restore {
            fs::path& tree;
            fs::path old;
            ~Restore() { tree = old; }
        } restore{tree_, outerTree};
        // including_ lists the files open at this moment and not all files seen: a file may be
        // included twice one after the other, but not from within itself, directly or through
        // others.
        if (std::find(including_.begin(), including_.end(), key) != including_.end())
            return Fail(name.loc, "file '" + name.text + "' includes itself");
        const fs::file_status st = fs::status(path, ec);
        if (ec || !fs::exists(st)) return Fail(name.loc, "cannot read '" + path.string() + "'");
        if (fs::is_directory(st)) return Fail(name.loc, "'" + name.text + "' is a folder, not a data source");
        // Reading a pipe or a device could block or never end, and its reported size says nothing
        // about what it delivers, so this test has to come before the size test and the read.
        if (!fs::is_regular_file(st)) return Fail(name.loc, "'" + name.text + "' is not a regular file");
        if (fs::file_size(path, ec) > kMaxSourceFile)
            return Fail(name.loc, "'" + name.text + "' is too large for a data source");
        std::ifstream in(path, std::ios::binary);
        if (!in) return Fail(name.loc, "cannot read '" + path.string() + "'");
        std::ostringstream content;
        content << in.rdbuf();
        // Pushed for the duration of the nested ParseText and popped whether or not it succeeded,
        // so including_ matches the chain of open files again afterwards.
        including_.push_back(key);
        // Stays set once the first file is read. ParseText looks at it only at the start of a
        // text, and the top-level text has passed that point by the time it can include anything.
        reading_ = true;
        const bool ok = ParseText(content.str(), path.string(), depth + 1);
        including_.pop_back();
        return ok;
    }

    // Like NumberOrFail but silent, for callers with a message of their own, such as the header
    // statement. Quoted numbers are accepted as well.
    bool Number(const Token& t, int64_t low, int64_t high, int64_t& v) {
        if (t.kind != Tok::Word && t.kind != Tok::String) return false;
        return ParseInteger(t.text, v) && v >= low && v <= high;
    }

    // The common gate for numbers: it checks form and range and places the error at the token.
    // Both limits are allowed values. Callers can narrow v to the type whose limits they passed
    // without losing bits.
    bool NumberOrFail(const Token& t, int64_t low, int64_t high, int64_t& v) {
        if (t.kind != Tok::Word && t.kind != Tok::String)
            return Fail(t.loc, "expected a number, found '" + t.text + "'");
        if (!ParseInteger(t.text, v)) return Fail(t.loc, "bad number '" + t.text + "'");
        if (v < low || v > high) {
            return Fail(t.loc, "number " + t.text + " out of range (" + std::to_string(low) + " to " +
                                   std::to_string(high) + ")");
        }
        return true;
    }

    // ---- kinds ----
    bool ParseKind(const std::vector<Statement>& statements, size_t& i) {
        const Statement& s = statements[i];
        // Held by pointer because fields and keys keep raw pointers to kinds; moving the pointer
        // into kinds_ leaves the Kind itself where it is.
        auto kind = std::make_unique<Kind>();
        kind->loc = s[0].loc;
        if (s.size() < 3 || s[1].kind != Tok::Word) return Fail(s[0].loc, "kind takes a name and a size in bytes");
        kind->name = s[1].text;
        int64_t size;
        if (!NumberOrFail(s[2], 1, kMaxKindSize, size)) return false;
        kind->size = static_cast<uint32_t>(size);
        for (size_t j = 3; j < s.size(); ++j) {
            if (IsWord(s, j, "default-required"))
                kind->defaultRequired = true;
            else
                return Fail(s[j].loc, "unknown kind option '" + s[j].text + "'");
        }
        // Built-in kinds are in kinds_ already, so their names are taken too.
        if (kinds_.count(kind->name) != 0) return Fail(s[1].loc, "duplicate kind '" + kind->name + "'");
        for (++i;; ++i) {
            if (i >= statements.size()) return Fail(kind->loc, "kind '" + kind->name + "' has no 'end'");
            const Statement& f = statements[i];
            // Only a lone "end" closes the block. A field may itself be called end, as in "end u32
            // @0", because its statement has more tokens.
            if (IsWord(f, 0, "end") && f.size() == 1) break;
            if (!ParseField(f, *kind)) return false;
        }
        if (!CheckKind(*kind)) return false;
        // Registered only now, after its fields are parsed and checked. An array field inside the
        // kind can therefore name only kinds finished earlier, never the kind itself, which is
        // what makes the recursion in EmitArray come to an end.
        kinds_[kind->name] = std::move(kind);
        return true;
    }

    // Reads a type starting at token j and leaves j on the token after it, where ParseField
    // expects the offset. It sets type and width, and for the types that need them also count,
    // element, ref and kind.
    bool ParseType(const Statement& s, size_t& j, Field& field) {
        if (j >= s.size() || s[j].kind != Tok::Word) return Fail(field.loc, "field '" + field.name + "' has no type");
        const std::string type = s[j++].text;
        static const std::map<std::string, FType> scalars = {{"u8", FType::U8},
                                                             {"u16", FType::U16},
                                                             {"u32", FType::U32},
                                                             {"s32", FType::S32},
                                                             {"str8", FType::Str8},
                                                             {"wstr", FType::WStr},
                                                             {"wstr_long", FType::WStrLong},
                                                             {"next", FType::Next}};
        const bool bracket = j < s.size() && s[j].kind == Tok::LBracket;
        if (bracket) {
            int64_t n;
            // A bracketed type takes exactly three more tokens, as in "[ 16 ]", so the closing
            // bracket has to be two places after the opening one.
            if (j + 2 >= s.size() || s[j + 2].kind != Tok::RBracket) return Fail(s[j].loc, "expected [count]");
            if (!NumberOrFail(s[j + 1], 1, kMaxKindSize, n)) return false;
            j += 3;
            field.count = static_cast<uint32_t>(n);
            if (type == "char")
                field.type = FType::Chars, field.width = field.count;
            else if (type == "wchar")
                field.type = FType::WChars, field.width = 2 * field.count;
            else if (type == "bytes")
                field.type = FType::Bytes, field.width = field.count;
            else if (type == "u8" || type == "u16" || type == "u32" || type == "s32") {
                field.type = FType::Nums;
                field.element = scalars.at(type);
                // The width in bytes follows from the element type: u16[4] takes 4 * 2 = 8 bytes.
                // FillField divides again, 8 / 4 = 2, to get the step between elements.
                field.width = field.count * (type == "u8" ? 1 : type == "u16" ? 2 : 4);
            } else {
                return Fail(field.loc, "unknown type '" + type + "[...]'");
            }
            return true;
        }
        if (auto it = scalars.find(type); it != scalars.end()) {
            field.type = it->second;
            // Text and next fields take four bytes like the 32-bit numbers, since they hold an
            // offset into the file.
            field.width = field.type == FType::U8 ? 1 : field.type == FType::U16 ? 2 : 4;
            return true;
        }
        for (const auto& [prefix, ftype] : {std::pair<std::string, FType>{"array(", FType::Array},
                                            std::pair<std::string, FType>{"count(", FType::Count}}) {
            // Splits "array(setting_pair)" into its prefix and the name between the parentheses:
            // 19 characters less 6 for the prefix and 1 for the closing one leave the 12 of
            // setting_pair. The length test rules out empty parentheses.
            if (type.size() > prefix.size() + 1 && type.compare(0, prefix.size(), prefix) == 0 && type.back() == ')') {
                field.type = ftype;
                field.width = 4;
                field.ref = type.substr(prefix.size(), type.size() - prefix.size() - 1);
                if (ftype == FType::Array) {
                    // The element kind must exist by now, while the field named by a count is
                    // looked up later, in CheckKind, because a count usually stands before its
                    // array.
                    auto k = kinds_.find(field.ref);
                    if (k == kinds_.end()) return Fail(field.loc, "unknown kind '" + field.ref + "'");
                    field.kind = k->second.get();
                }
                return true;
            }
        }
        return Fail(field.loc, "unknown type '" + type + "'");
    }

    // Reads "name type @offset" into a new field of kind. Only the statement itself and the
    // uniqueness of the name are checked here; whether the field fits the record is judged in
    // CheckKind when all fields are known.
    bool ParseField(const Statement& s, Kind& kind) {
        Field field;
        field.loc = s[0].loc;
        if (s[0].kind != Tok::Word) return Fail(s[0].loc, "expected a field name");
        field.name = s[0].text;
        size_t j = 1;
        if (!ParseType(s, j, field)) return false;
        // The @ and its digits are one word, so "@ 8" with a space is refused.
        if (j >= s.size() || s[j].kind != Tok::Word || s[j].text.size() < 2 || s[j].text[0] != '@')
            return Fail(field.loc, "field '" + field.name + "' needs its offset, as @offset");
        int64_t offset;
        if (!ParseInteger(s[j].text.substr(1), offset) || offset < 0 || offset > kMaxKindSize)
            return Fail(s[j].loc, "bad number '" + s[j].text.substr(1) + "'");
        field.offset = static_cast<uint32_t>(offset);
        if (j + 1 != s.size()) return Fail(s[j + 1].loc, "unexpected '" + s[j + 1].text + "'");
        if (kind.Find(field.name)) return Fail(field.loc, "duplicate field '" + field.name + "'");
        kind.fields.push_back(std::move(field));
        return true;
    }

    bool CheckKind(Kind& kind) {
        // Fields may be written in any order. Sorting lets one pass find overlaps by looking at
        // the previous end only, and ParseKey relies on the order too when it takes the first two
        // fields of a pair kind as name and value.
        std::sort(kind.fields.begin(), kind.fields.end(),
                  [](const Field& a, const Field& b) { return a.offset < b.offset; });
        uint32_t end = 0;
        for (const Field& f : kind.fields) {
            if (static_cast<uint64_t>(f.offset) + f.width > kind.size)
                return Fail(f.loc,
                            "field '" + f.name + "' lies outside the " + std::to_string(kind.size) + "-byte record");
            // With a four-byte field at 0, end is 4, so a field at 2 overlaps and one at 4 or
            // above is accepted. Two fields at the same offset are caught as well, because a field
            // is at least one byte wide.
            if (f.offset < end) return Fail(f.loc, "field '" + f.name + "' overlaps the field before it");
            end = f.offset + f.width;
            if (f.type == FType::Count) {
                // A count takes its number from the list given for this array, so a name that
                // matches no array would leave it with nothing to count.
                const Field* target = kind.Find(f.ref);
                if (!target || target->type != FType::Array)
                    return Fail(f.loc,
                                "count(" + f.ref + "): no array field '" + f.ref + "' in kind '" + kind.name + "'");
            }
        }
        return true;
    }

    // ---- keys ----
    bool ParseAssignments(const Statement& s, size_t& j, Tok close, std::vector<Assignment>& out, int depth = 0) {
        // Reads field=value pairs up to the closing token. Callers that want the rest of a whole
        // statement pass Tok::Newline, which never occurs inside a statement, so the loop runs to
        // its end. No separator other than space stands between the pairs.
        while (j < s.size() && s[j].kind != close) {
            if (s[j].kind != Tok::Word) return Fail(s[j].loc, "expected field=value, found '" + s[j].text + "'");
            Assignment a;
            a.name = s[j].text;
            a.loc = s[j].loc;
            if (j + 1 >= s.size() || s[j + 1].kind != Tok::Equals)
                return Fail(a.loc, "expected '=' after '" + a.name + "'");
            j += 2;
            if (!ParseValue(s, j, a.value, depth)) return false;
            // Repeated fields are refused here, so FindValue may stop at the first match and
            // FillField writes each field of a record once.
            for (const Assignment& other : out)
                if (other.name == a.name) return Fail(a.loc, "field '" + a.name + "' set twice");
            out.push_back(std::move(a));
        }
        return true;
    }

    bool ParseValue(const Statement& s, size_t& j, Value& v, int depth = 0) {
        if (j >= s.size()) return Fail(s.back().loc, "missing value");
        // This method and ParseAssignments call each other for nested lists and records. The bound
        // keeps a source with thousands of opening brackets from using up the stack.
        if (depth > kMaxValueDepth) return Fail(s[j].loc, "values nested too deeply");
        const Token& t = s[j];
        v.loc = t.loc;
        switch (t.kind) {
            case Tok::Word:
            case Tok::String:
                v.kind = Value::Scalar;
                v.text = t.text;
                ++j;
                return true;
            case Tok::LBracket:
                v.kind = Value::List;
                ++j;
                // Items follow one another without commas and may be of different sorts; whether
                // they suit the field is decided in FillField and FillRecord. An empty list is
                // valid and gives a count of zero.
                while (j < s.size() && s[j].kind != Tok::RBracket) {
                    Value item;
                    if (!ParseValue(s, j, item, depth + 1)) return false;
                    v.items.push_back(std::move(item));
                }
                ++j;  // the lexer saw it closed
                return true;
            case Tok::LBrace:
                v.kind = Value::Record;
                ++j;
                if (!ParseAssignments(s, j, Tok::RBrace, v.fields, depth + 1)) return false;
                ++j;
                return true;
            default: return Fail(t.loc, "unexpected '" + t.text + "'");
        }
    }

    // Parses a "key" or a "settings" block and appends it to keys_. Both end as a Key with record
    // items, so Emit treats them alike; the difference is only in how the body is written. The
    // order of keys_ is the order of the directory.
    bool ParseKey(const std::vector<Statement>& statements, size_t& i) {
        const Statement& s = statements[i];
        const bool settings = s[0].text == "settings";
        Key key;
        key.loc = s[0].loc;
        if (s.size() < 2 || (s[1].kind != Tok::Word && s[1].kind != Tok::String) || s.size() > 3)
            return Fail(s[0].loc, s[0].text + " takes a key name and an optional kind");
        key.name = s[1].text;
        std::string kindName = settings ? "setting_block" : "";
        if (s.size() == 3) kindName = s[2].text;
        if (!kindName.empty()) {
            auto it = kinds_.find(kindName);
            if (it == kinds_.end()) return Fail(s[2 < s.size() ? 2 : 0].loc, "unknown kind '" + kindName + "'");
            key.kind = it->second.get();
        }
        std::string encoded;
        if (!Encode8(key.name, s[1].loc, "key name", encoded)) return false;
        // The length is tested on the encoded name, where a character is one byte, because that
        // form has to fit the 32-byte name of the entry together with its zero.
        if (encoded.empty() || encoded.size() > kKeyNameMax)
            return Fail(s[1].loc, "key name must have 1 to 31 characters");
        for (const Key& other : keys_) {
            if (SameNameNoCase(other.name, key.name)) {
                return Fail(s[1].loc, "duplicate key '" + key.name + "' (first at " + *other.loc.file + ":" +
                                          std::to_string(other.loc.line) + ")");
            }
        }

        // A settings block: one item of the block kind whose one array holds the pairs.
        const Field* pairs = nullptr;
        // The two texts of a pair are recognised by position, not by name: the fields with the
        // lowest and second lowest offset of the array's kind. A kind of one's own can thus name
        // them freely, as long as both are text fields.
        const Field* pairName = nullptr;
        const Field* pairValue = nullptr;
        Value pairList;
        pairList.kind = Value::List;
        pairList.loc = key.loc;
        if (settings) {
            for (const Field& f : key.kind->fields) {
                if (f.type != FType::Array) continue;
                // With two arrays it would be unclear which one takes the pairs.
                if (pairs) return Fail(s[0].loc, "kind '" + key.kind->name + "' has more than one array");
                pairs = &f;
            }
            if (!pairs || pairs->kind->fields.size() < 2)
                return Fail(s[0].loc, "kind '" + key.kind->name + "' is not a block of name=value pairs");
            pairName = &pairs->kind->fields[0];
            pairValue = &pairs->kind->fields[1];
            for (const Field* f : {pairName, pairValue}) {
                if (f->type != FType::Str8 && f->type != FType::Chars && f->type != FType::WStr &&
                    f->type != FType::WStrLong && f->type != FType::WChars)
                    return Fail(s[0].loc, "kind '" + pairs->kind->name + "' is not a name=value pair of texts");
            }
        }

        for (++i;; ++i) {
            if (i >= statements.size()) return Fail(key.loc, "key '" + key.name + "' has no 'end'");
            const Statement& b = statements[i];
            const Token& head = b[0];
            // Tested before the statement words, so a setting may be called "end" or "flags": the
            // equals sign in second place marks it as a pair.
            if (settings && b.size() >= 2 && b[1].kind == Tok::Equals) {
                if (b.size() != 3 || (head.kind != Tok::Word && head.kind != Tok::String) ||
                    (b[2].kind != Tok::Word && b[2].kind != Tok::String))
                    return Fail(head.loc, "expected name = value");
                for (const Value& other : pairList.items) {
                    if (SameNameNoCase(other.fields[0].value.text, head.text))
                        return Fail(head.loc, "duplicate setting '" + head.text + "'");
                }
                Value pair;
                pair.kind = Value::Record;
                pair.loc = head.loc;
                // Each pair is turned into the record value that "{name=... value=...}" would have
                // given, so the layout code, with its length and character checks, needs no
                // special case for settings.
                pair.fields.push_back({pairName->name, head.loc, Value{Value::Scalar, head.text, head.loc, {}, {}}});
                pair.fields.push_back({pairValue->name, b[2].loc, Value{Value::Scalar, b[2].text, b[2].loc, {}, {}}});
                pairList.items.push_back(std::move(pair));
                continue;
            }
            if (head.kind != Tok::Word) return Fail(head.loc, "unexpected '" + head.text + "'");
            const std::string& word = head.text;
            int64_t v;
            if (word == "end") {
                if (b.size() != 1) return Fail(b[1].loc, "unexpected '" + b[1].text + "'");
                break;
            } else if (word == "flags") {
                if (b.size() != 2) return Fail(head.loc, "flags takes one number");
                if (!NumberOrFail(b[1], 0, 0xFFFFFFFFll, v)) return false;
                key.flags = static_cast<uint32_t>(v);
            } else if (word == "words") {
                int64_t w;
                if (b.size() != 3) return Fail(head.loc, "words takes two numbers");
                if (!NumberOrFail(b[1], 0, 0xFFFFFFFFll, v) || !NumberOrFail(b[2], 0, 0xFFFFFFFFll, w)) return false;
                key.word36 = static_cast<uint32_t>(v);
                key.word40 = static_cast<uint32_t>(w);
            } else if (word == "index") {
                if (b.size() != 2 || !IsWord(b, 1, "direct")) return Fail(head.loc, "expected 'index direct'");
                // The list header will point straight at the first record instead of at a table of
                // item offsets; see EmitKey.
                key.direct = true;
            } else if (word == "default" && !settings) {
                if (b.size() != 2 || (b[1].kind != Tok::Word && b[1].kind != Tok::String))
                    return Fail(head.loc, "default takes one item name");
                if (key.hasDefault) return Fail(head.loc, "default set twice");
                key.hasDefault = true;
                key.defaultName = b[1].text;
                key.defaultLoc = b[1].loc;
            } else if (word == "range" && !settings) {
                if (!ParseRange(b, key)) return false;
            } else if (word == "textbox" && !settings) {
                if (!ParseTextBox(b, key)) return false;
            } else if (word == "item" && !settings) {
                // Without a kind nothing would give the item's fields a layout. EmitKey depends on
                // this test: it returns early for a key without a kind and would otherwise drop
                // the items silently.
                if (!key.kind) return Fail(head.loc, "key '" + key.name + "' has items but no kind");
                Value item;
                item.kind = Value::Record;
                item.loc = head.loc;
                size_t j = 1;
                if (!ParseAssignments(b, j, Tok::Newline, item.fields)) return false;
                key.items.push_back(std::move(item));
            } else {
                return Fail(head.loc, "unknown statement '" + word + "' in " + s[0].text + " '" + key.name + "'");
            }
        }
        if (settings) {
            Value block;
            // Wraps all pairs into one record with a single array field. The item count of the key
            // is therefore 1, and the number of pairs goes into the count field of the block kind,
            // if it has one.
            block.kind = Value::Record;
            block.loc = key.loc;
            block.fields.push_back({pairs->name, key.loc, std::move(pairList)});
            key.items.push_back(std::move(block));
        }
        keys_.push_back(std::move(key));
        return true;
    }

    // Reads the named numbers of a range in any order. min, max and default are required; min2 and
    // max2 may be left out and are then zero.
    bool ParseRange(const Statement& b, Key& key) {
        if (key.hasRange) return Fail(b[0].loc, "range set twice");
        std::vector<Assignment> parts;
        size_t j = 1;
        if (!ParseAssignments(b, j, Tok::Newline, parts)) return false;
        bool haveMin = false, haveMax = false, haveDefault = false;
        for (const Assignment& a : parts) {
            int64_t v;
            if (a.value.kind != Value::Scalar) return Fail(a.loc, "range values are numbers");
            // A value no longer is a token, so one is built from its text and place in order to
            // use the same number check and messages as elsewhere.
            const Token t{Tok::Word, a.value.text, a.value.loc};
            if (!NumberOrFail(t, INT32_MIN, INT32_MAX, v)) return false;
            const auto n = static_cast<int32_t>(v);
            if (a.name == "min")
                key.minimum = n, haveMin = true;
            else if (a.name == "max")
                key.maximum = n, haveMax = true;
            else if (a.name == "default")
                key.defaultValue = n, haveDefault = true;
            else if (a.name == "min2")
                key.minimum2 = n;
            else if (a.name == "max2")
                key.maximum2 = n;
            else
                return Fail(a.loc, "unknown range field '" + a.name + "' (min, max, default, min2, max2)");
        }
        if (!haveMin || !haveMax || !haveDefault) return Fail(b[0].loc, "range needs min, max and default");
        // Ensures min <= default <= max; equal limits are allowed, so a range of 1 to 1 with
        // default 1 is valid.
        if (key.minimum > key.maximum) return Fail(b[0].loc, "range min is above max");
        if (key.defaultValue < key.minimum || key.defaultValue > key.maximum)
            return Fail(b[0].loc, "range default lies outside min..max");
        key.hasRange = true;
        return true;
    }

    // An edit box's input rule: {24 unread bytes, length kind, minimum, maximum, lower bound, upper
    // bound, unread word, four character lists {operation, count, data}, check mode, range caption,
    // range text, range formats mm and inch, length check, length caption, length text, length format,
    // unread word}. Lists 0, 1 and 3 are byte lists (list 3: two bytes a double-byte code, as hex),
    // list 2 is UTF-16; "none" for a bound is the smallest 32-bit value. Its first 48 bytes are laid
    // out as a range record: a key with both takes the bounds (and the unread words) from its range.
    bool ParseTextBox(const Statement& b, Key& key) {
        // Builds the record as finished bytes; EmitKey only copies them. The record's length
        // depends on its lists, and Emit needs that length to place the next key, so it has to be
        // ready before the layout starts.
        if (!key.textBox.empty()) return Fail(b[0].loc, "textbox set twice");
        std::vector<Assignment> parts;
        size_t j = 1;
        if (!ParseAssignments(b, j, Tok::Newline, parts)) return false;
        static const char* const kWords[] = {
            "kind",          "min",           "max",      "lower",      "upper",        "mode",
            "range_caption", "range_text",    "range_mm", "range_inch", "length_check", "length_caption",
            "length_text",   "length_format", "op0",      "op1",        "op2",          "op3"};
        // Defaults by position in kWords: 0 to 4 are written before the lists, 5 to 13 after them,
        // and 14 to 17 are the operations that head the four lists. The order of kWords is thus
        // part of the file format, and a new name cannot be slipped in between.
        int32_t words[18] = {104, 0, 0, INT32_MIN, INT32_MIN, 115};
        std::vector<uint8_t> lists[4];
        uint32_t counts[4] = {};
        for (const Assignment& a : parts) {
            if (a.value.kind != Value::Scalar) return Fail(a.loc, "textbox values are numbers or texts");
            if (a.name.size() == 5 && a.name.compare(0, 4, "list") == 0 && a.name[4] >= '0' && a.name[4] <= '3') {
                const int n = a.name[4] - '0';
                if (n == 2) {
                    // Low byte first. The count is in UTF-16 units, half the bytes: "AB" gives 41
                    // 00 42 00 and a count of 2.
                    for (char16_t c : Encode16(a.value.text))
                        lists[2].push_back(static_cast<uint8_t>(c)), lists[2].push_back(static_cast<uint8_t>(c >> 8));
                    counts[2] = static_cast<uint32_t>(lists[2].size() / 2);
                } else if (n == 3) {
                    std::string hex;
                    for (char c : a.value.text)
                        if (c != ' ') hex += c;
                    if (hex.size() % 4)
                        return Fail(a.loc, "list3 takes double-byte codes: four hexadecimal digits each");
                    for (size_t k = 0; k < hex.size(); k += 2) {
                        int64_t byte;
                        if (!ParseInteger("0x" + hex.substr(k, 2), byte))
                            return Fail(a.loc, "bad hexadecimal bytes in list3");
                        lists[3].push_back(static_cast<uint8_t>(byte));
                    }
                    // Counted in bytes and not in codes: "8140 8141" is two codes and gives a
                    // count of 4.
                    counts[3] = static_cast<uint32_t>(lists[3].size());
                } else {
                    std::string bytes;
                    if (!Encode8(a.value.text, a.loc, a.name, bytes)) return false;
                    lists[n].assign(bytes.begin(), bytes.end());
                    counts[n] = static_cast<uint32_t>(bytes.size());
                }
                continue;
            }
            int w = -1;
            for (int k = 0; k < 18; ++k)
                if (a.name == kWords[k]) w = k;
            if (w < 0) return Fail(a.loc, "unknown textbox field '" + a.name + "'");
            // Leaves the preset INT32_MIN in place. Only lower and upper know this word; for
            // another field it is a bad number.
            if ((w == 3 || w == 4) && a.value.text == "none") continue;
            int64_t v;
            if (!NumberOrFail(Token{Tok::Word, a.value.text, a.value.loc}, INT32_MIN, INT32_MAX, v)) return false;
            words[w] = static_cast<int32_t>(v);
        }
        std::vector<uint8_t>& r = key.textBox;
        auto put = [&](int32_t v) {
            for (int k = 0; k < 4; ++k) r.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
        };
        // 24 zero bytes, five words and one more zero word make the 48 bytes that a range record
        // also takes. lower lands at 36 and upper at 40, exactly where EmitKey writes min and max
        // of a range.
        r.assign(24, 0);
        for (int k = 0; k < 5; ++k) put(words[k]);
        put(0);
        // The lists are packed without padding: after a 3-byte list 0 the operation of list 1
        // starts at 48 + 8 + 3 = 59. Only the end of the record is padded, to keep the next
        // directory entry on a multiple of four. With empty lists the record has 120 bytes.
        for (int n = 0; n < 4; ++n) {
            put(words[14 + n]);
            put(static_cast<int32_t>(counts[n]));
            r.insert(r.end(), lists[n].begin(), lists[n].end());
        }
        for (int k = 5; k < 14; ++k) put(words[k]);
        put(0);
        while (r.size() % 4) r.push_back(0);
        return true;
    }

    // ---- text ----
    bool Encode8(std::string_view text, const Loc& loc, const std::string& what, std::string& out) {
        // Converts to code page 1252, one byte a character, so the callers' limits in characters
        // are also limits in bytes. what names the text in the message, and the offending
        // character is given as its code point because it might not print.
        out.clear();
        for (size_t p = 0; p < text.size();) {
            char32_t cp;
            zpdc::DecodeUtf8(text, p, cp);  // validated by the lexer
            uint8_t byte;
            if (!zpdc::ToCp1252(cp, byte)) {
                char hex[16];
                std::snprintf(hex, sizeof(hex), "U+%04X", static_cast<unsigned>(cp));
                return Fail(loc, std::string("character ") + hex + " of " + what + " is not in code page 1252");
            }
            out += static_cast<char>(byte);
        }
        return true;
    }

    static std::u16string Encode16(std::string_view text) {
        // Characters from U+10000 up become two units: U+1F600 less 0x10000 is 0xF600, whose upper
        // bits give D83D and whose lower ten give DE00. The callers' length limits count such a
        // character twice.
        std::u16string out;
        for (size_t p = 0; p < text.size();) {
            char32_t cp;
            zpdc::DecodeUtf8(text, p, cp);
            if (cp >= 0x10000) {
                cp -= 0x10000;
                out += static_cast<char16_t>(0xD800 + (cp >> 10));
                out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            } else {
                out += static_cast<char16_t>(cp);
            }
        }
        return out;
    }

    // ---- layout ----
    bool Emit() {
        // Picks the layout. Constraints and sections have layouts of their own; what follows here
        // is the key file, and a source without any statement ends up here too, as a bare 8-byte
        // header.
        if (constraints_.present) return EmitConstraints();
        if (!sections_.empty()) return EmitCommandFile();
        uint64_t directoryEnd = 8;
        for (Key& key : keys_) {
            // All entries get their place before any is written, because each one stores the
            // offset of the next. With a range key followed by a plain key the entries are at 8
            // and 8 + 64 + 48 = 120, and the directory ends at 184.
            key.entry = static_cast<uint32_t>(directoryEnd);
            directoryEnd += kEntrySize + std::max<uint64_t>(key.hasRange ? kRangeSize : 0, key.textBox.size());
        }
        // The directory is zero-filled at its full size and the items are appended behind it. What
        // a key does not set, such as the list header of a key without items, therefore reads as
        // zero.
        buf_.assign(directoryEnd, 0);
        Put(0, headerWord_, 4);
        Put(4, static_cast<uint32_t>(directoryEnd), 4);
        for (size_t k = 0; k < keys_.size(); ++k) {
            // The last entry points at the end of the directory, the same value that the file
            // header holds at offset 4.
            const uint32_t next = k + 1 < keys_.size() ? keys_[k + 1].entry : static_cast<uint32_t>(directoryEnd);
            if (!EmitKey(keys_[k], next)) return false;
        }

        // String pools: 8-bit, then UTF-16 on an even offset.
        std::vector<uint32_t> offsets8, offsets16;
        for (const std::string& s : pool8_) {
            offsets8.push_back(static_cast<uint32_t>(buf_.size()));
            buf_.insert(buf_.end(), s.begin(), s.end());
            buf_.push_back(0);
        }
        // Only the start needs aligning: each UTF-16 text adds an even number of bytes, so those
        // after it stay on even offsets.
        if (buf_.size() % 2) buf_.push_back(0);
        for (const std::u16string& s : pool16_) {
            offsets16.push_back(static_cast<uint32_t>(buf_.size()));
            for (char16_t c : s) {
                buf_.push_back(static_cast<uint8_t>(c & 0xFF));
                buf_.push_back(static_cast<uint8_t>(c >> 8));
            }
            buf_.push_back(0);
            buf_.push_back(0);
        }
        if (buf_.size() > kMaxOutput)
            return Fail(keys_.empty() ? Loc{} : keys_.back().loc,
                        "the data file would exceed " + std::to_string(kMaxOutput >> 20) + " MiB");
        // While the records were written the place of the pools was unknown, so each text field
        // got only a note of its position and pool number. The offsets are final now and go into
        // those four-byte slots.
        for (const Fix& fix : fixes_) Put(fix.pos, fix.wide ? offsets16[fix.id] : offsets8[fix.id], 4);
        return true;
    }

    // Writes the low width bytes of value, lowest byte first, whatever the byte order of the
    // machine. It does not grow buf_; the place must have been allocated before.
    void Put(uint64_t pos, uint64_t value, uint32_t width) {
        for (uint32_t b = 0; b < width; ++b) buf_[pos + b] = static_cast<uint8_t>(value >> (8 * b));
    }

    bool Alloc(uint64_t size, const Loc& loc, uint32_t& pos) {
        while (buf_.size() % 4) buf_.push_back(0);
        // Reserves zero-filled space on a multiple of four at the end of the output. Growing buf_
        // may move its bytes, so callers keep the returned offset and never a pointer or iterator
        // across a call.
        if (buf_.size() + size > kMaxOutput)
            return Fail(loc, "the data file would exceed " + std::to_string(kMaxOutput >> 20) + " MiB");
        pos = static_cast<uint32_t>(buf_.size());
        buf_.resize(buf_.size() + size, 0);
        return true;
    }

    uint32_t Intern8(const std::string& s) {
        // Returns the number of s in the pool and adds it if it is new, so a text used by many
        // fields is stored once. The number given to emplace is the current pool size, which is
        // the index the push below then fills.
        auto [it, added] = index8_.emplace(s, static_cast<uint32_t>(pool8_.size()));
        if (added) pool8_.push_back(s);
        return it->second;
    }
    uint32_t Intern16(const std::u16string& s) {
        auto [it, added] = index16_.emplace(s, static_cast<uint32_t>(pool16_.size()));
        if (added) pool16_.push_back(s);
        return it->second;
    }

    bool EmitKey(const Key& key, uint32_t next) {
        std::string name;
        // The result needs no test: ParseKey has encoded this same name and checked its length.
        Encode8(key.name, key.loc, "key name", name);
        std::copy(name.begin(), name.end(), buf_.begin() + key.entry);
        Put(key.entry + 36, key.word36, 4);
        Put(key.entry + 40, key.word40, 4);
        Put(key.entry + 44, key.flags, 4);
        Put(key.entry + 48, next, 4);
        if (!key.textBox.empty())
            std::copy(key.textBox.begin(), key.textBox.end(), buf_.begin() + key.entry + kEntrySize);
        if (key.hasRange) {
            // Written after the text box, which starts at the same place. When a key has both, the
            // range's words replace the matching ones of the box, so this order matters; Emit has
            // reserved the larger of the two sizes.
            const uint32_t r = key.entry + kEntrySize;
            Put(r + 0, static_cast<uint32_t>(key.minimum2), 4);
            Put(r + 4, static_cast<uint32_t>(key.maximum2), 4);
            Put(r + 36, static_cast<uint32_t>(key.minimum), 4);
            Put(r + 40, static_cast<uint32_t>(key.maximum), 4);
            Put(r + 44, static_cast<uint32_t>(key.defaultValue), 4);
        }
        if (!key.kind) {
            if (key.hasDefault) return Fail(key.defaultLoc, "key '" + key.name + "' has a default but no items");
            return true;
        }
        const Kind& kind = *key.kind;
        const Field* nameField = kind.NameField();

        // Item names: unique in the key, and the default must be one of them.
        std::vector<std::string> names;
        int defaultIndex = -1;
        for (const Value& item : key.items) {
            std::string itemName;
            if (nameField) {
                for (const Assignment& a : item.fields)
                    if (a.name == nameField->name && a.value.kind == Value::Scalar) itemName = a.value.text;
                for (const std::string& other : names) {
                    // Names are compared without case, like the default below. Items without a
                    // name are let through, any number of them, as there is nothing to confuse
                    // them by.
                    if (!itemName.empty() && SameNameNoCase(other, itemName))
                        return Fail(item.loc, "duplicate item '" + itemName + "' in key '" + key.name + "'");
                }
            }
            // names holds one text for each earlier item, empty ones included, so its size is the
            // index of the current item.
            if (key.hasDefault && defaultIndex < 0 && !itemName.empty() && SameNameNoCase(itemName, key.defaultName))
                defaultIndex = static_cast<int>(names.size());
            names.push_back(itemName);
        }
        if (key.hasDefault && !nameField)
            return Fail(key.defaultLoc, "items of kind '" + kind.name + "' have no name to be a default");
        if (key.hasDefault && defaultIndex < 0)
            return Fail(key.defaultLoc, "default '" + key.defaultName + "' is not an item of key '" + key.name + "'");
        // A key of such a kind with no items at all needs no default.
        if (kind.defaultRequired && !key.hasDefault && !key.items.empty())
            return Fail(key.loc, "key '" + key.name + "' has no default (its kind '" + kind.name + "' needs one)");

        uint32_t first = 0;
        std::vector<const Value*> records;
        for (const Value& item : key.items) records.push_back(&item);
        if (!EmitArray(kind, records, first)) return false;
        const uint32_t count = static_cast<uint32_t>(records.size());
        uint32_t index = first;
        // Builds the table of item offsets that the list header normally points to. With records
        // of 28 bytes from offset 200, three items give 200, 228 and 256. A direct key, or one
        // without items, has no table and the header gets first itself, which is 0 for an empty
        // list.
        if (!key.direct && count > 0) {
            if (!Alloc(4ull * count, key.loc, index)) return false;
            for (uint32_t n = 0; n < count; ++n) Put(index + 4ull * n, first + n * kind.size, 4);
        }
        const uint32_t header = key.entry + 52;
        Put(header + 0, count, 4);
        // The offset of the default record and not its index: for item 2 in the example of 28-byte
        // records at 200 it is 256. Zero means no default, which cannot be mistaken for a record
        // since offset 0 is the file header.
        Put(header + 4, defaultIndex >= 0 ? first + defaultIndex * kind.size : 0, 4);
        Put(header + 8, index, 4);
        if (kind.Chained()) Put(key.entry + 32, first, 4);
        return true;
    }

    // Lays out the records back to back, then the sub-arrays they point to.
    bool EmitArray(const Kind& kind, const std::vector<const Value*>& records, uint32_t& first) {
        // An empty list takes no space and is written as offset 0, next to a count of 0 where the
        // kind has a count.
        first = 0;
        if (records.empty()) return true;
        const uint64_t total = static_cast<uint64_t>(kind.size) * records.size();
        if (!Alloc(total, records[0]->loc, first)) return false;
        for (size_t n = 0; n < records.size(); ++n) {
            const uint32_t pos = first + static_cast<uint32_t>(n) * kind.size;
            // The link for a next field: the record right behind this one, or 0 for the last.
            // FillRecord uses it only if the kind has such a field.
            const uint32_t next = n + 1 < records.size() ? pos + kind.size : 0;
            if (!FillRecord(kind, *records[n], pos, next)) return false;
        }
        for (size_t n = 0; n < records.size(); ++n) {
            const uint32_t pos = first + static_cast<uint32_t>(n) * kind.size;
            for (const Field& f : kind.fields) {
                if (f.type != FType::Array) continue;
                // The value is known to be a list, because FillField refused anything else for
                // this field when the record was filled. A field that was not given keeps offset
                // 0.
                const Value* list = FindValue(*records[n], f.name);
                if (!list) continue;
                std::vector<const Value*> children;
                for (const Value& child : list->items) children.push_back(&child);
                uint32_t childFirst;
                if (!EmitArray(*f.kind, children, childFirst)) return false;
                // Written after the recursion, since only then the place of the children is known.
                // pos is an offset, so it still holds although the buffer has grown meanwhile.
                Put(pos + f.offset, childFirst, 4);
            }
        }
        return true;
    }

    static const Value* FindValue(const Value& record, const std::string& name) {
        for (const Assignment& a : record.fields)
            if (a.name == name) return &a.value;
        return nullptr;
    }

    bool ExpectScalar(const Assignment& a, const char* what) {
        if (a.value.kind == Value::Scalar) return true;
        return Fail(a.value.loc, "field '" + a.name + "' takes " + what);
    }

    bool FillRecord(const Kind& kind, const Value& record, uint32_t pos, uint32_t next) {
        // An item of a key is a record by construction; this catches elements of a sub-array
        // written as a plain value or a list.
        if (record.kind != Value::Record)
            return Fail(record.loc, "expected a record { field=value ... } of kind '" + kind.name + "'");
        for (const Assignment& a : record.fields) {
            const Field* f = kind.Find(a.name);
            if (!f) return Fail(a.loc, "unknown field '" + a.name + "' for kind '" + kind.name + "'");
            if (f->type == FType::Count || f->type == FType::Next)
                return Fail(a.loc, "field '" + a.name + "' is filled by the compiler");
            if (!FillField(*f, a, pos + f->offset)) return false;
        }
        // Second pass for the fields the source may not set. Fields that were not mentioned keep
        // the zero of the allocation: a text left out is offset 0, while a text given as "" gets
        // the offset of an empty string in the pool.
        for (const Field& f : kind.fields) {
            if (f.type == FType::Next) Put(pos + f.offset, next, 4);
            if (f.type == FType::Count) {
                const Value* list = FindValue(record, f.ref);
                Put(pos + f.offset, list ? list->items.size() : 0, 4);
            }
        }
        return true;
    }

    bool FillNumber(FType type, const Value& v, const std::string& fieldName, uint64_t pos) {
        if (v.kind != Value::Scalar) return Fail(v.loc, "field '" + fieldName + "' takes a number");
        // The limits of u32, narrowed or shifted for the other types. A negative number is
        // accepted for s32 only; its low four bytes are stored in two's complement, so -1 becomes
        // FF FF FF FF.
        int64_t low = 0, high = 0xFFFFFFFFll;
        uint32_t width = 4;
        if (type == FType::U8) high = 0xFF, width = 1;
        if (type == FType::U16) high = 0xFFFF, width = 2;
        if (type == FType::S32) low = INT32_MIN, high = INT32_MAX;
        int64_t n;
        if (!NumberOrFail(Token{Tok::Word, v.text, v.loc}, low, high, n)) return false;
        Put(pos, static_cast<uint64_t>(n), width);
        return true;
    }

    bool FillField(const Field& f, const Assignment& a, uint32_t pos) {
        // Writes one given value at its place in the record, or, for pooled texts, notes the place
        // for Emit. The length checks come before the write, because the next field starts right
        // behind this one and would be overwritten by a longer value.
        const Value& v = a.value;
        switch (f.type) {
            case FType::U8:
            case FType::U16:
            case FType::U32:
            case FType::S32: return FillNumber(f.type, v, a.name, pos);
            case FType::Nums: {
                if (v.kind != Value::List) return Fail(v.loc, "field '" + a.name + "' takes a list [n n ...]");
                // Fewer numbers than the field holds are fine; the remaining elements stay zero.
                if (v.items.size() > f.count)
                    return Fail(v.loc, "field '" + a.name + "' holds at most " + std::to_string(f.count) + " numbers");
                const uint32_t step = f.width / f.count;
                for (size_t n = 0; n < v.items.size(); ++n)
                    if (!FillNumber(f.element, v.items[n], a.name, pos + n * step)) return false;
                return true;
            }
            case FType::Str8:
            case FType::Chars: {
                if (!ExpectScalar(a, "a text")) return false;
                std::string text;
                if (!Encode8(v.text, v.loc, "field '" + a.name + "'", text)) return false;
                if (f.type == FType::Str8) {
                    if (text.size() > kStringMax)
                        return Fail(v.loc, "text over 290 characters in field '" + a.name + "'");
                    fixes_.push_back({pos, false, Intern8(text)});
                } else {
                    // One character less than the width, so that a zero always ends the text:
                    // char[32] takes 31. The rest of the field is zero from the allocation and is
                    // not written here.
                    if (text.size() > f.count - 1) {
                        return Fail(v.loc, "text of " + std::to_string(text.size()) +
                                               " characters does not fit field '" + a.name + "' (char[" +
                                               std::to_string(f.count) + "], at most " + std::to_string(f.count - 1) +
                                               ")");
                    }
                    std::copy(text.begin(), text.end(), buf_.begin() + pos);
                }
                return true;
            }
            case FType::WStr:
            case FType::WStrLong:
            case FType::WChars: {
                if (!ExpectScalar(a, "a text")) return false;
                const std::u16string text = Encode16(v.text);
                if (f.type == FType::WChars) {
                    if (text.size() > f.count - 1) {
                        return Fail(v.loc, "text of " + std::to_string(text.size()) +
                                               " characters does not fit field '" + a.name + "' (wchar[" +
                                               std::to_string(f.count) + "], at most " + std::to_string(f.count - 1) +
                                               ")");
                    }
                    for (size_t n = 0; n < text.size(); ++n) Put(pos + 2 * n, text[n], 2);
                    return true;
                }
                const uint32_t limit = f.type == FType::WStr ? kStringMax : kLongStringMax;
                if (text.size() > limit)
                    return Fail(v.loc, "text over " + std::to_string(limit) + " characters in field '" + a.name + "'");
                fixes_.push_back({pos, true, Intern16(text)});
                return true;
            }
            case FType::Bytes: {
                if (!ExpectScalar(a, "hexadecimal bytes")) return false;
                std::string hex;
                for (char c : v.text)
                    if (c != ' ') hex += c;
                if (hex.size() % 2) return Fail(v.loc, "odd number of hexadecimal digits in field '" + a.name + "'");
                // Raw bytes have no terminator, so the full width may be used. Spaces between
                // digits are ignored, and a shorter value leaves zeros at the end.
                if (hex.size() / 2 > f.count)
                    return Fail(v.loc, "field '" + a.name + "' holds at most " + std::to_string(f.count) + " bytes");
                for (size_t n = 0; n < hex.size(); n += 2) {
                    int64_t byte;
                    if (!ParseInteger("0x" + hex.substr(n, 2), byte))
                        return Fail(v.loc, "bad hexadecimal bytes in field '" + a.name + "'");
                    buf_[pos + n / 2] = static_cast<uint8_t>(byte);
                }
                return true;
            }
            case FType::Array:
                if (v.kind != Value::List) return Fail(v.loc, "field '" + a.name + "' takes a list [ {...} ... ]");
                return true;  // laid out after the records that point to it
            case FType::Count:
            case FType::Next: break;
        }
        return true;
    }

    // ---- the constraint data file: its own layout, a 240-byte header and four arrays ----
    struct ConstraintText {
        // Each text has 31 units at most and is stored in 32, so the two take 64 bytes each and op
        // the last four: 64 + 64 + 4 = 132, kConstraintText.
        std::u16string feature, item;
        uint32_t op = 0;
    };
    // One relation as parsed. Its record holds the kind, the two texts and the numbers of names,
    // values and pairs; the lists themselves go into arrays shared by all relations.
    struct Relation {
        Loc loc;
        uint32_t kind = 0;
        ConstraintText first, second;
        std::vector<ConstraintText> names;
        std::vector<int32_t> values;
        std::vector<std::pair<int32_t, int32_t>> pairs;
    };
    struct Constraints {
        bool present = false;
        Loc loc;
        std::string version;  // code page 1252
        std::vector<Relation> relations;
    };

    // The 240 bytes of the header are twelve words, then a 64-byte name at 48 and 128 bytes for
    // the version at 112. These sizes and the offsets in EmitConstraints describe the same layout
    // and change together.
    static constexpr uint32_t kConstraintHeader = 240, kConstraintRecord = 292, kConstraintText = 132;
    static constexpr uint32_t kRelationKindFirst = 1022, kRelationKindLast = 1025;

    bool ParseConstraintText(const Statement& b, ConstraintText& text) {
        // Reads feature, item and op in any order for a first, second or name statement. What is
        // left out keeps its initial empty text or zero.
        std::vector<Assignment> parts;
        size_t j = 1;
        if (!ParseAssignments(b, j, Tok::Newline, parts)) return false;
        for (const Assignment& a : parts) {
            if (!ExpectScalar(a, a.name == "op" ? "a number" : "a text")) return false;
            if (a.name == "op") {
                int64_t v;
                if (!NumberOrFail(Token{Tok::Word, a.value.text, a.value.loc}, 0, 0xFFFFFFFFll, v)) return false;
                text.op = static_cast<uint32_t>(v);
                continue;
            }
            if (a.name != "feature" && a.name != "item")
                return Fail(a.loc, "unknown field '" + a.name + "' (feature, item, op)");
            std::u16string value = Encode16(a.value.text);
            if (value.size() > 31) return Fail(a.value.loc, "text over 31 characters in field '" + a.name + "'");
            (a.name == "feature" ? text.feature : text.item) = std::move(value);
        }
        return true;
    }

    bool ParseRelation(const std::vector<Statement>& statements, size_t& i, Relation& r) {
        const Statement& s = statements[i];
        r.loc = s[0].loc;
        int64_t v;
        if (s.size() != 2) return Fail(s[0].loc, "relation takes its kind (1022 to 1025)");
        if (!NumberOrFail(s[1], kRelationKindFirst, kRelationKindLast, v)) return false;
        r.kind = static_cast<uint32_t>(v);
        for (++i;; ++i) {
            if (i >= statements.size()) return Fail(r.loc, "relation has no 'end'");
            const Statement& b = statements[i];
            const std::string& word = b[0].text;
            if (b[0].kind != Tok::Word) return Fail(b[0].loc, "unexpected '" + word + "'");
            if (word == "end" && b.size() == 1) break;
            if (word == "first" || word == "second") {
                if (!ParseConstraintText(b, word == "first" ? r.first : r.second)) return false;
            } else if (word == "name") {
                r.names.emplace_back();
                if (!ParseConstraintText(b, r.names.back())) return false;
                // The record stores the number of names in a single byte, so 255 is the most it
                // can express; the same goes for pairs. The number of values has four bytes and no
                // such bound.
                if (r.names.size() > 255) return Fail(b[0].loc, "a relation holds at most 255 names");
            } else if (word == "values") {
                for (size_t j = 1; j < b.size(); ++j) {
                    if (!NumberOrFail(b[j], INT32_MIN, INT32_MAX, v)) return false;
                    r.values.push_back(static_cast<int32_t>(v));
                }
            } else if (word == "pair") {
                int64_t w;
                if (b.size() != 3) return Fail(b[0].loc, "pair takes two numbers");
                if (!NumberOrFail(b[1], INT32_MIN, INT32_MAX, v) || !NumberOrFail(b[2], INT32_MIN, INT32_MAX, w))
                    return false;
                r.pairs.emplace_back(static_cast<int32_t>(v), static_cast<int32_t>(w));
                if (r.pairs.size() > 255) return Fail(b[0].loc, "a relation holds at most 255 pairs");
            } else {
                return Fail(b[0].loc, "unknown statement '" + word + "' in relation");
            }
        }
        return true;
    }

    bool ParseConstraints(const std::vector<Statement>& statements, size_t& i) {
        const Statement& s = statements[i];
        if (constraints_.present) return Fail(s[0].loc, "constraints given twice");
        if (s.size() != 1) return Fail(s[1].loc, "unexpected '" + s[1].text + "'");
        constraints_.present = true;
        constraints_.loc = s[0].loc;
        for (++i;; ++i) {
            if (i >= statements.size()) return Fail(constraints_.loc, "constraints has no 'end'");
            const Statement& b = statements[i];
            const std::string& word = b[0].text;
            if (b[0].kind != Tok::Word) return Fail(b[0].loc, "unexpected '" + word + "'");
            if (word == "end" && b.size() == 1) break;
            if (word == "version") {
                if (b.size() != 2 || (b[1].kind != Tok::Word && b[1].kind != Tok::String))
                    return Fail(b[0].loc, "version takes one text");
                if (!Encode8(b[1].text, b[1].loc, "the version", constraints_.version)) return false;
                // The version has 128 bytes in the header, the last one for its zero.
                if (constraints_.version.size() > 127) return Fail(b[1].loc, "version over 127 characters");
            } else if (word == "relation") {
                Relation r;
                if (!ParseRelation(statements, i, r)) return false;
                // Relations of equal kind may follow one another in any order; a smaller kind
                // after a larger one is refused instead of being sorted, so the file keeps the
                // order of the source.
                if (!constraints_.relations.empty() && r.kind < constraints_.relations.back().kind)
                    return Fail(r.loc, "relations must be sorted by kind");
                constraints_.relations.push_back(std::move(r));
            } else {
                return Fail(b[0].loc, "unknown statement '" + word + "' in constraints");
            }
        }
        return true;
    }

    void PutConstraintText(uint64_t pos, const ConstraintText& t) {
        for (size_t n = 0; n < t.feature.size(); ++n) Put(pos + 2 * n, t.feature[n], 2);
        for (size_t n = 0; n < t.item.size(); ++n) Put(pos + 64 + 2 * n, t.item[n], 2);
        Put(pos + 128, t.op, 4);
    }

    bool EmitConstraints() {
        if (!keys_.empty()) return Fail(keys_.front().loc, "a constraint file has no keys");
        uint64_t names = 0, values = 0, pairs = 0;
        for (const Relation& r : constraints_.relations) {
            names += r.names.size();
            values += r.values.size();
            pairs += r.pairs.size();
        }
        const uint64_t records = constraints_.relations.size();
        // The arrays follow the header without gaps. One relation with two names, three values and
        // one pair puts the record at 240, the names at 532, the values at 796, the pair at 808
        // and the end at 816. Sums are 64-bit so that the check below sees the true size.
        const uint64_t recordAt = kConstraintHeader, nameAt = recordAt + records * kConstraintRecord;
        const uint64_t valueAt = nameAt + names * kConstraintText, pairAt = valueAt + values * 4;
        const uint64_t end = pairAt + pairs * 8;
        if (end > 0xFFFFFFFFull) return Fail(constraints_.loc, "data file over 4 GiB");
        buf_.assign(end, 0);
        // Three words for each array: its length, its offset and a zero, in the order relations,
        // names, values, pairs.
        const uint64_t header[] = {records, recordAt, 0, names, nameAt, 0, values, valueAt, 0, pairs, pairAt, 0};
        for (size_t n = 0; n < 12; ++n) Put(4 * n, header[n], 4);
        if (!constraints_.version.empty()) {
            const std::string key = "Ver_Cst";
            std::copy(key.begin(), key.end(), buf_.begin() + 48);
            std::copy(constraints_.version.begin(), constraints_.version.end(), buf_.begin() + 112);
        }
        // These three cursors run on across the relations. A record stores only counts, so its
        // names begin after those of all earlier relations: if the first has two, the second's
        // start at nameAt + 264. Relations and their lists must therefore be written in one order.
        uint64_t name = nameAt, value = valueAt, pair = pairAt;
        for (size_t k = 0; k < records; ++k) {
            const Relation& r = constraints_.relations[k];
            const uint64_t pos = recordAt + k * kConstraintRecord;
            Put(pos, r.kind, 4);
            Put(pos + 4, r.names.size(), 1);
            Put(pos + 12, r.values.size(), 4);
            PutConstraintText(pos + 20, r.first);
            PutConstraintText(pos + 152, r.second);
            Put(pos + 284, r.pairs.size(), 1);
            for (const ConstraintText& t : r.names) PutConstraintText(name, t), name += kConstraintText;
            for (int32_t v : r.values) Put(value, static_cast<uint32_t>(v), 4), value += 4;
            for (const auto& [a, b] : r.pairs) {
                Put(pair, static_cast<uint32_t>(a), 4);
                Put(pair + 4, static_cast<uint32_t>(b), 4);
                pair += 8;
            }
        }
        return true;
    }

    // ---- the command file: sections of named groups of name = "text" entries ----
    //   section NAME [list]     a "list" section holds name = value pairs of 32 + 32 bytes
    //     group NAME
    //       ENTRY = "text"
    //     end
    //   end
    struct CommandEntry {
        Loc loc;
        std::string name, text;  // code page 1252
    };
    struct CommandGroup {
        Loc loc;
        std::string name;
        std::vector<CommandEntry> entries;
    };
    struct CommandSection {
        Loc loc;
        std::string name;
        bool list = false;
        std::vector<CommandGroup> groups;  // a list section: one group holding the pairs
    };

    // A section header is a 36-byte name and the offset of the next; its body is the group count
    // and list offset. A group header is a 32-byte name, the entry count and the first entry. An
    // entry header is a 32-byte name, then text size, text offset and next entry.
    static constexpr uint32_t kSectionHeader = 40, kSectionBody = 8, kGroupHeader = 40, kEntryHeader = 44;
    static constexpr uint32_t kMaxCommandGroups = 512;

    bool ParseCommandEntry(const Statement& b, std::vector<CommandEntry>& entries, size_t nameMax, size_t textMax) {
        // Serves both sorts of section. The limits come from the caller, since a list section
        // keeps name and text in 32 bytes each, while a group's text is stored apart and may be
        // longer. Entry names are compared with case, unlike section names.
        if (b.size() != 3 || b[1].kind != Tok::Equals || (b[0].kind != Tok::Word && b[0].kind != Tok::String) ||
            (b[2].kind != Tok::Word && b[2].kind != Tok::String))
            return Fail(b[0].loc, "an entry is NAME = \"text\"");
        CommandEntry e;
        e.loc = b[0].loc;
        if (!Encode8(b[0].text, b[0].loc, "entry name", e.name) || !Encode8(b[2].text, b[2].loc, "entry text", e.text))
            return false;
        if (e.name.empty() || e.name.size() > nameMax)
            return Fail(b[0].loc, "entry name must have 1 to " + std::to_string(nameMax) + " characters");
        if (e.text.size() > textMax)
            return Fail(b[2].loc, "entry text over " + std::to_string(textMax) + " characters");
        for (const CommandEntry& other : entries)
            if (other.name == e.name) return Fail(b[0].loc, "duplicate entry '" + e.name + "'");
        entries.push_back(std::move(e));
        return true;
    }

    bool ParseSection(const std::vector<Statement>& statements, size_t& i) {
        if (!keys_.empty()) return Fail(statements[i][0].loc, "a command file has sections only, no keys");
        const Statement& s = statements[i];
        CommandSection section;
        section.loc = s[0].loc;
        if (s.size() < 2 || s.size() > 3 || (s[1].kind != Tok::Word && s[1].kind != Tok::String) ||
            (s.size() == 3 && !IsWord(s, 2, "list")))
            return Fail(s[0].loc, "section takes a name and optionally 'list'");
        if (!Encode8(s[1].text, s[1].loc, "section name", section.name)) return false;
        if (section.name.empty() || section.name.size() > 35)
            return Fail(s[1].loc, "section name must have 1 to 35 characters");
        for (const CommandSection& other : sections_)
            if (SameNameNoCase(other.name, section.name))
                return Fail(s[1].loc, "duplicate section '" + section.name + "'");
        section.list = s.size() == 3;
        // The pairs of a list section sit in one group without a name, so that it also has a group
        // list, with a single slot.
        if (section.list) section.groups.push_back(CommandGroup{section.loc, "", {}});
        for (++i;; ++i) {
            if (i >= statements.size()) return Fail(section.loc, "section '" + section.name + "' has no 'end'");
            const Statement& b = statements[i];
            // Tested before the entry is parsed; an entry called end has an equals sign and a text
            // behind it and is therefore not taken for the end of the block.
            if (IsWord(b, 0, "end") && b.size() == 1) break;
            if (section.list) {
                if (!ParseCommandEntry(b, section.groups[0].entries, 31, 31)) return false;
                continue;
            }
            if (!IsWord(b, 0, "group") || b.size() != 2 || (b[1].kind != Tok::Word && b[1].kind != Tok::String))
                return Fail(b[0].loc, "expected 'group NAME' or 'end'");
            CommandGroup group;
            group.loc = b[0].loc;
            if (!Encode8(b[1].text, b[1].loc, "group name", group.name)) return false;
            if (group.name.empty() || group.name.size() > 31)
                return Fail(b[1].loc, "group name must have 1 to 31 characters");
            for (++i;; ++i) {
                if (i >= statements.size()) return Fail(group.loc, "group '" + group.name + "' has no 'end'");
                const Statement& e = statements[i];
                if (IsWord(e, 0, "end") && e.size() == 1) break;
                if (!ParseCommandEntry(e, group.entries, 31, 1023)) return false;
            }
            if (section.groups.size() >= kMaxCommandGroups) return Fail(group.loc, "more than 512 groups in a section");
            section.groups.push_back(std::move(group));
        }
        sections_.push_back(std::move(section));
        return true;
    }

    // Header, then each section header with its body (the directory), then group lists, group and
    // entry headers and texts.
    bool EmitCommandFile() {
        // Sections have a fixed size of 48 bytes here, so their places follow from their number:
        // with two sections they start at 8 and 56 and the directory ends at 104.
        const uint32_t directoryEnd = 8 + static_cast<uint32_t>(sections_.size()) * (kSectionHeader + kSectionBody);
        buf_.assign(directoryEnd, 0);
        Put(0, headerWord_, 4);
        Put(4, directoryEnd, 4);
        for (size_t n = 0; n < sections_.size(); ++n) {
            const CommandSection& section = sections_[n];
            const uint32_t at = 8 + static_cast<uint32_t>(n) * (kSectionHeader + kSectionBody);
            std::copy(section.name.begin(), section.name.end(), buf_.begin() + at);
            Put(at + 36, n + 1 < sections_.size() ? at + kSectionHeader + kSectionBody : directoryEnd, 4);
            uint32_t list;
            const uint32_t groups = static_cast<uint32_t>(section.groups.size());
            // The table of group offsets is reserved before the groups, so that it lies in front
            // of them; its slots are filled as each group gets its place.
            if (!Alloc(4ull * groups, section.loc, list)) return false;
            Put(at + kSectionHeader, groups, 4);
            Put(at + kSectionHeader + 4, list, 4);
            for (uint32_t g = 0; g < groups; ++g) {
                const CommandGroup& group = section.groups[g];
                uint32_t head;
                if (section.list) {
                    // A list header {count, offset of the items} and the 64-byte items behind it.
                    if (!Alloc(8 + 64ull * group.entries.size(), group.loc, head)) return false;
                    Put(head, group.entries.size(), 4);
                    Put(head + 4, head + 8, 4);
                    for (size_t e = 0; e < group.entries.size(); ++e) {
                        const uint32_t item = head + 8 + static_cast<uint32_t>(e) * 64;
                        std::copy(group.entries[e].name.begin(), group.entries[e].name.end(), buf_.begin() + item);
                        std::copy(group.entries[e].text.begin(), group.entries[e].text.end(), buf_.begin() + item + 32);
                    }
                    Put(list + 4ull * g, head, 4);
                    continue;
                }
                if (!Alloc(kGroupHeader, group.loc, head)) return false;
                Put(list + 4ull * g, head, 4);
                std::copy(group.name.begin(), group.name.end(), buf_.begin() + head);
                Put(head + 32, group.entries.size(), 4);
                uint32_t previous = 0;
                for (const CommandEntry& e : group.entries) {
                    uint32_t entry, text;
                    // One byte more than the text, for the terminating zero, which the zero-filled
                    // space already provides. The stored size below includes it.
                    if (!Alloc(kEntryHeader, e.loc, entry) || !Alloc(e.text.size() + 1, e.loc, text)) return false;
                    std::copy(e.name.begin(), e.name.end(), buf_.begin() + entry);
                    std::copy(e.text.begin(), e.text.end(), buf_.begin() + text);
                    Put(entry + 32, e.text.size() + 1, 4);
                    Put(entry + 36, text, 4);
                    // Chains the entries: the first is linked from the group header at 36, each
                    // later one from the entry before it at 40. Zero can stand for "no previous
                    // entry" because offset 0 is the file header, and the link of the last entry
                    // stays zero.
                    Put(previous ? previous + 40 : head + 36, entry, 4);
                    previous = entry;
                }
            }
        }
        return true;
    }

    std::vector<CommandSection> sections_;

    // A four-byte slot in buf_ that is to receive a string offset: wide chooses the UTF-16 or the
    // 8-bit pool, and id is the text's number in it.
    struct Fix {
        uint32_t pos;
        bool wide;
        uint32_t id;
    };

    // Empty as long as nothing has failed; Fail depends on that to keep the first message.
    std::string error_;
    std::deque<std::string> files_;  // stable addresses for Loc
    std::vector<std::string> including_;
    std::filesystem::path tree_;  // the folder includes must stay in
    bool trusted_ = true;         // the top-level text is the caller's own
    bool reading_ = false;        // a file is being read (an include)
    // Owned through pointers so that the addresses kept in Field and Key hold while more kinds are
    // added.
    std::map<std::string, std::unique_ptr<Kind>> kinds_;
    std::vector<Key> keys_;
    Constraints constraints_;
    uint32_t headerWord_ = 0;
    std::vector<uint8_t> buf_;
    // Filled by FillField and used once, at the end of Emit. The positions are offsets, so they
    // stay right when buf_ grows.
    std::vector<Fix> fixes_;
    std::vector<std::string> pool8_;
    // Finds a text's number in pool8_ by its content; the pool keeps the order of first use, which
    // is the order in the file. index16_ does the same for pool16_.
    std::map<std::string, uint32_t> index8_;
    std::vector<std::u16string> pool16_;
    std::map<std::u16string, uint32_t> index16_;
};

}  // namespace

bool CompileZpd(std::string_view source, const std::string& fileName, std::vector<uint8_t>& out, std::string& error,
                bool trustedSource) {
    // A new Compiler for each call, so nothing carries over from one source to the next.
    Compiler compiler;
    return compiler.Run(source, fileName, out, error, trustedSource);
}

bool ZpdKeyItems(std::string_view source, const std::string& fileName, const std::vector<std::string>& keys,
                 std::vector<std::vector<ZpdItem>>& items, std::string& error) {
    Compiler compiler;
    std::vector<uint8_t> bytes;
    // Compiles the whole source and discards the bytes, so the items come only from a source that
    // passes all checks, layout included. With trustedSource false the text must start with a
    // statement, and its includes must be relative and stay in the folder of fileName.
    if (!compiler.Run(source, fileName, bytes, error, false)) return false;
    // Gives items one list for each requested key, in the same order, and drops what it held
    // before. If a later key fails, the lists of the earlier ones are already filled, so items is
    // complete only when the result is true.
    items.assign(keys.size(), {});
    for (size_t k = 0; k < keys.size(); ++k)
        if (!compiler.Items(keys[k], items[k], error)) return false;
    return true;
}
