// The Basics page's control handlers: paper and output size, zoom, orientation, media type and
// source, copies and the check boxes, output method and feed, the popups they open and Defaults,
// and the command dispatch that routes each notice to its handler.
#include "sheet_session.h"
#include "pages/document/basics_page.h"

#include <cstring>
#include <vector>

#include "constraints/constraint_engine.h"
#include "settings_records.h"
#include "dproc_exports.h"
#include "base/session_accessors.h"
#include "base/settings_normalizers.h"
#include "settings/host_items.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/preview/paper_view.h"
#include "framework/preview/preview_pane.h"
#include "framework/preview/sheet_geometry.h"
#include "framework/popups.h"
#include "framework/postcard_unit.h"
#include "framework/preview/function_view.h"
#include "framework/work_area.h"
#include "device_options.h"
#include "password_codec.h"
#include "model_data.h"
#include "oemdev.h"
#include "pages/document/layout_page.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "device/papers/papers.h"
#include "proc_state.h"
#include "startup/standins.h"
#include "startup/startup.h"
#include "texts/ui_texts.h"
#include "win/commctrl.h"
#include "win/compstui.h"
#include "win/prsht.h"
#include "win/strings.h"
#include "ids/page_frame_ids.h"
#include "ids/basics_ids.h"
#include "ids/layout_popups3_ids.h"
#include "ids/mytab_ids.h"
#include "pages/document/basics_page_parts.h"
#include "ids/layout_popups_ids.h"
#include "ids/layout_popups2_ids.h"
#include "ids/paper_dialogs_ids.h"
#include "ids/paper_setting_ids.h"
#include "ids/websvc_popups_ids.h"

namespace basics {

// The usual last step of the handlers, called once the settings have their final values, because
// both the controls and the preview are brought up to date from them.
void Refresh(HWND page, SheetPage* param) {
    UpdateBasicsControls(page, param);
    RefreshPreviewPane(page);
}

void Repaint(HWND page, int id) {
    if (HWND c = GetDlgItem(page, id)) InvalidateRect(c, nullptr, TRUE);
}

// Bundles what RunChange needs to know about where a change comes from; callers that want a hint
// other than the page's general one pass it last.
ChangeRoad Road(HWND page, SheetPage* param, WORD control, WORD hint = kHook) {
    ChangeRoad r{page, param, g_toolTip, control, hint};
    return r;
}

// Runs the activation refresh again (after a popup that changed settings).
void Reactivate(HWND page, SheetPage* param) { SetActive(page, param); }

// True when this selection notice is the second of one held Enter key.
bool EnterRepeat(bool& guard) {
    if (!(GetKeyState(VK_RETURN) & 0x8000)) return false;
    const bool wasSet = guard;
    // The guard flips on each notice that arrives while Enter is down: the first finds it clear,
    // sets it and returns false, the second finds it set, clears it and returns true. Each list
    // has its own guard, so notices of different lists do not pair up.
    guard = !guard;
    return wasSet;
}

// Preview mode is switched on just for the time the dialog runs and off again whatever the answer,
// so it must not be left on by an early return added here. Callers take 1 as accepted.
LONG Popup(HWND page, SheetPage* param, WORD id, DLGPROC proc) {
    SetPopupPreviewMode(param, TRUE);
    const LONG answer = MyDialogBox(ProcDialogResourceModule(), page, id, proc, reinterpret_cast<LPARAM>(param));
    SetPopupPreviewMode(param, FALSE);
    return answer;
}

// Keeps its own snapshot of the paper members, because the custom-size popup may change them
// before the constraints are asked. A cancelled popup and a refused change both go back through
// `restore`.
INT_PTR OnPaperSize(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    const PageItem* item = SelectedItem(page, IDC_BASICS_PAPER_SIZE_LIST);
    if (!o || !item) return 1;
    const SHORT oldCode = o->nPaperSize;
    // Asked before any comparison with the old code, so that the guard also flips for a selection
    // that changes nothing.
    const bool repeat = EnterRepeat(g_enterPaper);
    std::vector<Member> kept{OEM_MEMBER(o, nPaperSize), OEM_MEMBER(o, sizInUserDefPaperMM),
                             OEM_MEMBER(o, sizInUserDefPaperIN), OEM_MEMBER(o, sizServerPaper)};
    std::vector<std::vector<BYTE>> copies;
    // Byte copies taken before the popup opens; they are the only record of the old custom
    // dimensions once it has been accepted.
    for (const Member& m : kept) copies.emplace_back(static_cast<BYTE*>(m.at), static_cast<BYTE*>(m.at) + m.size);
    auto restore = [&] {
        // The members go back first, since the list selection and the dimensions after it are
        // derived from them.
        for (size_t i = 0; i < kept.size(); ++i) std::memcpy(kept[i].at, copies[i].data(), kept[i].size);
        SelectByCode(page, IDC_BASICS_PAPER_SIZE_LIST, o->nPaperSize);
        UpdatePaperDimensions(param);
    };
    bool popupAccepted = false;
    // The custom size is let through even when it is already chosen, which lets the user open the
    // popup again to edit its dimensions. Other sizes end the handler if the code is unchanged.
    if (item->code == kUserSize) {
        if (!repeat) {
            SetPopupBits(param, FRAMEWORK_FLAG_POPUP_MODE, 0);
            // Set before the popup opens, so that it runs with the custom size as the current
            // paper; a cancel takes this back through `restore`.
            o->nPaperSize = kUserSize;
            if (Popup(page, param, IDD_USER_DEFINED_PAPER, CustomSizeDlgProc) == 1) {
                popupAccepted = true;
            } else {
                restore();
                return 1;
            }
        }
        ReadPaperSize(page, param);
    } else {
        if (item->code == oldCode) return 1;
        ReadPaperSize(page, param);
    }
    if (!repeat) {
        // The old code is held just around the constraint check and must be released before the
        // answer is acted on, whichever way it went.
        HoldPaperViewValue(param, HELD_PAPER_SIZE, oldCode);
        const LONG answer = PageConstraints(page, g_toolTip, IDC_BASICS_PAPER_SIZE_LIST);
        ReleaseHeldValues(param);
        // After a refusal the old paper is back. An accepted popup then needs the full activation
        // refresh, while a plain list choice just has the constraints run again for the page as a
        // whole.
        if (RefusedAnswer(answer)) {
            restore();
            if (popupAccepted)
                Reactivate(page, param);
            else
                PageConstraints(page, g_toolTip, 0);
        }
    }
    if (IsEnterKeyFree(page, param)) ShowHintText(page, param, kHook, TRUE);
    // An accepted popup counts as a change even with the same code, because the dimensions behind
    // the custom size may differ. Staple and punch positions are adjusted to the paper before the
    // change is announced.
    if (o->nPaperSize != oldCode || popupAccepted) {
        NormalizeStaplePosition(Model(), o);
        NormalizePunchPosition(Model(), o);
        MarkChanged(page, param, true);
    }
    FullBleedAvailability(page, param, true);
    ZoomFullBleedCoupling(page, param);
    if (o->bScaleAuto) ShowZoom(page, param);
    Refresh(page, param);
    return 1;
}

INT_PTR OnOutPaperSize(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    const PageItem* item = SelectedItem(page, IDC_BASICS_OUT_PAPER_SIZE_LIST);
    if (!o || !item) return 1;
    const SHORT oldCode = o->nOutPaperSize;
    // The second notice of a held Enter must not open the popup or run the change again; the marks
    // in the profile list are still brought up to date.
    if (EnterRepeat(g_enterOutPaper)) {
        MarkPaperProfileMismatches(page, param, IDC_BASICS_PAPER_PROFILE_LIST);
        return 1;
    }
    if (item->code == oldCode && item->code != kUserSize) return 1;
    if (item->code == kUserSize) {
        // The same dialog serves both paper lists: mode 0x02 is set for the output size, and
        // OnPaperSize opens it with 0. The bits are cleared after any answer so that the next
        // popup does not inherit them.
        SetPopupBits(param, FRAMEWORK_FLAG_POPUP_MODE, 0x02);
        const LONG answer = Popup(page, param, IDD_USER_DEFINED_PAPER, CustomSizeDlgProc);
        SetPopupBits(param, FRAMEWORK_FLAG_POPUP_MODE, 0);
        // The list already shows the custom size at this point, so a cancel has to select the old
        // entry again.
        if (answer != 1) {
            SelectPaper(page, IDC_BASICS_OUT_PAPER_SIZE_LIST, oldCode, oldCode);
            return 1;
        }
    }
    // RunChange gets the members this change may touch, the reader that takes the choice from the
    // list, the routine that shows the settings again, and the old code to hold. A member the
    // reader writes has to be in this list.
    RunChange(Road(page, param, IDC_BASICS_OUT_PAPER_SIZE_LIST),
              {OEM_MEMBER(o, nOutPaperSize), OEM_MEMBER(o, sizOutPaper), OEM_MEMBER(o, sizOutUserDefPaperMM)},
              ReadOutPaperSize,
              [](HWND p, SheetPage* s) {
                  SelectByCode(p, IDC_BASICS_OUT_PAPER_SIZE_LIST, Settings(s)->nOutPaperSize);
                  UpdatePaperDimensions(s);
              },
              {HeldPaper(HELD_OUT_PAPER_SIZE, oldCode)});
    MarkPaperProfileMismatches(page, param, IDC_BASICS_PAPER_PROFILE_LIST);
    // Positions are adjusted after RunChange, since only then is it known which size stands.
    if (o->nOutPaperSize != oldCode) {
        NormalizeStaplePosition(Model(), o);
        NormalizePunchPosition(Model(), o);
    }
    Refresh(page, param);
    return 1;
}

// Manual zoom with a booklet the driver makes, on a host-built context: the booklet gives way (Yes)
// or manual zoom is not chosen (No, false).
bool ConfirmManualZoomBooklet(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    const DEVOPTION* d = GetDevOption(param);
    // The question is asked only if every condition holds: a host-built context, a model with
    // booklet printing, duplex 3 or 4, and device options that want constraint messages. In any
    // other case manual zoom goes ahead unasked.
    if (!IsHostBuiltContext(param) || !m || !o || !m->BookletPrint || (o->nDuplex != 3 && o->nDuplex != 4) || !d ||
        !d->nDisplayConstMsg)
        return true;
    if (ChangeQuestionBox(page, 72) != IDYES) {
        // The click has already moved the radio buttons while the settings are still on automatic,
        // so the buttons are put back by hand.
        SetCheck(page, IDC_BASICS_ZOOM_AUTO, TRUE);
        SetCheck(page, IDC_BASICS_ZOOM_MANUAL, FALSE);
        FocusDlgItem(page, IDC_BASICS_ZOOM_AUTO);
        return false;
    }
    // Duplex is kept in three places: the private settings, the public DEVMODE and the host's
    // item. All three are set to simplex here so that they cannot disagree.
    o->nDuplex = 1;
    if (DEVMODEW* dm = PublicDevMode(param)) dm->dmDuplex = DMDUP_SIMPLEX;
    SelectHostItemParam(param, DMPUB_DUPLEX, DuplexHostText(GetImgResInst(), DMDUP_SIMPLEX).c_str());
    return true;
}

INT_PTR OnZoomMode(HWND page, SheetPage* param, int id) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    // Asked before RunChange reads the buttons and only on the way from automatic to manual; a No
    // leaves the settings as they were.
    if (id == IDC_BASICS_ZOOM_MANUAL && o->bScaleAuto && !ConfirmManualZoomBooklet(page, param)) return 1;
    const BYTE old = o->bScaleAuto;
    RunChange(Road(page, param, static_cast<WORD>(id), static_cast<WORD>(id)), {OEM_MEMBER(o, bScaleAuto)},
              ReadZoomMode, ShowZoom);
    if (o->bScaleAuto != old) {
        LONG min, max;
        ZoomLimits(&min, &max);
        // An automatic percentage may lie outside what manual zoom accepts. If the limits were 25
        // to 400, a scale of 20 left over from automatic zoom would become 100.
        if (!o->bScaleAuto && (o->nScale < min || o->nScale > max)) o->nScale = 100;
        // Shown again because the scale may have been replaced after RunChange displayed it.
        ShowZoom(page, param);
    }
    Refresh(page, param);
    return 1;
}

// Takes the value at each keystroke without asking the constraints, since a number half typed may
// be out of range; OnZoomLeft checks it when the focus leaves.
INT_PTR OnZoomTyped(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    // The page itself writes the edit while it shows the settings.
    if (!o || o->bScaleAuto || g_refreshing) return 1;
    const SHORT old = o->nScale;
    ReadZoomValue(page, param, false);
    if (o->nScale != old) {
        MarkChanged(page, param, true);
        Refresh(page, param);
        ValidateCtrlRect(param, page, IDC_BASICS_ZOOM_MANUAL_SPIN);
    }
    return 1;
}

INT_PTR OnZoomLeft(HWND page, SheetPage* param) {
    // The answer 100 sends the user back to the edit. The hint and the refresh are skipped then,
    // as the value is still to be corrected.
    if (PageConstraints(page, g_toolTip, IDC_BASICS_ZOOM_MANUAL_EDIT, IDC_BASICS_ZOOM_MANUAL_SPIN) == 100) {
        FocusDlgItem(page, IDC_BASICS_ZOOM_MANUAL_EDIT);
        SetDlgMsgResultTrue(page, param);
        return 1;
    }
    ShowHintText(page, param, kHook, TRUE);
    Refresh(page, param);
    return 1;
}

INT_PTR OnCopies(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    // While the page fills its own controls the count shown comes from the settings: the up-down's
    // first range (1) must not be read back as the copy count.
    if (!o || g_refreshing) return 1;
    const WORD old = o->nCopies;
    ReadCopies(page, param);
    if (!g_refreshing && PageConstraints(page, g_toolTip, IDC_BASICS_COPIES_EDIT, IDC_BASICS_COPIES_SPIN) == 100) {
        // The settings are put back before the edit: writing the edit sends EN_CHANGE and enters
        // this handler again, which must then find the old count. The comparison below also sees
        // no difference, so nothing is marked as changed.
        o->nCopies = old;
        SetDlgItemInt(page, IDC_BASICS_COPIES_EDIT, old, FALSE);
        FocusDlgItem(page, IDC_BASICS_COPIES_EDIT);
        SetDlgMsgResultTrue(page, param);
    }
    if (o->nCopies != old) MarkChanged(page, param, true);
    UpdateBasicsControls(page, param);
    // On a page shown inside My Tab the preview is refreshed through the parent window, not
    // through the page itself.
    RefreshPreviewPane(IsPageInMyTab(param) ? GetParent(page) : page);
    ValidateCtrlRect(param, page, IDC_BASICS_COPIES_SPIN);
    return 1;
}

INT_PTR OnOrientation(HWND page, SheetPage* param, int id) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    const BYTE old = o->nOrientation;
    RunChange(Road(page, param, static_cast<WORD>(id)), {OEM_MEMBER(o, nOrientation)}, ReadOrientation,
              [](HWND p, SheetPage* s) {
                  // Landscape is the value 2; any other value is shown as portrait, so one of the
                  // two buttons is set in every case.
                  SetCheck(p, IDC_BASICS_PORTRAIT, Settings(s)->nOrientation != 2);
                  SetCheck(p, IDC_BASICS_LANDSCAPE, Settings(s)->nOrientation == 2);
              },
              {HeldPaper(HELD_ORIENTATION, old)});
    // The other settings are adjusted only if the orientation really changed, and the extra mark
    // is made only when that adjustment altered something.
    if (o->nOrientation != old && NormalizeForOrientation(param)) MarkChanged(page, param, true);
    Repaint(page, IDC_BASICS_ORIENTATION_PICTURE);
    Refresh(page, param);
    return 1;
}

INT_PTR OnMediaType(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 0;
    // PTInfoEach is listed with the media type because the choice can also affect the paper
    // information kept per source.
    RunChange(Road(page, param, IDC_BASICS_MEDIA_TYPE_LIST), {OEM_MEMBER(o, nMediaType), OEM_MEMBER(o, PTInfoEach)},
              ReadMediaType,
              [](HWND p, SheetPage* s) { SelectByCode(p, IDC_BASICS_MEDIA_TYPE_LIST, Settings(s)->nMediaType); });
    Refresh(page, param);
    return 1;
}

INT_PTR OnSource(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    const SHORT old = o->nDefaultSource;
    RunChange(
        Road(page, param, IDC_BASICS_IN_TRAY_LIST), {OEM_MEMBER(o, nDefaultSource), OEM_MEMBER(o, nMediaType)},
        [](HWND p, SheetPage* s) {
            // The order matters: the source is read first, then its paper type is loaded, and
            // models with detailed media types take the media type from it. That is why the media
            // type is among the members and both lists are shown again.
            if (!ReadSource(p, s)) return false;
            LoadSourceType(p, Settings(s));
            const ModelData* m = Model();
            if (m && m->MediaTypeDetail) TakeSourceMediaType(p, Settings(s));
            return true;
        },
        [](HWND p, SheetPage* s) {
            SelectByCode(p, IDC_BASICS_IN_TRAY_LIST, Settings(s)->nDefaultSource);
            SelectByCode(p, IDC_BASICS_MEDIA_TYPE_LIST, Settings(s)->nMediaType);
        },
        {HeldPrinter(HELD_DEFAULT_SOURCE, old)});
    CheckStopEntryPapers(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
    // Loaded once more for the source that stands after RunChange, which need not be the one the
    // reader took from the list.
    if (o->nDefaultSource != old) LoadSourceType(page, o);
    Refresh(page, param);
    return 1;
}

INT_PTR OnCheck(HWND page, SheetPage* param, int id) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    // The two full-bleed boxes have a hint of their own and are tied to the zoom, hence the
    // separate treatment further down.
    const bool bleed = id == IDC_BASICS_FULL_BLEED || id == IDC_BASICS_FULL_BLEED_POST_CARD;
    // Shows all six boxes whichever was clicked, matching the six members handed to RunChange, so
    // that a change to a neighbouring box becomes visible too.
    auto show = [](HWND p, SheetPage* s) {
        const OEMDEV* x = Settings(s);
        SetCheck(p, IDC_BASICS_COLLATE, x->bCollate);
        SetCheck(p, IDC_BASICS_JOB_OFFSET, x->bJobOffset);
        SetCheck(p, IDC_BASICS_PAPER_OPTION1, x->bPaperOption1);
        SetCheck(p, IDC_BASICS_PAPER_OPTION2, x->bPaperOption2);
        SetCheck(p, IDC_BASICS_FULL_BLEED, x->nFullBleed != 0);
        SetCheck(p, IDC_BASICS_FULL_BLEED_POST_CARD, x->bFullBleed_PostCard);
    };
    RunChange(Road(page, param, static_cast<WORD>(id), bleed ? 200 : kHook),
              {OEM_MEMBER(o, bCollate), OEM_MEMBER(o, bJobOffset), OEM_MEMBER(o, bPaperOption1),
               OEM_MEMBER(o, bPaperOption2), OEM_MEMBER(o, nFullBleed), OEM_MEMBER(o, bFullBleed_PostCard)},
              ReadChecks, show);
    if (id == IDC_BASICS_COLLATE || id == IDC_BASICS_PAPER_OPTION1 || id == IDC_BASICS_PAPER_OPTION2)
        Repaint(page, IDC_BASICS_COLLATE_PICTURE);
    if (id == IDC_BASICS_JOB_OFFSET) Repaint(page, IDC_BASICS_JOB_OFFSET_PICTURE);
    if (bleed) ZoomFullBleedCoupling(page, param);
    Refresh(page, param);
    return 1;
}

// Tells whether the chosen output method still lacks data the User Setting dialog asks for.
// Missing model data means no popup.
bool MethodNeedsPopup(SheetPage* param, const OEMDEV* o) {
    const ModelData* m = Model();
    if (!m) return false;
    switch (o->nOutputMethod) {
        case 3: {
            const DEVOPTION* d = GetDevOption(param);
            BYTE password[80] = {};
            // Decryption writes into its buffer, so it gets a copy and the stored password stays
            // encrypted. The copy must be at least as large as bySecPassword; the rest of it is
            // zero.
            std::memcpy(password, o->bySecPassword, sizeof o->bySecPassword);
            const LONG length = o->nSecPasswordLen > 0 ? DecryptUIPassword(GetSessionPrinter(param), password,
                                                                           o->nSecPasswordLen, sizeof password)
                                                       : 0;
            // Only the length is needed from here on. The volatile access keeps the compiler from
            // dropping the clearing of a buffer that is not read again.
            for (volatile BYTE& b : password) b = 0;
            const bool noId = m->SecurePrintId == 1 && o->szSecurePrintId[0] == 0;
            // The password counts as missing only if the device options leave the dialog enabled
            // and offer the secure print choice; otherwise the user ID alone decides.
            if (d && d->nPopupUserSettingDlg == 0 && d->nSecurePrintModeChoice) return noId || length <= 0;
            return noId;
        }
        case 7:
        case 8: return m->BoxSave && o->szBoxNum[0] == 0;
        // Box methods need the dialog while no box number is stored; once there is one, choosing
        // the method again opens nothing.
        case 15:
        case 16: return m->HDDSave != 0;
        default: return false;
    }
}

INT_PTR OnOutputMethod(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    const BYTE old = o->nOutputMethod;
    // Taken before RunChange so that the guard flips for each notice, also when the method stays
    // the same.
    const bool repeat = EnterRepeat(g_enterMethod);
    RunChange(Road(page, param, IDC_BASICS_OUTPUT_METHOD_LIST), {OEM_MEMBER(o, nOutputMethod)}, ReadOutputMethod,
              [](HWND p, SheetPage* s) { SelectByCode(p, IDC_BASICS_OUTPUT_METHOD_LIST, Settings(s)->nOutputMethod); });
    // The popup follows only a method that really changed and was kept by RunChange, and not the
    // second notice of a held Enter.
    if (o->nOutputMethod != old && !repeat && MethodNeedsPopup(param, o)) {
        // The bits tell the dialog which kind of method opened it. They are cleared as soon as it
        // closes, so that opening it from the button later is not mistaken for this case.
        SetPopupBits(param, kUserSettingBits,
                     o->nOutputMethod == 3 ? FRAMEWORK_FLAG_USER_SETTING_OUTPUT3 : FRAMEWORK_FLAG_USER_SETTING_OTHER);
        SetPopupPreviewMode(param, TRUE);
        const LONG answer = MyDialogBoxUserSetting(page, reinterpret_cast<LPARAM>(param));
        SetPopupPreviewMode(param, FALSE);
        SetPopupBits(param, kUserSettingBits, 0);
        if (answer == 1) {
            MarkChanged(page, param, true);
        } else {
            // RunChange has already accepted the new method, so a cancelled dialog must take it
            // back here, in the settings and in the list.
            o->nOutputMethod = old;
            SelectByCode(page, IDC_BASICS_OUTPUT_METHOD_LIST, old);
        }
    }
    CheckStopEntryPapers(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
    Refresh(page, param);
    return 1;
}

INT_PTR OnFeed(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    RunChange(
        Road(page, param, IDC_BASICS_FEED_DIRECTION_LIST), {OEM_MEMBER(o, nFeedDirection)}, ReadFeed,
        [](HWND p, SheetPage* s) { SelectByCode(p, IDC_BASICS_FEED_DIRECTION_LIST, Settings(s)->nFeedDirection); });
    Refresh(page, param);
    return 1;
}

// The profile chosen in 3339: its block becomes the in-tray profile.
bool ReadPaperProfile(HWND page, SheetPage* param) {
    HWND combo = GetDlgItem(page, IDC_BASICS_PAPER_PROFILE_LIST);
    const LRESULT at = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    if (at < 0) return false;
    const LRESULT data = SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    // The item data is the address of the profile entry, so the entries must live as long as the
    // list. An item without data leaves the settings unchanged.
    if (data == CB_ERR || data == 0) return false;
    OEMDEV* o = Settings(param);
    const auto* e = reinterpret_cast<const PaperProfileEntry*>(data);
    // Copies the entry's value block over the in-tray profile as raw bytes; both must have the
    // layout of OemPaperProfile.
    std::memcpy(reinterpret_cast<BYTE*>(o) + offsetof(OEMDEV, InTrayPPFValue),
                reinterpret_cast<const BYTE*>(e) + offsetof(PaperProfileEntry, Value), sizeof(OemPaperProfile));
    // A profile can carry a postcard size.
    CheckFullBleedPostcard(param);
    // The postcard check may change the flag, so the box is set after it. For the same reason the
    // flag is among the members OnPaperProfile gives to RunChange.
    SetCheck(page, IDC_BASICS_FULL_BLEED_POST_CARD, o->bFullBleed_PostCard);
    return true;
}

INT_PTR OnPaperProfile(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 0;
    RunChange(Road(page, param, IDC_BASICS_PAPER_PROFILE_LIST),
              {OEM_MEMBER(o, InTrayPPFValue), OEM_MEMBER(o, bFullBleed_PostCard)}, ReadPaperProfile,
              [](HWND p, SheetPage* s) {
                  SetPaperProfileCombo(p, s);
                  SetCheck(p, IDC_BASICS_FULL_BLEED_POST_CARD, Settings(s)->bFullBleed_PostCard);
              });
    FullBleedAvailability(page, param, false);
    ZoomFullBleedCoupling(page, param);
    Refresh(page, param);
    return 1;
}

INT_PTR OnUserSetting(HWND page, SheetPage* param) {
    // Opened from the button, the dialog runs with neither output-method bit set, which sets this
    // case apart from the one in OnOutputMethod.
    SetPopupBits(param, kUserSettingBits, 0);
    SetPopupPreviewMode(param, TRUE);
    const LONG answer = MyDialogBoxUserSetting(page, reinterpret_cast<LPARAM>(param));
    SetPopupPreviewMode(param, FALSE);
    if (answer == 1) MarkChanged(page, param, true);
    SetPopupBits(param, kUserSettingBits, 0);
    Refresh(page, param);
    return 1;
}

INT_PTR OnAuthentication(HWND page, SheetPage* param) {
    // The device's state is fetched first because the choice between the driver's own dialog and
    // the middle server's below should rest on current data.
    RefreshAuthFromDevice(page, param);
    if (!IsDevUserAuthenticInterSV(param)) {
        // The tips are taken down before the dialog covers the page and set up again after either
        // answer; a page inside My Tab has its own routine for this.
        ClearControlTips(FrameworkArea(param), page);
        if (Popup(page, param, IDD_USER_AUTHENTICATION, UserAuthenticDlgProc) == 1) {
            NotifySheetChanged(page, param);
            UpdateBasicsControls(page, param);
        }
        RefreshPreviewPane(page);
        if (IsPageInMyTab(param))
            SetMyTabComboListTips(page, param);
        else
            RearmBasicsTips(page, param);
    } else if (ShowMiddleServerAuthentic(page, param) == 1) {
        NotifySheetChanged(page, param);
        Refresh(page, param);
    }
    return 1;
}

// After a popup closed with its result: on OK the media type shown follows the settings (when asked)
// and the sheet learns of the change; then the page is shown again.
INT_PTR AfterPopup(HWND page, SheetPage* param, OEMDEV* o, INT_PTR result, bool resyncType) {
    // Only an accepted popup changes the document, but the refresh at the end also runs after a
    // cancel.
    if (result == 1) {
        if (resyncType) {
            // The list follows the settings first; then the source's type is loaded, from which
            // the detailed media type is taken.
            SelectByCode(page, IDC_BASICS_MEDIA_TYPE_LIST, o->nMediaType);
            LoadSourceType(page, o);
            // The tray's paper set in the popup is the document's from now on, not when the page is left.
            const ModelData* m = Model();
            if (m && m->MediaTypeDetail) TakeSourceMediaType(page, o);
        }
        MarkChanged(page, param, true);
    }
    Reactivate(page, param);
    UpdateBasicsControls(page, param);
    return 1;
}

INT_PTR OnPopupAndRefresh(HWND page, SheetPage* param, WORD id, DLGPROC proc, bool resyncType) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    return AfterPopup(page, param, o, Popup(page, param, id, proc), resyncType);
}

INT_PTR OnDefaultPaper(HWND page, SheetPage* param) {
    OEMDEV* o = Settings(param);
    if (!o) return 1;
    // The type shown is stored for its source before the popup opens, so that the popup starts
    // from the page's current choice.
    StoreSourceType(o);
    const INT_PTR result = Popup_DefaultPaperDlg(page, param);
    const ModelData* m = Model();
    // Resynchronised only for models without detailed media types, so the step in AfterPopup that
    // takes the source's media type does not run on this path.
    return AfterPopup(page, param, o, result, !m || !m->MediaTypeDetail);
}

INT_PTR OnEntryNameSelect(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    if (m && m->EntryPaperType == 1) {
        GetEntryNameForPaper1(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
        // Answer 2 is IDCANCEL: the paper list is just checked and filled again, while any other
        // answer refreshes the page as on activation. The profile variant below refreshes after
        // every answer.
        if (Popup(page, param, IDD_REGISTERED_PAPERS, EntryNameSelectDlgProc) == 2) {
            CheckStopEntryPapers(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
            InitEntryPaperNameCombo(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
        } else {
            Reactivate(page, param);
        }
    } else if (m && m->EntryPaperType == 2) {
        Popup(page, param, IDD_REGISTERED_PAPERS, PaperProfileSelectDlgProc);
        Reactivate(page, param);
    }
    return 1;
}

INT_PTR OnDefaults(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    const OEMDEV* d = GetDefaultSettings(m, param);
    // Without settings or defaults nothing is touched, not even the focus.
    if (!o || !d) return 1;
    FocusDlgItem(page, IDC_PAGE_FRAME_DEFAULT);
    bool changed = false;
    // Compares before copying, so `changed` is set only by a real difference and pressing Defaults
    // twice does not mark the sheet a second time for these members.
    auto take = [&](Member member, const void* from) {
        if (std::memcmp(member.at, from, member.size) == 0) return;
        std::memcpy(member.at, from, member.size);
        changed = true;
    };
    const auto* def = reinterpret_cast<const BYTE*>(d);
// Settings and defaults are both OEMDEV, so a field is found at the same offset in each.
#define TAKE(field) take(OEM_MEMBER(o, field), def + offsetof(OEMDEV, field))
    // A setting is reset only if the page has its control; otherwise the user would lose a value
    // that cannot be seen here. The two unit fields further down are taken without this test.
    if (HasControl(page, IDC_BASICS_FULL_BLEED)) TAKE(nFullBleed);
    if (HasControl(page, IDC_BASICS_PAPER_SIZE_LIST)) TAKE(nPaperSize);
    if (HasControl(page, IDC_BASICS_OUT_PAPER_SIZE_LIST)) {
        TAKE(nOutPaperSize);
        TAKE(nOutputMode);
    }
    TAKE(byUnitInUserDefPaper);
    TAKE(byUnitOutUserDefPaper);
    if (HasControl(page, IDC_BASICS_IN_TRAY_LIST)) TAKE(nDefaultSource);
    // The media type is kept in one case: the model sets paper per tray, the page shows no source
    // list and the source is not automatic.
    if (!m || !m->PaperSourceTraySetting || HasControl(page, IDC_BASICS_IN_TRAY_LIST) ||
        o->nDefaultSource == kAutoSource)
        TAKE(nMediaType);
    if (HasControl(page, IDC_BASICS_COPIES_EDIT)) {
        BOOL ok = FALSE;
        // Compares the number shown, not the setting: an emptied edit reads as 0 while the setting
        // may already equal the default, and the page must still count as changed.
        if (GetDlgItemInt(page, IDC_BASICS_COPIES_EDIT, &ok, FALSE) != d->nCopies) changed = true;
        TAKE(nCopies);
    }
    if (HasControl(page, IDC_BASICS_COLLATE)) TAKE(bCollate);
    if (HasControl(page, IDC_BASICS_JOB_OFFSET)) TAKE(bJobOffset);
    if (HasControl(page, IDC_BASICS_PORTRAIT) && o->nOrientation != d->nOrientation) {
        TAKE(nOrientation);
        NormalizeForOrientation(param);
    }
    if (HasControl(page, IDC_BASICS_ZOOM_AUTO)) TAKE(bScaleAuto);
    // Depends on the zoom mode taken just above: with an automatic default the manual scale is
    // left alone, and the percentage is worked out further down.
    if (!o->bScaleAuto && HasControl(page, IDC_BASICS_ZOOM_MANUAL_EDIT)) TAKE(nScale);
    // Where secure print is fixed, the output method is not open to change and Defaults leaves it
    // as it is.
    if (HasControl(page, IDC_BASICS_OUTPUT_METHOD_LIST) && !FixedSecurePrint(param)) TAKE(nOutputMethod);
    if (HasControl(page, IDC_BASICS_PAPER_OPTION1)) TAKE(bPaperOption1);
    if (HasControl(page, IDC_BASICS_PAPER_OPTION2)) TAKE(bPaperOption2);
    if (HasControl(page, IDC_BASICS_FEED_DIRECTION_LIST)) TAKE(nFeedDirection);
    if (HasControl(page, IDC_BASICS_FULL_BLEED_POST_CARD)) TAKE(bFullBleed_PostCard);
#undef TAKE
    if (changed) {
        // Run on both sides of the constraint check: before it, so that it judges positions that
        // fit the new paper, and after it, because the check may have moved settings again.
        NormalizeStaplePosition(m, o);
        NormalizePunchPosition(m, o);
        PageConstraints(page, g_toolTip, 0);
        NormalizeStaplePosition(m, o);
        NormalizePunchPosition(m, o);
        CheckStopEntryPapers(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST);
        MarkPaperProfileMismatches(page, param, IDC_BASICS_PAPER_PROFILE_LIST);
        ShowHintText(page, param, kHook, TRUE);
    }
    bool scaleChanged = false;
    if (o->bScaleAuto) {
        const LONG automatic = GetAutoZoomPercent(m, PublicDevMode(param), o);
        // A result of 0 or less gives no usable percentage, and the present scale stays.
        if (automatic > 0 && automatic != o->nScale) {
            o->nScale = static_cast<SHORT>(automatic);
            scaleChanged = true;
        }
    }
    // The dimensions are brought up to date before the values are shown. This part also runs when
    // nothing changed, so the controls match the settings in any case.
    UpdatePaperDimensions(param);
    ShowValues(page, param);
    Repaint(page, IDC_BASICS_COLLATE_PICTURE);
    Repaint(page, IDC_BASICS_JOB_OFFSET_PICTURE);
    Repaint(page, IDC_BASICS_ORIENTATION_PICTURE);
    if (changed || scaleChanged) MarkChanged(page, param, true);
    FullBleedAvailability(page, param, false);
    ZoomFullBleedCoupling(page, param);
    Refresh(page, param);
    return 1;
}

// Returns 1 for a notice that was dealt with and 0 for one that was not. List choices are sorted
// out first, then the two edits, and what remains must be a button click.
INT_PTR Command(HWND page, SheetPage* param, WPARAM wp) {
    const WORD code = HIWORD(wp), id = LOWORD(wp);
    if (code == CBN_SELENDOK) {
        switch (id) {
            case IDC_BASICS_PAPER_SIZE_LIST: return OnPaperSize(page, param);
            case IDC_BASICS_OUT_PAPER_SIZE_LIST: return OnOutPaperSize(page, param);
            case IDC_BASICS_MEDIA_TYPE_LIST: return OnMediaType(page, param);
            case IDC_BASICS_IN_TRAY_LIST: return OnSource(page, param);
            case IDC_BASICS_OUTPUT_METHOD_LIST: return OnOutputMethod(page, param);
            case IDC_BASICS_FEED_DIRECTION_LIST: return OnFeed(page, param);
            case IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST:
                // Returns 0 when no entry could be taken from the list, and the page is then not
                // refreshed.
                if (!GetEntryNameForPaper1(page, param, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST)) return 0;
                Refresh(page, param);
                return 1;
            case IDC_BASICS_PAPER_PROFILE_LIST: return OnPaperProfile(page, param);
            default: return 0;
        }
    }
    if (code == CBN_CLOSEUP &&
        (id == IDC_BASICS_OUTPUT_METHOD_LIST || id == IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST ||
         id == IDC_BASICS_PAPER_PROFILE_LIST)) {
        // These lists show a tip for their entries while open, and it must go when the list
        // closes, also when nothing was chosen.
        DestroyComboTip(param);
        return 1;
    }
    // Copies are checked at every change, so leaving that edit needs no work, whereas the zoom
    // edit is checked on leaving.
    if (id == IDC_BASICS_COPIES_EDIT) return code == EN_CHANGE ? OnCopies(page, param) : code == EN_KILLFOCUS ? 1 : 0;
    if (id == IDC_BASICS_ZOOM_MANUAL_EDIT)
        return code == EN_CHANGE ? OnZoomTyped(page, param) : code == EN_KILLFOCUS ? OnZoomLeft(page, param) : 0;
    if (code != BN_CLICKED) return 0;
    switch (id) {
        case IDC_BASICS_COLLATE:
        case IDC_BASICS_JOB_OFFSET:
        case IDC_BASICS_PAPER_OPTION1:
        case IDC_BASICS_PAPER_OPTION2:
        case IDC_BASICS_FULL_BLEED:
        case IDC_BASICS_FULL_BLEED_POST_CARD: return OnCheck(page, param, id);
        case IDC_BASICS_PORTRAIT:
        case IDC_BASICS_LANDSCAPE: return OnOrientation(page, param, id);
        case IDC_BASICS_ZOOM_AUTO:
        case IDC_BASICS_ZOOM_MANUAL: return OnZoomMode(page, param, id);
        case IDC_PAGE_FRAME_DEFAULT: return OnDefaults(page, param);
        case IDC_PAGE_FRAME_SAVE_EASY_SET:
        // Here the two Easy Set buttons just bring the page's controls up to date; no setting is
        // changed.
        case IDC_PAGE_FRAME_EDIT_EASY_SET: UpdateBasicsControls(page, param); return 1;
        case IDC_BASICS_USER_SETTING: return OnUserSetting(page, param);
        case IDC_BASICS_AUTHENTICATION_SETTING: return OnAuthentication(page, param);
        case IDC_BASICS_OFFSET_SETTING:
            return OnPopupAndRefresh(page, param, IDD_OFFSET_SETTINGS, OffsetSettingDlgProc, false);
        case IDC_BASICS_ENTRY_NAME_SELECT: return OnEntryNameSelect(page, param);
        case IDC_BASICS_DEFAULT_MEDIA_TYPE: return OnDefaultPaper(page, param);
        // The last argument is true for this popup alone among the three opened this way: the tray
        // papers set in it decide the media type the page shows.
        case IDC_BASICS_TRAYS: return OnPopupAndRefresh(page, param, IDD_PAPER_SETTING, PaperSettingDlgProc, true);
        case IDC_BASICS_AUTO_TRAY:
            return OnPopupAndRefresh(page, param, IDD_AUTO_TRAY_PAPER_SETTING, AutoTrayPaperDlgProc, false);
        default: return 0;
    }
}

}  // namespace basics
