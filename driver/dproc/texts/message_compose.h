// Messages put together from several pool texts: a lead ("The value is outside the allowed range.",
// "This change cannot be made:") and what it leads to. A pool text ends where its words end; the
// break between two parts is the message's own, one line break or a blank line, and comes only from
// here, so a part that still ends in a line break of its own (another model's data) adds none.
#pragma once
#include "win/types.h"

// The next part on the next line; the next part after a blank line.
inline constexpr const WCHAR* kMessageNextLine = u"\n";
inline constexpr const WCHAR* kMessageBlankLine = u"\n\n";
// The lines of a conflict or change list (each message a line of its own).
inline constexpr const WCHAR* kMessageListLine = u"\r\n";

// Appends part to text (capacity in characters, terminator included; cut at the end): when both
// are not empty, text's trailing line breaks (a backslash-n pair as the data file has it, or the
// blank and line feed a reader made of one, or CR LF) go and between comes first. An empty or
// null part changes nothing. The length of text afterwards.
size_t AppendMessagePart(WCHAR* text, size_t capacity, const WCHAR* part, const WCHAR* between);

// Drops the line breaks text ends in: a message ends with its last word.
void EndMessageText(WCHAR* text);
