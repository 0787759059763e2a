// CRKDBConverterDlg: its controls and their enable rules, the pickers, the
// start and abort of a conversion, the run's reports, the estimate and the
// settings (the protocol view and file: RKDBConverterDlgProtocol.cpp).
#include "src/dbconverter/RKDBConverterDlg.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

#include "base/RKMemFile.h"
#include "base/ShownNames.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "base/VXNLSLocale.h"
#include "base/VXXML.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/dbconverter/AboutDlg.h"
#include "src/dbconverter/ConverterDelegate.h"
#include "src/dbconverter/ConverterTexts.h"
#include "src/dbconverter/DBConverter.h"
#include "src/dbconverter/OrvidaApp.h"
#include "gdi/CommCtrl.h"
#include "src/toolframe/DialogChrome.h"
#include "src/toolframe/WindowPlacement.h"
#include "ui/AfxDlgs.h"
#include "ui/AfxRes.h"
#include "ui/Keyboard.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "ui/CommonCtrls.h"
#include "ui/WinUser.h"
#include "win32/Afx.h"
#include "win32/Module.h"
#include "win32/Paths.h"
#include "win32/Sync.h"

namespace {

// Drives the converter's window from opening to destruction. OnInitDialog attaches the controls,
// makes the delegate and loads the stored fields; OnOK then starts a conversion or aborts the
// running one. Start hands the paths to the delegate's worker, whose reports arrive as a
// registered message in OnConverterMessage and feed the protocol, the progress bars and the
// estimate, until Finish returns the window to idle. The flags m_running and m_closing, shared by
// these methods, decide which controls the update pass in PreTranslateMessage enables. Start uses
// the delegate unchecked, so it must not run before OnInitDialog.
constexpr const char16_t* kDlgSourceKey = u"rkdbconverter.source";
constexpr const char16_t* kDlgTargetKey = u"rkdbconverter.target";
constexpr const char16_t* kDlgCacheKey = u"rkdbconverter.cache";
constexpr const char16_t* kDlgCacheOnKey = u"rkdbconverter.cache.on";
constexpr const char16_t* kDlgHeaderImage = u"bitmaps\\RKDBConverter.png";
constexpr const char16_t* kDlgCacheBrowseTitle = u"Please select the cache folder for your Orvida 3 database:";
constexpr const char16_t* kDlgPlacementKey = u"rkdbconverter.wp";
// Template 102's size in dialog units.
constexpr int kDlgTemplateWidth = 361;
constexpr int kDlgTemplateHeight = 353;
constexpr DWORD kDlgLongDate = 2;
constexpr DWORD kDlgMustExist = 4096;
constexpr DWORD kDlgHideReadOnly = 4;
constexpr int kDlgWorkerPriority = -1;
// In milliseconds: Start waits up to one minute for the previous worker to leave its thread.
constexpr DWORD kDlgWorkerEndWait = 60000;

// The run's report message, registered by its name: the run's own id may
// not be made yet while this file's statics are.
const UINT g_dlgReportMessage = RegisterWindowMessageW(u"CDBConverter::REGMSG");

// The estimate's last change, for the whole process (main thread only).
ULONGLONG g_dlgLastEstimate = 0;

// A count as the user's locale writes it: digit grouping, no decimals.
CString DlgNumber(UINT value) { return VXNLSLocale().Number(value); }

CString DlgText(LPCWSTR id) { return LoadConverterString(id); }

// The arguments go to a printf-style Format, so they must match the loaded text's places in order
// and type. Strings are passed as GetString() pointers; a temporary such as DlgNumber(5) lives
// until the caller's full expression ends, which covers the formatting.
template <typename... Args>
CString DlgFormat(LPCWSTR id, const Args&... args) {
  CString text;
  text.Format(LoadConverterString(id).GetString(), args...);
  return text;
}

// The fields show paths in their POSIX form and take what the person
// typed in either form; a text no drive covers stays as typed, so the
// converter says why it cannot use it.
CString DlgShownPath(const CString& windowsPath) {
  return windowsPath.IsEmpty() ? windowsPath : CString(plat::DisplayPath(windowsPath.view()).c_str());
}

CString DlgTypedPath(const CString& typed) {
  const std::optional<std::u16string> windows = plat::PathFromUser(typed.view());
  return windows ? CString(windows->c_str()) : typed;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRKDBConverterDlg, CXTPResizeDialog)
  ON_BN_CLICKED(CRKDBConverterDlg::kBrowseSource, OnBrowseSource)
  ON_BN_CLICKED(CRKDBConverterDlg::kBrowseTarget, OnBrowseTarget)
  ON_BN_CLICKED(CRKDBConverterDlg::kBrowseCache, OnBrowseCache)
  ON_UPDATE_COMMAND_UI(IDOK, OnUpdateStart)
  ON_UPDATE_COMMAND_UI(CRKDBConverterDlg::kSource, OnUpdateWhileIdle)
  ON_UPDATE_COMMAND_UI(CRKDBConverterDlg::kBrowseSource, OnUpdateWhileIdle)
  ON_UPDATE_COMMAND_UI(CRKDBConverterDlg::kTarget, OnUpdateWhileIdle)
  ON_UPDATE_COMMAND_UI(CRKDBConverterDlg::kBrowseTarget, OnUpdateWhileIdle)
  ON_UPDATE_COMMAND_UI(CRKDBConverterDlg::kConvertCache, OnUpdateWhileIdle)
  ON_UPDATE_COMMAND_UI(IDCANCEL, OnUpdateWhileIdle)
  ON_UPDATE_COMMAND_UI(CRKDBConverterDlg::kCache, OnUpdateCache)
  ON_UPDATE_COMMAND_UI(CRKDBConverterDlg::kBrowseCache, OnUpdateCache)
  ON_REGISTERED_MESSAGE(g_dlgReportMessage, OnConverterMessage)
  ON_WM_DESTROY()
  ON_WM_GETMINMAXINFO()
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CRKDBConverterDlg::CRKDBConverterDlg(CWnd* pParent) : CXTPResizeDialog(IDD, pParent) {
  // The engine is taken when the window opens: start-up makes it after the dialog.
  if (COrvidaApp* app = COrvidaApp::Current()) m_log = app->GetLog();
  // LoadIconW gives a shared icon, which must not be destroyed; the title bar, OnPaint and
  // OnQueryDragIcon all use this one handle.
  m_hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIcon));
  CreateProtocolFile();
}

// The time of the last estimate outlives any one dialog, so a new dialog with a fresh m_ticks
// would otherwise be measured against the old one's ticks.
void CRKDBConverterDlg::ResetEstimateForTesting() { g_dlgLastEstimate = 0; }

// Milliseconds for measuring intervals, used by the estimate; the dates in the protocol and the
// run's total duration come from Now() instead. A set m_ticks replaces the system's counter.
ULONGLONG CRKDBConverterDlg::Ticks() const { return m_ticks ? m_ticks() : ::GetTickCount64(); }

COleDateTime CRKDBConverterDlg::Now() const { return m_clock ? m_clock() : COleDateTime::GetCurrentTime(); }

BOOL CRKDBConverterDlg::OnInitDialog() {
  CXTPResizeDialog::OnInitDialog();
  CRKPaintManager::Instance().RefreshMetrics();
  VXNLSLocaleTerms& terms = VXNLSLocale().NLSTerms();
  terms.TimeLessThanOneMinute = DlgText(u"VXR_DBIMP_VXNLS_LESSTHAN1MIN");
  terms.TimeLessThanNSeconds = DlgText(u"VXR_DBIMP_VXNLS_LESSTHANNSEC");
  // These four must be attached before the code below uses them: the link handler, FillHeader and
  // the range of the total bar all work through these members.
  m_header.SubclassDlgItem(kHeader, this);
  m_protocolView.SubclassDlgItem(kProtocol, this);
  m_stepProgress.SubclassDlgItem(kStepProgress, this);
  m_totalProgress.SubclassDlgItem(kTotalProgress, this);
  // The handler is the view's, so it serves every tree the view parses.
  m_protocolView.AddHandler(CXTPMarkupHyperlink::m_pClickEvent,
                            CreateMarkupClassDelegate(this, &CRKDBConverterDlg::OnProtocolLinkClick));
  if (COrvidaApp* app = COrvidaApp::Current(); app != nullptr && m_engine == nullptr) m_engine = app->GetEngine();
  // Made once per window and reused by every run. It gets the protocol file only if that was
  // opened in the constructor, else null, and it points to members of this dialog, so it must not
  // be used after the dialog is gone.
  m_delegate = std::make_unique<CConverterDelegate>(this, m_protocolFile.IsOpen() ? &m_protocolFile : nullptr,
                                                    m_engine, m_log);
  AddAboutItem();
  SetIcon(m_hIcon, TRUE);
  SetIcon(m_hIcon, FALSE);
  // The protocol takes up any change of size, the labels and bars stay at the bottom and stretch
  // sideways, and the buttons keep both their size and their distance from the lower left corner.
  SetResize(kProtocol, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  for (int id : std::initializer_list<int>{kStepLabel, kStepProgress, 1009, kTotalProgress, 1010})
    SetResize(id, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  for (int id : std::initializer_list<int>{57670, IDOK, IDCANCEL}) SetResize(id, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMLEFT);
  FillHeader();
  LoadSettings();
  // The range counts steps, since eReportStep sets this bar to the step's number directly.
  m_totalProgress.SetRange32(0, kTotalSteps);
  // In the middle of the screen's work area unless a stored placement says otherwise.
  CenterWindow();
  RestorePlacement();
  AddLogFileEntry(true);
  RefreshProtocol();
  // Comes after LoadSettings, because the rule of the start button reads the source and target
  // fields.
  UpdateControls();
  return TRUE;
}

void CRKDBConverterDlg::AddAboutItem() { toolframe::AddAboutItem(*this, kAboutCommand, kAboutText); }

void CRKDBConverterDlg::FillHeader() {
  CString resources;
  if (COrvidaApp* app = COrvidaApp::Current()) resources = app->GetResourceFolder();
  CString image;
  image.Format(u"file://%s%s", resources.GetString(), kDlgHeaderImage);
  CString header = DlgText(u"VXR_DBIMP_HEADER_MARKUP");
  // The path becomes part of markup, so it is escaped first: a folder named R&D would otherwise
  // break the header's parsing, and goes in as R&amp;D.
  header.Replace(u"{icon}", VXXML::EscapeString(image));
  m_header.SetMarkup(header);
}

void CRKDBConverterDlg::LoadSettings() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  // Without an open store the fields keep what the template gave them, and StoreSettings likewise
  // saves nothing.
  if (store == nullptr || !store->IsOpen()) return;
  SetDlgItemTextW(kSource, DlgShownPath(store->GetStringU(kDlgSourceKey, u"")));
  SetDlgItemTextW(kTarget, DlgShownPath(store->GetStringU(kDlgTargetKey, u"")));
  SetDlgItemTextW(kCache, DlgShownPath(store->GetStringU(kDlgCacheKey, u"")));
  CheckDlgButton(kConvertCache, store->GetBoolU(kDlgCacheOnKey, false) ? BST_CHECKED : BST_UNCHECKED);
}

void CRKDBConverterDlg::StoreSettings() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (store == nullptr || !store->IsOpen()) return;
  CString text;
  GetDlgItemTextW(kSource, text);
  // The store keeps the Windows form that DlgTypedPath yields, and LoadSettings turns it back for
  // showing. The two methods must stay a matching pair, key by key.
  store->SetStringU(kDlgSourceKey, DlgTypedPath(text));
  GetDlgItemTextW(kTarget, text);
  store->SetStringU(kDlgTargetKey, DlgTypedPath(text));
  GetDlgItemTextW(kCache, text);
  store->SetStringU(kDlgCacheKey, DlgTypedPath(text));
  store->SetBoolU(kDlgCacheOnKey, IsDlgButtonChecked(kConvertCache) == BST_CHECKED);
}

// The template's size in pixels at this moment: a placement stored with
// another size (another screen or font) would misplace the window.
CSize CRKDBConverterDlg::TemplatePixelSize() {
  CRect rect(0, 0, kDlgTemplateWidth, kDlgTemplateHeight);
  // Dialog units depend on the dialog's font, so this needs an existing window; its callers run in
  // OnInitDialog and OnDestroy, where there is one.
  MapDialogRect(&rect);
  return rect.Size();
}

// Takes the template size of now, while StorePlacement passes the size at closing under the same
// key; comparing the two is what tells a stale placement.
void CRKDBConverterDlg::RestorePlacement() {
  toolframe::RestoreWindowPlacement(*this, kDlgPlacementKey, TemplatePixelSize(), m_log);
}

void CRKDBConverterDlg::StorePlacement() {
  toolframe::StoreWindowPlacement(*this, kDlgPlacementKey, TemplatePixelSize(), m_log);
}

// Sees the messages of the window's loop before they are dispatched. The enable rules are
// therefore run again with each message, and text typed into a field counts from the message after
// it. F1 is used up here and does not reach the control with the focus.
BOOL CRKDBConverterDlg::PreTranslateMessage(MSG* pMsg) {
  UpdateControls();
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
    OnHelp();
    return TRUE;
  }
  return CXTPResizeDialog::PreTranslateMessage(pMsg);
}

// Whatever is asked, the application's help opens at its one context.
void CRKDBConverterDlg::OnHelp() {
  if (CWinApp* app = AfxGetApp()) app->WinHelpInternal(0);
}

// Asks the ON_UPDATE_COMMAND_UI handlers of the message map about each control. FALSE leaves
// controls without such a handler as they are instead of disabling them.
void CRKDBConverterDlg::UpdateControls() { UpdateDialogControls(this, FALSE); }

// One button serves both states. During a run it aborts and is available until the closing step
// sets m_closing; when idle it starts, and needs both paths, so a source with an empty target
// keeps it disabled. Whether the paths are usable is not checked here.
void CRKDBConverterDlg::OnUpdateStart(CCmdUI* pCmdUI) {
  if (m_running) {
    pCmdUI->Enable(!m_closing);
    return;
  }
  CString source, target;
  GetDlgItemTextW(kSource, source);
  GetDlgItemTextW(kTarget, target);
  pCmdUI->Enable(!source.IsEmpty() && !target.IsEmpty());
}

// Also serves IDCANCEL, so the Cancel button is disabled for as long as a run lasts.
void CRKDBConverterDlg::OnUpdateWhileIdle(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_running); }

void CRKDBConverterDlg::OnUpdateCache(CCmdUI* pCmdUI) {
  pCmdUI->Enable(!m_running && IsDlgButtonChecked(kConvertCache) == BST_CHECKED);
}

void CRKDBConverterDlg::OnBrowseSource() {
  CString current;
  GetDlgItemTextW(kSource, current);
  // Opens at the path now in the field, converted back to its Windows form, and accepts only an
  // existing file. Cancelling leaves the field as it was.
  CFileDialog dialog(TRUE, u".rkd4", DlgTypedPath(current), kDlgMustExist, DlgText(u"VXR_DBIMP_RKD45MASK"), this);
  if (dialog.DoModal() == IDOK) SetDlgItemTextW(kSource, DlgShownPath(dialog.GetPathName()));
}

void CRKDBConverterDlg::OnBrowseTarget() {
  // Only read-only files are hidden: the name of a file still to be made is taken.
  CFileDialog dialog(TRUE, u".rkd5", nullptr, kDlgHideReadOnly, DlgText(u"VXR_DBIMP_RKDB5MASK"), this);
  if (dialog.DoModal() == IDOK) SetDlgItemTextW(kTarget, DlgShownPath(dialog.GetPathName()));
}

void CRKDBConverterDlg::OnBrowseCache() {
  CString current, chosen;
  GetDlgItemTextW(kCache, current);
  // The chosen folder is used only when the browser answers true, so cancelling keeps the old
  // text.
  if (VXFileSystem::ShowFolderBrowser(m_hWnd, DlgTypedPath(current), kDlgCacheBrowseTitle, chosen))
    SetDlgItemTextW(kCache, DlgShownPath(chosen));
}

// The base class is not called, since its OnOK would close the dialog: the button and the Enter
// key only switch between start and abort.
void CRKDBConverterDlg::OnOK() {
  if (m_running)
    Abort();
  else
    Start();
}

// Prepares everything the run's reports rely on before the worker begins: an emptied entry list,
// the start time that Finish subtracts, the running flag and the bars. The protocol therefore
// shows one run at a time.
void CRKDBConverterDlg::Start() {
  m_closing = false;
  m_entries.clear();
  AddLogFileEntry(false);
  m_startTime = Now();
  AddEntry(DlgFormat(u"VXR_DBIMP_PROT_START", VXNLSLocale::Date(m_startTime, kDlgLongDate).GetString(),
                     VXNLSLocale::Time(m_startTime, 0).GetString()));
  m_running = true;
  m_totalProgress.SetPos(0);
  SetMarquee(true);
  CString source, target, cache;
  GetDlgItemTextW(kSource, source);
  GetDlgItemTextW(kTarget, target);
  // With the box unticked the cache path stays empty, even if the disabled field still shows a
  // folder.
  if (IsDlgButtonChecked(kConvertCache) == BST_CHECKED) GetDlgItemTextW(kCache, cache);
  // A worker that reported its end may still be leaving its thread.
  m_delegate->WaitForThreadEnd(kDlgWorkerEndWait);
  m_delegate->SetPaths(DlgTypedPath(source), DlgTypedPath(target), cache.IsEmpty() ? cache : DlgTypedPath(cache));
  SetDlgItemTextW(IDOK, DlgText(u"VXR_DBIMP_BTN_ABORT"));
  RefreshProtocol();
  // Must stay last: from here on reports can come, and the paths, the caption and the start entry
  // have to be in place by then.
  m_delegate->BeginInvoke(kDlgWorkerPriority, false);
}

// Only asks the converter to stop. The run counts as running until its end report reaches Finish,
// which restores the flag, the caption and the button.
void CRKDBConverterDlg::Abort() {
  GetDlgItem(IDOK)->EnableWindow(FALSE);
  m_delegate->GetConverter().Abort();
}

// The bar's PBS_MARQUEE style is also the state that UpdateEstimate reads. It is set before the
// animation starts, because the marquee message needs the style, and removed only after the
// animation has stopped.
void CRKDBConverterDlg::SetMarquee(bool on) {
  if (on) {
    m_stepProgress.ModifyStyle(0, PBS_MARQUEE);
    m_stepProgress.SetMarquee(TRUE, 0);
  } else {
    m_stepProgress.SetMarquee(FALSE, 0);
    m_stepProgress.ModifyStyle(PBS_MARQUEE, 0);
  }
}

// Only appends; the caller has to call RefreshProtocol for the entry to show. The text is taken as
// markup, so callers escape foreign text such as paths first. Empty colours end up as the defaults
// of ProtocolBoxMarkup.
void CRKDBConverterDlg::AddEntry(const CString& text, LPCWSTR background, LPCWSTR border, int id) {
  SProtocolEntry entry;
  entry.id = id;
  // The protocol is the person's to read: its paths in their POSIX form.
  entry.text = CString(rklib::ShownPathsInText(text.view()).c_str());
  entry.background = background;
  entry.border = border;
  m_entries.push_back(entry);
}

// wParam names the kind of report, and lParam carries its number where it has one: the step, the
// number of units or the position. Unknown kinds are ignored.
LRESULT CRKDBConverterDlg::OnConverterMessage(WPARAM wParam, LPARAM lParam) {
  switch (wParam) {
    case CDBConverter::eReportStarted:
      m_running = true;
      break;
    case CDBConverter::eReportEnded:
      Finish();
      break;
    case CDBConverter::eReportErrors: {
      CString joined;
      // Each error becomes a bold run with a line break between two, so A and B give
      // <Bold>A</Bold><LineBreak/><Bold>B</Bold>. The entry is filled in directly because AddEntry
      // takes no text colour.
      for (const CString& error : m_delegate->GetConverter().Errors()) {
        if (!joined.IsEmpty()) joined += u"<LineBreak/>";
        joined += u"<Bold>" + error + u"</Bold>";
      }
      SProtocolEntry entry;
      entry.text = DlgFormat(u"VXR_DBIMP_PROT_ERROR", joined.GetString());
      entry.textColour = u"#ffffff";
      entry.background = u"#ff6060";
      entry.border = u"#f0e0e0";
      m_entries.push_back(entry);
      RefreshProtocol();
      break;
    }
    case CDBConverter::eReportStep:
      m_totalProgress.SetPos(static_cast<int>(lParam));
      HandleStep(static_cast<int>(lParam));
      // Taken after HandleStep, so the time spent on rebuilding the protocol does not count as
      // work of the new step in the estimate.
      m_stepStart = Ticks();
      UpdateEstimate();
      break;
    case CDBConverter::eReportUnits:
      // The number of units is known now, so the bar changes from the marquee to a real range
      // starting at zero, which later positions or single steps fill.
      SetMarquee(false);
      UpdateEstimate();
      m_stepProgress.SetRange32(0, static_cast<int>(lParam));
      m_stepProgress.SetPos(0);
      m_stepProgress.SetStep(1);
      break;
    case CDBConverter::eReportPosition:
      m_stepProgress.SetPos(static_cast<int>(lParam));
      UpdateEstimate();
      break;
    case CDBConverter::eReportOneMore:
      m_stepProgress.StepIt();
      UpdateEstimate();
      break;
    case CDBConverter::eReportRunning:
      m_stepProgress.SetPos(0);
      SetMarquee(true);
      UpdateEstimate();
      break;
    default:
      break;
  }
  return 0;
}

// Adds the protocol entry of a step, with the converter's counts as they stand at its report. A
// step without a case here returns early and leaves the protocol unchanged, though the total bar
// has already moved.
void CRKDBConverterDlg::HandleStep(int step) {
  const CDBConverter& run = m_delegate->GetConverter();
  const CDBConverter::SCounts& counts = run.Counts();
  CString text;
  int id = SProtocolEntry::kOrdinary;
  switch (step) {
    case 2:
    case 3:
      SetMarquee(true);
      // Paths may hold characters such as & that have a meaning in markup, so they are escaped
      // before they go into the text.
      text = DlgFormat(step == 2 ? u"VXR_DBIMP_STEP_OPEN_SOURCE" : u"VXR_DBIMP_STEP_OPEN_TARGET",
                       VXXML::EscapeString(step == 2 ? m_delegate->GetSource() : m_delegate->GetTarget()).GetString());
      break;
    case 4:
      SetMarquee(false);
      text = DlgFormat(u"VXR_DBIMP_STEP_FOLDERSANDFILES", DlgNumber(counts.folders).GetString(),
                       DlgNumber(counts.files).GetString());
      break;
    case 5:
      text = DlgFormat(u"VXR_DBIMP_STEP_THUMBNAILS", DlgNumber(counts.thumbnails).GetString());
      break;
    case 6:
      text = DlgFormat(u"VXR_DBIMP_STEP_TRANSFORMS", DlgNumber(counts.transforms).GetString());
      break;
    case 7:
      text = DlgFormat(u"VXR_DBIMP_STEP_CATEGORIES", DlgNumber(counts.categories).GetString());
      break;
    case 8:
      text = DlgFormat(u"VXR_DBIMP_STEP_PROPERTIES", DlgNumber(counts.propertyRows).GetString());
      break;
    case 9:
      SetMarquee(false);
      text = DlgFormat(u"VXR_DBIMP_STEP_CACHE", DlgNumber(counts.cacheFiles).GetString());
      break;
    case 10:
      id = SProtocolEntry::kMetadataImport;
      text = DlgFormat(u"VXR_DBIMP_STEP_METADATA", DlgNumber(counts.files).GetString());
      break;
    case 11: {
      // With no offline files left out, the entry of step 10 stays as the final word. Otherwise it
      // is taken out and a new one with both counts is added at the end; if it is not found, the
      // new one is simply added.
      if (counts.offlineNotProcessed == 0) return;
      auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                [](const SProtocolEntry& e) { return e.id == SProtocolEntry::kMetadataImport; });
      if (found != m_entries.end()) m_entries.erase(found);
      text = DlgFormat(u"VXR_DBIMP_STEP_METADATA_DONE", DlgNumber(counts.files).GetString(),
                       DlgNumber(counts.offlineNotProcessed).GetString());
      break;
    }
    case 12:
    case 13:
    case 14:
      SetMarquee(true);
      text = DlgText(step == 12 ? u"VXR_DBIMP_STEP_REL" : step == 13 ? u"VXR_DBIMP_STEP_VQ" : u"VXR_DBIMP_STEP_DIAGNOSIS");
      break;
    case 15:
      SetMarquee(true);
      // From here the run can no longer be aborted: OnUpdateStart disables the button until Finish
      // clears the flag.
      m_closing = true;
      text = DlgText(u"VXR_DBIMP_STEP_CLOSE_DB");
      break;
    default:
      return;
  }
  AddEntry(text, u"", u"", id);
  RefreshProtocol();
}

void CRKDBConverterDlg::Finish() {
  SetMarquee(false);
  m_stepProgress.SetPos(0);
  const COleDateTime now = Now();
  const COleDateTimeSpan elapsed = now - m_startTime;
  // A time span as a double counts days, so a run of 90 minutes is passed on as 0.0625.
  const CDBConverter::SDuration d = CDBConverter::Duration(static_cast<double>(elapsed));
  const CDBConverter& run = m_delegate->GetConverter();
  const CString date = VXNLSLocale::Date(now, kDlgLongDate), time = VXNLSLocale::Time(now, 0);
  // Abort is tested first, so a run that is both aborted and failed is reported as aborted, and
  // without a duration.
  if (run.IsAborted()) {
    AddEntry(DlgFormat(u"VXR_DBIMP_PROT_ABORTED", date.GetString(), time.GetString()), u"#fff0f0", u"#f0e0e0");
  } else if (run.IsFailed()) {
    AddEntry(DlgFormat(u"VXR_DBIMP_PROT_FAILED", date.GetString(), time.GetString(), d.hours, d.minutes, d.seconds),
             u"#fff0f0", u"#f0e0e0");
  } else {
    CString text = DlgFormat(u"VXR_DBIMP_PROT_COMPLETED", date.GetString(), time.GetString(), d.hours, d.minutes,
                             d.seconds, DlgNumber(static_cast<UINT>(run.Errors().size())).GetString(),
                             DlgNumber(static_cast<UINT>(run.Warnings().size())).GetString());
    const bool anything = !run.Errors().empty() || !run.Warnings().empty();
    // The place {lf} is filled after formatting: with at least one error or warning it becomes a
    // hint whose link reaches OnProtocolLinkClick, otherwise it disappears.
    text.Replace(u"{lf}", anything ? u"<LineBreak/>See the <Hyperlink Tag='protfile' Foreground='#000000'>Conversion "
                                     u"Protocol</Hyperlink> for details."
                                   : u"");
    AddEntry(text, u"#f0fff0", u"#e0f0e0");
  }
  // Both flags are cleared before the button is enabled, so the next update pass applies the idle
  // rules and a click starts a new run instead of aborting.
  m_running = false;
  m_closing = false;
  SetDlgItemTextW(IDOK, DlgText(u"VXR_DBIMP_BTN_START"));
  GetDlgItem(IDOK)->EnableWindow(TRUE);
  RefreshProtocol();
  Invalidate(TRUE);
}

void CRKDBConverterDlg::UpdateEstimate() {
  const ULONGLONG now = Ticks();
  // Reports can come much faster than a label can be read, so calls closer than kEstimateSpacing
  // to the last change are dropped. The label may thus lag behind a change of step or mode until a
  // later report.
  if (now - g_dlgLastEstimate < kEstimateSpacing) return;
  g_dlgLastEstimate = now;
  CString label;
  if ((m_stepProgress.GetStyle() & PBS_MARQUEE) != 0) {
    label = DlgText(u"VXR_DBIMP_EST_NONE");
  } else {
    int low = 0, high = 0;
    m_stepProgress.GetRange(low, high);
    const int pos = m_stepProgress.GetPos();
    // Below a twentieth of the range the speed is too uncertain to extrapolate: with 1000 units,
    // positions 0 to 49 show the estimating text. Ranges under 20 units give a limit of 0 and skip
    // this stage.
    if (pos < (high - low) / 20) {
      label = DlgText(u"VXR_DBIMP_EST_EST");
    } else {
      // The lower bound of 1 prevents a division by zero when the range is empty.
      const double percent = pos * 100.0 / std::max(high - low, 1);
      // Time per percent so far, times the percent still to do. At position 50 of 200 after 30000
      // ms, 25 percent are done, which gives 30000 / 25 * 75 = 90000 ms. Anything below one
      // percent is divided as one percent, which keeps the quotient finite at position 0.
      const auto remaining =
          static_cast<ULONGLONG>(static_cast<double>(now - m_stepStart) / std::max(percent, 1.0) * (100.0 - percent));
      // Less than two seconds is not worth a figure and shows the same text as the marquee.
      label = remaining >= 2000 ? DlgFormat(u"VXR_DBIMP_EST_FRM", VXNLSLocale().Duration(remaining, false, true).GetString())
                                : DlgText(u"VXR_DBIMP_EST_NONE");
    }
  }
  SetDlgItemTextW(kStepLabel, label);
}

// Fields and placement are read here because the child windows still exist while the parent
// handles WM_DESTROY. This saves them however the dialog was closed.
void CRKDBConverterDlg::OnDestroy() {
  StoreSettings();
  StorePlacement();
  CXTPResizeDialog::OnDestroy();
}

// The width is the template's: only the height follows the user.
void CRKDBConverterDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CXTPResizeDialog::OnGetMinMaxInfo(lpMMI);
  CRect window;
  GetWindowRect(&window);
  // Equal lower and upper limits fix the width at the window's present one, while the height keeps
  // the limits set by the base class.
  lpMMI->ptMinTrackSize.x = window.Width();
  lpMMI->ptMaxTrackSize.x = window.Width();
}

// Commands 16 to 31 are the about item's; the rest are the window's own.
void CRKDBConverterDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  // Windows uses the low four bits of a system command itself, so they are masked off before
  // comparing: 0x0012 becomes 0x0010. The system's own commands start at 0xF000 and cannot match.
  if ((nID & 0xFFF0) == kAboutCommand) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  CXTPResizeDialog::OnSysCommand(nID, lParam);
}

// Minimised, the window shows the program's icon in the middle of its client area.
void CRKDBConverterDlg::OnPaint() {
  // The base class paints only when the helper has not drawn the icon, so each WM_PAINT is handled
  // once.
  if (!toolframe::PaintIconWhileMinimised(*this, m_hIcon)) CXTPResizeDialog::OnPaint();
}

HCURSOR CRKDBConverterDlg::OnQueryDragIcon() { return m_hIcon; }
