// A device-dependent library for the start-up tests: a few of its exports, not all of them.
#define DD_EXPORT extern "C" __attribute__((visibility("default")))
DD_EXPORT int DrawPrinterView() { return 0; }
DD_EXPORT int DDProc_DeviceCapabilities() { return 0; }
