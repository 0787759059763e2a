#pragma once
// What the whole-program tests of the import/export panel share: the
// program over the photographer's library (PhotographerLibrary.h) on a test
// X server, the family folder's tiles shown, the panel opened from the View
// menu, a tile dragged onto a card as a user drags it, and the module
// presets the settings hold before the first start.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/importexport/RKImportExport.h"
#include "src/app/tests/DesktopSession.h"
#include "src/app/tests/PhotographerLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/XvfbSelection.h"
#include "win32/TextConv.h"

namespace apptest {

class ImportExportDesk : public PhotographerSession {
 protected:
  std::string Map() const { return testsupport::FileBytes(Desktop().MapPath()); }

  // Before the first start: the module's presets, and the panel's one card
  // (of the module, or of its preset when one is named).
  void SeedModule(const CString& module, const std::vector<const CRKImportExport::SPreset*>& presets,
                  const char16_t* cardItem, const CString& cardPreset) {
    VXSettingsStore store;
    ASSERT_TRUE(store.Open(plat::FromUtf8(SettingsDatabaseMadeWin()).c_str(), true, u"settings", true));
    store.SetUserName(VXSettingsStore::GetWindowsUserName());
    CRKMemFile stored(false, 4096, 4096);
    stored << CRKIEManager::kVersion << static_cast<DWORD>(presets.size());
    for (const CRKImportExport::SPreset* preset : presets) ASSERT_TRUE(preset->Store(&stored));
    ASSERT_TRUE(store.SetFileU(CRKIEManager::PresetsKey(module), &stored));
    CRKMemFile view(false, 4096, 4096);
    view << CRKIEManager::kVersion << static_cast<DWORD>(1) << CRKIEManager::kVersion << CString(cardItem) << module
         << cardPreset << static_cast<DWORD>(0);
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
  // The card whose text (the module's name, "/" and the preset's) ends so.
  std::optional<testsupport::MappedPart> CardEndingIn(const std::string& ending) const {
    for (const testsupport::MappedPart& p : Desktop().Parts())
      if (p.kind == "card" && p.text.size() >= ending.size() &&
          p.text.compare(p.text.size() - ending.size(), ending.size(), ending) == 0)
        return p;
    return std::nullopt;
  }

  // The family folder opened by the tree's arrows and chosen until the
  // tile shows, then View, Import and Export: the panel's card awaited.
  ::testing::AssertionResult ShowFamilyAndPanel(testsupport::ProgramChild& child, const std::string& tile,
                                                const std::string& cardEnding,
                                                std::optional<testsupport::MappedPart>& card) {
    testsupport::DesktopProgram desktop = Desktop();
    std::optional<testsupport::MappedPart> drive, library, family;
    if (!testsupport::Eventually([&] { return (drive = DriveRow()).has_value(); }))
      return ::testing::AssertionFailure() << "no drive row\n" << Map();
    if (!Row("library")) desktop.ClickAt(drive->x - 8, drive->CentreY());
    if (!testsupport::Eventually([&] { return (library = Row("library")).has_value(); }))
      return ::testing::AssertionFailure() << "no library row\n" << Map();
    if (!Row(photographer::kFamily.name)) desktop.ClickAt(library->x - 8, library->CentreY());
    if (!testsupport::Eventually([&] { return (family = Row(photographer::kFamily.name)).has_value(); }) ||
        !desktop.Click(*family) || !desktop.AwaitPart("tile", tile))
      return ::testing::AssertionFailure() << "the family's tiles did not show\n" << Map();
    const DesktopTestsWindow frame = DesktopTestsFrame(*this, display_, child.Pid());
    if (!DesktopTestsChooseByKeys(*this, display_, child.Pid(), frame.id, "alt+v", "i"))
      return ::testing::AssertionFailure() << "View, Import and Export not chosen\n" << child.Err();
    if (!testsupport::Eventually([&] { return (card = CardEndingIn(cardEnding)).has_value(); }))
      return ::testing::AssertionFailure() << "no card " << cardEnding << "\n" << Map();
    return ::testing::AssertionSuccess();
  }

  // The tile dragged onto the card: a drag starts off the tile's thumbnail,
  // pressed on its name line, moved along it, then carried onto the card.
  // Each step waits for the program to have taken the one before: the press
  // until the tile is selected (what the drag carries), the first moves
  // until the program's drag has begun (it owns the drag-and-drop
  // selection). A busy program that took the press and moves only after
  // the pointer was let go over the card would begin its drag with the
  // button up, and drop nothing there.
  bool DragTileOnto(const std::string& tile, const testsupport::MappedPart& card) {
    testsupport::DesktopProgram desktop = Desktop();
    const std::optional<testsupport::MappedPart> from = testsupport::PartOf(desktop.Parts(), "tile", tile);
    if (!from) return false;
    const int nameY = from->y + from->height - 6;
    const auto x = [&](const std::vector<std::string>& steps) {
      return DesktopTestsXdotool(*this, display_, steps).has_value();
    };
    // The selection stays owned after a drag: only a session's first drag
    // shows its beginning so, a later one goes on as the first did.
    const auto dragging = [&] { return testsupport::XvfbSelectionOwner(display_, "XdndSelection") != 0; };
    const bool firstDrag = !dragging();
    if (!desktop.MoveTo(from->x + 8, nameY) || !x({"mousedown", "1"})) return false;
    const bool pressed = testsupport::Eventually([&] {
      const std::optional<testsupport::MappedPart> shown = testsupport::PartOf(desktop.Parts(), "tile", tile);
      return shown && shown->Has("selected");
    });
    if (!pressed || !desktop.MoveTo(from->x + 16, nameY) || !desktop.MoveTo(from->x + 24, nameY) ||
        (firstDrag && !testsupport::Eventually(dragging))) {
      x({"mouseup", "1"});
      return false;
    }
    for (int step = 1; step <= 4; ++step)
      if (!desktop.MoveTo(from->x + 24 + (card.CentreX() - from->x - 24) * step / 4,
                          nameY + (card.CentreY() - nameY) * step / 4))
        return false;
    return x({"mouseup", "1"});
  }
};

}  // namespace apptest
