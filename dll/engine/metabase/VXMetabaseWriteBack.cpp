// Writing pending metadata back into files: where a file's metadata goes
// (the file itself or its XMP sidecar), the write-back run over a list of
// files with its two passes, and what follows in the catalogue, the file
// history and the update queue.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/history/RKFileHistory.h"
#include "engine/core/RKResultGuard.h"
#include "engine/core/RKStats.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagDiff.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "sq/RKSQLite.h"
#include "ui/WinUser.h"
#include "win32/AfxMt.h"
#include "win32/FileApi.h"
#include "win32/FolderNameScope.h"
#include "win32/WinError.h"

namespace {

// Catalogue calls such as GetFileURI and LookupFile answer with this value on success, so their
// results are compared with it and never tested as booleans.
constexpr DWORD kWriteBackSuccess = 10001;
constexpr UINT kWriteBackEventGroup = 10000;
constexpr UINT kWriteBackEventWritten = 650;
constexpr int kWriteBackOptPropagate = 71;
constexpr int kWriteBackOptExcluded = 179;
constexpr int kWriteBackOptIgnoreMinor = 195;
constexpr int kWriteBackOptKeepDate = 196;
constexpr int kWriteBackOptSync = 199;
// Smallest gap in milliseconds between two peeks at the message queue during the first pass.
constexpr ULONGLONG kWriteBackPeekMs = 2000;
constexpr UINT kWriteBackBitGrowth = 1024;
// The catalogue record changed in its write-back error mark.
constexpr UINT kWriteBackRecordUpdate = 128;
// Queue data of a re-import: with a new sidecar the file's formats are read anew.
constexpr DWORD kWriteBackImportNewSidecar = 15;
// Queue data for the re-import after a run that created no sidecar; WriteBackFinish picks between
// this and the value above once for the whole run.
constexpr DWORD kWriteBackImport = 143;
constexpr short kWriteBackPriority = 50;

using WriteBackOptions = SVXPIMetadataInfo::SOptions;

// The fallback applies in three cases: no engine, no such property, or a property that is null. A
// property explicitly set to false is returned as false, even where the fallback is true.
bool WriteBackBoolOption(CRKEngine5* engine, int id, bool fallback) {
  const VXProperty* option = engine ? engine->VXPGetProperty(id) : nullptr;
  return option && !option->IsNull() ? option->GetBool() : fallback;
}

int WriteBackIntOption(CRKEngine5* engine, int id, int fallback) {
  const VXProperty* option = engine ? engine->VXPGetProperty(id) : nullptr;
  return option && !option->IsNull() ? static_cast<int>(option->GetInt()) : fallback;
}

// An empty name counts as not existing, which lets callers pass either half of a name pair without
// testing it first.
bool WriteBackExists(const std::u16string& path) {
  return !path.empty() && VXFileSystem::FileExistsStatic(CString(path.c_str()));
}

// An empty name counts as not read-only. That answer alone does not mean there is something to
// write to, so callers pair it with a test for existence or for an empty name.
bool WriteBackReadOnly(const std::u16string& path) {
  return !path.empty() && VXFileSystem::IsReadOnly(CString(path.c_str()));
}

// Fails on a null engine, an id the catalogue cannot resolve, or a location that yields an empty
// Windows path. In that last case path has already been overwritten, so its content is of use only
// after true.
bool WriteBackPath(CRKEngine5* engine, UINT fileId, CString& path) {
  CRKURI uri;
  if (!engine || engine->Catalog().GetFileURI(fileId, uri) != kWriteBackSuccess) return false;
  path = uri.WindowsPath().c_str();
  return !path.IsEmpty();
}

CString WriteBackSidecarOf(const CString& path) {
  CString sidecar = path;
  VXFileSystem::AppendExtension(sidecar, u".xmp");
  return sidecar;
}

// The metadata stays in the file: the format takes XMP, by default or by
// the user's wish, and the user neither sends it to the sidecar nor prefers
// an existing sidecar.
bool WriteBackInFile(const WriteBackOptions& options, bool sidecarExists) {
  // Example: with MDWrite, MDDefaultWrite and UFFavorXMPSidecar set, a file without a sidecar
  // gives true and is written itself; once a sidecar exists the same options give false.
  // UFForceXMPSidecar gives false in both cases, and so does a missing MDWrite whatever the user
  // flags say.
  const bool takesXMP = (options.XMP & SVXPIMetadataInfo::MDWrite) != 0;
  const bool byDefault =
      (options.XMP & SVXPIMetadataInfo::MDDefaultWrite) != 0 || (options.User & SVXPIMetadataInfo::UFEmbedXMP) != 0;
  const bool forced = (options.User & SVXPIMetadataInfo::UFForceXMPSidecar) != 0;
  const bool favoured = (options.User & SVXPIMetadataInfo::UFFavorXMPSidecar) != 0;
  return takesXMP && byDefault && !forced && (!sidecarExists || !favoured);
}

// Windows treats a thread that does not look at its message queue for some seconds as not
// responding. A peek with PM_NOREMOVE counts as looking and leaves posted messages in place,
// though messages sent from other threads may be delivered during the call. The caller keeps
// lastPeek between calls.
void WriteBackPeek(ULONGLONG& lastPeek) {
  const ULONGLONG now = ::GetTickCount64();
  if (now - lastPeek <= kWriteBackPeekMs) return;
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  lastPeek = now;
}

std::vector<UINT> WriteBackIds(const CBitVector& set) {
  std::vector<UINT> ids;
  set.Convert(ids);
  return ids;
}

CString WriteBackElapsed(ULONGLONG start) { return VXNLSLocale().Duration(::GetTickCount64() - start); }

// The output and error strings of a run are optional; a null target drops the text.
void WriteBackAppend(CString* to, const CString& text) {
  if (to) *to += text;
}

// The files' write-back error mark set, where it is not yet.
void WriteBackMarkError(CRKEngine5* engine, const std::vector<UINT>& fileIds) {
  for (UINT id : fileIds) {
    CRKCatFile5 record;
    // A record that cannot be found or already has the mark is passed over, so the catalogue is
    // written just where the mark changes.
    if (engine->Catalog().LookupFile(id, record) != kWriteBackSuccess || record.GetWriteBackError()) continue;
    record.SetWriteBackError(true);
    engine->SetFile(&record, false, kWriteBackRecordUpdate);
  }
}

}  // namespace

// The caller must hold m_writeBackDriverLock, both for the creation on first use and for as long
// as it uses the returned pointer, which stays owned by the member. The tool path and the driver
// options are applied here only when the driver is built; an empty path is handed over as null.
VXETWrapper* VXMetabase::WriteBackDriverLocked() {
  if (!m_writeBackDriver) {
    const CString tool = m_engine ? m_engine->GetTextOption(CRKEngine5::eOptETPath) : CString();
    m_writeBackDriver = std::make_unique<VXETWrapper>(m_engine ? m_engine->Log() : nullptr,
                                                      tool.IsEmpty() ? nullptr : tool.GetString());
    ApplyDriverOptions();
  }
  return m_writeBackDriver.get();
}

// Decides where the metadata of a path goes. For a write into the file, strFileName holds the safe
// name and strWBFileName is empty. For a sidecar, strWBFileName is set, while strFileName keeps
// the plain path if the format is writable and is empty if it is not. A filled strWBFileName
// therefore marks the sidecar case, and the callers rely on that.
bool VXMetabase::GetWriteBackFileName(const CString& path, VXETWrapper::SFileNamePair& names) {
  names.nFileId = 0;
  names.strFileName = path.GetString();
  names.strWBFileName.clear();
  // Just these bits are reset; other flags the caller has put into the pair survive the call.
  names.nFlags &= ~(eWBNamesCleared | eWBNamesASCII);
  if (VXETWrapper::IsASCIIPathName(path.GetString())) names.nFlags |= eWBNamesASCII;
  const CString extension = VXFileSystem::GetExtFromFileName(path);
  const CString sidecar = WriteBackSidecarOf(path);
  const bool writable = IsSupportedExtension(extension, true);
  // A format that cannot be written must not be offered as a target, so its name is dropped here
  // and the sidecar remains as the one possible place.
  if (!writable) names.strFileName.clear();
  WriteBackOptions options;
  if (m_engine) m_engine->GetMDOptions(extension, options);
  const bool sidecarExists = VXFileSystem::FileExistsStatic(sidecar);
  names.nFlags |= eWBNamesResolved;
  if (writable && WriteBackInFile(options, sidecarExists)) {
    names.strFileName = VXETWrapper::GetSafePathName(path.GetString());
    return true;
  }
  // An existing sidecar is accepted without a look at its read-only attribute; the overload taking
  // a file id tests that afterwards.
  if (sidecarExists) {
    names.strWBFileName = VXETWrapper::GetSafePathName(sidecar.GetString());
    return true;
  }
  // The probe makes the sidecar only when there is none: one that another
  // run makes meanwhile is that run's, and is neither truncated nor deleted.
  HANDLE probe =
      ::CreateFileW(sidecar.GetString(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    // The probe was opened without sharing, so the handle has to be closed before the file can be
    // deleted. The deletion matters beyond tidiness: the second pass tells a newly created sidecar
    // by its absence just before the write.
    CloseHandle(probe);
    names.strWBFileName = VXETWrapper::GetSafePathName(sidecar.GetString());
    ::DeleteFileW(sidecar.GetString());
    return true;
  }
  // The error code is read before any other call can replace it. The two codes tested next mean
  // that a sidecar has appeared since the existence check above, and it is then the target just
  // like one found there.
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
    names.strWBFileName = VXETWrapper::GetSafePathName(sidecar.GetString());
    return true;
  }
  if (CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr) {
    CString text;
    text.Format(u"MD Write-back failed to created XMP file (1) for %s. Error: %X", sidecar.GetString(), error);
    log->AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
  }
  return false;
}

// Adds the tests on the disk to the choice made from the path. With a sidecar as target, a missing
// one is fine because it will be created, and a read-only one is still accepted if the file itself
// exists and is writable. Without a sidecar the file must exist and, unless allowReadOnly is set,
// be writable.
bool VXMetabase::GetWriteBackFileName(UINT fileId, VXETWrapper::SFileNamePair& names, bool allowReadOnly) {
  CString path;
  if (!WriteBackPath(m_engine, fileId, path)) return false;
  const bool resolved = GetWriteBackFileName(path, names);
  // The overload called above sets the id to zero, so it has to be filled in after that call.
  names.nFileId = fileId;
  if (!resolved || (names.nFlags & eWBNamesResolved) == 0) return false;
  if (!names.strWBFileName.empty()) {
    return !WriteBackExists(names.strWBFileName) || allowReadOnly || !WriteBackReadOnly(names.strWBFileName) ||
           (WriteBackExists(names.strFileName) && !WriteBackReadOnly(names.strFileName));
  }
  return WriteBackExists(names.strFileName) && (allowReadOnly || !WriteBackReadOnly(names.strFileName));
}

// The comparison ignores case, and the entries of the option are cleaned before it. A path without
// an extension is never excluded.
bool VXMetabase::IsWriteExcluded(const CString& path) {
  const CString extension = VXFileSystem::GetExtFromFileName(path);
  if (extension.IsEmpty() || !m_engine) return false;
  for (const CString& excluded : m_engine->GetTextListOption(kWriteBackOptExcluded))
    if (extension.CompareNoCase(CleanString(excluded)) == 0) return true;
  return false;
}

bool VXMetabase::IsWriteExcluded(UINT fileId) {
  CString path;
  // A file whose path cannot be found counts as excluded, so a caller that honours the answer does
  // not try to write it.
  if (!WriteBackPath(m_engine, fileId, path)) return true;
  return IsWriteExcluded(path);
}

// Collects the names to read metadata from: the file first, then its sidecar if one exists and the
// options do not place the metadata in the file. The list is emptied at the start, so an unknown
// id leaves it empty. On a false answer caused by an unusable name the list is still filled, hence
// the result has to be checked.
bool VXMetabase::GetImportFileNames(UINT fileId, std::vector<CString>& names) {
  names.clear();
  CString path;
  if (!WriteBackPath(m_engine, fileId, path)) return false;
  const CString sidecar = WriteBackSidecarOf(path);
  WriteBackOptions options;
  if (m_engine) m_engine->GetMDOptions(VXFileSystem::GetExtFromFileName(path), options);
  const bool inFileDefault =
      (options.XMP & SVXPIMetadataInfo::MDDefaultWrite) != 0 || (options.User & SVXPIMetadataInfo::UFEmbedXMP) != 0;
  // Unlike in WriteBackInFile, favouring the sidecar counts here whether or not there is one; its
  // existence is tested separately when the list is built.
  const bool toSidecar =
      (options.User & (SVXPIMetadataInfo::UFForceXMPSidecar | SVXPIMetadataInfo::UFFavorXMPSidecar)) != 0;
  names.push_back(path);
  if (!options.WriteXMP() && !(inFileDefault && !toSidecar) && VXFileSystem::FileExistsStatic(sidecar))
    names.push_back(sidecar);
  for (CString& name : names) name = VXETWrapper::GetSafePathName(name.GetString()).c_str();
  // A name the tool cannot be given would leave the request without it.
  return std::none_of(names.begin(), names.end(), [](const CString& name) { return name.IsEmpty(); });
}

bool VXMetabase::WriteBack(SFileDef& file, UINT flags, const CBitVector* filter, CString* output, CString* errors,
                           LPCWSTR langID, PFNWRITEBACKCALLBACK callback, void* user, std::vector<UINT>* written) {
  // The run works on a copy of the entry in a list of one. Of everything the run changes in that
  // copy, the status alone is brought back, found by file id because versions may have been added
  // around it.
  std::vector<SFileDef> files{file};
  const bool result = WriteBack(files, flags, filter, output, errors, langID, callback, user, written);
  // The list may have grown by the versions written first; the file is the last entry.
  for (const SFileDef& entry : files)
    if (entry.fileId == file.fileId) file.status = entry.status;
  return result;
}

// Convenience form for plain ids: texts, callback and written list are all left out, so the
// boolean answer is the one thing the caller learns directly.
bool VXMetabase::WriteBack(const std::vector<UINT>& fileIds, UINT flags, const CBitVector* filter, LPCWSTR langID) {
  std::vector<SFileDef> files;
  files.reserve(fileIds.size());
  for (UINT id : fileIds) {
    SFileDef entry;
    entry.fileId = id;
    entry.status = eWBToDo;
    files.push_back(entry);
  }
  return WriteBack(files, flags, filter, nullptr, nullptr, langID, nullptr, nullptr, nullptr);
}

bool VXMetabase::WriteBack(std::vector<SFileDef>& files, UINT flags, const CBitVector* filter, CString* output,
                           CString* errors, LPCWSTR langID, PFNWRITEBACKCALLBACK callback, void* user,
                           std::vector<UINT>* written) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::WriteBack", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    // Both texts are emptied before the first possible return, so a caller never sees those of an
    // earlier run.
    if (output) output->Empty();
    if (errors) errors->Empty();
    if (!m_engine) return false;
    {
      // The tool lock is taken for short stretches and not for the whole run, which leaves the
      // driver free for other threads between files. Here it covers removing the process output
      // left from earlier use.
      CSingleLock toolLock(&m_writeBackDriverLock, TRUE);
      WriteBackDriverLocked()->ClearProcessOutput();
    }
    // An empty list is a success, and the callback receives neither a start nor an end message for
    // it.
    if (files.empty()) return true;
    if (log && log->GetLogLevel() >= 10)
      log->AddFormat(u"    %lu files to write-back to", 10, __LINE__, RK_SOURCE_FILE, static_cast<ULONG>(files.size()));

    // ---- preparation
    const UINT runFlags =
        flags |
        (WriteBackIntOption(m_engine, kWriteBackOptPropagate, 1) != 0 ? static_cast<UINT>(eWBResolveVersions) : 0u);
    const ULONGLONG start = ::GetTickCount64();
    // The update queue is held off while files and catalogue are being changed. Entries added
    // meanwhile wait until the explicit Unlock near the end of the run.
    CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler queueOff(&m_engine->UpdateQueue(), true, false);
    VXFileSystem::VXFSMonitorDisabler monitorOff(m_engine->FileSystem());
    // Each file asks for its sidecar and companions, which mostly do not
    // exist: their folder's names are listed once for the run, not per name.
    plat::FolderNameScope folderNames;
    const bool sync = WriteBackBoolOption(m_engine, kWriteBackOptSync, true);
    ULONG writeFlags = WriteBackBoolOption(m_engine, kWriteBackOptIgnoreMinor, true)
                           ? (VXETWrapper::eWriteInPlace | VXETWrapper::eWriteIgnoreMinor)
                           : VXETWrapper::eWriteInPlace;
    // These flags are the same for the whole run; the second pass copies them for each file before
    // adding or removing any.
    if (WriteBackBoolOption(m_engine, kWriteBackOptKeepDate, false)) writeFlags |= VXETWrapper::eWriteKeepFileDate;
    if (!m_verboseOutput) writeFlags |= VXETWrapper::eWriteQuiet;
    writeFlags |= VXETWrapper::eWriteStampXMP;
    if (sync) writeFlags |= 0xF0000;

    // Worked out before versions are added to the list below. A version that comes in through the
    // chain has no bit here and is thus never skipped as not needed.
    CBitVector notNeeded;
    for (const SFileDef& entry : files)
      if (!NeedsWriteBackFile(entry.fileId, langID)) notNeeded.Set(entry.fileId, kWriteBackBitGrowth);

    if (runFlags & eWBResolveVersions) {
      std::vector<UINT> listed;
      for (const SFileDef& entry : files) listed.push_back(entry.fileId);
      std::vector<UINT> chain;
      m_engine->RelationManager().GetVersionsChain(listed, chain, 0, false);
      // Sorting brings equal ids together, which std::unique needs to remove them, and it also
      // fixes the order in which the versions are written.
      std::sort(chain.begin(), chain.end());
      chain.erase(std::unique(chain.begin(), chain.end()), chain.end());
      // Pending members of the chain move to the front, and missing ones are added as copies of
      // the last listed entry met. Example: files 7, 3 and chain 2, 3, 5, all pending. 2 is not
      // listed and copies the entry of 7; 3 is listed, moves over and becomes the pattern; 5
      // copies 3. The list ends as 2, 3, 5, 7.
      std::vector<SFileDef> front;
      SFileDef last = files.front();
      for (UINT member : chain) {
        // Without a filter every member may take part; with one, members outside it are neither
        // added nor moved.
        if (filter && !filter->Test(member)) continue;
        if (!m_engine->IsFilePending(member, true)) continue;
        auto found = std::find_if(files.begin(), files.end(), [&](const SFileDef& e) { return e.fileId == member; });
        if (found != files.end()) {
          // The entry is copied twice before the erase, because the erase invalidates the
          // iterator.
          last = *found;
          front.push_back(*found);
          files.erase(found);
        } else {
          SFileDef made = last;
          made.fileId = member;
          front.push_back(made);
        }
      }
      files.insert(files.begin(), front.begin(), front.end());
    }
    // The count includes the versions added above, so it can exceed the number of files the caller
    // passed. The answer to this message is not looked at.
    if (callback) callback(eWBMsgStart, static_cast<UINT>(files.size()), 0, nullptr, user);

    // ---- first pass: which files can be written
    std::vector<UINT> workFiles;
    std::vector<UINT> offline;
    std::vector<UINT> refused;
    ULONGLONG lastPeek = ::GetTickCount64();
    // Each entry starts again as eWBToDo, whatever status the caller gave it. Entries that cannot
    // be written get another status here and are thereby left out of the second pass, which takes
    // eWBToDo alone.
    for (SFileDef& entry : files) {
      entry.status = eWBToDo;
      CString path;
      if (!WriteBackPath(m_engine, entry.fileId, path)) {
        entry.status = eWBFailed;
      } else if (!CheckToolPathName(entry.fileId, path, true)) {
        // A name the tool cannot be given as one argument stays pending
        // alone, its reason kept; the other files go on.
        entry.status = eWBRefused;
        refused.push_back(entry.fileId);
      } else if (IsSupportedExtension(VXFileSystem::GetExtFromFileName(path), true) && !IsWriteExcluded(path)) {
        VXETWrapper::SFileNamePair names;
        // Read-only targets are not allowed, so a false answer covers a missing file as well as a
        // protected one.
        if (GetWriteBackFileName(entry.fileId, names, false)) {
          workFiles.push_back(entry.fileId);
        } else {
          if (log) {
            CString text;
            text.Format(u"    VXMetabase::Write-back Cannot write to off-line/read-only file %s", path.GetString());
            log->AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
          }
          entry.status = eWBOffline;
          offline.push_back(entry.fileId);
        }
      } else {
        // With this kind of file a sidecar is what matters: one that exists and is read-only
        // blocks the write, while a missing one is no obstacle.
        const CString sidecar = WriteBackSidecarOf(path);
        if (VXFileSystem::FileExistsStatic(sidecar) && VXFileSystem::IsReadOnly(sidecar)) {
          if (log) {
            CString text;
            text.Format(u"    VXMetabase::Write-back XMP file %s is read-only", sidecar.GetString());
            log->AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
          }
          entry.status = eWBOffline;
        } else {
          workFiles.push_back(entry.fileId);
        }
      }
      WriteBackPeek(lastPeek);
    }
    // Refused files get their error mark here because WriteBackFinish changes the mark for written
    // and failed entries alone.
    WriteBackMarkError(m_engine, refused);
    // Cached values of the files about to be written are dropped before the diff is created from
    // these same files.
    ValueCacheRemove(workFiles);
    const ULONGLONG secondStart = ::GetTickCount64();

    bool result = true;
    bool aborted = false;
    // This set is not the same as the entries with status eWBWritten. It also takes in companions
    // and propagated versions that need not be in the list, and it leaves out files that were
    // skipped or had nothing to write.
    CBitVector writtenSet;
    CBitVector failed;
    CBitVector skipped;
    bool sidecarCreated = false;
    if (!workFiles.empty()) {
      // ---- second pass: the writes
      VXMetabaseTagDiff diff(m_engine);
      const CString language = langID ? CString(langID) : m_langID;
      // If the diff cannot be created, no file is written, WriteBackFinish does not run, the
      // remaining entries stay eWBToDo and the whole run answers false.
      result = diff.CreateDiff(workFiles, 3, language.GetString());
      if (result) {
        for (SFileDef& entry : files) {
          if (entry.status != eWBToDo) continue;
          const UINT id = entry.fileId;
          const auto diffEntry = diff.Diff().find(id);
          if (diffEntry == diff.Diff().end() || aborted) break;
          bool wrote = false;
          VXETWrapper::SFileNamePair names;
          // Tested again although the first pass has looked already, since a file may have gone
          // off-line or become read-only while the others were being written.
          if (!m_engine->IsFileOnline(id))
            entry.status = eWBOffline;
          else if (!GetWriteBackFileName(id, names, false))
            entry.status = eWBFailed;
          ULONG fileFlags = writeFlags;
          if (!names.strFileName.empty() && !WriteBackReadOnly(names.strFileName) &&
              (diffEntry->second.nFlags & VXMetabaseTagDiff::SDiff::eNotOnlyRatingLabel) && sync)
            fileFlags |= 0xF000;
          const std::pair<ULONG, ULONG> conversions[] = {{VXETWrapper::eWriteEXIFToXMP, VXETWrapper::eWriteSyncEXIF},
                                                         {VXETWrapper::eWriteIPTCToXMP, VXETWrapper::eWriteSyncIPTC},
                                                         {VXETWrapper::eWriteGPSToXMP, VXETWrapper::eWriteSyncGPS},
                                                         {VXETWrapper::eWritePDFToXMP, VXETWrapper::eWriteSyncPDF}};
          // A conversion into XMP stays on only if at least one of its matching sync bits is set.
          // Without any bit of eWriteSyncGPS, for example, eWriteGPSToXMP is removed while the
          // other three conversions are judged by their own bits.
          for (const auto& [conversion, needs] : conversions)
            if ((fileFlags & needs) == 0) fileFlags &= ~conversion;

          // Used for log lines and the callback. If a writable format goes to its sidecar, both
          // names are filled and this shows the file and not the sidecar.
          CString fileName = names.strFileName.empty() ? names.strWBFileName.c_str() : names.strFileName.c_str();
          if (entry.status == eWBToDo) {
            // Created empty and then replaced under the lock, because reaching the driver needs
            // the lock. ToWriter fills it after the lock is released, so the driver is not blocked
            // during that work.
            VXETWrapper::Writer writer(nullptr, 0);
            {
              CSingleLock toolLock(&m_writeBackDriverLock, TRUE);
              writer = VXETWrapper::Writer(WriteBackDriverLocked(), 0);
            }
            CString path;
            WriteBackPath(m_engine, id, path);
            if (!diff.ToWriter(id, writer)) {
              entry.status = eWBFailed;
              failed.Set(id, kWriteBackBitGrowth);
              if (log) {
                CString text;
                text.Format(u"    VXMetabase::WriteBack ToWriter failed for file [%lu] '%s'", id, path.GetString());
                log->AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
              }
            } else {
              CSingleLock toolLock(&m_writeBackDriverLock, TRUE);
              VXETWrapper* driver = WriteBackDriverLocked();
              // Has to be determined before the write: after a successful one the sidecar exists
              // and could no longer be recognised as new.
              const bool makesSidecar = !names.strWBFileName.empty() && !WriteBackExists(names.strWBFileName);
              std::u16string request;
              bool clearError = false;
              // Tested before the content of the writer, so the request to skip wins even if there
              // is something to write. The status becomes eWBWritten and wrote is set, so versions
              // are still propagated, but the id goes into skipped and not into writtenSet.
              if ((runFlags & eWBSkipNotNeeded) && notNeeded.Test(id)) {
                entry.status = eWBWritten;
                wrote = true;
                clearError = true;
                skipped.Set(id, kWriteBackBitGrowth);
                if (log)
                  log->AddFormat(u"    VXMetabase::WriteBack skipping master file [%lu] on request '%s' in %s", 50,
                                 __LINE__, RK_SOURCE_FILE, id, fileName.GetString(),
                                 WriteBackElapsed(start).GetString());
              } else if (!writer.IsEmpty()) {
                // Write is handed the writer itself; this copy keeps the tags as they stood
                // before, for use with the companion.
                const VXETWrapper::Writer unprepared = writer;
                VXETWrapper::CResultMap results;
                const bool ok = driver->Write(this, names, writer, results, fileFlags, &request);
                // Success takes all three: the call went through, the tool returned at least one
                // result, and the first result is not an error.
                if (ok && !results.empty() && results.begin()->second.nKind != VXETWrapper::SResult::eError) {
                  SetExtraError(id, nullptr);
                  if (makesSidecar) {
                    sidecarCreated = true;
                    if (log)
                      log->AddFormat(u"    VXMetabase::WriteBack created XMP file [%lu] '%s'", 10, __LINE__,
                                     RK_SOURCE_FILE, id, names.strWBFileName.c_str());
                  }
                  WriteBackCompanion(files, id, path, names, unprepared, fileFlags, writtenSet, failed);
                  writtenSet.Set(id, kWriteBackBitGrowth);
                  entry.status = eWBWritten;
                  wrote = true;
                  if (log)
                    log->AddFormat(u"    VXMetabase::WriteBack successful for file [%lu] '%s' in %s", 50, __LINE__,
                                   RK_SOURCE_FILE, id, fileName.GetString(), WriteBackElapsed(start).GetString());
                } else {
                  // The first error that has a message is kept as the reason for this file. If no
                  // result carries one, the reason stored earlier stays as it is.
                  for (const auto& [name, verdict] : results)
                    if (verdict.nKind == VXETWrapper::SResult::eError && !verdict.strMessage.empty()) {
                      SetExtraError(id, verdict.strMessage.c_str());
                      break;
                    }
                  failed.Set(id, kWriteBackBitGrowth);
                  entry.status = eWBFailed;
                  if (log)
                    log->AddFormat(u"    VXMetabase::WriteBack failed for file [%lu] '%s': %s", 10, __LINE__,
                                   RK_SOURCE_FILE, id, fileName.GetString(), driver->ErrorOutput().c_str());
                }
              } else {
                // An empty writer means the file already matches. It counts as written for status
                // and propagation, but staying out of writtenSet keeps it from gaining a history
                // entry or a re-import on its own account.
                entry.status = eWBWritten;
                wrote = true;
                clearError = true;
                if (log)
                  log->AddFormat(u"    VXMetabase::WriteBack nothing to do for file [%lu] '%s' in %s", 50, __LINE__,
                                 RK_SOURCE_FILE, id, fileName.GetString(), WriteBackElapsed(start).GetString());
              }
              if (clearError) SetExtraError(id, nullptr);
              // Both texts are copied before Propagate runs, so further use of the driver there
              // cannot change what is reported for this file.
              const std::u16string processOutput = driver->Output();
              const std::u16string lastError = driver->ErrorOutput();
              if ((runFlags & eWBResolveVersions) && wrote) {
                CBitVector propagated;
                CString propagateOutput, propagateErrors;
                if (Propagate(id, propagated, &propagateOutput, &propagateErrors, filter)) writtenSet |= propagated;
                WriteBackAppend(output, propagateOutput);
                WriteBackAppend(errors, propagateErrors);
              }
              CString runtime;
              runtime.Format(u"----- Runtime: %s.\r\n", WriteBackElapsed(start).GetString());
              CString text;
              if (m_verboseOutput) {
                // In verbose mode the request goes to the caller's output here and stays at the
                // head of the event text. The event also gets the runtime line, which the caller's
                // output does not.
                text = CString(request.c_str()) + u"\r\n";
                WriteBackAppend(output, text);
              }
              text += CString(processOutput.c_str()) + runtime;
              m_engine->EQAdd(kWriteBackEventGroup, kWriteBackEventWritten, id, result ? 1 : 0, text.GetString(),
                              lastError.c_str(), 0);
              WriteBackAppend(output, CString(processOutput.c_str()));
              WriteBackAppend(errors, CString(lastError.c_str()));
            }
          }
          // A false answer stops the run when the next open entry is reached, not in the middle of
          // a file. WriteBackFinish still runs for what has been done, and the end message then
          // carries 1.
          if (callback && !callback(eWBMsgFile, id, wrote ? 1 : 0, fileName.GetString(), user)) aborted = true;
        }
        if (log)
          log->AddFormat(u"    VXMetabase::WriteBack for %lu files in %lums", 10, __LINE__, RK_SOURCE_FILE,
                         static_cast<ULONG>(files.size()), static_cast<ULONG>(::GetTickCount64() - secondStart));
        WriteBackFinish(files, diff, runFlags, notNeeded, skipped, writtenSet, failed, sidecarCreated);
      }
    }
    // The list is replaced, not extended. It is taken before the propagation for off-line files
    // below, so versions reached there are not in it.
    if (written) *written = WriteBackIds(writtenSet);

    // ---- summary
    if (aborted) {
      if (log) log->AddFormat(u"    VXMetabase::WriteBack Write-back User Abort", 10, __LINE__, RK_SOURCE_FILE);
    } else if (!offline.empty() && (runFlags & eWBResolveVersions)) {
      CBitVector propagated;
      // The off-line files themselves could not be written, but their versions may be reachable.
      // No filter is applied here, in contrast to the propagation in the second pass.
      for (UINT id : offline) {
        CBitVector one;
        CString propagateOutput, propagateErrors;
        Propagate(id, one, &propagateOutput, &propagateErrors, nullptr);
        propagated |= one;
        WriteBackAppend(output, propagateOutput);
        WriteBackAppend(errors, propagateErrors);
      }
      if (!propagated.IsEmpty()) {
        const std::vector<UINT> ids = WriteBackIds(propagated);
        // WriteBackFinish has already run or was not needed, so these versions are marked and
        // queued for both reading steps here.
        m_engine->SetFilePending(ids, false);
        m_engine->UpdateQueue().AddEntries(ids, CRKEngineUpdateQueue::eMeta, kWriteBackImportNewSidecar, 0);
        m_engine->UpdateQueue().AddEntries(ids, CRKEngineUpdateQueue::eCore, kWriteBackImportNewSidecar,
                                           kWriteBackPriority);
        m_engine->UpdateQueue().SignalQueue(CRKEngineUpdateQueue::eMeta);
      }
    }
    const DWORD elapsed = static_cast<DWORD>(::GetTickCount64() - start);
    if (log)
      log->AddFormat(u"    VXMetabase::WriteBack completed for %lu files (%lu workfiles) in %lu ms.", 10, __LINE__,
                     RK_SOURCE_FILE, static_cast<ULONG>(files.size()), static_cast<ULONG>(workFiles.size()), elapsed);
    if (callback) callback(eWBMsgEnd, aborted ? 1 : 0, 0, nullptr, user);
    Touch();
    // The queue must be released before it is signalled, so that it can take up the entries
    // collected during the run.
    queueOff.Unlock();
    m_engine->UpdateQueue().SignalQueue(CRKEngineUpdateQueue::eMeta);
    m_engine->Stats().UpdateAvg(u"meta.writeback.avg", elapsed);
    m_engine->Stats().UpdateMax(u"meta.writeback.max", elapsed);
    // A run whose every file failed wrote nothing and says so; one that
    // wrote, skipped or left any file answers with the diff's result.
    const bool allFailed = std::all_of(files.begin(), files.end(), [](const SFileDef& entry) {
      return entry.status == eWBFailed || entry.status == eWBRefused;
    });
    return result && !allFailed;
  });
}

// Writes the same tags into the THM file that accompanies some formats. The caller must hold
// m_writeBackDriverLock, since the driver is used directly. A failure here is recorded for the
// companion's id alone and leaves the status of the main file untouched.
void VXMetabase::WriteBackCompanion(const std::vector<SFileDef>& files, UINT fileId, const CString& path,
                                    const VXETWrapper::SFileNamePair& names, const VXETWrapper::Writer& writer,
                                    ULONG writeFlags, CBitVector& written, CBitVector& failed) {
  CString extension = VXFileSystem::GetExtFromFileName(path);
  // The extension list is searched with an exact comparison, so the extension is brought to upper
  // case first and the list has to hold upper case too.
  extension.MakeUpper();
  const std::vector<CString>& thmExtensions = m_engine->GetMDTHMExtensions();
  if (std::find(thmExtensions.begin(), thmExtensions.end(), extension) == thmExtensions.end()) return;
  CString companion;
  for (const char16_t* thm : {u".thm", u".THM"}) {
    CString candidate = path;
    VXFileSystem::AppendExtension(candidate, thm);
    if (VXFileSystem::FileExistsStatic(candidate)) {
      companion = candidate;
      break;
    }
  }
  if (companion.IsEmpty()) return;
  const UINT thmId = m_engine->GetFile(companion, 0);
  // Zero means the companion is not in the catalogue; without an id its result could not be
  // recorded, so it is left alone.
  if (thmId == 0) return;
  // A companion that is itself waiting in the list gets its own turn with its own tags and must
  // not be written twice.
  for (const SFileDef& entry : files)
    if (entry.fileId == thmId && entry.status == eWBToDo) return;
  // Set before the write and not taken back on failure. A companion that fails is in both sets,
  // and WriteBackFinish leaves it out of the re-import by testing failed.
  written.Set(thmId, kWriteBackBitGrowth);
  VXETWrapper::SFileNamePair thmNames = names;
  thmNames.nFileId = thmId;
  thmNames.strFileName = VXETWrapper::GetSafePathName(companion.GetString());
  // Without a sidecar name the companion itself is the target, even if the main file's metadata
  // went to a sidecar.
  thmNames.strWBFileName.clear();
  VXETWrapper::Writer thmWriter = writer;
  VXETWrapper::CResultMap results;
  const bool ok = WriteBackDriverLocked()->Write(this, thmNames, thmWriter, results, writeFlags, nullptr);
  if (!ok || results.empty()) {
    if (CTZLLogfile* log = m_engine->Log())
      log->AddFormat(u"    VXMetabase::WriteBack failed for THM file for [%lu] '%s'", 50, __LINE__, RK_SOURCE_FILE,
                     fileId, names.strFileName.c_str());
    failed.Set(thmId, kWriteBackBitGrowth);
  } else if (results.begin()->second.nKind == VXETWrapper::SResult::eError) {
    failed.Set(thmId, kWriteBackBitGrowth);
  }
}

// Brings the catalogue in line with the second pass: touch, history, error marks, pending data,
// then the queue. The caller still holds the update queue off, so the entries added here are
// worked on after the run.
void VXMetabase::WriteBackFinish(std::vector<SFileDef>& files, const VXMetabaseTagDiff& diff, UINT runFlags,
                                 const CBitVector& notNeeded, const CBitVector& skipped, CBitVector& written,
                                 const CBitVector& failed, bool sidecarCreated) {
  const bool leaveOutNotNeeded = (runFlags & eWBSkipNotNeeded) != 0;
  CRKEngineUpdateQueue& queue = m_engine->UpdateQueue();
  const DWORD importData = sidecarCreated ? kWriteBackImportNewSidecar : kWriteBackImport;

  // The files whose diff took in a tag unsafe for write-back are read anew whole.
  std::vector<UINT> unsafe;
  // Each file of the diff lands in exactly one of the two lists, except those skipped on request,
  // which are in neither.
  std::vector<UINT> others;
  for (const auto& [id, entry] : diff.Diff()) {
    if (leaveOutNotNeeded && skipped.Test(id)) continue;
    ((entry.nFlags & VXMetabaseTagDiff::SDiff::eUnsafe) ? unsafe : others).push_back(id);
  }
  if (!unsafe.empty()) {
    // If any file is unsafe, the touch covers the remaining files of the diff; the unsafe ones are
    // queued for a core read further down instead.
    if (!others.empty()) m_engine->TouchFiles(others, true);
  } else if (!written.IsEmpty()) {
    m_engine->TouchFiles(WriteBackIds(written), true);
  }

  if (CRKFileHistory* history = m_engine->FileHistory(); history && !written.IsEmpty()) {
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"bool VXMetabase::WriteBack(history)", __LINE__);
    // All events of the run share one transaction. If it cannot be started, the history is left
    // out and the remaining steps still take place.
    if (transaction.BeginTrans()) {
      for (UINT id : WriteBackIds(written)) {
        const CRKFileHistoryEvent event(id, CRKFileHistoryEvent::eUpdated);
        history->AppendHistory(&event, false);
      }
      transaction.Commit();
    }
  }

  std::vector<UINT> done;
  for (const SFileDef& entry : files) {
    if (leaveOutNotNeeded && notNeeded.Test(entry.fileId)) continue;
    // Off-line, refused and untouched entries are passed over, so their flags and stored
    // write-back data remain for a later run.
    if (entry.status != eWBWritten && entry.status != eWBFailed) continue;
    done.push_back(entry.fileId);
    CRKCatFile5 record;
    if (m_engine->Catalog().LookupFile(entry.fileId, record) != kWriteBackSuccess) continue;
    const bool error = entry.status == eWBFailed;
    // Works in both directions: a failure sets the mark and a success clears an old one. If the
    // mark is already right, the record is not stored again.
    if (record.GetWriteBackError() == error) continue;
    record.SetWriteBackError(error);
    m_engine->SetFile(&record, false, kWriteBackRecordUpdate);
  }
  if (!done.empty()) {
    ResetFileFlags(done, false);
    DeleteWriteBackTable(done, m_langID.GetString());
  }

  if (!written.IsEmpty()) {
    std::vector<UINT> imports;
    // Example: with written 4, 7, 9 and failed 7, the files 4 and 9 are imported again. Propagated
    // versions and companions pass through here too, as they are in the written set.
    for (UINT id : WriteBackIds(written))
      if (!failed.Test(id) && !(leaveOutNotNeeded && notNeeded.Test(id))) imports.push_back(id);
    if (!imports.empty()) {
      m_engine->ResetFilePending(imports, true);
      queue.AddEntries(imports, CRKEngineUpdateQueue::eMeta, importData, kWriteBackPriority);
    }
  }
  if (!unsafe.empty()) {
    std::vector<UINT> core;
    for (UINT id : unsafe) {
      // A failed file is not read anew. Its pending state is reset under both values of the flag,
      // and it stays out of the core queue.
      if (failed.Test(id)) {
        m_engine->ResetFilePending(id, false);
        m_engine->ResetFilePending(id, true);
      } else {
        core.push_back(id);
      }
    }
    if (!core.empty()) {
      m_engine->SetFilePending(core, false);
      queue.AddEntries(core, CRKEngineUpdateQueue::eCore, importData, kWriteBackPriority);
    }
    // Signalled even if every unsafe file failed and nothing was added to the core queue. Metadata
    // entries are not signalled on this path; the signal at the end of WriteBack takes care of
    // them.
    queue.SignalQueue(CRKEngineUpdateQueue::eCore);
  } else if (!written.IsEmpty()) {
    queue.SignalQueue(CRKEngineUpdateQueue::eMeta);
  }
}
