// CRKTaskAnnotations (RKTasksAnnotations.h), its face operations: faces
// detected and kept as face regions, deleted, written to and read from the
// files' metadata, metadata regions turned into faces, and the faces of one
// image added with snapshot undo. The edits of one container are in
// RKTasksAnnotations.cpp.
#include <memory>
#include <utility>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRegion.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/RKThumb.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseAnno.h"
#include "engine/metabase/VXMetabaseStruct.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKFaceDetector.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "win32/ScopeExit.h"

// A macro, so that __LINE__ is the line of the operation that uses it. The name is joined to the
// prefix by literal pasting and must be a u"" literal. The body is a macro argument too: braces do
// not shield a comma, so each comma in the lambda has to stand inside parentheses.
#define TASKANNOFACES_RUN(name, body) \
  RKTaskRun(Log(), u"CRKTaskAnnotations::" name, RK_SOURCE_FILE, __LINE__, false, body)

namespace {

// Engine calls that answer a code are compared with exactly this value; a plain truth test would
// also take other non-zero codes for success.
constexpr DWORD kAnnoFacesEngineSuccess = 10001;
// Application setting "app.viewer.face.source": 0 detects on the thumbnail.
constexpr int kAnnoFacesSourceSetting = 10210;
// Engine options: the region types that count as persons, the layer of faces read from metadata.
constexpr int kAnnoFacesOptPersonTypes = CRKAnnoManager::eOptKeywordBasePaths;
constexpr int kAnnoFacesOptLayer = CRKAnnoManager::eOptRegionLayer;
constexpr DWORD kAnnoFacesReadFlags = VXMetabaseAnno::eAlwaysOrient;
// DeleteFaces before a read: the annotation manager writes nothing back.
constexpr DWORD kAnnoFacesNoWriteBack = CRKAnnoManager::eNoRegionWriteBack;

// Both tests count: a region of another shape is no face, so replacing or deleting faces leaves it
// in the layer. A null entry is simply no face.
bool AnnoFacesIsFace(const VXAnnoObject* object) {
  return object && object->ClassID() == VXAnnoObject::classRegion &&
         object->ClassData() == CRKTaskAnnotations::kFaceShapeId;
}

bool AnnoFacesLayerHasFace(const VXAnnoLayer& layer) {
  for (const VXAnnoObject* object : layer.Objects())
    if (AnnoFacesIsFace(object)) return true;
  return false;
}

// True when any went.
bool AnnoFacesDeleteAll(VXAnnoLayer& layer) {
  // Collected first, so that the object list is not walked while DeleteObject takes objects out of
  // it.
  std::vector<VXAnnoObject*> faces;
  for (VXAnnoObject* object : layer.Objects())
    if (AnnoFacesIsFace(object)) faces.push_back(object);
  for (VXAnnoObject* face : faces) layer.DeleteObject(face);
  return !faces.empty();
}

// The named layer, made when missing, else the active one; null without any.
VXAnnoLayer* AnnoFacesChooseLayer(VXAnnoContainer& container, const CString& name) {
  // Without a name no layer is ever made: a container that has no active layer gives null, and
  // DetectFacesInFile then skips the file.
  if (name.IsEmpty()) return container.GetActiveLayer();
  if (VXAnnoLayer* layer = container.GetLayerByName(name)) return layer;
  if (VXAnnoLayer* layer = container.AddLayer(name, nullptr, false)) return layer;
  return container.GetActiveLayer();
}

// A new face region of the layer over the detected rectangle; null when it cannot be made.
VXAnnoRegion* AnnoFacesAdd(VXAnnoLayer& layer, const VXFaceDetect::SFaceDescriptor& face, const CString& tag) {
  // The unique_ptr owns the region until the layer has it: when CreateFace fails, the early return
  // frees it. It is released only after AddObject, and from then on the caller holds a plain
  // pointer to an object of the layer.
  auto region = std::make_unique<VXAnnoRegion>(&layer);
  // RectF wants a position and a size, while the descriptor holds four edges: left 10 and right 40
  // give x 10 and width 30.
  const Gdiplus::RectF rect(face.left, face.top, face.right - face.left, face.bottom - face.top);
  if (!region->CreateFace(CRKTaskAnnotations::kFaceShapeId, rect)) return nullptr;
  if (!tag.IsEmpty()) region->SetTag(tag);
  layer.AddObject(region.get(), nullptr, true);
  return region.release();
}

// The data of the face-source choice; -1 when it cannot be read.
int AnnoFacesSourceChoice() {
  // Each missing link (another application class, no settings, no property, a null value, no
  // choice) ends in -1. FindFaces compares with 0 only, so an unreadable setting means the cached
  // preview, not the thumbnail.
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(kAnnoFacesSourceSetting) : nullptr;
  VXPropertySchema::SStringChoiceItem item;
  if (!property || property->IsNull() || !property->GetSelectedStringChoice(item)) return -1;
  return int(item.Data);
}

// The function-local static is built on first use, so it does not depend on the order in which
// globals are set up. The reference lets the setter replace the hook; an empty one tests false and
// is not called.
CRKTaskAnnotations::ProgressHook& AnnoFacesProgressHook() {
  static CRKTaskAnnotations::ProgressHook hook;
  return hook;
}

}  // namespace

void CRKTaskAnnotations::SetProgressHookForTesting(ProgressHook hook) { AnnoFacesProgressHook() = std::move(hook); }

namespace {
CRKTaskAnnotations::FaceAnswer& AnnoFacesAnswer() {
  static CRKTaskAnnotations::FaceAnswer answer;
  return answer;
}
}  // namespace

void CRKTaskAnnotations::SetFaceAnswerForTesting(FaceAnswer answer) { AnnoFacesAnswer() = std::move(answer); }

// What one detection run over files shares: the detector (cascades loaded
// once), the options, and the outcome of the last file that was not skipped.
struct CRKTaskAnnotations::SFaceRun {
  // The counters are held by reference, so the caller's struct must outlive the run. What was
  // counted before a cancel or an exception is therefore still there for the caller.
  SFaceRun(const CString& folder, CTZLLogfile* log, DWORD flags, const CString& layer, const CString& tag,
           SFaceCounters& counters)
      : detector(folder, log), flags(flags), layerName(layer), tag(tag), counters(counters) {}
  CRKFaceDetector detector;
  DWORD flags;
  CString layerName;
  CString tag;
  SFaceCounters& counters;
  // Tells a run that skipped every file from one whose last file failed; outcome means nothing
  // while this is false.
  bool reached = false;
  bool outcome = false;
};

CString CRKTaskAnnotations::CascadeFolder() const {
  // The override is returned as it stands, without the sub folder. Otherwise the two parts are
  // joined with no separator added, so the data folder has to end in a backslash. Without the
  // application object the result is a relative path.
  if (!m_strCascadeFolderOverride.IsEmpty()) return m_strCascadeFolderOverride;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetAppDataFolder() + kCascadeSubFolder : CString(kCascadeSubFolder);
}

void CRKTaskAnnotations::OpenProgress(CWnd* pParent, LPCWSTR lpszHeadlineID, size_t nFiles) {
  CloseProgress();
  // A task that is not interactive gets no dialog; StepProgress and ProgressCancelled then do
  // nothing, and the run cannot be cancelled.
  if (!m_bInteractive) return;
  m_nStepped = 0;
  m_pProgress = new CRKProgressDialogHelper(true, false, 500, true, pParent);
  m_pProgress->SetMainInstructionId(lpszHeadlineID);
  m_pProgress->SetRange(0, int(nFiles));
}

void CRKTaskAnnotations::StepProgress(UINT nFileId) {
  if (!m_pProgress) return;
  ++m_nStepped;
  m_pProgress->StepIt();
  CRKURI location;
  // Only the text shown depends on this lookup. A file whose location cannot be read is still
  // counted and stepped, under the text of the one before.
  if (m_pEngine && m_pEngine->GetFileURI(nFileId, location) == kAnnoFacesEngineSuccess)
    m_pProgress->SetContent(ShownPath(location.WindowsPath()));
}

bool CRKTaskAnnotations::ProgressCancelled() const {
  if (!m_pProgress) return false;
  // The hook comes before the pump and the question, so a cancel it causes is seen in this same
  // poll.
  if (AnnoFacesProgressHook()) AnnoFacesProgressHook()(m_pProgress, m_nStepped);
  // The operation keeps the user-interface thread busy, so a click on the cancel button is only
  // handled when messages are pumped here.
  m_pProgress->PumpMessages();
  return m_pProgress->IsCancelled();
}

bool CRKTaskAnnotations::FaceLoadImage(UINT nFileId, VXPIP& image, bool bThumbnail, bool bFollowVerb) {
  if (bThumbnail) {
    // Verb file 0 means that no file is related, and the file's own thumbnail is used. The cache
    // route below does no such lookup; it hands the verb to GetCacheImage instead.
    const UINT verbFile = bFollowVerb ? m_pEngine->RelationManager().GetVerbFile(nFileId, eVerbThumbnail) : 0;
    CRKThumb thumb;
    return m_pEngine->GetThumb(verbFile ? verbFile : nFileId, thumb) == kAnnoFacesEngineSuccess &&
           thumb.GetPIP(m_pEngine, image);
  }
  CRKCacheManager* cache = m_pEngine->CacheManager();
  return cache && cache->GetCacheImage(nFileId, &image, CRKCacheManager::eFlagCreateTemporary, nullptr, CSize(0, 0),
                                       nullptr, 0, bFollowVerb ? UINT(eVerbThumbnail) : 0u, nullptr);
}

// False when the file was skipped; otherwise run.outcome tells whether its
// image and record could be read.
bool CRKTaskAnnotations::DetectFacesInFile(SFaceRun& run, UINT nFileId) {
  CRKAnnoManager& annotations = m_pEngine->AnnoManager();
  VXAnnoContainer container(nullptr);
  // A failed read is no error: the container is then a new one, and a named layer can be made in
  // it. All changes below stay in this local container until SetContainer, so a return before that
  // leaves the stored annotations as they were.
  const bool stored = annotations.GetContainer(nFileId, container, 0);
  VXAnnoLayer* layer = AnnoFacesChooseLayer(container, run.layerName);
  if (!layer) return false;
  // Decided before the image is loaded, so a skipped file costs no decoding. With neither flag the
  // new faces join the old ones: a second run that finds the same face leaves it there twice.
  if (AnnoFacesLayerHasFace(*layer)) {
    if (run.flags & eFaceReplace)
      AnnoFacesDeleteAll(*layer);
    else if (run.flags & eFaceSkipWithFaces)
      return false;
  }
  const bool followVerb = (run.flags & eFaceFollowVerb) != 0;
  const UINT verbFile = followVerb ? m_pEngine->RelationManager().GetVerbFile(nFileId, eVerbThumbnail) : 0;
  VXPIP image;
  bool ok = FaceLoadImage(nFileId, image, (run.flags & eFaceFromThumbnail) != 0, followVerb);
  VXAnnoContainer::SProperties& properties = container.Properties();
  // Only a new container, or one without a usable size, gets its size here; a known size is kept.
  // It is read from the record of the related file when one stands in, because the picture came
  // from there too.
  if (ok && (!stored || properties.ImageSize.Width == 0 || properties.ImageSize.Height == 0)) {
    CRKCatFile5 record;
    ok = m_pEngine->GetFile(verbFile ? verbFile : nFileId, &record) == kAnnoFacesEngineSuccess;
    if (ok) {
      properties.Zoom = 1.0;
      properties.ImageSize = Gdiplus::SizeF(Gdiplus::REAL(record.Properties().Width),
                                            Gdiplus::REAL(record.Properties().Height));
    }
  }
  // Set only for files that were not skipped, so a skipped file leaves the earlier outcome alone:
  // one read and then one skipped is still a success. A picture unfit for detection counts as
  // read, since outcome is settled before the detector runs.
  run.reached = true;
  run.outcome = ok;
  if (!ok || !CRKFaceDetector::FitForDetection(image, VXPIP::eResampleSmooth)) return true;
  std::vector<VXFaceDetect::SFaceDescriptor> faces;
  if (!run.detector.DetectFaces(&image, faces)) return true;
  // An empty tag makes AnnoFacesAdd set none, so without eFaceTag the text given by the caller has
  // no effect.
  const CString tag = (run.flags & eFaceTag) ? run.tag : CString();
  for (const VXFaceDetect::SFaceDescriptor& face : faces)
    if (AnnoFacesAdd(*layer, face, tag)) ++run.counters.added;
  container.SetModified(true);
  if (annotations.SetContainer(nFileId, container, CRKAnnoManager::eUpdateNone, 0, 0)) ++run.counters.stored;
  return true;
}

// A run without a single face cascade would report every file as one
// without faces; it is refused before anything is touched.
bool CRKTaskAnnotations::DetectFaces(const std::vector<UINT>& fileIds, CWnd* pParent, const CString& strLayerName,
                                     DWORD dwFlags, const CString& strTag, SFaceCounters& counters) {
  // Reset before anything can fail, so a refused run reports zeros and not the counts of an
  // earlier one.
  counters = SFaceCounters();
  // Stands outside the run body, so the dialog is closed after each way out of it: success,
  // refusal, cancel or exception.
  const auto close = plat::MakeScopeExit([this] { CloseProgress(); });
  return TASKANNOFACES_RUN(u"DetectFaces", [&] {
    SetName(u"VXR_TASKMAN_ANNOTATIONS_DETECT_FACES");
    if (!m_pEngine) return false;
    SFaceRun run(CascadeFolder(), Log(), dwFlags, strLayerName, strTag, counters);
    if (!run.detector.HasFaceCascade()) {
      if (CTZLLogfile* log = Log())
        log->AddError((u"Face detection impossible: no face cascade in " + run.detector.CascadeFolder()).GetString(),
                      __LINE__, RK_SOURCE_FILE);
      ShowMessage(u"VXR_MSG_ANNOTATIONS_FACES_NOCASCADE", pParent, CRKResManager::kButtonOK, IDOK);
      return false;
    }
    OpenProgress(pParent, u"VXR_TASKMAN_ANNOTATIONS_DETECT_FACES_HEADLINE", fileIds.size());
    for (UINT fileId : fileIds) {
      // Counted before the work, so files that are skipped or cannot be read are included.
      ++counters.processed;
      StepProgress(fileId);
      if (DetectFacesInFile(run, fileId) && ProgressCancelled()) return false;
    }
    // Only the last file that was not skipped decides: one unreadable followed by one read gives
    // true, the reverse gives false. An empty list, or one with every file skipped, gives false.
    return run.reached && run.outcome;
  });
}

bool CRKTaskAnnotations::DeleteFaces(const std::vector<UINT>& fileIds, CWnd* pParent, LPCWSTR lpszLayerName, DWORD,
                                     DWORD dwStoreFlags) {
  const auto close = plat::MakeScopeExit([this] { CloseProgress(); });
  return TASKANNOFACES_RUN(u"DeleteFaces", [&] {
    SetName(u"VXR_TASKMAN_ANNOTATIONS_DELETE_FACES");
    if (!m_pEngine) return false;
    // A null name and an empty one mean the same: every layer is searched.
    const CString only = lpszLayerName ? CString(lpszLayerName) : CString();
    CRKAnnoManager& annotations = m_pEngine->AnnoManager();
    OpenProgress(pParent, u"VXR_TASKMAN_ANNOTATIONS_DELETE_FACES_HEADLINE", fileIds.size());
    for (UINT fileId : fileIds) {
      StepProgress(fileId);
      VXAnnoContainer container(nullptr);
      if (annotations.GetContainer(fileId, container, 0)) {
        bool changed = false;
        // Layers are only noted during the walk and removed after it, because RemoveLayer destroys
        // the layer and changes the list being walked.
        std::vector<VXAnnoLayer*> emptied;
        for (VXAnnoLayer* layer : container.Layers()) {
          if (!only.IsEmpty() && layer->Name() != only) continue;
          // The call stands left of the || on purpose. With changed first, the short circuit would
          // leave the faces of each further layer in place once one layer had lost some.
          changed = AnnoFacesDeleteAll(*layer) || changed;
          // This also takes a layer of the right name that was empty before; its removal below
          // then counts as a change.
          if (layer->Objects().empty()) emptied.push_back(layer);
        }
        for (VXAnnoLayer* layer : emptied) changed = container.RemoveLayer(layer) || changed;
        // A container whose only layer held nothing but faces is deleted as a whole; one whose
        // layer also holds a shape is stored again with the shape. A container in which nothing
        // changed is not written at all.
        if (changed && container.Layers().empty()) {
          annotations.DeleteContainer(fileId, 0, true, false, dwStoreFlags);
        } else if (changed) {
          container.SetModified(true);
          annotations.SetContainer(fileId, container, CRKAnnoManager::eUpdateNone, 0, dwStoreFlags);
        }
      }
      // Files handled before a cancel stay changed, although the answer is false.
      if (ProgressCancelled()) return false;
    }
    return true;
  });
}

bool CRKTaskAnnotations::WriteFacesToXMP(const std::vector<UINT>& fileIds, CWnd* pParent) {
  const auto close = plat::MakeScopeExit([this] { CloseProgress(); });
  return TASKANNOFACES_RUN(u"WriteFacesToXMP", [&] {
    SetName(u"VXR_TASKMAN_ANNOTATIONS_WRITE_XMP");
    if (!m_pEngine) return false;
    CRKAnnoManager& annotations = m_pEngine->AnnoManager();
    OpenProgress(pParent, u"VXR_TASKMAN_ANNOTATIONS_WRITE_XMP_HEADLINE", fileIds.size());
    for (UINT fileId : fileIds) {
      StepProgress(fileId);
      VXAnnoContainer container(nullptr);
      if (annotations.GetContainer(fileId, container, 0)) {
        bool faces = false;
        // Here the short circuit is welcome: the test changes nothing, and one layer with a face
        // is enough.
        for (const VXAnnoLayer* layer : container.Layers()) faces = faces || AnnoFacesLayerHasFace(*layer);
        if (faces) {
          // Nothing in the container has changed; it is marked and stored again only for the sake
          // of the metadata. The store flags must stay 0, since eNoRegionWriteBack would keep the
          // manager from writing the regions.
          container.SetModified(true);
          annotations.SetContainer(fileId, container, CRKAnnoManager::eUpdateNone, 0, 0);
        }
      }
      // What was written stays written: a cancel is no failure.
      if (ProgressCancelled()) break;
    }
    return true;
  });
}

bool CRKTaskAnnotations::ReadFacesFromXMP(const std::vector<UINT>& fileIds, CWnd* pParent) {
  const auto close = plat::MakeScopeExit([this] { CloseProgress(); });
  return TASKANNOFACES_RUN(u"ReadFacesFromXMP", [&] {
    SetName(u"VXR_TASKMAN_ANNOTATIONS_READ_XMP");
    if (!m_pEngine) return false;
    const CString layer = m_pEngine->GetTextOption(kAnnoFacesOptLayer);
    const CString personTypes = m_pEngine->GetTextOption(kAnnoFacesOptPersonTypes);
    // The old faces go first, so that the regions read do not land beside them. Without the
    // no-write-back flag the deletion would reach the metadata and take away the very regions to
    // be read next. DeleteFaces opens and closes a dialog of its own; a cancel there ends this
    // operation before anything is read, with the faces deleted so far gone.
    if (!DeleteFaces(fileIds, pParent, layer.GetString(), 0, kAnnoFacesNoWriteBack)) return false;
    VXMetabaseAnno regions(m_pEngine);
    OpenProgress(pParent, u"VXR_TASKMAN_ANNOTATIONS_READ_XMP_HEADLINE", fileIds.size());
    for (UINT fileId : fileIds) {
      StepProgress(fileId);
      // The answer is not looked at, so a file that yields nothing does not stop the files after
      // it.
      regions.RegionsToAnnotations(fileId, layer, personTypes, m_pEngine->Metabase().SepChar(),
                                   VXMBSRegionInfo::typeFace, kAnnoFacesReadFlags, 0, 0);
      if (ProgressCancelled()) return false;
    }
    return true;
  });
}

// Handed to the task manager, which drops it at once: not undoable.
bool CRKTaskAnnotations::RegionsToFaces(const std::vector<UINT>& fileIds, const CString& strLayerName) {
  return TASKANNOFACES_RUN(u"RegionsToFaces", [&] {
    SetName(u"VXR_TASKMAN_ANNOTATIONS_OBJECT_ADD");
    const CRKBusyScope busy = Busy();
    // Cleared before the first return, so no way out of this operation leaves an undo flag from
    // earlier.
    m_bCanUndo = false;
    if (!m_pEngine) return false;
    const CString personTypes = m_pEngine->GetTextOption(kAnnoFacesOptPersonTypes);
    VXMetabaseAnno regions(m_pEngine);
    CRKTaskTransaction transaction(m_pEngine, false, u"CRKTaskAnnotations::RegionsToFaces", __LINE__);
    bool last = false;
    // When the transaction cannot begin, no file is touched and the answer is false.
    if (transaction.Begin()) {
      for (UINT fileId : fileIds) {
        m_nFileId = fileId;
        // Each file overwrites the answer, so the last one decides: true, true, false gives false,
        // and an empty list gives false. The commit below does not depend on it.
        last = regions.RegionsToAnnotations(fileId, strLayerName, personTypes, m_pEngine->Metabase().SepChar(),
                                            VXMBSRegionInfo::typeFace, 0, 0, 0);
      }
      transaction.Commit();
    }
    m_nKind = eKindObjectAdd;
    return last;
  });
}

bool CRKTaskAnnotations::AddRegionDetectFaces(UINT nFileId, VXAnnoLayer* pLayer,
                                              std::vector<VXAnnoRegion*>* pRegions) {
  // Emptied outside the run body, so the caller finds no old pointers whatever happens. The
  // regions put in later belong to the layer and are not the caller's to delete.
  if (pRegions) pRegions->clear();
  // Becomes true only when the body runs to its end. It tells an ordinary failure, where the body
  // has set the undo flag itself, from an exception that left it half way.
  bool bReturned = false;
  const bool result = TASKANNOFACES_RUN(u"AddRegionDetectFaces", [&] {
    SetName(u"VXR_TASKMAN_ANNOTATIONS_OBJECT_ADD");
    // A layer this task made just before keeps the snapshot from before it.
    const bool chained = HoldsChangeOf(nFileId);
    // Overwritten only after HoldsChangeOf was asked, because that question is about what the task
    // recorded before this call.
    m_nFileId = nFileId;
    VXAnnoContainer* container = pLayer ? pLayer->Container() : nullptr;
    std::vector<VXFaceDetect::SFaceDescriptor> faces;
    // The order matters: the snapshot must hold the container as it was before the first region is
    // added. A chained call takes none, as a new one would already contain the layer made earlier
    // and undo could no longer remove it.
    const bool ok = m_pEngine && container && (chained || TakeSnapshot(container)) && FindFaces(nFileId, faces);
    if (ok) {
      bool added = false;
      for (const VXFaceDetect::SFaceDescriptor& face : faces)
        if (VXAnnoRegion* region = AnnoFacesAdd(*pLayer, face, CString())) {
          added = true;
          if (pRegions) pRegions->push_back(region);
        }
      // A search that finds nothing is still a success, but the container is then not marked as
      // modified.
      if (added) container->SetModified(true);
      Repaint(container);
    }
    if (ok)
      m_nKind = eKindObjectAdd;
    else if (!chained)
      ClearSnapshot();
    // Suppose AddNamedLayer succeeded on this task and the search then fails: the answer is false,
    // yet the snapshot and the undo flag stay, so the new layer can still be taken back. A failed
    // call that is not chained loses both.
    m_bCanUndo = ok || chained;
    bReturned = true;
    return ok;
  });
  if (!bReturned) m_bCanUndo = false;
  return result;
}

// False when the search could not run (no picture, no cascade); no face
// found is true with an empty list.
bool CRKTaskAnnotations::FindFaces(UINT nFileId, std::vector<VXFaceDetect::SFaceDescriptor>& faces) {
  // A set answer replaces the picture, the cascades and the detector together, so none of them is
  // needed then.
  if (const FaceAnswer& answer = AnnoFacesAnswer()) {
    faces = answer(nFileId);
    return true;
  }
  VXPIP image;
  // Unlike the list operation, which goes by its flags, this follows the application setting for
  // the source and lets the related file stand in each time.
  if (!FaceLoadImage(nFileId, image, AnnoFacesSourceChoice() == 0, true)) return false;
  CRKFaceDetector detector(CascadeFolder(), Log());
  // As for the list: no detector is no answer, not "no faces".
  if (!detector.HasFaceCascade()) {
    if (CTZLLogfile* log = Log())
      log->AddError((u"Face detection impossible: no face cascade in " + detector.CascadeFolder()).GetString(),
                    __LINE__, RK_SOURCE_FILE);
    ShowMessage(u"VXR_MSG_ANNOTATIONS_FACES_NOCASCADE", nullptr, CRKResManager::kButtonOK, IDOK);
    return false;
  }
  // A picture that cannot be made fit for detection is not searched; the list stays empty and the
  // answer is still true.
  if (CRKFaceDetector::FitForDetection(image, VXPIP::eResampleSmooth)) detector.DetectFaces(&image, faces);
  return true;
}
