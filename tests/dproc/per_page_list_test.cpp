// The per-page list record: a list read without a name gets its default name and tab sets, a named
// list stays as it is, and a fresh entry carries the template's values with the model's "none" texts.
#include <cstring>

#include "dproc_fixture.h"
#include "stores/per_page_entry.h"
#include "texts/ui_texts.h"
#include "zpd_reader.h"
#include "base/locale_paper.h"
#include "base/text_compare.h"

namespace {

// Packed members are read by value.
template <typename T>
long long V(T value) {
    return static_cast<long long>(value);
}

const char* const kTexts = R"zpd(key PerPageSetting text
  item name=PerPageList3 text="Inserts and tabs for the reports"
end
key SelectEntryPaperName text
  item name=EntryNameNoSet text="No entry paper"
end
key PerPageListPaperProFile text
  item name=PPSPaperProfileNoSet text="No profile"
end
)zpd";

class PerPageRecord : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        LoadModel(dt::ModelSource() + kTexts);
        ProcResetState();
        LoadModelDataFromPath((folder_ + u"ZELTOR_D.ZPD").c_str(), nullptr);
    }
    void TearDown() override {
        UnloadModelDataFile();
        dt::ServicesTest::TearDown();
    }
};

TEST_F(PerPageRecord, AListWithoutANameGetsItsDefaultNameAndTabSets) {
    PerPageList head;
    std::memset(&head, 0, sizeof head);
    EXPECT_EQ(InitPerPageList(&head, 3), 1);
    EXPECT_EQ(std::u16string(head.szName), u"Inserts and tabs");  // cut to 16 characters
    const TabPaper* d = ProcTabPaperDefault();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(std::memcmp(head.TabPaper1, d, sizeof(TabPaper)), 0);
    EXPECT_EQ(std::memcmp(head.TabPaper2, d, sizeof(TabPaper)), 0);

    // A number without an option leaves the name empty and still sets the tab sets.
    PerPageList unnamed;
    std::memset(&unnamed, 0, sizeof unnamed);
    EXPECT_EQ(InitPerPageList(&unnamed, 11), 1);
    EXPECT_EQ(unnamed.szName[0], 0);
    EXPECT_EQ(std::memcmp(unnamed.TabPaper2, d, sizeof(TabPaper)), 0);

    // A named list keeps its name and its tab sets.
    PerPageList named;
    std::memset(&named, 0xAB, sizeof named);
    std::memset(named.szName, 0, sizeof named.szName);
    CopyWide(named.szName, u"Monthly", INTER_SHEET_NAME_CHARS);
    PerPageList before;
    std::memcpy(&before, &named, sizeof named);
    EXPECT_EQ(InitPerPageList(&named, 1), 0);
    EXPECT_EQ(std::memcmp(&named, &before, sizeof named), 0);
    EXPECT_EQ(InitPerPageList(nullptr, 1), 0);
}

TEST_F(PerPageRecord, AFreshEntryCarriesTheTemplateAndTheNoneTexts) {
    ISPerPage e;
    std::memset(&e, 0x5A, sizeof e);
    MakeFreshPerPageEntry(&e);
    EXPECT_EQ(std::u16string(e.szPageNumber), u"");
    EXPECT_EQ(V(e.nPaperSource), 32767);
    EXPECT_EQ(V(e.nStaple), 255);
    EXPECT_EQ(V(e.nStapleWidth), 255);
    EXPECT_EQ(V(e.nHolePunch), 255);
    EXPECT_EQ(V(e.nPPSGlossyMode), 255);
    EXPECT_EQ(V(e.nIndex), 1);
    EXPECT_EQ(V(e.nPPSInsertPageNum), 1);
    const PerPageTabText tab = e.TabText;
    EXPECT_EQ(V(tab.nPositionV), 1);
    EXPECT_EQ(V(tab.nPositionH), 1);
    EXPECT_EQ(V(tab.dwSize), 12);
    EXPECT_EQ(V(tab.nRealTabPos), 1);
    EXPECT_EQ(std::u16string(tab.szFontName), u"Arial");
    const OemSize32 mm = e.sizPPS_UserPaperMM, in = e.sizPPS_UserPaperIN;
    EXPECT_EQ(V(mm.cx), 2100);
    EXPECT_EQ(V(mm.cy), 2970);
    EXPECT_EQ(V(in.cx), 827);
    EXPECT_EQ(V(in.cy), 1169);
    EXPECT_EQ(V(e.nPPSEntryNameIndex), 0);
    EXPECT_EQ(V(e.nPaperProFileInfoIndex), 0);
    EXPECT_EQ(std::u16string(e.szPPSEntryName), u"No entry paper");
    const PaperProfileRef ref = e.nPPSPPFValue;
    EXPECT_EQ(std::u16string(ref.szPPFName), u"No profile");
    EXPECT_EQ(V(e.fgConflict), 0);
    EXPECT_EQ(V(e.TabText.TextColor), 0);
}

}  // namespace
