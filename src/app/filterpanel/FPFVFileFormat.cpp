// CFPFVFileFormat and CFCPFileFormat: the file format filter form and its
// panel (see FPFVFileFormat.h).
#include "src/app/filterpanel/FPFVFileFormat.h"

#include <algorithm>

#include "base/VXLangString.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQueryFile.h"
#include "plugincore/VXPlugInManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filterpanel/FPFVFileFormatDelegate.h"
#include "src/app/filterpanel/FilterContainerPanel.h"
#include "src/app/filterpanel/FilterFormFilter.h"
#include "src/app/panes/RKFCButton.h"
#include "ui/AfxDialog.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

// Lists the file formats in use with their file counts and turns the checked ones into the format
// filter. Loading takes the checked ids from the query and, if the panel is open, starts a count
// on the worker; the worker's posted message reaches OnFormatsCounted through WindowProc, and only
// then is the list rebuilt. The checked ids live in m_checked, which ApplyToQuery stores, so the
// filter keeps its formats while the list is still empty. A running count is stopped before a new
// one starts and before the window goes.
constexpr const char16_t* kFileFormatDialogId = u"VXRMDLG_FILTERPANEL_FILEFORMAT";

}  // namespace

BEGIN_MESSAGE_MAP(CFPFVFileFormat, CFilterContainerFormView)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFPFVFileFormat::CFPFVFileFormat(CFilterContainerPanel* panel)
    : CFilterContainerFormView(kTemplateId, kFileFormatDialogId, panel) {}

// Defined here because the unique_ptr members need the complete worker and button types, which the
// header only declares.
CFPFVFileFormat::~CFPFVFileFormat() = default;

// Null when the application object is of another class or has no engine; callers must test for it.
CRKEngine5* CFPFVFileFormat::Engine() const {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

BOOL CFPFVFileFormat::OnInitDialog() {
  const BOOL done = VXRMFormView::OnInitDialog();
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetCaption(GetResData().Caption());
  m_list.SubclassDlgItem(eList, this);
  // The entries toggle their own check mark on a click, so OnCommand only has to react to the
  // change.
  m_list.SetCheckStyle(BS_AUTOCHECKBOX);
  m_reset = std::make_unique<CRKFCButton>();
  if (GetDlgItem(eReset) && m_reset->SubclassDlgItem(eReset, this)) SetupResetButton(*m_reset);
  SetResize(eList, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(eReset, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(eInvert, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  // The worker posts to this window, so it is created once the handle exists. Without an engine
  // m_worker stays null, and starting or stopping a count does nothing.
  if (CRKEngine5* engine = Engine()) m_worker = std::make_unique<CFPFVFileFormatDelegate>(engine, m_hWnd);
  return done;
}

UINT CFPFVFileFormat::FormatOf(int index) const {
  // The negative test comes before the cast, which would turn -1 into a huge index.
  return index >= 0 && static_cast<size_t>(index) < m_entryFormats.size() ? m_entryFormats[size_t(index)] : 0;
}

void CFPFVFileFormat::StopCount() {
  if (m_worker) m_worker->Stop();
}

void CFPFVFileFormat::StartCount() {
  CFilterContainerPanel* panel = GetHostingPanel();
  CFilterContainerBase* container = panel ? panel->GetContainer() : nullptr;
  if (!m_worker || !container) return;
  // Start gives 0 on failure, a run number for which TakeCounts hands out nothing.
  m_run = m_worker->Start(container->GetScope());
}

void CFPFVFileFormat::LoadFromQuery() {
  // Stops first, even if no filter is found below, so a count begun for the earlier state is not
  // shown.
  StopCount();
  auto* filter = FilterFormFilterOf<CRKQueryFileFormat>(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  CheckDlgButton(eInvert, filter->Params().Exclude ? BST_CHECKED : BST_UNCHECKED);
  // Kept because the rebuild empties the list; OnFormatsCounted returns to this entry when no
  // format was counted.
  m_remembered = m_list.GetCurSel();
  m_checked = filter->Params().Formats;
  CFilterContainerPanel* panel = GetHostingPanel();
  // A collapsed panel is not counted here; OnPanelExpanded starts the count when it opens.
  if (panel && !panel->IsCollapsed()) StartCount();
}

void CFPFVFileFormat::OnPanelExpanded(bool expanded) {
  if (!expanded) return;
  StopCount();
  StartCount();
}

void CFPFVFileFormat::OnFormatsCounted(WPARAM wParam, LPARAM lParam) {
  if (wParam != 0 || !m_worker) return;
  CFPFVFileFormatDelegate::Counts counts;
  // The run is compared first because TakeCounts moves the counts out. If m_run is 5, a late
  // message for run 4 ends here.
  if (static_cast<ULONG>(lParam) != m_run || !m_worker->TakeCounts(m_run, counts)) return;
  CRKEngine5* engine = Engine();
  if (!engine) return;
  // Names are fetched on the first report and then reused; if none came, the next report tries
  // again.
  if (m_formats.empty()) {
    if (VXPlugInManager* plugIns = engine->PlugInManager()) {
      VXPIConfigFormatList formats;
      auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
      const CString language = app ? app->GetLanguage() : CString(u"en");
      plugIns->GetFormats(formats, language);
      for (const SVXPIConfigFormat& format : formats)
        m_formats.push_back({format.Id, VXLangString::FindByLang(format.Names, language, true, format.Tag)});
    }
  }
  const CBitVector used = engine->UsedFileFormats();
  // Redrawing is off during the rebuild, so the list does not flicker with each added entry.
  m_list.SendMessage(WM_SETREDRAW, FALSE, 0);
  m_list.ResetContent();
  // Runs parallel to the list: entry i has the format id m_entryFormats[i]. The two must be
  // emptied and filled together.
  m_entryFormats.clear();
  int firstCounted = -1;
  for (const auto& [id, name] : m_formats) {
    // A format that no file of the database uses gets no entry, even if its id is in m_checked.
    if (!used.Test(id)) continue;
    const auto found = counts.find(id);
    // A format used in the database but not among the counted files is still listed, with 0.
    const ULONG count = found == counts.end() ? 0 : found->second;
    const bool checked = std::find(m_checked.begin(), m_checked.end(), id) != m_checked.end();
    const int index = m_list.AddValue(name, count, checked ? BST_CHECKED : BST_UNCHECKED);
    if (index < 0) continue;
    // Added only after the entry itself was, so a failed AddValue cannot shift the ids of later
    // entries.
    m_entryFormats.push_back(id);
    if (found != counts.end() && firstCounted < 0) firstCounted = index;
  }
  // If the entries count 0, 12 and 3 files, entry 1 is selected and scrolled to the top. With no
  // counted entry the remembered one is used, and -1 (no selection) becomes 0.
  const int shown = firstCounted >= 0 ? firstCounted : std::max(0, m_remembered);
  m_list.SetCurSel(shown);
  m_list.SetTopIndex(shown);
  m_list.SendMessage(WM_SETREDRAW, TRUE, 0);
  m_list.Invalidate(TRUE);
}

void CFPFVFileFormat::UpdateCheckedFormats() {
  // Rebuilt from the list's check marks, so it must run only when the list shows the current
  // entries.
  m_checked.clear();
  for (int i = 0; i < m_list.GetCount(); ++i)
    if (m_list.GetCheck(i) == BST_CHECKED) m_checked.push_back(FormatOf(i));
}

// Reported like any check change: the filter in force must be the one shown.
void CFPFVFileFormat::Reset() {
  for (int i = 0; i < m_list.GetCount(); ++i) m_list.SetCheck(i, BST_UNCHECKED);
  UpdateCheckedFormats();
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetModified(true);
}

void CFPFVFileFormat::ApplyToQuery() {
  auto* filter = FilterFormFilterOf<CRKQueryFileFormat>(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  CRKQueryFileFormat::SParams params = filter->Params();
  params.Exclude = IsDlgButtonChecked(eInvert) == BST_CHECKED;
  params.Formats = m_checked;
  filter->SetParams(params);
}

bool CFPFVFileFormat::IsFilterUsable() {
  // Without a window the invert box cannot be read, and the checked formats alone decide.
  return !m_checked.empty() || (GetSafeHwnd() && IsDlgButtonChecked(eInvert) == BST_CHECKED);
}

BOOL CFPFVFileFormat::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  CFilterContainerPanel* panel = GetHostingPanel();
  if (id == eList && code == CLBN_CHKCHANGE) {
    if (panel) panel->SetModified(true);
    UpdateCheckedFormats();
    return TRUE;
  }
  if (id == eInvert && code == BN_CLICKED) {
    if (panel) panel->SetModified(true);
    return TRUE;
  }
  if (id == eReset && code == BN_CLICKED) {
    Reset();
    return TRUE;
  }
  return CFilterContainerFormView::OnCommand(wParam, lParam);
}

LRESULT CFPFVFileFormat::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The message id comes from a call at run time, so it is compared here before the normal
  // handling.
  if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCFPFVFileFormatDelegateMsg)) {
    OnFormatsCounted(wParam, lParam);
    return 0;
  }
  return CFilterContainerFormView::WindowProc(message, wParam, lParam);
}

void CFPFVFileFormat::OnDestroy() {
  // Waits for the worker's thread while the window handle is still valid.
  StopCount();
  CFilterContainerFormView::OnDestroy();
}

CFCPFileFormat::CFCPFileFormat(CFilterContainerBase* container)
    : CFilterContainerFormPanel(kPanelId, kFilterId, container, u"FF") {}

CFPFVFileFormat* CFCPFileFormat::GetFileFormatForm() const { return dynamic_cast<CFPFVFileFormat*>(GetForm()); }

CFilterContainerFormView* CFCPFileFormat::NewForm() { return new CFPFVFileFormat(this); }
