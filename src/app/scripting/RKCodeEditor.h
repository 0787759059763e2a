#pragma once
// CRKCodeEditor: what the program asks of a script editor host, the window
// that hosts the scripting engine's editor with its own command bars. It
// owns the editor settings (a property handler made with the object and
// registered by SetupProperties before the window exists). The host proper
// is CRKCodeEditorWW (RKCodeEditorWW.h).
//
// GUI thread only. Error rule: the operations answer false (IsRunning,
// IsPaused: false) when they could not act; none throws.
#include <memory>

#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "win32/WinString.h"

class VXPropertyHandler;
struct SExecutionContext;

class CRKCodeEditor : public CRKCommandBarsSiteBase {
 public:
  CRKCodeEditor();
  ~CRKCodeEditor() override;
  CRKCodeEditor(const CRKCodeEditor&) = delete;
  CRKCodeEditor& operator=(const CRKCodeEditor&) = delete;

  // Two operations of the interface that no host fills yet.
  virtual void OnHostNotify(LPARAM lParam) { (void)lParam; }
  virtual void OnHostRefresh() {}
  // Opens the file as a sheet; with bActivate its sheet becomes the active one.
  virtual bool OpenFile(const CString& strPath, bool bActivate) = 0;
  virtual bool RunFile(const CString& strPath) = 0;
  // Runs the script's "Run" with an execution context of the record (an
  // empty one for null); strError gets the reason of a false.
  virtual bool RunPlugIn(const CString& strPath, const SExecutionContext* pContext, CString& strError) = 0;
  virtual bool IsRunning() { return false; }
  virtual bool IsPaused() { return false; }
  virtual bool Pause() = 0;
  virtual bool Stop() = 0;
  virtual bool CloseEditor() = 0;
  virtual void SetupProperties() = 0;

  // The creation parameters, then the settings' templates.
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

  VXPropertyHandler& GetProperties() const { return *m_pProperties; }

 protected:
  std::unique_ptr<VXPropertyHandler> m_pProperties;
};
