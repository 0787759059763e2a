// Pasting one file's data onto others: the record of what is copied, kept
// by the programs as a stream, and the copy itself in one transaction,
// after which the views hear of every target.
#include <vector>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/attributes/VXSimpleDB.h"
#include "sq/RKSQLite.h"

namespace {

// Engine option read by the paste: when it is false, the targets' write-back
// marks go before the metadata copy imports them again.
constexpr int kCopyAttributesOptKeepMarks = 180;

bool CopyAttributesKeepMarks(const CRKEngine5& engine) {
  const VXProperty* option = engine.VXPGetProperty(kCopyAttributesOptKeepMarks);
  return !option || option->IsNull() || option->GetBool();
}

}  // namespace

void CRKEngine5::SCopyAttributes::Clear() {
  Options = eCategories;
  Selection.Empty();
  TargetArguments.clear();
  Tags.clear();
}

bool CRKEngine5::SCopyAttributes::Store(CRKFile* file) const {
  CRKFile& out = *file;
  out << kVersion << Options << Tags << TargetArguments << Selection;
  return true;
}

bool CRKEngine5::SCopyAttributes::Load(CRKFile* file) {
  Clear();
  CRKFile& in = *file;
  WORD version = 0;
  in >> version >> Options >> Tags;
  if (version >= 2) in >> TargetArguments;
  if (version >= 3) in >> Selection;
  return true;
}

DWORD CRKEngine5::CopyAttributes(UINT source, const std::vector<UINT>& targets, const SCopyAttributes& options) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::CopyAttributes", __LINE__, RK_SOURCE_FILE);
  // A paste changes every target: on a read-only database it would copy
  // nothing yet tell the views that each target changed.
  if (IsReadOnly()) return rk::kEngineReadOnly;
  using Copy = SCopyAttributes;
  const unsigned long long bits = options.Options;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(
        &m_db, false,
        u"DWORD CRKEngine5::CopyAttributes(UINT, const std::vector<UINT>&, const CRKEngine5::SCopyAttributes&)",
        __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    SetDataGroupsPending();
    const std::vector<UINT> files = targets;

    // The steps' own results are not looked at: a step that fails leaves the others to run.
    for (UINT target : files) {
      if (target == source) continue;
      if (bits & Copy::eCategories) m_catalog->CopyFileGroups(source, target, false, false, false);
      if (bits & Copy::eTransforms) CopyFileTransforms(source, target);
      if (bits & Copy::eAttributes) m_simpleDB->DataCopy(source, target, 0, 0);
      if (bits & Copy::eAnnotations) m_annoManager->CopyContainer(source, target, 0);
    }

    if (bits & (Copy::eBookmark | Copy::eFlag | Copy::eDot | Copy::ePins)) {
      CRKCollectionManager::SFileData data;
      m_collectionManager->GetFileData(source, data, false);
      if (bits & Copy::eBookmark) m_collectionManager->SetBookmark(files, data.Bookmark, true);
      if (bits & Copy::eFlag) m_collectionManager->SetFlag(files, data.Flag, true);
      if (bits & Copy::eDot) m_collectionManager->SetDot(files, data.Dot, true);
      if (bits & Copy::ePins) {
        UINT pins = 0;
        if (data.RedPin) pins |= CRKCollectionManager::ePinsRed;
        if (data.GreenPin) pins |= CRKCollectionManager::ePinsGreen;
        if (data.BluePin) pins |= CRKCollectionManager::ePinsBlue;
        m_collectionManager->SetPin(files, pins, true, true);
      }
    }

    if (!(bits & Copy::eAllMetadata)) {
      if (bits & Copy::eRating) {
        double rating = 0;
        if (!Metabase().GetRating(source, rating)) rating = 0;
        Metabase().SetRating(files, rating);
      }
      if (bits & Copy::eLabel) {
        CString label;
        if (!Metabase().GetLabel(source, label)) label.Empty();
        Metabase().SetLabel(files, label);
      }
      if (bits & Copy::eGPS) {
        VXMetabase::CTagValues::SGPSCoords coords;
        if (Metabase().GetGPSCoordinates(source, coords))
          for (UINT target : files) Metabase().SetGPSCoordinates(target, coords);
      }
    }

    if ((bits & Copy::eAllMetadata) || !options.Tags.empty()) {
      const UINT flags = CopyAttributesKeepMarks(*this) ? 0 : UINT(VXMetabase::eCopyDataResetMarks);
      if (bits & Copy::eAllMetadata)
        Metabase().CopyFileData(source, files, flags, nullptr, nullptr);
      else
        Metabase().CopyFileData(source, files, flags, &options.Tags, &options.TargetArguments);
    }

    // A commit that fails leaves nothing copied: no target is announced.
    if (!transaction.Commit()) return rk::kEngineFailed;
    for (UINT target : files) EQAdd(kEventGroup, eEventFileChanged, target, 0, nullptr, nullptr, 0);

    if (bits & Copy::ePropagate) m_relationManager->Propagate(files, true, nullptr, nullptr, true);
    return rk::kEngineSuccess;
  });
}
