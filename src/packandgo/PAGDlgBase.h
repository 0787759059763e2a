#pragma once
// CPAGDlgBase, the base of every dialog of the pack-and-go program: the main
// dialog, its pages, the waiting dialog and the about box. It ties the
// dialog to the program's resource manager, keeps a markup header control
// on the button-face colour, has tool tips and the enabled-state refresh of
// the controls on, and declares the three operations through which the main
// dialog talks to a page.
//
// The GUI thread only. Error rule: nothing throws; a page that cannot be
// made from its template answers FALSE from Create, as CDialog does.
#include "resources/VXRMDialog.h"
#include "src/app/markup/MarkupStatic.h"
#include "win32/WinString.h"

class CPAGDlgBase : public VXRMDialog {
 public:
  // The header control of the pages.
  static constexpr UINT kHeaderControl = 1015;
  // The settings key of the package the last pack wrote (per user and machine).
  static constexpr const char16_t* kLastPackageKey = u"pack.lastfn";

  CPAGDlgBase(UINT nTemplateID, const CString& strResManagerID, CWnd* pParent = nullptr);
  // The header control releases its parsed markup with itself.
  ~CPAGDlgBase() override;

  BOOL OnInitDialog() override;

  // The page writes its controls into the engine's run settings.
  virtual void ApplyToEngine() {}
  // Whether the page's input allows a job to start.
  virtual bool CanStart() { return true; }
  // The user selected the page's tab.
  virtual void OnPageActivated() {}

  // A page: a modeless child of the parent, whatever frame its template
  // asks for (DS_CONTROL, WS_EX_CONTROLPARENT).
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;
  using VXRMDialog::Create;

  // The markup of a header: the image of the program's resources folder
  // ("bitmaps\" + icon) beside the text, which is markup itself and goes in
  // as it is; the image source is escaped.
  static CString BuildHeaderMarkup(const CString& strText, const CString& strIcon);
  // The same with the resources folder given.
  static CString BuildHeaderMarkup(const CString& strText, const CString& strIcon, const CString& strResourceFolder);

  // The tool tips' margins and colours.
  static constexpr int kToolTipMargin = 4;
  static constexpr COLORREF kToolTipBack = COLORREF(0xFEFEFE);
  static constexpr COLORREF kToolTipText = COLORREF(0x000000);

  // The package the last pack wrote; empty when none was or no settings
  // database is open.
  static CString LastPackage();
  // A text of the dialog data that the pages share ("VXRMDLG_APP_BASE"):
  // file masks, extensions, prompts; empty when it has none.
  static CString BaseText(const char16_t* key);

  // A path as a field or list shows it: its POSIX form (plat::DisplayPath).
  static CString ShownPath(const CString& windowsPath);
  // The Windows path of what the person typed or pasted in a path field,
  // in either form (plat::PathFromUser); a text no drive covers stays as
  // typed, so the job says why it cannot use it.
  static CString TypedPath(const CString& typed);

 protected:
  // The page's header from its dialog data ("header.text", "header.icon")
  // in control 1015, which it binds to the header control.
  void ShowHeader();
  // A text of the page's own dialog data; empty when it has none.
  CString PageText(const char16_t* key) const;

  CMarkupStatic m_wndHeader;
};
