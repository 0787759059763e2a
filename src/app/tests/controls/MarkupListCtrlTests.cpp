// The small list controls in real (headless) windows: the markup list's
// item records (an item without element keeps the default height and is not
// drawn; a selected item on the highlight colour keeps its markup's text
// colour; narrowing the control makes wrapped items taller; records freed
// with their items, also by the combo box), ordering by sort and markup
// texts, the program's list box heights from the interface font, and the
// editable list box's operations only where the owner allows them.
#include <gtest/gtest.h>

#include <string>

#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/controls/RKListBox.h"
#include "src/app/markup/MarkupListCtrl.h"
#include "testsupport/DibCanvas.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

// A parent window for the controls, and a bitmap to draw items on.
class MarkupListTestSite {
 public:
  // The parent is never shown; it only has to exist so that the lists can be child windows.
  // Drawing goes to the bitmap instead, where the tests count pixels.
  MarkupListTestSite() : canvas_(kWidth, kHeight) {
    parent_.CreateEx(0, nullptr, u"list test", WS_POPUP, CRect(0, 0, 500, 400), nullptr, 0);
  }
  // The tests destroy their controls before the site goes, so the parent has no children left
  // here.
  ~MarkupListTestSite() { parent_.DestroyWindow(); }
  CWnd* Parent() { return &parent_; }
  HDC Dc() const { return canvas_.Dc(); }
  void Clear(COLORREF color) { canvas_.Fill(color); }
  int Count(COLORREF color) const { return canvas_.Count(color); }
  static constexpr int kWidth = 300, kHeight = 40;

 private:
  CWnd parent_;
  testsupport::DibCanvas canvas_;
};

// The lists have no LBS_HASSTRINGS, so LB_ADDSTRING keeps the lParam itself as the item's data:
// the record's address. From then on the record belongs to the item and is freed with it. The
// return value is the new item's index.
int MarkupListTestAdd(CMarkupListCtrl& list, const char16_t* markup, const char16_t* sort = u"") {
  return int(list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(MarkupItemCreate(&list, markup, sort))));
}

// Fills in what Windows would pass for a full redraw. itemData has to be the record's address,
// since there is no string to draw from. The rectangle is the whole bitmap, whatever height the
// item was measured at, so pixel counts can be compared with 300 * 40 = 12000.
DRAWITEMSTRUCT MarkupListTestDraw(CMarkupListCtrl& list, int index, HDC dc, UINT state) {
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_LISTBOX;
  draw.itemID = UINT(index);
  draw.itemAction = ODA_DRAWENTIRE;
  draw.itemState = state;
  draw.hDC = dc;
  draw.rcItem = {0, 0, MarkupListTestSite::kWidth, MarkupListTestSite::kHeight};
  draw.itemData = list.GetItemData(index);
  return draw;
}

constexpr char16_t kMarkupListTestWrapped[] =
    u"<TextBlock TextWrapping='Wrap'>A long line of words that wraps onto more lines when the list gets narrow "
    u"enough for it</TextBlock>";

}  // namespace

TEST(MarkupListCtrl, AnItemWithoutElementKeepsTheDefaultHeightAndIsNotDrawn) {
  MarkupListTestSite site;
  CMarkupListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE, CRect(0, 0, 300, 200), site.Parent(), 11));
  CMarkupListCtrl plain;  // the base's height for an item it is not told about
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE, CRect(0, 0, 300, 200), site.Parent(), 12));
  plain.SendMessage(LB_ADDSTRING, 0, 0);
  // The markup does not parse, yet the item is still added with a record whose pElement is null.
  // Measuring and drawing both have to cope with that null.
  const int broken = MarkupListTestAdd(list, u"<TextBlock>unclosed");
  const int tall = MarkupListTestAdd(list, u"<TextBlock FontSize='30'>Tall</TextBlock>");
  auto* record = reinterpret_cast<SMarkupItem*>(list.GetItemData(broken));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->pElement, nullptr);
  // The list is itself the markup context, so the record points back at the list's context base.
  EXPECT_EQ(record->pContext, static_cast<CXTPMarkupContext*>(&list));
  EXPECT_EQ(list.GetItemHeight(broken), plain.GetItemHeight(0));
  EXPECT_GT(list.GetItemHeight(tall), plain.GetItemHeight(0)) << "measured from the markup";

  // The fill is an arbitrary colour, and finding it in all 12000 pixels afterwards means that
  // neither call touched the bitmap. The second call repeats the item with the focus action, which
  // is a separate request in owner drawing.
  site.Clear(RGB(0x12, 0x34, 0x56));
  DRAWITEMSTRUCT draw = MarkupListTestDraw(list, broken, site.Dc(), ODS_SELECTED);
  list.DrawItem(&draw);
  draw.itemAction = ODA_FOCUS;
  list.DrawItem(&draw);
  EXPECT_EQ(site.Count(RGB(0x12, 0x34, 0x56)), MarkupListTestSite::kWidth * MarkupListTestSite::kHeight)
      << "nothing drawn, no focus rectangle either";
  plain.DestroyWindow();
  list.DestroyWindow();
}

TEST(MarkupListCtrl, ASelectedItemIsDrawnOnTheHighlightWithItsOwnTextColour) {
  MarkupListTestSite site;
  CMarkupListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE, CRect(0, 0, 300, 200), site.Parent(), 11));
  const int item = MarkupListTestAdd(list, u"<TextBlock Foreground='#FF0000' FontSize='20'>Red text</TextBlock>");
  struct Case {
    const char* what;
    UINT state;
    int colorIndex;
  } cases[] = {{"selected", ODS_SELECTED, COLOR_HIGHLIGHT}, {"not selected", 0, COLOR_WINDOW}};
  // The same red is expected in both states, so selection changes the background but not the text.
  // Refilling before each pass means the background counted must come from DrawItem itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    site.Clear(RGB(0x12, 0x34, 0x56));
    DRAWITEMSTRUCT draw = MarkupListTestDraw(list, item, site.Dc(), c.state);
    list.DrawItem(&draw);
    // More than 6000 of the 12000 pixels must be background; the text takes some of the rest.
    EXPECT_GT(site.Count(GetSysColor(c.colorIndex)), MarkupListTestSite::kWidth * MarkupListTestSite::kHeight / 2);
    // Only pure red is counted, because smoothed glyph edges blend with the background and differ
    // between the two states.
    EXPECT_GT(site.Count(RGB(0xFF, 0, 0)), 10) << "the markup's own red";
  }
  list.DestroyWindow();
}

TEST(MarkupListCtrl, NarrowingTheControlMakesWrappedItemsTaller) {
  MarkupListTestSite site;
  CMarkupListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE, CRect(0, 0, 480, 300), site.Parent(), 11));
  const int item = MarkupListTestAdd(list, kMarkupListTestWrapped);
  const int wide = list.GetItemHeight(item);
  // The width drops from 480 to 120 with the height unchanged, so only wrapping can account for a
  // taller item. The new height is read without adding the item again.
  list.MoveWindow(0, 0, 120, 300);
  const int narrow = list.GetItemHeight(item);
  EXPECT_GT(narrow, wide);

  // The owner changes the markup: UpdateItem measures it again.
  auto* record = reinterpret_cast<SMarkupItem*>(list.GetItemData(item));
  // The old element is released before its pointer is overwritten, or it would leak. Text and
  // element are then replaced together so that the record stays consistent, and the new element
  // belongs to the record like the first one.
  XTPMarkupReleaseElement(record->pElement);
  record->strMarkup = u"<TextBlock>Short</TextBlock>";
  record->pElement = list.Parse(record->strMarkup);
  list.UpdateItem(record);
  EXPECT_LT(list.GetItemHeight(item), narrow);
  // This record lives on the stack and is never added, so the list does not own it and must not
  // free it.
  SMarkupItem stranger;
  list.UpdateItem(&stranger);  // held by no item: only a redraw
  list.DestroyWindow();
}

// The third and fourth cases have one sort text each and are built so that the sort texts would
// give the opposite sign: z against an empty text would be 1, but the markups a and b give -1. In
// the last case equal sort texts give 0 although the markups differ, so the markup is no
// tie-breaker.
TEST(MarkupListCtrl, ItemsAreOrderedBySortTextWhenBothHaveOneElseByMarkup) {
  struct Case {
    const char16_t *sortA, *markupA, *sortB, *markupB;
    int order;
  } cases[] = {
      {u"b", u"<T>a</T>", u"a", u"<T>b</T>", 1},    // both sort texts: they decide
      {u"", u"<T>a</T>", u"", u"<T>b</T>", -1},      // neither: the markup texts
      {u"z", u"<T>a</T>", u"", u"<T>b</T>", -1},     // only one: the markup texts
      {u"", u"<T>b</T>", u"a", u"<T>a</T>", 1},
      {u"same", u"<T>x</T>", u"same", u"<T>y</T>", 0},
  };
  // No window is created: CompareItem needs only the two record addresses in the structure.
  CMarkupListCtrl list;
  for (const Case& c : cases) {
    SMarkupItem a, b;
    a.strSortText = c.sortA;
    a.strMarkup = c.markupA;
    b.strSortText = c.sortB;
    b.strMarkup = c.markupB;
    COMPAREITEMSTRUCT compare{};
    compare.itemData1 = reinterpret_cast<ULONG_PTR>(&a);
    compare.itemData2 = reinterpret_cast<ULONG_PTR>(&b);
    EXPECT_EQ(list.CompareItem(&compare), c.order) << plat::ToUtf8(c.sortA) << " / " << plat::ToUtf8(c.markupA);
  }
}

TEST(MarkupComboCtrl, RecordsAreFreedWithTheirItems) {
  MarkupListTestSite site;
  CMarkupComboCtrl combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, CRect(0, 0, 300, 200),
                           site.Parent(), 13));
  // The last text does not parse but still gets a record and counts as an item, so freeing must
  // also handle a record without an element.
  for (const char16_t* text : {u"<TextBlock>One</TextBlock>", u"<TextBlock>Two</TextBlock>", u"<Bad"})
    combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(MarkupItemCreate(&combo, text)));
  EXPECT_EQ(combo.GetCount(), 3);
  // The address is noted before the deletion, so that item 0 afterwards can be recognised as the
  // former item 1.
  const DWORD_PTR second = combo.GetItemData(1);
  combo.SendMessage(CB_DELETESTRING, 0, 0);
  EXPECT_EQ(combo.GetCount(), 2);
  EXPECT_EQ(combo.GetItemData(0), second) << "the next item keeps its record";
  // The rest go with the window; the leak check would name a record left behind.
  combo.DestroyWindow();
}

TEST(RKListBox, ItemsAreAsHighAsTheInterfaceFontWithItsLeadingAndTwo) {
  MarkupListTestSite site;
  CRKListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, CRect(0, 0, 200, 200),
                          site.Parent(), 14));
  list.Initialize(true);
  const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  ASSERT_NE(metrics, nullptr);
  // tmHeight already includes the internal leading, so only the external one is added, then 2
  // pixels: a font of height 15 with external leading 1 gives 18.
  const int expected = int(metrics->tmHeight + metrics->tmExternalLeading) + 2;
  EXPECT_EQ(list.GetItemHeight(), expected);
  // The structure starts at zero, so the height found in it was written by MeasureItem.
  MEASUREITEMSTRUCT measure{};
  list.MeasureItem(&measure);
  EXPECT_EQ(int(measure.itemHeight), expected);
  EXPECT_EQ(list.GetListStyle(), CRKListBox::kListTheme);
  // Comparing handles shows that the list uses the paint manager's own font object and not a
  // second font that looks the same.
  EXPECT_EQ(reinterpret_cast<HFONT>(list.SendMessage(WM_GETFONT)),
            static_cast<HFONT>(*CRKPaintManager::Instance().GetFont(CRKPaintManager::FontNormal)));
  list.DestroyWindow();
}

TEST(RKEditListBox, EachOperationOnlyWhereTheOwnerAllowsIt) {
  MarkupListTestSite site;
  CRKEditListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS, CRect(0, 40, 200, 200), site.Parent(), 15));
  for (const char16_t* text : {u"one", u"two", u"three"}) list.AddString(text);
  // Joins the items in list order, so one comparison covers count, order and text. The list has no
  // LBS_SORT, so items stay where they were added or moved.
  const auto texts = [&] {
    std::string all;
    for (int i = 0; i < list.GetCount(); ++i) {
      CString t;
      list.GetText(i, t);
      all += (i ? "," : "") + plat::ToUtf8(t.str());
    }
    return all;
  };

  // Nothing allowed.
  list.SetCurSel(-1);
  list.EditListItem(FALSE);
  EXPECT_EQ(list.GetEditControl(), nullptr) << "no item selected: nothing to edit";
  list.SetCurSel(1);
  // TRUE asks for a new item and FALSE edits the selected one; only the first depends on
  // m_bAllowNewItems.
  list.EditListItem(TRUE);
  EXPECT_EQ(list.GetEditControl(), nullptr) << "no new items";
  list.EditListItem(FALSE);
  ASSERT_NE(list.GetEditControl(), nullptr) << "the selected item still opens the editor";
  // The editor is closed before the list is changed further. The texts compared below also show
  // that this edit altered nothing.
  list.EndEdit(false);
  list.DeleteItem();
  list.MoveItemUp(1);
  list.MoveItemDown(1);
  EXPECT_EQ(texts(), "one,two,three");

  // The permissions are switched on one at a time, each just before the operation it governs.
  // Moving item 1 up swaps it with item 0.
  list.m_bAllowMove = true;
  list.MoveItemUp(1);
  EXPECT_EQ(texts(), "two,one,three");
  list.m_bAllowDelete = true;
  // After the move the selection is set anew, as DeleteItem takes no index: item 2 is three,
  // leaving two,one.
  list.SetCurSel(2);
  list.DeleteItem();
  EXPECT_EQ(texts(), "two,one");
  list.m_bAllowNewItems = true;
  list.EditListItem(TRUE);
  EXPECT_NE(list.GetEditControl(), nullptr) << "a new item once allowed";
  list.EndEdit(false);
  list.DestroyWindow();
}
