// The device model of the library: the model data of "ZELTOR_D.ZPD", the media-type lists, the
// device lists and the built-in default settings record, made when one of them is first read.
#pragma once
#include "win/types.h"

struct BuiltInDefaults;

void LoadDeviceModelFile(HMODULE module, LPCWSTR path);
// Names the file the model is made from at its first read (what an earlier load made is freed).
void DeferDeviceModelFile(HMODULE module, LPCWSTR path);
// Makes the model now when it is still to be made; every reader of the model and lists calls it.
void EnsureDeviceModel();
// Frees the model (and forgets a load still to be made).
void FreeDeviceModel();
// The built-in defaults (the compiled images when there is no model data).
const BuiltInDefaults* DdBuiltInDefaults();
