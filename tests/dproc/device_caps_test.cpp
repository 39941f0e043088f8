// The device capabilities: every query of the answer table, the packed extents, the hook of the
// device-dependent library, the print rates per machine, and the offered paper list with custom
// papers, the device's papers and spooler forms.
#include "dproc_exports.h"
#include "dproc_fixture.h"
#include "base/device_custom_paper_table.h"
#include "base/printer_facts.h"
#include "settings/device_caps.h"
#include "settings/offered_papers.h"

namespace {

// The values run on from 1 without gaps and are passed as raw query codes, so an entry inserted or
// moved shifts the codes behind it. DC_MEDIATYPES comes out as 35, which makes 0 and 36 the
// nearest codes outside the list.
enum : WORD {
    DC_FIELDS = 1,
    DC_PAPERS,
    DC_PAPERSIZE,
    DC_MINEXTENT,
    DC_MAXEXTENT,
    DC_BINS,
    DC_DUPLEX,
    DC_SIZE,
    DC_EXTRA,
    DC_VERSION,
    DC_DRIVER,
    DC_BINNAMES,
    DC_ENUMRESOLUTIONS,
    DC_FILEDEPENDENCIES,
    DC_TRUETYPE,
    DC_PAPERNAMES,
    DC_ORIENTATION,
    DC_COPIES,
    DC_BINADJUST,
    DC_EMF_COMPLIANT,
    DC_DATATYPE_PRODUCED,
    DC_COLLATE,
    DC_MANUFACTURER,
    DC_MODEL,
    DC_PERSONALITY,
    DC_PRINTRATE,
    DC_PRINTRATEUNIT,
    DC_PRINTERMEM,
    DC_MEDIAREADY,
    DC_STAPLE,
    DC_PRINTRATEPPM,
    DC_COLORDEVICE,
    DC_NUP,
    DC_MEDIATYPENAMES,
    DC_MEDIATYPES,
};

class DeviceCaps : public dt::ServicesTest {
protected:
    // A null e is replaced by the fixture's own block, so this helper cannot pass a missing
    // DEVMODEEXT. Tests that need a null argument call DeviceCapabilities directly.
    LONG Ask(WORD cap, void* out = nullptr, DEVMODEEXT* e = nullptr) {
        return DeviceCapabilities(model(), &dm(), &oem(), e ? e : &ext(), FALSE, cap, out, nullptr);
    }
    // Asks twice, as a caller of the API does: without a buffer for the count, then with one of
    // that size. An answer of -1 becomes an empty vector instead of a huge allocation, and the
    // second call must repeat the first answer.
    std::vector<WORD> Papers(DEVMODEEXT* e = nullptr) {
        const LONG n = Ask(DC_PAPERS, nullptr, e);
        std::vector<WORD> codes(n > 0 ? n : 0);
        EXPECT_EQ(Ask(DC_PAPERS, codes.data(), e), n);
        return codes;
    }
    // Each name has a fixed slot of 64 characters, so name i starts at 64 * i. The extra zero at
    // the end stops the last string even if its name fills the whole slot.
    std::vector<std::u16string> Names(WORD cap) {
        const LONG n = Ask(cap);
        std::vector<WCHAR> buffer(64 * (n > 0 ? n : 0) + 1, 0);
        EXPECT_EQ(Ask(cap, buffer.data()), n);
        std::vector<std::u16string> names;
        for (LONG i = 0; i < n; ++i) names.emplace_back(buffer.data() + 64 * i);
        return names;
    }
    void SelectMachine(LONG index) { ext().DevOption.nOptionValue[0] = index; }
};

TEST_F(DeviceCaps, AnswersFromTheDevModeAndTheModel) {
    // Both fields are set first because the table's answers for DC_TRUETYPE (4) and DC_ORIENTATION
    // (90) depend on them; other values are tried after the loop.
    oem().nTTFont = 0;
    oem().bLandscape270 = 0;
    const struct {
        WORD cap;
        LONG want;
    } cases[] = {
        {DC_FIELDS, static_cast<LONG>(dm().dmFields)},
        {DC_SIZE, 220},
        {DC_EXTRA, DRIVERDEVMODE_EXTRA},
        {DC_VERSION, 0x0401},
        {DC_DRIVER, 0x0100},
        {DC_DUPLEX, 1},
        {DC_COLLATE, 1},
        {DC_COPIES, 999},
        {DC_TRUETYPE, 4},
        {DC_ORIENTATION, 90},
        {DC_STAPLE, 1},
        {DC_COLORDEVICE, 1},
        {DC_BINS, -1},
        {DC_BINNAMES, -1},
        {DC_FILEDEPENDENCIES, -1},
        {DC_BINADJUST, -1},
        {DC_EMF_COMPLIANT, -1},
        {DC_DATATYPE_PRODUCED, -1},
        {DC_MANUFACTURER, -1},
        {DC_MODEL, -1},
        {DC_PERSONALITY, -1},
        {DC_PRINTERMEM, -1},
        {DC_NUP, -1},
        {36, -1},
        {0, -1},
    };
    // The code is streamed into the message because the loop shares one line, and a failure would
    // not show which query it was.
    for (const auto& c : cases) EXPECT_EQ(Ask(c.cap), c.want) << c.cap;
    oem().nTTFont = 1;
    EXPECT_EQ(Ask(DC_TRUETYPE), 2);
    oem().nTTFont = 2;
    EXPECT_EQ(Ask(DC_TRUETYPE), 0);
    oem().bLandscape270 = 1;
    EXPECT_EQ(Ask(DC_ORIENTATION), 270);
    // A missing DEVMODE or OEMDEV gives -1 even for DC_SIZE, which answers 220 when both are
    // present.
    EXPECT_EQ(DeviceCapabilities(model(), nullptr, &oem(), &ext(), FALSE, DC_SIZE, nullptr, nullptr), -1);
    EXPECT_EQ(DeviceCapabilities(model(), &dm(), nullptr, &ext(), FALSE, DC_SIZE, nullptr, nullptr), -1);
}

// The width travels in the low word and the length in the high word, in tenths of a millimetre:
// 900 by 1390 is 90 by 139 mm. With a buffer, the same two numbers are also written as separate
// LONGs.
TEST_F(DeviceCaps, ExtentsArePackedInTheAnswerAndWrittenAsTwoWords) {
    LONG pair[2] = {};
    const LONG smallest = Ask(DC_MINEXTENT, pair);
    EXPECT_EQ(LOWORD(smallest), 900);
    EXPECT_EQ(HIWORD(smallest), 1390);
    EXPECT_EQ(pair[0], 900);
    EXPECT_EQ(pair[1], 1390);
    const LONG largest = Ask(DC_MAXEXTENT, pair);
    EXPECT_EQ(LOWORD(largest), 3302);
    EXPECT_EQ(HIWORD(largest), 13000);
    EXPECT_EQ(pair[1], 13000);
    // The packed answer does not depend on whether a buffer is passed.
    EXPECT_EQ(Ask(DC_MINEXTENT), smallest);
}

TEST_F(DeviceCaps, OfferedPapersSizesAndNames) {
    EXPECT_EQ(Papers(), (std::vector<WORD>{1, 5, 8, 9, 11, 256}));
    // Code 256, "Custom Size", has no fixed size; it takes these two numbers, which come back as
    // the last pair below.
    oem().sizInUserDefPaperMM = {1234, 2345};
    const LONG n = Ask(DC_PAPERSIZE);
    ASSERT_EQ(n, 6);
    // Sizes are written as width and length per paper, so the buffer needs two LONGs for each one
    // counted.
    std::vector<LONG> sizes(2 * n);
    ASSERT_EQ(Ask(DC_PAPERSIZE, sizes.data()), n);
    EXPECT_EQ(sizes, (std::vector<LONG>{2159, 2794, 2159, 3556, 2970, 4200, 2100, 2970, 1480, 2100, 1234, 2345}));
    const std::vector<std::u16string> names = {u"Letter", u"Legal", u"A3", u"A4", u"A5", u"Custom Size"};
    EXPECT_EQ(Names(DC_PAPERNAMES), names);
    EXPECT_EQ(Names(DC_MEDIAREADY), names);
}

TEST_F(DeviceCaps, ResolutionsAndMediaTypes) {
    // The -7 marks slots that were not written. Three resolutions fill six LONGs, so the seventh
    // must still be -7; this catches a write past the reported count.
    std::vector<LONG> pairs(16, -7);
    EXPECT_EQ(Ask(DC_ENUMRESOLUTIONS), 3);
    EXPECT_EQ(Ask(DC_ENUMRESOLUTIONS, pairs.data()), 3);
    EXPECT_EQ(std::vector<LONG>(pairs.begin(), pairs.begin() + 7),
              (std::vector<LONG>{600, 600, 1200, 1200, 1200, 600, -7}));
    EXPECT_EQ(Names(DC_MEDIATYPENAMES), (std::vector<std::u16string>{u"Plain", u"Heavyweight", u"Transparency"}));
    std::vector<DWORD> values(3);
    EXPECT_EQ(Ask(DC_MEDIATYPES, values.data()), 3);
    EXPECT_EQ(values, (std::vector<DWORD>{1, 4, 0xFFFFFFFDu}));

    std::string source = dt::ModelSource();
    // Cuts the MediaType block out of the model text, from its key line through the closing "end"
    // line; the 4 is the length of "end\n".
    const size_t from = source.find("key MediaType option"), to = source.find("end\n", from) + 4;
    LoadModel(source.substr(0, from) + source.substr(to));
    // A model without media types answers 0, an empty list, and not the -1 of an unsupported
    // query.
    EXPECT_EQ(Ask(DC_MEDIATYPES), 0);
    EXPECT_EQ(Ask(DC_MEDIATYPENAMES), 0);
}

// The machine chosen in the device option "OpMachine" can give its own rates.
TEST_F(DeviceCaps, PrintRatesPerMachine) {
    const struct {
        LONG machine;
        LONG rate, unit, ppm;
    } cases[] = {
        {0, 80, 4, 82},  // TL8810: rate, unit and pages per minute of its own
        {1, 55, 1, 66},  // TL6600: only a pages-per-minute item (its key begins with "PrintRatePPM")
        {2, 55, 1, 60},  // TL4400: no machine entry, the device's rates
        {9, 55, 1, 60},  // an index outside the option's values
    };
    for (const auto& c : cases) {
        SelectMachine(c.machine);
        EXPECT_EQ(Ask(DC_PRINTRATE), c.rate) << c.machine;
        EXPECT_EQ(Ask(DC_PRINTRATEUNIT), c.unit) << c.machine;
        EXPECT_EQ(Ask(DC_PRINTRATEPPM), c.ppm) << c.machine;
    }
    // Without the printer-wide block there is no selected machine.
    EXPECT_EQ(DeviceCapabilities(model(), &dm(), &oem(), nullptr, FALSE, DC_PRINTRATE, nullptr, nullptr), 55);
}

// With version 4.0 the queries fail in two ways: the print rates are unknown and give -1, while
// staple and colour are answered with 0, meaning no.
TEST_F(DeviceCaps, QueriesBeforeWindows2000) {
    PlatSetVersion(4, 0, 1381);
    EXPECT_EQ(GetOSVersionKind(), 0);
    EXPECT_EQ(Ask(DC_PRINTRATE), -1);
    EXPECT_EQ(Ask(DC_PRINTRATEUNIT), -1);
    EXPECT_EQ(Ask(DC_PRINTRATEPPM), -1);
    EXPECT_EQ(Ask(DC_STAPLE), 0);
    EXPECT_EQ(Ask(DC_COLORDEVICE), 0);
}

TEST_F(DeviceCaps, TheDeviceDependentHookAnswersFirst) {
    // These are static because the hook is passed as a plain function pointer: a lambda that
    // captures locals would not convert to one, but statics can be used without capture.
    static WORD asked;
    static const DEVOPTION* seen;
    auto hook = [](const ModelData*, const DeviceOptionRow*, const OEMDEV*, const DEVOPTION* opt, WORD cap, void* out,
                   LONG* answer) -> BOOL {
        asked = cap;
        seen = opt;
        // The answer is already -1 when the hook is entered.
        EXPECT_EQ(*answer, -1);
        // Returning FALSE hands the query back to the built-in answers, which is how DC_COPIES
        // still gives 999 below.
        if (cap != DC_BINS) return FALSE;
        if (out) static_cast<WORD*>(out)[0] = 257;
        *answer = 1;
        return TRUE;
    };
    ProcSetDeviceCapsHook(hook);
    WORD bins[2] = {};
    EXPECT_EQ(Ask(DC_BINS, bins), 1);
    EXPECT_EQ(bins[0], 257);
    // The hook gets the address of the caller's own option block, not of a copy.
    EXPECT_EQ(seen, &ext().DevOption);
    EXPECT_EQ(Ask(DC_COPIES), 999);  // the hook declined
    EXPECT_EQ(asked, DC_COPIES);
}

TEST_F(DeviceCaps, CustomPapersOfThePrinter) {
    // Block sizes are in thousandths of a millimetre while the answers are in tenths, so 200000
    // comes back as 2000. The first list holds 512 and 513, the second 514.
    const auto block = dt::CustomPaperBlock({{u"Invoice", 200000, 150049, 512}, {u"Label", 100000, 100000, 513}},
                                            {{u"Device Sheet", 300000, 400000, 514}});
    SetData(u"CustomPaperData", REG_BINARY, block.data(), static_cast<DWORD>(block.size()));
    // Second list offered only in that mode of the model.
    EXPECT_EQ(Papers(), (std::vector<WORD>{1, 5, 8, 9, 11, 256, 512, 513}));
    EXPECT_EQ(Names(DC_PAPERNAMES).at(6), u"Invoice");
    // Eight papers need 16 LONGs; Invoice has index 6 and so sits at 12 and 13.
    std::vector<LONG> sizes(2 * 8);
    Ask(DC_PAPERSIZE, sizes.data());
    EXPECT_EQ(sizes[12], 2000);
    EXPECT_EQ(sizes[13], 1500);  // (150049 + 50) / 100
    LoadModel(dt::ModelSource("  SetCustomPaper_Device = Enable\n  DeviceCustomPaperDlgOpen = TYPE2\n"));
    EXPECT_EQ(Papers(), (std::vector<WORD>{1, 5, 8, 9, 11, 256, 512, 513, 514}));
    EXPECT_EQ(Names(DC_PAPERNAMES).at(8), u"Device Sheet");
    EXPECT_EQ(FindOfferedPaperIndex(model(), &oem(), &ext(), nullptr, 514), 8);
    EXPECT_EQ(FindOfferedPaperIndex(model(), &oem(), &ext(), nullptr, 600), -1);
    // An index past the end of the list falls back to the paper code stored in the OEMDEV, whereas
    // the search for an unknown code above gives -1.
    EXPECT_EQ(GetOfferedPaperCode(model(), &oem(), &ext(), nullptr, 99), oem().nPaperSize);
}

// Here the model enables device papers without the TYPE2 dialog setting. The block's second list
// then stays out (513 is missing) and the saved table supplies Banner as 521, behind the printer's
// own 512.
TEST_F(DeviceCaps, DevicePapersStandForTheUpperCodes) {
    LoadModel(dt::ModelSource("  SetCustomPaper_Device = Enable\n"));
    DeviceCustomPaperItem items[20] = {};
    std::strcpy(items[0].szName, "Banner");
    items[0].nFirst = 12000;  // length
    items[0].nSecond = 3000;  // width
    items[0].nOrder = 1;
    // The build has to come before the save, which is given the printer but not the items.
    BuildCustomPaperData(items);
    ASSERT_TRUE(SaveCustomPaperData(printer_));
    const auto block = dt::CustomPaperBlock({{u"Invoice", 200000, 150000, 512}}, {{u"Hidden", 300000, 400000, 513}});
    SetData(u"CustomPaperData", REG_BINARY, block.data(), static_cast<DWORD>(block.size()));
    EXPECT_EQ(Papers(), (std::vector<WORD>{1, 5, 8, 9, 11, 256, 512, 521}));
    EXPECT_EQ(Names(DC_PAPERNAMES).back(), u"Banner");
    std::vector<LONG> sizes(16);
    Ask(DC_PAPERSIZE, sizes.data());
    // Banner is the eighth paper, at 14 and 15. The table keeps length first, but the answer has
    // width first, and the numbers are passed on without scaling.
    EXPECT_EQ(sizes[14], 3000);
    EXPECT_EQ(sizes[15], 12000);
}

// Spooler forms, when the printer-wide settings ask for them: the standard forms of the machine that
// the model can print and whose names no table paper has, each coded by its position in the spooler's
// list (Letter and Legal are table papers, Ledger is too wide: their positions are skipped).
TEST_F(DeviceCaps, SpoolerFormsKeepTheirPositions) {
    ext().DevOption.nUseServerForm = 1;
    FORM_INFO_1W mine = {FORM_USER, const_cast<LPWSTR>(u"Invoice Form"), {150000, 200000}, {0, 0, 150000, 200000}};
    ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&mine)));
    const std::vector<WORD> codes = Papers();
    // Six table papers plus the three forms read by index below; stopping here also keeps begin()
    // + 6 inside the vector.
    ASSERT_GE(codes.size(), 9u);
    const std::vector<WORD> forms(codes.begin() + 6, codes.end());
    EXPECT_EQ(forms.at(0), 0x1003);   // Executive
    EXPECT_EQ(forms.at(1), 0x1004);   // Tabloid
    EXPECT_EQ(forms.at(2), 0x1006);   // Statement, behind the refused Ledger
    EXPECT_EQ(forms.back(), 0x1011);  // the form added last
    const auto names = Names(DC_PAPERNAMES);
    EXPECT_EQ(names.at(6), u"Executive");
    EXPECT_EQ(names.back(), u"Invoice Form");
    // Index and code part ways once a form is skipped: Statement is the third form offered, so its
    // index is 6 + 2 = 8, while its code keeps the gap left at 0x1005.
    EXPECT_EQ(FindOfferedPaperIndex(model(), &oem(), &ext(), nullptr, 0x1006), 8);
    LONG w = 0, l = 0;
    ASSERT_TRUE(GetOfferedPaperSize(model(), &oem(), &ext(), nullptr, 6, &w, &l));
    // Rounding matters here, since plain division of 184150 by 100 would give 1841.
    EXPECT_EQ(w, 1842);  // (184150 + 50) / 100
    EXPECT_EQ(l, 2667);
    // Without the switch no form is offered.
    ext().DevOption.nUseServerForm = 0;
    EXPECT_EQ(Papers().size(), 6u);
}

TEST_F(DeviceCaps, FormAcceptanceRules) {
    const auto block = dt::CustomPaperBlock({{u"Invoice", 200000, 150000, 512}}, {});
    struct Case {
        const char16_t* name;
        LONG w, l;
        BOOL accepted;
        LONG standard;
    };
    // Refusal goes by name or by size. "Legal size" has Legal's exact dimensions yet passes,
    // because its name differs. "Too wide" at 431.8 mm lies past the 330.2 mm maximum width, and
    // "Too small" at 80 mm lies under the 90 mm minimum.
    const Case cases[] = {
        {u"Form A", 210000, 297000, TRUE, 1},     {u"A4", 210000, 297000, FALSE, 0},  // a table paper's name
        {u"Invoice", 210000, 297000, FALSE, 0},                                       // a custom paper's name
        {u"Long", 250000, 600000, TRUE, 1},                                           // the long-length range
        {u"Large", 330000, 300000, TRUE, 0},                                          // the large range
        {u"Too wide", 431800, 279400, FALSE, 0},  {u"Too small", 80000, 100000, FALSE, 0},
        {u"Legal size", 215900, 355600, TRUE, 1},
    };
    for (const Case& c : cases) {
        FORM_INFO_1W form = {0, const_cast<LPWSTR>(c.name), {c.w, c.l}, {0, 0, c.w, c.l}};
        // Starting at -1 shows that the flag is written on refusal too, where 0 is expected.
        LONG standard = -1;
        EXPECT_EQ(MatchFormToCustomPaper(model(), block.data(), &form, &standard), c.accepted)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
        EXPECT_EQ(standard, c.standard);
    }
    // With this model setting a form wider than long is refused. Under the default model "Large",
    // 330 by 300 mm, was accepted. The call also passes null for the flag, which a caller may
    // leave out.
    LoadModel(dt::ModelSource("  Paper_L_LargerThan_W = Enable\n"));
    FORM_INFO_1W wide = {0, const_cast<LPWSTR>(u"Wide"), {297000, 210000}, {0, 0, 297000, 210000}};
    EXPECT_FALSE(MatchFormToCustomPaper(model(), block.data(), &wide, nullptr));
}

// The export has no model parameter, so the 999 must come from the model the library itself holds.
TEST_F(DeviceCaps, ExportRelaysTheLibrarysModel) {
    EXPECT_EQ(Prc_DeviceCapabilities(&dm(), &oem(), &ext(), FALSE, DC_COPIES, nullptr, nullptr), 999);
}

}  // namespace
