// The data-driven categories dialog (see DlgGroupData.h).
#include "src/app/dialogs/DlgGroupData.h"

#include <algorithm>

#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "base/VXPropertySchema.h"
#include "base/VXStringHelper.h"
#include "base/VXNLSLocale.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgGroupDataPreview.h"
#include "src/app/dialogs/DlgVarSel.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mdpanel/DlgMetabaseTagSelector.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxDialog.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"
#include "win32/Crt.h"

namespace {

using GroupDataLevel = VXDataGrouper::SLevel;

constexpr DWORD kGroupDataYesNo = 16;
constexpr DWORD kGroupDataManualFlags = 32;
constexpr DWORD kGroupDataButton = 0x8000;
constexpr int kGroupDataHelpDefault = 80, kGroupDataHelpMin = 20, kGroupDataHelpMax = 200;
constexpr double kGroupDataDividerDefault = 0.5;
constexpr const char16_t* kGroupDataEmptyTag = u"VXR_INFOPOPUP_CATEGORIES_DD_EMPTYTAG";
constexpr const char16_t* kGroupDataEmptyVar = u"VXR_INFOPOPUP_CATEGORIES_DD_EMPTYVAR";

struct SGroupDataTemplate {
  VXPropertySchema::EType type;
  int id;
  const char16_t* key;
  DWORD flags;
};

constexpr SGroupDataTemplate kGroupDataTemplates[] = {
    {VXPropertySchema::TypeBool, CDlgGroupData::ePropEnabled, u"groupdata.level.enabled", kGroupDataYesNo},
    {VXPropertySchema::TypeBool, CDlgGroupData::ePropManual, u"groupdata.level.manual", kGroupDataManualFlags},
    {VXPropertySchema::TypeStringChoice, CDlgGroupData::ePropMode, u"groupdata.level.mode", 0},
    {VXPropertySchema::TypeString, CDlgGroupData::ePropTag, u"groupdata.level.tag", kGroupDataButton},
    {VXPropertySchema::TypeString, CDlgGroupData::ePropVariable, u"groupdata.level.variable", kGroupDataButton},
    {VXPropertySchema::TypeString, CDlgGroupData::ePropExts, u"groupdata.level.exts", 0},
    {VXPropertySchema::TypeString, CDlgGroupData::ePropGroupsFilter, u"groupdata.level.groupsflt", 0},
    {VXPropertySchema::TypeStringChoice, CDlgGroupData::ePropLanguage, u"groupdata.level.lang", 0},
    {VXPropertySchema::TypeStringChoice, CDlgGroupData::ePropDataType, u"groupdata.level.dt", 0},
    {VXPropertySchema::TypeBool, CDlgGroupData::ePropUseRaw, u"groupdata.level.useraw", kGroupDataYesNo},
    {VXPropertySchema::TypeBool, CDlgGroupData::ePropTrimBlanks, u"groupdata.level.trimblanks", kGroupDataYesNo},
    {VXPropertySchema::TypeBool, CDlgGroupData::ePropOther, u"groupdata.level.other", kGroupDataYesNo},
    {VXPropertySchema::TypeString, CDlgGroupData::ePropOtherName, u"groupdata.level.othername", 0},
    {VXPropertySchema::TypeBool, CDlgGroupData::ePropSubString, u"groupdata.level.ss", kGroupDataYesNo},
    {VXPropertySchema::TypeString, CDlgGroupData::ePropSubStringStartLength, u"groupdata.level.sssl", 0},
    {VXPropertySchema::TypeStringChoice, CDlgGroupData::ePropNormalize, u"groupdata.level.norm", 0},
    {VXPropertySchema::TypeString, CDlgGroupData::ePropNormalizeSeps, u"groupdata.level.normseps", 0},
    {VXPropertySchema::TypeBool, CDlgGroupData::ePropAutoGroup, u"groupdata.level.autog", kGroupDataYesNo},
    {VXPropertySchema::TypeString, CDlgGroupData::ePropAutoGroupStartLength, u"groupdata.level.autogsl", 0},
    {VXPropertySchema::TypeBool, CDlgGroupData::ePropTokenize, u"groupdata.level.tok", kGroupDataYesNo},
    {VXPropertySchema::TypeString, CDlgGroupData::ePropTokenSeps, u"groupdata.level.tokseps", 0},
    {VXPropertySchema::TypeBool, CDlgGroupData::ePropHierarchies, u"groupdata.level.hier", kGroupDataYesNo},
    {VXPropertySchema::TypeString, CDlgGroupData::ePropHierarchySeps, u"groupdata.level.hierseps", 0},
    {VXPropertySchema::TypeString, CDlgGroupData::ePropReplace, u"groupdata.level.replace", 0},
    {VXPropertySchema::TypeBool, CDlgGroupData::ePropReplaceCase, u"groupdata.level.replacecs", kGroupDataYesNo},
    {VXPropertySchema::TypeString, CDlgGroupData::ePropFilter, u"groupdata.level.filter", 0},
    {VXPropertySchema::TypeBool, CDlgGroupData::ePropFilterCase, u"groupdata.level.filtercs", kGroupDataYesNo},
    {VXPropertySchema::TypeBool, CDlgGroupData::ePropFilterInvert, u"groupdata.level.filterinv", kGroupDataYesNo},
    {VXPropertySchema::TypeString, CDlgGroupData::ePropRanges, u"groupdata.level.ranges", 0},
    {VXPropertySchema::TypeBool, CDlgGroupData::ePropRangesInvert, u"groupdata.level.rangesinvert", kGroupDataYesNo},
};

// The bool rows that are level flag bits.
struct SGroupDataFlag {
  int id;
  DWORD bit;
};
constexpr SGroupDataFlag kGroupDataFlags[] = {
    {CDlgGroupData::ePropEnabled, GroupDataLevel::eEnabled},
    {CDlgGroupData::ePropUseRaw, GroupDataLevel::eUseRaw},
    {CDlgGroupData::ePropTrimBlanks, GroupDataLevel::eTrimBlanks},
    {CDlgGroupData::ePropOther, GroupDataLevel::eOther},
    {CDlgGroupData::ePropSubString, GroupDataLevel::eSubString},
    {CDlgGroupData::ePropAutoGroup, GroupDataLevel::eAutoGroup},
    {CDlgGroupData::ePropTokenize, GroupDataLevel::eTokenize},
    {CDlgGroupData::ePropHierarchies, GroupDataLevel::eProcessHierarchies},
    {CDlgGroupData::ePropReplaceCase, GroupDataLevel::eReplaceCaseSensitive},
    {CDlgGroupData::ePropFilterCase, GroupDataLevel::eFilterCaseSensitive},
    {CDlgGroupData::ePropFilterInvert, GroupDataLevel::eInvertFilter},
    {CDlgGroupData::ePropRangesInvert, GroupDataLevel::eInvertRangeFilter},
};

// The rows whose texts the rules check, in grid order.
constexpr int kGroupDataCheckedRows[] = {
    CDlgGroupData::ePropOtherName,   CDlgGroupData::ePropSubStringStartLength, CDlgGroupData::ePropNormalizeSeps,
    CDlgGroupData::ePropAutoGroupStartLength, CDlgGroupData::ePropTokenSeps, CDlgGroupData::ePropRanges,
};

CRKEngine5* GroupDataEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

const VXNLSLocale& GroupDataLocale() {
  static const VXNLSLocale locale;
  return locale;
}

// A whole number, an optional sign and digits with blanks around them.
bool GroupDataWhole(const CString& text, LONG& value) {
  CString trimmed(text);
  trimmed.Trim();
  const int n = trimmed.GetLength();
  int i = 0;
  if (i < n && (trimmed[i] == u'-' || trimmed[i] == u'+')) ++i;
  if (i == n) return false;
  for (int k = i; k < n; ++k)
    if (trimmed[k] < u'0' || trimmed[k] > u'9') return false;
  value = _wtol(trimmed.GetString());
  return true;
}

// Exactly two whole numbers separated by the pair separator (the double
// quote as quote character).
bool GroupDataPair(const CString& text, LONG& first, LONG& second) {
  std::vector<CString> parts;
  if (!VXStringHelper::Tokenize(text, parts, u',', u'"', true, false) || parts.size() != 2) return false;
  return GroupDataWhole(parts[0], first) && GroupDataWhole(parts[1], second);
}

CString GroupDataPairText(int first, int second) {
  CString text;
  text.Format(u"%d%s%d", first, u",", second);
  return text;
}

void GroupDataReplaceAll(CString& text, const char16_t* from, const char16_t* to) { text.Replace(from, to); }

}  // namespace

// ---- the validator

PGTPGridValidator::PGTPGridValidator(VXPropertyXTPGrid* pGrid, VXPropertyContainer* pContainer,
                                     CDlgGroupData* pDialog)
    : VXPropertyXTPGridValidator(pGrid, pContainer), m_pDialog(pDialog) {}

bool PGTPGridValidator::IsValidText(int nPropertyId, const CString& strText) {
  switch (nPropertyId) {
    case CDlgGroupData::ePropOtherName:
    case CDlgGroupData::ePropNormalizeSeps:
    case CDlgGroupData::ePropTokenSeps: {
      CString trimmed(strText);
      trimmed.Trim();
      return !trimmed.IsEmpty();
    }
    case CDlgGroupData::ePropSubStringStartLength:
    case CDlgGroupData::ePropAutoGroupStartLength: {
      LONG a = 0, b = 0;
      return strText.IsEmpty() || GroupDataPair(strText, a, b);
    }
    case CDlgGroupData::ePropRanges: {
      if (strText.IsEmpty()) return true;
      std::vector<CString> elements;
      if (!VXStringHelper::Tokenize(strText, elements, u';', u'~', false, false)) return false;
      LONG a = 0, b = 0;
      return !elements.empty() &&
             std::all_of(elements.begin(), elements.end(), [&](const CString& e) { return GroupDataPair(e, a, b); });
    }
    default:
      return true;
  }
}

bool PGTPGridValidator::Validate(VXPropertyXTPGridItem* pItem, const CString& strText) {
  if (!pItem || IsValidText(static_cast<int>(pItem->GetID()), strText)) return true;
  ::MessageBeep(MB_OK);
  return false;
}

void PGTPGridValidator::OnValueChanged(VXPropertyXTPGridItem* pItem) {
  if (!pItem || !m_pDialog) return;
  VXDataGrouper::SLevel* level = m_pDialog->SelectedLevel();
  const int id = static_cast<int>(pItem->GetID());
  if (id == CDlgGroupData::ePropEnabled && !m_bInEnabled) {
    m_bInEnabled = true;
    const bool on = m_pDialog->GetBoolProperty(id);
    const bool variable = m_pDialog->GetChoiceData(CDlgGroupData::ePropMode) == CDlgGroupData::kModeVariable;
    if (level && on) {
      bool source = false;
      if (variable) {
        const VXProperty* text = m_pDialog->GetLevelProperty(CDlgGroupData::ePropVariable);
        source = text && !text->GetString().IsEmpty();
      } else {
        const VXProperty* key = m_pDialog->GetLevelProperty(CDlgGroupData::ePropTag);
        VXMetabase* store = m_pDialog->Metabase();
        source = key && !key->GetString().IsEmpty() && (!store || store->GetOid(key->GetString()) != 0);
      }
      if (source) {
        level->flags |= VXDataGrouper::SLevel::eEnabled;
      } else {
        level->flags &= ~static_cast<DWORD>(VXDataGrouper::SLevel::eEnabled);
        m_pDialog->ShowInfoPopup(variable ? kGroupDataEmptyVar : kGroupDataEmptyTag);
        ::MessageBeep(MB_OK);
        m_pDialog->SetBoolProperty(id, false);
      }
    } else if (level) {
      level->flags &= ~static_cast<DWORD>(VXDataGrouper::SLevel::eEnabled);
    }
    m_pDialog->UpdateLevelEnabled();
    m_bInEnabled = false;
    return;
  }
  if (id == CDlgGroupData::ePropMode) {
    if (m_pDialog->GetChoiceData(id) == CDlgGroupData::kModeVariable)
      m_pDialog->SetBoolProperty(CDlgGroupData::ePropManual, false);
    return;
  }
  if (id == CDlgGroupData::ePropTag || id == CDlgGroupData::ePropVariable) {
    const VXProperty* text = m_pDialog->GetLevelProperty(id);
    if (text && !text->GetString().IsEmpty()) return;
    m_pDialog->SetBoolProperty(CDlgGroupData::ePropEnabled, false);
    if (level) {
      level->flags &= ~static_cast<DWORD>(VXDataGrouper::SLevel::eEnabled);
      if (id == CDlgGroupData::ePropTag) level->tag = 0;
    }
    m_pDialog->UpdateLevelEnabled();
  }
}

// ---- the dialog

BEGIN_MESSAGE_MAP(CDlgGroupData, CRKDialogBase)
ON_WM_DESTROY()
ON_BN_CLICKED(CDlgGroupData::kIDDefaults, OnDefaults)
ON_BN_CLICKED(CDlgGroupData::kIDTest, OnTest)
ON_CBN_SELCHANGE(CDlgGroupData::kIDLevels, OnLevelChanged)
END_MESSAGE_MAP()

CDlgGroupData::CDlgGroupData(UINT nGroupId, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_GROUP_DATA", pParent), m_nGroupId(nGroupId) {
  m_strPlacementKey = kSettingsName;
  m_bStorePlacement = true;
}

CDlgGroupData::~CDlgGroupData() {
  // The grid's rows name the handler's properties: the grid goes first.
  if (m_grid.GetSafeHwnd()) m_grid.DestroyWindow();
}

VXMetabase* CDlgGroupData::Metabase() const {
  CRKEngine5* engine = GroupDataEngine();
  return engine ? &engine->Metabase() : nullptr;
}

void CDlgGroupData::DoDataExchange(CDataExchange* pDX) {
  CRKDialogBase::DoDataExchange(pDX);
  DDX_Control(pDX, kIDPlaceholder, m_stPlaceholder);
  DDX_Control(pDX, kIDLevels, m_cbLevels);
  DDX_Control(pDX, kIDActiveLevels, m_stActiveLevels);
}

CString CDlgGroupData::DialogText(const char16_t* pszKey, const CString& strFallback) const {
  CString text;
  if (!GetResData().GetTextData(pszKey, text) || text.IsEmpty()) text = strFallback;
  return text;
}

void CDlgGroupData::CreatePropertyTemplates() {
  CRKResManager* resources = CRKResManager::Instance();
  for (const SGroupDataTemplate& row : kGroupDataTemplates) {
    if (resources)
      resources->AddObjectPropertiesTemplate(&m_handler, row.type, row.id, row.key, 0, row.flags, 0);
    else
      m_handler.AddTemplate(row.type, row.id, 0, row.key, 0, row.flags, row.key, u"");
  }
  // The languages of the store's tag names, after an empty entry.
  if (VXProperty* language = m_handler.VXPGetProperty(ePropLanguage); language && language->Template()) {
    VXPropertySchema::CChoiceArray& choices = language->Template()->Properties().Choices;
    choices.clear();
    std::vector<CString> languages;
    if (VXMetabase* store = Metabase()) store->GetTagNameLanguages(languages);
    VXPropertySchema::SStringChoiceItem none;
    none.Data = 0;
    choices.push_back(none);
    DWORD data = 1;
    for (const CString& code : languages) {
      VXPropertySchema::SStringChoiceItem item;
      item.Text = code;
      item.Data = data++;
      choices.push_back(item);
    }
  }
  if (VXPropertyContainer* container = m_handler.VXPGetPropertyContainer(0))
    container->Name() = DialogText(u"caption_level", u"Level");
}

void CDlgGroupData::CreateGrid() {
  CRect place(0, 0, 200, 200);
  if (m_stPlaceholder.GetSafeHwnd()) {
    m_stPlaceholder.GetWindowRect(&place);
    ScreenToClient(&place);
    m_stPlaceholder.ShowWindow(SW_HIDE);
  }
  if (!m_grid.Create(place, this, kIDGrid)) return;
  m_grid.AddValidator(new PGTPGridValidator(&m_grid, m_handler.VXPGetPropertyContainer(0), this));
  VXSettingsStore* store = VXSettingsStore::Instance();
  const CString helpKey = CString(u"dlg.groupdata.hh.") + kSettingsName;
  const CString dividerKey = CString(u"dlg.groupdata.div.") + kSettingsName;
  const int help = store ? store->GetInt32UM(helpKey, kGroupDataHelpDefault) : kGroupDataHelpDefault;
  m_grid.SetHelpHeight(std::clamp(help, kGroupDataHelpMin, kGroupDataHelpMax));
  m_grid.ShowHelp(TRUE);
  m_grid.SetVariableSplitterPos(TRUE);
  m_grid.SetViewDivider(store ? store->GetDoubleUM(dividerKey, kGroupDataDividerDefault) : kGroupDataDividerDefault);
}

BOOL CDlgGroupData::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  CreatePropertyTemplates();
  CreateGrid();
  // Six levels, numbered as the user's locale writes numbers.
  const CString format = DialogText(u"level_name", u"Level {0}");
  for (int i = 0; i < kLevelCount; ++i) {
    CString name(format);
    name.Replace(u"{0}", GroupDataLocale().Number(i + 1, LOCALE_USER_DEFAULT));
    const int index = m_cbLevels.AddString(name);
    if (index >= 0) m_cbLevels.SetItemData(index, static_cast<DWORD_PTR>(i));
  }
  m_cbLevels.SetCurSel(0);
  for (int id : {kIDTest, kIDDefaults, static_cast<int>(IDOK), static_cast<int>(IDCANCEL)})
    SetResize(id, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(&m_grid, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(kIDActiveLevels, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_TOPRIGHT);
  LoadWindowPlacement();

  m_data = VXDataGrouper::SData();
  m_data.flags = 0;
  m_data.levels.clear();
  CRKEngine5* engine = GroupDataEngine();
  VXDataGrouperManager* manager = engine ? engine->DataGrouperManager() : nullptr;
  if (!manager || !manager->GetGroupData(m_nGroupId, m_data)) {
    m_data.flags = 0;
    m_data.levels.clear();
  }
  if (m_data.levels.size() > static_cast<size_t>(kLevelCount)) m_data.levels.resize(kLevelCount);
  while (m_data.levels.size() < static_cast<size_t>(kLevelCount)) {
    GroupDataLevel level;
    level.Clear();
    m_data.levels.push_back(level);
  }
  const CString other = DialogText(u"other_name", u"Other");
  for (GroupDataLevel& level : m_data.levels)
    if (level.othername.IsEmpty()) level.othername = other;
  m_nLevel = -1;
  ShowLevel(false);
  UpdateLevelEnabled();
  UpdateActiveLevels();
  return TRUE;
}

void CDlgGroupData::OnDestroy() {
  StoreGridLayout();
  CRKDialogBase::OnDestroy();
}

LRESULT CDlgGroupData::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != XTPWM_PROPERTYGRID_NOTIFY) return CRKDialogBase::WindowProc(message, wParam, lParam);
  return OnGridNotify(wParam, lParam);
}

LRESULT CDlgGroupData::OnGridNotify(WPARAM wParam, LPARAM lParam) {
  if (wParam != XTP_PGN_INPLACEBUTTONDOWN) return 0;
  const auto* button = reinterpret_cast<CXTPPropertyGridInplaceButton*>(lParam);
  auto* item = button ? dynamic_cast<VXPropertyXTPGridItem*>(button->GetItem()) : nullptr;
  if (!item) return 0;
  OnBrowse(item);
  return 1;
}

GroupDataLevel* CDlgGroupData::SelectedLevel() {
  if (m_nLevel < 0 || static_cast<size_t>(m_nLevel) >= m_data.levels.size()) return nullptr;
  return &m_data.levels[static_cast<size_t>(m_nLevel)];
}

bool CDlgGroupData::GetBoolProperty(int nId) {
  const VXProperty* property = m_handler.VXPGetProperty(nId);
  return property && !property->IsNull() && property->GetBool();
}

void CDlgGroupData::SetBoolProperty(int nId, bool bValue) {
  VXProperty* property = m_handler.VXPGetProperty(nId);
  if (!property) return;
  property->SetBool(bValue);
  if (m_grid.GetSafeHwnd())
    if (VXPropertyXTPGridItem* item = m_grid.FindItemByID(nId)) m_grid.UpdateItemValue(item);
}

DWORD CDlgGroupData::GetChoiceData(int nId) {
  const VXProperty* property = m_handler.VXPGetProperty(nId);
  VXPropertySchema::SStringChoiceItem item;
  return property && !property->IsNull() && property->GetSelectedStringChoice(item) ? item.Data : 0;
}

void CDlgGroupData::ShowInfoPopup(const char16_t* pszResId) {
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->ShowInfoPopupAtCentre(*this, pszResId, false, false);
}

void CDlgGroupData::UpdateLevelEnabled() {
  m_bLevelEnabled = std::any_of(m_data.levels.begin(), m_data.levels.end(),
                                [](const GroupDataLevel& level) { return level.IsEnabled(); });
  OnUpdateOK();
}

void CDlgGroupData::OnUpdateOK() {
  for (int id : {static_cast<int>(IDOK), kIDTest})
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(m_bLevelEnabled ? TRUE : FALSE);
}

void CDlgGroupData::UpdateActiveLevels() {
  const auto count = std::count_if(m_data.levels.begin(), m_data.levels.end(),
                                   [](const GroupDataLevel& level) { return level.IsEnabled(); });
  CString text = DialogText(u"active_levels", u"{0}");
  text.Replace(u"{0}", GroupDataLocale().Number(static_cast<int>(count), LOCALE_USER_DEFAULT));
  if (m_stActiveLevels.GetSafeHwnd()) m_stActiveLevels.SetWindowText(text);
}

// ---- texts of lists and pairs

CString CDlgGroupData::JoinList(const std::vector<CString>& list, bool bControls) {
  CString out;
  for (size_t i = 0; i < list.size(); ++i) {
    CString element(list[i]);
    if (bControls) {
      GroupDataReplaceAll(element, u"\t", u"{tab}");
      GroupDataReplaceAll(element, u"\r", u"{cr}");
      GroupDataReplaceAll(element, u"\n", u"{lf}");
    }
    // Quoted only where the list separator or the quote would split it.
    if (element.Find(u';') >= 0 || element.Find(u'~') >= 0) {
      element.Replace(u"~", u"~~");
      element = u"~" + element + u"~";
    }
    if (i) out += u";";
    out += element;
  }
  return out;
}

std::vector<CString> CDlgGroupData::SplitList(const CString& text, bool bControls) {
  std::vector<CString> list;
  VXStringHelper::Tokenize(text, list, u';', u'~', false, false);
  if (bControls)
    for (CString& element : list) {
      GroupDataReplaceAll(element, u"{tab}", u"\t");
      GroupDataReplaceAll(element, u"{cr}", u"\r");
      GroupDataReplaceAll(element, u"{lf}", u"\n");
    }
  return list;
}

std::vector<std::pair<int, CString>> CDlgGroupData::LevelTexts(const GroupDataLevel& level) const {
  std::vector<std::pair<int, CString>> texts;
  texts.emplace_back(ePropVariable, level.variable);
  texts.emplace_back(ePropExts, JoinList(level.fileext, false));
  texts.emplace_back(ePropGroupsFilter, JoinList(level.catpattern, false));
  texts.emplace_back(ePropOtherName, level.othername);
  texts.emplace_back(ePropSubStringStartLength, GroupDataPairText(level.substrstart, level.substrlen));
  texts.emplace_back(ePropNormalizeSeps, JoinList(level.normsep, true));
  texts.emplace_back(ePropAutoGroupStartLength, GroupDataPairText(level.autogroupstart, level.autogrouplen));
  texts.emplace_back(ePropTokenSeps, JoinList(level.tokensep, false));
  texts.emplace_back(ePropHierarchySeps, JoinList(level.hiersep, true));
  CString replace;
  for (size_t i = 0; i < level.replace.size(); ++i) {
    CString pair;
    pair.Format(u"%s%s%s", level.replace[i].first.GetString(), m_strPairSep.GetString(),
                level.replace[i].second.GetString());
    if (i) replace += m_strListSep;
    replace += pair;
  }
  texts.emplace_back(ePropReplace, replace);
  texts.emplace_back(ePropFilter, JoinList(level.filter, false));
  CString ranges;
  for (size_t i = 0; i < level.range.size(); ++i) {
    CString pair;
    pair.Format(u"%ld%s%ld", static_cast<LONG>(level.range[i].first), m_strPairSep.GetString(),
                static_cast<LONG>(level.range[i].second));
    if (i) ranges += m_strListSep;
    ranges += pair;
  }
  texts.emplace_back(ePropRanges, ranges);
  return texts;
}

// ---- showing and storing a level

void CDlgGroupData::ShowLevel(bool bStoreFirst) {
  if (bStoreFirst) StoreLevel();
  const int selected = m_cbLevels.GetSafeHwnd() ? m_cbLevels.GetCurSel() : -1;
  m_nLevel = selected < 0 ? 0 : static_cast<int>(m_cbLevels.GetItemData(selected));
  const GroupDataLevel* shown = SelectedLevel();
  if (!shown) return;
  const GroupDataLevel& level = *shown;
  m_bShowing = true;
  for (const SGroupDataFlag& flag : kGroupDataFlags)
    if (VXProperty* property = m_handler.VXPGetProperty(flag.id)) property->SetBool((level.flags & flag.bit) != 0);
  if (VXProperty* manual = m_handler.VXPGetProperty(ePropManual))
    manual->SetBool((m_data.flags & VXDataGrouper::SData::eNoAutoRecalc) == 0);
  if (VXProperty* mode = m_handler.VXPGetProperty(ePropMode))
    mode->SetStringChoiceFromData((level.flags & GroupDataLevel::eVariable) ? kModeVariable : 0);
  if (VXProperty* tag = m_handler.VXPGetProperty(ePropTag)) {
    VXMetabase* store = Metabase();
    tag->SetString(level.tag && store ? store->GetTagKey(level.tag) : CString());
  }
  for (const auto& [id, text] : LevelTexts(level))
    if (VXProperty* property = m_handler.VXPGetProperty(id)) property->SetString(text);
  if (VXProperty* language = m_handler.VXPGetProperty(ePropLanguage)) {
    VXPropertySchema::SStringChoiceItem item;
    if (language->Template() && language->Template()->Properties().Choices.size() > 0 &&
        (level.langid.IsEmpty() ? (item = language->Template()->Properties().Choices.front(), true)
                                : language->GetStringChoice(level.langid, item)))
      language->SetStringChoice(item);
    else
      language->SetNull(true);
  }
  if (VXProperty* type = m_handler.VXPGetProperty(ePropDataType))
    type->SetStringChoiceFromData(static_cast<DWORD>(level.datatype));
  if (VXProperty* norm = m_handler.VXPGetProperty(ePropNormalize)) {
    // Values past the named ones capitalise each word, as the engine reads them.
    const int value = level.normalize;
    const DWORD data = value >= GroupDataLevel::eNormNone && value <= GroupDataLevel::eNormUpper
                           ? static_cast<DWORD>(value)
                           : static_cast<DWORD>(GroupDataLevel::eNormCapitalize);
    norm->SetStringChoiceFromData(data);
  }
  if (m_grid.GetSafeHwnd()) {
    VXPropertyContainer* container = m_handler.VXPGetPropertyContainer(0);
    m_grid.LoadContainers({container});
    RestoreGridLayout();
  }
  m_bShowing = false;
  UpdateActiveLevels();
}

void CDlgGroupData::StoreLevel() {
  GroupDataLevel* target = SelectedLevel();
  if (!target) return;
  GroupDataLevel level = *target;
  const bool variable = GetChoiceData(ePropMode) == kModeVariable;
  if (variable)
    level.flags |= GroupDataLevel::eVariable;
  else
    level.flags &= ~static_cast<DWORD>(GroupDataLevel::eVariable);
  auto text = [this](int id) {
    const VXProperty* property = m_handler.VXPGetProperty(id);
    return property && !property->IsNull() ? property->GetString() : CString();
  };
  {
    const CString key = text(ePropTag);
    VXMetabase* store = Metabase();
    level.tag = key.IsEmpty() || !store ? 0 : store->GetOid(key);
  }
  level.variable = text(ePropVariable);
  if (const VXProperty* language = m_handler.VXPGetProperty(ePropLanguage)) {
    VXPropertySchema::SStringChoiceItem item;
    level.langid = !language->IsNull() && language->GetSelectedStringChoice(item) ? item.Text : CString();
  }
  level.datatype = static_cast<GroupDataLevel::EDataType>(GetChoiceData(ePropDataType));
  level.othername = text(ePropOtherName);
  level.normalize = static_cast<int>(GetChoiceData(ePropNormalize));
  for (const SGroupDataFlag& flag : kGroupDataFlags) {
    if (GetBoolProperty(flag.id))
      level.flags |= flag.bit;
    else
      level.flags &= ~flag.bit;
  }
  const bool noSource = variable ? level.variable.IsEmpty() : level.tag == 0;
  if (level.IsEnabled() && noSource) {
    level.flags &= ~static_cast<DWORD>(GroupDataLevel::eEnabled);
    SetBoolProperty(ePropEnabled, false);
  }
  if (GetBoolProperty(ePropManual))
    m_data.flags &= ~static_cast<DWORD>(VXDataGrouper::SData::eNoAutoRecalc);
  else
    m_data.flags |= VXDataGrouper::SData::eNoAutoRecalc;

  level.fileext = SplitList(text(ePropExts), false);
  level.catpattern = SplitList(text(ePropGroupsFilter), false);
  level.filter = SplitList(text(ePropFilter), false);
  // An empty separator list keeps the level's list.
  if (const CString seps = text(ePropNormalizeSeps); !seps.IsEmpty()) level.normsep = SplitList(seps, true);
  if (const CString seps = text(ePropTokenSeps); !seps.IsEmpty()) level.tokensep = SplitList(seps, false);
  if (const CString seps = text(ePropHierarchySeps); !seps.IsEmpty()) level.hiersep = SplitList(seps, true);

  // A pair the rules refuse keeps the level's numbers and its bit.
  struct SPair {
    int id;
    int& first;
    int& second;
    DWORD bit;
    int oldFirst, oldSecond;
  };
  SPair pairs[] = {
      {ePropSubStringStartLength, level.substrstart, level.substrlen, GroupDataLevel::eSubString, target->substrstart,
       target->substrlen},
      {ePropAutoGroupStartLength, level.autogroupstart, level.autogrouplen, GroupDataLevel::eAutoGroup,
       target->autogroupstart, target->autogrouplen},
  };
  for (SPair& pair : pairs) {
    LONG a = 0, b = 0;
    if (GroupDataPair(text(pair.id), a, b)) {
      pair.first = static_cast<int>(a);
      pair.second = static_cast<int>(b);
      continue;
    }
    ::MessageBeep(MB_OK);
    pair.first = pair.oldFirst;
    pair.second = pair.oldSecond;
    level.flags = (level.flags & ~pair.bit) | (target->flags & pair.bit);
  }

  level.replace.clear();
  for (const CString& element : SplitList(text(ePropReplace), false)) {
    std::vector<CString> parts;
    VXStringHelper::Tokenize(element, parts, u',', u'"', true, false);
    if (parts.empty() || parts[0].IsEmpty()) continue;
    level.replace.emplace_back(parts[0], parts.size() > 1 ? parts[1] : CString());
  }
  level.range.clear();
  for (const CString& element : SplitList(text(ePropRanges), false)) {
    LONG a = 0, b = 0;
    if (GroupDataPair(element, a, b)) level.range.emplace_back(static_cast<double>(a), static_cast<double>(b));
  }
  *target = level;
  UpdateActiveLevels();
}

void CDlgGroupData::OnLevelChanged() { ShowLevel(true); }

void CDlgGroupData::OnDefaults() {
  GroupDataLevel* level = SelectedLevel();
  if (!level) return;
  level->Clear();
  level->othername = DialogText(u"other_name", u"Other");
  ShowLevel(false);
  UpdateLevelEnabled();
}

void CDlgGroupData::OnTest() {
  StoreLevel();
  UpdateLevelEnabled();
  if (!m_bLevelEnabled) {
    ::MessageBeep(MB_OK);
    return;
  }
  CDlgGroupDataPreview preview(&m_data.levels, this);
  preview.DoModal();
}

// ---- browse buttons

void CDlgGroupData::OnBrowse(VXPropertyXTPGridItem* pItem) {
  const int id = static_cast<int>(pItem->GetID());
  GroupDataLevel* level = SelectedLevel();
  VXProperty* property = m_handler.VXPGetProperty(id);
  if (!level || !property) return;
  if (id == ePropTag) {
    VXMetabase* store = Metabase();
    CDlgMetabaseTagSelector selector(store, false, false, this);
    if (selector.DoModal() == IDOK && !selector.m_selection.empty() && store) {
      level->tag = selector.m_selection.front();
      const CString key = store->GetTagKey(level->tag);
      property->SetString(key);
      m_grid.UpdateItemValue(pItem);
      if (!key.IsEmpty()) {
        SetBoolProperty(ePropEnabled, true);
        level->flags |= GroupDataLevel::eEnabled;
        UpdateLevelEnabled();
      }
    }
    UpdateActiveLevels();
    return;
  }
  if (id == ePropVariable) {
    UINT focused = 0;
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
      if (VXFileWnd* files = frame->GetActiveFileWnd()) focused = files->GetFocusedFileId();
    CDlgVarSel browser(focused, this, 3, u"dlg.varbrowser");
    if (browser.DoModal() != IDOK) return;
    const CString result = property->GetString() + browser.GetVariable();
    property->SetString(result);
    m_grid.UpdateItemValue(pItem);
    if (!result.IsEmpty()) {
      SetBoolProperty(ePropEnabled, true);
      level->flags |= GroupDataLevel::eEnabled;
      UpdateLevelEnabled();
    }
    UpdateActiveLevels();
  }
}

// ---- OK

bool CDlgGroupData::FindRefusedValue(int& nLevel, int& nProperty) const {
  for (size_t i = 0; i < m_data.levels.size(); ++i) {
    const auto texts = LevelTexts(m_data.levels[i]);
    for (int id : kGroupDataCheckedRows) {
      const auto found = std::find_if(texts.begin(), texts.end(), [id](const auto& t) { return t.first == id; });
      if (found == texts.end() || PGTPGridValidator::IsValidText(id, found->second)) continue;
      nLevel = static_cast<int>(i);
      nProperty = id;
      return true;
    }
  }
  return false;
}

void CDlgGroupData::ShowRefusal(int nLevel, int nProperty) {
  CString caption;
  if (const VXProperty* property = m_handler.VXPGetProperty(nProperty); property && property->Template())
    caption = property->Template()->Properties().Name;
  CString text = DialogText(u"invalid_value", u"Level {0}: \"{1}\" is not valid.");
  text.Replace(u"{0}", GroupDataLocale().Number(nLevel + 1, LOCALE_USER_DEFAULT));
  text.Replace(u"{1}", caption);
  CString title;
  GetWindowText(title);
  ::MessageBoxW(m_hWnd, text, title, MB_OK | MB_ICONWARNING);
}

// A text typed into the grid and never committed is checked as the grid
// would check it, then every level's values: a level whose settings were
// refused without a sign would leave the category empty.
void CDlgGroupData::OnOK() {
  if (CXTPPropertyGridInplaceEdit* edit = m_grid.GetSafeHwnd() ? m_grid.GetInplaceEdit() : nullptr;
      edit && edit->GetSafeHwnd() && edit->IsWindowVisible() && edit->GetItem()) {
    CString typed;
    edit->GetWindowText(typed);
    const int id = static_cast<int>(edit->GetItem()->GetID());
    if (!PGTPGridValidator::IsValidText(id, typed)) {
      ::MessageBeep(MB_OK);
      ShowRefusal(m_nLevel, id);
      return;
    }
    m_grid.EndEditItem(TRUE);
  }
  int badLevel = -1, badProperty = 0;
  // The grid's own texts first: StoreLevel would drop what it cannot read.
  for (int id : kGroupDataCheckedRows) {
    const VXProperty* property = m_handler.VXPGetProperty(id);
    if (property && !PGTPGridValidator::IsValidText(id, property->IsNull() ? CString() : property->GetString())) {
      ShowRefusal(m_nLevel, id);
      return;
    }
  }
  StoreLevel();
  UpdateLevelEnabled();
  if (FindRefusedValue(badLevel, badProperty)) {
    if (badLevel != m_nLevel && m_cbLevels.GetSafeHwnd()) {
      m_cbLevels.SetCurSel(badLevel);
      ShowLevel(false);
    }
    ShowRefusal(badLevel, badProperty);
    return;
  }
  if (!m_bLevelEnabled) {
    ::MessageBeep(MB_OK);
    return;
  }
  CRKDialogBase::OnOK();
}

// ---- the grid's layout

void CDlgGroupData::StoreGridLayout() {
  if (!m_grid.GetSafeHwnd()) return;
  if (VXSettingsStore* store = VXSettingsStore::Instance()) {
    store->SetInt32UM(CString(u"dlg.groupdata.hh.") + kSettingsName, m_grid.GetHelpHeight());
    store->SetDoubleUM(CString(u"dlg.groupdata.div.") + kSettingsName, m_grid.GetViewDivider());
    CXTPPropertyGridItems* categories = m_grid.GetCategories();
    for (int i = 0; categories && i < categories->GetCount(); ++i) {
      CXTPPropertyGridItem* category = categories->GetAt(i);
      if (!category) continue;
      const CString key = CString(u"dlg.groupdata.cas.") + kSettingsName + u"." + category->GetCaption();
      // A collapsed category is kept as false: without its key it opens expanded.
      store->SetBoolUM(key, category->IsExpanded() != FALSE);
    }
  }
  m_grid.ResetContent();
}

void CDlgGroupData::RestoreGridLayout() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  CXTPPropertyGridItems* categories = m_grid.GetCategories();
  if (!store || !categories) return;
  for (int i = 0; i < categories->GetCount(); ++i) {
    CXTPPropertyGridItem* category = categories->GetAt(i);
    if (!category) continue;
    const CString key = CString(u"dlg.groupdata.cas.") + kSettingsName + u"." + category->GetCaption();
    // A category the user never collapsed stays open.
    if (store->GetBoolUM(key, true))
      category->Expand();
    else
      category->Collapse();
  }
}
