// The header and footer edit dialog (template 185 of ZELTOR_S) under the default model's display table
// "Dlg_HeaderFooterEdit": every control the table names is in the template, and the caption and labels
// read the model's words once the table is applied.
#include <gtest/gtest.h>

#include <string>

#include "dproc_exports.h"
#include "base/disp_strings.h"
#include "model_fixture.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "win/modules.h"
#include "win/user.h"

namespace {

INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

std::u16string TextOf(HWND w) {
    WCHAR buffer[100] = {};
    GetWindowTextW(w, buffer, 100);
    return buffer;
}

TEST(HeaderFooterEditTexts, TheModelTableNamesTheTemplatesControls) {
    ProcResetState();
    ASSERT_TRUE(AllocMessagePools());
    LoadModelDataFromPath(mt::Wide(zt::BinDir() + "/ZELTOR_D.ZPD").c_str(), nullptr);
    ASSERT_NE(ProcModel(), nullptr);
    const DispStringEntry* table = FindDispTable("Dlg_HeaderFooterEdit");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table[0].nIds[0], 185);

    HMODULE templates = LoadLibraryW(mt::Wide(zt::BinDir() + "/ZELTOR_S.DLL").c_str());
    ASSERT_NE(templates, nullptr);
    HWND dlg = CreateDialogParamW(templates, MAKEINTRESOURCEW(185), nullptr, Quiet, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(ReplaceDlgDispString(dlg, table));
    EXPECT_EQ(TextOf(dlg), std::u16string(table[0].szText));
    EXPECT_EQ(TextOf(dlg), u"Edit Header and Footer");
    int named = 0;
    for (const DispStringEntry* e = table + 1; e->nIds[0]; ++e) {
        if (e->nIds[0] == -1) continue;  // the list's column and cell words, not a control
        SCOPED_TRACE(e->szKey);
        HWND control = GetDlgItem(dlg, e->nIds[0]);
        ASSERT_NE(control, nullptr) << "no control " << e->nIds[0];
        EXPECT_FALSE(TextOf(control).empty());
        EXPECT_EQ(TextOf(control), std::u16string(e->szText));
        ++named;
    }
    EXPECT_EQ(named, 11);  // every labelled control of the dialog, the Refresh button among them
    // The words the procedure writes into the list: real words, not the keys' names.
    for (const char* key : {"HFE_Detail_PrintItem", "HFE_Detail_ON", "HFE_Detail_OFF", "HFE_Detail_Unknown"}) {
        const std::u16string word = DispTableText(table, key);
        EXPECT_FALSE(word.empty()) << key;
        EXPECT_EQ(word.find(u"Detail"), std::u16string::npos) << key;
    }
    DestroyWindow(dlg);
    FreeLibrary(templates);
    UnloadModelDataFile();
    FreeMessagePools();
}

}  // namespace
