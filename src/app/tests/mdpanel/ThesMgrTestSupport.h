#pragma once
// The thesaurus manager's dialog, grid and import tests share a program on
// the offscreen platform (the frame, the task manager, a resource file with
// the manager's questions and property templates), a catalogue whose
// thesaurus the rig builds, a host window for the manager, and an answerer
// that answers the task dialogs in turn and notes what each asked.
//
// The thesaurus: the keyword entry "VKW" with "Animals" (children "Bird",
// "Cat" with the synonym "Kitty", "Dog"; German names too), "Only" with a
// German name alone, and "Bare"; the entry "PLACES" bound to tag 5 with
// "Rome" and "Oslo".
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXThesaurus.h"
#include "src/app/mdpanel/ThesMgrWnd.h"
#include "src/app/mdpanel/ThesMgrWndTree.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/OffscreenGui.h"
#include "ui/WinUser.h"
#include "ui/XTPTaskDialog.h"
#include "win32/TextConv.h"

namespace thesmgrtest {

inline std::string Utf8(const CString& text) { return plat::ToUtf8(text.view()); }

// Each question's caption names it, so a test can tell which was asked.
inline std::string Message(const char* id, const std::string& buttons = {}) {
  return std::string("<msg resid=\"") + id + "\" typeid=\"-1\"><m xml:lang=\"x-default\"><cap>" + id +
         "</cap><cont>{0}</cont>" + buttons + "</m></msg>";
}

inline std::string Messages() {
  return Message("VXR_MSG_THESAURUS_EDIT_SAVE") + Message("VXR_MSG_THESAURUS_COMMIT_FAILED") +
         Message("VXR_MSG_THESAURUS_IMPORT_ERROR") + Message("VXR_MSG_THESAURUS_LEVEL_LIMIT_EXCEEDED") +
         Message("VXR_MSG_IMPEXP_FILE_CREATEWRITEFAILED") +
         Message("VXR_MSG_THESAURUS_IMPORTCATS",
                 "<button btnid=\"1001\">Keywords only</button><button btnid=\"1002\">Keywords and files</button>") +
         Message("VXR_MSG_THESAURUS_DELETEVKW");
}

inline std::string Property(const char* id, const std::string& choices = {}) {
  return std::string("<property resid=\"") + id + "\"><name xml:lang=\"x-default\">" + id +
         "</name><desc xml:lang=\"x-default\">" + id + "</desc>" + choices + "</property>";
}

// The manager's property templates, the sort orders with their choices.
inline void AddProperties(testsupport::ResourceFile& file) {
  std::string choices = "<choices>";
  for (const auto& [data, text] : std::vector<std::pair<int, const char*>>{
           {1, "Custom"}, {10, "A-Z"}, {11, "Z-A"}, {20, "a-z"}, {21, "z-a"}, {30, "1-9"}, {31, "9-1"}, {40, "Smart"}})
    choices += "<choice data=\"" + std::to_string(data) + "\"" + (data == 10 ? " default=\"true\"" : "") +
               "><c xml:lang=\"x-default\">" + text + "</c></choice>";
  choices += "</choices>";
  std::string group = "<property_group>";
  for (const char* id : {"thesmgr.properties.entry.id", "thesmgr.properties.entry.name", "thesmgr.properties.entry.lang",
                         "thesmgr.properties.elem.id", "thesmgr.properties.elem.value", "thesmgr.properties.elem.lang",
                         "thesmgr.properties.elem.desc", "thesmgr.properties.elem.exclude",
                         "thesmgr.properties.elem.group", "thesmgr.properties.elem.assignmode",
                         "thesmgr.properties.syn.value", "thesmgr.properties.syn.lang"})
    group += Property(id);
  group += Property("thesmgr.properties.entry.sortorder", choices) +
           Property("thesmgr.properties.elem.sortorder", choices) + "</property_group>";
  std::string table = file.Section("object_properties_table");
  const size_t end = table.rfind("</property_group>");
  table = end == std::string::npos ? "<base_id>7000</base_id>" + group
                                   : table.substr(0, end + 17) + group + table.substr(end + 17);
  file.Set("object_properties_table", table);
}

// Answers the task dialogs shown from now on, one button each in turn,
// and notes the caption of each. It looks on a timer: a message posted
// again at once would keep the queue from ever being empty, and timers
// (the dialog steps' among them) come only when it is.
class Answers : public CWnd {
 public:
  static constexpr UINT_PTR kTimer = 42;
  explicit Answers(std::vector<int> buttons) : buttons_(std::move(buttons)) {
    if (buttons_.empty()) return;
    CreateEx(0, nullptr, u"task dialog answers", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    ::SetTimer(m_hWnd, kTimer, 5, nullptr);
  }
  ~Answers() override {
    if (m_hWnd) DestroyWindow();
  }
  std::vector<std::string> asked;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message != WM_TIMER || wParam != kTimer) return CWnd::WindowProc(message, wParam, lParam);
    const HWND active = ::GetActiveWindow();
    const HWND caption = active ? ::GetDlgItem(active, kTaskDialogMainInstructionId) : nullptr;
    // The dialog just answered may still be up until its loop ends.
    if (!caption || active == answered_ || next_ >= buttons_.size()) return 0;
    CString text;
    CWnd::FromHandle(caption)->GetWindowText(text);
    asked.push_back(Utf8(text));
    answered_ = active;
    const int button = buttons_[next_++];
    if (next_ >= buttons_.size()) ::KillTimer(m_hWnd, kTimer);
    ::SendMessageW(active, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    return 0;
  }

 private:
  std::vector<int> buttons_;
  size_t next_ = 0;
  HWND answered_ = nullptr;
};

inline VXThesaurus::SElement Element(const char16_t* id, const char16_t* en, const char16_t* de = nullptr) {
  VXThesaurus::SElement element;
  element.ID = element.Key = id;
  if (en) element.Names.emplace_back(u"en", en, u"");
  if (de) element.Names.emplace_back(u"de", de, u"");
  return element;
}

// The copy as its stream gives it once read back: equal copies, equal bytes.
inline std::vector<BYTE> Bytes(VXThesaurus& thesaurus) {
  CRKMemFile file(false, 4096, 4096);
  thesaurus.Store(file);
  file.Rewind();
  VXThesaurus read(thesaurus.Engine());
  read.SetLangID(thesaurus.LangID());
  read.Load(file);
  CRKMemFile again(false, 4096, 4096);
  read.Store(again);
  std::vector<BYTE> bytes(static_cast<size_t>(again.GetFileSize()));
  again.Rewind();
  if (!bytes.empty()) again.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

// The entries of the small thesaurus above.
inline std::vector<VXThesaurus::STEntry> SmallThesaurus() {
  VXThesaurus::STEntry vkw;
  vkw.ID = VXThesaurus::VIRTUAL_KEYWORDS;
  vkw.Names.emplace_back(u"en", u"Keywords");
  VXThesaurus::SElement animals = Element(u"ANIMALS", u"Animals", u"Tiere");
  for (const auto& [id, en, de] : std::vector<std::tuple<const char16_t*, const char16_t*, const char16_t*>>{
           {u"BIRD", u"Bird", u"Vogel"}, {u"CAT", u"Cat", u"Katze"}, {u"DOG", u"Dog", u"Hund"}}) {
    VXThesaurus::SElement child = Element(id, en, de);
    child.ParentID = u"ANIMALS";
    if (CString(id) == u"CAT") child.Synonyms.emplace_back(u"en", u"Kitty");
    animals.Elements.push_back(child);
  }
  vkw.Elements.push_back(animals);
  vkw.Elements.push_back(Element(u"ONLY", nullptr, u"Nur"));
  vkw.Elements.push_back(Element(u"BARE", u"Bare"));
  VXThesaurus::STEntry places;
  places.ID = u"PLACES";
  places.MDKeys.push_back(5);
  places.Names.emplace_back(u"en", u"Places");
  places.Elements.push_back(Element(u"ROME", u"Rome"));
  places.Elements.push_back(Element(u"OSLO", u"Oslo"));
  return {vkw, places};
}

struct Rig {
  // more: what a test adds to the resource file.
  explicit Rig(const std::function<void(testsupport::ResourceFile&)>& more = {})
      : framed({}, Messages(), [&more](testsupport::ResourceFile& file) {
          AddProperties(file);
          if (more) more(file);
        }) {
    ready = framed.ready && framed.program.App().StartTaskManagerForTesting();
    engine = apptest::OpenTestCatalogue(framed.program.App().GetLog(), &files, framed.folder, u"thes", false);
    ready = ready && engine && engine->Thesaurus();
    if (!ready) return;
    framed.program.App().LendEngineForTesting(engine.get());
    for (const VXThesaurus::STEntry& entry : SmallThesaurus()) {
      VXThesaurus::STEntry* existing = nullptr;
      if (engine->Thesaurus()->GetEntry(entry.ID, existing)) engine->Thesaurus()->DeleteEntry(entry.ID);
      ready = ready && engine->Thesaurus()->AddEntry(entry) == VXThesaurus::Ok;
    }
    ready = ready && host.CreateEx(0, nullptr, u"thesaurus manager test", WS_OVERLAPPED | WS_VISIBLE,
                                   CRect(0, 0, 800, 800), nullptr, 0);
  }
  ~Rig() {
    wnd.reset();
    if (host.GetSafeHwnd()) host.DestroyWindow();
    framed.program.App().LendEngineForTesting(nullptr);
    if (engine) engine->Close(nullptr, 0);
  }
  bool Open(const CString& entry = VXThesaurus::VIRTUAL_KEYWORDS) {
    wnd = std::make_unique<CThesMgrWnd>(engine.get(), entry, u"en");
    return wnd->Create(CRect(0, 0, 780, 780), &host) != FALSE;
  }
  CThesMgrWndTree& Tree() { return *wnd->GetTree(); }
  CRKTaskManager& Tasks() { return *framed.program.App().GetTaskManager(); }
  // Focuses the element's item in the language, loading its parents' children first.
  bool Focus(const CString& elemID, const CString& language = u"en") {
    VXThesaurus::SElement* element = nullptr;
    if (!wnd->Working().GetElem(elemID, element)) return false;
    if (!element->ParentID.IsEmpty()) {
      if (!Focus(element->ParentID)) return false;
      Tree().LoadChildren(Tree().GetFocusedItem(), false);
    }
    for (HTREEITEM item = Tree().FindElementItem(elemID); item; item = Tree().GetNextSiblingItem(item)) {
      const CThesMgrWndTree::SNode* node = Tree().NodeOf(item);
      if (!node || node->strID != elemID) break;
      if (node->text.LangID() == language) return Tree().SelectItem(item) != FALSE;
    }
    return false;
  }
  // Handles what waits in the queue (a posted refresh, say).
  static void Drain() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
  }

  appevents::Framed framed;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
  CWnd host;
  std::unique_ptr<CThesMgrWnd> wnd;
  bool ready = false;
};

}  // namespace thesmgrtest
