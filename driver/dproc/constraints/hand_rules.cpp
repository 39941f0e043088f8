// The change rules written out by hand: booklet and poster printing against the printer's spooling
// and scaling, host overlays and password copies on a connection, printer screens, entry papers,
// output sizes and staple and punch modes. After a change they add CstMessageStr lines to the
// pass's warning text (the pass then refuses the change); at the end of every pass they only set
// the item locks.
#include "per_page_records.h"
#include <cstring>
#include <initializer_list>

#include "constraint_internal.h"
#include "devoption.h"
#include "base/sheet_layout_rules.h"
#include "framework/framework.h"
#include "model_data.h"
#include "oemdev.h"
#include "proc_state.h"
#include "startup/startup.h"
#include "win/user.h"
#include "ids/basics_ids.h"
#include "ids/color_adjust_ids.h"
#include "ids/copy_protect_dialogs_ids.h"
#include "ids/cover_ids.h"
#include "ids/finish_ids.h"
#include "ids/layout_ids.h"
#include "ids/per_page_compact_ids.h"
#include "ids/perfect_binding_ids.h"
#include "ids/stamp_ids.h"
#include "constraints/constraint_work_area.h"
#include "device_options.h"

namespace {

// These three types describe entry points that DDProcEntryPoint looks up at run time. The pointers
// are cast without any check, so argument order and count here must match the library exactly, and
// callers test for null before calling.
typedef LONG(WINAPI* PFN_CheckPPSSettingChangeCBTray)(LONG tray);
typedef LONG(WINAPI* PFN_CheckStopPBCoverTray)(const void* sheet, const void* perPageList, LONG coverTray, LONG mode,
                                               LONG controlId, LONG* m1, LONG* m2, LONG* m3, LONG* m4, LONG* m5,
                                               LONG* m6, LONG* m7, LONG* m8, LONG maximum, LONG* value);
typedef LONG(WINAPI* PFN_GetMaxCheckValue)(const DeviceOptionRow* table, const DEVOPTION* values);

// The booklet and poster items, looked up once.
OptionItem* g_booklet = nullptr;
OptionItem* g_poster[3] = {};
// Set once the feature table exists, so a call that comes too early is repeated later. After that
// the four pointers are kept as found, including null for an item the model does not list.
bool g_looked = false;

void LookUpLayoutItems() {
    if (g_looked || !ConstraintFeatureTable()) return;
    g_looked = true;
    g_booklet = FindConstraintFeature(u"DoubleSides", u"Booklet");
    g_poster[0] = FindConstraintFeature(u"Nup_op", u"2x2");
    g_poster[1] = FindConstraintFeature(u"Nup_op", u"3x3");
    g_poster[2] = FindConstraintFeature(u"Nup_op", u"4x4");
}

// Writes 1 to lock or 0 to release. A null item is ignored, which lets the rules lock items that a
// model may not have without testing first.
void Lock(OptionItem* item, LONG value = 1) {
    if (item) ItemDisabled(item) = value;
}

void LockPosters() {
    for (OptionItem* item : g_poster) Lock(item);
}

void LockItem(const char16_t* feature, const char16_t* item) { Lock(FindConstraintFeature(feature, item)); }

// The warning text of the collect mode (null in lock mode).
class Warning {
public:
    // The buffer belongs to the caller. With a null text Add, Line and Text do nothing, so the
    // rules can call them in lock mode without asking Collecting first.
    explicit Warning(WCHAR* text) : text_(text) {}
    bool Collecting() const { return text_ != nullptr; }
    bool Added() const { return added_; }
    // A message with the lead line before the first line of the text.
    void Add(LONG n) {
        // The lead line goes in only while the buffer is empty. Add(71) followed by Add(72) on an
        // empty text gives messages 1, 71, 72; on a text that already has lines only the new
        // message is appended.
        if (!text_) return;
        if (!text_[0]) Line(1);
        Line(n);
        added_ = true;
    }
    // Lines as they stand (no lead line unless given).
    void Line(LONG n) {
        // Used directly by the rules that write their own lead line, such as 2 before 146. Unlike
        // Add it does not look at what the buffer already holds.
        if (!text_) return;
        AppendConstraintLine(text_, PoolText(POOL_CST_MESSAGE, n));
        added_ = true;
    }
    // For a line that was already formatted, with the same lead handling as Add. A null or empty
    // line is dropped and does not count as an added message.
    void Text(const WCHAR* line) {
        if (!text_ || !line || !line[0]) return;
        if (!text_[0]) Line(1);
        AppendConstraintLine(text_, line);
        added_ = true;
    }
    // Needed when another function wrote to the buffer itself, as AppendFinishingChangeMessage
    // does; otherwise CheckHandRules would return 0 although there is text.
    void Mark() { added_ = true; }

private:
    WCHAR* text_;
    bool added_ = false;
};

// Walks the list up to the item with an empty name. An unknown value gives an empty string and not
// null, so the result can go straight into a format call.
const WCHAR* ItemText(const OptionItem* list, LONG value) {
    for (const OptionItem* item = list; item && item->szName[0]; item = NextOptionItem(item))
        if (item->nValue == value) return item->szText;
    return u"";
}

// Screens are numbered 1 to 4, and any other number is never reported as unavailable. Until the
// resident screens are loaded all four count as unavailable.
bool ScreenUnavailable(LONG screen, bool text) {
    const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    if (screen < 1 || screen > 4) return false;
    if (!w || !w->bResidentScreensLoaded) return true;
    // Image screens use slots 0 to 3 and text screens 4 to 7: text screen 2 reads slot 4 + 2 - 1 =
    // 5. Only the value -2 means unavailable.
    return w->ScreenAvailability[(text ? 4 : 0) + screen - 1] == -2;
}

// Both the model and the device options must have EMF spooling on; missing device options count as
// off.
bool EmfOn(const ModelData* m, const DEVOPTION* d) { return m->EMFSpool && d && d->nEMFSpool; }

bool PerPageEntriesActive(const OEMDEV* o) {
    const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
    if (!w || !o->CoverMFP.bUsePerPageSet) return false;
    const LONG n = o->CoverMFP.nPerPageList;
    // The sheet numbers its lists from 1, the array from 0. A number outside 1 to PER_PAGE_LISTS
    // falls back to the first list.
    const PerPageList* l = w->PerPage.pLists[n >= 1 && n <= PER_PAGE_LISTS ? n - 1 : 0];
    return l && l->pEntries && l->dwCount > 0;
}

// An entry paper that the device-dependent library stops for a source (nothing without it).
bool TrayEntryStops(const OemTrayEntryName* at, LONG source, LONG controlId, LONG* message, OemTrayEntryName* out) {
    // The entry is copied before any test, because callers go on to read its media type and punch
    // value even when this function returns false.
    std::memcpy(out, at, sizeof *out);
    // Index 0 means no entry name is set, so the library is not asked.
    if (out->nEntryNameIndex == 0) return false;
    return AskCheckStopEntryPaper(out->nValueMediaWeight, source, controlId, 1, g_pass.settings->bPerfectBinding,
                                  message) != FALSE;
}

// Checks the entry being edited in the per-page list. Entries are raw bytes, so each field is
// copied out by offset instead of being read through a typed pointer, which might not be aligned.
void PerPageCell(Warning& w) {
    const OEMDEV* o = g_pass.settings;
    const ModelData* m = ProcModel();
    const ConstraintWorkArea* area = WorkAreaFields(g_pass.workArea);
    const BYTE* e = area ? area->PerPage.pEditedEntry : nullptr;
    if (!e) return;
    LONG printType;
    std::memcpy(&printType, e + PP_PRINT_TYPE, 4);
    WCHAR range[34] = {};
    // 66 bytes are 33 characters; the zeroed 34th element keeps the range terminated even when the
    // field is full.
    std::memcpy(range, e, 66);
    // Print type 4 is accepted only when the range is exactly "1". A range of "10" or "1-3" fails
    // on the second character and adds message 140.
    if (printType == 4 && !(range[0] == u'1' && range[1] == 0)) w.Add(140);
    if (m->EntryPaperName && g_pass.perPageAttribute == 10) {
        SHORT id;
        std::memcpy(&id, e + PP_ENTRY_PAPER_ID, 2);
        if (const BYTE* paper = FindEntryPaperById(area, id)) {
            SHORT weight, media;
            std::memcpy(&weight, paper + ENTRY_PAPER_WEIGHT, 2);
            std::memcpy(&media, paper + ENTRY_PAPER_MEDIA_TYPE, 2);
            LONG source;
            std::memcpy(&source, e + PP_PAPER_SOURCE, 4);
            // 0x7FFF in an entry refers to the sheet's own source, so it is replaced by the
            // default source before the paper check.
            if (source == 0x7FFF) source = o->nDefaultSource;
            LONG message = 0;
            if (AskCheckStopEntryPaper(weight, source, IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST, 1,
                                       o->bPerfectBinding, &message)) {
                // The library can stop the paper without naming a message. Then 699 is used if the
                // tray check exists and returns nonzero for this source, and 697 in the other
                // cases.
                if (!message) {
                    auto tray = reinterpret_cast<PFN_CheckPPSSettingChangeCBTray>(
                        DDProcEntryPoint(DD_CheckPPSSettingChangeCBTray));
                    message = tray && tray(source) ? 699 : 697;
                }
                w.Add(message);
            }
            // Tested whether or not the source was stopped, so one cell can collect both messages.
            if (media == 270) w.Add(816);
        }
    }
    SHORT size;
    std::memcpy(&size, e + PP_OUT_PAPER_SIZE, 2);
    LONG message = 0;
    // Only rule messages 157 and 161 are reported. 161 has a place for the paper's name, so it is
    // formatted first and added with Text; a size missing from the list leaves that place empty.
    if (GetPerPagePaperRule(size, &message)) {
        if (message == 157) {
            w.Add(157);
        } else if (message == 161) {
            WCHAR line[MESSAGE_POOL_CHARS + 1];
            FormatOneText(PoolText(POOL_CST_MESSAGE, 161),
                          ItemText(reinterpret_cast<const OptionItem*>(m->pPerPageListOutPaperSize), size), line,
                          MESSAGE_POOL_CHARS + 1);
            w.Text(line);
        }
    }
}

}  // namespace

// CheckHandRules only sets the booklet and poster locks and never clears them, so they must be
// released here before a new pass, or a lock would outlive its cause.
void ResetHandRuleLocks() {
    LookUpLayoutItems();
    Lock(g_booklet, 0);
    for (OptionItem* item : g_poster) Lock(item, 0);
}

// Turns the changed control into a kind and a key, looks up a message number for them, and appends
// that message. Returns 1 if it wrote something; message 0 means no objection.
LONG AppendFinishingChangeMessage(WCHAR* text) {
    const OEMDEV* o = g_pass.settings;
    const ModelData* m = ProcModel();
    if (!text || !o || !m) return 0;
    const LONG direction = GetFeedDirection(m, o->nOrientation, o);
    const LONG id = g_pass.controlId;
    enum { None, Staple, Punch, Overlay, Image, TextGraph } kind = None;
    LONG key = 0;
    if (id == IDC_FINISH_STAPLE_LIST)
        kind = Staple, key = o->nStapleMode;
    else if (id == IDC_FINISH_HOLE_PUNCH_LIST)
        kind = Punch, key = o->nPunchNum;
    else if (id == IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST) {
        const ConstraintWorkArea* w = WorkAreaFields(g_pass.workArea);
        SHORT staple = 0;
        if (w && w->PerPage.pEditedEntry) std::memcpy(&staple, w->PerPage.pEditedEntry + PP_STAPLE, 2);
        LONG cls = 0;
        // Only attribute 3 of a per-page entry is a staple change. The entry's code is first
        // turned into a class, which then serves as the key into the same staple table as the
        // sheet's own staple mode.
        if (g_pass.perPageAttribute == 3 && GetPaperCodeClass(staple, &cls)) kind = Staple, key = cls;
    } else if (id == IDC_STAMP_OVERLAY_SWITCH_COMBO)
        kind = Overlay, key = o->nOverlay_Switch_op;
    else if (id == IDC_COLOR_ADJUST_COL_ADJ_SCR_IMAGE_LIST)
        kind = Image, key = o->nColAdj_ScrImage;
    else if (id == IDC_COLOR_ADJUST_COL_ADJ_SCR_TEXT_GRAPH_LIST)
        kind = TextGraph, key = o->nColAdj_ScrTextGraph;
    if (kind == None) return 0;
    if (kind == Image || kind == TextGraph) {
        // The screen message is written over the whole buffer below, so it is only made when the
        // buffer is still empty; earlier lines would be lost otherwise.
        if (text[0] || !ScreenUnavailable(key, kind == TextGraph)) return 0;
        // Entry 3, then the screen's entry with the screen's name in it.
        const LONG f = FindFeatureIndexByName(kind == Image ? u"ColAdj_ScrImage" : u"ColAdj_ScrTextGraph");
        const WCHAR* name = f >= 0 ? ItemText(ConstraintFeatureTable()[f].pItems, key) : u"";
        WCHAR format[CONSTRAINT_TEXT_CHARS_MAX] = {};
        AppendConstraintLine(format, PoolText(POOL_CST_MESSAGE, 3));
        AppendConstraintLine(format, PoolText(POOL_CST_MESSAGE, kind == Image ? 155 : 156));
        // The escapes are expanded before the name is put in, so the name itself is not changed by
        // this step.
        ExpandNewlineEscapes(format);
        FormatOneText(format, name, text, CONSTRAINT_TEXT_CHARS_MAX);
        return 1;
    }
    LONG message = 0;
    // Staple and punch messages depend on the feed direction as well as the mode. The overlay
    // switch has just one case, value 4, with message 149 for a shared overlay folder and 148
    // otherwise.
    if (kind == Staple)
        message = GetStapleTableValue(m, key, direction);
    else if (kind == Punch)
        message = GetPunchTableValue(m, key, direction);
    else if (key == 4)
        message = g_pass.devOption && g_pass.devOption->nOverlayShared ? 149 : 148;
    if (!message) return 0;
    if (!text[0]) {
        AppendConstraintLine(text, PoolText(POOL_CST_MESSAGE, message == 149 ? 2 : 1));
    }
    AppendConstraintLine(text, PoolText(POOL_CST_MESSAGE, message));
    return 1;
}

// Runs the rules in a fixed order, which is also the order of the lines in the text. Locks are set
// with or without a text; messages need one. Returns 1 only when collecting and at least one line
// was added, so lock mode gives 0.
LONG CheckHandRules(WCHAR* text) {
    OEMDEV* o = g_pass.settings;
    const DEVOPTION* d = g_pass.devOption;
    const ModelData* m = ProcModel();
    if (!o || !m || !ConstraintFeatureTable()) return 0;
    LookUpLayoutItems();
    Warning w(text);
    const LONG id = g_pass.controlId;
    const ConstraintPassFacts& f = g_pass.facts;
    const ConstraintWorkArea* area = WorkAreaFields(g_pass.workArea);
    const bool fourWay = m->BindingEdge != 0;
    // 1. Finishing messages.
    if (w.Collecting()) {
        bool skip = false;
        // A staple or punch change on a model without BindingEdge is never skipped. Otherwise a
        // writable shared folder skips the step, except for per-page cells, the two screen lists
        // and an overlay switch that is not shared. With BindingEdge set and a writable folder, a
        // staple list change therefore gets no message from this step.
        if (!((id == IDC_FINISH_STAPLE_LIST || id == IDC_FINISH_HOLE_PUNCH_LIST) && !fourWay)) {
            const bool writable = d && d->dwOverlaySharedKind == SHARED_FOLDER_WRITABLE;
            const bool shared = d && d->nOverlayShared;
            skip = writable && !(id == IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST ||
                                 id == IDC_COLOR_ADJUST_COL_ADJ_SCR_IMAGE_LIST ||
                                 id == IDC_COLOR_ADJUST_COL_ADJ_SCR_TEXT_GRAPH_LIST ||
                                 (id == IDC_STAMP_OVERLAY_SWITCH_COMBO && !shared));
        }
        if (!skip && AppendFinishingChangeMessage(text)) w.Mark();
    }
    // 2. Booklet printing.
    const bool bookletDuplex =
        id == IDC_LAYOUT_DOUBLE_SIDES_LIST && (o->nDuplex == 3 || o->nDuplex == 4) && m->BookletPrint;
    // N-up values 7, 8 and 9 count only while N-up is on, and duplex 3 and 4 only on models with
    // BookletPrint. Both tests include the control, so a change elsewhere locks items but adds no
    // message.
    const bool booklet =
        (id == IDC_LAYOUT_NUP_LIST && o->bNup && (o->nNup == 7 || o->nNup == 8 || o->nNup == 9)) || bookletDuplex;
    auto lockAll = [&] {
        if (m->BookletPrint) Lock(g_booklet);
        LockPosters();
    };
    // Raw-only spooling without the core sheet rules out booklet and posters whatever the scaling.
    // With the core sheet this step does nothing.
    if (f.rawOnly) {
        if (!f.coreSheet) {
            if (booklet) w.Add(71);
            lockAll();
        }
    } else if (!f.coreSheet) {
        // The host's option item 419 is not known here: it counts as not selected.
        if (!o->bScaleAuto) {
            // Only the duplex case is reported here; the N-up case gets its message 72 in the
            // poster step, so neither is reported twice.
            if (bookletDuplex) w.Add(72);
            if (m->BookletPrint) Lock(g_booklet);
        }
    }
    // 3. Posters.
    if (!o->bScaleAuto && m->Poster) {
        if (id == IDC_LAYOUT_NUP_LIST && o->bNup && (o->nNup == 7 || o->nNup == 8 || o->nNup == 9)) w.Add(72);
        LockPosters();
    }
    // 4. The per-page cell.
    if (id == IDC_PER_PAGE_COMPACT_PER_PAGE_SETTING_CHANGE_LIST && w.Collecting()) PerPageCell(w);
    // 5. Host overlays on a connection.
    if (m->Overlay_DlgType == 2 && f.coreSheet) {
        const BYTE op = o->nOverlay_Switch_op;
        // The overlay tests are separate, not alternatives. Where newOS is off, EMF spooling on a
        // connection locks creating as well as printing, and switch values 1 and 4 are refused.
        if (!f.newOS && f.connection && EmfOn(m, d)) {
            LockItem(u"Overlay_Switch", u"Ovl_Host_Create");
            if (id == IDC_STAMP_OVERLAY_SWITCH_COMBO && (op == 1 || op == 4)) w.Add(141);
        }
        if (f.connection && EmfOn(m, d)) {
            LockItem(u"Overlay_Switch", u"Ovl_Host_Print");
            if (id == IDC_STAMP_OVERLAY_SWITCH_COMBO && op == 2) w.Add(141);
        }
        // A watermark and active per-page entries each lock host printing. Switch value 2 with EMF
        // spooling, a watermark and per-page entries collects 141, 142 and 143 in that order.
        if (f.newOS && f.connection) {
            if (o->bWmk) {
                LockItem(u"Overlay_Switch", u"Ovl_Host_Print");
                if (id == IDC_STAMP_OVERLAY_SWITCH_COMBO && op == 2) w.Add(142);
            }
            if (PerPageEntriesActive(o)) {
                LockItem(u"Overlay_Switch", u"Ovl_Host_Print");
                if (id == IDC_STAMP_OVERLAY_SWITCH_COMBO && op == 2) w.Add(143);
            }
        }
    }
    // 6. Password copies cannot spool through EMF on a connection.
    if (f.coreSheet && !f.newOS && f.connection && EmfOn(m, d) && m->CopyProtect == 2) {
        // The item is locked only while copy protection is on, but the message depends on the
        // chosen operation alone.
        if (o->bCopyProtect) LockItem(u"CopyProtect_op", u"CP_PasswordCopy");
        if (id == IDC_STAMP_COPY_PROTECT_LIST && o->nCSE_CopyProtectOp == 2) w.Add(141);
    }
    // 7. Printer screens the device does not offer.
    if (m->Dlg_ColorAdjust == 3) {
        static const char16_t* const kImage[] = {u"ColAdj_ScrImage_Dot2", u"ColAdj_ScrImage_Line1",
                                                 u"ColAdj_ScrImage_Line2", u"ColAdj_ScrImage_Stochastic"};
        static const char16_t* const kText[] = {u"ColAdj_ScrTextGraph_Dot2", u"ColAdj_ScrTextGraph_Line1",
                                                u"ColAdj_ScrTextGraph_Line2", u"ColAdj_ScrTextGraph_Stochastic"};
        for (LONG i = 0; i < 4; ++i) {
            // The flag is passed on every pass, true or false, so it follows the device state in
            // both directions. Array position i stands for screen i + 1, so the order of the names
            // above must match the screen numbers.
            SetFeatureLockFlag(u"ColAdj_ScrImage", kImage[i], ScreenUnavailable(i + 1, false));
            SetFeatureLockFlag(u"ColAdj_ScrTextGraph", kText[i], ScreenUnavailable(i + 1, true));
        }
    }
    // 8. Entry papers of the trays.
    if (m->EntryPaperName && w.Collecting()) {
        OemTrayEntryNameSet& s = o->TrayEntryNameSetInfo;
        OemTrayEntryName t;
        LONG message = 0;
        switch (id) {
            case IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST:
                // Each tray list is checked against its own source. If the library names no
                // message, 697 is used, or 698 for the perfect-binding tray.
                if (TrayEntryStops(s.InTaryEntryName, o->nDefaultSource, IDC_BASICS_ENTRY_NAME_SETTING_IN_TRAY_LIST,
                                   &message, &t))
                    w.Add(message ? message : 697);
                break;
            case IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST:
            case IDC_COVER_ENTRY_NAME_SETTING_BC_TRAY_LIST: {
                const bool front = id == IDC_COVER_ENTRY_NAME_SETTING_FC_TRAY_LIST;
                if (TrayEntryStops(front ? s.FCTaryEntryName : s.BCTaryEntryName,
                                   front ? o->nFrontCoverTray : o->nBackCoverTray, id, &message, &t))
                    w.Add(message ? message : 697);
                // Uses the copy made by TrayEntryStops, so it also works when the tray was not
                // stopped. The index test keeps an unset entry from being judged by leftover media
                // values.
                if (t.nEntryNameIndex && t.nValueMediaType == 270) w.Add(816);
                break;
            }
            case IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST:
                if (TrayEntryStops(s.PBTaryEntryName, o->nCoverTray,
                                   IDC_PERFECT_BINDING_ENTRY_NAME_SETTING_PB_TRAY_LIST, &message, &t))
                    w.Add(message ? message : 698);
                if (t.nEntryNameIndex && t.nValueMediaPunch) w.Add(737);
                if (t.nEntryNameIndex && t.nValueMediaType == 270) w.Add(816);
                break;
            default: break;
        }
    }
    // 9. The perfect-binding cover tray.
    if (m->PerfectBinding && w.Collecting() &&
        (id == IDC_PERFECT_BINDING_PB_COVER_TRAY_LIST || id == IDC_PERFECT_BINDING_PB_COVER_MODE_LIST)) {
        auto check = reinterpret_cast<PFN_CheckStopPBCoverTray>(DDProcEntryPoint(DD_CheckStopPBCoverTray));
        auto maximum = reinterpret_cast<PFN_GetMaxCheckValue>(DDProcEntryPoint(DD_lGetMaxCheckValue));
        // Without the library's maximum the limit is 0, so the check below is skipped for tray
        // numbers of 0 and above.
        const LONG max = maximum ? maximum(ProcDeviceOptionTable(), d) : 0;
        if (check && o->nCoverTray < max) {
            LONG out[8] = {}, value = 0;
            const LONG* list = nullptr;
            // nCurrentList counts from 0, unlike nPerPageList in the sheet, so it indexes the
            // array directly. Out of range, the library gets a null list.
            if (area && area->PerPage.nCurrentList >= 0 && area->PerPage.nCurrentList < PER_PAGE_LISTS)
                list = reinterpret_cast<const LONG*>(area->PerPage.pLists[area->PerPage.nCurrentList]);
            check(o, list, o->nCoverTray, 1, id == IDC_PERFECT_BINDING_PB_COVER_TRAY_LIST ? 1086 : 2311, &out[0],
                  &out[1], &out[2], &out[3], &out[4], &out[5], &out[6], &out[7], max, &value);
            // The eight results are split by control: a tray change reads 0 to 3, a mode change 4
            // to 7. Each nonzero result is a message number, so one change can add up to four
            // lines.
            for (LONG i = id == IDC_PERFECT_BINDING_PB_COVER_TRAY_LIST ? 0 : 4, end = i + 4; i < end; ++i)
                if (out[i]) w.Add(out[i]);
        }
    }
    // 10. A paper profile that does not fit the output paper.
    if (id == IDC_BASICS_PAPER_PROFILE_LIST && w.Collecting() && IsPaperProfileMismatch(o, &o->InTrayPPFValue))
        w.Add(150);
    // 11. Staple and punch modes by feed direction.
    if (m->FeedDirection && w.Collecting() &&
        (id == IDC_FINISH_STAPLE_LIST || id == IDC_FINISH_HOLE_PUNCH_LIST || id == IDC_FINISH_FOLDING_LIST)) {
        LONG staple = 0, punch = 0, folding = 0;
        // A folding change reports only the folding message. A staple or punch change reports both
        // of those, since the conflict can show up on either side.
        if (LookupStapleRule(o, &staple, &punch, &folding)) {
            if (id == IDC_FINISH_FOLDING_LIST) {
                if (folding) w.Add(folding);
            } else {
                if (staple) w.Add(staple);
                if (punch) w.Add(punch);
            }
        }
    }
    // 12. Two-page overlays.
    if (m->SoftOverlay_DlgType == 2 && o->bEnable2p && id == IDC_STAMP_OVL_PAGES_LIST && o->nOverlay != 2) w.Add(145);
    // 13. Large custom papers.
    if (m->UseLargeCustomPaper) {
        const BOOL large = IsCustomSizeClass3(o) ? TRUE : FALSE;
        // Set or cleared on each pass by the size class, so the two items become available again
        // once the paper is no longer large.
        SetFeatureLockFlag(u"OutPaperSize", u"UsePaperSize", large);
        SetFeatureLockFlag(u"OutPaperSize", u"PaperSizeTwice", large);
        if (large && id == IDC_BASICS_OUT_PAPER_SIZE_LIST && (o->nOutPaperSize == 357 || o->nOutPaperSize == 358)) {
            w.Line(2);
            w.Line(146);
        }
    }
    // 14. Colour copy protect in grey printing.
    if (m->CopyProtect == 256 && id == IDC_COPY_PROTECT_DIALOGS_CPE_CP_COLOR_LIST && o->nColorMode == 1 &&
        o->nCPE_CP_Color != 1) {
        w.Line(1);
        w.Line(147);
    }
    return w.Collecting() && w.Added() ? 1 : 0;
}
