// The result list of an image export (see DlgImpExpImageExportResult.h).
#include "src/app/importexport/DlgImpExpImageExportResult.h"

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXNLSLocale.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/fileops/ShownPaths.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPReportControl.h"
#include "ui/XTPResize.h"
#include "win32/Shell.h"

namespace {

constexpr const char16_t* kResultDialogSource = u"DlgImpExpImageExportResult";
constexpr UINT kResultDialogStreamSize = 4096;
// These numbers are also the order in which FillReport adds the items to a record, and
// FocusedRecord and CopiedText fetch the status item by its number. A column put in between has to
// be added at the same place in CreateReport and in FillReport.
constexpr int kResultColumnIcon = 0, kResultColumnStatus = 1, kResultColumnSource = 2, kResultColumnOutput = 3;

// Both callers are catch blocks, where the exception being handled is still current. Without a
// current log the failure goes unrecorded.
void ResultDialogLogCurrentException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kResultDialogSource);
}

// A text cell that wraps.
CXTPReportRecordItemText* ResultDialogCell(const CString& text) {
  auto* item = new CXTPReportRecordItemText(text.GetString());
  item->SetAlignment(xtpColumnTextLeft | xtpColumnTextWordBreak);
  return item;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgImpExpImageExportResult, CRKDialogBase)
ON_WM_DESTROY()
ON_BN_CLICKED(CDlgImpExpImageExportResult::kIDCopy, OnCopy)
ON_BN_CLICKED(CDlgImpExpImageExportResult::kIDGoTo, OnGoTo)
ON_BN_CLICKED(CDlgImpExpImageExportResult::kIDOpen, OnOpen)
ON_MESSAGE(CDlgImpExpImageExportResult::kMsgUpdateButtons, OnUpdateButtons)
END_MESSAGE_MAP()

CDlgImpExpImageExportResult::CDlgImpExpImageExportResult(const std::vector<CRKBatchProcessor::SFileRec>& records,
                                                         CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_IMPEXP_BATCH_RESULT", pParent), m_records(records) {
  m_strPlacementKey = u"dlg.impexp.batch.result";
  m_bStorePlacement = true;
}

// Defined here because the header only forward-declares CXTPReportControl, and the unique_ptr
// needs the complete type to delete it.
CDlgImpExpImageExportResult::~CDlgImpExpImageExportResult() = default;

// The four columns of CreateReport give "dlg.impexp.batch.rs.4". LoadLayout and StoreLayout both
// take the count from the control, so they meet under the same key.
CString CDlgImpExpImageExportResult::LayoutKey(int columns) {
  CString key;
  key.Format(kLayoutKeyFormat, columns);
  return key;
}

// Whatever is not named here counts as failed, so a new status shows the failure picture until it
// gets a case of its own.
int CDlgImpExpImageExportResult::ImageOfStatus(int status) {
  if (status == CRKBatchProcessor::eStatusWritten) return kImageWritten;
  if (status == CRKBatchProcessor::eStatusNone || status == CRKBatchProcessor::eStatusWrittenSeparated ||
      status == CRKBatchProcessor::eStatusWrittenDepth)
    return kImageNone;
  return kImageFailed;
}

CString CDlgImpExpImageExportResult::DialogText(const char16_t* key) const {
  CString text;
  GetResData().GetTextData(key, text);
  return text;
}

// A file the run left out (off-line, no known place) or one the image layer
// refused carries its reason: the status alone would not say which.
CString CDlgImpExpImageExportResult::StatusText(const CRKBatchProcessor::SFileRec& record) const {
  CString text = GetCodeText(record.Status);
  if (!record.Error.IsEmpty()) text += u": " + record.Error;
  return text;
}

BOOL CDlgImpExpImageExportResult::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  CWaitCursor wait;
  // The control has to exist before rows go in. If it could not be created, FillReport and
  // LoadLayout return at once and the summary is still shown.
  CreateReport();
  FillReport();
  ShowSummary();
  SetResize(kIDReport, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(kIDSummary, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  for (const int id : {kIDCopy, kIDGoTo, kIDOpen}) SetResize(id, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMLEFT);
  SetResize(static_cast<int>(IDCANCEL), XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  // The placement comes before the layout, so that columns without a stored layout are fitted in
  // the window's restored size.
  LoadWindowPlacement();
  LoadLayout();
  UpdateButtons();
  return TRUE;
}

void CDlgImpExpImageExportResult::CreateReport() {
  const CRect place = TakeControlPlace(kIDReportPlace, CRect(8, 8, 400, 200));
  m_pReport = std::make_unique<CXTPReportControl>();
  // After a failed Create the pointer is set but has no window, which is why the other methods
  // test GetSafeHwnd as well as the pointer.
  if (!m_pReport->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, place, this, kIDReport)) return;
  // Rows have to find their own height, or the word-break cells made by ResultDialogCell could not
  // show their further lines.
  m_pReport->GetPaintManager()->SetFixedRowHeight(FALSE);
  m_pReport->SetMultipleSelection(TRUE);
  const struct {
    int index;
    const char16_t* caption;
    int width, minWidth;
    bool grows;
  } columns[] = {
      {kResultColumnIcon, nullptr, 24, 24, false},
      {kResultColumnStatus, u"cap_result", 200, 25, true},
      {kResultColumnSource, u"cap_orgname", 200, 100, false},
      {kResultColumnOutput, u"cap_destname", 200, 100, false},
  };
  for (const auto& c : columns) {
    // The icon column has no caption key and gets an empty heading without a text lookup. Only the
    // status column is created as one that grows.
    auto* column = new CXTPReportColumn(c.index, c.caption ? DialogText(c.caption).GetString() : u"", c.width,
                                        c.grows ? TRUE : FALSE);
    column->SetMinWidth(c.minWidth);
    column->SetAllowDrag(FALSE);
    m_pReport->AddColumn(column);
  }
}

void CDlgImpExpImageExportResult::FillReport() {
  if (!m_pReport || !m_pReport->GetSafeHwnd()) return;
  for (size_t i = 0; i < m_records.size(); ++i) {
    const CRKBatchProcessor::SFileRec& record = m_records[i];
    auto* row = new CXTPReportRecord;
    CXTPReportRecordItem* icon = row->AddItem(new CXTPReportRecordItemText(u""));
    icon->SetItemData(static_cast<DWORD_PTR>(ImageOfStatus(record.Status)));
    // The status item carries the record's index in m_records, so a row leads back to its record
    // whatever its place in the list. The caller's vector must therefore keep its order and size
    // while the dialog is open.
    row->AddItem(ResultDialogCell(StatusText(record)))->SetItemData(i);
    row->AddItem(ResultDialogCell(ShownPath(record.SourcePath)));
    row->AddItem(ResultDialogCell(ShownPath(record.OutputPath)));
    m_pReport->AddRecord(row);
  }
  // Records that were added become visible rows only with this call.
  m_pReport->Populate();
}

void CDlgImpExpImageExportResult::ShowSummary() {
  // Only eStatusWritten counts as written; the separated and depth statuses go to the others. One
  // record written, one written separated and one failed give 1 and 2.
  unsigned written = 0, others = 0;
  for (const auto& record : m_records) (record.Status == CRKBatchProcessor::eStatusWritten ? written : others)++;
  VXNLSLocale locale;
  CString text = DialogText(u"stats");
  text.Replace(u"{0}", locale.Number(written));
  text.Replace(u"{1}", locale.Number(others));
  SetDlgItemTextW(kIDSummary, text);
}

void CDlgImpExpImageExportResult::LoadLayout() {
  if (!m_pReport || !m_pReport->GetSafeHwnd()) return;
  bool restored = false;
  try {
    CRKMemFile stream(false, kResultDialogStreamSize, kResultDialogStreamSize);
    if (VXSettingsStore::Instance()->GetFileUM(LayoutKey(m_pReport->GetColumns()->GetCount()), &stream)) {
      const auto size = static_cast<size_t>(stream.GetFileSize());
      // An empty stream counts as no layout, and so does a blob the control does not accept; both
      // lead on to the fitting below.
      restored = size > 0 && m_pReport->LoadStateBlob(stream.GetBuffer(), size);
    }
  } catch (...) {
    ResultDialogLogCurrentException(__LINE__);
  }
  if (restored) return;
  // Without a layout of its own each column fits its texts.
  m_pReport->SetAutoColumnSizing(FALSE);
  m_pReport->SetAutoColumnSizing(TRUE);
}

void CDlgImpExpImageExportResult::StoreLayout() {
  if (!m_pReport || !m_pReport->GetSafeHwnd()) return;
  try {
    const std::vector<BYTE> state = m_pReport->SaveStateBlob();
    CRKMemFile stream(false, kResultDialogStreamSize, kResultDialogStreamSize);
    stream.Write(state.data(), static_cast<UINT>(state.size()));
    // Writing leaves the position at the end of the data, so the stream goes back to its start
    // before the store gets it.
    stream.Rewind();
    VXSettingsStore::Instance()->SetFileUM(LayoutKey(m_pReport->GetColumns()->GetCount()), &stream);
  } catch (...) {
    ResultDialogLogCurrentException(__LINE__);
  }
}

void CDlgImpExpImageExportResult::OnDestroy() {
  // A parent gets WM_DESTROY while its child windows still exist, so the columns can still be read
  // here. This runs however the dialog was closed.
  StoreLayout();
  CRKDialogBase::OnDestroy();
}

const CRKBatchProcessor::SFileRec* CDlgImpExpImageExportResult::FocusedRecord() const {
  CXTPReportRow* row = m_pReport ? m_pReport->GetFocusedRow() : nullptr;
  CXTPReportRecordItem* status = row && row->GetRecord() ? row->GetRecord()->GetItem(kResultColumnStatus) : nullptr;
  // A row may have no record, and the index is checked before it is used. Item data is unsigned,
  // so the one comparison covers the whole range.
  if (!status || status->GetItemData() >= m_records.size()) return nullptr;
  return &m_records[status->GetItemData()];
}

void CDlgImpExpImageExportResult::UpdateButtons() {
  const CRKBatchProcessor::SFileRec* record = FocusedRecord();
  // A NewFileId of 0 means there is no copy to go to; OnGoTo makes the same test.
  if (CWnd* goTo = GetDlgItem(kIDGoTo)) goTo->EnableWindow(record && record->NewFileId != 0);
  if (CWnd* open = GetDlgItem(kIDOpen)) open->EnableWindow(record != nullptr);
}

LRESULT CDlgImpExpImageExportResult::OnUpdateButtons(WPARAM, LPARAM) {
  UpdateButtons();
  return 0;
}

// The focus is told before it moves: the buttons follow once it has.
BOOL CDlgImpExpImageExportResult::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->idFrom == static_cast<UINT_PTR>(kIDReport)) {
    if (header->code == XTP_NM_REPORT_SELCHANGED)
      UpdateButtons();
    else if (header->code == XTP_NM_REPORT_FOCUS_CHANGING)
      PostMessage(kMsgUpdateButtons);
  }
  return CRKDialogBase::OnNotify(wParam, lParam, pResult);
}

CString CDlgImpExpImageExportResult::CopiedText() {
  // The copied order is source, output, result, unlike the columns on screen. With no row selected
  // the text is this header line alone.
  CString text =
      DialogText(u"cap_orgname") + u"\t" + DialogText(u"cap_destname") + u"\t" + DialogText(u"cap_result") + u"\r\n";
  CXTPReportSelectedRows* selected = m_pReport ? m_pReport->GetSelectedRows() : nullptr;
  for (int i = 0; selected && i < selected->GetCount(); ++i) {
    CXTPReportRow* row = selected->GetAt(i);
    CXTPReportRecordItem* status = row && row->GetRecord() ? row->GetRecord()->GetItem(kResultColumnStatus) : nullptr;
    if (!status || status->GetItemData() >= m_records.size()) continue;
    const CRKBatchProcessor::SFileRec& record = m_records[status->GetItemData()];
    CString line;
    // The temporary strings live until Format returns, so the pointers taken from them stay valid
    // during the call.
    line.Format(u"%s\t%s\t%s\r\n", ShownPath(record.SourcePath).GetString(), ShownPath(record.OutputPath).GetString(),
                StatusText(record).GetString());
    text += line;
  }
  return text;
}

void CDlgImpExpImageExportResult::OnCopy() { VXClipboardManager(this).CopyText(CopiedText()); }

void CDlgImpExpImageExportResult::OnGoTo() {
  const CRKBatchProcessor::SFileRec* record = FocusedRecord();
  // Tested again here because the button state can lag behind the focus: it is refreshed by a
  // posted message.
  if (!record || record->NewFileId == 0) return;
  m_bGoToFile = true;
  // The id is copied out before the dialog ends, so the caller can read it afterwards without
  // touching the record.
  m_nGoToFileId = record->NewFileId;
  EndDialog(IDOK);
}

// The desktop's file manager shows the file in its folder (Shell.h).
void CDlgImpExpImageExportResult::OnOpen() {
  const CRKBatchProcessor::SFileRec* record = FocusedRecord();
  // The button is enabled for any focused record, so one without an output path ends here.
  if (!record || record->OutputPath.IsEmpty()) return;
  CWaitCursor wait;
  // The quotes keep a path with spaces or commas in one piece: C:\Out\a b.jpg becomes /n,
  // /select,"C:\Out\a b.jpg".
  const CString parameters = u"/n, /select,\"" + record->OutputPath + u"\"";
  CWnd* owner = AfxGetMainWnd();
  ::ShellExecuteW(owner ? owner->GetSafeHwnd() : m_hWnd, u"open", u"explorer.exe", parameters.GetString(), nullptr,
                  SW_SHOWNORMAL);
}
