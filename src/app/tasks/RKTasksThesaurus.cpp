// CRKTaskThesaurus and CRKTaskThesaurusThesMgrWnd (RKTasksThesaurus.h):
// thesaurus entries and elements added with undo, and the thesaurus manager
// window's edits undone from a snapshot.
#include "src/app/tasks/RKTasksThesaurus.h"

#include "base/RKMemFile.h"
#include "base/VXLangString.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskIds.h"

namespace {

constexpr DWORD kThesaurusTaskNoTransaction = 17201;
// A whole working thesaurus fits without growing in most databases.
constexpr UINT kThesaurusTaskSnapshotSize = 1048576;

// The metadata store's value separator; the engine's option while the store
// has not read its options yet.
CString ThesaurusTaskValueSeparator(CRKEngine5& engine) {
  const CString separator = engine.Metabase().SepChar();
  return separator.IsEmpty() ? engine.GetTextOption(CRKEngine5::eOptValueSeparator) : separator;
}

// Builds the entry for a tag that has none yet. The tag's key serves as the entry's ID and as its
// name, once without a language and once under langID in lower case, so EN is stored as en. The
// tag itself is held in MDKeys.
VXThesaurus::STEntry ThesaurusTaskEntryFor(CRKEngine5& engine, UINT tagOid, const CString& langID) {
  VXThesaurus::STEntry entry;
  const CString key = engine.Metabase().GetTagKey(tagOid);
  entry.ID = key;
  entry.MDKeys.push_back(tagOid);
  entry.Names.emplace_back(CString(), key.GetString());
  CString lang = langID;
  lang.MakeLower();
  entry.Names.emplace_back(lang, key.GetString());
  return entry;
}

}  // namespace

// ---- elements added

CRKTaskThesaurus::CRKTaskThesaurus() : CRKTaskBase(rktask::kIdThesaurus, u"VXR_TASKMAN_THESAURUS_GENERIC", true) {}

CRKTaskThesaurus::~CRKTaskThesaurus() = default;

// Each adding operation starts here, outside its guarded run, so even one that throws at once is
// left without a kind and without undo. The kind set later decides what Undo deletes.
void CRKTaskThesaurus::Begin() {
  m_eKind = eKindNothing;
  m_bCanUndo = false;
  SetName(u"VXR_TASKMAN_THESAURUS_ADDELEM");
}

// Ok and the other results show nothing, so the caller may pass a result on without testing it
// first.
void CRKTaskThesaurus::TellRefused(int nResult) const {
  if (nResult == VXThesaurus::InvalidName)
    ShowMessage(u"VXR_MSG_MDCONTAINER_THES_INVALID_NAME", nullptr, CRKResManager::kButtonOK, 1);
  else if (nResult == VXThesaurus::DuplicateName)
    ShowMessage(u"VXR_MSG_MDCONTAINER_THES_DUPLICATE_NAME", nullptr, CRKResManager::kButtonOK, 1);
}

// Finds or makes the tag's entry, then adds one element for each value. The kind tells Undo which
// happened: eKindEntry when the entry was made here, eKindElements when it was there before.
bool CRKTaskThesaurus::AddElement(UINT nTagOid, const CString& strValues, const CString& strLangID, int nUserValue) {
  Begin();
  return RKTaskRun(Log(), u"CRKTaskThesaurus::AddElement", RK_SOURCE_FILE, __LINE__, false, [&] {
    VXThesaurus* thesaurus = m_pEngine ? m_pEngine->Thesaurus() : nullptr;
    if (!thesaurus) return false;
    VXThesaurus::STEntry* held = nullptr;
    if (!thesaurus->GetEntry(nTagOid, held)) {
      const VXThesaurus::STEntry entry = ThesaurusTaskEntryFor(*m_pEngine, nTagOid, strLangID);
      m_eKind = eKindEntry;
      if (thesaurus->AddEntry(entry) != VXThesaurus::Ok) return false;
      // Undo deletes the entry by this ID. It is kept, and undo allowed, once the thesaurus has
      // accepted the entry; a refused one leaves the task not undoable.
      m_strEntryID = entry.ID;
      m_bCanUndo = true;
    }
    std::vector<CString> parts;
    VXStringHelper::Split(strValues, ThesaurusTaskValueSeparator(*m_pEngine), parts, true);
    for (const CString& part : parts) {
      // A blank between two separators names no keyword.
      if (part.IsEmpty()) continue;
      VXThesaurus::SElement element;
      element.Names.emplace_back(strLangID, part, CString());
      // The element is built without an ID, so its ID is read after the call. A refused value is
      // passed over without a message and does not turn the answer false: with red and blue, of
      // which red is refused, m_added gets blue's ID.
      if (thesaurus->AddElem(nTagOid, nullptr, false, element, nUserValue) == VXThesaurus::Ok)
        m_added.push_back(element.ID);
    }
    // The kind is still eKindNothing only when the entry existed before. For a new entry it must
    // stay eKindEntry, so that Undo deletes the entry instead of single elements.
    if (m_eKind == eKindNothing) {
      m_eKind = eKindElements;
      // Elements added to an entry that was there are as much the user's
      // change as a new entry, so they reach the undo stack too.
      m_bCanUndo = !m_added.empty();
    }
    return true;
  });
}

bool CRKTaskThesaurus::AddElemFromPath(const CString& strEntryID, const CString& strPath, LPCTSTR lpszSeparator,
                                       LPCTSTR lpszLangID) {
  Begin();
  return RKTaskRun(Log(), u"CRKTaskThesaurus::AddElemFromPath", RK_SOURCE_FILE, __LINE__, false, [&] {
    VXThesaurus* thesaurus = m_pEngine ? m_pEngine->Thesaurus() : nullptr;
    if (!thesaurus) return false;
    VXThesaurus::STEntry* entry = nullptr;
    // Without the entry there is nothing to add to. That counts as success, but the task stays not
    // undoable.
    if (!thesaurus->GetEntry(strEntryID, entry)) return true;
    std::vector<CString> created;
    const int result = thesaurus->AddElemFromPath(strEntryID, strPath, lpszSeparator, lpszLangID, 1, &created);
    // Here a duplicate name is a failure as well, unlike in the overload that takes a list of
    // paths.
    if (result != VXThesaurus::Ok) {
      TellRefused(result);
      return false;
    }
    m_eKind = eKindElements;
    m_bCanUndo = true;
    m_added.insert(m_added.end(), created.begin(), created.end());
    return true;
  });
}

bool CRKTaskThesaurus::AddElemFromPath(const CString& strEntryID, const std::vector<CString>& paths,
                                       LPCTSTR lpszSeparator, LPCTSTR lpszLangID, int nMode) {
  Begin();
  return RKTaskRun(Log(), u"CRKTaskThesaurus::AddElemFromPath", RK_SOURCE_FILE, __LINE__, false, [&] {
    VXThesaurus* thesaurus = m_pEngine ? m_pEngine->Thesaurus() : nullptr;
    if (!thesaurus) return false;
    VXThesaurus::STEntry* entry = nullptr;
    if (!thesaurus->GetEntry(strEntryID, entry)) return true;
    // True to begin with, so an empty list, or one of empty paths, succeeds. Each path tried
    // replaces the value: valid, invalid, duplicate ends true, while valid, invalid ends false
    // although the first path was added and can be undone.
    bool last = true;
    for (const CString& path : paths) {
      if (path.IsEmpty()) continue;
      // A new list for each path, so that the IDs of an earlier path are not appended to m_added
      // twice.
      std::vector<CString> created;
      const int result = thesaurus->AddElemFromPath(strEntryID, path, lpszSeparator, lpszLangID, nMode, &created);
      TellRefused(result);
      if (result == VXThesaurus::Ok) {
        m_eKind = eKindElements;
        m_bCanUndo = true;
        m_added.insert(m_added.end(), created.begin(), created.end());
      }
      last = result == VXThesaurus::Ok || result == VXThesaurus::DuplicateName;
    }
    return last;
  });
}

// Takes back what the kind names, inside one transaction. With eKindNothing neither branch runs
// and the empty transaction is committed.
bool CRKTaskThesaurus::Undo() {
  return RKTaskRun(Log(), u"CRKTaskThesaurus::Undo", RK_SOURCE_FILE, __LINE__, false, [&] {
    const CRKBusyScope busy = Busy();
    VXThesaurus* thesaurus = m_pEngine ? m_pEngine->Thesaurus() : nullptr;
    if (!thesaurus) return false;
    CRKTaskTransaction transaction(m_pEngine, false, u"bool CRKTaskThesaurus::Undo()", __LINE__);
    if (!transaction.Begin()) {
      if (CTZLLogfile* log = Log())
        log->AddError(kThesaurusTaskNoTransaction, u"The transaction did not begin", __LINE__, RK_SOURCE_FILE);
      return false;
    }
    bool result = true;
    if (m_eKind == eKindEntry) {
      // The elements added along with the new entry are not deleted one by one; the entry's
      // deletion stands for them.
      result = thesaurus->DeleteEntry(m_strEntryID);
    } else if (m_eKind == eKindElements) {
      for (const CString& id : m_added) {
        // Deleting a parent took its children with it.
        VXThesaurus::SElement* element = nullptr;
        // An ID that is no longer found is no failure, so the loop goes on with the next one.
        if (!thesaurus->GetElem(id, element)) continue;
        result = thesaurus->DeleteElem(id, 0);
        if (!result) break;
      }
    }
    // What was deleted before a failure stays deleted.
    return transaction.Commit() && result;
  });
}

// ---- the manager window's edits

CRKTaskThesaurusThesMgrWnd::CRKTaskThesaurusThesMgrWnd(VXThesaurus& working, bool& bModified)
    : CRKTaskBase(rktask::kIdThesaurusManager, u"VXR_TASKMAN_THESAURUS_THESMGRWND", true),
      m_working(working),
      m_bModified(bModified) {
  // Undoable from the start, before Run has taken the snapshot; an Undo without one changes
  // nothing and answers true.
  m_bCanUndo = true;
}

// Defined here and not in the header, because unique_ptr needs the complete CRKMemFile to delete
// it and the header just declares that class.
CRKTaskThesaurusThesMgrWnd::~CRKTaskThesaurusThesMgrWnd() = default;

DWORD CRKTaskThesaurusThesMgrWnd::GetMemorySize() const {
  // The snapshot makes up the variable part of the size. It counts as 0 before Run and after Undo
  // or Finalize has given it up.
  const DWORD snapshot = m_snapshot ? static_cast<DWORD>(m_snapshot->GetFileSize()) : 0;
  return CRKTaskBase::GetMemorySize() + 44 + snapshot;
}

// Must run before the window changes the working copy, since it stores the state it finds.
bool CRKTaskThesaurusThesMgrWnd::Run() {
  return RKTaskRun(Log(), u"CRKTaskThesaurusThesMgrWnd::Run", RK_SOURCE_FILE, __LINE__, false, [&] {
    // A second run keeps the state from before the first edit.
    if (m_snapshot) return true;
    auto snapshot = std::make_unique<CRKMemFile>(false, kThesaurusTaskSnapshotSize, kThesaurusTaskSnapshotSize);
    m_bSavedModified = m_bModified;
    *snapshot << m_bSavedModified;
    if (!m_working.Store(*snapshot)) return false;
    // Kept only after Store has succeeded. A failed Store leaves m_snapshot empty, so a later Run
    // tries again.
    m_snapshot = std::move(snapshot);
    return true;
  });
}

bool CRKTaskThesaurusThesMgrWnd::Undo() {
  return RKTaskRun(Log(), u"CRKTaskThesaurusThesMgrWnd::Undo", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (!m_snapshot) return true;
    // Moving the snapshot out uses it up, also when Load fails: a second Undo finds none and
    // answers true.
    const std::unique_ptr<CRKMemFile> snapshot = std::move(m_snapshot);
    // Writing left the position at the end, so reading has to start over from the beginning.
    snapshot->Rewind();
    bool modified = false;
    *snapshot >> modified;
    if (!m_working.Load(*snapshot)) return false;
    // The window's flag is set after the load, so a failed load leaves it as it was.
    m_bModified = modified;
    return true;
  });
}

bool CRKTaskThesaurusThesMgrWnd::Finalize() {
  // Frees the snapshot's memory. From here on Undo can restore nothing.
  m_snapshot.reset();
  return CRKTaskBase::Finalize();
}
