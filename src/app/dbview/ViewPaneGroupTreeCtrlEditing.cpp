// CViewPaneGroupTreeCtrl: creating, renaming and deleting categories, the
// category clipboard, pasting and dropping onto categories, and the
// formula categories that follow dropped folders, the drop check and drop
// of the tree's drop target and the drag of the selected categories (see
// ViewPaneGroupTreeCtrl.h).
//
// Every change to the catalogue runs as a category task that goes onto the
// undo stack when it succeeds, except the formula categories made from
// dropped folders: they are added to the engine directly. A folder formula
// is written only when the formula language can carry the folder's
// location (it has no escape for a quotation mark, and '<' starts the
// medium part); the formula is read back through the parser before the
// category is added, so that no category follows another folder than the
// one dropped.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKGroupParser.h"
#include "engine/core/RKEngine5.h"
#include "gui/VXGUIKeyboard.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrlDropTarget.h"
#include "src/app/feedback/RKBusyScope.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "ui/Clipboard.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

using GroupEditingNode = CDBGroupTree::SNode;

constexpr DWORD kGroupEditingSuccess = CRKTaskGroup::kResultSuccess;
// The tree's root node carries this id, while a top-level category is stored with parent 0. Code
// that creates a category therefore turns 1 into 0 before it writes the parent.
constexpr UINT kGroupEditingRootId = 1;
// Both naming loops count from 0 to this value inclusive, so they try at most 10001 names and then
// give up with false.
constexpr int kGroupEditingMaxSuffix = 10000;

COrvidaApp* GroupEditingApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

VXClipboardManager* GroupEditingClipboard() {
  COrvidaApp* app = GroupEditingApp();
  return app ? app->GetClipboardManager() : nullptr;
}

CString GroupEditingString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

void GroupEditingShowError(DWORD code, CWnd* parent) {
  if (CRKResManager* resources = CRKResManager::Instance()) resources->ShowErrorMessage(code, nullptr, parent);
}

// Tests the flags kept in a tree node; GroupEditingIsKeywordRecord asks the same of a record read
// from the catalogue. Both count the keyword root as well as its children, unlike the tests on
// eCategoryKeywordChild alone.
bool GroupEditingIsKeyword(const GroupEditingNode& node) {
  return (node.CategoryFlags & (GroupEditingNode::eCategoryKeywordRoot | GroupEditingNode::eCategoryKeywordChild)) != 0;
}

bool GroupEditingIsKeywordRecord(const CRKGroup5& record) { return record.IsKeywordRoot() || record.IsKeywordChild(); }

}  // namespace

// ---- the enabling rules

bool CViewPaneGroupTreeCtrl::CanAddChild(const NodePtr& node) { return node && node->AcceptsCategories(false); }

// A keyword child is accepted before the data-driven test, because it may carry that flag too and
// would then be refused. The same order is used in CanRename and CanDelete. The root and the
// all-files node have no place beside them for a sibling.
bool CViewPaneGroupTreeCtrl::CanAddSibling(const NodePtr& node) {
  if (!node) return false;
  if (node->CategoryFlags & SNode::eCategoryKeywordChild) return true;
  return !(node->DataDrivenFlags & SNode::eDataDrivenChild) && node->CategoryId != kGroupEditingRootId &&
         node->Type != SNode::eAllFiles;
}

bool CViewPaneGroupTreeCtrl::CanRename(const NodePtr& node) {
  if (!node) return false;
  if (node->CategoryFlags & SNode::eCategoryKeywordChild) return true;
  return !(node->CategoryFlags & SNode::eCategorySystem) && !(node->DataDrivenFlags & SNode::eDataDrivenChild);
}

bool CViewPaneGroupTreeCtrl::CanDelete(const NodePtr& node) {
  if (!node) return false;
  if (node->CategoryFlags & SNode::eCategoryKeywordChild) return true;
  if (node->DataDrivenFlags & SNode::eDataDrivenChild) return false;
  // A data-driven root made by the system may go.
  return !(node->CategoryFlags & SNode::eCategorySystem) || (node->DataDrivenFlags & SNode::eDataDrivenRoot);
}

void CViewPaneGroupTreeCtrl::OnUpdateCategoryAdd(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsWritable() && CanAddChild(GetFocusedNode()));
}

void CViewPaneGroupTreeCtrl::OnUpdateCategoryAddSibling(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsWritable() && CanAddSibling(GetFocusedNode()));
}

void CViewPaneGroupTreeCtrl::OnUpdateCategoryRename(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsWritable() && CanRename(GetFocusedNode()));
}

void CViewPaneGroupTreeCtrl::OnUpdateCategoryDelete(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsWritable() && CanDelete(GetFocusedNode()));
}

void CViewPaneGroupTreeCtrl::OnUpdateCategoryCopy(CCmdUI* pCmdUI) {
  std::vector<UINT> ids;
  GetSelectedIds(ids, false, 0);
  pCmdUI->Enable(!ids.empty());
}

// Enables on the presence of a format only. Whether the list belongs to this catalogue is found
// out later, when the paste reads it.
void CViewPaneGroupTreeCtrl::OnUpdateCategoryPaste(CCmdUI* pCmdUI) {
  const bool formats = ::IsClipboardFormatAvailable(VXClipboardManager::eFormatCategories) ||
                       ::IsClipboardFormatAvailable(VXClipboardManager::eFormatFolders) ||
                       ::IsClipboardFormatAvailable(VXClipboardManager::eFormatFiles);
  pCmdUI->Enable(IsWritable() && CanAddChild(GetFocusedNode()) && formats);
}

void CViewPaneGroupTreeCtrl::OnUpdateCategoryPasteSpecial(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsWritable() && CanAddChild(GetFocusedNode()) &&
                 ::IsClipboardFormatAvailable(VXClipboardManager::eFormatCategories));
}

// ---- creating

bool CViewPaneGroupTreeCtrl::MakeDefaultCategoryName(CString& name, UINT parentId) const {
  CRKEngine5* engine = Engine();
  if (!engine) return false;
  const CString pattern = GroupEditingString(u"VXR_CATEGORY_DEFAULT_NEW_NAME");
  if (pattern.IsEmpty()) return false;
  // The first candidate has an empty suffix, the next ones " 1", " 2" and so on. A pattern
  // "New{0}" gives "New", then "New 1". A refusal for whatever reason moves on to the next number,
  // not just a duplicate, and name is written only on success.
  for (int i = 0; i <= kGroupEditingMaxSuffix; ++i) {
    CString suffix;
    if (i > 0) suffix.Format(u" %d", i);
    CString candidate = pattern;
    candidate.Replace(u"{0}", suffix);
    if (engine->IsValidGroupName(std::u16string(candidate.GetString()), parentId) == kGroupEditingSuccess) {
      name = candidate;
      return true;
    }
  }
  return false;
}

// Name errors get their own messages, other failures the general error text, and success shows
// nothing. Callers can therefore pass each result here without testing it first.
void CViewPaneGroupTreeCtrl::ShowNameResult(DWORD result) {
  if (result == CRKTaskGroup::kResultInvalidName)
    Ask(u"VXR_MSG_CATEGORY_INVALIDNAME", CRKResManager::kButtonOK);
  else if (result == CRKTaskGroup::kResultDuplicateName)
    Ask(u"VXR_MSG_CATEGORY_DUPLICATENAME", CRKResManager::kButtonOK);
  else if (result != kGroupEditingSuccess)
    GroupEditingShowError(result, this);
}

bool CViewPaneGroupTreeCtrl::AddCategory(const CString& name, UINT& newId, UINT parentId,
                                         const std::vector<UINT>* pFiles) {
  newId = 0;
  // Set before the task runs, like m_bEditNewItem, which callers set before they call this. On
  // failure both are cleared below, so that the request to select and edit does not outlast the
  // add it was made for.
  m_bSelectNewItem = true;
  auto task = std::make_unique<CRKTaskGroup>(true);
  const DWORD result =
      task->AddGroup(parentId == kGroupEditingRootId ? 0 : parentId, name, newId, pFiles, false);
  KeepTask(std::move(task), result == kGroupEditingSuccess);
  ShowNameResult(result);
  if (result != kGroupEditingSuccess) m_bSelectNewItem = m_bEditNewItem = false;
  return result == kGroupEditingSuccess;
}

void CViewPaneGroupTreeCtrl::OnCategoryAdd(bool bSibling) {
  NodePtr node = GetFocusedNode();
  // The new category goes below the focused node's parent when a sibling is asked for. The root
  // has no parent, so a sibling there ends in the beep. A parent that no longer exists gives null
  // from lock() and ends the same way.
  if (node && bSibling) node = node->Parent.lock();
  if (!node) {
    ::MessageBeep(MB_OK);
    return;
  }
  CString name;
  if (!MakeDefaultCategoryName(name, node->CategoryId)) return;
  m_bEditNewItem = true;
  UINT newId = 0;
  AddCategory(name, newId, node->CategoryId, nullptr);
}

void CViewPaneGroupTreeCtrl::OnCategoryAddChild() { OnCategoryAdd(false); }
void CViewPaneGroupTreeCtrl::OnCategoryAddSibling() { OnCategoryAdd(true); }

// ---- renaming

void CViewPaneGroupTreeCtrl::OnCategoryRename() {
  if (HTREEITEM caret = GetSelectedItem()) EditLabel(caret);
}

// Answering TRUE cancels the edit, so that is set first and each failed condition simply returns.
// The edit is allowed only when the category can still be read from the catalogue, since the
// editor is filled from the record and not from the label the tree shows.
void CViewPaneGroupTreeCtrl::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  *pResult = TRUE;
  m_hEditItem = info->item.hItem;
  const NodePtr node = GetNode(m_hEditItem);
  CRKEngine5* engine = Engine();
  CRKGroup5 record;
  if (!IsWritable() || !CanRename(node) || !engine || engine->GetGroup(node->CategoryId, &record) != 10001u) return;
  *pResult = FALSE;
  m_bLabelEditing = true;
  // Typed keys go to the edit box, not to the commands.
  if (m_pHotKeys) m_pHotKeys->Enable(false);
  // The edit exists while this is asked, before EditLabel has wrapped it.
  if (HWND edit = reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL, 0, 0))) {
    // After a refused rename RenameCategory has left the user's text in m_strReopenText, and that
    // is shown in place of the stored name. It is emptied right after, so the next ordinary edit
    // starts from the stored name again.
    const CString text = m_strReopenText.IsEmpty() ? CString(record.Name()) : m_strReopenText;
    ::SetWindowTextW(edit, text.GetString());
  }
  m_strReopenText.Empty();
}

void CViewPaneGroupTreeCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  *pResult = 0;
  // The editing state is reset before the rename is tried. A refused name makes RenameCategory
  // call EditLabel, which enters OnBeginLabelEdit again and sets these same members; a reset after
  // the rename would wipe out the state of the new edit and turn the hot keys back on during it.
  const HTREEITEM item = m_hEditItem;
  m_hEditItem = nullptr;
  m_bLabelEditing = false;
  if (m_pHotKeys) m_pHotKeys->Enable(true);
  // The control passes a null text when the user cancelled. The hot keys are already enabled again
  // at this point, so leaving here is complete. With the result left at 0 the control keeps the
  // old label.
  if (!info->item.pszText) return;
  if (RenameCategory(item, CString(info->item.pszText)) == kGroupEditingSuccess) {
    *pResult = 1;
    Invalidate();
  }
}

// Returns kResultDeclined, without a message, for an empty text, an unchanged name or a category
// that can't be read: in these cases there is nothing to rename. Other failures have been shown to
// the user when this returns, so OnEndLabelEdit only looks for success.
DWORD CViewPaneGroupTreeCtrl::RenameCategory(HTREEITEM hItem, CString text) {
  text.Trim();
  const NodePtr node = GetNode(hItem);
  CRKEngine5* engine = Engine();
  CRKGroup5 record;
  if (text.IsEmpty() || !node || !engine || engine->GetGroup(node->CategoryId, &record) != 10001u)
    return CRKTaskGroup::kResultDeclined;
  // The comparison is exact: another case is a new name.
  if (text == record.Name()) return CRKTaskGroup::kResultDeclined;
  auto task = std::make_unique<CRKTaskGroup>(true);
  const DWORD result = task->RenameGroup(node->CategoryId, text);
  KeepTask(std::move(task), result == kGroupEditingSuccess);
  if (result == kGroupEditingSuccess) {
    // The node's name is updated here by hand, so that the repaint OnEndLabelEdit asks for has the
    // trimmed new name.
    node->Name = text;
    return result;
  }
  ShowNameResult(result);
  if (result == CRKTaskGroup::kResultInvalidName || result == CRKTaskGroup::kResultDuplicateName) {
    // The user's text comes back into the editor opened again.
    m_strReopenText = text;
    EditLabel(hItem);
  }
  return result;
}

// ---- deleting

void CViewPaneGroupTreeCtrl::OnCategoryDelete() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneGroupTreeCtrl::OnCategoryDelete", __LINE__,
                                  RK_SOURCE_FILE);
  std::vector<UINT> ids;
  GetSelectedIds(ids, true, kDeleteKinds);
  CRKEngine5* engine = Engine();
  if (ids.empty() || !engine) {
    ::MessageBeep(MB_OK);
    return;
  }
  // Holding Ctrl skips the question. Without it one category is named in full in the dialog and
  // several get a general text, and an answer other than Yes, closing the dialog included, deletes
  // nothing.
  if (!VXGUIKeyboard::CTRLPressed()) {
    CRKResManager* resources = CRKResManager::Instance();
    if (!resources) return;
    int answer = 0;
    if (ids.size() > 1) {
      answer = resources->ShowTaskDialog(u"VXR_MSG_CATEGORY_DELETE_MULTI", this,
                                         CRKResManager::kButtonYes | CRKResManager::kButtonNo);
    } else {
      CString fullName;
      if (engine->GetFullGroupName(ids.front(), fullName) != 10001u) return;
      CRKTaskDialogParams params;
      params.SetParam(u"{0}", fullName);
      answer = resources->ShowTaskDialog(u"VXR_MSG_CATEGORY_DELETE", this,
                                         CRKResManager::kButtonYes | CRKResManager::kButtonNo, &params);
    }
    if (answer != IDYES) return;
  }
  // The selection is cleared after the ids have been collected and before the categories go. Done
  // earlier, it would leave GetSelectedIds nothing to collect.
  SelectAll(FALSE);
  auto task = std::make_unique<CRKTaskGroup>(true);
  const DWORD result = task->RemoveGroups(ids);
  KeepTask(std::move(task), result == kGroupEditingSuccess);
  if (result != kGroupEditingSuccess) GroupEditingShowError(result, this);
}

// ---- the clipboard

void CViewPaneGroupTreeCtrl::OnCategoryCopy() { SetClipboardData(true); }
void CViewPaneGroupTreeCtrl::OnCategoryCut() { SetClipboardData(false); }

// Puts two forms on the clipboard: the full names as text for other programs and the id list for
// DoPaste. The list's header tells copy from cut, and DoPaste later turns a cut header into a
// move; nothing is changed in the catalogue here. False is returned only after an exception, so an
// empty selection also gives true.
bool CViewPaneGroupTreeCtrl::SetClipboardData(bool bCopy) {
  try {
    CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneGroupTreeCtrl::SetClipboardData",
                                    __LINE__, RK_SOURCE_FILE);
    CWaitCursor wait;
    VXClipboardManager* clipboard = GroupEditingClipboard();
    CRKEngine5* engine = Engine();
    if (!clipboard || !engine || !clipboard->Open(true)) return true;
    std::vector<UINT> ids;
    GetSelectedIds(ids, false, 0);
    if (ids.empty()) {
      ::MessageBeep(MB_OK);
    } else {
      CString text;
      bool first = true;
      // A category whose name can't be read is left out of the text but stays in the id list;
      // DoPaste drops unknown ids itself. The first flag, not the loop position, decides on the
      // separator, so a skipped first entry does not leave an empty line at the top.
      for (UINT id : ids) {
        CString name;
        if (engine->GetFullGroupName(id, name) != 10001u) continue;
        if (!first) text += u"\r\n";
        text += name;
        first = false;
      }
      // Several names end with a line break, a single one does not, so that it can be pasted into
      // the middle of a line. Two categories A and B give "A", break, "B", break.
      if (ids.size() >= 2) text += u"\r\n";
      clipboard->SetClipboardText(text);
      clipboard->SetClipboardOidList(VXClipboardManager::eFormatCategories, engine->GetUniqueIDString(), ids,
                                     bCopy ? VXClipboardManager::eHeaderCopy : VXClipboardManager::eHeaderCut);
    }
    clipboard->Close();
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
    return false;
  }
}

// The sealed test comes first and also holds for keyword children. An unsealed keyword child is
// then accepted before the system, data-driven and alias tests could refuse it.
bool CViewPaneGroupTreeCtrl::CanPasteInto(UINT categoryId) const {
  CRKEngine5* engine = Engine();
  CRKGroup5 record;
  if (!IsWritable() || !engine || engine->GetGroup(categoryId, &record) != 10001u || record.IsSealed()) return false;
  if (record.IsKeywordChild()) return true;
  return !record.IsSystem() && !record.IsDD() && !record.IsAlias();
}

bool CViewPaneGroupTreeCtrl::AssignFiles(const std::vector<UINT>& groups, const std::vector<UINT>& files,
                                         const std::vector<UINT>* pRemoveFrom) {
  try {
    CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneGroupTreeCtrl::AssignFiles", __LINE__,
                                    RK_SOURCE_FILE);
    CRKBusyScope busy(true, true, false);
    auto task = std::make_unique<CRKTaskGroup>(true);
    // With pRemoveFrom the files also leave those categories, which makes it a move; null only
    // adds them. Both halves belong to one task, so a single undo takes back the whole step.
    const bool done = task->Assign(groups, files, pRemoveFrom, 0);
    KeepTask(std::move(task), done);
    return done;
  } catch (...) {
    COrvidaApp::LogToProgram(true, u"Assigning files to categories failed", __LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// ---- category operations

bool CViewPaneGroupTreeCtrl::GroupOperation(UINT source, UINT target, int operation, UINT* pNewId) {
  if (pNewId) *pNewId = 0;
  if (source == 0 || target == 0) return false;
  try {
    CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneGroupTreeCtrl::GroupOperation", __LINE__,
                                    RK_SOURCE_FILE);
    CRKBusyScope busy(true, true, false);
    CRKEngine5* engine = Engine();
    if (!engine) return false;
    CRKGroup5 from, to;
    DWORD code = engine->GetGroup(source, &from);
    if (code == 10001u) code = engine->GetGroup(target, &to);
    // A failed read is thrown so that it takes the same path as failures inside the tasks: logged,
    // shown, the selection cleared and the parent window notified by the code after the handlers.
    if (code != 10001u) throw CRKException(code, 1, RK_SOURCE_FILE, __LINE__, false);
    CString name = from.Name();
    const NodePtr sourceNode = Model() ? Model()->FindCategory(source) : NodePtr();
    // The builder's name may contain '@', which RKMakeUniqueCategoryName strips as well, so it is
    // removed before the name is checked and handed to the copy.
    if (sourceNode && sourceNode->Type == SNode::eBuilder) name.Remove(u'@');
    auto task = std::make_unique<CRKTaskGroup>(true);
    const bool intoKeywords = GroupEditingIsKeywordRecord(to);
    UINT newId = 0;
    DWORD result = 0;
    if (operation >= eOpCopy && operation <= eOpAlias) {
      // Only a duplicate is repaired by adding a number. Another kind of refusal passes through
      // with the name as it is, and CopyGroup gives the result.
      if (engine->IsValidGroupName(std::u16string(name.GetString()), target) == CRKTaskGroup::kResultDuplicateName &&
          !RKMakeUniqueCategoryName(*engine, name, target))
        return false;
      // A category with a formula, or a data-driven one that is not itself a keyword, can't be
      // copied among the keywords. A keyword child without a formula passes.
      if (operation == eOpCopy && intoKeywords &&
          ((from.IsDD() && !from.IsKeywordChild()) || !from.InfixExpr().empty())) {
        ::MessageBeep(MB_OK);
        return false;
      }
      if (operation == eOpReference && intoKeywords) {
        ::MessageBeep(MB_OK);
        return false;
      }
      // Indexed by the operation itself, so the order here must stay that of eOpCopy, eOpReference
      // and eOpAlias, counted from 0. An operation inserted between them needs an entry at the
      // same position.
      static constexpr DWORD kModes[] = {CRKTaskGroup::eCopySubGroups, CRKTaskGroup::eCopyReference,
                                         CRKTaskGroup::eCopyAlias};
      result = task->CopyGroup(source, target, newId, kModes[operation], &name);
    } else if (operation == eOpMove) {
      // The source is passed as the exception, so a category moved within its own parent does not
      // count as its own duplicate and keeps its name. Moved to a parent that already has a
      // "Trip", it arrives as "Trip 1".
      if (!RKMakeUniqueCategoryName(*engine, name, target, source)) return false;
      result = task->MoveGroup(source, target, &name);
    } else if (operation == eOpBefore || operation == eOpAfter) {
      result = task->ReorderGroup(source, target, operation == eOpBefore);
      const bool done = result == kGroupEditingSuccess;
      // The reorder branch keeps its task and returns by itself, because the code after the chain
      // treats target as the parent, expands it and sorts its children, while here target is a
      // sibling.
      KeepTask(std::move(task), done);
      if (done && from.Parent() == 0) SortChildren(GetRootItem());
      return true;
    } else {
      return false;
    }
    const bool done = result == kGroupEditingSuccess;
    KeepTask(std::move(task), done);
    if (done) {
      if (pNewId) *pNewId = newId;
      if (target == kGroupEditingRootId) {
        SortChildren(GetRootItem());
      } else if (HTREEITEM item = FindItemById(target)) {
        SortChildren(item);
        Expand(item, TVE_EXPAND);
      }
    }
    return true;
  } catch (const CRKException& e) {
    LogCurrentException(__LINE__);
    if (static_cast<DWORD>(e.GetCode()) != kGroupEditingSuccess) GroupEditingShowError(e.GetCode(), this);
  } catch (...) {
    LogCurrentException(__LINE__);
    GroupEditingShowError(10002, this);
  }
  // Reached only after an exception, since the other paths have returned. The selection is dropped
  // and the parent window told.
  SelectItem(nullptr);
  if (CWnd* parent = GetParent()) parent->SendMessage(NotifyMessage(), 0, 0);
  return false;
}

// ---- pasting

void CViewPaneGroupTreeCtrl::DoPaste(HTREEITEM hItem, int pasteType) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneGroupTreeCtrl::DoPaste", __LINE__,
                                  RK_SOURCE_FILE);
  CRKBusyScope busy(true, true, false);
  const NodePtr node = GetNode(hItem);
  CRKEngine5* engine = Engine();
  VXClipboardManager* clipboard = GroupEditingClipboard();
  if (!node || !engine || !clipboard) return;
  const UINT target = node->CategoryId;
  CString database = engine->GetUniqueIDString();
  std::vector<UINT> ids;
  DWORD header = 0;
  if (::IsClipboardFormatAvailable(VXClipboardManager::eFormatCategories)) {
    // A list of another catalogue names other categories: it is not used.
    if (!clipboard->GetClipboardOidList(VXClipboardManager::eFormatCategories, database, ids, header)) return;
    // Ids that no longer exist are dropped, since a list can outlast the categories it names. If
    // the target is itself in the list the whole paste is given up, not just that entry.
    std::vector<UINT> known;
    for (UINT id : ids) {
      CRKGroup5 record;
      if (engine->GetGroup(id, &record) == 10001u) known.push_back(id);
    }
    if (std::find(known.begin(), known.end(), target) != known.end()) return;
    CRKGroup5 to;
    if (engine->GetGroup(target, &to) != 10001u) return;
    const bool intoKeywords = GroupEditingIsKeywordRecord(to);
    int operation = eOpCopy;
    if (pasteType == 1 || pasteType == 2) {
      // References can't be made among the keywords, and GroupOperation would refuse them, so
      // pasting as a reference becomes a plain copy there.
      if (pasteType == 1 && intoKeywords) {
        operation = eOpCopy;
      } else if (to.IsDD() || to.IsAlias()) {
        ::MessageBeep(MB_OK);
        return;
      } else {
        operation = pasteType == 1 ? eOpReference : eOpAlias;
      }
    } else {
      operation = (header & VXClipboardManager::eHeaderCut) ? eOpMove : eOpCopy;
    }
    // One transaction spans the loop. GroupOperation catches and shows its own errors instead of
    // throwing, so one failed category does not keep the loop from reaching Commit, and those that
    // worked are kept.
    CSQLiteTransaction transaction(&engine->DB(),
                                   u"void __thiscall CViewPaneGroupTreeCtrl::DoPaste(struct _TREEITEM *,int)",
                                   __LINE__);
    if (!transaction.BeginTrans(false)) return;
    std::map<UINT, UINT> copies;
    for (UINT id : known) {
      CRKGroup5 record;
      if (engine->GetGroup(id, &record) != 10001u) continue;
      if (intoKeywords && (!record.InfixExpr().empty() || !record.IsKeywordChild())) {
        ::MessageBeep(MB_OK);
        continue;
      }
      // A category whose parent was pasted earlier goes below the pasted parent, which keeps the
      // branch together. With target 50, 9 lying below 7 and 7 copied as 120, 9 goes below 120.
      // This needs parents before their children in the list. If copying 7 failed, 120 is 0 and
      // GroupOperation refuses 9.
      const auto copy = copies.find(record.Parent());
      const UINT parent = copy != copies.end() ? copy->second : target;
      UINT newId = 0;
      GroupOperation(id, parent, operation, &newId);
      // A moved category keeps its id: its children follow it.
      copies[id] = operation == eOpMove ? id : newId;
    }
    transaction.Commit();
    return;
  }
  if (clipboard->GetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids, header)) {
    AssignFiles({target}, ids, nullptr);
    return;
  }
  // Set again so that the folder list is matched against this catalogue, whatever the call for the
  // file list left in the variable.
  database = engine->GetUniqueIDString();
  if (clipboard->GetClipboardOidList(VXClipboardManager::eFormatFolders, database, ids, header) && !ids.empty()) {
    std::vector<UINT> files;
    // Only the first folder of the list is used here. PasteFolderCategories is the way that
    // handles every folder.
    if (engine->GetFolderFiles(ids.front(), files, false) == 10001u) AssignFiles({target}, files, nullptr);
  }
}

void CViewPaneGroupTreeCtrl::OnCategoryPaste() {
  const NodePtr node = GetFocusedNode();
  const HTREEITEM item = node ? FindItemByNode(node) : nullptr;
  if (!item) return;
  // Categories are pasted without a question. For files and folders the user chooses between this
  // category, a new one and, with folders only, a category for each folder; files win when both
  // formats are present.
  if (::IsClipboardFormatAvailable(VXClipboardManager::eFormatCategories)) {
    DoPaste(item, 0);
    return;
  }
  if (::IsClipboardFormatAvailable(VXClipboardManager::eFormatFiles) ||
      ::IsClipboardFormatAvailable(VXClipboardManager::eFormatFolders)) {
    const bool files = ::IsClipboardFormatAvailable(VXClipboardManager::eFormatFiles);
    const int choice = Ask(files ? u"VXR_MSG_CATEGORY_DROP_FILES" : u"VXR_MSG_CATEGORY_DROP_FOLDERS",
                           CRKResManager::kButtonCancel);
    if (choice == eChoiceFirst) {
      // The menu rule tested AcceptsCategories, not whether files may be put here, so the record
      // is checked now, before DoPaste assigns them.
      if (CanPasteInto(node->CategoryId)) DoPaste(item, 0);
    } else if (choice == eChoiceSecond) {
      PasteIntoNewCategory(node, files);
    } else if (choice == eChoiceSecond + 1 && !files) {
      PasteFolderCategories(node);
    }
  }
}

// Lists of another catalogue name other objects: they give nothing.
bool CViewPaneGroupTreeCtrl::ClipboardIds(UINT format, std::vector<UINT>& ids) const {
  ids.clear();
  CRKEngine5* engine = Engine();
  VXClipboardManager* clipboard = GroupEditingClipboard();
  if (!engine || !clipboard) return false;
  CString database = engine->GetUniqueIDString();
  DWORD header = 0;
  return clipboard->GetClipboardOidList(format, database, ids, header) && !ids.empty();
}

// A folder's last name as a category name, unique below the parent: the
// name as a person reads it, so a quotation mark in it is cleaned as a
// typed one would be.
bool CViewPaneGroupTreeCtrl::FolderCategoryName(UINT folderId, UINT parentId, CString& name) const {
  CRKEngine5* engine = Engine();
  CRKFolder5 folder;
  if (!engine || engine->GetFolder(folderId, &folder) != 10001u) return false;
  // ShownName works on the folder's last name before CleanName, and numbering comes last, so that
  // the uniqueness test sees the name that will be stored.
  name = CRKGroup5::CleanName(ShownName(CString(folder.URI().LastName().c_str())), false);
  return RKMakeUniqueCategoryName(*engine, name, parentId);
}

// Everything that can fail is read before m_bEditNewItem is set: the ids, the name and the file
// list. An early return thus leaves no pending request to edit. With folders both the name and the
// files come from the first folder only.
void CViewPaneGroupTreeCtrl::PasteIntoNewCategory(const NodePtr& node, bool bFiles) {
  CRKEngine5* engine = Engine();
  std::vector<UINT> ids;
  if (!engine || !ClipboardIds(bFiles ? VXClipboardManager::eFormatFiles : VXClipboardManager::eFormatFolders, ids))
    return;
  CRKBusyScope busy(true, true, false);
  CString name;
  std::vector<UINT> files;
  if (bFiles) {
    if (!MakeDefaultCategoryName(name, node->CategoryId)) return;
    files = ids;
  } else {
    if (!FolderCategoryName(ids.front(), node->CategoryId, name) ||
        engine->GetFolderFiles(ids.front(), files, false) != 10001u)
      return;
  }
  m_bEditNewItem = true;
  UINT newId = 0;
  AddCategory(name, newId, node->CategoryId, &files);
}

// A category per folder, made undoably, then sealed with the formula that
// follows its folder; one whose folder the formula cannot carry stays an
// ordinary empty category and the user is told.
void CViewPaneGroupTreeCtrl::PasteFolderCategories(const NodePtr& node) {
  CRKEngine5* engine = Engine();
  std::vector<UINT> folders;
  if (!engine || !ClipboardIds(VXClipboardManager::eFormatFolders, folders)) return;
  CRKBusyScope busy(true, true, false);
  for (UINT folderId : folders) {
    CString name;
    if (!FolderCategoryName(folderId, node->CategoryId, name)) continue;
    m_bEditNewItem = true;
    UINT newId = 0;
    // A failed add has already been shown by AddCategory and ends the loop, which spares the user
    // the same message for each remaining folder. A folder that gives no name is merely skipped.
    if (!AddCategory(name, newId, node->CategoryId, nullptr)) break;
    CRKFolder5 folder;
    CRKGroup5 record;
    CString formula;
    if (engine->GetFolder(folderId, &folder) != 10001u || engine->GetGroup(newId, &record) != 10001u) continue;
    // The flag is set on a local copy and reaches the catalogue only through SetGroup, together
    // with the formula. If one of the three steps below fails, the stored category is therefore
    // not left sealed without a formula.
    record.Flags() |= CRKGroup5::eFlagSealed;
    if (!MakeFolderFormula(folder, false, formula) ||
        record.SetExpression(engine->Catalog(), formula).Code != CRKGroupParser::eParseSuccess ||
        engine->SetGroup(&record, kFolderFormulaUpdateHint, 0) != 10001u) {
      CRKTaskDialogParams params;
      params.SetParamInt(u"{0}", 0);
      params.SetParam(u"{1}", ShownPath(folder.URI().WindowsPath()));
      if (CRKResManager* resources = CRKResManager::Instance())
        resources->ShowTaskDialog(u"VXR_MSG_CATEGORY_DROP_FOLDER_FAILED", this, CRKResManager::kButtonOK, &params);
    }
  }
}

void CViewPaneGroupTreeCtrl::OnCategoryPasteRef() {
  const NodePtr node = GetFocusedNode();
  if (HTREEITEM item = node ? FindItemByNode(node) : nullptr) DoPaste(item, 1);
}

void CViewPaneGroupTreeCtrl::OnCategoryPasteAlias() {
  const NodePtr node = GetFocusedNode();
  if (HTREEITEM item = node ? FindItemByNode(node) : nullptr) DoPaste(item, 2);
}

// ---- dropping

bool CViewPaneGroupTreeCtrl::CanDropCategories(HTREEITEM hItem, const std::vector<UINT>& dragged,
                                               bool bKeywordAmong, bool bAlt) const {
  const NodePtr node = GetNode(hItem);
  CRKEngine5* engine = Engine();
  if (!IsWritable() || !node || !engine || !node->AcceptsCategories(false)) return false;
  const UINT target = node->CategoryId;
  const DWORD t = node->CategoryFlags;
  const bool targetKeyword = GroupEditingIsKeyword(*node);
  for (UINT id : dragged) {
    if (id == kGroupEditingRootId || id == target) return false;
    std::vector<UINT> below;
    // A category dropped somewhere below itself would form a ring in the tree, so each dragged
    // category's whole branch is searched for the target.
    engine->GetGroupChildrenRecursive(id, below);
    if (std::find(below.begin(), below.end(), target) != below.end()) return false;
    if ((node->DataDrivenFlags & SNode::eDataDrivenChild) && !(t & SNode::eCategoryKeywordChild)) return false;
    if (bKeywordAmong && !targetKeyword) return false;
    CRKGroup5 record;
    if (engine->GetGroup(id, &record) != 10001u) return false;
    const DWORD d = record.Flags();
    const bool draggedKeyword = (d & CRKGroup5::eFlagKeywordChild) != 0;
    bool accepted;
    // An ordinary category may not go among keywords, while a keyword may go to a keyword target.
    // Plain category on keyword child: draggedKeyword is false and targetKeyword true, so it is
    // refused. Data-driven keyword child on the keyword root: both brackets hold, so it is
    // accepted.
    if (d & (CRKGroup5::eFlagDDRoot | CRKGroup5::eFlagDDChild))
      accepted = (!(t & SNode::eCategoryKeywordChild) || draggedKeyword) && (!draggedKeyword || targetKeyword);
    else
      accepted = draggedKeyword || !targetKeyword;
    if (!accepted) return false;
  }
  // The name check compares with the target's own children. In a reordering onto the parent the
  // dragged category is one of them, so the check would find its own name and refuse; and a
  // reordering adds no name to anyone.
  if (bAlt) return true;
  CRKGroup5 to;
  if (engine->GetGroup(target, &to) != 10001u) return false;
  std::vector<CString> names;
  for (UINT child : to.Children()) {
    CRKGroup5 record;
    if (engine->GetGroup(child, &record) == 10001u) names.push_back(record.Name());
  }
  for (UINT id : dragged) {
    CRKGroup5 record;
    if (engine->GetGroup(id, &record) != 10001u) return false;
    // The comparison is exact, so names that differ in case pass here. GroupOperation, which does
    // the work, still numbers a name that the engine calls a duplicate.
    if (std::find(names.begin(), names.end(), record.Name()) != names.end()) return false;
  }
  return true;
}

// Each pair is a source category and a file, and a file can occur under several sources. For
// (4,100), (4,101) and (9,100) a copy assigns 100 and 101 once in one task; a move assigns 100 and
// 101 taking them from 4, then 100 taking it from 9, as two tasks and so two undo steps.
void CViewPaneGroupTreeCtrl::DropFiles(HTREEITEM hItem, const std::vector<std::pair<UINT, UINT>>& pairs,
                                       DWORD dwEffect) {
  const NodePtr node = GetNode(hItem);
  if (!node || !node->AcceptsFiles()) return;
  const std::vector<UINT> target{node->CategoryId};
  std::vector<UINT> all;
  std::map<UINT, std::vector<UINT>> byParent;
  for (const auto& [parent, file] : pairs) {
    if (std::find(all.begin(), all.end(), file) == all.end()) all.push_back(file);
    byParent[parent].push_back(file);
  }
  if (dwEffect != DROPEFFECT_MOVE) {
    AssignFiles(target, all, nullptr);
    return;
  }
  // Each source category gives up its own files only.
  for (const auto& [parent, files] : byParent) {
    const std::vector<UINT> from{parent};
    // Source 0 stands for files that came from no category, so there is nothing to remove them
    // from and even a move only adds them.
    AssignFiles(target, files, parent ? &from : nullptr);
  }
}

bool CViewPaneGroupTreeCtrl::MakeFolderFormula(const CRKFolder5& folder, bool bRecursive, CString& formula) {
  formula.Empty();
  const CString location(folder.URI().AsString().c_str());
  // The language has no escape for a quotation mark, '<' starts the medium
  // part of the term and '>' ends it.
  for (const CString& part : {location, folder.MediaID(), folder.MediaSerial()})
    if (part.FindOneOf(u"\"<>") >= 0) return false;
  const CString term = bRecursive ? CString(u"RFolder@") : CString(u"Folder@");
  CString text;
  // For location L, medium M and serial S the text is "Folder@L<M.S>", or "RFolder@L<M.S>" with
  // subfolders, quotation marks included. formula is set only after the parser has returned the
  // same three parts, so it stays empty on every failure.
  text.Format(u"\"%s%s<%s.%s>\"", term.GetString(), location.GetString(), folder.MediaID().GetString(),
              folder.MediaSerial().GetString());
  // Read back: one term of the folder's kind that names the same folder.
  CRKGroupParser parser;
  CRKGroupParser::STokenList tokens;
  if (parser.Parse(text, tokens).Code != CRKGroupParser::eParseSuccess || tokens.size() != 1) return false;
  const int kind = bRecursive ? CRKGroupParser::eTokenFolderRecursive : CRKGroupParser::eTokenFolder;
  if (tokens.front().Type != kind) return false;
  CRKURI readLocation;
  CString readId, readSerial;
  CRKGroup5::ParseFolderToken(tokens.front().Text, readLocation, readId, readSerial);
  // Compared without regard to case, so a parser that changes only the case of a part does not
  // cause a refusal.
  if (CString(readLocation.AsString().c_str()).CompareNoCase(location) != 0 ||
      readId.CompareNoCase(folder.MediaID()) != 0 || readSerial.CompareNoCase(folder.MediaSerial()) != 0)
    return false;
  formula = text;
  return true;
}

// Returns how many categories were made and names in failedFolder the folder where it stopped, by
// number if it could not be read, otherwise by location. If the second of three folders fails the
// result is 1 and the third is not tried. An empty failedFolder means the list was gone through to
// its end.
int CViewPaneGroupTreeCtrl::AddFolderCategories(UINT target, const std::vector<UINT>& folders, bool bRecursive,
                                                CString& failedFolder) {
  failedFolder.Empty();
  CRKEngine5* engine = Engine();
  if (!engine) return 0;
  int made = 0;
  for (UINT folderId : folders) {
    CRKFolder5 folder;
    if (engine->GetFolder(folderId, &folder) != 10001u) {
      failedFolder.Format(u"%u", folderId);
      break;
    }
    // Quotation marks, '@' and bars cannot stand in a category name.
    CString name = CRKGroup5::CleanName(ShownName(CString(folder.URI().LastName().c_str())), false);
    // A folder for which no free name is found is passed over without being counted or reported,
    // unlike the failures below, which end the loop.
    if (!RKMakeUniqueCategoryName(*engine, name, target)) continue;
    CString formula;
    CRKGroup5 record;
    record.Name() = name;
    record.Parent() = target == kGroupEditingRootId ? 0 : target;
    record.Flags() |= CRKGroup5::eFlagSealed;
    if (!MakeFolderFormula(folder, bRecursive, formula) ||
        record.SetExpression(engine->Catalog(), formula).Code != CRKGroupParser::eParseSuccess ||
        engine->AddGroup(&record, false) != 10001u) {
      failedFolder = folder.URI().AsString().c_str();
      break;
    }
    ++made;
  }
  return made;
}

void CViewPaneGroupTreeCtrl::DropFolders(HTREEITEM hItem, const std::vector<UINT>& folders) {
  const NodePtr node = GetNode(hItem);
  CRKEngine5* engine = Engine();
  if (!node || !engine || !node->AcceptsFiles()) return;
  const int choice = Ask(u"VXR_MSG_CATEGORY_DROP_FOLDER", CRKResManager::kButtonCancel);
  // The four accepted answers are taken as consecutive numbers from eChoiceFirst. The first two
  // make categories that follow the folders, the second including subfolders; the third and fourth
  // assign the files there are now and differ only in the flag given to GetFolderFiles.
  if (choice < eChoiceFirst || choice > eChoiceFirst + 3) return;
  CRKBusyScope busy(true, true, false);
  const UINT target = node->CategoryId;
  if (choice == eChoiceFirst || choice == eChoiceSecond) {
    CString failed;
    const int made = AddFolderCategories(target, folders, choice == eChoiceSecond, failed);
    if (!failed.IsEmpty()) {
      // The categories made so far stay; the user learns where it stopped.
      CRKTaskDialogParams params;
      params.SetParamInt(u"{0}", made);
      params.SetParam(u"{1}", failed);
      if (CRKResManager* resources = CRKResManager::Instance())
        resources->ShowTaskDialog(u"VXR_MSG_CATEGORY_DROP_FOLDER_FAILED", this, CRKResManager::kButtonOK, &params);
    }
    return;
  }
  for (UINT folderId : folders) {
    std::vector<UINT> files;
    // Each folder is a task of its own, so undo goes back folder by folder, and the first failure
    // leaves the earlier folders assigned.
    if (engine->GetFolderFiles(folderId, files, choice == eChoiceFirst + 3) != 10001u ||
        !AssignFiles({target}, files, nullptr))
      break;
  }
}

// Two collections A|B and C give "@Collection[A|B]" OR "@Collection[C]", each operand in quotation
// marks. False with a name in refused means a collection can't be expressed; false with refused
// empty means that no collection gave a path, and the caller then stays silent.
bool CViewPaneGroupTreeCtrl::MakeCollectionsFormula(CRKEngine5& engine, const std::vector<int>& collections,
                                                    CString& formula, CString& refused) {
  formula.Empty();
  refused.Empty();
  CRKCollectionManager& manager = engine.CollectionManager();
  for (int id : collections) {
    // The path the formula's collection operand is looked up by: invariant
    // names below the root, separated by bars.
    CString path;
    if (!manager.GetQualifiedCollectionName(id, path, u'|', true, false)) continue;
    // The language has no escape for a quotation mark, and a bar inside a
    // name would split it: either would follow another collection.
    if (path.Find(u'"') >= 0 || manager.GetCollection(path.GetString(), true, true) != id) {
      refused = manager.GetCollectionName(id, false);
      formula.Empty();
      return false;
    }
    if (!formula.IsEmpty()) formula += u" OR ";
    formula.AppendFormat(u"\"@Collection[%s]\"", path.GetString());
  }
  return !formula.IsEmpty();
}

void CViewPaneGroupTreeCtrl::DropCollections(HTREEITEM hItem, const std::vector<int>& collections) {
  const NodePtr node = GetNode(hItem);
  CRKEngine5* engine = Engine();
  if (!node || !engine || collections.empty() || !node->AcceptsFiles()) return;
  const int choice = Ask(u"VXR_MSG_CATEGORY_DROP_COLLECTION", CRKResManager::kButtonCancel);
  if (choice == eChoiceCancel) return;
  CRKBusyScope busy(true, true, false);
  const UINT target = node->CategoryId;
  CRKCollectionManager& manager = engine->CollectionManager();
  if (choice == eChoiceSecond) {
    // The bit vector merges the collections, so a file that is in several of them is assigned
    // once, and all files go in with one task. This choice takes the files as they are now; the
    // formula below goes on following the collections.
    CBitVector all;
    for (int id : collections) {
      std::vector<UINT> files;
      if (manager.GetCollectionOids(id, files))
        for (UINT file : files) all.Set(file);
    }
    std::vector<UINT> files;
    all.Convert(files);
    if (!files.empty()) AssignFiles({target}, files, nullptr);
    return;
  }
  CString formula, refused;
  if (!MakeCollectionsFormula(*engine, collections, formula, refused)) {
    if (!refused.IsEmpty()) {
      CRKTaskDialogParams params;
      params.SetParam(u"{0}", refused);
      if (CRKResManager* resources = CRKResManager::Instance())
        resources->ShowTaskDialog(u"VXR_MSG_CATEGORY_DROP_COLLECTION_REFUSED", this, CRKResManager::kButtonOK,
                                  &params);
    }
    return;
  }
  // However many collections were dropped, one category is made and named after the first. The
  // formula is built before this, so a refusal leaves no category behind.
  CString name = CRKGroup5::CleanName(manager.GetCollectionName(collections.front(), false), false);
  if (!RKMakeUniqueCategoryName(*engine, name, target)) return;
  CRKGroup5 record;
  record.Name() = name;
  record.Parent() = target == kGroupEditingRootId ? 0 : target;
  record.Flags() |= CRKGroup5::eFlagSealed;
  if (record.SetExpression(engine->Catalog(), formula).Code == CRKGroupParser::eParseSuccess)
    engine->AddGroup(&record, false);
}

// A drop is done as a cut or copy followed by a paste, so it replaces what was on the clipboard. A
// move writes the cut header and paste type 0 turns it into eOpMove; a copy writes the copy
// header; a link writes the copy header too and asks for a reference with type 1.
void CViewPaneGroupTreeCtrl::DropCategories(HTREEITEM hItem, DWORD dwEffect, bool bAlt, bool bInsertBefore) {
  const NodePtr node = GetNode(hItem);
  if (!node) return;
  SetClipboardData(dwEffect == DROPEFFECT_COPY || dwEffect == DROPEFFECT_LINK);
  if (!bAlt) {
    DoPaste(hItem, dwEffect == DROPEFFECT_LINK ? 1 : 0);
    return;
  }
  // A reordering moves the focused category only, even if several are selected, and does not use
  // the clipboard list.
  const NodePtr dragged = GetFocusedNode();
  if (!dragged) return;
  const NodePtr parent = dragged->Parent.lock();
  if (parent && parent == node) {
    // Onto its own parent: to the top of its siblings.
    const NodePtr first = GetNode(GetChildItem(hItem));
    // If the dragged category is already the first child there is nothing to do, and the operation
    // would otherwise be asked to place a category before itself.
    if (first && first != dragged) GroupOperation(dragged->CategoryId, first->CategoryId, eOpBefore, nullptr);
    return;
  }
  GroupOperation(dragged->CategoryId, node->CategoryId, bInsertBefore ? eOpBefore : eOpAfter, nullptr);
}

// ---- the drop target's check and drop

bool CViewPaneGroupTreeCtrl::CanDropOn(HTREEITEM hItem, const CViewPaneGroupTreeCtrlDropTarget* pTarget) const {
  const NodePtr node = GetNode(hItem);
  if (!pTarget || !node || !IsWritable()) return false;
  const VXDragDropData& data = pTarget->m_data;
  switch (data.m_nKind) {
    case VXDragDropData::eKindCategories:
      return CanDropCategories(hItem, data.m_arrIds, pTarget->IsKeywordChildDragged(), pTarget->IsReordering());
    case VXDragDropData::eKindFileList:
    case VXDragDropData::eKindFileWindowFiles:
    case VXDragDropData::eKindFolders:
    case VXDragDropData::eKindCollections: return node->AcceptsFiles();
    default: return false;
  }
}

// The result tells that the payload was of a kind handled here, not that something changed: the
// user may have cancelled a question, or the handler may have refused the node.
bool CViewPaneGroupTreeCtrl::OnDrop(HTREEITEM hItem, const CViewPaneGroupTreeCtrlDropTarget* pTarget, DWORD dwEffect) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneGroupTreeCtrl::OnDrop", __LINE__,
                                  RK_SOURCE_FILE);
  if (!pTarget || !GetNode(hItem)) return false;
  const VXDragDropData& data = pTarget->m_data;
  switch (data.m_nKind) {
    case VXDragDropData::eKindFileList:
    case VXDragDropData::eKindFileWindowFiles: {
      // A copy, so that a payload without pairs can be filled up without touching the drag's own
      // data.
      std::vector<std::pair<UINT, UINT>> pairs = data.m_arrPairs;
      // A list of ids alone: files of no category.
      if (pairs.empty())
        for (UINT file : data.m_arrIds) pairs.emplace_back(0, file);
      DropFiles(hItem, pairs, dwEffect);
      return true;
    }
    case VXDragDropData::eKindFolders: DropFolders(hItem, data.m_arrIds); return true;
    case VXDragDropData::eKindCategories: {
      // The drop works on the selection: categories dragged from another
      // window become it first, so that what moves is what was dragged.
      std::vector<UINT> selected;
      GetSelectedIds(selected, true, 0);
      // The comparison includes the order, so the same categories listed in another order are
      // selected anew.
      if (selected != data.m_arrIds) SelectGroups(data.m_arrIds);
      DropCategories(hItem, dwEffect, pTarget->IsReordering(), pTarget->IsInsertBefore());
      return true;
    }
    case VXDragDropData::eKindCollections:
      // The payload carries all ids as UINT, while the collection manager works with int, so the
      // list is converted here.
      DropCollections(hItem, std::vector<int>(data.m_arrIds.begin(), data.m_arrIds.end()));
      return true;
    default: return false;
  }
}

// ---- dragging categories

// The toolkit's own drag never starts; what is dragged is the selected
// categories (the drop onto this tree reads them from the selection).
// The builder is only copied; a keyword category moves but is never
// referenced; a data-driven child is copied or referenced, never moved.
// The categories are read up to the first data-driven child.
DWORD CViewPaneGroupTreeCtrl::DragEffects(CRKEngine5& engine, const std::vector<UINT>& ids) {
  const UINT builder = engine.GetBuilderGroupOid();
  // The builder decides for the whole selection and is looked for first, before a record is read.
  if (builder != 0 && std::find(ids.begin(), ids.end(), builder) != ids.end()) return DROPEFFECT_COPY;
  bool lastKeyword = false, dataDrivenChild = false;
  for (UINT id : ids) {
    CRKGroup5 record;
    if (engine.GetGroup(id, &record) != 10001u) continue;
    lastKeyword = GroupEditingIsKeywordRecord(record);
    if (record.Flags() & CRKGroup5::eFlagDDChild) {
      dataDrivenChild = true;
      break;
    }
  }
  // Tested before dataDrivenChild because a keyword child can carry both marks, and it must then
  // be allowed to move. A selection ending at an ordinary data-driven child gives copy and link;
  // one with neither gives all three.
  if (lastKeyword) return DROPEFFECT_COPY | DROPEFFECT_MOVE;
  if (dataDrivenChild) return DROPEFFECT_COPY | DROPEFFECT_LINK;
  return DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
}

void CViewPaneGroupTreeCtrl::OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult) {
  (void)pNMHDR;
  *pResult = 1;
  CRKEngine5* engine = Engine();
  if (!engine || !engine->IsOpen()) return;
  if (!GetFocusedNode()) return;
  std::vector<UINT> ids;
  // The ids are collected once and used for both the allowed effects and the payload, so the two
  // can't disagree.
  GetSelectedIds(ids, true, 0);
  if (ids.empty()) return;
  try {
    const DWORD effects = DragEffects(*engine, ids);
    VXDataSource source;
    source.m_data.m_nKind = VXDragDropData::eKindCategories;
    source.m_data.m_arrIds = ids;
    const GUID database = engine->GetUniqueID();
    // The catalogue's unique id travels with the list, since category ids mean something only
    // inside one catalogue. If the data can't be set, no drag starts.
    if (!source.SetGlobalData(VXDataSource::eFormatPrivate, &database)) return;
    // When a runner is set it receives the filled source in place of the system's drag loop, and
    // the effects are then not used.
    if (m_dragRunner)
      m_dragRunner(source);
    else
      source.DoDragDrop(effects);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// ---- unique names

bool RKIsValidCategoryName(CRKEngine5& engine, const CString& name, UINT parent) {
  return engine.IsValidGroupName(std::u16string(name.GetString()), parent) == kGroupEditingSuccess;
}

// Strips '@' and outer blanks, then tries the name alone and with " 1", " 2" and so on. If "Trip"
// and "Trip 1" are taken, name becomes "Trip 2". name is written only on success, so after false
// the caller still has its own text.
bool RKMakeUniqueCategoryName(CRKEngine5& engine, CString& name, UINT parent, UINT except) {
  CString base = name;
  base.Remove(u'@');
  base.Trim();
  if (base.IsEmpty()) return false;
  CRKGroup5 own;
  // The exception counts only if that category already lies below the given parent. The root's
  // children are stored with parent 0 while callers pass 1 for the root, so that pair is treated
  // as the same parent.
  const bool hasOwn = except != 0 && engine.GetGroup(except, &own) == 10001u &&
                      (own.Parent() == parent || (own.Parent() == 0 && parent == kGroupEditingRootId));
  for (int i = 0; i <= kGroupEditingMaxSuffix; ++i) {
    CString candidate = base;
    if (i > 0) candidate.AppendFormat(u" %d", i);
    // The category that moves may keep its own name among its siblings.
    if (hasOwn && own.Name().CompareNoCase(candidate) == 0) {
      name = candidate;
      return true;
    }
    const DWORD valid = engine.IsValidGroupName(std::u16string(candidate.GetString()), parent);
    if (valid == kGroupEditingSuccess) {
      name = candidate;
      return true;
    }
    // Numbers help only against duplicates. A name refused for another reason would be refused
    // with each suffix too, so the loop ends at once instead of asking the engine thousands of
    // times.
    if (valid != CRKTaskGroup::kResultDuplicateName) return false;
  }
  return false;
}
