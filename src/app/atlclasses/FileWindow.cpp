// CFileWindow (FileWindow.h): the window found anew at each call, its
// members through the container's operations.
#include "src/app/atlclasses/FileWindow.h"

#include <new>
#include <vector>

#include "base/BitVector.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/dbview/ViewWndClientResults.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/mainframe/MainFrame.h"

namespace {

// The main frame while it shows the database view, else null.
CMainFrame* FileWindowShowingFrame() {
  // The dynamic_cast gives null both for no main window and for a main window of another class, so
  // one test covers the two.
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  // A non-null answer also promises a database view, which is why FileWindowArea and FindContainer
  // call GetDatabaseView()-> without testing it again.
  if (frame == nullptr || !frame->IsDatabaseViewShown() || frame->GetDatabaseView() == nullptr) return nullptr;
  return frame;
}

// The tabbed area the scripts mean: the focused one of a split view.
CViewWndDatabaseClient* FileWindowArea() {
  CMainFrame* frame = FileWindowShowingFrame();
  return frame ? frame->GetDatabaseView()->GetDatabaseClient() : nullptr;
}

// Matches the tab's own number, not its position in the list, and passes over empty entries. The
// pointer is borrowed from the area's list, so it is used within the same piece of GUI work and
// not kept.
CViewWndClientResults* FileWindowResultTab(CViewWndDatabaseClient& area, LONG number) {
  for (const auto& result : area.GetResults())
    if (result && result->GetNumber() == number) return result.get();
  return nullptr;
}

// The fixed tab of a type, -1 for none.
int FileWindowFixedTab(FileWindowType type) {
  switch (type) {
    case rkfwtMediaAndFolders: return CViewWndDatabaseClient::eTabFolders;
    case rkfwtCategories: return CViewWndDatabaseClient::eTabCategories;
    case rkfwtCollections: return CViewWndDatabaseClient::eTabCollections;
    case rkfwtTimeline: return CViewWndDatabaseClient::eTabTimeline;
    // rkfwtResult, rkfwtCurrent and rkfwtUnknown end here. FindContainer tests for tab >= 0, so -1
    // leaves it without a client.
    default: return -1;
  }
}

}  // namespace

// Only a Result number is checked here; fixed kinds and rkfwtCurrent are made at once and resolved
// when a member is called. With Result tabs 1 and 2 on show, asking for number 3 gives null.
CFileWindow* CFileWindow::Create(FileWindowType type, LONG instanceId) {
  if (type == rkfwtUnknown) return nullptr;
  if (type == rkfwtResult) {
    const bool known = RKOnGuiThread([&] {
      // Without a database view on show there are no tabs to compare with, so the number is
      // accepted and a later call decides through FindContainer.
      if (FileWindowShowingFrame() == nullptr) return true;
      CViewWndDatabaseClient* area = FileWindowArea();
      return area != nullptr && FileWindowResultTab(*area, instanceId) != nullptr;
    });
    if (!known) return nullptr;
  }
  return new (std::nothrow) CFileWindow(type, instanceId);
}

// Many to one: three tree node kinds and the folder kind all become rkfwtMediaAndFolders. A kind
// without a case becomes rkfwtUnknown, so get_Type still succeeds for it.
FileWindowType CFileWindow::TypeOfKind(int kind) {
  switch (kind) {
    case VXFileWnd::eKindTreeNode1:
    case VXFileWnd::eKindTreeNode2:
    case VXFileWnd::eKindTreeNode3:
    case VXFileWnd::eKindFolder: return rkfwtMediaAndFolders;
    case VXFileWnd::eKindCategory: return rkfwtCategories;
    case VXFileWnd::eKindCollection: return rkfwtCollections;
    case VXFileWnd::eKindTimeline: return rkfwtTimeline;
    case VXFileWnd::eKindQuery: return rkfwtResult;
    default: return rkfwtUnknown;
  }
}

// Goes from frame to area to client to file window to container, and a gap at any step ends in
// null, which WithContainer turns into E_FAIL. The call can have a side effect: it may activate a
// tab, so even a plain getter can change what the user sees.
VXFileWndContainer* CFileWindow::FindContainer() const {
  CMainFrame* frame = FileWindowShowingFrame();
  if (frame == nullptr) return nullptr;
  // The current window comes straight from the frame, so neither the instance number nor the tab
  // activation below plays a part. The cast gives null when the active container is of another
  // class.
  if (m_type == rkfwtCurrent) return dynamic_cast<VXFileWndContainer*>(frame->GetActiveFileWndContainer());
  CViewWndDatabaseClient* area = frame->GetDatabaseView()->GetDatabaseClient();
  if (area == nullptr) return nullptr;
  CViewWndClientBase* client = nullptr;
  if (m_type == rkfwtResult) {
    client = FileWindowResultTab(*area, m_instanceId);
  } else if (const int tab = FileWindowFixedTab(m_type); tab >= 0) {
    client = area->GetClient(tab);
  }
  if (client == nullptr) return nullptr;
  VXFileWnd* window = client->GetFileWnd();
  // Tested before the activation below, so a client without a file window does not get its tab
  // switched for nothing.
  if (window == nullptr) return nullptr;
  // A tab never opened has an empty file window: it is opened once, so that
  // the script reads what the user would see there.
  if (!client->IsActiveClient() && !client->IsClientLoaded()) area->ActivateClientTab(client, true);
  return dynamic_cast<VXFileWndContainer*>(window->GetContainer());
}

// The search and the work share one trip to the GUI thread, so the container is found and used in
// the same turn there. The callers' lambdas write to out pointers and locals by reference, which
// holds because the trip returns its result before the member returns.
template <typename Work>
HRESULT CFileWindow::WithContainer(int line, Work work) const {
  return RKGuarded(kSource, line, [&] {
    return RKOnGuiThread([&]() -> HRESULT {
      VXFileWndContainer* container = FindContainer();
      return container ? work(*container) : E_FAIL;
    });
  });
}

HRESULT CFileWindow::get_Type(FileWindowType* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = m_type;
  // A stored kind is answered without the GUI thread and without a look at the window, so a Result
  // object whose tab has closed still says rkfwtResult. Only rkfwtCurrent needs the frame, and it
  // falls back to rkfwtUnknown if nothing is active.
  if (m_type != rkfwtCurrent) return S_OK;
  *pVal = rkfwtUnknown;
  return RKGuarded(kSource, __LINE__, [&] {
    *pVal = RKOnGuiThread([] {
      CMainFrame* frame = FileWindowShowingFrame();
      const VXFileWnd* window = frame ? frame->GetActiveFileWnd() : nullptr;
      return window ? TypeOfKind(window->GetKind()) : rkfwtUnknown;
    });
    return S_OK;
  });
}

HRESULT CFileWindow::get_InstanceID(LONG* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  // The container is not read, but it must exist: for a closed Result tab the answer is E_FAIL and
  // not the old number. For a fixed tab this also runs the one-time activation in FindContainer.
  return WithContainer(__LINE__, [&](VXFileWndContainer&) {
    *pVal = m_instanceId;
    return S_OK;
  });
}

HRESULT CFileWindow::get_Title(BSTR* pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  return WithContainer(__LINE__, [&](VXFileWndContainer& container) {
    *pVal = SysAllocString(container.GetCaption().GetString());
    return S_OK;
  });
}

HRESULT CFileWindow::get_FocusedFile(IFile** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return WithContainer(__LINE__, [&](VXFileWndContainer& container) {
    const UINT focused = container.GetFocusedFileId();
    // Id 0 stands for no focused file: the call succeeds and the script gets Nothing.
    if (focused == 0) return S_OK;
    if (CFileScript* file = CFileScript::Create(focused)) RKHandOut(file, IID_IFile, pVal);
    return S_OK;
  });
}

HRESULT CFileWindow::get_SelectedFiles(IFiles** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return WithContainer(__LINE__, [&](VXFileWndContainer& container) {
    std::vector<UINT> ids;
    container.GetSelectedFileIds(ids, false);
    // Create copies the ids, so the collection is a snapshot that later selection changes do not
    // reach. An empty selection gives an empty collection, not Nothing.
    CFilesScript* files = CFilesScript::Create(ids);
    if (files == nullptr || FAILED(RKHandOut(files, IID_IFiles, pVal))) return E_FAIL;
    return S_OK;
  });
}

// Ascending ids whatever the window's order: the set of what it shows.
HRESULT CFileWindow::get_Files(IFiles** pVal) {
  const CRKModuleState moduleState;
  if (!RKIsWritableOut(pVal)) return ReportInvalidArgument();
  *pVal = nullptr;
  return WithContainer(__LINE__, [&](VXFileWndContainer& container) {
    // Going through a bit vector drops repetitions as well as the order: rows showing files 9, 4
    // and 9 give the list 4, 9.
    CBitVector shown;
    container.GetVisibleFiles(shown, true);
    std::vector<UINT> ids;
    shown.Convert(ids);
    CFilesScript* files = CFilesScript::Create(ids);
    if (files == nullptr || FAILED(RKHandOut(files, IID_IFiles, pVal))) return E_FAIL;
    return S_OK;
  });
}

// Only True itself (-1) resets or scrolls: other numbers a script passes
// count as False.
HRESULT CFileWindow::FocusFile(IFile* File, VARIANT_BOOL ResetSelection, VARIANT_BOOL EnsureVisible) {
  const CRKModuleState moduleState;
  if (File == nullptr) return ReportInvalidArgument();
  return WithContainer(__LINE__, [&](VXFileWndContainer& container) {
    CFileScript* file = nullptr;
    // Runs after the container was found, so without a window even a foreign File object gets
    // E_FAIL and not the argument's own failure.
    const HRESULT hr = RKGetScriptObject(File, IID_IFile, &file);
    if (FAILED(hr)) return hr;
    const UINT fileId = file->FileId();
    container.SelectFile(fileId, true, ResetSelection == VARIANT_TRUE, false, false);
    if (EnsureVisible == VARIANT_TRUE) {
      if (VXFileWnd* window = container.GetFileWnd()) {
        std::vector<VXFileWndItem*> items;
        window->FindItemsOfFile(fileId, items);
        // A file may have several items; the first one decides. With no item, or a negative row,
        // there is nothing to scroll to, and the call still succeeds because the selection was
        // already made.
        if (!items.empty() && items.front()->m_nRow >= 0) window->EnsureRowVisible(items.front()->m_nRow);
      }
    }
    return S_OK;
  });
}

HRESULT CFileWindow::SelectFiles(IFiles* Files) {
  const CRKModuleState moduleState;
  if (Files == nullptr) return ReportInvalidArgument();
  return WithContainer(__LINE__, [&](VXFileWndContainer& container) {
    CFilesScript* files = nullptr;
    const HRESULT hr = RKGetScriptObject(Files, IID_IFiles, &files);
    if (FAILED(hr)) return hr;
    // The list is passed as the collection holds it, in its order and with its repetitions.
    container.SelectFiles(files->List(), 0);
    return S_OK;
  });
}

HRESULT CFileWindow::ResetSelection() {
  const CRKModuleState moduleState;
  return WithContainer(__LINE__, [&](VXFileWndContainer& container) {
    container.ClearSelection();
    return S_OK;
  });
}

HRESULT CFileWindow::SetFocus() {
  const CRKModuleState moduleState;
  return WithContainer(__LINE__, [&](VXFileWndContainer& container) {
    VXFileWnd* window = container.GetFileWnd();
    // A window object can exist before or after its system window. Without a handle the focus
    // stays where it is and the call still answers S_OK.
    if (window != nullptr && window->GetSafeHwnd() != nullptr) window->SetFocus();
    return S_OK;
  });
}
