// CFPFVolders and CFCPFolders: the folders filter form and its panel (see
// FPFVolders.h).
#include "src/app/filterpanel/FPFVolders.h"

#include <functional>

#include "base/VXFileSystem.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "src/app/filterpanel/FPFVTreeParts.h"
#include "src/app/panes/RKFolderTreeCtrl.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxDialog.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

using FoldersFormItem = CRKQueryFolders::SItem;
using FoldersFormNode = CDBFolderTree::SNode;

// Shows the folder filter's entries as marks in a folder tree and turns the tree's marks back into
// entries. LoadFromQuery marks what the tree can show and puts the rest into m_kept, so that
// ApplyToQuery can write those entries back instead of losing them. ApplyToQuery first settles the
// kept entries, then walks the tree and appends what is still kept. The caption's tip lists the
// kept marks, since the tree does not show them. m_loading tells marks set by the form from marks
// set by the user, so that only the latter report a modification.
constexpr const char16_t* kFoldersDialogId = u"VXRMDLG_FILTERPANEL_FOLDERS";
constexpr const char16_t* kFoldersKeptTextId = u"VXR_FILTERPANEL_FOLDERS_KEPT";
constexpr DWORD kFoldersSuccess = 10001;
// The tree's marks 4 to 7 and the filter's modes 1 to 4, in step.
constexpr int kFoldersModeOfState = static_cast<int>(CRKQueryFolders::eModeInclude) - static_cast<int>(CRKObjectTreeBase::eStateIncluded);

// The mark states must stay consecutive from eStateIncluded to eStateExcludedBelow; states outside
// that range make no filter entry.
bool FoldersIsMark(int state) {
  return state >= CRKObjectTreeBase::eStateIncluded && state <= CRKObjectTreeBase::eStateExcludedBelow;
}

bool FoldersIsMode(int mode) { return mode >= CRKQueryFolders::eModeInclude && mode <= CRKQueryFolders::eModeExcludeTree; }

// Drives, media and folders by their node type in the tree, as the filter's kinds.
int FoldersNodeType(int kind) {
  switch (kind) {
    case CRKQueryFolders::eKindServer: return FoldersFormNode::eDrive;
    case CRKQueryFolders::eKindMedium: return FoldersFormNode::eMedium;
    case CRKQueryFolders::eKindFolder: return FoldersFormNode::eFolder;
    // No case above covers the kind, so the entry has no node type in the tree.
    default: return 0;
  }
}

// The catalogue still holds what the entry names: the folder, or top-level
// folders of the drive or medium (as the filter itself looks them up).
bool FoldersInCatalogue(CRKEngine5& engine, const FoldersFormItem& item) {
  std::vector<UINT> folders;
  switch (item.Kind) {
    case CRKQueryFolders::eKindFolder: {
      CRKFolder5 record;
      return engine.GetFolder(item.FolderId, &record) == kFoldersSuccess;
    }
    case CRKQueryFolders::eKindServer:
      // The typed null picks the call that takes a string as its third argument; the medium case
      // passes a serial number there. Success alone is not enough: an empty list means the
      // catalogue has no top-level folder for this drive.
      return engine.GetTopFolders(folders, item.Location.GetString(), static_cast<LPCWSTR>(nullptr)) ==
                 kFoldersSuccess &&
             !folders.empty();
    case CRKQueryFolders::eKindMedium:
      return engine.GetTopFolders(folders, item.Location.GetString(), static_cast<ULONG>(item.Serial)) ==
                 kFoldersSuccess &&
             !folders.empty();
    default: return false;
  }
}

// One line of the caption's tip for a kept mark.
CString FoldersKeptLine(CRKEngine5* engine, const FoldersFormItem& item) {
  if (item.Kind == CRKQueryFolders::eKindMedium)
    return item.Location + u" " + VXFileSystem::FormatVolumeSerialNumber(item.Serial);
  if (item.Kind != CRKQueryFolders::eKindFolder) return item.Location;
  CRKFolder5 record;
  if (engine && engine->GetFolder(item.FolderId, &record) == kFoldersSuccess)
    return CString(record.URI().WindowsPath().c_str());
  CString line;
  // Without an engine or a readable record the folder's number stands in for its path, so folder
  // 4711 appears as "4711" and the tip still has a line for it.
  line.Format(u"%u", item.FolderId);
  return line;
}

// The entry of a marked item; false for items of other node types.
bool FoldersEntryOf(const CDBFolderTree::NodePtr& node, int state, FoldersFormItem& item) {
  if (!node) return false;
  // Clearing the entry first leaves the fields its kind does not use at their defaults, whatever
  // the caller passed in.
  item = FoldersFormItem();
  // The caller must have checked the state with FoldersIsMark. With marks 4 to 7 and modes 1 to 4
  // the offset is 1 - 4 = -3, so mark 6 becomes mode 3; ShowMark subtracts the same offset to get
  // 6 again.
  item.Mode = state + kFoldersModeOfState;
  switch (node->Type) {
    case FoldersFormNode::eDrive:
      item.Kind = CRKQueryFolders::eKindServer;
      item.Location = node->Name;
      return true;
    case FoldersFormNode::eMedium: {
      const CDBFolderTree::NodePtr drive = node->GetDrive();
      item.Kind = CRKQueryFolders::eKindMedium;
      // A medium is identified by its drive's name together with its serial number; without a
      // drive node the name stays empty.
      item.Location = drive ? drive->Name : CString();
      item.Serial = node->MediumSerial;
      return true;
    }
    case FoldersFormNode::eFolder:
      item.Kind = CRKQueryFolders::eKindFolder;
      item.FolderId = node->FolderId;
      return true;
    default: return false;
  }
}

// Walks depth first, each parent before its children; a null item starts at the root level. The
// callback must not delete the item it gets, because its children and next sibling are read
// afterwards.
void FoldersVisit(CRKFolderTreeCtrl& tree, HTREEITEM item, const std::function<void(HTREEITEM)>& visit) {
  for (HTREEITEM child = item ? tree.GetChildItem(item) : tree.GetRootItem(); child;
       child = tree.GetNextSiblingItem(child)) {
    visit(child);
    FoldersVisit(tree, child, visit);
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CFPFVolders, CFilterContainerFormView)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFPFVolders::CFPFVolders(CFilterContainerPanel* panel)
    : CFilterContainerFormView(kTemplateId, kFoldersDialogId, panel),
      m_tree(std::make_unique<CRKFolderTreeCtrl>(u"shared")) {}

// Defined here, where the tree control's header is included, because unique_ptr needs the complete
// class to delete m_tree.
CFPFVolders::~CFPFVolders() = default;

void CFPFVolders::DoDataExchange(CDataExchange* pDX) {
  CFilterContainerFormView::DoDataExchange(pDX);
  DDX_Control(pDX, eCtrlPlace, m_place);
  DDX_Control(pDX, eCtrlReset, m_btnReset);
  DDX_Control(pDX, eCtrlSearch, m_search);
  DDX_Control(pDX, eCtrlFindPrev, m_btnFindPrev);
  DDX_Control(pDX, eCtrlFindNext, m_btnFindNext);
}

BOOL CFPFVolders::OnInitDialog() {
  // Raised for the whole set-up, so notices sent while the tree is created and loaded do not
  // report the filter as modified.
  m_loading = true;
  const BOOL done = CFilterContainerFormView::OnInitDialog();
  // A form in a panel gets no initial update: its controls are bound here.
  UpdateData(FALSE);
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetCaption(GetResData().Caption());
  SetUpControls();
  {
    CWaitCursor wait;
    CreateTree();
  }
  // The tree gets its resize rule after CreateTree, because its window does not come from the
  // dialog template.
  SetResize(eCtrlTree, XTP_ANCHOR_TOPLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  SetResize(eCtrlSearch, XTP_ANCHOR_BOTTOMLEFT, XTP_ANCHOR_BOTTOMRIGHT);
  for (int id : {eCtrlFindPrev, eCtrlFindNext, eCtrlReset}) SetResize(id, XTP_ANCHOR_BOTTOMRIGHT, XTP_ANCHOR_BOTTOMRIGHT);
  m_loading = false;
  return done;
}

void CFPFVolders::SetUpControls() {
  SetupResetButton(m_btnReset);
  SetupFindButton(m_btnFindPrev, true);
  SetupFindButton(m_btnFindNext, false);
  AddControlHelp(eCtrlSearch, u"#l_edit_filter");
  CString cue;
  if (m_search.GetSafeHwnd() && GetResData().GetControlHelpData(u"#l_edit_filter", cue)) m_search.SetCueBanner(cue);
}

void CFPFVolders::CreateTree() {
  const CRect place = treeforms::PlaceOf(*this, eCtrlPlace);
  // If the window cannot be created the form carries on without a tree; loading, applying and
  // event forwarding test the handle and then do nothing.
  if (!m_tree->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, place, this, eCtrlTree)) return;
  treeforms::ColorTree(*m_tree, Palette());
  m_tree->Properties().SetBool(CRKFolderTreeCtrl::CProperties::ePropShowCounts, true);
  m_tree->ApplyColorsAndImages();
  m_tree->Load(false, treeforms::ScopeOf(*this));
}

// An entry of an unknown mode marks nothing: shown as "not checkable" it
// would keep the user from marking that folder at all.
bool CFPFVolders::ShowMark(const FoldersFormItem& item) {
  // False can thus mean an unknown mode as well as a mark the tree did not take. LoadFromQuery
  // tests the mode again to tell them apart and keeps just the second sort.
  if (!FoldersIsMode(item.Mode)) return false;
  return m_tree->SetCheckState(FoldersNodeType(item.Kind), item.Mode - kFoldersModeOfState, item.FolderId,
                               item.Location, item.Serial);
}

void CFPFVolders::LoadFromQuery() {
  CRKQueryFolders* filter = treeforms::FilterOf<CRKQueryFolders>(*this);
  if (!filter || !m_tree->GetSafeHwnd()) return;
  m_loading = true;
  // Old marks and kept entries must go first, or entries of the previous query would mix with
  // those of the new one.
  m_tree->ResetChecks();
  m_kept.clear();
  for (const FoldersFormItem& item : filter->Params().Items)
    if (!ShowMark(item) && FoldersIsMode(item.Mode)) m_kept.push_back(item);
  m_tree->SetCountFilter(treeforms::ScopeOf(*this));
  ShowKeptMarksInTip();
  m_loading = false;
}

void CFPFVolders::SettleKeptMarks() {
  CRKEngine5* engine = treeforms::AppEngine();
  std::vector<FoldersFormItem> kept;
  // The former value is restored afterwards instead of false, so a call made during loading would
  // not end the loading state early.
  const bool loading = m_loading;
  m_loading = true;
  // An entry the tree can show now leaves the list and lives on as a tree mark. One it still
  // cannot show stays if the catalogue holds it, and is dropped otherwise.
  for (const FoldersFormItem& item : m_kept)
    if (!ShowMark(item) && engine && FoldersInCatalogue(*engine, item)) kept.push_back(item);
  m_loading = loading;
  m_kept.swap(kept);
  ShowKeptMarksInTip();
}

void CFPFVolders::ApplyToQuery() {
  CRKQueryFolders* filter = treeforms::FilterOf<CRKQueryFolders>(*this);
  if (!filter || !m_tree->GetSafeHwnd()) return;
  // This must come before the walk: an entry that becomes a tree mark here is then collected from
  // the tree. Settled after the walk, it would be in neither list and would be lost.
  SettleKeptMarks();
  CRKQueryFolders::SParams params;
  FoldersVisit(*m_tree, nullptr, [&](HTREEITEM hItem) {
    const int state = m_tree->GetCheckState(hItem);
    FoldersFormItem item;
    if (FoldersIsMark(state) && FoldersEntryOf(m_tree->NodeOf(hItem), state, item)) params.Items.push_back(item);
  });
  params.Items.insert(params.Items.end(), m_kept.begin(), m_kept.end());
  filter->SetParams(params);
}

void CFPFVolders::ShowKeptMarksInTip() {
  CFilterContainerPanel* panel = GetHostingPanel();
  if (!panel) return;
  CString tip;
  // With nothing kept the tip stays empty, and setting it removes the earlier text from the
  // caption.
  if (!m_kept.empty()) {
    CRKResManager* resources = CRKResManager::Instance();
    tip = resources ? resources->GetString(kFoldersKeptTextId) : CString(kFoldersKeptTextId);
    CRKEngine5* engine = treeforms::AppEngine();
    for (const FoldersFormItem& item : m_kept) tip += u"\n" + FoldersKeptLine(engine, item);
  }
  panel->SetCaptionTip(tip);
}

void CFPFVolders::OnAppEvent(const SAppEvent& event) {
  if (m_tree->GetSafeHwnd()) m_tree->OnAppEvent(event);
}

void CFPFVolders::Modified() {
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetModified(true);
}

void CFPFVolders::OnFindPrev() { treeforms::FindInTree(*this, eCtrlSearch, *m_tree, false); }

void CFPFVolders::OnFindNext() { treeforms::FindInTree(*this, eCtrlSearch, *m_tree, true); }

// Reset clears what the user can see and what he cannot: no kept mark
// survives it.
BOOL CFPFVolders::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // Each change of the search text restarts the delay, so the search runs once typing pauses and
  // not for every letter.
  if (code == EN_CHANGE && id == eCtrlSearch) {
    ::KillTimer(m_hWnd, kSearchTimer);
    ::SetTimer(m_hWnd, kSearchTimer, kSearchDelayMs, nullptr);
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
      case eCtrlReset:
        m_tree->ResetChecks();
        m_kept.clear();
        ShowKeptMarksInTip();
        // Reported explicitly because clearing m_kept sends no tree notice; a reset that removes
        // kept entries alone must still count as a change.
        Modified();
        return TRUE;
      case eCtrlFindPrev: OnFindPrev(); return TRUE;
      case eCtrlFindNext: OnFindNext(); return TRUE;
      default: break;
    }
  }
  return CFilterContainerFormView::OnCommand(wParam, lParam);
}

BOOL CFPFVolders::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (treeforms::IsMarkNotice(lParam, eCtrlTree)) {
    // The notice also comes for marks set by code, so m_loading decides whether it was a change by
    // the user.
    if (!m_loading) Modified();
    *pResult = 0;
    return TRUE;
  }
  return CFilterContainerFormView::OnNotify(wParam, lParam, pResult);
}

void CFPFVolders::OnTimer(UINT_PTR nIDEvent) {
  // Other timers belong to the base class. The search timer is stopped before searching because a
  // Windows timer would otherwise keep firing.
  if (nIDEvent != kSearchTimer) {
    CFilterContainerFormView::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, kSearchTimer);
  OnFindNext();
}

void CFPFVolders::OnDestroy() {
  // Stays true from here on, so notices the tree sends while it is being destroyed do not mark the
  // panel as modified.
  m_loading = true;
  ::KillTimer(m_hWnd, kSearchTimer);
  CFilterContainerFormView::OnDestroy();
}

CFCPFolders::CFCPFolders(CFilterContainerBase* container)
    : CFilterContainerFormPanel(kPanelId, kFilterId, container, u"FOLDERS") {}

CFPFVolders* CFCPFolders::GetFoldersForm() const { return dynamic_cast<CFPFVolders*>(GetForm()); }

CFilterContainerFormView* CFCPFolders::NewForm() { return new CFPFVolders(this); }
