// What every tree shares, on the offscreen platform, over a test tree of
// 2,000 items in 5 levels whose children load on demand: the whole-word,
// case and wrapping rules of FindItem as one table; FindNext moving on from
// its last hit and keeping it across a change of case only; an empty text
// and an empty tree; the check-back once a second of a slow search and its
// cancel, also inside a branch that is still loading, with the tree usable
// afterwards; Ctrl with keypad * collapsing the branches below the focused
// item; the selected items with and without the focused one; and the drop
// target's hover expansion and edge scrolling through the window layer's
// drag messages.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/app/dbview/RKTreeBase.h"
#include "src/app/dbview/RKTreeDropTarget.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/Clipboard.h"
#include "ui/DragDrop.h"
#include "ui/DropFiles.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "win32/TextConv.h"

namespace {

// One item of the model, in depth-first order: its parent's index (-1 for
// a root), its level (1 to 5), its text and its children's indexes.
struct TreeBaseNode {
  int parent;
  int level;
  std::u16string text;
  std::vector<int> children;
};

// 5 roots of 4 children each down to level 4 (320 items), whose first 295
// have 5 children and the others 4: 2,000 items. Item n is "itemNNNN".
std::vector<TreeBaseNode> TreeBaseModel() {
  std::vector<TreeBaseNode> nodes;
  int level4 = 0;
  std::function<void(int, int)> add = [&](int parent, int level) {
    const int index = static_cast<int>(nodes.size());
    char name[16];
    std::snprintf(name, sizeof name, "item%04d", index);
    nodes.push_back({parent, level, plat::FromUtf8(name), {}});
    if (parent >= 0) nodes[parent].children.push_back(index);
    if (level == 5) return;
    const int count = level < 4 ? 4 : (level4++ < 295 ? 5 : 4);
    for (int c = 0; c < count; ++c) add(index, level + 1);
  };
  for (int r = 0; r < 5; ++r) add(-1, 1);
  return nodes;
}

class TreeBaseTree : public CRKTreeBase {
 public:
  explicit TreeBaseTree(std::vector<TreeBaseNode>& model) : model_(model) {}
  // The roots alone, every branch still to load.
  void Fill() {
    DeleteAllItems();
    for (size_t i = 0; i < model_.size(); ++i)
      if (model_[i].parent < 0) Insert(static_cast<int>(i), TVI_ROOT);
  }
  int NodeOf(HTREEITEM item) const { return item ? static_cast<int>(GetItemData(item)) : -1; }
  // The item of the node, its branch loaded on the way.
  HTREEITEM ItemOf(int node) {
    std::vector<int> path;
    for (int at = node; at >= 0; at = model_[at].parent) path.insert(path.begin(), at);
    HTREEITEM item = nullptr;
    for (int step : path) {
      if (item) LoadChildItems(item, false);
      HTREEITEM child = item ? GetChildItem(item) : GetRootItem();
      while (child && NodeOf(child) != step) child = GetNextSiblingItem(child);
      item = child;
    }
    return item;
  }
  void LoadChildItems(HTREEITEM item, bool) override {
    if (GetItemState(item, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE) return;
    ++loads;
    if (loadDelay.count() > 0) std::this_thread::sleep_for(loadDelay);  // paces a slow branch load, nothing waited on
    for (int child : model_[NodeOf(item)].children) Insert(child, item);
    SetItemState(item, TVIS_EXPANDEDONCE, TVIS_EXPANDEDONCE);
  }
  bool ContinueFind() override {
    asks.push_back(std::chrono::steady_clock::now());
    return continueAnswer ? continueAnswer(static_cast<int>(asks.size())) : true;
  }
  CString GetItemText(HTREEITEM item) const override {
    ++textsRead;
    if (::GetCursor() != ::LoadCursorW(nullptr, IDC_WAIT)) ++readWithoutWaitCursor;
    return CRKTreeBase::GetItemText(item);
  }

  int loads = 0;
  std::chrono::milliseconds loadDelay{0};
  std::vector<std::chrono::steady_clock::time_point> asks;
  std::function<bool(int)> continueAnswer;
  mutable int textsRead = 0, readWithoutWaitCursor = 0;

 private:
  void Insert(int node, HTREEITEM parent) {
    TVINSERTSTRUCT insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    std::u16string text = model_[node].text;
    insert.item.pszText = text.data();
    insert.item.cChildren = model_[node].children.empty() ? 0 : 1;
    insert.item.lParam = node;
    InsertItem(&insert);
  }
  std::vector<TreeBaseNode>& model_;
};

// The deepest last item: the model's last.
constexpr int kTreeBaseItems = 2000;

// Each test runs in a process of its own: the program's singletons are
// made once per process.
class TreeBaseTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_ = std::make_unique<dbviewtest::Program>(folder_);
    ASSERT_TRUE(program_->Started());
    ASSERT_EQ(model_.size(), static_cast<size_t>(kTreeBaseItems));
    ASSERT_EQ(model_.back().level, 5);
    ASSERT_TRUE(tree_.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 300, 200),
                             &program_->HostWindow(), 1));
    tree_.Fill();
  }
  void TearDown() override {
    if (tree_.m_hWnd) tree_.DestroyWindow();
  }

  // The roots' indexes, in order.
  std::vector<int> Roots() const {
    std::vector<int> roots;
    for (int i = 0; i < kTreeBaseItems; ++i)
      if (model_[i].parent < 0) roots.push_back(i);
    return roots;
  }
  // The first leaf item of the model after the index.
  int LeafAfter(int index) const {
    for (int i = index + 1; i < kTreeBaseItems; ++i)
      if (model_[i].children.empty()) return i;
    return -1;
  }

 protected:
  testsupport::TestFolder folder_;
  std::unique_ptr<dbviewtest::Program> program_;
  std::vector<TreeBaseNode> model_ = TreeBaseModel();
  TreeBaseTree tree_{model_};
};

TEST_F(TreeBaseTest, FindItemMatchesWholeWordsAndCaseAsAskedDeepInBranchesNotYetLoaded) {
  if (!testsupport::InFreshProcess()) return;
  const int deep = kTreeBaseItems - 7;  // a leaf in the last root's last branch
  ASSERT_EQ(model_[deep].level, 5);
  struct Case {
    std::u16string text, search;
    bool caseSensitive, wholeWord, found;
  };
  const Case cases[] = {
      {u"abc def", u"abc", false, true, true},   {u"x-abc", u"abc", false, true, true},
      {u"abc_def", u"abc", false, true, false},  {u"xabc", u"abc", false, true, false},
      {u"xabc abc", u"abc", false, true, true},  {u"xabc", u"abc", false, false, true},
      {u"abc", u"ABC", false, false, true},      {u"abc", u"ABC", true, false, false},
      {u"ABC def", u"ABC", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.text) + " / " + plat::ToUtf8(c.search) + " case " + std::to_string(c.caseSensitive) +
                 " word " + std::to_string(c.wholeWord));
    const std::u16string kept = model_[deep].text;
    model_[deep].text = c.text;
    tree_.Fill();
    const HTREEITEM found = tree_.FindItem(c.search.c_str(), c.caseSensitive, TRUE, c.wholeWord, nullptr);
    EXPECT_EQ(tree_.NodeOf(found), c.found ? deep : -1);
    EXPECT_FALSE(tree_.IsFindCancelled());
    EXPECT_EQ(tree_.readWithoutWaitCursor, 0) << "the walk runs under the wait cursor";
    model_[deep].text = kept;
  }
}

TEST_F(TreeBaseTest, SearchingUpFromTheFirstRootWrapsToTheLastDescendantLoadingItsBranch) {
  if (!testsupport::InFreshProcess()) return;
  const HTREEITEM first = tree_.GetRootItem();
  const HTREEITEM found = tree_.FindItem(model_.back().text.c_str(), FALSE, FALSE, FALSE, first);
  EXPECT_EQ(tree_.NodeOf(found), kTreeBaseItems - 1);
  EXPECT_EQ(tree_.NodeOf(tree_.LastDescendant(nullptr)), kTreeBaseItems - 1);
  int lastOfFirst = 0;
  while (!model_[lastOfFirst].children.empty()) lastOfFirst = model_[lastOfFirst].children.back();
  EXPECT_EQ(tree_.NodeOf(tree_.PrevItem(tree_.GetNextSiblingItem(first))), lastOfFirst)
      << "the item before the second root is the first root's last descendant";
}

TEST_F(TreeBaseTest, FindNextMovesOnFromItsLastHitAndKeepsItAcrossAChangeOfCaseOnly) {
  if (!testsupport::InFreshProcess()) return;
  const int one = LeafAfter(600), two = LeafAfter(1400);
  model_[one].text = u"twin one";
  model_[two].text = u"twin two";
  tree_.Fill();
  struct Step {
    const char16_t* text;
    int found;
  };
  const Step steps[] = {
      {u"twin", one}, {u"TWIN", two},  // the case alone changed: on from the hit
      {u"twi", two},                   // another text: from the caret itself
      {u"twi", one},                   // wrapped round
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(plat::ToUtf8(s.text));
    const HTREEITEM hit = tree_.FindNext(s.text, true, false, false);
    ASSERT_EQ(tree_.NodeOf(hit), s.found);
    EXPECT_EQ(tree_.GetLastFoundItem(), hit);
    tree_.SelectItem(hit);
  }
  // The one match of a text is found again: the walk wraps and meets it.
  const HTREEITEM single = tree_.FindNext(u"twin one", true, false, false);
  tree_.SelectItem(single);
  EXPECT_EQ(tree_.FindNext(u"twin one", true, false, false), single);
  EXPECT_EQ(tree_.NodeOf(single), one);

  // An empty text: none at once, no walk (so no wait cursor), the last hit kept.
  const int read = tree_.textsRead;
  EXPECT_EQ(tree_.FindItem(u"", FALSE, TRUE, FALSE, nullptr), nullptr);
  EXPECT_EQ(tree_.textsRead, read);
  EXPECT_EQ(tree_.GetLastFoundItem(), single);

  // A tree without items.
  tree_.DeleteAllItems();
  EXPECT_EQ(tree_.FindNext(u"twin", true, false, false), nullptr);
  EXPECT_FALSE(tree_.IsFindCancelled());
}

TEST_F(TreeBaseTest, ASlowSearchAsksOnceASecondAndStopsWhenToldEvenWhileABranchLoads) {
  if (!testsupport::InFreshProcess()) return;
  // Down through the whole tree for a text no item has.
  tree_.loadDelay = std::chrono::milliseconds(60);
  tree_.continueAnswer = [](int ask) { return ask < 3; };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(tree_.FindNext(u"nowhere", true, false, false), nullptr);
  ASSERT_EQ(tree_.asks.size(), 3u);
  EXPECT_TRUE(tree_.IsFindCancelled());
  auto previous = start;
  for (const auto& ask : tree_.asks) {
    EXPECT_GE(ask - previous, std::chrono::milliseconds(CRKTreeBase::kContinueFindPeriod));
    previous = ask;
  }

  // Up from the first root: the descent to the last item loads five levels
  // of slow branches; told to stop inside it, it stops there.
  tree_.Fill();
  tree_.asks.clear();
  tree_.loads = 0;
  tree_.loadDelay = std::chrono::milliseconds(450);
  tree_.continueAnswer = [](int) { return false; };
  EXPECT_EQ(tree_.FindItem(u"nowhere", FALSE, FALSE, FALSE, tree_.GetRootItem()), nullptr);
  EXPECT_EQ(tree_.asks.size(), 1u) << "loads " << tree_.loads;
  EXPECT_TRUE(tree_.IsFindCancelled());
  EXPECT_LT(tree_.loads, 4) << "the descent stopped before its last branch";

  // The tree goes on: the next FindNext clears the flag and finds.
  tree_.loadDelay = std::chrono::milliseconds(0);
  EXPECT_EQ(tree_.NodeOf(tree_.LastDescendant(nullptr)), kTreeBaseItems - 1);
  EXPECT_EQ(tree_.NodeOf(tree_.FindNext(model_[kTreeBaseItems - 3].text.c_str(), true, false, false)),
            kTreeBaseItems - 3);
  EXPECT_FALSE(tree_.IsFindCancelled());
}

TEST_F(TreeBaseTest, CtrlWithKeypadStarCollapsesTheBranchesBelowTheFocusedItemButNotItself) {
  if (!testsupport::InFreshProcess()) return;
  // The first root's first child with every branch below it open.
  const int parent = model_[0].children.front();
  const HTREEITEM top = tree_.ItemOf(parent);
  std::vector<HTREEITEM> branches;
  std::function<void(HTREEITEM)> open = [&](HTREEITEM item) {
    tree_.LoadChildItems(item, false);
    tree_.Expand(item, TVE_EXPAND);
    for (HTREEITEM child = tree_.GetChildItem(item); child; child = tree_.GetNextSiblingItem(child))
      if (tree_.ItemHasChildren(child)) {
        branches.push_back(child);
        open(child);
      }
  };
  open(top);
  ASSERT_GT(branches.size(), 4u);
  auto expanded = [&](HTREEITEM item) { return (tree_.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; };
  BYTE keys[256] = {};
  keys[VK_CONTROL] = 0x80;
  auto press = [&](HTREEITEM focus) {
    tree_.FocusItem(focus);
    ::SetKeyboardState(keys);
    tree_.SendMessage(WM_KEYDOWN, VK_MULTIPLY, 0);
    BYTE none[256] = {};
    ::SetKeyboardState(none);
  };
  // A leaf: nothing changes.
  HTREEITEM leaf = tree_.GetChildItem(branches.back());
  ASSERT_FALSE(tree_.ItemHasChildren(leaf));
  press(leaf);
  EXPECT_TRUE(expanded(top));
  for (HTREEITEM branch : branches) EXPECT_TRUE(expanded(branch));
  // The parent: every branch below it closes, the parent stays open.
  press(top);
  EXPECT_TRUE(expanded(top));
  for (HTREEITEM branch : branches) EXPECT_FALSE(expanded(branch)) << tree_.NodeOf(branch);
}

TEST_F(TreeBaseTest, TheSelectedItemsAcrossTwoBranchesComeWithTheFocusedOneFirstWhenAsked) {
  if (!testsupport::InFreshProcess()) return;
  tree_.EnableMultiSelect(TRUE);
  const std::vector<int> roots = Roots();
  // Loaded first: a first expansion marks the item as loaded.
  for (int r = 0; r < 3; ++r) {
    const HTREEITEM root = tree_.ItemOf(roots[r]);
    tree_.LoadChildItems(root, false);
    tree_.Expand(root, TVE_EXPAND);
  }
  const HTREEITEM a = tree_.ItemOf(model_[roots[0]].children[1]);
  const HTREEITEM b = tree_.ItemOf(model_[roots[1]].children[2]);
  const HTREEITEM c = tree_.ItemOf(model_[roots[2]].children[0]);
  ASSERT_TRUE(a && b && c);
  tree_.SelectItems(a, a, FALSE);
  tree_.SelectItems(b, b, TRUE);
  tree_.FocusItem(c);
  std::vector<HTREEITEM> items;
  tree_.GetSelectedItems(items, false);
  EXPECT_EQ(items, (std::vector<HTREEITEM>{a, b}));
  tree_.GetSelectedItems(items, true);
  EXPECT_EQ(items, (std::vector<HTREEITEM>{c, a, b}));
  tree_.FocusItem(b);
  tree_.GetSelectedItems(items, true);
  EXPECT_EQ(items, (std::vector<HTREEITEM>{a, b})) << "a selected focused item is not listed twice";
}

// ---- the drop target, driven by the window layer's drag messages

class TreeBaseDropTest : public TreeBaseTest {
 public:
  void SetUp() override {
    TreeBaseTest::SetUp();
    if (!testsupport::IsFreshProcess()) return;
    ASSERT_TRUE(target_.Register(&tree_));
    window_ = plat::ui::WindowDropTargetOf(tree_.m_hWnd);
    ASSERT_NE(window_, nullptr);
    HGLOBAL block = plat::ui::MakeDropFiles({u"C:\\Pictures\\a.jpg"});
    files_.emplace_back(CF_HDROP, plat::ui::GlobalBlockBytes(block));
    ::GlobalFree(block);
  }
  void TearDown() override {
    target_.Revoke();
    TreeBaseTest::TearDown();
  }
  POINT CentreOf(HTREEITEM item) {
    CRect rect;
    EXPECT_TRUE(tree_.GetItemRect(item, &rect, TRUE));
    return {rect.CenterPoint().x, rect.CenterPoint().y};
  }
  bool Expanded(HTREEITEM item) { return (tree_.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; }
  void Over(POINT point) { window_->DragOver(tree_.m_hWnd, files_, 0, point, DROPEFFECT_COPY | DROPEFFECT_MOVE); }

 protected:
  CRKTreeDropTarget target_{&tree_};
  plat::ui::WindowDropTarget* window_ = nullptr;
  plat::ui::DragFormats files_;
};

TEST_F(TreeBaseDropTest, RestingOnACollapsedParentHalfASecondExpandsItAndMovingOnRestartsTheTiming) {
  if (!testsupport::InFreshProcess()) return;
  const HTREEITEM first = tree_.GetRootItem(), second = tree_.GetNextSiblingItem(first);
  tree_.LoadChildItems(first, false);
  tree_.LoadChildItems(second, false);
  window_->DragEnter(tree_.m_hWnd, files_, 0, CentreOf(first), DROPEFFECT_COPY | DROPEFFECT_MOVE);
  // On the first root for less than the delay.
  const auto overFirst = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - overFirst < std::chrono::milliseconds(300)) {
    Over(CentreOf(first));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // paces the pointer's moves, as a user's
  }
  // Then the second: its own half second counts from here.
  const auto overSecond = std::chrono::steady_clock::now();
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    Over(CentreOf(second));
    return Expanded(second);
  }));
  EXPECT_GE(std::chrono::steady_clock::now() - overSecond, std::chrono::milliseconds(CRKTreeDropTarget::kHoverExpandDelay));
  EXPECT_FALSE(Expanded(first)) << "left before its time";
  EXPECT_EQ(target_.GetHoverItem(), nullptr);
  // A drop forgets the hover being timed; leaving takes the drop highlight away.
  Over(CentreOf(first));
  EXPECT_EQ(target_.GetHoverItem(), first);
  // (The window layer hands a drop on only where OnDragOver answered an
  // effect, which the base leaves to its trees.)
  COleDataObject object(&files_);
  EXPECT_FALSE(target_.OnDrop(&tree_, &object, DROPEFFECT_MOVE, CentreOf(first)));
  EXPECT_EQ(target_.GetHoverItem(), nullptr);
  window_->DragEnter(tree_.m_hWnd, files_, 0, CentreOf(first), DROPEFFECT_COPY | DROPEFFECT_MOVE);
  tree_.SelectDropTarget(first);
  window_->DragLeave(tree_.m_hWnd);
  EXPECT_EQ(tree_.GetDropHilightItem(), nullptr);
}

TEST_F(TreeBaseDropTest, NearTheTopAndBottomEdgesTheTreeScrollsALineAndWithoutPayloadNothingMoves) {
  if (!testsupport::InFreshProcess()) return;
  for (HTREEITEM root = tree_.GetRootItem(); root; root = tree_.GetNextSiblingItem(root)) {
    tree_.LoadChildItems(root, false);
    tree_.Expand(root, TVE_EXPAND);
  }
  const HTREEITEM middle = tree_.ItemOf(model_[Roots()[2]].children[0]);
  tree_.SelectSetFirstVisible(middle);
  ASSERT_EQ(tree_.GetFirstVisibleItem(), middle);
  CRect client;
  tree_.GetClientRect(&client);
  window_->DragEnter(tree_.m_hWnd, files_, 0, {50, 100}, DROPEFFECT_COPY | DROPEFFECT_MOVE);
  Over({50, 5});
  EXPECT_EQ(tree_.NodeOf(tree_.GetFirstVisibleItem()), tree_.NodeOf(tree_.GetPrevVisibleItem(middle))) << "a line up at the top edge";
  Over({50, client.Height() - 5});
  EXPECT_EQ(tree_.GetFirstVisibleItem(), middle) << "a line down at the bottom edge";
  Over({50, -3});
  EXPECT_EQ(tree_.GetFirstVisibleItem(), middle) << "above the tree does not count";
  window_->DragLeave(tree_.m_hWnd);

  // A drag of nothing acceptable neither scrolls nor times a hover.
  plat::ui::DragFormats nothing;
  nothing.emplace_back(CF_TEXT, std::vector<BYTE>{'x', 0});
  window_->DragEnter(tree_.m_hWnd, nothing, 0, {50, 5}, DROPEFFECT_COPY);
  window_->DragOver(tree_.m_hWnd, nothing, 0, {50, 5}, DROPEFFECT_COPY);
  EXPECT_EQ(tree_.GetFirstVisibleItem(), middle);
  EXPECT_EQ(target_.GetHoverItem(), nullptr);
  window_->DragLeave(tree_.m_hWnd);
}

}  // namespace
