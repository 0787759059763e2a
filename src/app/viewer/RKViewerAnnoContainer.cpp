// CRKViewerAnnoContainer: the viewer's hooks of the annotation library (see
// RKViewerAnnoContainer.h).
#include "src/app/viewer/RKViewerAnnoContainer.h"

#include <algorithm>

#include "annotations/VXAnnoLayer.h"
#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "src/app/viewer/VXAnnoContainerWnd.h"
#include "ui/WinUser.h"

namespace {

// The snapping step of the viewer's edits, in image units.
constexpr float kViewerAnnoGridStep = 10.0f;

// The cast gives null when there is no application object or it is of another class, so callers
// test the result before using it.
COrvidaApp* ViewerAnnoApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

}  // namespace

AnnotationsTaskPtr MakeAnnotationsTask() { return std::make_unique<CRKTaskAnnotations>(); }

void HandAnnotationsTask(AnnotationsTaskPtr& task) {
  COrvidaApp* app = ViewerAnnoApp();
  CRKTaskManager* manager = app ? app->GetTaskManager() : nullptr;
  if (manager && task) manager->Add(task.release());
  // After a release the pointer is already null, so this reset deletes only a task that no manager
  // took.
  task.reset();
}

CRKViewerAnnoContainer::CRKViewerAnnoContainer(CRKViewerImageWnd* owner) : CRKAnnoContainer(owner), m_owner(owner) {
  Properties().FaceFontSize = FaceFontSize();
}

// A task still pending here is deleted with m_pending and never reaches the undo stack.
CRKViewerAnnoContainer::~CRKViewerAnnoContainer() = default;

float CRKViewerAnnoContainer::FaceFontSize() {
  COrvidaApp* app = ViewerAnnoApp();
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* size = settings ? settings->VXPGetProperty(CAppSettings::ePrefViewerFaceFontSize) : nullptr;
  // A setting of 3 gives 5.0 and a setting of 12 gives 12.0; a missing application, settings
  // object or property also gives the minimum.
  return size ? std::max(kMinFaceFontSize, float(size->GetInt())) : kMinFaceFontSize;
}

bool CRKViewerAnnoContainer::ViewEquals(const SProperties& a, const SProperties& b) {
  // The comparison is exact, without a tolerance, and goes field by field: a field added to the
  // record counts only once it is named here.
  return a.Zoom == b.Zoom && a.ImageSize.Width == b.ImageSize.Width && a.ImageSize.Height == b.ImageSize.Height &&
         a.Origin.X == b.Origin.X && a.Origin.Y == b.Origin.Y && a.Dpi.X == b.Dpi.X && a.Dpi.Y == b.Dpi.Y &&
         a.GridSize.X == b.GridSize.X && a.GridSize.Y == b.GridSize.Y && a.ShowGrid == b.ShowGrid &&
         a.SnapToGrid == b.SnapToGrid && a.FaceFontSize == b.FaceFontSize;
}

bool CRKViewerAnnoContainer::IsFaceRegion(const VXAnnoObject* object) {
  // The null test lets the hooks pass their object on unchecked; the shape id is matched without
  // regard to case.
  return object && object->ClassID() == VXAnnoObject::classRegion &&
         object->ClassData().CompareNoCase(CRKTaskAnnotations::kFaceShapeId) == 0;
}

void CRKViewerAnnoContainer::ApplyEditGrid() {
  SProperties& view = Properties();
  view.GridSize = Gdiplus::PointF(kViewerAnnoGridStep, kViewerAnnoGridStep);
  view.SnapToGrid = true;
  view.ShowGrid = false;
  view.FaceFontSize = FaceFontSize();
  // The fields are written straight into the container's record, so the notice comes last and
  // covers them all at once.
  OnPropertiesChanged();
}

bool CRKViewerAnnoContainer::LoadFromTask(const CRKTaskAnnotations& task) {
  // Id 0 is refused on its own, since a task without a file would otherwise match a container that
  // shows none.
  if (task.GetFileId() == 0 || task.GetFileId() != FileOid()) return false;
  if (CRKMemFile* snapshot = task.GetSnapshot()) {
    // The snapshot may have been read or written before, so it is set back to its start for the
    // load.
    snapshot->Rewind();
    Load(snapshot);
  }
  // The grid comes after the load so that the objects just loaded are told of it too. A task of
  // this file without a snapshot also gets here and counts as a success.
  ApplyEditGrid();
  return true;
}

// ---- selection and focus

VXAnnoContainerWnd* CRKViewerAnnoContainer::Panel() const {
  CRKViewerWnd* viewer = m_owner ? m_owner->GetViewer() : nullptr;
  VXAnnoContainerWnd* panel = viewer ? viewer->GetAnnoWnd() : nullptr;
  return panel && panel->GetContainer() == this ? panel : nullptr;
}

// The object's layer becomes the active one, and the panel's list follows.
void CRKViewerAnnoContainer::ActivateLayerOf(VXAnnoObject* object) {
  // The tests run from left to right, so the layer is switched only when it exists and is not
  // active yet; the panel hears of it only if the switch succeeded.
  if (!object->Layer() || object->Layer() == GetActiveLayer() || !SetActiveLayer(object->Layer())) return;
  if (VXAnnoContainerWnd* panel = Panel()) panel->OnActiveLayerChanged();
}

void CRKViewerAnnoContainer::OnObjectSelect(VXAnnoObject* object) {
  // The editor is closed before the object is looked at, so a deselection or a null object ends a
  // tag edit as well.
  if (m_owner) m_owner->CloseTagEditor(true);
  if (object && object->GetSelected()) ActivateLayerOf(object);
}

void CRKViewerAnnoContainer::OnObjectFocus(VXAnnoObject* object) {
  if (m_owner) m_owner->CloseTagEditor(true);
  if (object && object->GetFocused()) ActivateLayerOf(object);
  // Whether the face gained or lost the focus: the hint tells how to name it.
  if (IsFaceRegion(object)) SetOwnerTimer(CRKViewerImageWnd::eTimerEditTagInfo, kEditTagInfoMs);
}

void CRKViewerAnnoContainer::OnBeginTextEdit(VXAnnoObject* object) {
  if (IsFaceRegion(object)) SetOwnerTimer(CRKViewerImageWnd::eTimerTagEditor, kTagEditorMs);
}

CString CRKViewerAnnoContainer::GetDefaultText(VXAnnoObject* object) {
  if (IsFaceRegion(object) && (object->GetState() & (VXAnnoObject::stateSelected | VXAnnoObject::stateFocused)))
    if (CRKResManager* resources = CRKResManager::Instance())
      return resources->GetString(u"VXR_VIEWER_ANNO_DEFSTR_FACE");
  return CRKAnnoContainer::GetDefaultText(object);
}

void CRKViewerAnnoContainer::SetOwnerTimer(UINT_PTR id, UINT ms) const {
  // Setting a timer id that already runs on the window restarts it, so several focus changes
  // within a second bring one hint after the last. Without a window handle the system would ignore
  // the id, hence the test.
  if (m_owner && m_owner->GetSafeHwnd()) ::SetTimer(m_owner->GetSafeHwnd(), id, ms, nullptr);
}

// ---- gestures as undo steps

void CRKViewerAnnoContainer::OnBeginObjectMove(VXAnnoObject* object) {
  BeginChange(object, CRKTaskAnnotations::eKindObjectMove);
}
void CRKViewerAnnoContainer::OnEndObjectMove(VXAnnoObject*, bool unchanged) { EndChange(unchanged); }
void CRKViewerAnnoContainer::OnBeginObjectResize(VXAnnoObject* object) {
  BeginChange(object, CRKTaskAnnotations::eKindObjectResize);
}
void CRKViewerAnnoContainer::OnEndObjectResize(VXAnnoObject*, bool unchanged) { EndChange(unchanged); }
void CRKViewerAnnoContainer::OnBeginObjectRotate(VXAnnoObject* object) {
  BeginChange(object, CRKTaskAnnotations::eKindObjectRotate);
}
void CRKViewerAnnoContainer::OnEndObjectRotate(VXAnnoObject*, bool unchanged) { EndChange(unchanged); }

void CRKViewerAnnoContainer::BeginChange(VXAnnoObject* object, int kind) {
  // A begin during a pending gesture is ignored, so the first snapshot stays the one to undo to;
  // the first end closes the task and a second end finds none.
  if (m_pending || !object) return;
  m_pending = MakeAnnotationsTask();
  // A begin that fails leaves a task its end refuses, and the end drops it.
  m_pending->BeginUpdateObject(FileOid(), object, kind);
}

void CRKViewerAnnoContainer::EndChange(bool cancelled) {
  if (!m_pending) return;
  if (!cancelled) SetModified(true);
  // The member is emptied before the task ends, so on every path the next gesture can begin a task
  // of its own.
  AnnotationsTaskPtr task = std::move(m_pending);
  // The manager keeps only a task that recorded a change; a refused end
  // drops the task with its snapshot.
  if (task->EndUpdateObject(this, cancelled, m_owner)) HandAnnotationsTask(task);
}
