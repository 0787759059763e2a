// CRKTaskFile (RKTasksFile.h), the tools that change what files carry:
// capture dates written through the metadata tool, attributes copied from
// one file to others, the EXIF orientation, lossless JPEG turns on disk,
// stored transforms (undone in RKTasksFile.cpp), and the two clipboard
// commands. The file operations themselves are in RKTasksFile.cpp.
//
// These tools touch originals on disk: a run in which any file failed
// answers false, so that a script learns what an interactive user is told.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/RKMemFile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/core/RKEngine5.h"
#include "annotations/VXAnnoContainer.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXETWrapper.h"
#include "gdi/GdiPlus.h"
#include "imaging/VXPIPDC.h"
#include "engine/metabase/VXMetabase.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/tasks/RKTasksFileProtocol.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "win32/TimeZone.h"

namespace {

// CopyAttributes hands this code on from the engine, and the tools here compare engine answers
// with it by equality, so every other code counts as a failure.
constexpr DWORD kFileToolsSuccess = 10001;
constexpr DWORD kFileToolsFailed = 10000;
// Answered by CopyAttributes when a request is turned down before anything was copied, which keeps
// it apart from a run that started and failed.
constexpr DWORD kFileToolsRefused = 10020;
// The metadata tool's result of one file: engine event 10000/650.
constexpr UINT kFileToolsEventGroup = 10000;
constexpr UINT kFileToolsEventWritten = 650;
// Write flags of the date tool: every write, and with synchronisation on
// the copies between the file's groups (a shift leaves EXIF alone).
constexpr ULONG kFileToolsWriteAlways = 0x29;
constexpr ULONG kFileToolsWriteSyncShift = 0x13000;
constexpr ULONG kFileToolsWriteSync = 0x33000;
// Value flags of a set orientation (raw value, updated), store flags 136.
constexpr UINT kFileToolsOrientationValueFlags = 0x4800;
constexpr UINT kFileToolsOrientationStoreFlags = 136;
// Slots of the store's two orientation tags: EXIF, then XMP-tiff.
constexpr int kFileToolsOrientationSlot = 10;
constexpr int kFileToolsOrientationXMPSlot = 11;
// The paste options' stream, and what makes a copy one of metadata.
constexpr UINT kFileToolsPasteStreamSize = 4096;
constexpr unsigned long long kFileToolsPasteMetadata =
    CRKEngine5::SCopyAttributes::eGPS | CRKEngine5::SCopyAttributes::eAllMetadata;
constexpr DWORD kFileToolsCopySourceFlags = 14;
constexpr DWORD kFileToolsCopyTargetFlags = 22;
// The cached image put on the clipboard: 24 bits, the largest preview.
constexpr DWORD kFileToolsCopyImageFlags = 24;

// A macro rather than a function, so that __LINE__ is the line of the calling method. The name
// must be a string literal, because it is joined to the class prefix at compile time. The lambda
// comes last, through __VA_ARGS__, so commas inside it do no harm.
#define FILETOOLS_RUN(name, failure, ...) \
  RKTaskRun(Log(), u"CRKTaskFile::" name, RK_SOURCE_FILE, __LINE__, failure, __VA_ARGS__)

// Returns a CString of its own, so the text outlives the temporary string that WindowsPath() hands
// over.
CString FileToolsWinPath(const CRKURI& location) { return CString(location.WindowsPath().c_str()); }

// The format must hold exactly one %s. The value goes in as an argument, so a percent sign inside
// it stays plain text.
CString FileToolsFormat(const char16_t* format, const CString& value) {
  CString text;
  text.Format(format, value.GetString());
  return text;
}

// "Z" for no offset, else the sign, the hours without a leading zero and
// the minutes; the sign comes from the whole offset, so -0:30 keeps its minus.
CString FileToolsZone(LONG totalMinutes) {
  // Examples: 120 gives "+2:00", -330 gives "-5:30" and -30 gives "-0:30". Formatting the signed
  // hours instead would lose the minus of the last one, since -30 / 60 is 0.
  if (totalMinutes == 0) return u"Z";
  const LONG magnitude = std::abs(totalMinutes);
  CString text;
  text.Format(u"%s%ld:%02ld", totalMinutes < 0 ? u"-" : u"+", magnitude / 60, magnitude % 60);
  return text;
}

// The computer's offset from UTC now, in minutes east.
LONG FileToolsComputerZone(CTZLLogfile* log) {
  TIME_ZONE_INFORMATION info{};
  const DWORD kind = GetTimeZoneInformation(&info);
  // The daylight bias counts only while daylight time is in force; at other times Windows still
  // fills the field in, and adding it would shift the result.
  const LONG daylight = kind == TIME_ZONE_ID_DAYLIGHT ? info.DaylightBias : 0;
  if (log)
    log->AddFormat(u"    TZ-Info: Bias %ld, Daylight-Bias: %ld", 50, __LINE__, RK_SOURCE_FILE, info.Bias, daylight);
  // Windows defines the bias as UTC minus local time, hence the sign change: a Bias of -60 with a
  // daylight part of -60 gives +120 minutes, which FileToolsZone writes as "+2:00".
  return -(info.Bias + daylight);
}

// The fallback stands in when there is no engine, no such property, or a property without a value.
bool FileToolsOption(CRKEngine5* engine, int id, bool fallback) {
  const VXProperty* option = engine ? engine->VXPGetProperty(id) : nullptr;
  return option && !option->IsNull() ? option->GetBool() : fallback;
}

// Empty when the engine has no location for the id. Callers take an empty extension as "format
// unknown" or skip the file.
CString FileToolsExtension(CRKEngine5* engine, UINT id) {
  CRKURI location;
  if (engine->GetFileURI(id, location) != kFileToolsSuccess) return CString();
  return VXFileSystem::GetExtFromFileName(FileToolsWinPath(location));
}

// The options of the file's format; false when no format is known for it
// (neither the database's own nor a plug-in manager's), which limits nothing.
bool FileToolsOptions(CRKEngine5* engine, const CString& extension, SVXPIMetadataInfo::SOptions& options) {
  // After a false the options must not be consulted: the callers then apply no limit of the
  // format.
  if (extension.IsEmpty()) return false;
  return engine->GetMDOptions(extension, options) || engine->PlugInManager() != nullptr;
}

void FileToolsAdd(std::vector<CString>& list, const char16_t* format, const CString& value) {
  list.push_back(FileToolsFormat(format, value));
}

}  // namespace

// ---- the settings of the date and time tool

void CRKTaskFile::SDateTime::Reset(bool bFillTime) {
  // The three parts of a partial date are set to today in either case. The full date and the time
  // stay zero unless bFillTime asks for them.
  mode = eModeSet;
  options = eOptDialogDefault;
  targets = eTargetOriginal | eTargetCreate;
  day = month = year = hour = minute = second = 0;
  shiftDays = shiftMonths = shiftYears = shiftHours = shiftMinutes = shiftSeconds = 0;
  reserved = zoneHours = zoneMinutes = 0;
  const COleDateTime today = COleDateTime::GetCurrentTime();
  partDay = today.GetDay();
  partMonth = today.GetMonth();
  partYear = today.GetYear();
  if (!bFillTime) return;
  day = partDay;
  month = partMonth;
  year = partYear;
  // Minutes and seconds keep the zeros from above, so a filled time starts at 12:00:00 today.
  hour = 12;
}

// Writes plain values without names or lengths, so the order here is the format: Load reads the
// same fields in the same order, and a field added or moved in one must change in the other. A
// stream error is logged and answered with false; no exception leaves the method.
bool CRKTaskFile::SDateTime::Store(CRKFile& stream) const {
  try {
    stream << kVersion << mode << options << targets;
    for (int value : {day, month, year, hour, minute, second, shiftDays, shiftMonths, shiftYears, shiftHours,
                      shiftMinutes, shiftSeconds, reserved, partDay, partMonth, partYear, zoneHours, zoneMinutes})
      stream << value;
    return true;
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(u"...", __LINE__, RK_SOURCE_FILE);
  }
  return false;
}

// The counterpart of Store, reading the version, the three leading values and then the eighteen
// numbers in the order they were written.
bool CRKTaskFile::SDateTime::Load(CRKFile& stream) {
  try {
    WORD version = 0;
    stream >> version >> mode >> options >> targets;
    for (int* value : {&day, &month, &year, &hour, &minute, &second, &shiftDays, &shiftMonths, &shiftYears,
                       &shiftHours, &shiftMinutes, &shiftSeconds, &reserved, &partDay, &partMonth, &partYear,
                       &zoneHours, &zoneMinutes})
      stream >> *value;
    return true;
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(u"...", __LINE__, RK_SOURCE_FILE);
  }
  // A stream that ends early may have filled only some of the fields. Resetting all of them keeps
  // a mix of loaded and old values from being used.
  Reset(false);
  return false;
}

// ---- capture dates

CRKTaskFile::SDateTimeArgs CRKTaskFile::DateTimeArgs(const SDateTime& s, CTZLLogfile* pLog) {
  // Turns the settings into command arguments for the metadata tool, in three lists by group. The
  // lists are the same for all files; WriteDateTime decides for each file which of them to pass
  // on, so an argument must go into the list of the group it writes.
  SDateTimeArgs args;
  const bool original = (s.targets & SDateTime::eTargetOriginal) != 0;
  const bool create = (s.targets & SDateTime::eTargetCreate) != 0;
  if (s.mode == SDateTime::eModeGPS) {
    // The "<" form makes the tool copy from the file's own GPSDateTime, so no value is formatted
    // here. IPTC keeps date and time in separate tags and therefore needs two arguments where EXIF
    // and XMP need one.
    if (original) {
      args.exif.push_back(u"-EXIF:DateTimeOriginal < GPSDateTime");
      args.iptc.push_back(u"-IPTC:DateCreated < GPSDateTime");
      args.iptc.push_back(u"-IPTC:TimeCreated < GPSDateTime");
      args.xmp.push_back(u"-XMP:DateCreated < GPSDateTime");
    }
    if (create) {
      args.exif.push_back(u"-EXIF:CreateDate < GPSDateTime");
      args.iptc.push_back(u"-IPTC:DigitalCreationDate < GPSDateTime");
      args.iptc.push_back(u"-IPTC:DigitalCreationTime < GPSDateTime");
      args.xmp.push_back(u"-XMP:CreateDate < GPSDateTime");
    }
  } else if (s.mode == SDateTime::eModeShift) {
    // The value carries its own operator, "+=" or "-=", which the formats below append straight to
    // the tag name. Only eOptBackwards decides the direction; std::abs drops the signs of the
    // single fields. One hour back gives "-=0000:00:00 01:00:00", and so
    // "-EXIF:DateTimeOriginal-=0000:00:00 01:00:00".
    CString value;
    value.Format(u"%s=%04d:%02d:%02d %02d:%02d:%02d", (s.options & SDateTime::eOptBackwards) ? u"-" : u"+",
                 std::abs(s.shiftYears), std::abs(s.shiftMonths), std::abs(s.shiftDays), std::abs(s.shiftHours),
                 std::abs(s.shiftMinutes), std::abs(s.shiftSeconds));
    if (original) {
      FileToolsAdd(args.exif, u"-EXIF:DateTimeOriginal%s", value);
      FileToolsAdd(args.iptc, u"-IPTC:DateCreated%s", value);
      FileToolsAdd(args.iptc, u"-IPTC:TimeCreated%s", value);
      FileToolsAdd(args.xmp, u"-XMP-photoshop:DateCreated%s", value);
    }
    if (create) {
      FileToolsAdd(args.exif, u"-EXIF:CreateDate%s", value);
      FileToolsAdd(args.iptc, u"-IPTC:DigitalCreationDate%s", value);
      FileToolsAdd(args.iptc, u"-IPTC:DigitalCreationTime%s", value);
      FileToolsAdd(args.xmp, u"-XMP-xmp:CreateDate%s", value);
    }
  } else {
    CString date;
    // Date parts take precedence over a full date when both options are set. The ticked parts are
    // joined in the order year, month, day, whatever the order of the bits: 1975, 12 and 24 give
    // "1975:12:24". With no part ticked the date stays empty and is left alone.
    if (s.options & SDateTime::eOptDateParts) {
      const std::pair<unsigned, int> parts[] = {{SDateTime::eOptPartYear, s.partYear},
                                                {SDateTime::eOptPartMonth, s.partMonth},
                                                {SDateTime::eOptPartDay, s.partDay}};
      for (const auto& [bit, number] : parts) {
        if ((s.options & bit) == 0) continue;
        CString part;
        part.Format(u"%d", number);
        date += (date.IsEmpty() ? CString() : CString(u":")) + part;
      }
    } else if (s.options & SDateTime::eOptDate) {
      date.Format(u"%02d:%02d:%02d", s.year, s.month, s.day);
    }
    CString time;
    if (s.options & SDateTime::eOptTime) {
      time.Format(u"%02d:%02d:%02d", s.hour, s.minute, s.second);
      // The sign is taken from the hours, or from the minutes when the hours are 0, and then
      // applied to the sum of both magnitudes. So -5 hours and 30 minutes mean -330 and not -270,
      // and 0 hours with -30 minutes mean -30.
      const LONG zone = (s.options & SDateTime::eOptComputerZone)
                            ? FileToolsComputerZone(pLog)
                            : (s.zoneHours < 0 || (s.zoneHours == 0 && s.zoneMinutes < 0) ? -1 : 1) *
                                  (std::abs(s.zoneHours) * 60 + std::abs(s.zoneMinutes));
      // The zone follows the seconds without a blank, as in "12:00:00+2:00".
      time += FileToolsZone(zone);
    }
    // With neither a date nor a time chosen no tag is set at all.
    if (!date.IsEmpty() || !time.IsEmpty()) {
      // An empty value would delete the tag: a date set alone keeps the
      // file's time and the other way round.
      CString both = date + u" " + time;
      // Removes the joining blank when one half is missing: " 12:00:00Z" becomes "12:00:00Z", and
      // "1975:12:24 " loses its end.
      both.Trim();
      // Writes one target to all three groups. EXIF and XMP take the joined text, while IPTC gets
      // the date and the time separately, each only if it was chosen.
      auto add = [&](const char16_t* exif, const char16_t* iptcDate, const char16_t* iptcTime, const char16_t* xmp) {
        FileToolsAdd(args.exif, exif, both);
        if (!date.IsEmpty()) FileToolsAdd(args.iptc, iptcDate, date);
        if (!time.IsEmpty()) FileToolsAdd(args.iptc, iptcTime, time);
        FileToolsAdd(args.xmp, xmp, both);
      };
      if (original)
        add(u"-EXIF:DateTimeOriginal=%s", u"-IPTC:DateCreated=%s", u"-IPTC:TimeCreated=%s", u"-XMP:DateCreated=%s");
      if (create)
        add(u"-EXIF:CreateDate=%s", u"-IPTC:DigitalCreationDate=%s", u"-IPTC:DigitalCreationTime=%s",
            u"-XMP:CreateDate=%s");
    }
  }
  // Makes the tool store a digest computed from the new IPTC data, so that readers comparing the
  // two don't take the IPTC block for one changed behind their back. It is added in every mode,
  // and being in the IPTC list it is sent only for files whose IPTC data is written.
  args.iptc.push_back(u"-IPTCDigest=new");
  return args;
}

// Builds the arguments once, asks the user if a format stands in the way, and leaves the writing
// to WriteDateTime. The originals are changed without a record of their old dates, which is why
// both undo and redo are switched off first.
bool CRKTaskFile::ToolDateTime(const std::vector<UINT>& fileIds, const SDateTime& settings, CWnd* pParent) {
  m_bCanUndo = m_bCanRedo = false;
  return FILETOOLS_RUN(u"ToolDateTime", false, [&] {
    const SDateTimeArgs args = DateTimeArgs(settings, Log());
    const bool sync = FileToolsOption(m_pEngine, CRKEngine5::eOptWriteBackSync, true);
    // The flags come out as 0x29 without synchronisation, 0x13029 for a synchronised shift and
    // 0x33029 for a synchronised set or GPS run.
    ULONG flags = sync ? (settings.mode == SDateTime::eModeShift ? kFileToolsWriteSyncShift : kFileToolsWriteSync) : 0;
    flags |= kFileToolsWriteAlways;
    // Asked before the busy state and the queue pause are taken, so neither is held while the user
    // makes up their mind.
    if (sync && !DateTimeFormatsAgree(fileIds, pParent)) return false;
    const CRKBusyScope busy = Busy();
    // Held until WriteDateTime has returned, so the pause spans both the writing of the files and
    // their re-import.
    const CRKTaskQueuePause pause(m_pEngine, true);
    return WriteDateTime(fileIds, args, flags);
  });
}

// False when a file's format is set not to take the EXIF or IPTC data it
// has and the user chose not to go on.
bool CRKTaskFile::DateTimeFormatsAgree(const std::vector<UINT>& fileIds, CWnd* pParent) {
  VXMetabase& store = m_pEngine->Metabase();
  for (UINT id : fileIds) {
    const bool exif = store.HasEXIF(id);
    const bool iptc = store.HasIPTC(id);
    // Files without EXIF and IPTC can't conflict, and files that are offline or not mutable won't
    // be written by WriteDateTime, so neither is worth a question.
    if ((!exif && !iptc) || !m_pEngine->IsFileOnline(id) || !m_pEngine->IsFileMutable(id)) continue;
    const CString extension = FileToolsExtension(m_pEngine, id);
    SVXPIMetadataInfo::SOptions options;
    if (!FileToolsOptions(m_pEngine, extension, options)) continue;
    // The first file in conflict settles the whole run: the question is put once and its answer
    // returned, without looking at the remaining files.
    if ((exif && !options.CanWriteEXIF()) || (iptc && !options.CanWriteIPTC()))
      return ShowMessage(u"VXR_MSG_FILEOP_SETEXIFDT_EXIF_WB_WARNING", pParent,
                         CRKResManager::kButtonYes | CRKResManager::kButtonNo, IDYES) != IDNO;
  }
  return true;
}

// Runs the tool on one file after another, records an event for each file it was run on, then has
// the store import the files again. True needs three things: the transaction went through, at
// least one file was written and none failed. An empty list therefore answers false.
bool CRKTaskFile::WriteDateTime(const std::vector<UINT>& fileIds, const SDateTimeArgs& args, ULONG flags) {
  VXMetabase& store = m_pEngine->Metabase();
  const CString tool = m_pEngine->VXPGetProperty(CRKEngine5::eOptETPath)->GetString();
  VXETWrapper wrapper(Log(), tool.IsEmpty() ? nullptr : tool.GetString());
  wrapper.SetLangID(store.LangID().GetString());
  VXETWrapper::Writer writer(&wrapper, 0);
  CRKTaskTransaction transaction(m_pEngine, true,
                                 u"bool CRKTaskFile::ToolDateTime(const std::vector<UINT>&, const SDateTime&, CWnd*)",
                                 __LINE__);
  // The files are written whether or not the store's side could begin: the
  // re-import then runs on its own.
  const bool began = transaction.Begin();
  bool written = false;
  bool failed = false;
  for (UINT id : fileIds) {
    CRKURI location;
    // A file the tool cannot reach was not changed: the run says so.
    if (!m_pEngine->IsFileOnline(id) || !m_pEngine->IsFileMutable(id) ||
        m_pEngine->GetFileURI(id, location) != kFileToolsSuccess) {
      failed = true;
      continue;
    }
    // One writer serves the whole loop. Without the reset the arguments of the previous file would
    // still be in it when those of this file are added.
    writer.Reset();
    VXETWrapper::SFileNamePair target;
    if (!store.GetWriteBackFileName(id, target, false)) {
      failed = true;
      continue;
    }
    // A format set not to take EXIF or IPTC keeps what it has: the user
    // was warned of that, so the tool must not write it after all.
    SVXPIMetadataInfo::SOptions options;
    // When the format isn't known, both groups are treated as writable and only the file's own
    // content decides.
    const bool known = FileToolsOptions(m_pEngine, FileToolsExtension(m_pEngine, id), options);
    // XMP arguments go to every file reached here. EXIF and IPTC arguments go only to files that
    // already have such data, so a run doesn't start a new EXIF or IPTC block through them.
    for (const CString& arg : args.xmp) writer.AddCommand(arg.GetString());
    if (store.HasEXIF(id) && (!known || options.CanWriteEXIF()))
      for (const CString& arg : args.exif) writer.AddCommand(arg.GetString());
    if (store.HasIPTC(id) && (!known || options.CanWriteIPTC()))
      for (const CString& arg : args.iptc) writer.AddCommand(arg.GetString());
    VXETWrapper::CResultMap results;
    const bool result = wrapper.Write(&store, target, writer, results, flags, nullptr);
    // The arguments and the tool's output go into the event together, so a failed file can be
    // understood from the event alone. The error output is passed separately.
    const std::u16string said = wrapper.Args() + u"\r\n" + wrapper.Output();
    m_pEngine->EQAdd(kFileToolsEventGroup, kFileToolsEventWritten, id, result ? 1 : 0, said.c_str(),
                     wrapper.ErrorOutput().c_str(), 0);
    written = written || result;
    // Both flags are needed: one failed file among ten sets written and failed alike, and the run
    // then answers false although nine files have changed.
    failed = failed || !result;
  }
  // Covers all ids, those that failed as well, since a tool that reported an error may still have
  // changed the file.
  m_pEngine->TouchFiles(fileIds, true);
  std::vector<VXMetabase::SFileDef> files;
  for (UINT id : fileIds) files.push_back(VXMetabase::SFileDef{id, 0, VXMetabase::SFileDef::eStatusNoLocation});
  if (!files.empty()) store.ImportFiles(files, 0, nullptr, nullptr);
  // Where Begin failed there is nothing to commit, and that alone doesn't spoil the result.
  const bool committed = !began || transaction.Commit();
  return committed && written && !failed;
}

bool CRKTaskFile::ToolDateTimeDlg(const std::vector<UINT>& fileIds, CWnd* pParent) {
  (void)fileIds;
  (void)pParent;
  m_bCanUndo = false;
  return FILETOOLS_RUN(u"ToolDateTimeDlg", false, [&] {
    // The date and time dialog comes with the metadata dialogs.
    if (CTZLLogfile* log = Log())
      log->AddWarning(u"The date and time dialog is not available: nothing written", 1, __LINE__, RK_SOURCE_FILE);
    return false;
  });
}

// ---- attributes copied from one file to others

DWORD CRKTaskFile::CopyAttributes(UINT nSource, const std::vector<UINT>& targets, CWnd* pParent) {
  // Copies what the stored paste options name from one file to the targets. The checks come first
  // and answer with the refused code; after them the engine does the copying and its own code is
  // returned unchanged.
  m_bCanUndo = false;
  return FILETOOLS_RUN(u"CopyAttributes", kFileToolsFailed, [&]() -> DWORD {
    ClearUndoStack();
    CRKEngine5::SCopyAttributes options;
    {
      CRKMemFile stream(false, kFileToolsPasteStreamSize, kFileToolsPasteStreamSize);
      // Without a stored entry the options keep the values they were constructed with.
      if (VXSettingsStore::Instance()->GetFileU(kPasteAttributesKey, &stream)) {
        // The store has just filled the stream, so reading has to go back to its start.
        stream.Rewind();
        options.Load(&stream);
      }
    }
    if (m_bInteractive) {
      // The paste dialog comes with the metadata dialogs.
      if (CTZLLogfile* log = Log())
        log->AddWarning(u"The paste-attributes dialog is not available: nothing copied", 1, __LINE__, RK_SOURCE_FILE);
      return kFileToolsFailed;
    }
    // One match refuses the whole request; the source isn't quietly dropped from the targets.
    if (std::find(targets.begin(), targets.end(), nSource) != targets.end()) {
      ShowMessage(u"VXR_MSG_FILEOP_COPYATTR_SOURCEINDEST", pParent, CRKResManager::kButtonOK, IDOK);
      return kFileToolsRefused;
    }
    // Any named tag, or either of the two metadata bits, makes this a metadata copy. Other
    // attributes don't need the rights checked next, so they can be copied where metadata can't.
    const bool metadata = !options.Tags.empty() || (options.Options & kFileToolsPasteMetadata) != 0;
    if (metadata && (!m_pEngine->CanModifySet(kFileToolsCopySourceFlags, nSource) ||
                     !m_pEngine->CanModifySet(kFileToolsCopyTargetFlags, targets))) {
      ShowMessage(u"VXR_MSG_FILEOP_COPYATTR_ONLINEWRITABLE", nullptr, CRKResManager::kButtonOK, IDOK);
      return kFileToolsRefused;
    }
    const CRKBusyScope busy = Busy();
    CRKCatFile5 source;
    if (metadata && m_pEngine->GetFile(nSource, &source) == kFileToolsSuccess && source.GetPendingMetadata()) {
      // The source's edits that wait for write-back are what is copied.
      CRKTaskMetabase writeBack(m_bInteractive);
      writeBack.WriteBack({nSource}, pParent);
    }
    // Set on every run, whatever the stored options say.
    options.Options |= CRKEngine5::SCopyAttributes::ePropagate;
    return m_pEngine->CopyAttributes(nSource, targets, options);
  });
}

// ---- orientation

bool CRKTaskFile::SetEXIFOrientation(const std::vector<UINT>& fileIds, ERotate eOrientation, CWnd* pParent) {
  // Works in three stages: leave out files whose format may not take EXIF, set the orientation in
  // the store within one transaction, and write the changed files back after the commit. Nothing
  // is recorded for an undo.
  m_bCanUndo = m_bCanRedo = false;
  return FILETOOLS_RUN(u"SetEXIFOrientation", false, [&] {
    const CRKTaskQueuePause pause(m_pEngine, true);
    VXMetabase& store = m_pEngine->Metabase();
    std::vector<UINT> kept;
    bool excluded = false;
    for (UINT id : fileIds) {
      const CString extension = FileToolsExtension(m_pEngine, id);
      if (extension.IsEmpty()) continue;
      SVXPIMetadataInfo::SOptions options;
      if (FileToolsOptions(m_pEngine, extension, options) && !options.CanWriteEXIF()) {
        excluded = true;
        continue;
      }
      kept.push_back(id);
    }
    // A script is told too: its files keep an orientation it asked to change.
    if (excluded)
      CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_FILEOP_SETEXIFORIENTATION_WB_WARNING", pParent,
                                                CRKResManager::kButtonOK);
    const UINT first = store.GetTagOid(static_cast<VXMetabase::ETagCacheID>(kFileToolsOrientationSlot));
    const UINT second = store.GetTagOid(static_cast<VXMetabase::ETagCacheID>(kFileToolsOrientationXMPSlot));
    CRKTaskTransaction transaction(
        m_pEngine, true, u"bool CRKTaskFile::SetEXIFOrientation(const std::vector<UINT>&, ERotate, CWnd*)", __LINE__);
    bool result = transaction.Begin();
    std::map<UINT, VXMetabase::CTagValues> values;
    const std::vector<UINT> tags = {first, second};
    // Only the EXIF tag is indispensable; if the store has no id for it the run ends in the
    // rollback below. An id of 0 for the XMP tag just means that this tag is skipped.
    result = result && first != 0 && store.GetFileValues(kept, values, nullptr, &tags);
    std::vector<UINT> changed;
    size_t unsupported = 0;
    CString text;
    // The number of the enum value itself is what gets stored, as decimal text: a value of 6
    // becomes "6".
    text.Format(u"%ld", static_cast<LONG>(eOrientation));
    for (UINT id : kept) {
      // A failed store call ends the loop, and the rollback then takes back the files already
      // handled.
      if (!result) break;
      auto found = values.find(id);
      const CString extension = FileToolsExtension(m_pEngine, id);
      if (found == values.end() || extension.IsEmpty()) continue;
      if (!store.IsSupportedExtension(extension, true) || !m_pEngine->IsFileMutable(id)) {
        ++unsupported;
        continue;
      }
      VXMetabase::CTagValues& set = found->second;
      for (UINT tag : {first, second}) {
        // The EXIF tag is set for each file that gets here, the XMP tag only where the file
        // already has one. Such a file would otherwise keep an old XMP orientation contradicting
        // the new EXIF one.
        if (tag == 0 || (tag == second && !set.HasTag(second))) continue;
        VXMetabase::STagValue value(tag);
        value.value = VXLangString(CString(), text);
        value.raw = VXLangString(CString(), text);
        value.flags = kFileToolsOrientationValueFlags;
        set.SetValue(value, false);
      }
      result = store.SetFileValues(id, set, kFileToolsOrientationStoreFlags, 0);
      if (result) changed.push_back(id);
    }
    if (result) result = transaction.Commit();
    else transaction.Rollback();
    // The files on disk are touched only after the commit, and only those whose values were
    // stored. If the write-back fails the answer is false, but the committed values aren't rolled
    // back here.
    if (result && !changed.empty()) {
      CRKTaskMetabase writeBack(m_bInteractive);
      result = writeBack.WriteBack(changed, pParent, nullptr);
    }
    if (unsupported > 0) ShowMessage(u"VXR_MSG_FILEOP_ORIENTATION", pParent, CRKResManager::kButtonOK, IDOK);
    return result;
  });
}

// ---- lossless JPEG turns on disk

bool CRKTaskFile::RotateJPGFilesLossless(const std::vector<UINT>& fileIds, int nRotation, bool bOption1,
                                         bool bOption2, CWnd* pParent) {
  // The progress dialog is declared outside the wrapped lambda so that it can be closed below,
  // however the lambda ended.
  m_bCanUndo = m_bCanRedo = false;
  std::unique_ptr<CRKProgressDialog> progress;
  const bool result = FILETOOLS_RUN(u"RotateJPGFilesLossless", false, [&] {
    const CRKTaskQueuePause pause(m_pEngine, true);
    VXPlugInManager* plugIns = m_pEngine->PlugInManager();
    std::vector<std::pair<UINT, CString>> kept;
    for (UINT id : fileIds) {
      CRKURI location;
      if (!m_pEngine->IsFileMutable(id) || m_pEngine->GetFileURI(id, location) != kFileToolsSuccess) continue;
      const CString path = FileToolsWinPath(location);
      VXPIConfigFormatList::const_iterator format;
      // The format is judged by the extension and the plug-ins' tag, not by the file's content.
      // Without a plug-in manager no file qualifies.
      if (plugIns && plugIns->GetFormatForExtension(VXFileSystem::GetExtFromFileName(path), format) &&
          format->Tag.CompareNoCase(u"JPEG") == 0)
        kept.emplace_back(id, path);
    }
    if (kept.size() != fileIds.size()) {
      ShowMessage(u"VXR_MSG_LOLEROT_NOSUITABLEFILES", pParent, CRKResManager::kButtonOK, IDOK);
      // An interactive run stops as soon as one file is unsuitable. A script goes on with the rest
      // but still gets false at the end: with five files asked for and four suitable, handled
      // holds 4 and the closing comparison fails.
      if (m_bInteractive || kept.empty()) return false;
    }
    if (m_bInteractive) {
      progress = std::make_unique<CRKProgressDialog>(pParent, true);
      progress->EnableEstimate(true);
      progress->SetPos(0);
      progress->SetMainInstructionId(u"VXR_TASK_FILE_LOLEROT_PROGRESS_HEADLINE");
      // The dialog is a convenience: if it can't be created the files are turned without it, which
      // is why progress is tested at every use.
      if (progress->CreateModeless())
        progress->SetRange(0, static_cast<int>(kept.size()));
      else
        progress.reset();
    }
    bool allTurned = true;
    std::vector<UINT> handled;
    for (const auto& [id, path] : kept) {
      if (progress) {
        // Cancelling takes effect between files, so a file being turned is always finished first.
        // The files left over are missing from handled, which makes the result false.
        if (progress->m_bCancelled) break;
        progress->SetContent(path);
      }
      // Caught for each file, so that one exception doesn't keep the remaining files from being
      // turned.
      try {
        VXPIP image;
        CString error;
        if (!image.RotateImageFile(path.GetString(), static_cast<VXPIP::ERotateType>(nRotation), bOption1, bOption2,
                                   true, &error)) {
          allTurned = false;
          if (CTZLLogfile* log = Log())
            log->AddFormat(u"Failed to rotate image: %s (%s)", 1, __LINE__, RK_SOURCE_FILE, path.GetString(),
                           error.GetString());
        }
      } catch (const CRKException& e) {
        allTurned = false;
        if (CTZLLogfile* log = Log()) log->AddError(&e, __LINE__, RK_SOURCE_FILE);
      } catch (...) {
        allTurned = false;
        if (CTZLLogfile* log = Log()) log->AddError(u"...", __LINE__, RK_SOURCE_FILE);
      }
      // Failed files are added too. They belong in the rescan, as a failed turn may have left its
      // mark on the file; the failure itself is remembered in allTurned.
      handled.push_back(id);
      if (progress) {
        progress->StepIt();
        // The loop runs without returning to the message loop, so a click on Cancel is only
        // noticed because messages are handled here.
        progress->PumpMessages();
      }
    }
    if (!handled.empty()) m_pEngine->ScanFiles(handled, false);
    // Closed before the message, so that the two windows don't stand on top of each other.
    progress.reset();
    if (!allTurned) ShowMessage(u"VXR_MSG_LOLEROT_NOSUITABLEFILES", pParent, CRKResManager::kButtonOK, IDOK);
    // Every file asked for and not turned (skipped, failed, cancelled) makes the run false.
    return allTurned && handled.size() == fileIds.size();
  });
  progress.reset();
  return result;
}

// ---- stored transforms, undone in RKTasksFile.cpp

bool CRKTaskFile::StoreTransformsOf(UINT nFileId, const CRKFileTransform5& before, const CRKFileTransform5& after) {
  // Nothing stored before or after: the engine would answer that there is
  // nothing to remove, and there is nothing to take back.
  if (before.Transforms().empty() && after.Transforms().empty()) return true;
  // The protocol entry is made only after the engine has taken the change, so the undo never meets
  // a file that wasn't altered. The entry holds its own copy of the earlier transforms,
  // independent of the caller's variables.
  if (m_pEngine->SetFileTransforms(nFileId, &after, true) != kFileToolsSuccess) return false;
  CRKEngine5::SFileOpProtocolEntry entry;
  entry.id = nFileId;
  entry.transforms = std::make_shared<CRKFileTransform5>(before);
  m_pProtocol->protocol.Add(std::move(entry));
  return true;
}

// Changes only the stored transforms, not the image file. All files share one transaction and one
// protocol: the first failure ends the run without a commit, and the undo is offered only for a
// run that was committed as a whole.
bool CRKTaskFile::TransformRotate(const std::vector<UINT>& fileIds, int nKind, float fAngle) {
  m_bCanUndo = m_bCanRedo = false;
  const bool result = FILETOOLS_RUN(u"TransformRotate", false, [&] {
    SetName(u"VXR_TASKMAN_FILE_TRANSFORM");
    const CRKBusyScope busy = Busy();
    m_nKind = eKindTransforms;
    // The entries of an earlier run must go before new ones are added, or an undo would reach back
    // to files this run didn't touch.
    m_pProtocol->protocol.Entries().clear();
    CRKTaskTransaction transaction(m_pEngine, false,
                                   u"bool CRKTaskFile::TransformRotate(const std::vector<UINT>&, int, float)", __LINE__);
    if (!transaction.Begin()) return false;
    for (UINT id : fileIds) {
      CRKFileTransform5 before;
      m_pEngine->GetFileTransforms(id, &before);
      // The change is made on a copy, so that before stays as it was for the protocol. A mirror or
      // flip thus builds on what is already stored.
      CRKFileTransform5 after = before;
      switch (nKind) {
        // A reset is a rotation to 0 degrees; it doesn't empty the list of transforms.
        case eTransformReset: after.Rotate(0.0f, true); break;
        case eTransformRotate: after.Rotate(fAngle, true); break;
        case eTransformMirror: after.Mirror(true); break;
        case eTransformFlip: after.Flip(true); break;
        default: return false;
      }
      if (!StoreTransformsOf(id, before, after)) return false;
    }
    return transaction.Commit();
  });
  // Without a commit the recorded entries describe changes that don't stand, so they are dropped
  // together with the offer to undo them.
  if (!result) m_pProtocol->protocol.Entries().clear();
  m_bCanUndo = result;
  return result;
}

// Follows the same pattern as TransformRotate, but files without stored transforms or without a
// crop are passed over and don't fail the run.
bool CRKTaskFile::TransformCropToggle(const std::vector<UINT>& fileIds) {
  m_bCanUndo = m_bCanRedo = false;
  const bool result = FILETOOLS_RUN(u"TransformCropToggle", false, [&] {
    SetName(u"VXR_TASKMAN_FILE_TRANSFORM");
    const CRKBusyScope busy = Busy();
    m_nKind = eKindTransforms;
    m_pProtocol->protocol.Entries().clear();
    CRKTaskTransaction transaction(m_pEngine, false,
                                   u"bool CRKTaskFile::TransformCropToggle(const std::vector<UINT>&)", __LINE__);
    if (!transaction.Begin()) return false;
    for (UINT id : fileIds) {
      CRKFileTransform5 before;
      if (m_pEngine->GetFileTransforms(id, &before) != kFileToolsSuccess) continue;
      CRKFileTransform5 after = before;
      CRKFileTransform5::TransformList::iterator crop;
      if (!after.GetCrop(crop)) continue;
      // Flips only the disabled bit, so the crop's values survive and a second run brings it back.
      // Each file is switched on its own: in a mixed selection the active crops go off while the
      // disabled ones come on.
      crop->m_nFlags ^= CRKFileTransform5::STransform::eFlagDisabled;
      if (!StoreTransformsOf(id, before, after)) return false;
    }
    return transaction.Commit();
  });
  if (!result) m_pProtocol->protocol.Entries().clear();
  m_bCanUndo = result;
  return result;
}

// ---- the clipboard

bool CRKTaskFile::CopyBitmapToClipboard(UINT nFileId) {
  m_bCanUndo = m_bCanRedo = false;
  return FILETOOLS_RUN(u"CopyBitmapToClipboard", false, [&] {
    SetName(u"VXR_TASKMAN_FILE_COPYBITMAP");
    // Both pointers may be null, for instance when the application object is of another type; the
    // notice is then skipped and the copying goes on.
    auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    if (m_bInteractive && frame && frame->IsInfoPopupEnabled(kCopyImageInfoKey)) {
      CRKTaskDialogParams params;
      params.m_dwFlags = CRKTaskDialogParams::kVerification;
      CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_FILEOP_COPY_IMAGE", nullptr, CRKResManager::kButtonOK,
                                                &params);
      // The notice returns on each copy until the user ticks its check box.
      if (params.m_nVerificationState == 1) frame->DisableInfoPopup(kCopyImageInfoKey);
    }
    const CRKBusyScope busy = Busy();
    m_nKind = eKindCopyImage;
    CRKCacheManager* cache = m_pEngine->CacheManager();
    VXPIP image;
    // The picture comes from the cache, not from decoding the original. If the cache can't supply
    // it the clipboard is left as it was.
    if (!cache || !cache->GetCacheImage(nFileId, &image, kFileToolsCopyImageFlags, nullptr, CSize(0, 0), nullptr, 0, 1,
                                        nullptr))
      return false;
    // Drawn before the copy, since the annotations have to be part of the pixels placed on the
    // clipboard. A file without annotations leaves the image unchanged.
    DrawAnnotations(nFileId, image, frame);
    return image.CopyToClipboard(true);
  });
}

// The file's annotations drawn onto its image, at the image's scale and
// resolution (at least 72 dots per inch), as the viewer shows them.
void CRKTaskFile::DrawAnnotations(UINT nFileId, VXPIP& image, CWnd* pWnd) {
  VXAnnoContainer container(pWnd);
  if (!m_pEngine->AnnoManager().GetContainer(nFileId, container, 0) || container.IsEmpty()) return;
  const Gdiplus::SizeF size = container.Properties().ImageSize;
  // Guards the divisions below: annotations without a valid image size give no scale, and the
  // image is then copied without them.
  if (size.Width <= 0 || size.Height <= 0) return;
  const VXPIP::SImageInfo& info = image.ImageInfo();
  // An image without a stored resolution, with 0 for instance, is drawn at 72, while one of 300
  // keeps its 300.
  container.Properties().Dpi = Gdiplus::PointF(static_cast<float>(std::max(info.m_nXResolution, 72)),
                                               static_cast<float>(std::max(info.m_nYResolution, 72)));
  VXPIPDC dc(&image, nullptr, true);
  if (!dc.GetSafeHdc()) return;
  {
    // The inner block ends the Graphics object before the device context is flushed, so that GDI+
    // has finished its drawing by then.
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    // Annotations are placed in the coordinates of ImageSize, and the cached image is often
    // smaller. For 4000 x 3000 and an image of 1600 x 1200 both ratios are 0.4. If rounding makes
    // them differ, the smaller one keeps the drawing inside the image.
    const float scale = std::min(image.Width() / size.Width, image.Height() / size.Height);
    graphics.ScaleTransform(scale, scale);
    container.Draw(&graphics);
  }
  dc.Flush(false);
}

// Places the same selection in three forms: a file list, the paths as text and the engine's own
// list of ids. With bOpenClipboard false the clipboard is neither opened nor closed here, so the
// caller has to do both.
bool CRKTaskFile::CopyFilesToClipboard(const std::vector<UINT>& fileIds, bool bOpenClipboard, bool bCut) {
  m_bCanUndo = m_bCanRedo = false;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr;
  // Kept outside the lambda so that the code after it can tell whether the clipboard is still
  // open.
  bool opened = false;
  const bool result = FILETOOLS_RUN(u"CopyFilesToClipboard", false, [&] {
    SetName(u"VXR_TASKMAN_FILE_COPYFILES");
    m_nKind = eKindCopyFiles;
    if (!clipboard) return false;
    if (bOpenClipboard) {
      // Nothing was copied: the caller must not believe the files are there.
      if (!clipboard->Open(true)) return false;
      opened = true;
    }
    CString text;
    // A file without a location is missing from the text only; its id remains in both lists.
    for (UINT id : fileIds) {
      CRKURI location;
      if (m_pEngine->GetFileURI(id, location) == kFileToolsSuccess)
        text += ShownPath(FileToolsWinPath(location)) + u"\r\n";
    }
    // The id list carries the difference between cut and copy; the other two forms are the same
    // for both.
    const DWORD header = bCut ? VXClipboardManager::eHeaderCut : VXClipboardManager::eHeaderCopy;
    // The calls are chained, so the first that fails keeps the later ones from running and the
    // answer is false.
    const bool placed = clipboard->SetClipboardFileList(fileIds) && clipboard->SetClipboardText(text) &&
                        clipboard->SetClipboardOidList(VXClipboardManager::eFormatFiles,
                                                       m_pEngine->GetUniqueIDString(), fileIds, header);
    if (opened) {
      clipboard->Close();
      opened = false;
    }
    return placed;
  });
  // Still true only if an exception ended the lambda between opening and closing. The clipboard
  // must then be closed, or other programs couldn't use it, and is cleared so that no half-placed
  // selection can be pasted.
  if (opened) {
    clipboard->Close();
    clipboard->Clear(false);
  }
  return result;
}
