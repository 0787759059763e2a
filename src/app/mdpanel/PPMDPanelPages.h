#pragma once
// The pages of the layout editor, one per node kind (PSMDPanelLayout.h):
// the root (add, import, export), a layout (name, label width, add,
// delete), the standard and custom panel folders, and the panels: ratings
// and labels, all tags (its tag groups), the camera dashboard (the ISO
// highlight and its threshold), the histogram (its mode) and keywords (its
// switches). Their templates are those of the program's dialog file.
//
// Import reads a layout file whole or not at all: a file cut short or
// damaged, or one that holds no layout, leaves the editor's layouts as they
// were and says why. Its question adds the file's layouts (1001) or puts
// them in place of the editor's (1002); closing it changes nothing. Export
// writes the file aside and moves it into place when whole, so a failed
// export leaves an earlier file as it was.
//
// GUI thread only. Error rule: as CPPMDPanelBase's; file failures are
// logged and shown, never thrown.
#include "src/app/mdpanel/PPMDPanelBase.h"
#include "ui/AfxCmn.h"

class CPPMDPanelRoot : public CPPMDPanelBase {
 public:
  static constexpr UINT kTemplateID = 210;
  enum : UINT { kIDAdd = 1060, kIDImport = 1061, kIDExport = 1062 };
  static constexpr const char16_t* kImportFolderKey = u"md.layout.lastimportpath";
  static constexpr const char16_t* kExportFolderKey = u"md.layout.lastexportpath";
  static constexpr const char16_t* kImportQuestion = u"VXR_MSG_MDCONTAINER_LOADPANELLAYOUT";
  static constexpr const char16_t* kImportEmpty = u"VXR_MSG_MDCONTAINER_LOADPANELLAYOUT_EMPTY";
  // The question's answers.
  enum : int { eAnswerAppend = 1001, eAnswerReplace = 1002 };
  // The outcomes of a file.
  enum : DWORD { eCodeDone = 10001, eCodeFailed = 10002, eCodeToolkit = 10003, eCodeNotWritten = 10200,
                 eCodeNotRead = 10201 };

  explicit CPPMDPanelRoot(VXResManager* pResManager);

  // The file dialog, then ImportFile.
  void OnImport();
  // The file dialog, then ExportFile.
  void OnExport();
  // Reads the file; asks whether to add or replace; shows what failed.
  DWORD ImportFile(const CString& strPath);
  // Writes the editor's layouts to the file; shows what failed.
  DWORD ExportFile(const CString& strPath);

 protected:
  void OnAdd();
  DECLARE_MESSAGE_MAP()

 private:
  CString StartFolder(const char16_t* pszKey, bool bPresetsDefault) const;
  // The file dialog of an import (bOpen) or export; its folder is kept. Empty after Cancel.
  CString ChooseFile(bool bOpen);
};

class CPPMDPanel : public CPPMDPanelBase {
 public:
  static constexpr UINT kTemplateID = 211;
  enum : UINT { kIDName = 1061, kIDRatio = 1017, kIDAdd = 1060, kIDDelete = 1062 };
  static constexpr int kRatios[12] = {10, 20, 25, 30, 35, 40, 45, 50, 60, 70, 80, 90};

  explicit CPPMDPanel(VXResManager* pResManager);
  BOOL OnInitDialog() override;
  bool SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) override;
  bool GetPanelData(SLayoutTreeItem* pNode, SPanelDef& panel) override;

 protected:
  void OnAdd();
  void OnDelete();
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox m_wndRatio;
};

class CPPMDPanelStandardRoot : public CPPMDPanelBase {
 public:
  static constexpr UINT kTemplateID = 208;
  enum : UINT { kIDHideAll = 1049, kIDShowAll = 1050 };
  explicit CPPMDPanelStandardRoot(VXResManager* pResManager);

 protected:
  void OnHideAll();
  void OnShowAll();
  DECLARE_MESSAGE_MAP()
};

class CPPMDPanelCustomRoot : public CPPMDPanelBase {
 public:
  static constexpr UINT kTemplateID = 209;
  enum : UINT { kIDAdd = 1060 };
  CPPMDPanelCustomRoot(VXResManager* pResManager, const CString& strResManagerID);

 protected:
  void OnAdd();
  DECLARE_MESSAGE_MAP()
};

class CPPMDPanelRLI : public CPPMDPanelBase {
 public:
  static constexpr UINT kTemplateID = 216;
  explicit CPPMDPanelRLI(VXResManager* pResManager);
  bool SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) override;
  bool GetPanelData(SLayoutTreeItem* pNode, SPanelDef& panel) override;
};

class CPPMDPanelAll : public CPPMDPanelBase {
 public:
  static constexpr UINT kTemplateID = 220;
  enum : UINT { kIDGroups = 1131 };
  explicit CPPMDPanelAll(VXResManager* pResManager);
  BOOL OnInitDialog() override;
  bool SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) override;
  bool GetPanelData(SLayoutTreeItem* pNode, SPanelDef& panel) override;
  CCheckListBox& Groups() { return m_wndGroups; }

 private:
  CCheckListBox m_wndGroups;
};

class CPPMDPanelCamDashboard : public CPPMDPanelBase {
 public:
  static constexpr UINT kTemplateID = 219;
  enum : UINT { kIDHighlight = 1057, kIDThreshold = 1058, kIDSpin = 1059 };
  static constexpr DWORD kFlagHighlightISO = 0x8;
  static constexpr int kMaxThreshold = 999999;
  explicit CPPMDPanelCamDashboard(VXResManager* pResManager);
  BOOL OnInitDialog() override;
  bool SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) override;
  bool GetPanelData(SLayoutTreeItem* pNode, SPanelDef& panel) override;

 protected:
  void UpdateThresholdControls();
  DECLARE_MESSAGE_MAP()

 private:
  CSpinButtonCtrl m_wndSpin;
};

class CPPMDPanelHistogram : public CPPMDPanelBase {
 public:
  static constexpr UINT kTemplateID = 218;
  enum : UINT { kIDMode = 1129 };
  explicit CPPMDPanelHistogram(VXResManager* pResManager);
  BOOL OnInitDialog() override;
  bool SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) override;
  bool GetPanelData(SLayoutTreeItem* pNode, SPanelDef& panel) override;

 private:
  CComboBox m_wndMode;
};

class CPPMDPanelKeywords : public CPPMDPanelBase {
 public:
  static constexpr UINT kTemplateID = 217;
  // The boxes and the panel flags they switch.
  static constexpr UINT kBoxes[6] = {1118, 1119, 1120, 1121, 1122, 1123};
  static constexpr DWORD kFlags[6] = {0x10, 0x20, 0x100, 0x200, 0x400, 0x800};
  explicit CPPMDPanelKeywords(VXResManager* pResManager);
  bool SetPanelData(SLayoutTreeItem* pNode, const SPanelDef* pPanel) override;
  bool GetPanelData(SLayoutTreeItem* pNode, SPanelDef& panel) override;
};
