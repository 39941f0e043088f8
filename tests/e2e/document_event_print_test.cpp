// Jobs printed through the platform's printer DC with the UI core's document events: the job identifier
// the UI core makes reaches the PJL header and the notification library, and a job whose settings ask
// for a watermark prints it where they put it (read back by the independent interpreter).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pjl_lines.h"
#include "settings_records.h"
#include "spool_render.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/gdi.h"
#include "win/modules.h"
#include "win/printui.h"
#include "win/spooler.h"

namespace {

namespace fs = std::filesystem;
constexpr char16_t kPrinter[] = u"Stamp Printer";

class DocumentEventPrint : public zt::MachineTest {
 protected:
  void SetUp() override {
    // The driver folder with the outside notification library's stand-in beside the driver.
    folder_ = zt::ScratchDir("driver");
    for (const auto& entry : fs::directory_iterator(zt::BinDir())) {
      const std::string ext = entry.path().extension().string();
      if (ext == ".DLL" || ext == ".ZPD") fs::copy_file(entry.path(), fs::path(folder_) / entry.path().filename());
    }
    fs::copy_file(fs::path(NOTIFY_STANDIN_DIR) / "ZELTOR_N.DLL", fs::path(folder_) / "ZELTOR_N.DLL");
    log_ = zt::ScratchDir("notify") + "/notify.log";
    setenv("ZELTOR_NOTIFY_LOG", log_.c_str(), 1);
    const std::u16string folder(folder_.begin(), folder_.end());
    ASSERT_TRUE(PlatInstallPrinter(kPrinter, u"ZELTOR TL8810", folder.c_str(), u"LPT1:", nullptr));
  }
  void TearDown() override { unsetenv("ZELTOR_NOTIFY_LOG"); }

  // The driver's default DEVMODE of the printer, through the UI core as the spooler asks for it.
  std::vector<BYTE> DefaultDevMode() {
    const std::u16string path = std::u16string(folder_.begin(), folder_.end()) + u"/ZELTOR_C.DLL";
    HMODULE lib = LoadLibraryW(path.c_str());
    EXPECT_NE(lib, nullptr);
    typedef BOOL(WINAPI * ConvertProc)(LPWSTR, PDEVMODEW, PDEVMODEW, PLONG, DWORD);
    auto convert = reinterpret_cast<ConvertProc>(GetProcAddress(lib, "DrvConvertDevMode"));
    std::vector<BYTE> out(DRIVERDEVMODE_SIZE, 0);
    LONG size = DRIVERDEVMODE_SIZE;
    EXPECT_TRUE(convert && convert(const_cast<LPWSTR>(kPrinter), nullptr, reinterpret_cast<PDEVMODEW>(out.data()),
                                   &size, CDM_DRIVER_DEFAULT));
    FreeLibrary(lib);
    return out;
  }
  static OEMDEV* Oem(std::vector<BYTE>& dm) { return reinterpret_cast<OEMDEV*>(dm.data() + 224); }

  // Prints one page with the DEVMODE; the spooler's job number.
  int PrintPage(std::vector<BYTE>& dm) {
    OEMDEV* oem = Oem(dm);
    oem->dwCheckSum = OEMDevChecksum(oem);
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, reinterpret_cast<const DEVMODEW*>(dm.data()));
    EXPECT_NE(dc, nullptr) << GetLastError();
    if (!dc) return 0;
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = u"stamped";
    const int job = StartDocW(dc, &info);
    EXPECT_GT(job, 0) << GetLastError();
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    return job;
  }
  static std::string SpoolPath(int job) {
    char16_t path[1024] = {};
    if (!PlatGetSpoolFileName(kPrinter, static_cast<DWORD>(job), path, 1024)) return "";
    return std::string(path, path + std::char_traits<char16_t>::length(path));
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Whether the platform writes text on printer DCs yet.
  static bool PrinterDcText() {
    HDC dc = CreateDCW(u"WINSPOOL", kPrinter, nullptr, nullptr);
    if (!dc) return false;
    DOCINFOW info{};
    info.cbSize = sizeof info;
    info.lpszDocName = u"probe";
    bool ok = false;
    if (StartDocW(dc, &info) > 0 && StartPage(dc) > 0) {
      ok = ExtTextOutW(dc, 100, 100, 0, nullptr, u"x", 1, nullptr) != FALSE;
      EndPage(dc);
      AbortDoc(dc);
    }
    DeleteDC(dc);
    return ok;
  }

  std::string folder_, log_;
};

TEST_F(DocumentEventPrint, TheJobIdentifierReachesTheHeaderAndTheNotificationLibrary) {
  std::vector<BYTE> dm = DefaultDevMode();
  const int job = PrintPage(dm);
  ASSERT_GT(job, 0);
  const zt::PjlJob pjl = zt::SplitPjl(Read(SpoolPath(job)));
  std::string id;
  const std::regex line("@PJL SET QZJOBID=\"(ACDE48[0-9A-F]{20})\"");
  for (const std::string& l : pjl.lines) {
    std::smatch m;
    if (std::regex_match(l, m, line)) id = m[1];
  }
  ASSERT_EQ(id.size(), 26u);
  EXPECT_EQ(Read(log_), id + " Stamp Printer\n");
  const zt::Rendered r = zt::RenderSpoolFile(SpoolPath(job), zt::ScratchDir("render"));
  if (!r.available) GTEST_SKIP() << r.output;
  EXPECT_TRUE(r.ok) << r.output;
}

TEST_F(DocumentEventPrint, AWatermarkPrintsWhereItsSettingsPutIt) {
  // The watermark's face in the machine root's fonts, as an installed system has it.
  const std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(face)) GTEST_SKIP() << face << " is not installed";
  ASSERT_TRUE(PlatInstallFont(std::u16string(face.begin(), face.end()).c_str()));
  ASSERT_TRUE(PrinterDcText()) << "no text on the printer DC";
  std::vector<BYTE> dm = DefaultDevMode();
  OEMDEV* oem = Oem(dm);
  oem->bWmk = 1;
  WatermarkRecord& wm = oem->WmkInfo;
  std::memset(wm.szWmkStr, 0, sizeof wm.szWmkStr);
  std::memcpy(wm.szWmkStr, u"CONFIDENTIAL", 26);
  std::memset(wm.szFontName, 0, sizeof wm.szFontName);
  std::memcpy(wm.szFontName, u"DejaVu Sans", 24);
  wm.nStyle = 1;
  wm.wSize = 48;
  wm.crColor = 0;
  wm.nAngle = 0;
  wm.ptWmkPos = {0, 50};  // half way up from the centre: a quarter of the page from the top
  wm.wFrame = 3;
  wm.bMultiStamp = 0;
  wm.bFstPg = 0;
  const int job = PrintPage(dm);
  ASSERT_GT(job, 0);
  const zt::Rendered r = zt::RenderSpoolFile(SpoolPath(job), zt::ScratchDir("bbox"), 72, "bbox");
  if (!r.available) GTEST_SKIP() << r.output;
  ASSERT_TRUE(r.ok) << r.output;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.output, m, std::regex("%%HiResBoundingBox: ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+)")))
      << r.output;
  const double x0 = std::stod(m[1]), y0 = std::stod(m[2]), x1 = std::stod(m[3]), y1 = std::stod(m[4]);
  // Letter (the default model's paper) in points: the mark is centred across and its centre a quarter down
  // from the top.
  const double width = 612, height = 792;
  EXPECT_NEAR((x0 + x1) / 2, width / 2, 30);
  EXPECT_NEAR(height - (y0 + y1) / 2, height / 4, 40);
  EXPECT_GT(x1 - x0, 100);
}

}  // namespace
