#pragma once
// What the tests of the favourites' commands and drops share: the program
// on the offscreen platform with its own resource file, its task manager
// and clipboard manager, over a real catalogue whose folders and files the
// test writes on disk, lent to the application; a host that hands out the
// test's selection; a favourites window over a set stored in the
// catalogue, reloaded from it as the container does after a change.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dll/engine/tests/support/FileOpTestSupport.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/panes/RKFavWnd.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace favtest {

inline std::string Utf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// The container's part the window asks for.
class Host : public CRKFavWndHost {
 public:
  int GetMaxTextWidth() const override { return 200; }
  CXTPCommandBars* GetHostCommandBars() override { return nullptr; }
  DWORD GetSenderId() const override { return 4711; }
  bool GetSelectedFileIds(std::vector<UINT>& fileIds) override {
    fileIds = selected;
    return fileWindow;
  }
  void SetBusy(bool bBusy) override {
    busy = bBusy;
    busyCalls += bBusy ? 1 : 0;
  }
  bool IsReloadPending() const override { return pending; }
  void StartReloadTimer() override { ++reloadTimers; }

  std::vector<UINT> selected;
  bool fileWindow = true;
  bool busy = false;
  int busyCalls = 0;
  bool pending = false;
  int reloadTimers = 0;
};

inline CRKFavorite Make(const char16_t* name, CRKFavorite::EType type, std::vector<UINT> ids = {},
                        std::vector<CString> names = {}) {
  CRKFavorite favorite;
  favorite.Data().Type = type;
  favorite.Data().Name = name;
  favorite.Data().IDs = std::move(ids);
  favorite.Data().Names = std::move(names);
  return favorite;
}

// The catalogue comes first: its trash's environment is set before the
// program's toolkit starts its threads.
struct Rig {
  Rig() {
    program = std::make_unique<panetest::Program>(folder);
    const auto shipped = plat::ToWindowsPath(testsupport::OwnProgramFolder() +
                                             "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
    CString error;
    ready = program->Started() && shipped && CRKResManager::Instance()->Load(CString(shipped->c_str()), error, false) &&
            program->App().StartTaskManagerForTesting() && program->App().CreateClipboardManagerForTesting();
    EXPECT_TRUE(error.IsEmpty()) << Utf8(error);
    program->App().LendEngineForTesting(&db.Engine());
    // The workers stay idle: no background pass changes what a test looks at.
    db.Engine().UpdateQueue().Enable(false);
  }
  ~Rig() {
    if (wnd && wnd->GetSafeHwnd()) wnd->DestroyWindow();
    wnd.reset();
    program->App().LendEngineForTesting(nullptr);
  }

  CRKEngine5& Engine() { return db.Engine(); }
  CRKTaskManager& Tasks() { return *program->App().GetTaskManager(); }

  UINT AddCategory(const char16_t* name, DWORD flags = 0, const char16_t* description = u"") {
    CRKGroup5 group(0);
    group.Name() = name;
    group.Description() = description;
    group.Flags() = flags;
    EXPECT_EQ(Engine().AddGroup(&group, false), 10001u);
    return group.Oid();
  }

  // The set stored in the catalogue and shown in a window of the size.
  CRKFavWnd& Show(const std::vector<CRKFavorite>& favorites, UINT flags = 0, CSize size = {600, 400}) {
    CRKFavoriteSet set;
    set.Name() = u"Work";
    set.Flags() = flags;
    set.Favorites() = favorites;
    EXPECT_EQ(Engine().AddFavoriteSet(&set, 0), 10001u);
    setId = set.Oid();
    if (wnd && wnd->GetSafeHwnd()) wnd->DestroyWindow();
    wnd = std::make_unique<CRKFavWnd>(new CRKFavoriteSet(set), &host);
    EXPECT_TRUE(wnd->Create(&program->HostWindow(), CRect(CPoint(0, 0), size), 7));
    return *wnd;
  }
  // The container's reload after the engine's event for the set.
  void Reload() {
    EXPECT_EQ(Engine().GetFavoriteSet(setId, wnd->GetSet()), 10001u);
    wnd->Reload();
  }
  // The stored set's favourites by name, in order.
  std::string Stored() {
    CRKFavoriteSet set;
    EXPECT_EQ(Engine().GetFavoriteSet(setId, &set), 10001u);
    std::string names;
    for (const CRKFavorite& f : set.Favorites()) names += (names.empty() ? "" : ",") + Utf8(f.Data().Name);
    return names;
  }
  CRKFavWnd::SItem* Item(const char16_t* name) const {
    for (const auto& item : wnd->GetItems())
      if (item->m_favorite.Data().Name == name) return item.get();
    return nullptr;
  }
  void Focus(const char16_t* name) {
    CRKFavWnd::SItem* item = Item(name);
    ASSERT_NE(item, nullptr) << Utf8(name);
    wnd->SetFocusItem(item, false);
  }
  CPoint Point(const char16_t* name, int dy) const {
    const CRKFavWnd::SItem* item = Item(name);
    if (!item) return CPoint(-1, -1);
    CRect rc = item->m_rcLayout;
    rc.OffsetRect(0, -wnd->GetFirstVisibleRow() * wnd->GetCellHeight());
    return CPoint(rc.CenterPoint().x, dy < 0 ? rc.top + 1 : dy > 0 ? rc.bottom - 2 : rc.CenterPoint().y);
  }
  std::vector<UINT> GroupFiles(UINT group) {
    std::vector<UINT> files;
    Engine().GetGroupFiles(group, files);
    std::sort(files.begin(), files.end());
    return files;
  }

  fileoptest::FileOpDatabase db;
  testsupport::TestFolder folder;
  std::unique_ptr<panetest::Program> program;
  Host host;
  std::unique_ptr<CRKFavWnd> wnd;
  UINT setId = 0;
  bool ready = false;
};

}  // namespace favtest
