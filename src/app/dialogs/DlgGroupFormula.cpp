// The formula dialog (see DlgGroupFormula.h).
#include "src/app/dialogs/DlgGroupFormula.h"

#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKGroupParser.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/grouppanel/GroupFormulaWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxDialog.h"
#include "ui/WinUser.h"

namespace {

// Hosts a formula window in a dialog and lets OK close it only when the parser accepts the text.
// OnInitDialog puts the window over the placeholder and notes the client size, from which OnSize
// works out how far to move or stretch the controls. Validate and OK share ValidateFormula, which
// copies the text to m_strFormula and tries it on a local record.
constexpr DWORD kDlgGroupFormulaSuccess = 10001;
// The formula window is left out because OnSize stretches it instead of moving it.
constexpr int kDlgGroupFormulaAnchored[] = {CDlgGroupFormula::kIDValidate, IDOK, IDCANCEL};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgGroupFormula, CRKDialogBase)
ON_WM_SIZE()
ON_BN_CLICKED(CDlgGroupFormula::kIDValidate, OnValidate)
END_MESSAGE_MAP()

CDlgGroupFormula::CDlgGroupFormula(UINT nGroupId, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_GROUP_FORMULA", pParent), m_nGroupId(nGroupId) {
  m_strPlacementKey = u"dlg.groupformula";
  m_bStorePlacement = true;
}

CDlgGroupFormula::~CDlgGroupFormula() = default;

CRKEngine5* CDlgGroupFormula::Engine() const {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

BOOL CDlgGroupFormula::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  CRect place(0, 0, 200, 100);
  if (CWnd* placeholder = GetDlgItem(kIDPlaceholder)) {
    placeholder->GetWindowRect(&place);
    ScreenToClient(&place);
  }
  m_pFormulaWnd = std::make_unique<CGroupFormulaWnd>(m_nGroupId);
  // Create gets no control id, so it is set afterwards. If creation fails, the object remains
  // without a window, which is why later code tests GetSafeHwnd as well as the pointer.
  if (m_pFormulaWnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nullptr,
                            WS_EX_CONTROLPARENT)) {
    ::SetWindowLongPtrW(m_pFormulaWnd->GetSafeHwnd(), GWLP_ID, kIDFormulaWnd);
    m_pFormulaWnd->MoveWindow(&place);
  }
  // Must precede LoadWindowPlacement: a size restored there then counts as a change from the
  // template's layout and moves the controls along.
  NoteAnchors();
  LoadWindowPlacement();
  return TRUE;
}

void CDlgGroupFormula::NoteAnchors() {
  CRect client;
  GetClientRect(&client);
  m_client = client.Size();
  m_bAnchored = true;
}

// The buttons keep their distance to the bottom right corner; the formula
// window takes what the dialog gains.
void CDlgGroupFormula::OnSize(UINT nType, int cx, int cy) {
  CRKDialogBase::OnSize(nType, cx, cy);
  // Sizes before NoteAnchors have no base to compare with. Minimizing leaves m_client alone, so
  // restoring measures from the last real size.
  if (!m_bAnchored || nType == SIZE_MINIMIZED || cx <= 0 || cy <= 0) return;
  // Going from 400x300 to 450x320 gives (50, 20): the buttons shift by that much, and the formula
  // window's right and bottom edges grow by it.
  const CSize delta(cx - m_client.cx, cy - m_client.cy);
  m_client = CSize(cx, cy);
  if (delta.cx == 0 && delta.cy == 0) return;
  for (int id : kDlgGroupFormulaAnchored)
    if (CWnd* control = GetDlgItem(id)) {
      CRect rect;
      control->GetWindowRect(&rect);
      ScreenToClient(&rect);
      rect.OffsetRect(delta.cx, delta.cy);
      control->MoveWindow(&rect);
    }
  if (m_pFormulaWnd && m_pFormulaWnd->GetSafeHwnd()) {
    CRect rect;
    m_pFormulaWnd->GetWindowRect(&rect);
    ScreenToClient(&rect);
    rect.right += delta.cx;
    rect.bottom += delta.cy;
    m_pFormulaWnd->MoveWindow(&rect);
  }
}

bool CDlgGroupFormula::ValidateFormula() {
  // Overwritten even when the check then fails, so the text counts as valid only after a true
  // return.
  m_strFormula = m_pFormulaWnd ? m_pFormulaWnd->GetFormula() : CString();
  CRKEngine5* engine = Engine();
  if (!engine) return false;
  try {
    CRKGroup5 record;
    if (engine->GetGroup(m_nGroupId, &record) != kDlgGroupFormulaSuccess) return false;
    const int code = record.SetExpression(engine->Catalog(), m_strFormula).Code;
    if (code == CRKGroupParser::eParseSuccess) return true;
    if (CRKResManager* resources = CRKResManager::Instance())
      resources->ShowErrorMessage(static_cast<DWORD>(code), nullptr, this);
  } catch (...) {
  }
  // Reached after a parse error and after any exception; only the parse error has shown a message.
  return false;
}

void CDlgGroupFormula::OnValidate() {
  ValidateFormula();
  if (m_pFormulaWnd && m_pFormulaWnd->GetSafeHwnd()) m_pFormulaWnd->SetFocus();
}

void CDlgGroupFormula::OnOK() {
  if (ValidateFormula()) CRKDialogBase::OnOK();
}
