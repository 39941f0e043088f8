// Pieces of the compiler shared by its files: tokens, the preprocessor, byte building, errors.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "rc_compiler.h"

namespace zrc {

// Bounds on hostile input: nesting of expressions and macros, sizes of the files read and of the
// resources made. Far above any real script.
inline constexpr int kMaxExprDepth = 256;
inline constexpr size_t kMaxMacroDepth = 256;
inline constexpr long long kMaxSourceFile = 4ll << 20;
inline constexpr long long kMaxResourceFile = 16ll << 20;
inline constexpr size_t kMaxResources = 64u << 20;

// A file a script names: relative and without "..", so it lies inside the folders searched.
bool IsTreePath(const std::string& name);
// The text of a script or an included file; false with the reason (the file is not a regular
// file, too large, unreadable, or not text: its content is never quoted).
bool ReadSource(const std::string& path, std::string& text, std::string& why);

// A located failure; caught at the compiler's entry points and turned into "file:line: message".
struct CompileError : std::runtime_error {
    CompileError(std::string where, const std::string& message)
        : std::runtime_error(message), where(std::move(where)) {}
    std::string where;
};

struct Token {
    enum Kind { End, Ident, Number, String, Punct, Other } kind = End;  // Other: a stray character
    std::string text;     // identifier, punctuation or the number as written
    std::u16string str;   // decoded value of a string literal
    bool wide = false;    // L"..."
    uint32_t value = 0;   // value of a number
    bool isLong = false;  // number written with an L suffix
    bool spaceBefore = false;
    int file = 0;  // index into Preprocessor::files()
    int line = 0;
};

// Reads a script with its includes and gives the token stream with macros expanded and
// conditional sections removed.
class Preprocessor {
public:
    explicit Preprocessor(const Options& options) : options_(options) {}
    // Throws CompileError on a bad directive or an unreadable file.
    void Run(std::string_view text, const std::string& fileName);
    std::vector<Token>& tokens() { return out_; }
    const std::vector<std::string>& files() const { return files_; }
    std::string Where(const Token& t) const;
    // Folder of the file a token came from (with a trailing slash, or empty).
    std::string DirOf(const Token& t) const;

private:
    struct Macro {
        std::vector<Token> body;
    };
    void ProcessFile(std::string_view text, int fileIndex, int depth);
    void Directive(std::vector<Token>& line, int fileIndex, int depth);
    void Expand(const std::vector<Token>& line, std::vector<Token>& out, std::set<std::string>& active,
                const Token& site);
    int64_t EvalIf(std::vector<Token> line, size_t start);
    bool Active() const;
    std::optional<std::string> FindInclude(const std::string& name, bool quoted, int fromFile) const;

    const Options& options_;
    std::vector<std::string> files_;
    std::map<std::string, Macro> macros_;
    struct Cond {
        bool parentActive;
        bool taken;   // a branch of this #if has been taken
        bool active;  // the current branch is active
        bool seenElse;
    };
    std::vector<Cond> conds_;
    std::vector<Token> out_;
};

// Splits one file into lines of tokens; exposed for the preprocessor only.
std::vector<std::vector<Token>> Tokenize(std::string_view text, int fileIndex, const std::string& fileName);

// Little-endian byte building for the binary layouts.
class Bytes {
public:
    std::vector<uint8_t> v;
    void u8(uint32_t x) { v.push_back(static_cast<uint8_t>(x)); }
    void u16(uint32_t x) {
        u8(x);
        u8(x >> 8);
    }
    void u32(uint32_t x) {
        u16(x);
        u16(x >> 16);
    }
    void wstr(const std::u16string& s) {
        for (char16_t c : s) u16(c);
        u16(0);
    }
    void align4() {
        while (v.size() % 4) u8(0);
    }
    void put16(size_t at, uint32_t x) {
        v[at] = static_cast<uint8_t>(x);
        v[at + 1] = static_cast<uint8_t>(x >> 8);
    }
    void append(const std::vector<uint8_t>& b) { v.insert(v.end(), b.begin(), b.end()); }
    size_t size() const { return v.size(); }
};

// Built-in constants of the common headers (WS_, DS_, ES_, BS_, SS_, CBS_, LBS_, ...).
std::optional<uint32_t> BuiltinConstant(const std::string& name);
// Header names whose constants are built in; an #include of one that is not found is skipped.
bool IsBuiltinHeader(const std::string& name);

std::u16string Upper(std::u16string s);
std::string ToUtf8(const std::u16string& s);

}  // namespace zrc
