// The tag rows' base: the tag information and edit state as plain values;
// then rows laid out by a test panel on the offscreen platform and checked
// by a few pixels of what the panel shows: where the label goes for the
// label flags (its own row across the panel, left-aligned, at the top), and
// which slice of the state icon strip each kind of row shows with which
// alpha (a read-only composite row shows read-only, a protected XMP-mapped
// IPTC row the protected slice at 136, edit states and mixed values their
// slices), no icon with 0x10; and the label's measured extent.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "src/app/mdpanel/RKControlBase.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "win32/TextConv.h"

namespace {

using mdpaneltest::Blended;
using mdpaneltest::Near;
using mdpaneltest::SliceColor;

constexpr int kControlBaseLabelWidth = 120;
constexpr int kControlBaseRowWidth = 300;
constexpr int kControlBaseRowHeight = 30;

// A panel that stacks its rows and paints each as the metadata panel does.
class ControlBaseTestPanel : public CRKControlPanel {
 public:
  explicit ControlBaseTestPanel(CRKControlContainerWnd* container) : CRKControlPanel(container) {}
  // The position comes from the count before the push, so the first row sits at y 0 and the third
  // at y 60. Rows live on the heap behind unique_ptr, so the returned reference stays good when
  // later calls grow the vector. Add every row before Show, which sizes the window from the count
  // at that moment.
  CRKControlBase& Add(DWORD flags, const char16_t* label) {
    auto row = std::make_unique<CRKControlBase>(this);
    row->SetFlags(flags);
    row->SetLabel(label);
    row->SetPos(CPoint(0, static_cast<int>(rows_.size()) * kControlBaseRowHeight));
    row->SetSize(CSize(kControlBaseRowWidth, kControlBaseRowHeight));
    rows_.push_back(std::move(row));
    return *rows_.back();
  }
  bool Show(CWnd* parent) {
    // At least one row high, so a panel without rows still gets a window with some area.
    const int height = std::max(1, static_cast<int>(rows_.size())) * kControlBaseRowHeight;
    return CreateEx(0, nullptr, u"rows", WS_CHILD | WS_VISIBLE, CRect(0, 0, kControlBaseRowWidth, height), parent, 1);
  }

 protected:
  // No caption bar: the rows start at the top.
  int OnCreate(LPCREATESTRUCTW cs) { return CWnd::OnCreate(cs); }
  void OnPaint() {
    // CPaintDC validates the update region; without it WM_PAINT would keep coming back. Each row
    // draws its background first, so the decorations land on top.
    CPaintDC dc(this);
    for (const auto& row : rows_) {
      row->DrawBackground(&dc);
      row->DrawDecorations(&dc);
    }
  }

 private:
  std::vector<std::unique_ptr<CRKControlBase>> rows_;
  DECLARE_MESSAGE_MAP()
};

}  // namespace

// The handlers are not virtual: these entries are what route WM_CREATE and WM_PAINT to this class.
// Without them the messages would go to the base panel's map.
BEGIN_MESSAGE_MAP(ControlBaseTestPanel, CRKControlPanel)
ON_WM_CREATE()
ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {

class ControlBase : public ::testing::Test {
 protected:
  void SetUp() override {
    // Outside a fresh process the optionals stay empty, so each TEST_F must return on its own
    // InFreshProcess check before it touches panel_ or container_.
    if (!testsupport::IsFreshProcess()) return;
    program_.emplace(folder_);
    ASSERT_TRUE(program_->Started());
    container_.emplace();
    container_->SetLayoutForTesting(kControlBaseLabelWidth, 0);
    // The panel takes a pointer to the container, so the container has to exist first and outlive
    // it.
    panel_.emplace(&*container_);
  }
  void TearDown() override {
    // Runs before the members are destroyed, so the window goes while container and program still
    // exist. Nothing is done when SetUp returned early or the test already destroyed the window.
    if (panel_ && panel_->GetSafeHwnd()) panel_->DestroyWindow();
  }
  // Call it once per panel, after the rows have their final state. A failed creation is recorded
  // but does not stop the test, so callers assert Valid() on the result.
  mdpaneltest::Grab Shown() {
    EXPECT_TRUE(panel_->Show(&program_->Host()));
    // Forces the pending WM_PAINT through now, so the grab sees painted rows.
    panel_->UpdateWindow();
    return mdpaneltest::Grab(panel_->GetSafeHwnd(), folder_.Posix("rows.png"));
  }
  COLORREF Background() const { return container_->GetPalette().crBackground; }
  // The bounds of the label's ink inside one row, left of the columns given.
  CRect Ink(const mdpaneltest::Grab& grab, int row, int right) const {
    // Starts inverted, so the first ink pixel sets all four sides. With no ink left stays greater
    // than right, which callers can test.
    CRect ink(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    // Two pixels at the top, bottom and left are skipped to keep the row's frame out of the ink.
    // Left and right are panel columns, top and bottom count from the row's own top, and right and
    // bottom are exclusive: ink at y 38 in row 1 gives top 8.
    const int top = row * kControlBaseRowHeight + 2, bottom = (row + 1) * kControlBaseRowHeight - 2;
    for (int y = top; y < bottom; ++y)
      for (int x = 2; x < right; ++x)
        if (!Near(grab.At(x, y), Background(), 24)) {
          ink.left = std::min<LONG>(ink.left, x);
          ink.right = std::max<LONG>(ink.right, x + 1);
          ink.top = std::min<LONG>(ink.top, y - row * kControlBaseRowHeight);
          ink.bottom = std::max<LONG>(ink.bottom, y + 1 - row * kControlBaseRowHeight);
        }
    return ink;
  }

  // Declaration order matters: members are destroyed in reverse, so the panel goes before its
  // container, and the program before the folder it was given.
  testsupport::TestFolder folder_;
  std::optional<mdpaneltest::Program> program_;
  std::optional<CRKControlContainerWnd> container_;
  std::optional<ControlBaseTestPanel> panel_;
};

}  // namespace

TEST(ControlBaseValues, TagInfoUpperCasesTheKeyAndOnlyAddsTheMappedFlags) {
  struct Case {
    DWORD tagFlags;
    DWORD added;
  } cases[] = {
      {0x4000, CRKControlBase::eFlagMWG},          {0x20000, CRKControlBase::eFlagKeywordMapped},
      {0x40000, CRKControlBase::eFlagWarnUnsafe},  {0x80000, CRKControlBase::eFlagXmpFromEXIF},
      {0x100000, CRKControlBase::eFlagXmpFromIPTC}, {0x200000, CRKControlBase::eFlagXmpFromGPS},
      {0x400000, CRKControlBase::eFlagXmpFromPDF},  {0x1 | 0x2 | 0x400 | 0x2000, 0},
  };
  for (const Case& c : cases) {
    CRKControlBase row(nullptr);
    // A flag set beforehand shows that SetTagInfo adds to the flags instead of replacing them; the
    // exact comparison also catches any extra bit.
    row.SetFlags(CRKControlBase::eFlagReadOnly);
    row.SetTagInfo(c.tagFlags, u"Xmp::dc\\Subject");
    EXPECT_EQ(row.GetFlags(), CRKControlBase::eFlagReadOnly | c.added) << std::hex << c.tagFlags;
    EXPECT_EQ(row.GetTagKey().str(), u"XMP::DC\\SUBJECT");
  }
  CRKControlBase row(nullptr);
  row.SetFlags(CRKControlBase::eFlagMWG);
  row.SetTagInfo(0, u"a");
  EXPECT_EQ(row.GetFlags(), DWORD(CRKControlBase::eFlagMWG)) << "a flag the tag lacks stays set";
}

TEST(ControlBaseValues, ToggleEditStateFlipsUnchangedAndChangedAndKeepsKept) {
  CRKControlBase row(nullptr);
  // The return value is not the new state: it is 0 for a flip in either direction and 1 when a
  // kept row refuses to change.
  EXPECT_EQ(row.ToggleEditState(), 0);
  EXPECT_EQ(row.GetEditState(), CRKControlBase::eEditChanged);
  EXPECT_TRUE(row.IsModified());
  EXPECT_EQ(row.ToggleEditState(), 0);
  EXPECT_EQ(row.GetEditState(), CRKControlBase::eEditUnchanged);
  row.SetEditState(CRKControlBase::eEditKept);
  EXPECT_EQ(row.ToggleEditState(), 1);
  EXPECT_EQ(row.GetEditState(), CRKControlBase::eEditKept);
  EXPECT_TRUE(row.IsModified());
}

TEST_F(ControlBase, TheLabelFlagsPlaceTheLabel) {
  if (!testsupport::InFreshProcess()) return;
  // A label longer than the label column: cut there, but across a row of its own.
  const char16_t* label = u"Caption of the whole row";
  // The order of these calls fixes the row numbers given to Ink below: 0 is the default placement,
  // 3 the label with a row of its own.
  panel_->Add(0, u"Title");
  panel_->Add(CRKControlBase::eFlagLabelLeft, label);
  panel_->Add(CRKControlBase::eFlagLabelTop, u"Title");
  panel_->Add(CRKControlBase::eFlagLabelAbove | CRKControlBase::eFlagLabelLeft | CRKControlBase::eFlagLabelTop, label);
  const mdpaneltest::Grab grab = Shown();
  ASSERT_TRUE(grab.Valid());
  const int icon = 16;
  // The label column ends before the icon: left + label width - icon - 6.
  const int columnEnd = 2 + kControlBaseLabelWidth - icon - 6;
  // Scanning up to column 104 leaves four columns past the end, so a label that overruns is
  // noticed, yet stops where the icon begins.
  const CRect right = Ink(grab, 0, columnEnd + 4), left = Ink(grab, 1, columnEnd + 4);
  const CRect rightTop = Ink(grab, 2, columnEnd + 4), across = Ink(grab, 3, kControlBaseRowWidth - icon - 8);
  // Must come first: the inverted bounds of an empty row would pass the next check.
  ASSERT_LT(right.left, right.right) << "the label is drawn";
  EXPECT_LE(right.right, columnEnd);
  // The three pixels of slack allow for blank space beside the last glyph.
  EXPECT_GE(right.right, columnEnd - 3) << "right-aligned to the label column";
  EXPECT_LE(left.left, 5) << "left-aligned";
  EXPECT_LE(left.right, columnEnd);
  EXPECT_GE(right.top, 6) << "centred in the row";
  EXPECT_LE(rightTop.top, 4) << "at the top";
  EXPECT_GE(rightTop.right, columnEnd - 3);
  EXPECT_LE(across.left, 7);
  EXPECT_LE(across.top, 4);
  EXPECT_GT(across.right, columnEnd + 20) << "across the row, past the label column";
}

TEST_F(ControlBase, StateIconSlicesAndAlphas) {
  if (!testsupport::InFreshProcess()) return;
  using C = CRKControlBase;
  // The rows also pin precedence: read-only wins over composite, protection over read-only for a
  // mapped row, and kept over mixed values.
  struct Case {
    const char* what;
    DWORD flags;
    int editState;
    DWORD valueState;
    DWORD protection;
    int slice;  // -1: no icon
    int alpha;
  } cases[] = {
      {"read-only", C::eFlagReadOnly, 0, 0, 0, 1, 128},
      {"read-only composite", C::eFlagReadOnly | C::eFlagComposite, 0, 0, 0, 1, 128},
      {"protected XMP-mapped IPTC, read-only", C::eFlagReadOnly | C::eFlagXmpFromIPTC, 0, 0, 0x781, 15, 136},
      {"XMP-mapped IPTC without protection", C::eFlagReadOnly | C::eFlagXmpFromIPTC, 0, 0, 0, 1, 128},
      {"protected XMP-mapped EXIF, editable", C::eFlagXmpFromEXIF, 1, 0, 0x781, 15, 192},
      {"editable composite unchanged", C::eFlagComposite, 0, 0, 0, 14, 64},
      {"editable, both composite roles", C::eFlagCompositeRole0 | C::eFlagCompositeRole1, 0, 0, 0, 13, 64},
      {"editable changed", 0, 1, 0, 0, 3, 192},
      {"editable kept", 0, 2, 0, 0, 3, 255},
      {"mixed values unchanged", 0, 0, C::kValueStateMixed, 0, 2, 128},
      {"mixed values changed", 0, 1, C::kValueStateMixed, 0, 2, 230},
      {"mixed values kept", 0, 2, C::kValueStateMixed, 0, 3, 255},
      {"no state icon", C::eFlagNoStateIcon | C::eFlagReadOnly, 0, 0, 0, -1, 0},
  };
  // Protection is set on the container, not on a row, so the cases are split into one panel per
  // value.
  for (const DWORD protection : {DWORD(0), DWORD(0x781)}) {
    panel_.reset();
    panel_.emplace(&*container_);
    container_->SetLayoutForTesting(kControlBaseLabelWidth, protection);
    // Skipped cases leave no gap in the panel, so row i belongs to shown[i], not to cases[i].
    std::vector<const Case*> shown;
    for (const Case& c : cases) {
      if (c.protection != protection) continue;
      CRKControlBase& row = panel_->Add(c.flags, u"");
      row.SetEditState(c.editState);
      row.SetValueState(c.valueState);
      shown.push_back(&c);
    }
    const mdpaneltest::Grab grab = Shown();
    ASSERT_TRUE(grab.Valid());
    for (size_t i = 0; i < shown.size(); ++i) {
      const Case& c = *shown[i];
      SCOPED_TRACE(c.what);
      // The icon's right edge at left + 2 + label width - 2, centred in the row.
      const int x = kControlBaseLabelWidth - 8;
      const int y = static_cast<int>(i) * kControlBaseRowHeight + kControlBaseRowHeight / 2;
      // The test for -1 comes first, so SliceColor is never asked for a negative slice.
      const COLORREF expected = c.slice < 0 ? Background() : Blended(SliceColor(c.slice), Background(), c.alpha);
      EXPECT_TRUE(Near(grab.At(x, y), expected)) << std::hex << grab.At(x, y) << " for " << expected;
    }
    // The window has to go before the next pass replaces the panel object.
    panel_->DestroyWindow();
  }
}

TEST_F(ControlBase, AHintShowsItsIconAndAFindMarkTintsAndFramesTheRow) {
  if (!testsupport::InFreshProcess()) return;
  // Without a state icon, the hint is the one icon this row can show. The third row has neither
  // hint nor mark and serves as the control.
  panel_->Add(CRKControlBase::eFlagNoStateIcon, u"").SetHint(u"What the tag holds");
  panel_->Add(CRKControlBase::eFlagNoStateIcon | CRKControlBase::eFlagFindMark, u"");
  panel_->Add(CRKControlBase::eFlagNoStateIcon, u"");
  const mdpaneltest::Grab grab = Shown();
  ASSERT_TRUE(grab.Valid());
  const auto& palette = container_->GetPalette();
  const int middle = kControlBaseRowHeight / 2;
  // The hint's picture at 75 %, blended at 128, 4 pixels into the row's inner rectangle.
  EXPECT_TRUE(Near(grab.At(2 + 4 + 6, middle), Blended(mdpaneltest::kHintColor, Background(), 128)))
      << std::hex << grab.At(12, middle);
  // The picture covers columns 6 to 17, so 12 lies inside it and 26 beyond it.
  EXPECT_TRUE(Near(grab.At(2 + 4 + 20, middle), Background())) << "a 12-pixel picture";
  EXPECT_TRUE(Near(grab.At(12, kControlBaseRowHeight * 2 + middle), Background())) << "no hint, no icon";
  const int found = kControlBaseRowHeight + middle;
  // Column 200 is clear of label and icons, so only the row's tinted fill shows there.
  EXPECT_TRUE(Near(grab.At(200, found), CRKPaintManager::BlendColors(Background(), palette.crFindHighlight, 0.8)));
  // The frame lines are compared exactly, as they are drawn unblended.
  EXPECT_EQ(grab.At(1, found), palette.crFindHighlight) << "the find frame";
  EXPECT_EQ(grab.At(0, found), palette.crFrameLight) << "the 3-D frame outside it";
  // The unmarked row below keeps the plain background, so the tint stays within its own row.
  EXPECT_EQ(grab.At(200, kControlBaseRowHeight * 2 + middle), Background());
}
