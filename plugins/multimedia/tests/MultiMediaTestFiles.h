#pragma once
// What the multimedia plug-in's tests share: the plug-in loaded by the
// process's plug-in manager from a folder of the test's own, and pictures
// whose width tells which one a load gave.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dll/plugincore/tests/VXPlugInManagerTests.h"
#include "imaging/VXPIP.h"
#include "testsupport/FileBytes.h"
#include "win32/TextConv.h"

namespace vxpimmtest {

// The plug-in as the manager hands it out (the process's manager: the plug-in
// asks it for the formats).
class MultiMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Copy("vxpimm5E.rkpi");
    folder.Copy("vxpiconfig.xml");
    StartManager();
  }
  void TearDown() override { VXPlugInManager::Instance()->Shutdown(); }
  // Again, after the test changed the configuration.
  void StartManager() {
    VXPlugInManager::Instance()->Shutdown();
    ASSERT_TRUE(VXPlugInManager::Instance()->Startup(&folder.log, folder.Win(), nullptr));
    plugIn = VXPlugInManager::Instance()->GetPlugInForExtension(u".MP3");
    ASSERT_NE(plugIn, nullptr);
  }
  std::string Posix(const std::string& name) const { return folder.root.Posix(name); }
  CString Win(const std::string& name) const { return CString(folder.root.Win(plat::FromUtf8(name)).c_str()); }
  // Loads through the plug-in with a box of that size.
  bool Load(const std::string& name, VXPIP& image, LONG box = 200) {
    VXPIFileFormat::SLoadInfo options;
    options.BoxWidth = box;
    options.BoxHeight = box;
    return plugIn->LoadFile(Win(name), &image, &options, false);
  }
  // The last error of the plug-in.
  std::pair<LONG, std::string> LastError() {
    VXPlugInBase::EErrorClass errorClass = VXPlugInBase::ECNone;
    CString text;
    plugIn->GetLastError(errorClass, text);
    return {static_cast<LONG>(errorClass), plat::ToUtf8(text.view())};
  }

  vxpimgrtest::PlugInFolder folder;
  VXPIFileFormat* plugIn = nullptr;
};

// The bytes of a picture of that size saved in the format; the width tells
// pictures apart.
inline std::vector<BYTE> PictureBytes(const testsupport::TestFolder& root, int width, int height,
                                      VXPIP::EFormat format = VXPIP::eFormatPNG) {
  VXPIP image;
  EXPECT_TRUE(vxpiptest::MakePattern(image, width, height));
  const std::string name = "picture-" + std::to_string(width) + "x" + std::to_string(height) +
                           (format == VXPIP::eFormatPNG ? ".png" : ".jpg");
  EXPECT_TRUE(image.Save(CString(root.Win(plat::FromUtf8(name)).c_str()), format, false, 90, 0.1, true));
  const std::string bytes = testsupport::FileBytes(root.Posix(name));
  return std::vector<BYTE>(bytes.begin(), bytes.end());
}

}  // namespace vxpimmtest
