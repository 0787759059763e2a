#pragma once
// CPPMDPanelBase: the base of the layout editor's pages (PSMDPanelLayout.h).
// A page shows one tree node at a time: the editor activates it, then
// hands it the node and the node's panel (SetPanelData), of which the page
// keeps a private copy. When the page is left it writes its controls into
// a copy of that panel (GetPanelData; fields it does not show keep the
// node's values) and gives it to the editor (ApplyPanelData), so a page
// never loses its values silently: they reach the editor's copy, or the
// page stays (a refusal, or an exception, which is logged).
//
// The panel pages share the show-mode combo (1112: always, hidden, for the
// listed extensions, then one entry per format class of the plug-ins) and
// the extension list (1113, with its label 1114, enabled only for the
// extensions entry).
//
// GUI thread only. Error rule: nothing throws out of a page.
#include <map>
#include <memory>

#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/preferences/RKPropertyPageBase.h"
#include "ui/AfxCtrls.h"
#include "win32/WinString.h"

class CPSMDPanelLayout;
struct SLayoutTreeItem;

class CPPMDPanelBase : public CRKPropertyPageBase {
 public:
  enum : UINT { kIDShowMode = 1112, kIDExtensions = 1113, kIDExtensionsLabel = 1114 };
  // The show-mode combo's item data of its entries.
  enum : int { eEntryAlways = 0, eEntryHidden = 1, eEntryExtensions = 2, eEntryFormatClass = 4 };

  CPPMDPanelBase(UINT nTemplateID, VXResManager* pResManager, const CString& strResManagerID);
  ~CPPMDPanelBase() override;

  // Remembers the node and keeps a copy of the panel (none without one).
  virtual bool SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel);
  // The controls into the definition; false keeps the user on the page.
  virtual bool GetPanelData(SLayoutTreeItem* pNode, SPanelDef& panel);
  virtual void FillShowModeCombo(CComboBox& combo, const SPanelDef* pPanel);
  virtual void GetShowMode(CComboBox& combo, SPanelDef& panel);
  virtual void SetExtensions(CEdit& edit, const SPanelDef& panel);
  virtual void GetExtensions(CEdit& edit, SPanelDef& panel);

  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;

  SLayoutTreeItem* GetNode() const { return m_pNode; }
  const SPanelDef* GetPanelCopy() const { return m_pPanelCopy.get(); }
  // The node goes: the page neither shows nor stores it any more.
  void ForgetNode();

  // The typed list as stored: parts between ";" trimmed, each with a
  // leading "."; empty parts dropped.
  static std::vector<CString> NormaliseExtensions(const CString& strText);

 protected:
  CPSMDPanelLayout* GetEditor() const;
  // The show-mode combo and the extension list of a panel page, when the
  // page has them.
  CComboBox* ShowModeCombo();
  CEdit* ExtensionsEdit();
  // Fills the show mode and extensions from the panel (the panel pages).
  void LoadShowModeControls(const SPanelDef& panel);
  // Stores them into the definition (the panel pages).
  void StoreShowModeControls(SPanelDef& panel);
  // The extension list only for the extensions entry.
  void UpdateShowModeControls();
  void OnShowModeChanged();
  DECLARE_MESSAGE_MAP()

  SLayoutTreeItem* m_pNode = nullptr;
  std::unique_ptr<SPanelDef> m_pPanelCopy;
  // The format class of each class entry of the show-mode combo.
  std::map<int, CString> m_classByIndex;

 private:
  CComboBox m_wndShowMode;
  CEdit m_wndExtensions;
};
