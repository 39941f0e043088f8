// The device communication's own records and rules, on the fixture model: the interface version a
// machine and phase choose, the language tags, the per-user store, the control-information record,
// the login parameter list of the middle server, the cache checksum, the dialog-item writers and the
// wait dialog, without its template and with the driver's template and animation.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "device/control_info.h"
#include "device/device_auth.h"
#include "device/login_params.h"
#include "device/page_start.h"
#include "device/qrvx_client.h"
#include "device/user_store.h"
#include "device/wait_dialog.h"
#include "device/devconfig.h"
#include "dproc_fixture.h"
#include "password_codec.h"
#include "startup/startup.h"
#include "stored_picture.h"
#include "test_root.h"
#include "texts/ui_texts.h"
#include "win/automation.h"
#include "win/commctrl.h"
#include "win/modules.h"
#include "win/shell.h"
#include "win/user.h"
#include "ids/device_popups_ids.h"

namespace {

constexpr int kMachineOption = 0, kPhaseOption = 3;

std::string DevcomModel(const std::string& features = "") {
    std::string s = dt::ModelSource(features);
    auto replace = [&](const std::string& from, const std::string& to) {
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
    };
    replace("    {name=PrintRatePPM value=\"82\"}\n",
            "    {name=PrintRatePPM value=\"82\"}\n    {name=QRVXVersion value=\" VERSION_4_0 ,VERSION_4_2\"}\n");
    replace("    {name=PrintRatePPM_Mono value=\"66\"}\n",
            "    {name=PrintRatePPM_Mono value=\"66\"}\n    {name=QRVXVersion value=\"VERSION_5_1\"}\n");
    replace("  item name=OpFixSecurePrint text=\"Secure Print Only\"\nend\n",
            "  item name=OpFixSecurePrint text=\"Secure Print Only\"\n  item name=OpMachinePhase text=\"Phase\"\nend\n"
            "key OpMachinePhase text\n  default Phase1\n  item name=Phase1 text=\"1\"\n  item name=Phase2 text=\"2\"\n"
            "  item name=Phase3 text=\"3\"\nend\n");
    return s + "include \"" + zt::SourceDir() + "/data/model/encryption.zpds\"\n";
}

class Devcom : public dt::ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        LoadModel(DevcomModel());
        mt::File f(ZpdOpen((folder_ + u"ZELTOR_D.ZPD").c_str()));
        ASSERT_NE(f, nullptr);
        LoadEncryptionConfig(f.get());
    }
    // The text encoded as the settings keep it; its length.
    SHORT Encode(BYTE* field, size_t size, const char* text) {
        std::memset(field, 0, size);
        std::memcpy(field, text, std::strlen(text));
        return static_cast<SHORT>(EncryptUIPassword(printer_, field, static_cast<DWORD>(size)));
    }
    std::vector<BYTE> RawValue(HKEY key, const char16_t* name) {
        std::vector<BYTE> bytes(200000);
        DWORD type = 0, size = static_cast<DWORD>(bytes.size());
        if (RegQueryValueExW(key, name, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS) return {};
        bytes.resize(size);
        return bytes;
    }
    static bool Contains(const std::vector<BYTE>& bytes, const std::string& text) {
        return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
    }
};

TEST_F(Devcom, InterfaceVersionFollowsMachineAndPhase) {
    struct Case {
        LONG machine, phase;
        double version;
    } cases[] = {
        {0, 0, 4.0},  {0, 1, 4.2}, {0, 2, 0},  // TL8810 lists one version per phase; the third has none
        {0, 99, 4.0},                          // no phase selected: the first
        {1, 1, 0},                             // an item that names no version
        {2, 0, 0},                             // a machine without "QRVXVersion"
    };
    for (const Case& c : cases) {
        DEVOPTION d = builtInDevOption_;
        d.nOptionValue[kMachineOption] = c.machine;
        d.nOptionValue[kPhaseOption] = c.phase;
        EXPECT_EQ(GetDeviceApiVersion(&d), c.version) << c.machine << "/" << c.phase;
    }
    EXPECT_EQ(CountOptionMachineValues(), 3);
    EXPECT_EQ(CountOptionMachinePhaseValues(), 3);
    for (const auto& [v, driverUser] : std::vector<std::pair<double, BOOL>>{
             {0, FALSE}, {3.3, FALSE}, {4.0, FALSE}, {51.1, FALSE}, {4.2, TRUE}, {5.0, TRUE}})
        EXPECT_EQ(IsDriverUserPasswordApiVersion(v), driverUser) << v;
}

// The device information password of Acquisition Setting can be typed only where the web service of
// the chosen machine and phase checks it (interface 4.2 and later, not 4.0).
TEST_F(Devcom, TheDevicePasswordCanBeTypedWhereTheMachinesWebServiceChecksIt) {
    LoadModel(DevcomModel("  QRVXDriverUserPassword = Enable\n"));
    Reset();
    dt::PageRecord page;
    auto session = dt::AttachSession(page, &work_.DevMode, printer_);
    HMODULE templates = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
    ASSERT_NE(templates, nullptr);
    const struct {
        LONG phase;
        bool typed;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases) {
        work_.DevModeExt.DevOption.nOptionValue[kMachineOption] = 0;
        work_.DevModeExt.DevOption.nOptionValue[kPhaseOption] = c.phase;
        bool shown = false, label = false, edit = false;
        automation::AnswerNextDialog([&](HWND dlg) {
            shown = IsWindowVisible(GetDlgItem(dlg, 3282)) != 0;
            label = IsWindowEnabled(GetDlgItem(dlg, 3281)) != 0;
            edit = IsWindowEnabled(GetDlgItem(dlg, 3282)) != 0;
            automation::Click(GetDlgItem(dlg, IDCANCEL));
        });
        EXPECT_EQ(DialogBoxParamW(templates, MAKEINTRESOURCEW(IDD_ACQUISITION_SETTING), nullptr,
                                  AcquisitionSettingDlgProc, reinterpret_cast<LPARAM>(&page.page)),
                  IDCANCEL);
        automation::ClearAnswers();
        EXPECT_TRUE(shown) << "phase " << c.phase;
        EXPECT_EQ(label, c.typed) << "phase " << c.phase;
        EXPECT_EQ(edit, c.typed) << "phase " << c.phase;
    }
    FreeLibrary(templates);
}

// Order On-line is offered by the model's on-line order flag, whatever the order address; with no
// address of the model it opens the built-in one.
TEST_F(Devcom, OrderOnlineFollowsTheModelsFlag) {
    dt::PageRecord page;
    auto session = dt::AttachSession(page, &work_.DevMode, printer_);
    HMODULE templates = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
    ASSERT_NE(templates, nullptr);
    const struct {
        BYTE flag;
        const char* address;
        bool offered;
        const char* opened;
    } cases[] = {{0, "https://orders.example/tl", false, nullptr},
                 {1, "", true, "https://www.zeltor-printers.example/supplies/"},
                 {1, "https://orders.example/tl", true, "https://orders.example/tl"}};
    for (const auto& c : cases) {
        SetLoaderOnlineOrderFlag(c.flag);
        SetLoaderAnsiText("ConsumURL", c.address);
        bool enabled = false;
        RECT shape{};
        automation::AnswerNextDialog([&](HWND dlg) {
            HWND order = GetDlgItem(dlg, 1783);
            enabled = IsWindowEnabled(order) != 0;
            GetWindowRect(order, &shape);
            if (enabled) automation::Click(order);
            automation::Click(GetDlgItem(dlg, IDCANCEL));
        });
        EXPECT_EQ(DialogBoxParamW(templates, MAKEINTRESOURCEW(IDD_CONSUMABLES), nullptr, ConsumablesDlgProc,
                                  reinterpret_cast<LPARAM>(&page.page)),
                  IDCANCEL);
        automation::ClearAnswers();
        EXPECT_EQ(enabled, c.offered) << c.address;
        EXPECT_EQ(shape.right > shape.left, c.offered) << c.address;
        if (!c.opened) continue;
        WCHAR op[16] = {}, file[128] = {};
        INT show = 0;
        ASSERT_TRUE(PlatLastShellExecute(op, 16, file, 128, nullptr, 0, &show));
        EXPECT_EQ(std::u16string(file), Wide(c.opened));
        EXPECT_EQ(show, SW_SHOW);
    }
    SetLoaderOnlineOrderFlag(0);
    FreeLibrary(templates);
}

// The machine an acquisition reports against the one chosen: another machine is told apart whatever
// its case; without a reported or chosen machine nothing differs.
TEST_F(Devcom, TheAcquiredMachineIsComparedWithTheChosenOne) {
    struct Case {
        const char* option;
        const char* reported;
        LONG chosen;
        BOOL same;
    } cases[] = {{"OpMachine", "TL8810", 0, TRUE},     {"OPMACHINE", "tl8810", 0, TRUE},
                 {"OpMachine", "TL6600", 0, FALSE},    {"OpMachine", "TL6600", 1, TRUE},
                 {"OpStaplerUnit", "TL6600", 0, TRUE}, {"OpMachine", "", 0, TRUE},
                 {"OpMachine", "TL8810", 99, TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + "=" + c.reported);
        DEVOPTION d = builtInDevOption_;
        d.nOptionValue[kMachineOption] = c.chosen;
        MibOptionItem items[2] = {};
        std::strncpy(items[1].szOptionName, c.option, 31);
        std::strncpy(items[1].szValueName, c.reported, 31);
        std::strncpy(items[0].szOptionName, "OpFixSecurePrint", 31);
        DeviceOptionQuery q{};
        q.nOptionCount = 2;
        q.pOptions = items;
        EXPECT_EQ(IsAcquiredMachineSelected(&d, &q), c.same);
    }
    DeviceOptionQuery none{};
    EXPECT_TRUE(IsAcquiredMachineSelected(&builtInDevOption_, &none));
}

TEST_F(Devcom, LanguageTagsTakeTheListsForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"ZH-TW", "Zh_Tw"}, {"zh-cn", "Zh_Cn"},
        {"EN", "En"},       {"KM", "km"},
        {"TH", "Th"},       {"OTHER", "Other"},
        {"XQ", "XQ"},       {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"},
    };
    for (const auto& [code, tag] : cases) {
        CHAR out[32];
        MapQRVXLanguageTag(code, out);
        EXPECT_STREQ(out, tag) << code;
    }
}

// What a sheet stores for the user comes back whole, and the registry holds its passwords only
// encoded; with nothing stored the defaults come in and the load says so.
TEST_F(Devcom, UserStoreRoundTripsWithoutSecretsInTheClear) {
    OEMDEV& o = oem();
    EXPECT_FALSE(LoadUserSettingsFromReg(printer_, &o, &ext().DevOption));
    EXPECT_EQ(o.bRecipientUser, 0);
    EXPECT_EQ(o.szRecipientUserName[0], 0);
    EXPECT_EQ(o.nRecipientPasswordLen, 0);
    EXPECT_EQ(o.nServerSetting, 1);

    o.bRecipientUser = 1;
    std::memcpy(o.szRecipientUserName, u"alice", 10);
    o.nRecipientPasswordLen = Encode(o.byRecipientPassword, sizeof o.byRecipientPassword, "user-secret");
    std::memcpy(o.szDepartmentName, u"sales", 10);
    o.nDepartmentPasswordLen = Encode(o.byDepartmentPassword, sizeof o.byDepartmentPassword, "dept-secret");
    std::memcpy(o.szSecurePrintId, u"4711", 8);
    o.nSecPasswordLen = Encode(o.bySecPassword, sizeof o.bySecPassword, "print-secret");
    o.nCopyProtectPasswordLen = Encode(o.byCopyProtectPassword, sizeof o.byCopyProtectPassword, "copy-secret");
    std::memcpy(o.szBoxNum, u"12", 4);
    o.nServerSetting = 3;
    o.bHDDSave = 1;
    o.bPopupDocNameDlg = 1;
    ASSERT_GT(o.nRecipientPasswordLen, 0);
    const OEMDEV saved = o;
    ASSERT_TRUE(SaveUserSettingsToReg(printer_, &o));

    OEMDEV loaded = builtInOemDev_;
    EXPECT_TRUE(LoadUserSettingsFromReg(printer_, &loaded, &ext().DevOption));
    EXPECT_EQ(loaded.bRecipientUser, 1);
    EXPECT_EQ(std::u16string(loaded.szRecipientUserName), u"alice");
    EXPECT_EQ(std::u16string(loaded.szDepartmentName), u"sales");
    EXPECT_EQ(std::u16string(loaded.szSecurePrintId), u"4711");
    EXPECT_EQ(std::u16string(loaded.szBoxNum), u"12");
    EXPECT_EQ(loaded.nServerSetting, 3);
    EXPECT_EQ(loaded.bHDDSave, 1);
    EXPECT_EQ(loaded.bPopupDocNameDlg, 1);
    EXPECT_EQ(loaded.nRecipientPasswordLen, saved.nRecipientPasswordLen);
    EXPECT_EQ(std::memcmp(loaded.byRecipientPassword, saved.byRecipientPassword, sizeof loaded.byRecipientPassword), 0);
    EXPECT_EQ(std::memcmp(loaded.bySecPassword, saved.bySecPassword, sizeof loaded.bySecPassword), 0);
    EXPECT_EQ(std::memcmp(loaded.byCopyProtectPassword, saved.byCopyProtectPassword, 73), 0);

    struct Secret {
        UserStoreGroup group;
        const char16_t* value;
        const char* plain;
    } secrets[] = {{USG_Authentication, u"UserPass", "user-secret"},
                   {USG_AccountTrack, u"DepartmentPass", "dept-secret"},
                   {USG_SecurePrint, u"Pass", "print-secret"},
                   {USG_PassCopy, u"Pass", "copy-secret"}};
    for (const Secret& s : secrets) {
        HKEY key = OpenUserStoreKey(printer_, s.group);
        ASSERT_NE(key, nullptr);
        std::vector<BYTE> raw = RawValue(key, s.value);
        RegCloseKey(key);
        ASSERT_FALSE(raw.empty()) << s.plain;
        EXPECT_FALSE(Contains(raw, s.plain)) << s.plain;
    }
    BYTE type = 9;
    EXPECT_TRUE(ReadUserTypeValue(printer_, &type));
    EXPECT_EQ(type, 1);
}

// A device setting of 12 fields: the record keeps its count, its first 10 fields and a stamp, every
// text encoded; it comes back decoded, and records that are not ours count as absent.
TEST_F(Devcom, ControlInformationKeepsTenFieldsEncoded) {
    std::vector<BYTE> setting(MS_SETTING_SIZE, 0);
    std::memcpy(setting.data(), "Campus login", 12);
    const SHORT count = 12;
    std::memcpy(setting.data() + 32, &count, 2);
    for (int i = 0; i < 12; ++i) {
        BYTE* f = setting.data() + MS_SETTING_FIELDS_AT + static_cast<size_t>(i) * MS_SETTING_FIELD_SIZE;
        const std::string label = "Cost centre label " + std::to_string(i);
        std::memcpy(f + 1, "field", 5);
        std::memcpy(f + 65, label.data(), label.size());
        std::memcpy(f + 321, "key", 3);
        f[363] = 2;
        const LONG value = -5 - i;
        std::memcpy(f + 624, &value, 4);
    }
    const std::string stamp = "2026-12-17T10:00:00Z-revision-000000042";
    std::memcpy(setting.data() + MS_SETTING_STAMP_AT, stamp.data(), stamp.size());
    ASSERT_TRUE(SaveControlInfo(printer_, 7, setting.data()));

    HKEY key = OpenMiddleServerKey(printer_);
    ASSERT_NE(key, nullptr);
    std::vector<BYTE> record = RawValue(key, u"ControlInfo");
    ASSERT_EQ(record.size(), static_cast<size_t>(CONTROL_INFO_SIZE));
    EXPECT_EQ(std::memcmp(record.data(), "QZCI", 4), 0);
    EXPECT_FALSE(Contains(record, "Cost centre"));
    EXPECT_FALSE(Contains(record, "revision"));

    std::vector<BYTE> back(MS_SETTING_SIZE, 0xEE);
    ASSERT_TRUE(LoadControlInfo(printer_, back.data()));
    EXPECT_STREQ(reinterpret_cast<const char*>(back.data()), "Campus login");
    SHORT backCount = 0;
    std::memcpy(&backCount, back.data() + 32, 2);
    EXPECT_EQ(backCount, 12);
    for (int i = 0; i < 12; ++i) {
        const BYTE* f = back.data() + MS_SETTING_FIELDS_AT + static_cast<size_t>(i) * MS_SETTING_FIELD_SIZE;
        LONG value = 0;
        std::memcpy(&value, f + 624, 4);
        EXPECT_EQ(value, i < 10 ? -5 - i : 0) << i;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(f + 65)),
                  i < 10 ? "Cost centre label " + std::to_string(i) : "");
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.data() + MS_SETTING_STAMP_AT)), stamp.substr(0, 31));

    // A record of another version drops the renewal flag; one of the wrong size leaves it.
    struct Case {
        size_t size;
        double version;
        bool renewalKept;
    } cases[] = {{CONTROL_INFO_SIZE, 50.06, false}, {CONTROL_INFO_SIZE - 1, 50.07, true}};
    for (const Case& c : cases) {
        WriteRenewalFlag(printer_, 7);
        std::vector<BYTE> bad = record;
        std::memcpy(bad.data() + 8, &c.version, 8);
        bad.resize(c.size);
        ASSERT_EQ(RegSetValueExW(key, u"ControlInfo", 0, REG_BINARY, bad.data(), static_cast<DWORD>(bad.size())),
                  ERROR_SUCCESS);
        EXPECT_FALSE(LoadControlInfo(printer_, nullptr));
        DWORD renewal = 0;
        EXPECT_EQ(ReadRenewalFlag(printer_, &renewal) != FALSE, c.renewalKept) << c.size;
    }
    RegCloseKey(key);
}

// The login parameter list of a stored middle-server input: each field's key and the value its kind
// sends (numbers printed again, yes/no as true/false, dates in their seven slots with the zone's
// sign kept), no value for the kinds without one; at most ten entries; the texts are the decoded
// values, never the stored bytes.
TEST_F(Devcom, MiddleServerLoginListCarriesEachFieldsValue) {
    struct Field {
        const char* key;
        BYTE kind;
        BYTE dateFormat;
        std::vector<const char*> texts;  // the value, or a date's seven parts
        const char* sent;                // nullptr: no value
    } fields[] = {
        {"user", 1, 0, {"Taro Yamada"}, "Taro Yamada"},
        {"cost", 2, 0, {"0042"}, "42"},
        {"agree", 3, 0, {"1"}, "true"},
        {"decline", 3, 0, {"0"}, "false"},
        {"day", 4, 2, {"2013", "", "5", "", "", "", ""}, "2013,,05,,,,"},
        {"west", 4, 4, {"2024", "1", "2", "3", "4", "-9", "30"}, "2024,01,02,03,04,-09,-30"},
        {"half", 4, 4, {"2024", "12", "31", "23", "59", "-0", "30"}, "2024,12,31,23,59,00,-30"},
        {"time", 4, 3, {"", "", "", "7", "5", "", ""}, ",,,07,05,,"},
        {"room", 6, 0, {"itemB"}, "itemB"},
        {"extra", 7, 0, {}, nullptr},
    };
    const size_t dateAt[7][2] = {{37, 54}, {56, 74}, {76, 94}, {96, 114}, {116, 134}, {136, 154}, {156, 174}};
    // The input as the dialog stores it: every value encoded with the web-service cipher.
    auto input = [&](SHORT count) {
        std::vector<BYTE> in(MIDDLE_SERVER_INPUT_SIZE, 0);
        std::memcpy(in.data() + 4, "Campus login", 12);
        std::memcpy(in.data() + 36, &count, 2);
        std::memcpy(in.data() + 4440, "stamp-7", 7);
        for (SHORT i = 0; i < count && i < 10; ++i) {  // room for ten
            const Field& f = fields[i];
            BYTE* e = in.data() + 40 + 440 * static_cast<size_t>(i);
            std::memcpy(e, f.key, std::strlen(f.key));
            e[32] = f.kind;
            auto put = [&](size_t at, size_t capacity, size_t length, const char* text) {
                std::memcpy(e + at, text, std::strlen(text));
                const SHORT n = static_cast<SHORT>(EncryptWithAES(printer_, e + at, static_cast<DWORD>(capacity)));
                std::memcpy(e + length, &n, 2);
            };
            e[36] = f.dateFormat;
            if (f.kind == 4)
                for (int p = 0; p < 7; ++p) put(dateAt[p][0], 17, dateAt[p][1], f.texts[p]);
            else if (f.kind == 1)
                put(36, 401, 438, f.texts[0]);
            else if (f.kind == 2 || f.kind == 3)
                put(36, 17, 54, f.texts[0]);
            else if (f.kind == 6)
                put(36, 33, 70, f.texts[0]);
        }
        return in;
    };

    struct Case {
        const char* name;
        SHORT stored;  // the input's field count
    } cases[] = {{"ten fields", 10}, {"a count above ten", 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BYTE> in = input(c.stored);
        EXPECT_FALSE(Contains(in, "Taro")) << "the input holds its values encoded";
        auto* list = static_cast<QrvxLoginParamList*>(BuildLoginParamList(printer_, in.data()));
        ASSERT_NE(list, nullptr);
        EXPECT_STREQ(list->pszStamp, "stamp-7");
        ASSERT_EQ(list->nCount, 10);
        for (int i = 0; i < list->nCount; ++i) {
            const Field& f = fields[i];
            const QrvxLoginParam& e = list->Entries[i];
            EXPECT_STREQ(e.pszKey, f.key);
            EXPECT_EQ(e.nValues, f.sent ? 1 : 0) << f.key;
            if (f.sent && e.nValues == 1) {
                EXPECT_STREQ(e.apszValue[0], f.sent) << f.key;
            }
        }
        EXPECT_FALSE(Contains(in, "Taro")) << "the caller's input is left encoded";
        FreeLoginParamList(list);
    }
    FreeLoginParamList(nullptr);

    // A date of a kind the form has not is an empty text; a date and time without its time keeps
    // the slots empty.
    std::vector<BYTE> field(440, 0);
    field[32] = 4;
    field[36] = 9;
    std::memcpy(field.data() + 37, "2024", 4);
    CHAR text[MS_DATE_TEXT_SIZE] = "x";
    FormatMiddleServerDate(field.data(), text);
    EXPECT_STREQ(text, "");
    field[36] = 1;
    std::memcpy(field.data() + 56, "7", 1);
    FormatMiddleServerDate(field.data(), text);
    EXPECT_STREQ(text, "2024,07,,,,,");
    // West of Greenwich by whole hours: the minutes print plainly.
    field[36] = 4;
    std::memcpy(field.data() + 136, "-9", 2);
    std::memcpy(field.data() + 156, "0", 1);
    FormatMiddleServerDate(field.data(), text);
    EXPECT_STREQ(text, "2024,07,,,,-09,00");
}

// A new setting from the device gives the user's form its defaults: each field's default held to its
// rules (dates to their ranges, a time zone to whole or half hours, a list to one of its items),
// stored encoded as both the confirmed and the working input; a login built from it sends them.
TEST_F(Devcom, ANewSettingStartsTheFormWithItsDefaults) {
    std::vector<BYTE> setting(MS_SETTING_SIZE, 0);
    std::memcpy(setting.data(), "Campus login", 12);
    std::memcpy(setting.data() + MS_SETTING_STAMP_AT, "stamp-9", 7);
    struct Field {
        const char* key;
        BYTE kind;
        std::function<void(BYTE*)> fill;
        const char* sent;  // what the login sends; nullptr: no value
    } fields[] = {
        {"user", 1, [](BYTE* f) { std::memcpy(f + 364, "guest", 5); }, "guest"},
        {"cost", 2,
         [](BYTE* f) {
             const LONG v = -7;
             std::memcpy(f + 624, &v, 4);
         },
         "-7"},
        {"agree", 3, [](BYTE* f) { f[640] = 1; }, "true"},
        {"when", 4,
         [](BYTE* f) {
             const SHORT year = 12030;
             std::memcpy(f + 706, &year, 2);
             for (auto [at, text] : {std::pair<size_t, const char*>{708, "13"},
                                     {716, "0"},
                                     {724, "7"},
                                     {732, "75"},
                                     {740, "0"},
                                     {748, "-30"}})
                 std::memcpy(f + at, text, std::strlen(text));
             f[756] = 4;
         },
         "9999,12,01,07,59,00,-30"},
        {"zone", 4,
         [](BYTE* f) {
             std::memcpy(f + 740, "-20", 3);
             std::memcpy(f + 748, "10", 2);
             f[756] = 4;
         },
         "0000,,,,,-12,00"},
        {"later", 4,
         [](BYTE* f) {
             std::memcpy(f + 708, "5", 1);
             f[756] = 4;
             f[757] = 1;
         },
         ",,,,,,"},
        {"room", 6,
         [](BYTE* f) {
             std::memcpy(f + 1014, "ROOMB", 5);
             f[1047] = 2;
             std::memcpy(f + 1048, "roomA", 5);
             std::memcpy(f + 1048 + 168, "roomB", 5);
         },
         "roomB"},
        {"desk", 6,
         [](BYTE* f) {
             std::memcpy(f + 1014, "none", 4);
             f[1047] = 1;
             std::memcpy(f + 1048, "d1", 2);
         },
         ""},
        {"note", 5, [](BYTE* f) { std::memcpy(f + 758, "Ask the desk", 12); }, "Ask the desk"},
        {"extra", 7, [](BYTE*) {}, nullptr},
    };
    const SHORT count = 10;
    std::memcpy(setting.data() + 32, &count, 2);
    for (size_t i = 0; i < 10; ++i) {
        BYTE* f = setting.data() + MS_SETTING_FIELDS_AT + i * MS_SETTING_FIELD_SIZE;
        std::memcpy(f + 321, fields[i].key, std::strlen(fields[i].key));
        f[363] = fields[i].kind;
        fields[i].fill(f);
    }
    WriteRenewalFlag(printer_, 7);
    ASSERT_TRUE(SaveMiddleServerInput(printer_, setting.data()));

    HKEY key = OpenMiddleServerKey(printer_);
    ASSERT_NE(key, nullptr);
    const std::vector<BYTE> confirmed = RawValue(key, u"InterimUI"), working = RawValue(key, u"InterimUITmp");
    RegCloseKey(key);
    ASSERT_EQ(confirmed.size(), static_cast<size_t>(MIDDLE_SERVER_INPUT_SIZE));
    EXPECT_EQ(confirmed, working);
    LONG renewal = 0;
    std::memcpy(&renewal, confirmed.data(), 4);
    EXPECT_EQ(renewal, 7);
    EXPECT_STREQ(reinterpret_cast<const char*>(confirmed.data() + 4), "Campus login");
    EXPECT_FALSE(Contains(confirmed, "guest"));
    EXPECT_FALSE(Contains(confirmed, "Ask the desk"));
    // The list's flag: one of its items, or none.
    for (auto [index, flag] : {std::pair<size_t, LONG>{6, 1}, {7, 0}}) {
        LONG stored = -1;
        std::memcpy(&stored, confirmed.data() + 40 + 440 * index + 72, 4);
        EXPECT_EQ(stored, flag) << fields[index].key;
    }

    auto* list = static_cast<QrvxLoginParamList*>(BuildLoginParamList(printer_, confirmed.data()));
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list->pszStamp, "stamp-9");
    ASSERT_EQ(list->nCount, 10);
    for (size_t i = 0; i < 10; ++i) {
        const QrvxLoginParam& e = list->Entries[i];
        EXPECT_STREQ(e.pszKey, fields[i].key);
        EXPECT_EQ(e.nValues, fields[i].sent ? 1 : 0) << fields[i].key;
        if (fields[i].sent && e.nValues == 1) {
            EXPECT_STREQ(e.apszValue[0], fields[i].sent) << fields[i].key;
        }
    }
    FreeLoginParamList(list);
}

TEST_F(Devcom, ChecksumsAndDialogItems) {
    const BYTE three[] = {1, 2, 3};
    EXPECT_EQ(CalcBlockChecksum(three, 3), 197124u);
    const BYTE eight[] = {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0};
    EXPECT_EQ(CalcBlockChecksum(eight, 8), 9u);  // wraps at 32 bits
    EXPECT_EQ(CalcBlockChecksum(nullptr, 4), 0u);

    alignas(4) BYTE buffer[256] = {};
    BYTE* next = WriteEditItem(buffer, 1200, 10, 20, 100);
    DWORD style = 0;
    std::memcpy(&style, buffer, 4);
    EXPECT_EQ(style, static_cast<DWORD>(WS_CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL));
    SHORT box[4];
    std::memcpy(box, buffer + 8, 8);
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[3], 10);
    WORD words[4];
    std::memcpy(words, buffer + 16, 8);
    EXPECT_EQ(words[0], 1200);
    EXPECT_EQ(words[1], 0xFFFF);
    EXPECT_EQ(words[2], 0x81);
    EXPECT_EQ(words[3], 0);  // empty title
    EXPECT_EQ(next - buffer, 28);
    BYTE* after = WriteStaticItem(next, u"Name", 1201, 5, 30, 60, SS_LEFT);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(next + 22)), u"Name");
    EXPECT_EQ((after - buffer) % 4, 0);
}

// Without its template the wait dialog has no window, yet starts, nests, answers and stops.
TEST_F(Devcom, WaitDialogWithoutTemplateNeverHangs) {
    WaitDialog wait;
    InitWaitDialog(&wait, printer_);
    EXPECT_EQ(std::u16string(wait.pszTitle), std::u16string(dt::kPrinter));
    StartWaitDialog(&wait, nullptr);
    StartWaitDialog(&wait, nullptr);
    StopWaitDialog(&wait);
    EXPECT_EQ(wait.nNesting, 1);
    EXPECT_NE(wait.hThread, nullptr);
    EXPECT_EQ(wait.hDialog, nullptr);
    for (LONG op = 1; op <= 3; ++op) EXPECT_EQ(OperateWaitDialog(&wait, op, 1), 1) << op;
    EXPECT_EQ(OperateWaitDialog(&wait, 5, 0), 0);
    EXPECT_EQ(OperateWaitDialog(&wait, 6, 0), 0);
    EXPECT_EQ(OperateWaitDialog(nullptr, 5, 0), 0);
    DestroyWaitDialog(&wait);
    EXPECT_EQ(wait.hThread, nullptr);
    EXPECT_EQ(wait.nNesting, 0);
}

// With the driver's libraries the wait dialog plays the printer animation in the place its template
// keeps for it, beside the message, from frame to frame while the device is asked.
TEST_F(Devcom, WaitDialogPlaysTheAnimationBesideItsMessage) {
    HMODULE templates = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
    HMODULE images = LoadLibraryW(Wide(zt::BinDir() + "/ZELTOR_R.DLL").c_str());
    ASSERT_NE(templates, nullptr);
    ASSERT_NE(images, nullptr);
    ProcSetDialogResourceModule(templates);
    ProcSetCompanions(images, ProcDeviceCapsHook());
    WaitDialog wait;
    InitWaitDialog(&wait, printer_);
    StartWaitDialog(&wait, nullptr);
    ASSERT_NE(wait.hDialog, nullptr);
    ASSERT_NE(wait.hAnimation, nullptr);
    EXPECT_EQ(GetDlgCtrlID(wait.hAnimation), 12345);
    EXPECT_TRUE(SendMessageW(wait.hAnimation, ACM_ISPLAYING, 0, 0));
    // The clip stands inside the dialog, left of the message, and clear of Cancel.
    auto place = [&](HWND h) {
        RECT r{};
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, wait.hDialog, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    RECT client{};
    GetClientRect(wait.hDialog, &client);
    const RECT clip = place(wait.hAnimation), message = place(GetDlgItem(wait.hDialog, 3167)),
               cancel = place(GetDlgItem(wait.hDialog, IDCANCEL));
    EXPECT_GE(clip.left, 0);
    EXPECT_GE(clip.top, 0);
    EXPECT_LE(clip.right, message.left);
    EXPECT_LE(clip.bottom, client.bottom);
    EXPECT_LE(clip.right, cancel.left);
    const struct {
        DWORD after;  // ms since the last picture
        const char* picture;
    } frames[] = {{0, "wait_dialog_first_frame.png"}, {4 * 150, "wait_dialog_fifth_frame.png"}};
    std::vector<uint32_t> shown[2];
    for (size_t k = 0; k < 2; ++k) {
        automation::AdvanceClock(frames[k].after);
        // The dialog's own thread paints what changed; the picture is taken once nothing waits for it.
        auto painting = [&] {
            if (GetUpdateRect(wait.hDialog, nullptr, FALSE)) return true;
            for (HWND c = GetWindow(wait.hDialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (IsWindowVisible(c) && GetUpdateRect(c, nullptr, FALSE)) return true;
            return false;
        };
        for (int tries = 0; tries < 1000 && painting(); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        int w = 0, h = 0;
        ASSERT_TRUE(automation::Capture(wait.hDialog, shown[k], w, h));
        const std::string stored = std::string(DEVCOM_PICTURES_DIR) + "/" + frames[k].picture;
        // On a busy machine the dialog's thread may take the clock's step later than the wait above: give it
        // up to two seconds to show the frame.
        for (int tries = 0; tries < 200 && !zt::UpdatingPictures() && !zt::LooksAsStored(shown[k], w, h, stored);
             ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_TRUE(automation::Capture(wait.hDialog, shown[k], w, h));
        }
        if (zt::UpdatingPictures()) {
            std::string why;
            EXPECT_TRUE(automation::SavePng(wait.hDialog, stored, &why)) << why;
        } else {
            EXPECT_TRUE(zt::LooksAsStored(shown[k], w, h, stored)) << frames[k].picture;
        }
    }
    EXPECT_NE(shown[0], shown[1]);
    DestroyWaitDialog(&wait);
    EXPECT_EQ(wait.hDialog, nullptr);
    ProcSetCompanions(nullptr, ProcDeviceCapsHook());
    ProcSetDialogResourceModule(nullptr);
    FreeLibrary(images);
    FreeLibrary(templates);
}

}  // namespace
