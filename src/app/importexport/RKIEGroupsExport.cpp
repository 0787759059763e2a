// The category export (see RKIEGroupsExport.h): its preset record, the run
// with its progress and messages, and the writing of categories, their
// data-driven definitions, folders and files.
#include "src/app/importexport/RKIEGroupsExport.h"

#include <memory>
#include <random>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXXML.h"
#include "base/VXXMLWriter.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSorter.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/DlgImpExpGroupsExport.h"
#include "src/app/importexport/RKCategorySchema.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxWin.h"
#include "win32/ScopeExit.h"

namespace {

constexpr DWORD kGroupsExportSuccess = 10001;
// Progress is reported once per this many categories, folders or files.
constexpr size_t kGroupsExportStep = 100;

CRKEngine5* GroupsExportEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

CString GroupsExportString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

CString GroupsExportNumber(__int64 value) {
  CString text;
  text.Format(u"%lld", static_cast<long long>(value));
  return text;
}

void GroupsExportWrite(VXXMLWriter& writer, const char16_t* name, const CString& text) {
  writer.NodeWrite(name, text.GetString());
}

void GroupsExportWrite(VXXMLWriter& writer, const char16_t* name, __int64 value) {
  GroupsExportWrite(writer, name, GroupsExportNumber(value));
}

void GroupsExportFailed(CWnd* parent, const CString& path) {
  CRKResManager* resources = CRKResManager::Instance();
  if (!parent || !resources) return;
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", path);
  resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_FILE_CREATEWRITEFAILED", parent, CRKResManager::kButtonOK, &params);
}

}  // namespace

// ---- the preset

void CRKIEGroupsExport::SMyPreset::Reset() {
  File.Empty();
  Options = ExportFiles | ExportSubCategories;
}

CRKImportExport::SPreset* CRKIEGroupsExport::SMyPreset::Clone() const { return new SMyPreset(*this); }

void CRKIEGroupsExport::SMyPreset::Assign(const SMyPreset& other) {
  if (&other == this) return;
  SPreset::Assign(other);
  File = other.File;
  Options = other.Options;
}

bool CRKIEGroupsExport::SMyPreset::Store(CRKFile* file) const {
  SPreset::Store(file);
  *file << kModuleVersion << File << static_cast<unsigned int>(Options);
  return true;
}

bool CRKIEGroupsExport::SMyPreset::Load(CRKFile* file) {
  SPreset::Load(file);
  WORD version = 0;
  unsigned int options = 0;
  *file >> version >> File >> options;
  Options = options;
  return true;
}

// ---- the module

CRKIEGroupsExport::~CRKIEGroupsExport() = default;

bool CRKIEGroupsExport::GetInfo() {
  SetBuiltInInfo(EBuiltIn::eGroupsExport);
  return true;
}

CRKImportExport::SPreset* CRKIEGroupsExport::CreatePreset() {
  auto* preset = new SMyPreset;
  preset->Reset();
  preset->strModule = kModuleId;
  return preset;
}

bool CRKIEGroupsExport::Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
                            const SExecutionContext* context, LPCWSTR /*presetName*/) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 5, u"CRKIEGroupsExport::Run", __LINE__, RK_SOURCE_FILE);
  m_pManager = manager;
  const auto clear = plat::MakeScopeExit([this] { m_pManager = nullptr; });
  if (navigation) navigation->kind = SNavigation::eNone;
  if (!manager || (!preset && !parent)) return false;
  std::unique_ptr<SPreset> stored;
  if (!preset) {
    // The option dialog edits the stored default preset; the run takes it
    // as stored afterwards.
    std::unique_ptr<SPreset> edited(manager->GetPreset(kModuleId, CString()));
    auto* editable = dynamic_cast<SMyPreset*>(edited.get());
    if (!editable || !ShowOptions(*editable, context ? *context : SExecutionContext(), parent)) return false;
    manager->SavePreset(*edited);
    stored.reset(manager->GetPreset(kModuleId, CString()));
    preset = stored.get();
  }
  const auto* own = dynamic_cast<const SMyPreset*>(preset);
  if (!own) return false;
  std::vector<UINT> chosen;
  if (context)
    for (const DWORD id : context->ids) chosen.push_back(static_cast<UINT>(id));

  manager->BeginProgress(this, true, true, parent == nullptr);
  bool done = false;
  {
    const auto end = plat::MakeScopeExit([manager] { manager->EndProgress(); });
    done = InnerRun(parent, *own, chosen);
  }
  if (!done) return false;
  CWnd* shownOn = parent ? parent : AfxGetMainWnd();
  CRKResManager* resources = CRKResManager::Instance();
  if (shownOn && resources) {
    CRKTaskDialogParams params;
    params.SetParamUInt(u"{0}", m_visited.Count());
    params.SetParamInt(u"{1}", m_fileCount);
    if (m_changedTexts) {
      params.m_dwFlags |= CRKTaskDialogParams::kFooter;
      params.m_strFooter = GroupsExportString(u"VXR_IMPEXP_GROUPS_EXPORT_TEXTS_CHANGED");
    }
    resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_GROUP_EXPORT_COMPLETED", shownOn, CRKResManager::kButtonOK, &params);
  }
  return true;
}

bool CRKIEGroupsExport::Cancelled() const { return m_pManager && m_pManager->IsCancelled(); }

void CRKIEGroupsExport::StepProgress(size_t handled, size_t count) {
  if (m_pManager && handled % kGroupsExportStep == 0)
    m_pManager->SetProgress(static_cast<int>(handled * 100 / (count ? count : 1)));
}

bool CRKIEGroupsExport::InnerRun(CWnd* parent, const SMyPreset& preset, const std::vector<UINT>& chosenIds) {
  CRKEngine5* engine = GroupsExportEngine();
  m_visited.Clear();
  m_total = 0;
  m_fileCount = 0;
  m_progress = 0;
  m_changedTexts = 0;
  const CString path = preset.File;
  try {
    if (!engine) return false;
    // The writer keeps the document in memory: nothing reaches the disk
    // unless CloseFile runs, and then only whole (written aside, moved over
    // the target), so an older file survives a cancel or a failure.
    VXXMLWriter writer;
    writer.SetPretty(true);
    if (path.IsEmpty() || !writer.CreateFileW(path.GetString(), true, true)) {
      GroupsExportFailed(parent, path);
      return false;
    }
    writer.NodeOpen(u"category_schema", RKCategorySchema::RootAttributes().GetString());
    writer.NodeOpen(u"categories");
    CBitVector allFiles;

    std::vector<UINT> chosen = chosenIds;
    CRKSorter sorter(engine);
    sorter.SortGroups(chosen, CRKSortDefinition::eAscending, VXStringHelper::eCompareCollate, false);
    const bool withChildren = (preset.Options & SMyPreset::ExportSubCategories) != 0;
    for (const UINT id : chosen) {
      m_total += 1;
      if (!withChildren) continue;
      if (id == engine->GetAllGroupOid()) {
        CBitVector all;
        engine->GetGroups(all);
        m_total += all.Count();
      } else {
        std::vector<UINT> children;
        engine->GetGroupChildrenRecursive(id, children);
        m_total += children.size();
      }
    }

    m_pManager->SetProgress(0);
    m_pManager->SetProgressText(GroupsExportString(u"VXR_IMPEXP_GROUPS_EXPORT_PROGRESS_GROUPS"));
    bool whole = true;
    for (const UINT id : chosen) {
      whole = DumpCategory(writer, *engine, id, allFiles, preset);
      if (!whole || Cancelled()) break;
    }
    m_pManager->SetProgress(100);
    writer.NodeClose();
    writer.CRLF();
    if (whole && !Cancelled() && (preset.Options & SMyPreset::ExportFiles)) DumpFoldersAndFiles(writer, *engine, allFiles);
    if (Cancelled()) return false;
    if (!writer.CloseFile()) {
      GroupsExportFailed(parent, path);
      return false;
    }
    return true;
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

bool CRKIEGroupsExport::IsExportable(CRKEngine5& engine, UINT id) {
  CRKGroup5 group;
  if (engine.GetGroup(id, &group) != kGroupsExportSuccess) return false;
  const DWORD flags = group.Flags();
  if (flags & (CRKGroup5::eFlagKeywordRoot | CRKGroup5::eFlagDDChild | CRKGroup5::eFlagDDAuto)) return false;
  if (id == engine.GetAllGroupOid() || id == engine.GetBuilderGroupOid()) return false;
  if (flags & CRKGroup5::eFlagSystem) return (flags & CRKGroup5::eFlagDDRoot) != 0;
  return true;
}

bool CRKIEGroupsExport::DumpCategory(VXXMLWriter& writer, CRKEngine5& engine, UINT id, CBitVector& allFiles,
                                     const SMyPreset& preset) {
  if (m_visited.Test(id)) return true;
  m_visited.Set(id);
  CRKGroup5 group;
  if (engine.GetGroup(id, &group) != kGroupsExportSuccess) return !Cancelled();

  if (IsExportable(engine, id)) {
    writer.NodeOpen(u"cat", (u"oid='" + GroupsExportNumber(id) + u"'").GetString());
    // Texts the user typed may hold units XML cannot carry: they are left
    // out, so the file still reads, and the log says which category lost some.
    bool changed = false;
    const auto writable = [&changed](const CString& text) {
      if (!RKCategorySchema::HasUnwritableCharacters(text)) return text;
      changed = true;
      return RKCategorySchema::WithoutUnwritableCharacters(text);
    };
    const CString name = writable(group.Name());
    const CString description = writable(group.Description());
    const CString formula = writable(group.Expression(engine.Catalog()));
    GroupsExportWrite(writer, u"parent", static_cast<__int64>(group.Parent()));
    GroupsExportWrite(writer, u"name", name);
    if (!description.IsEmpty()) GroupsExportWrite(writer, u"desc", description);
    if (!formula.IsEmpty()) GroupsExportWrite(writer, u"expression", formula);
    if (group.IconIndex() != -1) GroupsExportWrite(writer, u"iconindex", static_cast<__int64>(group.IconIndex()));
    if (group.Thumbnail() != 0) GroupsExportWrite(writer, u"thumbnail", static_cast<__int64>(group.Thumbnail()));
    if (group.SortSequence() != -1)
      GroupsExportWrite(writer, u"sortseq", static_cast<__int64>(group.SortSequence()));
    const CString coding = RKCategorySchema::FormatColorCoding(group.ColorCodeSettings());
    if (!coding.IsEmpty()) GroupsExportWrite(writer, u"colorcoding", coding);
    const DWORD flags = group.Flags();
    if (flags & 0x1000) GroupsExportWrite(writer, u"textcolor", RKCategorySchema::FormatColor(group.TextColor()));
    if (flags & 0x2000) GroupsExportWrite(writer, u"backcolor", RKCategorySchema::FormatColor(group.BackColor()));
    if (flags & 0x2) GroupsExportWrite(writer, u"protected", CString(u"true"));
    if (flags & 0x4)
      GroupsExportWrite(writer, u"autounassign", CString(u"all"));
    else if (flags & 0x8)
      GroupsExportWrite(writer, u"autounassign", CString(u"parent"));
    if (flags & 0x10) GroupsExportWrite(writer, u"nocalc", CString(u"true"));
    if (flags & CRKGroup5::eFlagSealed) GroupsExportWrite(writer, u"sealed", CString(u"true"));
    DumpDDProps(writer, engine, id);
    if (!group.IsDDRoot() && (preset.Options & SMyPreset::ExportFiles) && !group.Files().IsEmpty()) {
      allFiles |= group.Files();
      std::vector<unsigned int> files;
      group.Files().Convert(files);
      GroupsExportWrite(writer, u"files", RKCategorySchema::JoinIds(files));
    }
    writer.NodeClose();
    if (changed) {
      ++m_changedTexts;
      if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
        CString line;
        line.Format(u"Category %u: characters a category file cannot hold were left out.", id);
        log->AddWarning(line.GetString(), 1, __LINE__, RK_SOURCE_FILE);
      }
    }
  }

  if (preset.Options & SMyPreset::ExportSubCategories) {
    std::vector<UINT> children;
    if (id == engine.GetAllGroupOid())
      engine.GetTopLevelGroups(children);
    else
      children = group.Children();
    // Only exportable sub-categories are followed: a keyword root or a
    // data-driven category below is passed over with its tree.
    for (const UINT child : children)
      if (IsExportable(engine, child) && !DumpCategory(writer, engine, child, allFiles, preset)) return false;
  }
  ++m_progress;
  StepProgress(m_progress, m_total);
  return !Cancelled();
}

void CRKIEGroupsExport::DumpDDProps(VXXMLWriter& writer, CRKEngine5& engine, UINT id) {
  VXDataGrouperManager* definitions = engine.DataGrouperManager();
  VXDataGrouper::SData data;
  if (!definitions || !definitions->GetGroupData(id, data)) return;
  writer.NodeOpen(u"data");
  for (const VXDataGrouper::SLevel& level : data.levels) {
    if (!level.IsEnabled()) continue;
    writer.NodeOpen(u"level");
    GroupsExportWrite(writer, u"tag", engine.Metabase().GetTagKey(level.tag));
    if (!level.langid.IsEmpty()) GroupsExportWrite(writer, u"langid", level.langid);
    for (const CString& extension : level.fileext) GroupsExportWrite(writer, u"fileext", extension);
    std::vector<CString> flagNames;
    level.Flags2String(flagNames);
    for (const CString& flag : flagNames) GroupsExportWrite(writer, u"flag", flag);
    GroupsExportWrite(writer, u"datatype", level.DataType2String());
    GroupsExportWrite(writer, u"normalize", static_cast<__int64>(level.normalize));
    GroupsExportWrite(writer, u"othername", level.othername);
    for (const CString& separator : level.hiersep)
      GroupsExportWrite(writer, u"hiersep", RKCategorySchema::EscapeSeparator(separator));
    for (const CString& separator : level.normsep)
      GroupsExportWrite(writer, u"normsep", RKCategorySchema::EscapeSeparator(separator));
    GroupsExportWrite(writer, u"substrstart", static_cast<__int64>(level.substrstart));
    GroupsExportWrite(writer, u"substrlen", static_cast<__int64>(level.substrlen));
    for (const CString& separator : level.tokensep)
      GroupsExportWrite(writer, u"tokensep", RKCategorySchema::EscapeSeparator(separator));
    for (const auto& [pattern, format] : level.replace) {
      writer.NodeOpen(u"replace");
      GroupsExportWrite(writer, u"format", RKCategorySchema::EscapeSeparator(format));
      GroupsExportWrite(writer, u"pattern", RKCategorySchema::EscapeSeparator(pattern));
      writer.NodeClose();
    }
    for (const CString& filter : level.filter)
      GroupsExportWrite(writer, u"filter", RKCategorySchema::EscapeSeparator(filter));
    for (const auto& [lower, upper] : level.range) {
      writer.NodeOpen(u"range");
      GroupsExportWrite(writer, u"lower", RKCategorySchema::WholeBound(lower));
      GroupsExportWrite(writer, u"upper", RKCategorySchema::WholeBound(upper));
      writer.NodeClose();
    }
    GroupsExportWrite(writer, u"autogroupstart", static_cast<__int64>(level.autogroupstart));
    GroupsExportWrite(writer, u"autogrouplen", static_cast<__int64>(level.autogrouplen));
    writer.NodeClose();
  }
  writer.NodeClose();
}

void CRKIEGroupsExport::DumpFoldersAndFiles(VXXMLWriter& writer, CRKEngine5& engine, const CBitVector& allFiles) {
  std::vector<unsigned int> files;
  allFiles.Convert(files);
  m_fileCount = static_cast<int>(files.size());
  writer.NodeOpen(u"folders");
  m_pManager->SetProgress(0);
  m_pManager->SetProgressText(GroupsExportString(u"VXR_IMPEXP_GROUPS_EXPORT_PROGRESS_FOLDERS"));
  CBitVector folders;
  size_t handled = 0;
  for (const UINT fileId : files) {
    const UINT folderId = engine.GetFileFolder(fileId);
    CRKFolder5 folder;
    if (folderId && !folders.Test(folderId)) {
      folders.Set(folderId);
      if (engine.GetFolder(folderId, &folder) == kGroupsExportSuccess) {
        const CString attributes = u"oid='" + GroupsExportNumber(folderId) + u"' mediaid='" +
                                   VXXML::EscapeString(folder.MediaID()) + u"' mediaserial='" +
                                   VXFileSystem::FormatVolumeSerialNumber(folder.MediaSerialDW()) + u"'";
        writer.NodeWrite(u"folder", CString(folder.URI().WindowsPath().c_str()).GetString(), attributes.GetString());
      }
    }
    StepProgress(++handled, files.size());
  }
  m_pManager->SetProgress(100);
  writer.NodeClose();
  writer.CRLF();
  writer.NodeOpen(u"files");
  m_pManager->SetProgress(0);
  m_pManager->SetProgressText(GroupsExportString(u"VXR_IMPEXP_GROUPS_EXPORT_PROGRESS_FILES"));
  handled = 0;
  for (const UINT fileId : files) {
    CRKCatFile5 file;
    if (engine.GetFile(fileId, &file) == kGroupsExportSuccess) {
      const CString attributes = u"oid='" + GroupsExportNumber(fileId) + u"' folder='" +
                                 GroupsExportNumber(file.Properties().FolderId) + u"' csum='" +
                                 RKCategorySchema::FormatChecksum(file.Properties().CRC) + u"'";
      writer.NodeWrite(u"file", file.Properties().Name.GetString(), attributes.GetString());
    }
    StepProgress(++handled, files.size());
  }
  m_pManager->SetProgress(100);
  writer.NodeClose();
}

bool CRKIEGroupsExport::WriteTestFile(const CString& path) {
  VXXMLWriter writer;
  writer.SetPretty(true);
  if (!writer.CreateFileW(path.GetString(), true, true)) return false;
  writer.NodeOpen(u"category_schema", RKCategorySchema::RootAttributes().GetString());
  writer.NodeOpen(u"categories");
  std::mt19937 random(std::random_device{}());
  UINT next = 1000;
  std::vector<UINT> written;
  for (int top = 0; top < 100; ++top) {
    WriteTestCategory(writer, next, 0);
    written.push_back(next++);
    const UINT further = random() % 30000;
    for (UINT k = 0; k < further; ++k) {
      const UINT parent = written[random() % written.size()];
      WriteTestCategory(writer, next, parent);
      written.push_back(next++);
    }
  }
  writer.NodeClose();
  writer.CRLF();
  return writer.CloseFile();
}

void CRKIEGroupsExport::WriteTestCategory(VXXMLWriter& writer, UINT id, UINT parent) {
  static std::mt19937 random(std::random_device{}());
  writer.NodeOpen(u"cat", (u"oid='" + GroupsExportNumber(id) + u"'").GetString());
  GroupsExportWrite(writer, u"parent", static_cast<__int64>(parent));
  GroupsExportWrite(writer, u"name", GroupsExportNumber(id));
  CString description;
  description.Format(u"This is the category description %lu", static_cast<unsigned long>(id));
  GroupsExportWrite(writer, u"desc", description);
  std::vector<UINT> files(random() % 200);
  for (UINT& file : files) file = random();
  GroupsExportWrite(writer, u"files", RKCategorySchema::JoinIds(files));
  writer.NodeClose();
}

bool CRKIEGroupsExport::ShowOptions(SMyPreset& preset, const SExecutionContext& scope, CWnd* parent) {
  CDlgImpExpGroupsExport dialog(preset, scope, parent);
  return dialog.DoModal() == IDOK;
}
