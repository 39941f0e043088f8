// Tokenizer and the small preprocessor: #define of object-like macros, #undef, #include,
// #if/#ifdef/#ifndef/#elif/#else/#endif, #pragma code_page, #error.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "rc_internal.h"

namespace zrc {
namespace {

// Turns a resource script and the files it includes into one flat list of tokens, out_. Tokenize
// splits a whole file into logical lines before ProcessFile walks them: directive lines change the
// shared state (macros_, conds_, files_), other lines are macro-expanded and appended to out_, or
// dropped while a conditional is false. An #include calls ProcessFile again from inside Directive,
// so included tokens land at the point of inclusion and macros carry over between files. Tokens
// hold an index into files_, which is how later errors get a file and line. Errors in the script
// are thrown as CompileError.
constexpr int kMaxIncludeDepth = 32;
constexpr size_t kMaxExpansion = 100000;  // tokens from one line; stops runaway macro chains

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The "file:line" prefix shared by the messages thrown here.
std::string Loc(const std::string& file, int line) { return file + ":" + std::to_string(line); }

// Decodes one UTF-8 sequence at text[i]; advances i. Invalid bytes are an error.
char32_t DecodeUtf8(std::string_view text, size_t& i, const std::string& where) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the number of continuation bytes, or -1 for a stray continuation byte or
    // 0xF8 and above. The length test that follows keeps a sequence cut off by the end of the text
    // from being read past it.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size())
        throw CompileError(where, "invalid UTF-8 in the script");
    // The shift leaves just the payload bits of the lead byte: masks 0x1F, 0x0F and 0x07 for one,
    // two and three extra bytes. For E2 82 AC this starts with 2, then the loop makes 0x82 and
    // finally 0x20AC.
    char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        unsigned char n = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((n & 0xC0) != 0x80) throw CompileError(where, "invalid UTF-8 in the script");
        cp = (cp << 6) | (n & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    // Surrogate values must not pass, since PutUtf16 would store them as lone halves that no
    // longer form valid UTF-16.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) throw CompileError(where, "invalid UTF-8 in the script");
    return cp;
}

// Code points above the 16-bit range become a surrogate pair. U+1F600 less 0x10000 is 0xF600; its
// upper ten bits are 0x3D and its lower ten 0x200, giving D83D DE00.
void PutUtf16(std::u16string& s, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        s.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        s.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        s.push_back(static_cast<char16_t>(cp));
    }
}

// Returns -1 for a character that is no hex digit. ParseNumber also uses it for octal and decimal,
// and rejects digits that are too big for the base itself.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts C-style hex, octal and decimal with U and L suffixes in either case. U is accepted but
// not recorded; L sets isLong. "0x10L" gives 16 and long, while "089" fails because 8 ends the
// octal digits and is no suffix. On false, value is not set.
bool ParseNumber(const std::string& s, uint32_t& value, bool& isLong) {
    size_t i = 0;
    uint64_t v = 0;
    int base = 10;
    if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        i = 2;
        if (i >= s.size() || HexValue(s[i]) < 0) return false;
    } else if (s.size() > 1 && s[0] == '0' && IsDigit(s[1])) {
        base = 8;
        i = 1;
    }
    for (; i < s.size(); ++i) {
        int d = HexValue(s[i]);
        if (d < 0 || d >= base) break;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Testing after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit accumulator cannot wrap however many digits follow.
        if (v > 0xFFFFFFFFull) return false;
    }
    isLong = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == 'l' || c == 'L')
            isLong = true;
        else if (c != 'u' && c != 'U')
            return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

}  // namespace

// Returns one vector per logical line that has tokens; blank lines yield nothing, so callers may
// read line[0] unchecked. Directives have not been looked at yet, so this also runs over text that
// an #if will later skip.
std::vector<std::vector<Token>> Tokenize(std::string_view text, int fileIndex, const std::string& fileName) {
    std::vector<std::vector<Token>> lines;
    std::vector<Token> cur;
    int line = 1;
    size_t i = 0;
    // A UTF-8 byte order mark is skipped at the very start only.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    bool space = true;
    // The clear after the move puts cur back into a known empty state, as a moved-from vector has
    // no promised contents.
    auto flush = [&] {
        if (!cur.empty()) lines.push_back(std::move(cur));
        cur.clear();
    };
    // Captures line and space as they stand at the call, so it must be called before the token's
    // text is consumed and space is reset.
    auto make = [&](Token::Kind k) {
        Token t;
        t.kind = k;
        t.file = fileIndex;
        t.line = line;
        t.spaceBefore = space;
        return t;
    };
    while (i < text.size()) {
        char c = text[i];
        // A backslash before LF or CRLF joins two physical lines: there is no flush, so a #define
        // can run on, yet line still advances so that later tokens report where they really stand.
        if (c == '\\' && i + 1 < text.size() &&
            (text[i + 1] == '\n' || (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n'))) {
            i += text[i + 1] == '\n' ? 2 : 3;
            ++line;
            space = true;
            continue;
        }
        if (c == '\n') {
            flush();
            ++line;
            ++i;
            space = true;
            continue;
        }
        // Treating CR as blank space is what lets files with CRLF endings work, since LF alone
        // ends a line.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            space = true;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            // Kept because line moves on while the comment is scanned; an unterminated comment is
            // reported where it opened, not at the end of the file. Newlines inside do not flush,
            // so a directive continues after a block comment that spans lines.
            int startLine = line;
            i += 2;
            while (i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/')) {
                if (text[i] == '\n') ++line;
                ++i;
            }
            if (i + 1 >= text.size()) throw CompileError(Loc(fileName, startLine), "unterminated comment");
            i += 2;
            space = true;
            continue;
        }
        // The name of an #include is taken as written, without escapes.
        if (cur.size() == 2 && cur[0].kind == Token::Punct && cur[0].text == "#" && cur[1].kind == Token::Ident &&
            cur[1].text == "include" && (c == '<' || c == '"')) {
            // This has to come before the ordinary string case: there, the \n in "res\new.h" would
            // turn into a newline character. The search stops at the closing mark or the end of
            // the line, whichever is first, so a name cannot run into the next line.
            char close = c == '<' ? '>' : '"';
            size_t end = text.find_first_of(std::string(1, close) + "\n", i + 1);
            if (end == std::string_view::npos || text[end] != close)
                throw CompileError(Loc(fileName, line), "unterminated #include name");
            Token t = make(Token::String);
            // The opening mark stays as the first character of text, so that Directive can tell
            // the quoted form from the angle form. Ordinary string literals leave text empty and
            // fill str instead.
            t.text = c == '<' ? "<" : "\"";
            t.text += std::string(text.substr(i + 1, end - i - 1));
            cur.push_back(std::move(t));
            i = end + 1;
            space = false;
            continue;
        }
        // Checked before identifiers, otherwise the L would become a name of its own followed by a
        // narrow string.
        bool wide = (c == 'L' || c == 'l') && i + 1 < text.size() && text[i + 1] == '"';
        if (c == '"' || wide) {
            Token t = make(Token::String);
            t.wide = wide;
            i += wide ? 2 : 1;
            std::string where = Loc(fileName, line);
            for (;;) {
                if (i >= text.size() || text[i] == '\n') throw CompileError(where, "unterminated string");
                char ch = text[i];
                if (ch == '"') {
                    // Because of this rule, "a""b" with nothing between is a single literal
                    // holding a"b, whereas "a" "b" gives two tokens.
                    if (i + 1 < text.size() && text[i + 1] == '"') {  // "" stands for one quote
                        t.str.push_back(u'"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (ch == '\\' && i + 1 < text.size()) {
                    char e = text[i + 1];
                    i += 2;
                    switch (e) {
                        case 'n': t.str.push_back(u'\n'); break;
                        case 't': t.str.push_back(u'\t'); break;
                        case 'r': t.str.push_back(u'\r'); break;
                        case 'a': t.str.push_back(u'\a'); break;
                        case 'b': t.str.push_back(u'\b'); break;
                        case 'f': t.str.push_back(u'\f'); break;
                        case 'v': t.str.push_back(u'\v'); break;
                        case '\\': t.str.push_back(u'\\'); break;
                        case '"': t.str.push_back(u'"'); break;
                        case '\'': t.str.push_back(u'\''); break;
                        case '?': t.str.push_back(u'?'); break;
                        case 'x':
                        case 'X': {
                            // The digit limit decides where the escape ends: in a narrow string
                            // \x414 is the character 0x41 followed by the text 4, while a wide
                            // string takes up to four digits as one UTF-16 unit.
                            int maxDigits = wide ? 4 : 2, n = 0;
                            uint32_t v = 0;
                            while (n < maxDigits && i < text.size() && HexValue(text[i]) >= 0) {
                                v = v * 16 + static_cast<uint32_t>(HexValue(text[i]));
                                ++i;
                                ++n;
                            }
                            if (n == 0) throw CompileError(where, "\\x without hex digits");
                            t.str.push_back(static_cast<char16_t>(v));
                            break;
                        }
                        default:
                            if (e >= '0' && e <= '7') {
                                uint32_t v = static_cast<uint32_t>(e - '0');
                                int n = 1;
                                while (n < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
                                    v = v * 8 + static_cast<uint32_t>(text[i] - '0');
                                    ++i;
                                    ++n;
                                }
                                // Three octal digits can exceed a byte: \777 is 511, which is cut
                                // to 255 in a narrow string and kept whole in a wide one.
                                t.str.push_back(static_cast<char16_t>(v & (wide ? 0xFFFF : 0xFF)));
                            } else {
                                throw CompileError(where, std::string("unknown escape \\") + e);
                            }
                    }
                    continue;
                }
                // Characters that are not escapes are decoded from UTF-8 and stored as UTF-16
                // whether or not the literal has an L prefix.
                PutUtf16(t.str, DecodeUtf8(text, i, where));
            }
            cur.push_back(std::move(t));
            space = false;
            continue;
        }
        if (IsIdentStart(c)) {
            Token t = make(Token::Ident);
            size_t s = i;
            while (i < text.size() && IsIdentChar(text[i])) ++i;
            t.text = std::string(text.substr(s, i - s));
            cur.push_back(std::move(t));
            space = false;
            continue;
        }
        // Takes the whole run of letters and digits before judging it, so 12abc is one bad number
        // and not the number 12 followed by a name.
        if (IsDigit(c)) {
            Token t = make(Token::Number);
            size_t s = i;
            while (i < text.size() && IsIdentChar(text[i])) ++i;
            t.text = std::string(text.substr(s, i - s));
            if (!ParseNumber(t.text, t.value, t.isLong))
                throw CompileError(Loc(fileName, line), "bad number '" + t.text + "'");
            cur.push_back(std::move(t));
            space = false;
            continue;
        }
        static const char* const two[] = {"<<", ">>", "<=", ">=", "==", "!=", "&&", "||"};
        bool done = false;
        // Two-character operators are tried before single characters; otherwise << would arrive as
        // two < tokens and IfEval would not find the shift.
        for (const char* p : two) {
            if (text.substr(i, 2) == p) {
                Token t = make(Token::Punct);
                t.text = p;
                cur.push_back(std::move(t));
                i += 2;
                done = true;
                break;
            }
        }
        if (done) {
            space = false;
            continue;
        }
        if (std::string_view(",{}()|&+-*/%~!<>=^#;:").find(c) != std::string_view::npos) {
            Token t = make(Token::Punct);
            t.text = std::string(1, c);
            cur.push_back(std::move(t));
            ++i;
            space = false;
            continue;
        }
        // A stray character is an error only where the script is compiled, not in a skipped #if section.
        Token t = make(Token::Other);
        t.text = std::string(1, c);
        cur.push_back(std::move(t));
        ++i;
        space = false;
    }
    flush();
    // A last empty token marks the end of the file for messages.
    Token end;
    end.kind = Token::End;
    end.file = fileIndex;
    end.line = line;
    lines.push_back({end});
    return lines;
}

// An index that names no entry in files_ prints as "?" so that building an error message cannot
// itself fail.
std::string Preprocessor::Where(const Token& t) const {
    return Loc(t.file >= 0 && t.file < static_cast<int>(files_.size()) ? files_[static_cast<size_t>(t.file)] : "?",
               t.line);
}

// The result keeps its trailing slash and is empty for a bare file name, so a relative name can be
// appended directly: "res/app.rc" gives "res/", "app.rc" gives "". Unlike Where, it requires a
// valid file index.
std::string Preprocessor::DirOf(const Token& t) const {
    const std::string& f = files_[static_cast<size_t>(t.file)];
    size_t slash = f.find_last_of('/');
    return slash == std::string::npos ? std::string() : f.substr(0, slash + 1);
}

// Looking at the innermost conditional is enough, because its active flag is set only when the
// enclosing section was active too.
bool Preprocessor::Active() const { return conds_.empty() || conds_.back().active; }

// Rejects empty names, names with a leading slash or a drive letter, and any path with a ".."
// component. Backslashes count as separators. Whole components are compared, so "a/../b" is
// refused but "a..b/c" is accepted.
bool IsTreePath(const std::string& name) {
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    if (n.empty() || n[0] == '/' || (n.size() >= 2 && n[1] == ':')) return false;
    for (size_t at = 0; at <= n.size();) {
        size_t end = n.find('/', at);
        if (end == std::string::npos) end = n.size();
        if (n.compare(at, end - at, "..") == 0) return false;
        at = end + 1;
    }
    return true;
}

// On failure, why holds the end of a sentence that the caller puts after the file's name. Use text
// only when the result is true, since the last checks run after it has been filled.
bool ReadSource(const std::string& path, std::string& text, std::string& why) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        why = "cannot be opened";
        return false;
    }
    // Checked before opening, because opening something like a FIFO could block and reading a
    // device might never end.
    if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "is a folder, not a resource script" : "is not a regular file";
        return false;
    }
    if (st.st_size > kMaxSourceFile) {
        why = "is too large for a resource script";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    if (!in || !(ss << in.rdbuf()) || in.bad()) {
        why = "cannot be read";
        return false;
    }
    text = ss.str();
    // The size is tested again on what was actually read, as the file may have grown since stat.
    if (text.size() > static_cast<size_t>(kMaxSourceFile)) {
        why = "is too large for a resource script";
        return false;
    }
    // A NUL byte is no part of any text: say so rather than quote what is there.
    if (text.find('\0') != std::string::npos) {
        why = "is not a resource script";
        return false;
    }
    return true;
}

void Preprocessor::Run(std::string_view text, const std::string& fileName) {
    // Goes in before ProcessFile runs, which looks up the name of file 0 for its messages.
    files_.push_back(fileName);
    ProcessFile(text, 0, 0);
    // ProcessFile drops the End token of each file, included ones too, so the finished stream
    // needs this one to close it.
    Token end;
    end.kind = Token::End;
    end.file = 0;
    end.line = out_.empty() ? 1 : out_.back().line;
    out_.push_back(end);
}

// A quoted name is tried first beside the file that includes it, then both forms go through
// includeDirs in order and the first regular file wins. Returns nullopt when nothing matches,
// which Directive may still accept for a built-in header.
std::optional<std::string> Preprocessor::FindInclude(const std::string& name, bool quoted, int fromFile) const {
    auto exists = [](const std::string& p) {
        struct stat st;
        return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    if (quoted) {
        Token t;
        t.file = fromFile;
        std::string p = DirOf(t) + n;
        if (exists(p)) return p;
    }
    for (const std::string& d : options_.includeDirs) {
        std::string p = d.empty() || d.back() == '/' ? d + n : d + "/" + n;
        if (exists(p)) return p;
    }
    return std::nullopt;
}

void Preprocessor::ProcessFile(std::string_view text, int fileIndex, int depth) {
    // Remembers how many conditionals were open on entry, since an included file can start inside
    // an #if of its includer. The count must be the same again at the End token.
    size_t condDepth = conds_.size();
    auto lines = Tokenize(text, fileIndex, files_[static_cast<size_t>(fileIndex)]);
    for (auto& line : lines) {
        if (line[0].kind == Token::End) {
            if (conds_.size() != condDepth) throw CompileError(Where(line[0]), "missing #endif");
            continue;
        }
        if (line[0].kind == Token::Punct && line[0].text == "#") {
            Directive(line, fileIndex, depth);
            continue;
        }
        if (!Active()) continue;
        // The set is empty again after each Expand call returns, so a macro used twice on a line
        // is expanded both times.
        std::set<std::string> activeMacros;
        for (const Token& t : line) {
            if (t.kind == Token::Ident && macros_.count(t.text)) {
                std::vector<Token> one{t};
                Expand(one, out_, activeMacros, t);
            } else {
                out_.push_back(t);
            }
        }
    }
}

// Appends the expansion of line to out, recursing into macro bodies. The set active holds the
// macros being expanded now, and a name found in it is copied unchanged. With A defined as B and B
// as A, using A expands to B, then to A again, and stops there.
void Preprocessor::Expand(const std::vector<Token>& line, std::vector<Token>& out, std::set<std::string>& active,
                          const Token& site) {
    for (const Token& t : line) {
        auto it = t.kind == Token::Ident ? macros_.find(t.text) : macros_.end();
        if (it != macros_.end() && !active.count(t.text)) {
            if (active.size() >= kMaxMacroDepth) throw CompileError(Where(site), "macros nested too deeply");
            active.insert(t.text);
            // The size beforehand lets the check below measure this one macro's output rather than
            // all of out. It runs at every level on the way back, so a chain of doubling macros
            // that passes at 65536 tokens is stopped at 131072, before the levels above it can
            // double it further.
            size_t before = out.size();
            Expand(it->second.body, out, active, site);
            if (out.size() - before > kMaxExpansion) throw CompileError(Where(site), "macro expansion too large");
            // Without this a second use later in the same body would be taken for recursion and
            // left unexpanded.
            active.erase(t.text);
            continue;
        }
        Token c = t;
        // Tokens from a macro body take the position of the use, so errors point at the line that
        // used the macro rather than at its #define.
        c.file = site.file;
        c.line = site.line;
        out.push_back(std::move(c));
    }
}

namespace {

// #if expressions over 64-bit signed values, C precedence (without ?:).
struct IfEval {
    const std::vector<Token>& t;
    size_t i;
    std::string where;
    const Token& Peek() const { return t[i]; }
    bool IsP(const char* p) const { return i < t.size() && t[i].kind == Token::Punct && t[i].text == p; }
    int64_t PrimaryBody() {
        if (i >= t.size()) throw CompileError(where, "incomplete #if expression");
        const Token& k = t[i];
        if (k.kind == Token::Number) {
            ++i;
            return k.value;
        }
        if (k.kind == Token::Ident) {
            ++i;
            auto v = BuiltinConstant(k.text);
            // As in C, a name that is still there after expansion and is no built-in constant
            // counts as 0, so #if FOO is false when FOO is undefined.
            return v ? static_cast<int64_t>(static_cast<int32_t>(*v)) : 0;
        }
        if (IsP("(")) {
            ++i;
            int64_t v = Expr(0);
            if (!IsP(")")) throw CompileError(where, "missing ')' in #if");
            ++i;
            return v;
        }
        if (IsP("!")) {
            ++i;
            return !Primary();
        }
        if (IsP("~")) {
            ++i;
            return ~Primary();
        }
        if (IsP("-")) {
            ++i;
            const int64_t v = Primary();
            // Negating the smallest 64-bit value is undefined in C++. Number tokens are at most 32
            // bits wide, but arithmetic inside parentheses can get there.
            if (v == INT64_MIN) throw CompileError(where, "arithmetic overflow in #if");
            return -v;
        }
        if (IsP("+")) {
            ++i;
            return Primary();
        }
        throw CompileError(where, "bad #if expression");
    }
    // Each nesting ('(' or a unary operator) and each operator level is one call deeper.
    struct Depth {
        // Bound to the counter itself, because ++depth yields the member and not a copy. The
        // destructor then undoes the increment on every exit, thrown errors included.
        int& d;
        ~Depth() { --d; }
    };
    int depth = 0;
    // Shares the counter with Expr, so each pair of parentheses costs two levels: 1 reaches depth
    // 2 and (1) reaches depth 4. The limit guards the call stack against long runs of nesting.
    int64_t Primary() {
        Depth guard{++depth};
        if (depth > kMaxExprDepth) throw CompileError(where, "#if expression nested too deeply");
        return PrimaryBody();
    }
    // Higher numbers bind tighter. The -1 for other punctuation, such as a closing parenthesis,
    // ends the loop in Expr and leaves that token for the caller.
    static int Prec(const std::string& op) {
        static const std::map<std::string, int> p = {{"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4},  {"&", 5},  {"==", 6},
                                                     {"!=", 6}, {"<", 7},  {">", 7}, {"<=", 7}, {">=", 7}, {"<<", 8},
                                                     {">>", 8}, {"+", 9},  {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}};
        auto it = p.find(op);
        return it == p.end() ? -1 : it->second;
    }
    void Overflow(bool happened) const {
        if (happened) throw CompileError(where, "arithmetic overflow in #if");
    }
    // Precedence climbing: reads one operand, then takes in operators as long as they bind at
    // least as tightly as minPrec.
    int64_t Expr(int minPrec) {
        Depth guard{++depth};
        if (depth > kMaxExprDepth) throw CompileError(where, "#if expression nested too deeply");
        int64_t lhs = Primary();
        while (i < t.size() && t[i].kind == Token::Punct) {
            std::string op = t[i].text;
            int p = Prec(op);
            if (p < 0 || p < minPrec) break;
            ++i;
            // Asking for p + 1 makes operators of equal rank group to the left: in 10 - 4 - 3 the
            // right side stops at the second minus, giving 6 and then 3. In 1 + 2 * 3 the
            // multiplication ranks above the plus, so the right side becomes 6 and the result 7.
            int64_t rhs = Expr(p + 1);
            if (op == "||")
                lhs = lhs || rhs;
            else if (op == "&&")
                lhs = lhs && rhs;
            else if (op == "|")
                lhs |= rhs;
            else if (op == "^")
                lhs ^= rhs;
            else if (op == "&")
                lhs &= rhs;
            else if (op == "==")
                lhs = lhs == rhs;
            else if (op == "!=")
                lhs = lhs != rhs;
            else if (op == "<")
                lhs = lhs < rhs;
            else if (op == ">")
                lhs = lhs > rhs;
            else if (op == "<=")
                lhs = lhs <= rhs;
            else if (op == ">=")
                lhs = lhs >= rhs;
            else if (op == "<<")
                lhs = rhs >= 0 && rhs < 63 ? static_cast<int64_t>(static_cast<uint64_t>(lhs) << rhs) : 0;
            else if (op == ">>")
                lhs = rhs >= 0 && rhs < 63 ? lhs >> rhs : 0;
            else if (op == "+")
                Overflow(__builtin_add_overflow(lhs, rhs, &lhs));
            else if (op == "-")
                Overflow(__builtin_sub_overflow(lhs, rhs, &lhs));
            else if (op == "*")
                Overflow(__builtin_mul_overflow(lhs, rhs, &lhs));
            else {
                if (rhs == 0) throw CompileError(where, "division by zero in #if");
                // Must come before the division: this one quotient does not fit in 64 bits, and
                // both / and % on it are undefined and can trap.
                Overflow(lhs == INT64_MIN && rhs == -1);
                lhs = op == "/" ? lhs / rhs : lhs % rhs;
            }
        }
        return lhs;
    }
};

}  // namespace

// Evaluates the tokens of line from index start on; line[0] only supplies the position for
// messages.
int64_t Preprocessor::EvalIf(std::vector<Token> line, size_t start) {
    std::string where = Where(line[0]);
    std::vector<Token> resolved;
    for (size_t k = start; k < line.size(); ++k) {
        // defined has to be resolved before Expand, which would replace the name being asked about
        // with its body. The name's token is turned into the number 1 or 0; both defined X and
        // defined(X) are accepted.
        if (line[k].kind == Token::Ident && line[k].text == "defined") {
            size_t n = k + 1;
            bool paren = n < line.size() && line[n].kind == Token::Punct && line[n].text == "(";
            if (paren) ++n;
            if (n >= line.size() || line[n].kind != Token::Ident) throw CompileError(where, "defined needs a name");
            Token one = line[n];
            one.kind = Token::Number;
            one.value = macros_.count(line[n].text) ? 1 : 0;
            if (paren) {
                ++n;
                if (n >= line.size() || line[n].text != ")") throw CompileError(where, "missing ')' after defined");
            }
            resolved.push_back(one);
            k = n;
            continue;
        }
        resolved.push_back(line[k]);
    }
    std::vector<Token> expanded;
    std::set<std::string> active;
    Expand(resolved, expanded, active, line[0]);
    // Also reached when the condition consists of a macro with an empty body.
    if (expanded.empty()) throw CompileError(where, "#if without an expression");
    IfEval e{expanded, 0, where};
    int64_t v = e.Expr(0);
    // Expr stops quietly at a token it cannot use, so leftovers as in #if 1 2 are caught here.
    if (e.i != expanded.size()) throw CompileError(where, "bad #if expression");
    return v;
}

// The order of the cases matters: conditionals are handled even in skipped sections so that nested
// #if and #endif still pair up, and everything after the Active test is ignored there.
void Preprocessor::Directive(std::vector<Token>& line, int fileIndex, int depth) {
    if (line.size() == 1) return;  // a lone '#'
    std::string where = Where(line[0]);
    if (line[1].kind != Token::Ident) throw CompileError(where, "bad preprocessor directive");
    const std::string& d = line[1].text;
    if (d == "ifdef" || d == "ifndef" || d == "if") {
        bool parent = Active();
        bool value = false;
        if (parent) {
            if (d == "if") {
                value = EvalIf(line, 2) != 0;
            } else {
                if (line.size() != 3 || line[2].kind != Token::Ident)
                    throw CompileError(where, "#" + d + " needs one name");
                value = macros_.count(line[2].text) != 0;
                if (d == "ifndef") value = !value;
            }
        }
        // A conditional inside a skipped section is pushed too, with its condition unevaluated,
        // just so that its #endif has something to pop.
        conds_.push_back({parent, value, parent && value, false});
        return;
    }
    if (d == "elif" || d == "else" || d == "endif") {
        if (conds_.empty()) throw CompileError(where, "#" + d + " without #if");
        Cond& c = conds_.back();
        if (d == "endif") {
            conds_.pop_back();
            return;
        }
        if (c.seenElse) throw CompileError(where, "#" + d + " after #else");
        if (d == "else") {
            c.seenElse = true;
            // taken records whether some branch of this chain has already been chosen. For #if 0,
            // #elif 1, #elif 1, #else, the first #elif becomes active and sets it, and the two
            // later branches stay inactive.
            c.active = c.parentActive && !c.taken;
            c.taken = true;
            return;
        }
        // The tests before EvalIf also keep it from running once a branch was taken or when the
        // enclosing section is skipped, so errors in such a condition are not raised.
        bool value = c.parentActive && !c.taken && EvalIf(line, 2) != 0;
        c.active = value;
        c.taken = c.taken || value;
        return;
    }
    if (!Active()) return;
    if (d == "define") {
        if (line.size() < 3 || line[2].kind != Token::Ident) throw CompileError(where, "#define needs a name");
        // The space decides, as in C: #define F(x) is function-like and refused, while #define F
        // (x) defines F with the body (x).
        if (line.size() > 3 && line[3].kind == Token::Punct && line[3].text == "(" && !line[3].spaceBefore)
            throw CompileError(where, "function-like macros are not supported");
        Macro m;
        m.body.assign(line.begin() + 3, line.end());
        // A later #define of the same name silently replaces the earlier one. An empty body is
        // allowed and makes the name vanish where it is used.
        macros_[line[2].text] = std::move(m);
        return;
    }
    if (d == "undef") {
        if (line.size() != 3 || line[2].kind != Token::Ident) throw CompileError(where, "#undef needs one name");
        macros_.erase(line[2].text);
        return;
    }
    if (d == "include") {
        // The test for empty text turns away ordinary string tokens such as L"a.h", which the
        // special case in Tokenize does not pick up.
        if (line.size() != 3 || line[2].kind != Token::String || line[2].text.empty())
            throw CompileError(where, "#include needs \"file\" or <file>");
        bool quoted = line[2].text[0] == '"';
        std::string name = line[2].text.substr(1);
        if (!IsTreePath(name))
            throw CompileError(where, "include file '" + name + "' must be a relative path inside the source tree");
        // Files on disk are looked up first, so a real file takes precedence over a built-in
        // header of the same name. The built-in check uses only the last path component.
        auto path = FindInclude(name, quoted, fileIndex);
        if (!path) {
            std::string base =
                name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
            if (IsBuiltinHeader(base)) return;  // its constants are built in
            throw CompileError(where, "cannot find include file '" + name + "'");
        }
        // The script itself has depth 0, so a chain may hold 32 files including it. This is what
        // ends a file that includes itself.
        if (depth + 1 >= kMaxIncludeDepth) throw CompileError(where, "includes nested too deeply");
        std::string text, why;
        if (!ReadSource(*path, text, why)) throw CompileError(where, "include file '" + name + "' " + why);
        // Every inclusion adds its own entry, even for a file seen before. Entries must stay in
        // place, because tokens already in out_ refer to them by index.
        files_.push_back(*path);
        ProcessFile(text, static_cast<int>(files_.size() - 1), depth + 1);
        return;
    }
    if (d == "pragma") {
        if (line.size() >= 3 && line[2].kind == Token::Ident && line[2].text == "code_page") {
            bool ok = line.size() == 6 && line[3].text == "(" && line[5].text == ")" &&
                      ((line[4].kind == Token::Number && line[4].value == 65001) ||
                       (line[4].kind == Token::Ident && line[4].text == "DEFAULT"));
            if (!ok) throw CompileError(where, "only #pragma code_page(65001) is supported: scripts are UTF-8");
        }
        return;  // other pragmas mean nothing here
    }
    if (d == "error") throw CompileError(where, "#error");
    throw CompileError(where, "unknown directive #" + d);
}

}  // namespace zrc
