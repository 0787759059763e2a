// The whole program over the photographer's library (PhotographerLibrary.h)
// on a test X server, as a user drives the import/export panel: with a text
// export preset the settings hold, the panel shown from the View menu, a
// file's tile dragged from the file window onto the preset's card writes
// the preset's text file with that file in it, and the module says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/RKMemFile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/importexport/RKIETextExport.h"
#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/XvfbServer.h"
#include "win32/TextConv.h"

namespace {

using namespace apptest;
namespace lib = apptest::photographer;

constexpr const char* kPanelFirstTile = "IMG_4001.jpg";
constexpr const char16_t* kPanelPresetName = u"Plain list";
constexpr const char16_t* kPanelPresetItem = u"5B1C2E7A-0D94-4F36-8A51-C7E3F92B60D4";

class OrvidaImportExportPanel : public PhotographerSession {
 protected:
  std::string Map() const { return testsupport::FileBytes(Desktop().MapPath()); }
  std::string Output() const { return dir_.Posix("export/list.txt"); }
  // The settings before the first start: the text export's preset writing
  // the files' full names into the output file, and its card in the panel.
  void SeedSettings() {
    std::filesystem::create_directories(dir_.Posix("export"));
    VXSettingsStore store;
    ASSERT_TRUE(store.Open(plat::FromUtf8(SettingsDatabaseMadeWin()).c_str(), true, u"settings", true));
    store.SetUserName(VXSettingsStore::GetWindowsUserName());
    const CString module = CRKIETextExport::kModuleId;
    CRKIETextExport::SMyPreset preset;
    preset.Reset();
    preset.strModule = module;
    preset.strName = kPanelPresetName;
    preset.fileName = CString(dir_.Win(u"export\\list.txt").c_str());
    CRKMemFile presets(false, 4096, 4096);
    presets << CRKIEManager::kVersion << static_cast<DWORD>(1);
    ASSERT_TRUE(preset.Store(&presets));
    ASSERT_TRUE(store.SetFileU(CRKIEManager::PresetsKey(module), &presets));
    CRKMemFile view(false, 4096, 4096);
    view << CRKIEManager::kVersion << static_cast<DWORD>(1) << CRKIEManager::kVersion << CString(kPanelPresetItem)
         << module << CString(kPanelPresetName) << static_cast<DWORD>(0);
    ASSERT_TRUE(store.SetFileU(CRKIEManager::kViewKey, &view));
    store.Close();
  }
  std::optional<testsupport::MappedPart> Row(const std::string& name) const {
    for (const testsupport::MappedPart& p : Desktop().Parts())
      if (p.kind == "treeitem" && (p.text == name || p.text.rfind(name + " (", 0) == 0)) return p;
    return std::nullopt;
  }
  std::optional<testsupport::MappedPart> DriveRow() const {
    bool root = false;
    for (const testsupport::MappedPart& p : Desktop().Parts()) {
      if (p.kind != "treeitem") continue;
      if (root) return p;
      root = p.text.rfind("Database", 0) == 0;
    }
    return std::nullopt;
  }
  // The preset's card in the panel, its text the module's name and the preset's.
  std::optional<testsupport::MappedPart> PresetCard() const {
    for (const testsupport::MappedPart& p : Desktop().Parts())
      if (p.kind == "card" && p.text.size() > 11 && p.text.compare(p.text.size() - 11, 11, "/Plain list") == 0) return p;
    return std::nullopt;
  }
};

}  // namespace

TEST_F(OrvidaImportExportPanel, AFileDraggedOntoTheTextExportPresetsCardIsWrittenToItsFile) {
  SeedSettings();
  testsupport::XvfbServer server;
  auto child = OpenLibrary(server);
  ASSERT_TRUE(child);
  testsupport::DesktopProgram desktop = Desktop();

  // The family folder opened by the tree's arrows and chosen: its tiles show.
  std::optional<testsupport::MappedPart> drive, library, family;
  ASSERT_TRUE(testsupport::Eventually([&] { return (drive = DriveRow()).has_value(); })) << Map();
  if (!Row("library")) ASSERT_TRUE(desktop.ClickAt(drive->x - 8, drive->CentreY()));
  ASSERT_TRUE(testsupport::Eventually([&] { return (library = Row("library")).has_value(); })) << Map();
  if (!Row(lib::kFamily.name)) ASSERT_TRUE(desktop.ClickAt(library->x - 8, library->CentreY()));
  ASSERT_TRUE(testsupport::Eventually([&] { return (family = Row(lib::kFamily.name)).has_value(); })) << Map();
  ASSERT_TRUE(desktop.Click(*family));
  const std::optional<testsupport::MappedPart> tile = desktop.AwaitPart("tile", kPanelFirstTile);
  ASSERT_TRUE(tile) << Map();

  // View, Import and Export: the panel with the preset's card.
  const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child->Pid());
  ASSERT_TRUE(DesktopTestsChooseByKeys(*this, display_, child->Pid(), frame.id, "alt+v", "i")) << child->Err();
  std::optional<testsupport::MappedPart> card;
  ASSERT_TRUE(testsupport::Eventually([&] { return (card = PresetCard()).has_value(); })) << Map();

  // The tile dragged onto the card: the preset's file holds the file's name.
  const std::optional<testsupport::MappedPart> from = testsupport::PartOf(desktop.Parts(), "tile", kPanelFirstTile);
  ASSERT_TRUE(from) << Map();
  // A drag starts off the tile's thumbnail: pressed on its name line, moved
  // along it, then carried onto the card.
  const int nameY = from->y + from->height - 6;
  const auto x = [&](const std::vector<std::string>& steps) { return DesktopTestsXdotool(*this, display_, steps).has_value(); };
  ASSERT_TRUE(desktop.MoveTo(from->x + 8, nameY) && x({"mousedown", "1"}));
  ASSERT_TRUE(desktop.MoveTo(from->x + 16, nameY) && desktop.MoveTo(from->x + 24, nameY));
  for (int step = 1; step <= 4; ++step)
    ASSERT_TRUE(desktop.MoveTo(from->x + 24 + (card->CentreX() - from->x - 24) * step / 4,
                               nameY + (card->CentreY() - nameY) * step / 4));
  ASSERT_TRUE(x({"mouseup", "1"}));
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
