// The toolkit's thin controls: the button's overridable colours answer its
// parent's colour question; the edit list edits an item in place with F2,
// typing and Enter, adds one with its new button, gives up with Escape, and
// its delete, up and down buttons call the overridable members; the masked
// edit takes only what its mask allows around its literals; the font combo
// box lists the installed families; the browse edit's button calls OnBrowse;
// the list's Initialize gives the GUI font and calls Init.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ControlViews.h"
#include "ui/Keyboard.h"
#include "ui/ToolkitControls.h"
#include "win32/TextConv.h"

namespace {
// One record for the overrides below, in the order they are called. It lives outside the objects,
// so SetUp has to empty it before each test.
std::vector<std::string> g_toolkitCalls;
}  // namespace

class ToolkitColourButton : public CXTPButton {
 public:
  COLORREF GetButtonTextColor() override { return RGB(1, 2, 3); }
  COLORREF GetButtonBackColor() override { return RGB(40, 50, 60); }
};

class ToolkitEditList : public CXTPEditListBox {
 public:
  // The call is noted before the base class moves the item, so the recorded index is the item's
  // place before the move.
  void MoveItemUp(int nIndex) override {
    g_toolkitCalls.push_back("up " + std::to_string(nIndex));
    CXTPEditListBox::MoveItemUp(nIndex);
  }
  void MoveItemDown(int nIndex) override {
    g_toolkitCalls.push_back("down " + std::to_string(nIndex));
    CXTPEditListBox::MoveItemDown(nIndex);
  }
  // No index is passed: the item deleted is the selected one, which the test sets with SetCurSel.
  void DeleteItem() override {
    g_toolkitCalls.push_back("delete");
    CXTPEditListBox::DeleteItem();
  }
  // Notes the call without passing it on to the base class, as OnBrowse below does too.
  void Init() override { g_toolkitCalls.push_back("init"); }
};

class ToolkitBrowse : public CXTPBrowseEdit {
 public:
  void OnBrowse() override { g_toolkitCalls.push_back("browse"); }
};

namespace {

class ToolkitControls : public ::testing::Test {
 protected:
  // Cleared before the parent is made, so calls noted by an earlier test cannot be taken for this
  // one's.
  void SetUp() override {
    g_toolkitCalls.clear();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", 0, CRect(0, 0, 400, 300), nullptr, 0));
  }
  std::vector<std::u16string> Items(CListBox& list) {
    std::vector<std::u16string> items;
    for (int i = 0; i < list.GetCount(); ++i) {
      CString text;
      list.GetText(i, text);
      items.emplace_back(text.GetString());
    }
    return items;
  }
  // Characters go straight to the control with SendMessage, so neither focus nor a message loop is
  // needed, and the text can be read as soon as this returns.
  void Type(CWnd& target, const std::u16string& text) {
    for (char16_t c : text) target.SendMessage(WM_CHAR, c, 1);
  }
  CWnd parent;
};

TEST_F(ToolkitControls, TheButtonsColoursAnswerItsParentsColourQuestion) {
  ToolkitColourButton coloured;
  CXTPButton plain;
  ASSERT_TRUE(coloured.Create(u"a", WS_CHILD | BS_PUSHBUTTON, CRect(0, 0, 50, 20), &parent, 1));
  ASSERT_TRUE(plain.Create(u"b", WS_CHILD | BS_PUSHBUTTON, CRect(0, 30, 50, 50), &parent, 2));
  // The parent is a plain CWnd without a colour handler, so an answer can come only from the
  // button's own overrides; the plain button therefore reports none.
  const plat::ui::controls::ControlColors asked = plat::ui::controls::AskControlColors(coloured.m_hWnd, WM_CTLCOLORBTN);
  EXPECT_TRUE(asked.parentAnswered);
  EXPECT_EQ(asked.text, RGB(1, 2, 3));
  EXPECT_EQ(asked.brush, RGB(40, 50, 60));
  EXPECT_FALSE(plat::ui::controls::AskControlColors(plain.m_hWnd, WM_CTLCOLORBTN).parentAnswered);
  plain.SetTheme(7);
  plain.SetPushButtonStyle(xtpButtonDropDown);
  plain.SetFlatStyle(TRUE);
  EXPECT_EQ(plain.GetTheme(), 7);
  EXPECT_EQ(plain.GetPushButtonStyle(), xtpButtonDropDown);
  EXPECT_TRUE(plain.GetFlatStyle());
  // The drop-down kind is held apart from the window style, whose type bits stay those of a push
  // button.
  EXPECT_EQ(plain.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_PUSHBUTTON));
}

TEST_F(ToolkitControls, TheEditListEditsInPlaceAndItsButtonsCallTheOverridableMembers) {
  ToolkitEditList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(10, 10, 210, 210), &parent, 20));
  for (const char16_t* text : {u"alpha", u"beta", u"gamma"}) list.AddString(text);
  // The data marks the item, so the later checks can tell that it travels with the text through
  // editing and moving.
  list.SetItemData(1, 42);
  ASSERT_TRUE(list.CreateEditButtons(24));
  CRect rect;
  list.GetWindowRect(&rect);
  // The list was created at 10 and gives up 24 at its top for the buttons: 10 + 24 = 34.
  EXPECT_EQ(rect.top, 34);
  list.SetCurSel(1);
  // F2, typing over the selected text, Enter.
  list.SendMessage(WM_KEYDOWN, VK_F2, 1);
  CEdit* edit = list.GetEditControl();
  ASSERT_NE(edit, nullptr);
  CString shown;
  edit->GetWindowText(shown);
  EXPECT_EQ(shown, u"beta");
  // The edit opens with its text selected, so the first character replaces "beta" instead of
  // adding to it.
  Type(*edit, u"BETA");
  edit->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(list.GetEditControl(), nullptr);
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"alpha", u"BETA", u"gamma"}));
  EXPECT_EQ(list.GetItemData(1), 42u);
  // Up and down move the item and its data.
  list.GetEditButton(2)->SendMessage(BM_CLICK);
  // The buttons are, by index, 0 new, 1 delete, 2 up and 3 down. The selection follows the moved
  // item, so the clicks act on index 1, then 0, then 1, as the record at the end shows.
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"BETA", u"alpha", u"gamma"}));
  EXPECT_EQ(list.GetItemData(0), 42u);
  list.GetEditButton(3)->SendMessage(BM_CLICK);
  list.GetEditButton(3)->SendMessage(BM_CLICK);
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"alpha", u"gamma", u"BETA"}));
  // New: an edit at the end; Escape leaves nothing; Enter keeps it.
  list.GetEditButton(0)->SendMessage(BM_CLICK);
  ASSERT_NE(list.GetEditControl(), nullptr);
  list.GetEditControl()->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
  // The new button's item is gone again after Escape, which brings the count back to 3.
  EXPECT_EQ(list.GetCount(), 3);
  list.GetEditButton(0)->SendMessage(BM_CLICK);
  Type(*list.GetEditControl(), u"delta");
  list.GetEditControl()->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"alpha", u"gamma", u"BETA", u"delta"}));
  list.SetCurSel(0);
  list.GetEditButton(1)->SendMessage(BM_CLICK);
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"gamma", u"BETA", u"delta"}));
  // Adding an item and editing one in place leave no line here, and neither does Init, since
  // Initialize is not called in this test.
  const std::vector<std::string> expected = {"up 1", "down 0", "down 1", "delete"};
  EXPECT_EQ(g_toolkitCalls, expected);
}

TEST_F(ToolkitControls, TheMaskedEditTakesWhatItsMaskAllowsAroundItsLiterals) {
  struct Case {
    const char16_t* mask;
    const char16_t* literal;
    std::u16string typed;
    std::u16string shown;
  };
  // A refused character leaves the caret where it is: in "555x1234567" the x is dropped and the 1
  // still lands after the literal ") ". In "1a" the digit is refused by the letter place, which
  // the a then fills. The backspace in "a1\b" puts the placeholder back.
  const Case cases[] = {
      {u"(000) 000-0000", u"(___) ___-____", u"555x1234567", u"(555) 123-4567"},
      {u"LL-99", u"__-__", u"ab12", u"ab-12"},
      {u"LL-99", u"__-__", u"1a", u"a_-__"},
      {u"AA", u"__", u"a1\b", u"a_"},
  };
  for (const Case& c : cases) {
    CXTPMaskEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 150, 20), &parent, 30));
    ASSERT_TRUE(edit.SetEditMask(c.mask, c.literal));
    // Typing starts at the caret, so it is put in front of the first place.
    edit.SetSel(0, 0);
    Type(edit, c.typed);
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(std::u16string(text.GetString()), c.shown) << plat::ToUtf8(c.mask) << " typed " << plat::ToUtf8(c.typed);
  }
  CXTPMaskEdit mismatched;
  // Mask and literal must have the same length; three against two is refused, even before a window
  // exists.
  EXPECT_FALSE(mismatched.SetEditMask(u"000", u"__"));
}

TEST_F(ToolkitControls, TheFontComboListsTheInstalledFamiliesAndTheBrowseButtonBrowses) {
  CXTPFontComboBox fonts;
  ASSERT_TRUE(fonts.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 200, 200), &parent, 40));
  fonts.InitControl();
  ASSERT_GT(fonts.GetCount(), 0);
  // This family has to be installed where the tests run. The -1 starts the search at the first
  // entry.
  EXPECT_GE(fonts.FindStringExact(-1, u"DejaVu Sans"), 0);
  EXPECT_TRUE(fonts.SetSelFont(u"DejaVu Sans"));
  EXPECT_EQ(fonts.GetSelFont(), u"DejaVu Sans");
  EXPECT_FALSE(fonts.SetSelFont(u"No Such Family"));

  ToolkitBrowse browse;
  ASSERT_TRUE(browse.Create(WS_CHILD | WS_VISIBLE, CRect(10, 50, 210, 72), &parent, 50));
  ASSERT_TRUE(browse.CreateBrowseButton(BES_XTP_CHOOSEDIR, 24));
  CRect edit, button;
  browse.GetWindowRect(&edit);
  browse.GetBrowseButton()->GetWindowRect(&button);
  // The button takes its width from the right of the edit, so the two rectangles meet without a
  // gap.
  EXPECT_EQ(edit.right, button.left);
  EXPECT_EQ(button.Width(), 24);
  browse.GetBrowseButton()->SendMessage(BM_CLICK);
  EXPECT_EQ(g_toolkitCalls, (std::vector<std::string>{"browse"}));
  EXPECT_EQ(browse.GetBrowseStyle(), static_cast<DWORD>(BES_XTP_CHOOSEDIR));

  ToolkitEditList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 100, 100, 200), &parent, 60));
  list.Initialize();
  EXPECT_EQ(list.SendMessage(WM_GETFONT), reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT)));
  // Just the last entry is compared, because the record still holds "browse" from the button
  // above.
  EXPECT_EQ(g_toolkitCalls.back(), "init");
}

}  // namespace
