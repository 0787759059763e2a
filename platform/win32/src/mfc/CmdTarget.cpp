// Run-time classes and command targets: the message maps' command routing.
#include "win32/CmdTarget.h"

#include <atomic>

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  for (const CRuntimeClass* rc = this; rc; rc = rc->m_pBaseClass)
    if (rc == pBaseClass) return TRUE;
  return FALSE;
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

const CRuntimeClass* CCmdTarget::GetThisClass() {
  static const CRuntimeClass rc{"CCmdTarget", static_cast<int>(sizeof(CCmdTarget)), nullptr};
  return &rc;
}
const CRuntimeClass* CCmdTarget::GetRuntimeClass() const { return GetThisClass(); }
BOOL CCmdTarget::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, AFX_CMDHANDLERINFO* pHandlerInfo) {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (e->nMessage != WM_COMMAND || e->pRegistered || static_cast<int>(e->nCode) != nCode || nID < e->nID ||
          nID > e->nLastID)
        continue;
      if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = e->pfn;
        return TRUE;
      }
      (this->*(e->pfn))();
      return TRUE;
    }
  }
  return FALSE;
}

namespace {
std::atomic<void (*)(int)> g_cmdTargetWaitCursor{nullptr};
}  // namespace

void plat::InstallWaitCursor(void (*waitCursor)(int code)) { g_cmdTargetWaitCursor.store(waitCursor); }

void plat::ShowWaitCursor(int code) {
  if (void (*waitCursor)(int) = g_cmdTargetWaitCursor.load()) waitCursor(code);
}

void CCmdTarget::BeginWaitCursor() { plat::ShowWaitCursor(1); }
void CCmdTarget::EndWaitCursor() { plat::ShowWaitCursor(-1); }
void CCmdTarget::RestoreWaitCursor() { plat::ShowWaitCursor(0); }
