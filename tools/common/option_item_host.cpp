/*
 * Builds a set of option items in memory, hangs them on a host record and ties that record to a
 * sheet context that a driver's pages can be given. The constructor does all the wiring;
 * afterwards the items are read back by item() and SelText(), while Listen() adds the pages'
 * callbacks to heard_. The records hold raw pointers into the object's own vectors, arrays and
 * strings, so none of those may be resized or moved once the constructor has run.
 */
#include "option_item_host.h"

#include <cstring>

namespace ztool {

OptionItemHost::OptionItemHost(BYTE kind, HANDLE printer, const DevModeWork& work,
                               const std::vector<std::u16string>& forms, const std::vector<std::u16string>& sources,
                               const std::vector<std::u16string>& types, BYTE spoolPlace)
    : work_(work), spoolPlace_(spoolPlace) {
    struct Item {
        BYTE dmPubId;
        BYTE type;
        std::vector<LPWSTR> params;
        LONG sel;
    };
    auto texts = [&](const std::vector<std::u16string>& list) {
        std::vector<LPWSTR> out;
        for (const auto& t : list) out.push_back(Text(t));
        return out;
    };
    // The pages-per-sheet texts are six string ids in a row from IDS_CPSUI_NUP_NORMAL; the counts
    // are plain numbers 0 to 5 carried in the pointer itself.
    std::vector<LPWSTR> nup, counts;
    for (WORD i = 0; i < 6; ++i) nup.push_back(TextId(static_cast<WORD>(IDS_CPSUI_NUP_NORMAL + i)));
    for (WORD i = 0; i < 6; ++i) counts.push_back(TextId(i));
    const std::vector<Item> items = {
        {DMPUB_ORIENTATION, TVOT_2STATES, {TextId(IDS_CPSUI_PORTRAIT), TextId(IDS_CPSUI_LANDSCAPE)}, 0},
        {DMPUB_COPIES_COLLATE, TVOT_UDARROW, {TextId(1), TextId(9999)}, 1},
        {DMPUB_DEFSOURCE, TVOT_COMBOBOX, texts(sources), 0},
        {DMPUB_PRINTQUALITY, TVOT_COMBOBOX, texts({u"600", u"1200", u"2400", u"4800"}), 3},
        {DMPUB_DUPLEX, TVOT_COMBOBOX, texts({u"None", u"DuplexNoTumble", u"DuplexTumble"}), 2},
        {DMPUB_FORMNAME, TVOT_LISTBOX, texts(forms), 0},
        {DMPUB_MEDIATYPE, TVOT_COMBOBOX, texts(types), 0},
        {DMPUB_NUP, TVOT_COMBOBOX, nup, 0},
        {DMPUB_NONE, TVOT_COMBOBOX, counts, 0},  // named by string id 464: last
    };
    // The outer vectors get their full size before an address is taken from them; growing them
    // later would leave pOptType and pOptParam pointing at freed memory.
    params_.resize(items.size());
    types_.resize(items.size());
    items_.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        for (LPWSTR p : items[i].params) {
            OPTPARAM op{};
            op.cbSize = sizeof op;
            op.pData = p;
            params_[i].push_back(op);
        }
        types_[i].cbSize = sizeof(OPTTYPE);
        types_[i].Type = items[i].type;
        types_[i].Count = static_cast<WORD>(params_[i].size());
        // Taken only after the row's parameters are all pushed, since each push may move them.
        types_[i].pOptParam = params_[i].data();
        items_[i].cbSize = sizeof(OPTITEM);
        items_[i].DMPubID = items[i].dmPubId;
        items_[i].pOptType = &types_[i];
        items_[i].Sel = items[i].sel;
        if (items[i].dmPubId == DMPUB_NONE) items_[i].pName = TextId(464);
    }
    host_.cbSize = sizeof host_;
    host_.cOptItem = static_cast<WORD>(items_.size());
    host_.pOptItem = items_.data();
    host_.pfnCallBack = Listen;
    // Listen is static and finds this object's list through UserData.
    host_.UserData = reinterpret_cast<ULONG_PTR>(&heard_);
    const std::u16string spoolTexts[2][3] = {{u"1", u"2", u"4"}, {u"Off", u"Long Edge", u"Short Edge"}};
    for (int i = 0; i < 2; ++i) {
        for (int p = 0; p < 3; ++p) {
            spoolParams_[i][p].cbSize = sizeof(OPTPARAM);
            spoolParams_[i][p].pData = Text(spoolTexts[i][p]);
        }
        spoolTypes_[i].cbSize = sizeof(OPTTYPE);
        spoolTypes_[i].Type = TVOT_COMBOBOX;
        spoolTypes_[i].Count = 3;
        spoolTypes_[i].pOptParam = spoolParams_[i];
        spool_[i].cbSize = sizeof(OPTITEM);
        spool_[i].pName = Text(i == 0 ? u"Spooler Pages Per Sheet" : u"Spooler Two-Sided");
        spool_[i].pOptType = &spoolTypes_[i];
    }
    CPSUIHOSTITEMS& spool = spoolPlace == CPSUI_HOST_SPOOL_LINKED ? linked_ : host_;
    if (spoolPlace == CPSUI_HOST_SPOOL_LINKED) {
        // The copy gives the linked record the same size, callback and UserData. host_.pLinked is
        // set after it, so linked_ does not link to itself.
        linked_ = host_;
        linked_.cOptItem = 2;
        linked_.pOptItem = spool_;
        host_.pLinked = &linked_;
    }
    if (spoolPlace) {
        spool.pSpoolLayout = &spool_[0];
        spool.pSpoolDuplex = &spool_[1];
    }
    context_ = std::make_unique<SheetSession>();
    std::memset(context_.get(), 0, sizeof(SheetSession));
    context_->hPrinter = printer;
    context_->nPermission = 1;
    context_->nSheetMode = SHEET_MODE_DOCUMENT;
    // The pages work on this object's copy of the settings, not on the caller's.
    context_->pDevMode = &work_.DevMode;
    // Kind 0 leaves the context without a host record, and the spooler's place is told only when
    // the host context was set up.
    if (kind && PlatInitHostSheetContext(context_.get(), sizeof(SheetSession), kind, &host_) && spoolPlace)
        PlatSetHostSpoolPlace(context_.get(), spoolPlace);
}

// DMPUB_NONE matches nothing here, because the item named by id 464 carries it and has its own
// accessor.
const OPTITEM& OptionItemHost::item(BYTE dmPubId) const {
    for (const OPTITEM& i : items_)
        if (i.DMPubID == dmPubId && dmPubId != DMPUB_NONE) return i;
    static const OPTITEM none{};
    return none;
}

// With the print quality item at Sel 3 this gives "4800"; copies with Sel 1 give "1", as an
// up-down's Sel is the value itself and not an index. A selection outside the parameters gives "".
std::u16string OptionItemHost::SelText(const OPTITEM& item) const {
    auto number = [](ULONG_PTR n) {
        // Digits are put in front from the lowest up; the do loop runs once even for 0, which
        // gives "0".
        std::u16string s;
        do s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
        while (n /= 10);
        return s;
    };
    if (!item.pOptType || item.pOptType->Type == TVOT_UDARROW) return number(static_cast<ULONG>(item.Sel));
    if (item.Sel < 0 || item.Sel >= item.pOptType->Count) return u"";
    const LPWSTR data = item.pOptType->pOptParam[item.Sel].pData;
    // A small number stored as a pointer must not be read as text.
    if (IS_INTRESOURCE(data)) return number(reinterpret_cast<ULONG_PTR>(data));
    return data;
}

LONG CALLBACK OptionItemHost::Listen(PCPSUICBPARAM p) {
    auto* heard = reinterpret_cast<std::vector<Heard>*>(p->UserData);
    heard->push_back({p->Reason, p->pCurItem ? p->pCurItem->DMPubID : BYTE(0)});
    return 0;
}

// Each string has its own allocation, so the pointer stays good when texts_ grows; short strings
// kept directly in the vector would move with it.
LPWSTR OptionItemHost::Text(const std::u16string& t) {
    texts_.push_back(std::make_unique<std::u16string>(t));
    return texts_.back()->data();
}

}  // namespace ztool
