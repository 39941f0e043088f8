// The built-in N-up list with its texts from the model-data file, as the pages get it.
#include "dproc_fixture.h"
#include "sheet_session.h"
#include "texts/ui_texts.h"
#include "zpd_reader.h"
#include "base/nup_option_list.h"

namespace {

// The tests read the N-up list through SelectTextTable, first with its built-in texts and then
// with texts from a compiled model-data file laid over them. Loading replaces texts only: names
// and values stay, and items are matched by name. The list has no count; an item with an empty
// name ends it.
#define V(x) static_cast<long long>(x)

// Copies the text as bytes, so the field needs no particular alignment. The 96 bytes are 48
// characters; the 49th element stays zero and ends the string in any case.
std::u16string TextOf(const NupOptionItem& e) {
    WCHAR text[49] = {};
    std::memcpy(text, reinterpret_cast<const BYTE*>(&e) + offsetof(NupOptionItem, szText), 96);
    return text;
}

// Each item tries one rule: a name in other letter case, an empty text, a name the list does not
// have, and a text too long for its field.
const char* const kNupTexts = R"zpd(key Nup text
  item name=2UP text="Two pages"
  item name=4up text=""
  item name=Unknown text="Ignored"
  item name=16up text="A text far longer than the forty-seven characters the field holds"
end
)zpd";

class BuiltInLists : public dt::ServicesTest {
protected:
    dt::PageRecord page_;
    std::unique_ptr<SheetSession> session_;
    void SetUp() override {
        dt::ServicesTest::SetUp();
        session_ = dt::AttachSession(page_);  // any session: the list does not depend on it
    }
};

TEST_F(BuiltInLists, NupListOfThePages) {
    // Without a page there is no list, not even the built-in one.
    EXPECT_EQ(SelectTextTable(nullptr), nullptr);
    const NupOptionItem* list = SelectTextTable(page_);
    ASSERT_NE(list, nullptr);
    const struct {
        const char* name;
        LONG value;
        std::u16string text;
    } want[] = {{"2up", 1, u"2up"},   {"4up", 2, u"4up"},   {"6up", 3, u"6up"},   {"9up", 4, u"9up"},
                {"16up", 5, u"16up"}, {"2x2", 7, u"2 x 2"}, {"3x3", 8, u"3 x 3"}, {"4x4", 9, u"4 x 4"}};
    // The values are not the positions: 6 is left out, so 2x2 at index 5 has the value 7.
    for (size_t i = 0; i < std::size(want); ++i) {
        EXPECT_STREQ(list[i].szName, want[i].name);
        EXPECT_EQ(V(list[i].nValue), V(want[i].value));
        EXPECT_EQ(V(list[i].dwSize), 146);
        EXPECT_EQ(TextOf(list[i]), want[i].text);
    }
    EXPECT_EQ(list[std::size(want)].szName[0], 0);
}

TEST_F(BuiltInLists, TextsFromTheDataFileByName) {
    NupOptionList list;
    CopyBuiltInNupList(list);
    mt::File file = Open(mt::Compile(dt::ModelSource() + kNupTexts));
    ASSERT_TRUE(LoadOptionTexts(file.get(), "Nup", list, sizeof(NupOptionItem)));
    EXPECT_EQ(TextOf(list[0]), u"Two pages");  // names compare without case
    EXPECT_EQ(TextOf(list[1]), u"4up");        // an empty text keeps the built-in one
    // Cut to 47 characters, which with the terminator fill the 96 bytes of the field.
    EXPECT_EQ(TextOf(list[4]), u"A text far longer than the forty-seven characte");
    EXPECT_STREQ(list[4].szName, "16up");
    EXPECT_EQ(V(list[4].nValue), 5);
    // The item named Unknown was not appended, so the end mark is still at index 8.
    EXPECT_STREQ(list[8].szName, "");
    // A missing key and a missing file are both reported as FALSE.
    EXPECT_FALSE(LoadOptionTexts(file.get(), "NoSuchKey", list, sizeof(NupOptionItem)));
    EXPECT_FALSE(LoadOptionTexts(nullptr, "Nup", list, sizeof(NupOptionItem)));

    // The library's own load of the model-data file takes the texts too.
    LoadModel(dt::ModelSource() + kNupTexts);
    ProcResetState();
    LoadModelDataFromPath((folder_ + u"ZELTOR_D.ZPD").c_str(), nullptr);
    const NupOptionItem* loaded = SelectTextTable(page_);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(TextOf(loaded[0]), u"Two pages");
    // The data file has no item for 6up, so the built-in text shows through.
    EXPECT_EQ(TextOf(loaded[2]), u"6up");
    UnloadModelDataFile();
}

}  // namespace
