// Output of the build-time tools: written through a new file beside the target and a rename, so a
// target is either the old file or the whole new one, never half written.
#pragma once
#include <cstddef>
#include <string>

namespace ztool {

// False on failure with the reason in *error (when given); the target is then unchanged.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, std::string* error = nullptr);

}  // namespace ztool
