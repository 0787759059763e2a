// The tag control base over a real metadata store with a test panel: the
// colours each layout entry chooses (own, highlighted, focus tint) as one
// table, checked in the answers and by a pixel of the painted value; the
// display conditions as one table; the date and time texts a picked value
// becomes for DATE, TIME and DATETIME tags in two zones; the header row; the
// read-only context menu of the program's resource file and its commands,
// which reach the row the menu was opened for.
#include <gtest/gtest.h>

#include <optional>

#include "base/VXNLS.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "testsupport/OwnProgram.h"
#include "win32/Paths.h"
#include "gui/RKPaintManager.h"
#include "src/app/mdpanel/RKControlComboBox.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "src/app/tests/mdpanel/TagControlTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TextConv.h"

namespace {


// A bound row whose value text the test sets, standing in for a control
// that holds a value.
class MBControlValueRow : public CRKMBControl {
 public:
  // Passes the test's panel, id and entry straight to the base, so what a test calls on the row is
  // the base class's own code and the value text is all that is set from here.
  MBControlValueRow(CRKControlPanel* panel, int id, const SControlDef* def) : CRKMBControl(panel, id, def) {}
  // Reports success even for an empty m_text, so a row with no current value is tested by leaving
  // the text empty, not by a failing call.
  bool GetValueText(CString& text) override {
    text = m_text;
    return true;
  }
  CString m_text;
};

class MBControl : public ::testing::Test {
 protected:
  // Nothing is built outside the fresh process, so the optionals stay empty there and a test body
  // must return on InFreshProcess before it touches them. The order matters: the container is
  // given the store's metabase and the panel is given the container, so each has to exist before
  // the next.
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(folder_);
    // A failed assertion here leaves SetUp early with the panel never made, which is why TearDown
    // asks whether panel_ holds anything.
    ASSERT_TRUE(program_->Started());
    store_.emplace();
    container_.emplace();
    container_->SetLayoutForTesting(tagcontroltest::kLabelWidth, 0);
    container_->SetMetabase(&store_->Metabase());
    panel_.emplace(&*container_);
  }
  void TearDown() override {
    // The window goes while the panel, its container and the store are still alive. The optionals
    // are destroyed only later with the fixture, in reverse order of declaration: panel,
    // container, store, program, folder.
    if (panel_ && panel_->GetSafeHwnd()) panel_->DestroyWindow();
  }
  const tagcontroltest::Tags& Tags() const { return store_->Ids(); }
  // A combo box row of the list tag showing the text, its items the names.
  CRKControlComboBox& Combo(const SControlDef& def) {
    auto& combo = panel_->Add<CRKControlComboBox>(&def);
    combo.AddItem(u"", -1);
    combo.SetKey(-1, u"");
    const char16_t* names[] = {u"One", u"Two", u"Three"};
    // The number given to AddItem is the one SetKey uses to find the entry. For k = 1 the name
    // "Two" gets the number 2 and the key "2"; the empty entry has -1 and an empty key.
    for (int k = 0; k < 3; ++k) {
      combo.AddItem(names[k], k + 1);
      combo.SetKey(k + 1, CString(plat::FromUtf8(std::to_string(k + 1)).c_str()));
    }
    return combo;
  }

  testsupport::TestFolder folder_;
  std::optional<mdpaneltest::Program> program_;
  std::optional<tagcontroltest::Store> store_;
  std::optional<CRKControlContainerWnd> container_;
  std::optional<tagcontroltest::Panel> panel_;
};

}  // namespace

// The table shows how the sources rank. Highlight colours win when the row is highlighted and its
// entry switches them on with 0x400 and 0x800, next come the entry's own colours (0x1 text, 0x2
// background), and last the palette. A highlighted row without 0x400 and 0x800 therefore looks the
// same as one not highlighted.
TEST_F(MBControl, ColoursOfTheEntryHighlightAndFocus) {
  if (!testsupport::InFreshProcess()) return;
  using PM = CRKPaintManager;
  const COLORREF own = RGB(10, 20, 30), ownBack = RGB(200, 180, 160);
  const COLORREF hiText = RGB(250, 250, 0), hiBack = RGB(0, 0, 200);
  const COLORREF white = RGB(255, 255, 255), gray220 = RGB(220, 220, 220);
  const auto& palette = container_->GetPalette();
  enum Brush { kContainer, kOwn, kHighlight };
  struct Case {
    const char* name;
    DWORD flags;
    COLORREF back;
    bool highlighted, focus;
    COLORREF text, shown;
    Brush brush;
  } cases[] = {
      {"no own colours", 0, ownBack, false, false, palette.crControlText, palette.crControlBackground, kContainer},
      {"own text and back", 0x1 | 0x2, ownBack, false, false, own, ownBack, kOwn},
      {"highlight text and back", 0x1 | 0x2 | 0x400 | 0x800, ownBack, true, false, hiText, hiBack, kHighlight},
      {"highlighted, own colours only", 0x1 | 0x2, ownBack, true, false, own, ownBack, kOwn},
      {"highlighted, no colours", 0, ownBack, true, false, palette.crControlText, palette.crControlBackground,
       kContainer},
      {"focus on white darkens", 0x2, white, false, true, palette.crControlText, PM::DarkenColor(white, 16), kOwn},
      {"focus on brightness 220 lightens", 0x2, gray220, false, true, palette.crControlText,
       PM::LightenColor(gray220, 16), kOwn},
  };
  // The index ties three things together: cases[k], rows[k] and the painted row at y = k *
  // kRowHeight + kRowHeight / 2. A case added to the table has to keep that order.
  std::vector<CRKControlComboBox*> rows;
  for (const Case& c : cases) {
    SControlDef def;
    def.nTagID = Tags().list;
    def.nFlags = c.flags | 0x200;
    def.crText = own;
    def.crBack = c.back;
    def.crHighlightText = hiText;
    def.crHighlightBack = hiBack;
    // The text rule highlights the rows that show "One".
    def.rule.nCompare = 10;
    // Lower case on purpose: the rule still has to match the shown "One", since comparisons
    // disregard case.
    def.rule.strCompare = u"one";
    rows.push_back(&Combo(def));
  }
  // The highlight is decided when a value is loaded, and the test relies on that. All rows first
  // load "One" and match the rule; then the container's value becomes "Two" and only the rows
  // meant to be plain load again. Rows 2, 3 and 4 keep the highlight from the first load.
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tags().list, {u"One"}}}));
  panel_->LayOutAndLoad();
  // The rows not to be highlighted show another value.
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tags().list, {u"Two"}}}));
  for (size_t k = 0; k < rows.size(); ++k)
    if (!cases[k].highlighted) rows[k]->LoadValue();
  // The mark is set on the row itself, not through the window focus, so the two focus cases can
  // carry it at the same time in one picture.
  for (size_t k = 0; k < rows.size(); ++k) rows[k]->SetFocusMark(cases[k].focus);

  ASSERT_TRUE(panel_->Show(&program_->Host()));
  // UpdateWindow has the pending paint done before it returns, so the grab below sees finished
  // rows.
  panel_->UpdateWindow();
  const mdpaneltest::Grab grab(panel_->GetSafeHwnd(), folder_.Posix("colours.png"));
  ASSERT_TRUE(grab.Valid());
  for (size_t k = 0; k < rows.size(); ++k) {
    const Case& c = cases[k];
    CRKControlComboBox& row = *rows[k];
    EXPECT_EQ(row.IsHighlighted(), c.highlighted) << c.name;
    EXPECT_EQ(row.GetTextColor(), c.text) << c.name;
    EXPECT_EQ(row.GetBackColor(), c.shown) << c.name;
    // Only the container's brush has a known pointer to compare with. For own and highlight
    // colours the test can just ask that the row uses some other brush.
    CBrush* expected = c.brush == kContainer ? container_->GetControlBrush() : nullptr;
    if (c.brush == kContainer) EXPECT_EQ(row.GetBackBrush(), expected) << c.name;
    else EXPECT_NE(row.GetBackBrush(), container_->GetControlBrush()) << c.name;
    // Right of the shown text the value area holds the background colour.
    const int y = static_cast<int>(k) * tagcontroltest::kRowHeight + tagcontroltest::kRowHeight / 2;
    EXPECT_TRUE(mdpaneltest::Near(grab.At(tagcontroltest::kRowWidth - 8, y), c.shown)) << c.name;
  }
  // The highlight brush and the own brush are two brushes.
  EXPECT_NE(rows[2]->GetBackBrush(), rows[1]->GetBackBrush());
}

// Conditions are read in order and the row is hidden if the result ends as met. A condition with
// tag id 0 is passed over. With the value "Holiday", "work" by or is not met, and the following
// and finds nothing met to join, so reading stops: the third condition, "holiday" by or, would
// have matched but the row stays visible.
TEST_F(MBControl, DisplayConditions) {
  if (!testsupport::InFreshProcess()) return;
  const UINT text = Tags().text, date = Tags().date;
  using L = SControlCondition;
  struct Case {
    const char* name;
    SControlCondition conditions[3];
    DWORD flags;
    bool hidden;
  } cases[] = {
      {"no tag ids", {{0, 10, u"x", L::eLinkOr}, {0, 10, u"x", L::eLinkAnd}, {}}, 0, false},
      {"one condition met", {{text, 10, u"holiday", L::eLinkOr}, {}, {}}, 0, true},
      {"one condition not met", {{text, 10, u"work", L::eLinkOr}, {}, {}}, 0, false},
      {"a tag without values counts as met", {{date, 10, u"2024", L::eLinkOr}, {}, {}}, 0, true},
      {"or then and, both met", {{text, 20, u"HOLI", L::eLinkOr}, {text, 30, u"hol", L::eLinkAnd}, {}}, 0, true},
      {"or not met, then and met", {{text, 10, u"work", L::eLinkOr}, {text, 30, u"hol", L::eLinkAnd}, {}}, 0, false},
      {"an and with nothing before ends it; the third or is not read",
       {{text, 10, u"work", L::eLinkOr}, {text, 30, u"hol", L::eLinkAnd}, {text, 10, u"holiday", L::eLinkOr}}, 0,
       false},
      {"or met, then and not met", {{text, 10, u"holiday", L::eLinkOr}, {text, 10, u"work", L::eLinkAnd}, {}}, 0,
       false},
      {"either of two ors", {{text, 10, u"work", L::eLinkOr}, {text, 40, u"DAY", L::eLinkOr}, {}}, 0, true},
      {"raw values compare the raw text", {{text, 10, u"raw-holiday", L::eLinkOr}, {}, {}}, 0x2000, true},
      {"the displayed text is no raw text", {{text, 10, u"raw-holiday", L::eLinkOr}, {}, {}}, 0, false},
  };
  VXMetabase::CTagValues values(&store_->Metabase());
  // The displayed text and the raw text differ, so a case shows which one was compared:
  // "raw-holiday" matches only with flag 0x2000. The date tag gets no value at all, which the case
  // of a tag without values needs.
  values.AddValue(tagcontroltest::Value(text, u"Holiday", 0, u"raw-holiday"), false, false);
  container_->SetDisplayValues(values);
  for (const Case& c : cases) {
    SControlDef def;
    // The row's own tag is not one the conditions name, so their values must come from the
    // container's display values and not from the row.
    def.nTagID = Tags().fixed;
    def.nFlags = c.flags;
    for (int k = 0; k < 3; ++k) def.conditions[k] = c.conditions[k];
    MBControlValueRow row(&*panel_, 1, &def);
    EXPECT_EQ(row.IsHiddenByConditions(), c.hidden) << c.name;
  }
}

// Part 0 takes the picked date, 1 the picked time and 2 both; part 3 leaves the current text. A
// DATE or TIME tag keeps its text when the part has nothing for it. A DATETIME tag keeps the half
// that was not picked: "2023:12:01 08:05:09" with part 0 becomes 2024:01:15 08:05:09. Where there
// is no other half to keep, the time is 12:00:00 and the date is today's.
TEST_F(MBControl, FormatDateTimeByTypePartAndZone) {
  if (!testsupport::InFreshProcess()) return;
  const COleDateTime picked(2024, 1, 15, 10, 30, 45);
  const COleDateTime now = COleDateTime::GetCurrentTime();
  const CString today = VXNLS::FormatEXIFDate(now);
  struct Case {
    const char* zone;
    UINT tag;
    const char16_t* current;
    int part;
    CString expected;
  } cases[] = {
      {"America/St_Johns", Tags().date, u"", 0, u"2024:01:15"},
      {"America/St_Johns", Tags().date, u"2023:05:06", 2, u"2024:01:15"},
      {"America/St_Johns", Tags().date, u"2023:05:06", 1, u"2023:05:06"},
      {"America/St_Johns", Tags().time, u"", 1, u"10:30:45.00-03:30"},
      {"America/St_Johns", Tags().time, u"08:00:00", 2, u"10:30:45.00-03:30"},
      {"America/St_Johns", Tags().time, u"08:00:00", 0, u"08:00:00"},
      {"UTC", Tags().time, u"", 1, u"10:30:45.00"},
      {"America/St_Johns", Tags().dateTime, u"", 0, u"2024:01:15 12:00:00.00-03:30"},
      {"America/St_Johns", Tags().dateTime, u"2023:12:01 08:05:09", 0, u"2024:01:15 08:05:09.00-03:30"},
      {"America/St_Johns", Tags().dateTime, u"2023:12:01 08:05:09", 1, u"2023:12:01 10:30:45.00-03:30"},
      {"America/St_Johns", Tags().dateTime, u"2023:12:01 08:05:09", 2, u"2024:01:15 10:30:45.00-03:30"},
      {"UTC", Tags().dateTime, u"", 1, today + u" 10:30:45.00"},
      {"UTC", Tags().dateTime, u"", 2, u"2024:01:15 10:30:45.00"},
      {"America/St_Johns", Tags().text, u"x", 0, u"2024:01:15"},
      {"America/St_Johns", Tags().text, u"x", 1, u"10:30:45.00-03:30"},
      {"America/St_Johns", Tags().text, u"x", 2, u"2024:01:15 10:30:45.00-03:30"},
      {"America/St_Johns", Tags().text, u"x", 3, u"x"},
  };
  for (const Case& c : cases) {
    // The zone must be set before the row formats. The same picked time ends in -03:30 for St.
    // John's, where January has standard time, and has no suffix for UTC.
    testsupport::ScopedEnv zone("TZ", c.zone);
    SControlDef def;
    def.nTagID = c.tag;
    MBControlValueRow row(&*panel_, 1, &def);
    row.m_text = c.current;
    // Starting from a text that is no valid answer shows whether FormatDateTime really writes its
    // result, also where the expected text equals the current one.
    CString out = u"stale";
    row.FormatDateTime(out, picked, c.part);
    EXPECT_EQ(plat::ToUtf8(std::u16string(out.GetString())), plat::ToUtf8(std::u16string(c.expected.GetString())))
        << c.zone << " tag " << c.tag << " '" << plat::ToUtf8(c.current) << "' part " << c.part;
  }
  // A tag the store does not know gives an empty text.
  SControlDef unknown;
  unknown.nTagID = 987654;
  MBControlValueRow row(&*panel_, 1, &unknown);
  row.m_text = u"2023:05:06";
  CString out = u"stale";
  row.FormatDateTime(out, picked, 0);
  EXPECT_TRUE(out.IsEmpty());
}

TEST_F(MBControl, TheHeaderEditsNothingAndPaintsTheCaptionGradient) {
  if (!testsupport::InFreshProcess()) return;
  auto& header = panel_->Add<CRKControlHeader>();
  header.SetLabel(u"Camera");
  CString text;
  // Beginning an edit succeeds although the header has no value to give or store. The row must not
  // be left in an edit state by it, which the lines below check.
  EXPECT_TRUE(header.BeginEdit());
  EXPECT_FALSE(header.GetValueText(text));
  EXPECT_FALSE(header.StoreValue());
  EXPECT_FALSE(header.HasEditState());
  const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontUserBold);
  ASSERT_NE(tm, nullptr);
  EXPECT_EQ(header.GetLineSize().cy, tm->tmHeight + 8);

  ASSERT_TRUE(panel_->Show(&program_->Host()));
  panel_->UpdateWindow();
  const mdpaneltest::Grab grab(panel_->GetSafeHwnd(), folder_.Posix("header.png"));
  ASSERT_TRUE(grab.Valid());
  // No child window may exist: the header paints itself, and the BeginEdit above must not have
  // created an edit field.
  EXPECT_EQ(::GetWindow(panel_->GetSafeHwnd(), GW_CHILD), nullptr);
  const COLORREF caption = container_->GetPalette().crPanelBack[0];
  // Lighter at the top than the caption colour, darker at the bottom, right of the label.
  const COLORREF top = grab.At(tagcontroltest::kRowWidth - 4, 1), bottom = grab.At(tagcontroltest::kRowWidth - 4, tagcontroltest::kRowHeight - 2);
  // The sums of the three channels compare brightness only, so the test fixes the direction of the
  // gradient and not its exact shades.
  EXPECT_GT(GetRValue(top) + GetGValue(top) + GetBValue(top), GetRValue(caption) + GetGValue(caption) + GetBValue(caption));
  EXPECT_LT(GetRValue(bottom) + GetGValue(bottom) + GetBValue(bottom),
            GetRValue(caption) + GetGValue(caption) + GetBValue(caption));
  // The label is drawn in the caption text colour.
  bool label = false;
  // The search stops at the first pixel near the caption text colour. The wide tolerance of 40
  // admits glyph edges that smoothing has blended with the background.
  for (int y = 4; y < tagcontroltest::kRowHeight - 4 && !label; ++y)
    for (int x = 8; x < 80 && !label; ++x) label = mdpaneltest::Near(grab.At(x, y), container_->GetPalette().crPanelText[0], 40);
  EXPECT_TRUE(label);
}

TEST_F(MBControl, TheReadOnlyMenuCopiesTheValueTheTagNameAndTheVariable) {
  if (!testsupport::InFreshProcess()) return;
  const std::optional<std::u16string> file =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(file);
  CString error;
  ASSERT_TRUE(CRKResManager::Instance()->Load(file->c_str(), error, false)) << plat::ToUtf8(error.view());
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  ASSERT_TRUE(CRKResManager::Instance()->GetMenu(CRKMBControl::kReadOnlyMenu, menu));
  std::vector<UINT> ids;
  // GetMenuItemID gives 0 for a separator, so the 0 in the expected list is the line between the
  // three copy commands and the query.
  for (UINT k = 0; k < menu.GetMenuItemCount(); ++k) ids.push_back(menu.GetMenuItemID(static_cast<int>(k)));
  EXPECT_EQ(ids, (std::vector<UINT>{CRKMBControl::kCmdCopyValue, CRKMBControl::kCmdCopyTagName,
                                    CRKMBControl::kCmdCopyAsVariable, 0, CRKMBControl::kCmdQuery}));

  // The program's clipboard manager has to exist before the copy commands are sent further down.
  ASSERT_TRUE(program_->App().CreateClipboardManagerForTesting());
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tags().list, {u"Two"}}}));
  SControlDef def;
  def.nTagID = Tags().list;
  CRKControlComboBox& first = Combo(def);
  CRKControlComboBox& second = Combo(def);
  ASSERT_TRUE(panel_->Show(&program_->Host()));
  panel_->LayOutAndLoad();
  second.SetFocusMark(true);
  // The menu's commands go to the row it was opened for, whichever has the focus.
  EXPECT_TRUE(first.OnRButtonDown(0, CPoint(200, tagcontroltest::kRowHeight / 2)));
  // This check tells the two rows apart: both show the same tag and value, so the copied texts
  // would be equal for either.
  EXPECT_EQ(panel_->GetContextControl(), &first);
  CString name;
  ASSERT_TRUE(store_->Metabase().GetFormattedTagName(Tags().list, VXMetabase::eFormatLocalized, name));
  const struct {
    UINT command;
    CString expected;
  } cases[] = {
      {CRKMBControl::kCmdCopyValue, u"Two"},
      {CRKMBControl::kCmdCopyTagName, name + u"\tTwo"},
      {CRKMBControl::kCmdCopyAsVariable, u"{File.MD." + store_->Metabase().GetTagKey(Tags().list) + u"}"},
  };
  for (const auto& c : cases) {
    // SendMessage returns after the command has been handled, so the clipboard already holds the
    // new text when the reader pastes it.
    panel_->SendMessage(WM_COMMAND, c.command, 0);
    VXClipboardManager reader;
    CString text;
    ASSERT_TRUE(reader.PasteText(text)) << c.command;
    EXPECT_EQ(plat::ToUtf8(std::u16string(text.GetString())), plat::ToUtf8(std::u16string(c.expected.GetString())))
        << c.command;
  }
}
