// The MIB query exports of ZELTOR_D (also called directly by the unit tests).
#pragma once
#include "mib_records.h"

extern "C" {
// Lets callers probe a device over SNMP and read its options, supplies, overlays and profiles.
// Option and supply queries fill items the caller owns. The two walks return one allocated block
// that goes back through the matching free call, while the table getters return read-only data.
BOOL WINAPI MIB_IsAccessOK(LPCSTR address, LPCSTR community);
BOOL WINAPI MIB_IsModelOK(const void* pointer);
BOOL WINAPI MIB_OptionRequest(LPCSTR address, LONG count, MibOptionItem* items, LPCSTR community);
BOOL WINAPI MIB_MrkSupRequest(LPCSTR address, LONG count, MrkSupStatus* items, LPCSTR community);
OverlayInfo* WINAPI MIB_OverlayRequest(LPCSTR address, LONG kind, LPCSTR community);
ProfileInfo* WINAPI MIB_ProfileRequest(LPCSTR address, LPCSTR community);
void WINAPI MIB_FreeOverlayInfo(void* block);
void WINAPI MIB_FreeProfileInfo(void* block);
const MrkSupItem* WINAPI GET_MrkSupItemList();
const MibTableHeader* WINAPI MIB_ModelCheckInfo();
const MibTableHeader* WINAPI MIB_OptionReqInfo();
const SupplyRequestInfo* WINAPI MIB_MrkSupReqInfo();
const OverlayRequestInfo* WINAPI MIB_OvlReqInfo();
const ProfileRequestInfo* WINAPI MIB_CMProfReqInfo();
}
