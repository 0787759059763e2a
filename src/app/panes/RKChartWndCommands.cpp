// CRKChartWnd: the chart panel's commands: the layout combo, copy and export
// of the data and the picture, and the selection of a bucket's files in the
// file window (see RKChartWnd.h).
#include <algorithm>
#include <functional>
#include <iterator>
#include <set>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXNLSLocale.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/panes/RKChartWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxDlgs.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/XTPToolBar.h"

namespace {

constexpr const char16_t* kChartCmdSource = u"RKChartWnd";
// In a WM_COMMAND routed through OnCmdMsg the notification code arrives as nCode; OnCmdMsg accepts
// these two for eCmdCombo besides CN_COMMAND.
constexpr int kChartCmdNotifySelChange = 1, kChartCmdNotifySelEndOk = 5;
constexpr DWORD kChartCmdSaveFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
// Written aside and renamed, so a failed export leaves no part of a file.
constexpr const char16_t* kChartCmdPartSuffix = u".part";

// The aside file keeps the extension, by which the picture's writer may choose.
CString ChartCmdAside(const CString& path) {
  // The name is cut by the extension's length, so the extension must include its dot: with ".png",
  // "chart.png" becomes "chart.part.png". A path without an extension just gets the suffix at its
  // end.
  const CString ext = VXFileSystem::GetExtFromFileName(path);
  return path.Left(path.GetLength() - ext.GetLength()) + kChartCmdPartSuffix + ext;
}

// Borrowed, not owned: the string must outlive its use here. While it is null, AskSavePath shows
// the file dialog.
const CString* g_pChartCmdSavePath = nullptr;

void ChartCmdLog(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), line, kChartCmdSource);
}

// Gives an empty string when there is no resource manager, so callers need no null test of their
// own.
CString ChartCmdString(LPCWSTR id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

struct SChartCmdImageFormat {
  UINT command;
  const char16_t* ext;
  const char16_t* filter;
  int code;
};

// AskSavePath gets the extension and filter from here, and ExportImage casts the code to
// VXPIP::EFormat. A new format also needs its command inside the range tested by OnCmdMsg and a
// case in RunCommand.
constexpr SChartCmdImageFormat kChartCmdImageFormats[] = {
    {CRKChartWnd::eCmdExportJPG, u".jpg", u"VXR_FILEDIALOG_MASK_JPG", 1},
    {CRKChartWnd::eCmdExportPNG, u".png", u"VXR_FILEDIALOG_MASK_PNG", 301},
    {CRKChartWnd::eCmdExportBMP, u".bmp", u"VXR_FILEDIALOG_MASK_BMP", 600},
};

// Null for a command outside the table. eCmdExport is one of these, which is why RunCommand passes
// eCmdExportPNG in its place.
const SChartCmdImageFormat* ChartCmdImageFormat(UINT command) {
  for (const SChartCmdImageFormat& format : kChartCmdImageFormats)
    if (format.command == command) return &format;
  return nullptr;
}

// Moves the finished aside file into place; on failure neither is left.
bool ChartCmdPlace(const CString& aside, const CString& path, bool written) {
  // With written false the rename is not tried, so a file already at path is left alone and just
  // the aside file is deleted.
  if (written && CRKFile::RenameFile(aside.GetString(), path.GetString(), false)) return true;
  CRKFile::DeleteFileW(aside.GetString(), false);
  return false;
}

}  // namespace

// ---- routing

BOOL CRKChartWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The chart control gets the first chance at a command, once its window exists; what it handles
  // never reaches the panel's own routing.
  if (m_chart.GetSafeHwnd() && m_chart.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // The range test relies on eCmdCombo being the lowest and eCmdSelectAdd the highest of the
  // panel's command ids. A command numbered outside them would go to the base class.
  if (nID < eCmdCombo || nID > eCmdSelectAdd) return CRKCommandBarsSiteBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  if (nCode == static_cast<int>(CN_UPDATE_COMMAND_UI)) {
    if (pExtra) static_cast<CCmdUI*>(pExtra)->Enable(IsCommandEnabled(nID) ? TRUE : FALSE);
    return TRUE;
  }
  const bool comboChange = nID == eCmdCombo && (nCode == kChartCmdNotifySelChange || nCode == kChartCmdNotifySelEndOk);
  if (nCode != CN_COMMAND && !comboChange) return FALSE;
  // With pHandlerInfo set, MFC is only asking whether a handler exists, so the command must be
  // reported as handled without being run.
  if (pHandlerInfo) return TRUE;
  // A bucket command chosen from the chart on screen reads the buckets that
  // chart was built from, so it holds while a newer calculation runs.
  const bool bucketCommand = nID == eCmdSelect || nID == eCmdSelectAdd || nID == eCmdCopyFileNames;
  // A disabled command is dropped here, yet TRUE is still returned, so it is not routed on to
  // another handler.
  if (IsCommandEnabled(nID) || (bucketCommand && CanUseClicked())) RunCommand(nID);
  return TRUE;
}

// Serves both the greying of the commands and the test before they run. The busy flag is tested
// first and overrides every case below; copy and the exports fall to the default and need a
// series.
bool CRKChartWnd::IsCommandEnabled(UINT nID) {
  if (m_bBusy) return false;
  switch (nID) {
    case eCmdCombo: return true;
    // The configuration dialog (CDlgChartConfigure) is not built yet: the
    // command stays off until it is.
    case eCmdConfigure: return false;
    case eCmdCopyFileNames:
    case eCmdSelect:
    case eCmdSelectAdd: return CanUseClicked();
    default: return HasSeries();
  }
}

void CRKChartWnd::RunCommand(UINT nID) {
  switch (nID) {
    // Setting a timer with the same window and id restarts it, so quick steps through the combo
    // lead to one timer message, kComboDelayMs after the last change.
    case eCmdCombo: ::SetTimer(m_hWnd, kTimerCombo, kComboDelayMs, nullptr); break;
    case eCmdConfigure: OnConfigure(); break;
    case eCmdCopy: OnCopy(); break;
    case eCmdCopyFileNames: OnCopyFileNames(); break;
    case eCmdExport:
    case eCmdExportPNG: OnExportImage(eCmdExportPNG); break;
    case eCmdExportJPG:
    case eCmdExportBMP: OnExportImage(nID); break;
    case eCmdExportCSV: OnExportCSV(); break;
    case eCmdSelect: OnSelect(false); break;
    case eCmdSelectAdd: OnSelect(true); break;
    default: break;
  }
}

// Counts series, not points: a series without points still enables copy and export.
bool CRKChartWnd::HasSeries() { return m_chart.GetContent()->GetSeries()->GetCount() > 0; }

// ValidClickedItem must come before the index into m_buckets, and the short circuit keeps it so. A
// file window container is required for all three bucket commands, copying the file names
// included.
bool CRKChartWnd::CanUseClicked() {
  return SelectionContainer() && ValidClickedItem() &&
         !m_buckets[static_cast<size_t>(m_chart.m_nClickedItem)].Files.empty();
}

VXFileWndContainer* CRKChartWnd::SelectionContainer() {
  // A container set on the panel is final: if it is not a VXFileWndContainer the result is null,
  // with no fall back to the active one. Without one, the active container is looked up on each
  // call, so the target follows the user's switching.
  if (m_pContainer) return dynamic_cast<VXFileWndContainer*>(m_pContainer);
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  return frame ? dynamic_cast<VXFileWndContainer*>(frame->GetActiveFileWndContainer()) : nullptr;
}

// The configuration dialog (CDlgChartConfigure) is not built yet; the
// command is disabled and nothing reaches here.
void CRKChartWnd::OnConfigure() {}

// ---- copy and export

CString CRKChartWnd::FormatChartText(LPCWSTR lpszSeparator, LPCWSTR lpszName) {
  CString text;
  // A null name leaves out the title row, as the CSV export wants; an empty name still writes a
  // row holding just a pair of quotes.
  if (lpszName) text.Format(u"\"%s\"\r\n", lpszName);
  CString line;
  line.Format(u"\"Name\"%s\"Value\"\r\n", lpszSeparator);
  text += line;
  CXTPChartSeriesCollection* series = m_chart.GetContent()->GetSeries();
  if (series->GetCount() == 0) return text;
  // Just the first series is written out; further ones would not appear in the text.
  const CXTPChartSeriesPointCollection* points = series->GetAt(0)->GetPoints();
  for (int i = 0; i < points->GetCount(); ++i) {
    const CXTPChartSeriesPoint* point = points->GetAt(i);
    CString name = point->GetArgument();
    name.TrimLeft();
    // Quotes inside a quoted field are doubled, so 5" disc is written as "5"" disc" and stays one
    // field.
    name.Replace(u"\"", u"\"\"");
    const double value = point->GetValue(0);
    // Values are written as whole numbers: 12.7 becomes 12, and a negative value becomes 0 before
    // the cast to an unsigned type.
    line.Format(u"\"%s\"%s\"%lu\"\r\n", name.GetString(), lpszSeparator,
                static_cast<ULONG>(value > 0 ? value : 0));
    text += line;
  }
  return text;
}

void CRKChartWnd::OnCopy() {
  const CString name = m_chart.GetContent()->GetSeries()->GetCount() > 0
                           ? m_chart.GetContent()->GetSeries()->GetAt(0)->GetName()
                           : CString();
  const CString text = FormatChartText(u"\t", name.GetString());
  VXClipboardManager clipboard(this);
  if (!clipboard.CopyText(text)) ShowFailure(u"VXR_CHARTPANEL_COPY_FAILED", CString(), CString());
}

void CRKChartWnd::OnCopyFileNames() {
  if (!ValidClickedItem()) return;
  CWaitCursor wait;
  // A copy, so that sorting the ids leaves the bucket's own order alone.
  std::vector<UINT> ids = m_buckets[static_cast<size_t>(m_chart.m_nClickedItem)].Files;
  std::sort(ids.begin(), ids.end());
  CString text;
  for (UINT id : ids) {
    CRKURI location;
    // An id whose location is not returned with 10001 adds no line to the text, but it stays in
    // ids and so in the other two clipboard forms.
    if (m_pEngine && m_pEngine->GetFileURI(id, location) == 10001) text += ShownPath(location.WindowsPath()) + u"\r\n";
  }
  VXClipboardManager clipboard(this);
  if (!clipboard.Open(true)) return;
  const CString database = m_pEngine ? m_pEngine->GetUniqueIDString() : CString();
  // The file list, the text and the id list are set within one open clipboard session. The first
  // failure stops the chain, and the clipboard is then cleared so that no partial set stays
  // behind.
  const bool copied = clipboard.SetClipboardFileList(ids) && clipboard.SetClipboardText(text) &&
                      clipboard.SetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids,
                                                    VXClipboardManager::eHeaderCopy);
  if (!copied) clipboard.Clear(true);
  // Closed before any message is shown: the failure box is modal and would otherwise hold the
  // clipboard open until it is dismissed.
  clipboard.Close();
  if (!copied) {
    ShowFailure(u"VXR_CHARTPANEL_COPY_FAILED", CString(), CString());
    return;
  }
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
    frame->ShowInfoPopupAtCentre(*this, u"VXR_INFOPOPUP_CHART_COPYPOINT", false, false);
}

// The caller keeps ownership and must pass null before its string goes away; null also brings the
// file dialog back.
void CRKChartWnd::SetSavePathForTesting(const CString* pPath) { g_pChartCmdSavePath = pPath; }

bool CRKChartWnd::AskSavePath(LPCWSTR lpszExt, LPCWSTR lpszFilterID, CString& strPath) {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (g_pChartCmdSavePath) {
    strPath = *g_pChartCmdSavePath;
  } else {
    const CString filter = ChartCmdString(lpszFilterID);
    CFileDialog dialog(FALSE, lpszExt, nullptr, kChartCmdSaveFlags, filter.GetString(), this);
    // The dialog structure keeps only a pointer to this text, so folder must live until DoModal
    // has returned.
    const CString folder = store->GetStringUM(kLastFolderKey, u"");
    dialog.m_ofn.lpstrInitialDir = folder.IsEmpty() ? nullptr : folder.GetString();
    if (dialog.DoModal() != IDOK) return false;
    strPath = dialog.GetPathName();
  }
  if (strPath.IsEmpty()) return false;
  // Reached only with a path that was chosen, so a cancelled dialog leaves the remembered folder
  // as it was. The key is shared by the CSV and picture exports.
  store->SetStringUM(kLastFolderKey, VXFileSystem::GetPathFromFileName(strPath).GetString());
  return true;
}

void CRKChartWnd::OnExportCSV() {
  CString path;
  if (AskSavePath(u".csv", u"VXR_FILEDIALOG_MASK_CSV", path)) ExportData(path);
}

bool CRKChartWnd::ExportData(const CString& strPath) {
  return WriteExport(strPath, [this](const CString& aside) {
    // The separator comes from the locale: with ";" the header row reads "Name";"Value".
    const CString text = FormatChartText(VXNLSLocale().DefListSep().GetString(), nullptr);
    return CRKFile::WriteTextFile(aside.GetString(), text, CRKFile::eEncodingUTF8, false);
  });
}

// The callback must write to the path it is handed, not to strPath, and return whether that
// worked. A CRKException from it is logged and counts as a failed write, so the aside file is
// removed and the user is told as for a false result.
bool CRKChartWnd::WriteExport(const CString& strPath, const std::function<bool(const CString&)>& write) {
  const CString aside = ChartCmdAside(strPath);
  bool written = false;
  try {
    written = write(aside);
  } catch (const CRKException& e) {
    ChartCmdLog(CString(e.GetErrorMessage().c_str()), __LINE__);
  }
  const DWORD error = ::GetLastError();
  if (ChartCmdPlace(aside, strPath, written)) return true;
  ChartCmdLog(u"The chart could not be written to " + strPath, __LINE__);
  ShowFailure(u"VXR_CHARTPANEL_EXPORT_FAILED", strPath, COrvidaApp::SystemErrorText(error));
  return false;
}

void CRKChartWnd::OnExportImage(UINT nCommand) {
  const SChartCmdImageFormat* format = ChartCmdImageFormat(nCommand);
  CString path;
  if (format && AskSavePath(format->ext, format->filter, path)) ExportImage(path, nCommand);
}

bool CRKChartWnd::RenderToImage(VXPIP& image) {
  CRect client;
  GetClientRect(&client);
  // The picture takes the panel's current client size in pixels. An empty client area has nothing
  // to draw and fails the export before an image is created.
  if (client.IsRectEmpty() || !image.Create(client.Width(), client.Height(), 32, static_cast<COLORREF>(255)))
    return false;
  VXPIPDC dc(&image, nullptr, true);
  m_chart.GetContent()->DrawContent(&dc, client);
  dc.Flush(false);
  return true;
}

bool CRKChartWnd::ExportImage(const CString& strPath, UINT nCommand) {
  const SChartCmdImageFormat* format = ChartCmdImageFormat(nCommand);
  if (!format) return false;
  CWaitCursor wait;
  // The captured format points into the constant table, so it stays valid for the callback. Saving
  // is tried only after a successful rendering; false from either makes WriteExport clean up and
  // report.
  return WriteExport(strPath, [this, format](const CString& aside) {
    VXPIP image;
    return RenderToImage(image) && image.Save(aside, static_cast<VXPIP::EFormat>(format->code), false, 75, 0.1, true);
  });
}

void CRKChartWnd::ShowFailure(LPCWSTR lpszTextID, const CString& strFile, const CString& strReason) {
  CString text = ChartCmdString(lpszTextID);
  // Without a file name the reason takes the place of {0}. OnCopy passes both empty, so the
  // placeholders simply vanish from the text.
  text.Replace(u"{0}", strFile.IsEmpty() ? strReason.GetString() : strFile.GetString());
  text.Replace(u"{1}", strReason.GetString());
  ::MessageBoxW(m_hWnd, text.GetString(), AfxGetAppName().GetString(), MB_OK | MB_ICONERROR);
}

// ---- selection

void CRKChartWnd::OnSelect(bool bAdd) {
  if (ValidClickedItem()) SelectBucket(m_chart.m_nClickedItem, bAdd);
}

bool CRKChartWnd::SelectBucket(int nItem, bool bAdd) {
  VXFileWndContainer* container = SelectionContainer();
  // Tests the index itself because it is a parameter here, not necessarily the clicked item that
  // OnSelect has checked.
  if (!container || nItem < 0 || nItem >= static_cast<int>(m_buckets.size())) return false;
  const std::vector<UINT>& files = m_buckets[static_cast<size_t>(nItem)].Files;
  // The set drops duplicates and sorts by id. For a bucket of 7 and 3 with 3 and 9 already
  // selected, adding gives 3, 7, 9 and the focus goes to 3.
  std::set<UINT> chosen(files.begin(), files.end());
  if (bAdd) {
    std::vector<UINT> current;
    container->GetSelectedFileIds(current, false);
    chosen.insert(current.begin(), current.end());
  }
  const std::vector<UINT> ids(chosen.begin(), chosen.end());
  // With nothing to select, the focused file is passed back in, as there is no first id to take.
  const UINT focus = ids.empty() ? container->GetFocusedFileId() : ids.front();
  container->SelectFiles(ids, focus);
  return true;
}
