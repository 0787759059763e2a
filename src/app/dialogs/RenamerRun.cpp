// CRenamer (Renamer.h): the rename run in its four phases (the new names,
// the move folders, the collisions with their unique numbers and the copy
// destinations, the file operations) with its start and end; the renamer
// object is in RenamerFiles.cpp, the presets in Renamer.cpp.
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "base/VXStringHelper.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "base/VXRegExp.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "engine/query/RKVarParser.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/Renamer.h"
#include "src/app/fileops/OrvidaFileOpUI.h"
#include "src/app/tasks/RKTasksRelations.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/settings/RKVarParserContextRenamer.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"

namespace {

using RenamerRunOp = CRenamer::SOperation;
using RenamerRunRec = CRenamer::SFileRec;

constexpr int kRenamerRunTrackLevel = 10;
constexpr DWORD kRenamerRunSuccess = 10001;
constexpr int kRenamerRunPhaseNames = 1;
constexpr int kRenamerRunPhaseFolders = 2;
constexpr int kRenamerRunPhaseUnique = 3;
constexpr int kRenamerRunPhaseFiles = 4;
constexpr int kRenamerRunLastNumber = 9998;
// The engine's file operations keep the catalogue's name case as given.
constexpr UINT kRenamerRunFileOpFlags = 0x4000;
// The callback hears of every tenth record.
constexpr size_t kRenamerRunProgressStep = 10;
constexpr LCID kRenamerRunUserLocale = 0x400;
constexpr int kRenamerRunMinWidth = 1;
constexpr int kRenamerRunMaxWidth = 99;

struct SRenamerRunPicture {
  int type;
  const char16_t* picture;
};

// The date and time operations that are a strftime picture each.
constexpr SRenamerRunPicture kRenamerRunPictures[] = {
    {RenamerRunOp::eTypeDateYYMMDD, u"%y%m%d"},      {RenamerRunOp::eTypeDateYY_MM_DD, u"%y-%m-%d"},
    {RenamerRunOp::eTypeDateYYYYMMDD, u"%Y%m%d"},    {RenamerRunOp::eTypeDateYYYY_MM_DD, u"%Y-%m-%d"},
    {RenamerRunOp::eTypeDateDDMMYY, u"%d%m%y"},      {RenamerRunOp::eTypeDateDD_MM_YY, u"%d-%m-%y"},
    {RenamerRunOp::eTypeDateDDMMYYYY, u"%d%m%Y"},    {RenamerRunOp::eTypeDateDD_MM_YYYY, u"%d-%m-%Y"},
    {RenamerRunOp::eTypeDateYear2, u"%y"},           {RenamerRunOp::eTypeDateYear, u"%Y"},
    {RenamerRunOp::eTypeDateMonth, u"%m"},           {RenamerRunOp::eTypeDateDay, u"%d"},
    {RenamerRunOp::eTypeTimeHH_MM_SS, u"%H-%M-%S"},  {RenamerRunOp::eTypeTimeHour, u"%H"},
    {RenamerRunOp::eTypeTimeHour12, u"%I"},          {RenamerRunOp::eTypeTimeMinute, u"%M"},
    {RenamerRunOp::eTypeTimeSecond, u"%S"},          {RenamerRunOp::eTypeTimeAmPm, u"%p"},
};

const char16_t* RenamerRunPicture(int type) {
  for (const SRenamerRunPicture& p : kRenamerRunPictures)
    if (p.type == type) return p.picture;
  return nullptr;
}

bool RenamerRunIsDateType(int type) {
  return RenamerRunPicture(type) != nullptr || type == RenamerRunOp::eTypeSubSeconds ||
         (type >= RenamerRunOp::eTypeMonthShort && type <= RenamerRunOp::eTypeQuarter && type % 10 == 0);
}

int RenamerRunWidth(int number) { return std::clamp(number, kRenamerRunMinWidth, kRenamerRunMaxWidth); }

bool RenamerRunIsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The part of the text from start with at most count characters, taken
// within the text only: a start before it counts from its beginning, one
// beyond it gives the empty text.
CString RenamerRunPart(const CString& text, __int64 start, __int64 count) {
  const __int64 length = text.GetLength();
  start = std::clamp<__int64>(start, 0, length);
  count = std::clamp<__int64>(count, 0, length - start);
  return text.Mid(static_cast<int>(start), static_cast<int>(count));
}

CTZLLogfile* RenamerRunLog() { return COrvidaApp::CurrentLog(); }

// One file's name as the operations build it.
struct SRenamerRunName {
  CString name;
  CString oldName;
  CString folder;
  CString extension;
  COleDateTime date;
  int subSeconds = 0;
  size_t position = 0;
};

// Folder (with its backslash), name and extension (with its dot) of the
// old path, as the path has them: a page of names splits without asking
// the file system.
void RenamerRunSplit(const CString& oldPath, SRenamerRunName& work) {
  const std::u16string_view path = oldPath.view();
  work.extension = CString(VXFileSystem::GetExtViewFromFileName(path));
  const size_t slash = path.rfind(u'\\');
  const size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
  work.folder = CString(path.substr(0, nameStart));
  work.oldName = CString(path.substr(nameStart, path.size() - nameStart - work.extension.GetLength()));
}

// A regular expression of one operation, compiled again only when the
// expanded text changes from one file to the next.
struct SRenamerRunPattern {
  CString text;
  bool caseSensitive = false;
  bool ready = false;
  bool compiles = false;
  CString error;
  VXRegExp expression;
};


// The folder of a path with its backslash; empty for a bare name.
CString RenamerRunFolderOf(const CString& path) {
  const int slash = path.ReverseFind(u'\\');
  return slash < 0 ? CString() : path.Left(slash + 1);
}

CString RenamerRunUpper(const CString& text) {
  CString upper = text;
  upper.MakeUpper();
  return upper;
}

// A drive path (C:\...) or a share (\\server\...): a folder template that
// lost its start to an empty variable would otherwise land in the working
// folder or at the top of the drive.
bool RenamerRunIsAbsolute(const CString& folder) {
  const std::u16string_view path = folder.view();
  if (path.size() >= 3 && path[1] == u':' && path[2] == u'\\' &&
      ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')))
    return true;
  return path.size() > 2 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'\\';
}

// The components "." and ".." of a path, either slash separating.
size_t RenamerRunDotComponents(const CString& text) {
  size_t count = 0;
  size_t start = 0;
  const std::u16string_view path = text.view();
  for (size_t k = 0; k <= path.size(); ++k) {
    if (k < path.size() && path[k] != u'\\' && path[k] != u'/') continue;
    const std::u16string_view part = path.substr(start, k - start);
    if (part == u"." || part == u"..") ++count;
    start = k + 1;
  }
  return count;
}

// Every doubled backslash made single, but the two that open a share.
CString RenamerRunSingleBackslashes(const CString& folder) {
  const std::u16string_view path = folder.view();
  std::u16string single;
  single.reserve(path.size());
  for (size_t k = 0; k < path.size(); ++k) {
    if (k >= 2 && path[k] == u'\\' && !single.empty() && single.back() == u'\\') continue;
    single += path[k];
  }
  return CString(single);
}

// The listing of the file at the path does not tell a name that differs
// only in case: such a file is the file being renamed, not another one.
bool RenamerRunTakenOnDisk(const CString& path) {
  if (!VXFileSystem::FileExistsStatic(path)) return false;
  VXFSFile listed;
  return !listed.Load(path) || listed.Name() == VXFileSystem::GetNameExtFromFileName(path);
}

// What building a file's copy destinations came to.
enum class ERenamerRunCopies { eBuilt, eExists, eNotExpanded };
}  // namespace

// The steps of one run, in the order Execute takes them. Every way out of
// the run, an exception included, leaves the parser's live mode and the
// application's variables of a preview as the caller had them.
class CRenamer::CRun {
 public:
  CRun(CRenamer& renamer, const SPreset& preset, std::vector<SFileRec>& files, bool preview,
       PFNRENAMECALLBACK callback, DWORD_PTR value)
      : m_renamer(renamer), m_preset(preset), m_files(files), m_preview(preview), m_callback(callback) {
    m_data.dwCallerValue = value;
  }

  bool Execute();

 private:
  bool Report(int phase, const SFileRec* record, UINT percent);
  bool Progress(int phase, size_t index);
  void ResetRecords();
  void MarkBuddies();
  void HandProjectCodes();
  bool BuildNames();
  bool BuildName(size_t index, SFileRec& record);
  void TakeDate(UINT fileId, const CRKCatFile5& file, SRenamerRunName& work) const;
  bool Apply(size_t opIndex, const SOperation& op, SRenamerRunName& work, SFileRec& record);
  bool ApplyText(const SOperation& op, SRenamerRunName& work);
  bool ApplyReplace(size_t opIndex, const SOperation& op, SRenamerRunName& work);
  void ApplyPart(const SOperation& op, SRenamerRunName& work) const;
  void ApplyDigits(int type, SRenamerRunName& work) const;
  void ApplyDate(int type, SRenamerRunName& work) const;
  void ApplyCounters(const SOperation& op, SRenamerRunName& work, SFileRec& record);
  CString Extension(const SRenamerRunName& work) const;
  bool Expand(const CString& text, CString& out);
  SRenamerRunPattern* Pattern(size_t opIndex, const SOperation& op, const CString& text);
  void LogFailures() const;
  bool MoveFolders();
  bool BuildFolder(const SOperation& op, const CString& tokenPath, CString& folder);
  bool BuildPath(const SOperation& op, const CString& tokenPath, const CString& nameExt, CString& path);
  bool MakeUnique();
  void Settle(SFileRec& record);
  void MarkCollisions();
  ERenamerRunCopies BuildCopies(const SFileRec& record, const CString& newPath, std::vector<CString>& copies);
  void TakeCopyOperation(SFileRec& record) const;
  bool Numbered(SFileRec& record);
  bool RunFileOps();
  void CopyAndRename(SFileRec& record, COrvidaFileOpUI& ui, std::unique_ptr<CRKTaskRelations>& relations);

  CRenamer& m_renamer;
  const SPreset& m_preset;
  std::vector<SFileRec>& m_files;
  const bool m_preview;
  PFNRENAMECALLBACK m_callback;
  SCallbackData m_data;
  __int64 m_counter = 0;
  bool m_takesMetadataDate = false;
  // By the operation's place in the preset.
  std::map<size_t, SRenamerRunPattern> m_patterns;
  std::set<size_t> m_patternsLogged;
  // Phase 3: the upper-case new paths settled so far, and for each
  // numbered name the first number that may still be free in that set.
  std::set<CString> m_taken;
  std::unordered_map<std::u16string, int> m_firstFree;
  bool m_hasCopies = false;
};

bool CRenamer::RunRename(const SPreset& preset, std::vector<SFileRec>& files, bool bPreview,
                         PFNRENAMECALLBACK pfnCallback, DWORD_PTR dwCallerValue, CRKProgressDialog* pProgress) {
  CTZLogfileMethodTracker tracker(RenamerRunLog(), kRenamerRunTrackLevel, u"CRenamer::RunRename", __LINE__,
                                  RK_SOURCE_FILE);
  // The program's file-operation interface brings its own progress dialog.
  (void)pProgress;
  return Guarded(__LINE__, RK_SOURCE_FILE, [&] {
    CRun run(*this, preset, files, bPreview, pfnCallback, dwCallerValue);
    return run.Execute();
  });
}

bool CRenamer::CRun::Execute() {
  CRKVarContext& context = *m_renamer.m_varContext;
  CRKVarParser& parser = *context.m_parser;
  const bool wasLive = parser.GetLiveMode();
  int snapshot = 0;
  const auto restore = plat::MakeScopeExit([&] {
    parser.SetLiveMode(wasLive);
    if (snapshot != 0) context.RestoreAppVariables(snapshot);
  });
  m_counter = m_renamer.m_nSequenceStart;
  Report(kRenamerRunPhaseNames, nullptr, 0);  // a cancel cannot come before anything began
  parser.SetLiveMode(!m_preview);
  // A preview's running numbers count on in the parser: they go back at the end.
  if (m_preview) snapshot = context.SaveAppVariables();
  m_renamer.SortFiles(m_preset, m_files);
  ResetRecords();
  MarkBuddies();
  HandProjectCodes();
  bool finished = BuildNames();
  const auto hasType = [this](int type) {
    return std::any_of(m_preset.operations.begin(), m_preset.operations.end(),
                       [type](const SOperation& op) { return op.nType == type; });
  };
  m_hasCopies = hasType(SOperation::eTypeCopy);
  if (finished && hasType(SOperation::eTypeMove)) finished = MoveFolders();
  if (finished) finished = MakeUnique();
  if (finished && !m_preview) finished = RunFileOps();
  if (!m_preview) {
    LogFailures();
    m_renamer.m_nSequenceStart = m_counter;
  }
  return finished;
}

bool CRenamer::CRun::Report(int phase, const SFileRec* record, UINT percent) {
  if (!m_callback) return true;
  m_data.nPhase = phase;
  m_data.pRecord = record;
  m_data.nPercent = percent;
  return m_callback(&m_data);
}

bool CRenamer::CRun::Progress(int phase, size_t index) {
  if (index % kRenamerRunProgressStep != 0) return true;
  const auto percent = static_cast<UINT>(index * 100 / m_files.size());
  return Report(phase, &m_files[index], percent);
}

// The sorter answers for ids; each record goes where the first unplaced
// occurrence of its id went, so an id listed twice keeps both records.
bool CRenamer::SortFiles(const SPreset& preset, std::vector<SFileRec>& files) const {
  if (preset.strSortDef.IsEmpty() || !m_pEngine || files.size() < 2) return false;
  CRKSortDefinition definition;
  if (!m_pEngine->GetSortDefinition(preset.strSortDef, definition)) return false;
  std::vector<UINT> ids;
  ids.reserve(files.size());
  for (const SFileRec& file : files) ids.push_back(file.nFileId);
  CRKSorter sorter(m_pEngine);
  if (sorter.SortFiles(ids, definition, 0, 0, false) != kRenamerRunSuccess || ids.size() != files.size()) return false;
  std::multimap<UINT, size_t> places;
  for (size_t k = 0; k < files.size(); ++k) places.emplace(files[k].nFileId, k);
  std::vector<SFileRec> sorted;
  sorted.reserve(files.size());
  for (UINT id : ids) {
    const auto place = places.find(id);
    if (place == places.end()) return false;  // not the ids it was given: keep the order
    sorted.push_back(std::move(files[place->second]));
    places.erase(place);
  }
  files = std::move(sorted);
  return true;
}

void CRenamer::CRun::ResetRecords() {
  for (SFileRec& file : m_files) file.ResetForRun();
}

void CRenamer::CRun::MarkBuddies() {
  CRKEngine5* engine = m_renamer.m_pEngine;
  if (!engine) return;
  CBitVector named;
  for (const SFileRec& file : m_files)
    if (file.nStatus == SFileRec::kStatusNewName) named.Set(file.nFileId);
  CBitVector buddies;
  if (named.Count() == 0 || !engine->RelationManager().GetBuddyFiles(named, buddies)) return;
  for (SFileRec& file : m_files)
    if (file.nStatus == SFileRec::kStatusNewName && buddies.Test(file.nFileId)) file.nStatus = SFileRec::kStatusBuddy;
}

void CRenamer::CRun::HandProjectCodes() {
  auto* context = dynamic_cast<CRKVarParserContextRenamer*>(
      m_renamer.m_varContext->GetContext(CRKVarContext::eContextRenamer));
  if (!context) return;
  std::vector<CRKVarParserContextRenamer::SSetupItem> items;
  for (const SOperation& op : m_preset.operations) items.push_back({op.nType, op.strText});
  context->SetProjectCodes(items);
}

// Phase 1; false when the callback cancelled it.
bool CRenamer::CRun::BuildNames() {
  m_takesMetadataDate =
      std::any_of(m_preset.operations.begin(), m_preset.operations.end(),
                  [](const SOperation& op) { return op.nType == SOperation::eTypeSubSeconds; });
  for (size_t k = 0; k < m_files.size(); ++k) {
    SFileRec& record = m_files[k];
    if (!record.TakesPart() || !BuildName(k, record)) continue;
    if (!Progress(kRenamerRunPhaseNames, k)) return false;
  }
  return Report(kRenamerRunPhaseNames, nullptr, 100);
}

// False for a file the engine does not find (status 100), which is not
// counted as worked on.
bool CRenamer::CRun::BuildName(size_t index, SFileRec& record) {
  m_renamer.m_varContext->SetFile(record.nFileId, false);
  SRenamerRunName work;
  RenamerRunSplit(record.strPath, work);
  work.position = index + 1;
  CRKCatFile5 file;
  CRKEngine5* engine = m_renamer.m_pEngine;
  if (!engine || engine->GetFile(record.nFileId, &file) != kRenamerRunSuccess) {
    record.nStatus = SFileRec::kStatusNoLocation;
    return false;
  }
  TakeDate(record.nFileId, file, work);
  for (size_t k = 0; k < m_preset.operations.size(); ++k) {
    if (Apply(k, m_preset.operations[k], work, record)) continue;
    record.nStatus = SFileRec::kStatusNotExpanded;
    return true;
  }
  const CString name = MakeValidFileName(work.name);
  record.strNewName = work.folder + name + MakeValidFileName(Extension(work));
  record.nStatus = IsEmptyName(name) ? SFileRec::kStatusEmptyName : SFileRec::kStatusNewName;
  return true;
}

// The catalogue's date in local time; with a sub-seconds operation the
// metadata's date and sub-seconds, as far as the metadata can be read.
void CRenamer::CRun::TakeDate(UINT fileId, const CRKCatFile5& file, SRenamerRunName& work) const {
  work.date = file.GetEffectiveDate();
  work.subSeconds = 0;
  if (!m_takesMetadataDate) return;
  VXMetabase& metabase = m_renamer.m_pEngine->Metabase();
  VXMetabase::CTagValues values(&metabase);
  if (!metabase.GetFileValues(fileId, values, nullptr, nullptr, false)) return;
  values.GetFileDateTime(fileId, work.date, work.subSeconds, nullptr, nullptr, false);
}

// False when the name cannot be built (status 110).
bool CRenamer::CRun::Apply(size_t opIndex, const SOperation& op, SRenamerRunName& work, SFileRec& record) {
  switch (op.nType) {
    case SOperation::eTypeText:
      return ApplyText(op, work);
    case SOperation::eTypeProjectCode:
      work.name += op.strText;
      return true;
    case SOperation::eTypeRemove:
    case SOperation::eTypeReplace:
      return ApplyReplace(opIndex, op, work);
    case SOperation::eTypeKeepPart:
    case SOperation::eTypeKeepPartFromEnd:
      ApplyPart(op, work);
      return true;
    case SOperation::eTypeUpperName:
      work.name.MakeUpper();
      return true;
    case SOperation::eTypeLowerName:
      work.name.MakeLower();
      return true;
    case SOperation::eTypeOriginalName:
      work.name += work.oldName;
      return true;
    case SOperation::eTypeRemoveLeadingDigits:
    case SOperation::eTypeRemoveTrailingDigits:
    case SOperation::eTypeRemoveDigits:
    case SOperation::eTypeFirstDigits:
      ApplyDigits(op.nType, work);
      return true;
    default:
      break;
  }
  if (RenamerRunIsDateType(op.nType)) {
    ApplyDate(op.nType, work);
  } else {
    ApplyCounters(op, work, record);
  }
  return true;
}

bool CRenamer::CRun::Expand(const CString& text, CString& out) {
  return m_renamer.m_varContext->m_parser->Parse(text, out, false, false, false);
}

bool CRenamer::CRun::ApplyText(const SOperation& op, SRenamerRunName& work) {
  CString expanded;
  if (!Expand(op.strText, expanded)) return false;
  work.name += expanded;
  return true;
}

// Remove (100) replaces by nothing; a plain search text is replaced case-sensitively.
bool CRenamer::CRun::ApplyReplace(size_t opIndex, const SOperation& op, SRenamerRunName& work) {
  CString search;
  CString replacement;
  if (!Expand(op.strText, search)) return false;
  if (op.nType == SOperation::eTypeReplace && !Expand(op.strText2, replacement)) return false;
  if ((op.dwFlags & SOperation::eFlagRegex) == 0) {
    if (!search.IsEmpty()) work.name.Replace(search.GetString(), replacement.GetString());
    return true;
  }
  SRenamerRunPattern* pattern = Pattern(opIndex, op, search);
  if (!pattern) return false;
  CString error;
  const CString replaced = pattern->expression.Replace(work.name.GetString(), replacement.GetString(), &error);
  if (!error.IsEmpty()) return false;
  work.name = replaced;
  return true;
}

// Null when the expression does not compile; the run says so once for
// each such operation, so that a stored preset that cannot work is found.
SRenamerRunPattern* CRenamer::CRun::Pattern(size_t opIndex, const SOperation& op, const CString& text) {
  SRenamerRunPattern& pattern = m_patterns[opIndex];
  const bool caseSensitive = (op.dwFlags & SOperation::eFlagRegexCase) != 0;
  if (!pattern.ready || pattern.text != text || pattern.caseSensitive != caseSensitive) {
    pattern.text = text;
    pattern.caseSensitive = caseSensitive;
    pattern.ready = true;
    pattern.compiles =
        pattern.expression.SetPattern(text.GetString(), caseSensitive, &pattern.error) == VXRegExp::RePatternSet &&
        pattern.expression.PatternValid();
  }
  if (pattern.compiles) return &pattern;
  if (m_patternsLogged.insert(opIndex).second) {
    CString line;
    line.Format(u"Renamer: the regular expression '%s' of operation %d (type %d, id '%s') does not compile: %s",
                text.GetString(), static_cast<int>(opIndex + 1), op.nType, op.strID.GetString(),
                pattern.error.GetString());
    if (CTZLLogfile* log = RenamerRunLog()) log->AddWarning(line.GetString(), 1, __LINE__, RK_SOURCE_FILE);
  }
  return nullptr;
}

// 120 from the left (1-based start, 0 characters: to the end), 121 from
// the right; either part lies within the name.
void CRenamer::CRun::ApplyPart(const SOperation& op, SRenamerRunName& work) const {
  const __int64 length = work.name.GetLength();
  const __int64 first = op.nNumber1;
  const __int64 count = op.nNumber2;
  if (op.nType == SOperation::eTypeKeepPart) {
    const __int64 start = std::max<__int64>(first, 1) - 1;
    work.name = RenamerRunPart(work.name, start, count == 0 ? length : count);
  } else if (count == 0) {
    const __int64 kept = std::clamp<__int64>(first, 0, length);
    work.name = RenamerRunPart(work.name, length - kept, kept);
  } else {
    work.name = RenamerRunPart(work.name, std::max<__int64>(length - first - count + 1, 0), count);
  }
}

void CRenamer::CRun::ApplyDigits(int type, SRenamerRunName& work) const {
  CString& name = work.name;
  if (type == SOperation::eTypeFirstDigits) {
    const std::u16string_view old = work.oldName.view();
    const auto first = std::find_if(old.begin(), old.end(), RenamerRunIsDigit);
    const auto end = std::find_if_not(first, old.end(), RenamerRunIsDigit);
    name += CString(std::u16string_view(first, end));
    return;
  }
  if (type == SOperation::eTypeRemoveDigits) {
    std::u16string kept;
    for (char16_t c : name.view())
      if (!RenamerRunIsDigit(c)) kept += c;
    name = CString(kept);
    return;
  }
  int start = 0;
  int end = name.GetLength();
  if (type == SOperation::eTypeRemoveLeadingDigits)
    while (start < end && RenamerRunIsDigit(name[start])) ++start;
  else
    while (end > start && RenamerRunIsDigit(name[end - 1])) --end;
  name = name.Mid(start, end - start);
}

// Nothing for a file without a valid date.
void CRenamer::CRun::ApplyDate(int type, SRenamerRunName& work) const {
  const COleDateTime& date = work.date;
  if (date.GetStatus() != COleDateTime::valid) return;
  if (const char16_t* picture = RenamerRunPicture(type)) {
    work.name += date.Format(picture);
    return;
  }
  CString text;
  const UINT month = static_cast<UINT>(date.GetMonth() - 1);
  // The date's weekday counts from Sunday; the names from Monday.
  const UINT weekday = static_cast<UINT>((date.GetDayOfWeek() + 5) % 7);
  switch (type) {
    case SOperation::eTypeSubSeconds:
      text.Format(u"%d", work.subSeconds);
      break;
    case SOperation::eTypeMonthShort:
      text = VXNLSLocale::MonthShort(month, kRenamerRunUserLocale);
      break;
    case SOperation::eTypeMonthLong:
      text = VXNLSLocale::MonthLong(month, kRenamerRunUserLocale);
      break;
    case SOperation::eTypeDayShort:
      text = VXNLSLocale::DayShort(weekday, kRenamerRunUserLocale);
      break;
    case SOperation::eTypeDayLong:
      text = VXNLSLocale::DayLong(weekday, kRenamerRunUserLocale);
      break;
    case SOperation::eTypeIsoWeek:
      text.Format(u"%02d", VXNLS::GetISO8601Week(date));
      break;
    case SOperation::eTypeQuarter:
      text.Format(u"%d", static_cast<int>(month / 3 + 1));
      break;
    default:
      break;
  }
  work.name += text;
}

// The counter, the place in the list, the unique number's place and the
// GUID; any other type does nothing.
void CRenamer::CRun::ApplyCounters(const SOperation& op, SRenamerRunName& work, SFileRec& record) {
  CString text;
  switch (op.nType) {
    case SOperation::eTypeSequence:
      text.Format(u"%0*I64d", RenamerRunWidth(op.nNumber1), m_counter);
      m_counter += m_renamer.m_nSequenceStep;
      break;
    case SOperation::eTypeListPosition:
      text.Format(u"%0*I64u", RenamerRunWidth(op.nNumber1), static_cast<unsigned __int64>(work.position));
      break;
    case SOperation::eTypeUniqueNumber:
      record.nInsertPos = work.name.GetLength();
      record.nUniqueWidth = RenamerRunWidth(op.nNumber1);
      record.strUniquePrefix = op.strText;
      break;
    case SOperation::eTypeGuid:
      VXGUID::GenerateGUID(text, false, false);
      break;
    default:
      break;
  }
  work.name += text;
}

// The old extension with its dot, through the case changes in preset order.
CString CRenamer::CRun::Extension(const SRenamerRunName& work) const {
  CString extension = work.extension;
  for (const SOperation& op : m_preset.operations) {
    if (op.nType == SOperation::eTypeUpperExtension) extension.MakeUpper();
    if (op.nType == SOperation::eTypeLowerExtension) extension.MakeLower();
  }
  return extension;
}

// Phase 2: each move operation in turn puts the new path into its folder.
bool CRenamer::CRun::MoveFolders() {
  for (size_t k = 0; k < m_files.size(); ++k) {
    SFileRec& record = m_files[k];
    if (!record.TakesPart()) continue;
    for (const SOperation& op : m_preset.operations) {
      if (op.nType != SOperation::eTypeMove) continue;
      m_renamer.m_varContext->SetFile(record.nFileId, false);
      CString moved;
      if (!BuildPath(op, record.strNewName, VXFileSystem::GetNameExtFromFileName(record.strNewName), moved)) {
        record.nStatus = SFileRec::kStatusNotExpanded;
        break;
      }
      record.strNewName = moved;
      record.dwMoveFlags = op.dwFlags;
      record.dwMoveRelationDef = op.dwRelationDef;
    }
    if (!Progress(kRenamerRunPhaseFolders, k)) return false;
  }
  return Report(kRenamerRunPhaseFolders, nullptr, 100);
}

// The operation's folder template for the path's tokens, with its
// backslash. False when it cannot be expanded, is no absolute folder, or a
// value put a "." or ".." into it: a city name from the metadata must not
// climb out of the folder the template names.
bool CRenamer::CRun::BuildFolder(const SOperation& op, const CString& tokenPath, CString& folder) {
  std::map<CString, CString> tokens;
  VXStringHelper::TokenizeFileName(tokenPath, tokens, true);
  if (!Expand(op.strText, folder)) return false;
  for (const auto& [token, value] : tokens) folder.Replace(token.GetString(), value.GetString());
  VXFileSystem::AppendBackslash(folder);
  folder = RenamerRunSingleBackslashes(folder);
  return RenamerRunIsAbsolute(folder) && RenamerRunDotComponents(folder) <= RenamerRunDotComponents(op.strText);
}

// The folder of the operation, the name and extension, expanded once more.
bool CRenamer::CRun::BuildPath(const SOperation& op, const CString& tokenPath, const CString& nameExt,
                               CString& path) {
  CString folder;
  if (!BuildFolder(op, tokenPath, folder)) return false;
  CString expanded;
  if (!Expand(folder + nameExt, expanded)) return false;
  const CString expandedFolder = RenamerRunFolderOf(expanded);
  if (!RenamerRunIsAbsolute(expandedFolder) ||
      RenamerRunDotComponents(expandedFolder) > RenamerRunDotComponents(op.strText))
    return false;
  // The template's own "." and ".." are resolved here: the catalogue knows
  // each folder by one spelling only.
  path = RenamerRunDotComponents(expandedFolder) == 0 ? expanded : VXFileSystem::FullPath(expanded);
  return true;
}

// Phase 3.
bool CRenamer::CRun::MakeUnique() {
  MarkCollisions();
  m_taken.clear();
  m_firstFree.clear();
  for (size_t k = 0; k < m_files.size(); ++k) {
    SFileRec& record = m_files[k];
    if (record.TakesPart()) Settle(record);
    if (!Progress(kRenamerRunPhaseUnique, k)) return false;
  }
  return Report(kRenamerRunPhaseUnique, nullptr, 100);
}

// One record of phase 3: its new path taken as it is, numbered, or refused.
void CRenamer::CRun::Settle(SFileRec& record) {
  {
    bool needsNumber = record.bCollision || m_taken.count(RenamerRunUpper(record.strNewName)) != 0;
    if (!needsNumber && m_hasCopies) {
      std::vector<CString> copies;
      switch (BuildCopies(record, record.strNewName, copies)) {
        case ERenamerRunCopies::eBuilt:
          record.copies = std::move(copies);
          TakeCopyOperation(record);
          break;
        case ERenamerRunCopies::eExists:
          needsNumber = true;
          break;
        case ERenamerRunCopies::eNotExpanded:
          record.nStatus = SFileRec::kStatusNotExpanded;
          break;
      }
    }
    if (record.TakesPart()) {
      if (!needsNumber) {
        if (IsEmptyName(VXFileSystem::GetNameFromFileName(record.strNewName)))
          record.nStatus = SFileRec::kStatusEmptyName;
        else
          m_taken.insert(RenamerRunUpper(record.strNewName));
      } else if (record.nInsertPos < 0 || !Numbered(record)) {
        record.nStatus = SFileRec::kStatusNoUniqueName;
      }
    }
    record.bCollision = false;
  }
}

// A file is in the way when it is another one than the file itself; when
// no file is there, two records aiming at the same path both collide.
// The disk is asked once for each path aimed at.
void CRenamer::CRun::MarkCollisions() {
  struct SAim {
    size_t records = 0;
    bool asked = false;
    bool exists = false;
    bool taken = false;
  };
  std::unordered_map<std::u16string, SAim> aims;
  for (SFileRec& record : m_files) {
    record.bCollision = false;
    if (record.TakesPart()) ++aims[std::u16string(record.strNewName.view())].records;
  }
  for (SFileRec& record : m_files) {
    if (!record.TakesPart() || record.strNewName == record.strPath) continue;
    SAim& aim = aims[std::u16string(record.strNewName.view())];
    if (!aim.asked) {
      aim.asked = true;
      aim.exists = VXFileSystem::FileExistsStatic(record.strNewName);
      aim.taken = aim.exists && RenamerRunTakenOnDisk(record.strNewName);
    }
    record.bCollision = aim.exists ? aim.taken : aim.records > 1;
  }
}

// The destinations of the copy operations for the new path, from the old
// path's tokens.
ERenamerRunCopies CRenamer::CRun::BuildCopies(const SFileRec& record, const CString& newPath,
                                              std::vector<CString>& copies) {
  copies.clear();
  const CString nameExt = VXFileSystem::GetNameExtFromFileName(newPath);
  for (const SOperation& op : m_preset.operations) {
    if (op.nType != SOperation::eTypeCopy) continue;
    m_renamer.m_varContext->SetFile(record.nFileId, false);
    CString destination;
    if (!BuildPath(op, record.strPath, nameExt, destination)) return ERenamerRunCopies::eNotExpanded;
    if (VXFileSystem::FileExistsStatic(destination)) {
      copies.clear();
      return ERenamerRunCopies::eExists;
    }
    copies.push_back(destination);
  }
  return ERenamerRunCopies::eBuilt;
}

// The last copy operation's flags and relation definition.
void CRenamer::CRun::TakeCopyOperation(SFileRec& record) const {
  for (const SOperation& op : m_preset.operations)
    if (op.nType == SOperation::eTypeCopy) {
      record.dwCopyFlags = op.dwFlags;
      record.dwCopyRelationDef = op.dwRelationDef;
    }
}

// The first free number for the record's name; false when none up to 9998 is.
bool CRenamer::CRun::Numbered(SFileRec& record) {
  const CString folder = RenamerRunFolderOf(record.strNewName);
  const CString extension = VXFileSystem::GetExtFromFileName(record.strNewName);
  const CString name = record.strNewName.Mid(folder.GetLength(),
                                             record.strNewName.GetLength() - folder.GetLength() - extension.GetLength());
  CString slotKey;
  slotKey.Format(u"%s|%d|%d|%s", RenamerRunUpper(record.strNewName).GetString(), record.nInsertPos,
                 record.nUniqueWidth, record.strUniquePrefix.GetString());
  int& firstFree = m_firstFree.try_emplace(std::u16string(slotKey.view()), 1).first->second;
  const auto candidateOf = [&](int n) {
    CString number;
    number.Format(u"%s%0*ld", record.strUniquePrefix.GetString(), record.nUniqueWidth, n);
    CString candidate = name;
    if (record.nInsertPos >= candidate.GetLength())
      candidate += number;
    else
      candidate.Insert(record.nInsertPos, number.GetString());
    return folder + candidate + extension;
  };
  for (int n = firstFree; n <= kRenamerRunLastNumber; ++n) {
    const CString candidate = candidateOf(n);
    const CString upper = RenamerRunUpper(candidate);
    if (m_taken.count(upper) != 0) {
      if (n == firstFree) ++firstFree;
      continue;
    }
    if (candidate != record.strPath && VXFileSystem::FileExistsStatic(candidate)) continue;
    std::vector<CString> copies;
    ERenamerRunCopies copied = ERenamerRunCopies::eBuilt;
    if (m_hasCopies) {
      copied = BuildCopies(record, candidate, copies);
      if (copied == ERenamerRunCopies::eExists) continue;
    }
    record.copies = std::move(copies);
    if (m_hasCopies) TakeCopyOperation(record);
    record.strNewName = candidate;
    m_taken.insert(upper);
    if (n == firstFree) ++firstFree;
    if (copied == ERenamerRunCopies::eNotExpanded)
      record.nStatus = SFileRec::kStatusNotExpanded;
    else if (candidate != record.strPath)
      record.nStatus = SFileRec::kStatusNewNameNumbered;
    return true;
  }
  return false;
}

// Phase 4. The catalogue must follow the disk: whatever was done before a
// cancel or an exception is committed.
bool CRenamer::CRun::RunFileOps() {
  CRKEngine5* engine = m_renamer.m_pEngine;
  if (!engine) return false;
  CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler queue(&engine->UpdateQueue(), true, true);
  VXFileSystem::VXFSMonitorDisabler monitor(engine->FileSystem(), false);
  COrvidaFileOpUI ui(engine, 0, m_renamer.m_pParent, false);
  CSQLiteTransaction transaction(&engine->DB(), false, u"CRenamer::RunRename", __LINE__);
  if (!transaction.BeginTrans()) return false;
  std::unique_ptr<CRKTaskRelations> relations;
  bool going = true;
  try {
    for (size_t k = 0; k < m_files.size() && going; ++k) {
      CopyAndRename(m_files[k], ui, relations);
      going = Progress(kRenamerRunPhaseFiles, k);
    }
  } catch (...) {
    LogCurrentException(__LINE__, RK_SOURCE_FILE);
    going = false;
  }
  transaction.Commit();
  return going && Report(kRenamerRunPhaseFiles, nullptr, 100);
}

void CRenamer::CRun::CopyAndRename(SFileRec& record, COrvidaFileOpUI& ui,
                                   std::unique_ptr<CRKTaskRelations>& relations) {
  if (!record.TakesPart()) return;
  CRKEngine5& engine = *m_renamer.m_pEngine;
  for (const CString& copy : record.copies) {
    if (VXFileSystem::FileExistsStatic(copy)) {
      record.nStatus = SFileRec::kStatusCopyExists;
      return;
    }
    const CString folder = RenamerRunFolderOf(copy);
    if (!m_renamer.PrepareTargetFolder(folder, record.dwCopyFlags)) {
      record.nStatus = SFileRec::kStatusFolderFailed;
      return;
    }
    const CString nameExt = VXFileSystem::GetNameExtFromFileName(copy);
    if (engine.FileOpCopyFiles({record.nFileId}, folder, &ui, 0, 0, nameExt.GetString(), nullptr) !=
        kRenamerRunSuccess) {
      record.nStatus = SFileRec::kStatusCopyFailed;
      return;
    }
    record.nCopyId = engine.GetFile(copy, 0);
    if (record.nCopyId == 0) continue;
    const bool fileMaster = (record.dwCopyFlags & SOperation::eFlagRelateFileMaster) != 0;
    if (!fileMaster && (record.dwCopyFlags & SOperation::eFlagRelateCopyMaster) == 0) continue;
    if (!relations) relations = std::make_unique<CRKTaskRelations>(false, nullptr);
    if (fileMaster)
      relations->CreateManualRelation(record.nFileId, record.nCopyId, record.dwCopyRelationDef);
    else
      relations->CreateManualRelation(record.nCopyId, record.nFileId, record.dwCopyRelationDef);
  }
  if (record.strNewName == record.strPath) return;
  const CString newFolder = RenamerRunFolderOf(record.strNewName);
  if (!m_renamer.PrepareTargetFolder(newFolder, record.dwMoveFlags)) {
    record.nStatus = SFileRec::kStatusFolderFailed;
    return;
  }
  const CString nameExt = VXFileSystem::GetNameExtFromFileName(record.strNewName);
  const DWORD result =
      newFolder == RenamerRunFolderOf(record.strPath)
          ? engine.FileOpRenameFile(record.nFileId, nameExt, &ui, 0, kRenamerRunFileOpFlags, nullptr)
          : engine.FileOpMoveFiles({record.nFileId}, newFolder, &ui, 0, kRenamerRunFileOpFlags, nameExt.GetString(),
                                   nullptr);
  if (result != kRenamerRunSuccess) record.nStatus = SFileRec::kStatusRenameFailed;
}

bool CRenamer::PrepareTargetFolder(const CString& strFolder, DWORD dwFlags) const {
  CString folder = strFolder;
  VXFileSystem::AppendBackslash(folder);
  if (!VXFileSystem::CreateDirectoryW(folder)) return false;
  if ((dwFlags & (SOperation::eFlagAddFolderPath | SOperation::eFlagAddTargetFolder)) == 0 || !m_pEngine) return true;
  std::vector<CString> chain;
  if ((dwFlags & SOperation::eFlagAddFolderPath) != 0) {
    std::vector<CString> names;
    VXFileSystem::Tokenize(folder, chain, names, nullptr, nullptr, nullptr, nullptr, nullptr);
  } else {
    chain.push_back(folder);
  }
  for (CString& path : chain) {
    VXFileSystem::AppendBackslash(path);
    if (m_pEngine->GetFolderOid(path, nullptr, 0) != 0) continue;
    UINT added = 0;
    if (m_pEngine->AddFolder(path, added) != kRenamerRunSuccess) return false;
  }
  return true;
}

// Paths in the log are the POSIX paths a person reads.
void CRenamer::CRun::LogFailures() const {
  CTZLLogfile* log = RenamerRunLog();
  if (!log) return;
  const CString separator = VXNLS::Instance().Formatter().DefListSep();
  for (const SFileRec& file : m_files) {
    if (file.TakesPart()) continue;
    CString copies;
    for (const CString& copy : file.copies) {
      if (!copies.IsEmpty()) copies += separator;
      copies += CString(plat::DisplayPath(copy.view()));
    }
    CString line;
    line.Format(u"Renamer: File '%s' (Dest: '%s', Copy: '%s') failed with code %d",
                CString(plat::DisplayPath(file.strPath.view())).GetString(),
                CString(plat::DisplayPath(file.strNewName.view())).GetString(), copies.GetString(), file.nStatus);
    log->AddWarning(line.GetString(), 1, __LINE__, RK_SOURCE_FILE);
  }
}

CString CRenamer::MakeValidFileName(const CString& strName) {
  static constexpr std::u16string_view kRenamerRunInvalid = u"\"*/:<>?\\|";
  std::u16string valid(strName.view());
  for (char16_t& c : valid)
    if (c < 32 || kRenamerRunInvalid.find(c) != std::u16string_view::npos) c = u'_';
  return CString(valid);
}

bool CRenamer::IsEmptyName(const CString& strName) {
  CString trimmed = strName;
  trimmed.Trim();
  return trimmed.IsEmpty() || trimmed == u"." || trimmed == u"..";
}
