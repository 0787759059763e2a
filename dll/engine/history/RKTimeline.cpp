/*
 * Gives the calendar nodes their order, names, file sets and stored form, and the timeline its
 * start, its end and its lookups. PartDT splits a date into the numbers that node keys are made
 * of, and a node's files are the union of the sets in its subtree. Tree and maps share one lock,
 * which the public readers take and then enter again through nested calls, so it has to stay
 * re-entrant. The Inner functions take no lock and rely on their caller for it.
 */
#include "engine/history/RKTimeline.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/RKFile.h"
#include "base/VXNLS.h"
#include "win32/CrtStrftime.h"

namespace {

// Written first in every record, so that Load knows whether a week follows the files. A further
// field belongs at the end, with a higher number and its own test in Load.
constexpr WORD kTimelineNodeVersion = 2;

// The date through the run time's strftime; empty for a date that is not valid.
CString TimelineFormatDate(const COleDateTime& date, const char16_t* format) {
  if (date.GetStatus() != COleDateTime::valid) return CString();
  // tm counts years from 1900 and months, weekdays and days of the year from 0, COleDateTime the
  // last three from 1. Friday 1 March 2024 gives year 124, month 2, weekday 5 and day of the year
  // 60.
  std::tm t{};
  t.tm_year = date.GetYear() - 1900;
  t.tm_mon = date.GetMonth() - 1;
  t.tm_mday = date.GetDay();
  t.tm_wday = date.GetDayOfWeek() - 1;
  t.tm_yday = date.GetDayOfYear() - 1;
  char16_t buffer[128] = {};
  // A result of 0 also means the text did not fit, and the buffer's content is then undefined.
  if (wcsftime(buffer, 128, format, &t) == 0) return CString();
  return CString(buffer);
}

CString TimelineNumber(int value) {
  CString text;
  text.Format(u"%d", value);
  return text;
}

// The sub-tree's sets that hold files, parents before children.
void TimelineNodeFilledSets(const CRKTimelineNode& node, std::vector<const CBitVector*>& sets) {
  // The pointers lead into the nodes themselves, so they hold only while the tree stays unchanged.
  if (!node.Data().files.IsEmpty()) sets.push_back(&node.Data().files);
  for (const VXGroupBase* child : node.Children()) TimelineNodeFilledSets(*static_cast<const CRKTimelineNode*>(child), sets);
}


}  // namespace

// ---- node

bool CRKTimelineNode::SKey::operator<(const SKey& other) const {
  if (type != other.type) return type < other.type;
  if (year != other.year) return year < other.year;
  // The types are equal by now, so both sides pick the same field. The week of 29 January 2024
  // gives two keys with week 4, which only the month, 1 or 2, tells apart.
  const int mine = type == eWeek ? week : value;
  const int theirs = other.type == eWeek ? other.week : other.value;
  if (mine != theirs) return mine < theirs;
  return month < other.month;
}

CRKTimelineNode::CRKTimelineNode(CRKTimeline* timeline) : m_timeline(timeline) {}

// The copy names the same timeline but is not entered in its maps.
CRKTimelineNode::CRKTimelineNode(const CRKTimelineNode& other)
    : VXGroupBase(other), m_timeline(other.m_timeline), m_data(other.m_data) {}

CRKTimelineNode::~CRKTimelineNode() = default;

VXGroupBase* CRKTimelineNode::Clone() const { return new CRKTimelineNode(*this); }

CRKTimelineNode* CRKTimelineNode::CreateInstance() const { return new CRKTimelineNode(m_timeline); }

CRKTimelineNode& CRKTimelineNode::operator=(const CRKTimelineNode& other) {
  if (this != &other) {
    m_timeline = other.m_timeline;
    m_data = other.m_data;
  }
  return *this;
}

CString CRKTimelineNode::GetName() const {
  std::unique_ptr<VXCriticalSectionLock> lock;
  if (m_timeline) lock = std::make_unique<VXCriticalSectionLock>(&m_timeline->Data().lock);
  const SKey& key = m_data.key;
  switch (key.type) {
    case eYear:
    case eHalfYear:
    case eQuarter:
    case eWeek:
      // A week shows its ISO number, not the week it is sorted by.
      return TimelineNumber(key.value);
    case eMonth:
      return TimelineFormatDate(COleDateTime(key.year, key.value, 1, 0, 0, 0), u"%B");
    case eDay: {
      COleDateTime day(key.year, 1, 1, 0, 0, 0);
      // A day's value is its day of the year: 61 in 2024 is 60 days after 1 January, so the name
      // is made from 1 March.
      if (day.GetStatus() == COleDateTime::valid) day = COleDateTime(DATE(day) + (key.value - 1));
      return TimelineFormatDate(day, u"%d %A");
    }
    default:
      return CString();
  }
}

void CRKTimelineNode::SortChildren(bool recursive) {
  std::unique_ptr<VXCriticalSectionLock> lock;
  if (m_timeline) lock = std::make_unique<VXCriticalSectionLock>(&m_timeline->Data().lock);
  std::stable_sort(m_Children.begin(), m_Children.end(), [](const VXGroupBase* a, const VXGroupBase* b) {
    return *static_cast<const CRKTimelineNode*>(a) < *static_cast<const CRKTimelineNode*>(b);
  });
  if (recursive)
    for (VXGroupBase* child : m_Children) static_cast<CRKTimelineNode*>(child)->SortChildren(true);
}

void CRKTimelineNode::Calculate(CBitVector& out) const {
  std::unique_ptr<VXCriticalSectionLock> lock;
  if (m_timeline) lock = std::make_unique<VXCriticalSectionLock>(&m_timeline->Data().lock);
  // InnerCalculate only adds bits, so old content has to go first.
  out.Reset();
  InnerCalculate(out);
}

// The output grows once to the largest set: or-ed in one by one, each
// larger day would copy it afresh.
void CRKTimelineNode::InnerCalculate(CBitVector& out) const {
  std::vector<const CBitVector*> sets;
  TimelineNodeFilledSets(*this, sets);
  UINT size = out.Size();
  for (const CBitVector* set : sets) size = std::max(size, set->Size());
  if (size > out.Size()) out.Resize(size);
  for (const CBitVector* set : sets) out |= *set;
}

bool CRKTimelineNode::DetachChild(CRKTimelineNode* child) {
  auto found = std::find(m_Children.begin(), m_Children.end(), child);
  if (found == m_Children.end()) return false;
  m_Children.erase(found);
  // Searched by pointer rather than by key, so no entry is left that leads to a child the caller
  // may delete next. The timeline's own maps are not touched here.
  for (auto entry = m_ChildIndex.begin(); entry != m_ChildIndex.end();) {
    if (entry->second == child)
      entry = m_ChildIndex.erase(entry);
    else
      ++entry;
  }
  child->m_pParent = nullptr;
  return true;
}

void CRKTimelineNode::PartDT(const COleDateTime& date, bool sundayFirst, SDTParts& parts) {
  parts = SDTParts();
  parts.year = date.GetYear();
  parts.month = date.GetMonth();
  parts.halfyear = parts.month < 7 ? 1 : 2;
  // Whole division groups the months by three: August gives 7 / 3 + 1 = 3.
  parts.quarter = (parts.month - 1) / 3 + 1;
  // strftime's %U and %W: weeks begin on Sunday or Monday, days before the
  // first such day are in week 0.
  if (date.GetStatus() == COleDateTime::valid) {
    const int yday = date.GetDayOfYear() - 1;
    const int wday = date.GetDayOfWeek() - 1;
    // For Friday 1 March 2024 yday is 60 and wday 5: from Sunday (60 + 7 - 5) / 7 = 8, from Monday
    // (60 + 7 - 4) / 7 = 9.
    parts.week = (yday + 7 - (sundayFirst ? wday : (wday + 6) % 7)) / 7;
  }
  parts.isoweek = VXNLS::GetISO8601Week(date);
  parts.day = date.GetDay();
  parts.dayofyear = date.GetDayOfYear();
  parts.dayofweek = date.GetDayOfWeek();
}

// The fields carry no names, so their order here and in Load must stay the same.
bool CRKTimelineNode::Store(CRKFile* file) const {
  const SKey& key = m_data.key;
  *file << kTimelineNodeVersion << m_nID << m_strName << m_strDesc << key.type << key.year << key.value << key.month
        << m_data.reserved << m_data.icon << m_data.comment << m_data.files << key.week;
  return true;
}

bool CRKTimelineNode::Load(CRKFile* file) {
  WORD version = 0;
  SKey& key = m_data.key;
  *file >> version >> m_nID >> m_strName >> m_strDesc >> key.type >> key.year >> key.value >> key.month >>
      m_data.reserved >> m_data.icon >> m_data.comment >> m_data.files;
  // The type and value are already read here, which the fallback for older records depends on.
  if (version >= 2)
    *file >> key.week;
  else
    key.week = key.type == eWeek ? key.value : 0;
  return true;
}

// ---- timeline

CRKTimeline::CRKTimeline(CRKEngine5* engine) {
  m_data.engine = engine;
  m_data.root = std::make_unique<CRKTimelineNode>(this);
  ListenToTransactions();
}

CRKTimeline::~CRKTimeline() {
  // The loader and the transaction notices both work on the tree, so both end before anything is
  // released.
  StopLoad();
  StopListening();
  // The maps point into the tree: they go first.
  m_data.nodesByKey.clear();
  m_data.nodesById.clear();
  m_data.root.reset();
}

// The loader holds the tree's lock while it reads, so waiting for its thread with that lock taken
// could block both for good.
void CRKTimeline::Close() {
  // A load behind the opening ends first: it fills the tree emptied here.
  StopLoad();
  // Readers on other threads walk the tree under the lock.
  VXCriticalSectionLock lock(&m_data.lock);
  // The noted changes name nodes by id and mean nothing once those nodes are gone.
  DropHeld();
  m_data.nodesByKey.clear();
  m_data.nodesById.clear();
  // The root itself stays, so node 0 can still be looked up after closing.
  m_data.root->ClearChildren();
}

// The lock ends with the call: a caller that goes on using the node while other threads change the
// tree must hold the lock itself, as GetNodeFiles does.
CRKTimelineNode* CRKTimeline::GetNode(const CRKTimelineNode::SKey& key) {
  VXCriticalSectionLock lock(&m_data.lock);
  auto found = m_data.nodesByKey.find(key);
  return found == m_data.nodesByKey.end() ? nullptr : found->second;
}

CRKTimelineNode* CRKTimeline::GetNode(int nodeId) {
  VXCriticalSectionLock lock(&m_data.lock);
  if (nodeId == 0) return m_data.root.get();
  auto found = m_data.nodesById.find(nodeId);
  return found == m_data.nodesById.end() ? nullptr : found->second;
}

bool CRKTimeline::GetNodeFiles(int nodeId, CBitVector& out) {
  VXCriticalSectionLock lock(&m_data.lock);
  // Cleared before the lookup, so an unknown node leaves an empty set and not the caller's old
  // one.
  out.Reset();
  const CRKTimelineNode* node = GetNode(nodeId);
  if (!node) return false;
  node->InnerCalculate(out);
  return true;
}

bool CRKTimeline::GetNodeChildren(int nodeId, std::vector<UINT>& out, bool recursive) {
  VXCriticalSectionLock lock(&m_data.lock);
  const CRKTimelineNode* node = GetNode(nodeId);
  return node && InnerGetNodeChildren(node, out, recursive);
}

bool CRKTimeline::InnerGetNodeChildren(const CRKTimelineNode* node, std::vector<UINT>& out, bool recursive) {
  for (const VXGroupBase* child : node->Children()) {
    // With children 2 and 3, and 4 below 2, a recursive call appends 2, 4, 3 and a plain one 2, 3.
    out.push_back(static_cast<UINT>(child->ID()));
    if (recursive && !InnerGetNodeChildren(static_cast<const CRKTimelineNode*>(child), out, true)) return false;
  }
  return true;
}
