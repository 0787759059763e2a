#pragma once
// The category tree control's tests over a real catalogue: 5,000 files
// written into a new catalogue's tables, then its categories made through
// the engine (one transaction), the program's own resource file (the
// shipped sort choices, icon strips and hot-key menu), the application's
// category model loaded from the catalogue and the tree shown below a host
// window that records the tree's announcements.
//
// The categories: Animals (file 8) with Birds (Blackbird with files 1-5,
// Robin) and Cats (files 6, 7); F, a formula ("Animals"); Bird alias, an
// alias of Birds; Sunset, a keyword category below the keywords root; By
// camera, a data-driven root; Sorted with b (sequence 2), A (1), c (1), B2
// (0) and n (-1); Many with files 1-5000 and a description; Big, five
// levels deep: 4 B-i, each with 5 B-i-j, each with 8 B-i-j-k, each with 12
// leaves B-i-j-k-l (2,105 categories in all).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/catalog/RKGroup5.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "src/app/tests/panes/TreeModelsTestSupport.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"

namespace grouptreeviewtest {

constexpr UINT kFiles = 5000;
constexpr UINT kBigFanOut[] = {4, 5, 8, 12};

inline std::string Utf8(const CString& text) { return treemodelstest::Utf8(text); }

inline std::u16string ShippedResources() {
  const auto path =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  return path ? *path : std::u16string();
}

// The ids the engine gave the fixture's categories.
struct Ids {
  UINT all = 1, keywords = 3;
  UINT animals = 0, birds = 0, blackbird = 0, robin = 0, cats = 0, formula = 0, alias = 0, sunset = 0, camera = 0;
  UINT sorted = 0, many = 0, big = 0;
  // Sorted's children: b, A, c, B2, n.
  std::vector<UINT> sortedChildren;
  // Big's branches by their path of indexes (B-i, B-i-j, B-i-j-k, B-i-j-k-l).
  std::function<UINT(std::vector<UINT>)> bigAt;
  std::vector<UINT> bigIds;  // depth-first, pre-order
  std::vector<std::vector<UINT>> bigPaths;
};

class Catalogue {
 public:
  Catalogue(COrvidaApp& app, const testsupport::TestFolder& folder) : app_(app) {
    engine_ = treemodelstest::OpenWrittenCatalogue(&log_, &files_, folder, u"categories", [](CRKSQLite& db) {
      return testsupport::WriteCatalogFixture(db, kFiles, 1);
    });
    if (!engine_) {
      failure = "the catalogue";
      return;
    }
    {
      // One transaction for the lot: each category alone would be a commit.
      CSQLiteTransaction transaction(&engine_->DB(), true, u"grouptreeviewtest", __LINE__);
      if (!transaction.BeginTrans() || !AddCategories() || !transaction.Commit()) {
        if (failure.empty()) failure = "the transaction";
        return;
      }
    }
    app_.LendEngineForTesting(engine_.get());
    ready = app_.CreateTreeModelsForTesting() && app_.GetGroupTree();
    if (ready) app_.GetGroupTree()->LoadFromDB();
  }
  ~Catalogue() {
    app_.LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
  }
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  CRKEngine5& Engine() { return *engine_; }
  CDBGroupTree& Model() { return *app_.GetGroupTree(); }
  CDBGroupTree::NodePtr Node(UINT categoryId) { return Model().FindCategory(categoryId); }

  // A category through the engine; 0 (and the failure noted) when refused.
  UINT Add(const char16_t* name, UINT parent, std::vector<UINT> files = {}, DWORD flags = 0, int sequence = 0) {
    CRKGroup5 group;
    group.Name() = name;
    group.Parent() = parent;
    group.Flags() = flags;
    group.SortSequence() = sequence;
    for (UINT file : files) group.Files().Set(file, kFiles + 1);
    if (engine_->AddGroup(&group, false) != 10001u) {
      failure = "the category " + Utf8(CString(name));
      return 0;
    }
    return group.Oid();
  }

  Ids ids;
  std::string failure;
  bool ready = false;

 private:
  bool AddCategories() {
    ids.keywords = engine_->GetKeywordsGroupOid();
    ids.animals = Add(u"Animals", 0, {8});
    ids.birds = Add(u"Birds", ids.animals);
    ids.blackbird = Add(u"Blackbird", ids.birds, {1, 2, 3, 4, 5});
    ids.robin = Add(u"Robin", ids.birds);
    ids.cats = Add(u"Cats", ids.animals, {6, 7});
    CRKGroup5 formula;
    formula.Name() = u"F";
    if (formula.SetExpression(engine_->Catalog(), u"\"Animals\"").Code != 10001 ||
        engine_->AddGroup(&formula, false) != 10001u) {
      failure = "the formula";
      return false;
    }
    ids.formula = formula.Oid();
    ids.alias = Add(u"Bird alias", 0);
    if (!ids.alias || engine_->SetGroupAlias(ids.alias, ids.birds) != 10001u) {
      failure = "the alias";
      return false;
    }
    ids.sunset = Add(u"Sunset", ids.keywords, {9}, CRKGroup5::eFlagKeywordChild);
    ids.camera = Add(u"By camera", 0, {}, CRKGroup5::eFlagDDRoot);
    ids.sorted = Add(u"Sorted", 0);
    const std::pair<const char16_t*, int> sorted[] = {{u"b", 2}, {u"A", 1}, {u"c", 1}, {u"B2", 0}, {u"n", -1}};
    for (const auto& [name, sequence] : sorted) ids.sortedChildren.push_back(Add(name, ids.sorted, {}, 0, sequence));
    std::vector<UINT> all;
    for (UINT file = 1; file <= kFiles; ++file) all.push_back(file);
    ids.many = Add(u"Many", 0, all);
    if (ids.many) {
      CRKGroup5 many;
      engine_->GetGroup(ids.many, &many);
      many.Description() = u"Every file <all of them>";
      engine_->SetGroup(&many, 0, 0);
    }
    ids.big = Add(u"Big", 0);
    AddBig(ids.big, {}, 0);
    const auto paths = ids.bigPaths;
    const auto bigIds = ids.bigIds;
    ids.bigAt = [paths, bigIds](std::vector<UINT> path) {
      for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i] == path) return bigIds[i];
      return 0u;
    };
    return failure.empty();
  }

  void AddBig(UINT parent, std::vector<UINT> path, size_t level) {
    if (level == std::size(kBigFanOut)) return;
    for (UINT i = 0; i < kBigFanOut[level]; ++i) {
      std::vector<UINT> at = path;
      at.push_back(i);
      std::string name = "B";
      for (UINT step : at) name += "-" + std::to_string(step);
      const UINT id = Add(plat::FromUtf8(name).c_str(), parent);
      ids.bigIds.push_back(id);
      ids.bigPaths.push_back(at);
      AddBig(id, at, level + 1);
    }
  }

  COrvidaApp& app_;
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;
};

// The pane's place: when the tree announced its selection.
class Host : public CWnd {
 public:
  std::vector<ULONGLONG> announced;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CViewPaneGroupTreeCtrl::NotifyMessage() && wParam == 0) announced.push_back(::GetTickCount64());
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The program, the catalogue and the tree in its host.
struct Rig {
  Rig() : program(folder, CSize(1200, 800), {}, ShippedResources()), db(program.App(), folder) {
    ready = program.Started() && db.ready &&
            host.CreateEx(0, nullptr, u"pane", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 700), nullptr, 0) &&
            tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                        CRect(0, 0, 400, 700), &host, 1000);
  }
  ~Rig() {
    if (tree.GetSafeHwnd()) tree.DestroyWindow();
    if (host.GetSafeHwnd()) host.DestroyWindow();
  }
  HTREEITEM Item(UINT categoryId) { return tree.FindItemById(categoryId); }
  // The categories of the item's children, in the tree's order.
  std::vector<UINT> ChildIds(HTREEITEM item) {
    std::vector<UINT> out;
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child)) {
      const auto node = tree.GetNode(child);
      out.push_back(node ? node->CategoryId : 0);
    }
    return out;
  }
  // The item's branch opened as a click opens it, then its timer waited for.
  bool Open(HTREEITEM item) {
    if (!item) return false;
    tree.Expand(item, TVE_EXPAND);
    return testsupport::PumpUntil([&] { return tree.GetChildItem(item) && !tree.GetExpandItemForTesting(); }) &&
           (tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED);
  }

  testsupport::TestFolder folder;
  dbviewtest::Program program;
  Catalogue db;
  Host host;
  CViewPaneGroupTreeCtrl tree{u"shared"};
  bool ready = false;
};

}  // namespace grouptreeviewtest
