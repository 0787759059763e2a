#pragma once
// CDlgGroupData: the modal dialog that sets up a data-driven category's
// definition level by level. The level list (1054) holds six levels; the
// property grid (control id 1000, over the placeholder 1004) shows the
// options of the selected level; 1404 sums up how many levels are
// enabled; DEFAULTS (1008) resets the selected level to the engine's
// defaults; TEST (1135) previews the categories (CDlgGroupDataPreview).
// OK and TEST are enabled only while a level is enabled.
//
// The dialog edits a working copy of the definition (VXDataGrouper::SData,
// read through VXDataGrouperManager::GetGroupData, six cleared levels when
// the category has none); nothing reaches the engine from here. After IDOK
// the host takes GetData.
//
// Texts of the grid: a list is its elements joined by ";", an element
// that holds ";" or "~" enclosed in "~" (a "~" in it doubled); the word and
// hierarchy separators show TAB, CR and LF as "{tab}", "{cr}" and "{lf}".
// A pair of numbers is "a,b"; replacements "from,to" and ranges "a,b",
// each list joined by ";".
//
// Edits are checked as they are made (PGTPGridValidator: a refused text
// beeps and is not taken), and OK checks every level again, together with
// a text still open in the grid's editor: a refused value keeps the dialog
// open with a message that names the level and the property.
//
// GUI thread only. Error rule: nothing throws; a template that cannot be
// made ends DoModal with -1.
#include <vector>

#include "base/VXPropertyHandler.h"
#include "engine/catalog/VXDataGrouper.h"
#include "src/app/controls/RKDialogBase.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "ui/AfxCtrls.h"

class CDlgGroupData;
class VXMetabase;

// The rules of the level's texts and the reactions to its changed values.
class PGTPGridValidator : public VXPropertyXTPGridValidator {
 public:
  PGTPGridValidator(VXPropertyXTPGrid* pGrid, VXPropertyContainer* pContainer, CDlgGroupData* pDialog);

  // Refused texts beep (MB_OK).
  bool Validate(VXPropertyXTPGridItem* pItem, const CString& strText) override;
  void OnValueChanged(VXPropertyXTPGridItem* pItem) override;
  // The rule of a property's text alone, without a sign.
  static bool IsValidText(int nPropertyId, const CString& strText);

 private:
  CDlgGroupData* m_pDialog;
  bool m_bInEnabled = false;
};

class CDlgGroupData : public CRKDialogBase {
 public:
  static constexpr UINT kTemplateID = 1273;
  static constexpr int kIDGrid = 1000, kIDPlaceholder = 1004, kIDDefaults = 1008, kIDLevels = 1054,
                       kIDTest = 1135, kIDActiveLevels = 1404;
  static constexpr int kLevelCount = 6;
  static constexpr const char16_t* kSettingsName = u"dlg.groupdata";
  // Choice data of the mode: the level reads a variable.
  static constexpr DWORD kModeVariable = 10;
  enum EProperty : int {
    ePropEnabled = 100,
    ePropManual = 110,
    ePropMode = 120,
    ePropTag = 200,
    ePropVariable = 210,
    ePropExts = 250,
    ePropGroupsFilter = 260,
    ePropLanguage = 300,
    ePropDataType = 400,
    ePropUseRaw = 410,
    ePropTrimBlanks = 500,
    ePropOther = 550,
    ePropOtherName = 551,
    ePropSubString = 600,
    ePropSubStringStartLength = 601,
    ePropNormalize = 620,
    ePropNormalizeSeps = 621,
    ePropAutoGroup = 650,
    ePropAutoGroupStartLength = 651,
    ePropTokenize = 700,
    ePropTokenSeps = 701,
    ePropHierarchies = 800,
    ePropHierarchySeps = 801,
    ePropReplace = 900,
    ePropReplaceCase = 901,
    ePropFilter = 1000,
    ePropFilterCase = 1010,
    ePropFilterInvert = 1020,
    ePropRanges = 1100,
    ePropRangesInvert = 1110,
  };

  CDlgGroupData(UINT nGroupId, CWnd* pParent);
  ~CDlgGroupData() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The working definition: after IDOK the host stores it.
  const VXDataGrouper::SData& GetData() const { return m_data; }
  UINT GetGroupId() const { return m_nGroupId; }
  int GetSelectedLevel() const { return m_nLevel; }
  bool IsLevelEnabled() const { return m_bLevelEnabled; }
  VXPropertyXTPGrid& GetGrid() { return m_grid; }
  CComboBox& GetLevelList() { return m_cbLevels; }
  VXProperty* GetLevelProperty(int nId) { return m_handler.VXPGetProperty(nId); }

  // The level of the list's selection into the grid, the grid's values
  // first kept in the level shown before.
  void OnLevelChanged();
  void OnDefaults();
  void OnTest();
  // OK and TEST follow the a-level-is-enabled flag.
  void OnUpdateOK();
  // The grid's notifications: an in-place button pressed on the tag or the
  // variable row browses for its value (OnBrowse).
  LRESULT OnGridNotify(WPARAM wParam, LPARAM lParam);
  void OnBrowse(VXPropertyXTPGridItem* pItem);

  // ---- for the validator
  VXDataGrouper::SLevel* SelectedLevel();
  // Recomputes the a-level-is-enabled flag, then OK and TEST.
  void UpdateLevelEnabled();
  void UpdateActiveLevels();
  // Sets the bool property and shows it in the grid.
  void SetBoolProperty(int nId, bool bValue);
  bool GetBoolProperty(int nId);
  // The choice data of a choice property (0 for none).
  DWORD GetChoiceData(int nId);
  // The info popup of the id at the centre of the dialog's client area.
  void ShowInfoPopup(const char16_t* pszResId);
  VXMetabase* Metabase() const;

  // The texts the grid shows for the level, by property id (text rows only).
  std::vector<std::pair<int, CString>> LevelTexts(const VXDataGrouper::SLevel& level) const;
  // The grid's texts of the list members, and back.
  static CString JoinList(const std::vector<CString>& list, bool bControls);
  static std::vector<CString> SplitList(const CString& text, bool bControls);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnDestroy();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  void CreatePropertyTemplates();
  void CreateGrid();
  void StoreGridLayout();
  void RestoreGridLayout();
  // bStoreFirst: the grid's values go into the level shown until now.
  void ShowLevel(bool bStoreFirst);
  void StoreLevel();
  CString DialogText(const char16_t* pszKey, const CString& strFallback) const;
  // The first level and property whose stored text the rules refuse; false when all pass.
  bool FindRefusedValue(int& nLevel, int& nProperty) const;
  void ShowRefusal(int nLevel, int nProperty);

  const UINT m_nGroupId;
  VXPropertyHandler m_handler;
  VXPropertyXTPGrid m_grid;
  CComboBox m_cbLevels;
  CStatic m_stActiveLevels;
  CStatic m_stPlaceholder;
  VXDataGrouper::SData m_data;
  int m_nLevel = -1;
  const CString m_strPairSep{u","};
  const CString m_strListSep{u";"};
  const char16_t m_cQuote = u'~';
  bool m_bLevelEnabled = false;
  bool m_bShowing = false;
};
