// Helpers shared by the model-data loaders (model_data.cpp, feature_settings.cpp, option_lists.cpp).
// Not for other code: the loaders' public names are in model_data.h.
#pragma once
#include <cstddef>
#include <cstring>

#include "win/types.h"
#include "zpd_reader.h"

struct ModelData;
struct ZpdFile;

namespace model_detail {

// Names and values of the data files: equal without regard to (ASCII) case over the whole text.
inline bool SameText(const char* a, const char* b) { return ZpdSameText(a, b); }
// The same, where case matters.
inline bool SameTextExact(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// Zero-filled block from the platform heap; FreeBlock takes null.
void* AllocZeroed(size_t bytes);
void FreeBlock(void* block);

// Size of the file's bytes as opened; counts read from the file are checked against it.
DWORD FileSize(const ZpdFile* file);

// Calls apply for each name=value pair of the setting block key, in file order, with both texts
// NUL-terminated inside their 32 bytes. False when the key is absent; a block whose pairs do not
// lie inside the file is not read.
using SettingPairFn = void (*)(void* context, const char* name, const char* value);
bool ForEachSettingPair(ZpdFile* file, const char* key, SettingPairFn apply, void* context);

// Fields of the record by offset: the record is packed, so values go in and out by byte copies.
inline void PutField(ModelData* model, size_t offset, const void* value, size_t width) {
    std::memcpy(reinterpret_cast<BYTE*>(model) + offset, value, width);
}
inline void PutLong(ModelData* model, size_t offset, LONG value) { PutField(model, offset, &value, sizeof(value)); }
inline LONG GetLong(const ModelData* model, size_t offset) {
    LONG value;
    std::memcpy(&value, reinterpret_cast<const BYTE*>(model) + offset, sizeof(value));
    return value;
}

// The option lists by key, in the forms model_data.cpp loads them in its fixed order; false for a
// key that names no list.
bool LoadOptionListByKey(ZpdFile* file, ModelData* model, const char* key);

}  // namespace model_detail
