// The toolkit's report control, headless, as an attribute grid uses it:
// text, number, date, check-box and choice columns; rows sorted by one and
// by two columns through Compare (the kinds' own and a program's override);
// clicks, Ctrl and Shift clicks and keys giving the selected set and the
// notifications in their order, with the focus change vetoed; columns
// sized, moved and hidden from the header; cells edited in place with
// validation, cancel and the item's calls in order, the choice list of a
// cell's constraints and the combo button asking the owner first; wrapped
// texts giving rows their own heights, measured only for the rows shown;
// removed records refused; the column layout stored and restored, and a
// blob cut anywhere leaving the default columns; the rows as painted.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gdi/WindowPaint.h"
#include "ui/Clipboard.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/XTPReportControl.h"
#include "win32/GlobalMemory.h"
#include "win32/TextConv.h"

namespace {

// What the owner heard: the code, the row's index and the column's item
// index (-1 for none).
struct ReportHeard {
  UINT code;
  int row;
  int item;
  bool operator==(const ReportHeard&) const = default;
};

// Found by gtest through argument lookup, so a failed comparison prints readable entries. The cast
// to int shows system codes by their usual negative numbers: NM_RCLICK prints as -5 and not as
// 4294967291.
std::ostream& operator<<(std::ostream& out, const ReportHeard& h) {
  return out << "{" << static_cast<int>(h.code) << ", " << h.row << ", " << h.item << "}";
}

// Stands in for the program's window. Notifications end here and do not go on to CWnd, so what the
// control gets back is just the veto flags and the answer set in these fields.
class ReportTestsOwner : public CWnd {
 public:
  std::vector<ReportHeard> heard;
  bool vetoFocus = false;
  bool vetoEdit = false;
  LRESULT buttonAnswer = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_NOTIFY) return CWnd::WindowProc(message, wParam, lParam);
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // The code decides which structure lParam points to, so it is read through the common NMHDR
    // head first. The two codes with a cancel flag must be taken out before the general cast
    // further down.
    if (hdr->code == XTP_NM_REPORT_FOCUS_CHANGING) {
      auto* nm = reinterpret_cast<XTP_NM_REPORTFOCUSCHANGING*>(lParam);
      // Either part may be missing: the first click on a fresh control asks for a row while no
      // column is focused yet, which is noted as {code, 1, -1}.
      heard.push_back({hdr->code, nm->pNewRow ? nm->pNewRow->GetIndex() : -1,
                       nm->pNewColumn ? nm->pNewColumn->GetItemIndex() : -1});
      // The control reads this flag once the message returns, so the veto works only because the
      // notification is sent and not posted.
      nm->bCancel = vetoFocus;
      return 0;
    }
    if (hdr->code == XTP_NM_REPORT_REQUESTEDIT) {
      auto* nm = reinterpret_cast<XTP_NM_REPORTREQUESTEDIT*>(lParam);
      heard.push_back({hdr->code, nm->pRow->GetIndex(), nm->pColumn->GetItemIndex()});
      nm->bCancel = vetoEdit;
      return 0;
    }
    // Every code that remains is read as this one structure, header clicks, sort changes and right
    // clicks included. A notification that carries another structure needs its own branch above.
    auto* nm = reinterpret_cast<XTP_NM_REPORTRECORDITEM*>(lParam);
    heard.push_back({hdr->code, nm->pRow ? nm->pRow->GetIndex() : -1, nm->pColumn ? nm->pColumn->GetItemIndex() : -1});
    return hdr->code == XTP_NM_REPORT_INPLACEBUTTONDOWN ? buttonAnswer : 0;
  }
};

// An item that notes the control's calls, and refuses texts starting "!".
std::vector<std::string> g_reportTestsCalls;

// Each override except the validation notes its name before it calls the base, so a call that the
// base makes in turn lands later in the list, and the control still gets the base's behaviour.
class ReportTestsItem : public CXTPReportRecordItemText {
 public:
  explicit ReportTestsItem(LPCWSTR text) : CXTPReportRecordItemText(text) {}
  void OnBeginEdit(XTP_REPORTRECORDITEM_ARGS* args) override {
    g_reportTestsCalls.push_back("begin");
    CXTPReportRecordItemText::OnBeginEdit(args);
  }
  void OnCancelEdit(CXTPReportControl* control, BOOL apply) override {
    // The flag tells the two ways an edit ends apart: Enter gives "end apply", followed by the
    // validation, while Escape gives a bare "end" with nothing after it.
    g_reportTestsCalls.push_back(apply ? "end apply" : "end");
    CXTPReportRecordItemText::OnCancelEdit(control, apply);
  }
  BOOL OnValidateEdit(XTP_REPORTRECORDITEM_ARGS* args) override {
    g_reportTestsCalls.push_back("validate");
    CString text;
    // The text is read from the live edit window, so the control has to validate before it
    // destroys that window. An empty text passes, as its Left(1) is empty and differs from "!".
    args->pControl->GetInplaceEdit()->GetWindowText(text);
    return text.Left(1) != u"!";
  }
  void OnEditChanged(XTP_REPORTRECORDITEM_ARGS* args, LPCWSTR text) override {
    g_reportTestsCalls.push_back("changed " + plat::ToUtf8(text));
    CXTPReportRecordItemText::OnEditChanged(args, text);
  }
  void OnConstraintChanged(XTP_REPORTRECORDITEM_ARGS* args, CXTPReportRecordItemConstraint* c) override {
    g_reportTestsCalls.push_back("constraint " + plat::ToUtf8(c->m_strConstraint.GetString()));
    CXTPReportRecordItemText::OnConstraintChanged(args, c);
  }
};

// Orders texts by their length, then as the base does: a program's Compare.
class ReportTestsLengthItem : public CXTPReportRecordItemText {
 public:
  explicit ReportTestsLengthItem(LPCWSTR text) : CXTPReportRecordItemText(text) {}
  // Only the sign of the result matters. "a" against "bb" gives 1 - 2 = -1 and comes first; "aa"
  // against "bb" gives 0, so the base compares the texts.
  int Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) override {
    const int d = GetCaption(column).GetLength() - other->GetCaption(column).GetLength();
    return d != 0 ? d : CXTPReportRecordItemText::Compare(column, other);
  }
};

// One record in plain values, in the order of the columns. The day is a day of May 2026, and Add
// sets the time to noon.
struct ReportTestsRow {
  const char16_t* name;
  double count;
  int day;
  bool done;
  const char16_t* kind;
};

// The values are picked for the sorts: pear and leek share the count 10, apple and kale share 9,
// so ties show whether the records' order is kept. 9 against 10 tells number order from text
// order, and the days all differ.
const ReportTestsRow kReportTestsRows[] = {
    {u"pear", 10, 3, false, u"fruit"}, {u"apple", 9, 1, true, u"fruit"},     {u"leek", 10, 2, false, u"vegetable"},
    {u"fig", 100, 5, true, u"fruit"},  {u"kale", 9, 4, false, u"vegetable"},
};

// Each value is both the position of an item in its record and the item index of its column. Add
// and AddColumns must follow this order, or a column shows another column's data.
enum { kName, kCount, kDate, kDone, kKind };

// Gives each test a new owner and a control with five columns but no rows; a test calls Fill when
// it wants the five records. Most input goes in as window messages, and the results are read from
// the rows, the selection and the owner's list.
class ReportTests : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list is a global that outlives a test, so calls noted by an earlier one would otherwise
    // show up here.
    g_reportTestsCalls.clear();
    ASSERT_TRUE(owner.Create(nullptr, u"", 0, CRect(0, 0, 640, 480), nullptr, 0));
    // The columns add up to 120 + 80 + 140 + 50 + 100 = 490 pixels, so all of them fit in the 600
    // given here and every cell can be clicked without scrolling sideways.
    ASSERT_TRUE(report.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 600, 400), &owner, 1000));
    report.GetPaintManager()->m_strNoItems = u"No items";
    // With automatic sizing the columns could be stretched to fill the control, while the tests
    // count on the exact widths passed to AddColumn.
    report.SetAutoColumnSizing(FALSE);
    report.AllowEdit(TRUE);
    // Makes the focus a row and a column together. The notifications that name a column and the
    // left and right keys between cells depend on it.
    report.FocusSubItems(TRUE);
    AddColumns();
  }
  // Adds the columns in the order of the enum, so at first a column's position equals its item
  // index; the two part ways once a column is moved.
  void AddColumns() {
    CXTPReportColumn* name = report.AddColumn(new CXTPReportColumn(kName, u"Name", 120, FALSE));
    // Word break has an effect on the height only while the paint manager's fixed row height is
    // off, which the test of wrapped texts turns off.
    name->SetAlignment(xtpColumnTextLeft | xtpColumnTextWordBreak);
    name->SetTooltip(u"What it is");
    report.AddColumn(new CXTPReportColumn(kCount, u"Count", 80, FALSE))->SetAlignment(xtpColumnTextRight);
    report.AddColumn(new CXTPReportColumn(kDate, u"Date", 140, FALSE));
    report.AddColumn(new CXTPReportColumn(kDone, u"Done", 50, FALSE))->SetAlignment(xtpColumnTextCenter);
    CXTPReportColumn* kind = report.AddColumn(new CXTPReportColumn(kKind, u"Kind", 100, FALSE));
    kind->GetEditOptions()->AddConstraint(u"fruit", 1);
    kind->GetEditOptions()->AddConstraint(u"vegetable", 2);
    kind->GetEditOptions()->AddConstraint(u"herb", 3);
    // With this flag an edit of the cell opens the list of the three constraints in place of the
    // text editor. The test with its own editor clears it to get typed text.
    kind->GetEditOptions()->m_bConstraintEdit = TRUE;
    kind->GetEditOptions()->AddComboButton();
  }
  // Builds the items in the enum's order and returns what AddRecord answers, which is null when
  // the control refuses the record.
  CXTPReportRecord* Add(const ReportTestsRow& r) {
    auto* record = new CXTPReportRecord();
    record->AddItem(new ReportTestsItem(r.name));
    record->AddItem(new CXTPReportRecordItemNumber(r.count));
    record->AddItem(new CXTPReportRecordItemDateTime(COleDateTime(2026, 5, r.day, 12, 0, 0)));
    // A plain item with a check box and no text of its own, which is why the copied text has
    // nothing between the two tabs around this column.
    CXTPReportRecordItem* done = record->AddItem(new CXTPReportRecordItem());
    done->HasCheckbox(TRUE);
    done->SetChecked(r.done);
    record->AddItem(new ReportTestsItem(r.kind));
    return report.AddRecord(record);
  }
  // Rows exist only after Populate, so it runs once all records are in. A failed ASSERT here
  // leaves Fill alone: the calling test goes on, without populated rows.
  void Fill() {
    for (const ReportTestsRow& r : kReportTestsRows) ASSERT_NE(Add(r), nullptr);
    report.Populate();
  }
  // The rows' names, top to bottom.
  std::vector<std::u16string> Names() {
    // Goes through the rows and not the records, because a sort changes the order of the rows. The
    // caption is asked for without a column, which these text items do not need.
    std::vector<std::u16string> names;
    for (int i = 0; i < report.GetRows()->GetCount(); ++i)
      names.emplace_back(report.GetRows()->GetAt(i)->GetRecord()->GetItem(kName)->GetCaption(nullptr).GetString());
    return names;
  }
  // Gives the row indexes in the order the selected set holds them; the expectations count on that
  // order rising from top to bottom.
  std::vector<int> Selected() {
    std::vector<int> rows;
    CXTPReportSelectedRows* selected = report.GetSelectedRows();
    for (int i = 0; i < selected->GetCount(); ++i) rows.push_back(selected->GetAt(i)->GetIndex());
    return rows;
  }
  // Looks the column up by item index and not by position, so it still finds the same column after
  // the header has moved or hidden some.
  CXTPReportColumn* Column(int item) { return report.GetColumns()->Find(item); }
  // Aims 10 pixels right of the column's middle, so a caller that wants a centred check box takes
  // 10 off: Done spans 340 to 390, which gives 375, and 365 for the box. The row must be on the
  // screen, since a row that is not shown has an empty rectangle.
  CPoint CellPoint(int row, int item) {
    const CRect rect = report.GetRows()->GetAt(row)->GetRect();
    const CRect column = Column(item)->GetRect();
    return CPoint((column.left + column.right) / 2 + 10, (rect.top + rect.bottom) / 2);
  }
  // Sends the message straight to the control with client coordinates. It is handled before the
  // call returns, and the real pointer does not move.
  void Mouse(UINT message, CPoint at, UINT flags = 0) { report.SendMessage(message, flags, MAKELPARAM(at.x, at.y)); }
  // As the system does, the press reports the left button as held and the release does not. The
  // flags passed in, Ctrl or Shift, go with both.
  void Click(CPoint at, UINT flags = 0) {
    Mouse(WM_LBUTTONDOWN, at, flags | MK_LBUTTON);
    Mouse(WM_LBUTTONUP, at, flags);
  }
  // The window is a parameter because during an edit the keys belong to the editor or the list and
  // not to the report. Enter and Escape can destroy that window on the key down, so the handle is
  // taken by value.
  void Key(HWND to, UINT key) {
    ::SendMessageW(to, WM_KEYDOWN, key, 0);
    ::SendMessageW(to, WM_KEYUP, key, 0);
  }
  // Declared before the control, so it is destroyed after it, and a notification sent while the
  // control goes away still finds its owner object.
  ReportTestsOwner owner;
  CXTPReportControl report;
};

// Reads one pixel of what the window has painted, as 0xRRGGBB; the surface is laid out in rows of
// the client's width, and the point must lie inside it. Without a surface the answer is
// 0xFFFFFFFF, which no colour cut to 24 bits can equal.
uint32_t ReportTestsPixel(HWND hwnd, POINT at) {
  RECT client{};
  ::GetClientRect(hwnd, &client);
  const auto* bits = static_cast<const uint32_t*>(plat::gdi::SurfaceBitsForTesting(hwnd));
  return bits ? bits[at.y * client.right + at.x] & 0xFFFFFF : 0xFFFFFFFFu;
}

// A COLORREF holds red in the low byte, the surface holds blue there, so the two are swapped:
// RGB(20, 60, 140) is 0x8C3C14 and comes out as 0x143C8C.
uint32_t ReportTestsRgb(COLORREF c) {
  const auto v = static_cast<uint32_t>(c);
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

}  // namespace

TEST_F(ReportTests, RowsSortByOneAndTwoColumnsThroughCompareKeepingEqualRecordsInOrder) {
  Fill();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"pear", u"apple", u"leek", u"fig", u"kale"}));
  // The focused and selected records stay so through every sort.
  report.SetFocusedRow(report.GetRows()->GetAt(3));
  // The last argument adds apple to the selection; without it fig, selected just before, would be
  // dropped and the checks for two selected rows would fail.
  report.SetFocusedRow(report.GetRows()->GetAt(1), FALSE, TRUE);
  // The records are kept and not the rows, because a sort puts a record into a row with another
  // index.
  CXTPReportRecord* fig = report.GetRows()->GetAt(3)->GetRecord();
  CXTPReportRecord* apple = report.GetRows()->GetAt(1)->GetRecord();
  struct Case {
    const char* what;
    std::vector<std::pair<int, bool>> order;
    std::vector<std::u16string> names;
  };
  // Two of them traced: by kind and then falling count, the fruits come as fig 100, pear 10, apple
  // 9 and then the vegetables leek 10, kale 9. By count alone apple stays before kale and pear
  // before leek, as they were added.
  const Case cases[] = {
      {"names by the collation", {{kName, true}}, {u"apple", u"fig", u"kale", u"leek", u"pear"}},
      {"names backwards", {{kName, false}}, {u"pear", u"leek", u"kale", u"fig", u"apple"}},
      {"counts by value, 9 before 10, equal ones in the records' order",
       {{kCount, true}},
       {u"apple", u"kale", u"pear", u"leek", u"fig"}},
      {"dates in time", {{kDate, true}}, {u"apple", u"leek", u"pear", u"kale", u"fig"}},
      {"kind, then count falling", {{kKind, true}, {kCount, false}}, {u"fig", u"pear", u"apple", u"leek", u"kale"}},
      {"count, then name", {{kCount, true}, {kName, true}}, {u"apple", u"kale", u"leek", u"pear", u"fig"}},
  };
  for (const Case& c : cases) {
    CXTPReportColumnOrder* order = report.GetColumns()->GetSortOrder();
    // Add appends a further sort column, so the columns of the case before would otherwise stay in
    // front and decide the order.
    order->Clear();
    for (const auto& [item, increasing] : c.order) ASSERT_TRUE(order->Add(Column(item), increasing)) << c.what;
    report.Populate();
    EXPECT_EQ(Names(), c.names) << c.what;
    EXPECT_TRUE(Column(c.order.front().first)->IsSorted()) << c.what;
    ASSERT_NE(report.GetFocusedRow(), nullptr) << c.what;
    EXPECT_EQ(report.GetFocusedRow()->GetRecord(), apple) << c.what;
    ASSERT_EQ(report.GetSelectedRows()->GetCount(), 2) << c.what;
    std::vector<CXTPReportRecord*> selected = {report.GetSelectedRows()->GetAt(0)->GetRecord(),
                                               report.GetSelectedRows()->GetAt(1)->GetRecord()};
    // The sort decides which of the two comes first, so both orders are accepted here and the next
    // check asks for rising indexes. The second pair of parentheses keeps the commas within the
    // braces from splitting the macro's arguments.
    EXPECT_TRUE((selected == std::vector<CXTPReportRecord*>{fig, apple} ||
                 selected == std::vector<CXTPReportRecord*>{apple, fig}))
        << c.what;
    EXPECT_LT(report.GetSelectedRows()->GetAt(0)->GetIndex(), report.GetSelectedRows()->GetAt(1)->GetIndex()) << c.what;
  }
  // A program's Compare decides: by length, then by the base's order.
  report.ResetContent();
  // These records hold a name item only. "aa" and "bb" have the same length and are added the
  // wrong way round, so only the fallback to the base puts them right.
  for (const char16_t* text : {u"ccc", u"a", u"bb", u"aa"}) {
    auto* record = new CXTPReportRecord();
    record->AddItem(new ReportTestsLengthItem(text));
    report.AddRecord(record);
  }
  // The columns and the sort order outlive ResetContent, so the last case's count and name have to
  // be cleared before the name alone is added.
  report.GetColumns()->GetSortOrder()->Clear();
  report.GetColumns()->GetSortOrder()->Add(Column(kName));
  report.Populate();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"a", u"aa", u"bb", u"ccc"}));
}

TEST_F(ReportTests, HeaderClicksSortAndShiftAddsASecondColumnToldToTheOwner) {
  Fill();
  // Both points can be worked out beforehand, because sorting moves rows and leaves the columns
  // where they are.
  const CPoint count = Column(kCount)->GetRect().CenterPoint();
  const CPoint name = Column(kName)->GetRect().CenterPoint();
  Click(count);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"apple", u"kale", u"pear", u"leek", u"fig"}));
  // The second column only breaks ties: kale still follows apple, while pear and leek, both 10,
  // change places to leek, pear.
  Click(name, MK_SHIFT);
  EXPECT_EQ(report.GetColumns()->GetSortOrder()->GetCount(), 2);
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"apple", u"kale", u"leek", u"pear", u"fig"}));
  // Without Shift a click on a sorted column of two sorts by it alone.
  Click(count);
  EXPECT_EQ(report.GetColumns()->GetSortOrder()->GetCount(), 1);
  // Count was left increasing by the click before, and a click on the only sorted column reverses
  // it, which brings fig with its 100 to the top.
  Click(count);
  EXPECT_TRUE(Column(kCount)->IsSortedDecreasing());
  EXPECT_EQ(Names().front(), u"fig");
  // A column that is not sortable ignores the click.
  Column(kDone)->SetSortable(FALSE);
  Click(Column(kDone)->GetRect().CenterPoint());
  Mouse(WM_RBUTTONDOWN, name);
  // Sort changes come from the header and so name no row. The click on Done adds nothing, which
  // leaves four sort notices and the right click.
  const std::vector<ReportHeard> expected = {{XTP_NM_REPORT_SORTORDERCHANGED, -1, kCount},
                                             {XTP_NM_REPORT_SORTORDERCHANGED, -1, kName},
                                             {XTP_NM_REPORT_SORTORDERCHANGED, -1, kCount},
                                             {XTP_NM_REPORT_SORTORDERCHANGED, -1, kCount},
                                             {XTP_NM_REPORT_HEADER_RCLICK, -1, kName}};
  EXPECT_EQ(owner.heard, expected);
}

TEST_F(ReportTests, ClicksAndKeysGiveTheSelectedSetAndTheNotificationsInOrder) {
  Fill();
  report.SetFocus();
  Click(CellPoint(1, kName));
  // Adds row 3 to the selection and makes it the row from which the next Shift click counts its
  // range.
  Click(CellPoint(3, kName), MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
  // Selects the range from row 3 to row 4 and drops row 1, since Shift alone replaces the
  // selection.
  Click(CellPoint(4, kCount), MK_SHIFT);
  EXPECT_EQ(Selected(), (std::vector<int>{3, 4}));
  // With Ctrl held too, the range up to row 0 joins what was selected already, so row 4 stays in
  // the set.
  Click(CellPoint(0, kCount), MK_SHIFT | MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3, 4}));
  // Ctrl on a selected row takes it out, yet the focus still moves to it: the focused row need not
  // be a selected one.
  Click(CellPoint(2, kCount), MK_CONTROL);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(report.GetFocusedRow()->GetIndex(), 2);
  // A click asks for the row first, still with the old column, then tells the selection, and then
  // asks for the column if that changes too. The click on row 4 gives {4, kName}, the selection,
  // {4, kCount}; the Ctrl click on row 3 stays in the Name column and has no third entry.
  const std::vector<ReportHeard> clicks = {
      {XTP_NM_REPORT_FOCUS_CHANGING, 1, -1},     {XTP_NM_REPORT_SELCHANGED, 1, -1},
      {XTP_NM_REPORT_FOCUS_CHANGING, 1, kName},  {XTP_NM_REPORT_FOCUS_CHANGING, 3, kName},
      {XTP_NM_REPORT_SELCHANGED, 3, -1},         {XTP_NM_REPORT_FOCUS_CHANGING, 4, kName},
      {XTP_NM_REPORT_SELCHANGED, 4, -1},         {XTP_NM_REPORT_FOCUS_CHANGING, 4, kCount},
      {XTP_NM_REPORT_FOCUS_CHANGING, 0, kCount}, {XTP_NM_REPORT_SELCHANGED, 0, -1},
      {XTP_NM_REPORT_FOCUS_CHANGING, 2, kCount}, {XTP_NM_REPORT_SELCHANGED, 2, -1}};
  EXPECT_EQ(owner.heard, clicks);

  // A vetoed focus change keeps focus and selection.
  owner.heard.clear();
  // The owner still hears the row that was asked for, 3, though the focus then stays on row 2.
  owner.vetoFocus = true;
  Key(report.m_hWnd, VK_DOWN);
  EXPECT_EQ(report.GetFocusedRow()->GetIndex(), 2);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(owner.heard, (std::vector<ReportHeard>{{XTP_NM_REPORT_FOCUS_CHANGING, 3, kCount}}));
  owner.vetoFocus = false;
  // The keys move the focus and select the row alone; left and right move
  // between the cells.
  struct Step {
    UINT key;
    int row;
    int item;
  };
  // The steps build on each other, starting from row 2. All five rows fit on one page, so Page
  // Down ends at row 4 and Page Up at row 0, and Up on the first row stays there.
  const Step steps[] = {{VK_DOWN, 3, kCount},  {VK_END, 4, kCount},  {VK_HOME, 0, kCount}, {VK_NEXT, 4, kCount},
                        {VK_PRIOR, 0, kCount}, {VK_RIGHT, 0, kDate}, {VK_LEFT, 0, kCount}, {VK_UP, 0, kCount}};
  for (const Step& s : steps) {
    Key(report.m_hWnd, s.key);
    EXPECT_EQ(report.GetFocusedRow()->GetIndex(), s.row) << s.key;
    EXPECT_EQ(report.GetFocusedColumn()->GetItemIndex(), s.item) << s.key;
    EXPECT_EQ(Selected(), std::vector<int>{s.row}) << s.key;
  }
  // Without multiple selection a Ctrl click selects the row alone.
  report.SetMultipleSelection(FALSE);
  Click(CellPoint(2, kCount), MK_CONTROL);
  EXPECT_EQ(Selected(), std::vector<int>{2});
  // Check boxes turn over by a click on the box and by Space, and tell it.
  owner.heard.clear();
  CXTPReportRecordItem* done = report.GetRows()->GetAt(2)->GetRecord()->GetItem(kDone);
  // Compared with FALSE to get a real bool, since a BOOL may hold any non-zero value for true.
  const bool was = done->IsChecked() != FALSE;
  // Takes back the 10 pixels that CellPoint adds, so the click lands in the middle of the cell,
  // where the box is.
  Click(CellPoint(2, kDone) - CPoint(10, 0));
  EXPECT_NE(done->IsChecked() != FALSE, was);
  Key(report.m_hWnd, VK_SPACE);
  EXPECT_EQ(done->IsChecked() != FALSE, was);
  // Row 2 has the focus already, so only the change of column from Count to Done is asked. The
  // click and the Space key each tell one change of the box.
  const std::vector<ReportHeard> checks = {
      {XTP_NM_REPORT_FOCUS_CHANGING, 2, kDone}, {XTP_NM_REPORT_CHECKED, 2, kDone}, {XTP_NM_REPORT_CHECKED, 2, kDone}};
  EXPECT_EQ(owner.heard, checks);
  // A record that may not be edited keeps its box.
  report.GetRows()->GetAt(2)->GetRecord()->SetEditable(FALSE);
  Key(report.m_hWnd, VK_SPACE);
  EXPECT_EQ(done->IsChecked() != FALSE, was);
}

TEST_F(ReportTests, DoubleClicksRightClicksAndRowDragsAreToldToTheOwner) {
  Fill();
  // With edits allowed, a click on the cell that has the focus could open an editor and bring edit
  // requests into the list.
  report.AllowEdit(FALSE);
  // A double click: the item's own handling (no edit here), then the owner.
  Mouse(WM_LBUTTONDOWN, CellPoint(2, kName), MK_LBUTTON);
  // Press, release, double click, release: the system sends the double click in place of the
  // second press.
  Mouse(WM_LBUTTONUP, CellPoint(2, kName));
  Mouse(WM_LBUTTONDBLCLK, CellPoint(2, kName), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, CellPoint(2, kName));
  // A press moved past the threshold begins a drag of the focused row, told once.
  Mouse(WM_LBUTTONDOWN, CellPoint(3, kCount), MK_LBUTTON);
  // Two pixels each way stay under the drag threshold; the move by 30 starts the drag, and the one
  // by 60 must not tell it a second time.
  Mouse(WM_MOUSEMOVE, CellPoint(3, kCount) + CPoint(2, 2), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, CellPoint(3, kCount) + CPoint(0, 30), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, CellPoint(3, kCount) + CPoint(0, 60), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, CellPoint(3, kCount) + CPoint(0, 60));
  Mouse(WM_RBUTTONDOWN, CellPoint(4, kDate));
  // Below the last row there is no row to name. Though x = 300 lies in the Date column, the column
  // is told as missing as well.
  Mouse(WM_RBUTTONDOWN, CPoint(300, report.GetRows()->GetAt(4)->GetRect().bottom + 40));
  // The press that later becomes a drag first moves focus and selection to row 3, so those entries
  // come before the drag, while neither right click asks for a change of focus.
  const std::vector<ReportHeard> expected = {{XTP_NM_REPORT_FOCUS_CHANGING, 2, -1},
                                             {XTP_NM_REPORT_SELCHANGED, 2, -1},
                                             {XTP_NM_REPORT_FOCUS_CHANGING, 2, kName},
                                             {XTP_NM_REPORT_LBUTTONDBLCLICK, 2, kName},
                                             {XTP_NM_REPORT_FOCUS_CHANGING, 3, kName},
                                             {XTP_NM_REPORT_SELCHANGED, 3, -1},
                                             {XTP_NM_REPORT_FOCUS_CHANGING, 3, kCount},
                                             {XTP_NM_REPORT_BEGINDRAG, 3, -1},
                                             {NM_RCLICK, 4, kDate},
                                             {NM_RCLICK, -1, -1}};
  EXPECT_EQ(owner.heard, expected);
  // The right click leaves focus and selection where they were.
  EXPECT_EQ(report.GetFocusedRow()->GetIndex(), 3);
}

TEST_F(ReportTests, TheHeaderSizesMovesAndHidesColumns) {
  Fill();
  CXTPReportColumn* name = Column(kName);
  CXTPReportColumn* count = Column(kCount);
  // Sets the floor that the second drag of the divider runs into.
  name->SetMinWidth(40);
  // A drag of the name's divider, which shows the sizing pointer.
  const CPoint divider(name->GetRect().right, name->GetRect().CenterPoint().y);
  // Puts the real pointer over the point, because WM_SETCURSOR carries no position, and clears the
  // cursor first, so a match can come only from the control's own handling of the message.
  const auto pointerOver = [&](CPoint at) {
    POINT screen = at;
    report.ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    ::SetCursor(nullptr);
    report.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(report.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return ::GetCursor() == ::LoadCursorW(nullptr, IDC_SIZEWE);
  };
  EXPECT_TRUE(pointerOver(divider));
  EXPECT_FALSE(pointerOver(name->GetRect().CenterPoint()));
  EXPECT_FALSE(pointerOver(CellPoint(0, kName)));
  Mouse(WM_LBUTTONDOWN, divider, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, divider + CPoint(30, 0), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, divider + CPoint(30, 0));
  // 120 + 30 = 150, and the next column moves along by the same 30 pixels.
  EXPECT_EQ(name->GetWidth(), 150);
  EXPECT_EQ(count->GetRect().left, 150);
  // The press has to go to the divider's new place at 150. Pulling it to 10 would leave a width of
  // 10, so the minimum of 40 takes over.
  Mouse(WM_LBUTTONDOWN, CPoint(150, divider.y), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, CPoint(10, divider.y), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, CPoint(10, divider.y));
  EXPECT_EQ(name->GetWidth(), 40);
  // The count dragged right of the date.
  const CPoint from = count->GetRect().CenterPoint();
  // Date now spans 120 to 260, so the drop at 255 lies in its right part and Count goes behind it
  // and not in front.
  const CPoint to(Column(kDate)->GetRect().right - 5, from.y);
  Mouse(WM_LBUTTONDOWN, from, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, to, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, to);
  std::vector<int> items;
  for (int i = 0; i < report.GetColumns()->GetCount(); ++i)
    items.push_back(report.GetColumns()->GetAt(i)->GetItemIndex());
  EXPECT_EQ(items, (std::vector<int>{kName, kDate, kCount, kDone, kKind}));
  EXPECT_EQ(count->GetIndex(), 2);
  // The move changes the position only. The item index stays, so the cells of the column keep
  // their data.
  EXPECT_EQ(count->GetItemIndex(), kCount);
  EXPECT_EQ(Column(kDate)->GetRect().left, 40);
  // A column that may not be dragged stays; nor did the drag sort anything.
  Column(kName)->SetAllowDrag(FALSE);
  Mouse(WM_LBUTTONDOWN, Column(kName)->GetRect().CenterPoint(), MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, Column(kKind)->GetRect().CenterPoint(), MK_LBUTTON);
  Mouse(WM_LBUTTONUP, Column(kKind)->GetRect().CenterPoint());
  EXPECT_EQ(Column(kName)->GetIndex(), 0);
  // Also covers the first drag: a press on a header that ends as a drag must not count as a click
  // that sorts.
  EXPECT_EQ(report.GetColumns()->GetSortOrder()->GetCount(), 0);
  // A hidden column takes no room and no focus.
  report.SetFocusedRow(report.GetRows()->GetAt(0));
  report.SetFocusedColumn(Column(kDate));
  Column(kDate)->SetVisible(FALSE);
  EXPECT_TRUE(Column(kDate)->GetRect().IsRectEmpty());
  // Count takes over the place at 40, where Date started, since a hidden column adds nothing to
  // the positions after it.
  EXPECT_EQ(count->GetRect().left, 40);
  // Hiding the focused column clears the column focus instead of passing it on to a neighbour.
  EXPECT_EQ(report.GetFocusedColumn(), nullptr);
  EXPECT_EQ(report.GetColumns()->GetVisibleColumnsCount(), 4);
  EXPECT_FALSE(report.SetFocusedColumn(Column(kDate)));
}

TEST_F(ReportTests, ACellIsEditedInPlaceWithValidationAndCancelInTheItemsOrder) {
  Fill();
  CXTPReportRow* row = report.GetRows()->GetAt(1);
  auto* name = static_cast<ReportTestsItem*>(row->GetRecord()->GetItem(kName));
  struct Case {
    const char* what;
    const char16_t* typed;
    UINT key;
    const char16_t* after;
    // What the item noted during the edit, in order; its last entry also tells whether the value
    // changed.
    std::vector<std::string> calls;
  };
  // The order of the cases matters: the value applied by the first is what the refused and the
  // cancelled edit must leave in place. A refusal stops the calls after "validate", so the item
  // never hears of a change.
  const Case cases[] = {
      {"Enter applies", u"quince", VK_RETURN, u"quince", {"begin", "end apply", "validate", "changed quince"}},
      {"a refused text stays out", u"!no", VK_RETURN, u"quince", {"begin", "end apply", "validate"}},
      {"Escape gives up", u"plum", VK_ESCAPE, u"quince", {"begin", "end"}},
  };
  for (const Case& c : cases) {
    g_reportTestsCalls.clear();
    owner.heard.clear();
    XTP_REPORTRECORDITEM_ARGS args(&report, row, Column(kName));
    ASSERT_TRUE(report.EditItem(&args)) << c.what;
    // This is the editor object, which outlasts the edit; its window exists only while a cell is
    // being edited. The pointer can therefore still be used below to see that the window is gone.
    CXTPReportInplaceEdit* edit = report.GetInplaceEdit();
    ASSERT_TRUE(::IsWindow(edit->m_hWnd)) << c.what;
    EXPECT_EQ(::GetParent(edit->m_hWnd), report.m_hWnd) << c.what;
    EXPECT_EQ(report.GetActiveItem(), name) << c.what;
    // Over the cell, and holding its text.
    CRect placed, cell = report.GetRows()->GetAt(1)->GetRect();
    edit->GetWindowRect(&placed);
    report.ScreenToClient(&placed);
    EXPECT_GE(placed.top, cell.top) << c.what;
    EXPECT_LE(placed.bottom, cell.bottom) << c.what;
    EXPECT_GE(placed.left, Column(kName)->GetRect().left) << c.what;
    CString shown;
    edit->GetWindowText(shown);
    EXPECT_EQ(shown, name->GetCaption(nullptr)) << c.what;
    edit->SetWindowText(c.typed);
    // Goes to the editor, which has to pass the end of the edit on to the control.
    Key(edit->m_hWnd, c.key);
    EXPECT_FALSE(::IsWindow(edit->m_hWnd)) << c.what;
    EXPECT_EQ(report.GetActiveItem(), nullptr) << c.what;
    EXPECT_EQ(name->GetValue(), CString(c.after)) << c.what;
    EXPECT_EQ(g_reportTestsCalls, c.calls) << c.what;
    // The owner is asked before anything else happens, so the request comes first, even ahead of
    // the focus changes that the first edit causes.
    std::vector<ReportHeard> heard = {{XTP_NM_REPORT_REQUESTEDIT, 1, kName}};
    if (c.calls.back().starts_with("changed")) heard.push_back({XTP_NM_REPORT_VALUECHANGED, 1, kName});
    // The first edit focused the row and its cell.
    if (&c == &cases[0])
      heard.insert(heard.begin() + 1, {{XTP_NM_REPORT_FOCUS_CHANGING, 1, -1},
                                       {XTP_NM_REPORT_SELCHANGED, 1, -1},
                                       {XTP_NM_REPORT_FOCUS_CHANGING, 1, kName}});
    EXPECT_EQ(owner.heard, heard) << c.what;
  }
  // A number cell takes a number; other text leaves its value.
  auto* count = static_cast<CXTPReportRecordItemNumber*>(row->GetRecord()->GetItem(kCount));
  // The order counts: "abc" cannot be read as a number and has to leave the 42.5 that the first
  // pass stored. EndEditItem(TRUE) applies as Enter does.
  for (const char16_t* typed : {u"42.5", u"abc"}) {
    XTP_REPORTRECORDITEM_ARGS args(&report, row, Column(kCount));
    ASSERT_TRUE(report.EditItem(&args));
    report.GetInplaceEdit()->SetWindowText(typed);
    report.EndEditItem(TRUE);
    EXPECT_EQ(count->GetValue(), 42.5) << plat::ToUtf8(typed);
  }
  // A multi-line editor takes Enter as a line of its own.
  CXTPReportRecordItemEditOptions* options = Column(kName)->GetEditOptions();
  // ES_WANTRETURN makes the editor keep Enter for itself. The window must then still be open after
  // the key, and EndEditItem has to apply the text.
  options->m_dwEditStyle = ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
  XTP_REPORTRECORDITEM_ARGS lines(&report, row, Column(kName));
  ASSERT_TRUE(report.EditItem(&lines));
  EXPECT_NE(report.GetInplaceEdit()->GetStyle() & ES_MULTILINE, 0u);
  Key(report.GetInplaceEdit()->m_hWnd, VK_RETURN);
  ASSERT_TRUE(::IsWindow(report.GetInplaceEdit()->m_hWnd));
  report.GetInplaceEdit()->SetWindowText(u"two\r\nlines");
  report.EndEditItem(TRUE);
  EXPECT_EQ(name->GetValue(), CString(u"two\r\nlines"));
  // Back to a single line, because the end of the test edits this column again.
  options->m_dwEditStyle = ES_AUTOHSCROLL;
  // The owner's veto, a control that allows no edits, a check box and a
  // record that may not be edited open nothing.
  owner.vetoEdit = true;
  XTP_REPORTRECORDITEM_ARGS vetoed(&report, row, Column(kName));
  EXPECT_FALSE(report.EditItem(&vetoed));
  // Each ban is lifted before the next one is tried, except for the last, so every refusal has one
  // cause only. The same arguments serve again, as a refused edit leaves them usable.
  owner.vetoEdit = false;
  XTP_REPORTRECORDITEM_ARGS box(&report, row, Column(kDone));
  EXPECT_FALSE(report.EditItem(&box));
  row->GetRecord()->SetEditable(FALSE);
  EXPECT_FALSE(report.EditItem(&vetoed));
  row->GetRecord()->SetEditable(TRUE);
  report.AllowEdit(FALSE);
  EXPECT_FALSE(report.EditItem(&vetoed));
  EXPECT_FALSE(::IsWindow(report.GetInplaceEdit()->m_hWnd));
  // A click on the focused cell edits it, a click that moves the focus
  // does not; leaving the edit applies.
  report.AllowEdit(TRUE);
  // Count comes first because the Name cell was the last one edited. Both clicks therefore move
  // the focus, and only the further click on Name finds its cell focused.
  for (int item : {kCount, kName}) {
    Click(CellPoint(1, item));
    EXPECT_FALSE(::IsWindow(report.GetInplaceEdit()->m_hWnd)) << item;
  }
  Click(CellPoint(1, kName));
  ASSERT_TRUE(::IsWindow(report.GetInplaceEdit()->m_hWnd));
  report.GetInplaceEdit()->SetWindowText(u"medlar");
  // Moving the keyboard focus back to the control takes it from the editor, which ends the edit
  // and stores "medlar".
  report.SetFocus();
  EXPECT_EQ(name->GetValue(), CString(u"medlar"));
  EXPECT_FALSE(::IsWindow(report.GetInplaceEdit()->m_hWnd));
}

// A program's own editor: it hears its text changes reflected from the
// control, as a spelling editor does.
class ReportTestsEditor : public CXTPReportInplaceEdit {
 public:
  std::vector<std::u16string> changes;

 protected:
  // The edit window sends EN_CHANGE to its parent, the report, and gets here only if the report
  // reflects it back to the child.
  void OnTextChanged() {
    CString text;
    GetWindowText(text);
    changes.emplace_back(text.GetString());
  }
  DECLARE_MESSAGE_MAP()
};

// Naming the base class passes every message without an entry here on to the plain editor's own
// map.
BEGIN_MESSAGE_MAP(ReportTestsEditor, CXTPReportInplaceEdit)
ON_CONTROL_REFLECT(EN_CHANGE, OnTextChanged)
END_MESSAGE_MAP()

TEST_F(ReportTests, AProgramsOwnEditorIsMadeForEachEditAndHearsItsTextChanges) {
  Fill();
  auto* editor = new ReportTestsEditor();
  report.SetInplaceEdit(editor);
  EXPECT_EQ(report.GetInplaceEdit(), editor);
  // Two edits in turn show that one editor object serves again with a new window each time. Pear
  // and fig are both of the kind fruit, so each edit opens with the same text.
  for (int row : {0, 3}) {
    XTP_REPORTRECORDITEM_ARGS args(&report, report.GetRows()->GetAt(row), Column(kKind));
    // The kind's list is switched off: its cells type their text.
    Column(kKind)->GetEditOptions()->m_bConstraintEdit = FALSE;
    ASSERT_TRUE(report.EditItem(&args)) << row;
    ASSERT_TRUE(::IsWindow(editor->m_hWnd)) << row;
    EXPECT_EQ(editor->GetItem(), report.GetRows()->GetAt(row)->GetRecord()->GetItem(kKind)) << row;
    EXPECT_EQ(editor->GetControl(), &report) << row;
    editor->SetWindowText(u"root");
    report.EndEditItem(TRUE);
    EXPECT_FALSE(::IsWindow(editor->m_hWnd)) << row;
    // The editor lets go of its item when the edit ends, so it cannot point at a record that is
    // removed later.
    EXPECT_EQ(editor->GetItem(), nullptr) << row;
  }
  // Filling the editor with the cell's text counts as a change too, hence "fruit" before each
  // "root".
  EXPECT_EQ(editor->changes, (std::vector<std::u16string>{u"fruit", u"root", u"fruit", u"root"}));
  EXPECT_EQ(Names().size(), 5u);
  // Null gives back the plain editor.
  report.SetInplaceEdit(nullptr);
  EXPECT_NE(report.GetInplaceEdit(), nullptr);
}

TEST_F(ReportTests, AChoiceCellOpensItsConstraintsAndItsButtonAsksTheOwnerFirst) {
  Fill();
  // Row 2 is leek, a vegetable, so the list has to open with its second entry, index 1, chosen.
  CXTPReportRow* row = report.GetRows()->GetAt(2);
  auto* kind = static_cast<ReportTestsItem*>(row->GetRecord()->GetItem(kKind));
  XTP_REPORTRECORDITEM_ARGS args(&report, row, Column(kKind));
  ASSERT_TRUE(report.EditItem(&args));
  CComboBox* list = report.GetInplaceList();
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(::IsWindow(report.GetInplaceEdit()->m_hWnd));
  ASSERT_EQ(list->GetCount(), 3);
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_TRUE(list->GetDroppedState());
  // Setting the selection from code sends no selection notification, so it is Enter that makes the
  // choice.
  list->SetCurSel(2);
  Key(list->m_hWnd, VK_RETURN);
  EXPECT_EQ(report.GetInplaceList(), nullptr);
  EXPECT_EQ(kind->GetValue(), CString(u"herb"));
  // A choice from the list is not validated. The constraint call comes before the change of text,
  // and the closing "end" comes without apply because the value is stored by then.
  EXPECT_EQ(g_reportTestsCalls, (std::vector<std::string>{"begin", "constraint herb", "changed herb", "end"}));
  // Escape chooses nothing.
  g_reportTestsCalls.clear();
  ASSERT_TRUE(report.EditItem(&args));
  report.GetInplaceList()->SetCurSel(0);
  Key(report.GetInplaceList()->m_hWnd, VK_ESCAPE);
  EXPECT_EQ(kind->GetValue(), CString(u"herb"));
  EXPECT_EQ(g_reportTestsCalls, (std::vector<std::string>{"begin", "end"}));

  // The button shows on the focused cell; the owner hears its press first
  // and takes it with a non-zero answer, else the list opens.
  report.SetFocusedColumn(Column(kKind));
  owner.heard.clear();
  // The press still counts as done and returns true, though the owner took it and no list opened.
  owner.buttonAnswer = 1;
  EXPECT_TRUE(report.PressInplaceButton());
  EXPECT_EQ(report.GetInplaceList(), nullptr);
  owner.buttonAnswer = 0;
  const CRect cell = report.GetRows()->GetAt(2)->GetRect();
  // The button sits at the right end of the focused cell, so the click aims 4 pixels inside the
  // column's edge.
  Click(CPoint(Column(kKind)->GetRect().right - 4, cell.CenterPoint().y));
  EXPECT_NE(report.GetInplaceList(), nullptr);
  report.EndEditItem(FALSE);
  // The press that the owner took ends with its one notice; the other goes on to an ordinary edit,
  // which asks the owner a second time through the edit request.
  EXPECT_EQ(owner.heard, (std::vector<ReportHeard>{{XTP_NM_REPORT_INPLACEBUTTONDOWN, 2, kKind},
                                                   {XTP_NM_REPORT_INPLACEBUTTONDOWN, 2, kKind},
                                                   {XTP_NM_REPORT_REQUESTEDIT, 2, kKind}}));
  // A cell without a button has nothing to press.
  report.SetFocusedColumn(Column(kCount));
  EXPECT_FALSE(report.PressInplaceButton());
}

TEST_F(ReportTests, WrappedTextsGiveRowsTheirHeightsMeasuredOnlyForTheRowsShown) {
  report.GetPaintManager()->SetFixedRowHeight(FALSE);
  Fill();
  CXTPReportRow* first = report.GetRows()->GetAt(0);
  // Taken while the text is the single word "pear"; the heights below are compared with it, so the
  // test does not depend on the font.
  const int oneLine = report.GetRowHeight(first);
  auto* name = static_cast<ReportTestsItem*>(first->GetRecord()->GetItem(kName));
  name->SetValue(u"a pear of the long kind that wraps onto several lines of its column");
  // SetValue goes to the item alone and no Populate follows, so the height has to come from the
  // present text and not from an earlier measurement.
  const int wrapped = report.GetRowHeight(first);
  // At least two lines, with 8 pixels of slack: if one line gave 20, the wrapped row would have to
  // be higher than 32.
  EXPECT_GT(wrapped, 2 * oneLine - 8);
  EXPECT_EQ(report.GetRowHeight(report.GetRows()->GetAt(1)), oneLine);
  EXPECT_EQ(report.GetRows()->GetAt(1)->GetRect().top, first->GetRect().bottom);
  // A wider column needs fewer lines; a text without wrapping one line.
  Column(kName)->SetWidth(560);
  EXPECT_LT(report.GetRowHeight(first), wrapped);
  Column(kName)->SetAlignment(xtpColumnTextLeft);
  EXPECT_EQ(report.GetRowHeight(first), oneLine);
  // With the fixed height every row has one line.
  report.GetPaintManager()->SetFixedRowHeight(TRUE);
  // Word break is on again and the text still long, so it is the fixed height alone that keeps the
  // row to one line.
  Column(kName)->SetAlignment(xtpColumnTextLeft | xtpColumnTextWordBreak);
  EXPECT_EQ(report.GetRowHeight(first), oneLine);

  // 20,000 rows: a paint at the top and one at the end measure a page each.
  report.GetPaintManager()->SetFixedRowHeight(FALSE);
  report.ResetContent();
  // Every third text is long enough to wrap, so the rows differ in height and a position cannot be
  // found by multiplying an index by one height.
  for (int i = 0; i < 20000; ++i) {
    auto* record = new CXTPReportRecord();
    CString text;
    text.Format(u"row %d%s", i, i % 3 == 0 ? u" with a text long enough to wrap in its column" : u"");
    record->AddItem(new CXTPReportRecordItemText(text));
    report.AddRecord(record);
  }
  report.Populate();
  // Paints at once, so the rows of the first page are measured before the count is read.
  report.UpdateWindow();
  EXPECT_NE(report.GetStyle() & WS_VSCROLL, 0u);
  const int shown = report.GetMeasuredRecordsForTesting();
  EXPECT_GT(shown, 5);
  EXPECT_LT(shown, 100);
  // The row count is one past the last index. The control has to stop at the last full page, which
  // puts the top row above 19900 but short of 19999.
  report.SetTopRow(report.GetRows()->GetCount());
  report.UpdateWindow();
  const int top = report.GetTopRowIndex();
  EXPECT_GT(top, 19900);
  // A jump to the end must not measure the rows it passes over; doing so would bring the count
  // near 20,000, far beyond three pages.
  EXPECT_LT(report.GetMeasuredRecordsForTesting(), 3 * shown);
  // The last row ends inside the window.
  CRect client;
  report.GetClientRect(&client);
  const CRect last = report.GetRows()->GetAt(19999)->GetRect();
  // A row outside the window has an empty rectangle, so this proves that the last row is shown at
  // all before its bottom is compared.
  EXPECT_FALSE(last.IsRectEmpty());
  EXPECT_LE(last.bottom, client.bottom);
  // Down from the top by the scroll bar's page.
  report.SendMessage(WM_VSCROLL, SB_TOP);
  EXPECT_EQ(report.GetTopRowIndex(), 0);
  report.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
  EXPECT_GT(report.GetTopRowIndex(), 5);
  // Row 12345 is far from the present page, so it can be shown only if the control scrolls to it.
  EXPECT_TRUE(report.EnsureVisible(report.GetRows()->GetAt(12345)));
  EXPECT_FALSE(report.GetRows()->GetAt(12345)->GetRect().IsRectEmpty());
}

TEST_F(ReportTests, RemovedRecordsAreRefusedAndTheRowsCloseUp) {
  Fill();
  CXTPReportRecord* apple = report.GetRows()->GetAt(1)->GetRecord();
  report.SetFocusedRow(report.GetRows()->GetAt(1));
  ASSERT_TRUE(report.RemoveRecordEx(apple));
  // The record object outlives its removal and can still be asked, which the refusals below rely
  // on.
  EXPECT_TRUE(apple->IsRemoved());
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"pear", u"leek", u"fig", u"kale"}));
  // The focus and the selection do not pass to the row that moves up into the place; both are
  // empty until something is selected again.
  EXPECT_EQ(report.GetFocusedRow(), nullptr);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(report.GetRecords()->GetCount(), 4);
  // Refused: the removed record again, into this control or back in.
  EXPECT_FALSE(report.RemoveRecordEx(apple));
  EXPECT_EQ(report.AddRecord(apple), nullptr);
  EXPECT_EQ(report.GetRows()->Find(apple), nullptr);
  // A record of another control, and none.
  CXTPReportControl other;
  auto* foreign = new CXTPReportRecord();
  // This control never gets a window, yet it holds records, and Populate gives it rows. The record
  // now belongs to it, so the other control has to refuse it.
  ASSERT_EQ(other.AddRecord(foreign), foreign);
  EXPECT_FALSE(report.RemoveRecordEx(foreign));
  EXPECT_EQ(report.AddRecord(foreign), nullptr);
  EXPECT_FALSE(report.RemoveRecordEx(nullptr));
  // A row of another control is none of these.
  other.Populate();
  EXPECT_FALSE(report.SetFocusedRow(other.GetRows()->GetAt(0)));
  EXPECT_FALSE(report.EnsureVisible(other.GetRows()->GetAt(0)));
  // The record being edited ends its edit as it goes.
  XTP_REPORTRECORDITEM_ARGS args(&report, report.GetRows()->GetAt(0), Column(kName));
  ASSERT_TRUE(report.EditItem(&args));
  // The row being edited is the one removed, so the edit must end first, or the editor would be
  // left with an item whose row is gone.
  ASSERT_TRUE(report.RemoveRecordEx(report.GetRows()->GetAt(0)->GetRecord()));
  EXPECT_EQ(report.GetActiveItem(), nullptr);
  EXPECT_FALSE(::IsWindow(report.GetInplaceEdit()->m_hWnd));
  // Populate after the removals leaves the removed out too.
  report.Populate();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"leek", u"fig", u"kale"}));
}

TEST_F(ReportTests, TheColumnLayoutIsStoredAndRestoredAndACutBlobLeavesTheDefaultColumns) {
  Fill();
  // Taken before any change, so it can serve as the way back to the first layout.
  const std::vector<BYTE> defaults = report.SaveStateBlob();
  Column(kCount)->SetWidth(66);
  Column(kDate)->SetVisible(FALSE);
  report.GetColumns()->ChangeColumnOrder(0, Column(kKind));
  report.GetColumns()->GetSortOrder()->Add(Column(kCount), FALSE);
  report.GetColumns()->GetSortOrder()->Add(Column(kName), TRUE);
  const std::vector<BYTE> changed = report.SaveStateBlob();
  // Describes each column from left to right as item:width, with marks for hidden and sorted. It
  // does not show which sorted column comes first; the check of the rows' names covers that.
  const auto layout = [&] {
    std::vector<std::string> columns;
    for (int i = 0; i < report.GetColumns()->GetCount(); ++i) {
      const CXTPReportColumn* c = report.GetColumns()->GetAt(i);
      columns.push_back(std::to_string(c->GetItemIndex()) + ":" + std::to_string(c->GetWidth()) +
                        (c->IsVisible() ? "" : " hidden") +
                        (c->IsSorted() ? (c->IsSortedIncreasing() ? " up" : " down") : ""));
    }
    return columns;
  };
  const std::vector<std::string> changedLayout = layout();
  // The defaults were stored without a sort order, so loading them also clears the two sort
  // columns.
  ASSERT_TRUE(report.LoadStateBlob(defaults.data(), defaults.size()));
  const std::vector<std::string> defaultLayout = layout();
  EXPECT_EQ(defaultLayout, (std::vector<std::string>{"0:120", "1:80", "2:140", "3:50", "4:100"}));
  ASSERT_TRUE(report.LoadStateBlob(changed.data(), changed.size()));
  EXPECT_EQ(layout(), changedLayout);
  EXPECT_EQ(changedLayout, (std::vector<std::string>{"4:100", "0:120 up", "1:66 down", "2:140 hidden", "3:50"}));
  // The sort order applies to the rows at once.
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"fig", u"leek", u"pear", u"apple", u"kale"}));

  // Cut anywhere, or grown, or one of another set of columns: refused, with
  // the columns as AddColumn gave them (the rows keep their sort order).
  for (size_t cut = 0; cut < changed.size(); ++cut) {
    // The changed layout goes in first each time, so a refusal that left the columns untouched, or
    // half changed, would show in the comparison below.
    ASSERT_TRUE(report.LoadStateBlob(changed.data(), changed.size()));
    EXPECT_FALSE(report.LoadStateBlob(changed.data(), cut)) << cut;
    // Widths, positions and visibility go back to the defaults, while the marks "up" and "down"
    // stay with Name and Count.
    EXPECT_EQ(layout(), (std::vector<std::string>{"0:120 up", "1:80 down", "2:140", "3:50", "4:100"})) << cut;
  }
  std::vector<BYTE> grown = changed;
  // One byte too many is refused as well: the blob has to be used up exactly, and not just begin
  // with a valid layout.
  grown.push_back(0);
  EXPECT_FALSE(report.LoadStateBlob(grown.data(), grown.size()));
  // Its blob is whole and well formed but describes one column where the report has five.
  CXTPReportControl fewer;
  fewer.AddColumn(new CXTPReportColumn(kName, u"Name", 10));
  const std::vector<BYTE> foreign = fewer.SaveStateBlob();
  EXPECT_FALSE(report.LoadStateBlob(foreign.data(), foreign.size()));
  EXPECT_FALSE(report.LoadStateBlob(nullptr, 0));
  // A new set of columns has its own defaults.
  report.GetColumns()->Clear();
  report.AddColumn(new CXTPReportColumn(7, u"Other", 77));
  // The old blob names columns that are no longer there, and the refusal has to fall back to the
  // new column's own width of 77.
  EXPECT_FALSE(report.LoadStateBlob(changed.data(), changed.size()));
  EXPECT_EQ(layout(), (std::vector<std::string>{"7:77"}));
}

TEST_F(ReportTests, TheRowsArePaintedInTheirColoursAndTheEmptyControlShowsItsText) {
  CXTPReportPaintManager* paint = report.GetPaintManager();
  // Set to colours that differ clearly from one another, so each spot read below can match just
  // one of them.
  paint->m_clrControlBack = RGB(250, 250, 240);
  paint->m_clrHighlight = RGB(20, 60, 140);
  paint->m_clrGridLine = RGB(200, 10, 10);
  paint->m_clrWindowText = RGB(1, 2, 3);
  report.UpdateWindow();
  // Empty: no scroll bar, the background under the header, and the no-items text in it.
  EXPECT_EQ(report.GetStyle() & WS_VSCROLL, 0u);
  const int header = report.GetHeaderHeight();
  // Near the left edge and 40 pixels below the header, clear of the centred text, so this has to
  // be plain background. It also shows that there is a painted surface, without which the search
  // below would take any pixel for text.
  EXPECT_EQ(ReportTestsPixel(report.m_hWnd, POINT{3, header + 40}), ReportTestsRgb(RGB(250, 250, 240)));
  bool text = false;
  // Looks through the middle third of the 600 pixels, just below the header; one pixel that
  // differs from the background is enough.
  for (int x = 200; x < 400 && !text; ++x)
    for (int y = header; y < header + 30 && !text; ++y)
      text = ReportTestsPixel(report.m_hWnd, POINT{x, y}) != ReportTestsRgb(RGB(250, 250, 240));
  EXPECT_TRUE(text);
  Fill();
  // Five rows fit: still no bar.
  EXPECT_EQ(report.GetStyle() & WS_VSCROLL, 0u);
  report.GetRows()->GetAt(1)->GetRecord()->GetItem(kCount)->SetBackgroundColor(RGB(0, 200, 0));
  report.SetFocusedRow(report.GetRows()->GetAt(3));
  report.UpdateWindow();
  const CRect row1 = report.GetRows()->GetAt(1)->GetRect();
  const CRect row3 = report.GetRows()->GetAt(3)->GetRect();
  const CRect count = Column(kCount)->GetRect();
  struct Spot {
    const char* what;
    POINT at;
    COLORREF colour;
  };
  // Two pixels in from the corner of a cell avoids its text, its box and the grid lines. The
  // bottom of a rectangle lies just outside the row, so the grid line is at bottom - 1.
  const Spot spots[] = {
      {"a plain row", {Column(kDone)->GetRect().left + 2, row1.top + 2}, RGB(250, 250, 240)},
      {"a cell's own background", {count.left + 2, row1.top + 2}, RGB(0, 200, 0)},
      {"the selected row", {Column(kDone)->GetRect().left + 2, row3.top + 2}, RGB(20, 60, 140)},
      {"a grid line", {10, row1.bottom - 1}, RGB(200, 10, 10)},
  };
  for (const Spot& s : spots) EXPECT_EQ(ReportTestsPixel(report.m_hWnd, s.at), ReportTestsRgb(s.colour)) << s.what;
}

TEST_F(ReportTests, CellsAndColumnsAnswerTheirTipsAndTheSelectedRowsCopyAsText) {
  Fill();
  report.EnableToolTips(TRUE);
  report.GetRows()->GetAt(0)->GetRecord()->GetItem(kCount)->SetTooltip(u"ten of them");
  struct Case {
    const char* what;
    CPoint at;
    const char16_t* tip;
  };
  CXTPReportPaintManager* paint = report.GetPaintManager();
  paint->m_strSortBy = u"Sort by";
  paint->m_strIncreasing = u"increasing";
  paint->m_strDecreasing = u"decreasing";
  // The tip names what a click would do next, so a column sorted increasing has to offer
  // "decreasing".
  report.GetColumns()->GetSortOrder()->Add(Column(kCount), TRUE);
  Column(kDone)->SetSortable(FALSE);
  const Case cases[] = {
      {"a cell with a tip", CellPoint(0, kCount), u"ten of them"},
      {"a cell without", CellPoint(1, kCount), nullptr},
      {"a column with a tip", Column(kName)->GetRect().CenterPoint(), u"What it is"},
      {"a column that sorts", Column(kDate)->GetRect().CenterPoint(), u"Sort by Date (increasing)"},
      {"the column sorted by", Column(kCount)->GetRect().CenterPoint(), u"Sort by Count (decreasing)"},
      {"a column that does not sort", Column(kDone)->GetRect().CenterPoint(), nullptr},
  };
  for (const Case& c : cases) {
    TOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    // Answers -1 when there is no tip for the point, and otherwise fills in the structure with a
    // text of its own.
    const INT_PTR hit = report.OnToolHitTest(c.at, &ti);
    if (!c.tip) {
      EXPECT_EQ(hit, -1) << c.what;
      continue;
    }
    EXPECT_GE(hit, 0) << c.what;
    ASSERT_NE(ti.lpszText, nullptr) << c.what;
    EXPECT_EQ(std::u16string(ti.lpszText), std::u16string(c.tip)) << c.what;
    // The text is allocated for the caller, who has to release it; in the cases without a tip
    // there is none.
    free(ti.lpszText);
  }
  report.GetColumns()->GetSortOrder()->Clear();
  report.SetFocusedRow(report.GetRows()->GetAt(3));
  // Fig is selected before pear, but the copied text lists them from top to bottom.
  report.SetFocusedRow(report.GetRows()->GetAt(0), FALSE, TRUE);
  EXPECT_TRUE(report.CanCopy());
  // Tabs part the cells and each row ends in a line break, the last one too. The check box gives
  // an empty cell, hence the two tabs before "fruit".
  const CString text(u"pear\t10\t2026-05-03 12:00:00\t\tfruit\r\nfig\t100\t2026-05-05 12:00:00\t\tfruit\r\n");
  EXPECT_EQ(report.GetSelectedRowsText(), text);
  // Copy puts the same text on the clipboard.
  report.Copy();
  ASSERT_TRUE(::OpenClipboard(nullptr));
  // The block stays the clipboard's own, so it is locked to be read and unlocked again, but not
  // freed here.
  HANDLE block = ::GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(CString(static_cast<const char16_t*>(::GlobalLock(block))), text);
  ::GlobalUnlock(block);
  ::CloseClipboard();
}
