// Authentication over an open session: what the device reports, what the driver maps from it, the
// login with the user's stored credentials and the device's encryption key.
#include "device/device_auth.h"

#include <cstring>
#include <memory>
#include <new>

#include "device/control_info.h"
#include "device/devcom_area.h"
#include "device/user_store.h"
#include "device_options.h"
#include "devoption.h"
#include "base/text_compare.h"
#include "model_data.h"
#include "oemdev.h"
#include "password_codec.h"
#include "proc_state.h"
#include "win/codepage.h"
#include "win/strings.h"

namespace {

// Writing through a volatile pointer keeps the compiler from dropping the stores, which it may do
// for a plain memset on memory that is not read again.
void Wipe(void* p, size_t n) {
    volatile BYTE* b = static_cast<volatile BYTE*>(p);
    while (n--) *b++ = 0;
}

// A zero-filled text, wiped when it goes.
template <size_t N>
struct Secret {
    // The zero fill means the text is terminated and empty even when no conversion runs.
    CHAR text[N] = {};
    // The wipe sits in the destructor so that each return path of LoginToDevice, early ones
    // included, clears the credentials.
    ~Secret() { Wipe(text, N); }
};

// The input needs no terminator: at most chars units are read, and a zero before that ends the
// text.
template <size_t N>
void WideToUtf8(const WCHAR* wide, size_t chars, Secret<N>& out) {
    size_t n = 0;
    while (n < chars && wide[n]) ++n;
    // WideCharToMultiByte fails on a source length of 0, so empty input skips the call and out
    // keeps its zeros.
    if (n)
        WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), out.text, static_cast<int>(N - 1), nullptr, nullptr);
    out.text[N - 1] = 0;
}

// An encoded password of the settings decoded and turned from code page 1252 into UTF-8.
template <size_t N>
void DecodedPassword(HANDLE printer, const BYTE* stored, size_t capacity, SHORT length, Secret<N>& out) {
    // The capacity has to stay within these 128 bytes, because the copy below checks nothing. The
    // callers pass the sizeof of the password field.
    BYTE plain[128] = {};
    std::memcpy(plain, stored, capacity);
    // The stored length is signed. A negative or zero one means no password and skips the
    // decoding, and one beyond the field is cut to the field's capacity.
    DWORD used = length > 0 ? static_cast<DWORD>(length) : 0;
    if (used > capacity) used = static_cast<DWORD>(capacity);
    // The decoding works in place on plain. A count of 0 leaves out empty.
    const DWORD n = used ? DecryptUIPassword(printer, plain, used, static_cast<DWORD>(capacity)) : 0;
    WCHAR wide[128] = {};
    // Page code 1252 has one byte per character, so n bytes give at most n units. The limit of 127
    // leaves the last unit of wide as a terminator.
    const int units = n ? MultiByteToWideChar(1252, 0, reinterpret_cast<const CHAR*>(plain),
                                              static_cast<int>(n < capacity ? n : capacity), wide, 127)
                        : 0;
    if (units > 0) WideToUtf8(wide, static_cast<size_t>(units), out);
    // Both buffers hold the password in clear at this point, and only out, which wipes itself, may
    // outlive the call.
    Wipe(plain, sizeof plain);
    Wipe(wide, sizeof wide);
}

// The index handed back is the row's position in the table and also the option's slot in
// nOptionValue. It is written only when the name is found.
const DeviceOptionRow* OptionRow(LPCSTR option, LONG* index) {
    const DeviceOptionRow* table = ProcDeviceOptionTable();
    for (LONG i = 0; table && table[i].szName[0] && i < DEVOPTION_OPTION_MAX; ++i) {
        // The name field may fill all 32 bytes without a terminator, so it is compared through a
        // copy with a 33rd zero byte.
        CHAR name[33] = {};
        std::memcpy(name, table[i].szName, 32);
        if (SameTextNoCase(name, option)) {
            *index = i;
            return &table[i];
        }
    }
    return nullptr;
}

// Selects the value by name; true when the selection changed.
bool SelectValue(DEVOPTION* d, LPCSTR option, LPCSTR value) {
    LONG slot = 0;
    const DeviceOptionRow* row = OptionRow(option, &slot);
    if (!row || !row->pValues || !value) return false;
    // What DEVOPTION stores is the value's position in this list: the third name is stored as 2.
    // Reordering a value list therefore changes the meaning of stored settings.
    for (LONG v = 0; row->pValues[v].szName[0]; ++v) {
        CHAR name[33] = {};
        std::memcpy(name, row->pValues[v].szName, 32);
        if (!SameTextNoCase(name, value)) continue;
        // A value that is already selected reports no change, just as an unknown option or value
        // name does.
        if (d->nOptionValue[slot] == v) return false;
        d->nOptionValue[slot] = v;
        return true;
    }
    return false;
}

// The terminator is compared too, so "None" needs five equal bytes and a longer text that merely
// begins with it does not match.
bool TextIs(const BYTE* field, const char* text) { return std::memcmp(field, text, std::strlen(text) + 1) == 0; }

// A flag that cannot be read counts as 0.
bool ReadResetFlagOrZero(HANDLE printer) {
    DWORD v = 0;
    return ReadResetFlag(printer, &v) && v != 0;
}

}  // namespace

// The result is that of the capability read alone; whatever happens to the middle-server setting
// afterwards does not change it. The update flag steers the rest: 0 skips the refresh, and 2 also
// deletes a stored "ControlInfo" that turned out neither current nor new.
BOOL UpdateAuthCapability(QrvxSession* s, QrvxComBlock* block, HANDLE printer) {
    DWORD flag = 1;
    // An unreadable flag acts as 1: the refresh may run, but the deletion at the end does not.
    if (!ReadUpdateFlag(printer, &flag)) flag = 1;
    if (!s) return FALSE;
    const BOOL result = GetAuthCapabilityCached(block, s);
    const ModelData* model = ProcModel();
    bool keep = false;  // the stored control information is current or new
    if (result && model && model->InterimAuthenticSetting && flag != 0 && QRVX_GetAuthType(s) == 4) {
        std::unique_ptr<BYTE[]> setting(new (std::nothrow) BYTE[MS_SETTING_SIZE]());
        if (setting) {
            DWORD number = 0, renewal = 0;
            // The number is copied bytewise because its place in the capability bytes need not be
            // aligned.
            std::memcpy(&number, s->Capability + QRVX_CAP_MS_NUMBER, sizeof number);
            const bool loaded = LoadControlInfo(printer, setting.get()) != FALSE;
            // The stored information is current only when it loads and the renewal number saved
            // with it equals the one the device reports now.
            const bool current = loaded && ReadRenewalFlag(printer, &renewal) && renewal == number;
            // The stamp is taken out first because the device's setting is read into the same
            // buffer and would overwrite it.
            CHAR stamp[32] = {};
            std::memcpy(stamp, setting.get() + MS_SETTING_STAMP_AT, 31);
            if (ConnectQrvxSession(s) && QrvxGetMiddleServerSetting(s, setting.get())) {
                // Same number and same stamp: the store already matches the device, so nothing is
                // written and the user's input stays.
                if (current && std::memcmp(stamp, setting.get() + MS_SETTING_STAMP_AT, 31) == 0) {
                    keep = true;
                } else {
                    // These values are read before the writes below. Once WriteRenewalFlag has
                    // stored the new number, the comparison with oldRenewal would match every
                    // time.
                    DWORD oldRenewal = 0, reset = 0, count = 0;
                    const bool haveRenewal = ReadRenewalFlag(printer, &oldRenewal) != FALSE;
                    const bool resetSet = ReadResetFlag(printer, &reset) && reset != 0;
                    const bool haveCount = ReadUpdateCount(printer, &count) != FALSE;
                    SaveControlInfo(printer, static_cast<LONG>(number), setting.get());
                    WriteRenewalFlag(printer, number);
                    keep = true;
                    bool refresh = true;
                    // The number is unchanged and only the stamp or the stored information
                    // differs. With stored number 5, device number 5 and ResetFlag 1 the input is
                    // left alone; with ResetFlag 0 it is rebuilt, but the count does not move.
                    if (haveCount && haveRenewal && oldRenewal == number) {
                        if (resetSet) refresh = false;
                    } else {
                        // A moved count is what tells ReconcileInterimInput that the setting is
                        // new. A missing count starts at 1, and 2147483646 is followed by 1
                        // instead of 2147483647.
                        const DWORD next = haveCount ? count + 1 : 1;
                        WriteUpdateCount(printer, next >= 2147483647u ? 1 : next);
                    }
                    if (refresh) {
                        // The old input goes before the new one is saved, so a failed save cannot
                        // leave input that belongs to the previous setting.
                        DeleteMiddleServerValue(printer, u"InterimUI");
                        DeleteMiddleServerValue(printer, u"InterimUITmp");
                        SaveMiddleServerInput(printer, setting.get());
                        WriteResetFlag(printer, 1);
                    }
                }
            } else {
                // The device gave no setting, so the stored one is kept only if its number still
                // matched.
                keep = current;
            }
            Wipe(setting.get(), MS_SETTING_SIZE);
        }
    }
    if (flag == 2 && !keep) DeleteMiddleServerValue(printer, u"ControlInfo");
    return result;
}

// Returns TRUE when the device reported at least one known type, even if the selection already
// agreed. Whether something moved is told only through changed.
BOOL MapDeviceAuthTypes(const QrvxSession* s, DEVOPTION* d, LONG* changed) {
    if (!s || !d) return FALSE;
    const ModelData* model = ProcModel();
    const char* auth = nullptr;
    switch (QRVX_GetAuthType(s)) {
        case 1: auth = "DevUserAuthentic_Dis"; break;
        case 2: auth = "DevUserAuthentic_GeneralSV"; break;
        case 3: auth = "DevUserAuthentic_Engin"; break;
        case 4:
            // A type 4 device is mapped to no user authentication when the model lacks the interim
            // setting.
            auth = model && model->InterimAuthenticSetting ? "DevUserAuthentic_InterSV" : "DevUserAuthentic_Dis";
            break;
        default: break;
    }
    const BYTE* track = s->Capability + QRVX_CAP_TRACK_TYPE;
    const char* account =
        TextIs(track, "None") ? "DevAccountTrack_Dis"
        : TextIs(track, "AccountPassword") || TextIs(track, "Password") || TextIs(track, "OnWithUserAuthentication")
            ? "DevAccountTrack_Ena"
            : nullptr;
    // Neither type is known: DEVOPTION and changed both stay as they were.
    if (!auth && !account) return FALSE;
    bool moved = false;
    // The |= evaluates both calls, so a change of the first option does not suppress the second.
    if (auth) moved |= SelectValue(d, "DevUserAuthentication", auth);
    if (account) moved |= SelectValue(d, "DevAccountTrack", account);
    if (changed) *changed = moved ? 1 : 0;
    return TRUE;
}

// The credentials are decoded first, then the texts that the current settings do not call for are
// blanked, and only then is the record sent. With interim input and bRecipientUser 1 the parameter
// list made from "InterimUITmp" takes the record's place.
BOOL LoginToDevice(LONG mode, QrvxSession* s, HANDLE printer, const OEMDEV* o, const DEVOPTION* d, BOOL interim) {
    if (!s || !o) return FALSE;
    if (s->bLoggedIn) return TRUE;  // a session logs in once
    const ModelData* model = ProcModel();
    // One UTF-16 unit takes at most three UTF-8 bytes: 81 units need 243 plus a terminator, 244,
    // and the 13 of the department name need 40.
    Secret<244> user, password;
    Secret<40> department;
    Secret<220> departmentPassword;
    WideToUtf8(o->szRecipientUserName, 81, user);
    WideToUtf8(o->szDepartmentName, 13, department);
    DecodedPassword(printer, o->byRecipientPassword, sizeof o->byRecipientPassword, o->nRecipientPasswordLen, password);
    DecodedPassword(printer, o->byDepartmentPassword, sizeof o->byDepartmentPassword, o->nDepartmentPasswordLen,
                    departmentPassword);
    std::unique_ptr<BYTE[]> input;
    void* list = nullptr;
    if (interim && o->bRecipientUser == 1) {
        input.reset(new (std::nothrow) BYTE[MIDDLE_SERVER_INPUT_SIZE]());
        // Without stored interim input the login fails here, before anything is sent.
        if (!input || !ReadInterimUITmp(printer, input.get())) return FALSE;
        list = BuildLoginParamList(printer, input.get());
    }
    // The list is released on each return from here on. The destructor also runs when no list was
    // built, so FreeLoginParamList has to accept null.
    struct ListFree {
        void* l;
        ~ListFree() { FreeLoginParamList(l); }
    } freeList{list};
    // Without DEVOPTION both stay FALSE, and the blanking below then clears users and departments
    // alike.
    BOOL ua = FALSE, at = FALSE;
    SHORT server = 0;
    if (d) {
        ua = IsDevUserAuthenticOn(d);
        at = IsDevAccountTrackOn(d);
        const CHAR* v = SelectedOptionValueName(d, "DevUserAuthentication");
        // The chosen server counts only for the two server-based kinds of authentication on a
        // model that offers the choice; otherwise 0 is sent.
        if (model && model->AuthenticationServerSetting && v &&
            (SameTextNoCase(v, "DevUserAuthentic_InterSV") || SameTextNoCase(v, "DevUserAuthentic_GeneralSV")))
            server = o->nServerSetting;
    }
    const char* empty = "";
    CHAR setName[33] = {};
    if (input) std::memcpy(setName, input.get() + 4, 32);
    // The record is put together at the moment of the call and points into the texts, so blank has
    // to run before send. If there is no list, the record is used.
    auto send = [&](LONG selector) {
        QrvxLoginRecord record = {selector == 1 ? 0 : 2,   user.text, password.text, department.text,
                                  departmentPassword.text, server,    empty};
        return list ? QrvxLogin(s, nullptr, setName, list) : QrvxLogin(s, &record, nullptr, nullptr);
    };
    // The texts are zeroed in place and the pointers stay, so the record carries empty strings and
    // not nulls.
    auto blank = [&](bool users, bool departments) {
        if (users) {
            Wipe(user.text, sizeof user.text);
            Wipe(password.text, sizeof password.text);
        }
        if (departments) {
            Wipe(department.text, sizeof department.text);
            Wipe(departmentPassword.text, sizeof departmentPassword.text);
        }
    };
    if (mode == 1) {
        // With account track alone the selector is forced to 1, whatever bRecipientUser says, and
        // the user texts are blanked. With user authentication on and bRecipientUser 0 the
        // selector is 0: the user texts are blanked as well and the record starts with 2.
        const LONG selector = !ua && at ? 1 : o->bRecipientUser;
        blank(selector == 0 || !ua, !at);
        return send(selector);
    }
    // Where the capability allows it, the normal login goes without any credentials, even if the
    // user has stored some.
    if (s->Capability[QRVX_CAP_ANONYMOUS]) {
        blank(true, false);
        return QrvxLogin(s, nullptr, nullptr, nullptr);
    }
    blank(!ua, !at);
    if (o->bRecipientUser != 1) return FALSE;
    return send(1);
}

// Output method 3 or either kind of authentication is enough by itself. Copy protection counts
// only when the model's type is 2, the option is on and its operation is 2.
BOOL JobNeedsEncryptionKey(const OEMDEV* o, const DEVOPTION* d) {
    const ModelData* model = ProcModel();
    if (!o || !d || !model) return FALSE;
    if (o->nOutputMethod == 3 || IsDevUserAuthenticOn(d) || IsDevAccountTrackOn(d)) return TRUE;
    return model->CopyProtect == 2 && o->bCopyProtect == 1 && o->nCSE_CopyProtectOp == 2;
}

BOOL FetchEncryptionKey(QrvxSession* s, HANDLE printer, const OEMDEV* o, DEVOPTION* d, const char* driverPassword,
                        BOOL interim) {
    if (!s || !d) return FALSE;
    BYTE setting[QRVX_ENC_SETTING_SIZE] = {};
    BOOL fetched;
    if (IsDriverUserCase(s)) {
        fetched = QrvxGetPrinterEncryptionSettingForDriver(s, driverPassword ? driverPassword : "", setting);
    } else {
        // The login's result is not consulted; the key request that follows decides whether the
        // step worked.
        if (o) LoginToDevice(0, s, printer, o, d, interim);
        fetched = QrvxGetPrinterEncryptionSetting(s, setting);
    }
    if (!fetched) return FALSE;
    // UI_ENC_KEY_CAPACITY must not be smaller than QRVX_ENC_KEY_CHARS, since up to that many
    // characters are copied in.
    BYTE key[UI_ENC_KEY_CAPACITY] = {};
    // The key text may fill its field without a terminator, hence the bounded length.
    const size_t n = strnlen(reinterpret_cast<const CHAR*>(setting + QRVX_ENC_KEY_TEXT), QRVX_ENC_KEY_CHARS);
    std::memcpy(key, setting + QRVX_ENC_KEY_TEXT, n);
    CHAR kind[33] = {};
    std::memcpy(kind, setting, 32);
    SetEncryptedDeviceKey(printer, key, static_cast<DWORD>(n), static_cast<int>(ParseEncKeyState(kind)), d);
    Wipe(key, sizeof key);
    Wipe(setting, sizeof setting);
    return TRUE;
}

void LoadSheetUserSettingsOnce(HANDLE printer, void* pageContext, OEMDEV* o, const DEVOPTION* d) {
    DevcomArea* area = DevcomAreaOf(pageContext);
    if (!area) return;
    // Without an OEMDEV the flag stays 0, so a later call that has one still loads the settings.
    if (!area->bUserSettingsLoaded && o) {
        LoadUserSettingsFromReg(printer, o, d);
        area->bUserSettingsLoaded = 1;
    }
    const ModelData* model = ProcModel();
    if (!area->bInterimCopied && model && model->InterimAuthenticSetting) {
        // LoginToDevice reads "InterimUITmp", so the copy has to be made before a login. The flag
        // is set even when the read fails, which means one attempt per sheet.
        if (ReadInterimUI(printer, area->MiddleServerInput)) WriteInterimUITmp(printer, area->MiddleServerInput);
        area->bInterimCopied = 1;
    }
}

void ReconcileInterimInput(HANDLE printer, void* pageContext, BOOL resetBefore) {
    DevcomArea* area = DevcomAreaOf(pageContext);
    const ModelData* model = ProcModel();
    if (!area || !model || !model->InterimAuthenticSetting) return;
    DWORD count = 0;
    const bool haveCount = ReadUpdateCount(printer, &count) != FALSE;
    const bool resetNow = ReadResetFlagOrZero(printer);
    // With 3 seen and 4 stored the input is reloaded. With an equal count it is reloaded only if
    // ResetFlag was 0 before the call and is set now.
    if ((haveCount && count != area->dwUpdateCountSeen) || (!resetBefore && resetNow)) {
        // Remembering the count keeps the next call from reloading the same setting again.
        if (haveCount) area->dwUpdateCountSeen = count;
        ReadInterimUI(printer, area->MiddleServerInput);
    }
}

BOOL PrinterEventInitCore(double version, QrvxComBlock* block, HANDLE printer, LPCSTR address, OEMDEV* o,
                          DEVOPTION* d) {
    QrvxSession* s = OpenQrvxSession(version, block, address);
    if (!s) return FALSE;
    BOOL result = FALSE;
    if (ConnectQrvxSession(s) && UpdateAuthCapability(s, block, printer)) {
        MapDeviceAuthTypes(s, d, nullptr);
        const ModelData* model = ProcModel();
        // The mapping has to come first, because the last argument reads the authentication type
        // it stored in DEVOPTION. A failed key fetch does not change the result.
        if (model && model->EncryptionKey) FetchEncryptionKey(s, printer, o, d, "", IsDevUserAuthenticInterSV(d));
        result = TRUE;
    }
    QRVX_Cleanup(s);
    return result;
}

namespace {

// A sheet's run over the device: the interim reset flag is read before the session opens; at the end
// the interim input is reconciled and the session cleaned up.
class SheetRun {
public:
    SheetRun(double version, QrvxComBlock* block, HANDLE printer, LPCSTR address, void* pageContext)
        : model(ProcModel()), printer_(printer), pageContext_(pageContext) {
        interim_ = model && model->InterimAuthenticSetting;
        // UpdateAuthCapability may set the flag to 1 during the run, so its earlier value has to
        // be taken now for the change to be noticed at the end.
        resetBefore_ = interim_ && ReadResetFlagOrZero(printer);
        s = OpenQrvxSession(version, block, address);
    }
    ~SheetRun() {
        if (!s) return;
        if (interim_) ReconcileInterimInput(printer_, pageContext_, resetBefore_);
        QRVX_Cleanup(s);
    }
    // A copy would clean up the same session a second time.
    SheetRun(const SheetRun&) = delete;
    SheetRun& operator=(const SheetRun&) = delete;
    // Whether the device answered with its authentication capability; its types are mapped then.
    bool Ready(QrvxComBlock* block, DEVOPTION* d) {
        if (!ConnectQrvxSession(s) || !UpdateAuthCapability(s, block, printer_)) return false;
        MapDeviceAuthTypes(s, d, nullptr);
        return true;
    }

    const ModelData* model;
    // Null when the session could not be opened; test it before calling Ready.
    QrvxSession* s;

private:
    HANDLE printer_;
    void* pageContext_;
    BOOL interim_ = FALSE;
    BOOL resetBefore_ = FALSE;
};

}  // namespace

BOOL DocSheetInitCore(double version, const char* driverPassword, QrvxComBlock* block, HANDLE printer, LPCSTR address,
                      DEVOPTION* d, void* pageContext, OEMDEV* o) {
    SheetRun run(version, block, printer, address, pageContext);
    QrvxSession* s = run.s;
    const ModelData* model = run.model;
    if (!s) return FALSE;
    BOOL result = FALSE;
    if (run.Ready(block, d)) {
        result = TRUE;
        // Both lists are marked invalid before anything is fetched, so data from an earlier run
        // does not pass as current if a later step fails.
        SetPageContextHeaderFooterValid(pageContext, FALSE);
        DevcomArea* area = DevcomAreaOf(pageContext);
        if (area) area->bOverlayValid = 0;
        const bool headerFooter = o && o->bHeadFooter;
        const bool overlays = o && model && model->Overlay_DlgType == 2 && o->nOverlay_Switch_op == 3;
        if (headerFooter || overlays) {
            LoadSheetUserSettingsOnce(printer, pageContext, o, d);
            const bool driverUser = IsDriverUserCase(s) != FALSE;
            // If the login fails, the result stays TRUE and both lists stay invalid. Only a list
            // request that fails after this point turns the result to FALSE.
            if (driverUser || LoginToDevice(0, s, printer, o, d, IsDevUserAuthenticInterSV(d))) {
                BYTE* hf = PageContextHeaderFooter(pageContext);
                BYTE* ov = PageContextOverlayList(pageContext);
                bool ok = true;
                if (headerFooter) {
                    ok = hf && (driverUser ? QrvxGetHeaderFooterForDriver(s, driverPassword, hf)
                                           : QrvxGetHeaderFooter(s, hf));
                    if (ok) SetPageContextHeaderFooterValid(pageContext, TRUE);
                }
                // The overlay list is requested only if the header and footer list was not wanted
                // or has arrived.
                if (ok && overlays) {
                    ok = ov &&
                         (driverUser ? QrvxGetFileListForDriver(s, driverPassword, 9, ov) : QrvxGetFileList(s, 9, ov));
                    if (ok && area) area->bOverlayValid = 1;
                }
                if (!ok) result = FALSE;
            }
        }
    }
    return result;
}

// The flags reached and keyStored are only set to 1 here, so the caller has to clear them first.
// They tell a device that answered from one that also delivered its key.
BOOL DevSheetInitCore(double version, const char* driverPassword, QrvxComBlock* block, HANDLE printer, LPCSTR address,
                      DEVOPTION* d, void* pageContext, OEMDEV* o, DWORD* reached, DWORD* keyStored) {
    SheetRun run(version, block, printer, address, pageContext);
    QrvxSession* s = run.s;
    const ModelData* model = run.model;
    if (!s) return FALSE;
    BOOL result = FALSE;
    if (run.Ready(block, d)) {
        if (reached) *reached = 1;
        result = TRUE;
        if (model && model->EncryptionKey) {
            // The login inside FetchEncryptionKey uses the credentials in OEMDEV and
            // "InterimUITmp", and this call fills both.
            LoadSheetUserSettingsOnce(printer, pageContext, o, d);
            // The fetch stands before the pointer test, so the key is stored in DEVOPTION even
            // when the caller passes no keyStored.
            if (FetchEncryptionKey(s, printer, o, d, driverPassword, IsDevUserAuthenticInterSV(d)) && keyStored)
                *keyStored = 1;
        }
    }
    return result;
}
