// The annotation edits of one container with snapshot undo, as one table
// over every operation: each changes the container, records its kind and
// title, holds the container as it was in its snapshot (and counts it in
// its memory size), and after the task manager's undo the test view's
// reload gives back the container byte for byte. Beside it: the
// placements of new objects, the failures that leave no snapshot and no
// undo, the interactive begin and end, and undo without a snapshot.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AnnotationTasksTestSupport.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoObject.h"
#include "annotations/VXAnnoRegion.h"
#include "src/app/tasks/RKTaskManager.h"
#include "testsupport/FreshProcess.h"

namespace {

using annotaskstest::Bytes;
using annotaskstest::Name;

// This id goes both into the scene's container and into the calls on the task. The row that ends a
// change on a foreign container uses 7 + 1 = 8 to get a mismatch.
constexpr UINT kAnnoTasksFile = 7;
constexpr const char16_t* kAnnoTasksShapeId = u"68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87";

// Two layers, "Front" on top of "Back": a shape and a face in front, a shape at the back.
struct AnnoTasksScene {
  // The order of the two AddLayer calls matters: the layer added last ends up on top, and the rows
  // that move layers up and down rely on Front being the top one and Back the bottom one.
  AnnoTasksScene() : container(nullptr) {
    container.FileOid() = kAnnoTasksFile;
    // Without the empty layer a new container starts with.
    const std::vector<VXAnnoLayer*> initial = container.Layers();
    // The loop walks a copy of the layer list, because RemoveLayer changes the container's own
    // list while the loop runs.
    for (VXAnnoLayer* layer : initial) container.RemoveLayer(layer);
    back = container.AddLayer(u"Back", nullptr, false);
    front = container.AddLayer(u"Front", nullptr, false);
    shape = AddShape(front, 0.3f, 0.4f);
    auto* region = new VXAnnoRegion(front);
    EXPECT_TRUE(region->CreateFace(CRKTaskAnnotations::kFaceShapeId, Gdiplus::RectF(0.6f, 0.1f, 0.2f, 0.3f)));
    // The tag gives the duplicate row something to compare: the copy has to carry the same tag as
    // this face.
    region->SetTag(u"Ann");
    front->AddObject(region, nullptr, true);
    face = region;
    backShape = AddShape(back, 0.7f, 0.7f);
    // Building the scene counts as a change too. Clearing the flag here lets the later check of
    // Modified() prove that the edit itself set it.
    container.SetModified(false);
  }
  static VXAnnoObject* AddShape(VXAnnoLayer* layer, float x, float y) {
    VXAnnoObject* object = VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classShape, kAnnoTasksShapeId);
    EXPECT_NE(object, nullptr);
    object->SetLocation(Gdiplus::PointF(x, y));
    layer->AddObject(object, nullptr, true);
    return object;
  }
  // The container comes first, and the members below are plain pointers into it. Once an undo has
  // made the view reload the container, the tests look only at the container and no longer at
  // these pointers.
  VXAnnoContainer container;
  VXAnnoLayer* back = nullptr;
  VXAnnoLayer* front = nullptr;
  VXAnnoObject* shape = nullptr;
  VXAnnoObject* face = nullptr;
  VXAnnoObject* backShape = nullptr;
};

struct AnnoTasksCase {
  const char* name;
  // In the table of edits this is the kind that GetKind() must return. The table of failures
  // stores true or false here, which its loop reads back as c.kind != 0.
  int kind;
  const char* title;
  // Returns the result of the operation under test. Details that hold only between the edit and
  // its undo are checked inside the function, since the loop sees nothing but the bytes, the flags
  // and the title.
  std::function<bool(CRKTaskAnnotations&, AnnoTasksScene&)> run;
};

TEST(TaskAnnotations, EveryEditIsTakenBackWholeThroughTheSnapshotAndTheView) {
  using K = CRKTaskAnnotations;
  const std::vector<AnnoTasksCase> cases = {
      {"a layer is added", K::eKindLayerAdd, "VXR_TASKMAN_ANNOTATIONS_LAYER_ADD",
       [](K& t, AnnoTasksScene& s) {
         // The name starts with a wrong text to show that AddLayer overwrites it with the name it
         // gave the layer. The call returns only a bool, so the layer is then looked up by that
         // name.
         CString name = u"stale";
         const bool ok = t.AddLayer(kAnnoTasksFile, &s.container, name);
         EXPECT_EQ(name, CString(u"New layer"));
         VXAnnoLayer* added = s.container.GetLayerByName(u"New layer");
         EXPECT_TRUE(added && added->Visible());
         return ok;
       }},
      {"a layer is deleted", K::eKindLayerDelete, "VXR_TASKMAN_ANNOTATIONS_LAYER_DELETE",
       [](K& t, AnnoTasksScene& s) {
         const bool ok = t.DeleteLayer(kAnnoTasksFile, &s.container, s.back);
         EXPECT_EQ(s.container.Layers().size(), 1u);
         return ok;
       }},
      {"a layer is renamed", K::eKindLayerRename, "VXR_TASKMAN_ANNOTATIONS_LAYER_RENAME",
       [](K& t, AnnoTasksScene& s) { return t.RenameLayer(kAnnoTasksFile, &s.container, s.front, u"People"); }},
      {"a layer is moved up", K::eKindLayerMove, "VXR_TASKMAN_ANNOTATIONS_LAYER_ADD",
       [](K& t, AnnoTasksScene& s) {
         const bool ok = t.MoveLayer(kAnnoTasksFile, &s.container, s.back, true);
         // The first entry of Layers() is the top layer, so moving Back up once turns Front, Back
         // into Back, Front.
         EXPECT_EQ(s.container.Layers().front(), s.back);
         return ok;
       }},
      {"a layer is faded", K::eKindLayerAlpha, "VXR_TASKMAN_ANNOTATIONS_LAYER_ALPHA",
       [](K& t, AnnoTasksScene& s) { return t.SetLayerAlpha(kAnnoTasksFile, &s.container, s.front, 0.25f); }},
      {"an object of a class is added", K::eKindObjectAdd, "VXR_TASKMAN_ANNOTATIONS_OBJECT_ADD",
       [](K& t, AnnoTasksScene& s) {
         VXAnnoObject* made = nullptr;
         // The added "&& made" fails the row if the task reports success without handing out an
         // object.
         return t.AddObject(kAnnoTasksFile, s.back, K::kClassShape, kAnnoTasksShapeId, made, nullptr) && made;
       }},
      {"a shape is added", K::eKindObjectAdd, "VXR_TASKMAN_ANNOTATIONS_OBJECT_ADD",
       [](K& t, AnnoTasksScene& s) {
         VXAnnoObject* made = nullptr;
         return t.AddShape(kAnnoTasksFile, s.front, kAnnoTasksShapeId, made, s.shape) && made;
       }},
      {"a region is added", K::eKindObjectAdd, "VXR_TASKMAN_ANNOTATIONS_OBJECT_ADD",
       [](K& t, AnnoTasksScene& s) {
         VXAnnoObject* made = nullptr;
         return t.AddRegion(kAnnoTasksFile, s.front, K::kFaceShapeId, made, nullptr) && made;
       }},
      {"a prepared object is placed beside another", K::eKindObjectAdd, "VXR_TASKMAN_ANNOTATIONS_OBJECT_ADD",
       [](K& t, AnnoTasksScene& s) { return t.AddObject(kAnnoTasksFile, s.backShape, s.shape); }},
      {"an object is duplicated", K::eKindObjectDuplicate, "VXR_TASKMAN_ANNOTATIONS_OBJECT_DUPLICATE",
       [](K& t, AnnoTasksScene& s) {
         VXAnnoObject* copy = nullptr;
         const bool ok = t.DuplicateObject(kAnnoTasksFile, s.front, s.face, copy, 0.1f);
         EXPECT_TRUE(copy && copy->GetTag() == s.face->GetTag());
         return ok;
       }},
      {"an object is reset", K::eKindObjectReset, "VXR_TASKMAN_ANNOTATIONS_OBJECT_RESET",
       [](K& t, AnnoTasksScene& s) {
         // The loop turned the shape to 30 degrees before the edit, so an angle of 0 afterwards
         // can only come from the reset.
         const bool ok = t.ResetObject(kAnnoTasksFile, s.shape);
         EXPECT_EQ(s.shape->GetAngle(), 0.0f);
         return ok;
       }},
      {"objects of two layers are deleted", K::eKindObjectDelete, "VXR_TASKMAN_ANNOTATIONS_OBJECT_DELETE",
       [](K& t, AnnoTasksScene& s) {
         // The scene has three objects, two in front and one at the back. Deleting one from each
         // layer leaves 1, and a single undo must restore both layers. The call gets no file id,
         // yet the loop still expects GetFileId() to be 7, so the task has to find it through the
         // objects.
         const bool ok = t.DeleteObjects({s.face, s.backShape});
         EXPECT_EQ(s.front->Objects().size() + s.back->Objects().size(), 1u);
         return ok;
       }},
      {"the selected object goes to the bottom", K::eKindObjectZOrder, "VXR_TASKMAN_ANNOTATIONS_OBJECT_RESET",
       [](K& t, AnnoTasksScene& s) {
         // The selection is made after the loop took its bytes for comparison, and the undo must
         // still lead back to exactly those bytes.
         s.front->SelectObject(s.face, true);
         const bool ok = t.ChangeObjectZOrder(kAnnoTasksFile, s.face, K::eZOrderBottom);
         // Objects() runs from bottom to top, the opposite of Layers(). The face was added after
         // the shape, so shape, face becomes face, shape.
         EXPECT_EQ(s.front->Objects().front(), s.face);
         return ok;
       }},
      {"an object is moved by hand", K::eKindObjectMove, "VXR_TASKMAN_ANNOTATIONS_OBJECT_MOVE",
       [](K& t, AnnoTasksScene& s) {
         // The begin has to come before SetLocation, because it takes the snapshot. Taken later,
         // the snapshot would already hold the new place and the undo would restore nothing.
         if (!t.BeginUpdateObject(kAnnoTasksFile, s.shape, K::eKindObjectMove)) return false;
         s.shape->SetLocation(Gdiplus::PointF(0.1f, 0.9f));
         return t.EndUpdateObject(&s.container, false, nullptr);
       }},
  };
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(0, {}, annotaskstest::Strings());
  ASSERT_TRUE(program.ready);
  for (const AnnoTasksCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets its own scene, so no edit can influence the next row.
    AnnoTasksScene scene;
    // Objects carry a rotation and a scale, so that a reset changes them.
    scene.shape->SetAngle(30.0f);
    scene.shape->SetScale(Gdiplus::SizeF(2.0f, 0.5f));
    const std::string before = Bytes(scene.container);
    CRKTaskManager manager(nullptr);
    auto* task = new CRKTaskAnnotations();
    // Measured before the edit, while the task holds no snapshot. The size afterwards must be
    // larger by exactly the byte length of the container: with a container of 1000 bytes, by 1000.
    const DWORD emptySize = task->GetMemorySize();
    ASSERT_TRUE(c.run(*task, scene));
    // Without this check an operation that did nothing would pass, since the comparison after the
    // undo would hold trivially.
    EXPECT_NE(Bytes(scene.container), before) << "the edit changed nothing";
    EXPECT_TRUE(scene.container.Modified());
    EXPECT_EQ(task->GetKind(), c.kind);
    EXPECT_EQ(Name(*task), c.title);
    EXPECT_EQ(task->GetFileId(), kAnnoTasksFile);
    EXPECT_TRUE(task->CanUndo());
    EXPECT_FALSE(task->CanRedo());
    EXPECT_EQ(task->GetMemorySize(), emptySize + DWORD(before.size()));
    manager.Add(task);
    // The view must exist before Undo() is called: it hears of the undo and reloads the container.
    // Created after the edit, it must have heard exactly one event, the undo's.
    annotaskstest::TestView view(program.Frame(), scene.container);
    ASSERT_TRUE(manager.Undo());
    EXPECT_EQ(view.heard, 1);
    EXPECT_TRUE(view.reloaded);
    EXPECT_EQ(Bytes(scene.container), before);
    EXPECT_EQ(manager.UndoQueueLength(), 0u);
  }
}

TEST(TaskAnnotations, NewObjectsGoBesideTheirReferenceOrToTheMiddle) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(0, {}, annotaskstest::Strings());
  ASSERT_TRUE(program.ready);
  AnnoTasksScene scene;
  // The reference lies so close to the right edge that a step of 0.05 to the right would reach
  // 1.02, beyond the full width of 1.
  scene.shape->SetLocation(Gdiplus::PointF(0.97f, 0.2f));
  VXAnnoObject* made = nullptr;
  CRKTaskAnnotations object;
  ASSERT_TRUE(object.AddObject(kAnnoTasksFile, scene.front, CRKTaskAnnotations::kClassShape, kAnnoTasksShapeId, made,
                               scene.shape));
  // The new object is expected 0.05 to the left instead, 0.97 - 0.05 = 0.92, at the same height as
  // its reference.
  EXPECT_NEAR(made->GetLocation().X, 0.92f, 1e-6);
  EXPECT_NEAR(made->GetLocation().Y, 0.2f, 1e-6);
  CRKTaskAnnotations shape;
  ASSERT_TRUE(shape.AddShape(kAnnoTasksFile, scene.front, kAnnoTasksShapeId, made, scene.shape));
  EXPECT_NEAR(made->GetLocation().X, 0.92f, 1e-6);
  // AddShape moves the new object down as well, 0.2 + 0.05 = 0.25. The object added before does
  // not matter, because the place is taken from the reference.
  EXPECT_NEAR(made->GetLocation().Y, 0.25f, 1e-6);
  CRKTaskAnnotations region;
  ASSERT_TRUE(region.AddRegion(kAnnoTasksFile, scene.front, CRKTaskAnnotations::kFaceShapeId, made, nullptr));
  EXPECT_EQ(made->ClassID(), VXAnnoObject::classRegion);
  // Without a reference the region goes to the middle, at its normal scale.
  EXPECT_NEAR(made->GetLocation().X, 0.5f, 1e-6);
  EXPECT_NEAR(made->GetLocation().Y, 0.5f, 1e-6);
  EXPECT_NEAR(made->GetScale().Width, 1.0f, 1e-6);
  EXPECT_NEAR(made->GetScale().Height, 1.0f, 1e-6);
}

TEST(TaskAnnotations, AFailedEditLeavesNoSnapshotAndNothingToUndo) {
  using K = CRKTaskAnnotations;
  // Here the second field is the undo flag afterwards: an empty list is
  // refused before anything is recorded, and an end on the wrong container
  // leaves the gesture's own record to its cancel.
  const std::vector<AnnoTasksCase> cases = {
      {"the top layer up", false, "VXR_TASKMAN_ANNOTATIONS_LAYER_ADD",
       [](K& t, AnnoTasksScene& s) { return t.MoveLayer(kAnnoTasksFile, &s.container, s.front, true); }},
      {"the bottom layer down", false, "VXR_TASKMAN_ANNOTATIONS_LAYER_ADD",
       [](K& t, AnnoTasksScene& s) { return t.MoveLayer(kAnnoTasksFile, &s.container, s.back, false); }},
      {"a layer of another container deleted", false, "VXR_TASKMAN_ANNOTATIONS_LAYER_DELETE",
       [](K& t, AnnoTasksScene& s) {
         // The other scene's layer has the same name and its container the same file id, so the
         // refusal must depend on the layer object itself.
         AnnoTasksScene other;
         return t.DeleteLayer(kAnnoTasksFile, &s.container, other.back);
       }},
      {"an object of a class nobody makes", false, "VXR_TASKMAN_ANNOTATIONS_OBJECT_ADD",
       [](K& t, AnnoTasksScene& s) {
         // A pointer that is not null and is never followed: it shows that a failed AddObject
         // resets the output to null.
         VXAnnoObject* made = reinterpret_cast<VXAnnoObject*>(&s);
         const bool ok = t.AddObject(kAnnoTasksFile, s.front, 12345, u"none", made, nullptr);
         EXPECT_EQ(made, nullptr);
         return ok;
       }},
      {"an empty list deleted keeps the first title", true, "VXR_TASKMAN_ANNOTATIONS_LAYER_EDIT",
       [](K& t, AnnoTasksScene&) { return t.DeleteObjects({}); }},
      {"a change ended on the container of another file", false, "VXR_TASKMAN_ANNOTATIONS_OBJECT_MOVE",
       [](K& t, AnnoTasksScene& s) {
         EXPECT_TRUE(t.BeginUpdateObject(kAnnoTasksFile, s.shape, K::eKindObjectMove));
         AnnoTasksScene other;
         other.container.FileOid() = kAnnoTasksFile + 1;
         // The result kept is that of the refused end. The cancel that follows clears the snapshot
         // taken at the begin, which the loop's check for size 0 needs.
         const bool ok = t.EndUpdateObject(&other.container, false, nullptr);
         // What the gesture began is still recorded; the view drops the task.
         t.EndUpdateObject(&s.container, true, nullptr);
         return ok;
       }},
  };
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(0, {}, annotaskstest::Strings());
  ASSERT_TRUE(program.ready);
  for (const AnnoTasksCase& c : cases) {
    SCOPED_TRACE(c.name);
    AnnoTasksScene scene;
    const std::string before = Bytes(scene.container);
    CRKTaskAnnotations task;
    EXPECT_FALSE(c.run(task, scene));
    EXPECT_EQ(task.GetSnapshot()->GetFileSize(), 0);
    EXPECT_EQ(Name(task), c.title);
    // A refused edit must not leave half a change behind, so the container is compared in full.
    EXPECT_EQ(Bytes(scene.container), before);
    EXPECT_EQ(task.CanUndo(), c.kind != 0);
  }
}

TEST(TaskAnnotations, ACancelledChangeIsDroppedAndUndoWithoutASnapshotFails) {
  if (!testsupport::InFreshProcess()) return;
  taskstest::Catalogued program(0, {}, annotaskstest::Strings());
  ASSERT_TRUE(program.ready);
  AnnoTasksScene scene;
  CRKTaskAnnotations fresh;
  // A new task already reports that it can be undone, so CanUndo() alone does not prove that a
  // snapshot exists. Undo() has to check for itself.
  EXPECT_TRUE(fresh.CanUndo());
  EXPECT_FALSE(fresh.Undo()) << "nothing was recorded";

  CRKTaskAnnotations cancelled;
  ASSERT_TRUE(cancelled.BeginUpdateObject(kAnnoTasksFile, scene.face, CRKTaskAnnotations::eKindObjectTag));
  EXPECT_GT(cancelled.GetSnapshot()->GetFileSize(), 0);
  EXPECT_EQ(Name(cancelled), "VXR_TASKMAN_ANNOTATIONS_OBJECT_TAG");
  EXPECT_TRUE(cancelled.EndUpdateObject(&scene.container, true, nullptr));
  // The cancel counts as a success, but it empties the snapshot and switches the undo flag off.
  EXPECT_EQ(cancelled.GetSnapshot()->GetFileSize(), 0);
  EXPECT_FALSE(cancelled.CanUndo());

  // A change of a kind that cannot be taken back: its undo fails, and the
  // manager empties the stack under it.
  CRKTaskManager manager(nullptr);
  // This task could be undone on its own. It lies under the odd one to show what a failed undo
  // does to the rest of the stack.
  auto* older = new CRKTaskAnnotations();
  CString name;
  ASSERT_TRUE(older->AddLayer(kAnnoTasksFile, &scene.container, name));
  manager.Add(older);
  auto* odd = new CRKTaskAnnotations();
  // 19 is accepted by the begin and the end, and such a kind gets the general title for a modified
  // object. Only the undo refuses it.
  ASSERT_TRUE(odd->BeginUpdate(&scene.container, 19));
  EXPECT_EQ(Name(*odd), "VXR_TASKMAN_ANNOTATIONS_OBJECT_MODIFY");
  ASSERT_TRUE(odd->EndUpdateObject(&scene.container, false, nullptr));
  manager.Add(odd);
  ASSERT_EQ(manager.UndoQueueLength(), 2u);
  // The task added last is undone first, so the odd one fails and the older one is dropped with
  // it: the queue goes from 2 to 0, not to 1.
  EXPECT_FALSE(manager.Undo());
  EXPECT_EQ(manager.UndoQueueLength(), 0u);
}

}  // namespace
