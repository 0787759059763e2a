// CRKFolderTreeCtrl: settings, loading with the filters, texts, icons, the
// online answers and the reactions to application events (see
// RKFolderTreeCtrl.h; the check marks and the view state are in
// RKFolderTreeCtrlChecks.cpp).
#include "src/app/panes/RKFolderTreeCtrl.h"

#include <algorithm>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/ShownNames.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "base/VXRegExp.h"
#include "base/VXStringHelper.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxImageList.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/panes/FolderOnlineProbe.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/ToolTips.h"
#include "ui/WinUser.h"
#include "win32/Volume.h"

namespace {

using FolderCtrlNode = CDBFolderTree::SNode;
using FolderCtrlProps = CRKFolderTreeCtrl::CProperties;

constexpr DWORD kFolderCtrlBoolOptions = VXPropertySchema::OptionBoolYesNo;  // 16
// The hot keys come from the database view's folder-tree menu.
constexpr LONG kFolderCtrlHotKeyMenu = 40069;
// ApplyColorsAndImages picks between these two: the small set up to an icon size of 16, the large
// one above.
constexpr LONG kFolderCtrlIconsLarge = 53, kFolderCtrlIconsSmall = 54;
// The relayed engine events of this group repaint the tree at once.
constexpr UINT kFolderCtrlRepaintGroup = 300;
// The folder update hint of an engine event that changed a folder's colours.
constexpr UINT kFolderCtrlColorHint = 512;
// This is looked up among the data values of the thumbnail-size choices, not used as an index into
// them.
constexpr DWORD kFolderCtrlThumbnailSize = 50;

// How FolderCtrlSetDefault works out a starting value. Colours are taken from the application's
// settings when the templates are made, so they cannot stand in the table as constants.
enum EFolderCtrlDefault { eFTFalse, eFTTrue, eFTAppColor, eFTChoice, eFTFirstFifty, eFTLightenBack };
// One row describes one setting: its resource key, its property id and type, and the rule for its
// default.
struct SFolderCtrlTemplate {
  const char16_t* key;
  int id;
  VXPropertySchema::EType type;
  DWORD options;
  EFolderCtrlDefault how;
  int amount;  // of a lightened colour
};

constexpr VXPropertySchema::EType kFTBool = VXPropertySchema::TypeBool;
constexpr VXPropertySchema::EType kFTColor = VXPropertySchema::TypeColor;
constexpr VXPropertySchema::EType kFTChoice = VXPropertySchema::TypeStringChoice;

// AddPropertyTemplates walks this table, so a row added here gets its template and default without
// further code. The amount counts for eFTLightenBack alone.
constexpr SFolderCtrlTemplate kFolderCtrlTemplates[] = {
    {u"dbview.fm.showfriendlynames", FolderCtrlProps::ePropFriendlyNames, kFTBool, kFolderCtrlBoolOptions, eFTFalse, 0},
    {u"dbview.fm.friendlynamescolor", FolderCtrlProps::ePropFriendlyNamesColor, kFTColor, 0, eFTAppColor, 0},
    {u"dbview.fm.showsize", FolderCtrlProps::ePropShowSize, kFTBool, kFolderCtrlBoolOptions, eFTFalse, 0},
    {u"dbview.fm.showcounts", FolderCtrlProps::ePropShowCounts, kFTBool, kFolderCtrlBoolOptions, eFTTrue, 0},
    {u"dbview.fm.sortmode", FolderCtrlProps::ePropSortMode, kFTChoice, kFolderCtrlBoolOptions, eFTChoice, 0},
    {u"dbview.fm.reversesortorder", FolderCtrlProps::ePropReverseSortOrder, kFTBool, kFolderCtrlBoolOptions, eFTFalse, 0},
    {u"dbview.fm.showthumbnails", FolderCtrlProps::ePropShowThumbnails, kFTBool, kFolderCtrlBoolOptions, eFTFalse, 0},
    {u"dbview.fm.thumbnailgrayscale", FolderCtrlProps::ePropThumbnailGrayscale, kFTBool, kFolderCtrlBoolOptions, eFTFalse, 0},
    {u"dbview.fm.thumbnailsize", FolderCtrlProps::ePropThumbnailSize, kFTChoice, 0, eFTFirstFifty, 0},
    {u"dbview.fm.thumbnailfillcolor", FolderCtrlProps::ePropThumbnailFillColor, kFTColor, 0, eFTLightenBack, 8},
    {u"dbview.fm.thumbnailframecolor", FolderCtrlProps::ePropThumbnailFrameColor, kFTColor, 0, eFTLightenBack, 16},
    {u"dbview.fm.toplevelfullpath", FolderCtrlProps::ePropTopLevelFullPath, kFTBool, kFolderCtrlBoolOptions, eFTFalse, 0},
};

COrvidaApp* FolderCtrlApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Black stands in when the application, its settings or the property is missing or null.
COLORREF FolderCtrlAppColor(int id) {
  COrvidaApp* app = FolderCtrlApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : RGB(0, 0, 0);
}

// The choice with the data, else the schema's default choice, else its first.
void FolderCtrlSelectChoice(VXProperty& property, bool fiftyFirst) {
  const VXPropertySchema& schema = *property.Template();
  // A schema that has no choice with this data falls through to the general order below.
  if (fiftyFirst && property.SetStringChoiceFromData(kFolderCtrlThumbnailSize)) return;
  VXPropertySchema::SStringChoiceItem choice;
  if (schema.GetDefaultStringChoice(choice))
    property.SetStringChoice(choice);
  else if (!schema.Properties().Choices.empty())
    property.SetStringChoice(schema.Properties().Choices.front());
}

void FolderCtrlSetDefault(VXProperty& property, const SFolderCtrlTemplate& entry) {
  switch (entry.how) {
    case eFTFalse: property.SetBool(false); break;
    case eFTTrue: property.SetBool(true); break;
    case eFTAppColor: property.SetColor(static_cast<DWORD>(FolderCtrlAppColor(CAppSettings::ePrefPanelHighlightDark))); break;
    case eFTChoice: FolderCtrlSelectChoice(property, false); break;
    case eFTFirstFifty: FolderCtrlSelectChoice(property, true); break;
    case eFTLightenBack:
      property.SetColor(static_cast<DWORD>(
          CRKPaintManager::LightenColor(FolderCtrlAppColor(CAppSettings::ePrefPanelBackgroundDark), entry.amount)));
      break;
  }
  // The value just set is copied into the template as its default, so this has to follow the
  // switch.
  property.Template()->SetDefault(property.Data());
}

// Without a resource manager the text is empty, and callers show an empty label instead of
// failing.
CString FolderCtrlResourceText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// The online probe's answers reach the tree as this message.
UINT FolderCtrlOnlineMessage() {
  // Registered once, at the first call. The number is known only at run time, so WindowProc
  // compares against it before the message map is asked.
  static const UINT message = ::RegisterWindowMessageW(u"CRKFolderTreeCtrlOnlineMsg");
  return message;
}

}  // namespace

// ---- the drop target and the formula window's picker

CRKFolderTreeCtrlDropTarget::CRKFolderTreeCtrlDropTarget(CRKFolderTreeCtrl* pTree) : CRKTreeDropTarget(pTree) {}

CRKFolderTreeCtrlDropTarget::~CRKFolderTreeCtrlDropTarget() = default;

CGFWFolderTree::CGFWFolderTree() : CRKFolderTreeCtrl(u"shared") {}

// ---- the settings

bool FolderCtrlProps::GetBool(int id) const {
  // A missing or null property reads as false, so callers need not tell "off" from "not there".
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() && property->GetBool();
}

COLORREF FolderCtrlProps::GetColor(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : COLORREF(0);
}

void FolderCtrlProps::SetBool(int id, bool value) {
  if (VXProperty* property = VXPGetProperty(id)) property->SetBool(value);
}

// Zero means that the property is missing or null or has no choice selected; a choice whose data
// is 0 cannot be told apart from these.
DWORD FolderCtrlProps::GetChoiceData(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  VXPropertySchema::SStringChoiceItem item;
  if (!property || property->IsNull() || !property->GetSelectedStringChoice(item)) return 0;
  return item.Data;
}

// A key the resource file lacks still gets its template, captioned
// "#MISSING (key)", with its default.
void CRKFolderTreeCtrl::AddPropertyTemplates(VXPropertyHandler& handler) {
  CRKResManager* resources = CRKResManager::Instance();
  for (const SFolderCtrlTemplate& entry : kFolderCtrlTemplates) {
    if (resources) {
      resources->AddObjectPropertiesTemplate(&handler, entry.type, entry.id, entry.key, 0, entry.options, 0);
    } else {
      CString missing;
      missing.Format(u"#MISSING (%s)", entry.key);
      handler.AddTemplate(entry.type, entry.id, 0, missing, 0, entry.options, missing, missing);
    }
    // The default is set after the template exists, since the property is looked up through the
    // handler by its id.
    if (VXProperty* property = handler.VXPGetProperty(entry.id)) FolderCtrlSetDefault(*property, entry);
  }
}

void CRKFolderTreeCtrl::LoadSettings(VXPropertyHandler& handler, const CString& strName) {
  // The settings name becomes part of the key, so trees with different names keep different
  // settings: "shared" gives keys that start with "fldtree.settings.shared.".
  LoadTreeSettings(handler, u"fldtree.settings.%s.%d", strName);
}

void CRKFolderTreeCtrl::StoreSettings(VXPropertyHandler& handler, const CString& strName) {
  // The event number passed along is the one OnAppEvent answers by reading the settings again and
  // starting a delayed reload.
  StoreTreeSettings(handler, u"fldtree.settings.%s.%d", strName, kSettingsChangedEvent);
}

// ---- construction

BEGIN_MESSAGE_MAP(CRKFolderTreeCtrl, CRKObjectTreeBase)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_RBUTTONDOWN()
ON_WM_KEYDOWN()
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
ON_NOTIFY_REFLECT(NM_DBLCLK, OnClick)
ON_NOTIFY_REFLECT(TVN_GETDISPINFOW, OnGetDispInfo)
END_MESSAGE_MAP()

CRKFolderTreeCtrl::CRKFolderTreeCtrl(const CString& strSettingsName)
    : m_strSettingsName(strSettingsName),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())),
      m_pNormalImages(std::make_unique<CImageList>()),
      m_pStateImages(std::make_unique<CImageList>()) {
  // The order matters: templates and defaults first, then the stored values over them, and the
  // sort mode last, because it is read from the loaded values.
  AddPropertyTemplates(m_properties);
  m_pDropTarget.reset(CreateDropTarget());
  LoadSettings(m_properties, m_strSettingsName);
  CacheSortMode();
}

// The probe goes first: its worker posts to this window.
CRKFolderTreeCtrl::~CRKFolderTreeCtrl() { m_pOnline.reset(); }

CRKFolderTreeCtrlDropTarget* CRKFolderTreeCtrl::CreateDropTarget() { return new CRKFolderTreeCtrlDropTarget(this); }

// Asked for anew at each use rather than kept, so callers must allow for null while the
// application has no tree.
CDBFolderTree* CRKFolderTreeCtrl::Model() const {
  COrvidaApp* app = FolderCtrlApp();
  return app ? app->GetFolderTree() : nullptr;
}

CRKEngine5* CRKFolderTreeCtrl::Engine() const {
  COrvidaApp* app = FolderCtrlApp();
  return app ? app->GetEngine() : nullptr;
}

CRKFolderOnlineProbe* CRKFolderTreeCtrl::GetOnlineProbe() {
  // Made at first use, with the window handle of that moment. A handle that comes later does not
  // reach an existing probe, which is why SetUpWindow drops it.
  if (!m_pOnline) {
    CRKEngine5* engine = Engine();
    m_pOnline = std::make_unique<CRKFolderOnlineProbe>(engine ? engine->FileSystem() : nullptr, m_hWnd,
                                                       FolderCtrlOnlineMessage());
  }
  return m_pOnline.get();
}

// Runs a step and logs whatever it throws, with the caller's line. Nothing is rolled back: changes
// made before the exception stay, and the code after the call still runs. Window and event
// handlers use it to keep exceptions out of the code that called them.
void CRKFolderTreeCtrl::Guarded(const std::function<void()>& step, int line) {
  try {
    step();
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, RK_SOURCE_FILE);
  }
}

void CRKFolderTreeCtrl::Beep() {
  ++m_nBeeps;
  ::MessageBeep(MB_OK);
}

// Kept in a member so that sorting does not look the property up for each comparison. It has to be
// called again after m_properties is loaded, or the old order stays in use.
void CRKFolderTreeCtrl::CacheSortMode() { m_nSortMode = m_properties.GetChoiceData(CProperties::ePropSortMode); }

BOOL CRKFolderTreeCtrl::PreTranslateMessage(MSG* pMsg) {
  CWnd* main = AfxGetMainWnd();
  // The hot keys get the message before the tree does, so a key that is one of them does not also
  // move the selection.
  if (main && m_pHotKeys->TranslateAcceleratorW(main->GetSafeHwnd(), pMsg, true, false, m_hWnd)) return TRUE;
  return CRKObjectTreeBase::PreTranslateMessage(pMsg);
}

// ---- colours and images

void CRKFolderTreeCtrl::ApplyColorsAndImages() {
  if (!m_hWnd) return;
  // Both lists are taken off the control before they are filled again, so it does not hold on to
  // an image list that is being replaced.
  SetImageList(nullptr, TVSIL_NORMAL);
  SetImageList(nullptr, TVSIL_STATE);
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->CreateImageList(TreeIconSize() <= 16 ? kFolderCtrlIconsSmall : kFolderCtrlIconsLarge, *m_pNormalImages);
  CreateStateImages(m_pStateImages.get());
  const COLORREF back = GetTreeColor(eColorBack);
  // The lists keep 32-bit pixels with their alpha: the tree's background
  // shows through them, so they need no background colour of their own.
  if (m_pStateImages->GetSafeHandle()) SetImageList(m_pStateImages.get(), TVSIL_STATE);
  SetBkColor(back);
  const bool friendly = m_properties.GetBool(CProperties::ePropFriendlyNames);
  // The tree's text colour carries the friendly-name colour. Items without a text colour of their
  // own follow it without being touched one by one.
  SetTextColor(friendly ? m_properties.GetColor(CProperties::ePropFriendlyNamesColor) : GetTreeColor(eColorText));
  // This call also puts the normal image list back, which was taken off above; without it the
  // items would have no icons.
  SwitchFolderThumbs(false);
  Invalidate();
}

void CRKFolderTreeCtrl::SwitchFolderThumbs(bool) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CRKFolderTreeCtrl::SwitchFolderThumbs", __LINE__,
                                  RK_SOURCE_FILE);
  if (!m_hWnd) return;
  // A tooltip still open would belong to the old layout, so it is closed first.
  if (HWND tips = reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS))) ::SendMessageW(tips, TTM_POP, 0, 0);
  m_properties.SetBool(CProperties::ePropShowThumbnails, false);
  // A list that could not be created has no handle; the control is then given none at all.
  SetImageList(m_pNormalImages->GetSafeHandle() ? m_pNormalImages.get() : nullptr, TVSIL_NORMAL);
  // Half the icon size, with the fraction cut off: 16 gives 8.25 and so 8, 32 gives 16.
  SetIndent(static_cast<UINT>((TreeIconSize() + 0.5) * 0.5));
  Invalidate();
}

// ---- loading

void CRKFolderTreeCtrl::ForgetAllItems() {
  // Items and slots go together: a slot left behind would hold the handle of a deleted item. The
  // reserve only spares reallocations while loading; NewEntry grows the vector if an id lies
  // beyond it.
  DeleteAllItems();
  m_slots.clear();
  if (CDBFolderTree* model = Model()) m_slots.reserve(model->NodeCount() + 1);
}

void CRKFolderTreeCtrl::Load(bool bKeepViewState, CBitVector* pCountFilter) {
  CWaitCursor wait;
  // Painting is off while the items are replaced. Guarded swallows what the load throws, so the
  // line that turns it on again is reached even after a failure.
  SendMessage(WM_SETREDRAW, FALSE);
  // The pointer itself is kept, not a copy of the bits, and later label texts read through it. The
  // filter must outlive its use here or be replaced through SetCountFilter.
  CountFilter = pCountFilter;
  ++m_nLoads;
  Guarded(
      [&] {
        CTreeItemStateMap states;
        // The state is read from the items, so it must be saved before ForgetAllItems and put back
        // after the new items exist.
        if (bKeepViewState) SaveViewState(states);
        ForgetAllItems();
        InsertRoot();
        if (bKeepViewState) RestoreViewState(states);
      },
      __LINE__);
  SendMessage(WM_SETREDRAW, TRUE);
  Invalidate();
}

void CRKFolderTreeCtrl::InsertRoot() {
  CDBFolderTree* model = Model();
  CRKEngine5* engine = Engine();
  const NodePtr root = model ? model->GetRoot() : nullptr;
  // Without a model or root the tree stays empty, since the old items are already gone.
  if (!root) return;
  const bool readOnly = engine && engine->IsOpen() && engine->IsReadOnly();
  const CString text = FolderCtrlResourceText(readOnly ? u"VXR_VIEW_DBVIEW_FM_ROOT_RO" : u"VXR_VIEW_DBVIEW_FM_ROOT");
  const bool checks = (Style & eStyleCheckBoxes) != 0;
  // The root gets real text and icons, while the nodes below it use callbacks. GetDisplayText
  // relies on that when it reads the database's label back from the control.
  const HTREEITEM item = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE, text,
                                    eIconDatabase, eIconDatabase, checks ? INDEXTOSTATEIMAGEMASK(eStateNotCheckable) : 0,
                                    TVIS_STATEIMAGEMASK, root->Id, TVI_ROOT, TVI_LAST);
  if (!item) return;
  // The entry is filled before the children go in: their own NewEntry calls may move the slots and
  // leave this reference dangling.
  SItemEntry& entry = NewEntry(root->Id, item);
  entry.Data.CheckState = eStateNotCheckable;
  entry.Node = root;
  // A text filter opens the branches so that the matches are in view. A filter by flags alone
  // leaves them closed.
  const bool expand = !FilterText.IsEmpty();
  for (const NodePtr* drive : SortedChildren(*root)) InsertNode(item, *drive, expand);
  // Opening comes after the children are in, because an item without children does not expand.
  Expand(item, TVE_EXPAND);
  SelectItem(item);
}

// Children go in already in their sibling order: sorting the control's
// items afterwards would order every parent's children a second time.
HTREEITEM CRKFolderTreeCtrl::InsertNode(HTREEITEM hParent, const NodePtr& node, bool bExpand) {
  if (!node) return nullptr;
  const bool folder = node->Type == FolderCtrlNode::eFolder;
  // Drives and media are not tested themselves; they go or stay with their folders. The text test
  // comes first and spares the engine lookup for folders it already hides.
  const bool hide = folder && (HiddenByText(*node) || HiddenByFlags(*node));
  const bool checks = (Style & eStyleCheckBoxes) != 0;
  int state = eStateUnchecked;
  // Drives and media can be checked only when the style asks for it; folders start as unchecked.
  if (node->Type == FolderCtrlNode::eDrive && !(Style & eStyleCheckDrives)) state = eStateNotCheckable;
  if (node->Type == FolderCtrlNode::eMedium && !(Style & eStyleCheckMedia)) state = eStateNotCheckable;
  TVINSERTSTRUCTW insert{};
  insert.hParent = hParent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
  // Text and icons are left to OnGetDispInfo, which works them out when the control wants to show
  // the item. Sizes and online state are thus not computed during the load.
  insert.item.pszText = LPSTR_TEXTCALLBACKW;
  insert.item.iImage = insert.item.iSelectedImage = I_IMAGECALLBACK;
  insert.item.state = checks ? INDEXTOSTATEIMAGEMASK(state) : 0;
  insert.item.stateMask = TVIS_STATEIMAGEMASK;
  // The node id is the link back from the control: SlotOf uses it as an index into m_slots, NodeOf
  // as the key into the model.
  insert.item.lParam = static_cast<LPARAM>(node->Id);
  // Straight to the control: no message map has anything to say to an
  // insert, and a load makes one for every folder of the database.
  const auto item = reinterpret_cast<HTREEITEM>(DefWindowProc(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  if (!item) return nullptr;
  // Just the nodes with a colour of their own need this; the others already follow the tree's
  // colours.
  if (node->Flags & (FolderCtrlNode::eFlagTextColor | FolderCtrlNode::eFlagBackColor)) ApplyItemColors(item, *node);
  bool childless = true;
  if (!node->Children.empty())
    for (const NodePtr* child : SortedChildren(*node))
      if (InsertNode(item, *child, bExpand)) childless = false;
  const bool filtering = !FilterText.IsEmpty() || FilterFlags != 0;
  // The item had to exist first, as the parent of its children, so hiding means deleting it again.
  // With the filter "2021", a folder "Photos" stays if its child "Photos 2021" matches, and goes
  // if no descendant survives. An empty drive goes only while a filter is active.
  if ((hide && childless) || (!folder && filtering && childless)) {
    DeleteItem(item);
    return nullptr;
  }
  // Made after the children: a dropped item then leaves no slot behind, and the reference is not
  // upset by the NewEntry calls of the recursion.
  SItemEntry& entry = NewEntry(node->Id, item);
  entry.Data.CheckState = state;
  entry.Node = node;
  if (bExpand) Expand(item, TVE_EXPAND);
  return item;
}

// Sorted as pointers to the model's own shared pointers: copies of them
// would count every node up and down once more.
std::vector<const CDBFolderTree::NodePtr*> CRKFolderTreeCtrl::SortedChildren(const FolderCtrlNode& node) const {
  std::vector<const NodePtr*> children;
  children.reserve(node.Children.size());
  for (const NodePtr& child : node.Children) children.push_back(&child);
  // Read once here, not within the comparison, which runs many times over for a large folder. The
  // returned pointers lead into node.Children and hold until that vector changes.
  const bool friendly = m_properties.GetBool(CProperties::ePropFriendlyNames);
  const int mode = static_cast<int>(m_nSortMode);
  const auto before = [&](const NodePtr* a, const NodePtr* b) { return CompareNodes(**a, **b, friendly, mode) < 0; };
  // A scan lists sub-folders in name order, so the model mostly holds them
  // in order already: n - 1 comparisons spare the n log n of a sort.
  if (!std::is_sorted(children.begin(), children.end(), before))
    std::stable_sort(children.begin(), children.end(), before);
  return children;
}

// Friendly names are compared only between nodes of the same type; a mixed pair falls back to the
// plain names. Loading and later re-sorting both come here, so they agree on the order.
int CRKFolderTreeCtrl::CompareNodes(const FolderCtrlNode& a, const FolderCtrlNode& b, bool bFriendly, int nMode) {
  const auto mode = static_cast<VXStringHelper::ECompareMode>(nMode);
  return bFriendly && a.Type == b.Type ? VXStringHelper::Compare(a.FriendlyName, b.FriendlyName, mode, false)
                                       : VXStringHelper::Compare(a.Name, b.Name, mode, false);
}

// Not upper-cased by the locale alone: the comparison ignores case as the
// user sees it, so both texts go through the same case mapping.
bool CRKFolderTreeCtrl::HiddenByText(const FolderCtrlNode& node) const {
  if (FilterText.IsEmpty()) return false;
  // A name is matched as the person reads it, with its real characters.
  const CString compared = (FilterFlags & eFilterComment) ? node.Comment : ShownPath(node.Name);
  // Anything other than a match hides the folder, so a pattern that gives an error hides it too.
  // The pattern gets the text as it is, without the upper-casing below.
  if (FilterMode == eFilterRegExp)
    return VXRegExp::MatchPattern(FilterText, compared, false, nullptr) != VXRegExp::ReMatch;
  CString text(compared), filter(FilterText);
  text.MakeUpper();
  filter.MakeUpper();
  const int at = text.Find(filter);
  if (at < 0) return true;
  switch (FilterMode) {
    // Find gives the first place: "in" is found in "Windows" at 1, so that name does not start
    // with it and is hidden.
    case eFilterStartsWith: return at > 0;
    // The end is compared directly, since the first place found may be an earlier one: in "data
    // old data" the search stops at 0 although the text also ends with "data".
    case eFilterEndsWith: return text.Right(filter.GetLength()) != filter;
    // In the remaining modes it is enough that the text was found at all.
    default: return false;
  }
}

// The flags name what is to be hidden, and one that applies is enough. With both eFilterEmpty and
// eFilterNotEmpty set, each folder whose record is read is hidden.
bool CRKFolderTreeCtrl::HiddenByFlags(const FolderCtrlNode& node) {
  if (FilterFlags == 0) return false;
  CRKEngine5* engine = Engine();
  CRKFolder5 record;
  // A folder whose record cannot be fetched is not hidden, as nothing is known to judge it by.
  if (!engine || engine->GetFolder(node.FolderId, &record) != 10001u) return false;
  if (FilterFlags & eFilterOffline) {
    // The volume first: once a share has not answered within the limit its
    // folders are offline without a wait each.
    const NodePtr volume = const_cast<FolderCtrlNode&>(node).GetVolume();
    if (volume && !GetOnlineProbe()->TestNow(VolumeProbe(volume))) return true;
    CRKFolderOnlineProbe::SProbe probe{node.GetKey(), false, CString(record.URI().WindowsPath().c_str()),
                                       record.MediaSerialDW()};
    // TestNow is used here, not Known as when painting: the load has to decide at once whether the
    // folder gets an item.
    if (!GetOnlineProbe()->TestNow(probe)) return true;
  }
  if (FilterFlags & (eFilterNetwork | eFilterRemovable)) {
    const NodePtr drive = const_cast<FolderCtrlNode&>(node).GetDrive();
    // DRIVE_UNKNOWN meets neither test below, so a folder without a drive, or one looked up
    // without a file system, is not hidden for its drive type.
    const UINT type = drive && engine->FileSystem() ? engine->FileSystem()->GetDriveTypeW(drive->Name) : DRIVE_UNKNOWN;
    // A drive letter without a root counts as removable, the same as a removable disk or a CD
    // drive.
    if ((FilterFlags & eFilterRemovable) && (type == DRIVE_NO_ROOT_DIR || type == DRIVE_REMOVABLE || type == DRIVE_CDROM))
      return true;
    if ((FilterFlags & eFilterNetwork) && type == DRIVE_REMOTE) return true;
  }
  // Empty means neither files nor sub-folders: a folder that holds just another folder is not
  // empty.
  const bool empty = record.Files().empty() && record.Children().empty();
  return ((FilterFlags & eFilterEmpty) && empty) || ((FilterFlags & eFilterNotEmpty) && !empty);
}

// Items without colours of their own take the tree's, so that the tree's
// text colour (the friendly names' while they are shown) reaches them.
void CRKFolderTreeCtrl::ApplyItemColors(HTREEITEM hItem, const FolderCtrlNode& node) {
  SetItemColor(hItem, (node.Flags & FolderCtrlNode::eFlagTextColor) ? node.TextColor : CLR_DEFAULT);
  SetItemBackColor(hItem, (node.Flags & FolderCtrlNode::eFlagBackColor) ? node.BackColor : CLR_DEFAULT);
}

// A node without an item is passed over but its children are still visited, so the branch may be
// partly hidden by a filter.
void CRKFolderTreeCtrl::RecolorBranch(const NodePtr& node) {
  if (!node) return;
  if (HTREEITEM item = ItemOfNode(node->Id)) ApplyItemColors(item, *node);
  for (const NodePtr& child : node->Children) RecolorBranch(child);
}

// Sorts one level only, the direct children. It does nothing for a null item, which is what
// ItemOfNode gives for a node that is not shown.
void CRKFolderTreeCtrl::SortChildrenOf(HTREEITEM hItem) {
  if (!hItem || !GetChildItem(hItem)) return;
  TVSORTCB sort{hItem, &CRKFolderTreeCtrl::CompareItems, reinterpret_cast<LPARAM>(this)};
  SortChildrenCB(&sort);
}

// The control hands over the items' lParam values, which are node ids, so both nodes are first
// looked up in the model.
int CALLBACK CRKFolderTreeCtrl::CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort) {
  const auto* tree = reinterpret_cast<const CRKFolderTreeCtrl*>(lParamSort);
  CDBFolderTree* model = tree ? tree->Model() : nullptr;
  NodePtr a, b;
  const UINT idA = static_cast<UINT>(lParam1), idB = static_cast<UINT>(lParam2);
  // If either node is gone from the model the ids decide, so that the sort still gets a definite
  // answer.
  if (!model || !model->FindNode(idA, a) || !model->FindNode(idB, b) || !a || !b)
    return idA < idB ? -1 : (idA > idB ? 1 : 0);
  return CompareNodes(*a, *b, tree->m_properties.GetBool(CProperties::ePropFriendlyNames),
                      static_cast<int>(tree->m_nSortMode));
}

void CRKFolderTreeCtrl::SetCountFilter(CBitVector* pCountFilter) {
  CountFilter = pCountFilter;
  // The cached numbers belong to the old filter, so they are marked unknown and no item is
  // rebuilt. The labels are callbacks: the repaint asks for them, and CountText computes the new
  // numbers for those asked for.
  ForEachEntry([](HTREEITEM, SItemEntry& entry) { entry.Data.CountsKnown = false; });
  Invalidate();
}

// ---- texts and icons

const CRKFolderTreeCtrl::SItemSlot* CRKFolderTreeCtrl::SlotOf(HTREEITEM hItem) const {
  // The handle is compared as well as the id. An item has its id as soon as it is inserted but its
  // slot only after its children, so a lookup in between gives null instead of foreign data.
  if (!hItem) return nullptr;
  const auto id = static_cast<size_t>(GetItemData(hItem));
  return id < m_slots.size() && m_slots[id].Item == hItem ? &m_slots[id] : nullptr;
}

const CRKFolderTreeCtrl::SItemData* CRKFolderTreeCtrl::GetItemRecord(HTREEITEM hItem) const {
  const SItemSlot* slot = SlotOf(hItem);
  return slot ? &slot->Entry.Data : nullptr;
}

CRKFolderTreeCtrl::SItemEntry* CRKFolderTreeCtrl::EntryOf(HTREEITEM hItem) {
  const SItemSlot* slot = SlotOf(hItem);
  // The index is taken from the const lookup and used on the member again, which gives a writable
  // entry without a const_cast.
  return slot ? &m_slots[slot - m_slots.data()].Entry : nullptr;
}

// Slots are indexed by node id: id 120 with 100 slots grows the vector to 121. Growing may move
// the slots, so the returned reference holds only until the next call. An entry already there is
// reset.
CRKFolderTreeCtrl::SItemEntry& CRKFolderTreeCtrl::NewEntry(UINT nodeId, HTREEITEM hItem) {
  if (nodeId >= m_slots.size()) m_slots.resize(static_cast<size_t>(nodeId) + 1);
  SItemSlot& slot = m_slots[nodeId];
  slot.Item = hItem;
  slot.Entry = SItemEntry();
  slot.Entry.Data.NodeId = nodeId;
  return slot.Entry;
}

// Slots without an item are gaps in the ids or nodes a filter left out. The callback must not add
// entries, because that could resize the vector under the loop.
void CRKFolderTreeCtrl::ForEachEntry(const std::function<void(HTREEITEM, SItemEntry&)>& visit) {
  for (SItemSlot& slot : m_slots)
    if (slot.Item) visit(slot.Item, slot.Entry);
}

HTREEITEM CRKFolderTreeCtrl::ItemOfNode(UINT nodeId) const {
  return nodeId < m_slots.size() ? m_slots[nodeId].Item : nullptr;
}

// Goes through the model and not through the slot, so it also works for an item that has no entry
// yet. A node already gone from the model gives null.
CDBFolderTree::NodePtr CRKFolderTreeCtrl::NodeOf(HTREEITEM hItem) const {
  CDBFolderTree* model = Model();
  NodePtr node;
  if (!hItem || !model || !model->FindNode(static_cast<UINT>(GetItemData(hItem)), node)) return nullptr;
  return node;
}

// The search compares what the user reads; the base text alone would
// miss a friendly name.
CString CRKFolderTreeCtrl::GetItemText(HTREEITEM hItem) const {
  auto* self = const_cast<CRKFolderTreeCtrl*>(this);
  // While the filter looks at comments the search does so too, so both work on the same text.
  if (FilterFlags & eFilterComment) {
    const NodePtr node = NodeOf(hItem);
    return node ? node->Comment : CString();
  }
  const NodePtr node = NodeOf(hItem);
  // The class name in the call matters: an unqualified GetItemText would come back to this method
  // and recurse without end.
  if (!node || node->Type == FolderCtrlNode::eDatabase) return CTreeCtrl::GetItemText(hItem);
  return self->GetDisplayText(hItem);
}

CString CRKFolderTreeCtrl::GetDisplayText(HTREEITEM hItem) {
  const NodePtr node = NodeOf(hItem);
  if (!node) return CString();
  switch (node->Type) {
    case FolderCtrlNode::eDatabase: return CTreeCtrl::GetItemText(hItem);
    case FolderCtrlNode::eDrive: {
      CRKEngine5* engine = Engine();
      // The drive's label depends on the file system, so it is made here at each request; without
      // an engine it is made from the name alone.
      return ShownDrive(node->Name, engine ? engine->FileSystem() : nullptr);
    }
    case FolderCtrlNode::eMedium: {
      CString text;
      // A medium labelled "Backup" reads as "Backup [serial]", which keeps two media with the same
      // label apart.
      text.Format(u"%s [%s]", node->MediumLabel.GetString(),
                  VXFileSystem::FormatVolumeSerialNumber(node->MediumSerial).GetString());
      return text;
    }
    default: break;
  }
  SItemEntry* entry = EntryOf(hItem);
  // While its children are being inserted an item has no entry yet; the plain name then serves as
  // its label.
  return entry ? CountText(hItem, *entry) : node->Name;
}

// The model keeps the Windows forms; the label is what the person reads: the
// path below the drive's mount point, or the name, in its POSIX form.
CString CRKFolderTreeCtrl::FolderBaseLabel(const FolderCtrlNode& node, const CProperties& options) {
  const NodePtr parent = node.Parent.lock();
  // Friendly names win over the full-path option when both are on.
  if (options.GetBool(CProperties::ePropFriendlyNames))
    return CString(rklib::ShownNames(node.FriendlyName.view()).c_str());
  // Top level means that the parent is not a folder but, for example, a drive or medium. Folders
  // further down show their name alone.
  if (options.GetBool(CProperties::ePropTopLevelFullPath) && (!parent || parent->Type != FolderCtrlNode::eFolder))
    return ShownPath(node.Path);
  return ShownPath(node.Name);
}

CString CRKFolderTreeCtrl::CountedLabel(const CString& base, bool bSizes, bool bHasChildren, __int64 own,
                                        __int64 total) {
  VXNLSLocale locale;
  const auto format = [&](__int64 value) {
    return bSizes ? locale.FileSize(value) : locale.Number(static_cast<unsigned __int64>(value), 1024);
  };
  CString text;
  // A folder without children shows one number, as in "Photos (12)". With children the second one
  // takes in the whole branch, as in "Photos (12 / 340)".
  if (!bHasChildren)
    text.Format(u"%s (%s)", base.GetString(), format(own).GetString());
  else
    text.Format(u"%s (%s / %s)", base.GetString(), format(own).GetString(), format(total).GetString());
  return text;
}

CString CRKFolderTreeCtrl::CountText(HTREEITEM, SItemEntry& entry) {
  const NodePtr& node = entry.Node;
  const CString base = FolderBaseLabel(*node, m_properties);
  const bool sizes = m_properties.GetBool(CProperties::ePropShowSize);
  // Sizes win over counts when both options are on; with both off the label is the bare name.
  if (!sizes && !m_properties.GetBool(CProperties::ePropShowCounts)) return base;
  CDBFolderTree* model = Model();
  // The sums are worked out when a label first needs them; the flag on the node tells that they
  // are already there.
  if (model && !(node->Flags & FolderCtrlNode::eFlagSizes)) model->CalcSizes(node);
  __int64 own = sizes ? node->OwnFileSize : node->OwnFileCount;
  __int64 total = sizes ? node->TotalFileSize : node->TotalFileCount;
  if (CountFilter) {
    SItemData& data = entry.Data;
    CRKEngine5* engine = Engine();
    // Numbers under a count filter come from the engine and are kept in the entry, so repainting
    // does not compute them again. SetCountFilter or a reload makes them unknown.
    if (!data.CountsKnown && engine) {
      engine->CalculateFolderFileSize(node->FolderId, false, data.OwnSize, data.OwnCount, CountFilter, nullptr);
      // The totals start as the folder's own numbers. For a folder without children that is
      // already right, and the second, recursive request is saved.
      data.TotalSize = data.OwnSize, data.TotalCount = data.OwnCount;
      if (!node->Children.empty())
        engine->CalculateFolderFileSize(node->FolderId, true, data.TotalSize, data.TotalCount, CountFilter, nullptr);
      data.CountsKnown = true;
    }
    own = sizes ? data.OwnSize : data.OwnCount;
    total = sizes ? data.TotalSize : data.TotalCount;
  }
  return CountedLabel(base, sizes, !node->Children.empty(), own, total);
}

CRKFolderOnlineProbe::SProbe CRKFolderTreeCtrl::VolumeProbe(const NodePtr& volume) {
  CRKFolderOnlineProbe::SProbe probe;
  probe.Key = volume->GetKey();
  probe.Path = volume->Name;
  probe.Serial = volume->MediumSerial;
  if (volume->Type == FolderCtrlNode::eMedium) {
    // A medium is reached through the drive it is in: the path comes from the drive, the serial
    // from the medium. Without a drive the path stays empty.
    const NodePtr drive = volume->GetDrive();
    probe.Medium = true;
    probe.Path = drive ? drive->Name : CString();
  }
  return probe;
}

bool CRKFolderTreeCtrl::VolumeOnline(const NodePtr& volume) {
  // A medium with no drive offers no path to ask about, so it is taken as online and the probe is
  // not troubled.
  if (volume->Type == FolderCtrlNode::eMedium && !volume->GetDrive()) return true;
  return GetOnlineProbe()->Known(VolumeProbe(volume));
}

// What the engine's IsFolderOnline tests, asked through the probe: the
// folder's path on its medium.
bool CRKFolderTreeCtrl::FolderOnline(const FolderCtrlNode& node) {
  CRKEngine5* engine = Engine();
  CRKFolder5 record;
  // A folder whose record cannot be fetched shows as offline here, whereas HiddenByFlags leaves it
  // in the tree.
  if (!engine || engine->GetFolder(node.FolderId, &record) != 10001u) return false;
  CRKFolderOnlineProbe::SProbe probe{node.GetKey(), false, CString(record.URI().WindowsPath().c_str()),
                                     record.MediaSerialDW()};
  return GetOnlineProbe()->Known(probe);
}

int CRKFolderTreeCtrl::GetDisplayIcon(HTREEITEM hItem, bool bExpanded) {
  const NodePtr node = NodeOf(hItem);
  if (!node) return -1;
  switch (node->Type) {
    case FolderCtrlNode::eDatabase: return eIconDatabase;
    case FolderCtrlNode::eDrive: {
      int icon = eIconDrive;
      if (node->DriveType == DRIVE_REMOVABLE) icon = eIconDriveRemovable;
      if (node->DriveType == DRIVE_REMOTE) icon = eIconDriveNetwork;
      if (node->DriveType == DRIVE_CDROM) icon = eIconDriveCD;
      // The offline icon is the one right after the online icon, so the icon numbers must keep
      // each such pair together and in this order.
      return VolumeOnline(node) ? icon : icon + 1;
    }
    case FolderCtrlNode::eMedium: {
      const NodePtr drive = node->GetDrive();
      // The medium's icon follows the state of its drive; a medium without a drive gets the online
      // icon.
      return drive && !VolumeOnline(drive) ? eIconMediumOffline : eIconMedium;
    }
    default: break;
  }
  const NodePtr volume = node->GetVolume();
  // The volume is asked first. When it is offline the folder itself is not asked, which saves a
  // record lookup and a probe for each of its folders.
  const bool online = (!volume || VolumeOnline(volume)) && FolderOnline(*node);
  if (!online) return bExpanded ? eIconFolderOpenOffline : eIconFolderOffline;
  CRKEngine5* engine = Engine();
  // Pending has an icon only for folders that are online; the offline icons above win over it.
  const bool pending = engine && (engine->GetFolderFlags(node->FolderId) & 0x1) != 0;
  if (bExpanded) return pending ? eIconFolderOpenPending : eIconFolderOpen;
  return pending ? eIconFolderPending : eIconFolder;
}

void CRKFolderTreeCtrl::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  TVITEMW& item = info->item;
  // The control calls this while it paints, so an exception is logged here and must not travel
  // back into it.
  Guarded(
      [&] {
        if (item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
          const bool expanded = (GetItemState(item.hItem, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
          const int icon = GetDisplayIcon(item.hItem, expanded);
          // Both images are the same, so selecting an item does not change its icon; being open or
          // closed does.
          item.iImage = item.iSelectedImage = icon;
        }
        if ((item.mask & TVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
          const CString text = GetDisplayText(item.hItem);
          // cchTextMax counts the terminating zero: a buffer of 260 takes 259 characters, and a
          // longer label is cut there.
          const int length = std::min(text.GetLength(), item.cchTextMax - 1);
          std::copy_n(text.GetString(), length, item.pszText);
          item.pszText[length] = 0;
        }
      },
      __LINE__);
}

// ---- window messages

BOOL CRKFolderTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CRKObjectTreeBase::Create(dwStyle, rect, pParentWnd, nID)) return FALSE;
  // OnCreate may already have done the set-up during the base call; the flag keeps it from running
  // twice.
  if (!m_bWindowSetUp) SetUpWindow();
  return TRUE;
}

int CRKFolderTreeCtrl::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CRKObjectTreeBase::OnCreate(lpCreateStruct) == -1) return -1;
  SetUpWindow();
  return 0;
}

void CRKFolderTreeCtrl::SetUpWindow() {
  m_bWindowSetUp = true;
  // A probe made before the window (by a load with the offline filter) has
  // no window to tell its answers: the next look makes one that has.
  m_pOnline.reset();
  InitCommandBars();
  UpdateCommandBars();
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->CreateHotKeyManagerFromMenu(kFolderCtrlHotKeyMenu, *m_pHotKeys, false, false);
  // The images need the window handle, so they are set up here and not in the constructor.
  ApplyColorsAndImages();
  SwitchFolderThumbs(false);
  if (m_pDropTarget) m_pDropTarget->Register(this);
}

void CRKFolderTreeCtrl::OnDestroy() {
  ::KillTimer(m_hWnd, kReloadTimer);
  // The probe goes while the handle is still valid, because its worker posts to this window. The
  // drop target is revoked before the base class for the same reason: it is tied to the window.
  m_pOnline.reset();
  if (m_pDropTarget) m_pDropTarget->Revoke();
  CRKObjectTreeBase::OnDestroy();
}

void CRKFolderTreeCtrl::OnTimer(UINT_PTR nIDEvent) {
  // The reload timer works once: it is stopped before the load, so a load longer than the delay is
  // not followed by another. Other timers belong to the base class.
  if (nIDEvent != kReloadTimer) {
    CRKObjectTreeBase::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, kReloadTimer);
  // The view state and the current count filter are carried over, so a reload set off by an event
  // leaves the user's place in the tree alone.
  Load(true, CountFilter);
}

void CRKFolderTreeCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
  CRKObjectTreeBase::OnRButtonDown(nFlags, point);
  SetFocus();
}

LRESULT CRKFolderTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == FolderCtrlOnlineMessage()) return OnOnlineAnswer(wParam, lParam);
  return CRKObjectTreeBase::WindowProc(message, wParam, lParam);
}

LRESULT CRKFolderTreeCtrl::OnOnlineAnswer(WPARAM, LPARAM) {
  // The answer's contents are not read. Icons are callbacks, so the repaint asks for them again
  // and GetDisplayIcon gets the new state from the probe.
  Invalidate();
  return 0;
}

// ---- application events

int CRKFolderTreeCtrl::OnAppEvent(const SAppEvent& event) {
  Guarded(
      [&] {
        // The cast is made for whatever event arrives, but only the folder-tree cases look at the
        // pointer; for other events the data may be something else.
        const auto* node = static_cast<const NodePtr*>(event.m_pData);
        switch (event.m_nType) {
          case eAppEventSettingsChanged: ApplyColorsAndImages(); break;
          case eAppEventEngine:
            if (event.m_pEvent && event.m_pEvent->Major() == kFolderCtrlRepaintGroup && m_hWnd) {
              // Invalidate alone would leave the painting until the queue is idle; UpdateWindow
              // does it at once.
              Invalidate();
              UpdateWindow();
            }
            break;
          case eFolderTreeRebuild:
          case eFolderTreeNodeAdded:
          case eFolderTreeNodeRemoving:
            // Setting a timer with the same id starts the wait again, so a burst of added or
            // removed nodes ends in one reload instead of one for each.
            if (m_hWnd) ::SetTimer(m_hWnd, kReloadTimer, kReloadDelay, nullptr);
            break;
          case eFolderTreeNodeChanged:
            // Only a change of colours is handled here, and only for a node that has an item;
            // other changes to a node pass without effect.
            if (node && *node && ItemOfNode((*node)->Id) && event.m_pEvent &&
                event.m_pEvent->Data2() == kFolderCtrlColorHint) {
              RecolorBranch(*node);
              Invalidate();
            }
            break;
          case eFolderTreeNodeColors:
            if (node && *node) RecolorBranch(*node);
            Invalidate();
            break;
          case eFolderTreeNodeRenamed:
            // A new name can change the order among the siblings, so just the parent's children
            // are sorted again. The label is a callback and comes right with the repaint.
            if (node && *node)
              if (const NodePtr parent = (*node)->Parent.lock()) SortChildrenOf(ItemOfNode(parent->Id));
            Invalidate();
            break;
          case kSettingsChangedEvent:
            if (!m_hWnd) break;
            // Colours are applied at once, while the items wait for the timer. The sort mode is
            // cached before that, so the delayed load already inserts in the new order.
            LoadSettings(m_properties, m_strSettingsName);
            CacheSortMode();
            ApplyColorsAndImages();
            ::SetTimer(m_hWnd, kReloadTimer, kReloadDelay, nullptr);
            break;
          default: break;
        }
      },
      __LINE__);
  // The result is the same for handled, unknown and failed events, so the sender learns nothing of
  // an exception, which is in the log.
  return 0;
}
