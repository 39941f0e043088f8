/*
 * Compiles model source into a file for the tests and supplies the folders and wide-character
 * paths they pass on. CompileFixture builds the bytes in memory and opens the output file only
 * after the compile has succeeded, so a compile error leaves the target untouched. FixtureFolder
 * has to run before anything is compiled into its folder, because it empties that folder first.
 */
#include "model_fixture.h"

#include <unistd.h>

#include <fstream>
#include <vector>

#include "test_root.h"
#include "zpdc.h"

namespace zt {

const char* const kTestModelSource = R"(
settings FeatureSetting
  MediaTypeDetail = Disable
  FullBleed = Enable
  Rotate180 = Driver
  BookletPrint = Driver
end
key PaperSize paper
  default A4
  item name=A4 text="A4" code=9 width=2100 length=2970
  item name=A3 text="A3" code=8 width=2970 length=4200
  item name=Letter text="Letter" code=1 width=2159 length=2794
end
key OutPaperSize out_paper
  default OutSameAsPaper
  item name=OutSameAsPaper text="Same" code=356
  item name=OutA4 text="A4" code=9
end
key InTray option
  default InTray1
  item name=InTray1 text="Tray 1" value=257 word24=1
  item name=InTray2 text="Tray 2" value=258 word24=1
  item name=PITray1 text="Inserter" value=1001 word24=1
end
key MediaType option
  default Plain
  item name=Plain text="Plain" value=1
  item name=Bond text="Bond" value=3
end
)";

bool CompileFixture(const std::string& source, const std::filesystem::path& file) {
    std::vector<uint8_t> bytes;
    std::string error;
    const std::string kinds = "include \"" + SourceDir() + "/data/kinds.zpds\"\n";
    // Source that holds "section " anywhere is taken as complete; other source, such as
    // kTestModelSource, gets the include line in front.
    const std::string full = source.find("section ") != std::string::npos ? source : kinds + source;
    if (!CompileZpd(full, file.string(), bytes, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::filesystem::path FixtureFolder(const std::string& tag) {
    // The process id keeps parallel test runs apart; the same tag within one process gives the
    // same folder again, emptied.
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("zeltor-" + tag + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    return base;
}

std::u16string WidePath(const std::filesystem::path& file) {
    const std::string s = file.string();
    // Widens byte by byte without decoding UTF-8, so paths are expected to be ASCII.
    return std::u16string(s.begin(), s.end());
}

std::u16string WideFolder(const std::filesystem::path& folder) { return WidePath(folder) + u"/"; }

}  // namespace zt
