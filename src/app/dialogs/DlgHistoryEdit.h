#pragma once
// CDlgHistoryEdit: the modal editor of one history event (its date and
// time, title and text), first slice, and the display names of the event
// kinds with their images in the history image strip. With the all-files
// choice offered it also asks whether the entry goes to every selected
// file. On OK the event holds the edited values; Cancel leaves it as it
// was.
//
// GUI thread only (GetEventName: any thread). Error rule: a date the
// pickers cannot give keeps the event's time stamp; a kind outside the
// table has no name; a template that cannot be made ends DoModal with -1.
#include "src/app/controls/RKDialogBase.h"
#include "ui/XTPDateTime.h"
#include "win32/WinString.h"

class CRKFileHistoryEvent;

class CDlgHistoryEdit : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 2791;
  static constexpr int kIDDate = 27911, kIDTime = 27912, kIDTitle = 27913, kIDText = 27914, kIDAllFiles = 27915;

  CDlgHistoryEdit(CRKFileHistoryEvent* pEvent, bool bDateEditable, bool bOfferAllFiles, bool bTextEditable,
                  CWnd* pParent);
  ~CDlgHistoryEdit() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  bool IsAllFiles() const { return m_bAllFiles; }

  // The kind's display name and image index; false (name and image left
  // alone) for a kind the table does not hold.
  static bool GetEventName(int nKind, CString& strName, int& nImage);

 private:
  CRKFileHistoryEvent* m_pEvent;
  const bool m_bDateEditable, m_bOfferAllFiles, m_bTextEditable;
  bool m_bAllFiles = false;
  CXTDateTimeCtrl m_wndDate, m_wndTime;
};
