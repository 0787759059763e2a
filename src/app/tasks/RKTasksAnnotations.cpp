// CRKTaskAnnotations (RKTasksAnnotations.h): the edits of one container and
// their snapshot undo; the face operations are in RKTasksAnnotationsFaces.cpp.
#include "src/app/tasks/RKTasksAnnotations.h"

#include <algorithm>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoObject.h"
#include "base/RKMemFile.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskIds.h"
#include "ui/AfxWin.h"

// Changes one annotation container and keeps a stored copy of its earlier state for undo. The
// direct operations pass their work as a lambda to Edit, which sets the title, takes the snapshot
// and runs the lambda under RKTaskRun. An interactive change is bracketed instead:
// BeginUpdateObject takes the snapshot, the caller alters the object, and EndUpdateObject accepts
// or cancels. Both ways share the snapshot, file id, kind and undo flag, so a later edit of the
// same file can build on the earlier snapshot. Undo only makes that snapshot ready for reading.
#define TASKANNO_EDIT(name, ...) Edit(u"CRKTaskAnnotations::" name, __LINE__, __VA_ARGS__)

namespace {

constexpr UINT kAnnoTaskSnapshotSize = 4096;
constexpr UINT kAnnoTaskSnapshotGrowth = 4096;
// What the task manager's statistics count for this family's own fields.
constexpr DWORD kAnnoTaskOwnSize = 224;
constexpr float kAnnoTaskShift = 0.05f;

// A coordinate beside the reference's: a step on, or back at the far edge.
float AnnoTaskBeside(float value) {
  // With the step of 0.05, a coordinate of 0.5 becomes 0.55, while 0.97 would reach 1.02 and so
  // turns back to 0.92. The new object thus stays near the reference without passing 1.0.
  return value + kAnnoTaskShift < 1.0f ? value + kAnnoTaskShift : value - kAnnoTaskShift;
}

VXAnnoContainer* AnnoTaskContainerOf(const VXAnnoLayer* layer) { return layer ? layer->Container() : nullptr; }
VXAnnoContainer* AnnoTaskContainerOf(const VXAnnoObject* object) {
  // Climbs from object to layer to container; a null at either step gives a null container, which
  // TakeSnapshot refuses.
  return object ? AnnoTaskContainerOf(object->Layer()) : nullptr;
}

// The title of an interactive change by its kind.
const char16_t* AnnoTaskUpdateTitle(int kind) {
  switch (kind) {
    case CRKTaskAnnotations::eKindObjectMove: return u"VXR_TASKMAN_ANNOTATIONS_OBJECT_MOVE";
    case CRKTaskAnnotations::eKindObjectResize: return u"VXR_TASKMAN_ANNOTATIONS_OBJECT_RESIZE";
    case CRKTaskAnnotations::eKindObjectRotate: return u"VXR_TASKMAN_ANNOTATIONS_OBJECT_ROTATE";
    case CRKTaskAnnotations::eKindObjectAlpha: return u"VXR_TASKMAN_ANNOTATIONS_OBJECT_ALPHA";
    case CRKTaskAnnotations::eKindObjectTag: return u"VXR_TASKMAN_ANNOTATIONS_OBJECT_TAG";
    case CRKTaskAnnotations::eKindObjectDescription: return u"VXR_TASKMAN_ANNOTATIONS_OBJECT_DESC";
    case CRKTaskAnnotations::eKindObjectText: return u"VXR_TASKMAN_ANNOTATIONS_OBJECT_TEXT";
    case CRKTaskAnnotations::eKindObjectShape: return u"VXR_TASKMAN_ANNOTATIONS_OBJECT_CHANGESHAPE";
    case CRKTaskAnnotations::eKindObjectPaste: return u"VXR_TASKMAN_ANNOTATIONS_OBJECT_PASTE";
    case CRKTaskAnnotations::eKindObjectPasteStyle: return u"VXR_TASKMAN_ANNOTATIONS_OBJECT_PASTESTYLE";
    // Kinds without a title of their own, eKindNone among them, get the general modify title.
    default: return u"VXR_TASKMAN_ANNOTATIONS_OBJECT_MODIFY";
  }
}

// The layer's place in the container's list; -1 when it is not there.
int AnnoTaskLayerIndex(const VXAnnoContainer& container, const VXAnnoLayer* layer) {
  const auto& layers = container.Layers();
  const auto at = std::find(layers.begin(), layers.end(), layer);
  return at == layers.end() ? -1 : int(at - layers.begin());
}

// Shared by all tasks of the process: once set, every EndUpdateObject fails until the flag is set
// back to false.
bool g_annoTaskFailEndUpdate = false;

}  // namespace

void CRKTaskAnnotations::FailEndUpdateForTesting(bool bFail) { g_annoTaskFailEndUpdate = bFail; }

CRKTaskAnnotations::CRKTaskAnnotations()
    : CRKTaskBase(rktask::kIdAnnotations, u"VXR_TASKMAN_ANNOTATIONS_LAYER_EDIT", true),
      m_pSnapshot(std::make_unique<CRKMemFile>(false, kAnnoTaskSnapshotSize, kAnnoTaskSnapshotGrowth)) {
  // True from the start, before there is a snapshot; Edit and BeginUpdate then set it by their
  // outcome. HoldsChangeOf therefore also asks for a kind and for stored bytes.
  m_bCanUndo = true;
  m_bCanRedo = false;
}

CRKTaskAnnotations::~CRKTaskAnnotations() { CloseProgress(); }

DWORD CRKTaskAnnotations::GetMemorySize() const {
  // The figure grows with the stored container: a snapshot of 10,000 bytes adds 10,224 to the
  // base's count.
  return CRKTaskBase::GetMemorySize() + kAnnoTaskOwnSize + DWORD(m_pSnapshot->GetFileSize());
}

bool CRKTaskAnnotations::TakeSnapshot(VXAnnoContainer* pContainer) {
  // Emptied first, so that bytes of an earlier and longer snapshot cannot remain behind the new
  // ones.
  ClearSnapshot();
  if (pContainer && pContainer->Store(m_pSnapshot.get(), nullptr)) return true;
  // A Store that fails may already have written something. Any length above zero counts as a
  // snapshot, so the partial data has to go.
  ClearSnapshot();
  return false;
}

// Length zero is the mark for "no snapshot" that HoldsChangeOf and Undo test; the memory file
// object itself lives as long as the task.
void CRKTaskAnnotations::ClearSnapshot() { m_pSnapshot->SetSize(0); }

bool CRKTaskAnnotations::HoldsChangeOf(UINT nFileId) const {
  // All four conditions are needed before a new edit may reuse the snapshot: a change was made, it
  // can still be undone, it belongs to the same file, and there are stored bytes to return to.
  return m_nKind != eKindNone && m_bCanUndo && m_nFileId == nFileId && m_pSnapshot->GetFileSize() > 0;
}

void CRKTaskAnnotations::Repaint(VXAnnoContainer* pContainer) const {
  // A container may have no window, or one whose handle does not exist yet or any more; then there
  // is nothing to invalidate.
  if (m_bInteractive && pContainer && pContainer->Wnd() && pContainer->Wnd()->GetSafeHwnd())
    pContainer->Wnd()->Invalidate(TRUE);
}

// An exception leaves the snapshot as it was but the undo flag false, so
// the manager never rewinds what may be half a container.
bool CRKTaskAnnotations::Edit(const char16_t* method, int line, LPCWSTR lpszTitleID, UINT nFileId,
                              VXAnnoContainer* pContainer, int nKind, const std::function<bool()>& change) {
  // RKTaskRun answers false both for a refused change and for an exception. This flag tells them
  // apart, since only a body that ran to its end sets it.
  bool bReturned = false;
  const bool result = RKTaskRun(Log(), method, RK_SOURCE_FILE, line, false, [&] {
    SetName(lpszTitleID);
    // Must be asked before m_nFileId is overwritten on the next line; afterwards the file
    // comparison would match for any file.
    const bool chained = HoldsChangeOf(nFileId);
    m_nFileId = nFileId;
    // A chained edit keeps the older snapshot, so adding a layer and then renaming it with the
    // same task is taken back by one undo. Otherwise the snapshot comes first, and when it fails
    // the change is not run at all.
    bool ok = (chained || TakeSnapshot(pContainer)) && change();
    // The kind moves on only with success; after a failed follow-up it still names the earlier
    // change that the snapshot belongs to.
    if (ok)
      m_nKind = nKind;
    else if (!chained)
      ClearSnapshot();
    // A failed follow-up leaves the earlier change undoable.
    m_bCanUndo = ok || chained;
    bReturned = true;
    return ok;
  });
  if (!bReturned) m_bCanUndo = false;
  return result;
}

bool CRKTaskAnnotations::AddLayer(UINT nFileId, VXAnnoContainer* pContainer, CString& strNewName) {
  // Cleared outside the edit, so the caller sees an empty name after every kind of failure.
  strNewName.Empty();
  return TASKANNO_EDIT(u"AddLayer", u"VXR_TASKMAN_ANNOTATIONS_LAYER_ADD", nFileId, pContainer, eKindLayerAdd, [&] {
    const CString name = CRKResManager::Instance()->GetString(u"VXR_VIEWER_ANNO_LAYERNAME_NEW");
    VXAnnoLayer* layer = pContainer->AddLayer(name, nullptr, false);
    if (!layer) return false;
    layer->SetVisible(true);
    // Read back from the layer, so the caller gets the name the layer really holds.
    strNewName = layer->Name();
    return true;
  });
}

bool CRKTaskAnnotations::AddNamedLayer(UINT nFileId, VXAnnoContainer* pContainer, const CString& strName,
                                       VXAnnoLayer* pBefore, VXAnnoLayer*& pNewLayer) {
  // Set to null before the edit and filled as its last step, so a failure or an exception leaves
  // no layer pointer with the caller.
  pNewLayer = nullptr;
  return TASKANNO_EDIT(u"AddNamedLayer", u"VXR_TASKMAN_ANNOTATIONS_LAYER_ADD", nFileId, pContainer, eKindLayerAdd,
                       [&] {
                         VXAnnoLayer* layer = pContainer->AddLayer(strName, pBefore, false);
                         if (!layer) return false;
                         layer->SetVisible(true);
                         pContainer->SetModified(true);
                         pNewLayer = layer;
                         return true;
                       });
}

bool CRKTaskAnnotations::DeleteLayer(UINT nFileId, VXAnnoContainer* pContainer, VXAnnoLayer* pLayer) {
  return TASKANNO_EDIT(u"DeleteLayer", u"VXR_TASKMAN_ANNOTATIONS_LAYER_DELETE", nFileId, pContainer,
                       eKindLayerDelete, [&] {
                         // A refused removal ends the edit before the container is marked as
                         // modified.
                         if (!pContainer->RemoveLayer(pLayer)) return false;
                         pContainer->SetModified(true);
                         return true;
                       });
}

bool CRKTaskAnnotations::RenameLayer(UINT nFileId, VXAnnoContainer* pContainer, VXAnnoLayer* pLayer,
                                     const CString& strName) {
  return TASKANNO_EDIT(u"RenameLayer", u"VXR_TASKMAN_ANNOTATIONS_LAYER_RENAME", nFileId, pContainer,
                       eKindLayerRename, [&] {
                         if (!pLayer) return false;
                         pContainer->SetModified(true);
                         // Name() gives access to the layer's own string, so the assignment
                         // renames it in place; an empty or already used name is taken as given.
                         pLayer->Name() = strName;
                         return true;
                       });
}

bool CRKTaskAnnotations::MoveLayer(UINT nFileId, VXAnnoContainer* pContainer, VXAnnoLayer* pLayer, bool bUp) {
  return TASKANNO_EDIT(u"MoveLayer", u"VXR_TASKMAN_ANNOTATIONS_LAYER_ADD", nFileId, pContainer, eKindLayerMove, [&] {
    const int index = AnnoTaskLayerIndex(*pContainer, pLayer);
    const int count = int(pContainer->Layers().size());
    const int other = bUp ? index - 1 : index + 1;
    // The index needs its own test: for a layer that is not in the list it is -1, and moving down
    // would then give 0 as the other place, which looks valid. At the ends the other place falls
    // outside: with three layers, index 2 moving down gives 3 and is refused.
    if (index < 0 || other < 0 || other >= count) return false;
    pContainer->SwapLayers(size_t(index), size_t(other));
    pContainer->SetModified(true);
    return true;
  });
}

bool CRKTaskAnnotations::SetLayerAlpha(UINT nFileId, VXAnnoContainer* pContainer, VXAnnoLayer* pLayer, float fAlpha) {
  return TASKANNO_EDIT(u"SetLayerAlpha", u"VXR_TASKMAN_ANNOTATIONS_LAYER_ALPHA", nFileId, pContainer,
                       eKindLayerAlpha, [&] {
                         if (!pLayer) return false;
                         pContainer->SetModified(true);
                         // The value is handed to the layer as it came; no range is applied here.
                         pLayer->SetAlpha(fAlpha);
                         return true;
                       });
}

bool CRKTaskAnnotations::AddNewObject(const char16_t* method, int line, UINT nFileId, VXAnnoLayer* pLayer,
                                      int nClassId, const CString& strShapeId, VXAnnoObject*& pNewObject,
                                      VXAnnoObject* pReference, bool bShiftY) {
  pNewObject = nullptr;
  VXAnnoContainer* container = AnnoTaskContainerOf(pLayer);
  // The snapshot is taken inside Edit before the object is created and inserted, so undo returns
  // to a container without it.
  return Edit(method, line, u"VXR_TASKMAN_ANNOTATIONS_OBJECT_ADD", nFileId, container, eKindObjectAdd, [&] {
    VXAnnoObject* object =
        VXAnnoContainer::CreateInstance(pLayer, static_cast<VXAnnoObject::EClassID>(nClassId), strShapeId);
    if (!object) return false;
    // Coordinates run up to 1.0, so an object without a reference starts in the middle.
    Gdiplus::PointF location(0.5f, 0.5f);
    if (pReference) {
      location = pReference->GetLocation();
      location.X = AnnoTaskBeside(location.X);
      // AddObject passes false and moves only sideways, shapes and regions move on both axes. From
      // a reference at (0.5, 0.5) the first lands at (0.55, 0.5), the others at (0.55, 0.55).
      if (bShiftY) location.Y = AnnoTaskBeside(location.Y);
    }
    object->SetLocation(location);
    object->SetScale(Gdiplus::SizeF(1.0f, 1.0f));
    pLayer->AddObject(object, nullptr, true);
    container->SetModified(true);
    Repaint(container);
    // Assigned after insertion and repaint, so an exception in either leaves the caller's pointer
    // null.
    pNewObject = object;
    return true;
  });
}

bool CRKTaskAnnotations::AddObject(UINT nFileId, VXAnnoLayer* pLayer, int nClassId, const CString& strShapeId,
                                   VXAnnoObject*& pNewObject, VXAnnoObject* pReference) {
  // The full method name and this line are passed by hand because AddNewObject is shared; the log
  // then names the public operation that was called and not the helper.
  return AddNewObject(u"CRKTaskAnnotations::AddObject", __LINE__, nFileId, pLayer, nClassId, strShapeId, pNewObject,
                      pReference, false);
}

bool CRKTaskAnnotations::AddShape(UINT nFileId, VXAnnoLayer* pLayer, const CString& strShapeId,
                                  VXAnnoObject*& pNewObject, VXAnnoObject* pReference) {
  return AddNewObject(u"CRKTaskAnnotations::AddShape", __LINE__, nFileId, pLayer, kClassShape, strShapeId,
                      pNewObject, pReference, true);
}

bool CRKTaskAnnotations::AddRegion(UINT nFileId, VXAnnoLayer* pLayer, const CString& strShapeId,
                                   VXAnnoObject*& pNewObject, VXAnnoObject* pReference) {
  return AddNewObject(u"CRKTaskAnnotations::AddRegion", __LINE__, nFileId, pLayer, kClassRegion, strShapeId,
                      pNewObject, pReference, true);
}

bool CRKTaskAnnotations::AddObject(UINT nFileId, VXAnnoObject* pObject, VXAnnoObject* pReference) {
  // The container is found through the object's layer, so the object must know its layer even when
  // that layer does not list it yet.
  VXAnnoContainer* container = AnnoTaskContainerOf(pObject);
  return TASKANNO_EDIT(u"AddObject", u"VXR_TASKMAN_ANNOTATIONS_OBJECT_ADD", nFileId, container, eKindObjectAdd, [&] {
    // An object made for its layer but not yet in it goes in after the
    // snapshot, so that undo takes it out again.
    VXAnnoLayer* layer = pObject->Layer();
    if (std::find(layer->Objects().begin(), layer->Objects().end(), pObject) == layer->Objects().end())
      layer->AddObject(pObject, nullptr, true);
    // Without a reference the object keeps the location it came with.
    if (pReference) {
      Gdiplus::PointF location = pReference->GetLocation();
      location.X = AnnoTaskBeside(location.X);
      location.Y = AnnoTaskBeside(location.Y);
      pObject->SetLocation(location);
    }
    container->SetModified(true);
    Repaint(container);
    return true;
  });
}

bool CRKTaskAnnotations::DuplicateObject(UINT nFileId, VXAnnoLayer* pLayer, VXAnnoObject* pObject,
                                         VXAnnoObject*& pCopy, float fOffset) {
  pCopy = nullptr;
  VXAnnoContainer* container = AnnoTaskContainerOf(pLayer);
  return TASKANNO_EDIT(u"DuplicateObject", u"VXR_TASKMAN_ANNOTATIONS_OBJECT_DUPLICATE", nFileId, container,
                       eKindObjectDuplicate, [&] {
                         // A missing object and a failed clone both end here, before the container
                         // is marked or the layer touched.
                         VXAnnoObject* clone = pObject ? pObject->Clone() : nullptr;
                         if (!clone) return false;
                         container->SetModified(true);
                         const Gdiplus::PointF at = pObject->GetLocation();
                         // The caller's offset is added to both axes as it is, without the turn at
                         // the edge that AnnoTaskBeside makes: 0.5 with an offset of 0.1 gives
                         // 0.6.
                         clone->SetLocation(Gdiplus::PointF(at.X + fOffset, at.Y + fOffset));
                         pLayer->AddObject(clone, nullptr, true);
                         container->SetModified(true);
                         Repaint(container);
                         pCopy = clone;
                         return true;
                       });
}

bool CRKTaskAnnotations::ResetObject(UINT nFileId, VXAnnoObject* pObject) {
  VXAnnoContainer* container = AnnoTaskContainerOf(pObject);
  return TASKANNO_EDIT(u"ResetObject", u"VXR_TASKMAN_ANNOTATIONS_OBJECT_RESET", nFileId, container, eKindObjectReset,
                       [&] {
                         container->SetModified(true);
                         // Only scale and angle return to their neutral values; the location is
                         // left alone.
                         pObject->SetScale(Gdiplus::SizeF(1.0f, 1.0f));
                         pObject->SetAngle(0.0f);
                         Repaint(container);
                         return true;
                       });
}

bool CRKTaskAnnotations::DeleteObjects(const std::vector<VXAnnoObject*>& objects) {
  // Returns before Edit, so an empty list leaves the title, the file id and an existing snapshot
  // untouched.
  if (objects.empty()) return false;
  // The first object decides the container for the whole list. The objects must all belong to it,
  // because only this container is stored, marked as modified and repainted.
  VXAnnoContainer* container = AnnoTaskContainerOf(objects.front());
  const UINT fileId = container ? container->FileOid() : 0;
  return TASKANNO_EDIT(u"DeleteObjects", u"VXR_TASKMAN_ANNOTATIONS_OBJECT_DELETE", fileId, container,
                       eKindObjectDelete, [&] {
                         container->SetModified(true);
                         for (VXAnnoObject* object : objects)
                           if (object && object->Layer()) object->Layer()->DeleteObject(object);
                         Repaint(container);
                         return true;
                       });
}

bool CRKTaskAnnotations::ChangeObjectZOrder(UINT nFileId, VXAnnoObject* pObject, int nMode) {
  VXAnnoContainer* container = AnnoTaskContainerOf(pObject);
  return TASKANNO_EDIT(u"ChangeObjectZOrder", u"VXR_TASKMAN_ANNOTATIONS_OBJECT_RESET", nFileId, container,
                       eKindObjectZOrder, [&] {
                         container->SetModified(true);
                         VXAnnoLayer* layer = pObject->Layer();
                         switch (nMode) {
                           case eZOrderTop: layer->BringToTop(); break;
                           case eZOrderBottom: layer->BringToBottom(); break;
                           case eZOrderUp: layer->BringUp(); break;
                           case eZOrderDown: layer->BringDown(); break;
                           default: break;
                         }
                         container->SetModified(true);
                         Repaint(container);
                         return true;
                       });
}

// Unlike Edit this never chains: each call replaces the snapshot, even when the task already holds
// a change of the same file. The change itself happens in the caller, between this call and
// EndUpdateObject.
bool CRKTaskAnnotations::BeginUpdate(VXAnnoContainer* pContainer, int nKind) {
  bool bReturned = false;
  const bool result = RKTaskRun(Log(), u"CRKTaskAnnotations::BeginUpdate", RK_SOURCE_FILE, __LINE__, false, [&] {
    SetName(AnnoTaskUpdateTitle(nKind));
    m_nFileId = pContainer ? pContainer->FileOid() : 0;
    const bool ok = TakeSnapshot(pContainer);
    // After a failure the old kind may remain, but the snapshot is empty and the undo flag false,
    // so HoldsChangeOf does not take it for a held change.
    if (ok) m_nKind = nKind;
    m_bCanUndo = ok;
    bReturned = true;
    return ok;
  });
  if (!bReturned) m_bCanUndo = false;
  return result;
}

bool CRKTaskAnnotations::BeginUpdateObject(UINT nFileId, VXAnnoObject* pObject, int nKind) {
  if (!pObject || !BeginUpdate(AnnoTaskContainerOf(pObject), nKind)) return false;
  // Replaces the id BeginUpdate took from the container. EndUpdateObject compares it with the
  // container's FileOid, so a caller that passes another id here has its update refused there.
  m_nFileId = nFileId;
  m_nObjectClass = pObject->ClassID();
  m_strObjectTag = pObject->GetTag();
  return true;
}

bool CRKTaskAnnotations::EndUpdateObject(VXAnnoContainer* pContainer, bool bCancelled, CWnd*) {
  // The test switch refuses before any state is touched; snapshot, kind and undo flag stay as
  // BeginUpdate left them.
  if (g_annoTaskFailEndUpdate) return false;
  // The update must end on a container of the file it began with, and a kind must have been
  // recorded by an earlier success.
  if (!pContainer || m_nFileId != pContainer->FileOid() || m_nKind == eKindNone) return false;
  // Cancelling drops the snapshot and the right to undo, and counts as success. The object is not
  // put back here, nor is the container marked or repainted.
  if (bCancelled) {
    ClearSnapshot();
    m_bCanUndo = false;
    return true;
  }
  // Reached with a false flag when the snapshot failed at the start or the update was already
  // cancelled, so ending a cancelled update a second time without the cancel flag answers false.
  if (!m_bCanUndo) return false;
  pContainer->SetModified(true);
  Repaint(pContainer);
  return true;
}

// The container itself is loaded back by its view on event 43.
bool CRKTaskAnnotations::Undo() {
  bool bReturned = false;
  const bool result = RKTaskRun(Log(), u"CRKTaskAnnotations::Undo", RK_SOURCE_FILE, __LINE__, false, [&] {
    bool ok = false;
    if (m_pSnapshot->GetFileSize() >= 1) {
      // Whoever loads the container back reads from the current position, so the file must stand
      // at its first byte.
      m_pSnapshot->Rewind();
      // Success also depends on the recorded kind: it must lie between the two bounds, and 19 is
      // excluded. A false answer counts as a failed undo for the manager, which then empties its
      // stacks.
      ok = m_nKind >= eKindLayerAdd && m_nKind <= eKindObjectPasteStyle && m_nKind != 19;
    }
    bReturned = true;
    return ok;
  });
  // After an exception the stored bytes are dropped, so a second Undo stops at the size test and
  // answers false.
  if (!bReturned) ClearSnapshot();
  return result;
}

// The destructor calls this too, so a progress dialog still held goes away with the task.
void CRKTaskAnnotations::CloseProgress() { CRKProgressDialogHelper::Delete(m_pProgress); }
