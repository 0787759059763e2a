// CRKViewerImageWnd: the command table's handlers. Copy puts the shown file
// on the clipboard (and beside it the selected annotation objects), copy
// image its picture (with its annotations), paste attributes copies the
// attributes of the first file on the clipboard to the shown file. The
// annotation commands and paste are in RKViewerImageWndAnno.cpp.
#include <vector>

#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/filewnd/VXFileWndTaskPattern.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/viewer/RKViewerAnnoContainer.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "ui/Clipboard.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kImageCommandsSource = u"RKViewerImageWnd";

COrvidaApp* ImageCommandsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* ImageCommandsEngine() {
  COrvidaApp* app = ImageCommandsApp();
  return app ? app->GetEngine() : nullptr;
}

VXClipboardManager* ImageCommandsClipboard() {
  COrvidaApp* app = ImageCommandsApp();
  return app ? app->GetClipboardManager() : nullptr;
}

}  // namespace

bool CRKViewerImageWnd::IsWritable() const {
  const CRKEngine5* engine = ImageCommandsEngine();
  return engine && !engine->IsReadOnly();
}

void CRKViewerImageWnd::OnUpdateEditCopy(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CRKViewerImageWnd::OnUpdateEditCopyImage(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CRKViewerImageWnd::OnUpdatePasteAttributes(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsWritable() && ::IsClipboardFormatAvailable(VXClipboardManager::eFormatFiles));
}

// The file's path as text and its id in the program's file list, and the
// selected objects of the active layer; nothing to undo, so the task goes
// when done.
void CRKViewerImageWnd::OnEditCopy() {
  VXClipboardManager* clipboard = ImageCommandsClipboard();
  const UINT file = GetCurrentId();
  if (!clipboard || file == 0 || !clipboard->Open(true)) return;
  const std::vector<UINT> files{file};
  FileWndRunTask(
      new CRKTaskFile(true), kImageCommandsSource,
      [&](CRKTaskFile& task) { return task.CopyFilesToClipboard(files, false, false); }, true);
  if (Annotations().HasSelection()) CopyAnnotations(VXClipboardManager::eFormatAnnotations, false);
  clipboard->Close();
}

void CRKViewerImageWnd::OnEditCopyImage() {
  const UINT file = GetCurrentId();
  if (file == 0) return;
  FileWndRunTask(new CRKTaskFile(true), kImageCommandsSource,
                 [&](CRKTaskFile& task) { return task.CopyBitmapToClipboard(file); });
}

// Only ids copied from the open database count: another catalogue's ids
// would name other files here.
void CRKViewerImageWnd::OnPasteAttributes() {
  if (!::IsClipboardFormatAvailable(VXClipboardManager::eFormatFiles)) {
    ::MessageBeep(MB_OK);
    return;
  }
  CRKEngine5* engine = ImageCommandsEngine();
  VXClipboardManager* clipboard = ImageCommandsClipboard();
  const UINT file = GetCurrentId();
  if (!engine || !clipboard || file == 0) return;
  CString database = engine->GetUniqueIDString();
  std::vector<UINT> ids;
  DWORD header = 0;
  if (!clipboard->GetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids, header) || ids.empty()) return;
  const std::vector<UINT> targets{file};
  FileWndRunTask(new CRKTaskFile(true), kImageCommandsSource,
                 [&](CRKTaskFile& task) { return task.CopyAttributes(ids.front(), targets, this); });
}
