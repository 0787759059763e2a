// CRKTaskAttributes::ExportXML (RKTasksAttributes.h): the attribute
// exchange file. Other installations read it, so its elements, their order
// and their text forms never change: root vxsdb, the schema of domains
// with their attributes, then with the data option the values by set,
// object and instance, and the files the values belong to.
//
// The file is written aside in the target's folder and renamed over the
// target only when the export succeeded, so a cancel, a failed write or an
// exception leaves the file the user chose to replace as it was.
#include <set>
#include <utility>

#include "base/VXFileSystem.h"
#include "base/VXXMLWriter.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksAttributes.h"
#include "win32/Crt.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"

#define TASKATTREXPORT_RUN(name, body) \
  RKTaskRun(Log(), u"CRKTaskAttributes::" name, RK_SOURCE_FILE, __LINE__, false, body)

namespace {

// Not read by any reader of the file; they name its maker.
constexpr const char16_t* kAttrExportRootAttributes =
    u"xmlns:vxrm='http://ns.orvida.org/vxsdb.xsd' vendor='Orvida' version='1.0'";
constexpr int kAttrExportClassFile = 10;
constexpr int kAttrExportClassGlobal = 0;
constexpr DWORD kAttrExportFlagHasDefault = 0x1;
constexpr DWORD kAttrExportFlagUnique = 0x2;
constexpr DWORD kAttrExportEngineSuccess = 10001;
// The progress bar moves every so many objects, and only once the part
// has run this long: short exports never pay for its repaints.
constexpr size_t kAttrExportProgressStep = 100;
constexpr ULONGLONG kAttrExportProgressDelayMs = 2000;

CRKTaskAttributes::ProgressHook& AttrExportProgressHook() {
  static CRKTaskAttributes::ProgressHook hook;
  return hook;
}

CRKTaskAttributes::WriteHook& AttrExportWriteHook() {
  static CRKTaskAttributes::WriteHook hook;
  return hook;
}

CString AttrExportOid(LPCWSTR name, UINT id) {
  CString text;
  text.Format(u"%s='%u'", name, id);
  return text;
}

// The signed forms of the data part.
CString AttrExportSigned(LPCWSTR name, UINT id) {
  CString text;
  text.Format(u"%s='%d'", name, static_cast<int>(id));
  return text;
}

CString AttrExportClassName(int Class) {
  if (Class == kAttrExportClassFile) return u"file";
  if (Class == kAttrExportClassGlobal) return u"global";
  return CString();
}

CString AttrExportFlagNames(DWORD flags) {
  CString names;
  if (flags & kAttrExportFlagHasDefault) names = u"hasdefault";
  if (flags & kAttrExportFlagUnique) names += names.IsEmpty() ? u"unique" : u",unique";
  return names;
}

CString AttrExportText(LPCWSTR id, const CString& value) {
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", value, true);
  return params.Substitute(CRKResManager::Instance()->GetString(id), false);
}

bool AttrExportUnreadable(CTZLLogfile* log, const VXSimpleDB::SDomain& domain) {
  if (log) log->AddError((u"The values of the attribute set " + domain.name + u" cannot be read").GetString(),
                         __LINE__, RK_SOURCE_FILE);
  return false;
}

}  // namespace

void CRKTaskAttributes::SetExportProgressHookForTesting(ProgressHook hook) {
  AttrExportProgressHook() = std::move(hook);
}

void CRKTaskAttributes::SetExportWriteHookForTesting(WriteHook hook) { AttrExportWriteHook() = std::move(hook); }

// What one export run carries from part to part.
struct CRKTaskAttributes::SExport {
  explicit SExport(VXSimpleDB& db) : sdb(db), snapshot(db.Domains()) {}
  VXSimpleDB& sdb;
  VXSimpleDB::DomainSnapshot snapshot;
  std::vector<const VXSimpleDB::SDomain*> domains;
  std::vector<UINT> fileIds;
  DWORD options = 0;
  VXXMLWriter writer;
  // The objects the data part wrote, in ascending order.
  std::set<UINT> written;
};

bool CRKTaskAttributes::ExportXML(const CString& strPath) {
  m_bCanUndo = m_bCanRedo = false;
  if (strPath.IsEmpty()) {
    // The export dialog chooses file, options and sets; until the program
    // has it, only the form with a path exports.
    if (CTZLLogfile* log = Log())
      log->AddError(u"The attribute export dialog is not available: no file was chosen", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  return TASKATTREXPORT_RUN(u"ExportXML", [&] {
    if (!m_pEngine) return false;
    std::vector<UINT> files;
    m_pEngine->GetFiles(files);
    return Export(strPath, eExportData, {}, files);
  });
}

bool CRKTaskAttributes::ExportXML(const CString& strPath, DWORD dwOptions, const std::vector<CString>& setNames) {
  m_bCanUndo = m_bCanRedo = false;
  return TASKATTREXPORT_RUN(u"ExportXML", [&] {
    if (!m_pEngine || strPath.IsEmpty()) return false;
    if (VXFileSystem::FileExistsStatic(strPath)) {
      CRKTaskDialogParams params;
      params.SetParam(u"{0}", ShownPath(strPath));
      if (ShowMessage(u"VXR_MSG_FILE_REPLACE", nullptr, CRKResManager::kButtonYes | CRKResManager::kButtonNo, IDNO,
                      &params) != IDYES)
        return false;
      if (VXFileSystem::IsReadOnly(strPath)) {
        ShowMessage(u"VXR_MSG_FILE_READONLY_OVERWRITE", nullptr, CRKResManager::kButtonOK, IDOK);
        return false;
      }
    }
    std::vector<UINT> files;
    if (dwOptions & eExportSelection) {
      auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
      CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
      if (VXFileWnd* window = frame ? frame->GetActiveFileWnd() : nullptr) window->GetSelectedFileIds(files, false);
    }
    if (files.empty()) m_pEngine->GetFiles(files);
    return Export(strPath, dwOptions, setNames, files);
  });
}

bool CRKTaskAttributes::ExportCancelled(size_t nDone) const {
  if (!m_pProgress) return false;
  if (AttrExportProgressHook()) AttrExportProgressHook()(m_pProgress, nDone);
  if (nDone % kAttrExportProgressStep == 0) m_pProgress->PumpMessages();
  return m_pProgress->IsCancelled();
}

bool CRKTaskAttributes::Export(const CString& strPath, DWORD dwOptions, const std::vector<CString>& setNames,
                               const std::vector<UINT>& fileIds) {
  CString temp;
  bool renamed = false;
  // Whatever ends the export, the progress window goes and so does the file
  // written aside; the target is touched only by the final rename.
  const auto cleanup = plat::MakeScopeExit([&] {
    CloseProgress();
    if (!temp.IsEmpty() && !renamed) VXFileSystem::DeleteFileW(temp, false);
  });
  SExport run(m_pEngine->SimpleDB());
  run.options = dwOptions;
  run.fileIds = fileIds;
  if (m_bInteractive) {
    CloseProgress();
    m_pProgress = new CRKProgressDialogHelper(true, false, 500, true, nullptr);
    m_pProgress->SetMainInstructionId(u"VXR_ATTRIBUTES_TASKS_PGDLG_EXP_HEADLINE");
  }
  for (const auto& [name, domain] : run.snapshot) {
    bool chosen = setNames.empty();
    for (const CString& wanted : setNames) chosen = chosen || wanted == name;
    if (chosen) run.domains.push_back(&domain);
  }

  // The file aside takes a name of its own in the target's folder, so the
  // final rename never crosses a file system.
  bool opened = VXFileSystem::GetTempFileNameW(VXFileSystem::GetPathFromFileName(strPath), u"vxs", temp);
  if (!opened) temp.Empty();
  opened = opened && run.writer.CreateFileW(temp, true, true);
  bool result = opened;
  bool cancelled = false;
  if (opened) {
    run.writer.SetPretty(true);
    if (m_pProgress) m_pProgress->SetContentId(u"VXR_ATTRIBUTES_TASKS_PGDLG_EXP_SCHEMA");
    run.writer.NodeOpen(u"vxsdb", kAttrExportRootAttributes);
    WriteSchema(run);
    if (dwOptions & eExportData) {
      run.writer.NodeOpen(u"data");
      for (const VXSimpleDB::SDomain* domain : run.domains) {
        result = WriteDomainData(run, *domain);
        if (!result) break;
      }
      run.writer.NodeClose();
      if (result) result = WriteFiles(run);
    }
    run.writer.NodeClose();
    cancelled = m_pProgress && m_pProgress->IsCancelled();
  }
  CTZLLogfile* log = Log();
  if (cancelled) {
    if (log) log->AddInformal(u"Aborted by user", 1, __LINE__, RK_SOURCE_FILE);
    return false;
  }
  // A set whose values cannot be read has said so in the log and fails the
  // export; a file that cannot be written is the user's to hear about.
  bool writeFailed = !opened;
  if (result) {
    if (AttrExportWriteHook()) AttrExportWriteHook()(temp);
    // An atomic replace: the target is the earlier file or the whole new one.
    renamed = run.writer.CloseFile() && VXFileSystem::RenameFile(temp, strPath, false);
    writeFailed = !renamed;
    result = renamed;
  }
  if (writeFailed) {
    if (log) log->AddError(u"The attribute exchange file could not be written", __LINE__, RK_SOURCE_FILE);
    CloseProgress();
    ShowMessage(u"VXR_MSG_ATTRIBUTES_EXPORT_FAILURE", nullptr, CRKResManager::kButtonOK, IDOK);
  }
  return result;
}

void CRKTaskAttributes::WriteSchema(SExport& run) {
  run.writer.NodeOpen(u"schema");
  for (const VXSimpleDB::SDomain* domain : run.domains) WriteDomainSchema(run, *domain);
  run.writer.NodeClose();
}

void CRKTaskAttributes::WriteDomainSchema(SExport& run, const VXSimpleDB::SDomain& domain) {
  VXXMLWriter& w = run.writer;
  w.NodeOpen(u"domain", AttrExportOid(u"oid", domain.oid));
  w.NodeWrite(u"name", domain.name);
  if (!domain.desc.IsEmpty()) w.NodeWrite(u"desc", domain.desc);
  w.NodeWrite(u"class", AttrExportClassName(domain.Class));
  // Kept for the readers, which expect the element.
  w.NodeWrite(u"flags", u"");
  for (const VXSimpleDB::AttributePtr& attribute : domain.attributes)
    if (attribute) WriteAttributeSchema(run, *attribute);
  w.NodeClose();
}

void CRKTaskAttributes::WriteAttributeSchema(SExport& run, const VXSimpleDB::SAttribute& attribute) {
  VXXMLWriter& w = run.writer;
  w.NodeOpen(u"attribute", AttrExportOid(u"oid", attribute.oid));
  w.NodeWrite(u"name", attribute.name);
  if (!attribute.desc.IsEmpty()) w.NodeWrite(u"desc", attribute.desc);
  w.NodeWrite(u"sort_order", static_cast<__int64>(attribute.sort_order));
  w.NodeWrite(u"type", VXSimpleDB::DataTypeToString(attribute.dtype));
  const CString flags = AttrExportFlagNames(attribute.flags);
  if (!flags.IsEmpty()) w.NodeWrite(u"flags", flags);
  if (attribute.dtype == VXSimpleDB::DataTypeCurrency) w.NodeWrite(u"currency_symbol", attribute.currency_unit);
  if (attribute.dtype == VXSimpleDB::DataTypeReference) {
    // A reference whose target is gone is written without one, so that an
    // import never binds it to a set of the same id that is another.
    VXSimpleDB::DomainIterator target;
    if (run.sdb.GetDomain(attribute.ref_domain_oid, target)) {
      if (const VXSimpleDB::AttributePtr referenced = target->second.GetAttribute(attribute.ref_attribute_oid)) {
        w.NodeWrite(u"domain_ref", target->second.name, AttrExportOid(u"oid", target->second.oid));
        w.NodeWrite(u"attribute_ref", referenced->name, AttrExportOid(u"oid", referenced->oid));
      }
    }
  }
  if (attribute.flags & kAttrExportFlagHasDefault) {
    if (attribute.dtype != VXSimpleDB::DataTypeReference || (run.options & eExportData)) {
      w.NodeWrite(u"default", attribute.default_val);
    } else {
      // Without the data the instance number means nothing elsewhere: the
      // text it shows goes with it.
      const VXSimpleDB::SValue stored(attribute.oid, attribute.default_val, 0, VXSimpleDB::DataTypeReference);
      VXSimpleDB::SValue resolved;
      if (run.sdb.DataResolveReference(stored, resolved)) {
        const UINT instance = static_cast<UINT>(_wtoi64(attribute.default_val.GetString()));
        w.NodeWrite(u"default", resolved.val, AttrExportOid(u"oid", instance));
      }
    }
  }
  w.NodeClose();
}

bool CRKTaskAttributes::WriteDomainData(SExport& run, const VXSimpleDB::SDomain& domain) {
  if (m_pProgress)
    m_pProgress->SetContent(AttrExportText(u"VXR_ATTRIBUTES_TASKS_PGDLG_EXP_DATA1", domain.name));
  const ULONGLONG began = ::GetTickCount64();
  VXSimpleDB::ObjectMap values;
  if (domain.Class == kAttrExportClassFile) {
    // An empty list would read every object: no files, no values.
    if (run.fileIds.empty()) return true;
    if (!run.sdb.DataGet(run.fileIds, values, domain.oid, 0)) return AttrExportUnreadable(Log(), domain);
  } else if (!run.sdb.DataGet(std::vector<UINT>(), values, domain.oid, 0)) {
    return AttrExportUnreadable(Log(), domain);
  }
  if (values.empty()) return true;
  VXXMLWriter& w = run.writer;
  w.NodeOpen(u"domain", AttrExportOid(u"oid", domain.oid));
  if (m_pProgress) {
    m_pProgress->SetContent(AttrExportText(u"VXR_ATTRIBUTES_TASKS_PGDLG_EXP_DATA2", domain.name));
    m_pProgress->SetRange(0, static_cast<int>(values.size()));
  }
  bool result = true;
  size_t done = 0;
  for (const auto& [objectId, instances] : values) {
    w.NodeOpen(u"o", AttrExportSigned(u"obj", objectId));
    for (const auto& [instanceId, list] : instances) {
      bool any = false;
      for (const VXSimpleDB::SValue& value : list) any = any || !value.val.IsEmpty();
      if (!any) {
        w.NodeWrite(u"i", u"", AttrExportSigned(u"inst", instanceId));
        continue;
      }
      w.NodeOpen(u"i", AttrExportSigned(u"inst", instanceId));
      for (const VXSimpleDB::SValue& value : list)
        if (!value.val.IsEmpty()) w.NodeWrite(u"v", value.val, AttrExportSigned(u"a", value.attribute_oid));
      w.NodeClose();
    }
    w.NodeClose();
    run.written.insert(objectId);
    ++done;
    if (m_pProgress && done % kAttrExportProgressStep == 0 && ::GetTickCount64() - began > kAttrExportProgressDelayMs)
      m_pProgress->SetPos(static_cast<int>(done));
    if (ExportCancelled(done)) {
      result = false;
      break;
    }
  }
  w.NodeClose();
  return result;
}

bool CRKTaskAttributes::WriteFiles(SExport& run) {
  if (m_pProgress) {
    m_pProgress->SetContentId(u"VXR_ATTRIBUTES_TASKS_PGDLG_EXP_FILES");
    m_pProgress->SetRange(0, static_cast<int>(run.written.size()));
  }
  VXXMLWriter& w = run.writer;
  w.NodeOpen(u"files");
  bool result = true;
  size_t done = 0;
  ULONGLONG shown = ::GetTickCount64();
  for (UINT id : run.written) {
    CRKURI location;
    CRKCatFile5 file;
    CRKFolder5 folder;
    // Values kept under an id that is no file (a global set's) have no entry.
    if (m_pEngine->GetFileURI(id, location) == kAttrExportEngineSuccess &&
        m_pEngine->GetFile(id, &file) == kAttrExportEngineSuccess &&
        m_pEngine->GetFolder(file.Properties().FolderId, &folder) == kAttrExportEngineSuccess) {
      CString attributes;
      attributes.Format(u"oid='%u' crc='0x%x' mser='%s'", id, static_cast<UINT>(file.Properties().CRC),
                        VXFileSystem::FormatVolumeSerialNumber(folder.MediaSerialDW()).GetString());
      w.NodeWrite(u"f", CString(location.WindowsPath().c_str()), attributes);
    }
    ++done;
    if (m_pProgress && done % kAttrExportProgressStep == 0 && ::GetTickCount64() - shown > kAttrExportProgressDelayMs) {
      m_pProgress->SetPos(static_cast<int>(done));
      shown = ::GetTickCount64();
    }
    if (ExportCancelled(done)) {
      result = false;
      break;
    }
  }
  if (m_pProgress) m_pProgress->SetPos(static_cast<int>(done));
  w.NodeClose();
  return result;
}
