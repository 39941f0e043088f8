// The data-file compiler: turns a text source (README.md in this folder describes it) into the
// bytes of a keyed data file (*.ZPD). Host code only; needs nothing of the platform layer.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Compiles source, read from fileName (named in messages; includes are found beside it).
// On success out holds the whole file; on failure error holds "file:line: message" and out is
// left empty. The same source always gives the same bytes.
// Every file read must be a regular file of bounded size that starts as a source does, and names
// only relative includes that stay inside the source tree (the folder of fileName). A trusted source
// (text a caller composed) may name its own includes anywhere; the program and the fuzz targets
// compile what they read as untrusted.
bool CompileZpd(std::string_view source, const std::string& fileName, std::vector<uint8_t>& out, std::string& error,
                bool trustedSource = true);

// An item of a key: its name and its number value.
struct ZpdItem {
    std::string name;
    int64_t value = 0;
};

// Compiles source as CompileZpd does (read as untrusted) and gives the items of each key named, in the
// source's order; false with "file:line: message" (or the key that is missing) in error.
bool ZpdKeyItems(std::string_view source, const std::string& fileName, const std::vector<std::string>& keys,
                 std::vector<std::vector<ZpdItem>>& items, std::string& error);
