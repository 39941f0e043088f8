// Fixtures of the constraint engine tests: the default model of the driver folder (or a compiled
// variant), constraint data compiled from source, a page of headless controls by id inside a sheet
// session, message pools with numbered texts, and message boxes answered from a script.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "constraint_data.h"
#include "constraints/constraint_internal.h"
#include "default_settings.h"
#include "device_options.h"
#include "model_data.h"
#include "model_fixture.h"
#include "../page_record.h"
#include "proc_state.h"
#include "settings_records.h"
#include "sheet_session.h"
#include "win/automation.h"
#include "win/user.h"
#include "zpd_reader.h"

namespace ce {

using mt::Bytes;

// A message box the pass showed.
struct ShownBox {
    std::u16string text;
    std::u16string caption;
    UINT type;
};

inline std::vector<ShownBox> g_boxes;
inline std::deque<int> g_answers;

inline int WINAPI ScriptedBox(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    g_boxes.push_back({text ? text : u"", caption ? caption : u"", type});
    if (g_answers.empty()) return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    const int answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}

inline std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class EngineTest : public mt::ModelTest {
protected:
    void SetUp() override {
        g_boxes.clear();
        g_answers.clear();
        // The boxes go through the platform's message boxes, answered by its automation.
        automation::ClearAnswers();
        for (int i = 0; i < 16; ++i)
            automation::AnswerNextMessageBox([](const std::u16string& text, const std::u16string& caption, UINT type) {
                return ScriptedBox(nullptr, text.c_str(), caption.c_str(), type);
            });
        // Numbered texts: entry n of each pool reads "<pool> n"; entry 1 is the lead line.
        for (int pool = 0; pool < POOL_COUNT; ++pool) {
            pools_[pool].assign(static_cast<size_t>(MESSAGE_POOL_ENTRIES) * MESSAGE_POOL_CHARS, 0);
            const char* names[] = {"Msg", "Chg", "Cst", "Tip", "View", "Hint"};
            for (int n = 0; n < MESSAGE_POOL_ENTRIES; ++n) {
                const std::u16string text = n == 1 ? W(std::string(names[pool]) + " lead:")
                                                   : W(std::string(names[pool]) + " " + std::to_string(n));
                std::memcpy(&pools_[pool][static_cast<size_t>(n) * MESSAGE_POOL_CHARS], text.data(), text.size() * 2);
            }
        }
        LoadModelBytes(DefaultModelBytes());
    }
    void TearDown() override {
        ClosePage();
        FreeConstraintRelationTable();
        FreeConstraintFeatureTable(ConstraintFeatureTable());
        FreeConstraintData(&header_);
        ProcResetState();
        FreeDeviceOptionTable(table_);
        table_ = nullptr;
        automation::ClearAnswers();
        ConstraintMarkedItems().Clear();
    }

    static Bytes DefaultModelBytes() {
        std::ifstream in(zt::BinDir() + "/ZELTOR_D.ZPD", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static std::string Trim(const std::string& s) {
        const size_t b = s.find_first_not_of(' ');
        return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
    }
    // The default model's sources with some feature settings replaced (a line per "Name = Value").
    static Bytes ModelWith(const std::string& overrides) {
        const std::string root = zt::SourceDir() + "/data/";
        std::ifstream in(root + "model/features.zpds");
        std::string features, line;
        std::vector<std::string> keys;
        for (size_t at = 0; at < overrides.size();) {
            const size_t eq = overrides.find('=', at), end = overrides.find('\n', at);
            keys.push_back(Trim(overrides.substr(at, eq - at)));
            at = end == std::string::npos ? overrides.size() : end + 1;
        }
        while (std::getline(in, line)) {
            const std::string key = Trim(line.substr(0, line.find('=')));
            bool replaced = false;
            for (const auto& k : keys) replaced = replaced || k == key;
            if (line.rfind("end", 0) == 0) features += overrides + "\n";
            if (!replaced) features += line + "\n";
        }
        std::ifstream top(root + "zeltor_d.zpds");
        std::string source;
        while (std::getline(top, line)) {
            if (line.rfind("include \"kinds.zpds\"", 0) == 0) continue;  // Compile puts it first
            if (line.rfind("include \"model/features.zpds\"", 0) == 0) {
                source += features;
                continue;
            }
            if (line.rfind("include \"", 0) == 0) line = "include \"" + root + line.substr(9);
            source += line + "\n";
        }
        return mt::Compile(source);
    }

    // Loads the model and builds the feature table as the start-up does.
    void LoadModelBytes(const Bytes& bytes) {
        FreeConstraintRelationTable();
        FreeConstraintFeatureTable(ConstraintFeatureTable());
        ProcResetState();
        FreeDeviceOptionTable(table_);
        mt::File f = Open(bytes);
        ASSERT_NE(f, nullptr);
        model_.reset(LoadFeatureOptionLists(f.get()));
        ASSERT_NE(model_, nullptr);
        FillCompiledOemDevDefaults(&builtInOemDev_);
        FillCompiledDevOptionDefaults(&builtInDevOption_);
        table_ = BuildDeviceOptionTable(f.get(), model_.get(), &builtInDevOption_);
        ProcSetRecords({model_.get(), table_, &builtInOemDev_, &builtInDevOption_, nullptr});
        for (int pool = 0; pool < POOL_COUNT; ++pool) ProcSetMessagePool(pool, pools_[pool].data());
        ConstraintFeatureTable() = BuildConstraintFeatureTable();
        ASSERT_NE(ConstraintFeatureTable(), nullptr);
        SelectBindingEdgeFeature(&builtInOemDev_);
    }

    // Compiles constraint data and builds the relation table over it.
    void LoadConstraints(const std::string& relations) {
        LoadConstraintBytes(mt::Compile("constraints\n  version \"1.0\"\n" + relations + "end\n"));
    }
    void LoadConstraintBytes(const Bytes& bytes) {
        LoadConstraintDataFromPath(mt::Wide(Write(bytes, "ZELTOR_C.ZPD")).c_str(), &header_);
        BuildConstraintRelationTable(static_cast<LONG>(header_.dwRecordCount));
    }
    void LoadDefaultConstraints() {
        LoadConstraintDataFromPath(mt::Wide(zt::BinDir() + "/ZELTOR_C.ZPD").c_str(), &header_);
        ASSERT_GT(header_.dwRecordCount, 0u);
        ASSERT_TRUE(BuildConstraintRelationTable(static_cast<LONG>(header_.dwRecordCount)));
    }

    // A page (dialog id) of the sheet with the controls given, over fresh default settings.
    HWND OpenPage(LONG dialogId, std::initializer_list<LONG> controls, LONG sheetMode = SHEET_MODE_DOCUMENT) {
        ClosePage();
        session_.reset(static_cast<SheetSession*>(::operator new(sizeof(SheetSession))));
        std::memset(session_.get(), 0, sizeof(SheetSession));
        work_.reset(new DevModeWork());
        std::memset(work_.get(), 0, sizeof(DevModeWork));
        std::memcpy(&work_->DevMode.OEMDev, &builtInOemDev_, sizeof(OEMDEV));
        std::memcpy(&work_->DevModeExt.DevOption, &builtInDevOption_, sizeof(DEVOPTION));
        session_->pDevMode = &work_->DevMode;
        session_->nSheetMode = sheetMode;
        pageRecord_.page.pSession = session_.get();
        page_ = CreateWindowExW(0, WC_DIALOG, u"page", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(page_, GWLP_ID, dialogId);
        SetWindowLongPtrW(page_, DWLP_USER, reinterpret_cast<LONG_PTR>(&pageRecord_.page));
        for (LONG id : controls)
            CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, page_,
                            reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
        return page_;
    }
    void ClosePage() {
        if (page_) DestroyWindow(page_);
        page_ = nullptr;
    }
    OEMDEV& oem() { return work_->DevMode.OEMDev; }
    DEVOPTION& devOption() { return work_->DevModeExt.DevOption; }
    BYTE* workArea() { return session_->PageContext; }
    // Binds the page and sets the pass up as a change of the control does (settings, device options, work area).
    void BeginPass(LONG controlId) {
        EXPECT_EQ(DoConstraints(TRUE, page_, nullptr, 0, -1, nullptr), CONSTRAINT_NOTHING);
        g_pass.page = page_;
        g_pass.controlId = controlId;
        g_pass.settings = &oem();
        g_pass.devOption = &devOption();
        g_pass.workArea = workArea();
    }
    bool Enabled(LONG id) { return automation::StateOf(GetDlgItem(page_, id)).enabled; }

    // The position of a device option in the model's option table; -1 when it has none.
    LONG OptionPosition(const char* name) {
        for (LONG i = 0; table_ && table_[i].szName[0]; ++i)
            if (std::strcmp(table_[i].szName, name) == 0) return i;
        return -1;
    }
    LONG Feature(const char* name) { return FindFeatureIndexByName(W(name).c_str()); }
    const ConstraintFeature& Item(const char* name) { return ConstraintFeatureTable()[Feature(name)]; }
    // The value of an item of a feature's list.
    // Direction group of a model finishing row: applies, warning, replacement, change.
    static void SetGroup(FinishingItem* rows, LONG value, LONG direction, LONG replacement) {
        for (FinishingItem* r = rows; r->szName[0]; ++r) {
            if (r->nValue != value) continue;
            const LONG group[4] = {1, 0, replacement, 0};
            std::memcpy(r->reserved + (direction - 15) * 16, group, sizeof group);
        }
    }
    LONG ValueOf(const char* feature, const char* item) {
        const OptionItem* row = FindConstraintFeature(W(feature).c_str(), W(item).c_str());
        EXPECT_NE(row, nullptr) << feature << " " << item;
        return row ? row->nValue : -1;
    }
    static std::string Text(const ShownBox& b) { return std::string(b.text.begin(), b.text.end()); }

    mt::Model model_;
    DeviceOptionRow* table_ = nullptr;
    OEMDEV builtInOemDev_;
    DEVOPTION builtInDevOption_;
    ConstraintDataHeader header_ = {};
    std::vector<WCHAR> pools_[POOL_COUNT];
    struct FreeSession {
        void operator()(SheetSession* s) const { ::operator delete(s); }
    };
    std::unique_ptr<SheetSession, FreeSession> session_;
    std::unique_ptr<DevModeWork> work_;
    dt::PageRecord pageRecord_;
    HWND page_ = nullptr;
};

}  // namespace ce
