// The job header composer: the group walk and its special groups, the colour-adjustment handlers, the
// group rules (checked row by row and by cases), the trailer, and the default command file's header
// for representative jobs, split into PJL lines.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "command_file.h"
#include "model_data.h"
#include "model_lookups.h"
#include "pjl_emit.h"
#include "pjl_fixture.h"
#include "pjl_job_header.h"
#include "pjl_lines.h"
#include "pjl_values.h"
#include "rdr_pdev.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

// One group of a test command file: its name and the entry names to offer in it. Entry order
// decides the output only where the composer walks a group as it stands, as with "NonUI1"; for a
// rule or a handler the group is just a stock of names to look up.
struct Group {
    std::string name;
    std::vector<std::string> entries;
};

// Shared base for the composer tests. UseCommands() compiles and loads a small command file whose
// entries spell out their own names, and Header() composes a job header and turns the text back
// into those names, so a test can compare plain lists instead of printer text.
class PjlHeader : public pt::PjlTest {
protected:
    // Runs after the test body, when arrays local to the test are gone.
    // ColourSettingListChoosesTheEntries points pdev at such arrays, so the pointer is dropped
    // first. The command tables are freed while pdev is still set up, and the base class comes
    // last.
    void TearDown() override {
        pdev->pColorSettingLists = nullptr;
        Pjl_FreeCommandTables(pdev);
        PjlTest::TearDown();
    }

    // A command file whose entries write "@PJL E <entry>" lines, with an end section of two trailers.
    void UseCommands(const std::vector<Group>& groups) {
        // The text passes through two levels of quoting. After the C++ literals are resolved,
        // entry A reads: A = "\"@PJL E A\\r\\n\"". The value is therefore itself a quoted string,
        // and the carriage return and line feed become real characters only further on; Header()
        // searches for the real ones.
        std::string src = "section PJL_StartCommand\n";
        for (const Group& g : groups) {
            src += "  group " + g.name + "\n";
            // Repeated names are dropped and the first place kept, because RuleWords() returns
            // lists with repeats. The set is made anew for each group, so two groups may offer the
            // same entry, as "OutputMethod" and "JobRetention" do.
            std::set<std::string> seen;
            for (const std::string& e : g.entries)
                if (seen.insert(e).second) src += "    " + e + " = \"\\\"@PJL E " + e + "\\\\r\\\\n\\\"\"\n";
            src += "  end\n";
        }
        // The three trailers write different values (1, X, 2), so the output shows which groups
        // were used. "Other" stands between the two "Trailer" groups to prove that the composer
        // goes on past a group it skips.
        src +=
            "end\nsection PJL_EndCommand\n  group Trailer\n    EndJob = \"\\\"@PJL EOJ 1\\\\r\\\\n\\\"\"\n  end\n"
            "  group Other\n    EndJob = \"\\\"@PJL EOJ X\\\\r\\\\n\\\"\"\n  end\n"
            "  group Trailer\n    EndJob = \"\\\"@PJL EOJ 2\\\\r\\\\n\\\"\"\n  end\nend\n";
        // Many tests call this once per case, so the tables of the previous command file go before
        // the next one is compiled to the same path and loaded.
        Pjl_FreeCommandTables(pdev);
        const std::string path = folder + "ZELTOR_M.ZPD";
        pt::CompileTo(src, folder + "commands.zpds", path);
        // Widens byte by byte, which is right for plain ASCII paths only.
        std::u16string wide(path.begin(), path.end());
        // A failed ASSERT leaves just this helper and not the calling test; the test is marked as
        // failed but runs on.
        ASSERT_TRUE(Pjl_LoadCommandFileFrom(pdev, wide.c_str()));
    }

    // The entry names the header wrote, in order.
    std::vector<std::string> Header() {
        // Composes with the settings that dm(), devOption() and pdev hold at this moment, so a
        // test must finish its changes before the call. Written() hands over only what was written
        // since it was last called: the trailer test relies on finding no header text after a call
        // of this method.
        Pjl_ComposeJobHeader(pdev);
        std::vector<std::string> names;
        std::string out = Written();
        // The marker "@PJL E " is 7 characters long, so the name runs from at + 7 to the line end:
        // "@PJL E A\r\n@PJL E B\r\n" gives A and B. Repeats are kept. If a last line had no line
        // end, the rest of the text would be taken as the name and the next search would end the
        // loop.
        for (size_t at = 0; (at = out.find("@PJL E ", at)) != std::string::npos;) {
            size_t end = out.find("\r\n", at);
            names.push_back(out.substr(at + 7, end - at - 7));
            at = end;
        }
        return names;
    }
};

using Names = std::vector<std::string>;

// ---- the rule table ----

// Every name a rule can emit, for a command-file group that offers all of them.
Names RuleWords(const std::string& group, const std::string& rule) {
    // Errs on the side of too many names: setting names, numbers and keywords of the rule come
    // back along with its entries. The extra ones do no harm, since they are just entries that no
    // rule picks. The group's own name leads the list because some rules write an entry called
    // like the group, for example "QzDriver" or "AccessNumber".
    Names words{group};
    // The hyphen belongs to a word because entry names such as "DPE_PN_PageNum_-n-" contain it.
    // The cast is needed because isalnum() is undefined for negative char values.
    auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
    // Cuts the rule into words: "nDuplex=1 ? A B" gives nDuplex, 1, A and B. The inner scan starts
    // on a word character, so j ends beyond i and the loop moves forward on each pass.
    for (size_t i = 0; i < rule.size();) {
        if (!wordChar(rule[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < rule.size() && wordChar(rule[j])) ++j;
        words.push_back(rule.substr(i, j - i));
        i = j;
    }
    // Endings that get joined to a service's prefix. The joined names do not stand in the rule
    // text, so the word scan above cannot find them; a prefix P adds 26 names, from PBlack to
    // PTray5. A service that can produce another ending needs it here, or the entry will be absent
    // from the test's command file.
    const char* colors[] = {"Black",      "Red",        "Green",   "Blue",        "Yellow",    "Magenta", "Cyan",
                            "DevSetting", "Full",       "TopLeft", "Top",         "TopRight",  "Left",    "Center",
                            "Right",      "BottomLeft", "Bottom",  "BottomRight", "Placement", "Back",    "Front",
                            "Tray1",      "Tray2",      "Tray3",   "Tray4",       "Tray5"};
    // Prefixes of the "$service(prefix,field)" words.
    for (size_t at = rule.find('$'); at != std::string::npos; at = rule.find('$', at + 1)) {
        // Both searches start at the "$" and may run into a later part of the rule. Without a
        // parenthesis followed by a comma there is no prefix to take, and the loop goes on to the
        // next "$".
        size_t open = rule.find('(', at), comma = rule.find(',', at);
        if (open == std::string::npos || comma == std::string::npos || comma < open) continue;
        // A space before the parenthesis means that the service word has already ended and the
        // parenthesis belongs to something else, as in "$name ? (a,b)".
        if (rule.find(' ', at) < open) continue;
        // The prefix is the text between the parenthesis and the comma.
        for (const char* c : colors) words.push_back(rule.substr(open + 1, comma - open - 1) + c);
    }
    return words;
}

// Walks the built-in table by index until Pjl_GroupRuleAt() reports the end. A second rule for a
// group shows up because the set refuses the repeated name.
TEST(PjlGroupRules, EveryRowIsWholeAndNamedOnce) {
    std::set<std::string> groups;
    LPCSTR group = nullptr, rule = nullptr;
    DWORD rows = 0;
    // The message buffer is read only when the check has failed, so it needs no starting value.
    for (DWORD i = 0; Pjl_GroupRuleAt(i, &group, &rule); ++i, ++rows) {
        char error[128];
        EXPECT_TRUE(Pjl_CheckGroupRule(rule, error, sizeof error)) << group << ": " << error;
        EXPECT_TRUE(groups.insert(group).second) << "second rule for " << group;
    }
    // An empty table would pass the loop above without a single check; this line rules that out.
    EXPECT_GT(rows, 0u);
}

// Each string of the first list breaks the rule syntax or names something unknown in one way. The
// two accepted rules at the end guard the other side, so a checker that refused everything would
// fail here as well.
TEST(PjlGroupRules, BrokenRulesAreRefused) {
    const char* broken[] = {
        "nOutputMethod=3 ? ",             // no action
        "{nOutputMethod: 0=}",            // case without an entry
        "noSuchSetting ? A",              // unknown name
        "{nDuplex 1=A}",                  // no ":"
        "nDuplex=x ? A",                  // not a number
        "nDuplex=PrintKind_Triplex ? A",  // a value no list of the model names
        "$noSuchService",
        "A; (nDuplex=1 ? B",  // open parenthesis
    };
    // A caller that wants only the verdict passes no message buffer, and the checker has to cope
    // with a null pointer of size 0.
    for (const char* r : broken) EXPECT_FALSE(Pjl_CheckGroupRule(r, nullptr, 0)) << r;
    // One rule packs many accepted forms together: a value list with a range (1,3..4), &&, || and
    // !, a comparison on an M. name, two entries after one condition, an else branch with a case
    // block, a range that starts below zero (-2..0), a *= case, a semicolon and a lone @.
    EXPECT_TRUE(
        Pjl_CheckGroupRule("nDuplex=1,3..4 && !bTrim || M.QZPJLVer>1 ? A B else {nNup: -2..0=C *=D}; @", nullptr, 0));
    // Values may also be given by name, singly or as the ends of a range, and a case block may mix
    // names with plain numbers. PrintKind_Triplex in the list above shows the counterpart: an
    // unknown name is refused.
    EXPECT_TRUE(
        Pjl_CheckGroupRule("nDuplex=PrintKind_Simplex,PrintKind_Booklet..PrintKind_Booklet_Noreduction ? A "
                           "else {nNup: NupKind_2x2..NupKind_4x4=B 1=C}",
                           nullptr, 0));
}

// One decision of one rule: the job settings and model features to start from, and what the group
// must then write.
struct RuleCase {
    // Must be a group that has a rule in the table; the test stops at a name it cannot find there.
    const char* group;
    // Changes the job settings after they were zeroed and orientation and duplex set to 1, so a
    // case states only what differs from that.
    std::function<void(OEMDEV&)> set;
    // The complete output in order. An empty list is a real expectation: the group must write
    // nothing.
    Names expected;
    // Lines pasted into the model's source text, so each one needs its own line end. Cases without
    // it run on the model with no feature lines added.
    const char* features = "";
};

// For cases where the base settings are enough and only the model's features matter.
void Settings(OEMDEV&) {}

// Rows for the same group are best read side by side. With nDuplex 3, "Duplex" gives DuplexOFF and
// "Layout" gives LayoutBooklet4in1, but with "BookletPrint = Driver" they give DuplexON and
// LayoutNormal: the feature moves the booklet from one group to the other. For "LowDensity" the
// level is the density plus 6, so 0 gives Level6 and -5 gives Level1. Rows do not depend on each
// other, because model, settings and command file are set up again for each.
const RuleCase kRuleCases[] = {
    {"JobName", Settings, {"JobNameAuto"}},
    {"QzDriver", Settings, {"QzDriver"}},
    {"QzDriver", Settings, {}, "  QZPJLVer = 1\n"},
    {"OutputMethod", [](OEMDEV& s) { s.nOutputMethod = 4; }, {}},
    {"JobRetention", [](OEMDEV& s) { s.nOutputMethod = 4; }, {"ProofPrint"}},
    {"OutputMethod",
     [](OEMDEV& s) { s.nOutputMethod = 3; },
     {"SecurePrint", "SecurePrintId", "SecPassword"},
     "  SecurePrintId = Enable\n"},
    {"OutputMethod", [](OEMDEV& s) { s.nOutputMethod = 13; }, {"HoldPrint"}},
    {"BoxHold", [](OEMDEV& s) { s.nOutputMethod = 8; }, {"BoxNum", "BoxFileName"}},
    {"BoxHold", [](OEMDEV& s) { s.nOutputMethod = 6; }, {}},
    {"EmailNotify", [](OEMDEV& s) { s.bEmailNotify = 1; }, {"EmailNotifyON"}},
    {"AccessNumber", Settings, {"AccessNumber"}, "  AccountTrackSetting = Enable\n"},
    {"AccessNumber", Settings, {}, "  AccountTrackSetting = Enable\n  MultiDepartmentMng = Enable\n"},
    {"Collate", [](OEMDEV& s) { s.bCollate = 1; }, {"CollateON"}},
    {"Collate", [](OEMDEV& s) { s.bCollate = 0; }, {"CollateOFF"}},
    {"SelectColorMFP", [](OEMDEV& s) { s.nColorMode = 2; }, {"2Color"}},
    {"SelectColor", [](OEMDEV& s) { s.nColorMode = 1; }, {"GrayScale"}},
    {"TwoColors", [](OEMDEV& s) { s.nColorMode = 2, s.nSelectTwoColors = 9; }, {"BlackRed"}},
    {"TwoColors", [](OEMDEV& s) { s.nColorMode = 1, s.nSelectTwoColors = 2; }, {}},
    {"TonerSave", [](OEMDEV& s) { s.bDraftPrint = 1; }, {"DraftPrintON"}},
    {"Thinning", [](OEMDEV& s) { s.bThinning = 1, s.nThinning = 3; }, {"ThinningLEVEL3"}},
    {"Thinning", [](OEMDEV& s) { s.bThinning = 1, s.nThinning = 5; }, {}},
    {"LowDensity", [](OEMDEV& s) { s.nMonoDensity = 0; }, {"LowDensityLevel6"}},
    {"LowDensity", [](OEMDEV& s) { s.nMonoDensity = -5; }, {"LowDensityLevel1"}},
    {"LowDensity", [](OEMDEV& s) { s.nMonoDensity = 1, s.bTonerSave = 1; }, {}},
    {"ColorSetting", [](OEMDEV& s) { s.nColorMatch = 7; }, {"Color_ICM"}},
    {"Img_RGBGray", [](OEMDEV& s) { s.nColorMatch = 8, s.ColorImage.nMkBlack = 2; }, {"Img_BlackOnly"}},
    {"Text_Edge", [](OEMDEV& s) { s.nColorMatch = 0, s.bTonerSave = 1; }, {"Text_EdgeON"}},
    {"Img_Edge", [](OEMDEV& s) { s.nColorMatch = 0, s.bTonerSave = 1; }, {"Img_EdgeOFF"}},
    {"Graph_Edge", [](OEMDEV& s) { s.nColorMatch = 8, s.bGraphEdgeEnhance = 1; }, {"Graph_EdgeON"}},
    {"EdgeType_op", [](OEMDEV& s) { s.bEdgeType = 1, s.nEdgeType = 2; }, {"EdgeD"}, "  EdgeType_op = Enable\n"},
    {"EdgeType_op", [](OEMDEV& s) { s.bEdgeType = 1; }, {}},
    {"ColAdj_MatchBalance",
     [](OEMDEV& s) { s.ColorAdjustMFP.nMatchSettings = 1, s.ColorAdjustMFP.EachEtc.nMatchBalance = 3; },
     {"Each_MB_Photo"}},
    {"Smoothing", [](OEMDEV& s) { s.bSmoothing = 1, s.nSmoothing = 4; }, {"SmoothingOFF"}},
    {"Orientation", [](OEMDEV& s) { s.nOrientation = 2; }, {"Landscape"}},
    {"TrayChain", [](OEMDEV& s) { s.nDefaultSource = 7; }, {"TrayChainYES"}},
    {"TrayChain", [](OEMDEV& s) { s.nDefaultSource = 258; }, {"TrayChainNO"}},
    {"FrontCover", [](OEMDEV& s) { s.bFrontCover = 1, s.nFrontCoverMode = 5; }, {"Print_Fcover_PJL"}},
    {"FrontCover",
     [](OEMDEV& s) { s.bFrontCover = 1, s.nFrontCoverMode = 5; },
     {"FrontCoverOFF"},
     "  FCoverPrint = Driver\n"},
    {"PIFrontCover", [](OEMDEV& s) { s.CoverMFP.bPIFCover = 1, s.CoverMFP.nPIFCoverTray = 1002; }, {"PIFTray2"}},
    {"PIBackCover", [](OEMDEV& s) { s.CoverMFP.bPIBCover = 1, s.CoverMFP.nPIBCoverTray = 258; }, {"PIBTray1"}},
    {"PIFrontPage", [](OEMDEV& s) { s.CoverMFP.bPIFCover = 1, s.CoverMFP.nPIFCoverNum = 1; }, {}},
    {"OHP_Interleave", [](OEMDEV& s) { s.bOHP = 1, s.nOHPMode = 2; }, {"Duplicate_OHPInt"}},
    {"Nup", [](OEMDEV& s) { s.bNup = 1, s.nNup = 5; }, {"16up"}},
    {"Nup", [](OEMDEV& s) { s.bNup = 1, s.nNup = 8; }, {}},
    {"Duplex", [](OEMDEV& s) { s.nDuplex = 3; }, {"DuplexON"}, "  BookletPrint = Driver\n"},
    {"Duplex", [](OEMDEV& s) { s.nDuplex = 3; }, {"DuplexOFF"}},
    {"Duplex", [](OEMDEV& s) { s.nDuplex = 2; }, {"DuplexON"}},
    {"Layout", [](OEMDEV& s) { s.nDuplex = 3; }, {"LayoutBooklet4in1"}},
    {"Layout", [](OEMDEV& s) { s.nDuplex = 3; }, {"LayoutNormal"}, "  BookletPrint = Driver\n"},
    {"Layout", [](OEMDEV& s) { s.bLayout = 1, s.nLayoutMode = 3; }, {"TwoRepeatR_R"}},
    {"Rotate180", [](OEMDEV& s) { s.bRotate180 = 1; }, {"Rotate180_ON"}, "  Rotate180 = Printer\n"},
    {"Rotate180", [](OEMDEV& s) { s.bRotate180 = 1; }, {}, "  Rotate180 = Driver\n"},
    {"ImageShift",
     [](OEMDEV& s) { s.bImgShift = 1, s.nImgShiftSetting = 1; },
     {"ImgShiftMFP_Printer"},
     "  ImageShift_SwitchSetup = Enable\n"},
    {"ImageShift", [](OEMDEV& s) { s.bImgShift = 1, s.nImgShiftSetting = 1; }, {"ImgShiftMFP_Driver"}},
    {"StapleWidth", [](OEMDEV& s) { s.bStaple = 1, s.nStapleMode = 6, s.nStapleWidth = 1; }, {"StapleWidthMidlle"}},
    {"Finish", [](OEMDEV& s) { s.bStaple = 0, s.bCenterStapleFold = 1; }, {"CenterStaple"}},
    {"HolePunch", [](OEMDEV& s) { s.bPunch = 1, s.nPunchNum = 1; }, {"TwoHoles"}},
    {"HolePunch", [](OEMDEV& s) { s.bPunch = 1, s.nPunchNum = 16; }, {"HolePunchOFF"}},
    {"HolePunch", [](OEMDEV& s) { s.bPunch = 1, s.nPunchNum = 11; }, {"FourHoles"}},
    {"JobOffset",
     [](OEMDEV& s) { s.bJobOffset = 1, s.bCollate = 1, s.bOffset_SortOn = 1; },
     {"JobOffsetON", "CopiesOffset"}},
    {"JobOffset",
     [](OEMDEV& s) { s.bJobOffset = 1, s.bCollate = 1, s.bOffset_SortOn = 0, s.bOffset_SortOnSheetsCopies = 1; },
     {"JobOffsetON", "CopiesOffset", "SheetsOffset"}},
    {"JobOffset", [](OEMDEV& s) { s.bJobOffset = 1, s.bCollate = 0; }, {"JobOffsetON", "SheetsOffset"}},
    {"Folding", [](OEMDEV& s) { s.bFolding = 1, s.nFoldingMode = 15; }, {"MHalfFold"}},
    {"PerfectBindMode", [](OEMDEV& s) { s.bPerfectBinding = 1, s.nCoverMode = 2; }, {"PBMode_ExceptNin1"}},
    {"PBUserMediaName", [](OEMDEV& s) { s.bPerfectBinding = 1, s.nCoverTray = 12; }, {}},
    {"RB_FrontFace", [](OEMDEV& s) { s.bRingBinding = 1, s.nDuplex = 3, s.bRB_FrontFace = 1; }, {}},
    {"RB_BackFace", [](OEMDEV& s) { s.bRingBinding = 1, s.nDuplex = 2, s.bRB_BackFace = 1; }, {"RB_BackFaceIn"}},
    {"DateStamp", [](OEMDEV& s) { s.DateTimePageNo.bDateTime = 1; }, {}, "  QZPJLVer = 2\n"},
    {"DateStamp",
     [](OEMDEV& s) { s.bHeadFooter = 1, s.DateTimePageNo.bDateTime = 1, s.DateTimePageNo.nDT_PagetoPrint = 2; },
     {"DateStampFrntCvr"},
     "  QZPJLVer = 1\n  HeaderFooterNumber = HeaderFooter\n"},
    {"DPE_DateTime", [](OEMDEV& s) { s.DateTimePageNo.bDateTime = 1; }, {"DPE_DateTimeON"}, "  QZPJLVer = 2\n"},
    {"DPE_DateTimePosition",
     [](OEMDEV& s) { s.DateTimePageNo.bDateTime = 1, s.DateTimePageNo.nDT_Position = 9; },
     {"DPE_DateTimeBottomRight"}},
    {"DPE_DateTimeColor",
     [](OEMDEV& s) { s.DateTimePageNo.bDateTime = 1, s.DateTimePageNo.nDT_Color = 1; },
     {"DPE_DateTimeBlack"}},
    {"PageStamp", Settings, {}, "  QZPJLVer = 1\n"},
    {"PageStamp", Settings, {"PageStampNone"}},
    {"DPE_PageNumber",
     [](OEMDEV& s) {
         // Page numbering and the cover check are both switched on here together with cover choice
         // 2, so the expected line rests on three settings and the dialog type.
         s.DateTimePageNo.bPageNo = 1, s.DateTimePageNo.bPN_PrintCoverCK = 1, s.DateTimePageNo.nPN_PrintCover = 2;
     },
     {"DPE_PageNumPrintBCover"},
     "  DateTimePage_DlgType = TYPE1\n"},
    {"DPE_PN_PageNumFormat",
     [](OEMDEV& s) { s.DateTimePageNo.bPageNo = 1, s.DateTimePageNo.bPN_PageNumFormat = 3; },
     {"DPE_PN_PageNum_-n-"},
     "  PageNumberType = TYPE2\n"},
    {"Numbering",
     [](OEMDEV& s) { s.bNumbering = 1, s.nNumberingMode = 1; },
     {"NumberingFrntCvr"},
     "  QZPJLVer = 1\n  HeaderFooterNumber = Number\n"},
    {"Numbering", [](OEMDEV& s) { s.bNumbering = 1; }, {"NumberingNone"}, "  QZPJLVer = 1\n"},
    {"HFE_HeadDistNum",
     [](OEMDEV& s) { s.bHeadFooter = 1, s.bHFE_PrintHeader = 1, s.bHFE_Digit = 1; },
     {"HFE_HeadDistNumNumOnly"}},
    {"HFE_TextColor", [](OEMDEV& s) { s.bHeadFooter = 1, s.nHFE_TextColor = 7; }, {"HFE_TextColorCyan"}},
    {"HFE_HeaderPosition",
     [](OEMDEV& s) { s.bHeadFooter = 1, s.nHFE_HeaderPos = 3; },
     {"HFE_HeaderRight"},
     "  QZPJLVer = 1\n"},
    {"CopyProtect", [](OEMDEV& s) { s.bCopyProtect = 1; }, {"CopyProtectOFF"}},
    {"CopyProtect", [](OEMDEV& s) { s.bCopyProtect = 1, s.bJobNumber = 1; }, {"CopyProtectON"}},
    {"CP_DateTime", Settings, {"CP_DateTimeOFF"}, "  QZPJLVer = 1\n"},
    {"CP_DateTime", Settings, {}},
    {"CP_PatternIndex", [](OEMDEV& s) { s.bCopyProtect = 1, s.bStamp = 1; }, {"CP_PatternIndex"}},
    {"CPE_CP_Pattern",
     [](OEMDEV& s) { s.bCopyProtect = 1, s.bStamp = 1, s.bCompositeMethod = 1, s.nBackPattern = 6; },
     {"CPE_CP_Pattern6"},
     "  QZPJLVer = 1\n"},
    {"DevOvlBackSelColor",
     [](OEMDEV& s) {
         // The two sides carry different colours, 7 and 2, so the single name expected for the
         // back also shows which of the two settings was used while bDevOvlSameSurface is on.
         s.nOverlay_Switch_op = 3, s.DevOvlInfo.bDevOvlBackPrint = 1, s.DevOvlInfo.bDevOvlSameSurface = 1,
         s.DevOvlInfo.DevOvlSurface.nDevOvlColor = 7, s.DevOvlInfo.DevOvlBack.nDevOvlColor = 2;
     },
     {"DevOvlBackMagenta"},
     "  Overlay_DlgType = SoftAndPrinter2Overlay\n"},
    {"DevOvlBackSelColor",
     [](OEMDEV& s) { s.nOverlay_Switch_op = 3, s.DevOvlInfo.bDevOvlBackPrint = 1; },
     {},
     "  Overlay_DlgType = SoftOverlay\n"},
    {"DevOvlPages",
     [](OEMDEV& s) { s.nOverlay_Switch_op = 3, s.DevOvlInfo.bDevOvlSurfacePrint = 1, s.DevOvlInfo.nDevOvlPages = 1; },
     {"DevOvlFirstPage"},
     "  Overlay_DlgType = SoftAndPrinter2Overlay\n"},
    {"WithHeaderPage", Settings, {}},
    // Settings the printer finishes on its own, each behind the model's switch.
    {"CropMark", [](OEMDEV& s) { s.bCropMark = 1; }, {"CropMarkON"}, "  CropMark = Enable\n"},
    {"CropMark", [](OEMDEV& s) { s.bCropMark = 1; }, {}, "  CropMark = Disable\n"},
    {"DPE_Numbering",
     [](OEMDEV& s) { s.DateTimePageNo.bNumbering = 1; },
     {"DPE_NumberingON"},
     "  DateTimePage = Enable\n"},
    {"DPE_Numbering",
     [](OEMDEV& s) { s.DateTimePageNo.bNumbering = 1; },
     {},
     "  DateTimePage = Enable\n  QZPJLVer = 1\n"},
    {"DPE_DateTimeFont",
     [](OEMDEV& s) { s.DateTimePageNo.bDateTime = 1; },
     {"DPE_DateTimeFont"},
     "  DateTimeFont = Enable\n"},
    {"DPE_DateTimeFontSize", [](OEMDEV& s) { s.DateTimePageNo.bDateTime = 1; }, {}, "  DateTimeFontSize = Disable\n"},
    {"DPE_PageNumFontSize",
     [](OEMDEV& s) { s.DateTimePageNo.bPageNo = 1; },
     {"DPE_PageNumFontSize"},
     "  DPE_PN_FontSize = Enable\n"},
    {"AutoTrapping", [](OEMDEV& s) { s.bAutoTrapping = 1; }, {"AutoTrappingON"}, "  AutoTrapping = Enable\n"},
    {"AutoTrapping", [](OEMDEV& s) { s.bAutoTrapping = 1; }, {}, "  AutoTrapping = Disable\n"},
    {"BlackOverPrint",
     [](OEMDEV& s) { s.bBlackOverPrint = 1, s.nBlackOverPrint = 1; },
     {"BlackOverPrintTextGraph"},
     "  BlackOverPrint = Enable\n  BlackOverPrint_op = Enable\n"},
    {"BlackOverPrint",
     [](OEMDEV& s) { s.bBlackOverPrint = 1, s.nBlackOverPrint = 1; },
     {"BlackOverPrintON"},
     "  BlackOverPrint = Enable\n  BlackOverPrint_op = Disable\n"},
    {"OutlineArea", [](OEMDEV& s) { s.nOutlineArea = 1; }, {"OutlineArea_All"}, "  Outline = Enable\n"},
    {"TwoColorGradation", [](OEMDEV& s) { s.nColorMode = 2, s.b2ColorGradation = 1; }, {"TwoColorGradationON"}},
    {"TwoColorGradation", [](OEMDEV& s) { s.nColorMode = 1, s.b2ColorGradation = 1; }, {}},
    {"PaperOption2", [](OEMDEV& s) { s.bPaperOption2 = 1; }, {"PaperOption2ON"}, "  PaperOption2 = Enable\n"},
    {"FeedDirection", [](OEMDEV& s) { s.nFeedDirection = 1; }, {"Feed_ShortEdge"}, "  FeedDirection = Enable\n"},
    {"FeedDirection", [](OEMDEV& s) { s.nFeedDirection = 1; }, {}, "  FeedDirection = Disable\n"},
    {"FeedDirection",
     [](OEMDEV& s) { s.nOutPaperSize = 359, s.InTrayPPFValue.nPPFIndex = 2, s.InTrayPPFValue.nPPFFeedDirection = 1; },
     {"Feed_ShortEdge"},
     "  FeedDirection = Enable\n"},
    {"FeedDirection",
     [](OEMDEV& s) { s.nOutPaperSize = 359, s.nFeedDirection = 1, s.InTrayPPFValue.nPPFIndex = 2; },
     {"Feed_LongEdge"},
     "  FeedDirection = Enable\n"},
    {"ColAdj_Screens", Settings, {"ColAdj_Screens"}, "  Dlg_ColorAdjust = TYPE3\n"},
    {"ColAdj_Screens", Settings, {}, "  Dlg_ColorAdjust = TYPE2\n"},
    {"ColAdj_ColorConfig", Settings, {"ColAdj_ColorConfig"}, "  Dlg_ColorAdjust = TYPE3\n  EntryColorConf = Enable\n"},
    {"ColAdj_ColorConfig", Settings, {}, "  Dlg_ColorAdjust = TYPE3\n  EntryColorConf = Disable\n"},
    {"ColorMngDetails",
     Settings,
     {"ColorMngDetails", "CCD_DeviceLink"},
     "  Dlg_ColorAdjust = TYPE3\n  CCD_RGBDevLink = Enable\n"},
    {"ColorMngDetails", Settings, {"ColorMngDetails"}, "  Dlg_ColorAdjust = TYPE3\n"},
    {"DrvFrontCover", [](OEMDEV& s) { s.bFrontCover = 1; }, {"DrvFrontCover"}, "  FCoverPrint = Driver\n"},
    {"DrvFrontCover", [](OEMDEV& s) { s.bFrontCover = 1, s.nDuplex = 4; }, {}, "  FCoverPrint = Driver\n"},
    {"DrvFrontCover", [](OEMDEV& s) { s.bFrontCover = 1; }, {}, "  FCoverPrint = Printer\n"},
    {"PBCoverSize",
     [](OEMDEV& s) { s.bPerfectBinding = 1, s.PBCoverPPFValue.nPPFIndex = 510; },
     {"PBCoverSizeCustom"},
     "  PBCoverSize = Enable\n"},
    {"PBCoverSize",
     [](OEMDEV& s) { s.bPerfectBinding = 1, s.PBCoverPPFValue.nPPFIndex = 7; },
     {"PBCoverSizeProfile"},
     "  PBCoverSize = Enable\n"},
    {"PBCoverSize",
     [](OEMDEV& s) { s.bPerfectBinding = 1, s.PBCoverPPFValue.nPPFIndex = 510; },
     {},
     "  PBCoverSize = Disable\n"},
    {"DrvFrontCoverProfile",
     [](OEMDEV& s) { s.bFrontCover = 1, s.FCoverPPFValue.nPPFIndex = 3; },
     {"DrvFrontCoverProfile"},
     "  FCoverPrint = Driver\n  FCover_PaperProfile = Enable\n"},
    {"DrvFrontCoverProfile",
     [](OEMDEV& s) { s.bFrontCover = 1; },
     {},
     "  FCoverPrint = Driver\n  FCover_PaperProfile = Enable\n"},
    {"DrvBackCover", [](OEMDEV& s) { s.bBackCover = 1; }, {"DrvBackCover"}, "  BCoverPrint = Driver\n"},
    {"DrvOHPSlipSheet", [](OEMDEV& s) { s.bOHP = 1, s.nOHPMode = 1; }, {"DrvOHP_Blank"}, "  OHPPrint = Driver\n"},
    {"DrvOHPSlipSheet", [](OEMDEV& s) { s.bOHP = 1, s.nOHPMode = 1; }, {}, "  OHPPrint = Printer\n"},
    {"DrvImageShiftPages", [](OEMDEV& s) { s.bImgShift = 1; }, {"DrvImageShiftPages"}, "  ImageShiftPrint = Driver\n"},
    {"DrvImageShiftPages", [](OEMDEV& s) { s.bImgShift = 1; }, {}, "  ImageShiftPrint = Printer\n"},
};

// Every rule of the table runs on a job with ordinary settings and writes only names of its own
// group; the cases then pin the decisions.
TEST_F(PjlHeader, EveryRuleRunsAndTheCasesPinItsChoice) {
    // Works in two passes. The first loads a command file with a group for each rule and runs them
    // together on the fixture's settings. The second takes the cases one at a time, with a command
    // file cut down to the case's group.
    LPCSTR group = nullptr, rule = nullptr;
    std::vector<Group> groups;
    for (DWORD i = 0; Pjl_GroupRuleAt(i, &group, &rule); ++i) {
        // The names a case expects are added to those found in the rule, since a rule may build a
        // name that its text does not spell out. Without them the entry would be missing from the
        // file and the case could not pass.
        Names words = RuleWords(group, rule);
        for (const RuleCase& c : kRuleCases)
            if (c.group == std::string(group)) words.insert(words.end(), c.expected.begin(), c.expected.end());
        groups.push_back({group, words});
    }
    UseCommands(groups);
    Header();  // all defaults: no rule may fail or write outside its group's names (checked by the lookups)

    for (const RuleCase& c : kRuleCases) {
        // The model comes first, then the settings are cleared and filled, so nothing from an
        // earlier case or from loading the model remains in them.
        UseModel({c.features, ""});
        std::memset(&dm(), 0, sizeof dm());
        // Orientation and duplex count from 1, as in the Windows DEVMODE (1 is portrait and 1 is
        // simplex), so the zero left by the clearing would not be an ordinary job.
        dm().nOrientation = 1;
        dm().nDuplex = 1;
        // Applied last, so that a case can also override the two values above, as the "Duplex" and
        // "Orientation" rows do.
        c.set(dm());
        // Only the group of the case is in the file, so its lines are all the header writes.
        std::vector<Group> one;
        // Copies the group with the full list of names gathered in the first pass, not just the
        // expected ones. A wrong decision can therefore write a wrong name and be seen.
        for (const Group& g : groups)
            if (g.name == c.group) one.push_back(g);
        // No match means that the case names a group without a rule, for instance after a rename.
        // The ASSERT ends the whole test at that point, so later cases do not run.
        ASSERT_EQ(one.size(), 1u) << c.group;
        UseCommands(one);
        // Compares order and number as well as names; a line written twice fails too.
        EXPECT_EQ(Header(), c.expected) << c.group << " with features \"" << c.features << "\"";
    }
}

// Shows what decides the order of the header. "NonUI1" is written entry by entry as the file lists
// it, "OutputMethod" contributes only the entry that fits the job, and a group that nothing
// handles stays silent even though it offers an entry.
TEST_F(PjlHeader, GroupsAreWalkedInFileOrder) {
    UseCommands({{"NonUI1", {"StartJob", "Comment", "UserName", "QZCOE", "DriverJobId", "StringCodeSet", "DateStamp"}},
                 {"JobName", {"JobNameAuto"}},
                 {"OutputMethod", {"NormalPrint", "SecurePrint"}},
                 {"Unknown", {"Unknown"}}});
    EXPECT_EQ(Header(), (Names{"StartJob", "Comment", "UserName", "QZCOE", "DriverJobId", "StringCodeSet", "DateStamp",
                               "JobNameAuto", "NormalPrint"}));
    // The same two groups in the opposite order give the opposite output, so the order comes from
    // the file and not from the rule table.
    UseCommands({{"OutputMethod", {"NormalPrint"}}, {"JobName", {"JobNameAuto"}}});
    EXPECT_EQ(Header(), (Names{"NormalPrint", "JobNameAuto"}));
}

// Checks the language table directly, then its place in a composed header, then the trailer. The
// trailer part depends on the end section that UseCommands() adds to each file.
TEST_F(PjlHeader, LanguageOfTheModelAndTrailers) {
    struct Case {
        // Uses the numbering of Windows language ids: 17 is Japanese, and 2070 (0x0816) is the
        // Portuguese of Portugal, which has an entry of its own.
        LONG country;
        // Null where the table has no entry for the id.
        const char* entry;
    } cases[] = {{1, "DrvLanguageArabic"},
                 {17, "DrvLanguageJapanese"},
                 {2070, "DrvLanguagePortuguese_pt"},
                 {4, nullptr},
                 {0, nullptr}};
    for (const Case& c : cases) {
        // Null on either side is turned into an empty string, so a missing entry matches a missing
        // expectation and a mismatch prints readable text.
        const char* got = Pjl_LanguageEntry(c.country);
        EXPECT_STREQ(got ? got : "", c.entry ? c.entry : "") << c.country;
    }
    // Which of the lines between the first and the last appear depends on the language, so the
    // test pins the two ends and a minimum of three lines.
    UseCommands({{"NonUI2", {"OsType64bit", "DrvVersion", "DrvLanguageUSA", "DrvLanguageEnglishUK", "EnterLang"}}});
    Names header = Header();
    // Has to be an ASSERT, because front() and back() are undefined on an empty list.
    ASSERT_GE(header.size(), 3u);
    EXPECT_EQ(header.front(), "OsType64bit");
    EXPECT_EQ(header.back(), "EnterLang");
    // Both "Trailer" groups end the job; the other group of the section does not.
    ASSERT_TRUE(Pjl_ComposeJobTrailer(pdev));
    // Header() has already taken the header text, so only the two trailers are left.
    EXPECT_EQ(Written(), "@PJL EOJ 1\r\n@PJL EOJ 2\r\n");
}

// The entry is written once more than there are papers: 3 local and 2 device papers give 1 + 3 + 2
// = 6 lines, and without the device feature 1 + 3 = 4. Twenty local papers would give 21 but stop
// at 10, so at most 9 papers are counted. With no papers one line remains.
TEST_F(PjlHeader, CustomPaperOncePerTableEntry) {
    struct Case {
        WORD local, device;
        const char* features;
        size_t times;
    } cases[] = {{3, 2, "  SetCustomPaper_Device = Enable\n", 6}, {3, 2, "", 4}, {20, 0, "", 10}, {0, 0, "", 1}};
    for (const Case& c : cases) {
        UseModel({c.features, ""});
        UseCommands({{"CustomPaper", {"CustomPaper"}}});
        // The table lives with pdev and keeps its contents between cases, so it is cleared before
        // the new local count goes in.
        CustomPaperBlock* table = Pjl_CustomPaperTable(pdev);
        std::memset(table, 0, sizeof *table);
        table->nLocal = c.local;
        // The device's own papers come from the printer data, read by the composer.
        std::vector<BYTE> data(12 + 112 * c.device, 0);
        // Layout of the value: 12 bytes of header with the paper count at offset 4, then 112 bytes
        // per paper with the name 4 bytes in. Two papers take 12 + 224 = 236 bytes, with names at
        // 16 and 128. The buffer is zero-filled, which ends each name.
        DWORD count = c.device;
        std::memcpy(data.data() + 4, &count, 4);
        for (DWORD i = 0; i < count; ++i) std::memcpy(data.data() + 12 + 112 * i + 4, "Device", 6);
        // An array and not a pointer to a literal, because SetPrinterDataW() takes a pointer to
        // writable text.
        WCHAR value[] = u"M-CustomPaperData";
        // Stored even when the device has no papers: the 12-byte value with count 0 replaces the
        // two papers left by the case before.
        ASSERT_EQ(SetPrinterDataW(printer, value, REG_BINARY, data.data(), static_cast<DWORD>(data.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_EQ(Header().size(), c.times) << c.local << "+" << c.device << c.features;
        // Read after Header(), since composing is what sets the counter: 5, 3, 9 and 0 for the
        // four cases.
        EXPECT_EQ(Pjl_ComposerState(pdev)->nCustomPaper, c.times - 1);
    }
}

// Covers who the job belongs to (a named recipient or the public account) and when passwords are
// held back.
TEST_F(PjlHeader, UserAuthenticationAndAccountTrack) {
    // Offers "UserAuthSVType_None" ahead of "PublicUser", yet the public cases expect it last. The
    // order of these lines is therefore the handler's own and not the file's.
    const Group auth{"UserAuthentication",
                     {"UserAuthenticationOFF", "RecipientUser", "RecipientUserName", "RecipientPassword",
                      "UserAuthSVType_None", "PublicUser", "PublicUserPassword"}};
    // Hiding passwords takes both the model's "HardSecurityMode" and the device option. The last
    // case has the feature with the option at 0, and its password is still written. With
    // authentication disabled, output method 9 drops even the OFF line.
    struct Case {
        const char* features;
        BYTE recipient;
        BYTE outputMethod;
        SHORT hardSecurity;
        Names expected;
    } cases[] = {
        {"  UserAuthentication_M = Disable\n", 0, 0, 0, {"UserAuthenticationOFF"}},
        {"  UserAuthentication_M = Disable\n", 0, 9, 0, {}},
        {"", 1, 0, 0, {"RecipientUser", "RecipientUserName", "RecipientPassword"}},
        {"", 0, 0, 0, {"PublicUser", "PublicUserPassword", "UserAuthSVType_None"}},
        // Hidden passwords leave out the user passwords (not the department's).
        {"  HardSecurityMode = Enable\n", 1, 0, 1, {"RecipientUser", "RecipientUserName"}},
        {"  HardSecurityMode = Enable\n", 0, 0, 1, {"PublicUser", "UserAuthSVType_None"}},
        {"  HardSecurityMode = Enable\n", 0, 0, 0, {"PublicUser", "PublicUserPassword", "UserAuthSVType_None"}},
    };
    for (const Case& c : cases) {
        UseModel({c.features, ""});
        // Account tracking sits in the same file so that each case also shows that the
        // department's two lines are untouched by the user's settings.
        UseCommands({auth, {"AccountTrack", {"DepartmentName", "DepartmentPassword"}}});
        dm().bRecipientUser = c.recipient;
        dm().nOutputMethod = c.outputMethod;
        // Set in each case, because the device options outlive the case and a 1 from an earlier
        // row would hide passwords in the next.
        devOption().nHardSecurityMode = c.hardSecurity;
        Names want = c.expected;
        want.push_back("DepartmentName");
        want.push_back("DepartmentPassword");
        // The casts make the message show numbers; a BYTE would be printed as a character.
        EXPECT_EQ(Header(), want) << c.features << int(c.recipient) << int(c.outputMethod);
    }
}

// The "SecurePrintId" row of the rule table gives three lines for this job. With passwords hidden
// only the last one goes: the job must stay a secure job with its id and not fall back to a normal
// print.
TEST_F(PjlHeader, HiddenPasswordsKeepTheSecureJob) {
    UseModel({"  HardSecurityMode = Enable\n  SecurePrintId = Enable\n", ""});
    UseCommands({{"OutputMethod", {"SecurePrint", "SecurePrintId", "SecPassword"}}});
    dm().nOutputMethod = 3;
    devOption().nHardSecurityMode = 1;
    EXPECT_EQ(Header(), (Names{"SecurePrint", "SecurePrintId"}));
}

// The match setting decides how finely adjustments are written. Mode 0 gives one line for the
// whole page, mode 1 gives lines for each kind of object, and mode 2 splits the brightness but
// keeps a single line for cyan.
TEST_F(PjlHeader, ColourAdjustmentModes) {
    // "ColAdj_Cyan" becomes ColAdj_CyanText, ColAdj_CyanPhoto and ColAdj_CyanGraph, in the order
    // the header writes them.
    auto perObject = [](const std::string& base) { return Names{base + "Text", base + "Photo", base + "Graph"}; };
    std::vector<Group> groups;
    // Each group offers the three object names as well as the plain one, so the choice between
    // them lies with the handler and not with what the file contains.
    for (const char* g : {"ColAdj_Brightness", "ColAdj_Cyan"}) {
        Names e = perObject(g);
        e.push_back(g);
        groups.push_back({g, e});
    }
    // The digit at the end names the object: 1 for text, 2 for photo, 3 for graphics. The names
    // without a digit are for the whole page.
    groups.push_back(
        {"ColAdj_Screen", {"OT_ScreenAuto", "OT_ScreenHiRes", "OT_ScreenAuto1", "OT_ScreenHiRes2", "OT_ScreenGrad3"}});
    // Smoothing offers no text entry (digit 1), and none is expected in mode 1: that mode writes
    // just photo and graphics.
    groups.push_back({"ColAdj_Smoothing", {"OT_SmoothAuto", "OT_SmoothDark", "OT_SmoothAuto2", "OT_SmoothDark3"}});
    // The two mode 1 rows differ only in the "ColAdj_Smoothing" feature, which takes away the two
    // smoothing lines. Mode 2 writes neither screen nor smoothing lines.
    struct Case {
        BYTE mode;
        const char* features;
        Names expected;
    } cases[] = {
        {0, "", {"ColAdj_Brightness", "ColAdj_Cyan", "OT_ScreenHiRes", "OT_SmoothDark"}},
        {1,
         "  ColAdj_Smoothing = Enable\n",
         {"ColAdj_BrightnessText", "ColAdj_BrightnessPhoto", "ColAdj_BrightnessGraph", "ColAdj_CyanText",
          "ColAdj_CyanPhoto", "ColAdj_CyanGraph", "OT_ScreenAuto1", "OT_ScreenHiRes2", "OT_ScreenGrad3",
          "OT_SmoothAuto2", "OT_SmoothDark3"}},
        {1,
         "  ColAdj_Smoothing = Disable\n",
         {"ColAdj_BrightnessText", "ColAdj_BrightnessPhoto", "ColAdj_BrightnessGraph", "ColAdj_CyanText",
          "ColAdj_CyanPhoto", "ColAdj_CyanGraph", "OT_ScreenAuto1", "OT_ScreenHiRes2", "OT_ScreenGrad3"}},
        {2, "", {"ColAdj_BrightnessText", "ColAdj_BrightnessPhoto", "ColAdj_BrightnessGraph", "ColAdj_Cyan"}},
    };
    for (const Case& c : cases) {
        UseModel({c.features, ""});
        UseCommands(groups);
        // A reference into the job settings, so these assignments are what Header() composes from.
        // They are the same for all cases; only the mode changes which of them are read.
        auto& a = dm().ColorAdjustMFP;
        a.nMatchSettings = c.mode;
        // Whole-page values, used in mode 0: screen 3 gives OT_ScreenHiRes and smoothing 2 gives
        // OT_SmoothDark.
        a.OthersAll.nScreen = 3;
        a.OthersAll.nSmoothing = 2;
        // Object values, used in mode 1 and chosen to differ from each other: screen 0, 3 and 1
        // give OT_ScreenAuto1, OT_ScreenHiRes2 and OT_ScreenGrad3. A mix-up between two objects
        // would change the names.
        a.EachText.Others.nScreen = 0;
        a.EachPhoto.Others.nScreen = 3;
        a.EachEtcType2.Others.nScreen = 1;
        a.EachPhoto.Others.nSmoothing = 0;
        a.EachEtcType2.Others.nSmoothing = 2;
        EXPECT_EQ(Header(), c.expected) << int(c.mode) << c.features;
    }
}

// A colour setting can come with a list that says which entry each group writes. Such a list takes
// the place of the group's own decision, except for the custom setting.
TEST_F(PjlHeader, ColourSettingListChoosesTheEntries) {
    // Each row pairs a group with the entry to write for it, and a blank row closes the list.
    PjlColorSettingRow photo[] = {{"Img_Halftone", "Img_Smooth"}, {"Text_Edge", "Text_EdgeON"}, {"", ""}};
    PjlColorSettingRow automatic[] = {{"Img_Halftone", "Img_Detail"}, {"", ""}};
    // Two named lists are filled in and the third element stays zeroed behind them.
    PjlCommandGroup lists[3] = {};
    std::strcpy(lists[0].szName, "Color_Photo");
    lists[0].pEntries = photo;
    std::strcpy(lists[1].szName, "Color_Auto");
    lists[1].pEntries = automatic;
    // pdev only borrows these arrays. They have to live through the Header() calls below, and the
    // pointer has to stay in force while the loop reloads the command file.
    pdev->pColorSettingLists = lists;
    const std::vector<Group> groups{{"Img_Halftone", {"Img_Smooth", "Img_Detail", "Img_UltraDetail"}},
                                    {"Text_Edge", {"Text_EdgeON", "Text_EdgeOFF"}}};
    // Setting 2 reads the photo list and 0 the automatic one. In the second case toner save is on,
    // which without a list would give Text_EdgeON; a list that leaves the group out still wins, so
    // nothing is written for it.
    struct Case {
        BYTE match;
        BYTE tonerSave;
        Names expected;
    } cases[] = {
        {2, 0, {"Img_Smooth", "Text_EdgeON"}},
        {0, 1, {"Img_Detail"}},                       // the list has no "Text_Edge" row: nothing
        {8, 0, {"Img_UltraDetail", "Text_EdgeOFF"}},  // custom: the group's own settings
    };
    for (const Case& c : cases) {
        UseCommands(groups);
        dm().nColorMatch = c.match;
        dm().bTonerSave = c.tonerSave;
        dm().ColorImage.nScreen = 0;
        EXPECT_EQ(Header(), c.expected) << int(c.match);
    }
    // The same job as the second case, now without lists, gives the opposite picture: the halftone
    // group is silent and the edge group writes its line.
    pdev->pColorSettingLists = nullptr;
    UseCommands(groups);
    dm().nColorMatch = 0;
    dm().bTonerSave = 1;
    EXPECT_EQ(Header(), (Names{"Text_EdgeON"}));  // no list: only the toner-save fallback
}

// ---- the middle-server login and forced secure print, on a model with device options ----

// The device options the authentication and secure-print rules look at.
const char kAuthOptions[] = R"(
key DeviceOption text
  item name=OpFixSecurePrint
  item name=DevUserAuthentication
end
key OpFixSecurePrint text
  default DisOpFixSecurePrint
  item name=DisOpFixSecurePrint
  item name=EnaOpFixSecurePrint
end
key DevUserAuthentication text
  default DevUserAuthentic_Off
  item name=DevUserAuthentic_Off
  item name=DevUserAuthentic_InterSV
end
)";

// Adds what the login and secure-print tests need beyond PjlHeader: a model that has device
// options, and command entries whose text contains placeholders.
class PjlHeaderOptions : public PjlHeader {
protected:
    // Replaces the loaded model. Pointers into the old model data, such as an earlier result of
    // Rdr_DeviceOptions(), must not be used afterwards, which is why the tests ask for it again
    // after each call.
    void UseModelWithOptions(const std::string& features) {
        while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
        // The option keys are appended to the generated model source, so features and options end
        // up in one compiled file. The loader is then given the folder, not the file name.
        pt::CompileTo(pt::ModelSource({features, ""}) + kAuthOptions, folder + "model.zpds", folder + "ZELTOR_D.ZPD");
        std::u16string wide(folder.begin(), folder.end());
        ASSERT_TRUE(Rdr_LoadModelDataFrom(wide.c_str()));
        // Without this check, selecting an option later would fail with no hint that the model has
        // no options at all.
        ASSERT_NE(Rdr_DeviceOptions(), nullptr);
    }
    // One group whose entries write "@PJL E <entry><suffix>", the suffix holding placeholders.
    void UseGroup(const std::string& group, const std::vector<std::pair<std::string, std::string>>& entries) {
        // Writes a start section only, so a test that uses this helper can compose the header but
        // has no trailer groups.
        std::string src = "section PJL_StartCommand\n  group " + group + "\n";
        // The suffix goes inside the quoted line, straight after the name. An entry with the
        // suffix "=%s{...}" therefore comes back from Header() as "name=value", while an empty
        // suffix gives the bare name. Names are not checked for repeats here.
        for (const auto& [name, suffix] : entries)
            src += "    " + name + " = \"\\\"@PJL E " + name + suffix + "\\\\r\\\\n\\\"\"\n";
        src += "  end\nend\n";
        Pjl_FreeCommandTables(pdev);
        const std::string path = folder + "ZELTOR_M.ZPD";
        pt::CompileTo(src, folder + "commands.zpds", path);
        std::u16string wide(path.begin(), path.end());
        ASSERT_TRUE(Pjl_LoadCommandFileFrom(pdev, wide.c_str()));
    }
};

// A login form that declares 12 controls: the header carries the first 10 (the input holds no more),
// each by its type, and the count it gives is 10.
TEST_F(PjlHeaderOptions, MiddleServerLoginWritesAtMostTenControls) {
    // Holds the entries of all three outcomes (form login, no server, authentication off), so each
    // case could write the lines of another and be caught.
    std::vector<std::pair<std::string, std::string>> entries = {
        {"RecipientUser", ""},
        {"RecipientUserName", ""},
        {"UserAuthenticationOFF", ""},
        {"UserAuthSVType_None", ""},
        {"Interim_SelectType_Flex", ""},
        {"Interim_ControlCount", "=%s{X(InpControlCount),-1,A,N}"},
        {"Interim_ControlID", "=%s{X(InpControlNumber),-1,A,N}:%s{X(InpControlID),31,A,N}"},
        {"Interim_ControlType", ""},
        {"Interim_ScreenID", ""}};
    for (const char* e :
         {"Interim_String", "Interim_Numeric", "Interim_Toggle", "Interim_Select", "Interim_Year", "Interim_Month",
          "Interim_Day", "Interim_Hour", "Interim_Minute", "Interim_TimeZoneHour", "Interim_TimeZoneMinute"})
        entries.push_back({e, ""});
    // Zeroed first, because the keys below are copied without their ending zero. The field count
    // is set above the capacity on purpose: the composer must go by the smaller of the two, as the
    // input has no eleventh field to read.
    MiddleServerInput login{};
    login.nFields = 12;
    // {control type, date-time kind}: 7 and date kind 9 write nothing of their own.
    const BYTE kinds[LOGIN_FIELDS][2] = {{1, 0}, {2, 0}, {3, 0}, {6, 0}, {4, 1},
                                         {4, 2}, {4, 3}, {4, 4}, {7, 0}, {4, 9}};
    // Fills all the fields with keys K1 to K10 and the kinds from the table, so field i has the
    // key i + 1.
    for (int i = 0; i < LOGIN_FIELDS; ++i) {
        const std::string key = "K" + std::to_string(i + 1);
        std::memcpy(login.Fields[i] + LOGIN_FIELD_KEY, key.c_str(), key.size());
        login.Fields[i][LOGIN_FIELD_KIND] = kinds[i][0];
        login.Fields[i][LOGIN_DATE_KIND] = kinds[i][1];
    }
    // Set once for all cases; it belongs to pdev and not to the model, which each case loads
    // again.
    std::memcpy(pdev->MiddleServerLogin, &login, sizeof login);

    const Names ymdhm{"Interim_Year", "Interim_Month", "Interim_Day", "Interim_Hour", "Interim_Minute"};
    // Goes by the same index as the kinds table. Type 4 is split by its date-time kind: 1 gives
    // date and time, 2 the date, 3 the time, and 4 date and time followed by the time zone.
    const std::vector<Names> perControl = {{"Interim_String"},
                                           {"Interim_Numeric"},
                                           {"Interim_Toggle"},
                                           {"Interim_Select"},
                                           ymdhm,
                                           {"Interim_Year", "Interim_Month", "Interim_Day"},
                                           {"Interim_Hour", "Interim_Minute"},
                                           {"Interim_Year", "Interim_Month", "Interim_Day", "Interim_Hour",
                                            "Interim_Minute", "Interim_TimeZoneHour", "Interim_TimeZoneMinute"},
                                           {},
                                           {}};
    // The form login writes the user line but not "RecipientUserName", although the file offers
    // it. The count comes before the controls.
    Names login10{"RecipientUser", "Interim_SelectType_Flex", "Interim_ControlCount=10"};
    // Control numbers start at 1, so field 0 gives "Interim_ControlID=1:K1" and the type line,
    // followed by the lines of its kind. The fields that write nothing of their own still get
    // these first two lines.
    for (int i = 0; i < LOGIN_FIELDS; ++i) {
        login10.push_back("Interim_ControlID=" + std::to_string(i + 1) + ":K" + std::to_string(i + 1));
        login10.push_back("Interim_ControlType");
        login10.insert(login10.end(), perControl[i].begin(), perControl[i].end());
    }
    login10.push_back("Interim_ScreenID");

    // The three cases start from the same device option and the same login data; only the model's
    // features and the kind of user decide whether the form is used.
    struct Case {
        const char* features;
        BYTE recipient;
        Names expected;
    } cases[] = {
        {"  AuthenticationServerSetting = Enable\n  InterimAuthenticSetting = Enable\n", 1, login10},
        // The shared account never logs in through the form.
        {"  AuthenticationServerSetting = Enable\n  InterimAuthenticSetting = Enable\n", 0, {"UserAuthSVType_None"}},
        // Without the model's login setting the inter-server choice counts as no authentication.
        {"  AuthenticationServerSetting = Enable\n", 1, {"UserAuthenticationOFF"}},
    };
    for (const Case& c : cases) {
        UseModelWithOptions(c.features);
        UseGroup("UserAuthentication", entries);
        // Selected by name through the option table of the model just loaded, so it has to follow
        // UseModelWithOptions().
        ASSERT_TRUE(Rdr_SetDevOptionValue(&devOption(), Rdr_DeviceOptions(), "DevUserAuthentication",
                                          "DevUserAuthentic_InterSV"))
            << c.features;
        dm().bRecipientUser = c.recipient;
        dm().nOutputMethod = 0;
        EXPECT_EQ(Header(), c.expected) << c.features << int(c.recipient);
        // The counter that composing leaves behind must also stay within the fields, not only the
        // lines that were written.
        EXPECT_LE(Pjl_ComposerState(pdev)->nInputControl, static_cast<DWORD>(LOGIN_FIELDS));
    }
}

// Secure print forced by the model ("FixSecurePrint") together with the device (the device option
// "OpFixSecurePrint" on kind 2, the printer's switch on kinds 1 and 2), unless the printer's fixed
// settings ("DD-FixSetting") name the output method.
TEST_F(PjlHeaderOptions, SecurePrintForcedByModelAndDevice) {
    // What the printer's fixed-setting value holds in a case: no value, one that names the output
    // method, one that names something else, or one that names the output method but is a byte too
    // short.
    enum Fixed { kNone, kOutputMethod, kOtherFeature, kShortBlock };
    struct Case {
        const char* what;
        const char* kind;
        const char* option;  // value of "OpFixSecurePrint" to select, or none
        SHORT deviceSwitch;
        Fixed fixed;
        bool forced;
    } cases[] = {
        {"kind 1 with the printer's switch", "Enable", nullptr, 1, kNone, true},
        {"kind 1 without the switch", "Enable", nullptr, 0, kNone, false},
        {"kind 2 with the device option", "TYPE2", "EnaOpFixSecurePrint", 0, kNone, true},
        {"kind 2 with the option off", "TYPE2", "DisOpFixSecurePrint", 0, kNone, false},
        {"kind 2 with the switch", "TYPE2", "DisOpFixSecurePrint", 1, kNone, true},
        {"kind 0 ignores the switch", "Disable", nullptr, 1, kNone, false},
        {"the output method is a fixed setting", "Enable", nullptr, 1, kOutputMethod, false},
        {"another feature is fixed", "Enable", nullptr, 1, kOtherFeature, true},
        {"a fixed-setting block of 451 bytes is ignored", "Enable", nullptr, 1, kShortBlock, true},
    };
    for (const Case& c : cases) {
        UseModelWithOptions(std::string("  FixSecurePrint = ") + c.kind + "\n");
        // Two groups depend on the output method. A forced job must change both, which is why
        // "SecurePrint" is expected twice, first with the password line and then alone from
        // "JobRetention".
        UseCommands({{"OutputMethod", {"NormalPrint", "SecurePrint", "SecPassword"}},
                     {"JobRetention", {"NormalPrint", "SecurePrint"}}});
        // Clears the option chosen by the case before, since several cases select none and would
        // inherit it.
        std::memset(&devOption(), 0, sizeof devOption());
        if (c.option) {
            ASSERT_TRUE(Rdr_SetDevOptionValue(&devOption(), Rdr_DeviceOptions(), "OpFixSecurePrint", c.option))
                << c.what;
        }
        devOption().nFixSecurePrint = c.deviceSwitch;
        WCHAR name[] = u"DD-FixSetting";
        // Removes the block of an earlier case. The result is ignored because there may be nothing
        // to delete.
        DeletePrinterDataW(printer, name);
        if (c.fixed != kNone) {
            // The name that matters stands second, behind "Staple", so the search has to go
            // through the block and not stop at its first entry.
            RdrFixSetting block{};
            block.nCount = 2;
            std::strcpy(block.aszName[0], "Staple");
            std::strcpy(block.aszName[1], c.fixed == kOtherFeature ? "OutputTray" : "OutputMethod");
            // The short block names the output method too. If it were accepted it would prevent
            // the forcing, so the expected forced result proves that it was ignored.
            const DWORD size = c.fixed == kShortBlock ? RDR_FIX_SETTING_SIZE - 1 : RDR_FIX_SETTING_SIZE;
            ASSERT_EQ(SetPrinterDataW(printer, name, REG_BINARY, reinterpret_cast<BYTE*>(&block), size),
                      static_cast<DWORD>(ERROR_SUCCESS));
        }
        // Reset for each case, because composing a forced job changes this field.
        dm().nOutputMethod = 0;
        const Names expected =
            c.forced ? Names{"SecurePrint", "SecPassword", "SecurePrint"} : Names{"NormalPrint", "NormalPrint"};
        EXPECT_EQ(Header(), expected) << c.what;
        // The forced method is written back into the job settings as 3, so whatever reads them
        // afterwards sees a secure job as well. The unary plus turns the BYTE into an int, which
        // makes a failure print a number.
        EXPECT_EQ(+dm().nOutputMethod, c.forced ? 3 : 0) << c.what;
    }
    // A kind-1 model offers no value of the device option: only the switch can force it.
    UseModelWithOptions("  FixSecurePrint = Enable\n");
    EXPECT_FALSE(Rdr_SetDevOptionValue(&devOption(), Rdr_DeviceOptions(), "OpFixSecurePrint", "EnaOpFixSecurePrint"));
}

// The default command file: a job's whole header is a run of well-formed PJL lines.
TEST_F(PjlHeader, DefaultCommandFileGivesACompleteHeader) {
    // Lists only lines that must be present. Other lines are allowed, and apart from the closing
    // line their order is not checked.
    struct Case {
        const char* what;
        std::function<void(OEMDEV&)> set;
        std::vector<std::string> lines;
    } cases[] = {
        {"default", Settings, {"@PJL JOB", "@PJL SET QZOUTPUT=PRINT", "@PJL ENTER LANGUAGE=PCLXL"}},
        {"colour and finishing",
         [](OEMDEV& s) {
             s.nColorMode = 2, s.nSelectTwoColors = 3, s.bStaple = 1, s.nStapleMode = 3, s.bPunch = 1, s.nPunchNum = 2;
             s.nDuplex = 2, s.bCollate = 1, s.nCopies = 3, s.ColorAdjustMFP.nMatchSettings = 1;
         },
         {"@PJL SET QZTWOCOLORS=BLACKCYAN", "@PJL SET QZFINISH=LEFT1POINT", "@PJL SET DUPLEX=ON", "@PJL SET QTY=3",
          "@PJL SET QZQUALITYADJUSTMODE=QAMDETAIL"}},
        {"secure job", [](OEMDEV& s) { s.nOutputMethod = 3; }, {"@PJL SET QZOUTPUT=SECURE", "@PJL SET HOLD=PRIVATE"}},
    };
    // Uses the command file from the build's output folder rather than one written by the test, so
    // a change to that file can make this test fail.
    const std::string path = zt::BinDir() + "/ZELTOR_M.ZPD";
    std::u16string wide(path.begin(), path.end());
    for (const Case& c : cases) {
        Pjl_FreeCommandTables(pdev);
        ASSERT_TRUE(Pjl_LoadCommandFileFrom(pdev, wide.c_str())) << path;
        std::memset(&dm(), 0, sizeof dm());
        // An ordinary job in Windows DEVMODE numbers: portrait, simplex, A4 paper (9) and
        // automatic tray choice (7).
        dm().nOrientation = 1, dm().nDuplex = 1, dm().nPaperSize = dm().nOutPaperSize = 9, dm().nDefaultSource = 7;
        // Must follow the defaults, because the finishing case replaces the duplex value set
        // there.
        c.set(dm());
        ASSERT_TRUE(Pjl_ComposeJobHeader(pdev));
        ASSERT_TRUE(Pjl_ComposeJobTrailer(pdev));
        zt::PjlJob job = zt::SplitPjl(Written());
        // Stops here when nothing was split off, since back() below needs at least one line.
        ASSERT_FALSE(job.lines.empty()) << c.what;
        std::set<std::string> seen;
        for (const std::string& line : job.lines) {
            // Stands for the universal exit sequence, which is not a PJL line and has no "@PJL "
            // prefix.
            if (line == "<UEL>") continue;
            // rfind() with position 0 can match only at the start of the line, so this tests the
            // prefix.
            EXPECT_EQ(line.rfind("@PJL ", 0), 0u) << c.what << ": " << line;
            // A control character inside a line would mean a stray line break or an escape left in
            // a value.
            for (char ch : line) EXPECT_GE(static_cast<unsigned char>(ch), 0x20u) << line;
            seen.insert(line);
        }
        // The printer leaves PJL at this command and treats what follows as page data, so no
        // header line may come after it.
        EXPECT_EQ(job.lines.back(), "@PJL ENTER LANGUAGE=PCLXL") << c.what;
        for (const std::string& want : c.lines) EXPECT_TRUE(seen.count(want)) << c.what << ": " << want;
    }
}

// The default model with the default command file: the staple group finds the entry of the job's
// staple item by the item's name, so a stapled job keeps its staple line.
TEST_F(PjlHeader, DefaultModelStapledJobHasItsStapleLine) {
    while (Rdr_ModelRefCount() > 0) Rdr_ReleaseModelData();
    // Drops all references to the fixture's small model before the default one is loaded from the
    // build's output folder.
    const std::string bin = zt::BinDir() + "/";
    ASSERT_TRUE(Rdr_LoadModelDataFrom(std::u16string(bin.begin(), bin.end()).c_str()));
    const std::string path = bin + "ZELTOR_M.ZPD";
    ASSERT_TRUE(Pjl_LoadCommandFileFrom(pdev, std::u16string(path.begin(), path.end()).c_str()));
    // The third row shows the fallback: with stapling on but mode 42, the line says OFF and is not
    // left out. The last row does the same lookup for punching, with stapling off.
    const struct {
        BYTE staple, mode, punch, punchNum;
        const char* line;
    } cases[] = {
        {1, 3, 0, 0, "@PJL SET QZSTAPLE=LEFT1POINT"},
        {1, 8, 0, 0, "@PJL SET QZSTAPLE=CENTER"},
        {1, 42, 0, 0, "@PJL SET QZSTAPLE=OFF"},  // a mode that no item has
        {0, 0, 1, 5, "@PJL SET QZPUNCH=2"},
    };
    for (const auto& c : cases) {
        // Model and command file are loaded once for all rows, so only the job settings are
        // rebuilt here. The rows therefore also show that one load can serve several headers.
        std::memset(&dm(), 0, sizeof dm());
        dm().nOrientation = 1, dm().nDuplex = 1, dm().nPaperSize = dm().nOutPaperSize = 9, dm().nDefaultSource = 7;
        dm().bStaple = c.staple, dm().nStapleMode = c.mode, dm().bPunch = c.punch, dm().nPunchNum = c.punchNum;
        ASSERT_TRUE(Pjl_ComposeJobHeader(pdev));
        const zt::PjlJob job = zt::SplitPjl(Written());
        // Looks for the line anywhere in the header; its position is not part of this test.
        const std::set<std::string> seen(job.lines.begin(), job.lines.end());
        EXPECT_TRUE(seen.count(c.line)) << c.line;
    }
}

}  // namespace
