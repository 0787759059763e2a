#pragma once
// The collection tree's tests over a real engine catalogue: files 1 to
// fileCount in C:\Fixture\, bookmarks 1, 2 and 3, flags on 4 and 5, red
// dots on 1 and 6, a green dot on 7, file 8 protected, ratings 3 on 9 and
// 10 and 5 on 11, the label of the engine's first definition on 9 and 10
// and "Custom" (which no definition names) on 11, and, when asked, one
// label of its own on each of the files from 12 on ("L0012" ...). The
// application lends the engine and has its tree models; the log is the
// application's.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TreeModelsTestSupport.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/RKCollectionTreeCtrl.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/OffscreenGui.h"

namespace collectiontreetest {

constexpr int kBookmarks = 2, kProtected = 4, kFlagRoot = 10, kFlagOn = 11, kDotRoot = 30, kDotRed = 31,
              kDotGreen = 32, kRatingRoot = 10000, kRating3 = 10003, kRating5 = 10005, kLabelRoot = 11000;

struct Database {
  // ownLabelCount: at most that many of the own labels (from file 12 on);
  // folderCount: the root folder and its sub-folders, the files spread over them.
  Database(COrvidaApp& app, const testsupport::TestFolder& folder, UINT fileCount = 12, bool ownLabels = false,
           UINT ownLabelCount = 0xFFFFFFFFu, UINT folderCount = 1)
      : app(app) {
    engine = apptest::OpenFixtureCatalogue(app.GetLog(), &files, folder, u"collections", fileCount, folderCount);
    if (!engine) return;
    app.LendEngineForTesting(engine.get());
    ready = app.CreateTreeModelsForTesting() && Fill(fileCount, ownLabels, ownLabelCount);
  }
  ~Database() {
    app.LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  CRKCollectionManager& Manager() { return engine->CollectionManager(); }
  // The first collection below the label root of the name (0: none).
  int Label(const CString& name) { return Manager().GetCollection(kLabelRoot, name, true); }

  COrvidaApp& app;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
  bool ready = false;

  // A tag value of the file (slot 48 a label, 44 a rating) as a scan stores it.
  bool Tag(int slot, UINT file, const std::u16string& value) {
    UINT tag = engine->Metabase().GetTagOid(static_cast<VXMetabase::ETagCacheID>(slot));
    if (tag == 0) {
      // A catalogue made without the metadata tool has no tags of its own.
      tag = static_cast<UINT>(900 + slot);
      CString row;
      row.Format(u"INSERT OR IGNORE INTO md_tag (oid) VALUES (%u)", tag);
      if (engine->DB().Execute(row) != 0) return false;
      engine->Metabase().SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(slot), tag);
    }
    CString sql;
    sql.Format(u"INSERT INTO md_tag_data (oid,tag_oid,tdata) VALUES (%u,%u,'%s')", file, tag,
               CRKSQLite::EscapeStr(value.c_str()).GetString());
    return engine->DB().Execute(sql) == 0;
  }
  bool Fill(UINT fileCount, bool ownLabels, UINT ownLabelCount) {
    CRKCollectionManager& m = Manager();
    const std::vector<CRKEngine5::SLabelDef>& labels = engine->XMPGetLabelDefs();
    if (labels.empty()) return false;
    const std::u16string first = labels.front().Name.GetString();
    bool ok = m.SetBookmark({1, 2, 3}, true, false) && m.SetFlag({4, 5}, CRKCollectionManager::eTypeFlagOn, false) &&
              m.SetDot({1, 6}, CRKCollectionManager::eTypeDotRed, false) &&
              m.SetDot({7}, CRKCollectionManager::eTypeDotGreen, false) && m.SetProtection({8}, true, false);
    ok = ok && Tag(44, 9, u"3") && Tag(44, 10, u"3") && Tag(44, 11, u"5");
    ok = ok && Tag(48, 9, first) && Tag(48, 10, first) && Tag(48, 11, u"Custom");
    for (UINT file = 12; ownLabels && ok && file <= fileCount && file - 12 < ownLabelCount; ++file) {
      char name[16];
      std::snprintf(name, sizeof name, "L%04u", file);
      ok = Tag(48, file, plat::FromUtf8(name));
    }
    m.InvalidateCollections(false);
    return ok && m.GetCollection(kLabelRoot, false) != nullptr;
  }
};

// The tree as a shown child of the parent.
inline bool CreateTree(CRKCollectionTreeCtrl& tree, CWnd& parent, UINT id = 1000) {
  return tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 600), &parent, id) != FALSE;
}

inline std::string Text(CRKCollectionTreeCtrl& tree, int collectionId) {
  const HTREEITEM item = tree.ItemOfCollection(collectionId);
  return item ? treemodelstest::Utf8(tree.GetDisplayText(item)) : std::string("(no item)");
}

// Waits (pumping the window's messages) until the loader has reported the collection.
inline bool Counted(CRKCollectionTreeCtrl& tree, int collectionId) {
  return testsupport::PumpUntil([&] {
    const CRKCollectionTreeCtrl::SItemData* record = tree.GetItemRecord(tree.ItemOfCollection(collectionId));
    return record && record->CountKnown;
  });
}

}  // namespace collectiontreetest
