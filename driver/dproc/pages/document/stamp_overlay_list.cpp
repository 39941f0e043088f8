// The overlay form list 1326 of the Stamp/Composition page with its information text 3106: the
// registered and shared forms the sheet keeps, their list texts and owner drawing, the choice stored
// in OEMDEV and the overlay information dialog opened from the page.
#include "pages/document/stamp_lists.h"

#include <cstring>
#include <memory>
#include <string>

#include "constraints/constraint_engine.h"
#include "device/bidi_exports.h"
#include "device/devcom_area.h"
#include "device/header_footer.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "framework/page_param.h"
#include "framework/preview/preview_pane.h"
#include "model_data.h"
#include "pages/document/page_frame.h"
#include "framework/page_neighbours.h"
#include "pages/document/stamp_page.h"
#include "proc_state.h"
#include "sheet_session.h"
#include "startup/startup.h"
#include "win/codepage.h"
#include "texts/ui_texts.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/gdi.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/strings.h"
#include "win/memory.h"
#include "stores/watermark_store.h"
#include "stores/form_files.h"
#include "ids/stamp_ids.h"
#include "pages/document/stamp_lists_sheet.h"
#include "ids/protect_overlay_popups_ids.h"
#include "base/session_accessors.h"
#include "base/text_compare.h"

using namespace stamplists;

namespace {

// Keeps a sheet's overlay forms in memory and ties a list box, an information text and the stored
// choice to them. LoadForms copies the forms out of the stores on first use, SheetOverlayForms
// hands that copy out, and FillOverlayList adds entries whose item data point straight into it.
// StoreOverlaySelection and SelectOverlayListEntry carry the choice between list box and OEMDEV as
// a position, which OverlayFormAt turns back into a form. Because of the raw pointers, the list
// box has to be emptied before the copy is replaced and filled again afterwards.
constexpr DWORD kFormMax = 100;

// Copies a store entry into a record of its own, so the form outlives the store's list, which
// LoadForms closes at its end.
OverlayForm FormOf(const FormListEntry& e) {
    OverlayForm form{};
    CopyWide(form.szPath, e.pszPath, MAX_PATH);
    const FormFileHeader header = e.header;
    std::memcpy(form.szNameA, header.szName, 64);
    // The wide name is copied as 128 raw bytes, that is 64 characters, from its offset in the
    // header. The next line gives up the 64th character to guarantee a terminator.
    std::memcpy(form.szNameW, reinterpret_cast<const BYTE*>(&header) + offsetof(FormFileHeader, szWideName), 128);
    form.szNameW[63] = 0;
    form.bShared = e.bShared ? TRUE : FALSE;
    return form;
}

// The user's stored list: the registered forms (files gone or of another kind dropped), the shared
// folder's forms when the printer keeps one, or the device overlays of a model that only has those.
void LoadForms(SheetPage* param, OverlayFormList& forms) {
    // Without a model or the two store names the lists stay empty. The caller still notes them as
    // loaded, so the stores are not asked again until ReloadSheetOverlayForms runs.
    const ModelData* m = Model();
    WCHAR printer[MAX_PATH], driver[MAX_PATH];
    if (!m || !StoreNames(param, printer, driver)) return;
    // Type 0 fills forms.device and leaves `own` and `shared` empty; the other types do the
    // reverse. Item data in the list box therefore point at a DeviceForm for type 0 and at an
    // OverlayForm for types 1 and 2, and readers must test the type before they cast.
    if (m->Overlay_DlgType == 0) {
        DevOverlayList* list = OpenDevOverlayList(ProcVendorKeyName(), printer, driver);
        for (const DevOverlayListEntry* e = list ? list->pFirst : nullptr; e; e = e->pNext) {
            DeviceForm d{};
            std::memcpy(d.szName, e->szFname, sizeof d.szName);
            std::memcpy(d.szComment, e->szFormName, sizeof d.szComment);
            d.bListed = e->bInDriverList ? TRUE : FALSE;
            d.nLocation = e->dwSrcType;
            forms.device.push_back(d);
        }
        CloseDevOverlayList(list);
        return;
    }
    FormList* list = OpenFormList(ProcVendorKeyName(), printer, driver);
    if (!list) return;
    const DEVOPTION* dev = GetDevOption(param);
    // The folder is scanned only when both the model and the printer's option switch sharing on.
    // The scan has to come before the loops below, which read what it put into the store's shared
    // chain.
    if (dev && m->Overlay_Shared == 1 && dev->nOverlayShared == 1) {
        WCHAR folder[MAX_PATH] = {};
        std::memcpy(folder, dev->szOverlaySharedPath, sizeof folder);
        // The path is copied as raw bytes, so the last character is set to zero in case the stored
        // path fills the whole field.
        folder[MAX_PATH - 1] = 0;
        ScanSharedFormFolder(list, folder);
    }
    // Shared and registered forms are capped separately, so up to 100 of each are taken and later
    // entries of the chain are ignored.
    for (const FormListEntry* e = list->pSharedFirst; e && forms.shared.size() < kFormMax; e = e->pNext)
        forms.shared.push_back(FormOf(*e));
    for (const FormListEntry* e = list->pFirst; e && forms.own.size() < kFormMax; e = e->pNext)
        forms.own.push_back(FormOf(*e));
    CloseFormList(list);
}

// Returns a pointer into `path`, behind the last backslash or slash: "C:\forms\letter.frm" gives
// "letter.frm". A path without a separator comes back whole, and one that ends in a separator
// gives an empty text.
const WCHAR* FileNameOf(const WCHAR* path) {
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == u'\\' || *p == u'/') name = p + 1;
    return name;
}

// "<file> (<form name>)", or the file name alone when the form has no name.
void FormText(const OverlayForm& f, WCHAR* out, size_t cap, const WCHAR* lead) {
    // One element more than the 64 characters converted, and zeroed, so the name ends properly
    // even when the conversion fills its whole limit. The ANSI name wins; the wide one is used
    // when the ANSI name is empty.
    WCHAR name[65] = {};
    if (f.szNameA[0])
        MultiByteToWideChar(CP_ACP, 0, f.szNameA, -1, name, 64);
    else
        CopyWide(name, f.szNameW, 65);
    if (name[0])
        wsprintfW(out, u"%s%s (%s)", lead, FileNameOf(f.szPath), name);
    else
        wsprintfW(out, u"%s%s", lead, FileNameOf(f.szPath));
    out[cap - 1] = 0;
}

bool Shared(const ModelData* m) { return m && m->Overlay_Shared == 1; }

// Two forms are in use, one for the first page and one for the others. Type 2 needs switch value 2
// for this, type 1 needs the overlay check box; clearing bEnable2p ends the mode for both, which
// FillOverlayList relies on.
bool TwoPageMode(const ModelData* m, const OEMDEV* o) {
    return o->bEnable2p &&
           ((m->Overlay_DlgType == 2 && o->nOverlay_Switch_op == 2) || (m->Overlay_DlgType == 1 && o->bOverlay));
}

const OverlayForm* FormAt(const ModelData* m, const OverlayFormList& forms, LONG pos) {
    return OverlayFormAt(Shared(m), forms, pos);
}

}  // namespace

// Positions run through the shared forms first and the registered ones after them. With 2 shared
// and 3 own forms, position 1 is shared[1], position 3 is own[1], and position 5 is past the end
// and falls back to shared[0]. Without sharing, a position past the end gives the last own form.
// The result is null for a negative position or when there is nothing to fall back to.
const OverlayForm* OverlayFormAt(bool shared, const OverlayFormList& forms, LONG pos) {
    if (pos < 0) return nullptr;
    if (shared) {
        const size_t at = static_cast<size_t>(pos);
        if (at < forms.shared.size()) return &forms.shared[at];
        if (at - forms.shared.size() < forms.own.size()) return &forms.own[at - forms.shared.size()];
        return forms.shared.empty() ? nullptr : &forms.shared[0];
    }
    if (forms.own.empty()) return nullptr;
    return static_cast<size_t>(pos) < forms.own.size() ? &forms.own[static_cast<size_t>(pos)] : &forms.own.back();
}

// A missing or empty display text falls back to the caller's wording, so a label is not left blank
// by an incomplete table.
const WCHAR* OverlayInfoLabel(const char* key, const WCHAR* fallback) {
    const WCHAR* t = DispTableText(FindDispTable("Dlg_OverlayInfo"), key);
    return t && t[0] ? t : fallback;
}

void OverlayFormText(const OverlayForm& form, WCHAR* out, size_t cap) { FormText(form, out, cap, u""); }

void DeviceFormText(const DeviceForm& d, WCHAR* out, size_t cap) {
    WCHAR name[48] = {}, comment[64] = {}, where[48] = {};
    MultiByteToWideChar(CP_ACP, 0, d.szName, -1, name, 47);
    MultiByteToWideChar(CP_ACP, 0, d.szComment, -1, comment, 63);
    const ModelData* m = Model();
    // The location table ends at the row with an empty name. A location that is not in the table
    // leaves `where` empty, and the entry then shows no place.
    for (const OptionWideParamItem* it = m ? m->pOvlForm_Location : nullptr; it && it->szName[0]; ++it)
        if (it->nValue == d.nLocation) {
            CopyWide(where, it->szText, 48);
            break;
        }
    WCHAR text[200];
    if (comment[0])
        wsprintfW(text, u"%s (%s) %s", name, comment, where);
    else
        wsprintfW(text, u"%s %s", name, where);
    CopyWide(out, text, cap);
}

void DrawFormListItem(const DRAWITEMSTRUCT* item, bool icon, bool shared) {
    if (!item || !item->hDC) return;
    // An item number of -1 is how Windows asks for the focus of an empty list box; there is no
    // text to fetch then.
    if (item->itemID == static_cast<UINT>(-1)) {
        DrawItemFocus(item);
        return;
    }
    WCHAR text[400] = {};
    // The length is asked first because LB_GETTEXT takes no buffer size. A text of 400 characters
    // or more is not fetched and the item is drawn with an empty text.
    if (SendMessageW(item->hwndItem, LB_GETTEXTLEN, item->itemID, 0) < 400)
        SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    DrawSharedIconItem(item, text, icon, shared);
}

// Loads at the first request and hands out the same lists afterwards. The pointer is good until
// another sheet makes ListsOf build new lists, and addresses of single forms only until
// ReloadSheetOverlayForms replaces them.
OverlayFormList* SheetOverlayForms(SheetPage* param) {
    if (!param) return nullptr;
    SheetLists& l = ListsOf(param);
    if (!l.formsLoaded) {
        LoadForms(param, l.forms);
        l.formsLoaded = true;
    }
    return &l.forms;
}

void ReloadSheetOverlayForms(HWND page, SheetPage* param) {
    if (!param) return;
    // The page's list points into the lists that go now: it is emptied until the page fills it again.
    for (HWND p : {page, g_overlayPage})
        if (HWND list = List(p, IDC_STAMP_OVERLAY_SWITCH_LIST)) SendMessageW(list, LB_RESETCONTENT, 0, 0);
    SheetLists& l = ListsOf(param);
    l.forms = OverlayFormList{};
    LoadForms(param, l.forms);
    l.formsLoaded = true;
}

void FillOverlayList(HWND page, SheetPage* param) {
    HWND list = List(page, IDC_STAMP_OVERLAY_SWITCH_LIST);
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    OverlayFormList* forms = SheetOverlayForms(param);
    if (!list || !m || !o || !forms) return;
    const bool hostForms = m->Overlay_DlgType == 1 || m->Overlay_DlgType == 2;
    // The chosen forms are found again by path: a rescan of the shared folder can move them.
    std::u16string chosen, chosen2p;
    // Read before the list box is emptied below, as the paths are reached through its item data.
    // After a reload the list box is already empty, ItemOf gives null, and no form is searched for
    // by path.
    if (hostForms && Shared(m)) {
        if (const OverlayForm* f = ItemOf<OverlayForm>(list, o->nFormListPos)) chosen = f->szPath;
        if (o->bEnable2p)
            if (const OverlayForm* f = ItemOf<OverlayForm>(list, o->nFormListPos2p)) chosen2p = f->szPath;
    }
    DEVOPTION* dev = GetDevOption(param);
    const bool folderOn = dev && dev->nOverlayShared == 1;
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    WCHAR text[400];
    const bool twoPage = hostForms && TwoPageMode(m, o);
    if (hostForms) {
        if (twoPage) {
            bool single = false;
            for (int k = 0; k < 2 && !single; ++k) {
                AddItem(list,
                        k ? OverlayInfoLabel("OvlInfo_OtherPages", u"OtherPages")
                          : OverlayInfoLabel("OvlInfo_FirstPage", u"FirstPage"),
                        nullptr);
                const LONG pos = k ? o->nFormListPos2p : o->nFormListPos;
                // A missing position for either half means there is no pair to show. Two-page mode
                // is switched off and the function calls itself; with bEnable2p at 0 the second
                // run takes the single list, so it goes one level deep.
                if (pos == -1) {
                    o->bEnable2p = 0;
                    single = true;
                    break;
                }
                if (const OverlayForm* f = FormAt(m, *forms, pos)) {
                    FormText(*f, text, 400, u" ");
                    AddItem(list, text, f);
                }
            }
            if (single) {
                // Drawing is switched on again before the nested call, which switches it off and
                // on for itself.
                SendMessageW(list, WM_SETREDRAW, TRUE, 0);
                FillOverlayList(page, param);
                return;
            }
        } else {
            if (Shared(m) && folderOn) {
                CheckSharedFolder(dev);
                if (dev->dwOverlaySharedKind & SHARED_FOLDER_READ_ONLY)
                    for (const OverlayForm& f : forms->shared) FormText(f, text, 400, u""), AddItem(list, text, &f);
            }
            for (const OverlayForm& f : forms->own) FormText(f, text, 400, u""), AddItem(list, text, &f);
        }
    } else if (m->Overlay_DlgType == 0) {
        // Device forms not marked as listed are skipped, so a list position can be smaller than
        // the form's index in forms->device. StoreOverlaySelection reads the item data for that
        // reason.
        for (const DeviceForm& d : forms->device) {
            if (!d.bListed) continue;
            DeviceFormText(d, text, 400);
            AddItem(list, text, &d);
        }
    }
    // A shared form can be created only in a shared folder that was found writable.
    SetFeatureLockFlag(u"Overlay_Switch", u"Ovl_Host_CreateShare",
                       !(folderOn && dev->dwOverlaySharedKind == SHARED_FOLDER_WRITABLE));
    // Positions are set to where the same paths stand now. If the chosen form moved from entry 2
    // to entry 4, nFormListPos becomes 4 and still means the same file. A path that is gone leaves
    // the old number for SelectOverlayListEntry to check against the list's length.
    if (!twoPage && hostForms && Shared(m)) {
        bool found = false, found2p = false;
        for (LRESULT i = 0, n = Count(list); i < n; ++i) {
            const OverlayForm* f = ItemOf<OverlayForm>(list, i);
            if (!f) continue;
            if (!found && !chosen.empty() && chosen == f->szPath) {
                found = true;
                o->nFormListPos = static_cast<LONG>(i);
                SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
            }
            if (!found2p && !chosen2p.empty() && chosen2p == f->szPath) {
                found2p = true;
                o->nFormListPos2p = static_cast<LONG>(i);
            }
        }
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void SelectOverlayListEntry(HWND page, SheetPage* param) {
    HWND list = List(page, IDC_STAMP_OVERLAY_SWITCH_LIST);
    OEMDEV* o = Settings(param);
    if (!list || !o) return;
    if (o->bEnable2p && o->nOverlay_Switch_op == 2) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return;
    }
    const LRESULT n = Count(list);
    // A position past the end becomes 0, or -1 for an empty list: 5 with 3 entries gives 0. A
    // position of -1 in an empty list passes the test unchanged, so the sheet is not marked as
    // changed for nothing.
    if (o->nFormListPos >= n) {
        o->nFormListPos = static_cast<SHORT>(n ? 0 : -1);
        MarkChanged(page, param, true);
        UpdateOverlayControls(page, param);
        RefreshPreviewPane(page);
    }
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(o->nFormListPos), 0);
}

BOOL StoreOverlaySelection(HWND page, SheetPage* param) {
    HWND list = List(page, IDC_STAMP_OVERLAY_SWITCH_LIST);
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!list || !m || !o) return FALSE;
    const LRESULT at = SendMessageW(list, LB_GETCURSEL, 0, 0);
    // No selection leaves OEMDEV untouched, and the FALSE lets a caller such as OnOverlaySelection
    // tell that nothing was stored.
    if (at < 0) return FALSE;
    o->nFormListPos = static_cast<SHORT>(at);
    if (m->Overlay_DlgType == 0) {
        if (const DeviceForm* d = ItemOf<DeviceForm>(list, at)) {
            // Cleared first so that the rest of a longer earlier name does not remain behind a
            // shorter new one.
            std::memset(o->szOvlFname_PS, 0, sizeof o->szOvlFname_PS);
            MultiByteToWideChar(CP_ACP, 0, d->szName, -1, o->szOvlFname_PS, 40);
            o->dwOvlSrcType = d->nLocation;
        } else {
            std::memset(o->szOvlFname_PS, 0, sizeof o->szOvlFname_PS);
            const OEMDEV* def = GetDefaultSettings(m, param);
            o->dwOvlSrcType = def ? def->dwOvlSrcType : 0;
        }
    }
    return TRUE;
}

void SetOverlayInfoText(HWND page, SheetPage* param) {
    if (!HasControl(page, IDC_STAMP_OVERLAY_SWITCH_EDIT)) return;
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!m || !o) return;
    WCHAR text[260] = {};
    if (m->Overlay_DlgType == 2 && o->nOverlay_Switch_op == 3) {
        const DevOverlayEntry* table = SheetDevOverlayTable(param);
        auto name = [&](LONG n, WCHAR(&out)[48]) {
            // Device overlays are numbered from 1: number 1 reads table[0] and 100 reads
            // table[99]. Numbers outside 1 to 100 show the text for an unknown overlay.
            if (n >= 1 && n <= DEV_OVERLAY_ENTRIES)
                CopyWide(out, table[n - 1].szName, 48);
            else
                CopyWide(out, DevText("DevOvl_Unknown"), 48);
        };
        WCHAR front[48], back[48], surface[48], backLabel[48];
        // DevText returns one shared buffer that its next call overwrites, so each text is copied
        // into a local array before another is asked for.
        CopyWide(surface, DevText("DevOvlSurface"), 48);
        CopyWide(backLabel, DevText("DevOvlBack"), 48);
        if (o->DevOvlInfo.bDevOvlSurfacePrint)
            name(o->DevOvlInfo.DevOvlSurface.nDevOvlNo, front);
        else
            CopyWide(front, DevText("DevOvl_OFF"), 48);
        if (o->DevOvlInfo.bDevOvlBackPrint)
            name(o->DevOvlInfo.bDevOvlSameSurface ? o->DevOvlInfo.DevOvlSurface.nDevOvlNo
                                                  : o->DevOvlInfo.DevOvlBack.nDevOvlNo,
                 back);
        else
            CopyWide(back, DevText("DevOvl_OFF"), 48);
        wsprintfW(text, u"%s\r\n  %s\r\n%s\r\n  %s", surface, front, backLabel, back);
    } else if (o->bEnable2p && (m->Overlay_DlgType == 1 || (m->Overlay_DlgType == 2 && o->nOverlay_Switch_op == 2))) {
        OverlayFormList* forms = SheetOverlayForms(param);
        for (int k = 0; k < 2 && forms; ++k) {
            const int used = lstrlenW(text);
            const WCHAR* label = k ? OverlayInfoLabel("OvlInfo_OtherPages", u"OtherPages")
                                   : OverlayInfoLabel("OvlInfo_FirstPage", u"FirstPage");
            const LONG pos = k ? o->nFormListPos2p : o->nFormListPos;
            WCHAR line[200] = {};
            const OverlayForm* f = pos == -1 ? nullptr : FormAt(m, *forms, pos);
            if (f) FormText(*f, line, 200, u"  ");
            // The block is added only if it fits in the 260 characters of `text`. Its two line
            // breaks take 4 characters and the terminator 1, which the 6 covers.
            if (used + lstrlenW(label) + lstrlenW(line) + 6 < 260) wsprintfW(text + used, u"%s\r\n%s\r\n", label, line);
        }
    }
    SetDlgItemTextW(page, IDC_STAMP_OVERLAY_SWITCH_EDIT, text);
}

void DrawOverlayFormItem(HWND page, const DRAWITEMSTRUCT* item) {
    if (!item || !item->hDC) return;
    const ModelData* m = Model();
    const OEMDEV* o = Settings(PageOf(page));
    if (item->itemID == static_cast<UINT>(-1)) {
        DrawItemFocus(item);
        return;
    }
    WCHAR text[400] = {};
    SendMessageW(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
    const bool twoPageHostPrint = o && o->bEnable2p && o->nOverlay_Switch_op == 2;
    const bool isForm = m && (m->Overlay_DlgType == 1 || m->Overlay_DlgType == 2);
    // Item data are read as a form for types 1 and 2 only; type 0 entries carry a DeviceForm. The
    // page headings of two-page mode have null item data and so get no icon either.
    const auto* f = isForm ? reinterpret_cast<const OverlayForm*>(item->itemData) : nullptr;
    const bool icon = Shared(m) && item->itemData && !twoPageHostPrint;
    DrawSharedIconItem(item, text, icon, f && f->bShared);
}

void OpenOverlayInformation(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    if (!m || !o) return;
    if (m->Overlay_DlgType == 2 && o->nOverlay_Switch_op == 3) {
        if (MyDialogBox(ProcDialogResourceModule(), page, IDD_DEVICE_OVERLAYS, DevOverlayInfoDlgProc,
                        reinterpret_cast<LPARAM>(param)) == 1)
            SetOverlayInfoText(page, param);
        return;
    }
    const WORD id = m->Overlay_DlgType == 0 ? 195 : m->SoftOverlay_DlgType == 2 ? 212 : 119;
    SetPopupPreviewMode(param, TRUE);
    // Set while the dialog runs, so that ReloadSheetOverlayForms, when called for the dialog's own
    // window, can also empty the page's list box before the forms it points to go away.
    g_overlayPage = page;
    const LONG answer =
        MyDialogBox(ProcDialogResourceModule(), page, id, OverlayInfoDlgProc, reinterpret_cast<LPARAM>(param));
    g_overlayPage = nullptr;
    SetPopupPreviewMode(param, FALSE);
    if (answer != 1) return;
    FillOverlayList(page, param);
    // An overlay cannot stay switched on without a form to print, so an empty list clears both the
    // check box and the setting before the selection is restored.
    if (Count(List(page, IDC_STAMP_OVERLAY_SWITCH_LIST)) == 0 && HasControl(page, IDC_STAMP_OVERLAY)) {
        SetCheck(page, IDC_STAMP_OVERLAY, FALSE);
        o->bOverlay = 0;
    }
    SelectOverlayListEntry(page, param);
    if (m->Overlay_DlgType == 0) {
        StoreOverlaySelection(page, param);
    } else {
        SetOverlayInfoText(page, param);
        UpdateOverlayControls(page, param);
    }
    DoConstraintsCore(FALSE, page, StampToolTip(), 0, -1, nullptr, 0);
    ShowHintText(page, param, 104, TRUE);
    MarkChanged(page, param, true);
    UpdateOverlayControls(page, param);
}

// Checks the stored positions against the user's registry key before the lists are shown. A bad
// choice falls back to the first registered form, or to no overlay when none is registered; a
// choice that was already the first form is left alone without marking a change.
void CheckChosenOverlayForms(HWND page, SheetPage* param) {
    const ModelData* m = Model();
    OEMDEV* o = Settings(param);
    OverlayFormList* forms = SheetOverlayForms(param);
    if (!m || !o || !forms || (m->Overlay_DlgType != 1 && m->Overlay_DlgType != 2)) return;
    WCHAR path[520];
    HKEY key = nullptr;
    const bool opened =
        UserKeyPath(param, path) && RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) == ERROR_SUCCESS;
    auto valid = [&](LONG pos) {
        if (!opened || pos < 0) return false;
        WCHAR name[32], form[MAX_PATH] = {};
        // The value names count from 1, so position 0 is looked up as "Form1".
        wsprintfW(name, u"Form%d", static_cast<int>(pos + 1));
        // One character is held back from the size, and the buffer starts zeroed, so a value
        // stored without a terminator still ends inside the buffer.
        DWORD type = 0, size = sizeof form - sizeof(WCHAR);
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(form), &size) != ERROR_SUCCESS)
            return false;
        // A path starting with two backslashes is a network path and does not count as a
        // registered form here.
        if (form[0] == u'\\' && form[1] == u'\\') return false;
        FormFileHeader header;
        return ReadFormFileHeader(form, &header) != FALSE;
    };
    const bool ok = (!o->bOverlay && o->nFormListPos < 0) ||
                    (valid(o->nFormListPos) && (!o->bEnable2p || valid(o->nFormListPos2p)));
    if (key) RegCloseKey(key);
    if (ok) return;
    if (!forms->own.empty()) {
        if (o->nFormListPos == 0 && (!o->bEnable2p || o->nFormListPos2p == 0)) return;
        o->nFormListPos = 0;
        if (o->bEnable2p) o->nFormListPos2p = 0;
    } else {
        if (!o->bOverlay && o->nFormListPos == -1 && o->nOverlay_Switch_op != 2) return;
        o->bOverlay = 0;
        o->nFormListPos = -1;
        if (o->nOverlay_Switch_op == 2) o->nOverlay_Switch_op = 0;
    }
    MarkChanged(page, param, true);
}
