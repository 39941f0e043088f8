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
bool CompileZpd(std::string_view source, const std::string& fileName, std::vector<uint8_t>& out,
                std::string& error);
