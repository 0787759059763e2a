// The script modules (see RKIEScripts.h): the info from the descriptor and
// the run through the script manager.
#include "src/app/importexport/RKIEScripts.h"

#include <utility>

#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/AfxWin.h"
#include "ui/MessageBox.h"

namespace {

// Presents one plug-in script as an import/export module. GetInfo copies the script's descriptor
// into m_info, with IconFile settling which picture file is named, and Run passes that same
// descriptor on to the script manager. The shared descriptor is the link between the two, and
// without one GetInfo leaves an empty info and Run starts nothing. The application object supplies
// both the resource folder and the script manager.
COrvidaApp* ScriptModuleApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

}  // namespace

CRKIEScripts::CRKIEScripts(CRKScriptManager::PScriptInfo script) : m_script(std::move(script)) {}

CRKIEScripts::~CRKIEScripts() = default;

bool CRKIEScripts::GetInfo() {
  m_info = SInfo();
  if (!m_script) return true;
  const CRKScriptManager::SScriptInfo& script = *m_script;
  m_info.id = CString(kScriptModuleId) + script.SourceFile;
  m_info.flags = eFlagImport | eFlagExport;
  if (script.DropObjects.empty())
    m_info.flags |= eFlagRunButton;
  else
    m_info.flags |= CRKScriptManager::GetDropObjectMask(m_script);
  m_info.kind = 0;
  m_info.extensions = script.DropExtensions;
  m_info.version = script.PlugInVersion;
  m_info.name = script.Name;
  m_info.description = script.Description;
  m_info.vendor = script.Author;
  m_info.copyright = script.Copyright;
  m_info.icon = kNoIcon;
  m_info.iconFile = IconFile();
  return true;
}

CString CRKIEScripts::IconFile() const {
  // Dereferences m_script unchecked: GetInfo returns before calling this when there is no
  // descriptor, and a new caller must do the same.
  const CRKScriptManager::SScriptInfo& script = *m_script;
  if (script.IconFileName.IsEmpty()) {
    COrvidaApp* app = ScriptModuleApp();
    if (!app) return CString();
    const CString standard = app->GetResourceFolder() + kDefaultIcon;
    return CRKFile::FileExists(standard.str()) ? standard : CString();
  }
  CString icon = script.IconFileName;
  if (icon.Find(u'\\') < 0) {
    // The folder is cut from the script's own path with its backslash kept: "p\q\a.js" and "a.png"
    // give "p\q\a.png". A script path without a backslash gives -1, so Left(0) adds nothing.
    const int folder = script.SourceFile.ReverseFind(u'\\');
    icon = script.SourceFile.Left(folder + 1) + icon;
  }
  if (CRKFile::FileExists(icon.str())) return icon;
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
    CString text;
    text.Format(u"Invalid or missing icon for plug-in script %s (%s)", script.Name.GetString(),
                script.SourceFile.GetString());
    log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
  }
  return CString();
}

CRKImportExport::SPreset* CRKIEScripts::CreatePreset() { return nullptr; }

bool CRKIEScripts::Run(CRKIEManager* /*manager*/, CWnd* /*parent*/, SNavigation* navigation, SPreset* /*preset*/,
                       const SExecutionContext* context, LPCWSTR /*presetName*/) {
  if (navigation) navigation->kind = SNavigation::eNone;
  // This check comes before the script manager is touched, so a second run cannot start inside a
  // running script.
  if (RKIsScriptRunning()) {
    MessageBeep(MB_OK);
    return false;
  }
  COrvidaApp* app = ScriptModuleApp();
  if (CRKScriptManager* scripts = app ? app->GetScriptManager() : nullptr; scripts && m_script)
    scripts->RunPlugInScript(m_script, context);
  return false;
}
