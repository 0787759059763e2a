// The state icons of the metadata panel over a real catalogue, on the
// offscreen platform: the row's cells, cycles, toggles and notices; one
// table of clicks and what the catalogue holds afterwards for all chosen
// files (flag cycle, pin masks, bookmark, dot, a double click that writes
// nothing), each task undone in turn; an off-line file; the read-only
// attribute on disk through its task and its undo, and a file it cannot
// change named; a task that fails on a locked database.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "base/BitVector.h"
#include "gui/RKPaintManager.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/metabase/VXMDTemplate.h"
#include "sq/RKSQLite.h"
#include "sq/RKSQLiteTesting.h"
#include "src/app/mdpanel/RKControlIcons.h"
#include "src/app/mdpanel/RKControlIconsWnd.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "win32/ScopeExit.h"

namespace {

using Row = CRKControlIconsWnd;

// The collections the icons stand for, in this order in State().
constexpr int kIconsTestCollections[] = {2, 11, 12, 31, 32, 33, 51, 52, 53};

// Records the row's notices.
class IconsProbe : public CWnd {
 public:
  std::vector<WPARAM> notices;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == Row::NotifyMessage()) {
      notices.push_back(wParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// A click (or a double click, as the system sends it) on the cell of the image.
void IconsClick(Row& row, int image, bool twice = false) {
  const Row::SIcon* icon = row.FindIcon(image);
  ASSERT_NE(icon, nullptr) << image;
  const CPoint at = icon->rect.CenterPoint() + CPoint(1, 1);
  const LPARAM where = MAKELPARAM(at.x, at.y);
  row.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, where);
  row.SendMessage(WM_LBUTTONUP, 0, where);
  if (!twice) return;
  row.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, where);
  row.SendMessage(WM_LBUTTONUP, 0, where);
}

// "image" of the visible icon of each cell, a "*" after one that is on.
std::string IconsShown(const Row& row) {
  std::string out;
  for (const Row::SIcon& icon : row.Icons()) {
    if (icon.nFlags & Row::eIconHidden) continue;
    out += (out.empty() ? "" : " ") + std::to_string(icon.nImage) + ((icon.nFlags & Row::eIconOn) ? "*" : "");
  }
  return out;
}

// The small icon strip, each item in a colour of its own, and the red
// pin's command for its tool tip.
void IconsShape(testsupport::ResourceFile& file) {
  file.Set("id_map", file.Section("id_map") + "<rid resid=\"IDB_FILEWND_ICONS_16\">84</rid>"
                                              "<rid resid=\"ID_CMD_COLLECTION_PIN_RED\">45633</rid>");
  std::string commands = file.Section("command_table");
  commands.insert(commands.rfind("</command_group>"),
                  "<cmd resid=\"ID_CMD_COLLECTION_PIN_RED\"><c xml:lang=\"x-default\">&amp;Red Pin</c></cmd>");
  file.Set("command_table", commands);
  file.Set("bitmap_table", file.Section("bitmap_table") +
                               "<bitmap resid=\"IDB_FILEWND_ICONS_16\" itemwidth=\"16\">"
                               "<bm xml:lang=\"x-default\">icons16.png</bm></bitmap>");
  file.pictures.emplace_back("icons16.png", testsupport::PngBytes(testsupport::StripPicture(
                                                17, 16, 16, mdpaneltest::SliceArgb)));
}

class ControlIcons : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(3, std::string(), IconsShape);
    ASSERT_TRUE(program_->ready);
    // The built-in collections an opened database has.
    ASSERT_EQ(Collections().Create(), 10001u);
    container_ = containertest::MakeContainer(*program_, 0, &program_->framed.frame);
    ASSERT_NE(container_, nullptr);
    container_->InnerSetValues(containertest::Ids(3), 1);
    ASSERT_GT(container_->GetPanelCount(), 0);
    CRKControlPanel* panel = container_->GetPanel(0);
    icons_ = new CRKControlIcons(panel);
    icons_->SetSize(CSize(0, icons_->GetLineSize().cy));
    panel->AddControl(icons_);
    container_->RecalcLayout(true);
    icons_->LoadValue();
    ASSERT_NE(icons_->GetWnd()->GetSafeHwnd(), nullptr);
  }
  void TearDown() override {
    if (container_ && container_->GetSafeHwnd()) container_->DestroyWindow();
    container_.reset();
  }
  CRKEngine5& Engine() { return program_->Engine(); }
  CRKCollectionManager& Collections() { return Engine().CollectionManager(); }
  Row& Wnd() { return *icons_->GetWnd(); }
  // "collection:files" of the state collections that hold any of 1 .. 3.
  std::string State() {
    std::string out;
    for (int collection : kIconsTestCollections) {
      CBitVector members;
      Collections().GetCollectionOids(collection, members, false);
      std::string files;
      for (UINT id = 1; id <= 3; ++id)
        if (members.Test(id)) files += std::to_string(id);
      if (!files.empty()) out += (out.empty() ? "" : " ") + std::to_string(collection) + ":" + files;
    }
    return out;
  }
  std::string Said(const std::function<void()>& calls) { return appevents::Said(program_->framed.folder, calls); }

  std::optional<containertest::Program> program_;
  std::unique_ptr<CRKControlContainerWnd> container_;
  CRKControlIcons* icons_ = nullptr;
};

}  // namespace

// The row alone: cells at 2 + k (w + 4), the cycles and toggles, the
// changed marks, the notices, and a double click taking a click back.
TEST_F(ControlIcons, TheRowCyclesAndTogglesItsIconsAndTellsOfClicks) {
  if (!testsupport::InFreshProcess()) return;
  IconsProbe probe;
  ASSERT_TRUE(probe.CreateEx(0, nullptr, u"probe", WS_CHILD, CRect(0, 0, 10, 10), &program_->framed.frame, 5));
  Row row(&probe, true);
  ASSERT_TRUE(row.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 40), &program_->framed.frame, 6));
  const int w = row.GetItemWidth();
  EXPECT_GE(w, 16);
  EXPECT_EQ(row.GetIdealSize().cx, 12 * (w + 4) + 4);
  const struct {
    int image, cell;
  } cells[] = {{0, 0}, {6, 1}, {7, 1}, {8, 1}, {9, 2}, {12, 2}, {13, 3}, {14, 4}, {15, 5}, {16, 6}};
  for (const auto& c : cells) {
    ASSERT_NE(row.FindIcon(c.image), nullptr) << c.image;
    EXPECT_EQ(row.FindIcon(c.image)->rect, CRect(2 + c.cell * (w + 4), 2, 2 + c.cell * (w + 4) + w, 2 + w)) << c.image;
  }
  EXPECT_EQ(IconsShown(row), "0 8 12 13 14 15 16");
  EXPECT_EQ(row.HitTest(CPoint(3, 3)), nullptr) << "the margin of 4 takes no clicks";

  const struct Step {
    const char* what;
    int image;
    bool twice;
    std::string shown;
    std::vector<int> changed;
    size_t notices;
  } steps[] = {
      {"the flag cell: flag on", 8, false, "0 6* 12 13 14 15 16", {6}, 1},
      {"again: flag off", 6, false, "0 7* 12 13 14 15 16", {6, 7}, 2},
      {"again: no flag", 7, false, "0 8 12 13 14 15 16", {6, 7, 8}, 3},
      {"the dot cell: red", 12, false, "0 8 9* 13 14 15 16", {6, 7, 8, 9}, 4},
      {"a pin on", 15, false, "0 8 9* 13 14 15* 16", {6, 7, 8, 9, 15}, 5},
      {"a double click on a toggle: its first click's change taken back, the mark cleared, one notice", 13, true,
       "0 8 9* 13 14 15* 16", {6, 7, 8, 9, 15}, 6},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    IconsClick(row, s.image, s.twice);
    EXPECT_EQ(IconsShown(row), s.shown);
    std::vector<int> changed;
    for (const Row::SIcon& icon : row.Icons())
      if (icon.nFlags & Row::eIconChanged) changed.push_back(icon.nImage);
    EXPECT_EQ(changed, s.changed);
    EXPECT_EQ(probe.notices.size(), s.notices);
    for (const Row::SIcon& icon : row.Icons()) EXPECT_FALSE(icon.nFlags & (Row::eIconHot | Row::eIconPressed)) << icon.nImage;
  }
  EXPECT_EQ(probe.notices, std::vector<WPARAM>(6, 1));

  SCOPED_TRACE("pressed on one icon and let go over another: nothing changes");
  const CPoint from = row.FindIcon(14)->rect.CenterPoint() + CPoint(1, 1);
  const CPoint to = row.FindIcon(16)->rect.CenterPoint() + CPoint(1, 1);
  row.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
  EXPECT_TRUE(row.FindIcon(14)->nFlags & Row::eIconPressed);
  row.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  EXPECT_EQ(IconsShown(row), "0 8 9* 13 14 15* 16");
  EXPECT_EQ(probe.notices.size(), 6u);
  EXPECT_FALSE(row.FindIcon(14)->nFlags & Row::eIconPressed);
  row.DestroyWindow();
  probe.DestroyWindow();
}

// Clicks in the panel, then the container's save, for files 1 .. 3
// focused on 1; afterwards every task is undone, newest first.
TEST_F(ControlIcons, ClicksBecomeUndoableTasksForAllChosenFiles) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  const struct Case {
    const char* what;
    std::function<void()> before;
    std::vector<std::pair<int, bool>> clicks;  // image, double click
    int flag;                                  // as written; 0: not looked at
    UINT mask;                                 // as written; 0: not looked at
    std::string state;
    bool task;
  } cases[] = {
      {"a file without a flag, one click: flag on", nullptr, {{8, false}}, 11, 0, "11:123", true},
      {"the next click: flag off", nullptr, {{6, false}}, 12, 0, "12:123", true},
      {"the next: no flag", nullptr, {{7, false}}, 13, 0, "", true},
      {"red and green pins write mask 7", nullptr, {{14, false}, {15, false}}, 0, 7, "51:123 52:123", true},
      {"all pins off write mask 1", nullptr, {{14, false}, {15, false}}, 0, 1, "", true},
      {"blue alone writes mask 9 and takes another file's red pin off",
       [&] { ASSERT_TRUE(Collections().SetPin({2}, CRKCollectionManager::ePinsRed, false, false)); },
       {{16, false}}, 0, 9, "53:123", true},
      {"the bookmark", nullptr, {{13, false}}, 0, 0, "2:123 53:123", true},
      {"the dot cell: red", nullptr, {{12, false}}, 0, 0, "2:123 31:123 53:123", true},
      {"a double click on the bookmark writes nothing", nullptr, {{13, true}}, 0, 0, "2:123 31:123 53:123", false},
  };
  std::vector<std::pair<std::string, std::string>> undos;  // what, the state before
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before) {
      c.before();
      icons_->LoadValue();
    }
    const std::string before = State();
    for (const auto& [image, twice] : c.clicks) IconsClick(Wnd(), image, twice);
    if (c.flag) EXPECT_EQ(icons_->FlagValue(), c.flag);
    if (c.mask) EXPECT_EQ(icons_->PinMask(), c.mask);
    const DWORD queued = program_->Tasks().UndoQueueLength();
    std::string said = Said([&] { EXPECT_TRUE(container_->WriteBack(0, 0)); });
    EXPECT_EQ(said, "");
    EXPECT_EQ(State(), c.state);
    EXPECT_EQ(program_->Tasks().UndoQueueLength(), queued + (c.task ? 1 : 0));
    for (const Row::SIcon& icon : Wnd().Icons()) EXPECT_FALSE(icon.nFlags & Row::eIconChanged) << icon.nImage;
    if (c.task) undos.emplace_back(c.what, before);
  }
  for (auto it = undos.rbegin(); it != undos.rend(); ++it) {
    SCOPED_TRACE(std::string("undo of: ") + it->first);
    ASSERT_TRUE(program_->Tasks().Undo());
    EXPECT_EQ(State(), it->second);
  }
}

// The focused file's folder recorded on another volume: off-line. Its
// read-only icon goes, its states still show; a file the engine does not
// know shows the read-only icon off.
TEST_F(ControlIcons, AnOfflineFileHidesOnlyTheReadOnlyIcon) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Collections().SetFlag({1}, CRKCollectionManager::eTypeFlagOn, false));
  ASSERT_TRUE(Collections().SetBookmark({1}, true, false));
  ASSERT_TRUE(Collections().SetPin({1}, CRKCollectionManager::ePinsGreen, false, false));
  icons_->LoadValue();
  EXPECT_EQ(IconsShown(Wnd()), "0 6* 12 13* 14 15* 16");
  CRKCatFile5 file;
  ASSERT_EQ(Engine().GetFile(1, &file), 10001u);
  CRKFolder5 folder;
  ASSERT_EQ(Engine().GetFolder(file.Properties().FolderId, &folder), 10001u);
  folder.MediaSerial() = u"305419896";
  ASSERT_EQ(Engine().SetFolder(&folder, CRKEngine5::eFolderUpdateGeneral), 10001u);
  Engine().FileSystem()->InvalidateCaches();
  ASSERT_FALSE(Engine().IsFileOnline(1));
  icons_->LoadValue();
  EXPECT_EQ(IconsShown(Wnd()), "6* 12 13* 14 15* 16");
  container_->SetFocusedFile(999);
  icons_->LoadValue();
  EXPECT_EQ(IconsShown(Wnd()), "0 8 12 13 14 15 16");
}

// The attribute changes on disk only through the task: its undo brings
// every file's mode back, the one that was read-only before too. A file
// the task cannot change is named and the control answers false.
TEST_F(ControlIcons, ReadOnlyGoesThroughItsTaskAndItsUndo) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  ASSERT_EQ(::chmod(program_->db.Posix(3).c_str(), 0444), 0);
  const auto modes = [&] {
    std::vector<unsigned> out;
    for (UINT id = 1; id <= 3; ++id) {
      struct stat st {};
      out.push_back(::stat(program_->db.Posix(id).c_str(), &st) == 0 ? st.st_mode & 07777 : 0);
    }
    return out;
  };
  const std::vector<unsigned> before = modes();
  ASSERT_NE(before[0] & 0222, 0u);
  ASSERT_FALSE(Wnd().IsOn(Row::eImageReadOnly));
  IconsClick(Wnd(), Row::eImageReadOnly);
  EXPECT_EQ(Said([&] { EXPECT_TRUE(container_->WriteBack(0, 0)); }), "");
  for (unsigned mode : modes()) EXPECT_EQ(mode & 0222, 0u);
  EXPECT_TRUE(Wnd().IsOn(Row::eImageReadOnly)) << "the icon shows what the disk holds";
  ASSERT_TRUE(program_->Tasks().Undo());
  EXPECT_EQ(modes(), before);
  icons_->LoadValue();
  EXPECT_FALSE(Wnd().IsOn(Row::eImageReadOnly));

  SCOPED_TRACE("a file gone from the disk is named, the others change");
  std::filesystem::remove(program_->db.Posix(2));
  IconsClick(Wnd(), Row::eImageReadOnly);
  bool stored = true;
  const std::string said = Said([&] { stored = icons_->StoreValue(); });
  EXPECT_FALSE(stored);
  EXPECT_NE(said.find("Not changed:"), std::string::npos) << said;
  EXPECT_NE(said.find("f2.jpg"), std::string::npos) << said;
  EXPECT_EQ(said.find("f1.jpg"), std::string::npos) << said;
  EXPECT_EQ(modes()[0] & 0222, 0u);
  EXPECT_EQ(modes()[2] & 0222, 0u);
  ASSERT_TRUE(program_->Tasks().Undo());
  EXPECT_EQ(modes()[0], before[0]);
}

// A second connection holds the write lock: the flag task cannot begin,
// the user is told, and the icon shows the catalogue's flag again.
TEST_F(ControlIcons, AFailedTaskIsToldAndTheIconKeepsTheCataloguesState) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1");
  ASSERT_TRUE(Collections().SetFlag({1}, CRKCollectionManager::eTypeFlagOn, false));
  icons_->LoadValue();
  ASSERT_EQ(icons_->FlagValue(), 11);
  IconsClick(Wnd(), Row::eImageFlagOn);
  ASSERT_EQ(icons_->FlagValue(), 12);
  const DWORD queued = program_->Tasks().UndoQueueLength();
  bool stored = true;
  std::string said;
  {
    // The engine waits a fifth of a second for the lock, not the program's time.
    const DWORD busy = plat::sq::SetBusyTimeForTesting(Engine().DB(), 200);
    auto restore = plat::MakeScopeExit([&] { plat::sq::SetBusyTimeForTesting(Engine().DB(), busy); });
    CRKSQLite other;
    ASSERT_EQ(other.Open(Engine().DB().GetFileName().GetString(), 1, false, true, true, 0), 0);
    ASSERT_EQ(other.Execute(u"BEGIN IMMEDIATE"), 0);
    said = Said([&] { stored = icons_->StoreValue(); });
    other.Execute(u"ROLLBACK");
  }
  EXPECT_FALSE(stored);
  EXPECT_EQ(said, "MessageBox []: Icons not saved -> 1\n");
  EXPECT_EQ(State(), "11:1");
  EXPECT_EQ(icons_->FlagValue(), 11);
  EXPECT_FALSE(Wnd().IsChanged(Row::eImageFlagOff));
  EXPECT_EQ(program_->Tasks().UndoQueueLength(), queued);
}

// The states as template items (read-only 20, bookmark 30, flag 3, a dot
// or pin present only when on) and a template taken in: every item marks
// its icons changed, and saving writes them for all chosen files.
TEST_F(ControlIcons, TemplatesCarryTheStates) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1");
  ASSERT_TRUE(Collections().SetFlag({1}, CRKCollectionManager::eTypeFlagOff, false));
  ASSERT_TRUE(Collections().SetDot({1}, CRKCollectionManager::eTypeDotBlue, false));
  ASSERT_TRUE(Collections().SetBookmark({1}, true, false));
  ASSERT_TRUE(Collections().SetPin({1}, CRKCollectionManager::ePinsRed, false, false));
  icons_->LoadValue();
  VXMDTemplate tmpl;
  ASSERT_TRUE(icons_->ToTemplate(&tmpl));
  const auto number = [&](int type) -> std::string {
    VXMDTemplate::CData::const_iterator at;
    const bool held = tmpl.GetItem(at, static_cast<VXMDTemplate::SDataItem::EType>(type), 0);
    return held ? std::to_string(at->Number) : "-";
  };
  const struct {
    int type;
    const char* number;
  } items[] = {{20, "0"}, {30, "1"}, {3, "12"}, {4, "-"}, {5, "-"}, {6, "1"}, {7, "1"}, {8, "-"}, {9, "-"}};
  for (const auto& item : items) EXPECT_EQ(number(item.type), item.number) << item.type;

  container_->SetFocusedFile(2);
  icons_->LoadValue();
  ASSERT_EQ(IconsShown(Wnd()), "0 8 12 13 14 15 16");
  ASSERT_TRUE(icons_->FromTemplate(&tmpl));
  EXPECT_EQ(IconsShown(Wnd()), "0 7* 11* 13* 14* 15 16");
  EXPECT_EQ(icons_->GetEditState(), CRKControlBase::eEditChanged);
  for (int image : {Row::eImageFlagOff, Row::eImageDotBlue, Row::eImageBookmark, Row::eImagePinRed, Row::eImagePinBlue})
    EXPECT_TRUE(Wnd().IsChanged(image)) << image;
  EXPECT_EQ(Said([&] { EXPECT_TRUE(icons_->StoreValue()); }), "");
  EXPECT_EQ(State(), "2:123 12:123 33:123 51:123");
}

// Off icons at the normal alpha over the control background, an icon that
// is on at 240 in its framed box; the command's text as the tool tip.
TEST_F(ControlIcons, TheRowDrawsOnIconsInAFramedBox) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_EQ(Wnd().GetItemWidth(), 16);
  IconsClick(Wnd(), Row::eImagePinRed);
  ASSERT_TRUE(Wnd().IsOn(Row::eImagePinRed));
  const COLORREF back = container_->GetPalette().crControlBackground;
  ASSERT_EQ(Wnd().GetBackColor(), back);
  Wnd().UpdateWindow();
  const mdpaneltest::Grab grab(Wnd().GetSafeHwnd(), program_->framed.folder.Posix("icons.png"));
  ASSERT_TRUE(grab.Valid());
  const CRect on = Wnd().FindIcon(Row::eImagePinRed)->rect, off = Wnd().FindIcon(Row::eImagePinGreen)->rect;
  const struct {
    const char* what;
    CPoint at;
    COLORREF colour;
  } pixels[] = {
      {"the background", CPoint(1, 1), back},
      {"an icon that is off", CPoint(off.left + 10, off.top + 10), mdpaneltest::Blended(mdpaneltest::SliceColor(15), back, 96)},
      {"an icon that is on", CPoint(on.left + 10, on.top + 10),
       mdpaneltest::Blended(mdpaneltest::SliceColor(14), CRKPaintManager::DarkenColor(back, 25), 240)},
      {"its box's top left frame", CPoint(on.left, on.top + 10), RGB(192, 0, 0)},
      {"its box's bottom right frame", CPoint(on.left + 19, on.top + 10), RGB(128, 0, 0)},
  };
  for (const auto& p : pixels) {
    const COLORREF seen = grab.At(p.at.x, p.at.y);
    EXPECT_TRUE(mdpaneltest::Near(seen, p.colour, 4))
        << p.what << ": " << std::hex << seen << " for " << p.colour;
  }
  SCOPED_TRACE("under the mouse an icon is drawn whole, lifted a pixel; leaving takes that back");
  const CPoint over = off.CenterPoint() + CPoint(1, 1);
  Wnd().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
  EXPECT_TRUE(Wnd().FindIcon(Row::eImagePinGreen)->nFlags & Row::eIconHot);
  const auto centre = [&](const char* png) {
    Wnd().UpdateWindow();
    const mdpaneltest::Grab now(Wnd().GetSafeHwnd(), program_->framed.folder.Posix(png));
    return now.At(off.left + 9, off.top + 9);
  };
  EXPECT_TRUE(mdpaneltest::Near(centre("hot.png"), mdpaneltest::SliceColor(15), 4));
  Wnd().SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(Wnd().FindIcon(Row::eImagePinGreen)->nFlags & Row::eIconHot);
  EXPECT_TRUE(mdpaneltest::Near(centre("left.png"), mdpaneltest::Blended(mdpaneltest::SliceColor(15), back, 96), 4));

  CRect tip;
  CString text;
  ASSERT_TRUE(Wnd().GetToolTipAt(on.CenterPoint() + CPoint(1, 1), tip, text));
  EXPECT_NE(text.Find(u"Red Pin"), -1) << plat::ToUtf8(std::u16string(text.GetString()));
  EXPECT_EQ(tip, on);
  EXPECT_FALSE(Wnd().GetToolTipAt(off.CenterPoint() + CPoint(1, 1), tip, text)) << "no text for that command";
}
