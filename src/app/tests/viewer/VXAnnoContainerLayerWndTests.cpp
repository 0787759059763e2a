// The annotation panel's layer list in the viewer on the offscreen platform,
// over the test's catalogue and a shown JPEG whose container holds three
// layers with a face each: the rows a refill builds and the row it selects,
// with and without keeping the selection, never the container row, the
// active layer left alone; a click on a row makes its layer active, the
// container row standing for the first; the check boxes hide the whole
// container (the image window's pixels lose every face, the container is
// marked modified) or one layer alone, and a checked container stays
// hidden while annotations are off; an ampersand in a name is drawn as it
// is; a disabled list dims every row and selects on the plain background;
// another picture's container listed with its own rows and ids, the same
// layers or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "gdi/WindowPaint.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/settings/RKAnnoContainer.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/tests/viewer/ViewerSetTestSupport.h"
#include "src/app/viewer/VXAnnoContainerLayerWnd.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"
#include "ui/WinCtrls.h"

namespace {

using LayerProps = CRKViewerWnd::CProperties;
using Pixels = std::vector<uint32_t>;

constexpr const char* kLayerListContainerText = "Whole image";

Pixels LayerListPixels(HWND window, CRect* size = nullptr) {
  Pixels pixels;
  plat::gdi::ShowWindowPixels(window, [&](const BYTE* bits, int width, int height, int stride) {
    if (!bits) return;
    if (size) *size = CRect(0, 0, width, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(reinterpret_cast<const uint32_t*>(bits + y * stride)[x] & 0xFFFFFF);
  });
  return pixels;
}

// COLORREF (red low) as the pixels hold it (red high).
uint32_t LayerListRgb(COLORREF colour) {
  const auto c = uint32_t(colour);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The colour farthest from the row's background inside its frame, right of
// its check box: the solid core of the text's strokes.
int LayerListDistance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {0, 8, 16}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
  return d;
}

uint32_t LayerListInk(const Pixels& row, int w, int h) {
  const uint32_t back = row[size_t(h / 2 * w + w - 4)];
  const auto distance = [back](uint32_t c) { return LayerListDistance(c, back); };
  uint32_t ink = back;
  for (int y = 2; y < h - 2; ++y)
    for (int x = h + 8; x < w - 2; ++x)
      if (distance(row[size_t(y * w + x)]) > distance(ink)) ink = row[size_t(y * w + x)];
  return ink;
}

class AnnoLayerListTest : public viewersettest::ViewerSetTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ViewerSetTest::SetUp());
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    file.Set("string_table", std::string("<string_group><str resid=\"VXR_VIEWER_ANNO_LAYERNAME_CONTAINER\">"
                                         "<s xml:lang=\"x-default\">") +
                                 kLayerListContainerText + "</s></str></string_group>");
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(file.WriteTo(dir, "layers.xml").c_str(), error, false))
        << plat::ToUtf8(error.GetString());
  }

  // The viewer 1000 x 700 with the panel on the right, showing the first
  // file with the layers Sky, A&B and Notes (top to bottom), a face each.
  void Show() {
    CRKViewerWnd& viewer = Make();
    viewer.GetProperties().SetInt(LayerProps::eAnnotationPane, LayerProps::ePaneRight);
    viewer.MoveWindow(0, 0, 1000, 700);
    viewer.ShowWindow(SW_SHOW);
    Give(2, 0);
    viewer.RecalcLayout();
    image_ = viewer.GetImageWnds().front();
    ASSERT_TRUE(dxcachetest::PumpUntil([&] { return image_->GetState() == CRKDXWnd::eStateReady; }));
    CRKAnnoContainer& c = Container();
    c.Clear();
    const char16_t* names[] = {u"Sky", u"A&B", u"Notes"};
    c.Layers().front()->Name() = names[2];
    for (int i = 1; i >= 0; --i) c.AddLayer(names[i], nullptr, false);
    for (size_t i = 0; i < 3; ++i) {
      VXAnnoLayer* layer = c.Layers()[i];
      auto* face = new VXAnnoRegion(layer);
      const float at = 0.1f + 0.3f * float(i);
      ASSERT_TRUE(face->CreateFace(CRKTaskAnnotations::kFaceShapeId, Gdiplus::RectF(at, 0.3f, 0.2f, 0.4f)));
      layer->AddObject(face, nullptr, true);
    }
    image_->SyncAnnotationView();
    Panel().SetContainer(&c, CString());
    ASSERT_EQ(List().GetCount(), 4);
  }

  CRKAnnoContainer& Container() const { return image_->Annotations(); }
  VXAnnoContainerWnd& Panel() const { return *viewer_->GetAnnoWnd(); }
  VXAnnoContainerLayerWnd& Layers() const {
    return *dynamic_cast<VXAnnoContainerLayerWnd*>(Panel().GetChild(VXAnnoContainerWnd::eChildLayer));
  }
  VXAnnoContainerLayerWnd::CLB& List() const { return Layers().GetList(); }
  VXAnnoLayer* Layer(const char16_t* name) const { return Container().GetLayerByName(name); }
  std::string ActiveName() const {
    const VXAnnoLayer* active = Container().GetActiveLayer();
    return active ? plat::ToUtf8(active->Name().GetString()) : "(none)";
  }
  // A click on the row: on its check box, or on its text.
  void Click(int row, bool onBox) {
    CRect rect;
    ASSERT_NE(List().GetItemRect(row, &rect), LB_ERR);
    const CPoint at(onBox ? rect.left + rect.Height() / 2 : rect.right - 10, rect.CenterPoint().y);
    List().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    List().SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  Pixels ImagePixels() const {
    ::RedrawWindow(image_->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return LayerListPixels(image_->m_hWnd);
  }
  // The row's pixels, top to bottom, and its rectangle within the list.
  Pixels RowPixels(int row, CRect& rect) const {
    ::RedrawWindow(List().m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    CRect whole;
    const Pixels all = LayerListPixels(List().m_hWnd, &whole);
    List().GetItemRect(row, &rect);
    Pixels pixels;
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x) pixels.push_back(all[size_t(y * whole.Width() + x)]);
    return pixels;
  }

  CRKViewerImageWnd* image_ = nullptr;
};

TEST_F(AnnoLayerListTest, ARefillListsTheContainerAndItsLayersAndNeverLeavesTheContainerRowSelected) {
  ASSERT_NO_FATAL_FAILURE(Show());
  CRKAnnoContainer& c = Container();
  std::vector<std::string> texts;
  for (int row = 0; row < List().GetCount(); ++row) {
    CString text;
    List().GetText(row, text);
    texts.push_back(plat::ToUtf8(text.GetString()));
    EXPECT_EQ(List().GetItemData(row), DWORD_PTR(row));
    EXPECT_EQ(List().GetCheck(row), 1) << row;
  }
  EXPECT_EQ(texts, (std::vector<std::string>{kLayerListContainerText, "\tSky", "\tA&B", "\tNotes"}));
  EXPECT_EQ(Layers().GetLayerIds(), (std::vector<CString>{CString(), c.Layers()[0]->ID(), c.Layers()[1]->ID(),
                                                           c.Layers()[2]->ID()}));

  struct RefillCase {
    const char* what;
    int selectedBefore;
    VXAnnoContainerLayerWnd::EKeep keep;
    int selectedAfter;
  };
  const RefillCase cases[] = {
      {"a new selection takes the first layer", 3, VXAnnoContainerLayerWnd::eNewSelection, 1},
      {"a kept layer row stays", 3, VXAnnoContainerLayerWnd::eKeepSelection, 3},
      {"a kept container row gives way to the first layer", 0, VXAnnoContainerLayerWnd::eKeepSelection, 1},
      {"no row before gives the first layer", -1, VXAnnoContainerLayerWnd::eKeepSelection, 1},
  };
  for (const RefillCase& k : cases) {
    SCOPED_TRACE(k.what);
    c.SetActiveLayer(Layer(u"A&B"));
    List().SetCurSel(k.selectedBefore);
    Layers().FillList(k.keep);
    EXPECT_EQ(List().GetCount(), 4);
    EXPECT_EQ(List().GetCurSel(), k.selectedAfter);
    // A refill does not touch the active layer.
    EXPECT_EQ(ActiveName(), "A&B");
  }
  // Without a container the list is empty and the clicks do nothing.
  Panel().SetContainer(nullptr, CString());
  EXPECT_EQ(List().GetCount(), 0);
  Panel().SetContainer(&c, CString());
  EXPECT_EQ(List().GetCount(), 4);
}

// A step to another picture hands the panel another container, most often
// with the same layers: the list then shows that container's rows and ids
// as a refill from nothing would, whether its rows are the same or not.
TEST_F(AnnoLayerListTest, AnotherPicturesContainerIsListedWithItsOwnRowsAndIdsAsAFreshFillWould) {
  ASSERT_NO_FATAL_FAILURE(Show());
  const auto make = [](std::vector<const char16_t*> names, const char16_t* hidden) {
    auto other = std::make_unique<CRKAnnoContainer>(nullptr);
    other->Clear();
    other->Layers().front()->Name() = names.back();
    for (auto name = names.rbegin() + 1; name != names.rend(); ++name) other->AddLayer(*name, nullptr, false);
    if (VXAnnoLayer* layer = hidden ? other->GetLayerByName(hidden) : nullptr) layer->SetVisible(false);
    return other;
  };
  // What the list must show for the container: each row's text, check and item data, and the ids.
  const auto expectListed = [&](VXAnnoContainer& c) {
    ASSERT_EQ(List().GetCount(), int(c.Layers().size()) + 1);
    std::vector<CString> ids{CString()};
    for (int row = 0; row < List().GetCount(); ++row) {
      SCOPED_TRACE(row);
      CString text;
      List().GetText(row, text);
      const VXAnnoLayer* layer = row ? c.Layers()[size_t(row - 1)] : nullptr;
      EXPECT_EQ(plat::ToUtf8(text.GetString()),
                layer ? "\t" + plat::ToUtf8(layer->Name().GetString()) : std::string(kLayerListContainerText));
      EXPECT_EQ(List().GetCheck(row), layer ? (layer->Visible() ? 1 : 0) : (c.Visible() ? 1 : 0));
      EXPECT_EQ(List().GetItemData(row), DWORD_PTR(row));
      if (layer) ids.push_back(layer->ID());
    }
    EXPECT_EQ(Layers().GetLayerIds(), ids);
    EXPECT_EQ(List().GetCurSel(), 1) << "the first layer";
  };
  struct StepCase {
    const char* what;
    std::vector<const char16_t*> names;
    const char16_t* hidden;
  };
  const StepCase cases[] = {
      {"the same layers", {u"Sky", u"A&B", u"Notes"}, nullptr},
      {"the same names, one hidden", {u"Sky", u"A&B", u"Notes"}, u"A&B"},
      {"one layer fewer", {u"Sky", u"A&B"}, nullptr},
      {"another name", {u"Sky", u"Trees", u"Notes"}, nullptr},
  };
  for (const StepCase& k : cases) {
    SCOPED_TRACE(k.what);
    List().SetCurSel(3);
    const auto other = make(k.names, k.hidden);
    Panel().SetContainer(other.get(), CString());
    expectListed(*other);
    Panel().SetContainer(&Container(), CString());
    expectListed(Container());
  }
}

TEST_F(AnnoLayerListTest, AClickedRowsLayerBecomesActiveAndTheContainerRowStandsForTheFirst) {
  ASSERT_NO_FATAL_FAILURE(Show());
  struct SelectCase {
    int row;
    const char* active;
    int selectedAfter;  // the list shows the active layer's row
  };
  const SelectCase cases[] = {{2, "A&B", 2}, {0, "Sky", 1}, {3, "Notes", 3}, {1, "Sky", 1}};
  for (const SelectCase& k : cases) {
    SCOPED_TRACE(k.row);
    Click(k.row, false);
    EXPECT_EQ(ActiveName(), k.active);
    EXPECT_EQ(List().GetCurSel(), k.selectedAfter);
  }
  // An active layer chosen on the image (the panel hears it) moves the list.
  Container().SetActiveLayer(Layer(u"Notes"));
  Panel().OnActiveLayerChanged();
  EXPECT_EQ(List().GetCurSel(), 3);
  // A layer id the list does not hold changes nothing.
  EXPECT_EQ(Layers().SelectLayer(u"no-such-layer", true), -1);
  EXPECT_EQ(ActiveName(), "Notes");
}

TEST_F(AnnoLayerListTest, TheChecksHideTheWholeContainerOrOneLayerAndThePictureFollows) {
  ASSERT_NO_FATAL_FAILURE(Show());
  CRKAnnoContainer& c = Container();
  c.SetVisible(false);
  const Pixels bare = ImagePixels();
  c.SetVisible(true);
  const Pixels shown = ImagePixels();
  ASSERT_NE(shown, bare);

  // One layer: the others keep their checks and faces.
  c.SetModified(false);
  Click(2, true);
  EXPECT_FALSE(Layer(u"A&B")->Visible());
  EXPECT_TRUE(Layer(u"Sky")->Visible());
  EXPECT_TRUE(Layer(u"Notes")->Visible());
  EXPECT_EQ(List().GetCheck(2), 0);
  for (int row : {0, 1, 3}) EXPECT_EQ(List().GetCheck(row), 1) << row;
  const Pixels withoutOne = ImagePixels();
  EXPECT_NE(withoutOne, shown);
  EXPECT_NE(withoutOne, bare);
  Click(2, true);
  EXPECT_TRUE(Layer(u"A&B")->Visible());
  EXPECT_EQ(ImagePixels(), shown);

  // The container row, clicked while a layer row is selected: every face
  // goes, the container is modified, the layers keep their own flags.
  Click(3, false);
  Click(0, true);
  EXPECT_FALSE(c.Visible());
  EXPECT_TRUE(c.Modified());
  for (const VXAnnoLayer* layer : c.Layers()) EXPECT_TRUE(layer->Visible());
  EXPECT_EQ(ImagePixels(), bare);
  Click(0, true);
  EXPECT_TRUE(c.Visible());
  EXPECT_EQ(ImagePixels(), shown);

  // Annotations switched off: a checked container row keeps them hidden.
  Panel().Enable(false);
  List().SetCheck(0, 0);
  List().SetCurSel(0);
  List().SetCheck(0, 1);
  Layers().SendMessage(WM_COMMAND, MAKEWPARAM(VXAnnoContainerLayerWnd::kListId, CLBN_CHKCHANGE),
                       reinterpret_cast<LPARAM>(List().m_hWnd));
  EXPECT_FALSE(c.Visible());
  EXPECT_EQ(ImagePixels(), bare);
  Panel().Enable(true);
  EXPECT_TRUE(c.Visible());
}

TEST_F(AnnoLayerListTest, AnAmpersandInANameIsDrawnAsItIs) {
  ASSERT_NO_FATAL_FAILURE(Show());
  Click(1, false);
  CRect rect;
  const Pixels row = RowPixels(2, rect);
  const uint32_t back = LayerListRgb(List().GetBackColor());
  const COLORREF ink = List().GetItemTextColor(2);
  // The list's text drawn again, each way, on the row's background.
  const auto rendering = [&](UINT format) {
    VXPIP picture;
    EXPECT_TRUE(picture.Create(rect.Width(), rect.Height(), 24, List().GetBackColor()));
    {
      VXPIPDC dc(&picture, nullptr, true);
      CRKPaintManager::Instance().DrawTextW(&dc, CRKPaintManager::FontNormal, CRect(0, 0, rect.Width(), rect.Height()),
                                            u"A&B", ink, format);
      dc.Flush(false);
    }
    Pixels pixels;
    for (int y = 0; y < rect.Height(); ++y)
      for (int x = 0; x < rect.Width(); ++x) {
        COLORREF colour{};
        EXPECT_TRUE(picture.GetPixelColor(CPoint(x, y), colour));
        pixels.push_back(LayerListRgb(colour));
      }
    return pixels;
  };
  // The ink of a picture as rows of booleans cut to its bounding box.
  const auto inkOf = [&](auto&& at, int w, int h) {
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (at(x, y)) {
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    std::vector<std::string> lines;
    for (int y = top; y <= bottom; ++y) {
      std::string line;
      for (int x = left; x <= right; ++x) line += at(x, y) ? '#' : '.';
      lines.push_back(line);
    }
    return lines;
  };
  const int w = rect.Width(), h = rect.Height();
  // The row's check box stays out: only what lies right of it and its
  // margin (the names are indented by two characters).
  const int from = h + 8;
  const auto shownInk = inkOf([&](int x, int y) { return x >= from && row[size_t(y * w + x)] != back; }, w, h);
  const Pixels plain = rendering(DT_SINGLELINE | DT_NOPREFIX);
  const Pixels prefixed = rendering(DT_SINGLELINE);
  const auto inkAt = [&](const Pixels& p) {
    return [&p, back, w](int x, int y) { return p[size_t(y * w + x)] != back; };
  };
  const auto plainInk = inkOf(inkAt(plain), w, h);
  const auto prefixedInk = inkOf(inkAt(prefixed), w, h);
  ASSERT_NE(plainInk, prefixedInk);
  EXPECT_EQ(shownInk, plainInk);
}

TEST_F(AnnoLayerListTest, ADisabledListDimsEveryRowAndSelectsOnThePlainBackground) {
  ASSERT_NO_FATAL_FAILURE(Show());
  Click(2, false);
  const auto colour = [](int preference) { return LayerListRgb(CAppSettings::ColorOf(preference, COLORREF(0))); };
  const uint32_t dimmed = colour(CAppSettings::ePrefPanelTextDarkDimmed);
  const uint32_t text = colour(CAppSettings::ePrefPanelTextDark);
  const uint32_t highlight = colour(CAppSettings::ePrefPanelHighlightDark);
  const uint32_t plainBack = LayerListRgb(List().GetBackColor());
  const uint32_t selectedBack = colour(CAppSettings::ePrefPanelBackgroundDarkSelected);
  ASSERT_NE(plainBack, selectedBack);
  ASSERT_GT(LayerListDistance(dimmed, text), 24);
  ASSERT_GT(LayerListDistance(dimmed, highlight), 24);
  struct DimCase {
    bool enabled;
    uint32_t selectedRowBack;
    uint32_t selectedText, otherText;
  };
  for (const DimCase& k : {DimCase{true, selectedBack, highlight, text}, DimCase{false, plainBack, dimmed, dimmed}}) {
    SCOPED_TRACE(k.enabled ? "enabled" : "disabled");
    Panel().Enable(k.enabled);
    CRect rect;
    const Pixels selected = RowPixels(2, rect);
    EXPECT_EQ(selected[size_t(rect.Height() / 2 * rect.Width() + rect.Width() - 4)], k.selectedRowBack);
    for (int row = 0; row < 4; ++row) {
      const Pixels pixels = RowPixels(row, rect);
      // The strokes' cores, within what anti-aliasing leaves of thin ones.
      const uint32_t ink = LayerListInk(pixels, rect.Width(), rect.Height());
      EXPECT_LE(LayerListDistance(ink, row == 2 ? k.selectedText : k.otherText), 12) << row << std::hex << " " << ink;
    }
  }
}

}  // namespace
