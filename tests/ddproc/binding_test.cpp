// The names the two libraries bind of each other: every export ZELTOR_U binds of ZELTOR_D, and the
// dialog services ZELTOR_D binds of ZELTOR_U, from the real libraries of the driver folder; and the
// dialog hook giving every page's messages back.
#include <gtest/gtest.h>

#include <string>

#include "dd_module.h"
#include "dialogs/dialog_hook.h"
#include "test_root.h"
#include "win/modules.h"
#include "win/user.h"

namespace {

// The printer view and the logos are not part of ZELTOR_D yet.
bool Unbuilt(const std::string& name) {
  return name == "DrawPrinterView" || name == "DrawLogoImage" || name == "DrawLogoVersionTab";
}

class Binding : public zt::MachineTest {
 protected:
  HMODULE Load(const char* file) {
    const std::string path = zt::BinDir() + "/" + file;
    return LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
  }
};

TEST_F(Binding, EveryNameEachLibraryBindsOfTheOtherResolves) {
  HMODULE dd = Load("ZELTOR_D.DLL");
  ASSERT_NE(dd, nullptr);
  const char* const names[] = {
      "DrawPrinterView", "MIB_IsAccessOK", "MIB_IsModelOK", "MIB_OptionRequest", "MIB_MrkSupRequest",
      "MIB_OverlayRequest", "MIB_FreeOverlayInfo", "MIB_ProfileRequest", "MIB_FreeProfileInfo",
      "GET_MrkSupItemList", "DrawLogoImage", "DrawLogoVersionTab", "DDProc_DeviceCapabilities", "DDProc_DlgProc",
      "DDProc_FeatureNameItemTable", "DDProc_FeatureNameValuePtr", "DDProc_GetPrinterIPAddress",
      "DDProc_InfinitePaperStatus", "DDProc_EntryPaperNameStatus", "DDProc_CheckStopEntryPaper",
      "DDProc_CheckPPSSettingChangeCBTray", "DDProc_PaperProFileStatus", "DDProc_IsEnableBdcLib",
      "DDProc_GetPrinterInfo_MIB2", "DDProc_GetPrinterStatus_USB", "DDProc_DeletePrinterStatus_USB",
      "DDProc_IsSupportModel_USB", "DDProc_OptionRequest_USB", "DDProc_InputTrayStatus_USB",
      "DDProc_Chk_ChangeMessage_Staple", "DDProc_Chk_ChangeMessage_Punch", "DDProc_Chk_AvailablePunch",
      "DDProc_Chk_AvailableStaple", "DDProc_CheckStopPBCoverTray", "DDProc_lGetMaxCheckValue",
      "DDProc_FBPostCardStatus", "DDProc_ColorConfigStatus"};
  for (const char* name : names)
    EXPECT_EQ(GetProcAddress(dd, name) != nullptr, !Unbuilt(name)) << name;
  FreeLibrary(dd);

  // ZELTOR_D's dialogs bind these services of ZELTOR_U.
  HMODULE ui = Load("ZELTOR_U.DLL");
  ASSERT_NE(ui, nullptr);
  for (const char* name : UiProcServiceNames) EXPECT_NE(GetProcAddress(ui, name), nullptr) << name;
  FreeLibrary(ui);
}

TEST_F(Binding, TheHookGivesEveryPageItsMessagesBack) {
  struct Case {
    LONG dialog, message;
    WPARAM wParam;
  };
  for (const Case& c : {Case{100, WM_INITDIALOG, 0}, Case{156, WM_COMMAND, 1847}, Case{156, WM_COMMAND, 0x10737},
                        Case{122, WM_COMMAND, 1}, Case{3490, WM_DESTROY, 0}}) {
    LONG handled = 0;
    EXPECT_EQ(DDProc_DlgProc(c.dialog, nullptr, c.message, c.wParam, 0, &handled), 0) << c.dialog;
    EXPECT_EQ(handled, 0) << c.dialog;
  }
}

TEST_F(Binding, TheServicesBindFromTheLibraryBesideThisOne) {
  const std::string bin = zt::BinDir();
  const std::u16string folder(bin.begin(), bin.end());
  DdSetFolderForTest(folder.c_str());
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(BuildUiProcDllPath(path));
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(path)), folder + u"/ZELTOR_U.DLL");
  ASSERT_TRUE(BindUiProcServices());
  for (int i = 0; i < UI_SERVICE_COUNT; ++i)
    EXPECT_NE(UiProcEntry(static_cast<UiProcService>(i)), nullptr) << UiProcServiceNames[i];
  ReleaseUiProcServices();
  EXPECT_EQ(UiProcEntry(UI_DoConstraints), nullptr);
  // Without the library beside it the dialogs get no services.
  const std::u16string empty = folder + u"/nowhere";
  DdSetFolderForTest(empty.c_str());
  EXPECT_FALSE(BindUiProcServices());
  EXPECT_EQ(UiProcEntry(UI_MyDialogBox), nullptr);
  DdSetFolderForTest(nullptr);
}

}  // namespace
