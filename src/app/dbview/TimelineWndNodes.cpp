// CTimelineWnd: the nodes and levels, building the tree from the engine's
// timeline under the filter, loading with the kept state, finding, focus
// and the notifications (see TimelineWnd.h for the other parts).
#include <algorithm>
#include <map>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXNLSLocale.h"
#include "base/VXRegExp.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/TimelineWnd.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/resmanager/RKResManager.h"
#include "win32/OleDateTime.h"

namespace {

constexpr const char16_t* kTimelineNodesSource = u"TimelineWnd";

// Without a resource manager the text is empty, and the labels and level names built from it are
// empty too.
CString TimelineNodesString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

CString TimelineNodesNumbered(const char16_t* id, int value) {
  CString text = TimelineNodesString(id);
  CString number;
  number.Format(u"%d", value);
  // With a text such as "Week {0}" and the value 12 this gives "Week 12"; a text without the
  // placeholder comes back unchanged.
  text.Replace(u"{0}", number);
  return text;
}

// Gives null for a missing or closed engine, so callers need one test to treat both as having no
// data.
CRKTimeline* TimelineNodesTimeline(CRKEngine5* engine) { return engine && engine->IsOpen() ? engine->Timeline() : nullptr; }

}  // namespace

// ---- CTimelineWndNode

CTimelineWndNode::CTimelineWndNode(CTimelineWndLevel* pLevel, const CRKTimelineNode* pEngineNode) : m_pLevel(pLevel) {
  Set(pEngineNode);
}

VXGroupBase* CTimelineWndNode::Clone() const { return new CTimelineWndNode(*this); }

CTimelineWnd* CTimelineWndNode::Owner() const { return m_pLevel ? m_pLevel->m_pOwner : nullptr; }

bool CTimelineWndNode::IsLeafLevel() const { return m_pLevel && m_pLevel->IsLeaf(); }

// Copies the engine node's data, so drawing and measuring need no engine access for the texts. A
// null source leaves the node as it was. Flags, expansion, cached count and measured size are not
// touched.
void CTimelineWndNode::Set(const CRKTimelineNode* pEngineNode) {
  if (!pEngineNode) return;
  const CRKTimelineNode::SData& data = pEngineNode->Data();
  m_nID = pEngineNode->ID();
  m_strDesc = pEngineNode->Desc();
  m_key = SKey{data.key.type, data.key.year, data.key.value};
  m_strComment = data.comment;
  m_nIcon = data.icon;
  m_strName = Owner() ? Owner()->LabelOf(m_key) : CString();
}

// A collapsed node is itself visible; only its descendants are hidden. One collapsed ancestor
// anywhere up to the root is enough to hide a node.
bool CTimelineWndNode::IsVisible() const {
  const CTimelineWndNode* parent = ParentNode();
  return !parent || (parent->IsVisible() && parent->IsExpanded());
}

// Looks the node up by id on each call instead of keeping an engine pointer. Callers must expect
// null, for instance when the database is closed.
CRKTimelineNode* CTimelineWndNode::GetEngineNode() const {
  CRKTimeline* timeline = TimelineNodesTimeline(Owner() ? Owner()->Engine() : nullptr);
  return timeline ? timeline->GetNode(m_nID) : nullptr;
}

// The first call asks the engine under the timeline's lock, and later calls return the cached
// number until InvalidateCounts. Files are gathered as bits in one vector, so a file that is set
// twice counts once.
int CTimelineWndNode::GetCount() {
  if (Has(eFlagCountCached)) return m_nCount;
  m_nCount = 0;
  if (CRKTimeline* timeline = TimelineNodesTimeline(Owner() ? Owner()->Engine() : nullptr)) {
    VXCriticalSectionLock lock(&timeline->Data().lock);
    if (const CRKTimelineNode* node = timeline->GetNode(m_nID)) {
      CBitVector files;
      node->InnerCalculate(files);
      m_nCount = static_cast<int>(files.Count());
    }
  }
  // Set even when no timeline or engine node was found, so a count of 0 then stays until the flag
  // is cleared.
  SetFlag(eFlagCountCached, true);
  return m_nCount;
}

void CTimelineWndNode::ExpandPath(bool bExpand) {
  // The expansion is set on the node itself and on each ancestor. Opening the path this way brings
  // the node's own children into view as well.
  for (CTimelineWndNode* node = this; node; node = node->ParentNode()) node->m_nExpansion = bExpand ? 1 : 0;
  InvalidateSize(true);
}

void CTimelineWndNode::SetExpanded(bool bExpand, bool bRecursive) {
  m_nExpansion = bExpand ? 1 : 0;
  if (bRecursive)
    for (size_t i = 0; i < ChildCount(); ++i) ChildAt(i)->SetExpanded(bExpand, true);
  InvalidateSize(true);
}

void CTimelineWndNode::InvalidateSize(bool bRecursive) {
  m_bMeasured = false;
  if (bRecursive)
    for (size_t i = 0; i < ChildCount(); ++i) ChildAt(i)->InvalidateSize(true);
}

void CTimelineWndNode::InvalidateCounts() {
  // Walks up to the root because an ancestor's count takes in the files below it. The measured
  // sizes stay, so a count of a different width also needs InvalidateSize and a new layout.
  for (CTimelineWndNode* node = this; node; node = node->ParentNode()) node->SetFlag(eFlagCountCached, false);
}

void CTimelineWndNode::SetSelected(bool bSelected) {
  SetFlag(eFlagSelected, bSelected);
  // Selection covers the whole subtree, also below collapsed nodes. DeselectAll relies on this
  // when it clears only the root.
  for (size_t i = 0; i < ChildCount(); ++i) ChildAt(i)->SetSelected(bSelected);
}

CString CTimelineWndNode::GetIdText() const {
  CString text;
  text.Format(u"%ld", static_cast<LONG>(m_nID));
  return text;
}

// ---- CTimelineWndLevel

CTimelineWndNode* CTimelineWndLevel::GetPrevNode(const CTimelineWndNode* pNode) const {
  if (m_nodes.size() < 2) return nullptr;
  const auto it = std::find(m_nodes.begin(), m_nodes.end(), pNode);
  return it == m_nodes.end() || it == m_nodes.begin() ? nullptr : *(it - 1);
}

CTimelineWndNode* CTimelineWndLevel::GetNextNode(const CTimelineWndNode* pNode) const {
  if (m_nodes.size() < 2) return nullptr;
  const auto it = std::find(m_nodes.begin(), m_nodes.end(), pNode);
  return it == m_nodes.end() || it + 1 == m_nodes.end() ? nullptr : *(it + 1);
}

// ---- labels and levels

CString CTimelineWnd::LabelOf(const CTimelineWndNode::SKey& key) const {
  const bool shortNames = GetBool(ePropShortNames);
  switch (key.type) {
    case CTimelineWndNode::eTypeYear:
      // Two digits are used only from 1900 on: 2005 becomes "05", while 1850 is written out in
      // full.
      return COleDateTime(key.year, 1, 1, 0, 0, 0).Format(shortNames && key.year >= 1900 ? u"%y" : u"%Y");
    case CTimelineWndNode::eTypeHalfYear: return TimelineNodesNumbered(u"VXR_DBCLIENT_TIMELINE_HALFYEAR", key.value);
    case CTimelineWndNode::eTypeQuarter: return TimelineNodesNumbered(u"VXR_DBCLIENT_TIMELINE_QUARTER", key.value);
    case CTimelineWndNode::eTypeMonth:
      // The clamp keeps the date valid: a value of 0 is shown as January and 13 as December.
      return COleDateTime(key.year, std::clamp(key.value, 1, 12), 1, 0, 0, 0).Format(shortNames ? u"%b" : u"%B");
    case CTimelineWndNode::eTypeWeek: return TimelineNodesNumbered(u"VXR_DBCLIENT_TIMELINE_WEEK", key.value);
    case CTimelineWndNode::eTypeDay: {
      // The day's value counts from 1 within its year, so 1 is 1 January and 60 is 1 March, or 29
      // February in a leap year.
      const DATE first = static_cast<DATE>(COleDateTime(key.year, 1, 1, 0, 0, 0));
      return COleDateTime(first + (key.value - 1)).Format(shortNames ? u"%d %a" : u"%d %A");
    }
    default: return CString();
  }
}

// A null result means that the level is switched off in the settings; BuildNodes uses this to pass
// over that layer.
CTimelineWndLevel* CTimelineWnd::LevelOfType(int nType) const {
  for (const auto& level : m_levels)
    if (level->m_nType == nType) return level.get();
  return nullptr;
}

void CTimelineWnd::BuildLevels() {
  // Levels hold plain pointers to nodes, and nodes to their level. Callers rebuild the node lists
  // afterwards through BuildNodes, as this only creates empty levels.
  m_pHotNode = nullptr;
  m_levels.clear();
  m_levels.push_back(std::make_unique<CTimelineWndLevel>(this, -1, CTimelineWndNode::eTypeRoot,
                                                         TimelineNodesString(u"VXR_DBCLIENT_TIMELINE_LEVEL_CALENDAR"), 0));
  if (!m_pRoot) {
    CRKTimeline* timeline = TimelineNodesTimeline(Engine());
    m_pRoot = std::make_unique<CTimelineWndNode>(m_levels.front().get(), timeline ? timeline->Root() : nullptr);
    m_pRoot->m_nExpansion = 1;
    Notify(eNotifyExpansion, m_pRoot.get());
  } else {
    // The root outlives its level: clearing the list above destroyed the old one, so the pointer
    // has to be set anew before Owner is used again.
    m_pRoot->m_pLevel = m_levels.front().get();
  }
  struct SLevel {
    int type;
    const char16_t* name;
    int setting;  // 0: always shown
  };
  static constexpr SLevel kLevels[] = {
      {CTimelineWndNode::eTypeYear, u"VXR_DBCLIENT_TIMELINE_LEVEL_YEAR", 0},
      {CTimelineWndNode::eTypeHalfYear, u"VXR_DBCLIENT_TIMELINE_LEVEL_HALFYEAR", ePropShowHalfYears},
      {CTimelineWndNode::eTypeQuarter, u"VXR_DBCLIENT_TIMELINE_LEVEL_QUARTER", ePropShowQuarters},
      {CTimelineWndNode::eTypeMonth, u"VXR_DBCLIENT_TIMELINE_LEVEL_MONTH", 0},
      {CTimelineWndNode::eTypeWeek, u"VXR_DBCLIENT_TIMELINE_LEVEL_WEEK", ePropShowWeeks},
      {CTimelineWndNode::eTypeDay, u"VXR_DBCLIENT_TIMELINE_LEVEL_DAY", 0},
  };
  int index = 0;
  for (const SLevel& level : kLevels) {
    // Hidden levels use up no index. With half years, quarters and weeks off, year, month and day
    // get 0, 1 and 2.
    if (level.setting != 0 && !GetBool(level.setting)) continue;
    const DWORD flags = level.type == CTimelineWndNode::eTypeDay ? CTimelineWndLevel::kFlagLeaf : 0;
    m_levels.push_back(
        std::make_unique<CTimelineWndLevel>(this, index++, level.type, TimelineNodesString(level.name), flags));
  }
}

// ---- building under the filter

bool CTimelineWnd::IsExcluded(CTimelineWndNode* pNode) const {
  const bool hideEmpty = (m_filter.flags & eFilterHideEmpty) != 0;
  // Without a filter text only the count can exclude a node. GetCount works here although the node
  // has no parent yet, since it reaches the engine through the level.
  if (m_filter.text.IsEmpty()) return hideEmpty && pNode->GetCount() == 0;
  const CString& candidate = (m_filter.flags & eFilterComment) ? pNode->m_strComment : pNode->Name();
  bool matches = false;
  if (m_filter.mode == eModeRegExp) {
    matches = VXRegExp::MatchPattern(m_filter.text, candidate, false) == VXRegExp::ReMatch;
  } else {
    CString text = m_filter.text, label = candidate;
    // Both sides are put in upper case, so the plain modes ignore case.
    text.MakeUpper();
    label.MakeUpper();
    const int at = label.Find(text);
    if (at >= 0) {
      switch (m_filter.mode) {
        case eModeBegins: matches = at == 0; break;
        // The end of the label, not the end of its first occurrence: "05/2005" ends with "05".
        case eModeEnds: matches = label.Right(text.GetLength()) == text; break;
        default: matches = true; break;
      }
    }
  }
  // The count is tested last, so that the engine is asked only about nodes whose text matched.
  if (!matches) return true;
  return hideEmpty && pNode->GetCount() == 0;
}

// Builds the subtree from the bottom up and returns whether pNode is to be kept. A node that fails
// the filter still stays if any descendant passed, so a matching day keeps its month and year. The
// root is not tested.
bool CTimelineWnd::BuildNodes(CTimelineWndNode* pNode, const CRKTimelineNode* pEngineNode) {
  const bool excluded = pNode != m_pRoot.get() && IsExcluded(pNode);
  for (const VXGroupBase* base : pEngineNode->Children()) {
    const auto* child = static_cast<const CRKTimelineNode*>(base);
    CTimelineWndLevel* level = LevelOfType(child->Data().key.type);
    if (!level) {
      // The children of a switched off level are attached to the nearest shown ancestor: without
      // quarters and half years, months go straight under the year.
      BuildNodes(pNode, child);
      continue;
    }
    auto node = std::make_unique<CTimelineWndNode>(level, child);
    CTimelineWndNode* made = node.get();
    // A rejected node is freed here. It has no children then, so no level's list is left pointing
    // into the freed part.
    if (!BuildNodes(made, child)) continue;
    level->m_nodes.push_back(made);
    pNode->AddChild(node.release(), true);
    // Runs after the child is attached. pNode has no parent yet unless it is the root, so each
    // ancestor is opened in its own turn as it gains this branch.
    if (FilterInForce()) pNode->ExpandPath(true);
  }
  return !excluded || pNode->ChildCount() > 0;
}

// ---- loading

void CTimelineWnd::Load(bool bKeepState) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CTimelineWnd::Load", __LINE__, kTimelineNodesSource);
  CRKBusyScope busy(true, true, false);
  RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_TIMELINE_LOAD");
  ++m_nLoads;
  try {
    LoadTree(bKeepState);
  } catch (...) {
    // The exception ends here and goes to the log, if there is one. Callers get no sign of a
    // failed load and carry on with whatever tree was built.
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kTimelineNodesSource, u"...");
  }
}

void CTimelineWnd::LoadTree(bool bKeepState) {
  m_bDirty = false;
  ClearFindMatches();
  std::vector<CTimelineWndNode::SState> states;
  // The states have to be copied before ClearChildren destroys the nodes. The hot pointer is
  // dropped ahead of that for the same reason.
  if (bKeepState) CollectStates(states);
  m_pHotNode = nullptr;
  // A tip kept for a node id shows the files of the tree before this load.
  if (m_pThumbTip) m_pThumbTip->m_bOwnerFlag = false;
  if (m_pRoot) m_pRoot->ClearChildren();
  BuildLevels();
  if (CRKTimeline* timeline = TimelineNodesTimeline(Engine())) {
    // Held over the whole build, because BuildNodes walks the engine's own nodes. A filter that
    // hides empty nodes makes GetCount take the same lock again on this thread, so it has to allow
    // nested entry.
    VXCriticalSectionLock lock(&timeline->Data().lock);
    m_pRoot->Set(timeline->Root());
    BuildNodes(m_pRoot.get(), timeline->Root());
  }
  // With kept states the drawing is left out, as RestoreStates changes the expansion and lays
  // everything out again.
  UpdateLayout(false, !bKeepState);
  // Set before the states are restored, so that a stored state of the root can take this focus
  // away again in favour of another node.
  m_pRoot->SetFlag(CTimelineWndNode::eFlagFocused, true);
  if (bKeepState) RestoreStates(states, FilterInForce());
  Notify(eNotifyFocus, m_pRoot.get());
  Notify(eNotifySelection, m_pRoot.get());
  ClearFindMatches();
  if (m_hWnd) Invalidate(FALSE);
}

void CTimelineWnd::CollectStates(std::vector<CTimelineWndNode::SState>& states) const {
  if (!m_pRoot) return;
  // The root is handled apart from ForEachNode here, as in RestoreStates, GetFocusedNode,
  // ClearFocus and CollectSelection.
  states.push_back({m_pRoot->ID(), m_pRoot->m_nExpansion, m_pRoot->m_nFlags});
  ForEachNode([&](CTimelineWndNode* node) { states.push_back({node->ID(), node->m_nExpansion, node->m_nFlags}); });
}

// Under a filter the paths to what it kept stay open: a kept node that a
// stored collapse hid would not show what matched.
void CTimelineWnd::RestoreStates(const std::vector<CTimelineWndNode::SState>& states, bool bKeepExpanded) {
  if (!m_pRoot) return;
  // States are matched by id because the nodes themselves are new. A state whose node was filtered
  // out or has gone is skipped.
  std::map<int, CTimelineWndNode*> byId;
  byId.emplace(m_pRoot->ID(), m_pRoot.get());
  ForEachNode([&](CTimelineWndNode* node) { byId.emplace(node->ID(), node); });
  CTimelineWndNode* focused = nullptr;
  for (const CTimelineWndNode::SState& state : states) {
    const auto found = byId.find(state.id);
    if (found == byId.end()) continue;
    CTimelineWndNode* node = found->second;
    // With bKeepExpanded, a node opened by the build (1) and stored as collapsed (0) stays at 1;
    // otherwise the stored value wins.
    node->m_nExpansion = bKeepExpanded ? std::max(node->m_nExpansion, state.expansion) : state.expansion;
    // The cached count belongs to this load, not to the stored one.
    const DWORD kept = node->m_nFlags & CTimelineWndNode::eFlagCountCached;
    node->m_nFlags = (state.flags & ~(CTimelineWndNode::eFlagCountCached | CTimelineWndNode::eFlagHot)) | kept;
    node->InvalidateSize(false);
    if (node->Has(CTimelineWndNode::eFlagFocused)) focused = node;
  }
  // A collapsed root would hide the whole tree, so a stored collapse is overruled here.
  m_pRoot->m_nExpansion = 1;
  m_pRoot->InvalidateSize(true);
  // The layout must come before ScrollToNode, which needs the new positions and scroll ranges.
  UpdateLayout(false, false);
  ScrollToNode(focused ? focused : m_pRoot.get());
  if (m_hWnd) Invalidate(FALSE);
}

void CTimelineWnd::SetActive(bool bActive) {
  m_bActive = bActive;
  if (!bActive) return;
  // A tree marked as dirty is rebuilt with its state kept; otherwise the existing nodes are only
  // laid out again.
  if (m_bDirty)
    Load(true);
  else
    Relayout();
  if (m_hWnd) Invalidate(FALSE);
}

void CTimelineWnd::SetVertical(bool bVertical) {
  if (bVertical == m_bVertical) return;
  // Changed before UpdateLayout, since the measuring, the bars and the client extents all depend
  // on it.
  m_bVertical = bVertical;
  if (m_pRoot) m_pRoot->InvalidateSize(true);
  UpdateLayout(true, true);
}

void CTimelineWnd::SetFilter(const SFilter* pFilter) {
  const bool wasInForce = FilterInForce();
  m_filter = pFilter ? *pFilter : SFilter();
  const bool inForce = FilterInForce();
  // The unfiltered state is taken only when a filter comes into force, while the old tree still
  // stands. Going from one filter to another keeps that first copy, so removing the last filter
  // brings back the expansion, selection and focus from before the first.
  if (inForce && !wasInForce) {
    m_filterStates.clear();
    CollectStates(m_filterStates);
  }
  Load(pFilter != nullptr);
  if (!inForce && wasInForce) {
    // Load has just rebuilt the full tree, so nodes that the filter had dropped can be found by id
    // again.
    RestoreStates(m_filterStates, false);
    m_filterStates.clear();
  }
}

// ---- finding and focus

void CTimelineWnd::ClearFindMatches() {
  ForEachNode([](CTimelineWndNode* node) { node->SetFlag(CTimelineWndNode::eFlagFindMatch, false); });
}

void CTimelineWnd::FindText(const CString& text) {
  ClearFindMatches();
  CString wanted = text;
  wanted.MakeUpper();
  // An empty or blank text stops at this point, after the old marks were cleared.
  wanted.Trim();
  if (!wanted.IsEmpty() && m_pRoot) {
    CTimelineWndNode* start = GetFocusedNode();
    if (!start) {
      ForEachNode([&](CTimelineWndNode* node) {
        if (!start && node->Has(CTimelineWndNode::eFlagSelected)) start = node;
      });
    }
    if (!start) start = m_pRoot.get();
    const auto test = [&](VXGroupBase* base) {
      auto* node = static_cast<CTimelineWndNode*>(base);
      CString label = node->Name();
      label.MakeUpper();
      label.Trim();
      // Matches are only marked, and any number of nodes can be marked at once; the focus and the
      // scroll position stay as they are.
      if (label.Find(wanted) >= 0) node->SetFlag(CTimelineWndNode::eFlagFindMatch, true);
    };
    for (VXGroupBase* node = VXGroupBase::NextGroup(start); node; node = VXGroupBase::NextGroup(node)) test(node);
    // From the root the first pass saw every node already.
    if (start != m_pRoot.get())
      for (VXGroupBase* node = VXGroupBase::FirstChild(m_pRoot.get()); node && node != start;
           node = VXGroupBase::NextGroup(node))
        test(node);
  }
  if (m_hWnd) Invalidate(FALSE);
}

CTimelineWndNode* CTimelineWnd::GetFocusedNode() const {
  if (!m_pRoot) return nullptr;
  if (m_pRoot->Has(CTimelineWndNode::eFlagFocused)) return m_pRoot.get();
  CTimelineWndNode* focused = nullptr;
  ForEachNode([&](CTimelineWndNode* node) {
    if (!focused && node->Has(CTimelineWndNode::eFlagFocused)) focused = node;
  });
  return focused;
}

void CTimelineWnd::ClearFocus() {
  if (m_pRoot) m_pRoot->SetFlag(CTimelineWndNode::eFlagFocused, false);
  ForEachNode([](CTimelineWndNode* node) { node->SetFlag(CTimelineWndNode::eFlagFocused, false); });
  Notify(eNotifyFocus, nullptr);
}

void CTimelineWnd::DeselectAll() {
  if (m_pRoot) m_pRoot->SetSelected(false);
}

void CTimelineWnd::FocusNode(int nNodeId) {
  auto* node = m_pRoot ? static_cast<CTimelineWndNode*>(m_pRoot->FindGroup(nNodeId)) : nullptr;
  // For a node that already has the focus no notice is sent; it is only scrolled into place. An
  // unknown id clears the present focus and leaves none.
  if (node != GetFocusedNode()) {
    ClearFocus();
    if (!node) {
      if (m_hWnd) Invalidate(FALSE);
      return;
    }
    node->SetFlag(CTimelineWndNode::eFlagFocused, true);
  }
  if (!node) return;
  ScrollToNode(node);
  if (m_hWnd) Invalidate(FALSE);
}

// Vertical layout: the node's own position; horizontal: the offset of its
// level across (the node's position along the main axis as well, so that
// it comes into view there too).
void CTimelineWnd::ScrollToNode(const CTimelineWndNode* pNode) {
  if (!m_hWnd || !pNode) return;
  if (m_bVertical) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pNode->m_nPosition, 0};
    ::SetScrollInfo(m_hWnd, SB_VERT, &info, TRUE);
  } else {
    const int offset = pNode->m_pLevel ? pNode->m_pLevel->m_nOffset : 0;
    SCROLLINFO main{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pNode->m_nPosition, 0};
    ::SetScrollInfo(m_hWnd, SB_HORZ, &main, TRUE);
    SCROLLINFO cross{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, offset, 0};
    ::SetScrollInfo(m_hWnd, SB_VERT, &cross, TRUE);
  }
}

CTimelineWndNode* CTimelineWnd::FindFileNode(UINT nFileId) const {
  const CTimelineWndLevel* leaf = nullptr;
  for (const auto& level : m_levels)
    if (level->IsLeaf()) leaf = level.get();
  CRKTimeline* timeline = TimelineNodesTimeline(Engine());
  if (!leaf || leaf->m_nodes.empty() || !timeline) return nullptr;
  // Held over the whole loop, so the engine nodes cannot be changed under the same lock between
  // the lookup and the file test.
  VXCriticalSectionLock lock(&timeline->Data().lock);
  // Only days that were built are searched, so a file whose day was filtered out gives null. If
  // several days hold the file, the first one in the level's order is returned.
  for (CTimelineWndNode* node : leaf->m_nodes) {
    const CRKTimelineNode* engineNode = timeline->GetNode(node->ID());
    if (engineNode && engineNode->Data().files.Test(nFileId)) return node;
  }
  return nullptr;
}

void CTimelineWnd::CollectSelection(std::vector<CTimelineWndNode*>& nodes, bool bWithFocus, bool bTopOnly) const {
  if (!m_pRoot) return;
  const auto visit = [&](CTimelineWndNode* node) {
    const CTimelineWndNode* parent = node->ParentNode();
    const bool selected = node->Has(CTimelineWndNode::eFlagSelected);
    // With bTopOnly a selected year stands for its selected months and days. The branch below
    // still adds the focused node on its own when bWithFocus is set, and no node is added twice.
    if (selected && (!bTopOnly || !parent || !parent->Has(CTimelineWndNode::eFlagSelected)))
      nodes.push_back(node);
    else if (bWithFocus && node->Has(CTimelineWndNode::eFlagFocused))
      nodes.push_back(node);
  };
  visit(m_pRoot.get());
  ForEachNode(visit);
}

CString CTimelineWnd::GetNodeName(int nNodeId) const {
  const auto* node = m_pRoot ? static_cast<const CTimelineWndNode*>(m_pRoot->FindGroup(nNodeId)) : nullptr;
  return node ? node->Name() : CString();
}

void CTimelineWnd::Notify(WPARAM code, CTimelineWndNode* pNode) {
  if (!m_hWnd) return;
  CWnd* target = GetOwner();
  if (!target) target = GetParent();
  if (!target || !target->GetSafeHwnd()) return;
  SNotify notice{pNode, 0};
  // SendMessage returns only after the target has handled the notice, so the local structure lives
  // long enough; the receiver must not keep its address. The node in it can be null, as when
  // ClearFocus reports that nothing has the focus.
  target->SendMessage(NotifyMessage(), code, reinterpret_cast<LPARAM>(&notice));
}
