#pragma once
// CRKIEScripts: the import/export module of one plug-in script of the
// script manager (RKScriptManager.h). Its info comes from the script's
// descriptor: the id is the script modules' prefix followed by the script
// file's path, the drop objects the descriptor lists make it a drop target
// for them (none: a Run button), its icon file lies beside the script
// unless the descriptor names a path. It has no presets. Running it has the
// script manager run the descriptor's own script file with the dropped
// objects as its execution context; the id's path is only a name and is
// never run, nor is the icon file, which is only shown.
//
// The descriptor record is shared with the script manager's list and lives
// as long as the module. GUI thread only.
//
// Error rule: nothing throws; a missing icon is logged and left empty, a
// script that fails is reported by the main frame.
#include "src/app/importexport/RKImportExport.h"
#include "src/app/scripting/RKScriptManager.h"

class CRKIEScripts : public CRKImportExport {
 public:
  explicit CRKIEScripts(CRKScriptManager::PScriptInfo script);
  ~CRKIEScripts() override;

  // Always true.
  bool GetInfo() override;
  // Null: a script module has no presets.
  SPreset* CreatePreset() override;
  // Refused with a beep while a script runs; false in every case, so the
  // manager never navigates after a script.
  bool Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
           const SExecutionContext* context, LPCWSTR presetName) override;

  const CRKScriptManager::PScriptInfo& Script() const { return m_script; }
  // The icon of a script whose descriptor names none, in the program's resources.
  static constexpr const char16_t* kDefaultIcon = u"bitmaps\\icon_impexp_script.png";

 private:
  CString IconFile() const;

  CRKScriptManager::PScriptInfo m_script;
};
