#pragma once
// What the tests of the favourites container and pane share: the rig of
// the favourites window's tests (the program on the offscreen platform, its
// resource file, task manager and a real catalogue lent to it) with the
// per-database settings store attached for one database, the three
// favourite sets a new catalogue has (Favorites, given three favourites
// here, and the system sets of the folders and categories used last),
// containers made as children of the main window, and the engine's events
// handed to them as the frame does.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "sq/VXSettingsStore.h"
#include "src/app/dialogs/DlgRKTextinput.h"
#include "src/app/panes/DlgFavsChooser.h"
#include "src/app/panes/RKFavContainerWnd.h"
#include "src/app/tests/dialogs/TextInputTestSupport.h"
#include "src/app/tests/panes/FavWndTestSupport.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "testsupport/ModalScript.h"
#include "ui/WinCtrls.h"

namespace favcontest {

// The engine's events, kept whole until the test hands them on.
class Queue : public VXEventQueue {
 public:
  bool RaiseEvent(VXEvent* event) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(*event);
    return true;
  }
  std::vector<VXEvent> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(events_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<VXEvent> events_;
};

// Runs the dialog modally; once it is up, answer runs inside its loop and
// ends it.
inline INT_PTR RunModal(CRKDialogBase& dialog, const std::function<bool()>& ready, const std::function<void()>& answer) {
  testsupport::ModalScript script;
  script.step = [&] {
    if (!dialog.GetSafeHwnd() || !ready()) return false;
    answer();
    return true;
  };
  script.Start();
  const INT_PTR result = dialog.DoModal();
  script.DestroyWindow();
  return result;
}

// The chooser answers OK with exactly the given sets checked; listed gets
// the sets it listed, top to bottom.
inline std::function<INT_PTR(CDlgFavsChooser&)> Choose(std::vector<UINT> checked, std::vector<UINT>* listed = nullptr) {
  return [checked, listed](CDlgFavsChooser& dialog) {
    CCheckListBox& list = dialog.GetList();
    return RunModal(dialog, [&] { return list.GetSafeHwnd() != nullptr; }, [&] {
      if (listed) listed->clear();
      for (int i = 0; i < list.GetCount(); ++i) {
        const UINT id = static_cast<UINT>(list.GetItemData(i));
        if (listed) listed->push_back(id);
        const bool check = std::find(checked.begin(), checked.end(), id) != checked.end();
        list.SetCheck(i, check ? BST_CHECKED : BST_UNCHECKED);
      }
      dialog.OnOK();
    });
  };
}

// The rename dialog gets the text typed and OK (Cancel where OK is off);
// seen gets what it showed.
inline std::function<INT_PTR(CDlgRKTextinput&)> Type(const char16_t* text, textinputtest::Seen* seen = nullptr) {
  return [text, seen](CDlgRKTextinput& dialog) { return textinputtest::RunAndAnswer(dialog, text, seen); };
}

struct Rig : favtest::Rig {
  Rig() {
    Engine().SetEventQueue(&events);
    VXSettingsStore* store = VXSettingsStore::DBIDInstance();
    store->SetUserName(u"ann");
    ready = ready && store->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    store->SetDBID(u"db1");
    std::vector<UINT> ids;
    EXPECT_EQ(Engine().GetFavoriteSets(ids), 10001u);
    for (const UINT id : ids) {
      CRKFavoriteSet set;
      EXPECT_EQ(Engine().GetFavoriteSet(id, &set), 10001u);
      (set.IsFolderLRU() ? folders : set.IsGroupLRU() ? groups : favorites) = id;
      if (id != favorites) continue;
      for (int i = 0; i < 3; ++i) set.Favorites().push_back(favtest::Make(u"Item", CRKFavorite::eTypeScript, {}, {u"S1"}));
      EXPECT_EQ(Engine().UpdateFavoriteSet(&set, 0), 10001u);
    }
    ready = ready && ids.size() == 3 && favorites && folders && groups;
    events.Take();
  }
  // The windows go while the store still takes what they write.
  ~Rig() {
    for (auto& container : containers)
      if (container->GetSafeHwnd()) container->DestroyWindow();
    containers.clear();
    Engine().SetEventQueue(nullptr);
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }

  UINT AddSet(const char16_t* name, DWORD flags, int favorites) {
    CRKFavoriteSet set;
    set.Name() = name;
    set.Flags() = flags;
    for (int i = 0; i < favorites; ++i)
      set.Favorites().push_back(favtest::Make(u"Item", CRKFavorite::eTypeScript, {}, {u"S1"}));
    EXPECT_EQ(Engine().AddFavoriteSet(&set, 0), 10001u);
    return set.Oid();
  }
  CRKFavContainerWnd& Make(int index = 0, CSize size = {500, 400}) {
    containers.push_back(std::make_unique<CRKFavContainerWnd>(index));
    CRKFavContainerWnd& container = *containers.back();
    EXPECT_TRUE(container.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(CPoint(0, 0), size),
                                 &program->HostWindow(), 1000 + static_cast<UINT>(containers.size())));
    return container;
  }
  // The engine's events so far, handed to every container.
  void Relay() {
    for (VXEvent& e : events.Take())
      for (auto& container : containers)
        if (container->GetSafeHwnd())
          container->OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &e));
  }
  static std::vector<UINT> Shown(CRKFavContainerWnd& container) {
    std::vector<UINT> ids;
    for (int i = 0; i < container.GetTab().GetItemCount(); ++i)
      ids.push_back(container.GetTab().WndAt(i)->GetSet()->Oid());
    return ids;
  }
  static std::vector<UINT> Stored(int index = 0) {
    std::vector<UINT> ids;
    EXPECT_EQ(CRKFavContainerWnd::ReadWorkspaceFavSets(ids, index), CRKFavContainerWnd::eListRead);
    return ids;
  }
  // The engine's sets, "name:favourites" in the engine's order.
  std::string Sets() {
    std::vector<UINT> ids;
    EXPECT_EQ(Engine().GetFavoriteSets(ids), 10001u);
    std::string text;
    for (UINT id : ids) {
      CRKFavoriteSet set;
      EXPECT_EQ(Engine().GetFavoriteSet(id, &set), 10001u);
      text += (text.empty() ? "" : " ") + favtest::Utf8(set.Name()) + ":" + std::to_string(set.Favorites().size());
    }
    return text;
  }
  static CString Key(const char16_t* suffix, int index = 0) { return CRKWorkspaceManager::MakeSettingsKey(index, suffix); }

  Queue events;
  std::vector<std::unique_ptr<CRKFavContainerWnd>> containers;
  UINT favorites = 0, folders = 0, groups = 0;
};

}  // namespace favcontest
