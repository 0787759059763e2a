#pragma once
// The widgets of the standard controls on the screen (ControlViews.h): one
// view host for the GUI thread, each control's widget filling its window's
// widget. A view reads the control's state through the control's own calls
// and never changes it; what the user does reaches the control as its input
// messages or as the control's calls.
#include <QPointer>
#include <QWidget>

#include <functional>
#include <unordered_map>

#include "controls/ControlViews.h"
#include "ui/AfxWin.h"

class QIcon;
class QPalette;

namespace plat::ui::qt {

// The control's part of a view: its window, and the colour question it
// asks its parent before it paints.
class ControlView {
 public:
  virtual ~ControlView() = default;
  // Shows the control's state again (all, or one item of a list).
  virtual void Refresh(controls::ControlChange change, int index) = 0;
  virtual QWidget* Widget() = 0;
  // Brings the widget up to the control's state where it keeps changes for
  // later (a list's appended rows).
  virtual void Settle() {}
  // An edit's character positions as the widget shows them (client
  // coordinates); false where the view has none.
  virtual bool CharPosition(size_t, POINT*) { return false; }
  virtual bool CharAtPoint(POINT, size_t*) { return false; }
  // A list's items' area in the client area; false where the view has none.
  virtual bool ItemsArea(RECT*) const { return false; }
  // A tab control's tab in the client area; false where the view has none.
  virtual bool ItemRect(int, RECT*) const { return false; }
  // Typed text the widget keeps for later becomes the control's now
  // (ControlViewHost::TakeTyped).
  virtual void TakeTyped() {}
};

class ControlWidgets final : public controls::ControlViewHost {
 public:
  ControlWidgets();
  ~ControlWidgets() override;
  void ControlCreated(HWND hwnd, controls::ControlKind kind) override;
  void ControlChanged(HWND hwnd, controls::ControlChange change, int index) override;
  bool CharPosition(HWND hwnd, size_t index, POINT* at) override;
  bool CharAtPoint(HWND hwnd, POINT at, size_t* index) override;
  bool ItemsArea(HWND hwnd, RECT* area) override;
  bool ItemRect(HWND hwnd, int index, RECT* rect) override;
  void TakeTyped(HWND hwnd) override;
  // The view of a window, or null.
  ControlView* ViewOf(HWND hwnd) const;

 private:
  struct Entry {
    controls::ControlKind kind;
    ControlView* view = nullptr;
    QPointer<QWidget> widget;
    int variant = -1;
  };
  void MakeView(HWND hwnd, Entry& entry);
  std::unordered_map<HWND, Entry> m_entries;
};

// The GUI's control widgets, null while no GUI runs.
ControlWidgets* GuiControlWidgets();
// The widget of a control's view, or null.
QWidget* ControlWidgetOf(HWND hwnd);

// Every view paints in what the control's parent answers to its colour
// question (message): text colour, brush (none: the class's background, the
// null brush: no background at all, the parent shows through).
// Called first in the widget's paint event: sets the palette's text colour
// and fills the background.
// The parent's answer is given back (its font among it).
controls::ControlColors PaintControlColors(QWidget* widget, HWND hwnd, UINT message);
// The drawing layer's font as Qt's (a null font: the application's).
void ApplyControlFont(QWidget* widget, HFONT font);
QFont ControlFontOf(HFONT font);
// ---- statics and buttons draw their text with the font in the DC: the
// parent's choice from the colour question, else the control's own
// (only when it differs from the widget's, so painting does not loop)
void ApplyControlDcFont(QWidget* widget, HWND hwnd, const controls::ControlColors& colors);
// ----
// A bitmap or an icon of the drawing layer as a Qt image (null for none).
QImage ControlImageOf(HBITMAP bitmap);
QImage ControlImageOf(HICON icon);
// An image of the drawing layer's image list as a Qt icon (32-bit with its
// alpha, as the list keeps it; null for none): the one way lists reach Qt.
QIcon ControlIconOf(HIMAGELIST images, int index);
QString ControlString(const std::u16string& text);
// The role under which a control's model answers its item's state for the
// map of shown windows ("selected", "checked", joined by ','), where the
// view's own selection is not the control's.
constexpr int kControlItemStateRole = 0x0100 + 0x4d50;
std::u16string ControlUtf16(const QString& text);

// Views by kind: the variant of widget a control's style needs (-1: none,
// an owner-drawn control is drawn through its window's surface), and the
// view of a variant. A new style that needs another variant gets a new view.
struct ControlViewMaker {
  int (*variant)(HWND) = nullptr;
  ControlView* (*make)(HWND, QWidget*, int) = nullptr;
};
int ButtonViewVariant(HWND hwnd);
ControlView* MakeButtonView(HWND hwnd, QWidget* parent, int variant);
int StaticViewVariant(HWND hwnd);
ControlView* MakeStaticView(HWND hwnd, QWidget* parent, int variant);
int ListBoxViewVariant(HWND hwnd);
ControlView* MakeListBoxView(HWND hwnd, QWidget* parent, int variant);
int ComboBoxViewVariant(HWND hwnd);
ControlView* MakeComboBoxView(HWND hwnd, QWidget* parent, int variant);
int EditViewVariant(HWND hwnd);
ControlView* MakeEditView(HWND hwnd, QWidget* parent, int variant);
// Progress bars, trackbars and up-down controls (CommonWidgets.cpp).
int CommonViewVariant(HWND hwnd);
ControlView* MakeCommonView(HWND hwnd, QWidget* parent, int variant);
// ---- date and time pickers and month calendars (DateWidgets.cpp)
int DateViewVariant(HWND hwnd);
ControlView* MakeDateView(HWND hwnd, QWidget* parent, int variant);
// ----
// ---- the property sheet's tree of pages (PageTreeWidgets.cpp)
int PageTreeViewVariant(HWND hwnd);
ControlView* MakePageTreeView(HWND hwnd, QWidget* parent, int variant);
// ----
// ---- tree views (TreeWidgets.cpp) and header controls (HeaderWidgets.cpp)
int TreeViewVariant(HWND hwnd);
ControlView* MakeTreeView(HWND hwnd, QWidget* parent, int variant);
int HeaderViewVariant(HWND hwnd);
ControlView* MakeHeaderView(HWND hwnd, QWidget* parent, int variant);
// ----

}  // namespace plat::ui::qt
