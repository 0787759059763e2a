// The favourites container on the offscreen platform over a real catalogue
// with the three favourite sets of a new one (two of them system sets, the
// folders and categories used last), each test in a process of
// its own: a database with nothing stored shows every set in the engine's
// order and stores that list; the chooser's choice is shown and stored per
// workspace, and a named workspace keeps its own; a stored list that
// cannot be read is shown as every set and left in the store as it was;
// the set commands as one table of the engine's sets afterwards and after
// their undo; the engine's events: another container's deletion reloads
// once, the own deletion is not reloaded again, an update during a file
// transfer is applied by the timer after it, and only the undo of a
// favourites task reloads, also when it comes as the viewer containers'
// registered message.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/tests/panes/FavContainerTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ScopedEnv.h"
#include "ui/WinCtrls.h"

namespace {

using C = CRKFavContainerWnd;

std::vector<std::string> FavContCaptions(CRKFavContainerWnd& container) {
  std::vector<std::string> captions;
  for (int i = 0; i < container.GetTab().GetItemCount(); ++i)
    captions.push_back(favtest::Utf8(container.GetTab().GetItem(i)->GetCaption()));
  return captions;
}

}  // namespace

TEST(FavContainer, ANewDatabaseShowsEverySetInTheEnginesOrderAndStoresThatList) {
  if (!testsupport::InFreshProcess()) return;
  favcontest::Rig rig;
  ASSERT_TRUE(rig.ready);
  EXPECT_FALSE(VXSettingsStore::DBIDInstance()->Has(rig.Key(C::kKeySets), nullptr, u"ann"));
  C& container = rig.Make();
  const std::vector<UINT> all{rig.favorites, rig.folders, rig.groups};
  EXPECT_EQ(rig.Shown(container), all);
  EXPECT_EQ(rig.Stored(), all);
  EXPECT_EQ(FavContCaptions(container),
            (std::vector<std::string>{"<TextBlock>Favorites</TextBlock>", "<TextBlock><Bold>Folder History</Bold></TextBlock>",
                                      "<TextBlock><Bold>Category History</Bold></TextBlock>"}))
      << "a system set's caption is bold";
  EXPECT_EQ(favtest::Utf8(container.GetTab().GetItem(0)->GetTooltip()), "");
  EXPECT_EQ(favtest::Utf8(container.GetTab().GetItem(1)->GetTooltip()), "The folders you used last");
  EXPECT_EQ(favtest::Utf8(container.GetTab().GetItem(2)->GetTooltip()), "The categories you used last");
  EXPECT_EQ(container.GetSelectedSetID(), rig.favorites) << "nothing stored selects the first tab";
  EXPECT_EQ(container.GetTab().WndAt(0)->GetItems().size(), 3u);
  std::vector<UINT> kept;
  EXPECT_TRUE(C::GetWorkspaceFavSets(kept, 0));
  EXPECT_EQ(kept, all);
}

TEST(FavContainer, TheChosenSetsShowInTheirOrderAndEachWorkspaceKeepsItsOwn) {
  if (!testsupport::InFreshProcess()) return;
  favcontest::Rig rig;
  ASSERT_TRUE(rig.ready);
  C& container = rig.Make();
  // Only the categories, then Favorites checked again: the chooser lists
  // the shown set first, the others in the engine's order.
  container.SetChooserRunnerForTesting(favcontest::Choose({rig.groups}));
  container.SendMessage(WM_COMMAND, C::eCmdSetChoose, 0);
  EXPECT_EQ(rig.Shown(container), (std::vector<UINT>{rig.groups}));
  std::vector<UINT> listed;
  container.SetChooserRunnerForTesting(favcontest::Choose({rig.groups, rig.favorites}, &listed));
  container.SendMessage(WM_COMMAND, C::eCmdSetChoose, 0);
  EXPECT_EQ(listed, (std::vector<UINT>{rig.groups, rig.favorites, rig.folders}));
  const std::vector<UINT> chosen{rig.groups, rig.favorites};
  EXPECT_EQ(rig.Shown(container), chosen);
  EXPECT_EQ(rig.Stored(), chosen);
  std::vector<UINT> viewer;
  EXPECT_EQ(C::ReadWorkspaceFavSets(viewer, 1000), C::eListMissing) << "the viewer's container keeps its own";

  // The arrangement saved as a named workspace, the live one changed, the
  // named one activated: a container made again shows the named one's sets.
  CRKWorkspaceManager workspaces;
  ASSERT_TRUE(workspaces.CreateWorkspace(u"Second", CRKWorkspaceManager::kActiveName));
  container.SetChooserRunnerForTesting(favcontest::Choose({rig.folders}));
  container.SendMessage(WM_COMMAND, C::eCmdSetChoose, 0);
  EXPECT_EQ(rig.Stored(), (std::vector<UINT>{rig.folders}));
  C& again = rig.Make();
  EXPECT_EQ(rig.Shown(again), (std::vector<UINT>{rig.folders}));
  ASSERT_TRUE(workspaces.ActivateWorkspace(u"Second"));
  C& second = rig.Make();
  EXPECT_EQ(rig.Shown(second), chosen);
}

TEST(FavContainer, AStoredListThatCannotBeReadShowsEverySetAndStaysInTheStore) {
  if (!testsupport::InFreshProcess()) return;
  favcontest::Rig rig;
  ASSERT_TRUE(rig.ready);
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  const std::string bytes = "not a list of sets";
  VXBlob blob;
  blob.Create(static_cast<UINT>(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
  ASSERT_TRUE(store->SetBlobU(rig.Key(C::kKeySets), blob));
  std::vector<UINT> read;
  EXPECT_EQ(C::ReadWorkspaceFavSets(read, 0), C::eListUnreadable);
  EXPECT_FALSE(C::GetWorkspaceFavSets(read, 0));
  EXPECT_TRUE(read.empty());
  {
    C& container = rig.Make();
    EXPECT_EQ(rig.Shown(container), (std::vector<UINT>{rig.favorites, rig.folders, rig.groups}));
    // An event's reload reads the list again and keeps it as well.
    const int loads = container.GetLoadCountForTesting();
    ASSERT_EQ(rig.Engine().DeleteFavoriteSet(rig.favorites, 0), 10001u);
    rig.Relay();
    EXPECT_EQ(container.GetLoadCountForTesting(), loads + 1) << rig.Sets();
    EXPECT_EQ(rig.Shown(container), (std::vector<UINT>{rig.folders, rig.groups}));
    container.DestroyWindow();
  }
  VXBlob after;
  ASSERT_TRUE(store->GetBlobU(rig.Key(C::kKeySets), after));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.Buffer()), after.Size()), bytes);
  EXPECT_NE(rig.program->Log().find("cannot be read"), std::string::npos);
}

TEST(FavContainer, EachSetCommandChangesTheEnginesSetsAndItsUndoTakesItBack) {
  if (!testsupport::InFreshProcess()) return;
  favcontest::Rig rig;
  ASSERT_TRUE(rig.ready);
  const std::string before = "Favorites:3 Folder History:0 Category History:0";
  ASSERT_EQ(rig.Sets(), before);
  struct Case {
    const char* name;
    UINT select;
    UINT command;
    const char16_t* typed;  // the rename dialog's text; null: Cancel
    const char* answer;     // what the message box shown is answered, or null
    std::string after;
    bool undoable;
    const char* said;  // a part of the message shown, or null for none
    std::string undone = "";  // empty: as before
  };
  const std::string history = "Folder History:0 Category History:0";
  // The set a deletion's undo brings back is a new row, the engine's last.
  const Case cases[] = {
      {"new set, its rename cancelled", rig.favorites, C::eCmdSetAdd, nullptr, nullptr, before + " New Favourites:0",
       true, nullptr},
      {"rename to nothing", rig.favorites, C::eCmdSetRename, u"", nullptr, before, false, nullptr},
      {"rename to blanks", rig.favorites, C::eCmdSetRename, u"   ", nullptr, before, false, nullptr},
      {"rename to its own name", rig.favorites, C::eCmdSetRename, u" Favorites ", nullptr, before, false, nullptr},
      {"rename", rig.favorites, C::eCmdSetRename, u"  Work  ", nullptr, "Work:3 " + history, true, nullptr},
      {"empty", rig.favorites, C::eCmdSetEmpty, nullptr, nullptr, "Favorites:0 " + history, true, nullptr},
      {"delete a system set", rig.folders, C::eCmdSetDelete, nullptr, "1", before, false, "cannot be deleted"},
      {"delete, answered No", rig.favorites, C::eCmdSetDelete, nullptr, "7", before, false, "Delete the selected"},
      {"delete, answered Yes", rig.favorites, C::eCmdSetDelete, nullptr, "6", history, true, "Delete the selected",
       history + " Favorites:3"},
  };
  // The message boxes' answers are read in turn by every box of the process.
  std::string answers;
  for (const Case& c : cases)
    if (c.answer) answers += (answers.empty() ? "" : ",") + std::string(c.answer);
  testsupport::ScopedEnv scripted("ORVIDA_MESSAGEBOX_ANSWERS", answers.c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    C& container = rig.Make();
    std::vector<UINT> shown = rig.Shown(container);
    const auto at = std::find(shown.begin(), shown.end(), c.select);
    ASSERT_NE(at, shown.end());
    container.GetTab().SetCurSel(static_cast<int>(at - shown.begin()));
    bool asked = false;
    textinputtest::Seen seen;
    container.SetRenameRunnerForTesting([&](CDlgRKTextinput& dialog) {
      asked = true;
      return c.typed ? favcontest::Type(c.typed, &seen)(dialog) : INT_PTR(IDCANCEL);
    });
    const DWORD tasks = rig.Tasks().UndoQueueLength();
    const std::string said = appevents::Said(rig.folder, [&] {
      container.SendMessage(WM_COMMAND, c.command, 0);
      // A new set's rename comes as a posted command.
      if (c.command == C::eCmdSetAdd) {
        EXPECT_TRUE(testsupport::PumpUntil([&] { return asked; }));
      }
    });
    EXPECT_EQ(rig.Sets(), c.after);
    if (c.typed) {
      EXPECT_EQ(seen.okEnabled, c.typed[0] != u'\0') << "OK for any name, blanks too";
    }
    if (c.said) {
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
    ASSERT_EQ(rig.Tasks().UndoQueueLength(), tasks + (c.undoable ? 1u : 0u));
    if (c.undoable) {
      ASSERT_TRUE(rig.Tasks().Undo());
    }
    EXPECT_EQ(rig.Sets(), c.undone.empty() ? before : c.undone) << "after the undo";
    container.DestroyWindow();
  }
}

TEST(FavContainer, TheEnginesSetEventsReloadOnceAndNotForTheContainersOwnChanges) {
  if (!testsupport::InFreshProcess()) return;
  favcontest::Rig rig;
  ASSERT_TRUE(rig.ready);
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "6");
  const UINT clients = rig.AddSet(u"Clients", 0, 2);
  C& here = rig.Make();
  C& other = rig.Make();
  rig.Relay();
  const int hereLoads = here.GetLoadCountForTesting(), otherLoads = other.GetLoadCountForTesting();
  // Deleted in the other container: this one reloads once, the other only
  // by its command.
  const std::vector<UINT> left{rig.favorites, rig.folders, rig.groups};
  ASSERT_EQ(rig.Shown(other).back(), clients);
  other.GetTab().SetCurSel(3);
  other.SendMessage(WM_COMMAND, C::eCmdSetDelete, 0);
  rig.Relay();
  EXPECT_EQ(here.GetLoadCountForTesting(), hereLoads + 1);
  EXPECT_EQ(other.GetLoadCountForTesting(), otherLoads + 1);
  EXPECT_EQ(rig.Shown(here), left);
  EXPECT_EQ(rig.Shown(other), left);

  // A set updated while a favourites window transfers files waits for the
  // timer the window starts after the transfer.
  CRKFavoriteSet set;
  ASSERT_EQ(rig.Engine().GetFavoriteSet(rig.favorites, &set), 10001u);
  set.Favorites().pop_back();
  here.SetBusy(true);
  ASSERT_EQ(rig.Engine().UpdateFavoriteSet(&set, 0), 10001u);
  rig.Relay();
  EXPECT_TRUE(here.IsReloadPending());
  EXPECT_EQ(here.GetTab().WndAt(0)->GetItems().size(), 3u);
  const int loads = here.GetLoadCountForTesting();
  here.SetBusy(false);
  here.StartReloadTimer();
  EXPECT_EQ(here.GetLoadCountForTesting(), loads) << "not before the timer";
  EXPECT_TRUE(testsupport::PumpUntil([&] { return here.GetLoadCountForTesting() == loads + 1; }));
  EXPECT_FALSE(here.IsReloadPending());
  EXPECT_EQ(here.GetTab().WndAt(0)->GetItems().size(), 2u);
  // Without a transfer the update reloads only the set's own tab.
  set.Favorites().pop_back();
  const int setLoads = here.GetSetLoadCountForTesting();
  ASSERT_EQ(rig.Engine().UpdateFavoriteSet(&set, 0), 10001u);
  rig.Relay();
  EXPECT_EQ(here.GetSetLoadCountForTesting(), setLoads + 1);
  EXPECT_EQ(here.GetLoadCountForTesting(), loads + 1);
  EXPECT_EQ(here.GetTab().WndAt(0)->GetItems().size(), 1u);
}

TEST(FavContainer, OnlyTheUndoOfAFavouritesTaskReloadsTheTabs) {
  if (!testsupport::InFreshProcess()) return;
  favcontest::Rig rig;
  ASSERT_TRUE(rig.ready);
  C& container = rig.Make();
  container.SetRenameRunnerForTesting(favcontest::Type(u"Work"));
  container.SendMessage(WM_COMMAND, C::eCmdSetRename, 0);
  ASSERT_EQ(FavContCaptions(container).front(), "<TextBlock>Work</TextBlock>");
  ASSERT_TRUE(rig.Tasks().Undo());
  rig.Relay();
  const int loads = container.GetLoadCountForTesting();
  // What the task manager tells the windows after an undo.
  container.OnAppEvent(SAppEvent(rktask::kAppEventTaskUndone, nullptr, 0, 0, rktask::kIdGroup, nullptr, nullptr));
  EXPECT_EQ(container.GetLoadCountForTesting(), loads) << "a category task";
  container.OnAppEvent(SAppEvent(rktask::kAppEventTaskUndone, nullptr, 0, 0, rktask::kIdFavorites, nullptr, nullptr));
  EXPECT_EQ(container.GetLoadCountForTesting(), loads + 1);
  EXPECT_EQ(FavContCaptions(container).front(), "<TextBlock>Favorites</TextBlock>");
  // The viewer's containers hear their events as a registered message: only wParam 1 carries one.
  const UINT message = OrvidaRegisteredMessage(EOrvidaMessage::eCRKViewerWndContainerMsg);
  const SAppEvent undone(rktask::kAppEventTaskUndone, nullptr, 0, 0, rktask::kIdFavorites, nullptr, nullptr);
  container.SendMessage(message, 2, reinterpret_cast<LPARAM>(&undone));
  EXPECT_EQ(container.GetLoadCountForTesting(), loads + 1);
  container.SendMessage(message, 1, reinterpret_cast<LPARAM>(&undone));
  EXPECT_EQ(container.GetLoadCountForTesting(), loads + 2);
}
