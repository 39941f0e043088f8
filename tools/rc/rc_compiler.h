// zrc: our resource compiler. Compiles a resource script (a familiar subset of the language) into
// resources (type, name, language -> bytes) in the standard binary layouts, and emits them as one blob
// of their bytes and a small C++ source that links the blob in (.incbin) and publishes the library's
// resource table.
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
    std::vector<Resource> resources;        // sorted by type, name, language
    std::vector<std::string> dependencies;  // every file read (scripts, headers, resource files)
};

// Compiles a script file. On failure `error` is "file:line: message" and `out` is unchanged.
bool CompileFile(const std::string& path, const Options& options, Result& out, std::string& error);
// Compiles script text as if read from `fileName` (relative files are looked up beside it).
bool CompileText(std::string_view text, const std::string& fileName, const Options& options, Result& out,
                 std::string& error);

// The resources' bytes end to end, each at a multiple of 8 bytes.
std::vector<uint8_t> EmitBlob(const Result& result);
// The C++ source that defines the resource table of a library over `blob` (EmitBlob's), which the
// assembler reads from `blobPath` when the source is compiled.
std::string EmitCpp(const Result& result, const std::string& scriptName, const std::string& blobPath,
                    const std::vector<uint8_t>& blob);
// Where zrc writes the blob of an output: its name with the extension ".bin" (out.cpp -> out.bin).
std::string BlobPathFor(const std::string& output);
// A make-style dependency file naming every input of the output.
std::string EmitDepfile(const std::string& output, const Result& result);

// Writes a whole file through a new file and a rename; false on failure (nothing left behind).
bool WriteFileAtomic(const std::string& path, const std::string& data);

}  // namespace zrc
