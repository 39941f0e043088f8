// The USB status by PJL job: the request job, the reply file's "PrinterStatus" section, and the option
// and tray tables that turn it into the model's names.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "usb_status_block.h"
#include "win/types.h"

// UsbStatusEntry, UsbStatusBlock and the DDProc_*_USB entries: usb_status_block.h.

struct MibOptionItem;
struct InputTrayStatus;

constexpr size_t kMaxStatusFile = 1 << 20;
constexpr size_t kMaxStatusEntries = 4096;

// The job text that asks for the status into `file`; false when the name could end or add a PJL
// command (a quote, a control character or a byte above 126).
bool BuildStatusJob(const std::string& file, std::string& job);
// The keys and values of the first section "PrinterStatus" (case-blind) in file order, each cut to
// 255 bytes; a key seen again is ignored. False for a file above kMaxStatusFile bytes or with more
// than kMaxStatusEntries keys.
bool ParseStatusIni(const char* data, size_t size, std::vector<std::pair<std::string, std::string>>& out);
// A new block of the entries (GlobalAlloc), or null.
UsbStatusBlock* MakeStatusBlock(const std::vector<std::pair<std::string, std::string>>& entries);
BOOL FindStatusValue(const UsbStatusBlock* block, LPCSTR key, CHAR (&value)[256]);
BOOL IsSupportedUsbModel(const UsbStatusBlock* block);
BOOL FillUsbOptions(const UsbStatusBlock* block, LONG count, MibOptionItem* items);
BOOL FillUsbInputTrays(const UsbStatusBlock* block, LONG count, InputTrayStatus* trays);
// The media-type name of a tray row's type, colour and second-side values, or null.
LPCSTR MatchUsbMediaType(const UsbStatusBlock* block, int trayNumber);
