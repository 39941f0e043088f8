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
#include "pjl_emit.h"
#include "pjl_fixture.h"
#include "pjl_job_header.h"
#include "pjl_lines.h"
#include "pjl_values.h"
#include "rdr_pdev.h"
#include "win/registry.h"
#include "win/spooler.h"

namespace {

// One group of a command file to be compiled. Both levels are kept as vectors because order
// matters: the composer walks groups in file order, and several expected results depend on it.
// Duplicate entries are allowed here, since UseCommands keeps the first of equal names.
struct Group {
  std::string name;
  std::vector<std::string> entries;
};

class PjlHeader : public pt::PjlTest {
 protected:
  // The colour lists are arrays local to a test, so the pointer is cleared before anything later
  // can follow it. Both steps need pdev, so they come before the base class tear-down.
  void TearDown() override {
    pdev->pColorSettingLists = nullptr;
    Pjl_FreeCommandTables(pdev);
    PjlTest::TearDown();
  }

  // A command file whose entries write "@PJL E <entry>" lines, with an end section of two trailers.
  void UseCommands(const std::vector<Group>& groups) {
    // The text passes through two levels of escaping. For the entry CollateON the C++ literals
    // produce CollateON = "\"@PJL E CollateON\\r\\n\"" in the source. The data compiler strips one
    // level, leaving a quoted string with \r\n still spelled out, and the command-file reader
    // turns that into the real line end.
    std::string src = "section PJL_StartCommand\n";
    for (const Group& g : groups) {
      src += "  group " + g.name + "\n";
      // The set is per group, so a name may recur in another group. RuleWords returns repeated
      // words, and the first occurrence fixes the place of the entry within the group.
      std::set<std::string> seen;
      for (const std::string& e : g.entries)
        if (seen.insert(e).second) src += "    " + e + " = \"\\\"@PJL E " + e + "\\\\r\\\\n\\\"\"\n";
      src += "  end\n";
    }
    // The end section is the same for all callers: two groups named Trailer with a differently
    // named one between them. This lets a test see that the trailer collects both by name instead
    // of stopping at the first or writing the whole section.
    src += "end\nsection PJL_EndCommand\n  group Trailer\n    EndJob = \"\\\"@PJL EOJ 1\\\\r\\\\n\\\"\"\n  end\n"
           "  group Other\n    EndJob = \"\\\"@PJL EOJ X\\\\r\\\\n\\\"\"\n  end\n"
           "  group Trailer\n    EndJob = \"\\\"@PJL EOJ 2\\\\r\\\\n\\\"\"\n  end\nend\n";
    // Tables of an earlier call are released before the new file is loaded, so a test may call
    // this repeatedly to switch command files.
    Pjl_FreeCommandTables(pdev);
    const std::string path = folder + "ZELTOR_M.ZPD";
    pt::CompileTo(src, folder + "commands.zpds", path);
    // Widens byte by byte, one UTF-16 unit per char, which is correct only while the path is plain
    // ASCII.
    std::u16string wide(path.begin(), path.end());
    // A failed ASSERT returns from this helper only; the calling test carries on with whatever
    // tables are then loaded.
    ASSERT_TRUE(Pjl_LoadCommandFileFrom(pdev, wide.c_str()));
  }

  // The entry names the header wrote, in order.
  std::vector<std::string> Header() {
    // The composer's return value is not looked at; the result is judged by the bytes alone.
    // Written() also drains the stream, so what a later step writes, such as the trailer, can be
    // compared without the header in front of it.
    Pjl_ComposeJobHeader(pdev);
    std::vector<std::string> names;
    std::string out = Written();
    // The space after the E in the marker keeps lines such as "@PJL EOJ" and "@PJL ENTER" out of
    // the result. The marker is 7 characters long: for "@PJL E CollateON\r\n" at 0 the line end is
    // at 16, and 16 - 0 - 7 = 9 characters give CollateON.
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
  // The result is deliberately too wide. The rule is cut into words without being parsed, so
  // setting names, numbers and "else" become entries too. They do no harm, because an entry is
  // written only when a rule picks it. What matters is that a name the rule can pick is not absent
  // from the file.
  Names words{group};
  // The hyphen counts as a word character because entry names can contain it, as in
  // DPE_PN_PageNum_-n-. The cast to unsigned char is needed because isalnum is undefined for
  // negative values.
  auto wordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
  for (size_t i = 0; i < rule.size();) {
    if (!wordChar(rule[i])) { ++i; continue; }
    size_t j = i;
    while (j < rule.size() && wordChar(rule[j])) ++j;
    words.push_back(rule.substr(i, j - i));
    i = j;
  }
  // Endings that a service may append to its prefix. In spite of the array's name they include
  // positions, placement words and trays as well as colours. A service that can produce a new
  // ending needs it added here, or the name has to appear as an expected result in kRuleCases.
  const char* colors[] = {"Black", "Red", "Green", "Blue", "Yellow", "Magenta", "Cyan", "DevSetting", "Full",
                          "TopLeft", "Top", "TopRight", "Left", "Center", "Right", "BottomLeft", "Bottom",
                          "BottomRight", "Placement", "Back", "Front", "Tray1", "Tray2", "Tray3", "Tray4", "Tray5"};
  // Prefixes of the "$service(prefix,field)" words.
  for (size_t at = rule.find('$'); at != std::string::npos; at = rule.find('$', at + 1)) {
    // For "$service(HFE_TextColor,field)" the parenthesis is at 8 and the comma at 22, so the
    // prefix is the 13 characters between them, and words such as HFE_TextColorBlack and
    // HFE_TextColorCyan are added.
    size_t open = rule.find('(', at), comma = rule.find(',', at);
    if (open == std::string::npos || comma == std::string::npos || comma < open) continue;
    // A space between the "$" and the parenthesis means that the parenthesis belongs to a later
    // part of the rule and this service word has no argument list of its own.
    if (rule.find(' ', at) < open) continue;
    for (const char* c : colors) words.push_back(rule.substr(open + 1, comma - open - 1) + c);
  }
  return words;
}

// Runs each rule through the checker and requires group names to be unique. Uniqueness also
// matters to the case test below, which expects exactly one command-file group for each case.
TEST(PjlGroupRules, EveryRowIsWholeAndNamedOnce) {
  std::set<std::string> groups;
  LPCSTR group = nullptr, rule = nullptr;
  DWORD rows = 0;
  for (DWORD i = 0; Pjl_GroupRuleAt(i, &group, &rule); ++i, ++rows) {
    char error[128];
    EXPECT_TRUE(Pjl_CheckGroupRule(rule, error, sizeof error)) << group << ": " << error;
    EXPECT_TRUE(groups.insert(group).second) << "second rule for " << group;
  }
  // Without this an empty table would pass, since the loop would check nothing.
  EXPECT_GT(rows, 0u);
}

TEST(PjlGroupRules, BrokenRulesAreRefused) {
  const char* broken[] = {
      "nOutputMethod=3 ? ",           // no action
      "{nOutputMethod: 0=}",          // case without an entry
      "noSuchSetting ? A",            // unknown name
      "{nDuplex 1=A}",                // no ":"
      "nDuplex=x ? A",                // not a number
      "$noSuchService",
      "A; (nDuplex=1 ? B",            // open parenthesis
  };
  // The checker is called with no error buffer here, so it has to work both with and without one.
  for (const char* r : broken) EXPECT_FALSE(Pjl_CheckGroupRule(r, nullptr, 0)) << r;
  // One rule that packs the accepted syntax together: value lists and ranges, negation, && and ||,
  // a model setting behind "M.", an else branch holding a case block, a negative range, a star
  // case, and "@" as an action of its own. A change to the parser that drops one of these fails
  // here.
  EXPECT_TRUE(Pjl_CheckGroupRule("nDuplex=1,3..4 && !bTrim || M.QZPJLVer>1 ? A B else {nNup: -2..0=C *=D}; @", nullptr, 0));
}

// One decision of a group rule. An empty expected list is a real expectation: the group must write
// nothing. The features text is pasted into the model source, so it must consist of whole lines,
// each with its own line end.
struct RuleCase {
  const char* group;
  std::function<void(OEMDEV&)> set;
  Names expected;
  const char* features = "";
};

// Leaves the job at the base settings, for rows in which the model features alone decide.
void Settings(OEMDEV&) {}

// Each row starts from zeroed settings with nOrientation and nDuplex at 1, and names only what
// differs. Paired rows keep the job and change the model: nDuplex = 3 gives DuplexOFF and
// LayoutBooklet4in1, but DuplexON and LayoutNormal once BookletPrint is Driver. Others pin the
// ends of a scale: nMonoDensity -5 gives LowDensityLevel1 and 0 gives LowDensityLevel6. Values
// without an entry, such as nThinning = 5 or nNup = 8, write nothing.
const RuleCase kRuleCases[] = {
    {"JobName", Settings, {"JobNameAuto"}},
    {"QzDriver", Settings, {"QzDriver"}},
    {"QzDriver", Settings, {}, "  QZPJLVer = 1\n"},
    {"OutputMethod", [](OEMDEV& s) { s.nOutputMethod = 4; }, {}},
    {"JobRetention", [](OEMDEV& s) { s.nOutputMethod = 4; }, {"ProofPrint"}},
    {"OutputMethod", [](OEMDEV& s) { s.nOutputMethod = 3; }, {"SecurePrint", "SecurePrintId", "SecPassword"},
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
    {"ColAdj_MatchBalance", [](OEMDEV& s) { s.ColorAdjustMFP.nMatchSettings = 1, s.ColorAdjustMFP.EachEtc.nMatchBalance = 3; },
     {"Each_MB_Photo"}},
    {"Smoothing", [](OEMDEV& s) { s.bSmoothing = 1, s.nSmoothing = 4; }, {"SmoothingOFF"}},
    {"Orientation", [](OEMDEV& s) { s.nOrientation = 2; }, {"Landscape"}},
    {"TrayChain", [](OEMDEV& s) { s.nDefaultSource = 7; }, {"TrayChainYES"}},
    {"TrayChain", [](OEMDEV& s) { s.nDefaultSource = 258; }, {"TrayChainNO"}},
    {"FrontCover", [](OEMDEV& s) { s.bFrontCover = 1, s.nFrontCoverMode = 5; }, {"Print_Fcover_PJL"}},
    {"FrontCover", [](OEMDEV& s) { s.bFrontCover = 1, s.nFrontCoverMode = 5; }, {"FrontCoverOFF"},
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
    {"ImageShift", [](OEMDEV& s) { s.bImgShift = 1, s.nImgShiftSetting = 1; }, {"ImgShiftMFP_Printer"},
     "  ImageShift_SwitchSetup = Enable\n"},
    {"ImageShift", [](OEMDEV& s) { s.bImgShift = 1, s.nImgShiftSetting = 1; }, {"ImgShiftMFP_Driver"}},
    {"StapleWidth", [](OEMDEV& s) { s.bStaple = 1, s.nStapleMode = 6, s.nStapleWidth = 1; }, {"StapleWidthMidlle"}},
    {"Finish", [](OEMDEV& s) { s.bStaple = 0, s.bCenterStapleFold = 1; }, {"CenterStaple"}},
    {"HolePunch", [](OEMDEV& s) { s.bPunch = 1, s.nPunchNum = 1; }, {"TwoHoles"}},
    {"HolePunch", [](OEMDEV& s) { s.bPunch = 1, s.nPunchNum = 16; }, {"HolePunchOFF"}},
    {"HolePunch", [](OEMDEV& s) { s.bPunch = 1, s.nPunchNum = 11; }, {"FourHoles"}},
    {"JobOffset", [](OEMDEV& s) { s.bJobOffset = 1, s.bCollate = 1, s.bOffset_SortOn = 1; }, {"JobOffsetON", "CopiesOffset"}},
    {"JobOffset", [](OEMDEV& s) { s.bJobOffset = 1, s.bCollate = 1, s.bOffset_SortOn = 0, s.bOffset_SortOnSheetsCopies = 1; },
     {"JobOffsetON", "CopiesOffset", "SheetsOffset"}},
    {"JobOffset", [](OEMDEV& s) { s.bJobOffset = 1, s.bCollate = 0; }, {"JobOffsetON", "SheetsOffset"}},
    {"Folding", [](OEMDEV& s) { s.bFolding = 1, s.nFoldingMode = 15; }, {"MHalfFold"}},
    {"PerfectBindMode", [](OEMDEV& s) { s.bPerfectBinding = 1, s.nCoverMode = 2; }, {"PBMode_ExceptNin1"}},
    {"PBUserMediaName", [](OEMDEV& s) { s.bPerfectBinding = 1, s.nCoverTray = 12; }, {}},
    {"RB_FrontFace", [](OEMDEV& s) { s.bRingBinding = 1, s.nDuplex = 3, s.bRB_FrontFace = 1; }, {}},
    {"RB_BackFace", [](OEMDEV& s) { s.bRingBinding = 1, s.nDuplex = 2, s.bRB_BackFace = 1; }, {"RB_BackFaceIn"}},
    {"DateStamp", [](OEMDEV& s) { s.DateTimePageNo.bDateTime = 1; }, {}, "  QZPJLVer = 2\n"},
    {"DateStamp", [](OEMDEV& s) { s.bHeadFooter = 1, s.DateTimePageNo.bDateTime = 1, s.DateTimePageNo.nDT_PagetoPrint = 2; },
     {"DateStampFrntCvr"}, "  QZPJLVer = 1\n  HeaderFooterNumber = HeaderFooter\n"},
    {"DPE_DateTime", [](OEMDEV& s) { s.DateTimePageNo.bDateTime = 1; }, {"DPE_DateTimeON"}, "  QZPJLVer = 2\n"},
    {"DPE_DateTimePosition", [](OEMDEV& s) { s.DateTimePageNo.bDateTime = 1, s.DateTimePageNo.nDT_Position = 9; },
     {"DPE_DateTimeBottomRight"}},
    {"DPE_DateTimeColor", [](OEMDEV& s) { s.DateTimePageNo.bDateTime = 1, s.DateTimePageNo.nDT_Color = 1; },
     {"DPE_DateTimeBlack"}},
    {"PageStamp", Settings, {}, "  QZPJLVer = 1\n"},
    {"PageStamp", Settings, {"PageStampNone"}},
    {"DPE_PageNumber", [](OEMDEV& s) { s.DateTimePageNo.bPageNo = 1, s.DateTimePageNo.bPN_PrintCoverCK = 1,
                                       s.DateTimePageNo.nPN_PrintCover = 2; },
     {"DPE_PageNumPrintBCover"}, "  DateTimePage_DlgType = TYPE1\n"},
    {"DPE_PN_PageNumFormat", [](OEMDEV& s) { s.DateTimePageNo.bPageNo = 1, s.DateTimePageNo.bPN_PageNumFormat = 3; },
     {"DPE_PN_PageNum_-n-"}, "  PageNumberType = TYPE2\n"},
    {"Numbering", [](OEMDEV& s) { s.bNumbering = 1, s.nNumberingMode = 1; }, {"NumberingFrntCvr"},
     "  QZPJLVer = 1\n  HeaderFooterNumber = Number\n"},
    {"Numbering", [](OEMDEV& s) { s.bNumbering = 1; }, {"NumberingNone"}, "  QZPJLVer = 1\n"},
    {"HFE_HeadDistNum", [](OEMDEV& s) { s.bHeadFooter = 1, s.bHFE_PrintHeader = 1, s.bHFE_Digit = 1; },
     {"HFE_HeadDistNumNumOnly"}},
    {"HFE_TextColor", [](OEMDEV& s) { s.bHeadFooter = 1, s.nHFE_TextColor = 7; }, {"HFE_TextColorCyan"}},
    {"HFE_HeaderPosition", [](OEMDEV& s) { s.bHeadFooter = 1, s.nHFE_HeaderPos = 3; }, {"HFE_HeaderRight"},
     "  QZPJLVer = 1\n"},
    {"CopyProtect", [](OEMDEV& s) { s.bCopyProtect = 1; }, {"CopyProtectOFF"}},
    {"CopyProtect", [](OEMDEV& s) { s.bCopyProtect = 1, s.bJobNumber = 1; }, {"CopyProtectON"}},
    {"CP_DateTime", Settings, {"CP_DateTimeOFF"}, "  QZPJLVer = 1\n"},
    {"CP_DateTime", Settings, {}},
    {"CP_PatternIndex", [](OEMDEV& s) { s.bCopyProtect = 1, s.bStamp = 1; }, {"CP_PatternIndex"}},
    {"CPE_CP_Pattern", [](OEMDEV& s) { s.bCopyProtect = 1, s.bStamp = 1, s.bCompositeMethod = 1, s.nBackPattern = 6; },
     {"CPE_CP_Pattern6"}, "  QZPJLVer = 1\n"},
    {"DevOvlBackSelColor", [](OEMDEV& s) { s.nOverlay_Switch_op = 3, s.DevOvlInfo.bDevOvlBackPrint = 1,
                                           s.DevOvlInfo.bDevOvlSameSurface = 1, s.DevOvlInfo.DevOvlSurface.nDevOvlColor = 7,
                                           s.DevOvlInfo.DevOvlBack.nDevOvlColor = 2; },
     {"DevOvlBackMagenta"}, "  Overlay_DlgType = SoftAndPrinter2Overlay\n"},
    {"DevOvlBackSelColor", [](OEMDEV& s) { s.nOverlay_Switch_op = 3, s.DevOvlInfo.bDevOvlBackPrint = 1; }, {},
     "  Overlay_DlgType = SoftOverlay\n"},
    {"DevOvlPages", [](OEMDEV& s) { s.nOverlay_Switch_op = 3, s.DevOvlInfo.bDevOvlSurfacePrint = 1, s.DevOvlInfo.nDevOvlPages = 1; },
     {"DevOvlFirstPage"}, "  Overlay_DlgType = SoftAndPrinter2Overlay\n"},
    {"WithHeaderPage", Settings, {}},
};

// Every rule of the table runs on a job with ordinary settings and writes only names of its own
// group; the cases then pin the decisions.
TEST_F(PjlHeader, EveryRuleRunsAndTheCasesPinItsChoice) {
  LPCSTR group = nullptr, rule = nullptr;
  std::vector<Group> groups;
  for (DWORD i = 0; Pjl_GroupRuleAt(i, &group, &rule); ++i) {
    Names words = RuleWords(group, rule);
    // The expected names are added to what RuleWords found, so a wrong choice shows up as a wrong
    // name in the header and not as an entry the file happens not to offer.
    for (const RuleCase& c : kRuleCases)
      if (c.group == std::string(group)) words.insert(words.end(), c.expected.begin(), c.expected.end());
    groups.push_back({group, words});
  }
  UseCommands(groups);
  Header();  // all defaults: no rule may fail or write outside its group's names (checked by the lookups)

  for (const RuleCase& c : kRuleCases) {
    UseModel({c.features, ""});
    // Settings are wiped for each case so that nothing set by an earlier row can steer a later
    // one. Orientation and duplex are then put back to 1, since zero is not the base value the
    // rows assume for them.
    std::memset(&dm(), 0, sizeof dm());
    dm().nOrientation = 1;
    dm().nDuplex = 1;
    c.set(dm());
    // Only the group of the case is in the file, so its lines are all the header writes.
    std::vector<Group> one;
    for (const Group& g : groups)
      if (g.name == c.group) one.push_back(g);
    // A misspelt or removed group would otherwise give an empty command file, and rows that expect
    // no output would pass for the wrong reason.
    ASSERT_EQ(one.size(), 1u) << c.group;
    UseCommands(one);
    EXPECT_EQ(Header(), c.expected) << c.group << " with features \"" << c.features << "\"";
  }
}

TEST_F(PjlHeader, GroupsAreWalkedInFileOrder) {
  // NonUI1 writes its entries in the order listed, OutputMethod picks NormalPrint for a default
  // job although SecurePrint is offered, and a group called Unknown adds nothing even though it
  // has an entry of the same name.
  UseCommands({{"NonUI1", {"StartJob", "Comment", "UserName", "QZCOE", "DriverJobId", "StringCodeSet", "DateStamp"}},
               {"JobName", {"JobNameAuto"}},
               {"OutputMethod", {"NormalPrint", "SecurePrint"}},
               {"Unknown", {"Unknown"}}});
  EXPECT_EQ(Header(), (Names{"StartJob", "Comment", "UserName", "QZCOE", "DriverJobId", "StringCodeSet", "DateStamp",
                             "JobNameAuto", "NormalPrint"}));
  // The same two groups in reverse order must give the reverse output, which shows that the file,
  // not the rule table, sets the order.
  UseCommands({{"OutputMethod", {"NormalPrint"}}, {"JobName", {"JobNameAuto"}}});
  EXPECT_EQ(Header(), (Names{"NormalPrint", "JobNameAuto"}));
}

TEST_F(PjlHeader, LanguageOfTheModelAndTrailers) {
  // A null entry means that the country value has no language name; the caller has to cope with
  // that. Null is turned into "" on both sides so that it compares as text.
  struct Case {
    LONG country;
    const char* entry;
  } cases[] = {{1, "DrvLanguageArabic"}, {17, "DrvLanguageJapanese"}, {2070, "DrvLanguagePortuguese_pt"},
               {4, nullptr}, {0, nullptr}};
  for (const Case& c : cases) {
    const char* got = Pjl_LanguageEntry(c.country);
    EXPECT_STREQ(got ? got : "", c.entry ? c.entry : "") << c.country;
  }
  UseCommands({{"NonUI2", {"OsType64bit", "DrvVersion", "DrvLanguageUSA", "DrvLanguageEnglishUK", "EnterLang"}}});
  // The language entry is not pinned here. The check covers only the frame around it: OsType64bit
  // comes first, EnterLang last, and at least one entry lies between them.
  Names header = Header();
  ASSERT_GE(header.size(), 3u);
  EXPECT_EQ(header.front(), "OsType64bit");
  EXPECT_EQ(header.back(), "EnterLang");
  // Both "Trailer" groups end the job; the other group of the section does not.
  ASSERT_TRUE(Pjl_ComposeJobTrailer(pdev));
  EXPECT_EQ(Written(), "@PJL EOJ 1\r\n@PJL EOJ 2\r\n");
}

TEST_F(PjlHeader, CustomPaperOncePerTableEntry) {
  // The entry is written once per paper plus one more time. With 3 local and 2 device papers that
  // is 1 + 3 + 2 = 6 when the model enables device papers, and 1 + 3 = 4 when it does not,
  // although the device data is present in both rows. Twenty local papers stop at 10, which is
  // nine papers and the extra one.
  struct Case {
    WORD local, device;
    const char* features;
    size_t times;
  } cases[] = {{3, 2, "  SetCustomPaper_Device = Enable\n", 6}, {3, 2, "", 4}, {20, 0, "", 10}, {0, 0, "", 1}};
  for (const Case& c : cases) {
    UseModel({c.features, ""});
    UseCommands({{"CustomPaper", {"CustomPaper"}}});
    CustomPaperBlock* table = Pjl_CustomPaperTable(pdev);
    std::memset(table, 0, sizeof *table);
    table->nLocal = c.local;
    // The device's own papers come from the printer data, read by the composer.
    std::vector<BYTE> data(12 + 112 * c.device, 0);
    // Layout of the printer data as built here: a 12-byte head with the paper count at offset 4,
    // then 112 bytes per paper with its text at offset 4 of the record. Two papers take 12 + 224 =
    // 236 bytes, and the second text starts at 12 + 112 + 4 = 128.
    DWORD count = c.device;
    std::memcpy(data.data() + 4, &count, 4);
    for (DWORD i = 0; i < count; ++i) std::memcpy(data.data() + 12 + 112 * i + 4, "Device", 6);
    // An array, not a literal, because SetPrinterDataW takes the value name as a pointer to
    // non-const characters.
    WCHAR value[] = u"M-CustomPaperData";
    ASSERT_EQ(SetPrinterDataW(printer, value, REG_BINARY, data.data(), static_cast<DWORD>(data.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(Header().size(), c.times) << c.local << "+" << c.device << c.features;
    // The composer's state counts the papers alone, so it is one less than the number of writes:
    // 5, 3, 9 and 0 for the four rows.
    EXPECT_EQ(Pjl_ComposerState(pdev)->nCustomPaper, c.times - 1);
  }
}

TEST_F(PjlHeader, UserAuthenticationAndAccountTrack) {
  // UserAuthSVType_None is listed before PublicUser on purpose: the expected order has it after
  // the public user's entries, so this group is written in its handler's order and not in the
  // file's.
  const Group auth{"UserAuthentication", {"UserAuthenticationOFF", "RecipientUser", "RecipientUserName",
                                          "RecipientPassword", "UserAuthSVType_None", "PublicUser",
                                          "PublicUserPassword"}};
  // With the feature disabled, the OFF entry is written for output method 0 but not for 9.
  // Otherwise bRecipientUser chooses between the recipient and the public user. In the last three
  // rows the model has HardSecurityMode enabled, and the password goes only when the job's own
  // option is 1 as well; with 0 it stays.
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
    UseCommands({auth, {"AccountTrack", {"DepartmentName", "DepartmentPassword"}}});
    dm().bRecipientUser = c.recipient;
    dm().nOutputMethod = c.outputMethod;
    devOption().nHardSecurityMode = c.hardSecurity;
    Names want = c.expected;
    // The department's name and password are expected in every row, whatever the user part does,
    // so hiding user passwords must not spread to account tracking.
    want.push_back("DepartmentName");
    want.push_back("DepartmentPassword");
    EXPECT_EQ(Header(), want) << c.features << int(c.recipient) << int(c.outputMethod);
  }
}

TEST_F(PjlHeader, HiddenPasswordsKeepTheSecureJob) {
  UseModel({"  HardSecurityMode = Enable\n  SecurePrintId = Enable\n", ""});
  UseCommands({{"OutputMethod", {"SecurePrint", "SecurePrintId", "SecPassword"}}});
  // The same output method in kRuleCases, without hidden passwords, also writes SecPassword. Here
  // only the password may drop out; the job itself must stay secure.
  dm().nOutputMethod = 3;
  devOption().nHardSecurityMode = 1;
  EXPECT_EQ(Header(), (Names{"SecurePrint", "SecurePrintId"}));
}

TEST_F(PjlHeader, ColourAdjustmentModes) {
  auto perObject = [](const std::string& base) { return Names{base + "Text", base + "Photo", base + "Graph"}; };
  std::vector<Group> groups;
  // Each group offers both the per-object names and the plain one, so the mode alone decides which
  // form is written. Mode 0 uses the plain name, mode 1 the three object names, and mode 2 splits
  // Brightness but keeps Cyan whole.
  for (const char* g : {"ColAdj_Brightness", "ColAdj_Cyan"}) {
    Names e = perObject(g);
    e.push_back(g);
    groups.push_back({g, e});
  }
  groups.push_back({"ColAdj_Screen", {"OT_ScreenAuto", "OT_ScreenHiRes", "OT_ScreenAuto1", "OT_ScreenHiRes2", "OT_ScreenGrad3"}});
  groups.push_back({"ColAdj_Smoothing", {"OT_SmoothAuto", "OT_SmoothDark", "OT_SmoothAuto2", "OT_SmoothDark3"}});
  struct Case {
    BYTE mode;
    const char* features;
    Names expected;
  } cases[] = {
      {0, "", {"ColAdj_Brightness", "ColAdj_Cyan", "OT_ScreenHiRes", "OT_SmoothDark"}},
      {1, "  ColAdj_Smoothing = Enable\n",
       {"ColAdj_BrightnessText", "ColAdj_BrightnessPhoto", "ColAdj_BrightnessGraph", "ColAdj_CyanText",
        "ColAdj_CyanPhoto", "ColAdj_CyanGraph", "OT_ScreenAuto1", "OT_ScreenHiRes2", "OT_ScreenGrad3",
        "OT_SmoothAuto2", "OT_SmoothDark3"}},
      {1, "  ColAdj_Smoothing = Disable\n",
       {"ColAdj_BrightnessText", "ColAdj_BrightnessPhoto", "ColAdj_BrightnessGraph", "ColAdj_CyanText",
        "ColAdj_CyanPhoto", "ColAdj_CyanGraph", "OT_ScreenAuto1", "OT_ScreenHiRes2", "OT_ScreenGrad3"}},
      {2, "", {"ColAdj_BrightnessText", "ColAdj_BrightnessPhoto", "ColAdj_BrightnessGraph", "ColAdj_Cyan"}},
  };
  for (const Case& c : cases) {
    UseModel({c.features, ""});
    UseCommands(groups);
    // Mode 0 reads OthersAll: nScreen 3 gives OT_ScreenHiRes and nSmoothing 2 gives OT_SmoothDark.
    // Mode 1 reads each object and adds 1 for text, 2 for photo or 3 for EachEtcType2, so screens
    // 0, 3 and 1 give Auto1, HiRes2 and Grad3. Smoothing has no text entry, and in mode 1 it
    // appears only when the model enables it. Mode 2 writes neither.
    auto& a = dm().ColorAdjustMFP;
    a.nMatchSettings = c.mode;
    a.OthersAll.nScreen = 3;
    a.OthersAll.nSmoothing = 2;
    a.EachText.Others.nScreen = 0;
    a.EachPhoto.Others.nScreen = 3;
    a.EachEtcType2.Others.nScreen = 1;
    a.EachPhoto.Others.nSmoothing = 0;
    a.EachEtcType2.Others.nSmoothing = 2;
    EXPECT_EQ(Header(), c.expected) << int(c.mode) << c.features;
  }
}

TEST_F(PjlHeader, ColourSettingListChoosesTheEntries) {
  // Each row pairs a command-file group with the entry to write for it. The arrays carry no
  // length, so the blank last row and the zeroed third list mark their ends; an added row or list
  // must leave them in place.
  PjlColorSettingRow photo[] = {{"Img_Halftone", "Img_Smooth"}, {"Text_Edge", "Text_EdgeON"}, {"", ""}};
  PjlColorSettingRow automatic[] = {{"Img_Halftone", "Img_Detail"}, {"", ""}};
  PjlCommandGroup lists[3] = {};
  std::strcpy(lists[0].szName, "Color_Photo");
  lists[0].pEntries = photo;
  std::strcpy(lists[1].szName, "Color_Auto");
  lists[1].pEntries = automatic;
  pdev->pColorSettingLists = lists;
  const std::vector<Group> groups{{"Img_Halftone", {"Img_Smooth", "Img_Detail", "Img_UltraDetail"}},
                                  {"Text_Edge", {"Text_EdgeON", "Text_EdgeOFF"}}};
  // nColorMatch 2 selects Color_Photo and 0 selects Color_Auto. In the second row toner save is
  // on, yet Text_Edge stays silent, because a list that is present has the last word even where it
  // has no row for the group.
  struct Case {
    BYTE match;
    BYTE tonerSave;
    Names expected;
  } cases[] = {
      {2, 0, {"Img_Smooth", "Text_EdgeON"}},
      {0, 1, {"Img_Detail"}},                   // the list has no "Text_Edge" row: nothing
      {8, 0, {"Img_UltraDetail", "Text_EdgeOFF"}},  // custom: the group's own settings
  };
  for (const Case& c : cases) {
    UseCommands(groups);
    dm().nColorMatch = c.match;
    dm().bTonerSave = c.tonerSave;
    dm().ColorImage.nScreen = 0;
    EXPECT_EQ(Header(), c.expected) << int(c.match);
  }
  // The same job as the second row above but without lists: the halftone group now writes nothing,
  // and toner save turns the text edge on by itself.
  pdev->pColorSettingLists = nullptr;
  UseCommands(groups);
  dm().nColorMatch = 0;
  dm().bTonerSave = 1;
  EXPECT_EQ(Header(), (Names{"Text_EdgeON"}));  // no list: only the toner-save fallback
}

// The default command file: a job's whole header is a run of well-formed PJL lines.
TEST_F(PjlHeader, DefaultCommandFileGivesACompleteHeader) {
  // The lines are required members of the header, not its full text, so the command file can gain
  // entries without breaking a row.
  struct Case {
    const char* what;
    std::function<void(OEMDEV&)> set;
    std::vector<std::string> lines;
  } cases[] = {
      {"default", Settings, {"@PJL JOB", "@PJL SET QZOUTPUT=PRINT", "@PJL ENTER LANGUAGE=PCLXL"}},
      {"colour and finishing",
       [](OEMDEV& s) {
         // Traced to the lines below: nSelectTwoColors 3 gives BLACKCYAN, nStapleMode 3 gives
         // LEFT1POINT, nDuplex 2 gives DUPLEX=ON, nCopies 3 gives QTY=3 and nMatchSettings 1 gives
         // QAMDETAIL.
         s.nColorMode = 2, s.nSelectTwoColors = 3, s.bStaple = 1, s.nStapleMode = 3, s.bPunch = 1, s.nPunchNum = 2;
         s.nDuplex = 2, s.bCollate = 1, s.nCopies = 3, s.ColorAdjustMFP.nMatchSettings = 1;
       },
       {"@PJL SET QZTWOCOLORS=BLACKCYAN", "@PJL SET QZFINISH=LEFT1POINT", "@PJL SET DUPLEX=ON", "@PJL SET QTY=3",
        "@PJL SET QZQUALITYADJUSTMODE=QAMDETAIL"}},
      {"secure job", [](OEMDEV& s) { s.nOutputMethod = 3; }, {"@PJL SET QZOUTPUT=SECURE", "@PJL SET HOLD=PRIVATE"}},
  };
  const std::string path = zt::BinDir() + "/ZELTOR_M.ZPD";
  std::u16string wide(path.begin(), path.end());
  for (const Case& c : cases) {
    Pjl_FreeCommandTables(pdev);
    ASSERT_TRUE(Pjl_LoadCommandFileFrom(pdev, wide.c_str())) << path;
    std::memset(&dm(), 0, sizeof dm());
    dm().nOrientation = 1, dm().nDuplex = 1, dm().nPaperSize = dm().nOutPaperSize = 9, dm().nDefaultSource = 7;
    c.set(dm());
    ASSERT_TRUE(Pjl_ComposeJobHeader(pdev));
    ASSERT_TRUE(Pjl_ComposeJobTrailer(pdev));
    zt::PjlJob job = zt::SplitPjl(Written());
    ASSERT_FALSE(job.lines.empty()) << c.what;
    std::set<std::string> seen;
    for (const std::string& line : job.lines) {
      // The splitter reports the universal exit sequence as this marker. It is not a PJL command
      // and has no "@PJL " prefix, so the checks below do not apply to it.
      if (line == "<UEL>") continue;
      EXPECT_EQ(line.rfind("@PJL ", 0), 0u) << c.what << ": " << line;
      // A control byte inside a line would mean that a value or a line end was written raw. The
      // cast lets bytes from 0x80 up pass, which would be negative where char is signed.
      for (char ch : line) EXPECT_GE(static_cast<unsigned char>(ch), 0x20u) << line;
      seen.insert(line);
    }
    // The language switch has to close the header: the printer hands what follows it to the PCL XL
    // interpreter, so a PJL line after it would no longer be read as PJL.
    EXPECT_EQ(job.lines.back(), "@PJL ENTER LANGUAGE=PCLXL") << c.what;
    for (const std::string& want : c.lines) EXPECT_TRUE(seen.count(want)) << c.what << ": " << want;
  }
}

}  // namespace
