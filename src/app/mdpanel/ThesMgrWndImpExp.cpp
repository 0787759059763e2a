// The thesaurus manager window's import and export menu (see ThesMgrWnd.h):
// thesaurus XML, keyword text, category and IPTC user files into the copy,
// the database's values into the current entry, the copy out as XML or one
// entry as text.
#include <map>
#include <set>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgThesMgrExportText.h"
#include "src/app/dialogs/DlgThesMgrImportRKIPTCUSR.h"
#include "src/app/dialogs/DlgThesMgrImportText.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/importexport/RKCategoryLists.h"
#include "src/app/mdpanel/DlgThesMgrImport.h"
#include "src/app/mdpanel/ThesMgrWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskBase.h"
#include "src/app/tasks/RKTaskManager.h"
#include "ui/AfxDlgs.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"
#include "win32/Sync.h"

namespace {

constexpr int kThesImpYes = 6;
// The two answers of the .RKCS question that start an import: the first puts the keywords into the
// copy, the second also assigns them to the catalogue's files. ImportFile treats every other
// answer as a cancel.
constexpr int kThesImpCategoriesOnly = 1001, kThesImpCategoriesAssign = 1002;
// The fields of a category file's file line: path, checksum, volume label, serial.
constexpr size_t kThesImpFileLineFields = 4;

void ThesImpLog(const char16_t* text, int line) {
  // Without a current log the message is dropped, so the catch blocks can call this at any time.
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text, line, u"ThesMgrWnd");
}

CString ThesImpText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

VXSettingsStore* ThesImpSettings() { return VXSettingsStore::Instance(); }

void ThesImpStoreFolder(const char16_t* key, const CString& path) {
  if (VXSettingsStore* settings = ThesImpSettings())
    settings->SetStringUM(key, VXFileSystem::GetPathFromFileName(path).GetString());
}

CString ThesImpFolder(const char16_t* key) {
  VXSettingsStore* settings = ThesImpSettings();
  return settings ? settings->GetStringUM(key, u"") : CString();
}

// The first element of the entry, depth first, named so in the language.
CString ThesImpFindByName(VXThesaurus& working, const CString& entryID, const CString& langID, const CString& name) {
  VXThesaurus::STEntry* entry = nullptr;
  VXThesaurus::SElement* element = nullptr;
  // The ID is handed back by value, so the caller keeps no pointer into the thesaurus. An empty
  // result covers both cases, no such entry and no such name, and callers test it with IsEmpty.
  if (!working.GetEntry(entryID, entry) || !entry->GetElemByValue(VXLangString(langID, name), element)) return CString();
  return element->ID;
}

// Whether a top-level element of the entry has that name in the language:
// the thesaurus checks a name against its siblings only below a parent.
bool ThesImpHasTopLevelName(VXThesaurus& working, const CString& entryID, const CString& langID, const CString& name) {
  VXThesaurus::STEntry* entry = nullptr;
  if (!working.GetEntry(entryID, entry)) return false;
  // Looks at the names of the entry's own elements and does not go down into their children. The
  // comparison is exact, in the language as well as in the text.
  for (const VXThesaurus::SElement& element : entry->Elements)
    for (const VXThesaurus::SValue& value : element.Names)
      if (value.LangID() == langID && value.Value() == name) return true;
  return false;
}

int ThesImpCount(const CString& text, const CString& part) {
  // An empty part would be found at every position without moving on, so it has to be turned away
  // before the loop.
  if (part.IsEmpty()) return 0;
  int count = 0;
  // The search goes on behind the match, so matches do not overlap. For a path this gives the
  // levels below the top: "A|B|C" with "|" gives 2, a plain "A" gives 0.
  for (int at = text.Find(part); at >= 0; at = text.Find(part, at + part.GetLength())) ++count;
  return count;
}

// The "|"-separated fields of a file line, empty ones included (the
// volume label may be empty).
std::vector<CString> ThesImpFields(const CString& line) {
  // Starting with one field makes the result one longer than the number of bars. "C:\a.jpg|1F||12"
  // gives four fields with an empty third one, and an empty line gives one empty field.
  std::vector<CString> fields(1);
  for (const char16_t c : line.view()) {
    if (c == u'|')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// The volume serial of a file line, in decimal digits; reading stops at
// the first other character.
ULONG ThesImpDecimal(const CString& text) {
  // "123 x" gives 123. Text that is empty or starts with another character gives 0, so a missing
  // serial does not make the line fail.
  ULONG value = 0;
  for (const char16_t c : text.view()) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + static_cast<ULONG>(c - u'0');
  }
  return value;
}

}  // namespace

// ---- the menu's commands

void CThesMgrWnd::OnUpdateImport(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pEngine && !m_pEngine->IsReadOnly()); }

void CThesMgrWnd::OnImport() {
  const CString filter = ThesImpText(u"VXR_MDTHESMGRWND_IMPEXP_FILTER_IMPORT");
  const CString title = ThesImpText(u"VXR_MDTHESMGRWND_IMPEXP_CAPTION_IMPORT");
  const CString extension = ThesImpText(u"VXR_MDTHESMGRWND_IMPEXP_DEFEXT");
  CString folder = ThesImpFolder(kLastImportKey);
  // Before the first import the last export folder is offered. With neither stored, the dialog
  // picks its own starting folder.
  if (folder.IsEmpty()) folder = ThesImpFolder(kLastExportKey);
  CFileDialog dialog(TRUE, extension.GetString(), nullptr, 0, filter.GetString(), this);
  dialog.m_ofn.lpstrTitle = title.GetString();
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder.GetString();
  // A cancel leaves before the folder is stored, so only a confirmed choice changes what is
  // offered next time.
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  // Repaints what the closed dialog had covered, because the import may keep this thread busy for
  // a while.
  UpdateWindow();
  ThesImpStoreFolder(kLastImportKey, path);
  ImportFile(path);
}

void CThesMgrWnd::ImportFile(const CString& strPath) {
  // The extension is compared with its dot and in upper case, so "list.xml" and "LIST.XML" take
  // the same way. A file with an unknown extension, or none, is read as keyword text.
  CString extension = VXFileSystem::GetExtFromFileName(strPath);
  extension.Trim();
  extension.MakeUpper();
  if (extension == u".RKTHS" || extension == u".XML") {
    ImportXMLFile(strPath);
  } else if (extension == u".RKCS") {
    CRKResManager* resources = CRKResManager::Instance();
    // Without the resource manager the question cannot be asked; the answer 0 then matches neither
    // choice and nothing is imported.
    const int answer =
        resources ? resources->ShowTaskDialog(u"VXR_MSG_THESAURUS_IMPORTCATS", this, CRKResManager::kButtonCancel) : 0;
    if (answer == kThesImpCategoriesOnly || answer == kThesImpCategoriesAssign)
      ImportCategories(strPath, answer == kThesImpCategoriesAssign);
  } else if (extension == u".DAT") {
    ImportIPTCUserFile(strPath);
  } else {
    ImportTextFile(strPath);
  }
}

void CThesMgrWnd::ShowError(const char16_t* pszMessage, const CString& strPath) {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return;
  CRKTaskDialogParams params;
  // The path replaces the {0} in the message text, in the form meant for display and not the one
  // used for opening the file.
  params.SetParam(u"{0}", CString(plat::DisplayPath(strPath.GetString()).c_str()), true);
  resources->ShowTaskDialog(pszMessage, this, CRKResManager::kButtonOK, &params);
}

void CThesMgrWnd::ImportXMLFile(const CString& strPath) {
  CDlgThesMgrImport dialog(m_pEngine, strPath, this);
  if (dialog.DoModal() != IDOK) return;
  // RunImport calls the function before it returns, so capturing the dialog by reference holds:
  // the dialog lives until the end of this method.
  RunImport(strPath, [&] {
    return m_working.Import(dialog.GetImported(), dialog.GetMode() == CDlgThesMgrImport::eModeReplace);
  });
  // Filled after a failed import too; the list then shows the copy that RunImport has put back.
  FillEntryList(m_strEntryID);
}

// A failed import puts the copy and the modified flag back and takes its
// snapshot off again, so nothing claims a change that did not happen.
bool CThesMgrWnd::RunImport(const CString& strPath, const std::function<bool()>& import) {
  // Backup and flag are taken before MakeSnapshot and before the import touches the copy, since
  // the failure branch relies on them holding the state before the import.
  const VXThesaurus backup(m_working);
  const bool wasModified = m_bModified;
  CRKTaskThesaurusThesMgrWnd* snapshot = MakeSnapshot();
  m_bModified = true;
  bool imported = false;
  {
    // The inner block ends the wait cursor before ShowError can open its dialog.
    CWaitCursor wait;
    try {
      // When the import throws, this assignment does not happen and the flag stays false, so an
      // exception and a plain false go through the same restore.
      imported = import();
    } catch (...) {
      ThesImpLog(u"The keyword file could not be imported.", __LINE__);
    }
  }
  if (!imported) {
    m_working = backup;
    // The assignment replaces the whole thesaurus object. The window edits a copy, so its Live
    // flag is cleared explicitly after each restore; the other imports do the same.
    m_working.Live() = false;
    m_bModified = wasModified;
    DropSnapshot(snapshot);
    ShowError(u"VXR_MSG_THESAURUS_IMPORT_ERROR", strPath);
  }
  // Posted and not called, so the refresh runs from the message loop once this command has
  // returned. It is sent on failure as well, because the tree must match the restored copy.
  PostMessage(kMsgRefresh);
  return imported;
}

void CThesMgrWnd::ImportTextFile(const CString& strPath) {
  CDlgThesMgrImportText dialog(m_pEngine, this);
  // Nothing has been changed at this point, so a cancelled dialog needs neither a snapshot nor a
  // restore.
  if (dialog.DoModal() != IDOK) return;
  RunImport(strPath,
            [&] { return m_working.ImportText(dialog.m_strEntry, strPath, dialog.m_strLanguage, dialog.Flags()); });
}

// ---- exports

CString CThesMgrWnd::ChooseExportFile(const char16_t* pszFilter, const char16_t* pszDefExt) {
  // Shared by both exports; an empty result means the user cancelled. The folder is remembered as
  // soon as a file is chosen, whether or not the export then succeeds.
  const CString filter = ThesImpText(pszFilter);
  const CString title = ThesImpText(u"VXR_MDTHESMGRWND_IMPEXP_CAPTION_EXPORT");
  const CString extension = ThesImpText(pszDefExt);
  // The last export folder comes first and the presets folder is the fallback. If the application
  // object is of another class, the cast gives null and the dialog chooses the folder.
  CString folder = ThesImpFolder(kLastExportKey);
  if (folder.IsEmpty())
    if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) folder = app->GetPresetsFolder();
  CFileDialog dialog(FALSE, extension.GetString(), nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, filter.GetString(),
                     this);
  dialog.m_ofn.lpstrTitle = title.GetString();
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder.GetString();
  if (dialog.DoModal() != IDOK) return CString();
  const CString path = dialog.GetPathName();
  ThesImpStoreFolder(kLastExportKey, path);
  return path;
}

void CThesMgrWnd::OnExport() {
  const CString path = ChooseExportFile(u"VXR_MDTHESMGRWND_IMPEXP_FILTER_EXPORT", u"VXR_MDTHESMGRWND_IMPEXP_DEFEXT");
  if (!path.IsEmpty()) ExportXML(path);
}

void CThesMgrWnd::OnExportText() {
  const CString path =
      ChooseExportFile(u"VXR_MDTHESMGRWND_IMPEXP_FILTER_TEXTEXPORT", u"VXR_MDTHESMGRWND_IMPEXP_DEFEXTTEXT");
  if (path.IsEmpty()) return;
  // The entry and language are asked for after the file. A cancel here writes nothing, although
  // the chosen folder is already remembered.
  CDlgThesMgrExportText dialog(m_pEngine, this);
  if (dialog.DoModal() == IDOK) ExportText(path, dialog.m_strEntry, dialog.m_strLanguage);
}

// The thesaurus writes aside and moves the file into place when complete;
// here the user learns when it could not.
bool CThesMgrWnd::ExportXML(const CString& strPath) {
  bool written = false;
  {
    CWaitCursor wait;
    written = m_working.ExportXML(strPath);
  }
  if (!written) ShowError(u"VXR_MSG_IMPEXP_FILE_CREATEWRITEFAILED", strPath);
  return written;
}

bool CThesMgrWnd::ExportText(const CString& strPath, const CString& strEntryID, const CString& strLangID) {
  bool written = false;
  {
    CWaitCursor wait;
    // Flag 2: each element's synonyms follow it.
    written = m_working.ExportText(strPath, strEntryID, strLangID, 2);
  }
  if (!written) ShowError(u"VXR_MSG_IMPEXP_FILE_CREATEWRITEFAILED", strPath);
  return written;
}

// ---- the progress dialog of the long imports

void CThesMgrWnd::OpenProgress(const char16_t* pszInstruction, bool bMarquee, int nRange) {
  // At most one progress dialog exists at a time, so a new phase of an import can open its own
  // without leaking the one before.
  CloseProgress();
  auto* progress = new CRKProgressDialog(this, true);
  progress->EnableEstimate(true);
  progress->SetPos(0);
  progress->SetRange(0, nRange);
  progress->ShowProgressBar(true, bMarquee);
  progress->SetMainInstructionId(pszInstruction);
  // Without its window the import runs on, without progress and without a way to cancel.
  if (!progress->CreateModeless()) {
    delete progress;
    return;
  }
  // The member is set only when the window exists. The other progress methods can therefore take a
  // null pointer as "no progress shown" and carry on.
  m_pProgress = progress;
}

void CThesMgrWnd::CloseProgress() {
  // Makes a second call harmless, which OnImportDB relies on: it closes the dialog at the end of
  // its work and again after the catch block.
  if (!m_pProgress) return;
  if (m_pProgress->GetSafeHwnd()) m_pProgress->DestroyWindow();
  delete m_pProgress;
  m_pProgress = nullptr;
}

void CThesMgrWnd::ThrottledProgress(int nPos, ULONGLONG& nLastUpdate) {
  if (!m_pProgress) return;
  const ULONGLONG now = ::GetTickCount64();
  // Positions that come too soon after the last shown one are dropped, not queued. A caller that
  // starts with 0 gets its first position shown at once; one that starts with the current tick
  // count waits one interval.
  if (now - nLastUpdate <= kProgressInterval) return;
  nLastUpdate = now;
  m_pProgress->SetPos(nPos);
}

bool CThesMgrWnd::ProgressCancelled() {
  // The hook runs before the flag is read, so a cancel it sets on the dialog counts in this same
  // call. It is called with null when no dialog is open.
  if (m_progressHook) m_progressHook(m_pProgress);
  // Without a dialog the answer is false, and the import runs to its end.
  return m_pProgress && m_pProgress->m_bCancelled;
}

CString CThesMgrWnd::StorePathSeparator() const {
  // The store's own separator is used wherever paths go into the thesaurus or the catalogue; the
  // bar is only the fallback while there is no engine.
  return m_pEngine ? m_pEngine->Metabase().PathSepChar() : CString(u"|");
}

// ---- the category import

bool CThesMgrWnd::AddCategoryKeywords(const std::vector<SCategoryRecord3x>& records, ULONGLONG& nLastUpdate) {
  const CString separator = StorePathSeparator();
  OpenProgress(u"VXR_MDTHESMGRWND_IMPEXP_IMPORT_CATS_IMPORT", true, static_cast<int>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) {
    CString path = records[i].path;
    // The file separates levels with dots. With "|" as the store's separator, "Animals.Birds"
    // becomes "Animals|Birds" before it is looked up.
    path.Replace(u".", separator);
    VXThesaurus::SElement* element = nullptr;
    bool synonym = false;
    // Only paths the copy does not yet know are added, so importing the same file again adds no
    // second element for them.
    if (!m_working.LookupKeyword(path, element, synonym, false, false, m_strLangID, separator, true, true, false))
      m_working.AddElemFromPath(m_strEntryID, path, separator, m_strLangID, 0);
    ThrottledProgress(static_cast<int>(i), nLastUpdate);
    // What was added so far stays in the copy here; ImportCategories sees the false and puts its
    // backup back.
    if (ProgressCancelled()) return false;
  }
  return true;
}

// Resolves the file lines to catalogue files, then writes every file's
// keywords in one transaction: a cancel while writing rolls all of them back.
bool CThesMgrWnd::AssignCategoryKeywords(const std::vector<SFilePack3x>& packs, ULONGLONG& nLastUpdate) {
  const CString separator = StorePathSeparator();
  // Keyed by catalogue file, because one file may be listed under several categories. Gathering
  // its paths first lets SetKeywords be called once per file with all of them.
  std::map<UINT, std::vector<CString>> files;
  CloseProgress();
  OpenProgress(u"VXR_MDTHESMGRWND_IMPEXP_IMPORT_CATS_SETKW", true, static_cast<int>(packs.size()));
  for (size_t i = 0; i < packs.size(); ++i) {
    CString path = packs[i].path;
    path.Replace(u".", separator);
    // Paths of this part of the file may use bars as well as dots, so both are turned into the
    // store's separator. If that is the bar itself, there is nothing to replace.
    if (separator != u"|") path.Replace(u"|", separator);
    VXThesaurus::SElement* element = nullptr;
    bool synonym = false;
    // A category the copy cannot find gives no keywords, so its file lines are not even resolved.
    if (m_working.LookupKeyword(path, element, synonym, false, false, m_strLangID, separator, true, true, false)) {
      for (const CString& line : packs[i].lines) {
        const std::vector<CString> fields = ThesImpFields(line);
        DWORD checksum = 0;
        // A line with too few fields or a checksum that is not a hex number is skipped alone; the
        // rest of the import goes on.
        if (fields.size() < kThesImpFileLineFields || !ReadHexNumber3x(fields[1], checksum)) continue;
        const CString folder = VXFileSystem::GetPathFromFileName(fields[0]);
        const CString name = VXFileSystem::GetNameExtFromFileName(fields[0]);
        const ULONG serial = ThesImpDecimal(fields[3]);
        // The folder is looked up by path, volume label and serial together. An OID of 0 means the
        // catalogue does not know it, and the file is passed over.
        const UINT folderOid = m_pEngine->GetFolderOid(folder, fields[2].GetString(), serial);
        if (folderOid == 0) continue;
        const UINT fileId = m_pEngine->GetFile(name, CRKEngine5::SInFolder{folderOid});
        if (fileId == 0) continue;
        files[fileId].push_back(path);
      }
    }
    ThrottledProgress(static_cast<int>(i), nLastUpdate);
    // The transaction has not begun yet, so a cancel in this phase has nothing to roll back in the
    // catalogue.
    if (ProgressCancelled()) return false;
  }
  CRKTaskTransaction transaction(m_pEngine, false, u"bool CThesMgrWnd::ImportCategories(const CString&, bool)",
                                 __LINE__);
  // Without a transaction nothing is written; the keywords stay in the copy.
  if (!transaction.Begin()) return true;
  // The resolving phase is over and the count changes from categories to files, so the next dialog
  // gets its own text and range.
  CloseProgress();
  OpenProgress(u"VXR_MDTHESMGRWND_IMPEXP_IMPORT_CATS_WRITEKW", true, static_cast<int>(files.size()));
  int done = 0;
  for (const auto& [fileId, paths] : files) {
    std::vector<CString> keywords;
    for (const CString& path : paths) {
      VXThesaurus::SElement* element = nullptr;
      bool synonym = false;
      CString keyword;
      // The path is looked up again to write the keyword as the thesaurus builds it from the
      // element found, not as the imported file spelled it.
      if (m_working.LookupKeyword(path, element, synonym, false, false, m_strLangID, separator, true, true, false) &&
          m_working.GetElemPath(element->ID, keyword, m_strLangID, separator, true, true))
        keywords.push_back(keyword);
    }
    // A file for which no path could be resolved is left as it is, instead of being given an empty
    // list.
    if (!keywords.empty()) m_pEngine->Metabase().SetKeywords(fileId, keywords, true, false, m_strLangID);
    ThrottledProgress(++done, nLastUpdate);
    if (ProgressCancelled()) {
      // The rollback undoes the catalogue; the false makes ImportCategories undo the copy and the
      // snapshot, so both sides return to the state before the import.
      transaction.Rollback();
      return false;
    }
  }
  transaction.Commit();
  return true;
}

bool CThesMgrWnd::ImportCategories(const CString& strPath, bool bAssign) {
  CRKBusyScope busy(true, true, false);
  const VXThesaurus backup(m_working);
  CRKTaskThesaurusThesMgrWnd* snapshot = MakeSnapshot();
  // Shared by the cancel and the exception path, so both close the dialog, put the copy back and
  // remove the undo step in the same order.
  const auto restore = [&] {
    CloseProgress();
    m_working = backup;
    m_working.Live() = false;
    DropSnapshot(snapshot);
  };
  try {
    std::vector<SCategoryRecord3x> records;
    std::vector<SFilePack3x> packs;
    if (!ParseCategoryFile3x(strPath, records, packs)) {
      // Parsing fills only the two local lists, so the copy is still unchanged and dropping the
      // snapshot is enough.
      DropSnapshot(snapshot);
      ShowError(u"VXR_MSG_THESAURUS_IMPORT_ERROR", strPath);
      return false;
    }
    // Both phases share this time, so the throttle carries on from one to the other.
    ULONGLONG lastUpdate = 0;
    bool done = AddCategoryKeywords(records, lastUpdate);
    // The assignment needs the first phase complete: it finds its categories by looking them up in
    // the copy that phase has filled.
    if (done && bAssign) done = AssignCategoryKeywords(packs, lastUpdate);
    if (!done) {
      restore();
      PostMessage(kMsgRefresh);
      return false;
    }
    CloseProgress();
    // Set only on success; the failure paths above have therefore no flag to put back, unlike
    // RunImport.
    m_bModified = true;
    PostMessage(kMsgRefresh);
    return true;
  } catch (...) {
    ThesImpLog(u"CThesMgrWnd::ImportCategories failed.", __LINE__);
    restore();
    PostMessage(kMsgRefresh);
    return false;
  }
}

// ---- the IPTC user file import

bool CThesMgrWnd::ImportIPTCUserFile(const CString& strPath) {
  CRKBusyScope busy(true, true, false);
  const VXThesaurus backup(m_working);
  CRKTaskThesaurusThesMgrWnd* snapshot = MakeSnapshot();
  // Stays false when the dialog is cancelled, so that case also ends in the restore branch, which
  // drops the snapshot without an error message.
  bool imported = false;
  try {
    CDlgThesMgrImportRKIPTCUSR dialog(m_pEngine, strPath, this);
    if (dialog.DoModal() == IDOK) {
      const CString& language = dialog.m_strLanguage;
      const int prefixLength = dialog.m_nGroupPrefixLength;
      // The range counts each keyword and each of its synonyms: a keyword with two synonyms moves
      // the bar by 3.
      int total = 0;
      for (const SUserFileImport& list : dialog.m_imports)
        for (const auto& [keyword, synonyms] : list.keywords) total += 1 + static_cast<int>(synonyms.size());
      OpenProgress(u"VXR_MDTHESMGRWND_IMPEXP_IMPORT_RKIPTCUSR", false, total);
      ULONGLONG lastUpdate = ::GetTickCount64();
      int count = 0;
      imported = true;
      for (const SUserFileImport& list : dialog.m_imports) {
        if (!imported) break;
        VXThesaurus::STEntry* entry = nullptr;
        if (!m_working.GetEntry(list.nTagID, entry)) {
          // No entry covers this tag yet, so one is made. It takes the tag's key as its ID and as
          // its name, once without a language and once in the chosen one.
          VXThesaurus::STEntry added;
          const CString key = m_pEngine->Metabase().GetTagKey(list.nTagID);
          added.ID = key;
          added.MDKeys.push_back(list.nTagID);
          added.Names.emplace_back(CString(), key.GetString());
          added.Names.emplace_back(language, key.GetString());
          // The local object was only the pattern. The second GetEntry makes the pointer refer to
          // the entry inside the copy, which the code below works on.
          if (m_working.AddEntry(added) != VXThesaurus::Ok || !m_working.GetEntry(list.nTagID, entry)) {
            imported = false;
            break;
          }
        }
        // Copied out, because the elements below are added by entry ID and the entry is fetched
        // anew before it is sorted.
        const CString entryID = entry->ID;
        // The texts added for this entry: a keyword listed twice comes once.
        std::set<CString> added;
        CString parentID, lastGroup;
        // Mode 0 replaces: the entry's elements go before the first keyword is added. In other
        // modes the new keywords join the existing ones.
        if (dialog.m_nMode == 0) m_working.DeleteEntryElements(entryID);
        for (const auto& [keyword, synonyms] : list.keywords) {
          const bool parentKeyword = !dialog.m_strParentPattern.IsEmpty() && keyword.Find(dialog.m_strParentPattern) >= 0;
          // A keyword that contains the parent pattern starts a new branch, so the parent of the
          // previous branch is dropped first.
          if (parentKeyword) parentID.Empty();
          if (prefixLength > 0) {
            const CString prefix = keyword.Left(prefixLength);
            // The group is looked up or made only when the prefix changes. With length 2, "01A",
            // "01B" and "02A" lead to the two groups "01" and "02", and "01B" reuses the parent
            // already set.
            if (lastGroup.IsEmpty() || lastGroup != prefix) {
              CString group = ThesImpFindByName(m_working, entryID, language, prefix);
              if (group.IsEmpty()) {
                VXThesaurus::SElement element;
                element.Names.emplace_back(language, prefix, CString());
                element.Flags = VXThesaurus::SElement::eFlagExcluded | VXThesaurus::SElement::eFlagGroup;
                m_working.AddElem(entryID, nullptr, false, element, 0);
                // The group's ID is found by name after the insert. If that fails the ID is empty,
                // and the previous parent stays in force.
                group = ThesImpFindByName(m_working, entryID, language, prefix);
              }
              if (!group.IsEmpty()) parentID = group;
            }
            lastGroup = prefix;
          }
          VXThesaurus::SElement element;
          element.Names.emplace_back(language, keyword, CString());
          for (const CString& synonym : synonyms) element.Synonyms.emplace_back(language, synonym.GetString());
          if (parentKeyword && dialog.m_nParentGroups)
            element.Flags = VXThesaurus::SElement::eFlagExcluded | VXThesaurus::SElement::eFlagGroup;
          // Starting with DuplicateName sends a keyword already in the set down the duplicate
          // branch without calling AddElem.
          VXThesaurus::EResult result = VXThesaurus::DuplicateName;
          if (!added.contains(keyword)) {
            // Without a parent both arguments change together: a null ID and false put the element
            // at the top level of the entry.
            result = m_working.AddElem(entryID, parentID.IsEmpty() ? nullptr : parentID.GetString(), !parentID.IsEmpty(),
                                       element, 0);
            if (result == VXThesaurus::Ok) {
              added.insert(keyword);
              if (parentKeyword) parentID = element.ID;
            }
          }
          if (result == VXThesaurus::DuplicateName) {
            // A duplicate is no error. If it is a parent keyword, the existing element of that
            // name becomes the parent, so the keywords after it still land below it.
            if (parentKeyword) parentID = ThesImpFindByName(m_working, entryID, language, keyword);
          } else if (result != VXThesaurus::Ok) {
            imported = false;
            // Leaves only the keyword loop; the test at the top of the outer loop then stops the
            // remaining lists.
            break;
          }
          ThrottledProgress(count, lastUpdate);
          if (ProgressCancelled()) {
            imported = false;
            break;
          }
          count += 1 + static_cast<int>(synonyms.size());
        }
        // Sorted once after all keywords of the list, and only if none failed; after a failure the
        // whole copy is replaced anyway.
        if (imported && m_working.GetEntry(entryID, entry)) m_working.SortEntry(*entry, true, nullptr);
        ++count;
      }
    }
  } catch (...) {
    ThesImpLog(u"CThesMgrWnd::ImportIPTCUserFile failed.", __LINE__);
    imported = false;
  }
  // Comes after the catch block, so success, cancel and exception all lose the dialog before the
  // window is refreshed.
  CloseProgress();
  if (imported) {
    m_bModified = true;
    FillEntryList(m_strEntryID);
  } else {
    m_working = backup;
    m_working.Live() = false;
    DropSnapshot(snapshot);
  }
  PostMessage(kMsgRefresh);
  return imported;
}

// ---- the import from the database

void CThesMgrWnd::OnImportDB() {
  CRKTaskThesaurusThesMgrWnd* snapshot = nullptr;
  try {
    const auto line = m_entryMap.find(m_nEntrySelection);
    VXThesaurus::STEntry* entry = nullptr;
    if (line != m_entryMap.end()) {
      snapshot = MakeSnapshot();
      const CString entryID = line->second;
      if (!m_working.GetEntry(entryID, entry) || entry->MDKeys.empty()) {
        // An entry without metadata tags has no values to fetch, so the undo step just made is
        // taken away again.
        DropSnapshot(snapshot);
      } else {
        // A copy, so the tag added below for this import does not become part of the entry.
        std::vector<UINT> tags = entry->MDKeys;
        VXMetabase& store = m_pEngine->Metabase();
        if (entryID == VXThesaurus::VIRTUAL_KEYWORDS) {
          const UINT keywords = store.GetTagOid(mbslot::kHierarchicalKeywords);
          // The keywords entry also reads the hierarchical keywords tag, unless its list already
          // has it; a second mention would read the same values twice.
          if (keywords && std::find(tags.begin(), tags.end(), keywords) == tags.end()) tags.push_back(keywords);
        }
        OpenProgress(u"VXR_MDTHESMGRWND_IMPEXP_IMPORT_DB_PROGRESS", true, 0);
        CRKTaskTransaction transaction(m_pEngine, false, u"void CThesMgrWnd::OnImportDB()", __LINE__);
        if (!transaction.Begin()) {
          DropSnapshot(snapshot);
        } else {
          const CString separator = StorePathSeparator();
          const CString language = m_working.LangID();
          // The most separators accepted so far in a path, kept across all tags of this import.
          int deepest = 0;
          bool cancelled = false;
          for (const UINT tag : tags) {
            if (cancelled) break;
            VXMetabase::CTagValues values(&store);
            // Every language is asked for: a tag whose values carry none
            // answers nothing for a language. Values in other languages are
            // left out below.
            if (!store.GetTopNValues(tag, values, nullptr, 0, nullptr)) continue;
            VXMetabase::CTagValues::STagData data;
            if (!values.GetData(tag, data)) continue;
            if (m_pProgress) {
              m_pProgress->SetPos(0);
              m_pProgress->SetRange(0, static_cast<int>(data.values.size()));
            }
            for (size_t i = 0; i < data.values.size() && !cancelled; ++i) {
              const CString& own = data.values[i].value.LangID();
              // A value passes if it has no language, if the thesaurus has none, or if the two
              // match without regard to case. For others the text stays empty, and the test below
              // skips them.
              CString text = own.IsEmpty() || language.IsEmpty() || own.CompareNoCase(language) == 0
                                 ? data.values[i].value.Value()
                                 : CString();
              // Paths may have been stored with other separators. With "|" in use and "/" among
              // the import characters, "A/B" becomes "A|B" and is then counted as a path.
              for (const CString& imported : store.ImportPathSepChars())
                if (!imported.IsEmpty() && imported != separator) text.Replace(imported, separator);
              if (!text.IsEmpty()) {
                const CString valueLanguage =
                    data.values[i].value.LangID().IsEmpty() ? language : data.values[i].value.LangID();
                const int levels = ThesImpCount(text, separator);
                if (levels == 0) {
                  // A single name has no parent, so its duplicates have to be looked for here
                  // before it is added.
                  if (!ThesImpHasTopLevelName(m_working, entryID, valueLanguage, text)) {
                    VXThesaurus::SElement element;
                    element.Names.emplace_back(valueLanguage, text, CString());
                    m_working.AddElem(entryID, nullptr, false, element, 0);
                  }
                } else {
                  bool add = true;
                  // The first path sets the mark without a question. Later the user is asked only
                  // if a path is deeper than both the mark and kLevelLimit; Yes raises the mark,
                  // so equally deep paths pass, while No skips this path and the next one as deep
                  // asks again.
                  if (deepest == 0) {
                    deepest = levels;
                  } else if (levels > deepest && levels > kLevelLimit) {
                    CRKResManager* resources = CRKResManager::Instance();
                    CRKTaskDialogParams params;
                    params.SetParamInt(u"{0}", levels);
                    add = resources && resources->ShowTaskDialog(u"VXR_MSG_THESAURUS_LEVEL_LIMIT_EXCEEDED", this,
                                                                 CRKResManager::kButtonYes | CRKResManager::kButtonNo,
                                                                 &params) == kThesImpYes;
                    if (add) deepest = levels;
                  }
                  if (add) m_working.AddElemFromPath(entryID, text, separator, valueLanguage, 0);
                }
              }
              // The cancel flag is read only at these steps, so a few more values may be added
              // after the click. A cancel ends the loops but keeps what was added; the sort and
              // the commit below still run.
              if (i % kDBProgressEvery == 0) {
                if (m_pProgress) m_pProgress->SetPos(static_cast<int>(i));
                cancelled = ProgressCancelled();
              }
            }
          }
          // Fetched again because elements have been added since the pointer was first obtained.
          if (m_working.GetEntry(entryID, entry)) m_working.SortEntry(*entry, true, nullptr);
          transaction.Commit();
        }
        CloseProgress();
      }
    }
  } catch (...) {
    ThesImpLog(u"CThesMgrWnd::OnImportDB failed.", __LINE__);
  }
  // Needed for the exception path, where the dialog may still be open; otherwise it finds nothing
  // to close.
  CloseProgress();
  ReloadTree();
  m_bModified = true;
}
