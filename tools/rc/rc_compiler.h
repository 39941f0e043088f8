// zrc: our resource compiler. Compiles a resource script (a familiar subset of the language) into
// resources (type, name, language -> bytes) in the standard binary layouts, and emits them as a C++
// source that a library compiles in and publishes through its resource table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zrc {

// A resource type or name: a 16-bit ordinal or an upper-cased name.
struct ResName {
  bool isId = true;
  uint16_t id = 0;
  std::u16string name;
};

struct Resource {
  ResName type;
  ResName name;
  uint16_t language = 0;
  std::vector<uint8_t> data;
  std::string where;  // "file:line" of the statement, for messages
};

struct Options {
  std::vector<std::string> includeDirs;  // searched for #include files and resource files
  uint16_t defaultLanguage = 0x0409;     // until a LANGUAGE statement says otherwise
};

struct Result {
  std::vector<Resource> resources;       // sorted by type, name, language
  std::vector<std::string> dependencies; // every file read (scripts, headers, resource files)
};

// Compiles a script file. On failure `error` is "file:line: message" and `out` is unchanged.
bool CompileFile(const std::string& path, const Options& options, Result& out, std::string& error);
// Compiles script text as if read from `fileName` (relative files are looked up beside it).
bool CompileText(std::string_view text, const std::string& fileName, const Options& options, Result& out,
                 std::string& error);

// The C++ source that defines the resource table of a library.
std::string EmitCpp(const Result& result, const std::string& scriptName);
// A make-style dependency file naming every input of the output.
std::string EmitDepfile(const std::string& output, const Result& result);

// Writes a whole file through a new file and a rename; false on failure (nothing left behind).
bool WriteFileAtomic(const std::string& path, const std::string& data);

}  // namespace zrc
