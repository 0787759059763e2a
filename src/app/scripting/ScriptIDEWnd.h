#pragma once
// CScriptIDEWnd: the top-level window in which the script editor host
// (CRKCodeEditorWW, child 1000) lives. The main frame owns at most one: it
// creates it when a script is to be edited or run, shows and hides it (the
// shown flag says what it wants), runs and stops scripts through the host
// and closes it. The window keeps its placement per workspace under
// "scriptide.wp" (the 44-byte window placement, per user and machine), lets
// the engine refuse a close (unsaved changes), and reports its life as
// application event 60: 61 created, 62 destroyed, 63 focused, 64 a file
// is about to be opened (the path as text).
//
// A window stored maximised comes back maximised only once it is meant to
// be shown: a hidden window is never maximised onto the screen.
//
// GUI thread only. Error rule: without a host every operation answers
// false; a stored placement of another size is ignored; nothing throws.
#include <memory>

#include "ui/AfxWin.h"
#include "win32/WinString.h"

class CRKCodeEditor;
struct SExecutionContext;

class CScriptIDEWnd : public CWnd {
 public:
  static constexpr UINT kHostID = 1000;
  static constexpr int kContextID = 253755953;
  static constexpr const char16_t* kKeyPlacement = u"scriptide.wp";
  static constexpr int kFirstOpeningMargin = 100;

  CScriptIDEWnd();
  ~CScriptIDEWnd() override;
  CScriptIDEWnd(const CScriptIDEWnd&) = delete;
  CScriptIDEWnd& operator=(const CScriptIDEWnd&) = delete;

  // The overlapped window without owner, titled "VXR_PANEL_SCRIPT_IDE",
  // with its host; hidden until the main frame shows it.
  bool Create();
  // Event 60/64 with the path first, then the host's OpenFile with activation.
  bool OpenFile(const CString& strPath);
  bool IsScriptRunning() const;
  bool RunFile(const CString& strPath);
  bool RunPlugIn(const CString& strPath, const SExecutionContext* pContext, CString& strError);
  bool Stop();
  // The main frame's wish; showing also shows the host.
  void SetShown(bool bShown);
  bool IsShown() const { return m_bShown; }
  CRKCodeEditor* GetHost() const { return m_pHost.get(); }

  virtual void StorePlacement();
  void RestorePlacement();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

 protected:
  // The host the window makes at its creation.
  virtual std::unique_ptr<CRKCodeEditor> MakeHost();
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnClose();
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();
  void Announce(int nParam, const CString& strText = CString());

  std::unique_ptr<CRKCodeEditor> m_pHost;
  bool m_bShown = false;
  // A stored maximised placement waits for the first showing.
  bool m_bMaximizeWhenShown = false;
};
