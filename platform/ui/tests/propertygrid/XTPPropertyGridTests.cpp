// The toolkit's property grid, headless, as the program's settings grids
// use it: three categories with rows of every kind a settings page makes
// (text, multi-line text, numbers, a yes/no drop-down, a choice list,
// colour, file, folder and font buttons the owner takes over, a date, a
// read-only row and a wrapped row of its own height) edited by keys and
// clicks, with the value shown, the notifications and the row's calls in
// their order; the three sort orders and categories without indent; an
// update painting once; the help pane following the selection; custom
// colours and themes on the screen; a grid reloaded from its own
// notification, and rows removed under an open editor; a program's own
// drop-down list showing as many entries as the row asks, each drawn by the
// row; a text the row refuses; the divider dragged; a theme's colours and
// font for one row; the keys keeping the selected row in view; a grid set
// up before its window exists.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/SurfacePixels.h"
#include "ui/Keyboard.h"
#include "ui/XTPPropertyGrid.h"
#include "win32/TextConv.h"

namespace {

// What the owner heard: the code and the caption of the row named (the
// button's row for code 5; "" for none).
struct GridHeard {
  // Codes as they appear in the expectations below: 2 for a change of selection, 3 for a changed
  // value, 5 for a pressed in-place button.
  WPARAM code;
  std::string row;
  bool operator==(const GridHeard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const GridHeard& h) {
  return out << "{" << h.code << ", " << h.row << "}";
}

// Calls are logged outside the rows because a row may be freed before the test reads them. SetUp
// empties the log, and tests that read it clear it again after their own preparing steps.
std::vector<std::string> g_propertyGridCalls;

// Stands in for the settings page that owns the grid: it takes the grid's notifications, turns
// them into a code and a caption, and gives a preset answer to button presses.
class PropertyGridTestsOwner : public CWnd {
 public:
  std::vector<GridHeard> heard;
  // Nonzero tells the row that the owner dealt with the button itself; 0 leaves the press to the
  // row, which may open its list.
  LRESULT buttonAnswer = 0;
  // Called for code 3, as a page that reloads its grid after a change.
  std::function<void()> onValueChanged;
  bool hearEditChanges = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != XTPWM_PROPERTYGRID_NOTIFY) return CWnd::WindowProc(message, wParam, lParam);
    // Typing raises this notice for text still in progress; dropping it here keeps single
    // keystrokes out of the expected lists.
    if (wParam == XTP_PGN_EDIT_CHANGED && !hearEditChanges) return 0;
    std::string row;
    // What lParam points to depends on the code: the button for a button press, otherwise the row,
    // or null when no row is concerned, as for a changed sort order.
    if (wParam == XTP_PGN_INPLACEBUTTONDOWN)
      row = plat::ToUtf8(reinterpret_cast<CXTPPropertyGridInplaceButton*>(lParam)->GetItem()->GetCaption().GetString());
    else if (lParam)
      row = plat::ToUtf8(reinterpret_cast<CXTPPropertyGridItem*>(lParam)->GetCaption().GetString());
    // Logged before the callback below, which may reset the grid and free the row. The caption was
    // copied to a string by then, so the log does not depend on the row's life.
    heard.push_back({wParam, row});
    if (wParam == XTP_PGN_ITEMVALUE_CHANGED && onValueChanged) onValueChanged();
    return wParam == XTP_PGN_INPLACEBUTTONDOWN ? buttonAnswer : 0;
  }
};

// A row that notes the grid's calls of its virtuals.
class PropertyGridTestsItem : public CXTPPropertyGridItem {
 public:
  using CXTPPropertyGridItem::CXTPPropertyGridItem;
  void OnValueChanged(CString value) override {
    // The base call between the two notes is what tells the owner, so an owner that reloads the
    // grid does so while this function is still running. The second note reads the caption and
    // needs the row intact.
    Note("changed " + plat::ToUtf8(value.GetString()));
    CXTPPropertyGridItem::OnValueChanged(value);
    // The row is still alive here even when the owner reloaded the grid.
    Note("changed done");
  }
  // Refuses the text "refused", as a validator would.
  BOOL OnAfterEdit(CString& value) override {
    // Noted before the test of the text, so a refused commit leaves an "after edit" entry with no
    // "changed" entry behind it.
    Note("after edit " + plat::ToUtf8(value.GetString()));
    return value != u"refused" && CXTPPropertyGridItem::OnAfterEdit(value);
  }
  void OnInplaceButtonDown(CXTPPropertyGridInplaceButton* button) override {
    // The drop-down button has id 100 and the expand button 101 in the expected calls.
    Note("button " + std::to_string(button->GetID()));
    CXTPPropertyGridItem::OnInplaceButtonDown(button);
  }
  void OnCancelEdit() override {
    Note("cancel edit");
    CXTPPropertyGridItem::OnCancelEdit();
  }
  BOOL OnRequestEdit() override { return !refuseEdit && CXTPPropertyGridItem::OnRequestEdit(); }
  bool refuseEdit = false;
  // These two replace the base functions without calling them; in the log they show the order of
  // deselecting the old row and selecting the new one.
  void OnSelect() override { Note("select"); }
  void OnDeselect() override { Note("deselect"); }

 private:
  void Note(std::string what) {
    g_propertyGridCalls.push_back(plat::ToUtf8(GetCaption().GetString()) + ": " + std::move(what));
  }
};

// Gives each test a grid of 400 by 600 inside an owner window, with helpers that fill it and send
// it input the way a user would.
class PropertyGridTests : public ::testing::Test {
 protected:
  void SetUp() override {
    g_propertyGridCalls.clear();
    // The owner's window has to exist first, as the grid is created as its child and sends its
    // notifications there. A failed assertion here keeps the test body from running.
    ASSERT_TRUE(owner.Create(nullptr, u"", 0, CRect(0, 0, 500, 700), nullptr, 0));
    ASSERT_TRUE(grid.Create(CRect(0, 0, 400, 600), &owner, 1000));
    // Turned on before rows are added, since Notes with three lines and About with its height of
    // 60 need rows of different heights.
    grid.SetVariableItemsHeight(TRUE);
  }
  CXTPPropertyGridItem* Row(CXTPPropertyGridItem* category, const char16_t* caption, const char16_t* value) {
    // The new row passes to its parent, and the tests leave its deletion to the grid. Returning
    // the pointer lets callers chain further settings.
    return category->AddChildItem(new PropertyGridTestsItem(caption, value));
  }
  // The rows a settings page makes, in three categories.
  void Fill() {
    // Adds 3 categories and 13 rows: 1+4 entries in General, 1+4 in Look and 1+5 in Files, 16 in
    // all. Other tests rely on that number and on these captions, so a row added here changes
    // their expectations.
    CXTPPropertyGridItem* general = grid.AddCategory(u"General");
    Row(general, u"Name", u"Holiday");
    Row(general, u"Notes", u"one line")->SetMultiLinesCount(3);
    CXTPPropertyGridInplaceSpinButton* spin = Row(general, u"Count", u"12")->AddSpinButton();
    spin->SetMin(0);
    spin->SetMax(20);
    CXTPPropertyGridItem* yes = Row(general, u"Enabled", u"Yes");
    yes->GetConstraints()->AddConstraint(u"Yes");
    yes->GetConstraints()->AddConstraint(u"No");
    yes->SetConstraintEdit(TRUE);
    yes->SetFlags(xtpGridItemHasComboButton);
    // The drop-down test steps down from the current choice, so it relies on Yes being current:
    // one Down then reaches No.
    yes->SetValue(u"Yes");
    CXTPPropertyGridItem* look = grid.AddCategory(u"Look");
    CXTPPropertyGridInplaceSlider* slider = Row(look, u"Quality", u"50")->AddSliderControl();
    slider->SetMin(10);
    slider->SetMax(90);
    CXTPPropertyGridItem* size = Row(look, u"Size", u"Medium");
    for (const char16_t* s : {u"Small", u"Medium", u"Large"}) size->GetConstraints()->AddConstraint(s);
    size->SetFlags(xtpGridItemHasEdit | xtpGridItemHasComboButton);
    for (const char16_t* caption : {u"Colour", u"Font"})
      Row(look, caption, u"x")->SetFlags(xtpGridItemHasEdit | xtpGridItemHasExpandButton);
    CXTPPropertyGridItem* files = grid.AddCategory(u"Files");
    for (const char16_t* caption : {u"File", u"Folder"})
      Row(files, caption, u"/tmp")->SetFlags(xtpGridItemHasEdit | xtpGridItemHasExpandButton);
    Row(files, u"Date", u"2026-05-01");
    Row(files, u"Version", u"7.1")->SetReadOnly();
    CXTPPropertyGridItem* wrapped = Row(files, u"About", u"a long text that wraps over the lines of its row");
    wrapped->SetHeight(60);
    wrapped->SetDescription(u"What the folder holds");
  }
  // Returns captions in the order the view holds them, categories included. Collapsed and hidden
  // rows have no entry in the view, so they are missing here too.
  std::vector<std::string> Shown() {
    std::vector<std::string> rows;
    for (int i = 0; i < grid.GetGridView().GetCount(); ++i)
      rows.push_back(plat::ToUtf8(grid.GetGridView().GetItem(i)->GetCaption().GetString()));
    return rows;
  }
  HWND View() { return grid.GetGridView().m_hWnd; }
  // Sends rather than posts, so the key is handled before the call returns and the result can be
  // checked at once. The handle is a copy: Enter or Escape may close the control before the key-up
  // goes out.
  void Key(HWND to, UINT key) {
    ::SendMessageW(to, WM_KEYDOWN, key, 0);
    ::SendMessageW(to, WM_KEYUP, key, 0);
  }
  void Type(HWND to, const char16_t* text) {
    // Sends characters alone, without key-down messages. Typed text replaces what a freshly opened
    // editor holds: typing 13 over 12 gives 13 and not 1213.
    for (const char16_t* c = text; *c; ++c) ::SendMessageW(to, WM_CHAR, *c, 1);
  }
  void Click(HWND to, CPoint at, UINT message = WM_LBUTTONDOWN) {
    ::SendMessageW(to, message, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    if (message == WM_LBUTTONDOWN) ::SendMessageW(to, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  CPoint ValuePoint(CXTPPropertyGridItem* item) {
    const CRect value = item->GetValueRect();
    // Ten pixels in keeps the press off the divider, which catches presses a few pixels to either
    // side.
    return CPoint(value.left + 10, value.CenterPoint().y);
  }
  CPoint ButtonPoint(CXTPPropertyGridItem* item) {
    const CRect value = item->GetValueRect();
    return CPoint(value.right - 5, value.CenterPoint().y);
  }
  // Declared before the grid, so it is destroyed after it and the grid never outlives its parent
  // object.
  PropertyGridTestsOwner owner;
  CXTPPropertyGrid grid;
};

using testsupport::SurfacePixel;
using testsupport::SurfaceRgb;

}  // namespace

// Runs the rows from Fill through their edits and checks three things after each: the value, the
// notifications to the owner and the order of the row's virtual calls.
TEST_F(PropertyGridTests, EveryKindOfRowIsEditedByKeysAndClicksWithOneNotificationPerCommit) {
  Fill();
  // How the user edits a row.
  enum Way { kTypeEnter, kTypeEscape, kTypeLeave, kTypeUnchanged, kListKeys, kListEscape, kButton, kDoubleClick, kStep };
  struct Case {
    const char* what;
    const char16_t* row;
    Way way;
    const char16_t* typed;
    LRESULT buttonAnswer;
    const char16_t* value;
    std::vector<GridHeard> heard;
    std::vector<std::string> calls;
  };
  // The cases share one grid and build on one another: Count goes from 12 to 13 by typing and to
  // 14 by its spin button, Enabled from Yes to No by the list and back to Yes by a double click.
  // Reordering them changes the expected values.
  const Case cases[] = {
      {"text by Enter", u"Name", kTypeEnter, u"Winter", 0, u"Winter", {{3, "Name"}},
       {"Name: after edit Winter", "Name: changed Winter", "Name: changed done"}},
      {"text by Escape", u"Name", kTypeEscape, u"Spring", 0, u"Winter", {}, {"Name: cancel edit"}},
      {"a text the row refuses is not stored", u"Name", kTypeEnter, u"refused", 0, u"Winter", {},
       {"Name: after edit refused"}},
      {"text by leaving for another row", u"Count", kTypeLeave, u"13", 0, u"13", {{3, "Count"}, {2, "Date"}},
       {"Count: after edit 13", "Count: changed 13", "Count: changed done", "Count: deselect", "Date: select",
        "Date: cancel edit"}},
      {"number by its spin button", u"Count", kStep, u"", 0, u"14", {{3, "Count"}, {2, "Name"}},
       {"Count: after edit 14", "Count: changed 14", "Count: changed done", "Count: deselect", "Name: select"}},
      {"number by its slider, once for a step and its end", u"Quality", kStep, u"", 0, u"51",
       {{3, "Quality"}, {2, "Name"}},
       {"Quality: after edit 51", "Quality: changed 51", "Quality: changed done", "Quality: deselect",
        "Name: select"}},
      {"an unchanged text tells nobody", u"Date", kTypeUnchanged, u"", 0, u"2026-05-01", {}, {"Date: after edit 2026-05-01"}},
      {"multi-line text: Enter makes a line, leaving commits", u"Notes", kTypeLeave, u"a\rb", 0, u"a\r\nb",
       {{3, "Notes"}, {2, "Date"}},
       {"Notes: after edit a\r\nb", "Notes: changed a\r\nb", "Notes: changed done", "Notes: deselect", "Date: select",
        "Date: cancel edit"}},
      {"yes/no drop-down by F4, as its button", u"Enabled", kListKeys, u"", 0, u"No", {{5, "Enabled"}, {3, "Enabled"}},
       {"Enabled: button 100", "Enabled: after edit No", "Enabled: changed No", "Enabled: changed done"}},
      {"drop-down by Escape", u"Enabled", kListEscape, u"", 0, u"No", {{5, "Enabled"}},
       {"Enabled: button 100", "Enabled: cancel edit"}},
      {"choice list through its button, the owner declining", u"Size", kButton, u"", 0, u"Large",
       {{5, "Size"}, {3, "Size"}},
       {"Size: button 100", "Size: after edit Large", "Size: changed Large", "Size: changed done"}},
      {"a double click takes the next choice", u"Enabled", kDoubleClick, u"", 0, u"Yes", {{3, "Enabled"}},
       {"Enabled: after edit Yes", "Enabled: changed Yes", "Enabled: changed done"}},
      {"colour button taken over by the owner", u"Colour", kButton, u"", 1, u"x", {{5, "Colour"}}, {"Colour: button 101"}},
      {"font button taken over by the owner", u"Font", kButton, u"", 1, u"x", {{5, "Font"}}, {"Font: button 101"}},
      {"file button taken over by the owner", u"File", kButton, u"", 1, u"/tmp", {{5, "File"}}, {"File: button 101"}},
      {"folder button left to the row", u"Folder", kButton, u"", 0, u"/tmp", {{5, "Folder"}}, {"Folder: button 101"}},
      {"a read-only row opens no editor", u"Version", kTypeEnter, u"8", 0, u"7.1", {}, {}},
      {"a wrapped row of its own height", u"About", kTypeEnter, u"short", 0, u"short", {{3, "About"}},
       {"About: after edit short", "About: changed short", "About: changed done"}},
  };
  for (const Case& c : cases) {
    CXTPPropertyGridItem* item = grid.FindItem(c.row);
    ASSERT_NE(item, nullptr) << c.what;
    // Selecting raises a notification of its own, so both logs are cleared after it, not before.
    item->Select();
    owner.heard.clear();
    g_propertyGridCalls.clear();
    owner.buttonAnswer = c.buttonAnswer;
    switch (c.way) {
      case kTypeEnter:
      case kTypeEscape:
      case kTypeLeave:
      case kTypeUnchanged: {
        Click(View(), ValuePoint(item));
        CXTPPropertyGridInplaceEdit* edit = grid.GetInplaceEdit();
        // Neither a click nor Enter may open an editor on a read-only row. The typed text of such
        // a case is never sent.
        if (item->GetReadOnly()) {
          EXPECT_EQ(edit, nullptr) << c.what;
          Key(View(), VK_RETURN);
          EXPECT_EQ(grid.GetInplaceEdit(), nullptr) << c.what;
          break;
        }
        ASSERT_NE(edit, nullptr) << c.what;
        // Over the row's value, holding it.
        CRect placed;
        edit->GetWindowRect(&placed);
        grid.GetGridView().ScreenToClient(&placed);
        EXPECT_TRUE(item->GetValueRect().PtInRect(placed.TopLeft())) << c.what;
        CString shown;
        edit->GetWindowText(shown);
        EXPECT_EQ(shown, item->GetValue()) << c.what;
        if (c.way != kTypeUnchanged) Type(edit->m_hWnd, c.typed);
        if (c.way == kTypeLeave) {
          // The click commits, then opens the clicked row's editor.
          CXTPPropertyGridItem* date = grid.FindItem(u"Date");
          Click(View(), ValuePoint(date));
          ASSERT_NE(grid.GetInplaceEdit(), nullptr) << c.what;
          EXPECT_EQ(grid.GetInplaceEdit()->GetItem(), date) << c.what;
          // Closing the second editor by Escape is what puts "Date: cancel edit" at the end of the
          // expected calls.
          Key(grid.GetInplaceEdit()->m_hWnd, VK_ESCAPE);
        } else
          Key(edit->m_hWnd, c.way == kTypeEscape ? VK_ESCAPE : VK_RETURN);
        if (c.way != kTypeLeave) {
          EXPECT_EQ(grid.GetInplaceEdit(), nullptr) << c.what;
        }
        break;
      }
      case kListKeys:
      case kListEscape: {
        // F4 goes through the same path as the button, hence the button notification and id 100
        // before the list opens.
        Key(View(), VK_F4);
        CListBox* list = grid.GetInplaceList();
        ASSERT_NE(list, nullptr) << c.what;
        EXPECT_EQ(list->GetCount(), item->GetConstraints()->GetCount()) << c.what;
        EXPECT_EQ(list->GetCurSel(), item->GetConstraints()->GetCurrent()) << c.what;
        // The step starts from the current choice. It commits nothing by itself; Enter takes the
        // entry and Escape drops it.
        Key(list->m_hWnd, VK_DOWN);
        Key(list->m_hWnd, c.way == kListKeys ? VK_RETURN : VK_ESCAPE);
        EXPECT_EQ(grid.GetInplaceList(), nullptr) << c.what;
        break;
      }
      case kButton: {
        Click(View(), ButtonPoint(item));
        // No list opens when the owner answered 1, nor for Folder, whose expand button does
        // nothing by itself when left to the row. Those cases end here with one button
        // notification.
        if (CListBox* list = grid.GetInplaceList()) {
          // The list of choices opened below the value: the last one is taken.
          CRect entry;
          list->GetItemRect(list->GetCount() - 1, &entry);
          Click(list->m_hWnd, entry.CenterPoint());
          EXPECT_EQ(grid.GetInplaceList(), nullptr) << c.what;
        }
        break;
      }
      case kDoubleClick:
        // The next choice wraps round: Enabled stands at No, its last entry, and goes to Yes.
        Click(View(), ValuePoint(item), WM_LBUTTONDBLCLK);
        break;
      case kStep: {
        // The control shows over the selected row's value only.
        CWnd* control = item->GetSpinButton() ? static_cast<CWnd*>(item->GetSpinButton()) : item->GetSlider();
        ASSERT_TRUE(::IsWindow(control->m_hWnd)) << c.what;
        CRect placed;
        control->GetWindowRect(&placed);
        grid.GetGridView().ScreenToClient(&placed);
        EXPECT_TRUE(item->GetValueRect().PtInRect(placed.CenterPoint())) << c.what;
        Key(control->m_hWnd, item->GetSpinButton() ? VK_UP : VK_RIGHT);
        // Selecting another row ends the step and removes the control's window. For the slider the
        // step and this ending must add up to one commit, from 50 to 51.
        grid.FindItem(u"Name")->Select();
        EXPECT_FALSE(::IsWindow(control->m_hWnd)) << c.what;
        break;
      }
    }
    EXPECT_EQ(item->GetValue(), CString(c.value)) << c.what;
    EXPECT_EQ(owner.heard, c.heard) << c.what;
    EXPECT_EQ(g_propertyGridCalls, c.calls) << c.what;
  }
}

TEST_F(PropertyGridTests, SortOrdersShowCategoriesOrTheirRowsAndCategoriesWithoutIndentKeepTheirRowsLevel) {
  CXTPPropertyGridItem* b = grid.AddCategory(u"B things");
  Row(b, u"pear", u"1");
  Row(Row(b, u"apple", u"2"), u"seed", u"3");
  // Without this, seed would stay hidden under apple and be missing from the lists below.
  grid.FindItem(u"apple")->Expand();
  // Inserted in front of a category that already has rows, so the unsorted and categorised orders
  // start with this category's entries although it was made last.
  CXTPPropertyGridItem* a = grid.InsertCategory(0, u"A things");
  Row(a, u"kiwi", u"4");
  // The setting belongs to the category class, hence the cast. It takes one level off: kiwi would
  // be at 1 and ends at 0.
  static_cast<CXTPPropertyGridItemCategory*>(a)->SetIndent(-1);
  struct Case {
    XTPPropertyGridSortOrder sort;
    std::vector<std::string> shown;
    std::vector<GridHeard> heard;
  };
  // Sorting by name puts apple before kiwi and pear, but seed stays directly under apple, its
  // parent. Without sorting, rows come in the order of their categories and of insertion, without
  // headings. Setting the order in force again tells nobody, as the last case shows.
  const Case cases[] = {
      {xtpGridSortAlphabetical, {"apple", "seed", "kiwi", "pear"}, {{XTP_PGN_SORTORDER_CHANGED, ""}}},
      {xtpGridSortNoSort, {"kiwi", "pear", "apple", "seed"}, {{XTP_PGN_SORTORDER_CHANGED, ""}}},
      {xtpGridSortCategorized, {"A things", "kiwi", "B things", "pear", "apple", "seed"}, {{XTP_PGN_SORTORDER_CHANGED, ""}}},
      {xtpGridSortCategorized, {"A things", "kiwi", "B things", "pear", "apple", "seed"}, {}},
  };
  for (const Case& c : cases) {
    owner.heard.clear();
    grid.SetPropertySort(c.sort);
    EXPECT_EQ(grid.GetPropertySort(), c.sort);
    EXPECT_EQ(Shown(), c.shown) << c.sort;
    EXPECT_EQ(owner.heard, c.heard) << c.sort;
  }
  // The indent -1 category's row is level with it; the other's are one in.
  EXPECT_EQ(grid.FindItem(u"kiwi")->GetIndent(), 0);
  EXPECT_EQ(grid.FindItem(u"pear")->GetIndent(), 1);
  EXPECT_EQ(grid.FindItem(u"seed")->GetIndent(), 2);
  // A collapsed category hides its rows; a click on its sign opens it again.
  b->Collapse();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"A things", "kiwi", "B things"}));
  const CRect rect = b->GetItemRect();
  Click(View(), CPoint(rect.left + 5, rect.CenterPoint().y));
  EXPECT_TRUE(b->IsExpanded());
  // The two headings and four rows are back, which also shows that apple kept its expanded state
  // while its category was closed.
  EXPECT_EQ(Shown().size(), 6u);
  EXPECT_EQ(grid.FindItem(u"seed")->GetParentItem(), grid.FindItem(u"apple"));
}

TEST_F(PropertyGridTests, AReloadInsideAnUpdateRepaintsOnceAndKeepsTheSelectedRowAndScroll) {
  Fill();
  grid.FindItem(u"Date")->Select();
  // Without an update every row added asks for a repaint.
  int before = grid.RefreshCountForTesting();
  Row(grid.FindItem(u"Files"), u"extra", u"");
  Row(grid.FindItem(u"Files"), u"extra 2", u"");
  EXPECT_GE(grid.RefreshCountForTesting(), before + 2);
  before = grid.RefreshCountForTesting();
  CXTPPropertyGrid::UpdateContext context;
  // From here to the matching EndUpdate the view stays empty and repaints are held back. The
  // reload frees the selected row, so at the end the new row named Date has to be selected in its
  // place.
  grid.BeginUpdate(context);
  grid.ResetContent();
  Fill();
  for (int i = 0; i < 30; ++i) Row(grid.FindItem(u"Files"), u"more", u"");
  EXPECT_EQ(grid.GetGridView().GetCount(), 0);
  // A paint while the update is open shows no row.
  grid.GetGridView().UpdateWindow();
  // The margin left of the first row of the first category.
  const CPoint name(5, grid.GetItemHeight() * 3 / 2);
  EXPECT_EQ(SurfacePixel(View(), name), SurfaceRgb(RGB(255, 255, 255)));
  // A nested pair must not repaint or end the outer update, so the count stays where it was.
  CXTPPropertyGrid::UpdateContext inner;
  grid.BeginUpdate(inner);
  grid.EndUpdate(inner);
  EXPECT_EQ(grid.RefreshCountForTesting(), before);
  grid.EndUpdate(context);
  EXPECT_EQ(grid.RefreshCountForTesting(), before + 1);
  ASSERT_NE(grid.GetSelectedItem(), nullptr);
  EXPECT_EQ(grid.GetSelectedItem()->GetCaption(), CString(u"Date"));
  EXPECT_EQ(grid.GetGridView().GetCount(), 16 + 30);
  grid.GetGridView().UpdateWindow();
  EXPECT_EQ(SurfacePixel(View(), name), SurfaceRgb(RGB(212, 208, 200)));
}

TEST_F(PropertyGridTests, TheHelpPaneTakesItsHeightAndShowsTheSelectedRowsText) {
  Fill();
  grid.SetCustomColors(RGB(250, 250, 200), RGB(0, 0, 160), RGB(200, 200, 200), RGB(255, 255, 255), RGB(0, 0, 0),
                       RGB(90, 0, 0));
  CRect client, view;
  grid.GetClientRect(&client);
  struct Case {
    int height;
    const char16_t* row;
  };
  for (const Case& c : {Case{80, u"About"}, Case{40, u"Name"}, Case{120, u"About"}}) {
    grid.SetHelpHeight(c.height);
    EXPECT_EQ(grid.GetHelpHeight(), c.height);
    grid.GetGridView().GetClientRect(&view);
    // The divider bar takes 3 pixels besides the pane, so a help height of 80 takes 83 from the
    // view.
    EXPECT_EQ(view.Height(), client.Height() - c.height - 3) << c.height;
    grid.FindItem(c.row)->Select();
    grid.UpdateWindow();
    // Count the help text's pixels in the pane's lower half (the
    // description; the caption is on the first line).
    int inked = 0;
    // Starts 22 pixels down to leave out the caption, which would otherwise be counted as ink for
    // rows without a description.
    for (int y = client.bottom - c.height + 22; y < client.bottom - 2; ++y)
      for (int x = 4; x < client.right - 4; ++x)
        inked += SurfacePixel(grid.m_hWnd, CPoint(x, y)) == SurfaceRgb(RGB(0, 0, 160));
    EXPECT_EQ(inked > 0, grid.FindItem(c.row)->GetDescription().GetLength() > 0) << c.height;
    EXPECT_EQ(SurfacePixel(grid.m_hWnd, CPoint(client.right - 2, client.bottom - 2)),
              SurfaceRgb(RGB(250, 250, 200)));
  }
  grid.ShowHelp(FALSE);
  grid.GetGridView().GetClientRect(&view);
  EXPECT_EQ(view.Height(), client.Height());
}

TEST_F(PropertyGridTests, WithMarkupTheHelpPaneDrawsADescriptionAsMarkupAndOneThatDoesNotParseAsText) {
  Fill();
  grid.SetHelpHeight(80);
  CXTPPropertyGridItem* about = grid.FindItem(u"About");
  about->Select();
  CRect client;
  grid.GetClientRect(&client);
  struct Case {
    const char* what;
    BOOL markup;
    const char16_t* description;
    bool green;
  };
  // The same string is tried with markup on and off, so the setting alone decides whether a green
  // box or plain text appears. The third has an unknown attribute, fails to parse and has to fall
  // back to text.
  const Case cases[] = {
      {"markup", TRUE, u"<Border Background='#00C000' Width='40' Height='20'/>", true},
      {"markup off", FALSE, u"<Border Background='#00C000' Width='40' Height='20'/>", false},
      {"a text that does not parse", TRUE, u"<Border Unknown='1'/>", false},
  };
  for (const Case& c : cases) {
    grid.EnableMarkup(c.markup);
    EXPECT_EQ(grid.GetMarkupContext() != nullptr, c.markup != FALSE) << c.what;
    about->SetDescription(c.description);
    grid.UpdateWindow();
    int green = 0, inked = 0;
    for (int y = client.bottom - 80; y < client.bottom; ++y)
      for (int x = 0; x < client.right; ++x) {
        const uint32_t pixel = SurfacePixel(grid.m_hWnd, CPoint(x, y));
        green += pixel == SurfaceRgb(RGB(0, 0xC0, 0));
        inked += pixel == SurfaceRgb(RGB(0, 0, 0));
      }
    EXPECT_EQ(green > 0, c.green) << c.what;
    // The caption at least is text in every case.
    EXPECT_GT(inked, 0) << c.what;
  }
}

// A theme of a program's own: the view's back in one colour.
class PropertyGridTestsTheme : public CXTPPropertyGridPaintManager {
 public:
  using CXTPPropertyGridPaintManager::CXTPPropertyGridPaintManager;
  // Just the view's background is replaced, so category lines and the help pane keep the base
  // theme's colours, which the test checks too.
  void FillPropertyGridView(CDC* pDC, CRect rc) override { pDC->FillSolidRect(rc, RGB(10, 120, 30)); }
};

TEST_F(PropertyGridTests, CustomColoursAndThemesShowOnTheScreen) {
  Fill();
  grid.SetHelpHeight(60);
  CRect view;
  grid.GetGridView().GetClientRect(&view);
  // Sample points are worked out once, before any theme is set, and reused, so the themes must not
  // move the rows or the pane.
  const CRect category = grid.FindItem(u"Look")->GetItemRect();
  const CPoint below(view.right - 5, view.bottom - 3);
  const CPoint categoryBack(category.right - 5, category.CenterPoint().y);
  const CPoint help(5, view.bottom + 3 + 50);
  struct Case {
    const char* what;
    std::function<void()> set;
    COLORREF back, line, helpBack;
  };
  const Case cases[] = {
      {"custom colours",
       [&] {
         grid.SetCustomColors(RGB(1, 2, 200), RGB(0, 0, 0), RGB(200, 3, 4), RGB(5, 200, 6), RGB(0, 0, 0), RGB(0, 0, 0));
       },
       RGB(5, 200, 6), RGB(200, 3, 4), RGB(1, 2, 200)},
      {"the Office XP theme", [&] { grid.SetTheme(xtpGridThemeOfficeXP); }, RGB(255, 255, 255), RGB(239, 237, 226),
       RGB(255, 255, 255)},
      {"a theme of the program's own", [&] { grid.SetCustomTheme(new PropertyGridTestsTheme(&grid)); },
       RGB(10, 120, 30), RGB(212, 208, 200), RGB(212, 208, 200)},
  };
  for (const Case& c : cases) {
    // The themes replace one another on the same grid, so a custom colour left over from the first
    // case would show up in the second, which expects white.
    c.set();
    grid.UpdateWindow();
    grid.GetGridView().UpdateWindow();
    EXPECT_EQ(SurfacePixel(View(), below), SurfaceRgb(c.back)) << c.what;
    EXPECT_EQ(SurfacePixel(View(), categoryBack), SurfaceRgb(c.line)) << c.what;
    EXPECT_EQ(SurfacePixel(grid.m_hWnd, help), SurfaceRgb(c.helpBack)) << c.what;
  }
}

TEST_F(PropertyGridTests, AnOwnerThatReloadsTheGridOnAChangeLeavesAWorkingGrid) {
  Fill();
  // Runs inside the commit, while the edited row's own function is on the stack, and removes that
  // row from the grid.
  owner.onValueChanged = [&] {
    grid.ResetContent();
    Fill();
  };
  // Good for this first selection alone: the first commit replaces the rows, so the loop looks
  // Name up afresh.
  CXTPPropertyGridItem* name = grid.FindItem(u"Name");
  name->Select();
  struct Case {
    const char* what;
    UINT end;
    std::vector<GridHeard> heard;
    std::vector<std::string> calls;
  };
  // Enter, then a click on another row: the commit reloads the grid under
  // the click, which then selects and edits the reloaded row there.
  const Case cases[] = {
      {"Enter", VK_RETURN, {{3, "Name"}}, {"Name: after edit Autumn", "Name: changed Autumn", "Name: changed done"}},
      {"a click on another row",
       0,
       {{3, "Name"}, {2, "Date"}},
       {"Name: after edit Autumn", "Name: changed Autumn", "Name: changed done", "Date: select"}},
  };
  // In the click case Name gets no deselect call, as the selected row is gone by the time Date is
  // chosen.
  for (const Case& c : cases) {
    grid.FindItem(u"Name")->Select();
    ASSERT_TRUE(grid.EditSelectedItem()) << c.what;
    Type(grid.GetInplaceEdit()->m_hWnd, u"Autumn");
    // Taken before the reload. Fill lays the rows out the same way again, so the point meets the
    // new Date row.
    const CPoint date = ValuePoint(grid.FindItem(u"Date"));
    owner.heard.clear();
    g_propertyGridCalls.clear();
    if (c.end)
      Key(grid.GetInplaceEdit()->m_hWnd, c.end);
    else
      Click(View(), date);
    EXPECT_EQ(owner.heard, c.heard) << c.what;
    EXPECT_EQ(g_propertyGridCalls, c.calls) << c.what;
    // The reload's rows, and none of the old ones.
    CXTPPropertyGridInplaceEdit* edit = grid.GetInplaceEdit();
    // After Enter no editor is left; after the click one is open, and it has to belong to the new
    // Date row, not to the old one.
    EXPECT_EQ(edit ? edit->GetItem() : nullptr, c.end ? nullptr : grid.FindItem(u"Date")) << c.what;
    grid.EndEditItem(FALSE);
    // Autumn was stored in the old row; the owner's reload built a new one with the value from
    // Fill.
    EXPECT_EQ(grid.FindItem(u"Name")->GetValue(), CString(u"Holiday")) << c.what;
    EXPECT_EQ(grid.GetGridView().GetCount(), 16) << c.what;
    for (int i = 0; i < grid.GetGridView().GetCount(); ++i)
      EXPECT_EQ(grid.GetGridView().GetItem(i)->GetGrid(), &grid) << c.what;
  }
  // The new rows edit as ever.
  owner.onValueChanged = nullptr;
  grid.FindItem(u"Count")->Select();
  owner.heard.clear();
  ASSERT_TRUE(grid.EditSelectedItem());
  Type(grid.GetInplaceEdit()->m_hWnd, u"5");
  Key(grid.GetInplaceEdit()->m_hWnd, VK_RETURN);
  EXPECT_EQ(grid.FindItem(u"Count")->GetValue(), CString(u"5"));
  EXPECT_EQ(owner.heard, (std::vector<GridHeard>{{3, "Count"}}));
}

// A program's edit: what it is typed passes through it, upper-cased.
class PropertyGridTestsUpperEdit : public CXTPPropertyGridInplaceEdit {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Changes a to z alone, by the distance between the cases: a is 0x61 and becomes 0x41. Other
    // characters and messages pass through unchanged.
    if (message == WM_CHAR && wParam >= u'a' && wParam <= u'z') wParam -= u'a' - u'A';
    return CXTPPropertyGridInplaceEdit::WindowProc(message, wParam, lParam);
  }
};

class PropertyGridTestsUpperRow : public CXTPPropertyGridItem {
 public:
  using CXTPPropertyGridItem::CXTPPropertyGridItem;
  // The grid asks the row for its editor, so returning a member here replaces the grid's own edit
  // for this row.
  CXTPPropertyGridInplaceEdit& GetInplaceEdit() override { return edit; }
  PropertyGridTestsUpperEdit edit;
};

TEST_F(PropertyGridTests, ARowsOwnEditOpensOverItsValueAndCommitsLikeTheGridsOwn) {
  Fill();
  auto* code = static_cast<PropertyGridTestsUpperRow*>(
      grid.FindItem(u"General")->AddChildItem(new PropertyGridTestsUpperRow(u"Code", u"")));
  struct Case {
    const char* what;
    CXTPPropertyGridItem* row;
    UINT key;
    const char16_t* value;
    std::vector<GridHeard> heard;
  };
  // The Escape case expects the ABC of the case before it. The last case shows lower case kept, so
  // the upper-casing stays with the one row.
  const Case cases[] = {
      {"the row's edit by Enter", code, VK_RETURN, u"ABC", {{3, "Code"}}},
      {"the row's edit by Escape", code, VK_ESCAPE, u"ABC", {}},
      {"the grid's own edit on another row", grid.FindItem(u"Name"), VK_RETURN, u"abc", {{3, "Name"}}},
  };
  for (const Case& c : cases) {
    c.row->Select();
    owner.heard.clear();
    ASSERT_TRUE(grid.EditSelectedItem()) << c.what;
    EXPECT_EQ(grid.GetInplaceEdit() == &code->edit, c.row == code) << c.what;
    Type(grid.GetInplaceEdit()->m_hWnd, u"abc");
    Key(grid.GetInplaceEdit()->m_hWnd, c.key);
    EXPECT_EQ(grid.GetInplaceEdit(), nullptr) << c.what;
    EXPECT_EQ(c.row->GetValue(), CString(c.value)) << c.what;
    EXPECT_EQ(owner.heard, c.heard) << c.what;
  }
}

TEST_F(PropertyGridTests, ARowThatRefusesTheEditOpensNoneAndAHiddenRowIsNotShown) {
  Fill();
  auto* name = static_cast<PropertyGridTestsItem*>(grid.FindItem(u"Name"));
  name->refuseEdit = true;
  name->Select();
  EXPECT_FALSE(grid.EditSelectedItem());
  Click(View(), ValuePoint(name));
  EXPECT_EQ(grid.GetInplaceEdit(), nullptr);
  name->refuseEdit = false;
  EXPECT_TRUE(grid.EditSelectedItem());
  grid.EndEditItem(FALSE);
  const size_t shown = Shown().size();
  grid.FindItem(u"Look")->SetVisible(FALSE);
  // Hiding Look takes its heading and four rows out of the view.
  EXPECT_EQ(Shown().size(), shown - 5);
  grid.FindItem(u"Notes")->SetVisible(FALSE);
  EXPECT_EQ(Shown().size(), shown - 6);
  grid.FindItem(u"Look")->SetVisible(TRUE);
  EXPECT_EQ(Shown().size(), shown - 1);
}

TEST_F(PropertyGridTests, ARowRemovedUnderItsOpenEditorClosesItWithoutCommitting) {
  Fill();
  struct Case {
    const char* what;
    std::function<void()> remove;
  };
  // The lookups run when a case calls them, because the rows are made anew for each case.
  const Case cases[] = {
      {"the row removed", [&] { grid.FindItem(u"Name")->Remove(); }},
      {"its category removed", [&] { grid.FindItem(u"General")->Remove(); }},
      {"the content reset", [&] { grid.ResetContent(); }},
  };
  for (const Case& c : cases) {
    grid.ResetContent();
    Fill();
    grid.FindItem(u"Name")->Select();
    ASSERT_TRUE(grid.EditSelectedItem()) << c.what;
    // Keeps the bare handle, which can still be asked about after the editor is closed.
    const HWND edit = grid.GetInplaceEdit()->m_hWnd;
    Type(edit, u"half");
    owner.heard.clear();
    c.remove();
    EXPECT_FALSE(::IsWindow(edit)) << c.what;
    EXPECT_EQ(grid.GetInplaceEdit(), nullptr) << c.what;
    EXPECT_EQ(grid.GetSelectedItem(), nullptr) << c.what;
    EXPECT_EQ(grid.FindItem(u"Name"), nullptr) << c.what;
    EXPECT_TRUE(owner.heard.empty()) << c.what;
  }
}

// A program's drop-down list, as one with tips over its entries is.
class PropertyGridTestsList : public CXTPPropertyGridInplaceList {};

// A row that draws its choices in colours of its own: the selected one red,
// the others blue.
class PropertyGridTestsSwatchRow : public CXTPPropertyGridItem {
 public:
  using CXTPPropertyGridItem::CXTPPropertyGridItem;
  // Fills the whole entry, so a test can read the selection state from the entry's middle pixel.
  void OnDrawItemConstraint(CDC* pDC, CXTPPropertyGridItemConstraint*, CRect rc, BOOL bSelected) override {
    pDC->FillSolidRect(rc, bSelected ? RGB(200, 0, 0) : RGB(0, 0, 200));
  }
};

TEST_F(PropertyGridTests, AProgramsListDropsDownAsManyChoicesAsTheRowAsksDrawnByTheRow) {
  Fill();
  auto* ours = new PropertyGridTestsList;
  grid.SetInplaceList(ours);
  CXTPPropertyGridItem* files = grid.FindItem(u"Files");
  CXTPPropertyGridItem* swatch = files->AddChildItem(new PropertyGridTestsSwatchRow(u"Swatch", u""));
  CXTPPropertyGridItem* many = files->AddChildItem(new CXTPPropertyGridItem(u"Many", u""));
  for (CXTPPropertyGridItem* row : {swatch, many}) {
    // Twelve choices are more than either limit below, and c3 as the value makes index 2 current.
    for (int i = 1; i <= 12; ++i)
      row->GetConstraints()->AddConstraint(CString(plat::FromUtf8("c" + std::to_string(i)).c_str()));
    row->SetFlags(xtpGridItemHasComboButton);
    row->SetConstraintEdit(TRUE);
    row->SetValue(u"c3");
  }
  swatch->SetDropDownItemCount(10);
  struct Case {
    const char* what;
    CXTPPropertyGridItem* row;
    int shown;
  };
  // The height in entries is the smaller of the number of choices and the limit, which is 8 unless
  // the row sets another: 3 of 3, 10 of 12, 8 of 12.
  const Case cases[] = {
      {"fewer choices than the list holds", grid.FindItem(u"Size"), 3},
      {"the row asks for ten", swatch, 10},
      {"eight unless the row asks", many, 8},
  };
  for (const Case& c : cases) {
    c.row->Select();
    Key(View(), VK_F4);
    ASSERT_EQ(grid.GetInplaceList(), ours) << c.what;
    EXPECT_EQ(ours->GetItem(), c.row) << c.what;
    CRect client;
    ours->GetClientRect(&client);
    EXPECT_EQ(client.Height() / ours->GetItemHeight(0), c.shown) << c.what;
    Key(ours->m_hWnd, VK_ESCAPE);
    EXPECT_EQ(grid.GetInplaceList(), nullptr) << c.what;
    // A closed list must forget its row, which may be removed before the list opens again.
    EXPECT_EQ(ours->GetItem(), nullptr) << c.what;
  }
  // The row's own drawing of its entries, the current one selected.
  swatch->Select();
  owner.heard.clear();
  Key(View(), VK_F4);
  ours->UpdateWindow();
  CRect current, other;
  // Index 2 is c3, the current choice, and index 5 is c6, one of the others.
  ours->GetItemRect(2, &current);
  ours->GetItemRect(5, &other);
  EXPECT_EQ(SurfacePixel(ours->m_hWnd, current.CenterPoint()), SurfaceRgb(RGB(200, 0, 0)));
  EXPECT_EQ(SurfacePixel(ours->m_hWnd, other.CenterPoint()), SurfaceRgb(RGB(0, 0, 200)));
  Key(ours->m_hWnd, VK_DOWN);
  Key(ours->m_hWnd, VK_RETURN);
  EXPECT_EQ(swatch->GetValue(), CString(u"c4"));
  EXPECT_EQ(owner.heard, (std::vector<GridHeard>{{5, "Swatch"}, {3, "Swatch"}}));
  // A list installed while one is open closes that one without a commit
  // and drops down from then on.
  Key(View(), VK_F4);
  ASSERT_EQ(grid.GetInplaceList(), ours);
  // Moves to c5 without taking it, so a commit on closing would be seen as a changed value.
  Key(ours->m_hWnd, VK_DOWN);
  owner.heard.clear();
  auto* next = new PropertyGridTestsList;
  grid.SetInplaceList(next);
  EXPECT_EQ(grid.GetInplaceList(), nullptr);
  EXPECT_EQ(swatch->GetValue(), CString(u"c4"));
  EXPECT_TRUE(owner.heard.empty());
  Key(View(), VK_F4);
  EXPECT_EQ(grid.GetInplaceList(), next);
  EXPECT_EQ(next->GetItem(), swatch);
}

TEST_F(PropertyGridTests, AVariableDividerFollowsTheDraggingPointerBetweenItsLimits) {
  Fill();
  CXTPPropertyGridItem* name = grid.FindItem(u"Name");
  CRect client;
  grid.GetClientRect(&client);
  struct Case {
    const char* what;
    BOOL variable;
    // Offsets of 1 and -2 still catch the divider, 4 does not. The release point is in view
    // coordinates.
    int from;  // the press, from the divider
    int to;    // the release, in the view
    double share;
  };
  // The view is 400 wide, so a release at 300 gives 0.75 and at 100 gives 0.25, whichever pixel of
  // the divider was pressed. Releases at 399 and 0 would give 0.9975 and 0 and are held to 0.95
  // and 0.05.
  const Case cases[] = {
      {"dragged right", TRUE, 1, 300, 0.75},
      {"dragged left", TRUE, -2, 100, 0.25},
      {"held to the right limit", TRUE, 0, 399, 0.95},
      {"held to the left limit", TRUE, 0, 0, 0.05},
      {"a press beside it is a press on the row", TRUE, 4, 300, 0.5},
      {"fixed unless variable", FALSE, 0, 300, 0.5},
  };
  for (const Case& c : cases) {
    // Back to the middle for each case, so a drag does not carry over into the next.
    grid.SetViewDivider(0.5);
    grid.SetVariableSplitterPos(c.variable);
    // Count is selected so that a press which reaches the Name row shows as a changed selection.
    grid.FindItem(u"Count")->Select();
    const int y = name->GetItemRect().CenterPoint().y;
    const int at = grid.GetGridView().GetDividerPos() + c.from;
    ::SendMessageW(View(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at, y));
    ::SendMessageW(View(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((at + c.to) / 2, y));
    ::SendMessageW(View(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.to, y));
    ::SendMessageW(View(), WM_LBUTTONUP, 0, MAKELPARAM(c.to, y));
    const int divider = static_cast<int>(client.Width() * c.share);
    EXPECT_DOUBLE_EQ(grid.GetViewDivider(), c.share) << c.what;
    EXPECT_EQ(grid.GetGridView().GetDividerPos(), divider) << c.what;
    EXPECT_EQ(name->GetValueRect().left, divider + 1) << c.what;
    // A drag leaves the selection; a press on the row selects it.
    EXPECT_EQ(grid.GetSelectedItem(), c.share == 0.5 ? name : grid.FindItem(u"Count")) << c.what;
    // A press on the row's value may have opened its editor; it is closed without a commit before
    // the next case.
    grid.EndEditItem(FALSE);
    // The pointer is let go.
    EXPECT_EQ(::GetCapture(), nullptr) << c.what;
  }
  EXPECT_EQ(grid.GetCount(), grid.GetGridView().GetCount());
  EXPECT_EQ(grid.GetCount(), 16);
}

// A program's theme with colours and a font for one row: the value of
// "Name" red on yellow, its caption bold.
class PropertyGridTestsRowTheme : public CXTPPropertyGridOfficeXPTheme {
 public:
  using CXTPPropertyGridOfficeXPTheme::CXTPPropertyGridOfficeXPTheme;
  COLORREF GetItemTextColor(CXTPPropertyGridItem* pItem, BOOL bValuePart) override {
    // Just the value half of the named row gets the colour; its caption and the other rows go to
    // the base theme.
    return Named(pItem) && bValuePart ? RGB(200, 0, 0) : CXTPPropertyGridOfficeXPTheme::GetItemTextColor(pItem, bValuePart);
  }
  COLORREF GetItemBackColor(CXTPPropertyGridItem* pItem, BOOL bValuePart) override {
    return Named(pItem) && bValuePart ? RGB(250, 250, 0) : CXTPPropertyGridOfficeXPTheme::GetItemBackColor(pItem, bValuePart);
  }
  HFONT GetItemFont(CXTPPropertyGridItem* pItem, BOOL bValuePart) override {
    return Named(pItem) && !bValuePart ? GetBoldFont() : CXTPPropertyGridOfficeXPTheme::GetItemFont(pItem, bValuePart);
  }

 private:
  static bool Named(CXTPPropertyGridItem* pItem) { return pItem->GetCaption() == u"Name"; }
};

TEST_F(PropertyGridTests, AThemeGivesARowItsOwnColoursAndFont) {
  Fill();
  CXTPPropertyGridItem* name = grid.FindItem(u"Name");
  CXTPPropertyGridItem* count = grid.FindItem(u"Count");
  // Moves the selection off the two rows that are measured, so that selection colours do not enter
  // the counts.
  grid.FindItem(u"Date")->Select();
  // The pixels of a rectangle of the view that the test counts.
  const auto counted = [&](const CRect& rect, const std::function<bool(uint32_t)>& counts) {
    int n = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x) n += counts(SurfacePixel(View(), CPoint(x, y)));
    return n;
  };
  const auto inked = [](uint32_t pixel) { return pixel != SurfaceRgb(RGB(255, 255, 255)); };
  // Red text, antialiased over whatever is behind it.
  const auto red = [](uint32_t pixel) { return (pixel >> 16 & 0xFF) > 150 && (pixel >> 8 & 0xFF) < 100; };
  // Leaves out 20 pixels at the left and one at the other sides, so the margin and the grid lines
  // are not taken for ink.
  const CRect caption(name->GetItemRect().left + 20, name->GetItemRect().top + 1, grid.GetGridView().GetDividerPos() - 1,
                      name->GetItemRect().bottom - 1);
  grid.SetTheme(xtpGridThemeOfficeXP);
  grid.GetGridView().UpdateWindow();
  // The baseline with the plain font; the bold caption has to cover more pixels than this in the
  // same rectangle.
  const int plainInk = counted(caption, inked);
  EXPECT_EQ(counted(name->GetValueRect(), red), 0);
  grid.SetCustomTheme(new PropertyGridTestsRowTheme(&grid));
  grid.GetGridView().UpdateWindow();
  EXPECT_GT(counted(caption, inked), plainInk) << "the caption in the bold font";
  const CRect value = name->GetValueRect();
  EXPECT_GT(counted(value, red), 0) << "the value's text";
  EXPECT_EQ(SurfacePixel(View(), CPoint(value.right - 3, value.CenterPoint().y)), SurfaceRgb(RGB(250, 250, 0)));
  // The other rows as the theme has them.
  const CRect other = count->GetValueRect();
  EXPECT_EQ(SurfacePixel(View(), CPoint(other.right - 3, other.CenterPoint().y)), SurfaceRgb(RGB(255, 255, 255)));
  EXPECT_EQ(counted(other, red), 0);
}

TEST_F(PropertyGridTests, TheKeysMoveTheSelectionAndKeepTheSelectedRowWholeInTheView) {
  Fill();
  // Sixty more rows make the list taller than the view, so the keys have to scroll it.
  for (int i = 0; i < 60; ++i) Row(grid.FindItem(u"Files"), plat::FromUtf8("more " + std::to_string(i)).c_str(), u"");
  CRect client;
  grid.GetGridView().GetClientRect(&client);
  struct Case {
    UINT key;
    const char* selected;
  };
  // Each step starts where the last one ended. Home reaches General, which shows that a category
  // heading can be selected as well as a row.
  const Case cases[] = {
      {VK_END, "more 59"}, {VK_UP, "more 58"}, {VK_HOME, "General"}, {VK_DOWN, "Name"}, {VK_END, "more 59"},
  };
  for (const Case& c : cases) {
    Key(View(), c.key);
    CXTPPropertyGridItem* selected = grid.GetSelectedItem();
    ASSERT_NE(selected, nullptr) << c.selected;
    EXPECT_EQ(plat::ToUtf8(selected->GetCaption().GetString()), c.selected);
    const CRect rect = selected->GetItemRect();
    // An empty rectangle at the origin would pass the two bounds below although the row is not in
    // view; this check rules that out.
    EXPECT_FALSE(rect.IsRectEmpty()) << c.selected;
    EXPECT_GE(rect.top, client.top) << c.selected;
    EXPECT_LE(rect.bottom, client.bottom) << c.selected;
  }
  // At the end the last row ends the page: one row more would not fit.
  const int top = grid.GetGridView().GetTopIndex();
  EXPECT_GT(top, 0);
  EXPECT_GT(grid.GetSelectedItem()->GetItemRect().bottom + grid.GetItemHeight(), client.bottom);
}

// A program's grid sets itself up in its constructor, before its window.
class PropertyGridTestsProgramGrid : public CXTPPropertyGrid {
 public:
  // The settings are made while neither the grid nor its view has a window, so they have to be
  // stored and applied on creation.
  PropertyGridTestsProgramGrid() : list(new PropertyGridTestsList) {
    SetVariableItemsHeight(TRUE);
    SetHelpHeight(100);
    SetViewDivider(0.3);
    SetVariableSplitterPos(TRUE);
    SetInplaceList(list);
  }
  PropertyGridTestsList* list;
};

TEST_F(PropertyGridTests, AGridSetUpBeforeItsWindowIsMadeKeepsItsSettings) {
  PropertyGridTestsProgramGrid ours;
  ASSERT_TRUE(ours.Create(CRect(0, 0, 400, 500), &owner, 1001));
  CRect client, view;
  ours.GetClientRect(&client);
  ours.GetGridView().GetClientRect(&view);
  EXPECT_EQ(ours.GetHelpHeight(), 100);
  EXPECT_EQ(view.Height(), client.Height() - 100 - 3);
  EXPECT_EQ(ours.GetGridView().GetDividerPos(), static_cast<int>(client.Width() * 0.3));
  EXPECT_TRUE(ours.IsVariableItemsHeight());
  CXTPPropertyGridItem* notes = ours.AddCategory(u"General")->AddChildItem(new CXTPPropertyGridItem(u"Notes", u""));
  notes->SetMultiLinesCount(3);
  EXPECT_GT(notes->GetItemRect().Height(), ours.GetItemHeight());
  CXTPPropertyGridItem* size = ours.FindItem(u"General")->AddChildItem(new CXTPPropertyGridItem(u"Size", u"Small"));
  for (const char16_t* s : {u"Small", u"Large"}) size->GetConstraints()->AddConstraint(s);
  size->SetFlags(xtpGridItemHasComboButton);
  size->SetConstraintEdit(TRUE);
  size->Select();
  ::SendMessageW(ours.GetGridView().m_hWnd, WM_KEYDOWN, VK_F4, 0);
  EXPECT_EQ(ours.GetInplaceList(), ours.list);
}

namespace {

// A program's own number control: notes its window's creation and its end.
template <class Base>
class PropertyGridTestsOwnControl : public Base {
 public:
  // The log must outlive the control, whose destructor still writes to it.
  explicit PropertyGridTestsOwnControl(std::vector<std::string>* log) : m_log(log) {}
  ~PropertyGridTestsOwnControl() override { m_log->push_back("freed"); }
  // Called once the window handle is attached, so "created" marks the moment the control really
  // gets a window. The base is a template parameter, which is why the member needs this-> in
  // front.
  void PreSubclassWindow() override { m_log->push_back(this->m_hWnd ? "created" : "no window"); }

 private:
  std::vector<std::string>* m_log;
};

}  // namespace

// A program's own spin button and slider take the toolkit's place: made
// over the selected row with its range, replaced and freed once.
TEST_F(PropertyGridTests, AProgramsOwnSpinButtonAndSliderAreMadeOverTheSelectedRowAndFreedOnce) {
  Fill();
  std::vector<std::string> spinLog, sliderLog, firstLog;
  CXTPPropertyGridItem* row = Row(grid.FindItem(u"General"), u"Level", u"7");
  row->AddSpinButton(new PropertyGridTestsOwnControl<CXTPPropertyGridInplaceSpinButton>(&firstLog));
  auto* spin = new PropertyGridTestsOwnControl<CXTPPropertyGridInplaceSpinButton>(&spinLog);
  EXPECT_EQ(row->AddSpinButton(spin), spin);
  // The first control never had a window, so its log holds its end and no creation.
  EXPECT_EQ(firstLog, std::vector<std::string>{"freed"}) << "the one it replaced";
  auto* slider = new PropertyGridTestsOwnControl<CXTPPropertyGridInplaceSlider>(&sliderLog);
  EXPECT_EQ(row->AddSliderControl(slider), slider);
  spin->SetMin(0);
  spin->SetMax(9);
  slider->SetMin(0);
  slider->SetMax(9);
  EXPECT_EQ(row->GetSpinButton(), spin);
  EXPECT_EQ(row->GetSlider(), slider);
  row->Select();
  // Both windows are made on selection, after the ranges were set, so the ranges have to be kept
  // until then and passed on.
  ASSERT_TRUE(spin->m_hWnd && slider->m_hWnd) << "made over the selected row";
  EXPECT_EQ(spinLog, std::vector<std::string>{"created"});
  EXPECT_EQ(sliderLog, std::vector<std::string>{"created"});
  EXPECT_EQ(slider->GetPos(), 7);
  int low = -1, high = -1;
  spin->GetRange32(low, high);
  EXPECT_EQ(high, 9);
  // Frees both controls while the logs they write to still exist; "freed" appearing once shows a
  // single deletion.
  row->Remove();
  EXPECT_EQ(spinLog, (std::vector<std::string>{"created", "freed"}));
  EXPECT_EQ(sliderLog, (std::vector<std::string>{"created", "freed"}));
}

// A masked row looks as a row of that many mask characters does, and its
// edit, masked, starts with the value: an unchanged commit tells nobody.
TEST_F(PropertyGridTests, AMaskedRowShowsItsMaskAndEditsTheValueInAMaskedEdit) {
  CXTPPropertyGridItem* category = grid.AddCategory(u"Login");
  // W is a wide letter, so an unmasked drawing could not match the stars of the second row pixel
  // for pixel.
  CXTPPropertyGridItem* secret = Row(category, u"Key", u"WWWW");
  CXTPPropertyGridItem* stars = Row(category, u"Key", u"****");
  secret->SetPasswordMask();
  EXPECT_EQ(secret->GetPasswordMask(), u'*');
  EXPECT_EQ(stars->GetPasswordMask(), 0);
  grid.GetGridView().UpdateWindow();
  const CRect a = secret->GetValueRect(), b = stars->GetValueRect();
  ASSERT_EQ(a.Width(), b.Width());
  int differing = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      differing += SurfacePixel(View(), CPoint(a.left + x, a.top + y)) != SurfacePixel(View(), CPoint(b.left + x, b.top + y));
  EXPECT_EQ(differing, 0) << "drawn as its mask";
  secret->Select();
  owner.heard.clear();
  ASSERT_TRUE(grid.EditSelectedItem());
  CXTPPropertyGridInplaceEdit* edit = grid.GetInplaceEdit();
  ASSERT_TRUE(edit);
  EXPECT_NE(edit->GetStyle() & ES_PASSWORD, 0u);
  CString text;
  // The password style changes what is drawn, not the text held, so the real value can be read
  // back.
  edit->GetWindowText(text);
  EXPECT_EQ(text, u"WWWW");
  Key(edit->m_hWnd, VK_RETURN);
  EXPECT_EQ(owner.heard, std::vector<GridHeard>{}) << "nothing changed";
  EXPECT_EQ(secret->GetValue(), u"WWWW");
}
