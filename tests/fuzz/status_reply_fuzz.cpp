// Feeds arbitrary reply files of the USB status request to the reader, then reads the block as the
// option and tray exports do.
#include <cstdint>
#include <cstring>

#include "bdc/device_records.h"
#include "mib/mib_records.h"
#include "usb/usb_status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::pair<std::string, std::string>> entries;
    if (!ParseStatusIni(reinterpret_cast<const char*>(data), size, entries)) return 0;
    UsbStatusBlock* block = MakeStatusBlock(entries);
    if (!block) return 0;
    static const char* const options[] = {"OpMachine", "OpInTrayUnit", "OpPunchKit",
                                          "OpStacker", "OpRelayUnit",  "Bogus"};
    MibOptionItem items[6] = {};
    for (int i = 0; i < 6; ++i) std::strcpy(items[i].szOptionName, options[i]);
    DDProc_OptionRequest_USB(nullptr, block, 6, items);
    static const char* const trays[] = {"InTray1", "InTray5", "InTrayLCT", "InTrayManual"};
    InputTrayStatus status[4] = {};
    for (int i = 0; i < 4; ++i) std::strcpy(status[i].szTrayName, trays[i]);
    DDProc_InputTrayStatus_USB(nullptr, block, 4, status);
    DDProc_DeletePrinterStatus_USB(block);
    return 0;
}
