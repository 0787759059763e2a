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
  int changes = 0;
  int presses = 0;
  LRESULT answerButton = 0;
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
  ItemRig() {
    ready = ready && owner.CreateEx(0, nullptr, u"owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    if (ready) grid.SetOwner(&owner);
  }
  ~ItemRig() {
    grid.SetOwner(nullptr);
    grid.ResetContent();
    if (owner.m_hWnd) owner.DestroyWindow();
  }
  // The row under the property's row by caption ("x", "[3]"), or the row itself.
  VXPropertyXTPGridItem* Row(int id, const std::string& part = "") {
    VXPropertyXTPGridItem* row = grid.FindItemByID(id);
    if (!row || part.empty()) return row;
    row->Expand();
    for (int i = 0; i < row->GetChilds()->GetCount(); ++i)
      if (gridtest::GridUtf8(row->GetChilds()->GetAt(i)->GetCaption()) == part)
        return dynamic_cast<VXPropertyXTPGridItem*>(row->GetChilds()->GetAt(i));
    return nullptr;
  }
  // The entry of the row's drop-down chosen as Enter chooses it.
  bool Choose(CXTPPropertyGridItem* row, const char16_t* entry) {
    row->Select();
    if (!grid.EditSelectedItem() || !grid.GetInplaceList()) return false;
    const int index = row->GetConstraints()->FindConstraint(entry);
    if (index < 0) return false;
    grid.GetInplaceList()->SetCurSel(index);
    grid.GetInplaceList()->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    return true;
  }
  // Presses the row's only (or first) button.
  void Press(VXPropertyXTPGridItem* row) {
    row->Select();
    row->OnInplaceButtonDown(row->GetInplaceButtons()->GetAt(0));
  }
  ItemOwner owner;
};

// A number as C writes it, whatever the locale.
std::string ItemNumber(double value) {
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
  return std::string(buffer, end);
}

// What the property holds, independent of how the locale writes it.
std::string ItemStored(const VXProperty& p) {
  if (p.IsNull()) return "null";
  const S::SPropertyData& e = p.Data().front();
  switch (p.Template()->Properties().Type) {
    case S::TypeInteger: {
      if (!p.Template()->IsArray()) return std::to_string(p.GetInt());
      std::string all;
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
    case S::TypeRect:
      return std::to_string(e.Value.Ints[0]) + " " + std::to_string(e.Value.Ints[1]) + " " +
             std::to_string(e.Value.Ints[2]) + " " + std::to_string(e.Value.Ints[3]);
    case S::TypePointReal:
      return ItemNumber(e.Value.Floats[0]) + " " + ItemNumber(e.Value.Floats[1]);
    case S::TypeStringChoice: {
      std::string all;
      for (const S::SStringChoiceItem& item : e.Choices)
        all += (all.empty() ? "" : " ") + gridtest::GridUtf8(item.Text) + "#" + std::to_string(item.Data);
      return all;
    }
    default:
      return gridtest::GridUtf8(p.GetString());
  }
}

S::SStringChoiceItem ItemChoice(const char16_t* text, DWORD data) {
  S::SStringChoiceItem choice;
  choice.Text = text;
  choice.Data = data;
  return choice;
}

// One property of the case's type in a container of its own.
struct ItemCase {
  const char* what;
  S::EType type;
  DWORD flags, options;
  std::function<void(VXPropertySchema&, VXProperty&)> prepare;
  std::string part;  // the child row typed into, "" for the property's row
  const char16_t* typed;
  bool edits;  // an editor opens
  std::string stored, shown;
  int changes;
};

void ItemRange(VXPropertySchema& schema) { schema.SetMinMaxInt(0, 10); }

void ItemRunCases(ItemRig& rig, const std::vector<ItemCase>& cases) {
  for (const ItemCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", typed \"" + plat::ToUtf8(c.typed) + "\"");
    VXPropertyHandler handler;
    auto schema = handler.AddTemplate(c.type, 1, 0, u"Value", c.flags, c.options, u"", u"");
    VXProperty& property = *handler.VXPGetProperty(1);
    c.prepare(*schema, property);
    rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});
    rig.owner.changes = 0;
    VXPropertyXTPGridItem* row = rig.Row(1, c.part);
    ASSERT_TRUE(row);
    const bool chosen = row->GetConstraintEdit() != FALSE;
    EXPECT_EQ(chosen ? rig.Choose(row, c.typed) : rig.EditRow(row, c.typed), c.edits);
    EXPECT_EQ(ItemStored(property), c.stored);
    EXPECT_EQ(gridtest::GridUtf8(row->GetValue()), c.shown);
    EXPECT_EQ(rig.owner.changes, c.changes);
    if (!c.part.empty()) {
      EXPECT_EQ(rig.grid.FindItemByID(1)->GetValue(), VXPropertyXTPGrid::ValueText(property))
          << "the property's row follows its part";
    }
    rig.grid.ResetContent();
  }
}

}  // namespace

TEST(VXPropertyXTPGridItem, TypedTextIsStoredByTypeAndTextThatDoesNotParseKeepsTheValue) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::ScopedUserLocale locale("en_US.UTF-8");
  VXNLS::Instance().Formatter().InitDefaultNumberFormats();
  ItemRig rig;
  ASSERT_TRUE(rig.ready);
  const auto five = [](VXPropertySchema& s, VXProperty& p) {
    ItemRange(s);
    p.SetInt(5);
  };
  const auto text = [](VXPropertySchema&, VXProperty& p) { p.SetString(u"old"); };
  const auto point = [](VXPropertySchema& s, VXProperty& p) {
    ItemRange(s);
    p.SetPoint(1, 2);
  };
  const auto choices = [](VXPropertySchema& s, VXProperty& p) {
    s.Properties().Choices = {ItemChoice(u"small", 1), ItemChoice(u"large", 2)};
    p.SetStringChoice(ItemChoice(u"small", 1));
  };
  const S::EType integer = S::TypeInteger;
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
         p.SetInt(1);
         p.Data().resize(3);
         p.Data()[1].Value.Int = 2;
         p.Data()[2].Value.Int = 3;
       },
       "[3]", u"40", true, "1 2 10", "10", 1},
      {"choice", S::TypeStringChoice, 0, 0, choices, "", u"large", true, "large#2", "large", 1},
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
  testsupport::ScopedUserLocale locale("de_DE.UTF-8");
  VXNLS::Instance().Formatter().InitDefaultNumberFormats();
  ItemRig rig;
  ASSERT_TRUE(rig.ready);
  const auto range = [](VXPropertySchema& s, VXProperty& p) {
    s.SetMinMaxReal(0, 10);
    p.SetReal(2);
  };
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
  const VXNLSLocale& nls = VXNLS::Instance().Formatter();
  VXPropertyHandler handler;
  handler.AddTemplate(S::TypeBool, 1, 0, u"Plain", 0, 0, u"", u"");
  handler.AddTemplate(S::TypeBool, 2, 0, u"TrueFalse", 0, S::OptionBoolTrueFalse, u"", u"");
  handler.AddTemplate(S::TypeBool, 3, 0, u"YesNo", 0, S::OptionBoolYesNo, u"", u"");
  handler.AddTemplate(S::TypeBool, 4, 0, u"OnOff", 0, S::OptionBoolOnOff, u"", u"");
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
  handler.VXPGetProperty(6)->SetString(u"abc");
  handler.VXPGetProperty(10)->SetStringChoice(ItemChoice(u"large", 2));
  rig.grid.LoadContainers({handler.VXPGetPropertyContainer(0)});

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
    EXPECT_TRUE(rig.Row(l.id)->GetConstraintEdit()) << "chosen, not typed";
    EXPECT_TRUE(rig.Row(l.id)->GetInplaceButtons()->Find(XTP_ID_PROPERTYGRID_COMBOBUTTON));
  }
  EXPECT_EQ(rig.Row(3)->GetConstraints()->GetAt(0), u"Yes");
  EXPECT_EQ(gridtest::GridUtf8(rig.Row(10)->GetValue()), "large");
  EXPECT_EQ(rig.Row(10)->GetDropDownItemCount(), VXPropertyXTPGridItem::kChoiceDropDownCount);
  for (const int id : {7, 8, 9})
    EXPECT_TRUE(rig.Row(id)->GetInplaceButtons()->Find(XTP_ID_PROPERTYGRID_EXPANDBUTTON)) << id;
  EXPECT_EQ(entries(9), std::vector<std::string>()) << "several choices are ticked in the check list";

  EXPECT_EQ(rig.Row(5)->GetMultiLinesCount(), 3);
  const std::string markup = gridtest::GridUtf8(rig.Row(5)->GetDescription());
  EXPECT_NE(markup.find(">A &amp; B &lt;b&gt;<LineBreak/>next</TextBlock>"), std::string::npos) << markup;
  EXPECT_EQ(markup.rfind("<Page ", 0), 0u);
  EXPECT_EQ(gridtest::GridUtf8(rig.Row(6)->GetViewValue()), "***");
  EXPECT_EQ(gridtest::GridUtf8(rig.Row(6)->GetValue()), "abc");
  EXPECT_NE(rig.Row(6)->GetEditStyle() & ES_PASSWORD, 0u);
  std::vector<std::string> parts;
  for (int i = 0; i < rig.Row(11)->GetChilds()->GetCount(); ++i)
    parts.push_back(gridtest::GridUtf8(rig.Row(11)->GetChilds()->GetAt(i)->GetCaption()));
  EXPECT_EQ(parts, (std::vector<std::string>{"Left", "Top", "Wide", "High"})) << "the schema names the parts";
  EXPECT_FALSE(rig.Row(11)->OnRequestEdit()) << "a rectangle is typed into its parts";
}
