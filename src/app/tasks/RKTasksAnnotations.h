#pragma once
// CRKTaskAnnotations: the undoable task behind every edit of the annotations
// of one image (layers added, deleted, renamed, moved and faded; objects
// added, duplicated, reset, deleted, re-ordered and changed interactively),
// and the face operations over lists of files (RKTasksAnnotationsFaces.cpp).
//
// Undo works by snapshot: before an edit changes a container, the task
// writes the whole container (VXAnnoContainer::Store, every layer) into its
// own memory stream. Undo only checks and rewinds that stream; the view
// that shows a container with the task's file id loads it back from the
// snapshot when application event 43 carries this family's id. The task
// keeps no pointer to a layer or an object after an operation returns.
//
//   auto* task = new CRKTaskAnnotations();
//   if (task->AddLayer(container.FileOid(), &container, name)) manager->Add(task); else delete task;
//
// Everything runs on the user-interface thread.
//
// Error rule: every operation answers false on failure, with the undo flag
// false and, unless an exception ended it, an empty snapshot; exceptions are
// logged with the source name RKTasksAnnotations and never leave the task.
#include <functional>
#include <memory>
#include <vector>

#include "src/app/tasks/RKTaskBase.h"
#include "vision/VXFaceDetect.h"

class CRKMemFile;
class CRKProgressDialogHelper;
class VXAnnoContainer;
class VXAnnoLayer;
class VXAnnoObject;
class VXAnnoRegion;
class VXPIP;

class CRKTaskAnnotations : public CRKTaskBase {
 public:
  // The operation recorded (0 until one succeeds).
  enum EKind : int {
    eKindNone = 0,
    eKindLayerAdd = 1,
    eKindLayerRename = 2,
    eKindLayerDelete = 3,
    eKindLayerMove = 4,
    eKindLayerAlpha = 5,
    eKindObjectAdd = 6,
    eKindObjectDuplicate = 7,
    eKindObjectReset = 8,
    eKindObjectDelete = 9,
    eKindObjectZOrder = 10,
    eKindObjectMove = 11,
    eKindObjectResize = 12,
    eKindObjectRotate = 13,
    eKindObjectAlpha = 14,
    eKindObjectTag = 15,
    eKindObjectDescription = 16,
    eKindObjectText = 17,
    eKindObjectShape = 18,
    eKindObjectPaste = 20,
    eKindObjectPasteStyle = 21,
  };
  // Modes of ChangeObjectZOrder, on the layer's selected objects.
  enum EZOrder : int { eZOrderTop = 0, eZOrderBottom = 1, eZOrderUp = 2, eZOrderDown = 3 };
  // Flag bits of DetectFaces.
  enum : DWORD {
    eFaceSkipWithFaces = 0x1,    // leave a file alone whose layer holds a face
    eFaceReplace = 0x2,          // delete the layer's faces first (wins over 0x1)
    eFaceTag = 0x4,              // give the new faces the tag text
    eFaceFromThumbnail = 0x8,    // detect on the stored thumbnail, not the cached preview
    eFaceFollowVerb = 0x10,      // the file related by verb 1 stands in
  };
  // What DetectFaces did, counted for its caller.
  struct SFaceCounters {
    DWORD processed = 0;  // files reached
    DWORD stored = 0;     // containers stored with new faces
    DWORD added = 0;      // faces added
  };
  // Class id and shape id of the objects made here.
  static constexpr int kClassShape = 30000;
  static constexpr int kClassRegion = 1000000;
  static constexpr const char16_t* kFaceShapeId = u"5CE5C75A-A270-46DD-9AC6-6AADDDB413B2";
  // The folder of the face cascades below the program's data folder.
  static constexpr const char16_t* kCascadeSubFolder = u"data\\ov";

  // Always interactive, whoever makes it; undoable, never redone.
  CRKTaskAnnotations();
  ~CRKTaskAnnotations() override;

  // ---- layers
  // The new layer is visible, named with VXR_VIEWER_ANNO_LAYERNAME_NEW, and
  // that name is returned.
  bool AddLayer(UINT nFileId, VXAnnoContainer* pContainer, CString& strNewName);
  // The container destroys the layer it lets go (VXAnnoContainer::RemoveLayer).
  bool DeleteLayer(UINT nFileId, VXAnnoContainer* pContainer, VXAnnoLayer* pLayer);
  bool RenameLayer(UINT nFileId, VXAnnoContainer* pContainer, VXAnnoLayer* pLayer, const CString& strName);
  // False for the first layer upwards and the last downwards.
  bool MoveLayer(UINT nFileId, VXAnnoContainer* pContainer, VXAnnoLayer* pLayer, bool bUp);
  bool SetLayerAlpha(UINT nFileId, VXAnnoContainer* pContainer, VXAnnoLayer* pLayer, float fAlpha);
  // A visible layer of the name in front of pBefore (on top for null). The
  // operations that follow on this task for the same file keep its
  // snapshot, so one undo takes back the layer with what went into it.
  bool AddNamedLayer(UINT nFileId, VXAnnoContainer* pContainer, const CString& strName, VXAnnoLayer* pBefore,
                     VXAnnoLayer*& pNewLayer);

  // ---- objects: new ones at (0.5, 0.5), or beside the reference object, scale 1
  bool AddObject(UINT nFileId, VXAnnoLayer* pLayer, int nClassId, const CString& strShapeId,
                 VXAnnoObject*& pNewObject, VXAnnoObject* pReference);
  bool AddShape(UINT nFileId, VXAnnoLayer* pLayer, const CString& strShapeId, VXAnnoObject*& pNewObject,
                VXAnnoObject* pReference);
  bool AddRegion(UINT nFileId, VXAnnoLayer* pLayer, const CString& strShapeId, VXAnnoObject*& pNewObject,
                 VXAnnoObject* pReference);
  // An object made for its layer, placed beside the reference when one is
  // given; one not yet in the layer's list is added after the snapshot.
  bool AddObject(UINT nFileId, VXAnnoObject* pObject, VXAnnoObject* pReference);
  bool DuplicateObject(UINT nFileId, VXAnnoLayer* pLayer, VXAnnoObject* pObject, VXAnnoObject*& pCopy,
                       float fOffset);
  bool ResetObject(UINT nFileId, VXAnnoObject* pObject);
  // The file id is the first object's container's; an empty list is false
  // at once and records nothing.
  bool DeleteObjects(const std::vector<VXAnnoObject*>& objects);
  bool ChangeObjectZOrder(UINT nFileId, VXAnnoObject* pObject, int nMode);

  // ---- interactive changes: begun when the gesture or edit starts, ended when it ends
  bool BeginUpdate(VXAnnoContainer* pContainer, int nKind);
  bool BeginUpdateObject(UINT nFileId, VXAnnoObject* pObject, int nKind);
  // True when the change is to be handed to the task manager, and for a
  // cancel (which clears the snapshot and the undo flag).
  bool EndUpdateObject(VXAnnoContainer* pContainer, bool bCancelled, CWnd* pWnd);

  // ---- face operations over files (RKTasksAnnotationsFaces.cpp)
  // Fails at once, changing nothing, when no face cascade loads.
  bool DetectFaces(const std::vector<UINT>& fileIds, CWnd* pParent, const CString& strLayerName, DWORD dwFlags,
                   const CString& strTag, SFaceCounters& counters);
  // Face regions of the named layer (every layer without a name) go; a
  // layer left empty goes with them, and the container when none is left.
  bool DeleteFaces(const std::vector<UINT>& fileIds, CWnd* pParent, LPCWSTR lpszLayerName, DWORD dwIgnored,
                   DWORD dwStoreFlags);
  // Stored containers with faces stored again, so that the annotation
  // manager writes their regions into the metadata (engine option 252).
  bool WriteFacesToXMP(const std::vector<UINT>& fileIds, CWnd* pParent);
  // The stored faces of the layer of engine option 253 replaced by the
  // regions of the files' metadata.
  bool ReadFacesFromXMP(const std::vector<UINT>& fileIds, CWnd* pParent);
  // Metadata regions into the named layer, in one transaction; not undoable.
  bool RegionsToFaces(const std::vector<UINT>& fileIds, const CString& strLayerName);
  // The faces of the file's image added to the layer, with snapshot undo.
  bool AddRegionDetectFaces(UINT nFileId, VXAnnoLayer* pLayer, std::vector<VXAnnoRegion*>* pRegions);

  bool Undo() override;
  DWORD GetMemorySize() const override;

  // For the views during application event 43.
  UINT GetFileId() const { return m_nFileId; }
  CRKMemFile* GetSnapshot() const { return m_pSnapshot.get(); }
  int GetKind() const { return m_nKind; }
  // The cascade folder the face operations use: the program's data folder
  // + "data\ov" unless a test named another.
  CString CascadeFolder() const;
  void SetCascadeFolderForTesting(const CString& strFolder) { m_strCascadeFolderOverride = strFolder; }
  // Called where a list operation polls its progress dialog's cancel
  // button, with the helper and the files stepped so far; null ends it.
  using ProgressHook = std::function<void(CRKProgressDialogHelper*, size_t)>;
  static void SetProgressHookForTesting(ProgressHook hook);
  // Stands in for the picture and the detector of AddRegionDetectFaces:
  // the faces the hook gives for the file are what the search found; null
  // ends it.
  using FaceAnswer = std::function<std::vector<VXFaceDetect::SFaceDescriptor>(UINT nFileId)>;
  static void SetFaceAnswerForTesting(FaceAnswer answer);
  // While set, EndUpdateObject answers false as a refused end would,
  // changing nothing.
  static void FailEndUpdateForTesting(bool bFail);

 private:
  // The common frame of the single-container operations: title, file id,
  // snapshot of the container, the change, then kind and undo flag.
  bool Edit(const char16_t* method, int line, LPCWSTR lpszTitleID, UINT nFileId, VXAnnoContainer* pContainer,
            int nKind, const std::function<bool()>& change);
  bool TakeSnapshot(VXAnnoContainer* pContainer);
  // An earlier operation of this task recorded a change of the file: its
  // snapshot stays the one undo goes back to.
  bool HoldsChangeOf(UINT nFileId) const;
  void ClearSnapshot();
  void Repaint(VXAnnoContainer* pContainer) const;
  bool AddNewObject(const char16_t* method, int line, UINT nFileId, VXAnnoLayer* pLayer, int nClassId,
                    const CString& strShapeId, VXAnnoObject*& pNewObject, VXAnnoObject* pReference, bool bShiftY);

  // ---- face operations
  struct SFaceRun;
  bool FaceLoadImage(UINT nFileId, VXPIP& image, bool bThumbnail, bool bFollowVerb);
  bool FindFaces(UINT nFileId, std::vector<VXFaceDetect::SFaceDescriptor>& faces);
  bool DetectFacesInFile(SFaceRun& run, UINT nFileId);
  void OpenProgress(CWnd* pParent, LPCWSTR lpszHeadlineID, size_t nFiles);
  void StepProgress(UINT nFileId);
  bool ProgressCancelled() const;
  void CloseProgress();

  int m_nKind = eKindNone;
  UINT m_nFileId = 0;
  std::unique_ptr<CRKMemFile> m_pSnapshot;
  CString m_strObjectTag;
  int m_nObjectClass = 0;
  CRKProgressDialogHelper* m_pProgress = nullptr;
  size_t m_nStepped = 0;
  CString m_strCascadeFolderOverride;
};
