// The authentication message table of the UI core: 22 rows that name a message of the model data
// ("MessageStr") by the device's result code or error name, the last four matching anything. The texts
// are loaded at attach and freed at detach.
#pragma once
#include "win/types.h"

struct ZpdFile;

#define UDU_AUTH_MESSAGE_ROWS 22
#define UDU_AUTH_MESSAGE_CHARS 290

// Loads the texts of every row whose message the list "MessageStr" holds ("\n" in a text becomes a
// blank and a line feed); FALSE (and no texts) without the list or when memory runs out.
BOOL UduLoadAuthMessages(ZpdFile* file);
void UduFreeAuthMessages();
// The text for a device's answer: the first row that matches the code or the error name (names
// compared without regard to case); message 424's text when that row has none; null without texts.
const WCHAR* UduAuthErrorMessage(DWORD code, const WCHAR* errorName);
// The text of the first row with that message number, or null.
const WCHAR* UduAuthMessageById(LONG number);
