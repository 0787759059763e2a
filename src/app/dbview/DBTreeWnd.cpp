// CDBTreeWnd: activation and the selection announcement (see DBTreeWnd.h).
#include "src/app/dbview/DBTreeWnd.h"

#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "ui/WinUser.h"

CDBTreeWnd::CDBTreeWnd() = default;

CDBTreeWnd::~CDBTreeWnd() = default;

void CDBTreeWnd::SetActive(bool bActive) {
  m_bActive = bActive;
  if (m_pTree) m_pTree->SetActive(bActive);
}

void CDBTreeWnd::NotifySelectionChanged() {
  if (!m_hWnd) return;
  HWND target = ::GetWindow(m_hWnd, GW_OWNER);
  if (!target || !::IsWindow(target)) target = ::GetParent(m_hWnd);
  if (!target || !::IsWindow(target)) return;
  ::SendMessageW(target, OrvidaRegisteredMessage(EOrvidaMessage::eCDBTreeWndMsg), kMsgSelectionChanged, 0);
}
