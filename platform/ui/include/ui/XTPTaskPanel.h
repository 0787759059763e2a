#pragma once
// The toolkit's task panel, in orvuiwnd over the drawing layer: a window
// of groups stacked from the top, each with a caption bar (hidden with
// ShowCaption(FALSE)) and, while expanded, its items below it: link items
// (an id, a caption, an icon of the panel's image manager) and control
// items (a window of the program's, placed across the group at its own
// height and shown only while its group is expanded).
//
// The owner (SetOwner, else the parent) hears XTPWM_TASKPANEL_NOTIFY:
// XTP_TPN_GROUPEXPANDING (lParam an XTP_TPNGROUPEXPANDING) before a group
// opens or closes, whether the user clicked its caption or the program
// called SetExpanded (a non-zero answer keeps the group as it is), and
// XTP_TPN_CLICK (lParam the item) when the user clicks a link; a link click
// the owner answers with 0 goes on to it as WM_COMMAND with the link's id,
// so a frame's command routing hears it. With the toolbox behaviour one
// group is open at a time: opening one closes the others.
//
// The theme and dragging switches are kept; the panel draws one style of
// its own. Not here: keyboard navigation, focused items and tips (the
// tool tips are kept as texts).
#include <memory>
#include <vector>

#include "gdi/AfxGdi.h"
#include "ui/AfxWin.h"

class CXTPImageManager;
class CXTPMarkupContext;

enum XTPTaskPanelBehaviour {
  xtpTaskPanelBehaviourExplorer = 0,
  xtpTaskPanelBehaviourList = 1,
  xtpTaskPanelBehaviourToolbox = 2
};
enum XTPTaskPanelItemType { xtpTaskItemTypeGroup = 0, xtpTaskItemTypeLink = 1, xtpTaskItemTypeControl = 2 };

#define XTPWM_TASKPANEL_NOTIFY (WM_USER + 9191)
#define XTP_TPN_CLICK 1
#define XTP_TPN_GROUPEXPANDING 6

class CXTPTaskPanel;
class CXTPTaskPanelGroup;

class UIP_API CXTPTaskPanelItem {
 public:
  virtual ~CXTPTaskPanelItem() = default;
  UINT GetID() const { return m_id; }
  XTPTaskPanelItemType GetType() const { return m_type; }
  CString GetCaption() const { return m_caption; }
  void SetCaption(LPCWSTR lpszCaption);
  CString GetTooltip() const { return m_tooltip; }
  void SetTooltip(LPCWSTR lpszTooltip) { m_tooltip = lpszTooltip ? lpszTooltip : u""; }
  int GetIconIndex() const { return m_icon; }
  void SetIconIndex(int nIndex);
  CXTPTaskPanel* GetTaskPanel() const { return m_panel; }
  // Where the item is in the panel's client area (empty while hidden).
  CRect GetHitTestRect() const { return m_rect; }

 protected:
  CXTPTaskPanelItem(CXTPTaskPanel* panel, XTPTaskPanelItemType type, UINT id, int icon)
      : m_panel(panel), m_type(type), m_id(id), m_icon(icon) {}
  friend class CXTPTaskPanel;
  CXTPTaskPanel* m_panel;
  XTPTaskPanelItemType m_type;
  UINT m_id;
  int m_icon;
  CString m_caption;
  CString m_tooltip;
  CRect m_rect;
};

class UIP_API CXTPTaskPanelGroupItem : public CXTPTaskPanelItem {
 public:
  CXTPTaskPanelGroup* GetItemGroup() const { return m_group; }
  // A control item's window (null for a link).
  HWND GetControlHandle() const { return m_control; }

 private:
  friend class CXTPTaskPanelGroup;
  friend class CXTPTaskPanel;
  CXTPTaskPanelGroupItem(CXTPTaskPanel* panel, CXTPTaskPanelGroup* group, XTPTaskPanelItemType type, UINT id, int icon)
      : CXTPTaskPanelItem(panel, type, id, icon), m_group(group) {}
  CXTPTaskPanelGroup* m_group;
  HWND m_control = nullptr;
  int m_height = 0;
};

class UIP_API CXTPTaskPanelGroup : public CXTPTaskPanelItem {
 public:
  // A link at the end of the group.
  CXTPTaskPanelGroupItem* AddLinkItem(UINT nID, int nImage = -1);
  // The window as an item at the end of the group, at its own height now.
  CXTPTaskPanelGroupItem* AddControlItem(HWND hWnd);
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  CXTPTaskPanelGroupItem* GetAt(int nIndex) const;
  // The owner is asked first (XTP_TPN_GROUPEXPANDING); FALSE when it kept
  // the group as it was.
  BOOL SetExpanded(BOOL bExpanded);
  BOOL IsExpanded() const { return m_expanded ? TRUE : FALSE; }
  void ShowCaption(BOOL bShow);
  BOOL IsCaptionVisible() const { return m_showCaption ? TRUE : FALSE; }
  // The space between the group's edges and its items.
  void SetItemsMargins(int left, int top, int right, int bottom);
  CRect GetItemsMargins() const { return m_margins; }

 private:
  friend class CXTPTaskPanel;
  CXTPTaskPanelGroup(CXTPTaskPanel* panel, UINT id, int icon)
      : CXTPTaskPanelItem(panel, xtpTaskItemTypeGroup, id, icon) {}
  std::vector<std::unique_ptr<CXTPTaskPanelGroupItem>> m_items;
  bool m_expanded = false;
  bool m_showCaption = true;
  CRect m_margins{4, 4, 4, 4};
};

// The panel's groups in their order.
class UIP_API CXTPTaskPanelGroups {
 public:
  int GetCount() const { return static_cast<int>(m_groups.size()); }
  CXTPTaskPanelGroup* GetAt(int nIndex) const;

 private:
  friend class CXTPTaskPanel;
  std::vector<std::unique_ptr<CXTPTaskPanelGroup>> m_groups;
};

typedef struct tagXTP_TPNGROUPEXPANDING {
  BOOL bExpanding;
  CXTPTaskPanelGroup* pGroup;
} XTP_TPNGROUPEXPANDING;

class UIP_API CXTPTaskPanel : public CWnd {
 public:
  CXTPTaskPanel();
  ~CXTPTaskPanel() override;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  CXTPTaskPanelGroup* AddGroup(UINT nID, int nImage = -1);
  CXTPTaskPanelGroups* GetGroups() { return &m_groups; }
  CXTPTaskPanelGroup* FindGroup(UINT nID) const;
  // The groups go; their control items' windows stay the program's.
  void RemoveAllGroups();
  // The item under the point of the client area (null: none).
  CXTPTaskPanelItem* HitTestItem(CPoint point) const;

  void SetBehaviour(XTPTaskPanelBehaviour behaviour) { m_behaviour = behaviour; }
  XTPTaskPanelBehaviour GetBehaviour() const { return m_behaviour; }
  void SetTheme(int nTheme) { m_theme = nTheme; }
  int GetTheme() const { return m_theme; }
  void AllowDrag(BOOL bAllowDrag) { m_allowDrag = bAllowDrag != FALSE; }
  BOOL IsAllowDrag() const { return m_allowDrag ? TRUE : FALSE; }
  // The pictures of the items' icons (by icon index); the panel's own.
  CXTPImageManager* GetImageManager() const { return m_images.get(); }

  // Places the groups, their items and the control items' windows again.
  void Reposition();

 protected:
  friend class CXTPTaskPanelGroup;
  friend class CXTPTaskPanelItem;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The owner's answer to a notification.
  LRESULT Notify(WPARAM code, LPARAM lParam);
  // Asks the owner, then opens or closes the group (with the toolbox
  // behaviour, opening closes the others).
  BOOL ExpandGroup(CXTPTaskPanelGroup* group, bool expand);
  void OnClickItem(CXTPTaskPanelItem* item);

 private:
  void Paint(CDC* pDC);
  CXTPTaskPanelGroups m_groups;
  XTPTaskPanelBehaviour m_behaviour = xtpTaskPanelBehaviourExplorer;
  int m_theme = 0;
  bool m_allowDrag = true;
  std::unique_ptr<CXTPImageManager> m_images;
  std::unique_ptr<CXTPMarkupContext> m_iconMarkup;
  CXTPTaskPanelItem* m_pressed = nullptr;
};
