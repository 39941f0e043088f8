// The device web-service communication block: made zero-filled by the procedure library for one sheet
// or one print-time exchange, it caches the device's configuration and authentication capability
// across the calls that share it. Its owner hands it to every device export; the UI core reads the
// cached capability's authentication type.
#pragma once
#include <cstddef>

#include "win/types.h"

#define QRVX_CONFIGURATION_SIZE 344
#define QRVX_AUTH_CAPABILITY_SIZE 808
#define QRVX_AUTH_TYPE_AT 16     // authentication type text: "None", "Server", "Device", "MiddleServer"
#define QRVX_AUTH_TYPE_CHARS 32  // up to the server names at 48

struct QrvxComBlock {
    DWORD dwSize;
    DWORD bConfigurationCached;
    BYTE* pConfiguration;  // points at byConfiguration
    DWORD bCapabilityCached;
    BYTE* pCapability;  // points at byCapability
    BYTE byConfiguration[QRVX_CONFIGURATION_SIZE];
    BYTE byCapability[QRVX_AUTH_CAPABILITY_SIZE];
};
