#pragma once
// CDlgHistoryPurge: the modal dialog that asks which history events to
// purge, first slice: everything, the events before a chosen date, or
// those older than 30, 90 or 365 days; whether the user entries stay
// (preset on); and, only when more than one file is selected, whether the
// purge covers all of them.
//
// GUI thread only. Error rule: a date the picker cannot give leaves the
// date invalid; a template that cannot be made ends DoModal with -1.
#include "src/app/controls/RKDialogBase.h"
#include "ui/XTPDateTime.h"
#include "win32/OleDateTime.h"

class CDlgHistoryPurge : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 2792;
  static constexpr int kIDEverything = 27921, kIDBeforeDate = 27922, kID30 = 27923, kID90 = 27924, kID365 = 27925;
  static constexpr int kIDDate = 27926, kIDKeepUser = 27927, kIDAllFiles = 27928;

  CDlgHistoryPurge(bool bSeveralFiles, CWnd* pParent);
  ~CDlgHistoryPurge() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The results: 0 everything, 1 before m_date, else the number of days.
  int m_nRange = 365;
  COleDateTime m_date;
  bool m_bKeepUserEntries = true;
  bool m_bAllFiles = false;

 private:
  const bool m_bSeveralFiles;
  CXTDateTimeCtrl m_wndDate;
};
