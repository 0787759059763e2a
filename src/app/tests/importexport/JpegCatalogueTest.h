#pragma once
// The fixtures of the modules and their dialogs: a settings store, the GUI
// with the program's texts and the import/export manager (its built-in
// modules, or the test's own while a ModulesForTesting of the test is in
// force); for the runs over real files also a catalogue of JPEG files the
// test writes under src\ and scans (the last one then taken off the disk,
// so the catalogue knows a file the disk has not), lent to the application.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/SettingsStoreTestSupport.h"
#include "src/app/tests/importexport/ImageExportTestSupport.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace imageexporttest {

class ModuleManagerTest : public apptest::SettingsStoreTest {
 public:
  void SetUp() override { SetUpManager(); }
  void SetUpManager() {
    SettingsStoreTest::SetUp();
    ASSERT_TRUE(StartGuiWithProgramTexts());
    manager_ = std::make_unique<CRKIEManager>();
    manager_->Load();
  }
  void TearDown() override {
    manager_.reset();
    SettingsStoreTest::TearDown();
  }

  std::unique_ptr<CRKIEManager> manager_;
};

class JpegCatalogueTest : public apptest::SettingsStoreTest {
 public:
  // The files src\<name>.jpg of w x h pixels, scanned in order into ids_;
  // the last is then removed from the disk.
  void SetUpCatalogue(const std::vector<std::string>& names, int w, int h, const char16_t* title) {
    SettingsStoreTest::SetUp();
    ASSERT_TRUE(StartGuiWithProgramTexts());
    std::filesystem::create_directories(dir_.Posix("src"));
    for (const std::string& name : names) WriteJpeg("src/" + name + ".jpg", w, h);
    engine_ = apptest::OpenTestCatalogue(&log_, &fs_, dir_, title, false);
    ASSERT_NE(engine_, nullptr);
    ASSERT_EQ(engine_->ScanFolders(std::vector<CString>{Win("src/")}, true, nullptr, nullptr, nullptr, 0), 10001u);
    std::vector<CString> files;
    for (const std::string& name : names) files.push_back(Win("src/" + name + ".jpg"));
    engine_->ScanFiles(files, false);
    for (const std::string& name : names) {
      ids_.push_back(engine_->GetFile(Win("src/" + name + ".jpg"), 0));
      ASSERT_NE(ids_.back(), 0u) << name;
    }
    std::filesystem::remove(dir_.Posix("src/" + names.back() + ".jpg"));
    app_.LendEngineForTesting(engine_.get());
    manager_ = std::make_unique<CRKIEManager>();
    manager_->Load();
  }
  void TearDown() override {
    manager_.reset();
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
    SettingsStoreTest::TearDown();
  }

  void WriteJpeg(const std::string& relative, int w, int h) {
    const std::string png = dir_.Posix(relative + ".png");
    testsupport::WriteBytes(png, testsupport::PngBytes(testsupport::Picture::Filled(w, h, 0xFF3366CCu)));
    testsupport::ToolOutput({"vips", "copy", png, dir_.Posix(relative)});
    std::filesystem::remove(png);
  }
  CString Win(std::string relative) const {
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return CString(dir_.Win(plat::FromUtf8(relative)).c_str());
  }

  CTZLLogfile log_;
  VXFileSystem fs_;
  std::unique_ptr<CRKEngine5> engine_;
  std::vector<UINT> ids_;
  std::unique_ptr<CRKIEManager> manager_;
};

}  // namespace imageexporttest
