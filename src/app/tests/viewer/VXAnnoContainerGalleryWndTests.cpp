// The annotation panel's gallery in the viewer on the offscreen platform,
// over the test's catalogue, an annotation catalogue folder of PNG pictures
// the test writes, and a shown JPEG whose container is told a 1000 x 600
// image. Covered: the thumbnails' fit and place; the system tab lists the
// catalogue's shapes and stickers in order, shapes of no kind left out;
// clicked items go onto the active layer as one undo step each, sized to a
// fifth of the image's smaller side when smaller, a polygon in point
// editing; a face region makes the persons layer within its own step (one
// undo takes both), never asks about detection for a layer with a face,
// asks again after a no and never after a yes, and takes the faces the
// detection answers (none: the user is told and a plain region goes in);
// the user tab shows stored objects scaled into their cell, inserts them
// with their title as tag, and removes exactly the object right-clicked,
// whatever reloads came in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "annotations/VXAnnoShape.h"
#include "dll/annotations/tests/AnnoTestCatalogue.h"
#include "imaging/VXPIP.h"
#include "src/app/application/AppEvent.h"
#include "src/app/settings/RKAnnoContainer.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/viewer/ViewerSetTestSupport.h"
#include "src/app/viewer/RKViewerAnnoContainer.h"
#include "src/app/viewer/VXAnnoContainerGalleryWnd.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"
#include "ui/MessageBox.h"
#include "testsupport/Eventually.h"
#include "ui/WinCtrls.h"

namespace {

using GalleryProps = CRKViewerWnd::CProperties;
using Gallery = VXAnnoContainerGalleryWnd;

constexpr const char16_t* kGalleryTestRectangle = u"747CFC14-CBCF-4283-8B4D-34B36E482454";
constexpr const char16_t* kGalleryTestPolygon = u"D5FA3200-0530-4C8C-B63C-8DF36A9C9B50";
constexpr const char16_t* kGalleryTestCallout = u"C720B321-93A1-4772-8FEE-81E7D901D204";
constexpr const char* kGalleryTestAskFaces = "Find the faces?";
constexpr const char* kGalleryTestNoFace = "No face found";
constexpr const char* kGalleryTestRemove = "Remove it?";

std::string GalleryTestMsg(const char* id, const char* text) {
  return std::string("<msg resid=\"") + id + "\"><m xml:lang=\"x-default\"><cap>" + text + "</cap></m></msg>";
}

std::string GalleryTestShape(const std::u16string& id, const std::string& name, const std::string& more = "") {
  return AnnoTestCatalogue::Entry("shape", plat::ToUtf8(id), "<name>" + name + "</name><file>shape.png</file>" + more);
}

// Waits for the condition while the queue's messages run a few at a time:
// a live dialog script posts itself again and again until its dialog comes.
template <class Condition>
bool GalleryTestPump(Condition&& condition) {
  return testsupport::Eventually([&] {
    MSG msg;
    for (int i = 0; i < 64 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) ::DispatchMessageW(&msg);
    return condition();
  });
}

class AnnoGalleryTest : public viewersettest::ViewerSetTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ViewerSetTest::SetUp());
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    file.Set("message_table", "<message_group>" +
                                  GalleryTestMsg("VXR_MSG_VIEWER_ANNO_DETECTFACES", kGalleryTestAskFaces) +
                                  GalleryTestMsg("VXR_MSG_VIEWER_ANNO_DETECTFACES_NORESULT", kGalleryTestNoFace) +
                                  GalleryTestMsg("VXR_MSG_VIEWER_ANNO_DELETEFROMGALLERY", kGalleryTestRemove) +
                                  "</message_group>");
    CString error;
    ASSERT_TRUE(CRKResManager::Instance()->Load(file.WriteTo(dir, "gallery.xml").c_str(), error, false))
        << plat::ToUtf8(error.GetString());
    cat_.WritePng(u"shape.png", 20, 20, 0xFF00FF00);
    cat_.WritePng(u"small.png", 50, 30, 0xFFFF0000);
    cat_.WritePng(u"large.png", 200, 100, 0xFF0000FF);
    cat_.WriteCatalogue("a.rkad",
                        AnnoTestCatalogue::Sticker("small", "small.png") + AnnoTestCatalogue::Sticker("large", "large.png"),
                        GalleryTestShape(kGalleryTestRectangle, "Rectangle") +
                            GalleryTestShape(u"not-a-kind", "Nothing") +
                            GalleryTestShape(Gallery::kStyledRectangleId, "Styled", "<fillcolor>rgb(1,2,3)</fillcolor>") +
                            GalleryTestShape(kGalleryTestPolygon, "Polygon") +
                            GalleryTestShape(kGalleryTestCallout, "Callout") +
                            GalleryTestShape(CRKTaskAnnotations::kFaceShapeId, "Face"));
    ASSERT_TRUE(cat_.Use());
    // The user objects of this test's folder, not those an earlier test left in the list.
    ASSERT_TRUE(VXAnnoRessourceManager::Instance().LoadUserObjects());
    Gallery::ForgetDetectFacesAnswerForTesting();
  }
  void TearDown() override {
    CRKTaskAnnotations::SetFaceAnswerForTesting(nullptr);
    ViewerSetTest::TearDown();
  }

  // The viewer with the panel, showing the first file with one layer
  // "Notes" and a 1000 x 600 image.
  void Show() {
    CRKViewerWnd& viewer = Make();
    viewer.GetProperties().SetInt(GalleryProps::eAnnotationPane, GalleryProps::ePaneRight);
    viewer.MoveWindow(0, 0, 1000, 700);
    viewer.ShowWindow(SW_SHOW);
    Give(2, 0);
    viewer.RecalcLayout();
    image_ = viewer.GetImageWnds().front();
    ASSERT_TRUE(dxcachetest::PumpUntil([&] { return image_->GetState() == CRKDXWnd::eStateReady; }));
    CRKAnnoContainer& c = Container();
    c.Clear();
    c.Layers().front()->Name() = u"Notes";
    image_->SyncAnnotationView();
    c.Properties().ImageSize = Gdiplus::SizeF(1000, 600);
    c.OnPropertiesChanged();
    Panel().SetContainer(&c, c.Layers().front()->ID());
  }

  CRKAnnoContainer& Container() const { return image_->Annotations(); }
  VXAnnoContainerWnd& Panel() const { return *viewer_->GetAnnoWnd(); }
  Gallery& Gal() const { return *dynamic_cast<Gallery*>(Panel().GetChild(VXAnnoContainerWnd::eChildGallery)); }
  int Undos() const { return int(app_.GetTaskManager()->UndoQueueLength()); }
  std::string LayerNames() const {
    std::string names;
    for (const VXAnnoLayer* layer : Container().Layers())
      names += (names.empty() ? "" : ",") + plat::ToUtf8(layer->Name().GetString());
    return names;
  }
  // The index of the system tab's item of the kind name.
  int SystemItem(const CString& name) const {
    for (int i = 0; i < Gal().GetSystemSelector().GetItemCount(); ++i)
      if (Gal().GetSystemSelector().GetItem(i)->m_strName == name) return i;
    return -1;
  }
  // A click on the item of the selector; the insertion is posted to the gallery.
  bool ChooseAndWait(Gallery::CISW& selector, int index) {
    if (index < 0) return false;
    const int before = Undos();
    const CPoint at = selector.GetCellRect(index).CenterPoint();
    selector.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    selector.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    return GalleryTestPump([&] { return Undos() == before + 1; });
  }
  bool InsertFace() { return ChooseAndWait(Gal().GetSystemSelector(), SystemItem(CRKTaskAnnotations::kFaceShapeId)); }
  // Undo, as the task manager tells the viewer.
  void UndoTop() {
    auto* task = dynamic_cast<CRKTaskAnnotations*>(app_.GetTaskManager()->GetTopUndo());
    ASSERT_TRUE(task);
    viewer_->OnAppEvent(SAppEvent(rktask::kAppEventTaskUndone, task, 0, 0, task->ID().GetString(), nullptr, nullptr));
    ASSERT_TRUE(app_.GetTaskManager()->Undo());
  }
  size_t Faces(const char16_t* layerName) const {
    const VXAnnoLayer* layer = Container().GetLayerByName(layerName);
    if (!layer) return 0;
    return size_t(std::count_if(layer->Objects().begin(), layer->Objects().end(),
                                [](const VXAnnoObject* o) { return CRKViewerAnnoContainer::IsFaceRegion(o); }));
  }
  void DropFaces() {
    if (VXAnnoLayer* persons = Container().GetLayerByName(u"Persons")) Container().RemoveLayer(persons);
    Panel().SetContainer(&Container(), Container().Layers().front()->ID());
  }

  // A user object: a red rectangle of 64 x 40 image units, stored under the name.
  void StoreUserObject(const char16_t* name) {
    VXAnnoContainer scratch(nullptr);
    scratch.Properties().ImageSize = Gdiplus::SizeF(32, 32);
    VXAnnoLayer* layer = scratch.Layers().front();
    auto* shape = dynamic_cast<VXAnnoShape*>(VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classShape,
                                                                            kGalleryTestRectangle));
    ASSERT_TRUE(shape);
    layer->AddObject(shape, nullptr, true);
    shape->SetFillColor(Gdiplus::Color(0xFFFF0000));
    shape->SetFrameColor(Gdiplus::Color(0xFFFF0000));
    const Gdiplus::RectF unit = shape->GetBoundingRect();
    shape->SetScale(Gdiplus::SizeF(64.0f / unit.Width, 40.0f / unit.Height));
    VXAnnoRessourceManager::SUserObject record;
    record.Name = name;
    ASSERT_TRUE(VXAnnoRessourceManager::Instance().StoreUserObject(record, shape));
  }
  std::vector<std::string> UserNames() const {
    std::vector<std::string> names;
    for (int i = 0; i < Gal().GetUserSelector().GetItemCount(); ++i) {
      VXAnnoRessourceManager::SUserObject record;
      if (VXAnnoRessourceManager::Instance().GetUserObject(Gal().GetUserSelector().GetItem(i)->m_strText, record))
        names.push_back(plat::ToUtf8(record.Name.GetString()));
    }
    return names;
  }
  void RightClick(Gallery::CISW& selector, CPoint client) {
    selector.ClientToScreen(&client);
    selector.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(selector.m_hWnd), MAKELPARAM(client.x, client.y));
  }

  AnnoTestCatalogue cat_;
  CRKViewerImageWnd* image_ = nullptr;
};

TEST(AnnoGalleryThumbnails, APictureKeepsItsAspectNeverGrowsAndSitsInTheMiddleOfItsCell) {
  struct FitCase {
    int w, h;
    Gallery::SFit fit;
  };
  const FitCase cases[] = {
      {64, 16, {0, 12, 32, 8}}, {10, 10, {11, 11, 10, 10}}, {16, 64, {12, 0, 8, 32}},
      {32, 32, {0, 0, 32, 32}}, {100, 50, {0, 8, 32, 16}},
  };
  AnnoTestCatalogue cat;
  for (const FitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const Gallery::SFit fit = Gallery::FitThumbnail(c.w, c.h);
    EXPECT_EQ(fit.x, c.fit.x);
    EXPECT_EQ(fit.y, c.fit.y);
    EXPECT_EQ(fit.cx, c.fit.cx);
    EXPECT_EQ(fit.cy, c.fit.cy);
    // The drawn thumbnail: the picture's colour inside, the dark cell around.
    cat.WritePng(u"p.png", c.w, c.h, 0xFFFF0000);
    VXPIP thumbnail;
    ASSERT_TRUE(Gallery::MakeThumbnail(cat.Win(u"cat\\p.png"), thumbnail));
    ASSERT_EQ(thumbnail.Width(), 32);
    COLORREF inside{}, outside{};
    ASSERT_TRUE(thumbnail.GetPixelColor(CPoint(c.fit.x + c.fit.cx / 2, c.fit.y + c.fit.cy / 2), inside));
    EXPECT_EQ(inside, COLORREF(0x0000FF));
    if (c.fit.y > 0) {
      ASSERT_TRUE(thumbnail.GetPixelColor(CPoint(16, c.fit.y - 1), outside));
      EXPECT_EQ(outside, Gallery::kThumbBack);
    }
  }
  VXPIP none;
  EXPECT_FALSE(Gallery::MakeThumbnail(cat.Win(u"cat\\missing.png"), none));
}

TEST_F(AnnoGalleryTest, TheSystemTabListsTheCataloguesShapesThenStickersWithoutShapesOfNoKind) {
  ASSERT_NO_FATAL_FAILURE(Show());
  Gallery::CISW& system = Gal().GetSystemSelector();
  std::vector<std::string> items;
  for (int i = 0; i < system.GetItemCount(); ++i) {
    const auto* item = system.GetItem(i);
    items.push_back(std::to_string(item->m_nID) + " " + plat::ToUtf8(item->m_strName.GetString()) + " " +
                    plat::ToUtf8(item->m_strToolTip.GetString()));
    ASSERT_TRUE(item->m_pImage);
    EXPECT_EQ(item->m_pImage->Width(), Gallery::kCellSize);
  }
  const std::vector<std::string> expected = {
      "30000 " + plat::ToUtf8(kGalleryTestRectangle) + " Rectangle",
      "30000 " + plat::ToUtf8(Gallery::kStyledRectangleId) + " Styled",
      "60000 " + plat::ToUtf8(kGalleryTestPolygon) + " Polygon",
      "40000 " + plat::ToUtf8(kGalleryTestCallout) + " Callout",
      "1000000 " + plat::ToUtf8(CRKTaskAnnotations::kFaceShapeId) + " Face",
      "20000 small small  [small]",
      "20000 large large  [large]",
  };
  EXPECT_EQ(items, expected);
}

TEST_F(AnnoGalleryTest, EachItemGoesOntoTheActiveLayerAsOneUndoStepSizedToTheImage) {
  ASSERT_NO_FATAL_FAILURE(Show());
  struct InsertCase {
    const char* what;
    CString item;
    float largerSide;  // of the new object's bounds; 0: not checked
    DWORD features;    // 0: not checked
    bool editsPoints;
  };
  const InsertCase cases[] = {
      {"a sticker of side 50 grows by 2.4", u"small", 120.0f, 0, false},
      {"a sticker of side 200 keeps its size", u"large", 200.0f, 0, false},
      {"a polygon starts point editing", kGalleryTestPolygon, 0.0f, 0, true},
      {"the styled rectangle takes its entry's style", Gallery::kStyledRectangleId, 120.0f, 11, false},
      {"a callout is moved and resized", kGalleryTestCallout, 0.0f, 3, false},
  };
  VXAnnoLayer* notes = Container().GetLayerByName(u"Notes");
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = notes->Objects().size();
    ASSERT_TRUE(ChooseAndWait(Gal().GetSystemSelector(), SystemItem(c.item)));
    ASSERT_EQ(notes->Objects().size(), before + 1);
    VXAnnoObject* made = notes->GetFocusedObject();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->GetSelected());
    if (c.largerSide > 0) {
      const Gdiplus::RectF bounds = made->GetBoundingRect();
      EXPECT_NEAR(std::max(bounds.Width, bounds.Height), c.largerSide, 0.5f);
    }
    if (c.features) EXPECT_EQ(made->GetFeatures(), c.features);
    EXPECT_EQ(notes->GetEditPolygon() == made, c.editsPoints);
    if (c.editsPoints) notes->OnEndEditPolygon(true);
    UndoTop();
    notes = Container().GetLayerByName(u"Notes");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->Objects().size(), before);
  }
  // The styled rectangle's fill comes from its catalogue entry.
  ASSERT_TRUE(ChooseAndWait(Gal().GetSystemSelector(), SystemItem(Gallery::kStyledRectangleId)));
  const auto* styled = dynamic_cast<const VXAnnoShape*>(notes->GetFocusedObject());
  ASSERT_TRUE(styled);
  EXPECT_EQ(styled->GetFillColor().GetValue(), Gdiplus::ARGB(0xFF010203));
  EXPECT_EQ(styled->GetFrameColor().GetValue(), Gdiplus::ARGB(0x00000000));
}

TEST_F(AnnoGalleryTest, AFaceMakesThePersonsLayerInItsOwnUndoStepAndTheSecondNeverAsks) {
  ASSERT_NO_FATAL_FAILURE(Show());
  const int before = Undos();
  {
    viewersettest::DialogAnswers answers(IDNO);
    ASSERT_TRUE(InsertFace());
    EXPECT_EQ(answers.shown, std::vector<std::string>{kGalleryTestAskFaces});
  }
  EXPECT_EQ(Undos(), before + 1);
  EXPECT_EQ(LayerNames(), "Persons,Notes");
  EXPECT_EQ(Faces(u"Persons"), 1u);
  // The layer list shows the new layer.
  EXPECT_EQ(Panel().GetChild(VXAnnoContainerWnd::eChildLayer)->GetDlgItem(100)->SendMessage(LB_GETCOUNT), 3);
  {
    viewersettest::DialogAnswers answers(IDNO);
    ASSERT_TRUE(InsertFace());
    EXPECT_TRUE(answers.shown.empty());
  }
  EXPECT_EQ(Faces(u"Persons"), 2u);
  EXPECT_EQ(LayerNames(), "Persons,Notes");
  // Undo of both insertions: the first takes the layer with it.
  UndoTop();
  EXPECT_EQ(Faces(u"Persons"), 1u);
  UndoTop();
  EXPECT_EQ(LayerNames(), "Notes");
  EXPECT_EQ(Undos(), before);
  EXPECT_EQ(Panel().GetChild(VXAnnoContainerWnd::eChildLayer)->GetDlgItem(100)->SendMessage(LB_GETCOUNT), 2);
}

TEST_F(AnnoGalleryTest, DetectionIsAskedUntilAYesAndTakesTheFacesItFinds) {
  ASSERT_NO_FATAL_FAILURE(Show());
  std::vector<VXFaceDetect::SFaceDescriptor> found;
  CRKTaskAnnotations::SetFaceAnswerForTesting([&](UINT) { return found; });
  struct AskCase {
    const char* what;
    int answer;
    size_t facesFound;
    std::vector<std::string> shown;
  };
  const AskCase cases[] = {
      {"a no gives a plain region", IDNO, 1, {kGalleryTestAskFaces}},
      {"a no is asked again", IDNO, 1, {kGalleryTestAskFaces}},
      {"a yes takes the two faces found", IDYES, 2, {kGalleryTestAskFaces}},
      {"after a yes nothing is asked", IDNO, 2, {}},
      {"no face found: the user is told and a plain region goes in", IDOK, 0, {kGalleryTestNoFace}},
  };
  for (const AskCase& c : cases) {
    SCOPED_TRACE(c.what);
    DropFaces();
    found.clear();
    if (c.facesFound == 2) {
      found.push_back({.left = 0.1f, .right = 0.3f, .top = 0.2f, .bottom = 0.5f});
      found.push_back({.left = 0.6f, .right = 0.8f, .top = 0.2f, .bottom = 0.5f});
    }
    const int before = Undos();
    {
      viewersettest::DialogAnswers answers(c.answer);
      ASSERT_TRUE(InsertFace());
      EXPECT_EQ(answers.shown, c.shown);
    }
    EXPECT_EQ(Undos(), before + 1);
    EXPECT_EQ(Faces(u"Persons"), std::max<size_t>(found.size(), 1));
    if (!found.empty()) {
      // The first face found is the new, focused object, where the detection put it.
      const VXAnnoObject* focused = Container().GetLayerByName(u"Persons")->GetFocusedObject();
      ASSERT_TRUE(focused);
      const Gdiplus::RectF at = focused->GetAbsoluteBoundingRect();
      EXPECT_NEAR(at.X, 100.0f, 2.0f);
      EXPECT_NEAR(at.Width, 200.0f, 2.0f);
    }
  }
}

TEST_F(AnnoGalleryTest, TheUserTabShowsStoredObjectsInTheirCellAndInsertsThemWithTheirTitle) {
  ASSERT_NO_FATAL_FAILURE(Show());
  Gallery& gallery = Gal();
  gallery.GetTab().SetCurSel(Gallery::eTabUser);
  EXPECT_EQ(gallery.GetUserSelector().GetItemCount(), 0);
  ASSERT_NO_FATAL_FAILURE(StoreUserObject(u"Alpha"));
  Panel().OnUserObjectAdded();
  ASSERT_EQ(UserNames(), std::vector<std::string>{"Alpha"});
  // 64 x 40 halved: 32 x 20 in the middle of the cell.
  const VXPIP& cell = *gallery.GetUserSelector().GetItem(0)->m_pImage;
  struct CellCase {
    int x, y;
    COLORREF colour;
  };
  for (const CellCase& c : {CellCase{16, 16, COLORREF(0x0000FF)}, CellCase{16, 8, COLORREF(0x0000FF)},
                            CellCase{16, 3, Gallery::kThumbBack}, CellCase{16, 29, Gallery::kThumbBack}}) {
    COLORREF colour{};
    ASSERT_TRUE(cell.GetPixelColor(CPoint(c.x, c.y), colour));
    EXPECT_EQ(colour, c.colour) << c.x << "," << c.y;
  }
  // Chosen, it goes onto the active layer with its title as tag, one undo step.
  VXAnnoLayer* notes = Container().GetLayerByName(u"Notes");
  ASSERT_TRUE(ChooseAndWait(gallery.GetUserSelector(), 0));
  ASSERT_EQ(notes->Objects().size(), 1u);
  EXPECT_EQ(plat::ToUtf8(notes->Objects().front()->GetTag().GetString()), "Alpha");
  UndoTop();
  EXPECT_TRUE(Container().GetLayerByName(u"Notes")->Objects().empty());
}

TEST_F(AnnoGalleryTest, RemoveDeletesTheObjectRightClickedWhateverReloadsCameInBetween) {
  ASSERT_NO_FATAL_FAILURE(Show());
  Gallery& gallery = Gal();
  Gallery::CISW& user = gallery.GetUserSelector();
  gallery.GetTab().SetCurSel(Gallery::eTabUser);
  for (const char16_t* name : {u"Beta", u"Delta"}) ASSERT_NO_FATAL_FAILURE(StoreUserObject(name));
  Panel().OnUserObjectAdded();
  ASSERT_EQ(UserNames(), (std::vector<std::string>{"Beta", "Delta"}));
  EXPECT_EQ(apptest::UpdateCommand(gallery, Gallery::kCmdRemoveFromGallery).enabled, 0);

  // Empty space beeps and leaves the command off.
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  CRect client;
  user.GetClientRect(&client);
  RightClick(user, CPoint(client.right - 2, client.bottom - 2));
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
  EXPECT_EQ(apptest::UpdateCommand(gallery, Gallery::kCmdRemoveFromGallery).enabled, 0);

  RightClick(user, user.GetCellRect(1).CenterPoint());
  EXPECT_EQ(apptest::UpdateCommand(gallery, Gallery::kCmdRemoveFromGallery).enabled, 1);
  // An object stored from the image window comes first and renumbers the cells.
  ASSERT_NO_FATAL_FAILURE(StoreUserObject(u"Alpha"));
  Panel().OnUserObjectAdded();
  ASSERT_EQ(UserNames(), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
  {
    viewersettest::DialogAnswers answers(IDYES);
    gallery.SendMessage(WM_COMMAND, Gallery::kCmdRemoveFromGallery, 0);
    EXPECT_EQ(answers.shown, std::vector<std::string>{kGalleryTestRemove});
  }
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"Alpha", "Beta"}));
  // Once more: the clicked object is gone, so nothing else goes, and it beeps.
  {
    viewersettest::DialogAnswers answers(IDYES);
    const unsigned before = plat::ui::MessageBeepsForTesting();
    gallery.SendMessage(WM_COMMAND, Gallery::kCmdRemoveFromGallery, 0);
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), before + 1);
  }
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"Alpha", "Beta"}));
  // A no removes nothing.
  RightClick(user, user.GetCellRect(0).CenterPoint());
  {
    viewersettest::DialogAnswers answers(IDNO);
    gallery.SendMessage(WM_COMMAND, Gallery::kCmdRemoveFromGallery, 0);
  }
  EXPECT_EQ(UserNames(), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(AnnoGalleryTest, RemovingWhileTheSystemTabIsShownOnlyMarksTheUserTabStale) {
  ASSERT_NO_FATAL_FAILURE(Show());
  Gallery& gallery = Gal();
  Gallery::CISW& user = gallery.GetUserSelector();
  gallery.GetTab().SetCurSel(Gallery::eTabUser);
  for (const char16_t* name : {u"Beta", u"Delta"}) ASSERT_NO_FATAL_FAILURE(StoreUserObject(name));
  Panel().OnUserObjectAdded();
  RightClick(user, user.GetCellRect(0).CenterPoint());
  gallery.GetTab().SetCurSel(Gallery::eTabSystem);
  {
    viewersettest::DialogAnswers answers(IDYES);
    gallery.SendMessage(WM_COMMAND, Gallery::kCmdRemoveFromGallery, 0);
  }
  EXPECT_EQ(VXAnnoRessourceManager::Instance().GetUserObjects().size(), 1u);
  EXPECT_EQ(gallery.GetUserGalleryTime(), Gallery::StaleTime());
  EXPECT_EQ(user.GetItemCount(), 2);
  // Leaving the system tab loads the user tab again.
  NMHDR header{gallery.GetTab().m_hWnd, Gallery::kTabId, UINT(TCN_SELCHANGING)};
  gallery.SendMessage(WM_NOTIFY, Gallery::kTabId, reinterpret_cast<LPARAM>(&header));
  EXPECT_EQ(UserNames(), std::vector<std::string>{"Delta"});
}

}  // namespace
