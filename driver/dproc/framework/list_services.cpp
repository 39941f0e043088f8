// Services of lists and settings files: whether an imported settings file sets a My Tab key, the
// image list of the marks of list rows, and the weight-unit text of a hovered media weight.
#include <cstring>

#include "builtin_settings.h"
#include "framework/framework.h"
#include "framework/hints.h"
#include "media_lists.h"
#include "model_data.h"
#include "proc_state.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/gdi_screen.h"
#include "win/kernel.h"
#include "win/strings.h"
#include "win/user.h"

BOOL HasMyTabIniKey(LPCWSTR key, LPCWSTR file) {
    if (!key || !file) return FALSE;
    // The key is there when a read ignores the default, whichever default it is given.
    WCHAR first[260] = {}, second[260] = {};
    GetPrivateProfileStringW(u"MyTab_Management", key, u"Default01", first, 260, file);
    GetPrivateProfileStringW(u"MyTab_Management", key, u"Default02", second, 260, file);
    return lstrcmpW(first, u"Default01") != 0 || lstrcmpW(second, u"Default02") != 0;
}

namespace {

// Strip i (of three) of a bitmap stacked vertically, as a bitmap of its own; null when it fails.
HBITMAP CutStrip(HBITMAP source, int i) {
    BITMAP info = {};
    if (!GetObjectW(source, sizeof info, &info) || info.bmHeight < 3) return nullptr;
    const int w = info.bmWidth, h = info.bmHeight / 3;
    HDC screen = GetDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(screen, w, h);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (strip && from && to) {
        HGDIOBJ oldFrom = SelectObject(from, source), oldTo = SelectObject(to, strip);
        BitBlt(to, 0, 0, w, h, from, 0, i * h, SRCCOPY);
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
    }
    if (from) DeleteDC(from);
    if (to) DeleteDC(to);
    return strip;
}

}  // namespace

HIMAGELIST LoadStopIconImageList() {
    HIMAGELIST list = ImageList_Create(15, 15, ILC_COLOR24 | ILC_MASK, 3, 0);
    if (!list) return nullptr;
    HMODULE lib = MarkImageModule();
    HBITMAP images = LoadBitmapW(lib, MAKEINTRESOURCEW(BITMAP_STOP_ICON_STRIP));
    HBITMAP masks = LoadBitmapW(lib, MAKEINTRESOURCEW(BITMAP_STOP_ICON_STRIP_MASK));
    if (images && masks)
        for (int i = 0; i < 3; ++i) {
            HBITMAP image = CutStrip(images, i), mask = CutStrip(masks, i);
            if (image && mask) ImageList_Add(list, image, mask);
            if (image) DeleteObject(image);
            if (mask) DeleteObject(mask);
        }
    if (images) DeleteObject(images);
    if (masks) DeleteObject(masks);
    return list;
}

BOOL GetWeightUnitTipText(HWND hDlg, int id, WCHAR* buffer) {
    const ModelData* model = ProcModel();
    HWND combo = GetDlgItem(hDlg, id);
    if (!buffer || !combo || (model && model->Dlg_DefaultMediaType == 1)) return FALSE;
    const LONG index = ComboTipHoveredIndex();
    const LRESULT data = index < 0 ? CB_ERR : SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    if (data == CB_ERR || data == 0) return FALSE;
    // The item data is the row of the model's media option list behind the item.
    const auto* row = reinterpret_cast<const OptionItem*>(data);
    CHAR name[33] = {};
    std::memcpy(name, row->szName, sizeof row->szName);
    if (const WeightUnitEntry* table = GetWeightUnitTable())
        for (int u = 0; u < WEIGHT_UNIT_COUNT && table[u].szUnitKey[0]; ++u)
            if (std::strncmp(table[u].szUnitKey, name, sizeof table[u].szUnitKey) == 0) {
                lstrcpynW(buffer, table[u].szText, 48);
                break;
            }
    return TRUE;
}
