// The settings text: a UTF-16 document of [sections] and key=value lines, kept line by line so that
// comments, order and duplicates survive a read and a write. Presets, settings files and any other
// text form of the driver's settings are built on it. Every function returns non-zero (or a pointer)
// on success and 0 (or null) on failure with the cause in the thread's last error.
#pragma once
#include "win/types.h"

struct IniDocument;

// Longest key or value a parsed line keeps, and longest section name.
#define INI_MAX_FIELD 1023
#define INI_MAX_SECTION_NAME 255
// Largest settings file that ReadIniFile takes (far above any real one).
#define INI_MAX_FILE_BYTES (16u * 1024u * 1024u)

IniDocument* CreateIniDocument();
// Parses count UTF-16 units (no terminator needed).
IniDocument* IniDocumentFromText(const WCHAR* text, DWORD count);
// A whole UTF-8 file (byte-order mark optional); invalid UTF-8 and files above INI_MAX_FILE_BYTES
// are refused.
IniDocument* ReadIniFile(LPCWSTR path);
// The document as UTF-16 text without terminator and its length in bytes; free it with FreeIniText.
WCHAR* IniDocumentToText(const IniDocument* doc, DWORD* pcbLength);
void FreeIniText(WCHAR* text);
// Writes the document as UTF-8 with byte-order mark, replacing the file.
BOOL WriteIniFile(const IniDocument* doc, LPCWSTR path);
void FreeIniDocument(IniDocument* doc);

// 1 when the first section of that name holds a key line with the key and a non-empty value.
BOOL IniKeyExists(const IniDocument* doc, LPCWSTR section, LPCWSTR key);
// The raw value text (quotes and escapes untouched), at most cch - 1 units; the default when absent.
BOOL GetIniValue(const IniDocument* doc, LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, WCHAR* dest, DWORD cch);
// Sets the raw value; creates the section and the line when absent, replaces the first line in place.
BOOL SetIniValue(IniDocument* doc, LPCWSTR section, LPCWSTR key, LPCWSTR value);

// Strings are written quoted with backslash escapes; reading leaves the field unchanged when the key is
// absent and stores at most cch - 1 units.
BOOL SetIniString(IniDocument* doc, LPCWSTR section, LPCWSTR key, const WCHAR* text);
BOOL GetIniString(const IniDocument* doc, LPCWSTR section, LPCWSTR key, WCHAR* field, DWORD cch);
// The same for 8-bit fields in the ANSI code page; reading fails with ERROR_INSUFFICIENT_BUFFER (field
// unchanged) when the text with its NUL does not fit, and stores an empty text when the key is absent.
BOOL SetIniStringA(IniDocument* doc, LPCWSTR section, LPCWSTR key, const CHAR* text);
BOOL GetIniStringA(const IniDocument* doc, LPCWSTR section, LPCWSTR key, CHAR* field, DWORD cb);
// Numbers as signed 32-bit decimals; a missing key reads as 0.
BOOL SetIniInt(IniDocument* doc, LPCWSTR section, LPCWSTR key, LONG value);
BOOL GetIniInt(const IniDocument* doc, LPCWSTR section, LPCWSTR key, LONG* pValue);

// Walking a document (for checks over every key of a section): the number of sections, a section's
// name, its key lines. Indexes beyond the counts give null / 0.
DWORD IniSectionCount(const IniDocument* doc);
const WCHAR* IniSectionName(const IniDocument* doc, DWORD section);
DWORD IniLineCount(const IniDocument* doc, DWORD section);
// The key of a line when it is a key line, else null.
const WCHAR* IniLineKey(const IniDocument* doc, DWORD section, DWORD line);
