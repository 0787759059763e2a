// CRKTaskMetabase (RKTasksMetabaseEdit.h): tag values, GPS data and places
// recorded and undone, export, re-import and keyword promotion.
#include "src/app/tasks/RKTasksMetabaseEdit.h"

#include <algorithm>
#include <utility>

#include "base/RKFile.h"
#include "base/VXCharConvert.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "engine/places/RKGeoLocation.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryMetadata.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTaskVersions.h"

namespace {

// Engine options: files with pending metadata are written back at once
// after a change of geo data; the keyword hierarchy mode of promotion.
constexpr int kTaskMetabaseOptWriteAtOnce = 60;
constexpr int kTaskMetabaseOptHierarchy = 160;
// Store flags of Undo (every row replaced, keywords promoted, pending) and
// of keyword promotion (pending).
constexpr UINT kTaskMetabaseUndoStore = VXMetabase::eSFVReplaceAll | VXMetabase::eSFVPromoteKeywords |
                                        VXMetabase::eSFVPending;
constexpr UINT kTaskMetabasePromoteStore = VXMetabase::eSFVPending;
// ImportFiles: the entries the update queue gets for more than 20 files.
constexpr DWORD kTaskMetabaseImportQueueFlags = 15;
// PropagateKeywords looks at the dialog's cancel this often.
constexpr ULONGLONG kTaskMetabasePumpEvery = 2000;
constexpr DWORD kTaskMetabaseEditMemory = 1024;
// Logged by SetGPSData, Undo and PropagateKeywords when Begin fails; each of them then answers
// false before it has written anything to the store.
constexpr DWORD kTaskMetabaseEditNoTransaction = 17201;

// Reads an engine option as an integer. A null engine, an option without a property and a null
// property all give the fallback, so callers need no checks of their own. Both callers pass 0:
// SetGPSData then does no immediate write-back, and PropagateKeywords uses the hierarchy mode with
// the value 0.
int TaskMetabaseOption(CRKEngine5* engine, int option, int fallback) {
  const VXProperty* property = engine ? engine->VXPGetProperty(option) : nullptr;
  return !property || property->IsNull() ? fallback : property->GetInt();
}

// The three-letter code of a country given by two letters, from the
// resource file's country table; the two letters when the table lacks it.
CString TaskMetabaseCountryA3(const CString& a2) {
  const VXRMLocale& locale = CRKResManager::Instance()->Locale();
  VXRMLocale::CountryArray::const_iterator it;
  // The iterator is read only after the lookup has answered true. A row with an empty three-letter
  // code counts as no row, so the result is empty only when a2 is.
  if (locale.GetCountryFromA2(a2, it) && !it->A3.IsEmpty()) return it->A3;
  return a2;
}

// The files and, with option 71, the files of their version chains through
// the definitions that propagate GPS data: what the store's SetLocation writes.
std::vector<UINT> TaskMetabaseGPSTargets(CRKEngine5* engine, const std::vector<UINT>& fileIds) {
  // A bit vector serves as a set here: a file that is given and also lies in a chain is recorded
  // once. Files 5 and 7 with a chain of 7 and 9 give the three ids 5, 7 and 9.
  CBitVector targets(fileIds);
  if (RKTaskPropagatesToVersions(engine)) {
    std::vector<UINT> defs;
    // The definitions choose the relations to follow, so the mask passed below is 0, whereas the
    // rating and label tasks pass a mask and no definitions. When no definition propagates GPS
    // data the chain is not asked for, and the result is just the given files.
    if (engine->RelationManager().GetPropagateDefsEXIFGPS(defs) && !defs.empty()) {
      CBitVector chain;
      // A chain that cannot be read adds nothing and does not fail the operation.
      if (engine->RelationManager().GetVersionsChain(fileIds, chain, 0, false, &defs)) targets |= chain;
    }
  }
  std::vector<UINT> ids;
  targets.Convert(ids);
  return ids;
}

}  // namespace

CRKTaskMetabase::CRKTaskMetabase(bool bInteractive)
    : CRKTaskBase(rktask::kIdMetabase, u"VXR_TASKMAN_MB_GENERIC", bInteractive) {
  // Undo stays off until UpdateFileValues, SetGPSData or SetLocation has recorded what it needs
  // and succeeded. Nothing in this class's code here turns redo on.
  m_bCanUndo = false;
  m_bCanRedo = false;
}

CRKTaskMetabase::~CRKTaskMetabase() = default;

// An estimate that grows with the recorded data: the fixed part, the size of each id in m_files
// and what each set of old values reports for itself. Three files with nothing recorded give 1024
// + 3 * 4 = 1036. The set m_notPending is not counted.
DWORD CRKTaskMetabase::GetMemorySize() const {
  DWORD size = kTaskMetabaseEditMemory + static_cast<DWORD>(m_files.size() * sizeof(UINT));
  for (const auto& [id, values] : m_oldValues) size += values.GetMemorySize();
  return size;
}

// ---- write-back state

void CRKTaskMetabase::SaveWriteBackState(const std::vector<UINT>& fileIds) {
  // Keeps the files that are not pending, because those are the ones whose state Undo has to take
  // off again; a file already waiting for write-back must go on waiting. With file 4 pending and
  // file 6 not, the set holds only 6. It must be called before the change, which makes the files
  // pending, and it starts from an empty set so that an earlier operation of the same task leaves
  // nothing behind.
  m_notPending = CBitVector();
  if (!m_pEngine) return;
  for (UINT id : fileIds)
    if (!m_pEngine->IsFilePending(id, true)) m_notPending.Set(id);
}

void CRKTaskMetabase::RestoreWriteBackState() {
  // An empty set means that every recorded file was pending already, or that nothing was recorded,
  // so there is no state to take off.
  if (!m_pEngine || m_notPending.IsEmpty()) return;
  std::vector<UINT> ids;
  m_notPending.Convert(ids);
  // Two places hold the state: the engine's pending files and the flags in the metadata store.
  // Both are reset for the same ids so that they keep agreeing.
  m_pEngine->ResetFilePending(ids, true);
  m_pEngine->Metabase().ResetFileFlags(ids, false);
}

// ---- recording operations

bool CRKTaskMetabase::UpdateFileValues(const CBitVector& files) {
  std::vector<UINT> ids;
  files.Convert(ids);
  return UpdateFileValues(ids);
}

// Despite its name this changes no value in the store. It records the current values and
// write-back state of the files, so it has to run before the caller changes them; called
// afterwards, it would make Undo bring back the changed values.
bool CRKTaskMetabase::UpdateFileValues(const std::vector<UINT>& fileIds) {
  SetName(u"VXR_TASKMAN_MB_UPDATEVALUES");
  const bool result = RKTaskRun(Log(), u"CRKTaskMetabase::UpdateFileValues", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy(true, true, false);
    RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_TASKMAN_SAVEUNDOINFO");
    m_files = fileIds;
    m_oldValues.clear();
    if (!m_pEngine->Metabase().GetFileValues(m_files, m_oldValues, nullptr, nullptr)) return false;
    SaveWriteBackState(m_files);
    // Set last, when both the values and the write-back state are recorded. Undo looks at this
    // kind to decide whether there are values to write back.
    m_nUndoKind = eUndoValues;
    return true;
  });
  // Placed outside the run so that it also covers an exception, which RKTaskRun turns into false:
  // a partly filled map is never kept for Undo.
  if (!result) m_oldValues.clear();
  m_bCanUndo = result;
  return result;
}

// Builds a location from the parts of rec that nOptions selects, then records and changes the
// files and their versions inside one transaction. The order matters: write-back state and old
// values are taken first, then the store writes, and the undo kind is set only after the commit.
bool CRKTaskMetabase::SetGPSData(const std::vector<UINT>& fileIds, const VXGeoCoder::SGeoInfoRec& rec,
                                 UINT nOptions, ULONG nExtra) {
  SetName(u"VXR_TASKMAN_GEO_SETGPSDATA");
  const bool result = RKTaskRun(Log(), u"CRKTaskMetabase::SetGPSData", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy(true, true, false);
    RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_MDTASK_UPDATEGEODATA");
    // Declared before the transaction and therefore destroyed after it, so the queue stays paused
    // until the transaction object is gone.
    const CRKTaskQueuePause pause(m_pEngine, true);
    m_files = fileIds;

    CRKGeoLocation location;
    CRKGeoLocation::SData& data = location.Data;
    if (nOptions & kGPSCoordinates) {
      data.latitude = rec.latitude;
      data.longitude = rec.longitude;
      // This assignment has to stay ahead of the altitude and place steps, which add their bits
      // with |=; placed after them it would wipe those bits out.
      data.flags = 0;
    }
    if (nOptions & kGPSAltitude) {
      data.altitude = rec.elevation;
      // The altitude is copied whenever its option is set, but the flag is added only when the
      // elevation came from the service.
      if (rec.flags & VXGeoCoder::SGeoInfoRec::kElevationFromService) data.flags |= CRKGeoLocation::eFlagAltitude;
    }
    if (nOptions & kGPSPlace) {
      // A three-letter code in the record wins. Otherwise the two-letter one is looked up, so DE
      // becomes DEU if the table has that row and stays DE if not.
      data.countryCode = !rec.countryCode3.IsEmpty() ? rec.countryCode3 : TaskMetabaseCountryA3(rec.countryCode);
      data.country = rec.country;
      data.state = rec.state;
      data.city = rec.city;
      data.postalCode = rec.postalCode;
      data.location = rec.street;
      // Street "Main Street" with number "12" gives "Main Street 12"; the test keeps a trailing
      // space off a street without a number.
      if (!rec.streetNumber.IsEmpty()) data.location += u" " + rec.streetNumber;
      if (nOptions & kGPSKeepPlaceTexts) data.flags |= CRKGeoLocation::eFlagKeepPlaceTexts;
    }

    CRKTaskTransaction transaction(m_pEngine, false,
                                   u"bool CRKTaskMetabase::SetGPSData(const std::vector<UINT>&, const "
                                   u"VXGeoCoder::SGeoInfoRec&, UINT, ULONG)",
                                   __LINE__);
    if (!transaction.Begin()) {
      if (Log()) Log()->AddError(kTaskMetabaseEditNoTransaction, u"The transaction did not begin", __LINE__, RK_SOURCE_FILE);
      return false;
    }
    // m_files keeps just the given files, while the state and the old values are recorded for this
    // wider set, because the write reaches the versions too and Undo must restore them as well.
    const std::vector<UINT> affected = TaskMetabaseGPSTargets(m_pEngine, fileIds);
    VXMetabase& store = m_pEngine->Metabase();
    SaveWriteBackState(affected);
    m_oldValues.clear();
    bool ok = store.GetFileValues(affected, m_oldValues, nullptr, nullptr);
    if (ok) {
      // Tells the store which groups of fields to write, so that a group the caller did not select
      // is not overwritten with the defaults of the fresh location. With only the place option
      // set, the mode holds the place texts bit alone.
      const UINT mode = ((nOptions & kGPSCoordinates) ? VXMetabase::eLocationCoordinates : 0u) |
                        ((nOptions & kGPSPlace) ? VXMetabase::eLocationPlaceTexts : 0u);
      // The store reads the values before its change itself; the task keeps
      // those of the whole affected set read above.
      std::map<UINT, VXMetabase::CTagValues> before;
      CBitVector touched;
      ok = store.SetLocation(affected, location, mode, before, touched, nExtra);
    }
    if (ok) {
      // The state saved before the change stays: taken again now, every
      // file would count as pending and Undo could not give it back.
      if (TaskMetabaseOption(m_pEngine, kTaskMetabaseOptWriteAtOnce, 0) != 0) store.WriteBack(affected, 0, nullptr, nullptr);
      ok = transaction.Commit();
    }
    // The common exit for a failed read, a failed store call and a failed commit, since each of
    // them leaves ok false.
    if (!ok) {
      m_oldValues.clear();
      transaction.Rollback();
      return false;
    }
    m_nUndoKind = eUndoGPS;
    return true;
  });
  // Needed in addition to the clearing above: an exception leaves the lambda without passing
  // through that branch.
  if (!result) m_oldValues.clear();
  m_bCanUndo = result;
  return result;
}

// Reads no old values itself, unlike SetGPSData: the store fills m_oldValues while it makes the
// change. Coordinates and place texts are both written on each call.
bool CRKTaskMetabase::SetLocation(const std::vector<UINT>& fileIds, const CRKGeoLocation& location, ULONG nExtra) {
  SetName(u"VXR_TASKMAN_GEO_SETLOCATION");
  const bool result = RKTaskRun(Log(), u"CRKTaskMetabase::SetLocation", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy(true, true, false);
    RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_MDTASK_UPDATEGEODATA");
    m_files = fileIds;
    m_oldValues.clear();
    // Taken before the change: the store's write makes every file pending,
    // the versions it reaches too, and Undo must give theirs back as well.
    SaveWriteBackState(TaskMetabaseGPSTargets(m_pEngine, fileIds));
    CBitVector touched;
    // Takes the given files, not the expanded targets, because the store follows the version
    // chains on its own.
    if (!m_pEngine->Metabase().SetLocation(fileIds, location,
                                           VXMetabase::eLocationCoordinates | VXMetabase::eLocationPlaceTexts,
                                           m_oldValues, touched, nExtra))
      return false;
    m_nUndoKind = eUndoLocation;
    return true;
  });
  // Drops the values and the write-back state together, so a failed task holds no half of an undo
  // record.
  if (!result) {
    m_oldValues.clear();
    m_notPending = CBitVector();
  }
  m_bCanUndo = result;
  return result;
}

// Writes the recorded values back file by file in one transaction, then restores the write-back
// state. All three recording operations share this path, because each leaves its old values in
// m_oldValues in the same form.
bool CRKTaskMetabase::Undo() {
  return RKTaskRun(Log(), u"CRKTaskMetabase::Undo", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (!m_pEngine) return false;
    const CRKBusyScope busy = Busy();
    const CRKTaskQueuePause pause(m_pEngine, true);
    CRKTaskTransaction transaction(m_pEngine, false, u"bool CRKTaskMetabase::Undo()", __LINE__);
    // Nothing was given back: the manager must not count this as done.
    if (!transaction.Begin()) {
      if (Log()) Log()->AddError(kTaskMetabaseEditNoTransaction, u"The transaction did not begin", __LINE__, RK_SOURCE_FILE);
      return false;
    }
    // A range test, not a list of kinds: a new kind numbered between these two would also be
    // undone by restoring tag values. For a kind outside the range only the write-back state is
    // restored.
    if (m_nUndoKind >= eUndoValues && m_nUndoKind <= eUndoLocation) {
      VXMetabase& store = m_pEngine->Metabase();
      for (const auto& [id, recorded] : m_oldValues) {
        // Works on a copy because the marking below changes the object, while the recorded values
        // stay as they were read.
        VXMetabase::CTagValues values(recorded);
        values.MarkAllAsUpdated();
        // A half-restored undo is never committed.
        if (!store.SetFileValues(id, values, kTaskMetabaseUndoStore, 0)) {
          transaction.Rollback();
          return false;
        }
      }
    }
    // Must follow the loop above: its store writes carry the pending flag and would mark the files
    // again if the state were reset first.
    RestoreWriteBackState();
    if (transaction.Commit()) return true;
    transaction.Rollback();
    return false;
  });
}

// ---- searches

CString CRKTaskMetabase::KeywordSearchText(const std::vector<CString>& keywords, ULONG& nFlags) {
  // Search flag: every word must match.
  constexpr ULONG kSearchAllWords = 0x400;
  // Joins the keywords with spaces. The entries " Paris " and "New York" become Paris "New York",
  // with the quotes keeping the second one together as a phrase.
  CString text;
  for (const CString& keyword : keywords) {
    CString word = keyword;
    word.Trim();
    // Tested after trimming, so spaces around a single word do not cause quotes.
    if (word.Find(u' ') >= 0) word = u"\"" + word + u"\"";
    if (!text.IsEmpty()) text += u" ";
    text += word;
  }
  // Counts list entries, not words: "New York" alone is one keyword and sets no flag. The bit is
  // added to whatever the caller already has in nFlags.
  if (keywords.size() >= 2) nFlags |= kSearchAllWords;
  return text;
}

// Turns search syntax into readable text: one quote is taken off each end, then doubled quotes
// become single ones. "New York" in quotes loses them, and say ""hi"" now becomes say "hi" now.
CString CRKTaskMetabase::QueryCaptionText(const CString& strText) {
  CString text = strText;
  if (text.GetLength() > 0 && text[0] == u'"') text = text.Mid(1);
  // The length is tested again because a text of one single quote is empty after the line above,
  // and the index would then be -1.
  if (text.GetLength() > 0 && text[text.GetLength() - 1] == u'"') text = text.Left(text.GetLength() - 1);
  text.Replace(u"\"\"", u"\"");
  return text;
}

// True means that the search ran, whether or not it found anything. False means there is no engine
// or query manager, the metadata filter is not of the expected type, or the run failed.
bool CRKTaskMetabase::RunMetadataQuery(UINT nTag, const CString& strPattern, ULONG nFlags, LPCWSTR lpszStatus,
                                       const CString& strCaption, int nResultKind) {
  // Search operation 10 over a list of tags.
  constexpr int kSearchOperation = 10;
  if (!m_pEngine || !m_pEngine->QueryManager()) return false;
  const CRKBusyScope busy(true, true, false);
  RKSetStatusTextId(lpszStatus);
  CRKQuery query(m_pEngine->QueryManager());
  auto* filter = dynamic_cast<CRKQueryMetadata*>(query.GetQuery(CRKQueryBase::eQueryMetadata));
  if (!filter) return false;
  CRKQueryMetadata::SParams params;
  params.Op = kSearchOperation;
  params.ScopeKind = CRKQueryMetadata::eScopeTags;
  params.Tags = {nTag};
  params.Pattern = strPattern;
  params.Flags = nFlags;
  query.EnableQuery(CRKQueryBase::eQueryMetadata, true);
  filter->SetParams(params);
  // Until the query progress dialog exists the search runs here, at once.
  if (!query.Run(nullptr, nullptr)) return false;
  // An empty result is an answer, not a failure: the user gets a message and the caller gets true.
  if (query.Result().CountMatches() == 0) {
    ShowMessage(u"VXR_MSG_QUERY_EMPTY_RESULT", nullptr, CRKResManager::kButtonOK, IDOK);
    return true;
  }
  query.Name() = strCaption;
  if (Log()) {
    CString note;
    note.Format(u"The result tab is not available: %u files found (kind %d)", query.Result().CountMatches(),
                nResultKind);
    // Written to the error log although the call answers true. nResultKind, 200 for keyword
    // searches and 100 for tag searches, is used only in this note.
    Log()->AddError(10020, note.GetString(), __LINE__, RK_SOURCE_FILE);
  }
  return true;
}

bool CRKTaskMetabase::RunKeywordQuery(const std::vector<CString>& keywords) {
  // Cleared before the run, so undo is off even when the search fails or when the same task
  // recorded something earlier. The other operations without undo below do the same.
  m_bCanUndo = m_bCanRedo = false;
  return RKTaskRun(Log(), u"CRKTaskMetabase::RunKeywordQuery", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (!m_pEngine) return false;
    ULONG flags = 0;
    const CString text = KeywordSearchText(keywords, flags);
    return RunMetadataQuery(m_pEngine->Metabase().GetTagOid(mbslot::kHierarchicalKeywords), text, flags,
                            u"VXR_MAINFRAME_STATUSBAR_MDTASK_KEYWORDQUERY",
                            CRKResManager::Instance()->GetString(u"VXR_TASK_MB_RUNQUERY_RSCAPTION_FINDKEYWORDS"), 200);
  });
}

bool CRKTaskMetabase::RunQuery(UINT nTag, const CString& strText) {
  m_bCanUndo = m_bCanRedo = false;
  return RKTaskRun(Log(), u"CRKTaskMetabase::RunQuery", RK_SOURCE_FILE, __LINE__, false, [&] {
    CString caption = CRKResManager::Instance()->GetString(u"VXR_TASK_MB_RUNQUERY_RSCAPTION_FIND");
    // Only the caption gets the cleaned text; the search below receives strText unchanged, because
    // its quotes belong to the search syntax.
    caption.Replace(u"{0}", QueryCaptionText(strText).GetString());
    return RunMetadataQuery(nTag, strText, 0, u"VXR_MAINFRAME_STATUSBAR_MDTASK_QUERY", caption, 100);
  });
}

// ---- export and import

bool CRKTaskMetabase::ExportToString(UINT fileId, CString& strText) {
  m_bCanUndo = m_bCanRedo = false;
  // Emptied before anything can fail, so a file whose values cannot be read leaves an empty text
  // and not the result of an earlier call.
  strText.Empty();
  return RKTaskRun(Log(), u"CRKTaskMetabase::ExportToString", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (!m_pEngine) return false;
    VXMetabase& store = m_pEngine->Metabase();
    VXMetabase::CTagValues values(&store);
    if (!store.GetFileValues(fileId, values, nullptr, nullptr, false)) return false;
    CBitVector tags;
    values.GetTags(tags);
    std::vector<UINT> tagIds;
    tags.Convert(tagIds);
    std::vector<std::pair<CString, CString>> lines;
    constexpr UINT kExportNameFormat = VXMetabase::eFormatLocalized | VXMetabase::eFormatGroup;
    for (UINT tag : tagIds) {
      CString name;
      // A tag for which the store has no formatted name is left out of the export.
      if (!store.GetFormattedTagName(tag, kExportNameFormat, name)) continue;
      std::vector<VXMetabase::STagValue> list;
      values.GetValue(tag, list);
      CString joined;
      for (size_t k = 0; k < list.size(); ++k) {
        // The separator goes in front of every value but the first: with a semicolon as separator,
        // a, b and c become a;b;c.
        if (k) joined += store.SepChar();
        joined += list[k].value.Value();
      }
      if (!joined.IsEmpty()) lines.emplace_back(name, joined);
    }
    // Sorted by name in the order of the user's language. The sort is stable, so tags that share a
    // name keep the order in which they were collected.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first.Collate(b.first.GetString()) < 0; });
    for (auto& [name, text] : lines) {
      // Two steps, so that mixed line ends come out alike: a\r\nb\nc first becomes a\nb\nc and
      // then a\r\nb\r\nc. Without the first step an existing \r\n would turn into \r\r\n.
      text.Replace(u"\r\n", u"\n");
      text.Replace(u"\n", u"\r\n");
      CString line;
      line.Format(u"%s\t%s\r\n", name.GetString(), text.GetString());
      strText += line;
    }
    return true;
  });
}

bool CRKTaskMetabase::ExportToFile(UINT fileId, const CString& strPath) {
  return RKTaskRun(Log(), u"CRKTaskMetabase::ExportToFile", RK_SOURCE_FILE, __LINE__, false, [&] {
    const CRKBusyScope busy(true, true, false);
    CString text;
    // Comes before the file is created, so a failed export does not touch a file already at that
    // path.
    if (!ExportToString(fileId, text)) return false;
    CRKFile file;
    file.Create(std::u16string(strPath.GetString()), false, 1, 0);
    static const unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
    file.Write(kBom, sizeof kBom);
    const std::string bytes = VXCharConvert::ToUTF8(text);
    // Without any text the file still exists and holds only the three bytes of the UTF-8 mark.
    if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Close();
    return true;
  });
}

bool CRKTaskMetabase::ImportFiles(const std::vector<UINT>& fileIds, DWORD nFlags) {
  m_bCanUndo = m_bCanRedo = false;
  return RKTaskRun(Log(), u"CRKTaskMetabase::ImportFiles", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (!m_pEngine) return false;
    // Larger lists go to the update queue, and the call returns without waiting. True then means
    // that the entries were added, not that the metadata has been imported.
    if (fileIds.size() > kImportAtOnceMax)
      return m_pEngine->UpdateQueue().AddEntries(fileIds, CRKEngineUpdateQueue::eMeta, kTaskMetabaseImportQueueFlags,
                                                 0, nullptr) == 10001u;
    const CRKBusyScope busy(true, true, false);
    RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_MDTASK_LOADMD");
    const CRKTaskQueuePause pause(m_pEngine, true);
    std::vector<VXMetabase::SFileDef> files;
    files.reserve(fileIds.size());
    for (UINT id : fileIds) {
      VXMetabase::SFileDef def;
      def.fileId = id;
      files.push_back(def);
    }
    // Templates are applied on this direct path whatever flags the caller passes.
    return m_pEngine->Metabase().ImportFiles(files, nFlags | VXMetabase::eImportApplyTemplates, nullptr, nullptr);
  });
}

bool CRKTaskMetabase::RunExifToolCommandProcessor(const std::vector<UINT>& /*fileIds*/, CWnd* /*pParent*/) {
  m_bCanUndo = m_bCanRedo = false;
  return RKTaskRun(Log(), u"CRKTaskMetabase::RunExifToolCommandProcessor", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (Log()) Log()->AddError(10020, u"The metadata tool dialog is not available", __LINE__, RK_SOURCE_FILE);
    return false;
  });
}

bool CRKTaskMetabase::Geocode(const std::vector<UINT>& /*fileIds*/, CWnd* /*pParent*/) {
  SetName(u"VXR_TASKMAN_MB_GEOCODE");
  m_bCanUndo = m_bCanRedo = false;
  return RKTaskRun(Log(), u"CRKTaskMetabase::Geocode", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (Log()) Log()->AddError(10020, u"The geocoding dialog is not available", __LINE__, RK_SOURCE_FILE);
    return false;
  });
}

bool CRKTaskMetabase::PropagateKeywords(const std::vector<UINT>& fileIds, CWnd* pParent) {
  SetName(u"VXR_TASKMAN_MB_KWPROPAGATE");
  m_bCanUndo = m_bCanRedo = false;
  return RKTaskRun(Log(), u"CRKTaskMetabase::PropagateKeywords", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (!m_pEngine) return false;
    const CRKTaskQueuePause pause(m_pEngine, true);
    // Without a dialog the work runs without progress.
    std::unique_ptr<CRKProgressDialogHelper> progress;
    // Stays null for a task that is not interactive, so each later use has to test it first.
    if (m_bInteractive) progress = std::make_unique<CRKProgressDialogHelper>(true, false, 500, true, pParent);
    CRKTaskTransaction transaction(m_pEngine, false,
                                   u"bool CRKTaskMetabase::PropagateKeywords(const std::vector<UINT>&, CWnd*)", __LINE__);
    if (!transaction.Begin()) {
      if (Log()) Log()->AddError(kTaskMetabaseEditNoTransaction, u"The transaction did not begin", __LINE__, RK_SOURCE_FILE);
      return false;
    }
    if (progress) {
      progress->SetMainInstructionId(u"VXR_TASK_MB_KWPROPAGATE_HEADLINE");
      progress->SetRange(0, static_cast<int>(fileIds.size()));
      progress->PumpMessages();
    }
    VXMetabase& store = m_pEngine->Metabase();
    const auto mode =
        static_cast<VXMetabase::EKWHierarchyMode>(TaskMetabaseOption(m_pEngine, kTaskMetabaseOptHierarchy, 0));
    ULONGLONG lastCheck = GetTickCount64();
    for (UINT id : fileIds) {
      VXMetabase::CTagValues values(&store);
      // A file whose values cannot be read is passed over, but it still advances the progress bar
      // so that the bar reaches its end.
      if (store.GetFileValues(id, values, nullptr, nullptr, false)) {
        store.PromoteKeywords(id, values, 0, mode, true);
        // One failed write gives up the whole list, including the files already done, because they
        // all share this transaction.
        if (!store.SetFileValues(id, values, kTaskMetabasePromoteStore, 0)) {
          transaction.Rollback();
          return false;
        }
      }
      if (!progress) continue;
      progress->StepIt();
      // Messages are pumped only between files and after more than 2000 ms: with the last check at
      // 10000, the next one comes at the first file finished after 12000. A cancel may therefore
      // take effect a few files late.
      if (GetTickCount64() - lastCheck > kTaskMetabasePumpEvery) {
        lastCheck = GetTickCount64();
        progress->PumpMessages();
        if (progress->IsCancelled()) break;
      }
    }
    // Also after a cancel: the files done so far keep their keywords.
    return transaction.Commit();
  });
}
