// The whole program over the photographer's library (PhotographerLibrary.h)
// on a test X server, as a user drives the import/export panel: with a text
// export preset the settings hold, the panel shown from the View menu, a
// file's tile dragged from the file window onto the preset's card writes
// the preset's text file with that file in it, and the module says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "src/app/importexport/RKIETextExport.h"
#include "src/app/tests/ImportExportDesk.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/XvfbServer.h"
#include "win32/TextConv.h"

namespace {

using namespace apptest;

constexpr const char* kPanelFirstTile = "IMG_4001.jpg";
constexpr const char16_t* kPanelPresetName = u"Plain list";
constexpr const char16_t* kPanelPresetItem = u"5B1C2E7A-0D94-4F36-8A51-C7E3F92B60D4";

class OrvidaImportExportPanel : public ImportExportDesk {
 protected:
  std::string Output() const { return dir_.Posix("export/list.txt"); }
  // The settings before the first start: the text export's preset writing
  // the files' full names into the output file, and its card in the panel.
  void SeedSettings() {
    std::filesystem::create_directories(dir_.Posix("export"));
    CRKIETextExport::SMyPreset preset;
    preset.Reset();
    preset.strModule = CRKIETextExport::kModuleId;
    preset.strName = kPanelPresetName;
    preset.fileName = CString(dir_.Win(u"export\\list.txt").c_str());
    SeedModule(CRKIETextExport::kModuleId, {&preset}, kPanelPresetItem, kPanelPresetName);
  }
};

}  // namespace

TEST_F(OrvidaImportExportPanel, AFileDraggedOntoTheTextExportPresetsCardIsWrittenToItsFile) {
  SeedSettings();
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  testsupport::DesktopProgram desktop = Desktop();

  std::optional<testsupport::MappedPart> card;
  ASSERT_TRUE(ShowFamilyAndPanel(*child, kPanelFirstTile, "/Plain list", card));

  // The tile dragged onto the card: the preset's file holds the file's name.
  ASSERT_TRUE(DragTileOnto(kPanelFirstTile, *card)) << Map();
  ASSERT_TRUE(testsupport::Eventually([&] {
    return testsupport::FileBytes(Output()).find(kPanelFirstTile) != std::string::npos;
  })) << "no export in " << Output() << "\n" << child->Err() << Log();
  EXPECT_EQ(testsupport::FileBytes(Output()).find("IMG_4002.jpg"), std::string::npos) << "only the dragged file";
  // The module's report of what it wrote, closed by its OK.
  ASSERT_TRUE(desktop.AwaitWindow("STATIC", "The text export is complete.")) << Map();
  const std::optional<testsupport::MappedWindow> ok = desktop.AwaitWindow("BUTTON", "OK");
  ASSERT_TRUE(ok) << Map();
  ASSERT_TRUE(desktop.Click(*ok));

  EXPECT_TRUE(ExitThroughDatabaseMenu(*child));
}
