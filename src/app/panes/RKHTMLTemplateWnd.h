#pragma once
// CRKHTMLTemplateWnd: the HTML template panel, the content of one of the
// file window's HTML side panes. A tool bar picks the template (the
// automatic choice, by which the template manager chooses by the file's
// type, or one of the user's and the program's templates) and reloads or
// stops the page; below it an HTML host window shows the focused file
// either through a text template, whose variables are expanded into it, or
// through an HTML application, which is loaded once and told of each new
// focus through "onOrvidaEvent".
//
// The variables are values of files of any origin: a text template expands
// with the parser's HTML escape on, so that a title or keyword holding
// markup shows as text and never runs as script in the page.
//
// The panel owns a template-script runner (CWWBDelegate) made with the
// render method's prototype and this window as its target: it answers the
// runner's completion message, showing the method's page for the focused
// file or the runner's error, and stops the runner when it goes. Choosing a
// script and asking for calls is the runner's owner's business: the panel
// starts no run of its own.
//
// Displays run through timer 1, so that bursts of notifications lead to one
// display; a display while the page is still loading is tried again after
// 500 ms. GUI thread only. Error rule: failures of a display are logged
// under the source name "RKHTMLTemplateWnd" and leave the page as it was.
#include <memory>
#include <vector>

#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "src/app/panes/RKHTMLTemplateManager.h"
#include "win32/SystemTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKHTMLWnd;
class CWWBDelegate;
class CRKVarContext;
class CViewPaneFileWndContainerBase;
class CXTPControlComboBox;
class VXFileWndContainerBase;
struct SAppEvent;

class CRKHTMLTemplateWnd : public CRKCommandBarsSiteBase {
 public:
  static constexpr UINT kHTMLWndID = 100;
  static constexpr UINT kToolBarID = 0xE800;
  static constexpr LONG kToolBarMenu = 40064;  // VXR_MENU_HTML_PANEL_TB
  static constexpr UINT kCmdCombo = 45224;     // ID_CMD_HTMLPANEL_PANEL_COMBO
  static constexpr UINT kCmdReload = 45225;    // ID_CMD_HTMLPANEL_PANEL_RELOAD
  static constexpr UINT kCmdStop = 45226;      // ID_CMD_HTMLPANEL_PANEL_STOP
  static constexpr int kContextID = 253756096;
  static constexpr UINT_PTR kTimerShow = 1;
  static constexpr UINT kFirstShowMs = 200, kBusyRetryMs = 500, kEventShowMs = 1000, kComboShowMs = 50,
                        kReloadShowMs = 10;
  static constexpr int kComboWidth = 220;
  static constexpr const char16_t* kLastTemplateKey = u"panel.html.lasttemplate";

  explicit CRKHTMLTemplateWnd(int nPanel);
  ~CRKHTMLTemplateWnd() override;

  virtual void SetHostPane(CViewPaneFileWndContainerBase* pPane);
  virtual void OnAppEvent(SAppEvent& event);
  // The host's files; with skip only stored.
  virtual void ShowFiles(const std::vector<UINT>& fileIds, UINT nFocusFileId, bool bSkip);
  virtual void SetFileWndContainer(VXFileWndContainerBase* pContainer);
  // The chosen template's HTML file ("" for the automatic choice) under this
  // panel's key of the workspace.
  virtual void StoreLastTemplate();

  CRKHTMLWnd* GetHTMLWnd() const { return m_html.get(); }
  CRKHTMLTemplateManager* GetManager() const { return m_manager.get(); }
  // Made in OnCreate, stopped and deleted when the window goes.
  CWWBDelegate* GetScriptRunner() const { return m_runner.get(); }
  CXTPControlComboBox* GetCombo() const;
  const std::vector<SHTMLTemplate>& GetTemplateList() const { return m_templateList; }
  const CString& GetTemplatePath() const { return m_strTemplatePath; }
  const std::vector<UINT>& GetFileIds() const { return m_fileIds; }
  UINT GetFocusFileId() const { return m_nFocusFileId; }
  // The key StoreLastTemplate writes for the panel number.
  static CString LastTemplateKey(int nPanel);

 protected:
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  LRESULT OnScriptRunnerDone(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void FillTemplateList(const CString& strSelectPath);
  void ShowBlankPage();
  void ShowScriptError(const CString& strError);
  void StopScriptRunner();
  void ReadTextTemplate(const CString& strPath);
  void ShowTemplate(const CString& strPath);
  void StartShowTimer(UINT nElapse);
  void RecalcLayout();

  int m_nPanel;
  CViewPaneFileWndContainerBase* m_pHostPane = nullptr;
  std::unique_ptr<CRKHTMLWnd> m_html;
  std::unique_ptr<CRKHTMLTemplateManager> m_manager;
  std::vector<UINT> m_fileIds;
  UINT m_nFocusFileId = 0;
  std::unique_ptr<CRKVarContext> m_varContext;
  CString m_strTemplatePath;
  SHTMLTemplate m_current;
  FILETIME m_ftTemplate{};
  CString m_strTemplateText;
  std::vector<SHTMLTemplate> m_templateList;
  VXFileWndContainerBase* m_pContainer = nullptr;
  std::unique_ptr<CWWBDelegate> m_runner;
};
