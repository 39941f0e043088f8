// The device model of the library: the model data of "ZELTOR_D.ZPD", the media-type lists and the
// built-in default settings record, made at attach.
#pragma once
#include "win/types.h"

struct BuiltInDefaults;

void LoadDeviceModelFile(HMODULE module, LPCWSTR path);
void FreeDeviceModel();
// The built-in defaults (the compiled images when there is no model data).
const BuiltInDefaults* DdBuiltInDefaults();
