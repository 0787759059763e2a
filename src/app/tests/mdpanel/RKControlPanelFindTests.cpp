// A metadata panel section's find, copy and browser command over a real
// metadata store on the offscreen platform: find as one table of steps
// (forward and backward, a position at or beyond the rows or with its high
// word set searching nothing, running off the end and starting again,
// labels of rows with an edit state, find marks set and cleared); the copy
// rows filled in one pass; the browser command as one table (what it
// opens, what stays closed), and a long value leaving the update handler
// at once; templates taken from the rows and given to them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "engine/metabase/VXMDTemplate.h"

#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "src/app/tests/mdpanel/SectionTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

std::string PanelFindUtf8(const CString& text) { return plat::ToUtf8(std::u16string(text.GetString())); }

class PanelFind : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(folder_);
    ASSERT_TRUE(program_->Started());
    store_.emplace();
    container_.emplace();
    container_->SetMetabase(&store_->Metabase());
    ASSERT_TRUE(container_->Show(&program_->Host()));
    container_->RecalcLayout(false);
    container_->SetDisplayValues(tagcontroltest::Merged(
        store_->Metabase(), {{Tags().text, {u"Harbour at dawn"}}, {Tags().integer, {u"12"}}}));
    section_.emplace(&*container_);
    section_->AddTenRows(Tags());
    ASSERT_TRUE(section_->Create(WS_VISIBLE, CRect(0, 0, sectiontest::kContainerWidth, 500), &*container_, 2000));
    section_->LoadValues(false);
  }
  void TearDown() override {
    if (section_ && section_->GetSafeHwnd()) section_->DestroyWindow();
    if (container_ && container_->GetSafeHwnd()) container_->DestroyWindow();
  }
  const tagcontroltest::Tags& Tags() const { return store_->Ids(); }
  std::vector<int> Marked() const {
    std::vector<int> marked;
    for (int i = 0; i < section_->GetControlCount(); ++i)
      if (section_->GetControl(i)->GetFlags() & CRKControlBase::eFlagFindMark) marked.push_back(i);
    return marked;
  }

  testsupport::TestFolder folder_;
  std::optional<mdpaneltest::Program> program_;
  std::optional<tagcontroltest::Store> store_;
  std::optional<sectiontest::Container> container_;
  std::optional<sectiontest::Section> section_;
};

}  // namespace

TEST_F(PanelFind, FindStepsThroughTheRowsAndStartsAgainAfterTheEnd) {
  if (!testsupport::InFreshProcess()) return;
  enum Call { kFirst, kNext, kFind, kClear };
  const struct Step {
    const char* name;
    Call call;
    bool forward;
    const char16_t* text;
    __int64 positionIn;  // for kFind; the others take the last position
    bool found;
    __int64 position;
    std::vector<int> marked;
  } steps[] = {
      {"the first value holding the text", kFirst, true, u"harbour", 0, true, 0, {0}},
      {"the next one, the first mark gone", kNext, true, u"harbour", 0, true, 9, {9}},
      {"running off the end", kNext, true, u"harbour", 0, false, -1, {}},
      {"after the end it starts again", kNext, true, u"harbour", 0, true, 0, {0}},
      {"a position at the row count searches nothing", kFind, true, u"harbour", 10, false, 10, {0}},
      {"a position with its high word set searches nothing", kFind, true, u"harbour", 1LL << 32, false, 1LL << 32, {0}},
      {"backward from the last row", kFirst, false, u"HARBOUR", 0, true, 0, {9}},
      {"backward on", kNext, false, u"harbour", 0, true, 9, {0}},
      {"a row with an edit state by its label", kFirst, true, u"row 5", 0, true, 4, {4}},
      {"a number by its value", kFirst, true, u"12", 0, true, 4, {4}},
      {"cleared", kClear, true, u"", 0, false, 4, {}},
      {"nothing holds the text", kFirst, true, u"no such text", 0, false, -1, {}},
  };
  __int64 position = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    CRect rect;
    bool found = false;
    switch (s.call) {
      case kFirst: found = section_->FindFirst(s.forward, s.text, position, rect); break;
      case kNext: found = section_->FindNext(s.forward, s.text, position, rect); break;
      case kFind:
        position = s.positionIn;
        found = section_->Find(s.forward, s.text, position, rect);
        break;
      case kClear: section_->ClearFind(); break;
    }
    EXPECT_EQ(found, s.found);
    EXPECT_EQ(position, s.position);
    EXPECT_EQ(Marked(), s.marked);
    if (found) EXPECT_EQ(rect, section_->GetControl(s.marked.front())->GetRect());
  }
}

TEST_F(PanelFind, CopyFillsTheRowTemplateInOnePass) {
  if (!testsupport::InFreshProcess()) return;
  CString out;
  ASSERT_TRUE(section_->CopyValues(out, u"{n}\t{v}\r\n"));
  const std::string copied = PanelFindUtf8(out);
  EXPECT_NE(copied.find("Title\tHarbour at dawn\r\n"), std::string::npos) << copied;
  EXPECT_NE(copied.find("Count\t12\r\n"), std::string::npos) << copied;
  // A value that holds a placeholder's text stays as it is.
  container_->SetDisplayValues(tagcontroltest::Merged(store_->Metabase(), {{Tags().text, {u"{n} and {v}"}}}));
  section_->LoadValues(false);
  out.Empty();
  section_->CopyValues(out, u"[{n}={v}]");
  EXPECT_NE(PanelFindUtf8(out).find("[Title={n} and {v}]"), std::string::npos) << PanelFindUtf8(out);
}

TEST_F(PanelFind, TheBrowserCommandOpensOnlyWebAddresses) {
  if (!testsupport::InFreshProcess()) return;
  const struct Case {
    const char16_t* value;
    const char* opens;  // null: stays disabled
  } cases[] = {
      {u"example", nullptr},
      {u"www.example.org", "http://www.example.org"},
      {u"  WWW.Example.org  ", "http://WWW.Example.org"},
      {u"https://x.org/a", "https://x.org/a"},
      {u"ftp://files.example.org/pub/a.txt", "ftp://files.example.org/pub/a.txt"},
      {u"http://example.org:8080/path?q=1#top", "http://example.org:8080/path?q=1#top"},
      {u"file:///etc/passwd", nullptr},
      {u"javascript:x", nullptr},
      {u"www.x;id", nullptr},
      {u"https://x.org/a;rm -rf", nullptr},
      {u"   ", nullptr},
      {u".org", nullptr},
  };
  auto* row = static_cast<CRKControlEditor*>(section_->GetControl(0));
  row->SetFocusMark(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(PanelFindUtf8(c.value));
    EXPECT_EQ(PanelFindUtf8(CRKControlPanel::BrowserAddress(c.value)), c.opens ? c.opens : "");
    row->SetText(c.value, false);
    EXPECT_EQ(apptest::UpdateCommand(*section_, CRKControlPanel::kCmdOpenInBrowser).enabled, c.opens ? 1 : 0);
  }
  // Without a focused row the command stays disabled.
  row->SetFocusMark(false);
  row->SetText(u"www.example.org", false);
  EXPECT_EQ(apptest::UpdateCommand(*section_, CRKControlPanel::kCmdOpenInBrowser).enabled, 0);

  // Long values leave the idle update at once, with and without a scheme.
  row->SetFocusMark(true);
  CString pairs;
  for (int i = 0; i < 5000; ++i) pairs += u"a-";
  for (const CString& value : {pairs, CString(u"http://") + pairs + u"!", CString(u"www.") + pairs + u"!"}) {
    row->SetText(value, false);
    auto best = std::chrono::steady_clock::duration::max();
    for (int run = 0; run < 3; ++run) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(apptest::UpdateCommand(*section_, CRKControlPanel::kCmdOpenInBrowser).enabled, 0);
      best = std::min(best, std::chrono::steady_clock::now() - start);
    }
    // A pattern that backtracks over such a value takes minutes; a second
    // holds on a busy machine and still tells the two apart.
    EXPECT_LT(best, std::chrono::seconds(1)) << value.GetLength() << " characters";
  }
}

TEST_F(PanelFind, TemplatesCarryTheRowsValuesBothWays) {
  if (!testsupport::InFreshProcess()) return;
  VXMDTemplate taken;
  ASSERT_TRUE(section_->ToTemplate(taken));
  VXMDTemplate::CData::const_iterator item;
  ASSERT_TRUE(std::as_const(taken).GetItem(item, VXMDTemplate::SDataItem::eTypeTagValue, Tags().text));
  ASSERT_FALSE(item->Values.empty());
  EXPECT_EQ(PanelFindUtf8(item->Values.front().Value()), "Harbour at dawn");

  // A template's value goes into the editors of its tag, marked as changed;
  // the read-only row keeps its own.
  VXMDTemplate given;
  VXMDTemplate::SDataItem title;
  title.Type = VXMDTemplate::SDataItem::eTypeTagValue;
  title.TagOid = Tags().text;
  title.Values.push_back(VXLangString(CString(), u"Quay at dusk"));
  given.SetItem(title);
  VXMDTemplate::SDataItem fixed = title;
  fixed.TagOid = Tags().fixed;
  given.SetItem(fixed);
  ASSERT_TRUE(section_->BeginEdit(section_->GetControl(4), 0));
  EXPECT_TRUE(section_->FromTemplate(given));
  EXPECT_FALSE(section_->IsEditing());
  auto* row = static_cast<CRKControlEditor*>(section_->GetControl(0));
  EXPECT_EQ(PanelFindUtf8(row->GetText()), "Quay at dusk");
  EXPECT_EQ(row->GetEditState(), CRKControlBase::eEditChanged);
  EXPECT_EQ(section_->GetControl(6)->GetEditState(), CRKControlBase::eEditUnchanged);
  EXPECT_TRUE(section_->IsModified());
  section_->ResetEditStates();
  EXPECT_FALSE(section_->IsModified());
}
