// VXFileWndCommands: the clipboard commands (see VXFileWndCommands.h):
// copy and cut of the selected files, paste into what the window shows,
// the attributes of a copied file onto the selection, and the focused
// image as a bitmap. The private file list (513) names the database it
// was made from; a paste uses it only when that is the open database, and
// never uses the ids of a list it could not read. The other handlers live
// in VXFileWndCommands.cpp and VXFileWndMarkCommands.cpp.
#include <exception>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndCommands.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndTaskPattern.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/tasks/RKTasksCollection.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "ui/Clipboard.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "win32/ScopeExit.h"

namespace {

// The log's source of the copy routine is the window's own name.
constexpr const char16_t* kFileWndClipboardSource = u"VXFileWnd";
constexpr DWORD kFileWndClipboardSuccess = 10001;

COrvidaApp* FileWndClipboardApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

VXClipboardManager* FileWndClipboardManager() {
  COrvidaApp* app = FileWndClipboardApp();
  return app ? app->GetClipboardManager() : nullptr;
}

template <typename Task, typename Operation>
bool FileWndClipboardRun(Task* task, Operation&& operation) {
  return FileWndRunTask(task, kFileWndClipboardSource, std::forward<Operation>(operation));
}

// The clipboard's file list of the open database. A list of another
// database, a short block or one of an older program is logged once and
// not used.
bool FileWndClipboardFiles(CRKEngine5& engine, std::vector<UINT>& ids, DWORD& flags) {
  VXClipboardManager* clipboard = FileWndClipboardManager();
  CString database = engine.GetUniqueIDString();
  flags = 0;
  if (clipboard && clipboard->GetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids, flags)) return true;
  ids.clear();
  COrvidaApp::LogToProgram(true, u"The clipboard's file list is not one of the open database", __LINE__,
                           kFileWndClipboardSource);
  return false;
}

CString FileWndClipboardFolderPath(CRKEngine5& engine, UINT folder) {
  CRKFolder5 record;
  if (folder == 0 || engine.GetFolder(folder, &record) != kFileWndClipboardSuccess) return CString();
  return CString(record.URI().WindowsPath().c_str());
}

CString FileWndClipboardItemFolder(CRKEngine5& engine, const VXFileWndItem& item) {
  CRKURI location;
  if (engine.GetFileURI(item.m_nFileID, location) != kFileWndClipboardSuccess) return CString();
  const CString path(location.WindowsPath().c_str());
  const int slash = path.ReverseFind(u'\\');
  return slash < 0 ? CString() : path.Left(slash);
}

void FileWndClipboardEndWithBackslash(CString& path) {
  if (!path.IsEmpty() && path[path.GetLength() - 1] != u'\\') path += u'\\';
}

}  // namespace

// ---- copy and cut

void VXFileWndCommands::CopyFiles(VXFileWnd& window, UINT id) {
  const bool cut = id == fwcmd::ID_CMD_FILE_CUT || id == ID_EDIT_CUT;
  if (cut && !window.IsFirstSelectedChangeable()) {
    ::MessageBeep(MB_OK);
    InfoPopup(window, u"VXR_INFOPOPUP_FILEWND_RO_OF_OFFLINE", false);
    return;
  }
  CWaitCursor wait;
  std::vector<UINT> ids;
  window.GetSelectedFileIds(ids, false);
  FileWndClipboardRun(new CRKTaskFile(true), [&](CRKTaskFile& task) {
    try {
      return task.CopyFilesToClipboard(ids, true, cut);
    } catch (...) {
      // Half a list must not stay behind; the pattern logs what was thrown.
      if (VXClipboardManager* clipboard = FileWndClipboardManager()) {
        clipboard->Close();
        clipboard->Clear(false);
      }
      throw;
    }
  });
}

void VXFileWndCommands::CopyImage(VXFileWnd& window, UINT) {
  const UINT file = window.GetFocusedFileId();
  if (file == 0) return;
  FileWndClipboardRun(new CRKTaskFile(true), [&](CRKTaskFile& task) { return task.CopyBitmapToClipboard(file); });
}

// ---- paste

namespace {

// The folder a paste goes to: the folder of the group under the context
// menu, else the current item's folder, else the folder of the first group
// shown from the top row on. Empty when none can be found.
CString FileWndClipboardTargetFolder(VXFileWnd& window, CRKEngine5& engine, const VXFileWndGroup* contextGroup) {
  CString path;
  if (contextGroup)
    path = FileWndClipboardFolderPath(engine, contextGroup->m_nKeyOid);
  else if (const VXFileWndItem* item = window.GetCurrentItem())
    path = FileWndClipboardItemFolder(engine, *item);
  else
    path = FileWndClipboardFolderPath(engine, window.DropFirstVisibleGroupOid());
  FileWndClipboardEndWithBackslash(path);
  return path;
}

void FileWndClipboardPasteFolder(VXFileWnd& window, CRKEngine5& engine, const VXFileWndGroup* contextGroup) {
  const CString target = FileWndClipboardTargetFolder(window, engine, contextGroup);
  std::vector<UINT> ids;
  DWORD flags = 0;
  if (target.IsEmpty() || !::IsClipboardFormatAvailable(VXClipboardManager::eFormatFiles) ||
      !FileWndClipboardFiles(engine, ids, flags))
    return;
  if (flags & VXClipboardManager::eHeaderCopy) {
    FileWndClipboardRun(new CRKTaskFile(true),
                        [&](CRKTaskFile& task) { return task.CopyFiles(ids, target, &window, true); });
    return;
  }
  FileWndClipboardRun(new CRKTaskFile(true),
                      [&](CRKTaskFile& task) { return task.MoveFiles(ids, target, &window, true); });
  // The cut files are where they were pasted now: a second paste must not move them again.
  if (VXClipboardManager* clipboard = FileWndClipboardManager()) clipboard->Clear(false);
}

// Copied files are assigned to the category; cut ones are not moved
// between categories this way and only beep.
void FileWndClipboardPasteCategory(VXFileWnd& window, CRKEngine5& engine, const VXFileWndGroup* contextGroup) {
  const UINT category = contextGroup ? contextGroup->m_nKeyOid : window.GetRefId();
  std::vector<UINT> ids;
  DWORD flags = 0;
  if (category == 0 || !::IsClipboardFormatAvailable(VXClipboardManager::eFormatFiles) ||
      !FileWndClipboardFiles(engine, ids, flags))
    return;
  if (!(flags & VXClipboardManager::eHeaderCopy)) {
    ::MessageBeep(MB_OK);
    return;
  }
  const std::vector<UINT> categories{category};
  FileWndClipboardRun(new CRKTaskGroup(true),
                      [&](CRKTaskGroup& task) { return task.Assign(categories, ids, nullptr, 0); });
}

void FileWndClipboardPasteCollection(VXFileWnd& window, CRKEngine5& engine) {
  if (!::IsClipboardFormatAvailable(VXClipboardManager::eFormatFiles)) return;
  const int collection = static_cast<int>(window.GetRefId());
  std::vector<UINT> ids;
  DWORD flags = 0;
  if (!engine.CollectionManager().CollectionMutable(collection) || !FileWndClipboardFiles(engine, ids, flags)) {
    ::MessageBeep(MB_OK);
    return;
  }
  FileWndClipboardRun(new CRKTaskCollection(true),
                      [&](CRKTaskCollection& task) { return task.AddFiles(collection, ids); });
  window.RefreshItems(true);
}

}  // namespace

void VXFileWndCommands::Paste(VXFileWnd& window, UINT) {
  CRKEngine5* engine = Engine();
  if (!engine) return;
  CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (frame) frame->SetBusy(true);
  auto idle = plat::MakeScopeExit([&] {
    if (frame) frame->SetBusy(false);
  });
  CWaitCursor wait;
  switch (window.GetKind()) {
    case VXFileWnd::eKindFolder:
      FileWndClipboardPasteFolder(window, *engine, window.m_pContextGroup);
      break;
    case VXFileWnd::eKindCategory:
      FileWndClipboardPasteCategory(window, *engine, window.m_pContextGroup);
      break;
    case VXFileWnd::eKindCollection:
      FileWndClipboardPasteCollection(window, *engine);
      break;
    default:
      ::MessageBeep(MB_OK);
      break;
  }
}

// The first file of the list is the source; the task's dialog lets the
// user choose what is copied. Copied or cut makes no difference here.
void VXFileWndCommands::PasteAttributes(VXFileWnd& window, UINT) {
  if (!::IsClipboardFormatAvailable(VXClipboardManager::eFormatFiles)) {
    ::MessageBeep(MB_OK);
    return;
  }
  CRKEngine5* engine = Engine();
  std::vector<UINT> targets;
  window.GetSelectedFileIds(targets, false);
  if (!engine || targets.empty()) return;
  std::vector<UINT> ids;
  DWORD flags = 0;
  if (!FileWndClipboardFiles(*engine, ids, flags) || ids.empty()) return;
  FileWndClipboardRun(new CRKTaskFile(true),
                      [&](CRKTaskFile& task) { return task.CopyAttributes(ids.front(), targets, &window); });
}
