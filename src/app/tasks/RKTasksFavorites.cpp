// CRKTaskFavorites (RKTasksFavorites.h): favourite-set changes with their undo.
#include "src/app/tasks/RKTasksFavorites.h"

#include "engine/catalog/RKFavorite.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "src/app/tasks/RKTaskIds.h"

#define TASKFAVORITES_RUN(name, body) \
  RKTaskRun(Log(), u"CRKTaskFavorites::" name, RK_SOURCE_FILE, __LINE__, false, body)

CRKTaskFavorites::CRKTaskFavorites(bool bInteractive)
    : CRKTaskBase(rktask::kIdFavorites, u"VXR_TASKMAN_RELATIONS", bInteractive) {
  m_bCanUndo = true;
  m_bCanRedo = false;
}

CRKTaskFavorites::~CRKTaskFavorites() = default;

// The figure the manager's statistics count for this family's fields.
DWORD CRKTaskFavorites::GetMemorySize() const { return VXTask::GetMemorySize() + 1148; }

bool CRKTaskFavorites::UpdateFavoriteSet(CRKFavoriteSet* pSet, DWORD dwNotify) {
  SetName(u"VXR_TASKMAN_FAVORITES_SET_UPDATE");
  m_bCanUndo = TASKFAVORITES_RUN(u"UpdateFavoriteSet", [&] {
    if (!m_pEngine || !pSet) return false;
    auto saved = std::make_unique<CRKFavoriteSet>();
    if (m_pEngine->GetFavoriteSet(pSet->Oid(), saved.get()) != rk::kEngineSuccess) return false;
    if (m_pEngine->UpdateFavoriteSet(pSet, dwNotify) != rk::kEngineSuccess) return false;
    m_pSaved = std::move(saved);
    m_nUndoKind = eUndoUpdate;
    return true;
  });
  if (!m_bCanUndo) m_pSaved.reset();
  return m_bCanUndo;
}

bool CRKTaskFavorites::Undo() {
  // The copy serves one undo, whatever its outcome.
  std::unique_ptr<CRKFavoriteSet> saved = std::move(m_pSaved);
  return TASKFAVORITES_RUN(u"Undo", [&] {
    if (!saved || !m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    switch (m_nUndoKind) {
      case eUndoUpdate:
        return m_pEngine->UpdateFavoriteSet(saved.get(), 0) == rk::kEngineSuccess;
      case eUndoAdd:
        return m_pEngine->AddFavoriteSet(saved.get(), 0) == rk::kEngineSuccess;
      case eUndoDelete:
        return m_pEngine->DeleteFavoriteSet(saved->Oid(), 0) == rk::kEngineSuccess;
      default:
        return false;
    }
  });
}
