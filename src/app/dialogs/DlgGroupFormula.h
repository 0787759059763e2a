#pragma once
// CDlgGroupFormula: the modal dialog that edits a formula category's
// formula. The formula window (CGroupFormulaWnd, control id 1000) takes
// the place of the template's placeholder 1004 and stretches with the
// dialog; the validate button (1051) and OK have the engine's parser read
// the formula into the category's record (read, never stored): an error
// shows the parser's result code and keeps the dialog open. After IDOK the
// host takes GetFormula, the text that was valid when OK closed it.
//
// GUI thread only. Error rule: a category that cannot be read makes every
// formula invalid without a message; any exception counts as invalid;
// a template that cannot be made ends DoModal with -1.
#include <memory>

#include "src/app/controls/RKDialogBase.h"

class CGroupFormulaWnd;
class CRKEngine5;

class CDlgGroupFormula : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1271;
  static constexpr int kIDPlaceholder = 1004, kIDValidate = 1051, kIDFormulaWnd = 1000;

  CDlgGroupFormula(UINT nGroupId, CWnd* pParent);
  ~CDlgGroupFormula() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  const CString& GetFormula() const { return m_strFormula; }
  CGroupFormulaWnd* GetFormulaWnd() const { return m_pFormulaWnd.get(); }
  // The formula of the window, checked; the error is shown on the dialog.
  bool ValidateFormula();

 protected:
  void OnValidate();
  void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  CRKEngine5* Engine() const;
  // The controls that follow the bottom right corner, with their distance to it.
  void NoteAnchors();

  const UINT m_nGroupId;
  std::unique_ptr<CGroupFormulaWnd> m_pFormulaWnd;
  CString m_strFormula;
  CSize m_client;
  bool m_bAnchored = false;
};
