// The preview pane on a headless page: the record the printer picture is drawn from, the view switch
// and its caption, the printer view's scroll bars, the device link and which view is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/header_footer.h"
#include "dproc_fixture.h"
#include "framework/change_road.h"
#include "framework/framework.h"
#include "framework/preview/paper_view.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/preview_pane_state.h"
#include "framework/work_area.h"
#include "preview_fixture.h"
#include "sheet_session.h"
#include "texts/ui_texts.h"
#include "user_fixtures.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/prsht.h"
#include "win/shell.h"
#include "win/user.h"

namespace {

INT_PTR CALLBACK PageProc(HWND dlg, UINT message, WPARAM, LPARAM lp) {
    if (message == WM_INITDIALOG) SetWindowLongPtrW(dlg, DWLP_USER, lp);
    return message == WM_INITDIALOG;
}

// What the printer drawer was given.
struct PrinterCall {
    RECT target;
    POINT origin;
    PrinterViewInfo info;
};
std::vector<PrinterCall> g_calls;
BOOL WINAPI RecordPrinter(HDC hdc, LPCRECT target, const PrinterViewInfo* info) {
    PrinterCall c;
    c.target = *target;
    GetViewportOrgEx(hdc, &c.origin);
    std::memcpy(&c.info, info, sizeof c.info);
    g_calls.push_back(c);
    return TRUE;
}

class PreviewPane : public pt::PreviewTest<dt::ServicesTest> {
protected:
    void SetUp() override {
        PreviewTest::SetUp();
        session_ = dt::AttachSession(page_, &work_.DevMode);
        ASSERT_TRUE(ResetDispTables());
        for (DispStringEntry* e = FindDispTable("Property_0"); e && e->nIds[0]; ++e) {
            const char* key = e->szKey;
            const char16_t* text = std::strcmp(key, "ViewPrinter") == 0   ? u"Printer"
                                   : std::strcmp(key, "ViewPaper") == 0   ? u"Paper"
                                   : std::strcmp(key, "ViewQuality") == 0 ? u"Quality"
                                                                          : nullptr;
            if (text) std::memcpy(e->szText, text, (std::char_traits<char16_t>::length(text) + 1) * 2);
        }
        g_calls.clear();
        SetPrinterViewDrawer(RecordPrinter);
    }
    void TearDown() override {
        SetPrinterViewDrawer(nullptr);
        for (HWND p : pages_) DestroyWindow(p);
        FreeDispTables();
        PreviewTest::TearDown();
    }
    // A page with the pane: frame 1199, picture control (pictureWidth pixels wide), switch, link.
    HWND Page(LONG pageId, int pictureWidth = 600, int pictureId = 1235) {
        fixtures::Template t(false);
        t.Dialog(DS_SETFONT | WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, u"Page");
        const fixtures::Aligned bytes(t.Bytes());
        HWND page =
            CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, PageProc, reinterpret_cast<LPARAM>(&page_.page));
        EXPECT_NE(page, nullptr);
        auto child = [&](const char16_t* cls, DWORD style, int x, int y, int w, int h, int id) {
            return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, page,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        };
        child(u"STATIC", SS_GRAYFRAME, 0, 0, pictureWidth + 8, 260, 1199);
        child(u"BUTTON", BS_OWNERDRAW | WS_DISABLED, 4, 4, pictureWidth, 180, pictureId);
        child(u"BUTTON", BS_PUSHBUTTON, 4, 190, 80, 20, 1130);
        child(u"BUTTON", BS_PUSHBUTTON, 90, 190, 80, 20, 1201);
        PreviewPaneCommonProc(pageId, page, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&page_.page));
        pages_.push_back(page);
        return page;
    }
    static std::u16string Text(HWND page, int id) {
        WCHAR text[64] = {};
        GetDlgItemTextW(page, id, text, 64);
        return text;
    }
    static SCROLLINFO Bar(HWND control, int bar) {
        SCROLLINFO si;
        std::memset(&si, 0, sizeof si);
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        GetScrollInfo(control, bar, &si);
        return si;
    }
    static void Click(LONG pageId, HWND page, int id) {
        PreviewPaneCommonProc(pageId, page, WM_COMMAND, static_cast<WPARAM>(id), 0);
    }
    PreviewPaneState* state() { return PreviewState(page_); }

    std::unique_ptr<SheetSession> session_;
    dt::PageRecord page_;
    std::vector<HWND> pages_;
};

TEST_F(PreviewPane, ThePrinterPictureRecordCarriesSourceOutputCoversAndFolding) {
    OEMDEV& o = oem();
    o.nDefaultSource = 258;  // the fixture's "InTray2"
    o.nOutBin = 272;
    o.bCenterStapleFold = 1;
    o.CoverMFP.bPIFCover = 1, o.CoverMFP.nPIFCoverTray = 1003;
    o.CoverMFP.bPIBCover = 1, o.CoverMFP.nPIBCoverTray = 7;  // not an inserter tray: no flag
    o.bFolding = 1, o.nFoldingMode = 15;
    o.bTrim = 1, o.bRingBinding = 1, o.bPerfectBinding = 0;
    PrinterViewInfo info;
    std::memset(&info, 0, sizeof info);
    BuildPrinterViewInfo(1, page_, &info);
    const BYTE* b = reinterpret_cast<const BYTE*>(&info);
    auto flag = [&](int at) {
        LONG v;
        std::memcpy(&v, b + at - (sizeof(void*) == 8 ? 0 : 8), sizeof v);
        return v;
    };
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(+info.pDevOption, &ext().DevOption);
    EXPECT_STREQ(info.szPaperSource, "InTray2");
    // The byte offsets the device library reads.
    std::vector<int> set;
    for (int at = 49; at < 209; at += 4)
        if (flag(at)) set.push_back(at);
    EXPECT_EQ(set, (std::vector<int>{57, 109, 121, 149, 153, 197, 205}));
    // A held output tray is drawn in place of the record's, and the device page shows installed options only.
    HoldPrinterViewValue(page_, HELD_OUT_BIN, 259);
    std::memset(&info, 0, sizeof info);
    BuildPrinterViewInfo(1, page_, &info);
    EXPECT_EQ(+info.bOutput[0], 1);
    EXPECT_EQ(+info.bOutput[2], 0);
    std::memset(&info, 0, sizeof info);
    BuildPrinterViewInfo(0, page_, &info);
    EXPECT_EQ(+info.szPaperSource[0], 0);
    EXPECT_EQ(+info.bFolding, 0);
    // Without the sheet's DEVOPTION nothing is written.
    session_->pDevMode = nullptr;
    std::memset(&info, 0xAB, sizeof info);
    BuildPrinterViewInfo(1, page_, &info);
    EXPECT_EQ(b[0], 0xAB);
}

TEST_F(PreviewPane, TheSwitchTurnsEveryPageOfTheSheetAndNamesTheOtherView) {
    HWND basics = Page(100);
    EXPECT_EQ(+state()->bPrinterView, 0);
    Click(100, basics, 1130);
    EXPECT_EQ(+state()->bPrinterView, 1);
    EXPECT_EQ(Text(basics, 1130), u"Paper");
    // The Layout page, opened afterwards, shows the printer view with its bars and caption.
    HWND layout = Page(101);
    NMHDR active = {layout, 0, static_cast<UINT>(PSN_SETACTIVE)};
    PreviewPaneCommonProc(101, layout, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&active));
    EXPECT_EQ(Text(layout, 1130), u"Paper");
    EXPECT_EQ(Bar(GetDlgItem(layout, 1235), SB_HORZ).nMax, 928);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(layout, 1235)));
    // On a Quality page of a monochrome model the paper view is the quality image.
    model()->ColorDevice = 0;
    HWND quality = Page(105, 600, 1236);
    SetViewSwitchCaption(105, quality, 1);
    EXPECT_EQ(Text(quality, 1130), u"Quality");
    model()->ColorDevice = 1;
    model()->SelectColorUI = 1;  // colour chosen in a combo box
    SetViewSwitchCaption(105, quality, 1);
    EXPECT_EQ(Text(quality, 1130), u"Paper");
    Click(100, basics, 1130);
    EXPECT_EQ(+state()->bPrinterView, 0);
    EXPECT_EQ(Text(basics, 1130), u"Printer");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(basics, 1235)));
    EXPECT_EQ(Bar(GetDlgItem(basics, 1235), SB_HORZ).nMax, 0);
}

TEST_F(PreviewPane, ThePrinterViewScrollsWithinItsWidth) {
    HWND page = Page(100, 600);
    HWND control = GetDlgItem(page, 1235);
    UpdatePreviewScrollBars(100, page, page_, 1);
    SCROLLINFO h = Bar(control, SB_HORZ);
    EXPECT_EQ(h.nMin, 0);
    EXPECT_EQ(h.nMax, 928);
    EXPECT_EQ(h.nPage, 598u);
    EXPECT_EQ(h.nPos, 165);
    struct Step {
        WPARAM request;
        int position;
    } steps[] = {{SB_LINERIGHT, 175},
                 {SB_LINELEFT, 165},
                 {SB_PAGERIGHT, 330},
                 {SB_LINERIGHT, 330},
                 {MAKEWPARAM(SB_THUMBTRACK, 100), 100},
                 {SB_LEFT, 0},
                 {SB_LINELEFT, 0},
                 {SB_RIGHT, 330},
                 {SB_ENDSCROLL, 330}};
    for (const Step& s : steps) {
        SendMessageW(control, WM_HSCROLL, s.request, 0);
        EXPECT_EQ(Bar(control, SB_HORZ).nPos, s.position) << LOWORD(s.request);
        EXPECT_EQ(+state()->nScrollX, s.position);
    }
    // The position belongs to the sheet: set once, kept from then on.
    UpdatePreviewScrollBars(100, page, page_, 1);
    EXPECT_EQ(Bar(control, SB_HORZ).nPos, 330);
    // A control wide enough for the whole picture starts at 0 with nothing to scroll.
    state()->bScrollSet = 0;
    HWND wide = Page(104, 930);
    UpdatePreviewScrollBars(104, wide, page_, 1);
    EXPECT_EQ(Bar(GetDlgItem(wide, 1235), SB_HORZ).nPos, 0);
    EXPECT_EQ(Bar(GetDlgItem(wide, 1235), SB_HORZ).nPage, 928u);
}

TEST_F(PreviewPane, TheThirtySecondPictureControlKeepsItsOwnProcedure) {
    for (int i = 0; i < 31; ++i) Page(100);
    EXPECT_EQ(+state()->nSubclass, 31);
    HWND last = Page(100);
    HWND control = GetDlgItem(last, 1235);
    EXPECT_NE(GetWindowLongPtrW(control, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&PreviewScrollWndProc));
    const SCROLLINFO before = Bar(control, SB_HORZ);
    UpdatePreviewScrollBars(100, last, page_, 1);  // no row: nothing happens
    EXPECT_EQ(Bar(control, SB_HORZ).nMax, before.nMax);
    EXPECT_EQ(Bar(control, SB_HORZ).nPage, before.nPage);
    EXPECT_EQ(+state()->nSubclass, 31);
    // A page without a picture control subclasses nothing.
    SubclassPreviewScroll(4242, last, page_);
    EXPECT_EQ(+state()->nSubclass, 31);
}

TEST_F(PreviewPane, TheDeviceLinkOpensOnlyHostAndIpAddresses) {
    struct Case {
        const char* address;
        const char16_t* url;  // null: refused
    } cases[] = {
        {"192.168.0.5", u"http://192.168.0.5/"},
        {"printer-3.example.com", u"http://printer-3.example.com/"},
        {"fe80::1%12", u"http://[fe80::1]/"},
        {"2001:db8::a:1", u"http://[2001:db8::a:1]/"},
        {"::ffff:10.0.0.1", u"http://[::ffff:10.0.0.1]/"},
        {"", nullptr},
        {"%eth0", nullptr},
        {"host name", nullptr},
        {"host/../x", nullptr},
        {"a\" & calc", nullptr},
        {"fe80::g1", nullptr},
    };
    for (const Case& c : cases) {
        WCHAR url[80];
        const BOOL ok = BuildDeviceUrl(c.address, url, 80);
        EXPECT_EQ(ok != FALSE, c.url != nullptr) << c.address;
        if (c.url) {
            EXPECT_EQ(std::u16string(url), c.url) << c.address;
        }
    }
    // The button opens the sheet's address with the shell's "open" verb, and only when it has one.
    HWND page = Page(100);
    FrameworkWorkArea* w = FrameworkArea(page_);
    std::memset(w->szDeviceAddress, 0, sizeof w->szDeviceAddress);
    UpdateDeviceLinkButton(page, page_);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1201)));
    std::memcpy(w->szDeviceAddress, "fe80::2%3", 9);
    UpdateDeviceLinkButton(page, page_);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 1201)));
    Click(100, page, 1201);
    WCHAR op[16] = {}, file[80] = {}, dir[8] = {};
    INT show = 0;
    ASSERT_TRUE(PlatLastShellExecute(op, 16, file, 80, dir, 8, &show));
    EXPECT_EQ(std::u16string(op), u"open");
    EXPECT_EQ(std::u16string(file), u"http://[fe80::2]/");
}

TEST_F(PreviewPane, ARefreshInvalidatesThePanesFrameOnly) {
    HWND page = Page(100, 100);
    ValidateRect(page, nullptr);
    RefreshPreviewPane(GetDlgItem(page, 1130));  // a child of the page asks
    RECT r;
    ASSERT_TRUE(GetUpdateRect(page, &r, FALSE));
    EXPECT_EQ(r.right - r.left, 108);  // the frame 1199: 108 x 260 at the page's origin
    EXPECT_EQ(r.bottom - r.top, 260);
    // A window without the frame is invalidated whole.
    HWND bare =
        CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 40, nullptr, nullptr, nullptr, nullptr);
    ValidateRect(bare, nullptr);
    RefreshPreviewPane(bare);
    ASSERT_TRUE(GetUpdateRect(bare, &r, FALSE));
    EXPECT_EQ(r.right - r.left, 50);
    DestroyWindow(bare);
}

TEST_F(PreviewPane, EachViewDrawsFromItsOwnDrawer) {
    HWND page = Page(100, 600);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 604, 184);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT item = {0, 0, 600, 180};
    std::vector<LONG> blits;
    SetPreviewBlitRecorder([](void* c, const PreviewBlit& b) { static_cast<std::vector<LONG>*>(c)->push_back(b.id); },
                           &blits);
    // Paper view: the compositor's sheet.
    DrawPreviewPane(100, page, dc, &item, page_, 0);
    EXPECT_NE(std::find(blits.begin(), blits.end(), 213), blits.end());
    EXPECT_TRUE(g_calls.empty());
    // Printer view: the device library's drawer, at least 928 wide, shifted by the scroll position.
    Click(100, page, 1130);
    blits.clear();
    DrawPreviewPane(100, page, dc, &item, page_, 0);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].target.left, 2);
    EXPECT_EQ(g_calls[0].target.right, 2 + 928);
    EXPECT_EQ(g_calls[0].target.bottom, 178);
    EXPECT_EQ(g_calls[0].origin.x, -165);
    EXPECT_EQ(+g_calls[0].info.byMode, 1);
    POINT now;
    GetViewportOrgEx(dc, &now);
    EXPECT_EQ(now.x, 0);
    // The device pages always show the installed options; without the drawer nothing is drawn.
    DrawPreviewPane(156, page, dc, &item, page_, 0);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(+g_calls[1].info.byMode, 0);
    SetPrinterViewDrawer(nullptr);
    blits.clear();
    DrawPreviewPane(100, page, dc, &item, page_, 0);
    EXPECT_TRUE(blits.empty());
    SetPreviewBlitRecorder(nullptr, nullptr);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace

// The device's header/footer list reaches the dialogs' tables at the pane's initialisation, on
// header/footer models only; a popup's settings snapshot leaves the buffer where the core keeps it.
TEST_F(PreviewPane, InitialisationConvertsTheDeviceHeaderFooterListOnHeaderFooterModels) {
    std::vector<BYTE> list(HF_DEVICE_LIST_SIZE, 0);
    list[0] = 1;
    std::memcpy(list.data() + HF_DEVICE_ENTRY_START, "On", 2);
    std::memcpy(list.data() + HF_DEVICE_ENTRY_START + offsetof(HeaderFooterDeviceEntry, szName), "Lobby", 5);
    BYTE* pc = session_->PageContext;
    const DWORD size = HF_DEVICE_LIST_SIZE, valid = 1;
    BYTE* data = list.data();
    std::memcpy(pc + PAGE_CONTEXT_HEADER_FOOTER_SIZE, &size, sizeof size);
    std::memcpy(pc + PAGE_CONTEXT_HEADER_FOOTER, &data, sizeof data);
    std::memcpy(pc + PAGE_CONTEXT_HEADER_FOOTER_VALID, &valid, sizeof valid);
    const std::vector<BYTE> fixed(pc, pc + PAGE_CONTEXT_FIXED_HEAD_END);
    auto settings = std::make_unique<OEMDEV>();
    std::memcpy(settings.get(), &work_.DevMode.OEMDev, sizeof(OEMDEV));
    std::memset(&work_.DevMode.OEMDev, 0xA5, sizeof(OEMDEV));
    SetPopupPreviewMode(page_, TRUE);
    SetPopupPreviewMode(page_, FALSE);
    std::memcpy(&work_.DevMode.OEMDev, settings.get(), sizeof(OEMDEV));
    EXPECT_TRUE(std::equal(fixed.begin(), fixed.end(), pc));

    HeaderFooterSelectionRow* selection = HeaderFooterSelectionTable();
    auto name0 = [&] {
        WCHAR text[HF_SELECTION_NAME_CHARS];
        std::memcpy(text, selection[0].szName, sizeof text);
        return std::u16string(text, std::char_traits<char16_t>::length(text));
    };
    const struct {
        const char* features;
        const char16_t* name;
    } cases[] = {
        {"", u""}, {"  HeaderFooterNumber = Number\n", u""}, {"  HeaderFooterNumber = HeaderFooter\n", u"Lobby"}};
    for (const auto& c : cases) {
        LoadModel(dt::ModelSource(c.features));
        std::memset(selection, 0, HF_SELECTION_ROWS * sizeof(HeaderFooterSelectionRow));
        Page(100);
        EXPECT_EQ(name0(), c.name) << c.features;
        EXPECT_EQ(+selection[0].bFromDevice, c.name[0] ? 1 : 0) << c.features;
    }
}

// The change road holds the old value in the preview's slot while the control is read and the
// constraint pass runs (a repaint then shows the old value), and lets it go afterwards; a reader that
// has nothing to store ends the road with the slot let go and nothing changed.
TEST_F(PreviewPane, AChangeOnTheRoadHoldsTheOldValueForThePreviewUntilThePassHasAnswered) {
    HWND page = Page(101);
    OEMDEV& o = oem();
    o.nOrientation = 1;
    ChangeRoad road{page, page_, nullptr, 1020, 101};
    road.hint = false;
    road.preset = false;
    const struct {
        bool stores;
        BYTE after;
        bool changed;
    } cases[] = {{true, 2, true}, {false, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stores);
        o.nOrientation = 1;
        bool held = false;
        LONGLONG value = 0;
        const ChangeOutcome out =
            RunChange(road, {OEM_MEMBER(&o, nOrientation)},
                      [&](HWND, const void*) {
                          const PreviewPaneState* s = state();
                          held = s && s->PaperHeld[HELD_ORIENTATION].bHeld;
                          if (s) std::memcpy(&value, s->PaperHeld[HELD_ORIENTATION].Value, sizeof value);
                          if (c.stores) o.nOrientation = 2;
                          return c.stores;
                      },
                      nullptr, {HeldPaper(HELD_ORIENTATION, 1)});
        EXPECT_TRUE(held);
        EXPECT_EQ(value, 1);
        ASSERT_NE(state(), nullptr);
        EXPECT_FALSE(state()->PaperHeld[HELD_ORIENTATION].bHeld);
        EXPECT_EQ(o.nOrientation, c.after);
        EXPECT_EQ(out.changed, c.changed);
        EXPECT_FALSE(out.refused);
    }
}
