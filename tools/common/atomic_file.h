// Output of the build-time tools: written through a new file beside the target and a rename, so a
// target is either the old file or the whole new one, never half written.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace ztool {

// False on failure with the reason in *error (when given); the target is then unchanged.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, std::string* error = nullptr);

// The same for content read a piece at a time, never whole in memory: `read` fills the buffer and
// gives the bytes it put there, 0 at the end, or -1 when reading failed (then the target is unchanged
// and *error says the source could not be read).
using ReadSome = std::function<long long(char* buffer, size_t capacity)>;
bool WriteFileAtomicFrom(const std::string& path, const ReadSome& read, std::string* error = nullptr);

}  // namespace ztool
