// CRKIEManager's runs (RKIEManager.h): a module run on a payload with its
// events and the navigation after it, and the running module's progress.
// The presets are in RKIEManagerPresets.cpp, the modules and panel items in
// RKIEManagerModules.cpp.
#include <algorithm>
#include <memory>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXDragDropData.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/importexport/RKIEManagerWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "ui/MessageBox.h"
#include "win32/ScopeExit.h"

namespace {

// What the run events carry, taken before the run (a run may reload the modules).
struct SIERunEvent {
  int kind;
  int flags;
  CString id;
};

void IERunRaise(int type, const SIERunEvent& run) {
  if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp()))
    app->DispatchAppEvent(SAppEvent(type, nullptr, run.kind, run.flags, run.id, nullptr, nullptr), false);
}

// The database view's client when the main window shows the database view.
CViewWndDatabaseClient* IERunShownClient() {
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  auto* view = frame ? dynamic_cast<CViewWndDatabase*>(frame->GetActiveView()) : nullptr;
  return view ? view->GetDatabaseClient() : nullptr;
}

}  // namespace

bool CRKIEManager::BuildContext(const VXDragDropData& payload, bool includeSubItems, SExecutionContext& context) const {
  context = SExecutionContext();
  context.recursive = includeSubItems ? 1 : 0;
  switch (payload.m_nKind) {
    case VXDragDropData::eKindShellFiles:
      context.type = exctHDROP;
      context.strings = payload.m_arrPaths;
      return true;
    case VXDragDropData::eKindFileList:
    case VXDragDropData::eKindFileWindowFiles: {
      context.type = exctFile;
      std::vector<UINT> ids;
      payload.GetOids(ids);
      context.ids.assign(ids.begin(), ids.end());
      return true;
    }
    case VXDragDropData::eKindFolders:
      context.type = exctFolder;
      break;
    case VXDragDropData::eKindCategories:
      context.type = exctCategory;
      break;
    case VXDragDropData::eKindCollections:
      context.type = exctCollection;
      break;
    default:
      return false;
  }
  context.ids.assign(payload.m_arrIds.begin(), payload.m_arrIds.end());
  return true;
}

// The progress dialog lets the user reach the panel and the favourites
// while a module runs: a second run would start inside the first and take
// its progress state, so it is refused.
bool CRKIEManager::Execute(const CString& moduleId, CWnd* parent, const VXDragDropData* payload, LPCWSTR presetName,
                           bool includeSubItems) {
  if (m_bExecuting) {
    ::MessageBeep(MB_ICONWARNING);
    if (CTZLLogfile* log = COrvidaApp::CurrentLog())
      log->AddFormat(u"The import/export module %s is not run: another module runs.", 5, __LINE__, RK_SOURCE_FILE,
                     moduleId);
    return false;
  }
  m_pRunning = nullptr;
  m_bShowDialog = m_bProgressBar = m_bCancellable = m_bCancelled = false;
  std::unique_ptr<SPreset> preset;
  bool succeeded = false;
  const bool ran = Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    CRKImportExport* module = FindModule(moduleId);
    if (!module) return false;
    SExecutionContext context;
    if (payload && !BuildContext(*payload, includeSubItems, context)) return false;
    if (presetName) preset.reset(GetPreset(moduleId, CString(presetName)));
    m_bExecuting = true;
    auto running = plat::MakeScopeExit([this] { m_bExecuting = false; });
    const SIERunEvent run{static_cast<int>(module->Info().kind), static_cast<int>(module->Info().flags),
                          module->Info().id};
    IERunRaise(eAppEventImpExpStarts, run);
    CRKImportExport::SNavigation navigation;
    succeeded = Guarded(__LINE__, RK_SOURCE_FILE, [&] {
      return module->Run(this, parent, &navigation, preset.get(), payload ? &context : nullptr, presetName);
    });
    IERunRaise(eAppEventImpExpEnded, run);
    preset.reset();
    if (m_pRunning) EndProgress();
    if (succeeded) Navigate(navigation);
    return true;
  });
  if (!ran) {
    preset.reset();
    if (m_pRunning) EndProgress();
  }
  if (m_bLoadPending) Load();
  return ran && succeeded;
}

void CRKIEManager::Navigate(const CRKImportExport::SNavigation& navigation) {
  using N = CRKImportExport::SNavigation;
  if (navigation.kind == N::eNone) return;
  CViewWndDatabaseClient* client = IERunShownClient();
  if (!client) return;
  switch (navigation.kind) {
    case N::eFile:
      if (m_pEngine) client->GotoFolder(m_pEngine->GetFileFolder(navigation.first), navigation.first);
      break;
    case N::eFolder:
      client->GotoFolder(navigation.first, 0);
      break;
    case N::eCategory:
      client->GotoCategory(navigation.first, navigation.second);
      break;
    default:
      break;
  }
}

// ---- progress

bool CRKIEManager::ShowingDialog() const {
  const CRKProgressDialog* dialog = m_pWnd ? m_pWnd->GetProgressDialog() : nullptr;
  return m_bShowDialog && dialog && dialog->GetSafeHwnd();
}

void CRKIEManager::CopyCancelled() {
  if (const CRKProgressDialog* dialog = m_pWnd ? m_pWnd->GetProgressDialog() : nullptr)
    m_bCancelled = m_bCancelled || dialog->m_bCancelled;
}

void CRKIEManager::OnDialogCancelled() { m_bCancelled = true; }

void CRKIEManager::BeginProgress(CRKImportExport* module, bool cancellable, bool progressBar, bool silent) {
  Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    m_pRunning = module;
    m_bCancellable = cancellable;
    m_bProgressBar = progressBar;
    m_bCancelled = false;
    m_bShowDialog = false;
    if (!silent && m_pWnd && m_pWnd->GetSafeHwnd() &&
        m_pWnd->ShowProgressDialog(progressBar, !progressBar, cancellable)) {
      CRKProgressDialog* dialog = m_pWnd->GetProgressDialog();
      dialog->SetRange(0, 100);
      if (module) dialog->SetMainInstruction(module->Info().name);
      m_bShowDialog = true;
      dialog->PumpMessages();
    }
    return true;
  });
  SetProgress(0);
}

void CRKIEManager::EndProgress() {
  Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    if (m_pRunning) SetProgress(100);
    if (ShowingDialog()) m_pWnd->GetProgressDialog()->DestroyWindow();
    return true;
  });
  m_pRunning = nullptr;
  m_bShowDialog = false;
}

bool CRKIEManager::IsCancelled() { return m_pRunning && m_bCancellable && m_bCancelled; }

bool CRKIEManager::SetProgress(int percent) {
  Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    if (m_pRunning && ShowingDialog()) m_pWnd->GetProgressDialog()->SetPos(std::clamp(percent, 0, 100));
    CopyCancelled();
    return true;
  });
  return !IsCancelled();
}

bool CRKIEManager::SetProgressText(const CString& text) {
  Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    if (ShowingDialog()) m_pWnd->GetProgressDialog()->SetContent(text);
    CopyCancelled();
    return true;
  });
  return !IsCancelled();
}
