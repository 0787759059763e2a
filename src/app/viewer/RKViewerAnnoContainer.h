#pragma once
// CRKViewerAnnoContainer: the annotations of the file a viewer image window
// shows (RKViewerImageWnd.h), one container for the window's life, filled
// anew for each file. The library calls its hooks while the user works on
// the objects with the mouse: each move, resize and rotation becomes one
// undoable annotations task, begun with the gesture and handed to the
// application's task manager when it ends; a gesture that ends cancelled
// or unchanged leaves no undo step. Selection and focus end a tag edit
// without its text; a face region's label starts the tag editor, and
// focusing a face region arms the hint that explains tag editing.
//
// A pending task whose end the task refuses (the container shows another
// file by then) is dropped: the next gesture begins a task of its own, so
// no later change is recorded under an old snapshot.
//
// GUI thread only. Nothing here throws.
#include <memory>

#include "src/app/settings/RKAnnoContainer.h"
#include "src/app/tasks/RKTasksAnnotations.h"

class CRKViewerImageWnd;
class VXAnnoContainerWnd;

// An annotations task owned until it is handed to the task manager.
using AnnotationsTaskPtr = std::unique_ptr<CRKTaskAnnotations>;
AnnotationsTaskPtr MakeAnnotationsTask();
// The task to the application's undo stack; without a task manager it is
// deleted. The pointer is empty afterwards either way.
void HandAnnotationsTask(AnnotationsTaskPtr& task);

class CRKViewerAnnoContainer : public CRKAnnoContainer {
 public:
  // The smallest label font of face regions.
  static constexpr float kMinFaceFontSize = 5.0f;
  // The hint's delay after a face region's focus changes, and the tag
  // editor's after its label was pressed.
  static constexpr UINT kEditTagInfoMs = 1000;
  static constexpr UINT kTagEditorMs = 200;

  explicit CRKViewerAnnoContainer(CRKViewerImageWnd* owner);
  ~CRKViewerAnnoContainer() override;

  // Every field of the two view records equal.
  static bool ViewEquals(const SProperties& a, const SProperties& b);
  static bool IsFaceRegion(const VXAnnoObject* object);
  // The label font of face regions from the application's settings.
  static float FaceFontSize();

  // The snapping grid the viewer edits with, told to the objects.
  void ApplyEditGrid();
  // The undone task's snapshot of this container's file comes back; false
  // (nothing changed) for a task of another file.
  bool LoadFromTask(const CRKTaskAnnotations& task);
  bool HasPendingTask() const { return m_pending != nullptr; }

  void OnObjectSelect(VXAnnoObject* object) override;
  void OnObjectFocus(VXAnnoObject* object) override;
  void OnBeginObjectMove(VXAnnoObject* object) override;
  void OnEndObjectMove(VXAnnoObject* object, bool unchanged) override;
  void OnBeginObjectResize(VXAnnoObject* object) override;
  void OnEndObjectResize(VXAnnoObject* object, bool unchanged) override;
  void OnBeginObjectRotate(VXAnnoObject* object) override;
  void OnEndObjectRotate(VXAnnoObject* object, bool unchanged) override;
  void OnBeginTextEdit(VXAnnoObject* object) override;
  CString GetDefaultText(VXAnnoObject* object) override;

 private:
  // The viewer's annotation panel while it shows this container, else null.
  VXAnnoContainerWnd* Panel() const;
  void ActivateLayerOf(VXAnnoObject* object);
  void BeginChange(VXAnnoObject* object, int kind);
  void EndChange(bool cancelled);
  void SetOwnerTimer(UINT_PTR id, UINT ms) const;

  CRKViewerImageWnd* m_owner;  // not owned
  AnnotationsTaskPtr m_pending;
};
