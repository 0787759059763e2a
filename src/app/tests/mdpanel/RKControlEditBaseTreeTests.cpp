// The completion drop-down of the in-place edit on the offscreen platform:
// where it opens (under the edit with its width, above it at the bottom of
// the work area); what the tree sends its edit through its window (Enter
// without a caret item nothing, with one the item; Escape a cancel; a click
// on an item's label the item, on empty space or an expand button nothing;
// the focus going back into the edit a code the edit ignores, the list
// staying open); a refill between a click and its message inserting
// nothing stale; and tips of at most half their buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "src/app/mdpanel/RKControlEditBase.h"
#include "src/app/mdpanel/RKControlEditBaseTree.h"
#include "src/app/mdpanel/RKControlEditBaseTreeWnd.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxCtrls.h"
#include "ui/Keyboard.h"
#include "ui/TreeCtrl.h"
#include "win32/TextConv.h"

namespace {

using TreeWnd = CRKControlEditBaseTreeWnd;
// A code no one else sends: it arrives after everything posted before it.
constexpr WORD kTreeSentinel = 99;

// An edit whose drop-down offers two colours and a family of greys, and
// that takes a chosen entry in place of the text, as a tag's edit does.
class TreeProbeEdit : public CRKControlEditBase {
 public:
  bool FillDropDown(const CString& strToken) override {
    CRKControlEditBase::FillDropDown(strToken);
    CTreeCtrl& tree = *GetDropDown()->GetTree();
    tree.DeleteAllItems();
    green = tree.InsertItem(u"green");
    grey = tree.InsertItem(u"grey");
    blueGrey = tree.InsertItem(u"blue grey of the evening sky", grey);
    ++fills;
    return true;
  }
  CRKControlEditBaseTree& Tree() { return *GetDropDown()->GetTree(); }
  std::vector<WORD> codes;
  HTREEITEM green = nullptr, grey = nullptr, blueGrey = nullptr;
  int fills = 0;

 protected:
  LRESULT OnTreeMsg(WPARAM wParam, LPARAM lParam) {
    codes.push_back(TreeWnd::CodeOf(wParam));
    if (OnDropDownMsg(wParam, lParam) == 1) SetWindowText(Tree().GetItemText(reinterpret_cast<HTREEITEM>(lParam)));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

}  // namespace

BEGIN_MESSAGE_MAP(TreeProbeEdit, CRKControlEditBase)
ON_MESSAGE(CRKControlEditBaseTreeWnd::kMsgDropDown, OnTreeMsg)
END_MESSAGE_MAP()

namespace {

class EditBaseTree : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(folder_);
    ASSERT_TRUE(program_->Started());
  }
  void TearDown() override {
    if (edit_ && edit_->GetSafeHwnd()) edit_->DestroyWindow();
  }
  // The edit with the text, its list open.
  void Open(const char16_t* text, const CRect& place = CRect(10, 10, 310, 40)) {
    edit_.emplace();
    ASSERT_TRUE(edit_->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, place, &program_->Host(), 1001));
    edit_->SetWindowText(text);
    edit_->SetFocus();
    edit_->OpenDropDown(false);
    ASSERT_TRUE(edit_->IsDropDownShown());
    ASSERT_TRUE(edit_->GetDropDown()->IsWindowVisible());
  }
  // What reached the edit, once everything sent before has.
  std::vector<WORD> Arrived() {
    ::PostMessageW(edit_->GetDropDown()->GetSafeHwnd(), TreeWnd::kMsgDropDown, TreeWnd::MakeCode(kTreeSentinel, 0), 0);
    const auto sentinel = [&] { return std::find(edit_->codes.begin(), edit_->codes.end(), kTreeSentinel); };
    EXPECT_TRUE(testsupport::PumpUntil([&] { return sentinel() != edit_->codes.end(); }));
    std::vector<WORD> codes(edit_->codes.begin(), sentinel());
    edit_->codes.clear();
    return codes;
  }
  BOOL Key(UINT vk) {
    MSG msg{};
    msg.hwnd = edit_->Tree().GetSafeHwnd();
    msg.message = WM_KEYDOWN;
    msg.wParam = vk;
    return edit_->Tree().PreTranslateMessage(&msg);
  }
  void Click(CPoint at) { edit_->Tree().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y)); }
  CPoint LabelOf(HTREEITEM item) {
    CRect label;
    EXPECT_TRUE(edit_->Tree().GetItemRect(item, &label, TRUE));
    return label.CenterPoint();
  }
  std::u16string Text() {
    CString text;
    edit_->GetWindowText(text);
    return text.str();
  }

  testsupport::TestFolder folder_;
  std::optional<mdpaneltest::Program> program_;
  std::optional<TreeProbeEdit> edit_;
};

}  // namespace

TEST_F(EditBaseTree, TheListOpensUnderTheEditAndAboveItAtTheBottomOfTheWorkArea) {
  if (!testsupport::InFreshProcess()) return;
  Open(u"gre");
  CRect client, list;
  edit_->GetClientRect(&client);
  edit_->ClientToScreen(&client);
  edit_->GetDropDown()->GetWindowRect(&list);
  EXPECT_EQ(list.top, client.bottom);
  EXPECT_EQ(list.left, client.left);
  EXPECT_EQ(list.Width(), client.Width());
  EXPECT_EQ(list.Height(), CRKControlEditBase::kDropDownHeight);
  EXPECT_EQ(::GetFocus(), edit_->GetSafeHwnd()) << "the focus stays in the edit";
  edit_->DestroyWindow();

  // The host's client area starts some pixels below its top; 720 is well below 800 - 200.
  program_->Host().MoveWindow(20, 600, 600, 190);
  Open(u"gre", CRect(10, 120, 310, 150));
  edit_->GetClientRect(&client);
  edit_->ClientToScreen(&client);
  ASSERT_GT(client.bottom + CRKControlEditBase::kDropDownHeight, 800);
  edit_->GetDropDown()->GetWindowRect(&list);
  EXPECT_EQ(list.bottom, client.top) << "above the edit";
}

TEST_F(EditBaseTree, EnterChoosesOnlyTheCaretItemAndEscapeCancels) {
  if (!testsupport::InFreshProcess()) return;
  Open(u"gre");
  ASSERT_EQ(edit_->Tree().GetSelectedItem(), nullptr);
  EXPECT_TRUE(Key(VK_RETURN)) << "the key is consumed";
  EXPECT_TRUE(Arrived().empty()) << "Enter without a caret item sends nothing";
  EXPECT_TRUE(edit_->IsDropDownShown());

  edit_->Tree().SelectItem(edit_->green);
  EXPECT_TRUE(Key(VK_RETURN));
  EXPECT_EQ(Arrived(), std::vector<WORD>{TreeWnd::eCodeChosen});
  EXPECT_EQ(Text(), u"green");
  EXPECT_FALSE(edit_->IsDropDownShown());
  EXPECT_FALSE(edit_->GetDropDown()->IsWindowVisible());

  edit_->OpenDropDown(false);
  EXPECT_TRUE(Key(VK_ESCAPE));
  EXPECT_EQ(Arrived(), std::vector<WORD>{TreeWnd::eCodeCancelled});
  EXPECT_FALSE(edit_->IsDropDownShown());
  EXPECT_EQ(Text(), u"green");
}

TEST_F(EditBaseTree, OnlyAClickOnAnItemChoosesIt) {
  if (!testsupport::InFreshProcess()) return;
  Open(u"gre");
  CRect lastRow;
  ASSERT_TRUE(edit_->Tree().GetItemRect(edit_->grey, &lastRow, FALSE));
  Click(CPoint(lastRow.left + 40, lastRow.bottom + 30));
  EXPECT_TRUE(Arrived().empty()) << "empty space";

  // The expand button lies left of the label on the item's row.
  const CPoint label = LabelOf(edit_->grey);
  CPoint button(-1, label.y);
  for (int x = 0; x < label.x && button.x < 0; ++x) {
    UINT hit = 0;
    if (edit_->Tree().HitTest(CPoint(x, label.y), &hit) == edit_->grey && (hit & TVHT_ONITEMBUTTON)) button.x = x;
  }
  ASSERT_GE(button.x, 0) << "the item has an expand button";
  Click(button);
  EXPECT_TRUE(Arrived().empty()) << "the expand button";
  EXPECT_EQ(Text(), u"gre");

  Click(LabelOf(edit_->grey));
  EXPECT_EQ(Arrived(), std::vector<WORD>{TreeWnd::eCodeChosen});
  EXPECT_EQ(Text(), u"grey");
}

TEST_F(EditBaseTree, TheFocusBackInTheEditLeavesTheListOpen) {
  if (!testsupport::InFreshProcess()) return;
  Open(u"gre");
  edit_->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_EQ(::GetFocus(), edit_->Tree().GetSafeHwnd()) << "Down moves into the list";
  EXPECT_TRUE(edit_->IsDropDownShown()) << "the focus moving into the list keeps it";
  edit_->SetFocus();
  EXPECT_EQ(Arrived(), std::vector<WORD>{TreeWnd::eCodeFocusLost});
  EXPECT_TRUE(edit_->IsDropDownShown());
  EXPECT_TRUE(edit_->GetDropDown()->IsWindowVisible());
}

TEST_F(EditBaseTree, ARefillBetweenTheClickAndItsMessageInsertsNothingStale) {
  if (!testsupport::InFreshProcess()) return;
  Open(u"gre");
  Click(LabelOf(edit_->green));
  // A keystroke's completion refills the list before the click's message arrives.
  edit_->FillDropDown(u"gree");
  EXPECT_EQ(Arrived(), std::vector<WORD>{TreeWnd::eCodeChosen});
  EXPECT_EQ(Text(), u"gre") << "the choice named an item of the earlier fill";
  EXPECT_TRUE(edit_->IsDropDownShown()) << "the new fill stays offered";
  Click(LabelOf(edit_->green));
  EXPECT_EQ(Arrived(), std::vector<WORD>{TreeWnd::eCodeChosen});
  EXPECT_EQ(Text(), u"green") << "a choice of the current fill counts";
}

TEST_F(EditBaseTree, ATipHoldsAtMostHalfItsBuffer) {
  if (!testsupport::InFreshProcess()) return;
  Open(u"gre");
  std::u16string buffer(10, u'#');
  NMTVGETINFOTIPW tip{};
  tip.hdr.hwndFrom = edit_->Tree().GetSafeHwnd();
  tip.hdr.idFrom = TreeWnd::kTreeID;
  tip.hdr.code = TVN_GETINFOTIP;
  tip.pszText = buffer.data();
  tip.cchTextMax = static_cast<int>(buffer.size());
  tip.hItem = edit_->blueGrey;
  edit_->GetDropDown()->SendMessage(WM_NOTIFY, TreeWnd::kTreeID, reinterpret_cast<LPARAM>(&tip));
  EXPECT_EQ(buffer, std::u16string(u"blue ") + std::u16string(5, u'\0'));
}

TEST_F(EditBaseTree, TheListClosesWhenTheFocusGoesElsewhereAndCtrlDownOpensItAgain) {
  if (!testsupport::InFreshProcess()) return;
  Open(u"gre");
  CEdit other;
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(10, 300, 200, 330), &program_->Host(), 1002));
  other.SetFocus();
  EXPECT_FALSE(edit_->IsDropDownShown());
  EXPECT_FALSE(edit_->GetDropDown()->IsWindowVisible());

  edit_->SetFocus();
  const int fills = edit_->fills;
  BYTE keys[256] = {};
  keys[VK_CONTROL] = 0x80;
  ::SetKeyboardState(keys);
  edit_->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  keys[VK_CONTROL] = 0;
  ::SetKeyboardState(keys);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return edit_->IsDropDownShown(); }));
  EXPECT_EQ(edit_->fills, fills + 1);
  EXPECT_EQ(::GetFocus(), edit_->GetSafeHwnd()) << "Ctrl with Down opens the list, the focus staying";
  other.DestroyWindow();
}
