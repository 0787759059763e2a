// CDBFolderTree: its nodes, the full load from the open database, the
// lookups and the sizes. The engine's events are in DBFolderTreeEvents.cpp.
#include "src/app/panes/DBFolderTree.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKEngineColors.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "sq/RKSQLite.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/WinUser.h"

namespace {

constexpr DWORD kFolderTreeSuccess = 10001;
// The engine's colour-coding modes the model tells apart.
constexpr UINT kFolderTreeNoColors = 0, kFolderTreeParentColors = 2;
// Win32's drive type of an optical drive.
constexpr UINT kFolderTreeDriveCdRom = 5;
// A load keeps the window answering: it looks into the message queue at most this often.
constexpr ULONGLONG kFolderTreePeekSpacing = 1000;
constexpr UINT kFolderTreePeekCheckEvery = 64;

COrvidaApp* FolderTreeApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// The drive part of a Windows path: a drive letter in upper case, a share as it stands.
CString FolderTreeDriveOf(const CString& path) {
  CString drive;
  VXFileSystem::FileSplit(path, &drive, nullptr, nullptr, nullptr);
  if (drive.GetLength() == 2) drive.MakeUpper();
  return drive;
}

// "C:\Photos\2020\" gives "Photos\2020": what follows the drive, without the
// trailing backslash; made in one copy (deep folders have long paths).
CString FolderTreeRelativePath(const CString& windowsPath) {
  const int colon = windowsPath.Find(u":\\");
  const int from = colon > 0 ? colon + 2 : 0;
  int to = windowsPath.GetLength();
  if (to > from && windowsPath[to - 1] == u'\\') --to;
  return CString(windowsPath.GetString() + from, to - from);
}

}  // namespace

// ---- nodes

void CDBFolderTree::SNode::AddChild(const NodePtr& child) {
  child->Parent = weak_from_this();
  Children.push_back(child);
}

void CDBFolderTree::SNode::RemoveChild(const NodePtr& child, bool clear) {
  const auto found = std::find(Children.begin(), Children.end(), child);
  if (found == Children.end()) return;
  if (clear) child->Clear();
  Children.erase(found);
}

void CDBFolderTree::SNode::Clear() {
  Parent.reset();
  for (const NodePtr& child : Children) child->Clear();
  Children.clear();
}

CDBFolderTree::NodePtr CDBFolderTree::SNode::GetDrive() {
  if (Type == eDrive) return shared_from_this();
  if (Type == eMedium) return Parent.lock();
  if (Type != eFolder) return nullptr;
  for (NodePtr up = Parent.lock(); up; up = up->Parent.lock())
    if (up->Type == eDrive) return up;
  return nullptr;
}

CDBFolderTree::NodePtr CDBFolderTree::SNode::GetMedium() {
  if (Type == eMedium) return shared_from_this();
  if (Type != eFolder) return nullptr;
  for (NodePtr up = Parent.lock(); up; up = up->Parent.lock())
    if (up->Type == eMedium) return up;
  return nullptr;
}

CDBFolderTree::NodePtr CDBFolderTree::SNode::GetVolume() {
  if (Type == eMedium) return Parent.lock();
  if (Type != eFolder) return nullptr;
  for (NodePtr up = Parent.lock(); up; up = up->Parent.lock())
    if (up->Type == eMedium || up->Type == eDrive) return up;
  return nullptr;
}

CString CDBFolderTree::SNode::GetKey() const {
  CString key;
  switch (Type) {
    case eDatabase: key.Format(u"db%s", Name.GetString()); break;
    case eDrive: key.Format(u"drv%s", Name.GetString()); break;
    case eMedium: key.Format(u"med%lu", MediumSerial); break;
    case eFolder: key.Format(u"fld%lu", static_cast<DWORD>(FolderId)); break;
    default: break;
  }
  return key;
}

// ---- the model

CDBFolderTree::CDBFolderTree() : CDBFolderTree(nullptr, {}) {}

CDBFolderTree::CDBFolderTree(CRKEngine5* engine, AppEventSink sink)
    : m_engine(engine), m_sink(std::move(sink)), m_root(std::make_shared<SNode>()) {}

CDBFolderTree::~CDBFolderTree() { m_root->Clear(); }

CRKEngine5* CDBFolderTree::Engine() const {
  if (m_engine) return m_engine;
  COrvidaApp* app = FolderTreeApp();
  return app ? app->GetEngine() : nullptr;
}

CTZLLogfile* CDBFolderTree::Log() const {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) return log;
  CRKEngine5* engine = Engine();
  return engine ? engine->Log() : nullptr;
}

void CDBFolderTree::Raise(int type, const NodePtr* node, VXEvent* event) {
  SAppEvent record(type, const_cast<NodePtr*>(node), 0, 0, nullptr, nullptr, event);
  if (m_sink) {
    m_sink(record);
  } else if (COrvidaApp* app = FolderTreeApp()) {
    app->DispatchAppEvent(record, false);
  }
}

// Listeners repaint the node's colours; the event they get is one of the
// engine's folder updates, made here.
void CDBFolderTree::RaiseColorsChanged(const NodePtr& node) {
  VXEvent update(SEventID{CRKEngine5::kEventGroup, CRKEngine5::eEventFolderChanged}, 0u, 0u, nullptr, nullptr, nullptr, 100, 0);
  Raise(eFolderTreeNodeColors, &node, &update);
}

void CDBFolderTree::Empty() {
  m_nodes.Clear();
  m_nextId = 1;
  m_root->Clear();
}

bool CDBFolderTree::FindNode(UINT id, NodePtr& node) const {
  if (id == 0) {
    node = m_root;
    return true;
  }
  node = m_nodes.Find(id);
  return static_cast<bool>(node);
}

CDBFolderTree::NodePtr CDBFolderTree::SearchFolder(UINT folderId) const {
  // An explicit stack: a chain of folders may be deeper than the call stack likes.
  std::vector<const SNode*> open{m_root.get()};
  while (!open.empty()) {
    const SNode* node = open.back();
    open.pop_back();
    for (auto child = node->Children.rbegin(); child != node->Children.rend(); ++child) open.push_back(child->get());
    if (node != m_root.get() && node->Type == SNode::eFolder && node->FolderId == folderId)
      return const_cast<SNode*>(node)->shared_from_this();
  }
  return nullptr;
}

CDBFolderTree::NodePtr CDBFolderTree::FindDrive(const CString& path) const {
  CString drive;
  VXFileSystem::FileSplit(path, &drive, nullptr, nullptr, nullptr);
  for (const NodePtr& child : m_root->Children)
    if (child->Type == SNode::eDrive && child->Name.CompareNoCase(drive.GetString()) == 0) return child;
  return nullptr;
}

CDBFolderTree::NodePtr CDBFolderTree::FindMedium(const NodePtr& drive, DWORD serial) const {
  if (!drive) return nullptr;
  for (const NodePtr& child : drive->Children)
    if (child->Type == SNode::eMedium && child->MediumSerial == serial) return child;
  return nullptr;
}

void CDBFolderTree::CalcSizes(const NodePtr& node) {
  if (!node) return;
  node->Flags &= ~SNode::eFlagSizes;
  node->OwnFileCount = node->TotalFileCount = node->OwnFileSize = node->TotalFileSize = 0;
  CRKEngine5* engine = Engine();
  if (node->Type != SNode::eFolder || !engine) return;
  engine->CalculateFolderFileSize(node->FolderId, false, node->OwnFileSize, node->OwnFileCount, nullptr, nullptr);
  engine->CalculateFolderFileSize(node->FolderId, true, node->TotalFileSize, node->TotalFileCount, nullptr, nullptr);
  node->Flags |= SNode::eFlagSizes;
}

// ---- the full load

void CDBFolderTree::InnerLoadFromDB() {
  CTZLogfileMethodTracker tracker(Log(), 2, u"CDBFolderTree::InnerLoadFromDB", __LINE__, RK_SOURCE_FILE);
  Empty();
  m_root->Type = SNode::eDatabase;
  m_root->Id = 0;
  CRKEngine5* engine = Engine();
  if (!engine) return;
  m_root->Name = engine->DB().GetFileName();
  m_lastPeek = ::GetTickCount64();
  try {
    LoadRootFolders();
    CollapseSingleMedia();
  } catch (...) {
    // Part of the database shown as if it were all of it would mislead:
    // the trees show nothing and rebuild.
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    Empty();
    Raise(eFolderTreeRebuild, nullptr, nullptr);
  }
}

void CDBFolderTree::LoadRootFolders() {
  if (m_readFault) m_readFault(0);
  std::vector<UINT> roots;
  Engine()->GetRootFolders(roots);
  for (UINT id : roots) {
    PeekMessagesNowAndThen();
    try {
      LoadRootFolder(id);
    } catch (...) {
      if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
  }
}

void CDBFolderTree::LoadRootFolder(UINT folderId) {
  if (m_readFault) m_readFault(folderId);
  CRKFolder5 record;
  if (Engine()->GetFolder(folderId, &record) != kFolderTreeSuccess) return;
  const CString drive = FolderTreeDriveOf(CString(record.URI().WindowsPath()));
  NodePtr driveNode = FindDrive(drive);
  if (!driveNode) {
    driveNode = CreateDriveNode(drive, record.MediaSerialDW(), record.MediaID());
    m_root->AddChild(driveNode);
  }
  NodePtr medium = FindMedium(driveNode, record.MediaSerialDW());
  if (!medium) {
    medium = CreateMediumNode(record.MediaSerialDW(), record.MediaID());
    driveNode->AddChild(medium);
  }
  if (NodePtr folder = CreateFolderNode(record, true, nullptr)) medium->AddChild(folder);
}

// A drive with one medium shows its folders directly; the medium node leaves
// the tree (its id stays known until the next load).
void CDBFolderTree::CollapseSingleMedia() {
  for (const NodePtr& drive : m_root->Children) {
    if (drive->Children.size() != 1) continue;
    const NodePtr medium = drive->Children.front();
    drive->Children.clear();
    for (const NodePtr& folder : medium->Children) drive->AddChild(folder);
    medium->Children.clear();
  }
}

void CDBFolderTree::PeekMessagesNowAndThen() {
  // The clock is looked at every so many folders only.
  if (++m_sincePeekCheck < kFolderTreePeekCheckEvery) return;
  m_sincePeekCheck = 0;
  const ULONGLONG now = ::GetTickCount64();
  if (now - m_lastPeek <= kFolderTreePeekSpacing) return;
  MSG msg;
  ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  m_lastPeek = ::GetTickCount64();
}

// ---- nodes from records

CDBFolderTree::NodePtr CDBFolderTree::NewNode(int type) {
  auto node = std::make_shared<SNode>();
  node->Id = m_nextId++;
  node->Type = type;
  m_nodes.Put(node->Id, node);
  return node;
}

CDBFolderTree::NodePtr CDBFolderTree::CreateDriveNode(const CString& drive, DWORD serial, const CString& label) {
  NodePtr node = NewNode(SNode::eDrive);
  node->Name = drive;
  if (node->Name.GetLength() == 2) node->Name.MakeUpper();
  node->Path = node->Name;
  CRKEngine5* engine = Engine();
  VXFileSystem* files = engine ? engine->FileSystem() : nullptr;
  node->DriveType = files ? files->GetDriveTypeW(node->Name) : 0;
  node->MediumLabel = label;
  node->MediumSerial = serial;
  return node;
}

CDBFolderTree::NodePtr CDBFolderTree::CreateMediumNode(DWORD serial, const CString& label) {
  NodePtr node = NewNode(SNode::eMedium);
  node->Name = VXFileSystem::FormatVolumeSerialNumber(serial);
  node->Path = node->Name;
  node->MediumSerial = serial;
  node->MediumLabel = label;
  return node;
}

// Each node's colours are read once, as it is made: a folder that takes its
// parent's colours takes those just read for the parent, so a deep tree is
// not walked again at every level.
CDBFolderTree::NodePtr CDBFolderTree::CreateFolderNode(const CRKFolder5& record, bool recursive,
                                                       const SColorCoding* parent) {
  NodePtr node = NewNode(SNode::eFolder);
  FillFolderNode(*node, record);
  const SColorCoding coding = ReadColorCoding(record, parent);
  ApplyColorCoding(*node, coding);
  if (recursive) AddFolderChildren(node, record, coding);
  return node;
}

void CDBFolderTree::AddFolderChildren(const NodePtr& node, const CRKFolder5& record, const SColorCoding& coding) {
  CRKEngine5* engine = Engine();
  for (UINT childId : record.Children()) {
    PeekMessagesNowAndThen();
    try {
      if (m_readFault) m_readFault(childId);
      CRKFolder5 child;
      if (engine->GetFolder(childId, &child) != kFolderTreeSuccess) continue;
      node->AddChild(CreateFolderNode(child, true, &coding));
    } catch (...) {
      // That folder (and what lies below it) is left out; its siblings load.
      if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
  }
}

void CDBFolderTree::FillFolderNode(SNode& node, const CRKFolder5& record) {
  node.Type = SNode::eFolder;
  node.FolderId = record.Oid();
  FillFolderNames(node, record);
  node.Comment = record.Comment();
  node.MediumSerial = record.MediaSerialDW();
  node.MediumLabel = record.MediaID();
  node.Flags &= ~(SNode::eFlagSizes | SNode::eFlagTextColor | SNode::eFlagBackColor);
  ClearAncestorSizes(node);
}

void CDBFolderTree::FillFolderNames(SNode& node, const CRKFolder5& record) {
  const CString windowsPath(record.URI().WindowsPath());
  // The record's friendly name falls back on the same last name: it is made once.
  const CString lastName(record.URI().LastName());
  node.Name = lastName;
  node.Name.Replace(u'/', u'\\');
  node.Path = FolderTreeRelativePath(windowsPath);
  node.FriendlyName = record.FriendlyNameText().IsEmpty() ? lastName : record.FriendlyNameText();
  CRKEngine5* engine = Engine();
  VXFileSystem* files = engine ? engine->FileSystem() : nullptr;
  node.Flags &= ~SNode::eFlagFixedLocation;
  if (windowsPath.GetLength() <= 3 || (files && files->GetDriveTypeW(windowsPath) == kFolderTreeDriveCdRom))
    node.Flags |= SNode::eFlagFixedLocation;
}

CDBFolderTree::SColorCoding CDBFolderTree::ReadColorCoding(const CRKFolder5& record, const SColorCoding* parent) {
  // The engine answers mode 0 for a record without colour coding of its own
  // and, for one that takes its parent's, what it answered for the parent.
  if (record.ColorCodeSettings() == kFolderTreeNoColors) return SColorCoding{true};
  if (record.ColorCodeSettings() == kFolderTreeParentColors && parent && parent->read) return *parent;
  return ReadColorCoding(record.Oid());
}

CDBFolderTree::SColorCoding CDBFolderTree::ReadColorCoding(UINT folderId) {
  SColorCoding coding;
  CRKEngine5* engine = Engine();
  CRKEngineColors::SColorData colors;
  if (!engine || engine->GetFolderColorCodeSettings(folderId, coding.mode, colors) != kFolderTreeSuccess)
    return SColorCoding{};
  coding.read = true;
  coding.text = colors.textcolor;
  coding.back = colors.backcolor;
  coding.textValid = colors.textcolorvalid;
  coding.backValid = colors.backcolorvalid;
  return coding;
}

bool CDBFolderTree::ApplyColorCoding(SNode& node, const SColorCoding& coding) {
  const bool hadText = node.Flags & SNode::eFlagTextColor, hadBack = node.Flags & SNode::eFlagBackColor;
  if (!coding.read || coding.mode == kFolderTreeNoColors) {
    node.Flags &= ~(SNode::eFlagTextColor | SNode::eFlagBackColor);
    return hadText || hadBack;
  }
  // A background alone still needs a text that can be read on it. The
  // colours shown are compared, so that such a folder does not count as
  // changed at every look.
  const COLORREF text =
      coding.backValid && !coding.textValid ? CRKPaintManager::InvertColor(coding.back) : coding.text;
  const bool changed = hadText != coding.textValid || hadBack != coding.backValid || node.TextColor != text ||
                       node.BackColor != coding.back;
  node.TextColor = text;
  node.BackColor = coding.back;
  node.Flags &= ~(SNode::eFlagTextColor | SNode::eFlagBackColor);
  if (coding.textValid) node.Flags |= SNode::eFlagTextColor;
  if (coding.backValid) node.Flags |= SNode::eFlagBackColor;
  return changed;
}

void CDBFolderTree::ClearAncestorSizes(SNode& node) {
  for (NodePtr up = node.Parent.lock(); up; up = up->Parent.lock()) up->Flags &= ~SNode::eFlagSizes;
}
