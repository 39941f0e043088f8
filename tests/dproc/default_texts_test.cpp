// The default model's message pools as the start-up loads them: no placeholder text, no two numbers
// of one pool with the same text unless they show the same condition, and every text that a rule
// formats holds exactly the insertions its caller passes.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "proc_state.h"
#include "texts/ui_texts.h"

namespace {

struct PoolText {
    int pool;
    DWORD number;
    std::u16string text;
};

const char* const kPoolNames[POOL_COUNT] = {"MessageStr",  "ChgMessageStr", "CstMessageStr",
                                            "ToolChipStr", "ViewTipsStr",   "HintStr"};

class DefaultTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ProcResetState();
        ASSERT_TRUE(AllocMessagePools());
        LoadModelDataFromPath(mt::Wide(zt::BinDir() + "/ZELTOR_D.ZPD").c_str(), nullptr);
        ASSERT_NE(ProcModel(), nullptr);
        WCHAR buffer[600];
        texts_ = new std::vector<PoolText>;
        for (int pool = 0; pool < POOL_COUNT; ++pool)
            for (DWORD n = 0; n < MESSAGE_POOL_ENTRIES; ++n)
                if (GetPoolText(pool, n, buffer, 600) > 0) texts_->push_back({pool, n, buffer});
        UnloadModelDataFile();
        FreeMessagePools();
    }
    static void TearDownTestSuite() {
        delete texts_;
        texts_ = nullptr;
    }
    static const std::u16string* Find(int pool, DWORD n) {
        for (const PoolText& t : *texts_)
            if (t.pool == pool && t.number == n) return &t.text;
        return nullptr;
    }
    static std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
    static std::string Label(const PoolText& t) {
        return std::string(kPoolNames[t.pool]) + " " + std::to_string(t.number) + " \"" + Narrow(t.text) + "\"";
    }
    // The printf insertions of a text, in order ("%d", "%s", "%02d" ...); "%%" is none.
    static std::string Insertions(const std::u16string& text) {
        std::string out;
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != u'%') continue;
            if (text[i + 1] == u'%') {
                ++i;
                continue;
            }
            size_t j = i + 1;
            while (j < text.size() && (text[j] == u'0' || (text[j] >= u'1' && text[j] <= u'9') || text[j] == u'.')) ++j;
            if (j < text.size()) out += text[j];
            i = j;
        }
        return out;
    }
    static std::vector<PoolText>* texts_;
};
std::vector<PoolText>* DefaultTexts::texts_ = nullptr;

TEST_F(DefaultTexts, NoPlaceholderTexts) {
    ASSERT_GT(texts_->size(), 500u);
    // What the placeholders of the data read like: a number in brackets or a sentence said of any number.
    const char* const kGeneric[] = {"could not be completed",
                                    "not available with the current settings",
                                    "cannot be used together with the current settings",
                                    "Related settings will be changed",
                                    "Click to change this setting",
                                    "depend on each other; a setting that cannot be used is marked"};
    for (const PoolText& t : *texts_) {
        const std::string s = Narrow(t.text);
        for (const char* generic : kGeneric) EXPECT_EQ(s.find(generic), std::string::npos) << Label(t);
        for (size_t open = s.find('('); open != std::string::npos; open = s.find('(', open + 1)) {
            size_t p = open + 1;
            while (p < s.size() && s[p] >= 'A' && s[p] <= 'Z') ++p;
            const size_t letters = p - open - 1;
            const size_t digitsFrom = p;
            while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
            EXPECT_FALSE(letters == 1 && p > digitsFrom && p < s.size() && s[p] == ')') << Label(t);
        }
    }
}

TEST_F(DefaultTexts, EachNumberOfAPoolSaysItsOwnThing) {
    // Numbers that show one condition in two places: the function view's cells of the two overlay
    // kinds and of the two page-number dialogs, and messages that several checks share.
    const std::set<std::pair<int, std::set<DWORD>>> same = {
        {POOL_VIEWTIPS, {51, 66}},   {POOL_VIEWTIPS, {220, 237}}, {POOL_VIEWTIPS, {222, 239}},
        {POOL_VIEWTIPS, {223, 241}}, {POOL_VIEWTIPS, {225, 243}}, {POOL_VIEWTIPS, {226, 245}},
        {POOL_VIEWTIPS, {230, 338}}, {POOL_VIEWTIPS, {231, 336}}, {POOL_VIEWTIPS, {232, 334}},
        {POOL_MESSAGE, {2, 901}},  // the lead of the range messages and of the text boxes' range check
    };
    std::map<std::pair<int, std::u16string>, std::set<DWORD>> byText;
    for (const PoolText& t : *texts_) byText[{t.pool, t.text}].insert(t.number);
    for (const auto& [key, numbers] : byText) {
        if (numbers.size() < 2) continue;
        EXPECT_TRUE(same.count({key.first, numbers})) << kPoolNames[key.first] << " " << *numbers.begin() << " and "
                                                      << *numbers.rbegin() << " share \"" << Narrow(key.second) << "\"";
    }
}

TEST_F(DefaultTexts, InsertionsMatchTheirCallers) {
    // What each caller passes: the rules that format a text and the message boxes with values.
    struct Format {
        int pool;
        std::vector<DWORD> numbers;
        const char* insertions;
    };
    const Format kFormats[] = {
        // Range messages after entry 2: the lower and the upper limit.
        {POOL_MESSAGE,
         {10, 11, 40, 42, 44, 46, 50, 51, 52, 54, 55, 57, 60, 61, 62, 63, 64,  70,
          71, 72, 74, 79, 80, 81, 82, 83, 84, 85, 86, 94, 95, 96, 97, 98, 544, 905},
         "dd"},
        {POOL_MESSAGE, {41, 43, 45, 47}, "dddd"},  // inch limits, whole and hundredths or thousandths
        {POOL_MESSAGE, {12, 13, 14, 15, 87, 88, 256, 604, 605, 606, 902, 903, 907}, "ss"},  // limits written as texts
        {POOL_MESSAGE, {160, 161, 170, 180, 230, 240, 300, 320, 330, 449, 450, 600}, "s"},  // a name or pages
        {POOL_MESSAGE, {310}, "ss"},                // an overlay's file name and its form name
        {POOL_MESSAGE, {231, 233, 234, 235}, "d"},  // the highest page
        {POOL_MESSAGE, {251}, "dd"},                // resolution and fitted size
        // Texts shown as they are, or with a fixed lead line before them.
        {POOL_MESSAGE,
         {1,   2,   3,   4,   5,   6,   7,   8,   30,  31,  89,  110, 120, 130, 131, 140, 141, 150, 152, 153, 154,
          155, 220, 221, 232, 241, 246, 254, 255, 260, 271, 281, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299,
          350, 400, 410, 420, 424, 432, 438, 439, 440, 441, 442, 443, 447, 451, 452, 453, 454, 543, 601},
         ""},
        {POOL_CST_MESSAGE, {155, 156, 161}, "s"},  // the screen or paper name
        {POOL_CST_MESSAGE,
         {0, 1, 2, 3, 70, 71, 72, 140, 141, 142, 143, 145, 146, 147, 148, 149, 150, 157, 643, 697, 698, 699, 737, 816},
         ""},
        {POOL_CHG_MESSAGE, {180}, "s"},   // the tray of the tab paper
        {POOL_CHG_MESSAGE, {181}, "ss"},  // the tab set and its paper
        {POOL_CHG_MESSAGE,
         {0,   1,   73,  74,  100, 110, 111, 118, 119, 120, 124, 125, 126, 127, 129, 147, 149, 152, 153, 154, 160,
          162, 163, 164, 165, 166, 167, 168, 170, 171, 172, 173, 175, 177, 178, 179, 410, 411, 506, 507, 640},
         ""},
        {POOL_TOOLCHIP, {164, 331}, "ss"},
        {POOL_TOOLCHIP, {330, 334, 335, 336}, "s"},
        {POOL_TOOLCHIP,
         {1,   2,   3,   6,   7,   8,   9,   20,  21,  22,  55,  60,  90,  91,  100,
          101, 102, 304, 311, 315, 338, 340, 344, 345, 349, 550, 668, 669, 672, 767},
         ""},
        {POOL_VIEWTIPS, {151, 152}, "s"},  // the watermark's title
        {POOL_HINT, {13, 20, 33, 34, 35, 36, 54, 55, 56, 57, 58, 60, 290, 291, 304, 306, 307}, ""},
    };
    for (const Format& f : kFormats) {
        for (DWORD n : f.numbers) {
            const std::u16string* text = Find(f.pool, n);
            ASSERT_NE(text, nullptr) << kPoolNames[f.pool] << " " << n << " is missing";
            EXPECT_EQ(Insertions(*text), f.insertions)
                << kPoolNames[f.pool] << " " << n << " \"" << Narrow(*text) << "\"";
        }
    }
    // No text of the pools holds an insertion that the table above does not know of.
    std::set<std::pair<int, DWORD>> known;
    for (const Format& f : kFormats)
        for (DWORD n : f.numbers) known.insert({f.pool, n});
    for (const PoolText& t : *texts_)
        if (!known.count({t.pool, t.number})) {
            EXPECT_EQ(Insertions(t.text), "") << Label(t);
        }
}

TEST_F(DefaultTexts, LeadLinesAndCaptions) {
    // Lead lines end with their last word: the message composer puts the line break after them;
    // captions are short titles without a full stop.
    enum Shape { kLead, kCaption };
    struct Entry {
        int pool;
        DWORD number;
        Shape shape;
    };
    const Entry kEntries[] = {
        {POOL_CHG_MESSAGE, 1, kLead},  {POOL_CST_MESSAGE, 1, kLead},    {POOL_CST_MESSAGE, 2, kLead},
        {POOL_CST_MESSAGE, 3, kLead},  {POOL_TOOLCHIP, 1, kLead},       {POOL_TOOLCHIP, 2, kLead},
        {POOL_TOOLCHIP, 3, kLead},     {POOL_TOOLCHIP, 6, kLead},       {POOL_TOOLCHIP, 7, kLead},
        {POOL_TOOLCHIP, 8, kLead},     {POOL_TOOLCHIP, 9, kLead},       {POOL_MESSAGE, 2, kLead},
        {POOL_MESSAGE, 3, kLead},      {POOL_MESSAGE, 4, kLead},        {POOL_MESSAGE, 6, kLead},
        {POOL_MESSAGE, 1, kCaption},   {POOL_MESSAGE, 5, kCaption},     {POOL_MESSAGE, 7, kCaption},
        {POOL_MESSAGE, 8, kCaption},   {POOL_MESSAGE, 244, kCaption},   {POOL_MESSAGE, 254, kCaption},
        {POOL_MESSAGE, 900, kCaption}, {POOL_CHG_MESSAGE, 0, kCaption}, {POOL_CST_MESSAGE, 0, kCaption},
    };
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(std::string(kPoolNames[e.pool]) + " " + std::to_string(e.number));
        const std::u16string* text = Find(e.pool, e.number);
        ASSERT_NE(text, nullptr);
        ASSERT_GE(text->size(), 3u);
        if (e.shape == kLead) {
            EXPECT_NE(text->back(), u'\n');
            EXPECT_NE(text->back(), u' ');
        } else {
            EXPECT_LT(text->size(), 30u);
            EXPECT_NE(text->back(), u'.');
        }
    }
}

}  // namespace
