// Metadata copied from one file into others (or their XMP sidecars) by the
// tool, all of it or the tags and groups asked for, in an XMP pass and a
// pass of the native groups each target can take; the targets are then
// imported again.
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/core/RKResultGuard.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseArgLines.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "win32/AfxMt.h"

namespace {

constexpr DWORD kCopyDataSuccess = 10001;
constexpr UINT kCopyDataEventGroup = 10000;
constexpr UINT kCopyDataEventWritten = 650;
constexpr int kCopyDataOptIgnoreMinor = 195;

bool CopyDataBoolOption(CRKEngine5* engine, int id, bool fallback) {
  const VXProperty* option = engine ? engine->VXPGetProperty(id) : nullptr;
  return option && !option->IsNull() ? option->GetBool() : fallback;
}

std::u16string CopyDataUpper(const CString& text) {
  CString upper = text;
  upper.MakeUpper();
  return upper.GetString();
}

bool CopyDataHas(const std::u16string& upper, const char16_t* part) { return upper.find(part) != std::u16string::npos; }

// What the target can take of the groups an argument names.
struct SCopyDataGroups {
  bool iptc = false;
  bool exif = false;
  bool pdf = false;
  bool Allows(const std::u16string& upper) const {
    if (CopyDataHas(upper, u"-IPTC") && !iptc) return false;
    if ((CopyDataHas(upper, u"-EXIF") || CopyDataHas(upper, u"-IFD") || CopyDataHas(upper, u"-GPS")) && !exif)
      return false;
    if (CopyDataHas(upper, u"-PDF") && !pdf) return false;
    return true;
  }
};

// One argument from the caller as it may be sent: empty ones and ones that
// would split into several lines are left out.
std::vector<CString> CopyDataArguments(const std::vector<CString>* list, CTZLLogfile* log) {
  std::vector<CString> out;
  if (!list) return out;
  for (const CString& argument : *list) {
    if (argument.IsEmpty()) continue;
    if (!mbargs::IsOneLine(argument)) {
      if (log)
        log->AddWarning(u"VXMetabase::CopyFileData: an argument with a line break is left out", 1, __LINE__,
                        RK_SOURCE_FILE);
      continue;
    }
    out.push_back(argument);
  }
  return out;
}

}  // namespace

VXETWrapper* VXMetabase::CopyDriverLocked() {
  if (!m_copyDriver) {
    const CString tool = m_engine ? m_engine->GetTextOption(CRKEngine5::eOptETPath) : CString();
    m_copyDriver = std::make_unique<VXETWrapper>(m_engine ? m_engine->Log() : nullptr,
                                                 tool.IsEmpty() ? nullptr : tool.GetString());
    ApplyDriverOptions();
  }
  return m_copyDriver.get();
}

bool VXMetabase::CopyFileData(UINT sourceId, const std::vector<UINT>& targetIds, UINT flags,
                              const std::vector<CString>* tags, const std::vector<CString>* preceding) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::CopyFileData", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    if (!m_engine) return false;
    const ULONGLONG start = ::GetTickCount64();
    ValueCacheRemove(targetIds);
    std::u16string argFolder;
    {
      CSingleLock copyLock(&m_copyDriverLock, TRUE);
      argFolder = CopyDriverLocked()->ArgFilesFolder();
    }

    std::vector<CString> sources;
    if (!GetImportFileNames(sourceId, sources)) return false;
    if (!m_engine->IsFileOnline(sourceId)) {
      if (log) {
        CString text;
        text.Format(u"VXMetabase::CopyFileData: Source file %s not on-line.", sources.front().GetString());
        log->AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
      }
      return false;
    }

    struct STarget {
      UINT id = 0;
      CString path;
      VXETWrapper::SFileNamePair names;
    };
    std::vector<STarget> targets;
    for (UINT id : targetIds) {
      STarget target;
      target.id = id;
      CRKURI uri;
      if (m_engine->Catalog().GetFileURI(id, uri) == kCopyDataSuccess) target.path = uri.WindowsPath().c_str();
      if (!GetWriteBackFileName(id, target.names, false)) {
        if (log) {
          CString text;
          text.Format(u"VXMetabase::CopyFileData: Destination file %s not on-line or not writable",
                      target.path.GetString());
          log->AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
        }
        continue;
      }
      targets.push_back(target);
    }

    bool anySource = false;
    for (const CString& name : sources) anySource = anySource || VXFileSystem::FileExistsStatic(name);
    if (!anySource) {
      if (log)
        log->AddWarning(u"VXMetabase::CopyFileData: Spource file(s) not on-line or accessible. Nothing to do.", 1,
                        __LINE__, RK_SOURCE_FILE);
      return true;
    }

    const std::vector<CString> tagArgs = CopyDataArguments(tags, log);
    const std::vector<CString> precedingArgs = CopyDataArguments(preceding, log);
    bool allMode = tagArgs.empty();
    bool xmpOnly = !tagArgs.empty();
    bool hasXMP = false;
    for (const CString& argument : tagArgs) {
      const std::u16string upper = CopyDataUpper(argument);
      if (!CopyDataHas(upper, u"-XMP")) {
        xmpOnly = false;
        break;
      }
      hasXMP = true;
      if (CopyDataHas(upper, u"-ALL")) allMode = true;
    }

    const bool ignoreMinor = CopyDataBoolOption(m_engine, kCopyDataOptIgnoreMinor, true);
    std::u16string request;
    for (const STarget& target : targets) {
      const CString fileName =
          target.names.strFileName.empty() ? target.path : CString(target.names.strFileName.c_str());
      const CString extension = VXFileSystem::GetExtFromFileName(fileName);
      SVXPIMetadataInfo::SOptions options;
      m_engine->GetMDOptions(extension, options);
      CString sidecar = target.names.strWBFileName.c_str();
      if (sidecar.IsEmpty()) {
        sidecar = fileName;
        VXFileSystem::AppendExtension(sidecar, u".xmp");
      }
      const bool hasIPTC = !xmpOnly && HasIPTC(target.id);
      const bool hasEXIF = !xmpOnly && HasEXIF(target.id);
      const bool isPDF = extension.CompareNoCase(u".pdf") == 0;

      bool sidecarMode = true;
      if (IsSupportedExtension(extension, false) && (options.XMP & SVXPIMetadataInfo::MDWrite)) {
        if ((options.User & SVXPIMetadataInfo::UFFavorXMPSidecar) && VXFileSystem::FileExistsStatic(sidecar))
          sidecarMode = true;
        else
          sidecarMode =
              !((options.User & SVXPIMetadataInfo::UFForceXMPSidecar) == 0 &&
                ((options.XMP & SVXPIMetadataInfo::MDDefaultWrite) || (options.User & SVXPIMetadataInfo::UFEmbedXMP)));
      }
      SCopyDataGroups groups;
      groups.iptc = options.WriteIPTC() && (hasIPTC || options.UserAllowCreateIPTCEXIF());
      groups.exif = options.WriteEXIF() && (hasEXIF || options.UserAllowCreateIPTCEXIF());
      groups.pdf = options.WritePDF() && isPDF;

      for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0 && !hasXMP && !allMode) continue;
        if (pass == 1 && xmpOnly) continue;
        std::u16string text = u"-overwrite_original_in_place\r\n";
        if (ignoreMinor) text += u"-m\r\n";
        text += u"-charset\r\nFILENAME=UTF8\r\n" + VXETWrapper::GetFormattedETCharSetArg();
        bool worth = false;
        bool first = true;
        for (const CString& name : sources) {
          if (name.IsEmpty() || !VXFileSystem::FileExistsStatic(name)) continue;
          const bool fromXMP = CopyDataUpper(VXFileSystem::GetExtFromFileName(name)) == u".XMP";
          if (pass == 1 && fromXMP) continue;
          if (first) {
            if (allMode) text += u"-all=\r\n";
            for (const CString& argument : precedingArgs) {
              const std::u16string upper = CopyDataUpper(argument);
              const bool isXMP = CopyDataHas(upper, u"-XMP");
              if (pass == 0 ? !isXMP : (isXMP || !groups.Allows(upper))) continue;
              text += std::u16string(argument.GetString()) + u"\r\n";
            }
            first = false;
          }
          text += u"-tagsfromfile\r\n" + std::u16string(name.GetString()) + u"\r\n";
          if (!tagArgs.empty()) {
            for (const CString& argument : tagArgs) {
              const std::u16string upper = CopyDataUpper(argument);
              const bool isXMP = CopyDataHas(upper, u"-XMP");
              if (pass == 0 && !isXMP) continue;
              if (pass == 1 && isXMP) continue;
              if (fromXMP && !isXMP) continue;
              if (!groups.Allows(upper)) continue;
              text += std::u16string(argument.GetString()) + u"\r\n";
              if (!CopyDataHas(upper, u"CODEDCHARACTERSET")) worth = true;
            }
          } else if (pass == 0) {
            text += u"-xmp:all\r\n";
            worth = true;
          } else {
            text += u"-all:all\r\n";
            if (!groups.iptc) text += u"--iptc:all\r\n";
            if (!groups.exif) text += u"--exif:all\r\n--ifd0:all\r\n--gps:all\r\n";
            if (!options.WritePDF() && isPDF) text += u"--pdf:all\r\n";
            worth = true;
          }
        }
        if (!worth) continue;
        const CString targetName = pass == 0 && sidecarMode ? sidecar : fileName;
        const std::u16string safe = VXETWrapper::IsASCIIPathName(targetName.GetString())
                                        ? std::u16string(targetName.GetString())
                                        : VXETWrapper::GetSafePathName(targetName.GetString());
        if (safe.empty()) continue;
        request += text + safe + u"\r\n";
        if ((xmpOnly || pass == 1) && hasXMP) {
          if (groups.iptc) request += mbargs::ArgFile(argFolder, u"xmp2iptc.args");
          if (groups.exif) request += mbargs::ArgFile(argFolder, u"xmp2exif.args");
          if (options.WritePDF()) request += mbargs::ArgFile(argFolder, u"xmp2pdf.args");
        }
        request += u"-execute\r\n";
      }
    }

    if (!request.empty()) {
      request += u"-execute9999\r\n";
      const std::u16string sent = mbargs::WithoutEmptyLines(request);
      CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler queueOff(&m_engine->UpdateQueue(), true, false);
      CSingleLock copyLock(&m_copyDriverLock, TRUE);
      VXETWrapper* driver = CopyDriverLocked();
      std::u16string reply, toolErrors;
      driver->ProcessRun(sent, reply, toolErrors, true);
      CString runtime;
      runtime.Format(u"----- Runtime: %s.\r\n", VXNLSLocale().Duration(::GetTickCount64() - start).GetString());
      CString text = m_verboseOutput ? CString((sent + u"\r\n" + reply).c_str()) : CString(reply.c_str());
      text += runtime;
      for (UINT id : targetIds)
        m_engine->EQAdd(kCopyDataEventGroup, kCopyDataEventWritten, id, 1, text.GetString(), toolErrors.c_str(), 0);
      if (flags & eCopyDataResetMarks) ResetFileFlags(targetIds, false);
      std::vector<SFileDef> imports;
      for (UINT id : targetIds) {
        SFileDef entry;
        entry.fileId = id;
        imports.push_back(entry);
      }
      ImportFiles(imports, eImportApplyTemplates, nullptr, nullptr);
      m_engine->TouchFiles(targetIds, true);
    }
    return true;
  });
}
