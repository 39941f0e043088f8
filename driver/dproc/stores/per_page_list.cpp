// The per-page list record: the built-in entry template, fresh entries and the completion of a list
// that is read or created without a name.
#include <cstring>

#include "model_data.h"
#include "device/papers/papers.h"
#include "stores/per_page_entry.h"
#include "proc_state.h"
#include "texts/ui_texts.h"
#include "base/locale_paper.h"
#include "base/text_compare.h"

namespace {

constexpr LONG kJapanCountry = 17;
const char16_t kJapaneseGothic[] = u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";

// The memset comes first, so each field not assigned below is zero.
ISPerPage BuildTemplate(bool japanese) {
    ISPerPage e;
    std::memset(&e, 0, sizeof e);
    e.nPaperSource = PER_PAGE_SOURCE_DOCUMENT;
    e.nStaple = 255;
    e.nStapleWidth = 255;
    e.nHolePunch = 255;
    e.TabText.nPositionV = 1;
    e.TabText.nPositionH = 1;
    CopyWide(e.TabText.szFontName, japanese ? kJapaneseGothic : u"Arial", 32);
    e.TabText.dwSize = 12;
    e.TabText.nRealTabPos = 1;
    e.nIndex = 1;
    e.nPPSInsertPageNum = 1;
    // The same paper in two units: 210 x 297 mm in tenths of a millimetre, then in hundredths of
    // an inch (2100 / 254 = 8.27 inches, stored as 827).
    e.sizPPS_UserPaperMM = {2100, 2970};
    e.sizPPS_UserPaperIN = {827, 1169};
    e.nPPSGlossyMode = 255;
    return e;
}

}  // namespace

// Both templates are built once, on the first call; the choice between them is made on each call,
// so it follows the model loaded at that time. Without a model the Arial one is given.
const ISPerPage& PerPageEntryTemplate() {
    static const ISPerPage latin = BuildTemplate(false);
    static const ISPerPage japanese = BuildTemplate(true);
    const ModelData* m = ProcModel();
    return m && m->Country == kJapanCountry ? japanese : latin;
}

void MakeFreshPerPageEntry(ISPerPage* entry) {
    if (!entry) return;
    std::memcpy(entry, &PerPageEntryTemplate(), sizeof *entry);
    BuiltInItemText("SelectEntryPaperName", "EntryNameNoSet", entry->szPPSEntryName, 128);
    WCHAR none[64] = {};
    BuiltInItemText("PerPageListPaperProFile", "PPSPaperProfileNoSet", none, 64);
    // The buffer started zeroed and is copied whole, so nothing of the template is left behind the
    // text.
    std::memcpy(entry->nPPSPPFValue.szPPFName, none, sizeof none);
}

int InitPerPageList(PerPageList* list, LONG number) {
    if (!list || list->szName[0]) return 0;
    WCHAR name[49] = {};
    DWORD size = 0, capacity = 0;
    if (const BYTE* options = FindBuiltInList("PerPageSetting", 1, &size, &capacity);
        options && size >= sizeof(OptionItem)) {
        for (DWORD i = 0; i < capacity; ++i) {
            OptionItem item;
            // Entries lie size bytes apart, which may be more than an OptionItem, so the step uses
            // size and only the front part is copied.
            std::memcpy(&item, options + static_cast<size_t>(i) * size, sizeof item);
            if (!item.szName[0]) break;
            if (item.nValue != number) continue;
            std::memcpy(name, item.szText, sizeof item.szText);
            break;
        }
    }
    std::memset(list->szName, 0, sizeof list->szName);
    // At most 16 characters are taken. With no option for this number the name stays empty, but
    // the tab sets are still written.
    std::memcpy(list->szName, name, 16 * sizeof(WCHAR));
    TabPaper tab = kBuiltInTabPaper;
    if (const TabPaper* d = ProcTabPaperDefault()) tab = *d;
    std::memcpy(list->TabPaper1, &tab, sizeof tab);
    std::memcpy(list->TabPaper2, &tab, sizeof tab);
    return 1;
}
