// A version master's metadata copied into its versions on disk by the
// propagation rule sets their definitions name, each version keeping its
// own rating and label where the definition does not give them, and its
// native groups filled from the XMP it received.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/core/RKStats.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseArgLines.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "win32/AfxMt.h"

namespace {

constexpr UINT kPropagateEventGroup = 10000;
constexpr UINT kPropagateEventRun = 651;
// Property ids that PropagateBoolOption looks up in the engine. When a property is missing or
// null, minor errors are ignored, the file date is not kept, and sync is on.
constexpr int kPropagateOptIgnoreMinor = 195;
constexpr int kPropagateOptKeepDate = 196;
constexpr int kPropagateOptSync = 199;
constexpr UINT kPropagateBitGrowth = 1024;

// The groups a rule's command lines touch.
enum EPropagateMark : UINT { ePropEXIF = 0x1, ePropIPTC = 0x2, ePropXMP = 0x4, ePropPDF = 0x8, ePropGPS = 0x10 };

// Each line with nothing after the equals sign deletes that one tag. Only the listed tags go, so
// other EXIF data in the file, such as exposure settings, stays. The list is placed ahead of the
// copy from XMP, so a listed tag the XMP cannot refill ends up empty instead of keeping an old
// value.
constexpr const char16_t* kPropagateClearEXIF =
    u"-EXIF:ImageDescription=\r\n-EXIF:Software=\r\n-EXIF:Copyright=\r\n-EXIF:Artist=\r\n-EXIF:UserComment=\r\n"
    u"-IFD0:ModifyDate=\r\n-IFD0:Rating=\r\n-IFD0:ImageDescription=\r\n-IFD0:Software=\r\n-IFD0:Copyright=\r\n"
    u"-IFD0:Artist=\r\n-IFD0:XPTitle=\r\n-IFD0:XPComment=\r\n-IFD0:XPAuthor=\r\n-IFD0:XPKeywords=\r\n-IFD0:XPSubject="
    u"\r\n";
constexpr const char16_t* kPropagateClearIPTC =
    u"-IPTC:By-line=\r\n-IPTC:Caption-Abstract=\r\n-IPTC:CopyrightNotice=\r\n-IPTC:Keywords=\r\n-IPTC:ObjectName=\r\n"
    u"-IPTC:By-lineTitle=\r\n-IPTC:Writer-Editor=\r\n-IPTC:Category=\r\n-IPTC:City=\r\n"
    u"-IPTC:Country-PrimaryLocationName=\r\n-IPTC:Credit=\r\n-IPTC:DateCreated=\r\n-IPTC:TimeCreated=\r\n"
    u"-IPTC:Headline=\r\n-IPTC:SpecialInstructions=\r\n-IPTC:Source=\r\n-IPTC:Province-State=\r\n"
    u"-IPTC:SupplementalCategories=\r\n-IPTC:OriginalTransmissionReference=\r\n-IPTC:Urgency=\r\n"
    u"-IPTC:Country-PrimaryLocationCode=\r\n-IPTC:Sub-location=\r\n-IPTC:DigitalCreationDate=\r\n"
    u"-IPTC:DigitalCreationTime=\r\n";
// Unlike the other lists this removes the whole group, so no old GPS tag survives beside newly
// copied coordinates.
constexpr const char16_t* kPropagateClearGPS = u"-GPS:all=\r\n";
constexpr const char16_t* kPropagateClearPDF =
    u"-PDF:Title=\r\n-PDF:Author=\r\n-PDF:Subject=\r\n-PDF:Keywords=\r\n-PDF:Creator=\r\n-PDF:Producer=\r\n"
    u"-PDF:CreateDate=\r\n-PDF:ModifyDate=\r\n-PDF:Trapped=\r\n";

// The fallback covers a null engine, an unknown property and a null value alike, so callers need
// no checks of their own.
bool PropagateBoolOption(CRKEngine5* engine, int id, bool fallback) {
  const VXProperty* option = engine ? engine->VXPGetProperty(id) : nullptr;
  return option && !option->IsNull() ? option->GetBool() : fallback;
}

bool PropagateIsMaster(UINT status) {
  return (status & (CRKRelationManager::eStatusMaster | CRKRelationManager::eStatusManualMaster)) != 0;
}

// Tells which group a rule line writes, from its prefix after cleaning and uppercasing:
// "-iptc:City" gives ePropIPTC (0x2). EXIF and IFD0 share one mark. The colon is part of the
// match, and a line with none of these prefixes gives 0, so it is still sent but triggers no
// follow-up for a group.
UINT PropagateMarkOf(const CString& line) {
  CString upper = VXMetabase::CleanString(line);
  upper.MakeUpper();
  const std::u16string text = upper.GetString();
  if (text.starts_with(u"-EXIF:") || text.starts_with(u"-IFD0:")) return ePropEXIF;
  if (text.starts_with(u"-IPTC:")) return ePropIPTC;
  if (text.starts_with(u"-XMP:")) return ePropXMP;
  if (text.starts_with(u"-PDF:")) return ePropPDF;
  if (text.starts_with(u"-GPS:")) return ePropGPS;
  return 0;
}

// ExifTool's -m ignores minor errors and -P keeps the file's modification date. The result may be
// empty; otherwise it ends in a line break, so a file name can be appended directly.
std::u16string PropagateCommandHead(bool ignoreMinor, bool keepDate) {
  return std::u16string(ignoreMinor ? u"-m\r\n" : u"") + (keepDate ? u"-P\r\n" : u"");
}

}  // namespace

// Builds one ExifTool request per master in the version chain, covering its versions, and runs it
// through the write-back driver. A file that is no master returns true with nothing propagated.
// Otherwise the result comes from the tool run alone, so a master whose versions yield no commands
// returns false. A null filter admits every version. The bits in propagated name versions for
// which commands were built, not versions the tool confirmed.
bool VXMetabase::Propagate(UINT fileId, CBitVector& propagated, CString* output, CString* errors,
                           const CBitVector* filter) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::Propagate", __LINE__, RK_SOURCE_FILE);
  const ULONGLONG start = ::GetTickCount64();
  // The outputs are emptied before the first return, so a caller never sees text or bits from an
  // earlier call.
  if (output) output->Empty();
  if (errors) errors->Empty();
  propagated.Reset();
  if (!m_engine) return false;
  bool result = false;
  bool notMaster = false;
  rk::GuardedStep(log, __LINE__, [&] {
    CRKRelationManager& relations = m_engine->RelationManager();
    UINT status = 0;
    relations.GetFileStatus(fileId, status);
    if (!PropagateIsMaster(status)) {
      notMaster = true;
      return true;
    }
    VXETWrapper::SFileNamePair source;
    if (!GetWriteBackFileName(fileId, source, true)) return false;
    // The file itself comes first and its write-back file second. Each becomes a separate copy
    // command in that order, so where both hold a tag, the write-back file's value lands last and
    // stays.
    std::vector<std::u16string> sources;
    if (!source.strFileName.empty()) sources.push_back(source.strFileName);
    if (!source.strWBFileName.empty()) sources.push_back(source.strWBFileName);

    // The starting file is always written first; other masters in the chain follow by ascending
    // id, each once. Their versions also receive the metadata of the starting file, because
    // sources is not rebuilt per master.
    std::vector<UINT> masters{fileId};
    std::vector<UINT> chain;
    relations.GetVersionsChain(fileId, chain, 0, false);
    std::sort(chain.begin(), chain.end());
    chain.erase(std::unique(chain.begin(), chain.end()), chain.end());
    size_t chainMasters = 0;
    for (UINT member : chain) {
      UINT memberStatus = 0;
      relations.GetFileStatus(member, memberStatus);
      if (member != fileId && PropagateIsMaster(memberStatus)) {
        masters.push_back(member);
        ++chainMasters;
      }
    }
    if (chainMasters && log)
      log->AddFormat(u"    Version chain resolved. %lu versioned masters to write.", 50, __LINE__, RK_SOURCE_FILE,
                     static_cast<ULONG>(chainMasters));

    const bool sync = PropagateBoolOption(m_engine, kPropagateOptSync, true);
    // The mask sets all eight bits tested below, 0x1000 to 0x80000. With sync off each of those
    // tests fails, and no native group is cleared or refilled.
    const UINT syncFlags = sync ? 0xFF000 : 0;
    const bool ignoreMinor = PropagateBoolOption(m_engine, kPropagateOptIgnoreMinor, true);
    const bool keepDate = PropagateBoolOption(m_engine, kPropagateOptKeepDate, false);
    std::u16string argFolder;
    {
      // The driver lock is held just long enough to read the folder and is taken again for the
      // run, so other users of the driver are not blocked while the requests are put together.
      CSingleLock toolLock(&m_writeBackDriverLock, TRUE);
      argFolder = WriteBackDriverLocked()->ArgFilesFolder();
    }

    for (UINT master : masters) {
      std::u16string request;
      std::vector<SRelationLink> links;
      relations.GetRelationInfo(master, links, false, eRelationVersion);
      for (const SRelationLink& link : links) {
        const UINT target = link.Oid;
        if (target == 0 || (filter && !filter->Test(target))) continue;
        // Done before the checks below, so a version that is then skipped loses its cached values
        // too.
        ValueCacheRemove(target);
        std::shared_ptr<const SRelationDef> def;
        if (!relations.GetDef(link.Def, def) || !def || def->Rules.empty()) continue;
        if (!m_engine->IsFileMutable(target)) continue;
        VXETWrapper::SFileNamePair names;
        if (!GetWriteBackFileName(target, names, false)) continue;
        // The rules write to the write-back file when there is one, otherwise to the file itself.
        // The sync step further down works on strFileName regardless.
        const std::u16string targetName = names.strWBFileName.empty() ? names.strFileName : names.strWBFileName;
        if (targetName.empty()) continue;

        UINT marks = 0;
        bool refused = false;
        std::u16string commands;
        for (size_t s = 0; s < sources.size() && !refused; ++s) {
          std::u16string pre;
          std::u16string command;
          for (const CString& key : def->Rules) {
            SPropagationRuleSet ruleSet;
            if (!m_propagation.GetRuleSet(key, ruleSet)) continue;
            for (const SPropagationRule& rule : ruleSet.rules) {
              // Precommands go out with the first source only. Repeated for the second, a
              // precommand that clears tags would wipe what the first copy had just written.
              if (s == 0)
                for (const CString& line : rule.precommands) {
                  refused = refused || !mbargs::IsOneLine(line);
                  pre += std::u16string(line.GetString()) + u"\r\n";
                }
              for (const CString& line : rule.commands) {
                refused = refused || !mbargs::IsOneLine(line);
                command += std::u16string(line.GetString()) + u"\r\n";
                // Marks come from the copy commands alone; a group named just in a precommand does
                // not count.
                marks |= PropagateMarkOf(line);
              }
            }
          }
          // A rating or label the definition does not propagate must stay the version's own.
          // Copying it from the target onto itself (@) restores it after a precommand that clears
          // XMP, and the double-dash line keeps the master's value out of the copy. With only
          // ePropagateRating set, for example, the label is restored and excluded while the rating
          // comes from the master.
          if (marks & ePropXMP) {
            const bool rating = (def->Attributes & CRKRelationManager::ePropagateRating) != 0;
            const bool label = (def->Attributes & CRKRelationManager::ePropagateLabel) != 0;
            if (!rating && !label) {
              pre += u"-tagsfromfile\r\n@\r\n-xmp:rating\r\n-xmp:label\r\n";
              if (!command.empty()) command += u"--xmp:rating\r\n--xmp:label\r\n";
            } else if (rating && !label) {
              pre += u"-tagsfromfile\r\n@\r\n-xmp:label\r\n";
              if (!command.empty()) command += u"--xmp:label\r\n";
            } else if (!rating && label) {
              pre += u"-tagsfromfile\r\n@\r\n-xmp:rating\r\n";
              if (!command.empty()) command += u"--xmp:rating\r\n";
            }
          }
          // The order within a command matters: precommands, then the source, then the tags to
          // copy, then the target, closed by -execute so the next command starts with fresh
          // options.
          if (!command.empty()) {
            commands += u"-overwrite_original_in_place\r\n\r\n-charset\r\nFILENAME=UTF8\r\n" + pre +
                        u"\r\n-tagsfromfile\r\n" + sources[s] + u"\r\n" + command +
                        PropagateCommandHead(ignoreMinor, keepDate) + targetName + u"\r\n-execute\r\n";
          }
        }
        // One bad line drops the whole version, including commands already built for the first
        // source. This happens before its bit is set and its pending mark reset, so it counts as
        // untouched.
        if (refused) {
          // A rule line with a line break would reach the tool as further arguments.
          if (log) {
            CString text;
            text.Format(u"    VXMetabase::Propagate rule lines with line breaks, file [%lu] left out", target);
            log->AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
          }
          continue;
        }
        if (!commands.empty()) {
          propagated.Set(target, kPropagateBitGrowth);
          m_engine->ResetFilePending(target, true);
          request += commands;
        }

        // The native groups of the version's own file follow the XMP it received.
        if (!names.strFileName.empty()) {
          // Source and target are the same file here. The {pre} placeholder stands before the file
          // name, so the later search finds it first even if the name contains that text.
          std::u16string syncCommand =
              u"-overwrite_original_in_place\r\n\r\n-charset\r\nFILENAME=UTF8\r\n{pre}\r\n-tagsfromfile\r\n" +
              names.strFileName + u"\r\n" + PropagateCommandHead(ignoreMinor, keepDate);
          std::u16string clearing;
          bool exifFile = false, iptcFile = false, gpsFile = false, pdfFile = false;
          if (marks & ePropXMP) {
            SVXPIMetadataInfo::SOptions options;
            m_engine->GetMDOptions(VXFileSystem::GetExtFromFileName(CString(names.strFileName.c_str())), options);
            // Without this permission EXIF, IPTC and GPS are written only to files that already
            // have them. GPS checks for EXIF because it is stored there.
            const bool allowed = options.UserAllowCreateIPTCEXIF();
            if (options.WriteEXIF() && (syncFlags & 0x2000) && (allowed || HasEXIF(target))) {
              syncCommand += mbargs::ArgFile(argFolder, u"xmp2exif.args");
              clearing += kPropagateClearEXIF;
              exifFile = true;
            }
            if (options.WriteIPTC() && (syncFlags & 0x1000) && (allowed || HasIPTC(target))) {
              syncCommand += mbargs::ArgFile(argFolder, u"xmp2iptc.args");
              clearing += kPropagateClearIPTC;
              iptcFile = true;
            }
            if (options.WriteEXIF() && (syncFlags & 0x4000) && (allowed || HasEXIF(target))) {
              syncCommand += mbargs::ArgFile(argFolder, u"xmp2gps.args");
              clearing += kPropagateClearGPS;
              gpsFile = true;
            }
            if (options.WritePDF() && (syncFlags & 0x8000)) {
              syncCommand += mbargs::ArgFile(argFolder, u"xmp2pdf.args");
              clearing += kPropagateClearPDF;
              pdfFile = true;
            }
          }
          bool reverse = false;
          // The return mapping needs the group's own mark and its forward mapping, which exists
          // only with the XMP mark. With marks 0x5 (EXIF and XMP), sync on and EXIF writing
          // allowed, xmp2exif and xmp2gps are followed by exif2xmp; with 0x1 alone nothing is
          // added.
          if ((marks & ePropEXIF) && (exifFile || gpsFile) && (syncFlags & 0x20000)) {
            syncCommand += mbargs::ArgFile(argFolder, u"exif2xmp.args");
            reverse = true;
          }
          if ((marks & ePropIPTC) && iptcFile && (syncFlags & 0x10000)) {
            syncCommand += mbargs::ArgFile(argFolder, u"iptc2xmp.args");
            reverse = true;
          }
          if ((marks & ePropGPS) && (exifFile || gpsFile) && (syncFlags & 0x40000)) {
            syncCommand += mbargs::ArgFile(argFolder, u"gps2xmp.args");
            reverse = true;
          }
          if ((marks & ePropPDF) && pdfFile && (syncFlags & 0x80000)) {
            syncCommand += mbargs::ArgFile(argFolder, u"pdf2xmp.args");
            reverse = true;
          }
          // The sync command is sent only if a return mapping was added. That implies at least one
          // forward mapping, so clearing is never empty here.
          if (reverse) {
            syncCommand.replace(syncCommand.find(u"{pre}"), 5, clearing);
            if (exifFile) syncCommand += VXETWrapper::KeepExifTimeZonesArgs();
            request += syncCommand + names.strFileName + u"\r\n-execute\r\n";
          }
        }
        if (log && log->GetLogLevel() >= 50)
          log->AddFormat(u"    VXMetabase::Propagate for file [%lu] '%s'", 50, __LINE__, RK_SOURCE_FILE, target,
                         names.strFileName.c_str());
      }

      if (!request.empty()) {
        CSingleLock toolLock(&m_writeBackDriverLock, TRUE);
        VXETWrapper* driver = WriteBackDriverLocked();
        // The closing -execute carries a number, which ExifTool repeats in its ready line when it
        // is kept open.
        request += u"\r\n-execute9999\r\n";
        // The joined pieces leave blank lines, for instance where pre is empty; they are taken out
        // before sending.
        const std::u16string sent = mbargs::WithoutEmptyLines(request);
        std::u16string reply, toolErrors;
        result = driver->ProcessRun(sent, reply, toolErrors, true);
        std::u16string text = reply;
        if (m_verboseOutput) text = u"\r\n\r\n  ----  Propagate:  ----\r\n" + sent + reply;
        if (output) *output = text.c_str();
        if (errors) *errors = toolErrors.c_str();
        m_engine->EQAdd(kPropagateEventGroup, kPropagateEventRun, 0, result ? 1 : 0, text.c_str(), toolErrors.c_str(),
                        0);
      }
    }
    return true;
  });
  // Files that are no masters leave before the statistics, so their quick exits do not pull the
  // average down.
  if (notMaster) return true;
  const DWORD elapsed = static_cast<DWORD>(::GetTickCount64() - start);
  m_engine->Stats().UpdateAvg(u"meta.propagate.avg", elapsed);
  m_engine->Stats().UpdateMax(u"meta.propagate.max", elapsed);
  return result;
}
