// The option lists of the model data: the record template (size, marker, end record, the bytes no
// field owns), the value rules, the tray lists and the paper-source table, the lists with steps of
// their own, damaged files, and the default model built from data/.
#include <cstddef>
#include <functional>
#include <type_traits>

#include "model_fixture.h"

namespace {

using mt::Bytes;
using mt::Count;
using mt::Model;

// Copies the pointer held at byte offset field of the model data, so that one table of offsets can
// drive lists of different record types. The pointer is copied out as bytes instead of being read
// through a typed lvalue. The result is null when the list was not loaded, so callers check it
// before they step through records.
const BYTE* ListAt(const ModelData& m, size_t field) {
    const BYTE* list;
    std::memcpy(&list, reinterpret_cast<const BYTE*>(&m) + field, sizeof(list));
    return list;
}
// Reads four bytes in the machine's own byte order. The copy makes it valid at an offset that is
// not aligned for a DWORD.
DWORD Word(const BYTE* rec, size_t at) {
    DWORD v;
    std::memcpy(&v, rec + at, 4);
    return v;
}
// A UTF-16 field of a packed record, by copy (no reference may bind to it).
std::string WideField(const void* rec, size_t offset, size_t bytes) {
    // The extra element stays 0, so Narrow finds an end even when the field is filled to its last
    // character. An 8-byte field gets five elements, for example.
    std::vector<WCHAR> copy(bytes / 2 + 1, 0);
    std::memcpy(copy.data(), static_cast<const BYTE*>(rec) + offset, bytes);
    return mt::Narrow(copy.data());
}
// Takes offset and size from the record's own declaration, so a check needs only the field's name.
// The type of rec is stripped of reference and const because offsetof wants the plain struct type.
#define TEXT(rec, field) \
    WideField(&(rec), offsetof(std::remove_cv_t<std::remove_reference_t<decltype(rec)>>, field), sizeof((rec).field))

// Each test gets a fresh fixture, and Write numbers a scratch folder for every file, so several
// models loaded in one test do not overwrite each other's files.
class OptionLists : public mt::ModelTest {};

// Each record shape of the template, byte for byte: size, name, value, marker where the list has
// one, display text, parameter text, zeros everywhere else, and the end record.
TEST_F(OptionLists, RecordTemplateOfEachShape) {
    struct Case {
        // The key and the kind go into the source text, while field says where the loaded list
        // hangs in ModelData. The three must belong to the same list.
        const char* key;
        const char* kind;
        size_t field;
        DWORD size;
        DWORD textChars;
        DWORD param;  // 0: none
        bool marker;
        bool endSize;
        bool endMarker;
        // Also tells the loop which rule the list follows: 6 means the source's values 5 and 6 are
        // kept, 1 means they are replaced by the positions 0 and 1.
        LONG second;  // value of the second record (the item's or its index)
    };
    // The flags are set list by list because the shapes differ in small ways. Of these rows,
    // JobRetention has size and marker in its end record, MediaType has the size there but no
    // marker, and the others end in a record of zeros.
    const Case cases[] = {
        {"DoubleSides", "short_option", offsetof(ModelData, pDoubleSides), 144, 48, 0, true, false, false, 6},
        {"JobRetention", "short_option", offsetof(ModelData, pJobRetention), 144, 48, 0, true, true, true, 6},
        {"MediaColor", "short_option", offsetof(ModelData, pMediaColor), 240, 32, 112, true, false, false, 6},
        {"Combination", "short_option", offsetof(ModelData, pCombination), 240, 32, 112, false, false, false, 6},
        {"OutputTray", "short_option", offsetof(ModelData, pOutputTray), 272, 48, 144, true, false, false, 6},
        {"Folding", "short_option", offsetof(ModelData, pFolding), 272, 48, 144, false, false, false, 6},
        {"Staple", "short_option", offsetof(ModelData, pStaple), 288, 32, 112, true, false, false, 6},
        {"OutputOrder", "short_option", offsetof(ModelData, pOutputOrder), 304, 64, 176, true, false, false, 6},
        {"MediaType", "option", offsetof(ModelData, pMediaType), 240, 32, 112, true, true, false, 6},
        {"HDDSave", "short_option", offsetof(ModelData, pHDDSave), 272, 48, 0, false, false, false, 1},
        {"PrintPosition", "short_option", offsetof(ModelData, pPrintPosition), 144, 48, 0, false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The same two items go to every list. Lists with no parameter text are given one too,
        // which shows that it does not end up somewhere in their records.
        Model m = Load(std::string("key ") + c.key + " " + c.kind + "\n  default First\n" +
                       "  item name=First text=\"Alpha\" value=5 param=\"P-one\"\n" +
                       "  item name=Second text=\"Beta\" value=6 param=\"P-two\"\nend\n");
        const BYTE* list = ListAt(*m, c.field);
        ASSERT_NE(list, nullptr);
        // Records 0 and 1 are the two items and record 2 is the end record.
        for (int i = 0; i < 3; ++i) {
            // The expected record starts as zeros and gets only the bytes known to be filled, so a
            // stray byte between the fields makes the comparison fail.
            std::vector<BYTE> want(c.size, 0);
            auto put32 = [&](size_t at, DWORD v) { std::memcpy(&want[at], &v, 4); };
            if (i < 2 || c.endSize) put32(0, c.size);
            if (i < 2) {
                std::memcpy(&want[4], i == 0 ? "First" : "Second", i == 0 ? 5 : 6);
                // For a list that keeps the source's values the two records hold 5 and 6. For
                // HDDSave and PrintPosition, where second is 1, they hold 0 and 1.
                put32(36, i == 0 ? (c.second == 6 ? 5 : 0) : c.second);
                const char* text = i == 0 ? "Alpha" : "Beta";
                // Display text is UTF-16 with the low byte first. For these ASCII letters only
                // every other byte is set, and the high bytes stay 0.
                for (size_t k = 0; text[k] != 0; ++k) want[48 + 2 * k] = static_cast<BYTE>(text[k]);
                if (c.param != 0) std::memcpy(&want[c.param], i == 0 ? "P-one" : "P-two", 5);
            }
            // The marker 32515 is 0x7F03, so byte 44 is 0x03 and byte 45 is 0x7F.
            if ((i < 2 && c.marker) || (i == 2 && c.endMarker)) want[44] = 32515 & 0xFF, want[45] = 32515 >> 8;
            EXPECT_EQ(std::vector<BYTE>(list + i * c.size, list + (i + 1) * c.size), want) << "record " << i;
        }
    }
}

// A key with no items gives a list of only the end record.
TEST_F(OptionLists, EmptyKeyGivesOnlyTheEndRecord) {
    struct Case {
        const char* key;
        const char* kind;
        size_t field;
        DWORD size;
        bool endSize;
    };
    // The rows with endSize true expect the record size in the first four bytes of the end record,
    // and the last two expect zeros throughout. The sizes also fix how far the comparison reads.
    const Case cases[] = {
        {"MediaType", "option", offsetof(ModelData, pMediaType), 240, true},
        {"InTray", "option", offsetof(ModelData, pInTray), 256, true},
        {"PaperSize", "paper", offsetof(ModelData, pPaperSize), 1684, true},
        {"OutPaperSize", "out_paper", offsetof(ModelData, pOutPaperSize), 444, true},
        {"Resolution", "resolution", offsetof(ModelData, pResolution), 120, true},
        {"Collate", "option", offsetof(ModelData, pCollate), 180, true},
        {"TabPaperPaperSize", "tab_paper", offsetof(ModelData, pTabPaperPaperSize), 156, true},
        {"DoubleSides", "short_option", offsetof(ModelData, pDoubleSides), 144, false},
        {"FCoverTray", "text", offsetof(ModelData, pFCoverTray), 144, false},
    };
    for (const Case& c : cases) {
        Model m = Load(std::string("key ") + c.key + " " + c.kind + "\nend\n");
        const BYTE* list = ListAt(*m, c.field);
        ASSERT_NE(list, nullptr) << c.key;
        std::vector<BYTE> want(c.size, 0);
        // The size is the only part of an end record that may differ from zero here; name, value
        // and marker must all be empty.
        if (c.endSize) std::memcpy(want.data(), &c.size, 4);
        EXPECT_EQ(std::vector<BYTE>(list, list + c.size), want) << c.key;
    }
}

// Checks lists whose values come from the item's name or position. Items that carry a value in the
// source are given 9, which no row expects, so a loader that passed the source's value through
// would fail.
TEST_F(OptionLists, ValueRules) {
    // The names, values and texts of a row run in parallel: entry i of each describes item i. A
    // false in texts means that the display text must stay empty although the source gives one.
    struct Case {
        const char* key;
        const char* kind;
        size_t field;
        std::vector<std::string> names;
        std::vector<LONG> values;
        std::vector<bool> texts;
    };
    // Unknown names do not share one fallback: NME_Density gives 2 for "Other", while
    // BindingEdge_MFP gives 0 for "Middle". ThinningArea takes A, B and C as 0, 1 and 2. In the
    // rows that match with case, a name that differs by one letter, such as WeightUnit_G_m2, gets
    // 0.
    const Case cases[] = {
        // The weight units match with case; others get no value and no text.
        {"MediaType_WeightUnitDev",
         "short_option",
         offsetof(ModelData, pMediaType_WeightUnitDev),
         {"WeightUnit_G_m2", "WeightUnit_Lb_Tagx500", "WeightUnit_kg_Ax1000"},
         {0, 10, 2},
         {false, true, true}},
        {"OutlineArea",
         "short_option",
         offsetof(ModelData, pOutlineArea),
         {"OutlineArea_All", "OutlineArea_textAndGraphics"},
         {1, 0},
         {true, false}},
        {"ZoomAuto",
         "short_option",
         offsetof(ModelData, pZoomAuto),
         {"ZoomManual", "ZoomAuto", "zoomauto_x"},
         {0, 1, 0},
         {true, true, true}},
        {"ColAdj_ColConf",
         "text",
         offsetof(ModelData, pColAdj_ColConf),
         {"ColAdj_ColConf_Device", "colAdj_colConf_manual"},
         {102, 0},
         {true, true}},
        // These ignore case.
        {"NME_Density",
         "text",
         offsetof(ModelData, pNME_Density),
         {"nme_density_dark", "NME_Density_Light", "Other"},
         {3, 1, 2},
         {true, true, true}},
        {"BindingEdge_MFP",
         "text",
         offsetof(ModelData, pBindingEdge_MFP),
         {"topbinding", "LeftBinding", "Middle"},
         {17, 15, 0},
         {true, true, true}},
        {"FCover",
         "text",
         offsetof(ModelData, pFCover),
         {"Print_FCover_PJL", "printglossy_fcover_pjl"},
         {5, 6},
         {true, true}},
        {"RGBRender_Text",
         "short_option",
         offsetof(ModelData, pRGBRender_Text),
         {"CCD_RGBRender_Text_Strt", "Unknown"},
         {4, 0},
         {true, true}},
        {"ColAdj_ScrTextGraph",
         "short_option",
         offsetof(ModelData, pColAdj_ScrTextGraph),
         {"ColAdj_ScrTextGraph_Stochastic", "ColAdj_ScrTextGraph_Dot1"},
         {4, 0},
         {true, true}},
        {"Smoothing_op",
         "text",
         offsetof(ModelData, pSmoothing_op),
         {"Smooth12", "Smooth", "S3x"},
         {2, 0, 3},
         {true, true, true}},
        {"ThinningArea", "text", offsetof(ModelData, pThinningArea), {"A", "B", "C"}, {0, 1, 2}, {true, true, true}},
    };
    for (const Case& c : cases) {
        std::string source = std::string("key ") + c.key + " " + c.kind + "\n  default " + c.names[0] + "\n";
        // Items of the kind "text" are written without a value, the other kinds with value=9.
        const std::string value = std::strcmp(c.kind, "text") == 0 ? "" : " value=9";
        for (const std::string& n : c.names) source += "  item name=" + n + " text=\"T " + n + "\"" + value + "\n";
        Model m = Load(source + "end\n");
        // Indexing steps by the size of OptionItem, so a row may be added only for a list whose
        // records have that layout. Lists with longer records, such as MediaColor with 240 bytes,
        // would be read at the wrong places.
        const auto* list = reinterpret_cast<const OptionItem*>(ListAt(*m, c.field));
        ASSERT_NE(list, nullptr) << c.key;
        // Must stop the test on a mismatch, since the loop below indexes the list by the number of
        // names.
        ASSERT_EQ(Count(list), c.names.size()) << c.key;
        for (size_t i = 0; i < c.names.size(); ++i) {
            // The unary plus makes a temporary copy of the value. EXPECT_EQ takes its arguments by
            // reference, and a reference may not bind to a packed field.
            EXPECT_EQ(+list[i].nValue, c.values[i]) << c.key << " " << c.names[i];
            EXPECT_EQ(list[i].szText[0] != 0, c.texts[i]) << c.key << " " << c.names[i];
        }
    }
}

// An input tray whose switch is 0 keeps an empty name (its parameter text is still copied), so
// users stop there, and the tray media list has only the trays before it.
TEST_F(OptionLists, InTrayGapHidesLaterTrays) {
    // Tray 2 is switched off by word24=0 and sits between two trays that are on. The media list
    // names tray 3 before tray 1, so its result cannot come from the order of the items alone.
    Model m = Load(std::string(R"(
key InTray option
  default InTray1
  item name=InTray1 text="Tray 1" value=257 word24=1 param="T1"
  item name=InTray2 text="Tray 2" value=258 word24=0 param="T2"
  item name=InTray3 text="Tray 3" value=259 word24=1 param="T3"
end
key MediaTypeList_Tray text
  item name=MT_InTray3 text="Tray 3 type"
  item name=mt_intray1 text="Tray 1 type"
  item name=InTray1 text="Too short"
end
)"));
    const InTrayItem* trays = m->pInTray;
    ASSERT_NE(trays, nullptr);
    // Count stops at the first empty name, which is the record of tray 2, and so gives 1 although
    // three trays were in the source.
    EXPECT_EQ(Count(trays), 1u);
    EXPECT_EQ(+trays[1].dwSize, 256u);
    EXPECT_EQ(+trays[1].nValue, 0);
    EXPECT_EQ(+trays[1].wMarker, 0);
    EXPECT_STREQ(trays[1].szParam, "T2");
    // The record behind the gap is still filled in. It is hidden only from code that walks the
    // list by name.
    EXPECT_STREQ(trays[2].szName, "InTray3");
    EXPECT_EQ(+trays[3].dwSize, 256u);  // end record

    const TrayMediaRecord* media = m->pMediaTypeList_Tray;
    ASSERT_NE(media, nullptr);
    // One of the three items is left: MT_InTray3 names a tray behind the gap, and InTray1 lacks
    // the prefix of the others. The match of mt_intray1 with InTray1 ignores case, and the record
    // keeps the spelling of the source.
    ASSERT_EQ(Count(media), 1u);
    EXPECT_STREQ(media[0].szName, "mt_intray1");
    EXPECT_EQ(TEXT(media[0], szText), "Tray 1 type");
    // The media item has no value in the source; 257 is the value of the tray it was matched with.
    EXPECT_EQ(+media[0].nValue, 257);
    EXPECT_EQ(+media[0].dwSize, 112u);
    EXPECT_EQ(+media[0].wMarker, OPTION_ITEM_MARKER);
    EXPECT_EQ(+media[1].dwSize, 112u);
}

// "ALL_InTray" renumbers the paper sources before the tray lists read them; the next model built
// starts from the compiled table again.
TEST_F(OptionLists, AllInTrayRenumbersTheTrayLists) {
    // Renumbers tray 1 to 300 and names it in lower case, so the match must ignore case.
    // NoSuchTray matches nothing and must leave the other sources as they were.
    Model m = Load(std::string(R"(
key ALL_InTray option
  default InTray1
  item name=intray1 value=300 param="TRAYONE"
  item name=PITray1 value=1001 param="INS1"
  item name=NoSuchTray value=5 param="X"
end
key FCoverTray text
  item name=FCover_Tray1 text="Tray 1"
  item name=fcover_tray2 text="Tray 2"
  item name=PIFTray1 text="Not in this list"
end
key PBCoverTray text
  item name=Cover_Tray_1 text="Tray 1"
  item name=Cover_Tray_PI1 text="Inserter 1"
  item name=Cover_Tray_9x text="None"
end
)"));
    const OptionItem* covers = m->pFCoverTray;
    ASSERT_EQ(Count(covers), 3u);
    // Tray 1 shows the new source 300, and tray 2, which ALL_InTray does not mention, keeps 258.
    // PIFTray1 belongs to another list, so its item stays but gets the value 0.
    EXPECT_EQ(+covers[0].nValue, 300);
    EXPECT_EQ(+covers[1].nValue, 258);
    EXPECT_EQ(+covers[2].nValue, 0);
    EXPECT_EQ(+covers[0].nValueHigh, 0);
    LONG source = 0;
    // The lookup takes no model, so the renumbering is visible outside the model whose load caused
    // it. Later lookups depend on which model was loaded last.
    EXPECT_TRUE(LookupTraySource("FCoverTray", "FCover_Tray1", &source));
    EXPECT_EQ(source, 300);

    // This list keeps numbers of its own, 1 and 21 here, and not the sources 300 and 1001. It
    // takes the parameter text from ALL_InTray, and an unknown tray gets 0 and an empty text.
    const OptionWideParamItem* pb = m->pPBCoverTray;
    ASSERT_EQ(Count(pb), 3u);
    EXPECT_EQ(+pb[0].nValue, 1);
    EXPECT_STREQ(pb[0].szParam, "TRAYONE");
    EXPECT_EQ(+pb[1].nValue, 21);
    EXPECT_STREQ(pb[1].szParam, "INS1");
    EXPECT_EQ(+pb[2].nValue, 0);
    EXPECT_STREQ(pb[2].szParam, "");

    // This source has no ALL_InTray key. Tray 1 must be 257 again, which shows that the 300 of the
    // load above was not carried over.
    Model again = Load(std::string("key FCoverTray text\n  item name=FCover_Tray1 text=\"Tray 1\"\nend\n"));
    EXPECT_EQ(+again->pFCoverTray[0].nValue, 257);
}

TEST_F(OptionLists, LookupTraySource) {
    // Loaded for its effect on the shared table of sources, so that the lookups below do not
    // depend on what was loaded before. The same model later serves as the target of
    // LoadTrayOptionList.
    Model reset = Load(std::string("key ALL_InTray option\nend\n"));  // the compiled table
    struct Case {
        const char* key;
        const char* option;
        BOOL found;
        LONG source;
    };
    // Key and option are both matched without case, as fcovertray with fcover_lct shows. An option
    // must also belong to the list asked for: FCover_Tray1 is known under FCoverTray but not under
    // MediaType.
    const Case cases[] = {
        {"FCoverTray", "FCover_Manual", TRUE, 4},
        {"fcovertray", "fcover_lct", TRUE, 1000},
        {"PerPageListPaperSrc", "PPSTraySameAsBody", TRUE, 32767},
        {"PIBackCover", "PIBTray5", TRUE, 1005},
        {"OHPIntTray", "OHPInt_Tray8", TRUE, 264},
        {"SeparatePageTray", "SPage_Tray9", FALSE, 0},  // not offered in that list
        {"OHPIntTray", "", FALSE, 0},
        {"PBCoverTray", "Cover_Tray_1", FALSE, 0},  // not one of the seven
        {"MediaType", "FCover_Tray1", FALSE, 0},
    };
    for (const Case& c : cases) {
        // A starting value that no row expects shows that a failed lookup leaves the caller's
        // variable untouched.
        LONG result = 12345;
        EXPECT_EQ(LookupTraySource(c.key, c.option, &result), c.found) << c.key << " " << c.option;
        EXPECT_EQ(result, c.found ? c.source : 12345) << c.key << " " << c.option;
    }

    // The loader by selector fills only the list the selector names.
    mt::File f = Open(mt::Compile("key BCoverTray text\n  item name=BCover_Tray3 text=\"Tray 3\"\nend\n"));
    // Two selectors joined together do not name one list, so nothing is loaded even though the key
    // is in the file and one of the two bits fits it.
    LoadTrayOptionList(f.get(), reset.get(), "BCoverTray", TRAY_LIST_PI_FRONT_COVER | TRAY_LIST_BCOVER);
    EXPECT_EQ(+reset->pBCoverTray, nullptr);
    LoadTrayOptionList(f.get(), reset.get(), "BCoverTray", TRAY_LIST_BCOVER);
    ASSERT_NE(+reset->pBCoverTray, nullptr);
    // Tray 3 gets 259 from the compiled table, since the source of this list gives no value.
    EXPECT_EQ(+reset->pBCoverTray[0].nValue, 259);
}

// Per-page output sizes: the fixed choices and the output papers found with a code, packed.
TEST_F(OptionLists, PerPageOutputSizesArePacked) {
    // Five items, of which three should be left: the two fixed choices and outa3. OutZero is an
    // output paper with code 0 and OutMissing is not an output paper at all, so both are dropped.
    const std::string lists = R"(
key PerPageListOutPaperSize text
  item name=PPSOutPaperSizeNoSet text="Same"
  item name=OutZero
  item name=outa3
  item name=OutMissing
  item name=PPSOutPaperSizeUserPaper text="Custom"
end
)";
    // The output papers come after the list that refers to them, so the result must not depend on
    // the order of the keys in the file.
    Model m = Load(lists + R"(
key OutPaperSize out_paper
  default OutA4
  item name=OutA4 text="A4 paper" code=9
  item name=OutZero text="Nothing" code=0
  item name=OutA3 text="A3 paper" code=8
end
)");
    const OptionParamItem* pps = m->pPerPageListOutPaperSize;
    // The records that are kept move up without a gap. A hole left by OutZero would end the list
    // for Count after the first record.
    ASSERT_EQ(Count(pps), 3u);
    EXPECT_STREQ(pps[0].szName, "PPSOutPaperSizeNoSet");
    EXPECT_EQ(+pps[0].nValue, 0);
    EXPECT_EQ(TEXT(pps[0], szText), "Same");
    // The name keeps the spelling of the per-page list, while value 8 and the text "A3 paper" come
    // from the output paper OutA3.
    EXPECT_STREQ(pps[1].szName, "outa3");
    EXPECT_EQ(+pps[1].nValue, 8);
    EXPECT_EQ(TEXT(pps[1], szText), "A3 paper");
    EXPECT_EQ(+pps[1].wMarker, OPTION_ITEM_MARKER);
    EXPECT_EQ(+pps[2].nValue, 256);
    EXPECT_EQ(TEXT(pps[2], szText), "Custom");

    // With no output papers to look up, outa3 is dropped as well and the two fixed choices remain.
    Model without = Load(lists);
    EXPECT_EQ(Count(without->pPerPageListOutPaperSize), 2u);
}

// PBCoverSizeA4 is dropped and the user paper moves up to index 1. The user paper is recognised
// without regard to case and gets 510, a number that the source does not contain.
TEST_F(OptionLists, CoverSizesKeepTheTwoFixedChoices) {
    Model m = Load(std::string(R"(
key PBCoverSize text
  item name=PBCoverSizeNoSet text="Same as body"
  item name=PBCoverSizeA4 text="A4"
  item name=pbcoversizeuserpaper text="Custom cover"
end
)"));
    const CoverSizeRecord* covers = m->pPBCoverSize;
    ASSERT_EQ(Count(covers), 2u);
    EXPECT_EQ(+covers[0].nValue, 0);
    EXPECT_EQ(+covers[1].nValue, 510);
    EXPECT_EQ(+covers[1].nCode, 510);
    EXPECT_EQ(TEXT(covers[1], szText), "Custom cover");
    EXPECT_EQ(TEXT(covers[1], szTextCopy), "Custom cover");
    EXPECT_EQ(+covers[1].dwSize, 344u);
}

// Three papers for three situations: A4 with a complete set of attributes, A3 with its area switch
// missing and a broken link, and the user paper, which also feeds fields of the model data itself.
TEST_F(OptionLists, PaperRecords) {
    Model m = Load(std::string(R"(
key PaperSize paper
  default A4
  item name=A4 text="A4" text2="A4 sheet" code=9 width=2100 length=2970 margins=[40 41 42 43] area_switch=1 param="A4,SHORT" feed_dir=1 word444=2 word448=3 alt1_name=A5 alt1_words=[1480 2100 2] alt1_text="A5,2UP" countries=[44 33] feeds=1 feed_blocks=[1 2 3]
  item name=A3 text="A3" code=8 width=2970 length=4200 margins=[9 9 9 9] param="NOCOMMA" alt1_name=A4 alt1_words=[2100 0 2] alt1_text="X"
  item name=userpaper text="Custom" code=256 width=900 length=1300 max_width=3200 max_length=4800 margins=[20 21 22 23] area_switch=1 words=[5 6 7 8] words_switch=1 block="0102"
end
)"));
    const PaperSizeRecord* p = m->pPaperSize;
    ASSERT_EQ(Count(p), 3u);
    EXPECT_EQ(+p[0].dwSize, 1684u);
    EXPECT_EQ(+p[0].nValue, 9);
    EXPECT_EQ(+p[0].wMarker, OPTION_ITEM_MARKER);
    EXPECT_EQ(TEXT(p[0], szText), "A4");
    EXPECT_EQ(TEXT(p[0], szTextCopy), "A4");
    EXPECT_EQ(TEXT(p[0], szText2Copy), "A4 sheet");
    // The parameter text "A4,SHORT" is split at the comma, and the comma itself is in neither
    // half.
    EXPECT_STREQ(p[0].szParam, "A4");
    EXPECT_STREQ(p[0].szParamTail, "SHORT");
    EXPECT_EQ(+p[0].nWidth, 2100);
    EXPECT_EQ(+p[0].nLength, 2970);
    EXPECT_EQ(+p[0].dwFeedCount, 1u);
    // Byte 8 of the feed blocks is the third word, the 3 of feed_blocks=[1 2 3].
    EXPECT_EQ(Word(p[0].FeedBlocks, 8), 3u);
    EXPECT_EQ((std::vector<LONG>{p[0].Margins[0], p[0].Margins[1], p[0].Margins[2], p[0].Margins[3]}),
              (std::vector<LONG>{40, 41, 42, 43}));
    // The area switch is 1 from the source and the block switch, which the source does not set, is
    // 0. The last three numbers come from feed_dir, word444 and word448.
    EXPECT_EQ((std::vector<LONG>{static_cast<LONG>(p[0].dwAreaSwitch), static_cast<LONG>(p[0].dwBlockSwitch),
                                 p[0].nFeedDirection, p[0].FeedWords[0], p[0].FeedWords[1]}),
              (std::vector<LONG>{1, 0, 1, 2, 3}));
    // The link counts as complete because it has a name, a text and three words other than zero.
    // The link text is kept whole and also split at its comma into "A5" and "2UP".
    EXPECT_EQ(+p[0].dwLink, 1u);
    EXPECT_STREQ(p[0].szLinkName, "A5");
    EXPECT_EQ(+p[0].LinkWords[0], 1480);
    EXPECT_STREQ(p[0].szLinkText, "A5,2UP");
    EXPECT_STREQ(p[0].szLinkTextHead, "A5");
    EXPECT_STREQ(p[0].szLinkTextTail, "2UP");
    // The source names two countries, so the third place must still be 0.
    EXPECT_EQ((std::vector<DWORD>{p[0].Countries[0], p[0].Countries[1], p[0].Countries[2]}),
              (std::vector<DWORD>{44, 33, 0}));
    EXPECT_EQ(+p[0].dwAlt, 0u);

    // Without its switch the imageable area stays 0; without a comma both halves hold the whole
    // text; a link with a zero word is not complete.
    EXPECT_EQ(+p[1].Margins[0], 0);
    EXPECT_STREQ(p[1].szParam, "NOCOMMA");
    EXPECT_STREQ(p[1].szParamTail, "NOCOMMA");
    EXPECT_EQ(+p[1].dwLink, 0u);
    EXPECT_STREQ(p[1].szLinkName, "A4");
    EXPECT_EQ(+p[3].dwSize, 1684u);

    // The user paper's limits and blocks go to the model data too.
    EXPECT_EQ((std::vector<LONG>{m->UserPaper_MinWidth, m->UserPaper_MaxWidth, m->UserPaper_MinLength,
                                 m->UserPaper_MaxLength}),
              (std::vector<LONG>{900, 3200, 1300, 4800}));
    EXPECT_EQ(+m->UserPaper_Area[3], 23);
    EXPECT_EQ(+m->UserPaper_Words[2], 7);
    EXPECT_EQ(+m->UserPaper_Block[0], 0);  // its switch is off
    // The words are stored in the paper's record as well as in the model data, where the check
    // above found 7 at index 2.
    EXPECT_EQ(+p[2].Words[0], 5);
}

TEST_F(OptionLists, RecordsOfTheirOwnKinds) {
    // The text has 104 characters, and the change from a to b after 64 shows where the Collate
    // record divides it between its two parameter fields.
    const std::string param = std::string(64, 'a') + std::string(40, 'b');
    Model m = Load(std::string(R"(
key Resolution resolution
  default R1
  item name=R1 text="600 dpi" reso_h=600 reso_v=600 reso_hv=848 bits=1
  item name=R2 text="1200 dpi" reso_h=1200 reso_v=1200 reso_hv=1697 bits=8
end
key OutPaperSize out_paper
  default O1
  item name=O1 text="One" text2="One, twice" code=356 word312=7 word316=8 word320=9
end
key TabPaperPaperSize tab_paper
  default TabA4
  item name=TabA4 text="A4 tab" value=9 word16=2230 word20=2970 word24=130
end
key Collate option
  default C1
  item name=C1 text="ignored" value=1 word24=4 param=")") +
                   param + R"("
end
key MediaWeight short_option
  default W1
  item name=W1 text="64-105 g/m2" value=2 param="W-ONE"
end
key SelectColor short_option
  default Colour
  item name=Colour text="Colour"
  item name=2color text="Two colours"
end
key MachineInfo machine_group
  item name=Engine entries=[ {name=Model value="TL8810"} {name=Speed value="80 ppm"} ]
  item name=Empty
end
)");
    const ResolutionRecord* r = m->pResolution;
    ASSERT_EQ(Count(r), 2u);
    // A resolution's value is its position in the list. A depth of 1 bit is kept as it is, while
    // the 8 given for the second item is stored as 24.
    EXPECT_EQ((std::vector<LONG>{r[0].nValue, r[0].nResoH, r[0].nResoV, r[0].nResoHV, r[0].nBitsPixel}),
              (std::vector<LONG>{0, 600, 600, 848, 1}));
    EXPECT_EQ((std::vector<LONG>{r[1].nValue, r[1].nBitsPixel}), (std::vector<LONG>{1, 24}));
    EXPECT_EQ(+r[2].dwSize, 120u);

    const OutputPaperRecord* o = m->pOutPaperSize;
    EXPECT_EQ(+o[0].nValue, 356);
    EXPECT_EQ(TEXT(o[0], szText2Copy), "One, twice");
    EXPECT_EQ((std::vector<LONG>{o[0].Words[0], o[0].Words[1], o[0].Words[2]}), (std::vector<LONG>{7, 8, 9}));

    const TabPaperSizeRecord* t = m->pTabPaperPaperSize;
    // word16, word20 and word24 of the source become the width, the length and the tab offset.
    EXPECT_EQ((std::vector<LONG>{t[0].nValue, t[0].nWidth, t[0].nLength, t[0].nTabOffset}),
              (std::vector<LONG>{9, 2230, 2970, 130}));

    const CollationRecord* c = m->pCollate;
    EXPECT_EQ(+c[0].dwWord, 4u);
    // Built with an explicit length because the 64 characters contain no terminator; a string
    // compare would read on past them.
    EXPECT_EQ(std::string(c[0].szParam1, 64), std::string(64, 'a'));
    EXPECT_STREQ(c[0].szParam2, std::string(40, 'b').c_str());
    EXPECT_EQ(+c[1].dwSize, 180u);

    const MediaWeightRecord* w = m->pMediaWeight;
    // The unit names are the item's name with a unit suffix added. Their positions are fixed, so
    // index 4 has to be the kikux1000 unit and index 10 the Tagx500 one.
    EXPECT_STREQ(w[0].szUnitNames[0], "W1_g_m2");
    EXPECT_STREQ(w[0].szUnitNames[4], "W1_kg_kikux1000");
    EXPECT_STREQ(w[0].szUnitNames[10], "W1_Lb_Tagx500");
    EXPECT_STREQ(w[0].szParam, "W-ONE");

    // The flag in the model data is set because the colour list holds an item named 2color.
    EXPECT_EQ(+m->SelectColor2Color, 1);

    // The count includes the end group: Engine, Empty and the end give 3. Entries are counted the
    // same way, so Engine has 3 for its two entries and Empty has 1.
    ASSERT_EQ(+m->MachineInfoCount, 3);
    const MachineInfoGroup* g = m->pMachineInfo;
    EXPECT_STREQ(g[0].szName, "Engine");
    ASSERT_EQ(+g[0].dwCount, 3u);
    MachineInfoEntry* entries = g[0].pEntries;
    EXPECT_STREQ(entries[1].szName, "Speed");
    EXPECT_STREQ(entries[1].szValue, "80 ppm");
    EXPECT_EQ(entries[2].szName[0], 0);
    EXPECT_EQ(+g[1].dwCount, 1u);
    EXPECT_EQ(g[2].szName[0], 0);
}

// A damaged list is not loaded at all, as if its key were missing; the lists around it still are.
TEST_F(OptionLists, DamagedListIsLeftOut) {
    // Sound lists that go into every case. They contain no DoubleSides or MediaColor key, so a
    // case can add its own, and MediaTypeList_Tray has two items so that its chain has a link to
    // break.
    const std::string base = R"(
key SelectColor short_option
  default Colour
  item name=Colour text="Colour"
end
key InTray option
  default InTray1
  item name=InTray1 text="Tray 1" value=257 word24=1
end
key MediaTypeList_Tray text
  item name=MT_InTray1 text="Tray 1 type"
  item name=MT_InTray2 text="Tray 2 type"
end
key MachineInfo machine_group
  item name=Engine entries=[ {name=Model value="TL8810"} ]
end
settings FeatureSetting
  Staple = Enable
end
)";
    using Mutate = std::function<void(Bytes&)>;
    struct Case {
        const char* what;
        std::string source;
        Mutate mutate;
        size_t field;  // the list that must be left out, or kept
        bool kept;
    };
    // Makes a mutation that overwrites one word of a key's directory entry. The words start at
    // byte 52: word 0 is the item count and word 2, at byte 60, is the offset of the index table.
    const auto header = [](const char* key, size_t word, uint32_t value) {
        // Captures by value, since the returned function runs in the loop below, after this call's
        // parameters are gone.
        return [=](Bytes& b) { mt::Put32(b, mt::EntryOf(b, key) + 52 + 4 * word, value); };
    };
    const auto doubleSides = [](const std::string& name, const std::string& text) {
        return "key DoubleSides short_option\n  default " + name + "\n  item name=" + name + " text=\"" + text +
               "\"\nend\n";
    };
    const size_t ds = offsetof(ModelData, pDoubleSides);
    // The length rows sit on both sides of a limit, because a field also has to hold its
    // terminator: 31 characters fit a name of 32, and 47 fit a text of 48. MediaColor has a text
    // of only 32, so 32 characters are too many there. The other rows compile sound data and then
    // break a count or an offset.
    const Case cases[] = {
        {"name of 31 characters", doubleSides(std::string(31, 'n'), "t"), nullptr, ds, true},
        {"name of 32 characters", doubleSides(std::string(32, 'n'), "t"), nullptr, ds, false},
        {"text of 47 characters", doubleSides("n", std::string(47, 't')), nullptr, ds, true},
        {"text of 48 characters", doubleSides("n", std::string(48, 't')), nullptr, ds, false},
        {"text of 32 characters in a 240-byte record",
         "key MediaColor short_option\n  default C\n  item name=C text=\"" + std::string(32, 't') + "\"\nend\n",
         nullptr, offsetof(ModelData, pMediaColor), false},
        {"count past the end", doubleSides("n", "t"), header("DoubleSides", 0, 5000), ds, false},
        {"index table past the end", doubleSides("n", "t"), header("DoubleSides", 2, 0xFFFFFFF0), ds, false},
        {"chain ends before its count", "",
         [](Bytes& b) { mt::Put32(b, mt::Get32(b, mt::EntryOf(b, "MediaTypeList_Tray") + 32) + 12, 0); },
         offsetof(ModelData, pMediaTypeList_Tray), false},
        {"chain leaves the file", "",
         [](Bytes& b) { mt::Put32(b, mt::Get32(b, mt::EntryOf(b, "MediaTypeList_Tray") + 32) + 12, 0xFFFFFF00); },
         offsetof(ModelData, pMediaTypeList_Tray), false},
        {"machine entries past the end", "",
         [](Bytes& b) {
             // The first word of the index table is the offset of the first group. Its entry count
             // stands behind the 32 bytes of the group's name.
             const uint32_t index = mt::Get32(b, mt::EntryOf(b, "MachineInfo") + 60);
             mt::Put32(b, mt::Get32(b, index) + 32, 100000);
         },
         offsetof(ModelData, pMachineInfo), false},
    };
    for (const Case& c : cases) {
        Bytes bytes = mt::Compile(base + c.source);
        // The length rows have no mutation, since their source alone makes the list too long.
        // Calling an empty std::function would throw.
        if (c.mutate) c.mutate(bytes);
        Model m = Load(bytes);
        EXPECT_EQ(ListAt(*m, c.field) != nullptr, c.kept) << c.what;
        // The neighbours prove that the damage stays local: two lists of the base are still there,
        // and Staple = Enable is still read as 1.
        EXPECT_NE(+m->pSelectColor, nullptr) << c.what;
        EXPECT_NE(+m->pInTray, nullptr) << c.what;
        EXPECT_EQ(+m->Staple, 1) << c.what;
    }

    // Setting pairs that would run past the end of the file are not read: the built-in values stay.
    Bytes bytes = mt::Compile(base);
    // A settings block is reached like a list, through the index table at byte 60 of its entry.
    // The record found there starts with its number of pairs, which is set to 100000.
    const uint32_t index = mt::Get32(bytes, mt::EntryOf(bytes, "FeatureSetting") + 60);
    mt::Put32(bytes, mt::Get32(bytes, index), 100000);
    // Staple is 0 here although the source says Enable, so the block was left out as a whole and
    // its one good pair was not read first.
    EXPECT_EQ(+Load(bytes)->Staple, 0);
}

struct ListField {
    const char* name;
    size_t field;
};
// Makes the label and the member name from one word, so key must be spelled exactly like the
// ModelData member without its leading p.
#define LIST(key) \
    { #key, offsetof(ModelData, p##key) }
// DefaultModel walks this table and checks nothing about lists that are missing from it, so a new
// list in ModelData needs a row here.
const ListField kEveryList[] = {
    LIST(PaperSize),
    LIST(OutPaperSize),
    LIST(MediaType),
    LIST(InTray),
    LIST(OutputTray),
    LIST(MediaType_WeightUnitDev),
    LIST(MediaType_WeightUnitDoc),
    LIST(MediaWeight),
    LIST(MediaColor),
    LIST(Resolution),
    LIST(StapleWidth),
    LIST(PerPageListStapleWidth),
    LIST(Combination),
    LIST(Folding),
    LIST(HolePunch),
    LIST(OutputOrder),
    LIST(PerPageListPrintType),
    LIST(PerPageListOutPaperSize),
    LIST(MediaPrePunched),
    LIST(Staple),
    LIST(PerPageListStaple),
    LIST(PBCoverSize),
    LIST(OutputMethod),
    LIST(JobRetention),
    LIST(OvlForm_Location),
    LIST(Prof_Location),
    LIST(FCoverTray),
    LIST(BCoverTray),
    LIST(SeparatePageTray),
    LIST(OHPIntTray),
    LIST(PIFrontCover),
    LIST(PIBackCover),
    LIST(PerPageListPaperSrc),
    LIST(TabPaperPaperSize),
    LIST(Collate),
    LIST(OHP_Interleave),
    LIST(PaperArrangement),
    LIST(MediaTypeList_Tray),
    LIST(NME_Density),
    LIST(Smoothing_op),
    LIST(Thinning_op),
    LIST(BindingEdge_MFP),
    LIST(DoubleSides),
    LIST(SelectColor),
    LIST(ThinningArea),
    LIST(PBCoverTray),
    LIST(FeedDirection),
    LIST(PerPageListFeedDirection),
    LIST(OutlineArea),
    LIST(PrintPosition),
    LIST(PerPageListGlossyMode),
    LIST(FCover),
    LIST(BCover),
    LIST(HDDSave),
    LIST(RGBConversion),
    LIST(RGBRender_Image),
    LIST(RGBRender_Graph),
    LIST(RGBRender_Text),
    LIST(ColAdj_ScrImage),
    LIST(ColAdj_ScrTextGraph),
    LIST(ZoomAuto),
    LIST(ColAdj_ColConf),
    LIST(MachineInfo),
};
#undef LIST

// The built-in finishing positions fill the replacement columns of the staple and punch rows of the
// same name (with case), for the binding positions 15, 16 and 17, that the setting normalisers read:
// a flag at 240 + 16 n and the replacement value 8 bytes behind it. A four-edge model keeps the file's.
TEST_F(OptionLists, BuiltInFinishingPositions) {
    // Besides names that should match, each list has an OFF item, and twostaplestop differs from a
    // table name only in case.
    const std::string lists = R"(
key Staple short_option
  default StapleOFF
  item name=StapleOFF value=0
  item name=OneStapleLeftTop value=3
  item name=TwoStaplesLeft value=5
  item name=twostaplestop value=7
end
key HolePunch short_option
  default HolePunchOFF
  item name=HolePunchOFF value=0
  item name=StreamHolesRight value=14
end
)";
    struct Column {
        DWORD flag, value;
    };
    // Reads the three columns at bytes 240, 256 and 272, for the binding positions 15, 16 and 17
    // in that order. Only the lowest byte of the replacement value is taken, which is enough for
    // the small numbers compared here.
    auto columns = [](const FinishingItem& row) {
        std::vector<Column> out;
        for (size_t n = 0; n < 3; ++n) {
            const BYTE* at = reinterpret_cast<const BYTE*>(&row) + 240 + 16 * n;
            out.push_back({Word(at, 0), at[8]});
        }
        return out;
    };
    auto same = [](const std::vector<Column>& a, const std::vector<Column>& b) {
        for (size_t n = 0; n < 3; ++n)
            if (a[n].flag != b[n].flag || a[n].value != b[n].value) return false;
        return true;
    };
    const std::vector<Column> none = {{0, 0}, {0, 0}, {0, 0}};

    Model m = Load(lists);
    // Loading alone does not fill the columns; this is a separate step on a model that is already
    // loaded.
    ApplyBuiltInFinishingPositions(m.get());
    EXPECT_TRUE(same(columns(m->pStaple[0]), none)) << "a name no table row carries";
    // Staple value 3 is left alone at position 15, has the replacement 4 at position 16, and is
    // left alone again at position 17.
    EXPECT_TRUE(same(columns(m->pStaple[1]), {{0, 0}, {1, 4}, {0, 0}})) << "one staple, left top";
    EXPECT_TRUE(same(columns(m->pStaple[2]), {{0, 0}, {1, 6}, {1, 7}})) << "two staples, left";
    EXPECT_TRUE(same(columns(m->pStaple[3]), none)) << "names compare with case";
    EXPECT_TRUE(same(columns(m->pHolePunch[1]), {{1, 13}, {0, 0}, {1, 15}})) << "stream holes, right";
    // Byte 260 lies in the second column, between its flag at 256 and its replacement value at
    // 264.
    EXPECT_EQ(Word(reinterpret_cast<const BYTE*>(&m->pStaple[2]), 260), 112u) << "the other words come along";

    // The same lists with a four-edge binding. The file gives no replacement columns, so they must
    // still be zero after the call.
    Model fourEdge = Load(lists + "settings FeatureSetting\n  BindingEdge = 4Bind\nend\n");
    ApplyBuiltInFinishingPositions(fourEdge.get());
    EXPECT_TRUE(same(columns(fourEdge->pStaple[2]), none));
    // A null model must be accepted and do nothing; the test passes by getting past this call.
    ApplyBuiltInFinishingPositions(nullptr);
}

// The default model of data/: every list is there with items, and the model is a colour
// production printer with a finisher.
TEST_F(OptionLists, DefaultModel) {
    Model m = Load(ReadFile(zt::BinDir() + "/ZELTOR_D.ZPD"));
    for (const ListField& list : kEveryList) {
        const BYTE* records = ListAt(*m, list.field);
        ASSERT_NE(records, nullptr) << list.name;
        // Most records begin with their four-byte size, and the name follows at byte 4. A machine
        // information group has no size in front, so its name is at byte 0.
        const size_t nameAt = list.field == offsetof(ModelData, pMachineInfo) ? 0 : 4;
        EXPECT_NE(records[nameAt], 0) << list.name << " has no items";
    }
    EXPECT_EQ(+m->ColorDevice, 1);
    EXPECT_EQ((std::vector<LONG>{m->Staple, m->HolePunch, m->Folding, m->PerfectBinding, m->BookletPrint,
                                 m->Overlay_Shared, m->SelectColor2Color}),
              (std::vector<LONG>(7, 1)));
    EXPECT_EQ(+m->Country, 1033);
    // The loop below stops at A4 or at the end record. If A4 is missing, the comparison fails on
    // the end record's values and does not run past the list.
    const PaperSizeRecord* a4 = m->pPaperSize;
    while (a4->szName[0] != 0 && std::strcmp(a4->szName, "A4") != 0) ++a4;
    EXPECT_EQ((std::vector<LONG>{a4->nValue, a4->nWidth, a4->nLength, a4->Margins[0]}),
              (std::vector<LONG>{9, 2100, 2970, 42}));
    EXPECT_EQ(+m->pFCoverTray[1].nValue, 257);
    const OptionWideParamItem* binder = m->pPBCoverTray;
    EXPECT_STREQ(binder[0].szName, "Cover_Tray_PB");
    EXPECT_EQ(+binder[0].nValue, 31);
    EXPECT_STREQ(binder[0].szParam, "BINDERCOVER");
}

// A truncated or corrupted model-data file never makes a load read or write outside what holds it
// (the sanitizer build checks that); every load gives a record that its release frees whole.
TEST_F(OptionLists, TruncatedAndCorruptModelFiles) {
    // Starts from the complete default model so that the damage can reach many kinds of record,
    // not just the few of a small fixture.
    const Bytes full = ReadFile(zt::BinDir() + "/ZELTOR_D.ZPD");
    // The fixed cuts go up to 1000 bytes, and a cut beyond the end of the data would make an
    // invalid iterator range.
    ASSERT_GT(full.size(), 1000u);
    // Lengths 0 and 7 are shorter than the 8 bytes ahead of the first key entry, and 8 ends
    // exactly there. The larger cuts fall inside the directory or the data, and the last one loses
    // a single byte.
    for (size_t cut : {size_t(0), size_t(7), size_t(8), size_t(64), size_t(1000), full.size() / 3, full.size() / 2,
                       full.size() - 1}) {
        // Load also expects the reader to open the file, so even an empty one must open and give a
        // model with no lists. The model is released at the end of each pass, which puts the
        // release under test as well.
        Model m = Load(Bytes(full.begin(), full.begin() + cut));
        ASSERT_NE(m, nullptr) << cut;
    }
    for (uint8_t pattern : {uint8_t(0xFF), uint8_t(0x00), uint8_t(0x5A)}) {
        for (size_t stride : {size_t(13), size_t(97)}) {
            Bytes bad = full;
            // The first 8 bytes stay intact so that the reader gets as far as the key entries.
            // With a stride of 13 the bytes 8, 21, 34 and so on are overwritten, which spreads the
            // damage over names, counts and offsets.
            for (size_t at = 8; at < bad.size(); at += stride) bad[at] = pattern;
            ASSERT_NE(Load(bad), nullptr) << int(pattern) << "/" << stride;
        }
    }
}

}  // namespace
