// COrvidaAppContext (OrvidaAppContext.h).
#include "src/app/application/OrvidaAppContext.h"

#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"

int COrvidaAppContext::SetContext(int nID) {
  m_nContext = nID;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  // The id is stored before the event goes out, so a handler that asks GetContext gets the new
  // one.
  if (app && app->m_pMainWnd) app->DispatchAppEvent(SAppEvent(eAppEventContextChanged, nID, 0), false);
  return 0;
}

void COrvidaAppContext::PushContext(int nID) {
  // Saved before SetContext overwrites it: with 5 current, PushContext(9) stacks 5 and PopContext
  // brings 5 back.
  m_stack.push_back(m_nContext);
  SetContext(nID);
}

int COrvidaAppContext::PopContext() {
  if (m_stack.empty()) return m_nContext;
  m_nContext = m_stack.back();
  m_stack.pop_back();
  return m_nContext;
}
