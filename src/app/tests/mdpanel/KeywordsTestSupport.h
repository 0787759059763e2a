#pragma once
// What the tests of the current keywords and of the keyword input line
// share: the keywords pane over a catalogue of three files whose keywords
// the real tool writes, a thesaurus "VKW" whose element "Paris" has the
// synonym "Lutetia", and the keywords section's parts.
#include <memory>
#include <string>
#include <vector>

#include "engine/metabase/VXThesaurus.h"
#include "src/app/mdpanel/RKControlKWCurrent.h"
#include "src/app/mdpanel/RKControlKeywords.h"
#include "src/app/mdpanel/RKControlKeywordsWnd.h"
#include "src/app/mdpanel/RKControlPanelKW.h"
#include "src/app/tests/mdpanel/ContainerTestSupport.h"
#include "ui/WinUser.h"

namespace kwtest {

// Whether the window has the timer now.
inline bool TimerArmed(HWND window, UINT_PTR id) {
  plat::ui::WindowTimerStateForTesting state;
  return plat::ui::WindowTimerForTesting(window, id, &state);
}

inline std::string Utf8(const CString& text) { return plat::ToUtf8(text.GetString()); }

// The file's keywords written by the tool and, as an import would, into the catalogue.
inline void PutKeywords(containertest::Program& program, UINT file, const std::vector<CString>& keywords) {
  std::vector<std::string> args = {"exiftool", "-q", "-overwrite_original"};
  for (const CString& keyword : keywords) args.push_back("-XMP-dc:Subject=" + Utf8(keyword));
  args.push_back(program.db.Posix(file));
  testsupport::ToolOutput(args);
  containertest::Put(program.Store(), file, containertest::kSubject, keywords);
}

// "text" with "~" partial, "=" synonym, "+" set, "-" removed, in list order.
inline containertest::Strings Shown(const CRKControlKWCurrent& current) {
  containertest::Strings out;
  for (const SKWEntry& e : current.Entries())
    out.push_back(Utf8(e.strText) + ((e.nDisplay & SKWEntry::eDisplayPartial) ? "~" : "") +
                  ((e.nDisplay & SKWEntry::eDisplaySynonym) ? "=" : "") + ((e.nState & SKWEntry::eStateSet) ? "+" : "") +
                  ((e.nState & SKWEntry::eStateRemove) ? "-" : ""));
  return out;
}

struct Rig {
  explicit Rig(const std::string& messages = {})
      : program(3, {}, [messages](testsupport::ResourceFile& file) {
          file.Set("message_table", "<message_group>" + containertest::ResourceMessages() + messages + "</message_group>");
          file.Set("string_table", "<string_group>" + containertest::ResourceStrings() +
                                       appevents::String("VXR_MDCONTAINER_PANEL_KW_CURRENT_MORE", "and {0} more") +
                                       "</string_group>");
        }),
        thesaurus(&program.Engine()) {
    if (!program.ready) return;
    container = containertest::MakeContainer(program, 10, &program.framed.frame, false);
    if (!container) return;
    container->SetDisplayLanguage(u"en");
    thesaurus.SetLangID(u"en");
    // "Paris" is a top-level element with the synonym "Lutetia".
    VXThesaurus::STEntry entry;
    entry.ID = VXThesaurus::VIRTUAL_KEYWORDS;
    VXThesaurus::SElement paris;
    paris.ID = paris.Key = u"PARIS";
    paris.Names.emplace_back(u"en", u"Paris", u"");
    paris.Synonyms.emplace_back(u"en", u"Lutetia");
    entry.Elements.push_back(paris);
    ready = thesaurus.AddEntry(entry) == VXThesaurus::Ok;
    container->SetThesaurus(&thesaurus);
  }
  ~Rig() {
    if (container) container->SetThesaurus(nullptr);
  }
  void Load() { container->InnerSetValues(containertest::Ids(3), 1); }
  // The files' keywords loaded into the keywords section.
  bool Start() {
    if (!program.ready || !ready) return false;
    Load();
    return Panel() != nullptr;
  }
  CRKControlPanelKW* Panel() {
    return container && container->GetPanelCount() ? dynamic_cast<CRKControlPanelKW*>(container->GetPanel(0)) : nullptr;
  }
  CRKControlKeywordsWnd& Wnd() { return *Panel()->GetKeywords()->GetWnd(); }
  CRKControlKWCurrent& Current() { return *Wnd().GetCurrent(); }
  // The keywords panel's flags in its layout record, the page rebuilt.
  void PanelFlags(DWORD set, DWORD clear) {
    SPanelRecord* record = nullptr;
    ASSERT_TRUE(container->GetWorkingLayout()->FindPanel(Panel()->GetName(), record));
    record->nFlags = (record->nFlags & ~clear) | set;
    Current().Rebuild(false);
  }
  // A left click at the point of the current keywords' page.
  void Click(CPoint point) {
    CRKControlKWCurrent& current = Current();
    current.UpdateWindow();
    current.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
    current.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    current.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
  }
  bool Enabled(UINT command) {
    struct Probe : CCmdUI {
      void Enable(BOOL bOn) override { on = bOn != FALSE; }
      bool on = false;
    } probe;
    probe.m_nID = command;
    probe.DoUpdate(&Current(), FALSE);
    return probe.on;
  }

  containertest::Program program;
  VXThesaurus thesaurus;
  std::unique_ptr<CRKControlContainerWnd> container;
  bool ready = false;
};

}  // namespace kwtest
