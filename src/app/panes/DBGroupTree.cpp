// CDBGroupTree: its nodes, the load from the open database, the lookups,
// the colours and the counts. The events are in DBGroupTreeEvents.cpp.
#include "src/app/panes/DBGroupTree.h"

#include <algorithm>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKEngineColors.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "sq/RKSQLite.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"

namespace {

// GetGroup and GetGroupColorCodeSettings report success with this one value; each other result is
// handled as "no data", not as an exception.
constexpr DWORD kGroupTreeSuccess = 10001;
constexpr UINT kGroupTreeNoColors = 0;
// In milliseconds, as GetTickCount64 counts.
constexpr ULONGLONG kGroupTreePeekSpacing = 1000;
constexpr UINT kGroupTreePeekCheckEvery = 64;

COrvidaApp* GroupTreeApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Without an application object, settings, the property or a value in it, the fallback is used, so
// a model with its own engine and sink still gets colours.
COLORREF GroupTreeSetting(int id, COLORREF fallback) {
  COrvidaApp* app = GroupTreeApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : fallback;
}

}  // namespace

// ---- nodes

CDBGroupTree::SNode::SNode() = default;
CDBGroupTree::SNode::~SNode() = default;

// The child is not taken out of an earlier parent; a caller that moves a node must do that first.
// The link upwards is weak, so parent and child do not keep each other alive.
void CDBGroupTree::SNode::AddChild(const NodePtr& child) {
  child->Parent = weak_from_this();
  Children.push_back(child);
}

void CDBGroupTree::SNode::RemoveChild(const NodePtr& child, bool clear) {
  const auto found = std::find(Children.begin(), Children.end(), child);
  if (found == Children.end()) return;
  // Before the erase, because child may be a reference to the very element of Children that the
  // erase removes. Without clear, the child keeps its old Parent until AddChild sets a new one.
  if (clear) child->Clear();
  Children.erase(found);
}

// The whole sub-tree is taken apart, so a node still held elsewhere survives alone, with no parent
// and no children. The counts and eFlagCountsKnown stay; only the file sets and their flag go.
void CDBGroupTree::SNode::Clear() {
  OwnFiles.reset();
  Files.reset();
  Flags &= ~eFlagFileSetsKept;
  Parent.reset();
  for (const NodePtr& child : Children) child->Clear();
  Children.clear();
}

CString CDBGroupTree::SNode::GetKey() const {
  CString key;
  // Category 12 gives "cat12".
  key.Format(u"cat%lu", static_cast<DWORD>(CategoryId));
  return key;
}

bool CDBGroupTree::SNode::AcceptsCategories(bool keywordMode) const {
  if (keywordMode) {
    if (CategoryFlags & eCategoryKeywordChild) return true;
    return !(DataDrivenFlags & eDataDrivenChild) && CategoryId != 1;
  }
  // Tested before the refusals below, so a keyword category accepts others even if it is also a
  // system or data-driven one.
  if (CategoryFlags & (eCategoryKeywordRoot | eCategoryKeywordChild)) return true;
  if ((DataDrivenFlags & eDataDrivenRoot) || Type == eBuilder || (Flags & eFlagAlias)) return false;
  return !((CategoryFlags & eCategorySystem) && Type != eAllFiles);
}

bool CDBGroupTree::SNode::AcceptsFiles() const {
  if (Type == eBuilder || (CategoryFlags & (eCategoryDataDrivenAuto | eCategorySealed))) return false;
  // A system category takes files only as a keyword child: flags 0x20 are refused and 0x20020
  // accepted, while 0x60 already failed above on the sealed bit.
  return !((CategoryFlags & eCategorySystem) && !(CategoryFlags & eCategoryKeywordChild));
}

void CDBGroupTree::SNode::CalcCounts(bool keepFileSets) {
  // m_tree is null once the model has let the node go; the node then keeps the counts it had.
  CRKEngine5* engine = m_tree ? m_tree->Engine() : nullptr;
  if (!engine) return;
  CSQLiteTransaction transaction(&engine->DB(), false, u"CDBGroupTree::SNode::CalcCounts", __LINE__);
  // Unknown stays unknown: a count of 0 would say the category is empty.
  if (!transaction.BeginTrans(false, true)) return;
  OwnFileCount = FileCount = 0;
  if (keepFileSets) {
    if (OwnFiles) OwnFiles->Clear();
    if (Files) Files->Clear();
  } else {
    Flags &= ~eFlagFileSetsKept;
    OwnFiles.reset();
    Files.reset();
  }
  // Set before the category is read, so that the early return below leaves 0 and 0 as a known
  // answer and the read is not repeated at each request.
  Flags |= eFlagCountsKnown;
  CRKGroup5 record;
  if (engine->GetGroup(CategoryId, &record) != kGroupTreeSuccess) return;
  CBitVector own, all;
  record.GetFiles(engine->Catalog(), own);
  record.Calculate(engine->Catalog(), all, false);
  // Both counts are taken before the vectors are moved into the node below.
  OwnFileCount = own.Count();
  FileCount = all.Count();
  if (keepFileSets) {
    OwnFiles = std::make_unique<CBitVector>(std::move(own));
    Files = std::make_unique<CBitVector>(std::move(all));
    Flags |= eFlagFileSetsKept;
  }
  Flags &= ~(eFlagAlias | eFlagInError);
  if (record.Alias() != 0) Flags |= eFlagAlias;
  if (record.InError()) Flags |= eFlagInError;
}

// ---- the model

CDBGroupTree::CDBGroupTree() : CDBGroupTree(nullptr, {}) {}

CDBGroupTree::CDBGroupTree(CRKEngine5* engine, AppEventSink sink)
    : m_engine(engine), m_sink(std::move(sink)), m_root(std::make_shared<SNode>()) {
  // CreateNode sets m_tree only on nodes it makes, and the root is not one of them.
  m_root->m_tree = this;
}

CDBGroupTree::~CDBGroupTree() {
  // A node a control still holds counts no more.
  m_nodes.ForEach([](const NodePtr& node) { node->m_tree = nullptr; });
  // The root is in m_nodes only after a load has put it there, so it is released separately.
  m_root->m_tree = nullptr;
  m_root->Clear();
}

// May return null. LoadFromDB, CalcCounts and ReadSettings check for that; the functions that
// build nodes rely on an engine being there.
CRKEngine5* CDBGroupTree::Engine() const {
  if (m_engine) return m_engine;
  COrvidaApp* app = GroupTreeApp();
  return app ? app->GetEngine() : nullptr;
}

CTZLLogfile* CDBGroupTree::Log() const {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) return log;
  CRKEngine5* engine = Engine();
  return engine ? engine->Log() : nullptr;
}

// Read once per load or event, not once per node.
void CDBGroupTree::ReadSettings() {
  // Must run before nodes are built or updated: ReadColors takes its defaults from m_panel, and
  // TypeOf compares with the two ids kept here.
  const SPanelColors defaults;
  m_panel = {GroupTreeSetting(CAppSettings::ePrefPanelTextDark, defaults.text),
             GroupTreeSetting(CAppSettings::ePrefPanelBackgroundDark, defaults.back)};
  CRKEngine5* engine = Engine();
  m_builderId = engine ? engine->GetBuilderGroupOid() : 0;
  m_keywordsId = engine ? engine->GetKeywordsGroupOid() : 0;
}

void CDBGroupTree::Raise(int type, const NodePtr* node, int param, int value, VXEvent* event) {
  SAppEvent record(type, const_cast<NodePtr*>(node), param, value, nullptr, nullptr, event);
  // A sink replaces the application's dispatcher; with neither, the event is dropped.
  if (m_sink) {
    m_sink(record);
  } else if (COrvidaApp* app = GroupTreeApp()) {
    app->DispatchAppEvent(record, false);
  }
}

void CDBGroupTree::RaiseColorsChanged(const NodePtr& node) {
  // A local object whose address goes into the event, so a listener must not keep the pointer.
  VXEvent change(SEventID{CRKEngine5::kEventGroup, CRKEngine5::eEventGroupChanged}, 0u, 0u, nullptr, nullptr, nullptr,
                 100, 0);
  Raise(eGroupTreeNodeColors, &node, 0, 0, &change);
}

void CDBGroupTree::Empty() {
  m_nodes.ForEach([this](const NodePtr& node) {
    // The root object is reused by the next load and keeps its m_tree. The others lose it, so that
    // CalcCounts on a node still held returns at once.
    if (node != m_root) node->m_tree = nullptr;
  });
  m_nodes.Clear();
  // Ids start again at 1, so an id kept from before may name a different node after a reload.
  m_nextId = 1;
  m_root->Clear();
}

bool CDBGroupTree::FindNode(UINT id, NodePtr& node) const {
  node = m_nodes.Find(id);
  return static_cast<bool>(node);
}

CDBGroupTree::NodePtr CDBGroupTree::FindCategory(UINT categoryId) const {
  if (categoryId == 0 || categoryId == m_root->CategoryId) return m_root;
  std::vector<const SNode*> open{m_root.get()};
  while (!open.empty()) {
    const SNode* node = open.back();
    open.pop_back();
    // Pushed last to first, so that the first child is popped first. With children A (holding A1)
    // and B, the order is A, A1, B; if two nodes share a category id, the earlier one is returned.
    for (auto child = node->Children.rbegin(); child != node->Children.rend(); ++child) open.push_back(child->get());
    if (node != m_root.get() && node->CategoryId == categoryId) return const_cast<SNode*>(node)->shared_from_this();
  }
  return nullptr;
}

void CDBGroupTree::InvalidateCounts(const NodePtr& node, bool recursive) {
  if (!node) return;
  // Only the flag goes: the old numbers and file sets stay in the node until CalcCounts runs
  // again.
  node->Flags &= ~SNode::eFlagCountsKnown;
  if (!recursive) return;
  for (const NodePtr& child : node->Children) InvalidateCounts(child, true);
}

// ---- the load

void CDBGroupTree::LoadFromDB() {
  CTZLogfileMethodTracker tracker(Log(), 2, u"CDBGroupTree::LoadFromDB", __LINE__, RK_SOURCE_FILE);
  Empty();
  CRKEngine5* engine = Engine();
  if (!engine) return;
  ReadSettings();
  // Needed before LoadTopLevel, which puts this id at the head of its list.
  m_root->CategoryId = engine->GetAllGroupOid();
  m_lastPeek = ::GetTickCount64();
  m_loading = true;
  try {
    LoadTopLevel();
    m_loading = false;
  } catch (...) {
    // Reset before the event is raised. Left true, it would make CreateNode skip its search for an
    // existing child and UpdateNode hold back colour events.
    m_loading = false;
    // Part of the categories shown as if it were all of them would mislead:
    // the trees show nothing and rebuild.
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    Empty();
    Raise(eGroupTreeRebuild, nullptr, 0, 0, nullptr);
  }
}

void CDBGroupTree::LoadTopLevel() {
  // Outside the loop's try: a throw here reaches LoadFromDB and empties the model, while one for a
  // single category costs only that category.
  if (m_readFault) m_readFault(0);
  std::vector<UINT> ids;
  Engine()->GetTopLevelGroups(ids);
  // The all-files category goes first; its record fills m_root and enters it in the table before
  // the others are hung below it.
  ids.insert(ids.begin(), m_root->CategoryId);
  for (UINT id : ids) {
    PeekMessagesNowAndThen();
    try {
      LoadTopLevelCategory(id);
    } catch (...) {
      if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
  }
}

void CDBGroupTree::LoadTopLevelCategory(UINT categoryId) {
  if (m_readFault) m_readFault(categoryId);
  CRKGroup5 record;
  if (Engine()->GetGroup(categoryId, &record) != kGroupTreeSuccess) return;
  bool added = false;
  CreateNode(nullptr, record, added);
}

void CDBGroupTree::PeekMessagesNowAndThen() {
  // The clock is looked at every so many categories only.
  if (++m_sincePeekCheck < kGroupTreePeekCheckEvery) return;
  m_sincePeekCheck = 0;
  const ULONGLONG now = ::GetTickCount64();
  if (now - m_lastPeek <= kGroupTreePeekSpacing) return;
  // PM_NOREMOVE leaves the message in the queue; the call itself shows Windows that the thread
  // still responds. It also delivers messages sent from other threads, so window procedures may
  // run in the middle of a load.
  MSG msg;
  ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  m_lastPeek = ::GetTickCount64();
}

// ---- nodes from records

CDBGroupTree::NodePtr CDBGroupTree::CreateNode(const NodePtr& parent, CRKGroup5& record, bool& added) {
  added = false;
  // A load meets each category once (a record holds each child id once);
  // an added category may have a node already.
  if (parent && !m_loading) {
    for (const NodePtr& child : parent->Children)
      if (child->CategoryId == record.Oid()) {
        // Only the node's own data is refreshed; its children are left as they are.
        UpdateNode(child, record, false);
        return child;
      }
  }
  // The all-files record fills the existing root, which keeps Id 0; new nodes count from 1.
  NodePtr node = m_root;
  if (record.Oid() != Engine()->GetAllGroupOid()) {
    node = std::make_shared<SNode>();
    node->Id = m_nextId++;
    node->m_tree = this;
  }
  // In the table before UpdateNode, which may raise a colour event, so a listener can find the id.
  // The node has no Parent yet at that point.
  m_nodes.Put(node->Id, node);
  UpdateNode(node, record, m_loading);
  // Recursive through CreateChildren: the sub-tree is complete before the node is attached to its
  // parent.
  CreateChildren(node, record);
  if (parent)
    parent->AddChild(node);
  else if (node != m_root)
    m_root->AddChild(node);
  added = true;
  return node;
}

void CDBGroupTree::CreateChildren(const NodePtr& node, const CRKGroup5& record) {
  CRKEngine5* engine = Engine();
  for (UINT childId : record.Children()) {
    PeekMessagesNowAndThen();
    try {
      if (m_readFault) m_readFault(childId);
      CRKGroup5 child;
      // A failed result skips the category without a log entry; only exceptions are logged.
      if (engine->GetGroup(childId, &child) != kGroupTreeSuccess) continue;
      bool added = false;
      CreateNode(node, child, added);
    } catch (...) {
      // That category (and what lies below it) is left out; its siblings load.
      if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
  }
}

int CDBGroupTree::TypeOf(UINT categoryId) const {
  if (categoryId == Engine()->GetAllGroupOid()) return SNode::eAllFiles;
  if (categoryId == m_builderId) return SNode::eBuilder;
  if (categoryId == m_keywordsId) return SNode::eKeywords;
  return SNode::eOther;
}

// A node built during a load has no colours to compare with: its colours
// are read once, and its children read their own as they are made.
void CDBGroupTree::UpdateNode(const NodePtr& node, CRKGroup5& record, bool loading) {
  CRKEngine5* engine = Engine();
  node->Type = TypeOf(record.Oid());
  const DWORD oldColorFlags = node->Flags & (SNode::eFlagTextColor | SNode::eFlagBackColor);
  // This also clears eFlagCountsKnown, so the zeros set next mean "not counted yet", not "empty".
  node->Flags = oldColorFlags;  // ReadColors compares with the old flags, then sets them
  node->OwnFileCount = node->FileCount = 0;
  node->CategoryId = record.Oid();
  node->Name = record.Name();
  node->Description = record.Description();
  node->SortSequence = record.SortSequence();
  node->CategoryFlags = record.Flags();
  if (record.InError()) node->Flags |= SNode::eFlagInError;
  if (!record.Expression(engine->Catalog()).IsEmpty()) node->Flags |= SNode::eFlagFormula;
  node->DataDrivenFlags = 0;
  // The root bit wins: flags 0xC000 hold both bits but give eDataDrivenRoot alone.
  if (node->CategoryFlags & SNode::eCategoryDataDrivenRoot)
    node->DataDrivenFlags |= SNode::eDataDrivenRoot;
  else if (node->CategoryFlags & SNode::eCategoryDataDrivenChild)
    node->DataDrivenFlags |= SNode::eDataDrivenChild;
  VXDataGrouperManager* dataGroups = engine->DataGrouperManager();
  if (dataGroups && dataGroups->IsGroupPending(node->CategoryId)) node->DataDrivenFlags |= SNode::eDataDrivenPending;
  const bool changed = ReadColors(*node, &record);
  if (!changed || loading) return;
  if (!m_suspended) RaiseColorsChanged(node);
  // Runs while suspended too: the colours are applied down the sub-tree and only the events are
  // withheld.
  UpdateChildColors(node);
}

// The panel colours unless the category has colours of its own. A record
// without colour coding is not asked about again: the engine answers mode 0.
bool CDBGroupTree::ReadColors(SNode& node, const CRKGroup5* record) {
  const bool hadText = node.Flags & SNode::eFlagTextColor, hadBack = node.Flags & SNode::eFlagBackColor;
  const COLORREF oldText = node.TextColor, oldBack = node.BackColor;
  // Set first, so each early return leaves the panel colours and no colour flags.
  node.TextColor = m_panel.text;
  node.BackColor = m_panel.back;
  node.Flags &= ~(SNode::eFlagTextColor | SNode::eFlagBackColor);
  // Losing its own colours counts as a change; a different panel colour alone does not.
  if (record && record->ColorCodeSettings() == kGroupTreeNoColors) return hadText || hadBack;
  UINT mode = kGroupTreeNoColors;
  CRKEngineColors::SColorData colors;
  if (Engine()->GetGroupColorCodeSettings(node.CategoryId, mode, colors, false) != kGroupTreeSuccess ||
      mode == kGroupTreeNoColors)
    return hadText || hadBack;
  // A background alone still needs a text that can be read on it. The
  // colours shown are compared, so that such a category does not count as
  // changed at every look.
  const COLORREF text = colors.backcolorvalid && !colors.textcolorvalid ? CRKPaintManager::InvertColor(colors.backcolor)
                                                                        : colors.textcolor;
  // With only a background set, the inverted text is stored without eFlagTextColor. The next look
  // computes the same text and finds the same flags, so nothing has changed.
  const bool changed = hadText != colors.textcolorvalid || hadBack != colors.backcolorvalid || oldText != text ||
                       oldBack != colors.backcolor;
  node.TextColor = text;
  node.BackColor = colors.backcolor;
  if (colors.textcolorvalid) node.Flags |= SNode::eFlagTextColor;
  if (colors.backcolorvalid) node.Flags |= SNode::eFlagBackColor;
  return changed;
}

void CDBGroupTree::UpdateChildColors(const NodePtr& node) {
  for (const NodePtr& child : node->Children) {
    // No record is at hand, so the engine is asked for each child.
    const bool changed = ReadColors(*child, nullptr);
    // Goes down even if this child did not change, and raises the events of deeper nodes before
    // the child's own.
    if (!child->Children.empty()) UpdateChildColors(child);
    if (changed && !m_suspended) RaiseColorsChanged(child);
  }
}
