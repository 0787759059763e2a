// Run-time classes and command targets: the message maps' command routing.
#include "win32/CmdTarget.h"

#include <atomic>
#include <bit>

// Answers class questions by following the chain of base classes, and routes commands by following
// a similar chain of message maps. OnCmdMsg finds the entry for an id and code, then either
// reports it or has CmdTargetDispatch call the handler. Command updates and the wait cursor go
// through function pointers installed at run time, so this code doesn't depend on whoever supplies
// them.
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

namespace {
std::atomic<BOOL (*)(CCmdTarget*, AFX_PMSG, void*)> g_cmdTargetUpdateCall{nullptr};
}  // namespace

void plat::InstallUpdateHandlerCall(BOOL (*call)(CCmdTarget* target, AFX_PMSG handler, void* cmdUI)) {
  g_cmdTargetUpdateCall.store(call);
}

// Calls the entry's handler for the command in its own signature; whether
// the command was taken.
static BOOL CmdTargetDispatch(CCmdTarget* target, const AFX_MSGMAP_ENTRY* e, UINT nID, void* pExtra) {
  // The map stores each handler under one general member pointer type, and nSig tells which type
  // to cast it back to. Nothing checks this, so an entry's nSig must match the handler's real
  // parameters.
  switch (e->nSig) {
    case AfxSig_vv:
      (target->*(e->pfn))();
      return TRUE;
    case AfxSigCmd_RANGE:
      (target->*std::bit_cast<void (CCmdTarget::*)(UINT)>(e->pfn))(nID);
      return TRUE;
    case AfxSigCmdUI: {
      auto call = g_cmdTargetUpdateCall.load();
      // Until a call is installed, update entries count as not handled.
      return call ? call(target, e->pfn, pExtra) : FALSE;
    }
    case AfxSigNotify_v:
    case AfxSigNotify_RANGE: {
      auto* notify = static_cast<AFX_NOTIFY*>(pExtra);
      if (!notify) return FALSE;
      if (e->nSig == AfxSigNotify_v)
        (target->*std::bit_cast<void (CCmdTarget::*)(tagNMHDR*, LRESULT*)>(e->pfn))(notify->pNMHDR, notify->pResult);
      else
        (target->*std::bit_cast<void (CCmdTarget::*)(UINT, tagNMHDR*, LRESULT*)>(e->pfn))(nID, notify->pNMHDR,
                                                                                           notify->pResult);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // A notification's code carries its message in the high word.
  UINT message = WM_COMMAND;
  if (nCode != CN_UPDATE_COMMAND_UI_CODE) {
    // For example, 0x004E0005 splits into message 0x4E and code 5; with a high word of 0 the
    // message stays WM_COMMAND. The update code is exempt and is compared whole.
    const UINT high = (static_cast<UINT>(nCode) >> 16) & 0xFFFF;
    if (high) message = high;
    nCode = static_cast<int>(static_cast<UINT>(nCode) & 0xFFFF);
  }
  // The most derived map comes first and the first match wins, so a derived class overrides its
  // bases.
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (e->nMessage != message || e->pRegistered || static_cast<int>(e->nCode) != nCode || nID < e->nID ||
          nID > e->nLastID)
        continue;
      // With pHandlerInfo the caller only asks who would handle the command; the handler isn't
      // run.
      if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = e->pfn;
        return TRUE;
      }
      // The search ends here even if the result is FALSE; base maps aren't tried after a match.
      return CmdTargetDispatch(this, e, nID, pExtra);
    }
  }
  return FALSE;
}

namespace {
std::atomic<void (*)(int)> g_cmdTargetWaitCursor{nullptr};
}  // namespace

void plat::InstallWaitCursor(void (*waitCursor)(int code)) { g_cmdTargetWaitCursor.store(waitCursor); }

void plat::ShowWaitCursor(int code) {
  // Loaded once into a local, so the pointer tested is the one called even if another thread
  // replaces it meanwhile.
  if (void (*waitCursor)(int) = g_cmdTargetWaitCursor.load()) waitCursor(code);
}

void CCmdTarget::BeginWaitCursor() { plat::ShowWaitCursor(1); }
void CCmdTarget::EndWaitCursor() { plat::ShowWaitCursor(-1); }
void CCmdTarget::RestoreWaitCursor() { plat::ShowWaitCursor(0); }
