#pragma once
// VXPropertyEditorDlg: the modal editor of a caller's property containers
// in a property grid (VXPropertyXTPGrid). The dialog edits copies of the
// containers; every committed change sends the registered message
// "VXPropertyEditorDlg::Msg" (wParam 0, lParam a pointer to the copies as a
// VXPropertyHandler::CContainerArray, valid during the call) to the window
// told of live changes, so it can show them at once. OK copies the edited
// values back into the caller's containers; Cancel leaves them as they were.
// The dialog's placement is kept under the caller's settings key.
//
// GUI thread only. Error rule: a template that cannot be made ends DoModal
// with -1, the caller's containers untouched; nothing throws.
#include <memory>
#include <vector>

#include "base/VXPropertyHandler.h"
#include "src/app/controls/RKDialogBase.h"

class VXPropertyXTPGrid;

class VXPropertyEditorDlg : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 612;
  static constexpr int kIDGrid = 1000;
  static constexpr WPARAM kMsgValuesChanged = 0;

  VXPropertyEditorDlg(const VXPropertyHandler::CContainerArray& containers, const CString& strSettingsKey,
                      const CString& strCaption, CWnd* pNotifyWnd, CWnd* pParent = nullptr);
  ~VXPropertyEditorDlg() override;

  static UINT NotifyMessage();

  BOOL OnInitDialog() override;
  void OnOK() override;

  VXPropertyXTPGrid* GetGrid() const { return m_pGrid.get(); }
  // The copies being edited.
  const VXPropertyHandler::CContainerArray& GetEditedContainers() const { return m_edited; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void PlaceGrid();
  void SendValues();

  VXPropertyHandler::CContainerArray m_callers;  // not owned
  std::vector<std::unique_ptr<VXPropertyContainer>> m_copies;
  VXPropertyHandler::CContainerArray m_edited;
  CString m_strCaption;
  CWnd* m_pNotifyWnd;
  std::unique_ptr<VXPropertyXTPGrid> m_pGrid;
};
