// Module state of the device-dependent library, made at process attach and released at detach.
#pragma once
#include "win/types.h"

struct ModelData;
struct MediaTypeLists;

HMODULE DdModule();
// The dialog-template library ZELTOR_S (null when it did not load).
HMODULE DdDialogLibrary();
// The model data of "ZELTOR_D.ZPD" beside the library (null without it), read-only after attach.
const ModelData* DdModel();
const MediaTypeLists* DdMediaLists();
// This library's folder followed by `name` (the file name replaced, whatever this file is called).
BOOL DdCompanionPath(LPCWSTR name, WCHAR (&path)[MAX_PATH]);
// The folder of this library, without the separator before the file name.
BOOL DdModuleFolder(WCHAR (&path)[MAX_PATH]);

// For unit tests that link the library's sources: the state attach would make, from a model file
// (null for none). DdDetachForTest releases it.
void DdAttachForTest(HMODULE module, LPCWSTR modelFile);
void DdDetachForTest();
// For unit tests: the folder DdModuleFolder reports in place of this library's (null: its own again).
void DdSetFolderForTest(LPCWSTR folder);
