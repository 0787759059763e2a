// The special sections of the metadata panel over a real catalogue and
// store, on the offscreen platform: the camera dashboard's page inside its
// panel; then one table of cases: the histogram
// with two files, of an image whose counts are all 0, by mode (its pixels),
// and after a file whose image cannot be had; the rating shown clamped and
// as none when the files differ; a rating written only after its row was
// used, and a label left alone not written; the swatch under the mouse
// lifted and lightened; the state icons' notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "src/app/application/AppEvent.h"
#include "src/app/dashboard/DashboardRendererImage.h"
#include "src/app/mdpanel/RKControlIcons.h"
#include "src/app/mdpanel/RKControlIconsWnd.h"
#include "src/app/mdpanel/RKControlPanelCamDashboard.h"
#include "src/app/mdpanel/RKControlPanelHistogram.h"
#include "src/app/mdpanel/RKControlPanelRLI.h"
#include "src/app/mdpanel/RKControlRating.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"

namespace {

// A layout "Special" of a rating and label section and a histogram section.
std::unique_ptr<CRKPanelLayout> SpecialLayout(VXMetabase* store) {
  // The pairs in the loop must all have one type for the braced list to work. The literals decay
  // to pointers, so names of different length are fine, and the kinds are cast to int. The layout
  // owns the records.
  auto layout = std::make_unique<CRKPanelLayout>(store);
  layout->m_strName = u"Special";
  for (const auto& [name, kind] : {std::pair{u"RLI", int(SPanelRecord::eKindRLI)},
                                   std::pair{u"HIST", int(SPanelRecord::eKindHistogram)}}) {
    auto record = std::make_unique<SPanelRecord>();
    record->strID = record->strName = name;
    record->nKind = kind;
    record->strCaption = name;
    layout->m_panels.push_back(std::move(record));
  }
  return layout;
}

// One program and one container shared by all cases of the table. A constructor can't use ASSERT,
// so it returns early and leaves `container` null; the test checks `program.ready` before going
// on. The container is declared last and so is destroyed before the program it lives in.
struct SpecialRig {
  SpecialRig() : program(3) {
    if (!program.ready) return;
    container = containertest::MakeContainer(program, 0, &program.framed.frame, false);
    if (!container) return;
    CRKControlContainerWnd::CLayouts layouts;
    layouts.push_back(SpecialLayout(&program.Store()));
    container->SaveLayouts(layouts);
    container->SelectLayout(u"Special");
  }
  // Returns the first panel of the wanted class, or null if there is none or no container. The
  // cases ask again each time and don't keep a pointer from one case to the next.
  template <typename Panel>
  Panel* Find() {
    for (int k = 0; container && k < container->GetPanelCount(); ++k)
      if (auto* panel = dynamic_cast<Panel*>(container->GetPanel(k))) return panel;
    return nullptr;
  }
  containertest::Program program;
  std::unique_ptr<CRKControlContainerWnd> container;
};

// A 16 x 16 picture whose red, green and blue each take every value once
// (a flat histogram), fully transparent when asked (no pixel counts).
VXPIP SpecialRamp(bool transparent) {
  // 16 * 16 = 256 pixels, and pixel i has the value i in all three colours, from 0 at the first to
  // 255 at the last. EXPECT is used because ASSERT can't leave a function that returns a value.
  VXPIP image;
  EXPECT_TRUE(image.Create(16, 16, 32, RGB(0, 0, 0)));
  VXBlob plane, alpha;
  plane.Create(256);
  for (int i = 0; i < 256; ++i) plane.Buffer()[i] = static_cast<BYTE>(i);
  alpha.Create(256);
  alpha.Fill(transparent ? 0 : 255);
  EXPECT_TRUE(image.SetImageChannels(&plane, &plane, &plane, &alpha, true));
  return image;
}

// Pixels of the plot (inside its frames) equal to the colour.
int SpecialCount(CRKControlPanelHistogram& panel, COLORREF colour, const std::string& png) {
  // Invalidate and UpdateWindow paint at once; without them the grab could show the state before
  // the last change.
  panel.Invalidate(FALSE);
  panel.UpdateWindow();
  const mdpaneltest::Grab grab(panel.GetSafeHwnd(), png);
  CRect plot = panel.GetPlotRect();
  // Taking 8 pixels off each side keeps the frames out of the count, which matches the colour
  // exactly.
  plot.DeflateRect(8, 8);
  int n = 0;
  for (int y = plot.top; y < plot.bottom; ++y)
    for (int x = plot.left; x < plot.right; ++x) n += grab.At(x, y) == colour ? 1 : 0;
  return n;
}

// The ink of the histogram's body: pixels unlike the plot background.
int SpecialInk(CRKControlContainerWnd& container, CRKControlPanelHistogram& panel, const std::string& png) {
  panel.Invalidate(FALSE);
  panel.UpdateWindow();
  const mdpaneltest::Grab grab(panel.GetSafeHwnd(), png);
  CRect body;
  panel.GetClientRect(&body);
  // The caption is left out, since its text would count as ink. Pixels within 40 of the control
  // background count as background.
  body.top = panel.GetCaptionHeight();
  int ink = 0;
  for (int y = body.top; y < body.bottom; ++y)
    for (int x = body.left; x < body.right; ++x)
      if (!mdpaneltest::Near(grab.At(x, y), container.GetPalette().crControlBackground, 40)) ++ink;
  return ink;
}

// A click on the star of the rating row.
void SpecialClickStar(CRKControlPanelRLI& panel, int star) {
  const CPoint centre = panel.GetRating()->SymbolRect(star).CenterPoint();
  const LPARAM at = MAKELPARAM(centre.x, centre.y);
  panel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  panel.SendMessage(WM_LBUTTONUP, 0, at);
}

}  // namespace

// The cases run in order on one rig and are not independent: files, ratings, labels and the
// histogram's mode carry over. The case that writes a rating expects the labels Red and Blue
// stored by the case of differing labels. An ASSERT in a case leaves only that lambda, so the
// later ones still run.
TEST(ControlPanelSpecial, SectionsShowAndWriteWhatTheirRowsHold) {
  if (!testsupport::InFreshProcess()) return;
  // Set before the rig is built and in force until after the rig is gone, as locals are destroyed
  // in reverse order.
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1,1,1,1,1,1");
  SpecialRig rig;
  ASSERT_TRUE(rig.program.ready);
  VXMetabase& store = rig.program.Store();
  using containertest::kLabel;
  using containertest::kRating;
  struct Case {
    const char* what;
    std::function<void(SpecialRig&)> check;
  };
  const Case cases[] = {
      {"histogram of two files: the several-values text, no image",
       [](SpecialRig& r) {
         r.container->InnerSetValues({1, 2}, 1);
         auto* histogram = r.Find<CRKControlPanelHistogram>();
         ASSERT_NE(histogram, nullptr);
         EXPECT_FALSE(histogram->HasHistogram());
         // The ink is the text for several values, as there is no histogram to draw. The same
         // count for a single file without a preview must be 0, which shows that nothing else in
         // the body counts as ink.
         EXPECT_GT(SpecialInk(*r.container, *histogram, r.program.framed.folder.Posix("two.png")), 20);
         r.container->InnerSetValues({1}, 1);
         EXPECT_EQ(SpecialInk(*r.container, *histogram, r.program.framed.folder.Posix("one.png")), 0)
             << "one file without a preview shows nothing";
       }},
      {"histogram of an image whose counts are all 0 draws on a scale of 1",
       [](SpecialRig& r) {
         auto* histogram = r.Find<CRKControlPanelHistogram>();
         ASSERT_NE(histogram, nullptr);
         histogram->SetMode(2);
         // ComputeFrom is given the picture directly, so no file with a preview is needed. Every
         // pixel is transparent and none is counted: the maximum is 0, and the scale falls back to
         // 1 so that heights are never divided by 0.
         histogram->ComputeFrom(SpecialRamp(true));
         ASSERT_TRUE(histogram->HasHistogram());
         EXPECT_EQ(histogram->GetMaximum(0), 0.0);
         EXPECT_EQ(histogram->ScaleMaximum(), 1.0);
         // The count is not used; the call is there to paint the panel once with all counts at 0.
         SpecialCount(*histogram, RGB(0, 0, 0), r.program.framed.folder.Posix("zero.png"));
       }},
      {"mode 0 draws the luminance only, mode 1 red, green and blue merged",
       [](SpecialRig& r) {
         auto* histogram = r.Find<CRKControlPanelHistogram>();
         ASSERT_NE(histogram, nullptr);
         // The colour in which mode 0 fills the luminance. The ramp's flat histogram covers the
         // plot, so more than 1000 pixels must match it exactly, while mode 1 may not show it at
         // all.
         const COLORREF grey = RGB(192, 192, 192);
         histogram->SetMode(0);
         histogram->ComputeFrom(SpecialRamp(false));
         const int luminance = SpecialCount(*histogram, grey, r.program.framed.folder.Posix("mode0.png"));
         EXPECT_GT(luminance, 1000);
         histogram->SetMode(1);
         histogram->ComputeFrom(SpecialRamp(false));
         EXPECT_EQ(SpecialCount(*histogram, grey, r.program.framed.folder.Posix("mode1.png")), 0);
         // Each colour's polygon covers the flat plot: every channel at
         // least its colour's 200 where all three merged.
         histogram->Invalidate(FALSE);
         histogram->UpdateWindow();
         const mdpaneltest::Grab grab(histogram->GetSafeHwnd(), r.program.framed.folder.Posix("mode1b.png"));
         const COLORREF centre = grab.At(histogram->GetPlotRect().CenterPoint().x, histogram->GetPlotRect().CenterPoint().y);
         EXPECT_GE(GetRValue(centre), 200);
         EXPECT_GE(GetGValue(centre), 200);
         EXPECT_GE(GetBValue(centre), 200);
       }},
      {"a file whose image cannot be had shows no histogram, not the last one",
       [](SpecialRig& r) {
         auto* histogram = r.Find<CRKControlPanelHistogram>();
         ASSERT_NE(histogram, nullptr);
         // A histogram has to be there first, or its absence after the change to file 2 would
         // prove nothing.
         histogram->ComputeFrom(SpecialRamp(false));
         ASSERT_TRUE(histogram->HasHistogram());
         r.container->InnerSetValues({2}, 2);
         EXPECT_FALSE(histogram->HasHistogram());
       }},
      {"a rating of 7 shows as 5",
       [&](SpecialRig& r) {
         // The store is changed first; the container shows the new value only after InnerSetValues
         // reads the files again. The row clamps 7 to 5.
         containertest::Put(store, 1, kRating, {u"7"});
         r.container->InnerSetValues({1}, 1);
         ASSERT_NE(r.Find<CRKControlPanelRLI>(), nullptr);
         EXPECT_EQ(r.Find<CRKControlPanelRLI>()->GetRating()->GetRating(), 5);
       }},
      {"differing ratings show as 0, differing labels as none",
       [&](SpecialRig& r) {
         // 3 and 4 differ, so the row shows 0, and Red and Blue give an empty label. These two
         // labels stay in the store and are checked again after the rating is written.
         containertest::Put(store, 1, kRating, {u"3"});
         containertest::Put(store, 2, kRating, {u"4"});
         containertest::Put(store, 1, kLabel, {u"Red"});
         containertest::Put(store, 2, kLabel, {u"Blue"});
         r.container->InnerSetValues({1, 2}, 1);
         EXPECT_EQ(r.Find<CRKControlPanelRLI>()->GetRating()->GetRating(), 0);
         EXPECT_EQ(r.Find<CRKControlPanelRLI>()->GetLabel()->GetLabelText(), CString());
       }},
      {"the state icons' toggle notice marks their row changed",
       [](SpecialRig& r) {
         r.container->InnerSetValues({1}, 1);
         CRKControlPanelRLI& rli = *r.Find<CRKControlPanelRLI>();
         ASSERT_NE(rli.GetIcons(), nullptr);
         EXPECT_FALSE(rli.GetIcons()->IsModified());
         // Sends the notice straight to the panel, which must pass it on as a change of the icon
         // row. The row is unmodified just before, so the mark can come only from this message.
         rli.SendMessage(CRKControlIconsWnd::NotifyMessage(), 1, 0);
         EXPECT_EQ(rli.GetIcons()->GetEditState(), CRKControlBase::eEditChanged);
         // The next case begins by expecting a container without changes, so the mark made here
         // must not outlive this one.
         r.container->RefreshPanels();
       }},
      {"nothing is written before the rating row is used; then only the rating",
       [&](SpecialRig& r) {
         containertest::Put(store, 1, kRating, {u"2"});
         containertest::Put(store, 2, kRating, {u"2"});
         r.container->InnerSetValues({1, 2}, 1);
         CRKControlPanelRLI& rli = *r.Find<CRKControlPanelRLI>();
         EXPECT_EQ(rli.GetRating()->GetRating(), 2);
         EXPECT_FALSE(r.container->IsModified());
         VXMetabase::CTagValues values(&store);
         // Collecting before any click must give no value flagged for update. Values without the
         // flag, or none at all, are both fine. Otherwise merely showing two files would write to
         // them.
         r.container->CollectValues(values);
         for (UINT tag : {UINT(kRating), UINT(kLabel)}) {
           std::vector<VXMetabase::STagValue> list;
           values.GetValue(tag, list);
           for (const VXMetabase::STagValue& v : list)
             EXPECT_EQ(v.flags & VXMetabase::eValueUpdate, 0u) << "an untouched section writes nothing: " << tag;
         }
         // The click changes the shared rating of 2 to 4. WriteBack must then put "4" into both
         // files, not only the current one.
         SpecialClickStar(rli, 4);
         EXPECT_EQ(rli.GetRating()->GetRating(), 4);
         ASSERT_TRUE(r.container->IsModified());
         ASSERT_TRUE(r.container->WriteBack(0, 0));
         for (UINT id : {1u, 2u}) {
           EXPECT_EQ(containertest::Texts(store, id, kRating), containertest::Strings{"4"}) << id;
         }
         // The row showed no label because the two differ. Had that empty label been written along
         // with the rating, both files would have lost theirs.
         EXPECT_EQ(containertest::Texts(store, 1, kLabel), containertest::Strings{"Red"}) << "the label left alone";
         EXPECT_EQ(containertest::Texts(store, 2, kLabel), containertest::Strings{"Blue"});
       }},
      {"the label row's swatches are the database's labels; a click picks one, which is written",
       [&](SpecialRig& r) {
         containertest::Put(store, 1, kLabel, {u"Green"});
         containertest::Put(store, 2, kLabel, {u"Green"});
         // In this table a label with flag 1 has a colour and is shown filled; "Plain" with flag 0
         // counts as having none, although an RGB value is given.
         const auto def = [](const char16_t* name, COLORREF colour, DWORD flags) {
           CRKEngine5::SLabelDef label;
           label.Name = name;
           label.Color = colour;
           label.Flags = flags;
           return label;
         };
         r.program.Engine().XMPSetLabelDefs({def(u"Red", RGB(250, 0, 0), 1), def(u"Blue", RGB(0, 0, 250), 1),
                                             def(u"Plain", RGB(0, 0, 0), 0)});
         r.container->InnerSetValues({1, 2}, 1);
         CRKControlPanelRLI& rli = *r.Find<CRKControlPanelRLI>();
         // The event is delivered by hand to make the panel read the new definitions. The items
         // are then 0 Red, 1 Blue, 2 Plain, 3 unmapped and 4 clear, and the clicks below use these
         // numbers. The size is an ASSERT because the next lines index into the list.
         rli.OnAppEvent(SAppEvent(3, 0, 0));
         CRKControlLabel& label = *rli.GetLabel();
         ASSERT_EQ(label.GetItems().size(), 5u) << "three labels, the unmapped and the clear item";
         EXPECT_EQ(label.GetItems()[3].nKind, CRKControlLabel::SLabelItem::eKindUnmapped);
         EXPECT_FALSE(label.GetItems()[2].bFilled) << "a label without a colour is hatched";
         EXPECT_EQ(label.GetGridRows(), 1);
         // Repaints before each grab, so the picture shows the state left by the last message.
         const auto grabbed = [&](const char* name) {
           rli.Invalidate(FALSE);
           rli.UpdateWindow();
           return mdpaneltest::Grab(rli.GetSafeHwnd(), r.program.framed.folder.Posix(name));
         };
         // The current label's swatch has a frame in the text colour just outside its cell; the
         // pixel 2 left of and 2 above the cell's corner tells whether it is drawn. Both files
         // hold "Green", which is not among the definitions, so the unmapped item has the frame.
         const COLORREF frame = r.container->GetPalette().crText;
         {
           const mdpaneltest::Grab grab = grabbed("labels.png");
           const CRect red = label.CellRect(0), unmapped = label.CellRect(3);
           EXPECT_TRUE(mdpaneltest::Near(grab.At(red.CenterPoint().x, red.CenterPoint().y), RGB(250, 0, 0)));
           EXPECT_FALSE(mdpaneltest::Near(grab.At(red.left - 2, red.top - 2), frame)) << "Red is not the label";
           EXPECT_TRUE(mdpaneltest::Near(grab.At(unmapped.left - 2, unmapped.top - 2), frame))
               << "a label the database lacks frames the unmapped item";
         }
         {
           // The swatch under the mouse lifts by a pixel, lightened; leaving the panel puts it back.
           const CRect red = label.CellRect(0);
           const CPoint mid = red.CenterPoint();
           // The pixel just left of the cold swatch. When the swatch lifts it moves over this
           // spot, so the colour has to change.
           const COLORREF edge = grabbed("red-cold.png").At(red.left - 1, mid.y);
           rli.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(mid.x, mid.y));
           EXPECT_EQ(label.GetHotItem(), 0);
           {
             const mdpaneltest::Grab grab = grabbed("red-hot.png");
             EXPECT_TRUE(mdpaneltest::Near(grab.At(mid.x, mid.y), CRKPaintManager::LightenColor(RGB(250, 0, 0), 32)));
             EXPECT_FALSE(mdpaneltest::Near(grab.At(red.left - 1, mid.y), edge)) << "the swatch moved left";
           }
           const CRect blue = label.CellRect(1);
           // Moving straight to the neighbour must hand the hot state over: item 1 becomes hot and
           // Red is drawn in its plain colour again. WM_MOUSELEAVE then sets the hot item to -1.
           rli.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(blue.CenterPoint().x, blue.CenterPoint().y));
           EXPECT_EQ(label.GetHotItem(), 1);
           EXPECT_TRUE(mdpaneltest::Near(grabbed("red-cold-again.png").At(mid.x, mid.y), RGB(250, 0, 0)));
           rli.SendMessage(WM_MOUSELEAVE, 0, 0);
           EXPECT_EQ(label.GetHotItem(), -1);
           EXPECT_TRUE(mdpaneltest::Near(grabbed("blue-cold.png").At(blue.CenterPoint().x, blue.CenterPoint().y),
                                         RGB(0, 0, 250)));
         }
         // The cell is looked up at each click, so the point follows the current grid. It lies in
         // the middle of the cell's width, 2 pixels above its bottom edge.
         const auto click = [&](int item) {
           const LPARAM at = MAKELPARAM(label.CellRect(item).CenterPoint().x, label.CellRect(item).bottom - 2);
           rli.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
           rli.SendMessage(WM_LBUTTONUP, 0, at);
         };
         click(3);
         EXPECT_EQ(label.GetLabelText(), CString(u"Green")) << "the unmapped item is no pick";
         EXPECT_FALSE(label.IsModified());
         // From here the label goes from Green to Blue, to none by a second click on Blue, to Red,
         // to none by the clear item, and to Red again. The clear item in between matters: a
         // second click on Red would have taken it off.
         click(1);
         EXPECT_EQ(label.GetLabelText(), CString(u"Blue"));
         {
           const mdpaneltest::Grab grab = grabbed("blue.png");
           const CRect blue = label.CellRect(1);
           EXPECT_TRUE(mdpaneltest::Near(grab.At(blue.left - 2, blue.top - 2), frame)) << "the label's swatch is framed";
         }
         click(1);
         EXPECT_EQ(label.GetLabelText(), CString()) << "the label's own swatch takes it off";
         click(0);
         click(4);
         EXPECT_EQ(label.GetLabelText(), CString()) << "the clear item";
         click(0);
         ASSERT_TRUE(label.IsModified());
         ASSERT_TRUE(r.container->WriteBack(0, 0));
         for (UINT id : {1u, 2u}) {
           EXPECT_EQ(containertest::Texts(store, id, kLabel), containertest::Strings{"Red"}) << id;
         }
         // Sixteen labels in rows of eight: the first row holds ten.
         std::vector<CRKEngine5::SLabelDef> sixteen;
         // With the unmapped and the clear item these make 18 items, ten in the first row and
         // eight in the second. Item 10 therefore starts the second row, below item 0 and at the
         // same left edge.
         for (int k = 0; k < 16; ++k) sixteen.push_back(def(u"L", RGB(k, k, k), 1));
         r.program.Engine().XMPSetLabelDefs(sixteen);
         rli.OnAppEvent(SAppEvent(3, 0, 0));
         EXPECT_EQ(label.GetGridRows(), 2);
         EXPECT_GE(label.GetRect().Height(), 2 * (label.GetItemSize() + CRKControlLabel::kCellGap)) << "the row grew";
         EXPECT_EQ(label.CellRect(10).left, label.CellRect(0).left);
         EXPECT_GT(label.CellRect(10).top, label.CellRect(9).top);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.check(rig);
  }
}

// The camera dashboard lays its page out inside the renderer's margins, so
// the right column's "ISO" ends its padding before the panel's edge rather
// than running under it.
TEST(ControlPanelSpecial, TheCameraDashboardsPageStaysInsideItsPanel) {
  if (!testsupport::InFreshProcess()) return;
  containertest::Program program(1);
  ASSERT_TRUE(program.ready);
  auto container = containertest::MakeContainer(program, 0, &program.framed.frame, false);
  ASSERT_NE(container, nullptr);
  CRKControlContainerWnd::CLayouts layouts;
  auto layout = std::make_unique<CRKPanelLayout>(&program.Store());
  layout->m_strName = u"Camera";
  auto record = std::make_unique<SPanelRecord>();
  record->strID = record->strName = record->strCaption = u"CAM";
  record->nKind = SPanelRecord::eKindCamDashboard;
  layout->m_panels.push_back(std::move(record));
  layouts.push_back(std::move(layout));
  ASSERT_TRUE(container->SaveLayouts(layouts));
  // The file is set before the layout is selected, so the dashboard's panel is created with a file
  // already current.
  container->SetFiles({1}, 1, true);
  ASSERT_TRUE(container->SelectLayout(u"Camera"));
  ASSERT_EQ(container->GetPanelCount(), 1);
  auto* camera = dynamic_cast<CRKControlPanelCamDashboard*>(container->GetPanel(0));
  ASSERT_NE(camera, nullptr);
  CRect client;
  camera->GetClientRect(&client);
  const int width = client.Width();
  // The renderer's size includes its margins, so it must equal the client width exactly; a page
  // laid out at the full width with margins added on top would be wider.
  EXPECT_EQ(camera->GetRenderer()->GetSize().cx, width) << "the page and its margins fill the panel";

  camera->Invalidate(FALSE);
  camera->UpdateWindow();
  const mdpaneltest::Grab grab(camera->GetSafeHwnd(), program.framed.folder.Posix("camera.png"));
  ASSERT_TRUE(grab.Valid());
  // The first row of the page, right of the middle and inside the inner
  // panel's frame (the margin of 4 and the frame's line): the ISO's ink.
  const int top = camera->GetCaptionHeight() + 4;
  // The scale's rectangle counts from the top of the page, which begins below the caption, so the
  // caption's height is added. The row searched ends where the scale begins.
  const int bottom = camera->GetCaptionHeight() + camera->GetRenderer()->GetScaleRect(client).top;
  // The search covers the right half only and stops before the inner frame, 4 pixels of margin and
  // 1 of line. In a panel 300 wide it looks at x from 150 to 294, and the last dark pixel may be
  // at 288 at most.
  int rightmost = -1;
  for (int y = top; y < bottom; ++y)
    for (int x = width / 2; x < width - 5; ++x)
      if (mdpaneltest::Near(grab.At(x, y), RGB(0, 0, 0), 60)) rightmost = std::max(rightmost, x);
  // Without this check a page with no text would leave -1 and pass the comparison below.
  ASSERT_GE(rightmost, 0) << "no ISO text";
  // The text's own padding of 8 stays free before the inner panel's right edge.
  EXPECT_LE(rightmost, width - 4 - 8) << "of " << width;
}
