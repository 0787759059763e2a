// The viewer's annotation panel over a catalogue the test writes, on the
// offscreen platform: the layout of its three windows within their limits,
// the relays in the order layer, property, gallery, the splitter drags, the
// enabling of the tool bar's commands, the layer commands as undo steps
// whose undo gives back the layers stored in the catalogue, and import and
// export that never lose annotations or a file being replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "engine/metabase/RKAnnoManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/settings/RKAnnoContainer.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/viewer/ViewerSetTestSupport.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/MessageBox.h"

namespace {

using Names = std::vector<std::string>;

// Names come out in the order of Layers(), which the tests treat as top to bottom. They are
// converted to UTF-8 so that they compare with plain literals and print readably when a check
// fails.
Names AnnoPanelNames(const VXAnnoContainer& container) {
  Names names;
  for (const VXAnnoLayer* layer : container.Layers()) names.push_back(plat::ToUtf8(layer->Name().GetString()));
  return names;
}

// The comma goes in only once some text exists, so {"Persons", "Notes"} gives "Persons,Notes" and
// an empty list gives an empty string.
std::string AnnoPanelJoin(const Names& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

// A layer holding one face, added on top.
VXAnnoLayer* AnnoPanelAddFaceLayer(VXAnnoContainer& container, const char16_t* name) {
  VXAnnoLayer* layer = container.AddLayer(name, nullptr, false);
  auto* face = new VXAnnoRegion(layer);
  // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
  // returning a pointer cannot do. The same holds for the other helpers here that return
  // something.
  EXPECT_TRUE(face->CreateFace(CRKTaskAnnotations::kFaceShapeId, Gdiplus::RectF(0.4f, 0.4f, 0.1f, 0.1f)));
  layer->AddObject(face, nullptr, true);
  return layer;
}

// The container holds exactly the named layers, top to bottom, a face in
// each (a container always has one layer: it becomes the last).
void AnnoPanelFill(VXAnnoContainer& container, std::initializer_list<const char16_t*> names) {
  // Clear leaves one layer behind, so that layer is renamed to the last name and the others are
  // stacked on it from the back of the list. For Sky, Persons, Notes the remaining layer becomes
  // Notes, then Persons and then Sky are added on top. The list must hold at least one name,
  // because back() and rbegin() + 1 need one. The top layer ends up active.
  container.Clear();
  const std::vector<const char16_t*> list(names);
  VXAnnoLayer* last = container.Layers().front();
  last->Name() = list.back();
  auto* face = new VXAnnoRegion(last);
  EXPECT_TRUE(face->CreateFace(CRKTaskAnnotations::kFaceShapeId, Gdiplus::RectF(0.2f, 0.2f, 0.1f, 0.1f)));
  last->AddObject(face, nullptr, true);
  for (auto name = list.rbegin() + 1; name != list.rend(); ++name) AnnoPanelAddFaceLayer(container, *name);
  container.SetActiveLayer(container.Layers().front());
}

// The whole stream of the container, to compare states byte for byte.
std::vector<BYTE> AnnoPanelBytes(const VXAnnoContainer& container) {
  CRKMemFile file(false, 4096, 4096);
  file.Create(u"", false, 4096, 4096);
  EXPECT_TRUE(container.Store(&file, nullptr));
  const auto size = size_t(file.GetFileSize());
  std::vector<BYTE> bytes(size);
  // Storing leaves the position behind the last byte written, so the file must be rewound before
  // it is read back. The size was taken from the file itself, so the vector holds the whole
  // stream.
  file.Rewind();
  file.Read(bytes.data(), UINT(size));
  return bytes;
}

// Reads the raw bytes with no newline translation. A file that cannot be opened gives an empty
// vector, not an error, so a caller that depends on the content has to check the size.
std::vector<char> AnnoPanelFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// A container whose next load changes it half way and throws, and whose
// stores can be made to fail after writing part of the stream.
class FaultyAnnoContainer : public CRKAnnoContainer {
 public:
  FaultyAnnoContainer() : CRKAnnoContainer(nullptr) {}
  bool Load(CRKFile* file) override {
    if (throwOnLoad) {
      // The flag drops before the throw, so only one load fails. If the panel then loads the old
      // state back into this same container, that second call reaches the real Load. Clear runs
      // first so that merely catching the exception would leave the layers visibly lost.
      throwOnLoad = false;
      Clear();
      throw CRKException(1, 0, u"test", __LINE__, false);
    }
    return CRKAnnoContainer::Load(file);
  }
  bool Store(CRKFile* file, const std::vector<CString>* layerIds) const override {
    // Unlike throwOnLoad, this flag stays set until the test resets it, so every store fails
    // meanwhile. The six bytes written before returning false make the target a partial stream,
    // which shows whether a failed export has touched the file it was to replace.
    if (!failStore) return CRKAnnoContainer::Store(file, layerIds);
    file->Write("RKANNO", 6);
    return false;
  }
  bool throwOnLoad = false;
  bool failStore = false;
};

// A child window that notes each slot it hears, as "name:slot".
class ProbeAnnoChild : public VXAnnoContainerBaseWnd {
 public:
  // The probes of one panel write to the same vector, so it records the order across windows and
  // not just what each window heard. The name passed in is the prefix that tells them apart.
  ProbeAnnoChild(const char* name, bool splitter, std::vector<std::string>& calls)
      : VXAnnoContainerBaseWnd(nullptr, splitter), m_name(name), m_calls(calls) {}
  LRESULT OnContainerNotify(WPARAM wParam, LPARAM) override {
    // The number is part of the note, so a relay that altered wParam on the way would show: 7 must
    // arrive as "notify7". The flags of OnObjectChanged and the type of an application event are
    // noted in the same way.
    Note("notify" + std::to_string(wParam));
    return 0;
  }
  void SaveSettings() override { Note("save"); }
  void ApplyColors() override { Note("colors"); }
  void OnContainerChanged() override { Note("container"); }
  void OnActiveLayerChanged() override { Note("active"); }
  void OnObjectSelected(VXAnnoObject*) override { Note("selected"); }
  void OnObjectFocused(VXAnnoObject*) override { Note("focused"); }
  void OnObjectMoved(VXAnnoObject*) override { Note("moved"); }
  void OnObjectResized(VXAnnoObject*) override { Note("resized"); }
  void OnObjectRotated(VXAnnoObject*) override { Note("rotated"); }
  void OnObjectChanged(VXAnnoObject*, DWORD flags, void*) override { Note("changed" + std::to_string(flags)); }
  void OnAppEvent(const SAppEvent& event) override { Note("event" + std::to_string(event.m_nType)); }
  void EditObjectTag(VXAnnoObject*) override { Note("tag"); }
  void ReloadUserGallery() override { Note("gallery"); }

 private:
  void Note(const std::string& slot) { m_calls.push_back(m_name + ":" + slot); }
  std::string m_name;
  std::vector<std::string>& m_calls;
};

// Adds to the viewer fixture a visible host window and one panel inside it. The panel is a child
// window, so the host must exist before MakePanel is called and must outlive the panel.
class AnnoPanelTest : public viewersettest::ViewerSetTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ViewerSetTest::SetUp());
    ASSERT_TRUE(host_.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 900), nullptr, 0));
  }
  void TearDown() override {
    // The panel goes first, while its parent window, the lent engine and the settings store still
    // exist. Destroying the host first would destroy the panel's window under its object, and the
    // base TearDown takes the engine away and closes the store.
    panel_.reset();
    if (host_.m_hWnd) host_.DestroyWindow();
    ViewerSetTest::TearDown();
  }

  // Without children the panel makes its own three windows; with them it takes over the ones
  // given, and only the first slot is tested to decide. Each call destroys the previous panel
  // before the new window is created, so a reference from an earlier call is dead afterwards. The
  // width is 240 throughout, which the expected rectangles rely on.
  VXAnnoContainerWnd& MakePanel(int height, VXAnnoContainerWnd::Children children = {}) {
    panel_ = children[0] ? std::make_unique<VXAnnoContainerWnd>(std::move(children))
                         : std::make_unique<VXAnnoContainerWnd>();
    EXPECT_TRUE(panel_->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 240, height), &host_, 101));
    return *panel_;
  }
  // A child's window rectangle in the panel's client coordinates.
  CRect ChildRect(int index) const {
    // GetWindowRect answers in screen coordinates, so the result is mapped to the panel's client
    // area before it can be compared with the expected layout.
    CRect rect;
    panel_->GetChild(index)->GetWindowRect(&rect);
    panel_->ScreenToClient(&rect);
    return rect;
  }
  // What the tool bar leaves: the layer window's top.
  int BarsBottom() const { return ChildRect(VXAnnoContainerWnd::eChildLayer).top; }

  // The viewer shows the first file, whose annotations hold the layers
  // Persons and Notes (in that order) with a face each.
  CRKAnnoContainer& ShowAnnotated() {
    Make();
    // Two files are given so that the viewer has a next one to go to, which is how the undo test
    // makes it leave the first. The current file is order_[0], and the container gets the same id.
    Give(2, 0);
    CRKViewerImageWnd* image = viewer_->GetImageWnds().front();
    CRKAnnoContainer& container = image->Annotations();
    container.FileOid() = order_[0];
    AnnoPanelFill(container, {u"Persons", u"Notes"});
    // The layers were put in by hand, so the container is marked as changed. This helper itself
    // writes nothing to the catalogue.
    container.SetModified(true);
    return container;
  }
  // The names of the layers the catalogue holds for the file.
  Names StoredNames(UINT fileId) {
    // Reads into a fresh container, so the answer comes from the catalogue and not from what the
    // viewer holds in memory. "(none)" keeps a file without stored annotations apart from one
    // whose list is empty.
    VXAnnoContainer stored(nullptr);
    if (!engine->AnnoManager().GetContainer(fileId, stored, 0)) return {"(none)"};
    return AnnoPanelNames(stored);
  }
  int Undos() const { return int(app_.GetTaskManager()->UndoQueueLength()); }

  CWnd host_;
  std::unique_ptr<VXAnnoContainerWnd> panel_;
};

TEST_F(AnnoPanelTest, TheLayoutKeepsEachWindowWithinItsLimits) {
  // The tool bar's height is measured at run time, so the expected values are functions of t and h
  // instead of fixed numbers. The lambdas capture nothing, which is what lets them convert to
  // plain function pointers.
  struct LayoutCase {
    const char* what;
    int panelHeight, storedLayer, storedProperty;
    // Expected, with t the bottom of the tool bar and h the height left below it.
    int (*layer)(int t, int h);
    int (*property)(int t, int h);
    int (*galleryTop)(int t, int h);
    int (*galleryHeight)(int t, int h);
  };
  // Take a tool bar 30 high. A panel of 700 leaves h = 670: a stored layer height of 900 shrinks
  // to 470, and the gallery gets 100 from y = 600. With 80 and 600 stored, 670 - 680 is negative,
  // so the property height becomes 100. A panel of 150 leaves h = 120: the property window spans
  // 31 to 131 while the gallery starts at min(131, 100) = 100 and keeps 50, so the two overlap.
  const LayoutCase cases[] = {
      {"the stored heights fit", 700, 80, 100, [](int, int) { return 80; }, [](int, int) { return 100; },
       [](int t, int) { return t + 180; }, [](int t, int h) { return t + h - (t + 180); }},
      {"a layer height beyond the room less 200 shrinks to it", 700, 900, 100, [](int, int h) { return h - 200; },
       [](int, int) { return 100; }, [](int t, int h) { return t + h - 100; }, [](int, int) { return 100; }},
      {"a panel lower than 200 keeps a layer window of 1 pixel", 150, 80, 100, [](int, int) { return 1; },
       [](int, int) { return 100; }, [](int t, int h) { return std::min(t + 101, t + h - 50); },
       [](int t, int h) { return std::max(t + h - (t + 101), 50); }},
      {"a property height that leaves the gallery less than 100 becomes 100", 700, 80, 600,
       [](int, int) { return 80; }, [](int, int) { return 100; }, [](int t, int) { return t + 180; },
       [](int t, int h) { return t + h - (t + 180); }},
  };
  VXSettingsStore* store = VXSettingsStore::Instance();
  const CString layerKey = CRKWorkspaceManager::MakeSettingsKey(0, VXAnnoContainerWnd::kKeyLayerHeight);
  const CString propertyKey = CRKWorkspaceManager::MakeSettingsKey(0, VXAnnoContainerWnd::kKeyPropertyHeight);
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Both heights are stored before the panel is made, so that its first layout already starts
    // from them.
    ASSERT_TRUE(store->SetInt32UM(layerKey, c.storedLayer));
    ASSERT_TRUE(store->SetInt32UM(propertyKey, c.storedProperty));
    VXAnnoContainerWnd& panel = MakePanel(c.panelHeight);
    const int t = BarsBottom(), h = c.panelHeight - t;
    ASSERT_GE(t, 0);
    EXPECT_EQ(ChildRect(0), CRect(0, t, 240, t + c.layer(t, h)));
    EXPECT_EQ(ChildRect(1), CRect(0, t + c.layer(t, h), 240, t + c.layer(t, h) + c.property(t, h)));
    EXPECT_EQ(ChildRect(2).top, c.galleryTop(t, h));
    EXPECT_EQ(ChildRect(2).Height(), c.galleryHeight(t, h));
    // What the layout settled on is what is stored.
    panel.SaveSettings();
    // The limited heights replace the stored ones: with t = 30, a stored 900 comes back as 470.
    // The default of -1 makes a missing key fail the comparison.
    EXPECT_EQ(store->GetInt32UM(layerKey, -1), c.layer(t, h));
    EXPECT_EQ(store->GetInt32UM(propertyKey, -1), c.property(t, h));
  }
}

TEST_F(AnnoPanelTest, EveryRelayVisitsLayerPropertyAndGalleryInThatOrder) {
  std::vector<std::string> calls;
  VXAnnoContainerWnd::Children children{std::make_unique<ProbeAnnoChild>("layer", true, calls),
                                        std::make_unique<ProbeAnnoChild>("property", true, calls),
                                        std::make_unique<ProbeAnnoChild>("gallery", false, calls)};
  VXAnnoContainerWnd& panel = MakePanel(600, std::move(children));
  // Drops whatever the children heard while the panel was being created, so that the list starts
  // with the first relay below.
  calls.clear();
  panel.OnActiveLayerChanged();
  panel.OnObjectSelected(nullptr);
  panel.OnObjectFocused(nullptr);
  panel.OnObjectMoved(nullptr);
  panel.OnObjectResized(nullptr);
  panel.OnObjectRotated(nullptr);
  panel.OnObjectChanged(nullptr, 5, nullptr);
  panel.ApplyColors();
  panel.OnAppEvent(SAppEvent(3, 0, 0));
  panel.SaveSettings();
  panel.OnUserObjectAdded();
  panel.OnUserObjectRemoved();
  panel.EditObjectTag(nullptr);
  panel.SetContainer(nullptr, CString());
  // The panel container's message goes to every child as it came.
  EXPECT_EQ(panel.SendMessage(VXAnnoContainerWnd::ContainerMessage(), 7, 0), 0);
  // A child's notices: the active layer to all, a renamed layer to the list alone.
  VXAnnoContainerBaseWnd::SNotify notice{panel.GetChild(0), {}};
  // The notice names the layer window as its sender, and that window is still told: the expected
  // list ends with "layer:active" for it as well. SendMessage returns only after the message is
  // handled, so a notice on the stack is enough.
  panel.SendMessage(VXAnnoContainerBaseWnd::NotifyMessage(), 2, reinterpret_cast<LPARAM>(&notice));
  panel.SendMessage(VXAnnoContainerBaseWnd::NotifyMessage(), 3, reinterpret_cast<LPARAM>(&notice));
  // The whole list is compared, so an extra call fails as surely as a missing one. Three relays do
  // not go to all windows: adding or removing a user object reaches only the gallery, and editing
  // a tag only the property window.
  const std::vector<std::string> expected = {
      "layer:active",      "property:active",   "gallery:active",   "layer:selected",   "property:selected",
      "gallery:selected",  "layer:focused",     "property:focused", "gallery:focused",  "layer:moved",
      "property:moved",    "gallery:moved",     "layer:resized",    "property:resized", "gallery:resized",
      "layer:rotated",     "property:rotated",  "gallery:rotated",  "layer:changed5",   "property:changed5",
      "gallery:changed5",  "layer:colors",      "property:colors",  "gallery:colors",   "layer:event3",
      "property:event3",   "gallery:event3",    "layer:save",       "property:save",    "gallery:save",
      "gallery:gallery",   "gallery:gallery",   "property:tag",     "layer:container",  "property:container",
      "gallery:container", "layer:notify7",     "property:notify7", "gallery:notify7",  "layer:active",
      "property:active",   "gallery:active",    "layer:container"};
  EXPECT_EQ(calls, expected);
}

TEST_F(AnnoPanelTest, DraggingAStripSetsItsWindowsHeightWithinTheLimits) {
  struct DragCase {
    const char* what;
    int child;
    int toY;  // where the strip's top is let go, in the child's client coordinates
    int expectedLayer, expectedProperty;
  };
  // Panel 700 high: the stored 80 and 100 fit.
  const DragCase cases[] = {
      {"the layer window dragged to 10 pixels keeps 50", 0, 10, 50, 100},
      {"the layer window dragged 60 pixels lower", 0, 140, 140, 100},
      {"the property window dragged 40 pixels lower", 1, 140, 80, 140},
      {"the property window dragged to 10 pixels keeps 50", 1, 10, 80, 50},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The heights are set again for each case, so that a drag in one case cannot shift the
    // starting point of the next.
    VXSettingsStore::Instance()->SetInt32UM(CRKWorkspaceManager::MakeSettingsKey(0, VXAnnoContainerWnd::kKeyLayerHeight), 80);
    VXSettingsStore::Instance()->SetInt32UM(CRKWorkspaceManager::MakeSettingsKey(0, VXAnnoContainerWnd::kKeyPropertyHeight), 100);
    VXAnnoContainerWnd& panel = MakePanel(700);
    VXAnnoContainerBaseWnd* child = panel.GetChild(c.child);
    const CRect strip = child->SplitterRect();
    ASSERT_EQ(strip.Height(), VXAnnoContainerBaseWnd::kSplitterHeight);
    // Pressed inside the strip away from its handle, the strip moves whole.
    const CPoint press(20, strip.top + 3);
    ::PostMessageW(child->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, c.toY + 3));
    ::PostMessageW(child->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(20, c.toY + 3));
    // The move and the release are already waiting in the queue when the button goes down, because
    // nothing here pumps messages afterwards. The whole drag has to be over when this call
    // returns, as the heights are read right after it.
    child->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
    EXPECT_EQ(panel.GetLayerHeight(), c.expectedLayer);
    EXPECT_EQ(panel.GetPropertyHeight(), c.expectedProperty);
    EXPECT_EQ(ChildRect(c.child).Height(), c.child == 0 ? c.expectedLayer : c.expectedProperty);
  }
  // A drag far below the panel: the layer window takes the most the layout allows.
  VXAnnoContainerWnd& panel = MakePanel(700);
  VXAnnoContainerBaseWnd* layer = panel.GetChild(0);
  const CRect strip = layer->SplitterRect();
  ::PostMessageW(layer->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 5000));
  ::PostMessageW(layer->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(20, 5000));
  layer->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, strip.top + 3));
  // The same limit as in the layout test, the room below the tool bar less 200. With a tool bar 30
  // high that is 470, whatever heights were stored before.
  EXPECT_EQ(panel.GetLayerHeight(), 700 - BarsBottom() - 200);
}

TEST_F(AnnoPanelTest, TheLayerCommandsAreEnabledByTheDatabaseAndTheLayerCount) {
  using P = VXAnnoContainerWnd;
  const UINT others[] = {P::eCmdAddLayer, P::eCmdRenameLayer, P::eCmdUpLayer, P::eCmdDownLayer, P::eCmdLoad,
                         P::eCmdSave};
  struct EnableCase {
    const char* what;
    bool readOnly;
    int layers;  // -1: no container
    bool deleteOn, othersOn;
  };
  // Deleting needs a writable catalogue and a second layer, since a container keeps at least one.
  // The other commands depend on the catalogue alone and stay enabled even without a container.
  const EnableCase cases[] = {
      {"writable, two layers", false, 2, true, true},
      {"writable, one layer", false, 1, false, true},
      {"writable, no container", false, -1, false, true},
      {"read-only, two layers", true, 2, false, false},
      {"read-only, one layer", true, 1, false, false},
  };
  auto readOnly = apptest::OpenTestCatalogue(&log, &fs, dir, u"readonly", true);
  ASSERT_TRUE(readOnly);
  ASSERT_TRUE(readOnly->IsReadOnly());
  VXAnnoContainerWnd& panel = MakePanel(600);
  for (const EnableCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The engine the application is lent decides between the read-only and the writable case, so
    // it is switched before the commands are asked for their state.
    app_.LendEngineForTesting(c.readOnly ? readOnly.get() : engine.get());
    FaultyAnnoContainer container;
    // Starts at 1 because a new container already has one layer: 2 adds one more, while 1 and -1
    // add none.
    for (int i = 1; i < c.layers; ++i) container.AddLayer(u"Layer", nullptr, false);
    panel.SetContainer(c.layers < 0 ? nullptr : &container, CString());
    EXPECT_EQ(apptest::UpdateCommand(panel, P::eCmdDeleteLayer).enabled, c.deleteOn ? 1 : 0);
    for (UINT id : others) EXPECT_EQ(apptest::UpdateCommand(panel, id).enabled, c.othersOn ? 1 : 0) << id;
    EXPECT_EQ(apptest::UpdateCommand(panel, P::eCmdEnable).enabled, 1);
    // The container ends with this pass of the loop, so the panel must let go of it first.
    panel.SetContainer(nullptr, CString());
  }
  // The application gets the writable engine back before the read-only one closes, so it is never
  // left holding a closed one.
  app_.LendEngineForTesting(engine.get());
  readOnly->Close(nullptr, 0);
}

TEST_F(AnnoPanelTest, EachLayerCommandIsOneUndoStepWhoseUndoGivesBackTheStoredLayers) {
  // The name of a new layer comes from the resources, so the table uses "+" for it and the name is
  // filled in at run time.
  const CString newName = CRKResManager::Instance()->GetString(u"VXR_VIEWER_ANNO_LAYERNAME_NEW");
  struct CommandCase {
    const char* what;
    const char16_t* selected;  // the layer selected first
    bool (*run)(VXAnnoContainerWnd&);
    Names after;  // "+" for the new layer's name
    const char* selectedAfter;
  };
  // The selection follows the layer that was added, renamed or moved. After a deletion it passes
  // to the layer that remains.
  const CommandCase cases[] = {
      {"add", u"Persons", [](VXAnnoContainerWnd& p) { return p.LayerAdd(); }, {"+", "Persons", "Notes"}, "+"},
      {"rename", u"Notes", [](VXAnnoContainerWnd& p) { return p.LayerRename(u"Faces"); }, {"Persons", "Faces"},
       "Faces"},
      {"delete the first", u"Persons", [](VXAnnoContainerWnd& p) { return p.LayerDelete(); }, {"Notes"}, "Notes"},
      {"delete the second", u"Notes", [](VXAnnoContainerWnd& p) { return p.LayerDelete(); }, {"Persons"},
       "Persons"},
      {"up", u"Notes", [](VXAnnoContainerWnd& p) { return p.LayerMove(true); }, {"Notes", "Persons"}, "Notes"},
      {"down", u"Persons", [](VXAnnoContainerWnd& p) { return p.LayerMove(false); }, {"Notes", "Persons"},
       "Persons"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.what);
    CRKAnnoContainer& container = ShowAnnotated();
    VXAnnoContainerWnd& panel = MakePanel(600);
    panel.SetContainer(&container, container.GetLayerByName(c.selected)->ID());
    // The undo queue lives in the application and outlasts the single case, so steps are counted
    // against this value and not against zero.
    const int before = Undos();
    ASSERT_TRUE(c.run(panel));
    EXPECT_EQ(Undos(), before + 1);
    Names after = c.after;
    for (std::string& name : after)
      if (name == "+") name = plat::ToUtf8(newName.GetString());
    EXPECT_EQ(AnnoPanelJoin(AnnoPanelNames(container)), AnnoPanelJoin(after));
    const std::string selectedAfter = c.selectedAfter == std::string("+") ? plat::ToUtf8(newName.GetString()) : c.selectedAfter;
    ASSERT_TRUE(container.GetActiveLayer());
    EXPECT_EQ(plat::ToUtf8(container.GetActiveLayer()->Name().GetString()), selectedAfter);
    // Undo, as the task manager tells the viewer; then the viewer leaves the
    // file and stores what it shows.
    auto* task = dynamic_cast<CRKTaskAnnotations*>(app_.GetTaskManager()->GetTopUndo());
    ASSERT_TRUE(task);
    // The viewer is told while the task is still on top of the undo queue; the pointer is not used
    // again once Undo has run.
    viewer_->OnAppEvent(SAppEvent(rktask::kAppEventTaskUndone, task, 0, 0, task->ID().GetString(), nullptr, nullptr));
    ASSERT_TRUE(app_.GetTaskManager()->Undo());
    EXPECT_EQ(Undos(), before);
    EXPECT_EQ(AnnoPanelJoin(AnnoPanelNames(container)), "Persons,Notes");
    // Going to the next file has to come before the catalogue is read. The check above covers the
    // container in memory, the one below what was stored.
    viewer_->Navigate(CRKViewerWnd::eNavNext, 0, false);
    EXPECT_EQ(AnnoPanelJoin(StoredNames(order_[0])), "Persons,Notes");
    // The panel points at a container inside the viewer's image window, so it is destroyed before
    // the viewer.
    panel_.reset();
    viewer_.reset();
  }
}

TEST_F(AnnoPanelTest, AFailedMoveBeepsAndLeavesNoUndoStep) {
  CRKAnnoContainer& container = ShowAnnotated();
  VXAnnoContainerWnd& panel = MakePanel(600);
  struct FailCase {
    const char* what;
    const char16_t* selected;
    bool up;
  };
  for (const FailCase& c : {FailCase{"up on the top layer", u"Persons", true},
                            FailCase{"down on the bottom layer", u"Notes", false}}) {
    SCOPED_TRACE(c.what);
    panel.SetContainer(&container, container.GetLayerByName(c.selected)->ID());
    // The beep counter runs on across cases, so only its increase is checked. A refused move must
    // beep exactly once and leave both the order and the undo queue alone.
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    const int before = Undos();
    EXPECT_FALSE(panel.LayerMove(c.up));
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + 1);
    EXPECT_EQ(Undos(), before);
    EXPECT_EQ(AnnoPanelJoin(AnnoPanelNames(container)), "Persons,Notes");
  }
  // Without a container nothing runs and nothing beeps.
  panel.SetContainer(nullptr, CString());
  const unsigned beeps = plat::ui::MessageBeepsForTesting();
  EXPECT_FALSE(panel.LayerMove(true));
  EXPECT_FALSE(panel.LayerAdd());
  EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps);
}

TEST_F(AnnoPanelTest, AnExportedFileImportsAsTheChosenLayers) {
  VXAnnoContainerWnd& panel = MakePanel(600);
  FaultyAnnoContainer source;
  AnnoPanelFill(source, {u"Sky", u"Persons", u"Notes"});
  panel.SetContainer(&source, CString());
  const CString path(dir.Win(u"chosen.rkanno").c_str());
  // The middle layer is left out on purpose, so the import shows that the choice is respected and
  // that the chosen layers keep their order.
  const std::vector<CString> chosen = {source.GetLayerByName(u"Sky")->ID(), source.GetLayerByName(u"Notes")->ID()};
  ASSERT_TRUE(panel.ExportLayers(path, &chosen));

  FaultyAnnoContainer target;
  AnnoPanelFill(target, {u"Old"});
  panel.SetContainer(&target, CString());
  ASSERT_TRUE(panel.ImportLayers(path));
  // The layer Old is gone: an import replaces the layers and does not add to them. The check below
  // shows that it fills the container the panel already had.
  EXPECT_EQ(AnnoPanelJoin(AnnoPanelNames(target)), "Sky,Notes");
  EXPECT_EQ(panel.GetContainer(), &target);
}

TEST_F(AnnoPanelTest, AnImportThatFailsLeavesTheAnnotationsExactlyAsTheyWere) {
  VXAnnoContainerWnd& panel = MakePanel(600);
  FaultyAnnoContainer container;
  AnnoPanelFill(container, {u"Persons", u"Notes"});
  panel.SetContainer(&container, CString());
  const CString whole(dir.Win(u"whole.rkanno").c_str());
  ASSERT_TRUE(panel.ExportLayers(whole, nullptr));
  const std::vector<char> bytes = AnnoPanelFile(dir.Posix("whole.rkanno"));
  // Makes sure there is a real stream to damage, since an export that wrote almost nothing would
  // make the cut file meaningless.
  ASSERT_GT(bytes.size(), 40u);
  // The stream cut in half; and a layer name's length forged far beyond the file.
  std::ofstream(dir.Posix("half.rkanno"), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
  std::vector<char> forged = bytes;
  const std::u16string name = u"Persons";
  const auto* nameBytes = reinterpret_cast<const char*>(name.data());
  // Looks for the name as the 14 bytes of its seven UTF-16 units. The two checks that follow guard
  // the loop, which writes to the four bytes in front of the match.
  const auto at = std::search(forged.begin(), forged.end(), nameBytes, nameBytes + name.size() * 2);
  ASSERT_NE(at, forged.end());
  ASSERT_GE(at - forged.begin(), 4);
  // Counting backwards from the name, the nearest byte becomes 0x7F and the other three 0xFF. In
  // file order that is FF FF FF 7F, which read as a little-endian 32-bit number is 2147483647.
  for (int i = 1; i <= 4; ++i) *(at - i) = char(i == 1 ? 0x7F : 0xFF);
  std::ofstream(dir.Posix("forged.rkanno"), std::ios::binary).write(forged.data(), std::streamsize(forged.size()));

  struct ImportCase {
    const char* what;
    const char16_t* file;
    bool throwing;
  };
  const ImportCase cases[] = {
      {"a stream cut in half", u"half.rkanno", false},
      {"a forged length", u"forged.rkanno", false},
      {"a load that throws half way", u"whole.rkanno", true},
      {"a file that is not there", u"missing.rkanno", false},
  };
  // Taken once, before the first import, so damage that one case left behind would also fail the
  // cases after it. The bytes cover the faces as well as the layer names.
  const std::vector<BYTE> before = AnnoPanelBytes(container);
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.what);
    // In the throwing case the file itself is intact; the failure comes from the container, after
    // its layers have been cleared. Assigning the flag in each pass also switches it off for the
    // other files.
    container.throwOnLoad = c.throwing;
    EXPECT_FALSE(panel.ImportLayers(CString(dir.Win(c.file).c_str())));
    EXPECT_EQ(AnnoPanelBytes(container), before);
    EXPECT_EQ(AnnoPanelJoin(AnnoPanelNames(container)), "Persons,Notes");
  }
}

TEST_F(AnnoPanelTest, AnExportWhoseStreamFailsLeavesTheFileItWouldReplace) {
  VXAnnoContainerWnd& panel = MakePanel(600);
  FaultyAnnoContainer container;
  AnnoPanelFill(container, {u"Notes"});
  panel.SetContainer(&container, CString());
  // A folder of its own, so that its entries can be counted to find anything a failed export
  // leaves behind.
  std::filesystem::create_directories(dir.Posix("out"));
  const std::string old = "the annotations exported last week";
  std::ofstream(dir.Posix("out/kept.rkanno"), std::ios::binary) << old;
  container.failStore = true;
  EXPECT_FALSE(panel.ExportLayers(CString(dir.Win(u"out\\kept.rkanno").c_str()), nullptr));
  const std::vector<char> after = AnnoPanelFile(dir.Posix("out/kept.rkanno"));
  // The failing store had written six bytes before it gave up, so the old text survives only if
  // those bytes never went into this file.
  EXPECT_EQ(std::string(after.begin(), after.end()), old);
  // Nothing else is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Posix("out")), {}), 1);
  // The same export that succeeds replaces it.
  container.failStore = false;
  EXPECT_TRUE(panel.ExportLayers(CString(dir.Win(u"out\\kept.rkanno").c_str()), nullptr));
  EXPECT_NE(AnnoPanelFile(dir.Posix("out/kept.rkanno")), std::vector<char>(old.begin(), old.end()));
  // Still one entry: the successful export took the place of the old file and left no second one
  // beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Posix("out")), {}), 1);
}

}  // namespace
