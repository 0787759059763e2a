#pragma once
// CRKPropertyPageBase: the base of every property page of the program (the
// preference pages, the image-export, print-target and metadata-panel
// pages). It gives them one look and one place in the application's
// context: the user-interface font of the paint manager, the caption of
// the page's record, the tool-tip colours of the settings (2000 and 2100),
// and the page's help context as the application's context while the page
// is active, so that F1 and the main frame follow it.
//
// A page pushes its help context (0 when its record has none) in
// OnSetActive and takes back exactly that push once, in whichever of
// OnKillActive and WM_DESTROY comes first; a derived destroy handler that
// restores the context again finds nothing left to take. Another page's or
// the frame's contexts are never popped, however the sheet closes.
//
// Pages switch on the resource page's tool tips (m_bToolTips) and command
// updates (m_bUpdateDialogControls) in their own constructors.
//
// The GUI thread only. Error rule: nothing throws; without a window,
// SetSheetModified does nothing.
#include "resources/VXRMPropertyPage.h"
#include "win32/WinString.h"

class VXResManager;

class CRKPropertyPageBase : public VXRMPropertyPage {
 public:
  // The tool-tip colours' settings and their values without settings.
  static constexpr int kToolTipBackSetting = 2000;
  static constexpr int kToolTipTextSetting = 2100;
  static constexpr COLORREF kToolTipBackDefault = COLORREF(0xE6E6E6);
  static constexpr COLORREF kToolTipTextDefault = COLORREF(0x000000);

  CRKPropertyPageBase(UINT nTemplateID, VXResManager* pResManager, const CString& strResManagerID,
                      CWnd* pParent = nullptr);
  ~CRKPropertyPageBase() override;

  void DoDataExchange(CDataExchange* pDX) override;
  // Subclasses call it first in theirs.
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  // The context goes back only when the page lets go.
  BOOL OnKillActive() override;

  // Tells the sheet that the page changed (its Apply button comes on).
  void SetSheetModified();
  // The help context of the page's record; 0 for none.
  int GetHelpContext() const;
  // Whether the page's help context is pushed and not yet taken back.
  bool HasContextPushed() const { return m_bContextPushed; }

 protected:
  // Takes back the page's own push of the context, if one is outstanding.
  void RestoreAppContext();
  void OnDestroy();
  // The help command of the page's button, menu or F1: the page's help.
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void ApplyToolTipColors();
  bool m_bContextPushed = false;
};
