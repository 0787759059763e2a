#pragma once
// What the standard controls' window procedures (orvuiwnd, headless) share
// with their widgets on the screen (orvuiqt). A control keeps its Windows
// state itself, exactly as it does without a screen; the GUI library installs
// a view host, which gives each control of the GUI thread a Qt widget inside
// its window's widget and repaints it from that state whenever the control
// says it changed. What the user does to such a widget comes back as the
// control's own input messages (ControlInput.cpp) or, for what only the
// widget knows (a list's click, a drop-down's closing), as a call into the
// control below.
//
// Everything here runs on the control's thread, which is the GUI thread
// whenever a view exists.
#include <memory>
#include <string>
#include <vector>

#include "gdi/CommCtrl.h"
#include "gdi/WinGdi.h"
#include "ui/Export.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/SystemTime.h"

namespace plat::ui::controls {

enum class ControlKind {
  Button, Static, Edit, RichEdit, ListBox, ComboBox, Progress, Trackbar, UpDown, Tab,
  // ---- date and time pickers, month calendars
  DateTime, MonthCal,
  // ----
  // ---- the property sheet's tree of pages
  PageTree,
  // ----
  // ---- tree views and header controls
  Tree, Header,
  // ----
};

// What changed: everything, or one item of a list (inserted, removed), the
// list's selection, its top index only, a combo box's dropped state.
// ItemLook: one item's data or check changed, which changes how it is drawn
// and nothing else (not the selection, the rows or the scrolling).
// For an edit: Selection, its selection or caret moved, or the caret is to
// be brought into view; TextEdited, a part of its text was replaced
// (GetEditChange tells which), its selection set after it. A view may show
// these without reading the whole text again: the edit of a long output
// grows by replacements at its ends.
enum class ControlChange { All, ItemInserted, ItemRemoved, ItemsReset, Selection, Scrolled, Dropped, ItemLook, TextEdited };

class ControlViewHost {
 public:
  virtual ~ControlViewHost() = default;
  // The control's window exists: a window on the screen gets its widget.
  virtual void ControlCreated(HWND hwnd, ControlKind kind) = 0;
  virtual void ControlChanged(HWND hwnd, ControlChange change, int index) = 0;
  // Where the view shows a character of an edit (the top left of its cell,
  // client coordinates), and the character nearest a point: the view knows
  // its fonts and scrolling exactly. False when it cannot say.
  virtual bool CharPosition(HWND hwnd, size_t index, POINT* at) = 0;
  virtual bool CharAtPoint(HWND hwnd, POINT at, size_t* index) = 0;
  // Where a list draws its items in the control's client area (inside the
  // widget's frame, left of its scroll bar). False when it cannot say.
  virtual bool ItemsArea(HWND hwnd, RECT* area) = 0;
  // Where a tab control shows one tab (client coordinates). False when it
  // cannot say.
  virtual bool ItemRect(HWND hwnd, int index, RECT* rect) {
    (void)hwnd, (void)index, (void)rect;
    return false;
  }
  // What the user typed into the view and it keeps until Enter or the
  // focus leaving (a date picker's date) becomes the control's now, as it
  // is read: the control then holds what it shows.
  virtual void TakeTyped(HWND hwnd) { (void)hwnd; }
};

// The GUI library installs its host on the GUI thread (null removes it).
UIP_API void InstallControlViewHost(ControlViewHost* host);
// For the control procedures: tell the host, when there is one.
void ControlViewCreated(HWND hwnd, ControlKind kind);
void ControlViewChanged(HWND hwnd, ControlChange change = ControlChange::All, int index = -1);
bool ControlViewCharPosition(HWND hwnd, size_t index, POINT* at);
bool ControlViewCharAtPoint(HWND hwnd, POINT at, size_t* index);
bool ControlViewItemsArea(HWND hwnd, RECT* area);
bool ControlViewItemRect(HWND hwnd, int index, RECT* rect);
void ControlViewTakeTyped(HWND hwnd);

// WM_COMMAND to the control's parent: its id and the code in wParam, the
// control in lParam.
UIP_API void NotifyControlParent(HWND control, WORD code);

// The colours a control paints in: what its parent answers to WM_CTLCOLOR...
// (WPARAM a DC, LPARAM the control). No answer (0) keeps the class's own
// colours; the null brush paints no background at all.
struct ControlColors {
  bool parentAnswered = false;
  bool nullBrush = false;
  COLORREF brush = COLORREF(0);
  COLORREF text = COLORREF(0);
  COLORREF background = COLORREF(0);
  int bkMode = OPAQUE;
  // ---- the font the parent put into the DC in place of the control's own
  // (WM_GETFONT's, selected before the question as Windows does); null when
  // it left the control's
  HFONT font = nullptr;
  // ----
};
UIP_API ControlColors AskControlColors(HWND control, UINT message);

// The window's text through WM_GETTEXTLENGTH and WM_GETTEXT.
UIP_API std::u16string ControlText(HWND hwnd);
// A control that keeps its own text: WM_SETTEXT (the window's title
// follows, and the view), WM_GETTEXT and WM_GETTEXTLENGTH as Windows answers
// them; the text a window is made with.
LRESULT ControlTextMessage(HWND hwnd, std::u16string& text, UINT msg, WPARAM wParam, LPARAM lParam);
std::u16string ControlCreateText(LPARAM createStruct);
// What buttons and statics answer alike: their text, WM_SETFONT and
// WM_GETFONT, and WM_ENABLE (the view follows). False for other messages.
bool ControlCommonMessage(HWND hwnd, std::u16string& text, HFONT& font, UINT msg, WPARAM wParam, LPARAM lParam,
                          LRESULT* answer);

// ---- buttons and statics (ButtonControls.cpp)
void RegisterButtonClasses();
struct ButtonView {
  LONG_PTR style = 0;
  std::u16string text;
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  HFONT font = nullptr;
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
};
UIP_API bool GetButtonView(HWND hwnd, ButtonView* view);
// Custom draw of a push button, check box or radio button: NM_CUSTOMDRAW to
// its parent at the paint's stage with the DC and rectangle it paints in;
// the parent's answer (CDRF_) is given back.
UIP_API LRESULT ButtonCustomDraw(HWND hwnd, DWORD stage, HDC dc, const RECT& rect);

struct StaticView {
  LONG_PTR style = 0;
  std::u16string text;
  HFONT font = nullptr;
  HICON icon = nullptr;
  HBITMAP bitmap = nullptr;
};
UIP_API bool GetStaticView(HWND hwnd, StaticView* view);

// ---- progress bars, trackbars and up-down controls (CommonControls.cpp)
struct ProgressView {
  LONG_PTR style = 0;
  int low = 0, high = 100, pos = 0;
  bool marquee = false;
  COLORREF barColor = COLORREF(0xFF000000u);
  COLORREF bkColor = COLORREF(0xFF000000u);
};
UIP_API bool GetProgressView(HWND hwnd, ProgressView* view);
struct TrackbarView {
  LONG_PTR style = 0;
  int low = 0, high = 100, pos = 0, page = 20, line = 1, ticFrequency = 1;
  // The marks set one by one (TBM_SETTIC), beside the automatic ones.
  std::vector<int> tics;
};
UIP_API bool GetTrackbarView(HWND hwnd, TrackbarView* view);
// The user moved the trackbar with the mouse: dragged its thumb
// (TB_THUMBTRACK), let it go (TB_THUMBPOSITION, then TB_ENDTRACK follows)
// or clicked beside it (TB_PAGEUP, TB_PAGEDOWN): the position follows and
// the parent hears the code.
UIP_API void TrackbarUserMoved(HWND hwnd, UINT code, int pos);
// The user pressed (press true) or let go of an arrow of an up-down
// control: it steps at once and again while held, faster as its
// acceleration says.
UIP_API void UpDownUserArrow(HWND hwnd, bool up, bool press);

// ---- tab controls (TabControl.cpp)
struct TabView {
  LONG_PTR style = 0;
  std::vector<std::u16string> texts;
  std::vector<int> images;
  // A tab's own face colour (the toolkit's item colour); kTabColorNone: the
  // standard one.
  std::vector<COLORREF> colors;
  // A tab with a close button of its own.
  std::vector<bool> closables;
  static constexpr COLORREF kTabColorNone = COLORREF(0xFFFFFFFF);
  int current = -1;
  HIMAGELIST imageList = nullptr;
  // TCM_SETPADDING's space beside and above each tab's content, and the
  // space a new control starts with.
  SIZE padding{6, 3};
  static constexpr SIZE kDefaultPadding{6, 3};
};
UIP_API bool GetTabView(HWND hwnd, TabView* view);
// The user chose the tab: TCN_SELCHANGING first (a TRUE answer keeps the
// current tab), then TCN_SELCHANGE. True when the tab changed.
UIP_API bool TabUserSelect(HWND hwnd, int index);
// The tab's face colour (TabView::kTabColorNone: the standard one); false
// for a tab that does not exist.
UIP_API bool SetTabColor(HWND hwnd, int index, COLORREF color);
// Whether the tab shows a close button; false for a tab that does not exist.
UIP_API bool SetTabClosable(HWND hwnd, int index, bool closable);
// The user clicked the tab's close button: the control hears
// TCM_TOOLKIT_CLOSEITEM with the index (ui/XTPTabControl.h).
UIP_API void TabCloseClicked(HWND hwnd, int index);

// ---- date and time pickers and month calendars (DateTimeControls.cpp)
struct DateTimeView {
  LONG_PTR style = 0;
  SYSTEMTIME time{};
  // DTS_SHOWNONE's check box cleared: no date.
  bool none = false;
  // GDTR_MIN, GDTR_MAX: which of min and max hold.
  DWORD limits = 0;
  SYSTEMTIME min{}, max{};
  // The picture the picker shows its date in (Windows' letters: "d",
  // "MMM", "yyyy", "HH", "tt", quoted literals): the one SetFormat gave, or
  // the locale's for the style.
  std::u16string picture;
};
UIP_API bool GetDateTimeView(HWND hwnd, DateTimeView* view);
// The user changed the picker's date (null: cleared DTS_SHOWNONE's check
// box). The date is kept inside the range; the parent hears
// DTN_DATETIMECHANGE when it changed.
UIP_API void DateTimeUserChanged(HWND hwnd, const SYSTEMTIME* time);
struct MonthCalView {
  LONG_PTR style = 0;
  // The selected days (the same day without MCS_MULTISELECT).
  SYSTEMTIME first{}, last{};
  DWORD limits = 0;
  SYSTEMTIME min{}, max{};
};
UIP_API bool GetMonthCalView(HWND hwnd, MonthCalView* view);
// The user picked a day: it becomes the selection (kept inside the range)
// and the parent hears MCN_SELCHANGE when it changed, then MCN_SELECT.
UIP_API void MonthCalUserSelected(HWND hwnd, const SYSTEMTIME& day);
// ----

// ---- the toolkit's property sheet's tree of pages (PageTreeControl.cpp):
// a window of class kPageTreeClass whose nodes name pages; the user's
// choice of a node asks the window itself kPageTreeChoose (wParam the node),
// and a zero answer keeps the node chosen before.
inline constexpr char16_t kPageTreeClass[] = u"OrvPropertyPageTree";
inline constexpr UINT kPageTreeChoose = WM_USER + 0x50;
struct PageTreeNode {
  std::u16string text;
  // The node above it (-1: a top node) and the page it shows.
  int parent = -1;
  int page = -1;
};
struct PageTreeView {
  std::vector<PageTreeNode> nodes;
  int current = -1;
};
UIP_API bool GetPageTreeView(HWND hwnd, PageTreeView* view);
UIP_API void SetPageTreeNodes(HWND hwnd, std::vector<PageTreeNode> nodes);
UIP_API void SetPageTreeCurrent(HWND hwnd, int node);
// True when the window took the node.
UIP_API bool PageTreeUserSelect(HWND hwnd, int node);
// ----

}  // namespace plat::ui::controls
