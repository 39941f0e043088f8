// A document sheet as the common property sheet UI runs it when the user presses OK at once: start,
// result, end; the pages it adds are freed as the sheet would free them. Header only, so the fuzz
// targets can use it without the test framework.
#pragma once
#include <vector>

#include "win/commctrl.h"
#include "win/compstui.h"
#include "win/printui.h"

namespace zt {

struct OkSheetRun {
    bool started = false;
    bool accepted = false;  // the OK result was taken
    bool ended = false;
    bool ok() const { return started && accepted && ended; }
};

inline LONG_PTR CALLBACK CollectSheetPages(HANDLE pages, UINT function, LPARAM page, LPARAM) {
    if (function != CPSFUNC_ADD_HPROPSHEETPAGE) return 1;
    auto* list = static_cast<std::vector<HPROPSHEETPAGE>*>(pages);
    list->push_back(reinterpret_cast<HPROPSHEETPAGE>(page));
    return static_cast<LONG_PTR>(list->size());
}

// `sheets` is the driver's document sheet entry; `afterOk` runs once the OK result is taken, before the
// sheet ends, while its answer stands in the header.
template <class Sheets, class AfterOk>
OkSheetRun RunOkSheet(Sheets sheets, DOCUMENTPROPERTYHEADER* header, AfterOk afterOk) {
    OkSheetRun run;
    std::vector<HPROPSHEETPAGE> pages;
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.hComPropSheet = &pages;
    info.pfnComPropSheet = CollectSheetPages;
    info.lParamInit = reinterpret_cast<LPARAM>(header);
    info.Reason = PROPSHEETUI_REASON_INIT;
    run.started = sheets(&info, 0) == 1;
    if (run.started) {
        SETRESULT_INFO result{sizeof result, 0, nullptr, CPSUI_OK};
        info.Reason = PROPSHEETUI_REASON_SET_RESULT;
        run.accepted = sheets(&info, reinterpret_cast<LPARAM>(&result)) == 1;
        afterOk(run);
        info.Reason = PROPSHEETUI_REASON_DESTROY;
        run.ended = sheets(&info, 0) == 1;
    }
    for (HPROPSHEETPAGE page : pages) DestroyPropertySheetPage(page);
    return run;
}

template <class Sheets>
OkSheetRun RunOkSheet(Sheets sheets, DOCUMENTPROPERTYHEADER* header) {
    return RunOkSheet(sheets, header, [](const OkSheetRun&) {});
}

}  // namespace zt
