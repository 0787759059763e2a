// The printing module (see RKIEPrinting.h): its preset record and the run
// that hands the dropped files and the template to a print task.
#include "src/app/importexport/RKIEPrinting.h"

#include <vector>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/printing/VXPrintEngine.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksPrint.h"
#include "ui/Mouse.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"

namespace {

// The print engine's source of the context: its folders, categories or
// collections with their sub-items, else its files.
bool PrintingSource(CRKIEManager* manager, const SExecutionContext& context, VXPrintEngine::SFileSource& source) {
  source.Mode = 1;
  source.Ids.clear();
  switch (context.type) {
    case exctFolder:
      source.SourceType = VXPrintEngine::eSourceFolders;
      break;
    case exctCategory:
      source.SourceType = VXPrintEngine::eSourceCategories;
      break;
    case exctCollection:
      source.SourceType = VXPrintEngine::eSourceCollections;
      break;
    case exctFile:
      source.SourceType = VXPrintEngine::eSourceFiles;
      break;
    default: {
      // Files dropped from outside, or the whole database: the catalogue's files they stand for.
      source.SourceType = VXPrintEngine::eSourceFiles;
      source.Mode = 0;
      std::vector<UINT> files;
      if (!CRKImportExport::ResolveFileIds(manager, context, files, 1)) return false;
      source.Ids = files;
      return true;
    }
  }
  for (const DWORD id : context.ids) source.Ids.push_back(static_cast<UINT>(id));
  return true;
}

}  // namespace

// ---- the preset

void CRKIEPrinting::SMyPreset::Reset() { templateFile.Empty(); }

CRKImportExport::SPreset* CRKIEPrinting::SMyPreset::Clone() const { return new SMyPreset(*this); }

void CRKIEPrinting::SMyPreset::Assign(const SMyPreset& other) {
  if (&other == this) return;
  SPreset::Assign(other);
  templateFile = other.templateFile;
}

bool CRKIEPrinting::SMyPreset::Store(CRKFile* file) const {
  SPreset::Store(file);
  *file << kModuleVersion << templateFile;
  return true;
}

bool CRKIEPrinting::SMyPreset::Load(CRKFile* file) {
  SPreset::Load(file);
  WORD version = 0;
  *file >> version >> templateFile;
  return true;
}

// ---- the module

CRKIEPrinting::~CRKIEPrinting() = default;

bool CRKIEPrinting::GetInfo() {
  SetBuiltInInfo(EBuiltIn::ePrinting);
  return true;
}

CRKImportExport::SPreset* CRKIEPrinting::CreatePreset() {
  auto* preset = new SMyPreset;
  preset->Reset();
  preset->strModule = kModuleId;
  return preset;
}

bool CRKIEPrinting::Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
                        const SExecutionContext* context, LPCWSTR presetName) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 5, u"CRKIEPrinting::Run", __LINE__, RK_SOURCE_FILE);
  m_pManager = manager;
  m_pParent = parent;
  const auto clear = plat::MakeScopeExit([this] {
    m_pManager = nullptr;
    m_pParent = nullptr;
  });
  if (navigation) navigation->kind = SNavigation::eNone;
  if (!preset && !parent) return false;
  try {
    SExecutionContext scope = context ? *context : SExecutionContext();
    // Printing always takes folders and categories with their sub-items.
    scope.recursive = 1;
    CString templatePath;
    if (const auto* own = dynamic_cast<const SMyPreset*>(preset))
      templatePath = own->templateFile;
    else if (!preset && presetName)
      templatePath = presetName;
    if (templatePath.IsEmpty()) {
      // The print window that lays the files out without a template is not
      // part of the program yet.
      if (CTZLLogfile* log = COrvidaApp::CurrentLog())
        log->AddInformal(u"Printing: no template named, and no print window to open", 1, __LINE__, RK_SOURCE_FILE);
      return false;
    }
    if (!CRKFile::FileExists(templatePath.str())) {
      CRKResManager* resources = CRKResManager::Instance();
      if (parent && resources) {
        CRKTaskDialogParams params;
        params.SetParam(u"{0}", CString(plat::DisplayPath(templatePath.str())));
        resources->ShowTaskDialog(u"VXR_MSG_PRINTUI_TEMPLATE_MISSING", parent, CRKResManager::kButtonOK, &params);
      }
      return false;
    }
    VXPrintEngine::SFileSource source;
    if (!PrintingSource(manager, scope, source)) return false;
    CWaitCursor wait;
    CRKTaskPrint task(parent != nullptr, nullptr);
    return task.AddPrintJob(templatePath, &source);
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}
