// The statement parser. One instance compiles one script; the resource kinds are parsed by
// member functions spread over rc_parse.cpp, rc_dialog.cpp and rc_images.cpp.
#pragma once
#include <array>
#include <map>

#include "rc_internal.h"

namespace zrc {

// Standard resource type ordinals.
enum : uint16_t {
    kRtCursor = 1,
    kRtBitmap = 2,
    kRtIcon = 3,
    kRtMenu = 4,
    kRtDialog = 5,
    kRtString = 6,
    kRtRcdata = 10,
    kRtGroupCursor = 12,
    kRtGroupIcon = 14,
    kRtVersion = 16,
};

struct Value {
    uint32_t v = 0;
    bool isLong = false;
};

class Parser {
public:
    Parser(Preprocessor& pp, const Options& options) : pp_(pp), t_(pp.tokens()), options_(options) {
        language_ = options.defaultLanguage;
    }
    void Run();
    Result& result() { return result_; }

private:
    // Tokens.
    const Token& Peek(size_t ahead = 0) const;
    const Token& Next();
    bool IsPunct(const char* p, size_t ahead = 0) const;
    bool IsWord(const char* w, size_t ahead = 0) const;  // keyword, case-blind
    bool IsBegin() const { return IsWord("BEGIN") || IsPunct("{"); }
    bool IsEnd() const { return IsWord("END") || IsPunct("}"); }
    void ExpectBegin();
    void ExpectEnd();
    void ExpectComma();
    bool SkipComma();
    std::string Where(const Token& t) const { return pp_.Where(t); }
    [[noreturn]] void Fail(const Token& t, const std::string& message) const;

    // Values.
    Value Expr();  // a numeric expression
    Value ExprLevel(int level);
    Value Unary();
    uint32_t Style(uint32_t initial);  // terms joined by '|', each optionally NOT
    int16_t Short();                   // a coordinate
    uint16_t Word();
    bool StartsExpr() const;
    ResName Name();           // a resource name or type: number, or name
    std::u16string String();  // one or more adjacent string literals
    uint16_t Language();      // "LANGUAGE x, y" after the keyword
    void SkipMemoryOptions();
    // Statements between a resource header and its BEGIN; returns the resource's language.
    uint16_t ResourceOptions(bool allowOthers);

    // Files.
    std::vector<uint8_t> ReadFile(const Token& nameToken);

    // Resource kinds.
    void Add(ResName type, ResName name, uint16_t language, std::vector<uint8_t> data, const Token& at);
    void StringTable(const Token& at);
    void UserData(const ResName& type, const ResName& name, const Token& at);
    void Bitmap(const ResName& name, const Token& at);
    void IconOrCursor(const ResName& name, const Token& at, bool cursor);
    void Dialog(const ResName& name, const Token& at);
    void Control(Bytes& out, const Token& kind);
    void Menu(const ResName& name, const Token& at, bool extended);
    void VersionInfo(const ResName& name, const Token& at);
    void FinishStrings();

    Preprocessor& pp_;
    std::vector<Token>& t_;
    const Options& options_;
    size_t i_ = 0;
    int exprDepth_ = 0;
    size_t total_ =
        0;  // bytes of the resources made so far  // open parentheses and unary operators of the expression being read
    uint16_t language_;
    uint16_t nextImageId_ = 1;
    Result result_;
    struct StringBlock {
        std::array<std::optional<std::u16string>, 16> strings;
        std::string where;
    };
    std::map<std::pair<uint16_t, uint16_t>, StringBlock> strings_;  // (language, block id)
};

bool SameName(const ResName& a, const ResName& b);
bool NameLess(const ResName& a, const ResName& b);

}  // namespace zrc
