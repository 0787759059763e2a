#pragma once
// CDlgImpExpImageExportResult: the outcome of an image export, one row per
// file of the run in record order: an icon by status, the status text
// (CRKDialogBase::GetCodeText of the status, with the record's error text
// after it when it has one), the source and the output path as a person
// reads them (POSIX). Under the list a summary of the written files and the
// others. Copy puts a header line and the selected rows on the clipboard;
// Go to (enabled while the focused record has a copy in the database) ends
// the dialog with OK and names that copy; Open shows the focused record's
// output file in the desktop's file manager.
//
// The records stay the caller's and must outlive the dialog. The placement
// is kept under "dlg.impexp.batch.result", the list's column layout under
// "dlg.impexp.batch.rs.<number of columns>" (per user and machine), so a
// list with other columns never reads a layout made for these.
//
// GUI thread only. Error rule: reading or writing the stored layout logs
// what failed under the dialog's source name and goes on with the columns
// fitted to their texts; nothing throws.
#include <memory>
#include <vector>

#include "src/app/controls/RKDialogBase.h"
#include "src/app/importexport/RKBatchProcessor.h"
#include "win32/WinString.h"

class CXTPReportControl;

class CDlgImpExpImageExportResult : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1296;
  static constexpr int kIDReportPlace = 1004, kIDReport = 1000, kIDSummary = 1200, kIDCopy = 1129, kIDGoTo = 1130,
                       kIDOpen = 1131;
  static constexpr const char16_t* kLayoutKeyFormat = u"dlg.impexp.batch.rs.%d";
  // Pictures of the resource manager's image list 51 by status.
  static constexpr int kImageWritten = 13, kImageNone = 5, kImageFailed = 1;

  CDlgImpExpImageExportResult(const std::vector<CRKBatchProcessor::SFileRec>& records, CWnd* pParent);
  ~CDlgImpExpImageExportResult() override;

  BOOL OnInitDialog() override;

  // After OK: whether the user went to a file, and which (the copy's id).
  bool GoToFile() const { return m_bGoToFile; }
  UINT GoToFileId() const { return m_nGoToFileId; }

  CXTPReportControl* GetReport() const { return m_pReport.get(); }
  // What a row's status cell says: the status text, then the error when there is one.
  CString StatusText(const CRKBatchProcessor::SFileRec& record) const;
  // The header line and a line per selected row, as Copy puts them on the clipboard.
  CString CopiedText();
  static CString LayoutKey(int columns);
  static int ImageOfStatus(int status);

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnDestroy();
  void OnCopy();
  void OnGoTo();
  void OnOpen();
  LRESULT OnUpdateButtons(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  static constexpr UINT kMsgUpdateButtons = 0x8000 + 0x2A1;  // WM_APP + 0x2A1
  void CreateReport();
  void FillReport();
  void ShowSummary();
  void LoadLayout();
  void StoreLayout();
  void UpdateButtons();
  // The record of the focused row; null without one.
  const CRKBatchProcessor::SFileRec* FocusedRecord() const;
  CString DialogText(const char16_t* key) const;

  const std::vector<CRKBatchProcessor::SFileRec>& m_records;
  std::unique_ptr<CXTPReportControl> m_pReport;
  bool m_bGoToFile = false;
  UINT m_nGoToFileId = 0;
};
