// VXFileWndCommands, the part that hands files to the desktop and the
// engine's scanner: open, edit, open with, the desktop's menu, showing a
// file in the file manager, the slide show and the rescan (see
// VXFileWndCommands.h; the other handlers are in VXFileWndCommands.cpp and
// VXFileWndToolCommands.cpp). Files go to programs as arguments only.
#include <exception>
#include <vector>

#include "base/RKException.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "gui/VXGUIKeyboard.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/ShellContextMenu.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommands.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndTaskPattern.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Shell.h"

namespace {

constexpr const char16_t* kShellCommandsSource = u"VXFileWndShellCommands";
constexpr DWORD kShellCommandsSuccess = 10001;
// The engine's options that protect metadata not yet written back and
// ratings and labels from an import.
constexpr int kShellCommandsOptProtectUnwritten = 180, kShellCommandsOptProtectRatingLabel = 181;
// The answers of the rescan's options.
constexpr int kShellCommandsRescanForced = 1001, kShellCommandsRescanMetadata = 1002,
              kShellCommandsRescanQueue = 1003;
constexpr DWORD kShellCommandsImportMode = 8;
constexpr const char16_t* kShellCommandsImportPromptKey = u"filewnd.mdimportprompt";

CRKEngine5* ShellCommandsEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

CMainFrame* ShellCommandsFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

CString ShellCommandsPath(CRKEngine5& engine, UINT file) {
  CRKURI location;
  if (engine.GetFileURI(file, location) != kShellCommandsSuccess) return CString();
  return CString(location.WindowsPath().c_str());
}

std::vector<UINT> ShellCommandsSelection(const VXFileWnd& window) {
  std::vector<UINT> ids;
  window.GetSelectedFileIds(ids, false);
  return ids;
}

// Where the message being handled happened, on the screen.
POINT ShellCommandsMessagePoint() {
  const DWORD pos = ::GetMessagePos();
  return POINT{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
}

void ShellCommandsInfoPopup(VXFileWnd& window, LPCWSTR id) {
  if (CMainFrame* frame = ShellCommandsFrame()) frame->ShowInfoPopupAtCentre(window, id, true, true);
}

// Starts the first of the verbs the desktop answers for the file; false,
// with the last error of the last verb, when none did.
bool ShellCommandsStart(HWND owner, const CString& path, std::initializer_list<const char16_t*> verbs) {
  for (const char16_t* verb : verbs)
    if (reinterpret_cast<INT_PTR>(::ShellExecuteW(owner, verb, path.GetString(), nullptr, nullptr, SW_SHOWNORMAL)) >
        32)
      return true;
  return false;
}

// One message for every selected file that no verb could start, named with
// the first failure's reason: the files that did start are not held up.
void ShellCommandsReportFailures(VXFileWnd& window, const std::vector<CString>& failed, DWORD error) {
  if (failed.empty()) return;
  CString names;
  for (const CString& path : failed) names += (names.IsEmpty() ? CString() : CString(u"\n")) + ShownPath(path);
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", names, true);
  params.SetParam(u"{1}", COrvidaApp::SystemErrorText(error), true);
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->ShowTaskDialog(u"VXR_MSG_FILEWND_OPEN_FAILED", &window, CRKResManager::kButtonOK, &params);
}

// Every selected online file in display order through the verbs.
void ShellCommandsStartSelection(VXFileWnd& window, std::initializer_list<const char16_t*> verbs) {
  CRKEngine5* engine = ShellCommandsEngine();
  if (!engine) return;
  CWaitCursor wait;
  std::vector<CString> failed;
  DWORD error = 0;
  for (UINT file : ShellCommandsSelection(window)) {
    if (!engine->IsFileOnline(file)) continue;
    const CString path = ShellCommandsPath(*engine, file);
    if (path.IsEmpty() || ShellCommandsStart(window.GetSafeHwnd(), path, verbs)) continue;
    if (failed.empty()) error = ::GetLastError();
    failed.push_back(path);
  }
  ShellCommandsReportFailures(window, failed, error);
}

CString ShellCommandsFocusedPath(const VXFileWnd& window) {
  CRKEngine5* engine = ShellCommandsEngine();
  const UINT file = window.GetFocusedFileId();
  return engine && file ? ShellCommandsPath(*engine, file) : CString();
}

void ShellCommandsLogError(const CString& text, int line) {
  CRKEngine5* engine = ShellCommandsEngine();
  if (CTZLLogfile* log = engine ? engine->LogFile() : nullptr)
    log->AddError(text.GetString(), line, kShellCommandsSource);
  else
    COrvidaApp::LogToProgram(true, text, line, kShellCommandsSource);
}

}  // namespace

// The desktop's file manager with the focused file selected in a new
// window; its folder opened when no file manager answers.
void VXFileWndCommands::ShellOpen(VXFileWnd& window, UINT) {
  const CString path = ShellCommandsFocusedPath(window);
  if (!path.IsEmpty()) ShowInFileManager(path);
}

void VXFileWndCommands::OpenFiles(VXFileWnd& window, UINT) {
  ShellCommandsStartSelection(window, {u"open", u"edit", u"play"});
}

void VXFileWndCommands::EditFile(VXFileWnd& window, UINT) { ShellCommandsStartSelection(window, {u"edit"}); }

// The desktop offers no chooser of its own: the program's list of the
// applications for the type stands in for it.
void VXFileWndCommands::OpenWith(VXFileWnd& window, UINT) {
  CWaitCursor wait;
  const CString path = ShellCommandsFocusedPath(window);
  if (!path.IsEmpty()) ShowShellContextMenu(&window, path, ShellCommandsMessagePoint(), false);
}

void VXFileWndCommands::ShellMenu(VXFileWnd& window, UINT) {
  const CRKBusyScope busy(true, true, false);
  const CString path = ShellCommandsFocusedPath(window);
  if (path.IsEmpty()) return;
  try {
    ShowShellContextMenu(&window, path, ShellCommandsMessagePoint(), true);
  } catch (const CRKException& e) {
    ShellCommandsLogError(CString(e.GetErrorMessage().c_str()), __LINE__);
  } catch (const std::exception& e) {
    ShellCommandsLogError(CString(e.what()), __LINE__);
  } catch (...) {
    ShellCommandsLogError(u"...", __LINE__);
  }
}

// The focused version's master with its program, as opening a file does.
void VXFileWndCommands::OpenMaster(VXFileWnd& window, UINT) {
  CRKEngine5* engine = ShellCommandsEngine();
  const UINT file = window.GetFocusedFileId();
  if (!engine || file == 0) return;
  CWaitCursor wait;
  UINT master = 0;
  std::vector<SRelationLink> links;
  if (engine->RelationManager().GetLinkMasters(file, links, 0, eRelationVersion))
    for (const SRelationLink& link : links)
      if (link.Type == eRelationVersion && link.Oid != 0 && master == 0) master = link.Oid;
  if (master == 0) {
    ::MessageBeep(MB_OK);
    return;
  }
  const CString path = ShellCommandsPath(*engine, master);
  if (path.IsEmpty() || !engine->IsFileOnline(master)) return;
  ShellCommandsStart(window.GetSafeHwnd(), path, {u"open", u"edit", u"play"});
}

// One selected file among several shown: the show runs over all of them
// from that file.
void VXFileWndCommands::SlideShow(VXFileWnd& window, UINT) {
  std::vector<UINT> ids = ShellCommandsSelection(window);
  UINT start = window.GetFocusedFileId();
  if (ids.size() == 1 && window.GetItems().size() >= 2) {
    start = ids.front();
    ids.clear();
    for (size_t i = 0; i < window.GetItems().size(); ++i) ids.push_back(window.GetItems().FileIdAt(i));
    ShellCommandsInfoPopup(window, u"VXR_INFOPOPUP_SLIDESHOW_SINGLESEL");
  }
  if (VXFileWndContainerBase* container = window.GetContainer())
    container->RunSlideShow(ids, start, 0);
  else if (ids.empty())
    ::MessageBeep(MB_OK);
}

namespace {

// The metadata read again from the files, after the prompt that warns of
// the protections when they are on and the prompt is.
void ShellCommandsImportMetadata(VXFileWnd& window, CRKEngine5& engine, const std::vector<UINT>& ids) {
  CMainFrame* frame = ShellCommandsFrame();
  const auto option = [&](int id) {
    const VXProperty* value = engine.VXPGetProperty(id);
    return value && value->GetBool();
  };
  const bool protects = option(kShellCommandsOptProtectUnwritten) || option(kShellCommandsOptProtectRatingLabel);
  if (protects && frame && frame->IsInfoPopupEnabled(kShellCommandsImportPromptKey)) {
    CRKTaskDialogParams params;
    params.m_dwFlags |= CRKTaskDialogParams::kVerification;
    if (CRKResManager* resources = CRKResManager::Instance())
      resources->ShowTaskDialog(u"VXR_MSG_FILEWND_MDIMPORT", &window, CRKResManager::kButtonOK, &params);
    if (params.m_nVerificationState == 1) frame->DisableInfoPopup(kShellCommandsImportPromptKey);
  }
  FileWndRunTask(
      new CRKTaskMetabase(true), kShellCommandsSource,
      [&](CRKTaskMetabase& task) { return task.ImportFiles(ids, kShellCommandsImportMode); }, true);
}

// The update queue's flags of a rescan queued with the modifiers held now.
DWORD ShellCommandsQueueFlags() {
  if (VXGUIKeyboard::CTRLPressed()) return VXGUIKeyboard::SHIFTPressed() ? 56 : 24;
  return 8;
}

void ShellCommandsRescanAs(VXFileWnd& window, CRKEngine5& engine, int answer) {
  const CRKBusyScope busy(true, true, false);
  const std::vector<UINT> ids = ShellCommandsSelection(window);
  if (ids.empty()) return;
  switch (answer) {
    case IDOK: engine.ScanFiles(ids, false); break;
    case kShellCommandsRescanForced: engine.ScanFiles(ids, true); break;
    case kShellCommandsRescanMetadata: ShellCommandsImportMetadata(window, engine, ids); break;
    case kShellCommandsRescanQueue:
      engine.UpdateQueue().AddEntries(ids, CRKEngineUpdateQueue::eCore, ShellCommandsQueueFlags(), 0);
      break;
    default: break;
  }
}

}  // namespace

void VXFileWndCommands::Rescan(VXFileWnd& window, UINT) {
  CRKEngine5* engine = ShellCommandsEngine();
  if (!engine) return;
  if (!VXGUIKeyboard::CTRLPressed()) {
    ShellCommandsInfoPopup(window, u"VXR_INFOPOPUP_FILEWND_RESCAN");
    ShellCommandsRescanAs(window, *engine, IDOK);
    return;
  }
  CRKResManager* resources = CRKResManager::Instance();
  const int answer =
      resources ? resources->ShowTaskDialog(u"VXR_MSG_RESCAN_OPTIONS", &window, CRKResManager::kButtonCancel) : 0;
  ShellCommandsRescanAs(window, *engine, answer);
}
