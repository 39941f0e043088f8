// The per-user settings block that the user-interface libraries exchange with the per-user store:
// 940 bytes, the same in both builds. Passwords stay encoded in it, with their stored lengths.
#pragma once
#include <cstddef>

#include "win/types.h"

#pragma pack(push, 1)
// Packing removes the compiler's own padding, so the byPad bytes keep the 16-bit fields at even
// offsets, and each carries its offset in its name. For example, byUserPass starts at 164 and
// takes 81 bytes, so byPad245 fills byte 245 and nUserPassLen lands at 246.
struct UserAuthSettings {
    BYTE bUserType;
    BYTE byPad1;
    WCHAR szUserName[81];
    BYTE byUserPass[81];
    BYTE byPad245;
    WORD nUserPassLen;
    WCHAR szDepartmentName[13];
    BYTE byDepartmentPass[73];
    BYTE byPad347;
    WORD nDepartmentPassLen;
    WORD nUserServerSetting;
    WCHAR szSecurePrintId[17];
    BYTE bySecurePrintPass[73];
    BYTE byPad459;
    WORD nSecurePrintPassLen;
    BYTE byPassCopyPass[73];
    BYTE byPad535;
    WORD nPassCopyPassLen;
    BYTE nOutputMethod;
    BYTE byPad539;
    WCHAR szBoxFileName[31];
    WCHAR szBoxNumber[17];
    BYTE byMirror636;
    BYTE bHDDSave;
    BYTE bPopupDocNameDlg;
    // Fills the block from offset 639 to its end, 639 + 301 = 940. A field added here must shrink
    // this array by its own size, or the size check below fails.
    BYTE byReserved[301];
};
#pragma pack(pop)
static_assert(sizeof(UserAuthSettings) == 940);
// These offsets are the exchanged layout: reordering or resizing a field stops the build here
// instead of shifting what the other side reads.
static_assert(
    offsetof(UserAuthSettings, szUserName) == 2 && offsetof(UserAuthSettings, byUserPass) == 164 &&
    offsetof(UserAuthSettings, nUserPassLen) == 246 && offsetof(UserAuthSettings, szDepartmentName) == 248 &&
    offsetof(UserAuthSettings, byDepartmentPass) == 274 && offsetof(UserAuthSettings, nDepartmentPassLen) == 348 &&
    offsetof(UserAuthSettings, nUserServerSetting) == 350 && offsetof(UserAuthSettings, szSecurePrintId) == 352 &&
    offsetof(UserAuthSettings, bySecurePrintPass) == 386 && offsetof(UserAuthSettings, nSecurePrintPassLen) == 460 &&
    offsetof(UserAuthSettings, byPassCopyPass) == 462 && offsetof(UserAuthSettings, nPassCopyPassLen) == 536 &&
    offsetof(UserAuthSettings, nOutputMethod) == 538 && offsetof(UserAuthSettings, szBoxFileName) == 540 &&
    offsetof(UserAuthSettings, szBoxNumber) == 602 && offsetof(UserAuthSettings, byMirror636) == 636 &&
    offsetof(UserAuthSettings, bHDDSave) == 637 && offsetof(UserAuthSettings, bPopupDocNameDlg) == 638);
