// CRKTaskRelations (RKTasksRelations.h): the stack commands; the relation
// commands are in RKTasksRelations.cpp.
#include <algorithm>
#include <set>

#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "engine/query/RKQuery.h"
#include "src/app/dbview/ViewWndClientResults.h"
#include "src/app/dialogs/DlgStackingAutoStack.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksQuery.h"
#include "src/app/tasks/RKTasksRelations.h"
#include "ui/Dialogs.h"

// Runs the body through RKTaskRun, with false as the answer when an exception ends it. The name
// must be a string literal, since it is joined to the class prefix by literal concatenation.
// __LINE__ is taken where the macro is used, so a log entry points at the command. The body is one
// macro argument: a comma in it outside parentheses, as in a declaration of two variables, would
// be read as the start of a third argument.
#define TASKSTACKS_RUN(name, body) \
  RKTaskRun(Log(), u"CRKTaskRelations::" name, RK_SOURCE_FILE, __LINE__, false, body)

namespace {

// A loop of relation-manager calls in one transaction that commits only
// when every call succeeded; anything else rolls back at the end.
template <typename Body>
bool TaskStacksInTransaction(CRKEngine5* engine, LPCWSTR signature, int line, Body&& body) {
  CRKTaskTransaction transaction(engine, false, signature, line);
  if (!transaction.Begin()) return false;
  // Commit is reached only after a true body. A false body or an exception leaves the scope with
  // the transaction still open, and its end there rolls the calls back.
  return body() && transaction.Commit();
}

}  // namespace

bool CRKTaskRelations::StackFiles(const std::vector<UINT>& fileIds, UINT nTop) {
  return TASKSTACKS_RUN(u"StackFiles", [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    // Cleared before the change, so that a run that fails or throws offers no undo either.
    m_bCanUndo = false;
    CRKRelationManager& relations = m_pEngine->RelationManager();
    // The collapse comes second and is skipped when the stacking is refused; both must succeed for
    // a true answer.
    return relations.StackStackFiles(fileIds, nTop, nullptr) && relations.StackExpand(fileIds, eRelationStack, false);
  });
}

bool CRKTaskRelations::StackAddFiles(UINT nStack, const std::vector<UINT>& fileIds) {
  return TASKSTACKS_RUN(u"StackAddFiles", [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    m_bCanUndo = false;
    CRKRelationManager& relations = m_pEngine->RelationManager();
    return relations.StackCreateElement(nStack, fileIds) && relations.StackExpand(fileIds, eRelationStack, false);
  });
}

// Deletes the stacks of the given tops and then unstacks the files in one transaction, so a
// failure in either part leaves the stacks as they were. m_pEngine is not tested here; the caller
// must have done so.
bool CRKTaskRelations::DissolveAndUnstack(const std::vector<UINT>& tops, const std::vector<UINT>& fileIds) {
  CRKRelationManager& relations = m_pEngine->RelationManager();
  return TaskStacksInTransaction(
      m_pEngine, u"bool CRKTaskRelations::UnstackFiles(const std::vector<UINT>&, CWnd*)", __LINE__, [&] {
        for (UINT top : tops) {
          UINT stack = 0;
          // A top for which no stack is found is passed over. A stack that is found but cannot be
          // deleted ends the loop, and that false also rolls back the stacks deleted before it.
          if (relations.StackGetStack(top, eRelationStack, stack) && !relations.StackDelete(stack, eRelationStack))
            return false;
        }
        return relations.StackUnstackFiles(fileIds);
      });
}

bool CRKTaskRelations::UnstackFiles(const std::vector<UINT>& fileIds, CWnd* pParent) {
  return TASKSTACKS_RUN(u"UnstackFiles", [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    m_bCanUndo = false;
    CRKRelationManager& relations = m_pEngine->RelationManager();
    std::vector<UINT> tops;
    for (UINT file : fileIds)
      if (relations.StackIsTop(file, eRelationStack)) tops.push_back(file);
    // The question matters when a file is the top of its stack. With files 3, 4 and 5 and 4 a top,
    // tops is {4} and an interactive run asks; a task that is not interactive unstacks the files
    // without asking.
    if (tops.empty() || !m_bInteractive) return relations.StackUnstackFiles(fileIds);
    const int answer = ShowMessage(u"VXR_MSG_RELATIONS_STACK_UNSTACK_TOP", pParent, CRKResManager::kButtonCancel, IDCANCEL);
    if (answer == IDCANCEL) return false;
    if (answer == kUnstackFilesOnly) return relations.StackUnstackFiles(fileIds);
    // Reached for an answer other than cancel and files only: the stacks of the tops go as a
    // whole, including members that are not in fileIds.
    return DissolveAndUnstack(tops, fileIds);
  });
}

bool CRKTaskRelations::StackSetTop(UINT nFile) {
  return TASKSTACKS_RUN(u"StackSetTop", [&] {
    if (!m_pEngine) return false;
    CRKRelationManager& relations = m_pEngine->RelationManager();
    UINT stack = 0;
    // The stack is found from the file that is to become its top, so a file in no stack answers
    // false and changes nothing.
    return relations.StackGetStack(nFile, eRelationStack, stack) &&
           relations.StackSetTop(stack, eRelationStack, nFile, 0);
  });
}

// Deletes the stacks the files belong to, as one transaction. The unnamed flag has no effect: the
// ids are taken as file ids either way.
bool CRKTaskRelations::StackDelete(const std::vector<UINT>& fileIds, bool) {
  return TASKSTACKS_RUN(u"StackDelete", [&] {
    if (!m_pEngine) return false;
    CRKRelationManager& relations = m_pEngine->RelationManager();
    return TaskStacksInTransaction(m_pEngine, u"bool CRKTaskRelations::StackDelete(const std::vector<UINT>&, bool)",
                                   __LINE__, [&] {
                                     bool deleted = false;
                                     for (UINT file : fileIds) {
                                       UINT stack = 0;
                                       if (!relations.StackGetStack(file, eRelationStack, stack)) continue;
                                       // This is the overload for a single id; true makes it look
                                       // up the stack from the file again. It begins no
                                       // transaction of its own, so its deletion belongs to the
                                       // one around this loop.
                                       if (!StackDelete(file, true)) return false;
                                       deleted = true;
                                     }
                                     // When none of the files has a stack the answer is false, and
                                     // the transaction, which changed nothing, is not committed.
                                     return deleted;
                                   });
  });
}

bool CRKTaskRelations::StackDelete(UINT nId, bool bByFile) {
  return TASKSTACKS_RUN(u"StackDelete", [&] {
    if (!m_pEngine) return false;
    CRKRelationManager& relations = m_pEngine->RelationManager();
    UINT stack = nId;
    // With bByFile, nId is a file and its stack is looked up; otherwise nId already is the stack
    // id and is used as it stands.
    if (bByFile && !relations.StackGetStack(nId, eRelationStack, stack)) return false;
    return relations.StackDelete(stack, eRelationStack);
  });
}

bool CRKTaskRelations::StackToggleState(UINT nStack, int nType) {
  return TASKSTACKS_RUN(u"StackToggleState", [&] {
    return m_pEngine && m_pEngine->RelationManager().StackToggleState(nStack, static_cast<ERelationType>(nType));
  });
}

// A stack reached through two of the files toggles once.
bool CRKTaskRelations::ToggleVersionStacks(const std::vector<UINT>& fileIds) {
  // Expects a tested m_pEngine and an open transaction: a false answer halfway leaves the earlier
  // toggles to the caller's rollback.
  CRKRelationManager& relations = m_pEngine->RelationManager();
  std::set<UINT> toggled;
  for (UINT file : fileIds) {
    UINT stack = file;
    const bool found = relations.StackGetStack(file, eRelationVersion, stack);
    // The failed lookup may have written to stack, so it is set back to the file's id, which is
    // then what the toggle gets.
    if (!found) stack = file;
    // With files 11 and 12 both in stack 5, file 11 toggles it and file 12 is skipped; a second
    // toggle would put the stack back into its old state.
    if (found && toggled.count(stack)) continue;
    if (!relations.StackToggleState(stack, eRelationVersion)) return false;
    toggled.insert(stack);
  }
  return true;
}

// Works on version stacks, whatever the unnamed type argument says. The three states share one
// transaction, so a change that fails for one file is taken back for the others.
bool CRKTaskRelations::SetStackState(const std::vector<UINT>& fileIds, int, EStackState eState) {
  return TASKSTACKS_RUN(u"SetStackState", [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    CRKRelationManager& relations = m_pEngine->RelationManager();
    return TaskStacksInTransaction(
        m_pEngine, u"bool CRKTaskRelations::SetStackState(const std::vector<UINT>&, int, EStackState)", __LINE__,
        [&] {
          switch (eState) {
            case eStackToggle:
              return ToggleVersionStacks(fileIds);
            case eStackExpanded:
              return relations.StackExpand(fileIds, eRelationVersion, true);
            case eStackCollapsed:
              return relations.StackExpand(fileIds, eRelationVersion, false);
          }
          // A state outside the three cases counts as a failure, so the transaction is rolled
          // back.
          return false;
        });
  });
}

bool CRKTaskRelations::StackExpand(const std::vector<UINT>& fileIds, bool bExpand) {
  // One body serves both directions; the two runs below differ in the name an exception is logged
  // under.
  const auto change = [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    m_bCanUndo = false;
    return m_pEngine->RelationManager().StackExpand(fileIds, eRelationStack, bExpand);
  };
  return bExpand ? TASKSTACKS_RUN(u"StackExpand", change) : TASKSTACKS_RUN(u"StackCollapse", change);
}

// The relation manager stacks the files by the dialog's choices; the
// existing stacks' flag (4) is always added.
bool CRKTaskRelations::AutoStackChosen(const std::vector<UINT>& fileIds, const CDlgStackingAutoStack& dialog) {
  // The dialog's rule is cast without a check, so its numbers must match EAutoStackType. The flags
  // are joined by OR: 3 becomes 7, and 5, which holds the 4 already, stays 5. The callers test
  // m_pEngine first.
  return m_pEngine->RelationManager().StackAutoStack(
      fileIds, static_cast<CRKRelationManager::EAutoStackType>(dialog.GetRule()), dialog.GetThreshold(),
      dialog.GetVariable(), dialog.GetFlags() | kAutoStackFlagAlways, nullptr, static_cast<ULONG>(dialog.GetColor()));
}

bool CRKTaskRelations::StackAutoStack(const std::vector<UINT>& fileIds, CWnd* pParent) {
  return TASKSTACKS_RUN(u"StackAutoStack", [&] {
    if (!m_pEngine) return false;
    m_bCanUndo = false;
    CDlgStackingAutoStack dialog(false, pParent);
    return dialog.DoModal() == IDOK && AutoStackChosen(fileIds, dialog);
  });
}

// The files of the folders, in folder order; fewer than two stack nothing.
bool CRKTaskRelations::StackAutoStackFolders(const std::vector<UINT>& folderIds, CWnd* pParent) {
  return TASKSTACKS_RUN(u"StackAutoStackFolders", [&] {
    if (!m_pEngine) return false;
    m_bCanUndo = false;
    CDlgStackingAutoStack dialog(true, pParent);
    // The folders are read after the dialog, because GetRecursive then holds the user's choice and
    // a cancel costs no reading.
    if (dialog.DoModal() != IDOK) return false;
    std::vector<UINT> files;
    for (UINT folder : folderIds) {
      // A fresh list for each folder keeps the files gathered so far out of the engine's reach,
      // whether it clears or extends the list it is given.
      std::vector<UINT> inFolder;
      m_pEngine->GetFolderFiles(folder, inFolder, dialog.GetRecursive());
      files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files.size() >= 2 && AutoStackChosen(files, dialog);
  });
}

std::vector<UINT> CRKTaskRelations::StackFilesTopFirst(UINT nStack) {
  std::vector<UINT> files;
  const bool read = TASKSTACKS_RUN(u"StackFilesTopFirst", [&] {
    if (!m_pEngine) return false;
    CRKRelationManager& relations = m_pEngine->RelationManager();
    UINT top = 0;
    if (!relations.StackGetElements(nStack, files) || !relations.StackGetTop(nStack, top)) return false;
    const auto at = std::find(files.begin(), files.end(), top);
    // The top is moved, not copied: {4, 7, 9} with top 7 becomes {4, 9} and then {7, 4, 9}. A top
    // missing from the list is still put in front, so a successful read gives at least one file.
    if (at != files.end()) files.erase(at);
    files.insert(files.begin(), top);
    return true;
  });
  // The list is filled inside the run, so a failure after StackGetElements can leave files in it.
  // Callers know a failed read by the empty list.
  if (!read) files.clear();
  return files;
}

// The stack's files, top first, to the opening step; a stack that cannot
// be read opens nothing and is no failure.
bool CRKTaskRelations::OpenStack(UINT nStack, const std::function<void(const std::vector<UINT>&)>& open) {
  // Call this from inside a TASKSTACKS_RUN body: an exception from the opening step is not caught
  // here.
  if (!m_bInteractive || !m_pEngine) return false;
  m_bCanUndo = false;
  const CRKBusyScope busy = Busy();
  const std::vector<UINT> files = StackFilesTopFirst(nStack);
  // The opening step may use files.front() without a test, since it is not called with an empty
  // list.
  if (!files.empty()) open(files);
  return true;
}

// Expanded first, so that the result shows every file of the stack; the
// tab's file window then focuses the top.
bool CRKTaskRelations::OpenStackInResultWindow(UINT nStack, UINT) {
  return TASKSTACKS_RUN(u"OpenStackInResultWindow", [&] {
    return OpenStack(nStack, [&](const std::vector<UINT>& files) {
      const UINT top = files.front();
      // The answer is not tested: a stack that could not be expanded is still opened.
      m_pEngine->RelationManager().StackExpand(nStack, eRelationStack, true);
      CRKURI location;
      CString name;
      // When the location cannot be read the name stays empty, and {0} in the caption is replaced
      // by nothing.
      if (m_pEngine->GetFileURI(top, location) == rk::kEngineSuccess)
        name = ShownName(CString(location.NamePart().c_str()));
      CString caption = CRKResManager::Instance()->GetString(u"VXR_RELMAN_STACKRESULTWNDCAPTION");
      caption.Replace(u"{0}", name);
      CRKQuery query(m_pEngine->QueryManager());
      // This return leaves just the opening step. OpenStack still answers true, though no tab was
      // opened.
      if (!CRKTaskQuery(false).QueryFromFiles(files, caption, &query)) return;
      auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
      CViewWndClientResults* result = frame ? frame->OpenResultTab(query, 0, true) : nullptr;
      if (VXFileWndContainer* container = result ? result->GetContainer() : nullptr)
        container->SelectFile(top, true, false, true, false);
    });
  });
}

bool CRKTaskRelations::OpenStackInViewer(UINT nStack, UINT) {
  return TASKSTACKS_RUN(u"OpenStackInViewer", [&] {
    return OpenStack(nStack, [&](const std::vector<UINT>& files) {
      auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
      // Without a main frame or an active file window the viewer is not opened, and the command
      // still answers true.
      if (VXFileWndContainerBase* container = frame ? frame->GetActiveFileWndContainer() : nullptr)
        container->OpenInViewer(files, files.front(), nullptr, 1);
    });
  });
}
