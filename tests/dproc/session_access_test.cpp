// The session accessors over a sheet session and without one, the session's defaults from printer
// data or the built-in default, the locale paper, the display-text tables applied to headless dialogs,
// the warning box and the printer and system helpers.
#include "dproc_exports.h"
#include "dproc_fixture.h"
#include "sheet_session.h"
#include "win/user.h"
#include "base/disp_strings.h"
#include "base/locale_paper.h"
#include "base/printer_facts.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"

namespace {

#define V(x) static_cast<long long>(x)

class SessionAccess : public dt::ServicesTest {
protected:
    void SetUp() override {
        dt::ServicesTest::SetUp();
        session_ = dt::AttachSession(page_, &work_.DevMode, printer_);
        session_->nPermission = 1;
        session_->nSheetMode = SHEET_MODE_USER_DEFAULT;
        session_->dwChangeReport = 5;
    }
    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;

    // A dialog with the given child controls, each with its id and text.
    static HWND Dialog(const char16_t* caption, std::initializer_list<std::pair<int, const char16_t*>> controls) {
        HWND dlg = CreateWindowExW(0, WC_DIALOG, caption, WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        for (const auto& c : controls)
            CreateWindowExW(0, u"Button", c.second, WS_CHILD | WS_TABSTOP, 0, 0, 10, 10, dlg,
                            reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(c.first)), nullptr, nullptr);
        return dlg;
    }
    static std::u16string TextOf(HWND w) {
        WCHAR text[128];
        GetWindowTextW(w, text, 128);
        return text;
    }
    static DispStringEntry Entry(std::initializer_list<LONG> ids, const char16_t* text) {
        DispStringEntry e = {};
        size_t i = 0;
        for (LONG id : ids) e.nIds[i++] = id;
        CopyWide(e.szText, text, DISP_STRING_CHARS);
        return e;
    }
};

TEST_F(SessionAccess, AccessorsWithAndWithoutASession) {
    EXPECT_EQ(GetDocSettings(page_), &oem());
    EXPECT_EQ(GetDevOption(page_), &ext().DevOption);
    EXPECT_EQ(GetSessionPageData(page_), &work_.DevMode);
    EXPECT_EQ(GetSessionPrinter(page_), printer_);
    EXPECT_EQ(HasChangePermission(page_), 1);
    EXPECT_EQ(IsSessionFlag1Clear(page_), 1);
    EXPECT_EQ(IsSessionTracking(page_), 5u);
    EXPECT_EQ(GetSessionFlags(page_), 0u);
    EXPECT_EQ(GetSessionWorkArea(page_), session_->PageContext);
    EXPECT_EQ(GetSavedDocSettings(page_), &session_->SavedOemDev);
    EXPECT_FALSE(IsDocumentSheet(page_));
    for (LONG mode : {0, 1}) {
        session_->nSheetMode = mode;
        EXPECT_TRUE(IsDocumentSheet(page_));
    }
    session_->pDevMode = nullptr;
    EXPECT_EQ(GetDocSettings(page_), nullptr);
    EXPECT_EQ(GetDevOption(page_), nullptr);

    EXPECT_EQ(GetDocSettings(nullptr), nullptr);
    EXPECT_EQ(GetDevOption(nullptr), nullptr);
    EXPECT_EQ(GetSessionPageData(nullptr), nullptr);
    EXPECT_EQ(GetSessionPrinter(nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(HasChangePermission(nullptr), 1);
    EXPECT_EQ(IsSessionFlag1Clear(nullptr), 1);
    EXPECT_EQ(IsSessionTracking(nullptr), 0u);
    EXPECT_EQ(GetSessionWorkArea(nullptr), nullptr);
    EXPECT_EQ(GetSavedDocSettings(nullptr), nullptr);
    EXPECT_TRUE(IsDocumentSheet(nullptr));
    EXPECT_EQ(GetDefaultSettings(model(), nullptr), nullptr);
    EXPECT_EQ(ReadDefaultDevOption(nullptr), nullptr);
}

TEST_F(SessionAccess, DefaultSettingsFromPrinterDataOrTheBuiltInDefault) {
    builtInOemDev_.nCopies = 7;
    builtInOemDev_.nPaperSize = 9;
    OEMDEV* record = GetDefaultSettings(model(), page_);
    ASSERT_EQ(record, &session_->DefaultOemDev);
    EXPECT_EQ(V(record->nCopies), 7);
    EXPECT_EQ(V(record->nPaperSize), 1);  // the U.S. locale's paper, on the session's copy only
    EXPECT_EQ(V(builtInOemDev_.nPaperSize), 9);

    OEMDEV stored = builtInOemDev_;
    stored.nCopies = 21;
    SetData(u"DefaultOEMDEV", REG_BINARY, &stored, sizeof stored - 1);
    EXPECT_EQ(V(GetDefaultSettings(model(), page_)->nCopies), 7);
    SetData(u"DefaultOEMDEV", REG_BINARY, &stored, sizeof stored);
    EXPECT_EQ(V(GetDefaultSettings(model(), page_)->nCopies), 21);

    DEVOPTION options = builtInDevOption_;
    options.nUseServerForm = 1;
    SetData(u"DefaultDevOption", REG_BINARY, &options, 7000);
    EXPECT_EQ(V(ReadDefaultDevOption(page_)->nUseServerForm), V(builtInDevOption_.nUseServerForm));
    SetData(u"DefaultDevOption", REG_BINARY, &options, sizeof options);
    EXPECT_EQ(ReadDefaultDevOption(page_), &session_->DefaultDevOption);
    EXPECT_EQ(V(session_->DefaultDevOption.nUseServerForm), 1);
}

TEST_F(SessionAccess, LocalePaper) {
    const struct {
        LCID locale;
        const char* paper;
    } cases[] = {
        {0x0409, "Letter"},  // country 1 is listed by Letter
        {0x0411, "A4"},      // 81 by A4
        {0x040C, "A4"},      // 33 by none: the data file's default
    };
    mt::File file(ZpdOpen((folder_ + u"ZELTOR_D.ZPD").c_str()));
    ASSERT_NE(file, nullptr);
    for (const auto& c : cases) {
        ASSERT_TRUE(PlatSetLocale(c.locale));
        CHAR name[32];
        EXPECT_TRUE(GetLocaleDefaultPaperName(model(), file.get(), name));
        EXPECT_STREQ(name, c.paper);
    }
    EXPECT_EQ(GetUserCountryCode(), 33);
    CHAR name[32];
    EXPECT_FALSE(GetLocaleDefaultPaperName(model(), nullptr, name));  // no file, no default
    EXPECT_STREQ(name, "");
    EXPECT_EQ(GetDataFileDefaultPaperCode(file.get()), 9);
    EXPECT_EQ(GetDataFileDefaultPaperCode(nullptr), -1);

    // The copy given changes; sizes go to both user sizes, in thousandths of an inch on this model.
    OEMDEV copy = builtInOemDev_;
    EXPECT_EQ(SetLocaleDefaultPaper(model(), &copy, file.get()), 9);
    EXPECT_EQ(V(copy.sizPaper.cx), 2100);
    EXPECT_EQ(V(copy.sizOutUserDefPaperMM.cy), 2970);
    EXPECT_EQ(V(copy.sizInUserDefPaperIN.cx), 8268);
    EXPECT_EQ(V(copy.byBindingUnit), 0);  // France measures in metric units
    model()->FigureType = 0;
    SetLocaleDefaultPaper(model(), &copy, file.get());
    EXPECT_EQ(V(copy.sizOutUserDefPaperIN.cx), 827);
    // Without a paper the fields stay as they were.
    OEMDEV before = builtInOemDev_;
    before.nPaperSize = 77;
    OEMDEV after = before;
    SetLocaleDefaultPaper(model(), &after, nullptr);
    EXPECT_EQ(V(after.nPaperSize), 77);
    EXPECT_EQ(V(after.sizPaper.cx), V(before.sizPaper.cx));
    PlatSetLocale(0x0409);
}

// The built-in tab-paper default: the locale's paper code, completed from the model's tab-paper sizes.
TEST_F(SessionAccess, TabPaperDefault) {
    // Without a tab-paper list the compiled default stands, whatever the locale.
    ASSERT_TRUE(PlatSetLocale(0x0409));
    TabPaper none = BuildTabPaperDefault(model(), &builtInOemDev_, nullptr);
    EXPECT_EQ(std::memcmp(&none, &kBuiltInTabPaper, sizeof none), 0);

    LoadModel(dt::ModelSource() + R"zpd(key TabPaperPaperSize tab_paper
  default TabA4
  item name=TabLetter text="Letter Tab" value=1 word16=2286 word20=2794 word24=2159
  item name=TabA4 text="A4 Tab" value=9 word16=2230 word20=2970 word24=2100
end
)zpd");
    dt::Row(model(), 11)->Countries[0] = 33;  // A5 for France: a paper without tab stock
    mt::File file(ZpdOpen((folder_ + u"ZELTOR_D.ZPD").c_str()));
    ASSERT_NE(file, nullptr);
    const struct {
        LCID locale;
        TabPaper want;
    } cases[] = {
        {0x0409, {1, {2286, 2794}, 2159, 5, 15, 15, 5, 0}},   // Letter: its own spaces
        {0x0411, {9, {2230, 2970}, 2100, 5, 34, 34, 10, 0}},  // A4
        {0x040C, {9, {2100, 2970}, 1860, 5, 34, 34, 10, 0}},  // A5 has no tab stock: the compiled default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.locale);
        ASSERT_TRUE(PlatSetLocale(c.locale));
        const TabPaper got = BuildTabPaperDefault(model(), &builtInOemDev_, file.get());
        EXPECT_EQ(std::memcmp(&got, &c.want, sizeof got), 0)
            << got.nPaperSize << " " << got.sizPaper.cx << "x" << got.sizPaper.cy << " " << got.ofsHorzTab << " "
            << got.nSpaceAbove << "/" << got.nSpaceBelow << "/" << got.nGap;
    }
    // The paper code also reaches a tab default handed to the locale paper, and the process's own
    // default is made the same way.
    ASSERT_TRUE(PlatSetLocale(0x0411));
    OEMDEV copy = builtInOemDev_;
    TabPaper tab = kBuiltInTabPaper;
    tab.nPaperSize = 0;
    EXPECT_EQ(SetLocaleDefaultPaper(model(), &copy, file.get(), &tab), 9);
    EXPECT_EQ(tab.nPaperSize, 9);
    const TabPaper* process = ProcTabPaperDefault();
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->ofsHorzTab, 2100);
    PlatSetLocale(0x0409);
}

TEST_F(SessionAccess, DialogTexts) {
    HWND dlg = Dialog(u"Template caption", {{1001, u"one"}, {1002, u"two"}, {1003, u"three"}});
    const DispStringEntry table[] = {
        Entry({200, 201}, u"Caption"),
        Entry({1001, -1, 1002}, u"Shared"),
        Entry({1003}, u""),  // an empty text keeps the template's
        Entry({-1}, u"By key only"),
        Entry({0}, u"Terminator"),
        Entry({1003}, u"Behind the end"),
    };
    EXPECT_TRUE(ReplaceDlgDispString(dlg, table));
    EXPECT_EQ(TextOf(dlg), u"Caption");
    EXPECT_EQ(TextOf(GetDlgItem(dlg, 1001)), u"Shared");
    EXPECT_EQ(TextOf(GetDlgItem(dlg, 1002)), u"Shared");
    EXPECT_EQ(TextOf(GetDlgItem(dlg, 1003)), u"three");
    DestroyWindow(dlg);
}

TEST_F(SessionAccess, CommonItemTexts) {
    HWND dlg = Dialog(u"Page", {{1130, u"view"}, {1201, u"info"}, {1115, u"frame"}, {1032, u"default"}});
    std::vector<DispStringEntry> table = {
        Entry({1130}, u"Printer View"), Entry({1130}, u"Paper View"),       Entry({1130}, u"Cover View"),
        Entry({1130}, u"Overlay View"), Entry({1130}, u"Watermark View"),   Entry({1130}, u"Quality View"),
        Entry({1201}, u"Printer Info"), Entry({1032}, u"Restore Defaults"), Entry({0}, u""),
    };
    EXPECT_TRUE(ReplaceDlgDispStringCmnItem(dlg, table.data()));
    EXPECT_EQ(TextOf(dlg), u"Page");                            // never the caption
    EXPECT_EQ(TextOf(GetDlgItem(dlg, 1130)), u"Printer View");  // entry 0; entries 1 to 5 are the pane's
    EXPECT_EQ(TextOf(GetDlgItem(dlg, 1201)), u"Printer Info");
    EXPECT_EQ(TextOf(GetDlgItem(dlg, 1032)), u"Restore Defaults");
    EXPECT_FALSE(GetWindowLongPtrW(GetDlgItem(dlg, 1115), GWL_STYLE) & WS_TABSTOP);
    EXPECT_TRUE(GetWindowLongPtrW(GetDlgItem(dlg, 1032), GWL_STYLE) & WS_TABSTOP);
    DestroyWindow(dlg);
}

TEST_F(SessionAccess, RangeTextAndWarningBox) {
    HWND dlg = Dialog(u"d", {{10, u"(%u - %u)"}, {11, u"%s and %u"}, {12, u"%u%%"}});
    FormatDlgItemRange(dlg, 10, 1, 999);
    EXPECT_EQ(TextOf(GetDlgItem(dlg, 10)), u"(1 - 999)");
    FormatDlgItemRange(dlg, 11, 1, 999);  // a text conversion is not a format for numbers
    EXPECT_EQ(TextOf(GetDlgItem(dlg, 11)), u"%s and %u");
    FormatDlgItemRange(dlg, 12, 50, 0);
    EXPECT_EQ(TextOf(GetDlgItem(dlg, 12)), u"50%");

    std::vector<WCHAR> pool(MESSAGE_POOL_ENTRIES * MESSAGE_POOL_CHARS, 0);
    CopyWide(&pool[3 * MESSAGE_POOL_CHARS], u"Warning", MESSAGE_POOL_CHARS);
    CopyWide(&pool[7 * MESSAGE_POOL_CHARS], u"Line one.\\nLine two.", MESSAGE_POOL_CHARS);
    PlatResetMessageBoxes();
    EXPECT_FALSE(ShowWarningBox(dlg, 3, 7));  // no pool loaded
    ProcSetMessagePool(POOL_MESSAGE, pool.data());
    EXPECT_FALSE(ShowWarningBox(dlg, 4, 7));  // an empty caption shows nothing
    EXPECT_FALSE(ShowWarningBox(dlg, 3, 999));
    EXPECT_FALSE(PlatLastMessageBox(nullptr, 0, nullptr, 0, nullptr));
    EXPECT_TRUE(ShowWarningBox(dlg, 3, 7));
    WCHAR text[64], caption[64];
    UINT type = 0;
    ASSERT_TRUE(PlatLastMessageBox(text, 64, caption, 64, &type));
    EXPECT_EQ(std::u16string(text), u"Line one. \nLine two.");
    EXPECT_EQ(std::u16string(caption), u"Warning");
    EXPECT_EQ(type, static_cast<UINT>(MB_ICONWARNING));
    EXPECT_EQ(GetMessageTextLength(pool.data(), 7), 20u);
    EXPECT_EQ(GetMessageTextLength(pool.data(), 999), 0u);
    DestroyWindow(dlg);
}

TEST_F(SessionAccess, PrinterAndSystemHelpers) {
    WCHAR name[8];
    ASSERT_TRUE(GetPrinterName(printer_, name, 8));
    EXPECT_EQ(std::u16string(name), u"Test Pr");
    WCHAR driver[MAX_PATH];
    ASSERT_TRUE(GetDriverName(printer_, driver));
    EXPECT_EQ(std::u16string(driver), u"ZELTOR TL8810");
    EXPECT_FALSE(GetDriverName(nullptr, driver));
    EXPECT_FALSE(IsPrinterConnection(printer_));  // a local printer has its key
    EXPECT_FALSE(IsRawOnlyPrinter(printer_));
    EXPECT_EQ(ReadExcelJobCtrl(model(), printer_), V(model()->ExcelJobCtrlDefault));
    // The user's printer key is made when the printer is initialised at install; the value goes into it.
    EXPECT_TRUE(WriteExcelJobCtrl(printer_, 1));
    EXPECT_EQ(ReadExcelJobCtrl(model(), printer_), 1);

    const struct {
        DWORD major, minor;
        LONG kind;
    } versions[] = {{4, 0, 0}, {5, 0, 1}, {5, 1, 2}, {5, 2, 3}, {5, 3, 4}, {6, 1, 4}, {10, 0, 4}, {3, 51, -1}};
    for (const auto& v : versions) {
        PlatSetVersion(v.major, v.minor, 1);
        EXPECT_EQ(GetOSVersionKind(), v.kind) << v.major << "." << v.minor;
    }
    EXPECT_EQ(GetMaxDigitCount(-100, 42), 4);
    EXPECT_EQ(GetMaxDigitCount(7, 123456), 6);
}

}  // namespace
