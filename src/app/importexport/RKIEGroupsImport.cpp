// The category import (see RKIEGroupsImport.h): its preset record, the run
// with its messages, and the reader of the category schema file. The two
// text readers are in RKIEGroupsImportLists.cpp.
#include "src/app/importexport/RKIEGroupsImport.h"

#include <memory>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/importexport/DlgImpExpGroupsImport.h"
#include "src/app/importexport/RKCategorySchema.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "ui/AfxWin.h"
#include "win32/ScopeExit.h"

namespace {

// The status that the engine and catalog calls below are compared with; a call that answers
// another value counts as failed.
constexpr DWORD kGroupsImportSuccess = 10001;
// Progress is reported once per this many folders, files or categories.
constexpr size_t kGroupsImportStep = 100;

// Null when the running application object is not a COrvidaApp, so a caller must test the result
// before use. InnerRunXML turns a null engine into the failed outcome.
CRKEngine5* GroupsImportEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// Gives an empty text when there is no resource manager, so progress texts and message parameters
// turn blank rather than stop the import.
CString GroupsImportString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// The line is the caller's, so the log entry points at the place that found the problem. Without a
// current log the warning is dropped.
void GroupsImportWarn(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddWarning(text.GetString(), 1, line, RK_SOURCE_FILE);
}

CString GroupsImportText(const _bstr_t& text) { return CString(text.GetString()); }

// Ids as the file carries them: leading decimal digits read as 64 bits and
// cut to 32; a text without leading digits is 0.
UINT GroupsImportId(const CString& text) {
  // Long digit strings wrap in 64 bits, which leaves the low 32 bits right: "4294967297" gives 1.
  // Reading stops at the first other character, so "12;7" gives 12 and "-5" gives 0.
  unsigned long long value = 0;
  for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    value = value * 10 + static_cast<unsigned>(text[i] - u'0');
  return static_cast<UINT>(value);
}

// iconindex and sortseq: an optional sign and leading digits, 32 bits.
int GroupsImportSigned(const CString& text) {
  // One sign at most is taken: "-12abc" gives -12, while "--3" has no digit after its sign and
  // gives 0.
  int i = 0;
  bool negative = false;
  if (i < text.GetLength() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // Keeps the value within 32 bits so that the next multiplication by ten cannot overflow.
    // Nothing is lost, since the result uses the low 32 bits only: "4294967297" becomes 1 at its
    // last digit.
    if (value > 0xFFFFFFFFll) value &= 0xFFFFFFFFll;
  }
  // Going through unsigned keeps the bit pattern: -1 becomes 0xFFFFFFFF and then the int -1 again.
  return static_cast<int>(static_cast<unsigned>(negative ? -value : value));
}

// The element children of an element by name: the first of each name, and
// every one of the names that repeat.
struct GroupsImportChildren {
  // Filled with try_emplace, so a repeated name keeps its first element here; the later ones are
  // found in the list below.
  std::map<CString, IXMLDOMElementPtr> first;
  // In the order of the file, which matters for repeated elements such as levels, separators and
  // replacements.
  std::vector<std::pair<CString, IXMLDOMElementPtr>> all;

  // A null element gives two empty tables, so callers need no test of their own. White space and
  // comments between the elements are skipped by the node type.
  explicit GroupsImportChildren(IXMLDOMElementPtr element) {
    for (IXMLDOMNodePtr node = element ? element->GetfirstChild() : IXMLDOMNodePtr(); node;
         node = node->GetnextSibling()) {
      if (node->GetnodeType() != NODE_ELEMENT) continue;
      const CString name = GroupsImportText(node->GetnodeName());
      IXMLDOMElementPtr child(node);
      first.try_emplace(name, child);
      all.emplace_back(name, child);
    }
  }
  bool Has(const char16_t* name) const { return first.count(name) != 0; }
  // False means that the element is absent and leaves the text as it was; an element that is
  // present but empty answers true with its empty text. ParseGroups relies on this difference to
  // choose between a value from the file and a default.
  bool Text(const char16_t* name, CString& text) const {
    const auto it = first.find(name);
    if (it == first.end()) return false;
    text = VXXML::NodeTypedValue(it->second);
    return true;
  }
  IXMLDOMElementPtr Element(const char16_t* name) const {
    const auto it = first.find(name);
    return it == first.end() ? IXMLDOMElementPtr() : it->second;
  }
  // Gives every element of the name in file order, empty ones included; a name that does not occur
  // gives an empty list.
  std::vector<CString> Texts(const char16_t* name) const {
    std::vector<CString> texts;
    for (const auto& [childName, child] : all)
      if (childName == name) texts.push_back(VXXML::NodeTypedValue(child));
    return texts;
  }
};

bool GroupsImportAttribute(IXMLDOMElementPtr element, const char16_t* name, CString& value) {
  return VXXML::HasAttribute(element, name, value);
}

// The base library's integer parser for a level's integers: a text that is no number leaves the value.
void GroupsImportLevelInt(const GroupsImportChildren& children, const char16_t* name, int& value) {
  CString text;
  // Parsed into a local first, so that a failed parse cannot disturb the level's default.
  int read = 0;
  if (children.Text(name, text) && !text.IsEmpty() && VXXML::ParseInt(text, read)) value = read;
}

}  // namespace

// ---- the preset

void CRKIEGroupsImport::SMyPreset::Reset() {
  File.Empty();
  Options = ImportFiles;
}

// The copy is a new heap object that belongs to the caller.
CRKImportExport::SPreset* CRKIEGroupsImport::SMyPreset::Clone() const { return new SMyPreset(*this); }

void CRKIEGroupsImport::SMyPreset::Assign(const SMyPreset& other) {
  if (&other == this) return;
  SPreset::Assign(other);
  File = other.File;
  Options = other.Options;
  Target = other.Target;
}

// The order of the fields is the stored form: the base's part, the version word, the file path,
// then options and target as unsigned integers. Load has to read in exactly this order, so a
// change here needs the same change there.
bool CRKIEGroupsImport::SMyPreset::Store(CRKFile* file) const {
  SPreset::Store(file);
  *file << kModuleVersion << File << static_cast<unsigned int>(Options) << static_cast<unsigned int>(Target);
  return true;
}

bool CRKIEGroupsImport::SMyPreset::Load(CRKFile* file) {
  SPreset::Load(file);
  // Read to move the stream past it; the fields after it are read the same way whatever its value.
  WORD version = 0;
  unsigned int options = 0, target = 0;
  *file >> version >> File >> options >> target;
  Options = options;
  Target = target;
  return true;
}

// ---- the module

CRKIEGroupsImport::~CRKIEGroupsImport() = default;

bool CRKIEGroupsImport::GetInfo() {
  SetBuiltInInfo(EBuiltIn::eGroupsImport);
  return true;
}

// The caller owns the preset. Its module id is the one under which Run asks the manager for the
// stored preset.
CRKImportExport::SPreset* CRKIEGroupsImport::CreatePreset() {
  auto* preset = new SMyPreset;
  preset->Reset();
  preset->Target = 1;
  preset->strModule = kModuleId;
  return preset;
}

// Blocks until the dialog closes. Every way out but OK is false, which Run takes as declined: it
// neither saves the preset nor imports.
bool CRKIEGroupsImport::ShowOptions(SMyPreset& preset, const SExecutionContext& scope, CWnd* parent) {
  CDlgImpExpGroupsImport dialog(preset, scope, parent);
  return dialog.DoModal() == IDOK;
}

// A quiet run is never seen as cancelled, whatever the manager says, so it goes on to its end or
// to a failure.
bool CRKIEGroupsImport::Cancelled() const { return !m_quiet && m_pManager && m_pManager->IsCancelled(); }

// Reports only when the handled number is a multiple of the step: with a step of 100, item 300 of
// 1200 reports 25 and item 301 nothing. The step is tested before the remainder is taken, and a
// count of zero is replaced by one, so neither can divide by zero.
void CRKIEGroupsImport::StepProgress(size_t handled, size_t count, size_t step) {
  if (m_pManager && step && handled % step == 0)
    m_pManager->SetProgress(static_cast<int>(handled * 100 / (count ? count : 1)));
}

// ParseGroups hands definitions to the data grouper manager while its transaction is still open.
// After a rollback that manager is opened again and the category cache invalidated, so that
// neither goes on with what the database no longer holds.
void CRKIEGroupsImport::AfterRollback(CRKEngine5& engine) {
  if (VXDataGrouperManager* definitions = engine.DataGrouperManager()) definitions->Open();
  engine.InvalidateGroupCache(0, false);
}

// Runs the whole import without a dialog or message: the quiet option silences Run, and the preset
// passed in keeps it from asking for one.
bool CRKIEGroupsImport::ImportCategories(const CString& path) {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  // A program without its manager yet (a database made at start-up) still
  // gets its categories, through a manager of the call's own.
  std::unique_ptr<CRKIEManager> own;
  CRKIEManager* manager = app ? app->GetIEManager() : nullptr;
  if (!manager) {
    own = std::make_unique<CRKIEManager>();
    manager = own.get();
  }
  CRKIEGroupsImport module;
  if (!module.GetInfo()) return false;
  std::unique_ptr<SPreset> made(module.CreatePreset());
  auto* preset = static_cast<SMyPreset*>(made.get());
  // Assigned, not added: this also drops the ImportFiles option that Reset has set, so a category
  // schema file is read without its folders, files and assignments.
  preset->Options = SMyPreset::ImportQuiet;
  preset->Target = 1;
  preset->File = path;
  return module.Run(manager, AfxGetMainWnd(), nullptr, preset, nullptr, u"");
}

// With a preset the import starts at once; without one the stored preset is fetched, shown in the
// option dialog and saved when confirmed. The file's extension then picks the reader, and the
// messages follow once the progress display has ended. Exceptions from the readers are caught here
// and become the failed outcome.
bool CRKIEGroupsImport::Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
                            const SExecutionContext* context, LPCWSTR /*presetName*/) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 5, u"CRKIEGroupsImport::Run", __LINE__, RK_SOURCE_FILE);
  m_pManager = manager;
  // The manager pointer is valid during this call only; the guard clears it on every way out,
  // early returns included.
  const auto clear = plat::MakeScopeExit([this] { m_pManager = nullptr; });
  m_warnings = false;
  m_recordErrors = false;
  m_created = 0;
  m_mapped = 0;
  // Starts as done: ParseGroups changes it only where it gives up, so a pass that reaches its end
  // leaves this value standing.
  m_outcome = EOutcome::eDone;
  m_quiet = false;
  if (navigation) navigation->kind = SNavigation::eNone;
  // Without a preset the option dialog is needed, and that needs a window to stand on.
  if (!manager || (!preset && !parent)) return false;
  CRKEngine5* engine = GroupsImportEngine();

  std::unique_ptr<SPreset> stored;
  bool result = false;
  bool declined = false;
  if (!preset) {
    // Owns the preset until the end of the call, since the plain pointer is later set to this same
    // object. A null or foreign preset fails the cast below and is handled like a declined dialog.
    stored.reset(manager->GetPreset(kModuleId, CString()));
    auto* editable = dynamic_cast<SMyPreset*>(stored.get());
    // A file dropped on the program replaces the stored path before the dialog opens, so the user
    // sees and confirms it. Of several dropped files the first is taken.
    if (editable && context && context->type == exctHDROP && !context->strings.empty())
      editable->File = context->strings.front();
    if (editable && ShowOptions(*editable, context ? *context : SExecutionContext(), parent)) {
      // Saved only after the user confirmed; a cancelled dialog leaves the stored preset as it
      // was, even if a dropped file had filled in the path.
      manager->SavePreset(*editable);
      preset = editable;
    } else {
      declined = true;
    }
  }
  const auto* own = declined ? nullptr : dynamic_cast<const SMyPreset*>(preset);
  if (!declined && !own) return false;

  if (own) {
    m_quiet = (own->Options & SMyPreset::ImportQuiet) != 0;
    const CString path = own->File;
    // Tested before the progress begins, so this return has nothing to end and no cache to
    // invalidate.
    if (path.IsEmpty() || !VXFileSystem::FileExistsStatic(path)) {
      if (parent && !m_quiet)
        if (CRKResManager* resources = CRKResManager::Instance()) {
          CRKTaskDialogParams params;
          params.SetParam(u"{0}", ShownPath(path));
          resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_FILE_DOES_NOT_EXIST", parent, CRKResManager::kButtonOK, &params);
        }
      return false;
    }
    manager->BeginProgress(this, !m_quiet, true, parent == nullptr);
    {
      // Declared inside the inner block so that it runs before ShowOutcome: the progress is over
      // when the message appears. It also runs after a caught exception, and the caches are
      // invalidated whatever the result, as the reader may have changed categories.
      const auto end = plat::MakeScopeExit([&] {
        if (engine) {
          engine->InvalidateGroupCache(0, false);
          engine->InvalidateGroupKWCache(false);
        }
        manager->EndProgress();
      });
      const int dot = path.ReverseFind(u'.');
      // A dot counts only behind the last separator: in "C:\a.b\list" the dot is at 4 and the last
      // backslash at 6, so there is no extension. A path without dot and separator compares -1
      // with -1 and has none either.
      CString extension = dot > path.ReverseFind(u'\\') && dot > path.ReverseFind(u'/') ? path.Mid(dot) : CString();
      // The comparisons below are made in capitals, so the schema's extension constant has to be
      // in capitals too.
      extension.MakeUpper();
      try {
        // Two extensions have readers of their own; every other file, also one without an
        // extension, goes to the tab reader.
        if (extension == u".RKCS")
          result = InnerRun3x(path, *own);
        else if (extension == RKCategorySchema::kExtension)
          result = InnerRunXML(path, parent, *own);
        else
          result = InnerRunTab(path);
      } catch (...) {
        if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
        m_outcome = EOutcome::eFailed;
        result = false;
      }
    }
    // Must come before the warnings test below: for an import done with errors ShowOutcome shows
    // nothing itself and sets the warnings flag instead.
    if (!m_quiet) ShowOutcome(parent, *own);
  }

  if (m_warnings && parent && !m_quiet)
    if (CRKResManager* resources = CRKResManager::Instance())
      resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_GROUP_IMPORT_WARNINGS", parent, CRKResManager::kButtonOK);

  // The data-driven categories follow what the import brought, off the
  // undo stack; an import that was rolled back or never began brought nothing.
  const bool changed = m_outcome == EOutcome::eDone || m_outcome == EOutcome::eDoneWithErrors;
  if (changed && engine && engine->IsOpen() && engine->DataGrouperManager()) {
    std::vector<UINT> dataDriven;
    if (engine->DataGrouperManager()->GetGroups(dataDriven, true, false) && !dataDriven.empty()) {
      CRKTaskGroup task(true);
      task.RefreshDD(dataDriven, parent);
    }
  }
  return result;
}

// Shows at most one message for the run's outcome. The main window stands in for a missing parent;
// with neither window there is no message.
void CRKIEGroupsImport::ShowOutcome(CWnd* parent, const SMyPreset& preset) {
  CRKResManager* resources = CRKResManager::Instance();
  CWnd* shownOn = parent ? parent : AfxGetMainWnd();
  if (!resources || !shownOn) return;
  CRKTaskDialogParams params;
  switch (m_outcome) {
    case EOutcome::eDone:
      // The first number counts the categories created, not those merged into existing ones; the
      // second counts the file ids that found a file in the database.
      params.SetParamUInt(u"{0}", m_created);
      params.SetParamUInt(u"{1}", m_mapped);
      resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_GROUP_IMPORT_COMPLETED", shownOn, CRKResManager::kButtonOK, &params);
      break;
    case EOutcome::eCancelled:
    case EOutcome::eFailed:
      // Cancelled and failed share one message; its second parameter is the text that tells them
      // apart.
      params.SetParam(u"{0}", ShownPath(preset.File));
      params.SetParam(u"{1}", GroupsImportString(m_outcome == EOutcome::eCancelled
                                                    ? u"VXR_IMPEXP_GROUPS_IMPORT_CANCELLED"
                                                    : u"VXR_IMPEXP_GROUPS_IMPORT_STOPPED"));
      resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_GROUP_IMPORT_FAILED", shownOn, CRKResManager::kButtonOK, &params);
      break;
    case EOutcome::eNoTransaction: {
      CRKEngine5* engine = GroupsImportEngine();
      // Here the message names the open database, not the imported file, since it is the database
      // that refused the transaction.
      params.SetParam(u"{0}", engine ? ShownPath(engine->DB().GetFileName()) : CString());
      resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_GROUP_IMPORT_NOTRANSACTION", shownOn, CRKResManager::kButtonOK,
                                &params);
      break;
    }
    case EOutcome::eDoneWithErrors:
      // Told by the warnings message after it.
      m_warnings = true;
      break;
    case EOutcome::eUnreadable:
      // The reader has shown the file-missing message.
      break;
  }
}

// ---- the category schema file

bool CRKIEGroupsImport::InnerRunXML(const CString& path, CWnd* parent, const SMyPreset& preset) {
  CRKEngine5* engine = GroupsImportEngine();
  if (!engine) {
    m_outcome = EOutcome::eFailed;
    return false;
  }
  try {
    IXMLDOMDocument2Ptr document;
    CString error;
    // The log gets the parser's own error text, while the user gets the general message about the
    // file. The unreadable outcome then keeps ShowOutcome from adding a second message.
    if (!VXXML::LoadDocument(path, document, error)) {
      if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(error.GetString(), __LINE__, RK_SOURCE_FILE);
      if (parent && !m_quiet)
        if (CRKResManager* resources = CRKResManager::Instance()) {
          CRKTaskDialogParams params;
          params.SetParam(u"{0}", ShownPath(path));
          resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_FILE_DOES_NOT_EXIST", parent, CRKResManager::kButtonOK, &params);
        }
      m_outcome = EOutcome::eUnreadable;
      return false;
    }
    std::map<UINT, SFolderRecord> folders;
    // Both lead from ids in the file to ids in the open database. Without the ImportFiles option
    // they stay empty, so every thumbnail named in the file becomes 0.
    IdMap folderMap, fileMap;
    if (preset.Options & SMyPreset::ImportFiles) {
      m_pManager->SetProgressText(GroupsImportString(u"VXR_IMPEXP_GROUPS_IMPORT_PROGRESS_FOLDERS"));
      ParseFolders(document, folders);
      // Cancelling is tested between the passes because the folder and file passes do not ask for
      // it themselves; a cancel takes effect when the current pass has ended.
      if (!Cancelled()) MapFolders(folders, *engine, folderMap);
      if (!Cancelled()) {
        m_pManager->SetProgressText(GroupsImportString(u"VXR_IMPEXP_GROUPS_IMPORT_PROGRESS_FILES"));
        ParseFiles(preset, document, folderMap, *engine, fileMap);
        // Counts ids of the file, so two entries that match the same database file count as two.
        m_mapped = static_cast<UINT>(fileMap.size());
      }
    }
    // No transaction is open yet at this point, so there is nothing to roll back.
    if (Cancelled()) {
      m_outcome = EOutcome::eCancelled;
      return false;
    }
    m_pManager->SetProgressText(GroupsImportString(u"VXR_IMPEXP_GROUPS_IMPORT_PROGRESS_GROUPS"));
    return ParseGroups(preset, document, fileMap, *engine);
  } catch (...) {
    // By now the guards in ParseGroups have run, so its transaction is already rolled back when
    // the exception is logged.
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  m_outcome = EOutcome::eFailed;
  return false;
}

// Collects the folder entries by their id in the file. An entry that lacks one of the three
// attributes is passed over, and of two entries with the same id the first stays.
void CRKIEGroupsImport::ParseFolders(IXMLDOMDocument2Ptr& document, std::map<UINT, SFolderRecord>& folders) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CRKIEGroupsImport::ParseFolders", __LINE__,
                                  RK_SOURCE_FILE);
  folders.clear();
  IXMLDOMNodeListPtr list = document->selectNodes(_bstr_t(u"category_schema/folders/folder"));
  const size_t count = list ? static_cast<size_t>(list->Getlength()) : 0;
  m_pManager->SetProgress(0);
  for (size_t i = 0; i < count; ++i) {
    IXMLDOMElementPtr element(list->Getitem(static_cast<LONG>(i)));
    CString oid, mediaId, serial;
    if (element && GroupsImportAttribute(element, u"oid", oid) && GroupsImportAttribute(element, u"mediaid", mediaId) &&
        GroupsImportAttribute(element, u"mediaserial", serial)) {
      SFolderRecord record;
      record.mediaId = mediaId;
      record.serial = RKCategorySchema::ParseMediaSerial(serial);
      record.path = VXXML::NodeTypedValue(element);
      folders.try_emplace(GroupsImportId(oid), record);
    }
    StepProgress(i + 1, count, kGroupsImportStep);
  }
  m_pManager->SetProgress(100);
}

// Looks up each folder by path, media id and serial. Unmatched folders do not stop the import:
// they are logged and raise the warnings message, and files that need them are then not found by
// name.
void CRKIEGroupsImport::MapFolders(std::map<UINT, SFolderRecord>& folders, CRKEngine5& engine, IdMap& folderMap) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CRKIEGroupsImport::MapFolders", __LINE__,
                                  RK_SOURCE_FILE);
  folderMap.clear();
  for (auto& [id, record] : folders) {
    // A copy gets the closing backslash for the lookup; the record keeps the path as the file had
    // it, for the log.
    CString folderPath = record.path;
    VXFileSystem::AppendBackslash(folderPath);
    // An empty media id is passed as null, not as an empty text.
    const UINT found = engine.GetFolderOid(folderPath, record.mediaId.IsEmpty() ? nullptr : record.mediaId.GetString(),
                                           record.serial);
    if (found) {
      record.mapped = true;
      folderMap.try_emplace(id, found);
    }
  }
  // Every matched folder adds exactly one entry, so a smaller map means that at least one was not
  // found.
  if (folderMap.size() < folders.size()) {
    m_warnings = true;
    GroupsImportWarn(u"Group Import: One or more folders could not be mapped to the target database. Listing folders: ",
                     __LINE__);
    for (const auto& [id, record] : folders) {
      if (record.mapped) continue;
      CString line;
      line.Format(u"    %s [%X]", record.path.GetString(), static_cast<unsigned>(record.serial));
      GroupsImportWarn(line, __LINE__);
    }
  }
}

// Matches each file entry with a database file, by name within its matched folder or, when the
// option is set, by checksum. What stays unmatched is gathered and logged once at the end.
void CRKIEGroupsImport::ParseFiles(const SMyPreset& preset, IXMLDOMDocument2Ptr& document, const IdMap& folderMap,
                                   CRKEngine5& engine, IdMap& fileMap) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CRKIEGroupsImport::ParseFiles", __LINE__,
                                  RK_SOURCE_FILE);
  fileMap.clear();
  std::vector<UINT> unmapped;
  IXMLDOMNodeListPtr list = document->selectNodes(_bstr_t(u"category_schema/files/file"));
  const size_t count = list ? static_cast<size_t>(list->Getlength()) : 0;
  const bool byChecksum = (preset.Options & SMyPreset::MatchByChecksum) != 0;
  m_pManager->SetProgress(0);
  for (size_t i = 0; i < count; ++i) {
    StepProgress(i, count, kGroupsImportStep);
    IXMLDOMElementPtr element(list->Getitem(static_cast<LONG>(i)));
    CString oidText, folderText, checksumText;
    if (!element || !GroupsImportAttribute(element, u"oid", oidText) ||
        !GroupsImportAttribute(element, u"folder", folderText))
      continue;
    const UINT oid = GroupsImportId(oidText);
    const CString name = VXXML::NodeTypedValue(element);
    const auto folder = folderMap.find(GroupsImportId(folderText));
    if (byChecksum) {
      // In checksum mode an entry without a readable checksum is left out of both the map and the
      // list of unmatched files.
      unsigned int checksum = 0;
      if (!GroupsImportAttribute(element, u"csum", checksumText) || checksumText.IsEmpty() ||
          !VXXML::ParseInt(checksumText, checksum))
        continue;
      // When a file of the same name lies in the matched folder, its folder's media serial narrows
      // the search; otherwise the search runs with 0.
      ULONG serial = 0;
      if (folder != folderMap.end())
        if (const UINT known = engine.GetFile(name, CRKEngine5::SInFolder{folder->second})) {
          CRKFolder5 record;
          if (engine.GetFolder(engine.GetFileFolder(known), &record) == kGroupsImportSuccess)
            serial = record.MediaSerialDW();
        }
      std::vector<UINT> found;
      if (engine.GetFile(checksum, serial, found) != kGroupsImportSuccess || found.empty()) {
        // The first search may have failed, so the list is emptied before asking again with serial
        // 0. The status of this second call is not needed: an empty list says enough.
        found.clear();
        engine.GetFile(checksum, 0, found);
      }
      // The first file of the checksum stands for the file's id.
      if (found.empty())
        unmapped.push_back(oid);
      else
        fileMap.try_emplace(oid, found.front());
    } else {
      // A name means something only within a folder, so a file of an unmatched folder is unmatched
      // without asking the engine.
      const UINT found =
          folder == folderMap.end() ? 0 : engine.GetFile(name, CRKEngine5::SInFolder{folder->second});
      if (found)
        fileMap.try_emplace(oid, found);
      else
        unmapped.push_back(oid);
    }
  }
  m_pManager->SetProgress(100);
  if (!unmapped.empty()) {
    m_warnings = true;
    GroupsImportWarn(
        u"Group Import: One or more files could not be mapped to the target database. Listing first 200 files: ",
        __LINE__);
    // Shortened for the log only; the warning has been raised already. The ids listed are those of
    // the file, as in "12,15,40", not ids of the database.
    if (unmapped.size() > kListedUnmapped) unmapped.resize(kListedUnmapped);
    CString listed;
    for (size_t i = 0; i < unmapped.size(); ++i) {
      CString number;
      number.Format(u"%u", unmapped[i]);
      if (i) listed += u',';
      listed += number;
    }
    GroupsImportWarn(listed, __LINE__);
  }
}

// Parent 0 stands for the top level. The answer is the first child with exactly this name, or 0
// when there is none or the parent cannot be read. Each call reads the children one by one, so
// ParseGroups keeps its own table of names instead.
UINT CRKIEGroupsImport::FindChildByName(CRKEngine5& engine, UINT parent, const CString& name) {
  std::vector<UINT> children;
  if (parent == 0) {
    engine.GetTopLevelGroups(children);
  } else {
    CRKGroup5 group;
    if (engine.GetGroup(parent, &group) != kGroupsImportSuccess) return 0;
    children = group.Children();
  }
  for (const UINT child : children) {
    CRKGroup5 group;
    if (engine.GetGroup(child, &group) == kGroupsImportSuccess && group.Name() == name) return child;
  }
  return 0;
}

namespace {

// A level of a data-driven definition from its element; false when its tag is unknown here.
bool GroupsImportLevel(IXMLDOMElementPtr element, CRKEngine5& engine, VXDataGrouper::SLevel& level) {
  const GroupsImportChildren children(element);
  CString text;
  if (!children.Text(u"tag", text)) return false;
  VXMetabase::STag tag;
  if (!engine.Metabase().GetTag(text, tag, true)) return false;
  level.tag = tag.oid;
  // The writer names the language "langid".
  if (children.Text(u"langid", text)) level.langid = text;
  for (const CString& extension : children.Texts(u"fileext"))
    level.fileext.push_back(RKCategorySchema::UnescapeSeparator(extension));
  const std::vector<CString> flags = children.Texts(u"flag");
  // Flags are replaced as a whole, and only if the file has at least one flag element.
  if (!flags.empty()) {
    DWORD parsed = 0;
    level.ParseFlags(flags, parsed);
    level.flags = parsed;
  }
  if (children.Text(u"datatype", text)) {
    text.Trim();
    level.datatype = level.ParseDataType(text);
  }
  GroupsImportLevelInt(children, u"normalize", level.normalize);
  if (children.Has(u"othername")) {
    children.Text(u"othername", text);
    level.othername = text;
  }
  // With the single rule an item must be exactly one character after unescaping, so an empty or
  // longer one is dropped; normsep uses this rule.
  const auto separators = [&](const char16_t* name, std::vector<CString>& list, bool single) {
    list.clear();
    for (const CString& item : children.Texts(name)) {
      const CString unescaped = RKCategorySchema::UnescapeSeparator(item);
      if (!single || unescaped.GetLength() == 1) list.push_back(unescaped);
    }
  };
  separators(u"hiersep", level.hiersep, false);
  separators(u"normsep", level.normsep, true);
  GroupsImportLevelInt(children, u"substrstart", level.substrstart);
  GroupsImportLevelInt(children, u"substrlen", level.substrlen);
  separators(u"tokensep", level.tokensep, false);
  level.replace.clear();
  level.filter.clear();
  level.range.clear();
  for (const auto& [name, child] : children.all) {
    if (name == u"replace") {
      const GroupsImportChildren pair(child);
      CString format, pattern;
      // Both halves are required. They are stored with the pattern first, though the format is
      // read first.
      if (pair.Text(u"format", format) && pair.Text(u"pattern", pattern))
        level.replace.emplace_back(RKCategorySchema::UnescapeSeparator(pattern),
                                   RKCategorySchema::UnescapeSeparator(format));
    } else if (name == u"filter") {
      level.filter.push_back(RKCategorySchema::UnescapeSeparator(VXXML::NodeTypedValue(child)));
    } else if (name == u"range") {
      const GroupsImportChildren bounds(child);
      CString lower, upper;
      double low = 0, high = 0;
      // A range needs two readable numbers: "5" and "10" give the pair 5 and 10, while an empty or
      // unreadable bound drops the whole range.
      if (bounds.Text(u"lower", lower) && bounds.Text(u"upper", upper) && !lower.IsEmpty() && !upper.IsEmpty() &&
          VXXML::ParseDouble(lower, low) && VXXML::ParseDouble(upper, high))
        level.range.emplace_back(low, high);
    }
  }
  GroupsImportLevelInt(children, u"autogroupstart", level.autogroupstart);
  GroupsImportLevelInt(children, u"autogrouplen", level.autogrouplen);
  return true;
}

// The data-driven definition of a cat element; false without a level.
bool GroupsImportParseDD(const GroupsImportChildren& cat, CRKEngine5& engine, VXDataGrouper::SData& data) {
  IXMLDOMElementPtr element = cat.Element(u"data");
  if (!element) return false;
  const GroupsImportChildren levels(element);
  for (const auto& [name, child] : levels.all) {
    if (name != u"level") continue;
    VXDataGrouper::SLevel level;
    if (GroupsImportLevel(child, engine, level)) data.levels.push_back(level);
  }
  return !data.levels.empty();
}

}  // namespace

// Merges the file's categories into the database within one transaction. A category whose name
// already exists under the same parent is updated, any other is created. Attributes, files and
// definitions are handled in the first loop, formulas in a second one after the batch has ended,
// and the commit comes last.
bool CRKIEGroupsImport::ParseGroups(const SMyPreset& preset, IXMLDOMDocument2Ptr& document, const IdMap& fileMap,
                                    CRKEngine5& engine) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CRKIEGroupsImport::ParseGroups", __LINE__,
                                  RK_SOURCE_FILE);
  // Only a pass that reached its end commits: a cancel or an exception
  // leaves the database as it was.
  CSQLiteTransaction transaction(&engine.DB(), false, u"CRKIEGroupsImport::ParseGroups", __LINE__);
  if (!transaction.BeginTrans(false, false)) {
    m_outcome = EOutcome::eNoTransaction;
    return false;
  }
  // Tells the guard below whether definitions were handed out that a rollback of the database
  // alone would leave behind.
  bool definitionsSet = false;
  // Runs on every way out but acts only while the transaction is open, so it does nothing after a
  // successful commit. The batch guard is declared later and therefore runs earlier: an open batch
  // is ended before the rollback.
  const auto undo = plat::MakeScopeExit([&] {
    if (transaction.IsOpen()) {
      transaction.Rollback();
      if (definitionsSet) AfterRollback(engine);
      m_created = 0;
    }
  });

  // The new categories go in as one batch: their parents are stored once
  // at its end rather than once per child.
  if (engine.BeginGroupBatch() != kGroupsImportSuccess) {
    m_outcome = EOutcome::eNoTransaction;
    return false;
  }
  const auto unbatch = plat::MakeScopeExit([&] {
    // Acts on early returns and exceptions; the regular end of the batch is further below.
    if (engine.InGroupBatch()) engine.EndGroupBatch(false);
  });

  // From a category's id in the file to its id in the database. Only categories already stored are
  // in it, which is why a parent must come before its children.
  IdMap categoryMap;
  // Keyed by database id: if two entries of the file merge into one category, the later formula
  // wins.
  std::map<UINT, CString> formulas;
  std::map<UINT, std::map<CString, UINT>> siblings;
  IXMLDOMNodeListPtr list = document->selectNodes(_bstr_t(u"category_schema/categories/cat"));
  const size_t count = list ? static_cast<size_t>(list->Getlength()) : 0;
  const bool withFiles = (preset.Options & SMyPreset::ImportFiles) != 0;
  // A default category that supplies the value for an absent element. An update therefore resets
  // an existing category's icon, thumbnail, sort sequence and colours when the file leaves them
  // out; the description is the exception and stays.
  const CRKGroup5 fresh;
  m_pManager->SetProgress(0);
  for (size_t i = 0; i < count; ++i) {
    Row(i);
    // Skips the first round, then reports and looks for a cancel once per hundred categories.
    // Leaving here rolls back all that was stored so far.
    if (i && i % kGroupsImportStep == 0) {
      m_pManager->SetProgress(static_cast<int>(i * 100 / count));
      if (Cancelled()) {
        m_outcome = EOutcome::eCancelled;
        return false;
      }
    }
    IXMLDOMElementPtr element(list->Getitem(static_cast<LONG>(i)));
    CString oidText, parentText, name;
    if (!element || !GroupsImportAttribute(element, u"oid", oidText)) continue;
    const GroupsImportChildren cat(element);
    // A category without parent or name element is skipped, and so gets no entry in the map; its
    // children then land on the top level.
    if (!cat.Text(u"parent", parentText) || !cat.Text(u"name", name)) continue;
    // A parent that is no earlier category of the file is the top level:
    // a later one, the exporting database's root, or one of a loop.
    const auto mappedParent = categoryMap.find(GroupsImportId(parentText));
    const UINT parent = mappedParent == categoryMap.end() ? 0 : mappedParent->second;

    CRKGroup5 group;
    group.Parent() = parent;
    group.Name() = name;
    // The children of each parent by name, read once: a file of many
    // siblings asks for each of them.
    auto known = siblings.find(parent);
    if (known == siblings.end()) {
      known = siblings.emplace(parent, std::map<CString, UINT>()).first;
      std::vector<UINT> children;
      if (parent == 0) {
        engine.GetTopLevelGroups(children);
      } else {
        CRKGroup5 above;
        if (engine.GetGroup(parent, &above) == kGroupsImportSuccess) children = above.Children();
      }
      for (const UINT child : children) {
        CString childName;
        int sequence = 0;
        // Used for the name alone, which spares loading each child; the sequence is a required
        // output that nothing reads. If two children share a name, the first is kept.
        if (engine.Catalog().GetGroupSortInfo(child, sequence, childName) == kGroupsImportSuccess)
          known->second.try_emplace(childName, child);
      }
    }
    const auto same = known->second.find(name);
    const UINT existing = same == known->second.end() ? 0 : same->second;
    // Replaces the parent and name set above by the stored record, so whatever is not written
    // below stays as it was. A category that cannot be read is skipped rather than created a
    // second time.
    if (existing && engine.GetGroup(existing, &group) != kGroupsImportSuccess) continue;
    const bool isNew = existing == 0;

    CString text;
    if (cat.Text(u"desc", text)) group.Description() = text;
    group.IconIndex() = cat.Text(u"iconindex", text) ? GroupsImportSigned(text) : fresh.IconIndex();
    if (cat.Text(u"thumbnail", text)) {
      // The element holds a file id of the schema file, so it has to go through the map; an
      // unmatched file leaves the category without a thumbnail.
      const auto file = fileMap.find(GroupsImportId(text));
      group.Thumbnail() = file == fileMap.end() ? 0 : file->second;
    } else {
      group.Thumbnail() = fresh.Thumbnail();
    }
    group.SortSequence() = cat.Text(u"sortseq", text) ? GroupsImportSigned(text) : fresh.SortSequence();
    DWORD coding = cat.Text(u"colorcoding", text) ? RKCategorySchema::ParseColorCoding(text) : 0;
    // A top-level category cannot take the value 2; it is cleared here and the default is used in
    // the next line.
    if (coding == 2 && parent == 0) coding = 0;
    group.ColorCodeSettings() = coding ? coding : fresh.ColorCodeSettings();
    // Clears exactly the bits that the elements below decide, so other flags of an existing
    // category survive. It also means that an element missing from the file, such as "protected",
    // switches its flag off.
    DWORD flags = group.Flags() & ~static_cast<DWORD>(0x1000 | 0x2000 | 0x2 | 0x4 | 0x8 | 0x10 | CRKGroup5::eFlagSealed);
    COLORREF color = COLORREF(0);
    // Three cases: a readable colour sets flag and value, a missing element leaves the flag off
    // and takes the default colour, and an unreadable one leaves the flag off and the colour
    // untouched.
    if (cat.Text(u"textcolor", text) && VXXML::ParseColor(text, color)) {
      flags |= 0x1000;
      // Keeps the low 24 bits, so 0xFF123456 is stored as 0x123456.
      group.TextColor() = COLORREF(color & 0xFFFFFFu);
    } else if (!cat.Has(u"textcolor")) {
      group.TextColor() = fresh.TextColor();
    }
    if (cat.Text(u"backcolor", text) && VXXML::ParseColor(text, color)) {
      flags |= 0x2000;
      group.BackColor() = COLORREF(color & 0xFFFFFFu);
    } else if (!cat.Has(u"backcolor")) {
      group.BackColor() = fresh.BackColor();
    }
    if (cat.Has(u"protected")) flags |= 0x2;
    if (cat.Text(u"autounassign", text)) {
      if (text == u"all")
        flags |= 0x4;
      else if (text == u"parent" && parent != 0)
        flags |= 0x8;
    }
    if (cat.Has(u"nocalc")) flags |= 0x10;
    if (cat.Has(u"sealed")) flags |= CRKGroup5::eFlagSealed;
    group.Flags() = flags;

    if (withFiles && cat.Text(u"files", text)) {
      CBitVector files;
      // Starts from the files already assigned; the loop adds to that set before it is written
      // back.
      group.GetFiles(engine.Catalog(), files);
      // Assignments are only added, never taken away.
      for (int at = 0; at < text.GetLength();) {
        // The last id needs no separator after it. For "12;15;" the loop reads 12 from position 0
        // and 15 from position 3, then stops at 6, the length. Ids that found no file in the
        // database are passed over.
        int end = text.Find(u';', at);
        if (end < 0) end = text.GetLength();
        const auto file = fileMap.find(GroupsImportId(text.Mid(at, end - at)));
        if (file != fileMap.end()) files.Set(file->second);
        at = end + 1;
      }
      group.SetFiles(engine.Catalog(), files);
    }
    VXDataGrouper::SData data;
    const bool dataDriven = GroupsImportParseDD(cat, engine, data);

    const DWORD stored = isNew ? engine.AddGroupToBatch(&group) : engine.SetGroup(&group, 0, 0);
    // One category that cannot be stored does not end the import. It stays out of the map, so its
    // children are placed on the top level.
    if (stored != kGroupsImportSuccess) continue;
    if (isNew) {
      ++m_created;
      // Makes the new category known under its parent, so a later entry with the same parent and
      // name updates it instead of creating a twin.
      known->second.try_emplace(name, group.Oid());
    }
    // If the file uses an id twice, children refer to the first category stored under it.
    categoryMap.try_emplace(GroupsImportId(oidText), group.Oid());
    // Only noted here. A category without this element keeps the formula it already has.
    if (cat.Text(u"expression", text)) formulas[group.Oid()] = text;
    if (dataDriven) {
      // Set before the calls, so that an exception inside them still leads to the clean-up after
      // the rollback.
      definitionsSet = true;
      if (VXDataGrouperManager* definitions = engine.DataGrouperManager()) {
        definitions->SetGroupData(group.Oid(), data);
        definitions->SetGroupPending(group.Oid(), true);
      }
    }
  }

  // Must come before the formulas, which read the categories back and need them stored. If it
  // fails, the guard rolls everything back.
  if (engine.EndGroupBatch(true) != kGroupsImportSuccess) {
    m_outcome = EOutcome::eFailed;
    return false;
  }

  // Formulas once every category of the file exists: one may name a later one.
  m_pManager->SetProgress(0);
  size_t handled = 0;
  for (const auto& [id, formula] : formulas) {
    CRKGroup5 group;
    if (engine.GetGroup(id, &group) == kGroupsImportSuccess) {
      const CRKGroupParser::SError parsed = group.SetExpression(engine.Catalog(), formula);
      // A formula that cannot be parsed costs only itself: the category is logged by its full
      // name, is not stored again, and the loop goes on.
      if (parsed.Code != static_cast<int>(kGroupsImportSuccess)) {
        CString fullName;
        engine.GetFullGroupName(id, fullName);
        CString line;
        line.Format(u"Invalid expression for category '%s'", fullName.GetString());
        GroupsImportWarn(line, __LINE__);
      } else {
        engine.SetGroup(&group, 8, 0);
      }
    }
    // The loop body runs only when there is a formula, so the division is never by zero.
    m_pManager->SetProgress(static_cast<int>(++handled * 100 / formulas.size()));
  }
  // The last point at which a cancel counts: the formula loop does not ask, but as nothing is
  // committed yet, one made during it still undoes the whole import.
  if (Cancelled()) {
    m_outcome = EOutcome::eCancelled;
    return false;
  }
  // On failure the outcome is set here, and the guard rolls back if the transaction is still open.
  if (!transaction.Commit()) {
    m_outcome = EOutcome::eFailed;
    return false;
  }
  m_pManager->SetProgress(100);
  return true;
}
