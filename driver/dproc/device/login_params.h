// The parameter list a login through the device's middle server sends: one entry per field of the
// stored middle-server input, its key and its value as the login form wants it.
#pragma once
#include "win/types.h"

#define LOGIN_PARAM_ENTRIES 10
#define LOGIN_PARAM_VALUES 20
// A date field's value: seven comma-separated slots.
#define MS_DATE_TEXT_SIZE 128

struct QrvxLoginParam {
    char* pszKey;
    SHORT nValues;  // 0 or 1
    char* apszValue[LOGIN_PARAM_VALUES];
};
struct QrvxLoginParamList {
    char* pszStamp;  // the input's stamp text
    SHORT nCount;
    QrvxLoginParam Entries[LOGIN_PARAM_ENTRIES];
};
static_assert(sizeof(void*) != 8 || sizeof(QrvxLoginParam) == 176);

// A decoded date field of a middle-server input as "year,month,day,hour,minute,zone hours,zone
// minutes", by the field's date kind; an empty part (or a kind the field has not) leaves its slot
// empty, an unknown kind the whole text.
void FormatMiddleServerDate(const BYTE* field, CHAR out[MS_DATE_TEXT_SIZE]);
