#pragma once
// What the section tests share: a container window that stands in for the
// container's building part (it notes what the sections ask of it: layout
// runs, stored layouts, ended edits, focus moves and the sections'
// notices) over a working layout with one record per section; and a
// section of ten rows of editor, check box and combo box controls over the
// tag controls' test store.
#include <optional>
#include <vector>

#include "src/app/mdpanel/RKControlBool.h"
#include "src/app/mdpanel/RKControlComboBox.h"
#include "src/app/mdpanel/RKControlEditor.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/tests/mdpanel/TagControlTestSupport.h"
#include "ui/WinUser.h"

namespace sectiontest {

constexpr int kContainerWidth = 400;
constexpr int kContainerHeight = 600;

class Container : public CRKControlContainerWnd {
 public:
  Container() : layout_(nullptr) {
    auto record = std::make_unique<SPanelRecord>();
    record->strName = u"general";
    layout_.m_panels.push_back(std::move(record));
    SetWorkingLayout(&layout_);
  }
  bool Show(CWnd* parent) {
    return CreateEx(0, nullptr, u"container", WS_CHILD | WS_VISIBLE,
                    CRect(0, 0, kContainerWidth, kContainerHeight), parent, 7);
  }
  SPanelRecord& Record() { return *layout_.m_panels.front(); }
  CRKPanelLayout& Layout() { return layout_; }

  void RecalcLayout(bool bRepaint) override {
    ++layoutRuns;
    CRKControlContainerWnd::RecalcLayout(bRepaint);
  }
  bool StoreCurrentLayout(const CString& name) override {
    stored.push_back(name);
    return true;
  }
  void EndEditing(bool bCancel) override { endedEditing.push_back(bCancel); }
  bool MoveFocus(int how) override {
    moves.push_back(how);
    return true;
  }

  int layoutRuns = 0;
  std::vector<CString> stored;
  std::vector<bool> endedEditing;
  std::vector<int> moves;
  struct Notice {
    int code, value;
  };
  std::vector<Notice> notices;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CRKControlContainerWnd::PanelMessage()) {
      const auto* notice = reinterpret_cast<const CRKControlContainerWnd::SPanelNotify*>(lParam);
      notices.push_back({notice->nCode, notice->nValue});
      return 0;
    }
    return CRKControlContainerWnd::WindowProc(message, wParam, lParam);
  }

 private:
  CRKPanelLayout layout_;
};

// A section "general" of the container; the menu button's clicks counted.
class Section : public CRKControlPanel {
 public:
  explicit Section(CRKControlContainerWnd* container) : CRKControlPanel(container, u"general", u"General") {}
  void OnMenuButton() override { ++menuClicks; }
  // A row as the container adds it: at the height of its line.
  template <typename Control, typename... Args>
  Control& Add(UINT tag, DWORD defFlags, Args&&... args) {
    SControlDef def;
    def.nTagID = tag;
    def.nFlags = defFlags;
    auto* control = new Control(this, GetControlCount() + 1, &def, std::forward<Args>(args)...);
    control->SetSize(CSize(0, control->GetLineSize().cy));
    CString label;
    label.Format(u"Row %d", GetControlCount() + 1);
    control->SetLabel(label);
    AddControl(control);
    return *control;
  }
  // The ten rows: editors of text, date, time, date-time, number, a
  // repeatable and a read-only tag, the check box, the combo box and a
  // second text editor with its label above the value.
  void AddTenRows(const tagcontroltest::Tags& tags) {
    Add<CRKControlEditor>(tags.text, 0, DWORD(0x1044));
    Add<CRKControlEditor>(tags.date, 0, DWORD(0x80));
    Add<CRKControlEditor>(tags.time, 0, DWORD(0x80));
    Add<CRKControlEditor>(tags.dateTime, 0, DWORD(0x80));
    Add<CRKControlEditor>(tags.integer, 0, DWORD(0x80));
    Add<CRKControlEditor>(tags.repeatable, 0, DWORD(0x1044));
    Add<CRKControlEditor>(tags.fixed, 0, DWORD(0x80 | 0x800));
    Add<CRKControlBool>(tags.boolean, 0);
    Add<CRKControlComboBox>(tags.list, 0);
    Add<CRKControlEditor>(tags.text, SControlDef::eFlagLabelAbove, DWORD(0x1044));
  }
  int menuClicks = 0;
};

}  // namespace sectiontest
