// The grid's rows by property type on the offscreen platform: text typed
// into each type's row and what the property then holds, what the row
// shows and how often the owner heard of a change (text that does not
// parse keeps the value; a number with a value keeps within its range,
// optional or not); the parts of points, rectangles and sizes and the
// elements of arrays; the help markup; the buttons' dialogs confirmed and
// cancelled, the owner taking a press over, the link row opening only
// addresses and documents; the check list of multi-choice rows; the rows'
// own drawing read back in pixels.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "src/app/preferences/VXPropertyXTPGridItemCheckListDlg.h"
#include "src/app/tests/preferences/PropertyGridTestSupport.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/SurfacePixels.h"
#include "ui/WidgetTesting.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

using S = VXPropertySchema;

// The owner of the grid: how many value changes it heard, and its answer
// to a button press (code 5).
struct ItemOwner : CWnd {
  // Counts successful edits as the grid reports them. The tests zero it after a fill and before
  // the edit, so an expected 1 means exactly one notice for that edit.
  int changes = 0;
  int presses = 0;
  // Handed back to the grid as the result of the press notice. At 0 the row goes on to open its
  // dialog; the test of an owner that takes the press over sets it to 1.
  LRESULT answerButton = 0;
  // Keeps the grid's notices from the default window procedure and counts the two kinds the tests
  // ask about; other notices are answered with 0. The press is counted before the answer is
  // returned, so it shows up whether or not the owner takes it.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != XTPWM_PROPERTYGRID_NOTIFY) return CWnd::WindowProc(message, wParam, lParam);
    if (wParam == XTP_PGN_ITEMVALUE_CHANGED) ++changes;
    if (wParam == XTP_PGN_INPLACEBUTTONDOWN) {
      ++presses;
      return answerButton;
    }
    return 0;
  }
};

// A rig with an owner window that hears the grid.
struct ItemRig : gridtest::GridRig {
  // Builds on the base rig's ready flag: the owner window is created only if the base came up, and
  // the grid is given the owner only if that window exists. A test must assert ready before using
  // either.
  ItemRig() {
    ready = ready && owner.CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    if (ready) grid.SetOwner(&owner);
  }
  // The owner is a member of this struct and the grid belongs to the base, so C++ destroys the
  // owner first. The grid must therefore let go of it here, or it would be left pointing at a dead
  // window object.
  ~ItemRig() {
    grid.SetOwner(nullptr);
    // Emptied after the owner is cleared, so nothing that happens while the rows go can be
    // reported to it.
    grid.ResetContent();
    if (owner.m_hWnd) owner.DestroyWindow();
  }
  // The row under the property's row by caption ("x", "[3]"), or the row itself.
  VXPropertyXTPGridItem* Row(int id, const std::string& part = "") {
    // Looks the property's row up by its number and, for a part, walks its direct children
    // comparing captions. Null comes back for an unknown number as well as for an unknown caption,
    // and callers that cannot go on without the row assert on it.
    VXPropertyXTPGridItem* row = grid.FindItemByID(id);
    if (!row || part.empty()) return row;
    // The children are typed into afterwards, so the parent is opened first to make them visible.
    row->Expand();
    for (int i = 0; i < row->GetChilds()->GetCount(); ++i)
      if (gridtest::GridUtf8(row->GetChilds()->GetAt(i)->GetCaption()) == part)
        return dynamic_cast<VXPropertyXTPGridItem*>(row->GetChilds()->GetAt(i));
    return nullptr;
  }
  // The entry of the row's drop-down, opened by its button, chosen as Enter
  // chooses it.
  bool Choose(CXTPPropertyGridItem* row, const char16_t* entry) {
    // Goes through the same steps as a user: select the row, press its arrow, move the list's
    // selection, press Enter. False means that the button, the list or the entry was not there,
    // and nothing was chosen.
    row->Select();
    CXTPPropertyGridInplaceButton* button = row->GetInplaceButtons()->Find(XTP_ID_PROPERTYGRID_COMBOBUTTON);
    if (!button) return false;
    row->OnInplaceButtonDown(button);
    if (!grid.GetInplaceList()) return false;
    // The position among the row's constraints is used as the position in the list below, which
    // holds as long as the list shows the constraints in their own order.
    const int index = row->GetConstraints()->FindConstraint(entry);
    if (index < 0) return false;
    grid.GetInplaceList()->SetCurSel(index);
    // Enter is sent to the list itself, so the choice is committed by the control's key handling
    // and not by a direct call on the row.
    grid.GetInplaceList()->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    return true;
  }
  // Presses the row's only (or first) button.
  void Press(VXPropertyXTPGridItem* row) {
    // Needs a row with at least one button, since the first is taken unchecked. When the press
    // opens a modal dialog this call does not return until the dialog is closed, so the script
    // that answers it has to be started beforehand.
    row->Select();
    row->OnInplaceButtonDown(row->GetInplaceButtons()->GetAt(0));
  }
  ItemOwner owner;
};

// A number as C writes it, whatever the locale.
std::string ItemNumber(double value) {
  // Ample for the shortest form of a double, which is why the conversion's error code is not
  // looked at.
  char buffer[64];
  // This form of to_chars writes the shortest digits that read back to the same value, so 10.0
  // gives "10" and 1.5 gives "1.5". It adds no terminating zero; the returned end pointer gives
  // the length.
  const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
  return std::string(buffer, end);
}

// What the property holds, independent of how the locale writes it.
std::string ItemStored(const VXProperty& p) {
  // Null is settled before the first element is touched. It is also kept apart from an empty
  // selection: a multi-choice property with nothing checked gives "" here, not "null".
  if (p.IsNull()) return "null";
  const S::SPropertyData& e = p.Data().front();
  switch (p.Template()->Properties().Type) {
    case S::TypeInteger: {
      if (!p.Template()->IsArray()) return std::to_string(p.GetInt());
      std::string all;
      // Elements are joined by single blanks in stored order, so an array of 1, 2 and 10 reads "1
      // 2 10" and a change to a neighbouring element would show.
      for (const S::SPropertyData& element : p.Data()) all += (all.empty() ? "" : " ") + std::to_string(element.Value.Int);
      return all;
    }
    case S::TypeReal:
      return ItemNumber(p.GetReal());
    case S::TypeBool:
      return p.GetBool() ? "true" : "false";
    case S::TypePoint:
    case S::TypeSize:
      return std::to_string(e.Value.Ints[0]) + " " + std::to_string(e.Value.Ints[1]);
    // The four numbers are position first, then width and height: a rectangle set to 1, 2, 3, 4
    // whose width becomes 30 reads "1 2 30 4".
    case S::TypeRect:
      return std::to_string(e.Value.Ints[0]) + " " + std::to_string(e.Value.Ints[1]) + " " +
             std::to_string(e.Value.Ints[2]) + " " + std::to_string(e.Value.Ints[3]);
    case S::TypePointReal:
      return ItemNumber(e.Value.Floats[0]) + " " + ItemNumber(e.Value.Floats[1]);
    case S::TypeStringChoice: {
      // Text and data are written together as "large#2", because two choices may share a text and
      // a choice typed freely has data 0. Several selected choices are separated by blanks.
      std::string all;
      for (const S::SStringChoiceItem& item : e.Choices)
        all += (all.empty() ? "" : " ") + gridtest::GridUtf8(item.Text) + "#" + std::to_string(item.Data);
      return all;
    }
    default:
      return gridtest::GridUtf8(p.GetString());
  }
}

// The data number is what tells choices with equal text apart, so the tests give it explicitly.
S::SStringChoiceItem ItemChoice(const char16_t* text, DWORD data) {
  S::SStringChoiceItem choice;
  choice.Text = text;
  choice.Data = data;
  return choice;
}

// One property of the case's type in a container of its own.
struct ItemCase {
  // Goes into the trace of each failure, together with the typed text, to tell the table's cases
  // apart.
  const char* what;
  S::EType type;
  DWORD flags, options;
  // Runs once the template exists and before the grid is filled, so the row is built from the
  // range, choices and value set here.
  std::function<void(VXPropertySchema&, VXProperty&)> prepare;
  std::string part;  // the child row typed into, "" for the property's row, or kItemDropDown
  const char16_t* typed;
  // Also the expected result of choosing from the drop-down, where it means that the entry was
  // found and picked.
  bool edits;  // an editor opens
  // Two views of one value: stored is ItemStored's form, free of the locale, and shown is the text
  // of the row typed into. A real of 2.5 is "2.5" in the first and "2.50" in the second; for a
  // part, shown is the part alone.
  std::string stored, shown;
  // Notices expected from the edit: 1 when a value was stored, even one pulled into its range, and
  // 0 when the text was refused or no editor opened.
  int changes;
};

// The entry is chosen from the row's drop-down rather than typed.
const char* const kItemDropDown = "drop-down";

// The range behind the limits in the tables: with 0 to 10, a typed 15 is stored as 10 and a typed
// -3 as 0.
void ItemRange(VXPropertySchema& schema) { schema.SetMinMaxInt(0, 10); }

// Runs each case from an empty grid: build the property, fill the grid, edit one row, then compare
// the property, the row's text and the count of notices. The trace names the case, as the checks
// below are shared by the whole table.
void ItemRunCases(ItemRig& rig, const std::vector<ItemCase>& cases) {
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", typed \"" + plat::ToUtf8(c.typed) + "\"");
    // A new handler per case, so that no value, range or choice carries over from the case before.
    // It is destroyed at the end of the loop's body.
    VXPropertyHandler handler;
    auto schema = handler.AddTemplate(c.type, 1, 0, u"Value", c.flags, c.options, u"", u"");
    VXProperty& property = *handler.VXPGetProperty(1);
    c.prepare(*schema, property);
    rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
    // Zeroed after the fill, so that only what the edit itself causes is counted.
    rig.owner.changes = 0;
    // The marker is no caption. It is swapped for an empty part below, so that the property's own
    // row is found instead of a child.
    const bool chosen = c.part == kItemDropDown;
    VXPropertyXTPGridItem* row = rig.Row(1, chosen ? "" : c.part);
    // A failed assertion leaves this function, so the cases after it in the table are not run; the
    // checks below merely record a failure and carry on.
    ASSERT_TRUE(row);
    EXPECT_EQ(chosen ? rig.Choose(row, c.typed) : rig.EditRow(row, c.typed), c.edits);
    EXPECT_EQ(ItemStored(property), c.stored);
    EXPECT_EQ(gridtest::GridUtf8(row->GetValue()), c.shown);
    EXPECT_EQ(rig.owner.changes, c.changes);
    // For a part, the parent's text has to be composed anew from the changed property. Typing 7
    // into x of the point 1, 2 must alter the parent's row as well as the child's.
    if (!c.part.empty() && !chosen) {
      EXPECT_EQ(rig.grid.FindItemByID(1)->GetValue(), VXPropertyXTPGrid::ValueText(property))
          << "the property's row follows its part";
    }
    // The rows show a property owned by this iteration's handler, so they are removed while that
    // handler is still alive.
    rig.grid.ResetContent();
  }
}

}  // namespace

TEST(VXPropertyXTPGridItem, TypedTextIsStoredByTypeAndTextThatDoesNotParseKeepsTheValue) {
  // The locale and the shared formatter are state of the whole process, so the body goes on only
  // where the helper says it has a process to itself.
  if (!testsupport::InFreshProcess()) return;
  // The order counts: first the locale, then the formatter's number formats, and after both the
  // table, which asks the formatter for the byte size's text while it is being built.
  testsupport::ScopedUserLocale locale("en_US.UTF-8");
  VXNLS::Instance().Formatter().InitDefaultNumberFormats();
  ItemRig rig;
  ASSERT_TRUE(rig.ready);
  // Starts inside the range at 5, a value that neither limit nor any typed number in the table
  // equals. A kept value can thus be told from a clamped or stored one.
  const auto five = [](VXPropertySchema& s, VXProperty& p) {
    ItemRange(s);
    p.SetInt(5);
  };
  const auto text = [](VXPropertySchema&, VXProperty& p) { p.SetString(u"old"); };
  // The schema's one range holds for either coordinate: 99 typed into y of the point 1, 2 is
  // stored as 10, giving "1 10".
  const auto point = [](VXPropertySchema& s, VXProperty& p) {
    ItemRange(s);
    p.SetPoint(1, 2);
  };
  // The two choices carry different data, so "large#2" after typing "large" shows that the text
  // was matched to its choice and the data came along.
  const auto choices = [](VXPropertySchema& s, VXProperty& p) {
    s.Properties().Choices = {ItemChoice(u"small", 1), ItemChoice(u"large", 2)};
    p.SetStringChoice(ItemChoice(u"small", 1));
  };
  const S::EType integer = S::TypeInteger;
  // Neighbouring cases differ in one condition. Emptied text keeps 5 in a plain integer but makes
  // an optional one null. An unknown choice is refused with the value kept, while a free choice
  // stores it with data 0. A byte size of 2 MB is 2 * 1024 * 1024 = 2097152.
  const std::vector<ItemCase> cases = {
      {"integer 0..10 above", integer, 0, 0, five, "", u"15", true, "10", "10", 1},
      {"integer 0..10 below", integer, 0, 0, five, "", u"-3", true, "0", "0", 1},
      {"integer, no number", integer, 0, 0, five, "", u"abc", true, "5", "5", 0},
      {"integer, emptied", integer, 0, 0, five, "", u"", true, "5", "5", 0},
      {"optional integer, emptied", integer, S::FlagOptional, 0, five, "", u"", true, "null", "", 1},
      {"optional integer above", integer, S::FlagOptional, 0, five, "", u"15", true, "10", "10", 1},
      {"optional integer, no number", integer, S::FlagOptional, 0, five, "", u"abc", true, "5", "5", 0},
      {"byte size", integer, 0, S::OptionFileSize, [](VXPropertySchema&, VXProperty& p) { p.SetInt(1); }, "",
       u"2 MB", true, "2097152", gridtest::GridUtf8(VXNLS::Instance().Formatter().FileSize(2097152, false)), 1},
      {"real, no number", S::TypeReal, 0, 0, [](VXPropertySchema&, VXProperty& p) { p.SetReal(2.5); }, "", u"x",
       true, "2.5", "2.50", 0},
      {"boolean, no texts", S::TypeBool, 0, 0, [](VXPropertySchema&, VXProperty& p) { p.SetBool(true); }, "", u"0",
       true, "false", "0", 1},
      {"boolean, yes and no", S::TypeBool, 0, S::OptionBoolYesNo,
       [](VXPropertySchema&, VXProperty& p) { p.SetBool(false); }, "", u"Yes", true, "true", "Yes", 1},
      {"boolean chosen", S::TypeBool, 0, S::OptionBoolOnOff, [](VXPropertySchema&, VXProperty& p) { p.SetBool(false); },
       kItemDropDown, u"On", true, "true", "On", 1},
      {"boolean, no such text", S::TypeBool, 0, S::OptionBoolYesNo,
       [](VXPropertySchema&, VXProperty& p) { p.SetBool(false); }, "", u"maybe", true, "false", "No", 0},
      {"text", S::TypeString, 0, 0, text, "", u"new", true, "new", "new", 1},
      {"text read-only: no editor", S::TypeString, 0, S::OptionReadOnly, text, "", u"new", false, "old", "old", 0},
      {"masked text", S::TypeString, 0, S::OptionPassword, text, "", u"s3cret", true, "s3cret", "s3cret", 1},
      {"point x", S::TypePoint, 0, 0, point, "x", u"7", true, "7 2", "7", 1},
      {"point y above the range", S::TypePoint, 0, 0, point, "y", u"99", true, "1 10", "10", 1},
      {"point x, no number", S::TypePoint, 0, 0, point, "x", u"seven", true, "1 2", "1", 0},
      {"rectangle width", S::TypeRect, 0, 0,
       [](VXPropertySchema&, VXProperty& p) { p.SetRect(1, 2, 3, 4); }, "width", u"30", true, "1 2 30 4", "30", 1},
      {"size height", S::TypeSize, 0, 0, [](VXPropertySchema&, VXProperty& p) { p.SetSize(5, 6); }, "height", u"60",
       true, "5 60", "60", 1},
      {"third element of an integer array", integer, S::FlagArray, 0,
       [](VXPropertySchema& s, VXProperty& p) {
         ItemRange(s);
         // SetInt supplies the first element; the container is then grown to three and the others
         // filled by hand. Captions count from 1 and the data from 0, so "[3]" edits index 2, and
         // the typed 40 is cut to 10 like a single integer.
         p.SetInt(1);
         p.Data().resize(3);
         p.Data()[1].Value.Int = 2;
         p.Data()[2].Value.Int = 3;
       },
       "[3]", u"40", true, "1 2 10", "10", 1},
      {"choice", S::TypeStringChoice, 0, 0, choices, "", u"large", true, "large#2", "large", 1},
      {"choice chosen", S::TypeStringChoice, 0, 0, choices, kItemDropDown, u"large", true, "large#2", "large", 1},
      {"choice, no such text", S::TypeStringChoice, 0, 0, choices, "", u"huge", true, "small#1", "small", 0},
      {"free choice of a choice's text", S::TypeStringChoice, S::FlagFreeChoice, 0, choices, "", u"large", true,
       "large#2", "large", 1},
      {"free choice of any text", S::TypeStringChoice, S::FlagFreeChoice, 0, choices, "", u"medium", true,
       "medium#0", "medium", 1},
  };
  ItemRunCases(rig, cases);
}

// The locale's decimal comma is what a German user types.
TEST(VXPropertyXTPGridItem, ARealTakesTheLocalesDecimalComma) {
  if (!testsupport::InFreshProcess()) return;
  // Set before the formatter reads its formats, as the comma has to be known both when the text is
  // parsed and when the row shows it.
  testsupport::ScopedUserLocale locale("de_DE.UTF-8");
  VXNLS::Instance().Formatter().InitDefaultNumberFormats();
  ItemRig rig;
  ASSERT_TRUE(rig.ready);
  const auto range = [](VXPropertySchema& s, VXProperty& p) {
    s.SetMinMaxReal(0, 10);
    p.SetReal(2);
  };
  // The typed "1,5" is stored as 1.5 and shown as "1,50"; ItemStored still writes a point, so a
  // comma read wrongly would give another number. The second case shows that being optional does
  // not lift the limit: 12.5 becomes 10.
  ItemRunCases(rig, {{"real", S::TypeReal, 0, 0, range, "", u"1,5", true, "1.5", "1,50", 1},
                     {"real above the range", S::TypeReal, S::FlagOptional, 0, range, "", u"12,5", true, "10", "10,00", 1}});
}

// What each type's row offers before anything is typed: entries, buttons,
// lines, the masked text, and the help as markup.
TEST(VXPropertyXTPGridItem, EachTypesRowOffersItsEntriesButtonsAndHelp) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedUserLocale locale("en_US.UTF-8");
  ItemRig rig;
  ASSERT_TRUE(rig.ready);
  // Most expected boolean texts are taken from this formatter, so the lists hold in any locale's
  // wording; one check further down pins the literal "Yes".
  const VXNLSLocale& nls = VXNLS::Instance().Formatter();
  VXPropertyHandler handler;
  // The four boolean rows differ only in the option that picks their pair of texts. Without one,
  // the entries are plain "1" and "0".
  handler.AddTemplate(S::TypeBool, 1, 0, u"Plain", 0, 0, u"", u"");
  handler.AddTemplate(S::TypeBool, 2, 0, u"TrueFalse", 0, S::OptionBoolTrueFalse, u"", u"");
  handler.AddTemplate(S::TypeBool, 3, 0, u"YesNo", 0, S::OptionBoolYesNo, u"", u"");
  handler.AddTemplate(S::TypeBool, 4, 0, u"OnOff", 0, S::OptionBoolOnOff, u"", u"");
  // The help text holds an ampersand, angle brackets and a line break, the characters that have to
  // be converted before they can stand in markup.
  auto notes = handler.AddTemplate(S::TypeString, 5, 0, u"Notes", 0, S::OptionMultiline, u"A & B <b>\r\nnext", u"");
  notes->Properties().Lines = 3;
  handler.AddTemplate(S::TypeString, 6, 0, u"Secret", 0, S::OptionPassword, u"", u"");
  handler.AddTemplate(S::TypeColor, 7, 0, u"Colour", 0, 0, u"", u"");
  handler.AddTemplate(S::TypeFont, 8, 0, u"Font", 0, 0, u"", u"");
  auto multi = handler.AddTemplate(S::TypeStringChoice, 9, 0, u"Tags", S::FlagMultiSel, 0, u"", u"");
  multi->Properties().Choices = {ItemChoice(u"a", 1), ItemChoice(u"b", 2)};
  auto single = handler.AddTemplate(S::TypeStringChoice, 10, 0, u"Size", 0, 0, u"", u"");
  single->Properties().Choices = {ItemChoice(u"small", 1), ItemChoice(u"large", 2)};
  auto rect = handler.AddTemplate(S::TypeRect, 11, 0, u"Area", 0, 0, u"", u"");
  rect->Properties().ExtraList = {u"Left", u"Top", u"Wide", u"High"};
  // The words are given as Bern, then Basel, out of alphabetical order, so that the sorted list
  // checked at the end cannot come from simply copying them.
  auto place = handler.AddTemplate(S::TypeString, 12, 0, u"Place", 0, VXPropertyXTPGrid::kOptionAutoComplete, u"", u"");
  place->Properties().Choices = {ItemChoice(u"Bern", 0), ItemChoice(u"Basel", 0)};
  handler.VXPGetProperty(6)->SetString(u"abc");
  handler.VXPGetProperty(10)->SetStringChoice(ItemChoice(u"large", 2));
  // Filled after every template, choice and value is in place, since the checks below read the
  // rows as this one fill made them.
  rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});

  // Writes the row's constraints as text and data, so one comparison covers wording, data and
  // order. For the booleans the true entry, with data 1, comes first.
  const auto entries = [&](int id) {
    std::vector<std::string> texts;
    CXTPPropertyGridItemConstraints* list = rig.Row(id)->GetConstraints();
    for (int i = 0; i < list->GetCount(); ++i)
      texts.push_back(gridtest::GridUtf8(list->GetAt(i)) + "#" + std::to_string(list->GetConstraintAt(i)->m_dwData));
    return texts;
  };
  const struct {
    int id;
    std::vector<std::string> entries;
  } lists[] = {{1, {"1#1", "0#0"}},
               {2, {gridtest::GridUtf8(nls.BoolTF(true, true)) + "#1", gridtest::GridUtf8(nls.BoolTF(false, true)) + "#0"}},
               {3, {gridtest::GridUtf8(nls.BoolYN(true, true)) + "#1", gridtest::GridUtf8(nls.BoolYN(false, true)) + "#0"}},
               {4, {gridtest::GridUtf8(nls.BoolOO(true, true)) + "#1", gridtest::GridUtf8(nls.BoolOO(false, true)) + "#0"}},
               {10, {"small#1", "large#2"}}};
  for (const auto& l : lists) {
    SCOPED_TRACE("row " + std::to_string(l.id));
    EXPECT_EQ(entries(l.id), l.entries);
    EXPECT_TRUE(rig.Row(l.id)->GetInplaceButtons()->Find(XTP_ID_PROPERTYGRID_COMBOBUTTON));
  }
  EXPECT_EQ(rig.Row(3)->GetConstraints()->GetAt(0), u"Yes");
  EXPECT_TRUE(rig.Row(8)->GetConstraintEdit()) << "a font is chosen in its dialog, not typed";
  // Asking for an editor on the selected row has to be refused here; the dialog behind the button
  // is the way to change a font.
  rig.Row(8)->Select();
  EXPECT_FALSE(rig.grid.EditSelectedItem());
  EXPECT_EQ(gridtest::GridUtf8(rig.Row(10)->GetValue()), "large");
  EXPECT_EQ(rig.Row(10)->GetDropDownItemCount(), VXPropertyXTPGridItem::kChoiceDropDownCount);
  for (const int id : {7, 8, 9})
    EXPECT_TRUE(rig.Row(id)->GetInplaceButtons()->Find(XTP_ID_PROPERTYGRID_EXPANDBUTTON)) << id;
  EXPECT_EQ(entries(9), std::vector<std::string>()) << "several choices are ticked in the check list";

  EXPECT_EQ(rig.Row(5)->GetMultiLinesCount(), 3);
  const std::string markup = gridtest::GridUtf8(rig.Row(5)->GetDescription());
  EXPECT_NE(markup.find(">A &amp; B &lt;b&gt;<LineBreak/>next</TextBlock>"), std::string::npos) << markup;
  // A reverse search limited to position 0 can match only at the very start, so this checks that
  // the markup begins with its page element.
  EXPECT_EQ(markup.rfind("<Page ", 0), 0u);
  EXPECT_EQ(rig.Row(6)->GetPasswordMask(), u'*');
  // The mask concerns drawing alone: the row's value stays the real text, which editing relies on.
  EXPECT_EQ(gridtest::GridUtf8(rig.Row(6)->GetValue()), "abc");
  EXPECT_EQ(rig.Row(5)->GetPasswordMask(), 0);
  std::vector<std::string> parts;
  for (int i = 0; i < rig.Row(11)->GetChilds()->GetCount(); ++i)
    parts.push_back(gridtest::GridUtf8(rig.Row(11)->GetChilds()->GetAt(i)->GetCaption()));
  EXPECT_EQ(parts, (std::vector<std::string>{"Left", "Top", "Wide", "High"})) << "the schema names the parts";
  EXPECT_FALSE(rig.Row(11)->OnRequestEdit()) << "a rectangle is typed into its parts";

  // An auto-complete row edits in the grid's shared edit, its words sorted.
  rig.Row(12)->Select();
  ASSERT_TRUE(rig.grid.EditSelectedItem());
  // Compared by address: the row must use the one edit that the grid keeps for auto-complete, not
  // a second control of the same kind.
  EXPECT_EQ(rig.grid.GetInplaceEdit(), rig.grid.GetAutoCompleteEdit());
  std::vector<std::string> words;
  for (const CString& word : rig.grid.GetAutoCompleteEdit()->GetWords()) words.push_back(gridtest::GridUtf8(word));
  EXPECT_EQ(words, (std::vector<std::string>{"Basel", "Bern"}));
  EXPECT_TRUE(rig.Row(12)->AutoCompleteWordsLoaded());
  // The editor is closed before another row is selected, so the next check looks at the edit
  // opened for that row and not at this one.
  rig.grid.EndEditItem(FALSE);
  rig.Row(5)->Select();
  ASSERT_TRUE(rig.grid.EditSelectedItem());
  EXPECT_NE(rig.grid.GetInplaceEdit(), rig.grid.GetAutoCompleteEdit()) << "the others edit in the grid's own";
  rig.grid.EndEditItem(FALSE);
}

namespace {

enum ItemDialog { kItemColour, kItemFile, kItemFolder, kItemFont };

// Answers the dialog of the kind once it shows (false while none does),
// noting what it started at.
bool ItemAnswer(ItemDialog kind, bool accept, std::string& started) {
  // Each kind first asks whether its dialog is up and returns false if not, which has the script
  // try again. The starting value is read before the answer is given, because answering ends the
  // dialog.
  switch (kind) {
    case kItemColour: {
      COLORREF shown{};
      if (!plat::ui::ColorDialogShownForTesting(&shown)) return false;
      started = std::to_string(GetRValue(shown)) + " " + std::to_string(GetGValue(shown)) + " " +
                std::to_string(GetBValue(shown));
      // The new colour is passed on a cancel too. If a cancelled dialog stored its value after
      // all, the property would change and the test would see it.
      plat::ui::AnswerColorDialogForTesting(RGB(10, 20, 30), accept);
      return true;
    }
    case kItemFont: {
      std::u16string face;
      double points = 0;
      int weight = 0;
      bool italic = false;
      if (!plat::ui::FontDialogShownForTesting(&face, &points, &weight, &italic)) return false;
      // Points are cut to whole numbers and a weight of 700 or more counts as bold, so the stored
      // font reads "DejaVu Sans 12 bold".
      started = plat::ToUtf8(face) + " " + std::to_string(static_cast<int>(points)) + (weight >= 700 ? " bold" : "");
      // Changes every trait at once: another face, 15 points, normal weight and italic. The
      // property must then read "DejaVu Serif 15 style 1", with the earlier bold gone.
      plat::ui::AnswerFontDialogForTesting(u"DejaVu Serif", 15, 400, true, false, accept);
      return true;
    }
    case kItemFile:
    // Files and folders share one dialog and differ in the name chosen: b.jpg for a file, inner
    // for a folder, both lying in the folder where the dialog starts.
    case kItemFolder: {
      plat::ui::FileDialogStateForTesting state;
      if (!plat::ui::FileDialogShownForTesting(&state)) return false;
      started = state.folder;
      plat::ui::AnswerFileDialogForTesting(kind == kItemFile ? u"b.jpg" : u"inner", accept);
      return true;
    }
  }
  return true;
}

// The style is written as its number: bold alone is 2 and italic alone is 1 in the expected texts.
std::string ItemFontText(const VXProperty& p) {
  const S::SFontDef& font = p.GetFont();
  return gridtest::GridUtf8(font.FaceName) + " " + std::to_string(font.Size) + " style " + std::to_string(font.Style);
}

}  // namespace

// Each button opens its type's dialog at the current value; OK stores the
// choice and the owner hears one change, Cancel keeps the property.
TEST(VXPropertyXTPGridItem, TheButtonsDialogsStoreAChoiceAndACancelKeepsTheProperty) {
  if (!testsupport::InFreshProcess()) return;
  ItemRig rig;
  ASSERT_TRUE(rig.ready);
  const testsupport::TestFolder& folder = rig.folder;
  // The folders and both files really exist on disk, as the dialogs work on the file system.
  std::filesystem::create_directories(folder.Posix() / "start" / "inner");
  folder.Write("start/a.jpg", "x");
  folder.Write("start/b.jpg", "x");
  // The dialog reports its folder as a POSIX path while the properties hold Windows paths, so
  // expected start and expected stored value are written in different forms.
  const std::string start = (folder.Posix() / "start").string();
  VXPropertyHandler handler;
  handler.AddTemplate(S::TypeColor, 1, 0, u"Colour", 0, 0, u"", u"");
  handler.AddTemplate(S::TypeFileName, 2, 0, u"File", 0, 0, u"", u"");
  handler.AddTemplate(S::TypePath, 3, 0, u"Folder", 0, 0, u"", u"");
  handler.AddTemplate(S::TypeFont, 4, 0, u"Font", 0, 0, u"", u"");
  const std::string file = plat::ToUtf8(folder.Win(u"start\\a.jpg")), inner = plat::ToUtf8(folder.Win(u"start\\inner"));
  // Every row is cancelled first and then confirmed from the same start, so the two outcomes
  // differ by the answer alone.
  const struct {
    int id;
    ItemDialog kind;
    bool accept;
    std::string started, stored;
  } cases[] = {
      {1, kItemColour, false, "255 0 0", "255 0 0"},
      {1, kItemColour, true, "255 0 0", "10 20 30"},
      {2, kItemFile, false, start, file},
      {2, kItemFile, true, start, plat::ToUtf8(folder.Win(u"start\\b.jpg"))},
      {3, kItemFolder, false, start, plat::ToUtf8(folder.Win(u"start"))},
      {3, kItemFolder, true, start, inner},
      {4, kItemFont, false, "DejaVu Sans 12 bold", "DejaVu Sans 12 style 2"},
      {4, kItemFont, true, "DejaVu Sans 12 bold", "DejaVu Serif 15 style 1"},
  };
  const auto stored = [&](int id) {
    const VXProperty& p = *handler.VXPGetProperty(id);
    if (id == 1)
      return std::to_string(GetRValue(static_cast<COLORREF>(p.GetColor()))) + " " +
             std::to_string(GetGValue(static_cast<COLORREF>(p.GetColor()))) + " " +
             std::to_string(GetBValue(static_cast<COLORREF>(p.GetColor())));
    return id == 4 ? ItemFontText(p) : gridtest::GridUtf8(p.GetString());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.id) + (c.accept ? ", chosen" : ", cancelled"));
    // All four values are set again for each case, since a confirmed dialog has changed one of
    // them, and the grid is then refilled to show them.
    handler.VXPGetProperty(1)->SetColor(static_cast<DWORD>(RGB(255, 0, 0)));
    handler.VXPGetProperty(2)->SetString(CString(folder.Win(u"start\\a.jpg").c_str()));
    handler.VXPGetProperty(3)->SetString(CString(folder.Win(u"start").c_str()));
    S::SFontDef font;
    font.FaceName = u"DejaVu Sans";
    font.Size = 12;
    font.Style = S::SFontDef::StyleBold;
    handler.VXPGetProperty(4)->SetFont(font);
    rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
    rig.owner.changes = rig.owner.presses = 0;
    std::string started;
    // Started before the press, which blocks while the dialog is open. The step writes to a local
    // by reference, so that local is declared ahead of the script and outlives it.
    testsupport::ModalScript script;
    script.step = [&] { return ItemAnswer(c.kind, c.accept, started); };
    script.Start();
    rig.Press(rig.Row(c.id));
    EXPECT_EQ(started, c.started) << "the dialog starts at the value";
    EXPECT_EQ(stored(c.id), c.stored);
    EXPECT_EQ(rig.owner.presses, 1) << "the owner hears the press once";
    EXPECT_EQ(rig.owner.changes, c.accept ? 1 : 0);
    // The press must leave the grid free again after a cancel as well as after OK, or later fills
    // would be held up.
    EXPECT_FALSE(rig.grid.IsBusy());
    if (c.accept) {
      EXPECT_EQ(rig.Row(c.id)->GetValue(), VXPropertyXTPGrid::ValueText(*handler.VXPGetProperty(c.id)));
    }
  }
}

// An owner that answers 1 takes the press: no dialog, the value kept, and
// the grid refills afterwards.
TEST(VXPropertyXTPGridItem, AnOwnerTakingThePressKeepsTheDialogShutAndTheGridFree) {
  if (!testsupport::InFreshProcess()) return;
  ItemRig rig;
  ASSERT_TRUE(rig.ready);
  VXPropertyHandler handler;
  handler.AddTemplate(S::TypeColor, 1, 0, u"Colour", 0, 0, u"", u"");
  handler.VXPGetProperty(1)->SetColor(static_cast<DWORD>(RGB(1, 2, 3)));
  rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
  rig.owner.answerButton = 1;
  // Two flags for the step's two endings: opened records a dialog that should not have shown, and
  // pressed lets the script finish when none did.
  bool opened = false, pressed = false;
  // Were a dialog to show, the script closes it rather than let the test hang.
  testsupport::ModalScript script;
  script.step = [&] {
    COLORREF shown{};
    if (plat::ui::ColorDialogShownForTesting(&shown)) {
      opened = true;
      // Confirmed with a different colour, so an unexpected dialog would also break the check on
      // the kept value.
      plat::ui::AnswerColorDialogForTesting(RGB(9, 9, 9), true);
      return true;
    }
    return pressed;
  };
  script.Start();
  rig.Press(rig.Row(1));
  pressed = true;
  EXPECT_EQ(rig.owner.presses, 1);
  EXPECT_FALSE(opened);
  EXPECT_EQ(handler.VXPGetProperty(1)->GetColor(), static_cast<DWORD>(RGB(1, 2, 3)));
  EXPECT_EQ(rig.owner.changes, 0);
  EXPECT_FALSE(rig.grid.IsBusy());
  // The property is changed behind the grid's back and filled in again: the row showing the new
  // colour proves that the taken press did not leave the grid refusing fills.
  handler.VXPGetProperty(1)->SetColor(static_cast<DWORD>(RGB(4, 5, 6)));
  rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
  EXPECT_EQ(rig.Row(1)->GetValue(), VXPropertyXTPGrid::ValueText(*handler.VXPGetProperty(1))) << "refilled";
}

// A link row opens web addresses and documents with the desktop's program;
// a program's path starts nothing.
TEST(VXPropertyXTPGridItem, ALinkRowOpensAnAddressButNeverAProgram) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder viewerDir, browserDir;
  // The viewer is registered for scripts as well as plain text, so passing the script to the
  // desktop would leave a trace too and not just running it directly. The browser takes web
  // addresses, with "%u" standing for the address and "%f" for a file.
  testsupport::DesktopTextHandler desktop(viewerDir, {"text/plain", "application/x-shellscript"}, "%f");
  desktop.AddHandler(browserDir, "orvida-browser", {"x-scheme-handler/http", "x-scheme-handler/https"}, "%u");
  ItemRig rig;
  ASSERT_TRUE(rig.ready);
  rig.folder.Write("tool.sh", "#!/bin/sh\necho ran > ran\n");
  // Made executable so that the script could run if something started it; otherwise the missing
  // output file would prove nothing.
  std::filesystem::permissions(rig.folder.Posix("tool.sh"), std::filesystem::perms::owner_all);
  VXPropertyHandler handler;
  handler.AddTemplate(S::TypeStringB, 1, 0, u"Link", 0, 0, u"", u"");
  // A null opener stands for a link that must start nothing. The address contains a blank, to show
  // that it reaches the browser as a single argument.
  const struct {
    std::u16string link;
    const testsupport::TestFolder* opener;
    std::string argument;
  } cases[] = {
      {rig.folder.Win(u"tool.sh"), nullptr, ""},
      {u"https://example.org/a b", &browserDir, "https://example.org/a b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.link));
    handler.VXPGetProperty(1)->SetString(CString(c.link.c_str()));
    rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
    rig.owner.presses = 0;
    ASSERT_TRUE(rig.Row(1)->GetInplaceButtons()->Find(XTP_ID_PROPERTYGRID_EXPANDBUTTON));
    rig.Press(rig.Row(1));
    EXPECT_EQ(rig.owner.presses, 1);
    // That nothing starts cannot be waited for. The check is put off until the browser of the next
    // case has started, which gives a wrongly started program time to leave its trace.
    if (!c.opener) continue;
    // The program runs in a process of its own, so its recorded arguments appear some time after
    // the press has returned.
    ASSERT_TRUE(testsupport::Eventually([&] { return c.opener->Exists("args"); }));
    EXPECT_EQ(testsupport::RecordedArguments(*c.opener), std::vector<std::string>{c.argument});
  }
  // The program's press came first: by now it would have run.
  EXPECT_FALSE(viewerDir.Exists("runs"));
  EXPECT_FALSE(rig.folder.Exists("ran"));
}

// The check list of a multi-choice row: one box per choice, checked by text
// and data; OK keeps what is checked (a selected item that is no choice any
// more is dropped), Cancel keeps the property as it was.
TEST(VXPropertyXTPGridItem, TheCheckListTicksChoicesByTextAndDataAndOnlyOkChangesTheSelection) {
  if (!testsupport::InFreshProcess()) return;
  ItemRig rig;
  ASSERT_TRUE(rig.ready);
  VXPropertyHandler handler;
  auto schema = handler.AddTemplate(S::TypeStringChoice, 1, 0, u"Tags", S::FlagMultiSel, 0, u"", u"");
  // Two choices share the text "red" and differ in data. Matching by text alone would check both
  // boxes where only the second is selected.
  schema->Properties().Choices = {ItemChoice(u"red", 1), ItemChoice(u"red", 2), ItemChoice(u"blue", 3)};
  const struct {
    const char* what;
    std::vector<int> checks;  // set before the answer; empty: left as shown
    int answer;
    std::string stored;
    int changes;
  } cases[] = {
      {"OK as shown drops the item that is no choice", {}, IDOK, "red#2", 1},
      {"the other red checked too", {1, 1, 0}, IDOK, "red#1 red#2", 1},
      {"nothing checked", {0, 0, 0}, IDOK, "", 1},
      {"Cancel", {1, 1, 1}, IDCANCEL, "red#2 gone#9", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set anew for each case, with one selected item that is missing from the choices. Cancel must
    // bring back both, "red#2 gone#9", although the dialog has no box for the second.
    handler.VXPGetProperty(1)->SetStringChoices({ItemChoice(u"red", 2), ItemChoice(u"gone", 9)});
    rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
    rig.owner.changes = 0;
    std::vector<std::string> shown;
    testsupport::ModalScript script;
    script.step = [&] {
      VXPropertyXTPGridItemCheckListDlg* dialog = VXPropertyXTPGridItemCheckListDlg::OpenForTesting();
      // Both the dialog object and its window are needed before the list can be read; until then
      // the step returns false and is tried again.
      if (!dialog || !dialog->m_hWnd) return false;
      CCheckListBox& list = dialog->GetList();
      // The boxes are noted before the case changes any of them, so the list compared later is the
      // dialog's initial state.
      for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        list.GetText(i, text);
        shown.push_back(gridtest::GridUtf8(text) + "#" + std::to_string(list.GetItemData(i)) +
                        (list.GetCheck(i) == BST_CHECKED ? " checked" : ""));
      }
      for (size_t i = 0; i < c.checks.size(); ++i)
        list.SetCheck(static_cast<int>(i), c.checks[i] ? BST_CHECKED : BST_UNCHECKED);
      // Posted rather than sent, so the step returns before the dialog handles the button and
      // starts to close.
      dialog->PostMessage(WM_COMMAND, MAKEWPARAM(c.answer, BN_CLICKED), 0);
      return true;
    };
    script.Start();
    rig.Press(rig.Row(1));
    EXPECT_EQ(shown, (std::vector<std::string>{"red#1", "red#2 checked", "blue#3"}));
    EXPECT_EQ(ItemStored(*handler.VXPGetProperty(1)), c.stored);
    EXPECT_EQ(rig.owner.changes, c.changes);
    // The pointer to the open dialog must be cleared on closing, or the next case's step could
    // pick up the old one.
    EXPECT_FALSE(VXPropertyXTPGridItemCheckListDlg::OpenForTesting());
  }
}

// The rows' own drawing read back from the view: a colour's swatch 1.5 row
// heights wide with the text 6 pixels after it, a hatch without a colour,
// a link underlined in the desktop's colour of links, and word-wrapped rows
// as high as their text at the grid's width.
TEST(VXPropertyXTPGridItem, SwatchesHatchesLinksAndWrappedRowsAreDrawnAsTheirValueAsks) {
  if (!testsupport::InFreshProcess()) return;
  ItemRig rig;
  ASSERT_TRUE(rig.ready);
  VXPropertyHandler handler;
  handler.AddTemplate(S::TypeColor, 1, 0, u"Colour", 0, 0, u"", u"");
  handler.AddTemplate(S::TypeColor, 2, 0, u"None", S::FlagOptional, 0, u"", u"");
  handler.AddTemplate(S::TypeStringB, 3, 0, u"Link", 0, 0, u"", u"");
  handler.AddTemplate(S::TypeString, 4, 0, u"Wrapped", 0, VXPropertyXTPGrid::kOptionWordWrap, u"", u"");
  handler.AddTemplate(S::TypeString, 5, 0, u"Plain", 0, 0, u"", u"");
  constexpr COLORREF kColour = RGB(200, 30, 40);
  handler.VXPGetProperty(1)->SetColor(static_cast<DWORD>(kColour));
  handler.VXPGetProperty(2)->SetNull(true);
  handler.VXPGetProperty(3)->SetString(u"https://example.org/a/long/address");
  handler.VXPGetProperty(4)->SetString(u"many short words that wrap onto further lines when the grid is narrow");
  handler.VXPGetProperty(5)->SetString(u"x");
  rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
  // A plain row is selected so that neither the selection's colours nor an editor cover the rows
  // whose pixels are read.
  rig.Row(5)->Select();
  // Paints now; the pixels below are read straight from the view's surface.
  rig.grid.GetGridView().UpdateWindow();
  HWND view = rig.grid.GetGridView().m_hWnd;
  const auto pixel = [&](int x, int y) { return testsupport::SurfacePixel(view, CPoint(x, y)); };

  // The swatch: the toolkit's value rectangle, its text moved right of it.
  VXPropertyXTPGridItem* colour = rig.Row(1);
  const CRect item = colour->GetItemRect();
  // The value's area starts one pixel after the divider, and the row's last pixel line is left out
  // of the height. With a height of 20 the swatch is 30 wide and the text starts at left + 36.
  const int left = rig.grid.GetGridView().GetDividerPos() + 1, height = item.Height() - 1;
  EXPECT_EQ(colour->GetValueRect().left, left + height * 3 / 2 + 6);
  const int middle = item.top + height / 2;
  // Three quarters of the height is half the swatch's width, so this reads its centre: at a height
  // of 20, pixel 15 of 30.
  EXPECT_EQ(pixel(left + height * 3 / 4, middle), testsupport::SurfaceRgb(kColour)) << "the swatch";
  EXPECT_EQ(pixel(left, middle), testsupport::SurfaceRgb(RGB(0, 0, 0))) << "its frame";
  EXPECT_NE(pixel(left + height * 3 / 2 + 1, middle), testsupport::SurfaceRgb(kColour)) << "past its right edge";
  // A null colour: black lines on white inside the frame.
  const CRect none = rig.Row(2)->GetItemRect();
  int black = 0, white = 0;
  // The margins keep the frame's own black lines out of the count, so the black that is found
  // belongs to the hatch.
  for (int y = none.top + 3; y < none.bottom - 4; ++y)
    for (int x = left + 2; x < left + height * 3 / 2 - 2; ++x) {
      black += pixel(x, y) == testsupport::SurfaceRgb(RGB(0, 0, 0));
      white += pixel(x, y) == testsupport::SurfaceRgb(RGB(255, 255, 255));
    }
  EXPECT_GT(black, 4) << "the hatch";
  EXPECT_GT(white, black) << "on white";

  // The link: a line of the hot-light colour under its text.
  const uint32_t hot = testsupport::SurfaceRgb(::GetSysColor(COLOR_HOTLIGHT));
  const CRect link = rig.Row(3)->GetItemRect();
  // Looks for the longest unbroken run of link colour on one pixel line. The strokes of letters
  // give short runs, an underline one as long as the text; the run starts at 0 again on every
  // line.
  int longestRun = 0;
  for (int y = link.top; y < link.bottom; ++y)
    for (int x = left, run = 0; x < link.right; ++x) {
      run = pixel(x, y) == hot ? run + 1 : 0;
      longestRun = std::max(longestRun, run);
    }
  EXPECT_GT(longestRun, 40) << "underlined in the colour of links";

  // A wrapped row grows when the grid narrows and shrinks when it widens.
  VXPropertyXTPGridItem* wrapped = rig.Row(4);
  // Resizes the grid and reads the same row's height straight afterwards, so the row has to be
  // laid out again by the resize itself, without a new fill.
  const auto heightAt = [&](int width) {
    rig.grid.MoveWindow(0, 0, width, 400);
    return wrapped->GetItemRect().Height();
  };
  // The initialisers run from left to right, so the grid really goes wide, narrow and wide again.
  // The third height catches a row that grows but does not shrink back.
  const int wide = heightAt(1100), narrow = heightAt(300), wideAgain = heightAt(1100);
  EXPECT_GT(narrow, wide + 10) << "more lines at 300 pixels";
  EXPECT_EQ(wideAgain, wide);
  rig.grid.MoveWindow(0, 0, 300, 400);
  // Filling at 300 pixels must give the height that narrowing gave. The rows are looked up again
  // by number afterwards, not through the pointer taken before the fill.
  rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
  EXPECT_EQ(rig.Row(4)->GetItemRect().Height(), narrow) << "a fill at that width";
  EXPECT_EQ(rig.Row(5)->GetHeight(), 0) << "a plain row keeps the toolkit's height";
  EXPECT_NE(rig.Row(4)->GetEditStyle() & ES_MULTILINE, 0u);
}

// An integer row with a slider or a spin button shows it over the selected
// row with the schema's range; the spin button's step grows the longer it
// is held, and a step commits the number as an edit does.
TEST(VXPropertyXTPGridItem, SliderAndSpinButtonRowsShowTheirControlOverTheSchemasRange) {
  if (!testsupport::InFreshProcess()) return;
  ItemRig rig;
  ASSERT_TRUE(rig.ready);
  VXPropertyHandler handler;
  handler.AddTemplate(S::TypeInteger, 1, 0, u"Quality", 0, VXPropertyXTPGrid::kOptionSlider, u"", u"")
      ->SetMinMaxInt(10, 90);
  handler.AddTemplate(S::TypeInteger, 2, 0, u"Count", 0, VXPropertyXTPGrid::kOptionSpinButton, u"", u"")
      ->SetMinMaxInt(-5, 500);
  handler.AddTemplate(S::TypeInteger, 3, 0, u"Both", 0,
                      VXPropertyXTPGrid::kOptionSlider | VXPropertyXTPGrid::kOptionSpinButton, u"", u"");
  handler.VXPGetProperty(1)->SetInt(40);
  handler.VXPGetProperty(2)->SetInt(7);
  rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});

  // The cast checks that the row made the application's own slider class and not the toolkit's
  // plain one.
  auto* slider = dynamic_cast<VXPropertyXTPGridSlider*>(rig.Row(1)->GetSlider());
  ASSERT_TRUE(slider);
  EXPECT_EQ(slider->GetTickFrequency(), VXPropertyXTPGridSlider::kRowTickFrequency);
  EXPECT_EQ(rig.Row(1)->GetSpinButton(), nullptr);
  // The control is shown over the selected row, so its window, range and position are read after
  // the selection; the tick frequency above needs no window.
  rig.Row(1)->Select();
  ASSERT_TRUE(slider->m_hWnd);
  EXPECT_EQ(slider->GetRangeMin(), 10);
  EXPECT_EQ(slider->GetRangeMax(), 90);
  EXPECT_EQ(slider->GetPos(), 40);

  auto* spin = dynamic_cast<VXPropertyXTPGridSpinButton*>(rig.Row(2)->GetSpinButton());
  ASSERT_TRUE(spin);
  rig.Row(2)->Select();
  ASSERT_TRUE(spin->m_hWnd);
  int low = 0, high = 0;
  spin->GetRange32(low, high);
  EXPECT_EQ(low, -5);
  EXPECT_EQ(high, 500);
  UDACCEL steps[4] = {};
  // The number returned is checked first, as the comparison below reads four entries.
  ASSERT_EQ(spin->GetAccel(4, steps), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(steps[i].nSec, VXPropertyXTPGridSpinButton::kAccelSteps[i].nSeconds) << i;
    EXPECT_EQ(steps[i].nInc, VXPropertyXTPGridSpinButton::kAccelSteps[i].nIncrement) << i;
  }
  // A step up commits 8.
  rig.owner.changes = 0;
  // The arrow key makes the spin button take one step, from 7 to 8, the smallest step and well
  // inside the range of -5 to 500.
  spin->SendMessage(WM_KEYDOWN, VK_UP, 0);
  // Messages are pumped until the property holds the new number, since the step may reach it by
  // way of the message queue; the count of one notice is read after that.
  EXPECT_TRUE(testsupport::PumpUntil([&] { return handler.VXPGetProperty(2)->GetInt() == 8; }));
  EXPECT_EQ(rig.owner.changes, 1);
  EXPECT_TRUE(rig.Row(3)->GetSlider());
  EXPECT_FALSE(rig.Row(3)->GetSpinButton()) << "the slider wins";
}
