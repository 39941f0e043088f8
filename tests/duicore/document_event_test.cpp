// The document events of ZELTOR_C on a recording job DC: the escapes each event sends and their order,
// the values a job carries from its start to its first page (kept per job, also for two jobs at once),
// the discard cascade, the overlay form registration, the blank-page question, the job identifier and
// the authentication a job cannot go without.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "print_popup_blocks.h"
#include "form_file_request.h"
#include "device_options.h"
#include "job_dc_recorder.h"
#include "model_data.h"
#include "qrvx_com_block.h"
#include "settings_records.h"
#include "installed_printer.h"
#include "test_root.h"
#include "udc_events.h"
#include "udc_job_dc.h"
#include "udc_module.h"
#include "udc_user_store.h"
#include "win/automation.h"
#include "win/files.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/spooler.h"
#include "win/user.h"

namespace {

// The user name of a packed record, copied out first: the field is not aligned for a character reference.
std::u16string UserName(const UserAuthRecord& r) {
    WCHAR name[81];
    std::memcpy(name, r.szUserName, sizeof name);
    name[80] = 0;
    return name;
}

constexpr char16_t kPrinter[] = u"Office Printer";
constexpr char16_t kFormKey[] = u"Software\\TAVREN HOLBEXA\\ZELTOR TL8810\\Office Printer";
const HDC kDc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x1001));
const HDC kOtherDc = reinterpret_cast<HDC>(static_cast<uintptr_t>(0x1002));

using Codes = std::vector<DWORD>;

// Exports of the fake procedure library; what they did is noted in these.
int g_authPopups = 0;
LONG g_authAnswer = 1;
int g_encryptionKeys = 0;
LONG g_formCheck = 1;
std::string g_blankPages;
LONG g_blankAnswer = 6;
std::u16string g_chosenForm;

LONG WINAPI AuthPopup(AuthPopupBlock*) {
    ++g_authPopups;
    return g_authAnswer;
}
BOOL WINAPI EncryptionKey(HANDLE, LPCSTR, QrvxComBlock*, OEMDEV*, DEVOPTION*) {
    ++g_encryptionKeys;
    return TRUE;
}
LONG WINAPI CheckForm(HANDLE, OEMDEV*, DEVOPTION*) { return g_formCheck; }
// The device's login check: refuses with the queued answers (code and error name), then verifies.
std::vector<std::pair<DWORD, std::u16string>> g_refusals;
int g_verifications = 0;
DWORD WINAPI VerifyKey(HANDLE, LPCSTR, QrvxComBlock*, OEMDEV*, DEVOPTION*, LPWSTR text, DWORD chars, BOOL) {
    ++g_verifications;
    if (g_refusals.empty()) return 0;
    const auto refusal = g_refusals.front();
    g_refusals.erase(g_refusals.begin());
    const size_t n = std::min<size_t>(refusal.second.size(), chars - 1);
    std::memcpy(text, refusal.second.c_str(), n * sizeof(WCHAR));
    text[n] = 0;
    return refusal.first;
}
// The web-service block of a job as the procedure library makes it, with a capability cached or not.
QrvxComBlock g_webBlock;
QrvxComBlock* WINAPI CreateWebBlock() { return &g_webBlock; }
BOOL WINAPI DeleteWebBlock(QrvxComBlock*) { return TRUE; }
// The question's block as the procedure library reads it: the document's name it shows.
LONG WINAPI BlankQuestion(BlankPagePopupBlock* block) {
    const std::u16string name(block->documentName);
    g_blankPages = std::string(name.begin(), name.end());
    return g_blankAnswer;
}
LONG WINAPI ChooseForm(FormFileRequest* request) {
    if (g_chosenForm.empty()) return 0;
    std::memcpy(request->szPath, g_chosenForm.c_str(), (g_chosenForm.size() + 1) * sizeof(WCHAR));
    std::memcpy(request->szFormName, u"Letterhead", 22);
    return 1;
}

class DocumentEvents : public zt::MachineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(printer_.Install(kPrinter, u"ZELTOR TL8810", 0));
        const std::u16string& folder = printer_.folder();
        ASSERT_TRUE(UduLoadDataFileFrom((folder + u"/ZELTOR_D.ZPD").c_str()));
        g_authPopups = 0;
        g_authAnswer = 1;
        g_encryptionKeys = 0;
        g_formCheck = 1;
        g_blankPages.clear();
        g_blankAnswer = 6;
        g_chosenForm.clear();
        g_refusals.clear();
        g_verifications = 0;
        automation::ClearAnswers();
        rec_.bound[kBidi_PrintStart_GetEncryptionKey] = reinterpret_cast<FARPROC>(EncryptionKey);
        rec_.exports["Popup_UserAuthenticDlg"] = reinterpret_cast<FARPROC>(AuthPopup);
        Model()->PPS_TabPaperSetting = 2;
        Prepare(kDc);
    }
    void TearDown() override {
        automation::ClearAnswers();
        UduFreeModuleState();
    }
    static ModelData* Model() { return UdcEditableModel(); }
    // A job of one page under way: the record's OEMDEV with a user, the model's device options.
    void Prepare(HDC hdc) {
        zt::FakeJobDc& dc = rec_.Dc(hdc);
        OEMDEV* oem = dc.oem();
        std::memcpy(oem->szRecipientUserName, u"alice", 12);
        oem->bRecipientUser = 2;
        oem->nRecipientPasswordLen = 3;
        std::memcpy(oem->byRecipientPassword, "\x11\x22\x33", 3);
        dc.pdev()->dwJobId = 42;
    }
    int Event(int event, HDC hdc = kDc, DWORD input = 0) {
        return UduDocumentEventProc(printer_, hdc, event, input ? 4 : 0, input ? &input : nullptr, 0, nullptr);
    }
    // Sets the named device option to the value of that name.
    void SetDeviceOption(HDC hdc, const char* option, const char* value) {
        const DeviceOptionRow* table = UdcDeviceOptions();
        ASSERT_NE(table, nullptr);
        for (DWORD i = 0; table[i].szName[0]; ++i) {
            if (std::strcmp(table[i].szName, option) != 0) continue;
            for (LONG k = 0; table[i].pValues[k].dwSize; ++k)
                if (std::strcmp(table[i].pValues[k].szName, value) == 0) {
                    rec_.Dc(hdc).devOption()->nOptionValue[i] = k;
                    return;
                }
        }
        FAIL() << option << "=" << value;
    }
    std::vector<BYTE> LastInput(DWORD code, HDC hdc = kDc) {
        std::vector<BYTE> last;
        for (const zt::RecordedCall& c : rec_.Calls())
            if (c.name == "escape" && c.code == code && c.hdc == hdc) last = c.data;
        return last;
    }
    DWORD ReadFormValue(const char16_t* name) {
        HKEY key = nullptr;
        DWORD value = 0, size = 4, type = 0;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kFormKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
        if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS)
            value = 0xFFFFFFFFu;
        RegCloseKey(key);
        return value;
    }
    std::u16string ReadFormPath(int number) {
        HKEY key = nullptr;
        WCHAR path[MAX_PATH] = {};
        DWORD size = sizeof path - 2, type = 0;
        const std::u16string name = u"Form" + std::u16string(1, static_cast<char16_t>(u'0' + number));
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kFormKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"";
        RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
        RegCloseKey(key);
        return path;
    }
    void PutForms(const std::vector<std::u16string>& paths, DWORD shared) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kFormKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        for (size_t i = 0; i < paths.size(); ++i) {
            const std::u16string name = u"Form" + std::u16string(1, static_cast<char16_t>(u'1' + i));
            RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(paths[i].c_str()),
                           static_cast<DWORD>(paths[i].size() * 2));
        }
        const DWORD count = static_cast<DWORD>(paths.size());
        RegSetValueExW(key, u"FormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), 4);
        RegSetValueExW(key, u"SharedFormCount", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&shared), 4);
        RegCloseKey(key);
    }

    zt::JobDcRecorder rec_;
    zt::InstalledPrinter printer_;
};

// A job's device option names the value its stored index selects in the model's list; an index the
// list does not have (a stored record from another model or a device) selects nothing.
TEST_F(DocumentEvents, AStoredDeviceOptionIndexOutsideTheListSelectsNothing) {
    const DeviceOptionRow* table = UdcDeviceOptions();
    ASSERT_NE(table, nullptr);
    int row = -1;
    for (int i = 0; table[i].szName[0] && i < DEVOPTION_OPTION_MAX; ++i)
        if (std::strcmp(table[i].szName, "DevUserAuthentication") == 0) row = i;
    ASSERT_GE(row, 0);
    LONG values = 0;
    while (table[row].pValues[values].szName[0]) ++values;
    ASSERT_GT(values, 1);
    CHAR last[33] = {};
    std::memcpy(last, table[row].pValues[values - 1].szName, 32);
    struct Case {
        LONG index;
        const char* name;
    } cases[] = {{0, "DevUserAuthentic_Dis"}, {values - 1, last}, {values, ""}, {values + 1, ""}, {1000, ""}, {-1, ""}};
    auto option = std::make_unique<DEVOPTION>();
    for (const Case& c : cases) {
        option->nOptionValue[row] = c.index;
        CHAR name[32];
        UduDevOptionValueName(option.get(), "DevUserAuthentication", name);
        EXPECT_STREQ(name, c.name) << c.index;
        EXPECT_EQ(UduIsDevOptionValue(option.get(), "DevUserAuthentication", "DevUserAuthentic_Dis"), c.index == 0);
    }
}

TEST_F(DocumentEvents, EventsOutsideTheTableAnswerOneAndSendNothing) {
    for (int event : {DOCUMENTEVENT_CREATEDCPRE, DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_RESETDCPRE,
                      DOCUMENTEVENT_ESCAPE, DOCUMENTEVENT_QUERYFILTER, 99, 0x7FFF}) {
        EXPECT_EQ(Event(event), 1) << event;
    }
    EXPECT_TRUE(rec_.Calls().empty());
    // Only the low 16 bits name the event.
    EXPECT_EQ(Event(0x10000 | DOCUMENTEVENT_ENDDOCPOST), 1);
    EXPECT_EQ(rec_.Escapes(), (Codes{0x2000e}));
}

TEST_F(DocumentEvents, EachEventSendsItsEscapesInOrder) {
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOC), 1);
    // Neither authentication nor account track in use: no popup, the encryption key once.
    EXPECT_EQ(rec_.Escapes(), (Codes{0x30014, 0x30007, 0x30011, 0x2000f, 0x40004, 0x40020, 0x40012}));
    EXPECT_EQ(g_authPopups, 0);
    EXPECT_EQ(g_encryptionKeys, 1);

    rec_.Clear();
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, kDc, 42), 1);
    EXPECT_EQ(rec_.Escapes(), (Codes{0x40003, 0x40012}));
    EXPECT_TRUE(rec_.Named("cancel").empty());

    rec_.Clear();
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTPAGE), 1);
    // The first page gets what the job carried: credentials, settings, identifier, secure-print flag.
    EXPECT_EQ(rec_.Escapes(), (Codes{0x20015, 0x40005, 0x2000f, 0x30007, 0x30019, 0x30014}));

    rec_.Clear();
    rec_.Dc(kDc).pdev()->nJobPages = 1;
    EXPECT_EQ(Event(DOCUMENTEVENT_STARTPAGE), 1);
    EXPECT_EQ(rec_.Escapes(), (Codes{0x30014}));

    rec_.Clear();
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDPAGE), 1);
    EXPECT_EQ(rec_.Escapes(), Codes{});
    rec_.Dc(kDc).oem()->bWmk = 1;
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDPAGE), 1);
    EXPECT_EQ(rec_.Escapes(), (Codes{0x20001, 0x60003, 0x60004, 0x20001}));
    EXPECT_EQ(LastInput(0x20001), (std::vector<BYTE>{0, 0, 0, 0}));

    rec_.Clear();
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOC), 1);
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOCPOST), 1);
    EXPECT_EQ(rec_.Escapes(), (Codes{0x2000e}));
}

// The job starts with the user's settings block for this printer: what the user's store holds (the
// passwords as the encoded bytes stored), the defaults for what it lacks.
TEST_F(DocumentEvents, TheStartSendsTheUsersStoredSettings) {
    auto put = [](const char16_t* subkey, const char16_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        const std::u16string path = std::u16string(kFormKey) + u"\\" + subkey;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    };
    const DWORD userType = 3, hddSave = 1;
    put(u"Authentication", u"UserType", REG_DWORD, &userType, 4);
    put(u"Authentication", u"UserName", REG_SZ, u"carol", 12);
    put(u"Authentication", u"UserPass", REG_BINARY, "\x41\x42", 2);
    put(u"SecurePrint", u"ID", REG_SZ, u"7788", 10);
    put(u"HDDSave", u"HDDSave", REG_DWORD, &hddSave, 4);

    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOC), 1);
    const std::vector<BYTE> sent = LastInput(0x2000f);
    ASSERT_EQ(sent.size(), sizeof(UserAuthSettings));
    auto expected = std::make_unique<UserAuthSettings>();
    UduInitUserAuthSettings(expected.get());
    expected->bUserType = 3;
    std::memcpy(expected->szUserName, u"carol", 12);
    std::memcpy(expected->byUserPass, "\x41\x42", 2);
    expected->nUserPassLen = 2;
    std::memcpy(expected->szSecurePrintId, u"7788", 10);
    expected->bHDDSave = 1;
    EXPECT_EQ(std::memcmp(sent.data(), expected.get(), sizeof(UserAuthSettings)), 0);
}

TEST_F(DocumentEvents, TheFirstPageGetsTheCredentialsOfItsOwnJob) {
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOC), 1);
    const std::vector<BYTE> idAtStart = LastInput(0x30007);
    ASSERT_EQ(idAtStart.size(), 27u);
    rec_.Clear();
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTPAGE), 1);
    EXPECT_EQ(LastInput(0x30007), idAtStart);
    const std::vector<BYTE> auth = LastInput(0x20015);
    ASSERT_EQ(auth.size(), sizeof(UserAuthRecord));
    UserAuthRecord record;
    std::memcpy(&record, auth.data(), sizeof record);
    EXPECT_EQ(record.bUserType, 2);
    EXPECT_EQ(UserName(record), u"alice");
    // The password travels as the encoded bytes it was stored as, with its length.
    EXPECT_EQ(record.nUserPassLen, 3);
    EXPECT_EQ(std::memcmp(record.byUserPass, "\x11\x22\x33", 3), 0);

    // Handed over once: a later document's first page has nothing left of this job.
    rec_.Clear();
    rec_.Dc(kDc).pdev()->nJobPages = 0;
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTPAGE), 1);
    EXPECT_EQ(rec_.Escapes(), (Codes{0x30014}));
}

TEST_F(DocumentEvents, TwoJobsOnTwoThreadsKeepTheirOwnValues) {
    Prepare(kOtherDc);
    std::memcpy(rec_.Dc(kOtherDc).oem()->szRecipientUserName, u"bob\0\0", 10);
    auto job = [this](HDC hdc) {
        for (int round = 0; round < 20; ++round) {
            Event(DOCUMENTEVENT_STARTDOC, hdc);
            Event(DOCUMENTEVENT_STARTPAGE, hdc);
            Event(DOCUMENTEVENT_ENDDOCPOST, hdc);
        }
    };
    std::thread a(job, kDc), b(job, kOtherDc);
    a.join();
    b.join();
    for (HDC hdc : {kDc, kOtherDc}) {
        // In each job, the identifier at its first page is the one made at its start, and the user its own.
        std::vector<std::vector<BYTE>> ids;
        for (const zt::RecordedCall& c : rec_.Calls()) {
            if (c.name != "escape" || c.hdc != hdc) continue;
            if (c.code == 0x30007) ids.push_back(c.data);
            if (c.code == 0x20015) {
                UserAuthRecord record;
                std::memcpy(&record, c.data.data(), sizeof record);
                EXPECT_EQ(UserName(record), hdc == kDc ? u"alice" : u"bob");
            }
        }
        ASSERT_EQ(ids.size(), 40u);
        int pages = 0;
        for (size_t i = 0; i + 1 < ids.size(); i += 2) {
            EXPECT_EQ(ids[i + 1], ids[i]);
            if (i + 2 < ids.size()) {
                EXPECT_NE(ids[i + 2], ids[i]);
            }
            ++pages;
        }
        EXPECT_EQ(pages, 20);
    }
}

TEST_F(DocumentEvents, ADeclinedFormDiscardsTheJobWithoutPromptsAndCancelsItAfterItStarts) {
    rec_.exports["CheckFormFile"] = reinterpret_cast<FARPROC>(CheckForm);
    g_formCheck = 0;
    SetDeviceOption(kDc, "DevUserAuthentication", "DevUserAuthentic_Engin");
    zt::FakeJobDc& dc = rec_.Dc(kDc);
    dc.devOption()->nPopupAuthenticDlg = 1;
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOC), 1);
    // The job still gets its identifier, date and per-user block, but no popup runs.
    EXPECT_EQ(rec_.Escapes(), (Codes{0x40030, 0x30014, 0x30007, 0x30011, 0x2000f, 0x40012}));
    EXPECT_EQ(g_authPopups, 0);
    rec_.Clear();
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, kDc, 42), 1);
    ASSERT_EQ(rec_.Named("cancel").size(), 1u);
    EXPECT_EQ(rec_.Named("cancel")[0].code, 42u);
    rec_.Clear();
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTPAGE), 1);
    // The values were saved, but not the user settings of a discarded job.
    EXPECT_EQ(rec_.Escapes(), (Codes{0x20015, 0x40005, 0x30007, 0x30019, 0x30014}));
}

TEST_F(DocumentEvents, ACancelledLoginDiscardsTheJob) {
    SetDeviceOption(kDc, "DevUserAuthentication", "DevUserAuthentic_Engin");
    rec_.Dc(kDc).devOption()->nPopupAuthenticDlg = 1;
    g_authAnswer = 2;
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOC), 1);
    EXPECT_EQ(g_authPopups, 1);
    EXPECT_EQ(rec_.Escapes(), (Codes{0x30014, 0x30007, 0x30011, 0x2000f, 0x40020, 0x40002, 0x40012}));
    EXPECT_EQ(rec_.Dc(kDc).discard, 1u);
}

// A login the device refuses: the model's message for the device's answer with the question, in a
// Yes/No box; Yes shows the login again (and the next one verifies), No discards the job.
TEST_F(DocumentEvents, ALoginTheDeviceRefusesShowsTheModelsMessageAndAsksAgain) {
    struct Case {
        const char* name;
        DWORD code;
        const char16_t* error;
        int answer;
        const char16_t* message;
        int popups;
        bool discarded;
    } cases[] = {
        {"wrong password, again", 5, u"authillegalpassword", IDYES, u"The password is not correct.", 2, false},
        {"wrong password, stop", 5, u"AuthIllegalPassword", IDNO, u"The password is not correct.", 1, true},
        {"a code of its own", 1, u"AuthIllegalPassword", IDYES, u"The printer could not check the login information.",
         2, false},
        {"an unknown answer", 9, u"SomethingElse", IDYES, u"The login information was not accepted by the printer.", 2,
         false},
    };
    SetDeviceOption(kDc, "DevUserAuthentication", "DevUserAuthentic_Engin");
    DEVOPTION* dev = rec_.Dc(kDc).devOption();
    dev->nPopupAuthenticDlg = 1;
    dev->nVerifyAuthentic = 1;
    dev->bCustomAcquisition = 2;
    std::memcpy(dev->szIPAddress, u"10.0.0.9", 18);
    rec_.bound[kBidi_PrintStart_VerifyAndEncryptKey] = reinterpret_cast<FARPROC>(VerifyKey);
    // The device is talked to through the job's web-service block.
    g_webBlock = QrvxComBlock{};
    rec_.bound[kQRVXCom_Create] = reinterpret_cast<FARPROC>(CreateWebBlock);
    rec_.bound[kQRVXCom_Delete] = reinterpret_cast<FARPROC>(DeleteWebBlock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec_.Clear();
        rec_.Dc(kDc).discard = 0;
        g_authPopups = 0;
        g_encryptionKeys = 0;
        g_refusals = {{c.code, c.error}};
        std::u16string shown, caption;
        UINT type = 0;
        automation::AnswerNextMessageBox([&](const std::u16string& t, const std::u16string& cap, UINT style) {
            shown = t;
            caption = cap;
            type = style;
            return c.answer;
        });
        Event(DOCUMENTEVENT_STARTDOC);
        EXPECT_EQ(shown, std::u16string(c.message) + u"\nDo you want to enter the login information again?");
        EXPECT_EQ(caption, u"Confirmation");
        EXPECT_EQ(type & 0xF, static_cast<UINT>(MB_YESNO));
        EXPECT_EQ(g_authPopups, c.popups);
        EXPECT_EQ(rec_.Dc(kDc).discard, c.discarded ? 1u : 0u);
        EXPECT_EQ(g_encryptionKeys, 0) << "a verified login needs no second key";
    }

    // Without the login popup a refused check is only reported, with the notice, and the job stops.
    dev->nPopupAuthenticDlg = 0;
    rec_.Clear();
    rec_.Dc(kDc).discard = 0;
    g_authPopups = 0;
    g_refusals = {{5, u"AuthAccessDenied"}};
    std::u16string shown;
    UINT type = 0;
    automation::AnswerNextMessageBox([&](const std::u16string& t, const std::u16string&, UINT style) {
        shown = t;
        type = style;
        return IDOK;
    });
    Event(DOCUMENTEVENT_STARTDOC);
    EXPECT_EQ(shown, u"This user may not print on the printer.\nThe job was not printed.");
    EXPECT_EQ(type & 0xF, static_cast<UINT>(MB_OK));
    EXPECT_EQ(g_authPopups, 0);
    EXPECT_EQ(rec_.Dc(kDc).discard, 1u);
}

// The authentication kind the device's cached capability names is kept as the user's "AuthType" when
// the device is asked automatically; without a capability (or with a kind it does not name) nothing is.
TEST_F(DocumentEvents, TheCachedCapabilityNamesTheAuthenticationKind) {
    SetDeviceOption(kDc, "DevUserAuthentication", "DevUserAuthentic_Engin");
    rec_.Dc(kDc).devOption()->nAutoAcquisition = 1;
    rec_.bound[kQRVXCom_Create] = reinterpret_cast<FARPROC>(CreateWebBlock);
    rec_.bound[kQRVXCom_Delete] = reinterpret_cast<FARPROC>(DeleteWebBlock);
    const LONG interim = Model()->InterimAuthenticSetting;  // copied out: the record is packed
    ASSERT_NE(interim, 0);
    struct Case {
        bool cached;
        const char* type;
        int stored;  // AuthType after the job; 9 = left as it was
    } cases[] = {{true, "None", 1},         {true, "Server", 2},  {true, "Device", 3},
                 {true, "MiddleServer", 4}, {true, "Devices", 9}, {false, "Device", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        g_webBlock = QrvxComBlock{};
        g_webBlock.bCapabilityCached = c.cached;
        std::memcpy(g_webBlock.byCapability + QRVX_AUTH_TYPE_AT, c.type, std::strlen(c.type) + 1);
        ASSERT_TRUE(UduWriteAuthType(printer_, UdcVendorName(), 9));
        rec_.Clear();
        Event(DOCUMENTEVENT_STARTDOC);
        BYTE kind = 0;
        ASSERT_TRUE(UduReadAuthType(printer_, UdcVendorName(), &kind));
        EXPECT_EQ(kind, c.stored);
    }
}

TEST_F(DocumentEvents, RequiredAuthenticationWithoutItsLibraryFailsTheJob) {
    SetDeviceOption(kDc, "DevUserAuthentication", "DevUserAuthentic_Engin");
    rec_.Dc(kDc).devOption()->nPopupAuthenticDlg = 1;
    struct Case {
        const char* what;
        bool library, dialog, optional;
        int result;
    };
    const Case cases[] = {
        {"no library", false, true, false, -1},
        {"no login dialog", true, false, false, -1},
        {"public users may print", false, true, true, 1},
    };
    for (const Case& c : cases) {
        rec_.Clear();
        rec_.Dc(kDc).discard = 0;
        rec_.libraryLoads = c.library;
        if (c.dialog)
            rec_.exports["Popup_UserAuthenticDlg"] = reinterpret_cast<FARPROC>(AuthPopup);
        else
            rec_.exports.erase("Popup_UserAuthenticDlg");
        Model()->PublicUserAuthentication = c.optional ? 1 : 0;
        EXPECT_EQ(Event(DOCUMENTEVENT_STARTDOC), c.result) << c.what;
        EXPECT_EQ(rec_.Dc(kDc).discard, c.result < 0 ? 1u : 0u) << c.what;
    }
}

TEST_F(DocumentEvents, BlankPagesOfAHeldJobAreAskedAbout) {
    rec_.exports["Popup_ChkBlankRatioDlg"] = reinterpret_cast<FARPROC>(BlankQuestion);
    zt::FakeJobDc& dc = rec_.Dc(kDc);
    dc.oem()->bChkBlankRatio = 1;
    dc.oem()->nChkBlankRatio = 95;
    auto held = [](LONG page, float coverage) {
        std::vector<BYTE> record(sizeof(HeldPageRecord), 0);
        std::memcpy(record.data() + 4, &page, 4);
        std::memcpy(record.data() + RDR_BUILD(540, 536), &coverage, 4);
        return record;
    };
    dc.held = {held(1, 0.03f), held(2, 0.10f), held(3, 0.0f)};
    dc.pdev()->nPageSegments = 3;
    const char16_t document[] = u"Quarterly report.docx";
    std::memcpy(dc.pdev()->szDocName, document, sizeof document);
    g_blankAnswer = 7;
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOC), 1);
    // 97 % and 100 % blank reach the threshold of 95: the question names the document.
    EXPECT_EQ(g_blankPages, "Quarterly report.docx");
    EXPECT_EQ(rec_.Escapes(), (Codes{0x60001, 0x60001, 0x60001, 0x60002}));
    ASSERT_EQ(rec_.Named("cancel").size(), 1u);

    // No page blank enough: no question, the job prints.
    rec_.Clear();
    g_blankPages = "none";
    dc.held = {held(1, 0.10f)};
    dc.pdev()->nPageSegments = 1;
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOC), 1);
    EXPECT_EQ(g_blankPages, "none");
    EXPECT_EQ(rec_.Escapes(), (Codes{0x60001}));
    // Never for a job spooled as EMF.
    rec_.Clear();
    dc.devOption()->nEMFSpool = 1;
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOC), 1);
    EXPECT_EQ(rec_.Escapes(), Codes{});
    EXPECT_TRUE(UduIsBlankPage(0.04f, 95));
    EXPECT_FALSE(UduIsBlankPage(0.06f, 95));
}

class FormCapture : public DocumentEvents {
protected:
    void SetUp() override {
        DocumentEvents::SetUp();
        rec_.exports["GetFormFileName"] = reinterpret_cast<FARPROC>(ChooseForm);
        zt::FakeJobDc& dc = rec_.Dc(kDc);
        dc.oem()->nOverlay_Switch_op = 4;
        dc.devOption()->nOverlayShared = 1;
        folder_ = zt::ScratchDir("forms");
        std::filesystem::create_directories(folder_ + "/shared");
        base_ = std::u16string(folder_.begin(), folder_.end());
        shared_ = base_ + u"\\shared";
        std::memcpy(dc.devOption()->szOverlaySharedPath, shared_.c_str(), (shared_.size() + 1) * 2);
        Model()->Overlay_DlgType = 2;
    }
    std::string folder_;
    std::u16string base_, shared_;
};

TEST_F(FormCapture, ANewSharedFormMovesTheLaterFormsUp) {
    PutForms({u"a\\1.zfo", u"a\\2.zfo", u"b\\3.zfo", u"b\\4.zfo", u"b\\5.zfo"}, 2);
    g_chosenForm = shared_ + u"\\new.zfo";
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, kDc, 42), 1);
    EXPECT_EQ(ReadFormValue(u"FormCount"), 6u);
    EXPECT_EQ(ReadFormValue(u"SharedFormCount"), 3u);
    EXPECT_EQ(ReadFormValue(u"FormLastAccessed"), 3u);
    EXPECT_EQ(ReadFormPath(3), g_chosenForm);
    EXPECT_EQ(ReadFormPath(4), u"b\\3.zfo");
    EXPECT_EQ(ReadFormPath(6), u"b\\5.zfo");
}

TEST_F(FormCapture, AKnownFormKeepsItsNumberAndAFreshProfileRegistersItsFirst) {
    PutForms({u"a\\1.zfo", u"a\\2.zfo", base_ + u"\\Three.ZFO"}, 0);
    g_chosenForm = base_ + u"\\three.zfo";
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, kDc, 42), 1);
    EXPECT_EQ(ReadFormValue(u"FormLastAccessed"), 3u);
    EXPECT_EQ(ReadFormValue(u"FormCount"), 3u);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kFormKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    for (const char16_t* name : {u"Form1", u"Form2", u"Form3", u"FormCount", u"SharedFormCount"})
        RegDeleteValueW(key, name);
    RegCloseKey(key);
    g_chosenForm = base_ + u"\\first.zfo";
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, kDc, 42), 1);
    EXPECT_EQ(ReadFormValue(u"FormCount"), 1u);
    EXPECT_EQ(ReadFormValue(u"FormLastAccessed"), 1u);
    EXPECT_EQ(ReadFormPath(1), g_chosenForm);
}

TEST_F(FormCapture, AnExistingFormIsReplacedOnlyByACompleteCapture) {
    const std::string path = folder_ + "/letter.zfo";
    const std::u16string wide(path.begin(), path.end());
    HANDLE old = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(old, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(old, "OLD FORM", 8, &written, nullptr);
    CloseHandle(old);
    PutForms({}, 0);
    g_chosenForm = wide;
    auto size = [&] {
        HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return LONG{-1};
        const LONG n = static_cast<LONG>(GetFileSize(h, nullptr));
        CloseHandle(h);
        return n;
    };

    // A capture that never gets a body leaves the old form.
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, kDc, 42), 1);
    EXPECT_EQ(size(), 8);
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTPAGE), 1);
    EXPECT_EQ(rec_.Escapes().back(), 0x40001u);
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOCPOST), 1);
    EXPECT_EQ(size(), 8);

    // A capture with a body replaces it, header first.
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, kDc, 42), 1);
    rec_.Clear();
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTPAGE), 1);
    const std::vector<BYTE> input = LastInput(0x40001);
    ASSERT_EQ(input.size(), sizeof(HANDLE));
    HANDLE capture;
    std::memcpy(&capture, input.data(), sizeof capture);
    ASSERT_TRUE(WriteFile(capture, "BODY", 4, &written, nullptr));
    CloseHandle(capture);
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOCPOST), 1);
    EXPECT_EQ(size(), 228);
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    BYTE header[228] = {};
    DWORD got = 0;
    ReadFile(h, header, sizeof header, &got, nullptr);
    CloseHandle(h);
    EXPECT_EQ(std::memcmp(header, "ZFO1\x02\x00\xE0\x00", 8), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header + 16)), "Letterhead");
    EXPECT_EQ(std::memcmp(header + 224, "BODY", 4), 0);
}

// On Windows NT 4.0 the form list is the printer's section of QZFORM.INI: the capture registers its
// form there (counts and last number as decimal text), the first page's hand-over finds the form last
// registered there, and the user's key is never written.
TEST_F(FormCapture, OnWindowsNT4TheCaptureKeepsTheListInTheIniFile) {
    zt::ActingAsNT4 nt4;
    CreateDirectoryW(u"C:\\Windows", nullptr);
    const WCHAR* ini = u"C:\\Windows\\QZFORM.INI";
    auto value = [&](const WCHAR* key) {
        WCHAR text[300] = {};
        GetPrivateProfileStringW(kPrinter, key, u"<none>", text, 300, ini);
        return std::u16string(text);
    };
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"FormCount", u"2", ini));
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"SharedFormCount", u"0", ini));
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"Form1", u"a\\1.zfo", ini));
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"Form2", u"a\\2.zfo", ini));
    g_chosenForm = shared_ + u"\\new.zfo";
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, kDc, 42), 1);
    EXPECT_EQ(value(u"FormCount"), u"3");
    EXPECT_EQ(value(u"SharedFormCount"), u"1");
    EXPECT_EQ(value(u"FormLastAccessed"), u"1");
    EXPECT_EQ(value(u"Form1"), g_chosenForm);
    EXPECT_EQ(value(u"Form3"), u"a\\2.zfo");
    EXPECT_EQ(ReadFormValue(u"FormCount"), 0xFFFFFFFFu) << "nothing in the user's key";
    EXPECT_EQ(Event(DOCUMENTEVENT_ENDDOCPOST), 1);

    // A later job's first page without a capture of its own: the form last registered is handed over.
    const std::u16string later = base_ + u"\\later.zfo";
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"Form2", later.c_str(), ini));
    ASSERT_TRUE(WritePrivateProfileStringW(kPrinter, u"FormLastAccessed", u"2", ini));
    rec_.Clear();
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTPAGE), 1);
    const std::vector<BYTE> input = LastInput(0x40001);
    ASSERT_EQ(input.size(), sizeof(HANDLE));
    HANDLE handed;
    std::memcpy(&handed, input.data(), sizeof handed);
    CloseHandle(handed);
    EXPECT_EQ(GetFileAttributesW(later.c_str()) != INVALID_FILE_ATTRIBUTES, true) << "the form file was opened";
}

TEST_F(FormCapture, CancellingTheFormNameDiscardsAndCancelsTheJob) {
    g_chosenForm.clear();
    ASSERT_EQ(Event(DOCUMENTEVENT_STARTDOCPOST, kDc, 42), 1);
    EXPECT_EQ(rec_.Escapes(), (Codes{0x40003, 0x40012, 0x40030}));
    ASSERT_EQ(rec_.Named("cancel").size(), 1u);
    EXPECT_EQ(rec_.Named("cancel")[0].code, 42u);
}

TEST(JobIdentifier, HasARandomMachinePartAndTheUtcTime) {
    const std::regex shape("ACDE48[0-9A-F]{6}[0-9A-F]{14}");
    CHAR first[27], second[27];
    ASSERT_TRUE(UduMakeJobId(first));
    ASSERT_TRUE(UduMakeJobId(second));
    EXPECT_TRUE(std::regex_match(first, shape)) << first;
    EXPECT_EQ(std::strlen(first), 26u);
    // Two identifiers of one second still differ in their machine part (a real random source).
    EXPECT_NE(std::string(first, 12), std::string(second, 12));

    SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 12;
    t.wDay = 31;
    t.wHour = 23;
    t.wMinute = 59;
    t.wSecond = 59;
    t.wMilliseconds = 999;
    CHAR time[15];
    UduFormatTimePart(t, time);
    EXPECT_STREQ(time, "0C1F173B3B03E7");
}

}  // namespace
