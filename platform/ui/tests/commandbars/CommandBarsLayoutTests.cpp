// The command bars' stored layout: a layout stored, the bars changed, the
// layout loaded brings back sides, rows, visibility and the controls'
// order and visibility; a foreign blob changes nothing, a blob cut short
// restores the whole bars before the cut only and is never read past its
// end, and ids the program no longer has are passed over. The form's
// bytes are checked against a byte vector; the layout stored in the
// application's profile is read by the next run's command bars.
#include <gtest/gtest.h>

#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxRes.h"
#include "ui/XTPCommandBarsFrame.h"
#include "win32/WinApp.h"

namespace {

class LayoutTestSite : public CXTPCommandBarsSiteBase<CWnd> {};

// What the tests compare of a bar: side, row, visibility, controls' ids
// in order with their visibility (negative: hidden).
struct LayoutShape {
  XTPBarPosition side;
  int row;
  BOOL visible;
  std::vector<int> controls;
  bool operator==(const LayoutShape&) const = default;
};

std::vector<LayoutShape> LayoutShapeOf(CXTPCommandBars* bars) {
  std::vector<LayoutShape> shape;
  for (int i = 0; i < bars->GetCount(); ++i) {
    CXTPToolBar* bar = bars->GetAt(i);
    LayoutShape s{bar->GetPosition(), bar->GetDockRow(), bar->IsVisible(), {}};
    for (int c = 0; c < bar->GetControls()->GetCount(); ++c) {
      CXTPControl* control = bar->GetControls()->GetAt(c);
      s.controls.push_back(control->IsVisible() ? control->GetID() : -control->GetID());
    }
    shape.push_back(s);
  }
  return shape;
}

struct LayoutSetup {
  LayoutTestSite site;
  CXTPCommandBars* bars = nullptr;
  LayoutSetup() {
    EXPECT_TRUE(site.CreateEx(0, nullptr, u"site", WS_OVERLAPPED, CRect(0, 0, 300, 200), nullptr, 0));
    EXPECT_TRUE(site.InitCommandBars());
    bars = site.GetCommandBars();
    const UINT first[] = {11, 12, ID_SEPARATOR, 13};
    const UINT second[] = {21, 22};
    EXPECT_TRUE(bars->Add(u"One", xtpBarTop)->LoadToolBar(first, 4));
    EXPECT_TRUE(bars->Add(u"Two", xtpBarTop)->LoadToolBar(second, 2));
  }
  ~LayoutSetup() { site.DestroyWindow(); }
  // The second bar on the left, the first hidden with its controls
  // reordered and one of them hidden.
  void Change() {
    CXTPToolBar* one = bars->GetAt(0);
    EXPECT_TRUE(bars->GetAt(1)->SetPosition(xtpBarLeft));
    bars->GetAt(1)->SetDockRow(0);
    one->GetControls()->MoveTo(one->GetControls()->FindControl(13), 0);
    one->GetControls()->FindControl(12)->SetVisible(FALSE);
    one->SetVisible(FALSE);
  }
};

const std::vector<LayoutShape> kLayoutDefault = {{xtpBarTop, 0, TRUE, {11, 12, 13}}, {xtpBarTop, 1, TRUE, {21, 22}}};
const std::vector<LayoutShape> kLayoutChanged = {{xtpBarTop, 0, FALSE, {13, 11, -12}}, {xtpBarLeft, 0, TRUE, {21, 22}}};

}  // namespace

TEST(CommandBarsLayout, AStoredLayoutComesBackAfterTheBarsChanged) {
  LayoutSetup s;
  ASSERT_EQ(LayoutShapeOf(s.bars), kLayoutDefault);
  const std::vector<BYTE> defaults = s.bars->SaveLayoutBlob();
  s.Change();
  ASSERT_EQ(LayoutShapeOf(s.bars), kLayoutChanged);
  const std::vector<BYTE> changed = s.bars->SaveLayoutBlob();
  ASSERT_TRUE(s.bars->LoadLayoutBlob(defaults.data(), defaults.size()));
  EXPECT_EQ(LayoutShapeOf(s.bars), kLayoutDefault);
  // The site's layout follows: the second bar's strip is back at the top.
  CRect second;
  s.bars->GetAt(1)->GetWindowRect(&second);
  s.site.ScreenToClient(&second);
  EXPECT_EQ(second.left, 0);
  EXPECT_GT(second.top, 0);
  // Read by the next run: another site with the same bars takes it.
  LayoutSetup next;
  ASSERT_TRUE(next.bars->LoadLayoutBlob(changed.data(), changed.size()));
  EXPECT_EQ(LayoutShapeOf(next.bars), kLayoutChanged);
}

TEST(CommandBarsLayout, TheFormIsAVersionWordThenBarsByIdWithTheirControlsIds) {
  LayoutSetup s;
  s.Change();
  const UINT one = s.bars->GetAt(0)->GetBarID(), two = s.bars->GetAt(1)->GetBarID();
  EXPECT_NE(one, two);
  const auto le32 = [](UINT v) {
    return std::vector<BYTE>{BYTE(v & 0xFF), BYTE((v >> 8) & 0xFF), BYTE((v >> 16) & 0xFF), BYTE(v >> 24)};
  };
  std::vector<BYTE> expected = {'O', 'C', 'B', 'L', 1, 0, 2, 0};
  const auto put = [&](std::vector<BYTE> bytes) { expected.insert(expected.end(), bytes.begin(), bytes.end()); };
  put(le32(one));
  put({xtpBarTop, 0, 0, 0, 3, 0});
  put(le32(13)), put({1}), put(le32(11)), put({1}), put(le32(12)), put({0});
  put(le32(two));
  put({xtpBarLeft, 0, 0, 1, 2, 0});
  put(le32(21)), put({1}), put(le32(22)), put({1});
  EXPECT_EQ(s.bars->SaveLayoutBlob(), expected);
}

TEST(CommandBarsLayout, ForeignCutAndUnknownPartsLeaveTheRestAtItsDefault) {
  LayoutSetup source;
  source.Change();
  const std::vector<BYTE> changed = source.bars->SaveLayoutBlob();
  // The first bar's record ends after its header (18 bytes: 8 of the
  // form's head, 10 of the bar's) and its three controls (15).
  constexpr size_t kFirstBarEnd = 8 + 10 + 15;
  // Every cut: whole bar records before it are restored, the rest keeps
  // its default, nothing is read past the end (the sanitizer watches a
  // copy of exactly the bytes left).
  for (size_t cut = 0; cut < changed.size(); ++cut) {
    LayoutSetup s;
    std::unique_ptr<BYTE[]> bytes(new BYTE[cut ? cut : 1]);
    std::copy(changed.begin(), changed.begin() + static_cast<long>(cut), bytes.get());
    EXPECT_FALSE(s.bars->LoadLayoutBlob(bytes.get(), cut)) << "cut at " << cut;
    std::vector<LayoutShape> expected = kLayoutDefault;
    if (cut >= kFirstBarEnd) expected[0] = kLayoutChanged[0];
    EXPECT_EQ(LayoutShapeOf(s.bars), expected) << "cut at " << cut;
  }
  struct Case {
    const char* what;
    std::vector<BYTE> blob;
    BOOL read;
    std::vector<LayoutShape> expected;
  };
  std::vector<BYTE> foreign = changed, newer = changed, unknownBar = changed, unknownControl = changed;
  foreign[0] = 'X';
  newer[4] = 2;
  // The first bar's id becomes one the program has not; the first bar's
  // first control's id (13) one it has not.
  unknownBar[8] = 0x7F;
  unknownControl[18] = 0x7F;
  const std::vector<Case> cases = {
      {"foreign", foreign, FALSE, kLayoutDefault},
      {"newer version", newer, FALSE, kLayoutDefault},
      {"unknown bar", unknownBar, TRUE, {kLayoutDefault[0], kLayoutChanged[1]}},
      // 13 is passed over and keeps its place after the named controls.
      {"unknown control", unknownControl, TRUE, {{xtpBarTop, 0, FALSE, {11, -12, 13}}, kLayoutChanged[1]}},
  };
  for (const Case& c : cases) {
    LayoutSetup s;
    EXPECT_EQ(s.bars->LoadLayoutBlob(c.blob.data(), c.blob.size()), c.read) << c.what;
    EXPECT_EQ(LayoutShapeOf(s.bars), c.expected) << c.what;
  }
}

TEST(CommandBarsLayout, TheLayoutStoredInTheProfileIsReadByTheNextRun) {
  testsupport::TestFolder folder;
  testsupport::ScopedEnv config("XDG_CONFIG_HOME", folder.Posix().c_str());
  {
    CWinApp app;
    LayoutSetup s;
    s.Change();
    s.bars->SaveCommandBars(u"CommandBars");
  }
  CWinApp app;
  LayoutSetup next;
  // Nothing stored under another name: the default stays.
  next.bars->LoadCommandBars(u"OtherBars");
  EXPECT_EQ(LayoutShapeOf(next.bars), kLayoutDefault);
  next.bars->LoadCommandBars(u"CommandBars");
  EXPECT_EQ(LayoutShapeOf(next.bars), kLayoutChanged);
}
