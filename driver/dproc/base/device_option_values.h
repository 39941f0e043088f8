// The values selected in DEVOPTION for the device's options.
// Defined in settings/user_lists.cpp.
#pragma once
#include "win/types.h"

struct DEVOPTION;
struct DeviceOptionRow;
struct OptionItem;

// The value row selected in DEVOPTION for the device option named option (case-blind or exact); null
// when the table has no such option or the selected index lies outside its value list.
const OptionItem* SelectedDeviceOptionValue(const DeviceOptionRow* table, const DEVOPTION* pDevOption, LPCSTR option,
                                            bool ignoreCase);
BOOL IsDevOptionValue(const DEVOPTION* pDevOption, const DeviceOptionRow* table, LPCSTR option, LPCSTR value);
