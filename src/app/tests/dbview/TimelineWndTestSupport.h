#pragma once
// The timeline window's tests over a real catalogue: files dated in 1850,
// across 2005 to 2011 and in 2021 (a day of 2021 with two files), written
// into a new catalogue whose opening builds the engine's timeline; May 2005
// carries the comment "05/2005", the year 2007 an icon index past the icon
// strip, and an empty day (2 January 2009) is added without files. The
// program around it writes its own resource file with the timeline's texts
// and a tree strip of three icons in their own colours; the window is a
// child of an owner that records the window's notifications as they come.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/VXEvent.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "src/app/application/AppEvent.h"
#include "src/app/dbview/TimelineWnd.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/ResourceFiles.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"

namespace timelinetest {

struct FileDate {
  int year, month, day;
};
// Files 1 .. n in this order.
inline const std::vector<FileDate>& Dates() {
  static const std::vector<FileDate> dates = {
      {1850, 6, 15}, {2005, 5, 5},  {2005, 5, 20}, {2005, 6, 1},   {2005, 12, 24}, {2006, 7, 4},  {2006, 7, 5},
      {2007, 3, 10}, {2008, 2, 29}, {2008, 9, 9},  {2009, 1, 1},   {2010, 8, 15},  {2010, 11, 11}, {2011, 4, 1},
      {2011, 6, 30}, {2011, 10, 31}, {2021, 7, 20}, {2021, 7, 20}, {2021, 12, 31}};
  return dates;
}
constexpr int kIconPastStrip = 9;
constexpr int kStripIcons = 3;
// The strip's pictures are ARGB; as a COLORREF.
inline COLORREF StripColour(int i) {
  const uint32_t argb = testsupport::ResourcePictureColour(i);
  return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

inline std::string Utf8(const CString& text) { return plat::ToUtf8(text.view()); }

// One notification as the owner heard it; the node's label, "-" for none.
struct Heard {
  WPARAM code;
  std::string node;
  bool operator==(const Heard& o) const { return code == o.code && node == o.node; }
};
inline std::string Text(const std::vector<Heard>& heard) {
  std::string text;
  for (const Heard& h : heard) text += std::to_string(h.code) + ":" + h.node + " ";
  return text;
}

class Owner : public CWnd {
 public:
  std::vector<Heard> heard;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CTimelineWnd::NotifyMessage()) {
      const auto* notice = reinterpret_cast<const CTimelineWnd::SNotify*>(lParam);
      std::string name = "-";
      if (notice && notice->node) name = notice->node->Parent() ? Utf8(notice->node->Name()) : std::string("root");
      heard.push_back({wParam, name});
      return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

inline dbviewtest::MoreResources Resources() {
  using dbviewtest::Str;
  dbviewtest::MoreResources more;
  more.strings = Str("VXR_DBCLIENT_TIMELINE_LEVEL_CALENDAR", "Calendar") + Str("VXR_DBCLIENT_TIMELINE_LEVEL_YEAR", "Year") +
                 Str("VXR_DBCLIENT_TIMELINE_LEVEL_HALFYEAR", "Half-year") +
                 Str("VXR_DBCLIENT_TIMELINE_LEVEL_QUARTER", "Quarter") + Str("VXR_DBCLIENT_TIMELINE_LEVEL_MONTH", "Month") +
                 Str("VXR_DBCLIENT_TIMELINE_LEVEL_WEEK", "Week") + Str("VXR_DBCLIENT_TIMELINE_LEVEL_DAY", "Day") +
                 Str("VXR_DBCLIENT_TIMELINE_HALFYEAR", "H{0}") + Str("VXR_DBCLIENT_TIMELINE_QUARTER", "Q{0}") +
                 Str("VXR_DBCLIENT_TIMELINE_WEEK", "W{0}") +
                 Str("VXR_MAINFRAME_STATUSBAR_TIMELINE_LOAD", "Loading the timeline") +
                 Str("VXR_DBCLIENT_TIMELINE_CONFIGURE_CAPTION", "Configure the Timeline");
  more.ids = "<rid resid=\"IDB_TREE\">6</rid><rid resid=\"VXR_MENU_DBCLIENT_TIMELINE_TREE\">40088</rid>"
             "<rid resid=\"ID_CMD_TIMELINE_TREE_CONFIGURE\">45663</rid>";
  more.commands = "<cmd resid=\"ID_CMD_TIMELINE_TREE_CONFIGURE\"><c xml:lang=\"x-default\" hotkey=\"Ctrl+K\">"
                  "Configure the timeline</c></cmd>";
  more.menus = "<menu resid=\"VXR_MENU_DBCLIENT_TIMELINE_TREE\"><name><n xml:lang=\"x-default\">Timeline</n></name>"
               "<item>ID_CMD_TIMELINE_TREE_CONFIGURE</item></menu>";
  more.bitmaps = "<bitmap resid=\"IDB_TREE\" itemwidth=\"32\"><bm xml:lang=\"x-default\">tree.png</bm></bitmap>";
  more.pictures.emplace_back("tree.png", testsupport::ResourceStripPng(kStripIcons, 32));
  return more;
}

// The program, the catalogue and the window (created, not yet active).
class Rig {
  testsupport::TestFolder folder_;
  dbviewtest::Program program_;
  CTZLLogfile log_;
  VXFileSystem files_;
  std::unique_ptr<CRKEngine5> engine_;

 public:
  // With empty, a catalogue without files.
  explicit Rig(CSize size = CSize(600, 400), bool empty = false)
      : program_(folder_, CSize(1200, 800), Resources()), window(u"TagDefault") {
    if (!program_.Started()) return;
    const UINT count = empty ? 0 : static_cast<UINT>(Dates().size());
    engine_ = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"timeline", count, 1,
                                            [](CRKCatFile5& file) {
                                              const FileDate& d = Dates()[file.Oid() - 1];
                                              file.Properties().DateTime =
                                                  static_cast<DATE>(COleDateTime(d.year, d.month, d.day, 12, 0, 0));
                                              file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
                                            });
    if (!engine_ || !engine_->Timeline()) return;
    program_.App().LendEngineForTesting(engine_.get());
    if (!empty && !ShapeTimeline()) return;
    if (!owner.CreateEx(0, nullptr, u"owner", WS_CHILD | WS_VISIBLE, CRect(0, 0, size.cx + 20, size.cy + 20),
                        &program_.HostWindow(), 1))
      return;
    ready = window.Create(WS_VISIBLE, CRect(0, 0, size.cx, size.cy), &owner, 2) != FALSE;
  }
  ~Rig() {
    if (window.GetSafeHwnd()) window.DestroyWindow();
    if (owner.GetSafeHwnd()) owner.DestroyWindow();
    program_.App().LendEngineForTesting(nullptr);
    if (engine_) engine_->Close(nullptr, 0);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  CRKEngine5& Engine() { return *engine_; }
  CRKTimeline& Timeline() { return *engine_->Timeline(); }
  dbviewtest::Program& Program() { return program_; }
  const testsupport::TestFolder& Folder() const { return folder_; }

  // The engine's node of a key (week nodes aside).
  CRKTimelineNode* EngineNode(int type, int year, int value) {
    VXCriticalSectionLock lock(&Timeline().Data().lock);
    for (const auto& [id, node] : Timeline().Data().nodesById)
      if (node->Data().key.type == type && node->Data().key.year == year && node->Data().key.value == value) return node;
    return nullptr;
  }
  // The window's node by its path of labels from a year ("2005", "May", ...).
  CTimelineWndNode* Node(const std::vector<std::string>& path) const {
    CTimelineWndNode* node = window.Root();
    for (const std::string& label : path) {
      CTimelineWndNode* next = nullptr;
      for (size_t i = 0; node && i < node->ChildCount() && !next; ++i)
        if (Utf8(node->ChildAt(i)->Name()) == label) next = node->ChildAt(i);
      node = next;
    }
    return node;
  }
  // The labels of the selected nodes, depth-first.
  std::string Selected() const {
    std::vector<CTimelineWndNode*> nodes;
    window.CollectSelection(nodes, false, false);
    std::string text;
    for (CTimelineWndNode* node : nodes) text += (node->Parent() ? Utf8(node->Name()) : std::string("root")) + " ";
    return text;
  }
  std::string Focused() const {
    CTimelineWndNode* node = window.GetFocusedNode();
    return !node ? "-" : node->Parent() ? Utf8(node->Name()) : "root";
  }
  // The engine event of the timeline relayed as the application's event 15.
  void Event(UINT code, UINT nodeId = 0) {
    VXEvent event;
    event.Major() = CRKEngine5::kEventGroup;
    event.Minor() = code;
    event.Data1() = nodeId;
    window.OnAppEvent(SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &event));
  }
  // A new date for file id, as the engine's update of the file does it.
  bool Redate(UINT id, FileDate d) {
    CRKCatFile5 record;
    if (Engine().Catalog().LookupFile(id, record) != 10001u) return false;
    record.Properties().DateTime = static_cast<DATE>(COleDateTime(d.year, d.month, d.day, 12, 0, 0));
    if (Engine().Catalog().UpdateFile(record) != 10001u) return false;
    return Timeline().OnFileUpdate(id, 0) == 10001u;
  }

  bool ready = false;
  Owner owner;
  CTimelineWnd window;

 private:
  // The comment, the icon and the empty day.
  bool ShapeTimeline() {
    CRKTimelineNode* may = EngineNode(CRKTimelineNode::eMonth, 2005, 5);
    CRKTimelineNode* year = EngineNode(CRKTimelineNode::eYear, 2007, 2007);
    CRKTimelineNode* first = EngineNode(CRKTimelineNode::eDay, 2009, 1);
    if (!may || !year || !first || !first->Parent()) return false;
    may->Data().comment = u"05/2005";
    year->Data().icon = kIconPastStrip;
    if (Timeline().UpdateNode(may, false) != 10001u || Timeline().UpdateNode(year, false) != 10001u) return false;
    auto empty = std::make_unique<CRKTimelineNode>(&Timeline());
    empty->Set(CRKTimelineNode::SKey{CRKTimelineNode::eDay, 2009, 2, 0, 0});
    if (Timeline().AddNode(empty.get(), static_cast<CRKTimelineNode*>(first->Parent()), false) != 10001u) return false;
    // AddNode hangs the node into the tree but not into the timeline's two
    // maps, through which the window asks for a node's files.
    VXCriticalSectionLock lock(&Timeline().Data().lock);
    Timeline().Data().nodesById[empty->ID()] = empty.get();
    Timeline().Data().nodesByKey[empty->Data().key] = empty.get();
    empty.release();
    return true;
  }
};

}  // namespace timelinetest
