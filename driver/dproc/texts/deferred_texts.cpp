#include "texts/deferred_texts.h"

#include "startup/standins.h"
#include "module_folder.h"
#include "proc_state.h"
#include "startup/first_use.h"
#include "ui_texts.h"
#include "zpd_reader.h"

namespace {

FirstUseStep g_texts;
HMODULE g_module = nullptr;  // the folder of the pending texts; written before arming, read by the step

}  // namespace

void DeferUiTexts(HMODULE module) {
    g_module = module;
    if (module) g_texts.Arm();
}

void LoadDeferredUiTexts() {
    g_texts.Run([] {
        // The pools in the attach's order (each long-text block after its pool), then their texts.
        AllocMessagePools();
        WCHAR path[MAX_PATH + 1];
        ZpdFile* file = ModuleCompanionPath(g_module, u"ZELTOR_D.ZPD", path) ? ZpdOpen(path) : nullptr;
        if (!file) return;
        LoadMessagePools(file);
        LoadTabTooltipTexts(file);
        ZpdClose(file);
    });
}

void ForgetDeferredUiTexts() { g_texts.Disarm(); }

bool UiTextsDeferred() { return g_texts.Pending(); }
