// The finishing and tray checks and the device capabilities over a fixture model: a table of papers,
// layouts and installed options for the staple and punch checks, the entry-paper and cover-tray rules
// with their messages, the paper-feed unit's tray count and the trays DC_BINS and DC_BINNAMES list.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "checks/finishing_checks.h"
#include "dd_module.h"
#include "device_options.h"
#include "model_data.h"
#include "settings_records.h"
#include "sheet_session.h"
#include "test_root.h"
#include "zpdc.h"

namespace {

// The InTray values and texts come back as expected results in
// DeviceCapabilitiesListTheInstalledTrays, so a change to an item here has to be made there too.
// The text of Tray 3 has 28 characters, more than a 24-character name slot can hold, which is what
// lets that test see a name being cut.
const char kModel[] = R"zpd(
key PaperSize paper
  default A4
  item name=A4 text="A4" code=9 width=2100 length=2970
  item name=A5 text="A5" code=11 width=1480 length=2100
  item name=A3 text="A3" code=8 width=2970 length=4200
  item name=SRA3 text="SRA3" code=63 width=3200 length=4500
  item name=JpnPostcard text="Postcard" code=43 width=1000 length=1480
  item name=A4Tab text="A4 Tab" code=200 width=2230 length=2970
  item name=16K text="16K" code=93 width=1950 length=2700
  item name=8half13 text="8.5 x 13 in" code=100 width=2159 length=3302
  item name=B5_JIS text="B5 (JIS)" code=13 width=1820 length=2570
end
key OutPaperSize out_paper
  default OutA4
  item name=OutA4 text="A4" code=9
  item name=OutA3 text="A3" code=8
  item name=OutA5 text="A5" code=11
  item name=Out16K text="16K" code=93
end
key InTray option
  default InTrayAuto
  item name=InTrayAuto text="Auto Select" value=7 word24=1
  item name=InTray1 text="Tray 1" value=257 word24=1
  item name=InTray3 text="Tray 3 (Large Capacity Unit)" value=259 word24=1
  item name=InTray6 text="Tray 6" value=262 word24=1
end
)zpd";

// A device-option table built by hand: each option with its values, the selected one by index.
struct Options {
    // The selection is an index into the option's own values, not a value or a name: 1 with
    // {"OpPunchKit_234", "DisOpPunchKit"} selects "DisOpPunchKit".
    struct Option {
        std::string name;
        std::vector<std::string> values;
        LONG selected;
    };
    // Both outer vectors get their full size before the loop, because the rows keep pointers into
    // them. The tables travel to the checks without a count, so the rows and each value list get
    // one extra, zero-filled element at the end.
    explicit Options(const std::vector<Option>& list) {
        values.resize(list.size());
        rows.resize(list.size() + 1);
        for (size_t i = 0; i < list.size(); ++i) {
            values[i].resize(list[i].values.size() + 1);
            // Copying one character less than the field holds leaves the zero from resize at the
            // end, so a name that is too long is cut but still terminated.
            for (size_t v = 0; v < list[i].values.size(); ++v)
                std::strncpy(values[i][v].szName, list[i].values[v].c_str(), sizeof values[i][v].szName - 1);
            std::strncpy(rows[i].szName, list[i].name.c_str(), sizeof rows[i].szName - 1);
            rows[i].dwSize = sizeof(DeviceOptionRow);
            // The row's number is the index under which the selection is stored in
            // dev.nOptionValue; the two have to agree for a check to find the selected value of a
            // row.
            rows[i].nNumber = static_cast<LONG>(i);
            // The row points into this object's own vectors. The Options object has to outlive
            // each call that gets its rows, and a copy of it would still point at the first
            // object's values.
            rows[i].pValues = values[i].data();
            dev.nOptionValue[i] = list[i].selected;
        }
    }
    std::vector<std::vector<OptionItem>> values;
    std::vector<DeviceOptionRow> rows;
    DEVOPTION dev = {};
};

class FinishingChecks : public zt::MachineTest {
protected:
    // The steps depend on each other: the model text is compiled, written to a scratch file and
    // attached by its path, and then the session and settings record that the checks read are
    // built by hand. The ASSERTs stop the test at the first step that fails, so a broken fixture
    // doesn't show up as wrong check results.
    void SetUp() override {
        std::vector<uint8_t> bytes;
        std::string error;
        const std::string full = "include \"" + zt::SourceDir() + "/data/kinds.zpds\"\n" + kModel;
        ASSERT_TRUE(CompileZpd(full, "fixture.zpds", bytes, error)) << error;
        const std::string path = zt::ScratchDir("checks") + "/ZELTOR_D.ZPD";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the attach below opens the path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        // Each byte becomes one UTF-16 unit, which gives the right path only while the scratch
        // directory's name is plain ASCII.
        const std::u16string wide(path.begin(), path.end());
        DdAttachForTest(nullptr, wide.c_str());
        ASSERT_NE(DdModel(), nullptr);
        // The session is raw zeroed memory and no constructor runs, so a field not set below reads
        // as zero or null. The deleter matches this: it releases the memory without running a
        // destructor.
        session_.reset(static_cast<SheetSession*>(::operator new(sizeof(SheetSession))));
        std::memset(session_.get(), 0, sizeof(SheetSession));
        work_ = std::make_unique<DevModeWork>();
        // The session only borrows the settings record, so work_ has to exist for as long as a
        // check may follow this pointer.
        session_->pDevMode = &work_->DevMode;
        SheetSession* s = session_.get();
        // The checks get a property page and find the session through its lParam. Here the page is
        // just a byte buffer with the session pointer copied to that offset; memcpy makes the
        // alignment of the buffer irrelevant.
        std::memcpy(page_ + PROPSHEETPAGE_LPARAM_OFFSET, &s, sizeof s);
        OEMDEV& o = oem();
        // The punch check is also called with this record in place of the page, through the same
        // argument, so the record carries its size and signature.
        o.dwSize = sizeof(OEMDEV);
        std::memcpy(o.dwSignature, OEMDEV_SIGNATURE, 4);
    }
    // The model is detached while the session and the settings record still exist, since the
    // members are destroyed only after TearDown.
    void TearDown() override { DdDetachForTest(); }
    OEMDEV& oem() { return work_->DevMode.OEMDev; }
    // This is part of the same DevModeWork as oem(), so selections stored here are within reach of
    // a check that was given only the page.
    DEVOPTION& devOption() { return work_->DevModeExt.DevOption; }
    struct Delete {
        void operator()(SheetSession* s) const { ::operator delete(s); }
    };
    std::unique_ptr<SheetSession, Delete> session_;
    std::unique_ptr<DevModeWork> work_;
    BYTE page_[96] = {};
};

// Index 0 selects the installed kit; the stream-punch cases use the same two values with index 1,
// the removed one.
const Options::Option kPunchKit{"OpPunchKit", {"OpPunchKit_234", "DisOpPunchKit"}, 0};

TEST_F(FinishingChecks, StapleAndPunchOverPapersLayoutsAndOptions) {
    // Each row fills the sheet fields of the record and gives the expected answers of both checks.
    // Many rows differ from a neighbour in one field, so a failure points at one rule: paper 11
    // with orientation 2 is punched when staple is 0 and not when it is 1.
    struct Case {
        const char* what;
        SHORT paper, out;
        // nup is the on/off flag and goes to bNup, while pages is the number of pages per sheet
        // and goes to nNup.
        BYTE orientation, nup, pages, binding, layout, staple;
        // The trigger is the control whose change causes the check. By the case texts 1000 goes
        // with the original size and 1296 with pages per sheet: the same A4 sheet is punched with
        // trigger 1040 and not with 1000.
        LONG trigger, previousOut;
        bool streamPunch;  // the punch kit removed and the stream punch installed
        LONG punch, staplePossible;
    };
    // Orientation 1 with binding 15 and no layout puts the sheet in table A; orientation 2 in table B.
    const Case cases[] = {
        {"A4 portrait, long-edge binding", 9, 9, 1, 0, 1, 15, 0, 0, 1040, 9, false, 1, 1},
        {"A3 in table A is not punched", 8, 8, 1, 0, 1, 15, 0, 0, 1040, 9, false, 0, 1},
        {"SRA3 output is never punched", 9, 63, 1, 0, 1, 15, 0, 0, 1040, 9, false, 0, 1},
        {"a user paper size", 520, 9, 1, 0, 1, 15, 0, 0, 1040, 9, false, 0, 1},
        {"a user form", 4097, 9, 1, 0, 1, 15, 0, 0, 1040, 9, false, 0, 1},
        {"A4 when the original size changes", 9, 9, 1, 0, 1, 15, 0, 0, 1000, 9, false, 0, 1},
        {"A5 when pages per sheet change", 11, 11, 1, 0, 1, 15, 0, 0, 1296, 9, false, 0, 1},
        {"A5 in table B, stapled", 11, 11, 2, 0, 1, 15, 0, 1, 1040, 9, false, 0, 1},
        {"A5 in table B, not stapled", 11, 11, 2, 0, 1, 15, 0, 0, 1040, 9, false, 1, 1},
        {"16K in table B", 93, 93, 2, 0, 1, 15, 0, 0, 1040, 9, false, 0, 1},
        {"2-up turns the sheet back into table A", 8, 8, 2, 1, 1, 15, 0, 0, 1040, 9, false, 0, 1},
        {"stream punch in table B on A3", 8, 8, 2, 0, 1, 15, 0, 0, 1000, 9, true, 1, 1},
        {"stream punch in table B on A4", 9, 9, 2, 0, 1, 15, 0, 0, 1040, 9, true, 0, 1},
        {"tab paper with binding 16", 200, 200, 1, 0, 1, 16, 0, 0, 1040, 9, false, 0, 0},
        {"postcard is neither stapled nor punched", 43, 43, 1, 0, 1, 15, 0, 0, 1040, 9, false, 0, 0},
        {"postcard on linked output from A4 output", 43, 358, 1, 0, 1, 15, 0, 0, 1040, 9, false, 0, 0},
        {"tab paper on linked output, laid out", 200, 358, 1, 0, 1, 15, 1, 0, 1000, 8, false, 1, 1},
        {"binding 14 with 9-up and staple on", 9, 9, 1, 1, 9, 14, 0, 1, 1040, 9, false, 1, 0},
    };
    for (const Case& c : cases) {
        OEMDEV& o = oem();
        o.nPaperSize = c.paper;
        o.nOutPaperSize = c.out;
        o.nOrientation = c.orientation;
        o.bNup = c.nup;
        o.nNup = c.pages;
        o.nBinding = c.binding;
        o.bLayout = c.layout;
        o.bStaple = c.staple;
        // Both options are in the table for every case and only the selections move. A
        // stream-punch case selects "DisOpPunchKit" and "OpStreamPunch1"; the others select
        // "OpPunchKit_234" and "DisOpStreamPunch".
        Options options(
            {c.streamPunch ? Options::Option{"OpPunchKit", {"OpPunchKit_234", "DisOpPunchKit"}, 1} : kPunchKit,
             {"OpStreamPunch", {"DisOpStreamPunch", "OpStreamPunch1"}, c.streamPunch ? 1 : 0}});
        // The punch check gets the option rows but no DEVOPTION argument, so the selections have
        // to be in the session's own record before the call.
        devOption() = options.dev;
        EXPECT_EQ(DDProc_Chk_AvailablePunch(page_, 0, 0, 0, c.trigger, options.rows.data()), c.punch) << c.what;
        // Only this check is given the previous output size, so that column can't influence the
        // punch result above.
        EXPECT_EQ(DDProc_Chk_AvailableStaple(page_, c.trigger, 0, c.previousOut), c.staplePossible) << c.what;
        // The settings record itself, as the constraint engine passes it, gives the same answers where the
        // installed options play no part.
        if (!c.streamPunch) {
            EXPECT_EQ(DDProc_Chk_AvailablePunch(&o, 0, 0, 0, c.trigger, options.rows.data()), c.punch) << c.what;
        }
    }
}

TEST_F(FinishingChecks, ChangeMessagesForPaperChanges) {
    struct Case {
        const char* what;
        SHORT paper, out;
        BYTE layout, layoutMode, musen, orientation;
        // The new sizes are in the record and the previous ones come as arguments. The two 16K
        // rows show why both matter: the sheet is the same 93 on 93, but a previous output of 11
        // gives 1 and 1, while 8 gives 0 and 0.
        LONG trigger, previousPaper, previousOut;
        LONG staple, punch;
    };
    const Case cases[] = {
        {"a plain change is announced", 9, 9, 0, 0, 0, 2, 1040, 9, 9, 1, 1},
        {"seamless binding announces nothing", 9, 9, 0, 0, 1, 2, 1040, 9, 9, 0, 0},
        {"linked output of A4 when pages per sheet change", 9, 358, 0, 0, 0, 2, 1296, 9, 9, 0, 0},
        {"A3 kept on the linked output after A5", 8, 358, 0, 0, 0, 2, 1000, 11, 9, 0, 0},
        {"laid out in a layout mode: punch only", 9, 9, 1, 1, 0, 2, 1040, 9, 8, 1, 0},
        {"A3 original, the output left A4 for the linked one", 8, 358, 0, 0, 0, 2, 1040, 9, 9, 0, 0},
        {"16K after A5 output, laid out", 93, 93, 1, 0, 0, 2, 1040, 9, 11, 1, 1},
        {"16K after A3 output, laid out", 93, 93, 1, 0, 0, 2, 1040, 9, 8, 0, 0},
        {"A4 in table A with its output size", 9, 9, 0, 0, 0, 1, 1040, 9, 8, 1, 1},
        {"B5 in table A without an output size", 13, 13, 0, 0, 0, 1, 1040, 9, 9, 1, 0},
    };
    for (const Case& c : cases) {
        OEMDEV& o = oem();
        o.nPaperSize = c.paper;
        o.nOutPaperSize = c.out;
        o.bLayout = c.layout;
        o.nLayoutMode = c.layoutMode;
        o.bMusenToji = c.musen;
        o.nOrientation = c.orientation;
        // Pages per sheet and binding are the same for every row, so the orientation alone picks
        // the table: 1 gives table A and 2 gives table B.
        o.bNup = 0;
        o.nNup = 1;
        o.nBinding = 15;
        EXPECT_EQ(DDProc_Chk_ChangeMessage_Staple(page_, c.trigger, c.previousPaper, c.previousOut, 0), c.staple)
            << c.what;
        EXPECT_EQ(DDProc_Chk_ChangeMessage_Punch(page_, c.trigger, c.previousPaper, c.previousOut), c.punch) << c.what;
    }
}

TEST_F(FinishingChecks, EntryPaperStopsAndItsMessage) {
    struct Case {
        // The columns follow the argument order of the check, except that the message pointer sits
        // between kind and perfectBinding in the call.
        LONG weight, source, control, kind, perfectBinding, unit;
        LONG stopped, message;  // message 0: none written
    };
    // The first four rows keep weight 267 and source 1003 and change only control and kind. Kind 1
    // gives message 664 for control 3014 and 699 for 1610; kind 3 gives 643 for 1610 and stops
    // without a message for 3014.
    const Case cases[] = {
        {267, 1003, 3014, 1, 0, 0, 1, 664}, {267, 1003, 1610, 1, 0, 0, 1, 699}, {267, 1003, 1610, 3, 0, 0, 1, 643},
        {267, 1003, 3014, 3, 0, 0, 1, 0},   {260, 3, 3014, 1, 1, 0, 0, 0},      {262, 3, 3014, 1, 1, 3, 1, 490},
        {262, 3, 1610, 4, 1, 0, 1, 640},    {267, 3, 3020, 2, 0, 0, 1, 640},    {267, 260, 3020, 1, 0, 0, 0, 0},
        {266, 3, 3020, 1, 0, 0, 0, 0},      {200, 3, 3017, 1, 0, 5, 1, 756},    {262, 3, 3017, 1, 0, 0, 0, 0},
        {200, 22, 3017, 1, 0, 0, 0, 0},     {0, 1003, 3014, 1, 0, 0, 0, 0},     {267, 1003, 1086, 1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Cleared for every case, so a message left over from the row before can't pass as this
        // row's. A stop may come without a message, which is why the result and the message are
        // compared separately.
        LONG message = 0;
        EXPECT_EQ(DDProc_CheckStopEntryPaper(c.weight, c.source, c.control, c.kind, &message, c.perfectBinding, c.unit),
                  c.stopped)
            << c.weight << " " << c.source << " " << c.control << " " << c.kind;
        EXPECT_EQ(message, c.message) << c.weight << " " << c.source << " " << c.control << " " << c.kind;
        // The message pointer is optional: without it the answer has to be the same.
        EXPECT_EQ(DDProc_CheckStopEntryPaper(c.weight, c.source, c.control, c.kind, nullptr, c.perfectBinding, c.unit),
                  c.stopped);
    }
    // 1001 and 1005 are accepted and their outer neighbours 1000 and 1006 are not, so both ends of
    // the range are tested from both sides. The comparison with a bool needs exactly 1 or 0 as the
    // result.
    for (LONG tray : {1000L, 1001L, 1005L, 1006L})
        EXPECT_EQ(DDProc_CheckPPSSettingChangeCBTray(tray), tray != 1000 && tray != 1006);
}

TEST_F(FinishingChecks, PerfectBindingCoverTray) {
    OEMDEV& o = oem();
    o.bPerfectBinding = 1;
    o.byMediaWeightUnit = 2;
    // Tray 1: plain paper (weight 256, type 0); tray 2: cover weight, cover type, not punched.
    for (int n = 0; n < OEMDEV_PTINFO_COUNT; ++n) {
        o.PTInfoEach[n].nPaperWeight = 256;
        o.PTInfoEach[n].nPaperType2 = 0;
    }
    // The array counts from 0 and the trays from 1, so element 1 is tray 2.
    o.PTInfoEach[1].nPaperWeight = 262;
    o.PTInfoEach[1].nPaperType2 = 258;
    struct Case {
        // The count is an end that is not reached: 2 looks at tray 1 only, and 3 looks at trays 1
        // and 2.
        LONG tray, kind, control, count;
        // first is the first usable tray, or 31 when none of the trays looked at is usable. It
        // starts at -1 in the loop, so -1 here means that the check left it alone.
        LONG result, first;
        // The eight slots stand in the order of the pointer arguments. For a plain tray 1 and kind
        // 1 the weight message 753 is in the first and the type message 816 in the fourth; when no
        // tray is usable, the fifth and eighth are filled as well.
        LONG messages[8];
    };
    const Case cases[] = {
        // Tray 1 holds plain paper: weight and type messages, tray 2 is the first usable one.
        {1, 1, 1086, 6, 1, 2, {753, 0, 0, 816, 0, 0, 0, 0}},
        {1, 2, 1086, 6, 1, 2, {654, 0, 0, 654, 0, 0, 0, 0}},
        {2, 1, 1086, 6, 0, -1, {}},   // a usable tray
        {21, 1, 1086, 6, 0, -1, {}},  // no such tray
        {1, 1, 2311, 6, 0, -1, {}},   // a usable tray exists
        {1, 1, 1234, 6, 0, -1, {}},
        // Only tray 1 is looked at: nothing is usable.
        {1, 1, 1086, 2, 1, 31, {753, 0, 0, 816, 753, 0, 0, 816}},
        {1, 2, 1086, 2, 1, 31, {0, 0, 0, 0, 661, 0, 0, 661}},
    };
    for (const Case& c : cases) {
        LONG m[8] = {}, first = -1;
        EXPECT_EQ(DDProc_CheckStopPBCoverTray(&o, nullptr, c.tray, c.kind, c.control, &m[0], &m[1], &m[2], &m[3], &m[4],
                                              &m[5], &m[6], &m[7], c.count, &first),
                  c.result)
            << c.tray << " " << c.kind << " " << c.control;
        EXPECT_EQ(first, c.first) << c.tray << " " << c.control;
        for (int i = 0; i < 8; ++i) EXPECT_EQ(m[i], c.messages[i]) << c.tray << " " << c.kind << " message " << i + 1;
    }
    // A per-page entry on tray 2 (or "same as the document" with the default on tray 2) makes it unusable.
    std::vector<BYTE> entries(1236, 0);
    // 0x7FFF is the "same as the document" source, so this entry uses whatever nDefaultSource
    // names. That is 258 below, which is 256 + 2 and therefore tray 2.
    const LONG source = 0x7FFF;
    // Offset 70 is not a multiple of 4, so the value is copied in bytewise rather than written
    // through a LONG pointer.
    std::memcpy(entries.data() + 70, &source, 4);
    o.nDefaultSource = 258;
    o.CoverMFP.bUsePerPageSet = 1;
    BYTE list[118] = {};
    const DWORD count = 1;
    BYTE* p = entries.data();
    // The list holds the number of entries at offset 34 and a pointer to them at 38. It doesn't
    // own the entries, so the vector has to stay alive and keep its size until the call is done.
    std::memcpy(list + 34, &count, 4);
    std::memcpy(list + 38, &p, sizeof p);
    LONG m[8] = {}, first = 0;
    // Tray 2 passed in the table above with the same kind and control. Now its use by the entry is
    // reported in the third slot, and since tray 1 holds plain paper and the count of 3 ends at
    // tray 2, no usable tray remains and first becomes 31.
    EXPECT_EQ(DDProc_CheckStopPBCoverTray(&o, list, 2, 1, 1086, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7],
                                          3, &first),
              1);
    EXPECT_EQ(m[2], 791);
    EXPECT_EQ(first, 31);
    // Without perfect binding nothing is stopped.
    o.bPerfectBinding = 0;
    // Tray 1 still holds the plain paper that was stopped before. All result pointers are null
    // here, so the check also has to return without writing through them.
    EXPECT_EQ(DDProc_CheckStopPBCoverTray(&o, nullptr, 1, 1, 1086, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, 6, nullptr),
              0);
}

TEST_F(FinishingChecks, TrayCountOfThePaperFeedUnit) {
    struct Case {
        const char* name;
        LONG selected;
        LONG count;
    };
    // The count belongs to the name of the selected value, not to its index: "OpInTrayUnit5" gives
    // 21, and the unknown "OpInTrayUnitX" right after it gives 0.
    const std::vector<std::string> values = {"DisOpInTrayUnit", "OpInTrayUnit1", "OpInTrayUnit2", "OpInTrayUnit3",
                                             "OpInTrayUnit4",   "OpInTrayUnit5", "OpInTrayUnitX"};
    for (const Case& c : {Case{"OpInTrayUnit", 0, 3}, Case{"opintrayunit", 2, 6}, Case{"OpInTrayUnit", 4, 9},
                          Case{"OpInTrayUnit", 5, 21}, Case{"OpInTrayUnit", 6, 0}, Case{"OpOtherUnit", 4, 0}}) {
        // The punch kit takes row 0, so the tray unit is found only by a search for its name, and
        // its selection has to be read at index 1. The lower-case name in the second case shows
        // that letter case doesn't matter.
        Options options({kPunchKit, {c.name, values, c.selected}});
        EXPECT_EQ(DDProc_lGetMaxCheckValue(options.rows.data(), &options.dev), c.count) << c.name << " " << c.selected;
    }
    EXPECT_EQ(DDProc_lGetMaxCheckValue(nullptr, nullptr), 0);
}

TEST_F(FinishingChecks, DeviceCapabilitiesListTheInstalledTrays) {
    const ModelData* model = DdModel();
    struct Case {
        // A missing option is not the same for trays and stapler: without its option a tray is
        // listed, but the stapler counts as absent. Selecting the "Dis" value, index 1, takes
        // either away.
        LONG tray3, tray6, stapler;  // selected values; -1 leaves the option out
        std::vector<WORD> bins;
        LONG staple;
    };
    const Case cases[] = {
        {-1, -1, -1, {7, 257, 259, 262}, 0},
        {1, 0, 0, {7, 257, 262}, 1},
        {0, 1, 1, {7, 257, 259}, 0},
    };
    // The third name is the model's text cut to 23 characters, which with the terminator fills a
    // slot of 24.
    const char16_t* names[] = {u"Auto Select", u"Tray 1", u"Tray 3 (Large Capacity ", u"Tray 6"};
    for (const Case& c : cases) {
        std::vector<Options::Option> list;
        if (c.tray3 >= 0) list.push_back({"OpInTray3", {"EnaOpInTray3", "DisOpInTray3"}, c.tray3});
        // This option and its first value are in lower case on purpose: the lookup has to ignore
        // case for bin 262 to disappear in the third case.
        if (c.tray6 >= 0) list.push_back({"opintray6", {"enaopintray6", "DisOpInTray6"}, c.tray6});
        if (c.stapler >= 0) list.push_back({"OpStaplerUnit", {"EnaOpStaplerUnit", "DisOpStaplerUnit"}, c.stapler});
        Options options(list);
        LONG count = -1;
        // With a null buffer the query only reports how many entries there are; the second call
        // fills a buffer of that size.
        ASSERT_TRUE(DDProc_DeviceCapabilities(model, options.rows.data(), nullptr, &options.dev, 6, nullptr, &count));
        // This has to be an ASSERT, because the loop below uses count to index c.bins.
        ASSERT_EQ(count, static_cast<LONG>(c.bins.size()));
        std::vector<WORD> bins(count);
        ASSERT_TRUE(
            DDProc_DeviceCapabilities(model, options.rows.data(), nullptr, &options.dev, 6, bins.data(), &count));
        EXPECT_EQ(bins, c.bins);
        // Each name gets 24 characters, and one extra element holds a mark that must survive the
        // call.
        std::vector<WCHAR> texts(24 * count + 1, 0xFFFF);
        ASSERT_TRUE(
            DDProc_DeviceCapabilities(model, options.rows.data(), nullptr, &options.dev, 12, texts.data(), &count));
        EXPECT_EQ(texts.back(), 0xFFFF);  // nothing past the last entry
        for (LONG i = 0; i < count; ++i) {
            // The string is read up to its terminator, so a slot filled with 24 characters and no
            // zero would run on into the next name and fail the comparison.
            const std::u16string shown(reinterpret_cast<const char16_t*>(&texts[24 * i]));
            // Bins can be missing from the list, so the expected name is picked by bin number and
            // not by position.
            const LONG row = c.bins[i] == 7 ? 0 : c.bins[i] == 257 ? 1 : c.bins[i] == 259 ? 2 : 3;
            EXPECT_EQ(shown, names[row]) << i;
        }
        ASSERT_TRUE(DDProc_DeviceCapabilities(model, options.rows.data(), nullptr, &options.dev, 30, nullptr, &count));
        EXPECT_EQ(count, c.staple);
    }
    // Capability 7 is answered without any option table, while capability 1 is refused by the
    // return value.
    LONG count = 0;
    EXPECT_TRUE(DDProc_DeviceCapabilities(model, nullptr, nullptr, nullptr, 7, nullptr, &count));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(DDProc_DeviceCapabilities(model, nullptr, nullptr, nullptr, 1, nullptr, &count));
}

}  // namespace
