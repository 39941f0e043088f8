// Menus: items, submenus and states, menu templates from resources (standard and extended, read with
// their lengths checked), and popup menus answered through automation.
#include <algorithm>
#include <cstring>

#include "user_internal.h"
#include "win/resources.h"

using namespace user;

namespace {

// Menus live in one process-wide map from handle to Menu, and an item refers to its submenu by
// handle, not by pointer. Lookups go through Locate, which hands back a pointer into a menu's item
// vector; that pointer holds only until the vector is changed or the menu destroyed, so callers
// keep Lock() from lookup to last use. Template loading parses into new menus through the same
// AppendMenuW and InsertMenuItemW calls that programs use. TrackPopupMenuEx shows nothing: it
// sends the notifications, takes a prepared answer and checks that answer against the items as
// they then stand.
struct Item {
    UINT type = MFT_STRING;
    UINT state = 0;
    UINT id = 0;
    HMENU sub = nullptr;
    std::u16string text;
    ULONG_PTR data = 0;
    HBITMAP bitmap = nullptr;
};

struct Menu {
    bool popup = false;
    std::vector<Item> items;
    UINT defaultItem = static_cast<UINT>(-1);
};

// A map node stays put while others are added or erased, so a Menu pointer remains good until its
// own entry goes.
struct Menus {
    std::map<ULONG_PTR, Menu> menus;
    // Handles count up by 4 (0x30010, 0x30014, ...) and a destroyed one is not handed out again,
    // so a stale handle fails the lookup instead of reaching a newer menu.
    ULONG_PTR next = 0x30010;
};

// Allocated on first use and not freed, so menu calls made while other statics are being destroyed
// still find the table.
Menus& M() {
    static auto* m = new Menus();
    return *m;
}

// The caller holds Lock(). A null handle simply isn't in the map, and the last error is left
// alone.
Menu* FindMenu(HMENU h) {
    auto it = M().menus.find(reinterpret_cast<ULONG_PTR>(h));
    return it == M().menus.end() ? nullptr : &it->second;
}

Menu* MenuOrFail(HMENU h) {
    Menu* m = FindMenu(h);
    if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

// Takes the lock itself; the mutex is recursive, so callers that already hold it may call this
// too.
HMENU NewMenu(bool popup) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    const ULONG_PTR h = M().next;
    M().next += 4;
    M().menus[h].popup = popup;
    return reinterpret_cast<HMENU>(h);
}

// The item by command (searching submenus) or by position; its menu is returned in *owner.
Item* Locate(HMENU h, UINT which, UINT flags, Menu** owner = nullptr, size_t* index = nullptr) {
    // The caller holds Lock(). On failure *owner and *index keep whatever the caller put in them.
    Menu* m = FindMenu(h);
    if (!m) return nullptr;
    // A position counts only this menu's own items, separators included; submenus are not entered.
    if (flags & MF_BYPOSITION) {
        if (which >= m->items.size()) return nullptr;
        if (owner) *owner = m;
        if (index) *index = which;
        return &m->items[which];
    }
    // By command the search is depth first in item order. A match inside the submenu of item 0
    // therefore wins over a match on item 1 of this menu.
    for (size_t i = 0; i < m->items.size(); ++i) {
        Item& it = m->items[i];
        if (it.sub) {
            // The frame that finds the item fills owner and index, so they name the submenu and
            // the place within it, not this menu.
            if (Item* found = Locate(it.sub, which, flags, owner, index)) return found;
            // The popup item itself is tried only after its contents. Separators are skipped
            // because they usually carry id 0 and would otherwise answer a search for command 0.
            if (it.id == which && !(it.type & MFT_SEPARATOR)) {
                if (owner) *owner = m;
                if (index) *index = i;
                return &it;
            }
            continue;
        }
        if (it.id == which && !(it.type & MFT_SEPARATOR)) {
            if (owner) *owner = m;
            if (index) *index = i;
            return &it;
        }
    }
    return nullptr;
}

// Builds a whole item from the older flag style of call. The last argument is a bitmap handle,
// owner-draw data or a string, depending on the flags.
Item FromFlags(UINT flags, UINT_PTR idOrSub, LPCWSTR text) {
    Item it;
    // MF_POPUP is not kept in the type; a non-null sub is what marks a popup item everywhere else.
    it.type = flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
    it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    // For a popup the argument is the submenu handle, and its low 32 bits also become the id. Such
    // an item can then be found by command with the handle's value.
    if (flags & MF_POPUP) {
        it.sub = reinterpret_cast<HMENU>(idOrSub);
        it.id = static_cast<UINT>(idOrSub);
    } else {
        it.id = static_cast<UINT>(idOrSub);
    }
    // The order matters when several flags are set: bitmap wins over owner-draw, and only an item
    // with neither of them is read as text. A separator keeps no text.
    if (flags & MF_BITMAP)
        it.bitmap = reinterpret_cast<HBITMAP>(const_cast<WCHAR*>(text));
    else if (flags & MF_OWNERDRAW)
        it.data = reinterpret_cast<ULONG_PTR>(text);
    else if (!(flags & MF_SEPARATOR) && text)
        it.text = Text(text);
    return it;
}

// Destroys the menu and everything below it. The caller holds Lock(); an unknown handle is
// ignored, so a submenu used by two items is destroyed once.
void Destroy(HMENU h) {
    Menu* m = FindMenu(h);
    if (!m) return;
    // The submenu handles are copied out first because the erase below frees the items that hold
    // them.
    std::vector<HMENU> subs;
    for (auto& it : m->items)
        if (it.sub) subs.push_back(it.sub);
    // Erasing before descending also ends the recursion if a menu is reachable from itself: the
    // second visit finds no entry.
    M().menus.erase(reinterpret_cast<ULONG_PTR>(h));
    for (HMENU s : subs) Destroy(s);
}

// Templates.
class Reader {
public:
    // Keeps the pointer without copying the bytes, so the template must outlive the reader.
    Reader(const BYTE* p, size_t n) : p_(p), n_(n) {}
    // On a short read the value and the position both stay unchanged.
    bool Word(WORD& v) { return Raw(&v, 2); }
    bool Dword(DWORD& v) { return Raw(&v, 4); }
    // Reads 16-bit units up to a zero, which is consumed but not stored. Data that ends before the
    // zero is a failure.
    bool String(std::u16string& s) {
        s.clear();
        for (WORD c = 0;;) {
            if (!Word(c)) return false;
            if (!c) return true;
            s.push_back(static_cast<char16_t>(c));
        }
    }
    bool Seek(size_t to) {
        // Seeking to exactly the end is allowed; the next read then fails.
        if (to > n_) return false;
        at_ = to;
        return true;
    }
    // Rounds the offset from the template's start up to a multiple of 4: 30 becomes 32, and 32
    // stays. The cap at n_ keeps the position within the data, which Raw depends on.
    void Align4() { at_ = std::min(n_, (at_ + 3) & ~static_cast<size_t>(3)); }
    size_t at() const { return at_; }

private:
    bool Raw(void* v, size_t k) {
        // Compares with what is left instead of adding k to the position, so nothing can overflow.
        // The subtraction relies on at_ never exceeding n_.
        if (k > n_ - at_) return false;
        // A copy, not a cast, because the fields may lie at addresses not aligned for their type.
        std::memcpy(v, p_ + at_, k);
        at_ += k;
        return true;
    }
    const BYTE* p_;
    size_t n_;
    size_t at_ = 0;
};

// Reads one level of a standard template into the menu, up to and including the item flagged
// MF_END. A popup's children follow it directly as a nested level.
bool ReadStandard(Reader& r, HMENU menu, int depth) {
    // The template decides how deep the nesting goes, so the recursion is bounded: depths 0 to 16
    // are read and anything deeper fails the load.
    if (depth > 16) return false;
    for (;;) {
        WORD flags = 0, id = 0;
        std::u16string text;
        if (!r.Word(flags)) return false;
        const bool popup = (flags & MF_POPUP) != 0;
        // Popup items have no id word in this format; reading one would take the first character
        // of the text instead.
        if (!popup && !r.Word(id)) return false;
        if (!r.String(text)) return false;
        // MF_END has the same value as MF_HILITE, 0x80. Left in, it would store the last item of
        // each level as highlighted.
        const UINT itemFlags = flags & ~static_cast<UINT>(MF_END);
        if (popup) {
            HMENU sub = NewMenu(true);
            if (!ReadStandard(r, sub, depth + 1)) return false;
            AppendMenuW(menu, (itemFlags & ~static_cast<UINT>(MF_POPUP)) | MF_POPUP | MF_STRING,
                        reinterpret_cast<UINT_PTR>(sub), text.c_str());
        } else if (!id && text.empty() && !(flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED))) {
            // An item with id 0, no text and no grayed, disabled or checked flag is how this
            // format writes a separator.
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu, itemFlags | MF_STRING, id, text.c_str());
        }
        // Tested after the children are read, so a popup can be the last item of its level. The
        // nested call has its own flags and ends only its own level.
        if (flags & MF_END) return true;
    }
}

// Reads one level of an extended template. Each item has three 32-bit fields, a 16-bit info word
// and the text, then padding; a popup adds a help id and its nested level.
bool ReadExtended(Reader& r, HMENU menu, int depth) {
    if (depth > 16) return false;
    for (;;) {
        DWORD type = 0, state = 0, id = 0;
        WORD info = 0;
        std::u16string text;
        if (!r.Dword(type) || !r.Dword(state) || !r.Dword(id) || !r.Word(info) || !r.String(text)) return false;
        // For an item starting on a multiple of 4, 14 bytes of fields and "New" with its zero (8
        // bytes) make 22, so two padding bytes are skipped. Without this the next field would be
        // read out of step.
        r.Align4();
        // Filled by position, so the values must follow the field order of MENUITEMINFOW. The text
        // is pointed to here and copied by InsertMenuItemW while it is still alive.
        MENUITEMINFOW mi{sizeof mi,
                         MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING,
                         type,
                         state,
                         id,
                         nullptr,
                         nullptr,
                         nullptr,
                         0,
                         text.data(),
                         static_cast<UINT>(text.size()),
                         nullptr};
        // Bit 0x01 marks a popup. Its help id is not kept, but it must be read to reach the first
        // child.
        if (info & 0x01) {
            DWORD help = 0;
            if (!r.Dword(help)) return false;
            HMENU sub = NewMenu(true);
            if (!ReadExtended(r, sub, depth + 1)) return false;
            mi.fMask |= MIIM_SUBMENU;
            mi.hSubMenu = sub;
        }
        // Inserting at the current count appends, which keeps the template's order.
        InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &mi);
        // Bit 0x80 marks the last item of the level.
        if (info & 0x80) return true;
    }
}

// Chooses the format from the version word and returns a complete menu or null, never a partly
// filled one.
HMENU FromTemplate(const BYTE* p, size_t n) {
    Reader r(p, n);
    WORD version = 0, offset = 0;
    if (!r.Word(version) || !r.Word(offset)) return nullptr;
    HMENU menu = NewMenu(false);
    bool ok = false;
    if (version == 0) {
        // The offset counts from the end of the 4-byte header, so 0 means byte 4. A standard
        // template that ends right there gives an empty menu and not an error.
        ok = r.Seek(4 + offset) && (r.at() == n || ReadStandard(r, menu, 0));
    } else if (version == 1) {
        // Here an offset of 4 puts the first item at byte 8. At least one item is required, since
        // an immediate end fails the first read.
        ok = r.Seek(4 + offset) && ReadExtended(r, menu, 0);
    }
    // A version other than 0 or 1 arrives here as well. The error is set after DestroyMenu so that
    // nothing in that call can replace it.
    if (!ok) {
        DestroyMenu(menu);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return menu;
}

// Gives the label as a user sees it, without mnemonic marks or shortcut: "&Save\tCtrl+S" becomes
// "Save" and "A && B" becomes "A & B".
std::u16string Plain(const std::u16string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'\t') break;
        // The character after the mark is taken as it is, which is how a doubled mark yields one.
        // A single mark at the very end is kept.
        if (s[i] == u'&' && i + 1 < s.size()) {
            out.push_back(s[++i]);
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace

namespace user {

// Returns the id of the first item whose text matches exactly or in its plain form, or -1. Unlike
// Locate, it tests a popup item before going into its submenu.
int MenuFindByText(HMENU menu, const std::u16string& text, HMENU* owner) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Menu* m = FindMenu(menu);
    if (!m) return -1;
    for (auto& it : m->items) {
        if (!(it.type & MFT_SEPARATOR) && (SameText(it.text, text) || SameText(Plain(it.text), Plain(text)))) {
            // The menu that directly holds the match, which may lie several levels below the one
            // first passed in.
            if (owner) *owner = menu;
            return static_cast<int>(it.id);
        }
        if (it.sub) {
            const int id = MenuFindByText(it.sub, text, owner);
            if (id >= 0) return id;
        }
    }
    return -1;
}

}  // namespace user

WINPLAT_API HMENU WINAPI CreateMenu(void) { return NewMenu(false); }
WINPLAT_API HMENU WINAPI CreatePopupMenu(void) { return NewMenu(true); }

WINPLAT_API HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
    HRSRC res = FindResourceW(hInstance, lpMenuName, RT_MENU);
    if (!res) return nullptr;
    const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(hInstance, res)));
    if (!p) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    // The resource's own size bounds every read of the template.
    return FromTemplate(p, SizeofResource(hInstance, res));
}

WINPLAT_API HMENU WINAPI LoadMenuIndirectW(const void* lpMenuTemplate) {
    if (!lpMenuTemplate) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return FromTemplate(static_cast<const BYTE*>(lpMenuTemplate), 1u << 16);
}

WINPLAT_API BOOL WINAPI DestroyMenu(HMENU hMenu) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!MenuOrFail(hMenu)) return FALSE;
    Destroy(hMenu);
    return TRUE;
}

WINPLAT_API BOOL WINAPI IsMenu(HMENU hMenu) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return FindMenu(hMenu) != nullptr;
}

WINPLAT_API HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Menu* m = MenuOrFail(hMenu);
    // The sign is tested before the cast, since a negative position would turn into a huge index.
    // A bad position and an item without a submenu both give null, and neither sets an error.
    if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return nullptr;
    return m->items[static_cast<size_t>(nPos)].sub;
}

WINPLAT_API int WINAPI GetMenuItemCount(HMENU hMenu) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Menu* m = MenuOrFail(hMenu);
    // -1 tells an unknown menu from an empty one, which gives 0.
    return m ? static_cast<int>(m->items.size()) : -1;
}

WINPLAT_API UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Menu* m = MenuOrFail(hMenu);
    if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return static_cast<UINT>(-1);
    const Item& it = m->items[static_cast<size_t>(nPos)];
    // A popup item reports -1 although it stores an id, so callers have to use GetSubMenu for it.
    return it.sub ? static_cast<UINT>(-1) : it.id;
}

WINPLAT_API UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Item* it = Locate(hMenu, uId, uFlags);
    if (!it) return static_cast<UINT>(-1);
    UINT state = it->state | it->type;
    // For a popup the item count goes above the low byte: three items and no flags give 0x310.
    // Higher flag bits are masked off first so they cannot mix with the count.
    if (it->sub) state = (state & 0xFF) | MF_POPUP | (static_cast<UINT>(GetMenuItemCount(it->sub)) << 8);
    return state;
}

WINPLAT_API int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Item* it = Locate(hMenu, uIDItem, flags);
    if (!it) return 0;
    // Without a buffer the call reports the text's length, not counting a terminator.
    if (!lpString || cchMax <= 0) return static_cast<int>(it->text.size());
    return CopyText(it->text, lpString, cchMax);
}

WINPLAT_API BOOL WINAPI InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Menu* m = MenuOrFail(hMenu);
    if (!m) return FALSE;
    Item item = FromFlags(uFlags, uIDNewItem, lpNewItem);
    if (uFlags & MF_BYPOSITION) {
        // A position past the end means append, which AppendMenuW uses by passing the largest
        // UINT.
        const size_t at = uPosition >= m->items.size() ? m->items.size() : uPosition;
        m->items.insert(m->items.begin() + static_cast<ptrdiff_t>(at), std::move(item));
        return TRUE;
    }
    Menu* owner = nullptr;
    size_t index = 0;
    // By command the new item goes in front of the one found, in whichever submenu that one lives.
    if (Locate(hMenu, uPosition, 0, &owner, &index)) {
        owner->items.insert(owner->items.begin() + static_cast<ptrdiff_t>(index), std::move(item));
        return TRUE;
    }
    // An unknown command is no failure: the item goes to the end of the menu passed in.
    m->items.push_back(std::move(item));
    return TRUE;
}

WINPLAT_API BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    return InsertMenuW(hMenu, static_cast<UINT>(-1), (uFlags & ~static_cast<UINT>(MF_BYPOSITION)) | MF_BYPOSITION,
                       uIDNewItem, lpNewItem);
}

WINPLAT_API BOOL WINAPI ModifyMenuW(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // The item is replaced as a whole, so a check mark, gray state or text that the new arguments
    // don't repeat is lost.
    Item* it = Locate(hMnu, uPosition, uFlags);
    if (!it) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    HMENU oldSub = it->sub;
    *it = FromFlags(uFlags, uIDNewItem, lpNewItem);
    // The former submenu is destroyed unless the caller passed the same one again, in which case
    // it is still in use.
    if (oldSub && oldSub != it->sub) Destroy(oldSub);
    return TRUE;
}

WINPLAT_API BOOL WINAPI InsertMenuItemW(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOW mi) {
    if (!mi || mi->cbSize < sizeof(UINT) * 8) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Menu* m = MenuOrFail(hmenu);
    if (!m) return FALSE;
    // Fields that the mask leaves out keep the defaults of a new item: an enabled string item with
    // id 0.
    Item it;
    if (mi->fMask & (MIIM_FTYPE | MIIM_TYPE)) it.type = mi->fType;
    if (mi->fMask & MIIM_STATE) it.state = mi->fState;
    if (mi->fMask & MIIM_ID) it.id = mi->wID;
    if (mi->fMask & MIIM_SUBMENU) it.sub = mi->hSubMenu;
    if (mi->fMask & MIIM_DATA) it.data = mi->dwItemData;
    if (mi->fMask & MIIM_BITMAP) it.bitmap = mi->hbmpItem;
    // With MIIM_TYPE the text pointer is a string only if the type is neither separator nor
    // bitmap. MIIM_STRING always means text.
    if (((mi->fMask & MIIM_STRING) || ((mi->fMask & MIIM_TYPE) && !(mi->fType & (MFT_SEPARATOR | MFT_BITMAP)))) &&
        mi->dwTypeData)
        it.text = Text(mi->dwTypeData);
    // The end of the given menu is the fallback; it applies when no item has the wanted command.
    size_t at = m->items.size();
    Menu* owner = m;
    if (fByPosition) {
        at = std::min<size_t>(item, m->items.size());
    } else if (!Locate(hmenu, item, 0, &owner, &at)) {
        owner = m;
        at = m->items.size();
    }
    owner->items.insert(owner->items.begin() + static_cast<ptrdiff_t>(at), std::move(it));
    return TRUE;
}

WINPLAT_API BOOL WINAPI GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW mi) {
    if (!mi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Item* it = Locate(hmenu, item, fByPosition ? MF_BYPOSITION : 0);
    if (!it) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    if (mi->fMask & (MIIM_FTYPE | MIIM_TYPE)) mi->fType = it->type;
    if (mi->fMask & MIIM_STATE) mi->fState = it->state;
    if (mi->fMask & MIIM_ID) mi->wID = it->id;
    if (mi->fMask & MIIM_SUBMENU) mi->hSubMenu = it->sub;
    if (mi->fMask & MIIM_DATA) mi->dwItemData = it->data;
    if (mi->fMask & MIIM_BITMAP) mi->hbmpItem = it->bitmap;
    // With a buffer, cch goes in as its size and comes out as the result of the copy. Without one
    // it comes out as the full length, so a caller can ask first and allocate afterwards.
    if (mi->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (mi->dwTypeData && mi->cch)
            mi->cch = static_cast<UINT>(CopyText(it->text, mi->dwTypeData, static_cast<int>(mi->cch)));
        else
            mi->cch = static_cast<UINT>(it->text.size());
    }
    return TRUE;
}

WINPLAT_API BOOL WINAPI SetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOW mi) {
    if (!mi) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Item* it = Locate(hmenu, item, fByPosition ? MF_BYPOSITION : 0);
    if (!it) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    if (mi->fMask & (MIIM_FTYPE | MIIM_TYPE)) it->type = mi->fType;
    if (mi->fMask & MIIM_STATE) it->state = mi->fState;
    if (mi->fMask & MIIM_ID) it->id = mi->wID;
    if (mi->fMask & MIIM_SUBMENU) it->sub = mi->hSubMenu;
    if (mi->fMask & MIIM_DATA) it->data = mi->dwItemData;
    if (mi->fMask & MIIM_BITMAP) it->bitmap = mi->hbmpItem;
    // A null text pointer leaves the old text in place even if the mask asks for a change.
    if ((mi->fMask & (MIIM_STRING | MIIM_TYPE)) && mi->dwTypeData) it->text = Text(mi->dwTypeData);
    return TRUE;
}

// Takes the item out but leaves its submenu in the table, so the caller can attach that submenu
// elsewhere. DeleteMenu destroys it.
WINPLAT_API BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Menu* owner = nullptr;
    size_t index = 0;
    if (!Locate(hMenu, uPosition, uFlags, &owner, &index)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    owner->items.erase(owner->items.begin() + static_cast<ptrdiff_t>(index));
    return TRUE;
}

WINPLAT_API BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Menu* owner = nullptr;
    size_t index = 0;
    Item* it = Locate(hMenu, uPosition, uFlags, &owner, &index);
    if (!it) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // Saved first, because the erase invalidates the item pointer.
    HMENU sub = it->sub;
    owner->items.erase(owner->items.begin() + static_cast<ptrdiff_t>(index));
    if (sub) Destroy(sub);
    return TRUE;
}

WINPLAT_API BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // One argument carries both the way of lookup and the new state.
    Item* it = Locate(hMenu, uIDEnableItem, uEnable);
    if (!it) return -1;
    // The result is the earlier state, 0 to 3, and -1 if no item was found. Passing neither flag
    // enables the item.
    const UINT old = it->state & (MF_GRAYED | MF_DISABLED);
    it->state = (it->state & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

WINPLAT_API DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Item* it = Locate(hMenu, uIDCheckItem, uCheck);
    if (!it) return static_cast<DWORD>(-1);
    // Returns MF_CHECKED or 0 for the earlier state, which leaves -1 free to mean no such item.
    const DWORD old = it->state & MF_CHECKED;
    it->state = (it->state & ~static_cast<UINT>(MF_CHECKED)) | (uCheck & MF_CHECKED);
    return old;
}

WINPLAT_API BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    bool found = false;
    // Both ends are included. Numbers without an item are skipped, and if check lies outside the
    // range every item found ends up unchecked.
    for (UINT i = first; i <= last; ++i) {
        if (Item* it = Locate(hmenu, i, flags)) {
            found = true;
            if (i == check) {
                it->state |= MF_CHECKED;
                it->type |= MFT_RADIOCHECK;
            } else {
                it->state &= ~static_cast<UINT>(MF_CHECKED);
            }
        }
        // Leaves before the increment could wrap to 0 and make the loop endless when last is the
        // largest UINT.
        if (i == 0xFFFFFFFFu) break;
    }
    return found;
}

WINPLAT_API BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Menu* m = MenuOrFail(hMenu);
    if (!m) return FALSE;
    // Clearing first keeps one default among this menu's own items. It also means that a failed
    // lookup below leaves them with none.
    for (auto& it : m->items) it.state &= ~static_cast<UINT>(MF_DEFAULT);
    if (uItem == static_cast<UINT>(-1)) return TRUE;
    Item* it = Locate(hMenu, uItem, fByPos ? MF_BYPOSITION : 0);
    if (!it) return FALSE;
    it->state |= MF_DEFAULT;
    return TRUE;
}

WINPLAT_API HMENU WINAPI GetMenu(HWND hWnd) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    Window* w = FindOrFail(hWnd);
    // A child window answers null whatever its menu field holds.
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

WINPLAT_API BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu) {
    {
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Window* w = FindOrFail(hWnd);
        if (!w || (w->style & WS_CHILD)) return FALSE;
        w->menu = hMenu;
    }
    // Called after the block above has released the lock. Only the frame-changed flag asks for
    // anything: the menu affects the frame, while size, position and order stay.
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

WINPLAT_API HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL) {
    static HMENU system = nullptr;
    if (!IsWindow(hWnd)) return nullptr;
    // One menu serves all windows and is built on the first call, so a change made through one
    // window shows in the others.
    if (!system) {
        system = CreatePopupMenu();
        AppendMenuW(system, MF_STRING, SC_MOVE, u"&Move");
        AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(system, MF_STRING, SC_CLOSE, u"&Close\tAlt+F4");
    }
    return system;
}

WINPLAT_API BOOL WINAPI DrawMenuBar(HWND hWnd) { return IsWindow(hWnd); }

WINPLAT_API BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, TPMPARAMS*) {
    if (!IsMenu(hMenu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Sent before the answer is taken, so the program can fill the menu or gray items first, as it
    // would before a real popup opens.
    if (!(uFlags & TPM_NONOTIFY)) {
        SendMessageW(hwnd, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), MAKELPARAM(0, FALSE));
    }
    SetCursorPos(x, y);
    UINT chosen = 0;
    MenuAnswer answer;
    // With no answer waiting, the popup counts as dismissed and nothing is chosen.
    if (TakeMenuAnswer(answer)) chosen = answer(hMenu);
    // Only an enabled command of this menu can be chosen.
    if (chosen) {
        // Looked up only now because the program and the answer may both have changed the menu.
        // The lock covers just this check and is released before messages are sent.
        std::lock_guard<std::recursive_mutex> guard(Lock());
        Item* it = Locate(hMenu, chosen, MF_BYCOMMAND);
        if (!it || it->sub || (it->state & (MF_GRAYED | MF_DISABLED)) || (it->type & MFT_SEPARATOR)) chosen = 0;
    }
    if (!(uFlags & TPM_NONOTIFY)) {
        SendMessageW(hwnd, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
        SendMessageW(hwnd, WM_EXITMENULOOP, TRUE, 0);
    }
    // The caller gets the command itself and no WM_COMMAND is posted.
    if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    // Posted, so it is handled after this call returns. A high word of 0 marks a menu command, and
    // the low word holds only 16 bits of the id.
    if (chosen) PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return chosen != 0;
}

WINPLAT_API BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
    return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

WINPLAT_API BOOL WINAPI EndMenu(void) { return TRUE; }
