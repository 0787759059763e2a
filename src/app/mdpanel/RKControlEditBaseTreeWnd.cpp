// The completion drop-down's window (see RKControlEditBaseTreeWnd.h).
#include "src/app/mdpanel/RKControlEditBaseTreeWnd.h"

#include "src/app/mdpanel/RKControlEditBase.h"
#include "src/app/mdpanel/RKControlEditBaseTree.h"
#include "ui/TreeCtrl.h"
#include "ui/WinUser.h"

BEGIN_MESSAGE_MAP(CRKControlEditBaseTreeWnd, CWnd)
ON_WM_CREATE()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_MESSAGE(CRKControlEditBaseTreeWnd::kMsgDropDown, OnDropDownMsg)
END_MESSAGE_MAP()

CRKControlEditBaseTreeWnd::CRKControlEditBaseTreeWnd(CRKControlEditBase* pEdit) : m_pEdit(pEdit) {}

// The tree's window goes before the object that owns it.
CRKControlEditBaseTreeWnd::~CRKControlEditBaseTreeWnd() {
  if (m_pTree && m_pTree->GetSafeHwnd()) m_pTree->DestroyWindow();
}

std::unique_ptr<CRKControlEditBaseTree> CRKControlEditBaseTreeWnd::MakeTree() {
  return std::make_unique<CRKControlEditBaseTree>(this);
}

void CRKControlEditBaseTreeWnd::CreateTree() {
  if (m_pTree) return;
  m_pTree = MakeTree();
  m_pTree->Create(WS_CHILD | WS_VISIBLE | TVS_INFOTIP | TVS_SHOWSELALWAYS | TVS_LINESATROOT | TVS_HASLINES |
                      TVS_HASBUTTONS,
                  CRect(0, 0, 0, 0), this, kTreeID);
}

int CRKControlEditBaseTreeWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  CreateTree();
  return 0;
}

BOOL CRKControlEditBaseTreeWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKControlEditBaseTreeWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (m_pTree && m_pTree->GetSafeHwnd()) m_pTree->MoveWindow(0, 0, cx, cy);
}

void CRKControlEditBaseTreeWnd::OnSetFocus(CWnd*) {
  if (m_pTree && m_pTree->GetSafeHwnd()) m_pTree->SetFocus();
}

LRESULT CRKControlEditBaseTreeWnd::OnDropDownMsg(WPARAM wParam, LPARAM lParam) {
  if (m_pEdit && m_pEdit->GetSafeHwnd()) ::PostMessageW(m_pEdit->GetSafeHwnd(), kMsgDropDown, wParam, lParam);
  return 0;
}
