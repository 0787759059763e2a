// Editing annotations in a viewer image window on the offscreen platform,
// over files the test writes and catalogues and containers it stores
// through the engine's annotation manager (face regions), and a polygon
// drawn into the shown layer. Covered:
// - a move, a resize and a rotation with the mouse, each one undo step that
//   the task manager undoes back to the stored place; a cancelled gesture
//   leaves no step and no modified flag; a gesture whose end is refused
//   leaves no task behind for the next one;
// - copy and paste through the desktop clipboard: into the same image the
//   objects land 0.05 to the right (to the left beyond x 0.95); into
//   another image the layer question per object, or none without a layer
//   of the source name; damaged blocks of 523 paste nothing and beep;
// - copy style of a polygon puts nothing; paste style only with one object;
// - the tag editor under a face region: its place, the person paths it
//   completes (renewed after a category was added), Enter, Escape, the
//   recent tags and their links, the tag stored with the file; a focused
//   face arms the hint and its label opens the editor;
// - go to keyword's category of a tag; add to gallery's user object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoPolygon.h"
#include "annotations/VXAnnoRegion.h"
#include "annotations/VXAnnoRessourceManager.h"
#include "base/RKMemFile.h"
#include "base/VXEvent.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXThesaurus.h"
#include "gui/VXAutoCompleteListBox.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/dialogs/DlgAnnoSaveToGallery.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/tests/CommandUpdateState.h"
#include "src/app/tests/viewer/DXCacheTestSupport.h"
#include "src/app/tests/viewer/ViewerSetTestSupport.h"
#include "src/app/viewer/RKViewerAnnoContainer.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerTagEditor.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "testsupport/ModalScript.h"
#include "testsupport/ResourceFiles.h"
#include "ui/Clipboard.h"
#include "ui/Keyboard.h"
#include "ui/MessageBox.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"

namespace {

// Drives one image window over two small pictures and a real engine, then checks the annotation
// layers, undo queue, clipboard and settings it leaves behind. A test stores face regions through
// the engine, shows the picture so that the window's container loads them, and then acts by mouse
// message, command or key. Gestures and pastes arrive as tasks in the application's task manager,
// from which the top one can be moved into a small manager that reports the undo to the window.
// Leaving a file stores its changed annotations, so the tests clear the modified flag or expect
// that write. The window is made after the services it uses and destroyed before them.
constexpr const char16_t* kAnnoPolygonKind = u"7C52292B-5329-4194-ADAF-2B7F7E0ABBE5";

// Hands the undone task's event to the window as the main frame does.
class AnnoFrameTasks : public CRKTaskManager {
 public:
  // Keeps a plain reference to the window, so the manager must not outlive it; UndoTop makes it as
  // a local for one undo.
  explicit AnnoFrameTasks(CRKViewerImageWnd& wnd) : CRKTaskManager(nullptr), m_wnd(wnd) {}
  // The base class finishes its part of the undo first and the window hears of it afterwards. The
  // event is a temporary that carries the task's pointer and its id text, so it is good for the
  // length of this call.
  void AfterUndo(VXTask* task, bool succeeded) override {
    CRKTaskManager::AfterUndo(task, succeeded);
    m_wnd.OnAppEvent(
        SAppEvent(CRKViewerImageWnd::eAppEventTaskUndone, task, 0, 0, task->ID().GetString(), nullptr, nullptr));
  }

 private:
  CRKViewerImageWnd& m_wnd;
};

// The upper left corner of a face as fractions of the picture. In the 400 by 300 pictures used
// here {0.2, 0.2} is pixel (80, 60), and the fixed size of 0.1 makes the face 40 by 30 pixels.
struct AnnoPlace {
  float x, y;
};

// One application, viewer, host and image window for each test. The folder, log, catalogue folder
// and engine come from the base fixture, so its SetUp has to run before pictures are added and its
// TearDown after the window has gone.
class ViewerAnnoEditTest : public dxcachetest::DXCacheFiles {
 protected:
  void SetUp() override {
    plat::ui::SetMonitorsForTesting("1920x1080+0+0");
    ASSERT_TRUE(dxcachetest::ViewerGui());
    // The store comes before everything that reads settings, and the DBID store below borrows its
    // connection.
    ASSERT_TRUE(VXSettingsStore::Instance()->Open(dir.Win(u"settings.vxs").c_str(), true, u"settings", true));
    // The database's own settings, where the recent tags live.
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    // The recent tags are read and written under this id. TearDown takes it back, since the
    // instance is shared by the whole process.
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    // A fatal assertion in a called function leaves that function alone, so the wrapper is what
    // stops SetUp here when the base set-up fails.
    ASSERT_NO_FATAL_FAILURE(DXCacheFiles::SetUp());
    ASSERT_TRUE(LoadMessages());
    ASSERT_TRUE(app_.CreateAppSettingsForTesting());
    ASSERT_TRUE(app_.StartTaskManagerForTesting());
    ASSERT_TRUE(app_.CreateClipboardManagerForTesting());
    // The application gets a bare pointer while the fixture keeps the engine, so TearDown must
    // take it back before the base class tears down.
    app_.LendEngineForTesting(engine.get());
    first_ = AddPicture(u"first.jpg");
    second_ = AddPicture(u"second.jpg");
    host_ = testsupport::MakeTestWindow(0, 0, 800, 600, nullptr, DefWindowProcW, WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(host_);
    // The window is given the addresses of the viewer and the log, and both outlive it.
    wnd_ = std::make_unique<CRKViewerImageWnd>(&viewer_, &log);
    ASSERT_TRUE(
        wnd_->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 600), CWnd::FromHandle(host_), 1000));
  }
  // GoogleTest calls this even when SetUp stopped at a failed assertion, so the window and the
  // host are tested before use. The order is the reverse of SetUp: window, host, the lent engine,
  // the base fixture, then the settings.
  void TearDown() override {
    if (wnd_ && wnd_->GetSafeHwnd()) wnd_->DestroyWindow();
    wnd_.reset();
    if (host_) DestroyWindow(host_);
    app_.LendEngineForTesting(nullptr);
    DXCacheFiles::TearDown();
    // The DBID store works on the connection of the main store, so it is closed before that one.
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
    VXSettingsStore::Instance()->Close();
    plat::ui::SetMonitorsForTesting(nullptr);
  }

  bool LoadMessages() {
    testsupport::ResourceFile file = testsupport::CompleteResourceFile(1, 5);
    // The button ids are the answers the paste test gives: 1001 keeps the object in the active
    // layer, and the other one has to agree with kPasteIntoSourceLayer for the source layer to be
    // chosen.
    file.Set("message_table",
             "<message_group><msg resid=\"VXR_MSG_VIEWER_PASTE_LAYER\"><m xml:lang=\"x-default\"><cap>Into {0} or "
             "{1}?</cap><button btnid=\"1001\">Active</button><button btnid=\"1002\">Source</button></m></msg>"
             "</message_group>");
    // The hint test compares the default text of a selected face with this string.
    file.Set("string_table",
             "<string_group><str resid=\"VXR_VIEWER_ANNO_DEFSTR_FACE\"><s xml:lang=\"x-default\">Who?</s></str>"
             "</string_group>");
    CString error;
    // The loader's error text is reported here, where it is known; the returned flag lets SetUp
    // stop.
    const bool loaded = CRKResManager::Instance()->Load(file.WriteTo(dir, "orvida5res.xml").c_str(), error, false);
    EXPECT_TRUE(loaded) << plat::ToUtf8(error.GetString());
    return loaded;
  }

  // Writes the picture to disk, enters it in the catalogue and returns its id. The checks are
  // EXPECT because a fatal assertion needs a function returning void, so after a failure the
  // function still runs on to the lookup.
  UINT AddPicture(const char16_t* name) {
    EXPECT_TRUE(dxcachetest::SaveQuarters(dir, name, 400, 300));
    CRKCatFile5 catFile(CString(name), 0, folder);
    EXPECT_EQ(engine->AddFile(&catFile), 10001u);
    return Id(name);
  }

  // Stores the layers, each named, with their faces at the relative places.
  void StoreFaces(UINT file, const std::vector<std::pair<CString, std::vector<AnnoPlace>>>& layers) {
    // Built apart from the window's container and written straight to the engine. A file already
    // on screen keeps its old objects until it is loaded again, which is why some tests show the
    // other picture in between.
    VXAnnoContainer stored(nullptr);
    stored.FileOid() = file;
    for (const auto& [name, faces] : layers) {
      VXAnnoLayer* layer = stored.AddLayer(name, nullptr, false);
      for (const AnnoPlace& at : faces) {
        auto* face = new VXAnnoRegion(layer);
        // Width and height are fixed fractions, so a face placed at x 0.96 reaches 1.06, beyond
        // the right edge. The paste test uses such a face.
        ASSERT_TRUE(face->CreateFace(CRKTaskAnnotations::kFaceShapeId, Gdiplus::RectF(at.x, at.y, 0.1f, 0.1f)));
        // The layer takes the object over; nothing here frees it afterwards.
        layer->AddObject(face, nullptr, true);
      }
    }
    ASSERT_TRUE(engine->AnnoManager().SetContainer(file, stored, CRKAnnoManager::eUpdateNone, 0, 0));
  }
  // A triangle drawn into the shown layer.
  static void AddTriangle(VXAnnoLayer& layer) {
    VXAnnoPolygon* triangle = VXAnnoPolygon::CreateInstance(&layer, VXAnnoObject::classPolygon, kAnnoPolygonKind);
    ASSERT_TRUE(triangle);
    // In a 400 by 300 picture the corners are (80, 180), (160, 180) and (120, 270). The middle of
    // their box, (120, 225), lies inside the triangle and well below the face at (80, 60), so a
    // press there meets the triangle alone.
    for (const Gdiplus::PointF& p :
         {Gdiplus::PointF(0.2f, 0.6f), Gdiplus::PointF(0.4f, 0.6f), Gdiplus::PointF(0.3f, 0.9f)})
      triangle->AddPoint(p);
    layer.AddObject(triangle);
  }

  void Show(UINT file) {
    wnd_->ShowFile(file, false);
    // Both conditions are needed: the ready state may still be that of the file shown before, and
    // the file id alone does not say that loading has ended. Callers look up layers and objects
    // anew after this.
    ASSERT_TRUE(dxcachetest::PumpUntil(
        [&] { return wnd_->GetState() == CRKDXWnd::eStateReady && wnd_->Annotations().FileOid() == file; }));
  }
  CRKViewerAnnoContainer& Container() { return wnd_->Annotations(); }
  // The name has to exist in the container shown now, and the same holds for Count.
  VXAnnoLayer& Layer(const CString& name) {
    VXAnnoLayer* layer = Container().GetLayerByName(name);
    EXPECT_TRUE(layer) << plat::ToUtf8(name.GetString());
    return *layer;
  }
  size_t Count(const CString& name) { return Layer(name).Objects().size(); }
  CRKTaskManager& Tasks() { return *app_.GetTaskManager(); }

  // A mouse message as the message loop hands it to the window first.
  void Mouse(UINT message, const Gdiplus::PointF& image) {
    const VXAnnoContainer::SProperties& view = Container().Properties();
    // The way from image to client pixels: take off the view's origin, multiply by the zoom, round
    // by adding a half. With origin -80 and zoom 2, x 120 becomes 200 * 2 + 0.5, cut to 400. The
    // cast cuts towards zero, so the rounding holds for points inside the window.
    POINT client{int((image.X - view.Origin.X) * view.Zoom + 0.5), int((image.Y - view.Origin.Y) * view.Zoom + 0.5)};
    POINT screen = client;
    ::ClientToScreen(wnd_->GetSafeHwnd(), &screen);
    // The wParam tells the button's state after the event: held for press and move, which makes
    // the move a drag, and clear for the release. The position goes in twice, as client
    // coordinates in lParam and as screen coordinates in pt.
    MSG msg{wnd_->GetSafeHwnd(),
            message,
            message == WM_LBUTTONUP ? 0u : UINT(MK_LBUTTON),
            MAKELPARAM(client.x, client.y),
            0,
            screen};
    wnd_->PreTranslateMessage(&msg);
  }
  void Drag(const Gdiplus::PointF& from, const Gdiplus::PointF& to) {
    Mouse(WM_LBUTTONDOWN, from);
    // A stop halfway gives the gesture two moves to follow. From (100, 75) to (140, 105) it passes
    // (120, 90), and the release comes where the last move ended.
    Mouse(WM_MOUSEMOVE, Gdiplus::PointF((from.X + to.X) / 2, (from.Y + to.Y) / 2));
    Mouse(WM_MOUSEMOVE, to);
    Mouse(WM_LBUTTONUP, to);
  }
  // SendMessage returns after the handler has finished, modal dialogs included. Answers to a
  // dialog therefore have to be in place before the call.
  void Command(UINT id) { wnd_->SendMessage(WM_COMMAND, id, 0); }

  // The top task undone by a manager that, like the main frame, hands the
  // undone task's event to the window.
  void UndoTop() {
    ASSERT_GE(Tasks().UndoQueueLength(), 1u);
    VXTask* top = Tasks().GetTopUndo();
    // Taken off the application's queue before the other manager gets it, so that the task never
    // stands in two queues. The application's queue is one shorter afterwards, which the callers
    // check.
    Tasks().UndoQueue().pop_back();
    AnnoFrameTasks frame(*wnd_);
    frame.Add(top);
    ASSERT_TRUE(frame.Undo());
  }

  // A block of 523 as another program may write it.
  void PutBlock(UINT format, const std::vector<BYTE>& bytes) {
    CRKMemFile stream(false, 4096, 4096);
    // An empty vector may have no data pointer at all, so nothing is written for it.
    if (!bytes.empty()) stream.Write(bytes.data(), UINT(bytes.size()));
    // Writing leaves the position at the end of the stream; the clipboard manager is given it from
    // the start.
    stream.Rewind();
    VXClipboardManager& clipboard = *app_.GetClipboardManager();
    ASSERT_TRUE(clipboard.Open(true));
    ASSERT_TRUE(clipboard.SetClipboardData(format, stream, 0));
    ASSERT_TRUE(clipboard.Close());
  }

  // ---- the tag editor
  // The face focused, as a click on it leaves it, and the editor opened.
  CRKViewerTagEditor& OpenEditor(VXAnnoObject* face) {
    VXAnnoLayer* layer = face->Layer();
    // Selection comes before focus, and both before the command, which acts on the focused object.
    layer->SelectObject(face, true);
    layer->FocusObject(face);
    Command(CRKViewerImageWnd::eCmdAnnoEditTag);
    EXPECT_TRUE(wnd_->IsTagEditorActive());
    CRKViewerTagEditor* editor = wnd_->TagEditor();
    EXPECT_TRUE(editor && editor->GetSafeHwnd());
    // The tag reaches the edit after 200 ms.
    EXPECT_TRUE(dxcachetest::PumpUntil([&] {
      plat::ui::WindowTimerStateForTesting timer{};
      CString shown;
      editor->Edit().GetWindowText(shown);
      // The timer check matters for an empty tag: the edit equals it from the start, so the text
      // alone would end the wait with the delayed fill still to come.
      return !plat::ui::WindowTimerForTesting(editor->GetSafeHwnd(), CRKViewerTagEditor::kTimerShowText, &timer) &&
             shown == face->GetTag();
    }));
    return *editor;
  }
  void Key(CRKViewerTagEditor& editor, WPARAM key) {
    MSG msg{editor.Edit().GetSafeHwnd(), WM_KEYDOWN, key, 0, 0, {0, 0}};
    // A key that is taken before dispatch must not be sent as well. Escape shows why: its first
    // press closes the list and the second the editor, and a doubled key would do both at once.
    if (!editor.Edit().PreTranslateMessage(&msg)) editor.Edit().SendMessage(WM_KEYDOWN, key, 0);
  }
  void Type(CRKViewerTagEditor& editor, const CString& text) {
    // Replaces the whole text, so an empty string clears the edit. The caret then goes to the end,
    // where typing would have left it.
    editor.Edit().SetWindowText(text);
    editor.Edit().SetSel(text.GetLength(), text.GetLength());
  }
  bool WaitClosed() {
    // Pumps messages, so callers need not rely on Enter, Escape or a link closing the editor
    // within the call itself.
    return dxcachetest::PumpUntil([&] { return !wnd_->IsTagEditorActive(); });
  }
  // Read from the settings and not from the editor, so it shows what was really kept. The oldest
  // tag comes first and the newest last.
  static std::vector<CString> StoredRecent() {
    std::vector<CString> recent;
    VXSettingsStore::DBIDInstance()->GetStringVectorU(CRKViewerTagEditor::kKeyRecent, recent);
    return recent;
  }
  // Looked up at each call because showing a file again may bring new objects. The layer must hold
  // at least one object.
  VXAnnoObject* Face() { return Layer(u"Persons").Objects().front(); }

  COrvidaApp app_;
  CRKViewerWnd viewer_;
  HWND host_ = nullptr;
  // Declared after the viewer and the application, so it is destroyed before them, also where
  // TearDown has not reset it.
  std::unique_ptr<CRKViewerImageWnd> wnd_;
  UINT first_ = 0, second_ = 0;
};

// ---- gestures

TEST_F(ViewerAnnoEditTest, EachGestureIsOneUndoStepThatTheTaskManagerUndoes) {
  struct Case {
    const char* name;
    bool polygon;  // the triangle, else the face
    int kind;
  };
  const Case cases[] = {
      {"move", false, CRKTaskAnnotations::eKindObjectMove},
      {"resize", false, CRKTaskAnnotations::eKindObjectResize},
      {"rotate", true, CRKTaskAnnotations::eKindObjectRotate},
  };
  StoreFaces(first_, {{u"Persons", {{0.2f, 0.2f}}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Going by the other picture loads the stored state again and drops the triangle of the round
    // before. The count of two below depends on it: the face at index 0, the new triangle at 1.
    Show(second_);
    Show(first_);
    VXAnnoLayer& layer = Layer(u"Persons");
    ASSERT_NO_FATAL_FAILURE(AddTriangle(layer));
    ASSERT_EQ(layer.Objects().size(), 2u);
    VXAnnoObject* object = layer.Objects()[c.polygon ? 1 : 0];
    ASSERT_EQ(object->ClassID(), c.polygon ? VXAnnoObject::classPolygon : VXAnnoObject::classRegion);
    // Place and angle are copied before the gesture. The checks after it look the object up again
    // by index instead of keeping this pointer across the undo.
    const Gdiplus::RectF box = object->GetAbsoluteBoundingRect();
    const float angle = object->GetAngle();
    const Gdiplus::RectF frame = object->HandleFrame();
    const Gdiplus::SizeF grip = object->GripperSize();
    // A move starts in the middle of the object. For the face the box is (80, 60) with 40 by 30
    // pixels, so the press is at (100, 75).
    Gdiplus::PointF from(box.X + box.Width / 2, box.Y + box.Height / 2);
    if (c.kind == CRKTaskAnnotations::eKindObjectResize)
      from = VXAnnoObject::HandlePoint(frame, VXAnnoObject::htBottomRight);
    // The rotation handle is met below the frame, centred, three gripper heights under the lower
    // edge. It scales with the gripper, so the point is worked out from its size and not fixed in
    // pixels.
    if (c.kind == CRKTaskAnnotations::eKindObjectRotate)
      from = Gdiplus::PointF(frame.X + frame.Width / 2, frame.Y + frame.Height + 3 * grip.Height);
    // Selected first: the handles answer only on a selected object.
    Mouse(WM_LBUTTONDOWN, Gdiplus::PointF(box.X + box.Width / 2, box.Y + box.Height / 2));
    Mouse(WM_LBUTTONUP, Gdiplus::PointF(box.X + box.Width / 2, box.Y + box.Height / 2));
    // A press and release without a move selects and records nothing.
    ASSERT_EQ(Tasks().UndoQueueLength(), 0u);
    // 40 and 30 pixels are far beyond the half pixel allowed in the comparison below, so a gesture
    // that did nothing cannot pass for one that worked.
    Drag(from, Gdiplus::PointF(from.X + 40, from.Y + 30));
    ASSERT_EQ(Tasks().UndoQueueLength(), 1u);
    // The cast gives null for a task of another type, which the assertion catches before the kind
    // and file are read.
    auto* task = dynamic_cast<CRKTaskAnnotations*>(Tasks().GetTopUndo());
    ASSERT_TRUE(task);
    EXPECT_EQ(task->GetKind(), c.kind);
    EXPECT_EQ(task->GetFileId(), first_);
    EXPECT_TRUE(Container().Modified());
    // The snapshot taken when the gesture began has gone into the queued task, so none waits for
    // the next gesture.
    EXPECT_FALSE(Container().HasPendingTask());
    // Half a pixel and a hundredth of the angle's unit are allowed, as places are kept as float
    // fractions and come back through a multiplication.
    const auto same = [](const VXAnnoObject& object, const Gdiplus::RectF& rect, float turned) {
      const Gdiplus::RectF now = object.GetAbsoluteBoundingRect();
      return std::abs(now.X - rect.X) < 0.5f && std::abs(now.Y - rect.Y) < 0.5f &&
             std::abs(now.Width - rect.Width) < 0.5f && std::abs(now.Height - rect.Height) < 0.5f &&
             std::abs(object.GetAngle() - turned) < 0.01f;
    };
    // Shows that the gesture changed something; without this the check after the undo would also
    // pass for a drag that had no effect.
    EXPECT_FALSE(same(*Layer(u"Persons").Objects()[c.polygon ? 1 : 0], box, angle));
    UndoTop();
    EXPECT_TRUE(same(*Layer(u"Persons").Objects()[c.polygon ? 1 : 0], box, angle));
    EXPECT_EQ(Tasks().UndoQueueLength(), 0u);
    // Undone and left unchanged: nothing for the file is stored anew.
    Container().SetModified(false);
  }
}

TEST_F(ViewerAnnoEditTest, ACancelledGestureLeavesNoStepAndARefusedEndNoTaskForTheNext) {
  StoreFaces(first_, {{u"Persons", {{0.2f, 0.2f}}}});
  Show(first_);
  CRKViewerAnnoContainer& container = Container();
  VXAnnoObject* face = Layer(u"Persons").Objects().front();
  // The container's handlers are called directly, without the mouse, so that begin and end can be
  // set apart and the file changed between them.
  container.OnBeginObjectMove(face);
  EXPECT_TRUE(container.HasPendingTask());
  // The second argument says that the gesture was cancelled: true drops the pending task, false
  // records it.
  container.OnEndObjectMove(face, true);
  EXPECT_FALSE(container.HasPendingTask());
  EXPECT_EQ(Tasks().UndoQueueLength(), 0u);
  EXPECT_FALSE(container.Modified());
  // Begun for one file, ended when the container holds another: the end is
  // refused, and the next gesture records under a snapshot of its own.
  container.OnBeginObjectResize(face);
  container.FileOid() = second_;
  // Passed as finished, not cancelled, so the changed file id is the one reason left for refusing
  // it.
  container.OnEndObjectResize(face, false);
  EXPECT_FALSE(container.HasPendingTask());
  EXPECT_EQ(Tasks().UndoQueueLength(), 0u);
  // File and kind of the recorded task tell the snapshots apart: one left over from the resize
  // would name the first file and the resize kind.
  container.OnBeginObjectMove(face);
  container.OnEndObjectMove(face, false);
  ASSERT_EQ(Tasks().UndoQueueLength(), 1u);
  auto* task = dynamic_cast<CRKTaskAnnotations*>(Tasks().GetTopUndo());
  ASSERT_TRUE(task);
  EXPECT_EQ(task->GetFileId(), second_);
  EXPECT_EQ(task->GetKind(), CRKTaskAnnotations::eKindObjectMove);
  // The container gets its own file id back and a clear flag, so that closing the window does not
  // store these faces under the second picture.
  container.FileOid() = first_;
  container.SetModified(false);
}

// ---- the clipboard

TEST_F(ViewerAnnoEditTest, PastedIntoTheSameImageObjectsLandBesideTheCopiedOnes) {
  StoreFaces(first_, {{u"Persons", {{0.3f, 0.2f}, {0.96f, 0.5f}}}});
  Show(first_);
  VXAnnoLayer& layer = Layer(u"Persons");
  // Select all, copy and paste work on the active layer, so it is set before the commands.
  Container().SetActiveLayer(&layer);
  Command(CRKViewerImageWnd::eCmdAnnoSelectAll);
  ASSERT_EQ(apptest::UpdateCommand(*wnd_, CRKViewerImageWnd::eCmdPaste).enabled, 0);
  Command(CRKViewerImageWnd::eCmdCopy);
  EXPECT_TRUE(::IsClipboardFormatAvailable(VXClipboardManager::eFormatFiles));
  ASSERT_TRUE(::IsClipboardFormatAvailable(VXClipboardManager::eFormatAnnotations));
  ASSERT_EQ(apptest::UpdateCommand(*wnd_, CRKViewerImageWnd::eCmdPaste).enabled, 1);
  Command(CRKViewerImageWnd::eCmdPaste);
  ASSERT_EQ(layer.Objects().size(), 4u);
  // 0.30 + 0.05 gives 0.35. For the face at 0.96 the same step would give 1.01, so it goes the
  // other way, to 0.91.
  EXPECT_NEAR(layer.Objects()[2]->GetLocation().X, 0.35f, 1e-4);
  EXPECT_NEAR(layer.Objects()[3]->GetLocation().X, 0.91f, 1e-4);
  EXPECT_NEAR(layer.Objects()[3]->GetLocation().Y, 0.5f, 1e-4);
  EXPECT_TRUE(layer.Objects()[3]->GetFocused());
  ASSERT_EQ(Tasks().UndoQueueLength(), 1u);
  EXPECT_EQ(dynamic_cast<CRKTaskAnnotations*>(Tasks().GetTopUndo())->GetKind(), CRKTaskAnnotations::eKindObjectPaste);
  // One step: undone, both go.
  UndoTop();
  EXPECT_EQ(Count(u"Persons"), 2u);
}

TEST_F(ViewerAnnoEditTest, IntoAnotherImageTheLayerQuestionComesPerObjectOnlyWhenTheSourceLayerIsThere) {
  struct Case {
    const char* name;
    bool sourceLayerThere;
    int answer;
    size_t questions, intoNotes, intoPersons;
  };
  // Keeping the active layer settles one object at a time, so two faces ask twice. Choosing the
  // source layer holds for the rest of the paste: one question, and both faces land in Persons.
  // Without a layer of that name no dialog comes and the answer 1001 goes unused.
  const Case cases[] = {
      {"kept in the active layer", true, 1001, 2, 2, 0},
      {"the source layer chosen", true, CRKViewerImageWnd::kPasteIntoSourceLayer, 1, 0, 2},
      {"no layer of that name", false, 1001, 0, 2, 0},
  };
  StoreFaces(first_, {{u"Persons", {{0.3f, 0.2f}, {0.6f, 0.2f}}}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.sourceLayerThere)
      StoreFaces(second_, {{u"Notes", {}}, {u"Persons", {}}});
    else
      StoreFaces(second_, {{u"Notes", {}}});
    Show(first_);
    Container().SetActiveLayer(&Layer(u"Persons"));
    Command(CRKViewerImageWnd::eCmdAnnoSelectAll);
    Command(CRKViewerImageWnd::eCmdCopy);
    Show(second_);
    Container().SetActiveLayer(&Layer(u"Notes"));
    {
      // The answers live for this paste alone, and their list of shown dialogs counts the
      // questions.
      viewersettest::DialogAnswers answers(c.answer);
      Command(CRKViewerImageWnd::eCmdPaste);
      EXPECT_EQ(answers.shown.size(), c.questions);
    }
    EXPECT_EQ(Count(u"Notes"), c.intoNotes);
    // Count needs a layer that exists, and the last case has no Persons layer to ask for.
    if (c.sourceLayerThere) EXPECT_EQ(Count(u"Persons"), c.intoPersons);
    // Not from this file: the objects keep their places.
    for (const VXAnnoLayer* layer : Container().Layers())
      for (const VXAnnoObject* object : layer->Objects())
        EXPECT_TRUE(std::abs(object->GetLocation().X - 0.3f) < 1e-4 || std::abs(object->GetLocation().X - 0.6f) < 1e-4);
    // With the flag clear, leaving the file does not store the pasted faces, so the next round
    // starts from what StoreFaces wrote. The queue is emptied so that no task of this round stays
    // behind.
    Container().SetModified(false);
    Tasks().Clear();
  }
}

TEST_F(ViewerAnnoEditTest, ADamagedBlockPastesNothing) {
  StoreFaces(first_, {{u"Persons", {{0.3f, 0.2f}}}});
  Show(first_);
  Container().SetActiveLayer(&Layer(u"Persons"));
  // A whole block to damage: one face as copy writes it.
  Command(CRKViewerImageWnd::eCmdAnnoSelectAll);
  Command(CRKViewerImageWnd::eCmdCopy);
  CRKMemFile copied(false, 4096, 4096);
  DWORD header = 0;
  ASSERT_TRUE(app_.GetClipboardManager()->GetClipboardData(VXClipboardManager::eFormatAnnotations, copied, header));
  std::vector<BYTE> whole(size_t(copied.GetFileSize()));
  copied.Read(whole.data(), UINT(whole.size()));
  // Takes the block by value and changes the copy, so the whole block stays intact for the later
  // cases and the final paste.
  const auto withCount = [](std::vector<BYTE> bytes, size_t at, int count) {
    std::memcpy(bytes.data() + at, &count, 4);
    return bytes;
  };
  // The layer id text, then the file id: the count follows them.
  CRKMemFile head(false, 4096, 4096);
  // The offset is measured by writing the same two fields to a stream, because the id text has no
  // length fixed here.
  head << Layer(u"Persons").ID() << UINT(first_);
  const size_t countAt = size_t(head.GetFileSize());
  std::vector<BYTE> tiny(16, 0);
  const int million = 1000000;
  // After the million at offset 8 just four bytes are left, so the announced objects cannot be
  // there. The paste has to end on the missing bytes, whatever the count says.
  std::memcpy(tiny.data() + 8, &million, 4);
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    bool beeps;  // damaged; an object of an unknown class is only left out
  };
  std::vector<BYTE> unknown = whole;
  const int unknownClass = 777;
  // The class number is the first field of the record, right after the four bytes of the count.
  // The rest of the record stays readable, so the object can be stepped over without a beep.
  std::memcpy(unknown.data() + countAt + 4, &unknownClass, 4);
  const std::vector<Case> cases = {
      {"a million objects in 16 bytes", tiny, true},
      {"two objects announced, one there", withCount(whole, countAt, 2), true},
      {"the record cut short", std::vector<BYTE>(whole.begin(), whole.end() - 6), true},
      {"an object of no known class", unknown, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(PutBlock(VXClipboardManager::eFormatAnnotations, c.bytes));
    // The counter runs on through the process, so each case compares with its own starting value.
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    Command(CRKViewerImageWnd::eCmdPaste);
    EXPECT_EQ(plat::ui::MessageBeepsForTesting(), beeps + (c.beeps ? 1u : 0u));
    EXPECT_EQ(Count(u"Persons"), 1u);
    EXPECT_EQ(Tasks().UndoQueueLength(), 0u);
  }
  // The block itself pastes.
  ASSERT_NO_FATAL_FAILURE(PutBlock(VXClipboardManager::eFormatAnnotations, whole));
  // The undamaged block goes through the same helper and pastes, which shows that the refusals
  // above come from the damage and not from the way the block was put there.
  Command(CRKViewerImageWnd::eCmdPaste);
  EXPECT_EQ(Count(u"Persons"), 2u);
}

TEST_F(ViewerAnnoEditTest, StyleIsCopiedFromOneObjectOtherThanAPolygonAndPastedOnlyAsOne) {
  StoreFaces(first_, {{u"Persons", {{0.3f, 0.2f}, {0.6f, 0.2f}}}});
  Show(first_);
  VXAnnoLayer& layer = Layer(u"Persons");
  ASSERT_NO_FATAL_FAILURE(AddTriangle(layer));
  Container().SetActiveLayer(&layer);
  // Emptied first, so that a style left from before cannot be taken for one written by the refused
  // copy.
  ASSERT_TRUE(app_.GetClipboardManager()->Clear(false));
  // The polygon focused: nothing goes to the clipboard.
  layer.SelectObject(layer.Objects()[2], true);
  layer.FocusObject(layer.Objects()[2]);
  Command(CRKViewerImageWnd::eCmdAnnoCopyStyle);
  EXPECT_FALSE(::IsClipboardFormatAvailable(VXClipboardManager::eFormatAnnotationStyle));
  // A face's style, pasted onto the other face: one step.
  layer.SelectObject(layer.Objects()[0], true);
  layer.FocusObject(layer.Objects()[0]);
  Command(CRKViewerImageWnd::eCmdAnnoCopyStyle);
  ASSERT_TRUE(::IsClipboardFormatAvailable(VXClipboardManager::eFormatAnnotationStyle));
  CRKMemFile copied(false, 4096, 4096);
  DWORD header = 0;
  ASSERT_TRUE(app_.GetClipboardManager()->GetClipboardData(VXClipboardManager::eFormatAnnotationStyle, copied, header));
  std::vector<BYTE> whole(size_t(copied.GetFileSize()));
  copied.Read(whole.data(), UINT(whole.size()));
  // Selected but not focused: the selection is enough to enable paste style and to receive it.
  layer.SelectObject(layer.Objects()[1], true);
  EXPECT_EQ(apptest::UpdateCommand(*wnd_, CRKViewerImageWnd::eCmdAnnoPasteStyle).enabled, 1);
  Command(CRKViewerImageWnd::eCmdAnnoPasteStyle);
  ASSERT_EQ(Tasks().UndoQueueLength(), 1u);
  EXPECT_EQ(dynamic_cast<CRKTaskAnnotations*>(Tasks().GetTopUndo())->GetKind(),
            CRKTaskAnnotations::eKindObjectPasteStyle);
  // The same block claiming none or two objects changes nothing.
  CRKMemFile head(false, 4096, 4096);
  head << layer.ID() << UINT(first_);
  const size_t countAt = size_t(head.GetFileSize());
  for (const int count : {0, 2}) {
    SCOPED_TRACE(count);
    std::vector<BYTE> bytes = whole;
    std::memcpy(bytes.data() + countAt, &count, 4);
    // For two objects the record after the count is appended once more, so the block is complete
    // and the number of objects is the one thing against it. For none, the old record simply
    // follows a count of zero.
    if (count == 2) bytes.insert(bytes.end(), whole.begin() + countAt + 4, whole.end());
    ASSERT_NO_FATAL_FAILURE(PutBlock(VXClipboardManager::eFormatAnnotationStyle, bytes));
    Command(CRKViewerImageWnd::eCmdAnnoPasteStyle);
    // Still the one step of the good paste above.
    EXPECT_EQ(Tasks().UndoQueueLength(), 1u);
  }
  EXPECT_EQ(Count(u"Persons"), 3u);
}

// ---- the tag editor

TEST_F(ViewerAnnoEditTest, TheTagEditorOpensCentredUnderANarrowFaceAndCompletesThePersonPaths) {
  engine->VXPGetProperty(CRKAnnoManager::eOptKeywordBasePaths)->SetString(u"Persons");
  // Annecy begins with An as Anna does, so it would show up in the list below if the keywords were
  // not limited to the base path.
  for (const char16_t* person : {u"Persons|Anna", u"Persons|Ben", u"Places|Annecy"})
    ASSERT_EQ(engine->Thesaurus()->AddElemFromPath(CString(VXThesaurus::VIRTUAL_KEYWORDS), person, u"|",
                                                   engine->Metabase().LangID(), 0),
              VXThesaurus::Ok);
  // A face 120 pixels wide on the screen.
  StoreFaces(first_, {{u"Persons", {{0.3f, 0.2f}}}});
  Show(first_);
  // The first showing serves to learn the zoom, which the face's width depends on. At a zoom of 2
  // the fraction is 120 / 800 = 0.15, which is 60 image pixels and 120 on the screen.
  const double zoom = Container().Properties().Zoom;
  VXAnnoContainer stored(nullptr);
  VXAnnoLayer* persons = stored.AddLayer(u"Persons", nullptr, false);
  auto* face = new VXAnnoRegion(persons);
  ASSERT_TRUE(face->CreateFace(CRKTaskAnnotations::kFaceShapeId,
                               Gdiplus::RectF(0.3f, 0.2f, float(120.0 / (400 * zoom)), 0.1f)));
  persons->AddObject(face, nullptr, true);
  ASSERT_TRUE(engine->AnnoManager().SetContainer(first_, stored, CRKAnnoManager::eUpdateNone, 0, 0));
  Show(second_);
  Show(first_);
  CRKViewerTagEditor& editor = OpenEditor(Face());
  const Gdiplus::RectF box = Face()->GetAbsoluteBoundingRect();
  const VXAnnoContainer::SProperties& view = Container().Properties();
  CRect placed;
  editor.GetWindowRect(&placed);
  // The expected place is worked out in the window's client coordinates, so the screen rectangle
  // is brought into them first.
  wnd_->ScreenToClient(&placed);
  const int w = int(box.Width * view.Zoom);
  EXPECT_NEAR(w, 120, 1);
  EXPECT_EQ(placed.Width(), 300);
  // The editor is wider than the face: (120 - 300) / 2 is -90, so it starts 90 pixels left of the
  // face and stands out equally on the right.
  EXPECT_EQ(placed.left, (w - 300) / 2 + int((box.X - view.Origin.X) * view.Zoom));
  EXPECT_EQ(placed.top, int((box.Y + box.Height - view.Origin.Y) * view.Zoom));
  // The persons of the thesaurus, and no other keyword.
  const std::vector<CString>& keywords = editor.Keywords();
  EXPECT_EQ(keywords.size(), 2u);
  EXPECT_TRUE(std::none_of(keywords.begin(), keywords.end(), [](const CString& k) { return k.Find(u"Annecy") >= 0; }));
  Type(editor, u"An");
  // The list comes up while messages are pumped, not within the call that set the text.
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return editor.Edit().ListVisible(); }));
  VXAutoCompleteListBox* list = editor.Edit().List();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->GetCount(), 1);
  CString offered;
  list->GetText(0, offered);
  EXPECT_TRUE(offered.Find(u"Anna") >= 0) << plat::ToUtf8(offered.GetString());
  // Escape closes the list first, then cancels: the tag stays.
  Key(editor, VK_ESCAPE);
  EXPECT_FALSE(editor.Edit().ListVisible());
  EXPECT_TRUE(wnd_->IsTagEditorActive());
  Key(editor, VK_ESCAPE);
  ASSERT_TRUE(WaitClosed());
  // Closing destroys the window while the editor object stays, so the reference can still be asked
  // for its handle.
  EXPECT_FALSE(editor.GetSafeHwnd());
  EXPECT_EQ(Face()->GetTag(), CString());
  EXPECT_FALSE(Container().Modified());
  EXPECT_TRUE(StoredRecent().empty());
}

TEST_F(ViewerAnnoEditTest, EnterWritesTheTagThatIsStoredWithTheFileAndAnEmptyEditClearsIt) {
  StoreFaces(first_, {{u"Persons", {{0.3f, 0.2f}}}});
  Show(first_);
  struct Case {
    const char16_t* typed;
    // What the container reports right after Enter. Each round begins with a freshly loaded file,
    // so a tag equal to the stored one leaves the flag clear.
    bool modified;
    std::vector<CString> recent;
  };
  const Case cases[] = {
      {u"Persons|Anna", true, {u"Persons|Anna"}},
      // Unchanged: the modified flag stays as it was.
      {u"Persons|Anna", false, {u"Persons|Anna"}},
      // Empty: the tag goes, the recent tags stay.
      {u"", true, {u"Persons|Anna"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.typed));
    CRKViewerTagEditor& editor = OpenEditor(Face());
    Type(editor, c.typed);
    Key(editor, VK_RETURN);
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(Face()->GetTag(), CString(c.typed));
    EXPECT_EQ(Container().Modified(), c.modified);
    EXPECT_EQ(StoredRecent(), c.recent);
    // Stored when the window leaves the file, read back when it comes again.
    Show(second_);
    // Read from the engine into a container of its own, so the check does not depend on what the
    // window still holds in memory.
    VXAnnoContainer back(nullptr);
    ASSERT_TRUE(engine->AnnoManager().GetContainer(first_, back, 0));
    VXAnnoLayer* kept = back.GetLayerByName(u"Persons");
    ASSERT_TRUE(kept && !kept->Objects().empty());
    EXPECT_EQ(kept->Objects().front()->GetTag(), CString(c.typed));
    Show(first_);
    EXPECT_EQ(Face()->GetTag(), CString(c.typed));
  }
}

// The tag reaches the edit a moment after the editor opens: a name typed at
// once stays, an untouched edit shows the tag.
TEST_F(ViewerAnnoEditTest, ANameTypedBeforeTheTagShowsStaysInTheEditor) {
  StoreFaces(first_, {{u"Persons", {{0.3f, 0.2f}}}});
  Show(first_);
  Face()->SetTag(u"Persons|Anna");
  for (const bool typing : {false, true}) {
    SCOPED_TRACE(typing ? "typed at once" : "untouched");
    // The steps of OpenEditor without its wait, because what happens during that wait is the
    // subject here.
    VXAnnoLayer* layer = Face()->Layer();
    layer->SelectObject(Face(), true);
    layer->FocusObject(Face());
    Command(CRKViewerImageWnd::eCmdAnnoEditTag);
    CRKViewerTagEditor* editor = wnd_->TagEditor();
    ASSERT_TRUE(editor && editor->GetSafeHwnd());
    if (typing)
      for (const char16_t c : std::u16string_view(u"Ben")) editor->Edit().SendMessage(WM_CHAR, c, 0);
    // Waits for the timer alone; which text then stands in the edit is what the test finds out.
    ASSERT_TRUE(dxcachetest::PumpUntil([&] {
      plat::ui::WindowTimerStateForTesting timer{};
      return !plat::ui::WindowTimerForTesting(editor->GetSafeHwnd(), CRKViewerTagEditor::kTimerShowText, &timer);
    }));
    CString shown;
    editor->Edit().GetWindowText(shown);
    EXPECT_EQ(shown, CString(typing ? u"Ben" : u"Persons|Anna"));
    // True closes without a commit: Ben stays out of the tag, and the tag is the same for both
    // rounds.
    wnd_->CloseTagEditor(true);
    EXPECT_EQ(Face()->GetTag(), CString(u"Persons|Anna"));
  }
}

TEST_F(ViewerAnnoEditTest, TheRecentTagsKeepTwentyNewestFirstAndALinkCommitsAtOnce) {
  std::vector<CString> twenty;
  for (int i = 0; i < 20; ++i) {
    CString tag;
    tag.Format(u"Persons|P%02d", i);
    twenty.push_back(tag);
  }
  ASSERT_TRUE(VXSettingsStore::DBIDInstance()->SetStringVectorU(CRKViewerTagEditor::kKeyRecent, twenty));
  StoreFaces(first_, {{u"Persons", {{0.3f, 0.2f}}}});
  Show(first_);
  // The 21st drops the oldest.
  {
    CRKViewerTagEditor& editor = OpenEditor(Face());
    EXPECT_EQ(editor.RecentTags(), twenty);
    // The markup characters serve the check of the links further down, where they must come out
    // escaped.
    Type(editor, u"Persons|New <one> & \"more\"");
    Key(editor, VK_RETURN);
    ASSERT_TRUE(WaitClosed());
  }
  // The list held P00 to P19 with the oldest first. The new tag makes twenty-one, P00 goes, and
  // P01 to P19 and the new one are left.
  std::vector<CString> expected(twenty.begin() + 1, twenty.end());
  expected.push_back(u"Persons|New <one> & \"more\"");
  EXPECT_EQ(StoredRecent(), expected);
  // An existing tag moves to the newest place instead of coming twice.
  {
    CRKViewerTagEditor& editor = OpenEditor(Face());
    Type(editor, u"Persons|P05");
    Key(editor, VK_RETURN);
    ASSERT_TRUE(WaitClosed());
  }
  expected.erase(std::find(expected.begin(), expected.end(), CString(u"Persons|P05")));
  expected.push_back(u"Persons|P05");
  EXPECT_EQ(StoredRecent(), expected);
  // The links, newest first, show their texts as written; the first link
  // commits its tag at once.
  CRKViewerTagEditor& editor = OpenEditor(Face());
  const std::string page = plat::ToUtf8(editor.Recent().GetMarkupText().GetString());
  // The angle brackets around the first text match it as the visible text of a link and not inside
  // an attribute.
  const size_t newest = page.find(">Persons|P05<"), escaped = page.find("Persons|New &lt;one&gt; &amp;");
  EXPECT_NE(newest, std::string::npos);
  EXPECT_NE(escaped, std::string::npos);
  EXPECT_LT(newest, escaped);
  ASSERT_TRUE(editor.Recent().GetPage());
  // Paints the page before the click, so that the links have their places when the mouse messages
  // arrive.
  editor.Recent().UpdateWindow();
  // A point near the upper left corner of the control, where the first and so the newest link
  // stands.
  const LPARAM at = MAKELPARAM(10, 8);
  editor.Recent().SendMessage(WM_MOUSEMOVE, 0, at);
  editor.Recent().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
  editor.Recent().SendMessage(WM_LBUTTONUP, 0, at);
  ASSERT_TRUE(WaitClosed());
  EXPECT_EQ(Face()->GetTag(), CString(u"Persons|P05"));
  // The tag chosen was already the newest, so the stored order stays as it was.
  EXPECT_EQ(StoredRecent(), expected);
}

TEST_F(ViewerAnnoEditTest, AFocusedFaceArmsTheHintItsLabelOpensTheEditorAndANewCategoryRenewsThePersons) {
  engine->VXPGetProperty(CRKAnnoManager::eOptKeywordBasePaths)->SetString(u"Persons");
  const auto person = [&](const char16_t* path) {
    return engine->Thesaurus()->AddElemFromPath(CString(VXThesaurus::VIRTUAL_KEYWORDS), path, u"|",
                                                engine->Metabase().LangID(), 0);
  };
  ASSERT_EQ(person(u"Persons|Anna"), VXThesaurus::Ok);
  StoreFaces(first_, {{u"Persons", {{0.3f, 0.2f}}}});
  Show(first_);
  VXAnnoObject* face = Face();
  // Unselected, a face has the library's text; selected or focused, the
  // question who it is.
  EXPECT_EQ(Container().GetDefaultText(face), CString());
  face->Layer()->SelectObject(face, true);
  face->Layer()->FocusObject(face);
  EXPECT_EQ(Container().GetDefaultText(face), CString(u"Who?"));
  plat::ui::WindowTimerStateForTesting timer{};
  // Focusing the face armed this timer on the image window; the call fails if no such timer runs.
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(wnd_->GetSafeHwnd(), CRKViewerImageWnd::eTimerEditTagInfo, &timer));
  EXPECT_EQ(timer.elapse, CRKViewerAnnoContainer::kEditTagInfoMs);
  // A press on the face's label: the editor opens 200 ms later.
  Container().OnBeginTextEdit(face);
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return wnd_->IsTagEditorActive(); }));
  CRKViewerTagEditor& editor = *wnd_->TagEditor();
  EXPECT_EQ(editor.Keywords().size(), 1u);
  Key(editor, VK_ESCAPE);
  ASSERT_TRUE(WaitClosed());
  // A person added: the list stays until a category was added.
  ASSERT_EQ(person(u"Persons|Ben"), VXThesaurus::Ok);
  // The thesaurus now has Ben too, but the editor still offers the list it read at the first
  // opening, with Anna alone.
  EXPECT_EQ(OpenEditor(face).Keywords().size(), 1u);
  // Closed by a selection, without a commit.
  face->Layer()->SelectObject(face, true);
  EXPECT_FALSE(wnd_->IsTagEditorActive());
  EXPECT_FALSE(editor.GetSafeHwnd());
  // The application event carries just the address of this one, so it has to live until the window
  // has handled it.
  VXEvent added(SEventID{CRKEngine5::kEventGroup, 500}, 0u, 0u, nullptr, nullptr, nullptr, 0, 0);
  wnd_->OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &added));
  // The event made the window drop the old list, and this opening reads both persons.
  EXPECT_EQ(OpenEditor(face).Keywords().size(), 2u);
  Key(editor, VK_ESCAPE);
  ASSERT_TRUE(WaitClosed());
  EXPECT_FALSE(Container().Modified());
}

// ---- go to keyword

TEST_F(ViewerAnnoEditTest, GoToKeywordTakesTheFirstTagPartBelowTheFirstBasePath) {
  const auto add = [&](const char16_t* name, UINT parent) {
    CRKGroup5 record;
    record.Name() = name;
    record.Parent() = parent;
    EXPECT_EQ(engine->AddGroup(&record, false), 10001u);
    // The record's id is read after AddGroup, which fills it in; the next call uses it as the
    // parent.
    return record.Oid();
  };
  const UINT persons = add(u"Persons", 0), a = add(u"A", persons), b = add(u"B", a);
  ASSERT_EQ(engine->GetGroup(u"Persons|A|B"), b);
  StoreFaces(first_, {{u"Persons", {{0.3f, 0.2f}}}});
  Show(first_);
  VXAnnoObject* face = Face();
  struct Case {
    const char* name;
    const char16_t* bases;
    const char16_t* tag;
    UINT category;
  };
  // For A|B;C the semicolon ends the first part, and under the first base path that gives
  // Persons|A|B, the id in b. Quotes around a base path are taken off. An empty tag, an empty base
  // or an unknown path gives 0.
  const Case cases[] = {
      {"two parts", u"Persons;Others", u"A|B;C", b},  {"a quoted base path", u"\"Persons\"", u"A", a},
      {"an empty tag", u"Persons", u"", 0},           {"no base path", u"", u"A|B", 0},
      {"no such category", u"Persons", u"Nobody", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine->VXPGetProperty(CRKAnnoManager::eOptKeywordBasePaths)->SetString(c.bases);
    face->SetTag(c.tag);
    EXPECT_EQ(wnd_->KeywordCategory(face), c.category);
  }
  // Only a focused face region offers the command.
  EXPECT_EQ(apptest::UpdateCommand(*wnd_, CRKViewerImageWnd::eCmdAnnoGotoKeyword).enabled, 0);
  face->Layer()->SelectObject(face, true);
  face->Layer()->FocusObject(face);
  EXPECT_EQ(apptest::UpdateCommand(*wnd_, CRKViewerImageWnd::eCmdAnnoGotoKeyword).enabled, 1);
  // The tags were set on the shown face for the lookup alone; with the flag clear they are not
  // stored when the window closes.
  Container().SetModified(false);
}

// ---- the gallery

TEST_F(ViewerAnnoEditTest, AddToGalleryStoresTheFocusedObjectUnderTheNameGiven) {
  VXAnnoRessourceManager& gallery = VXAnnoRessourceManager::Instance();
  // The gallery is one instance for the whole process, so its folders and language are remembered
  // here and put back at the end.
  const CString oldRessources = gallery.RessourceFolder(), oldUser = gallery.UserFolder(), oldLang = gallery.LangID();
  ASSERT_TRUE(gallery.Init(&log, oldRessources, CString(dir.Win(u"gallery").c_str()), u"en"));
  StoreFaces(first_, {{u"Persons", {{0.3f, 0.2f}}}});
  Show(first_);
  VXAnnoObject* face = Face();
  EXPECT_EQ(apptest::UpdateCommand(*wnd_, CRKViewerImageWnd::eCmdAnnoAddToGallery).enabled, 0);
  face->Layer()->SelectObject(face, true);
  face->Layer()->FocusObject(face);
  ASSERT_EQ(apptest::UpdateCommand(*wnd_, CRKViewerImageWnd::eCmdAnnoAddToGallery).enabled, 1);
  struct Case {
    const char* name;
    int button;
    size_t objects;
  };
  // Cancel comes first because the user folder is kept between the rounds: nothing stored, then
  // one object.
  const Case cases[] = {{"cancelled", IDCANCEL, 0}, {"named", IDOK, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool modal = false;
    testsupport::ModalScript script;
    // Runs while the dialog holds its modal loop. It returns false until the dialog's name field
    // is there, so it is tried again, and true once the button has been pressed.
    script.step = [&] {
      const HWND dialog = ::GetActiveWindow();
      const HWND name = dialog ? ::GetDlgItem(dialog, CDlgAnnoSaveToGallery::kIDName) : nullptr;
      if (!name) return false;
      // Read inside the modal loop and checked after it, since the flag is down again once the
      // dialog has closed.
      modal = CRKResManager::Instance()->IsModal();
      ::SetWindowTextW(name, u"Framed face");
      ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
      return true;
    };
    // Started before the command, which does not return until the dialog is closed.
    script.Start();
    Command(CRKViewerImageWnd::eCmdAnnoAddToGallery);
    EXPECT_TRUE(modal);
    EXPECT_FALSE(CRKResManager::Instance()->IsModal());
    // Loaded again from the user folder, so the count tells what was saved and not what the
    // gallery held in memory.
    ASSERT_TRUE(gallery.LoadUserObjects());
    const std::vector<VXAnnoRessourceManager::SUserObject>& stored = gallery.GetUserObjects();
    ASSERT_EQ(stored.size(), c.objects);
    if (c.objects == 0) continue;
    EXPECT_EQ(stored.front().Name, CString(u"Framed face"));
    EXPECT_EQ(stored.front().ClassID, VXAnnoObject::classRegion);
    EXPECT_EQ(stored.front().ClassData, CString(CRKTaskAnnotations::kFaceShapeId));
  }
  gallery.Init(&log, oldRessources, oldUser, oldLang);
}

}  // namespace
