#pragma once
// CFilterContainerBase: what the filter panels, their forms and the filter
// manager ask of the filter container that owns them: its window, its
// palette, its active query and saved filter sets, its file sets, and the
// two notices a panel gives. The container window derives from it; tests
// stand in for it with a host window of their own.
//
// Everything runs on the user-interface thread. The pointers handed out
// stay valid until the container reloads its saved sets or is destroyed.
#include "ui/WinUser.h"
#include "win32/Gdi.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CBitVector;
class CFilterContainerPanel;
class CRKQuery;
class CRKQueryStack;
class CWnd;

// The container's colours, computed by the container from the
// application's colour settings.
struct SFilterContainerPalette {
  COLORREF BaseBack = RGB(64, 64, 64);
  COLORREF BaseText = RGB(224, 224, 224);
  COLORREF Accent = RGB(255, 160, 0);
  COLORREF PanelBack = RGB(80, 80, 80);
  COLORREF Text = RGB(224, 224, 224);
  COLORREF DisabledText = RGB(128, 128, 128);
  COLORREF SelectionBack = RGB(15, 80, 160);
  COLORREF SelectedText = RGB(255, 255, 255);
  COLORREF CaptionBack = RGB(96, 96, 96);
  COLORREF CaptionText = RGB(224, 224, 224);
  COLORREF CaptionCheckedBack = RGB(15, 80, 160);
  COLORREF CaptionCheckedText = RGB(192, 192, 192);
  // Returned for WM_CTLCOLOR by the container, its panels, captions and forms.
  HBRUSH PanelBrush = nullptr;
};

class CFilterContainerBase {
 public:
  virtual ~CFilterContainerBase() = default;

  virtual CWnd* GetContainerWnd() = 0;
  virtual const SFilterContainerPalette& GetPalette() const = 0;
  // The query the panels edit.
  virtual CRKQuery* GetActiveQuery() = 0;
  // The saved filter sets, reloaded first when they are stale.
  virtual CRKQueryStack& GetSavedFilterSets() = 0;
  // The files comparing filters compare with, and the files filtered.
  virtual const CBitVector& GetOriginals() const = 0;
  virtual const CBitVector& GetScope() const = 0;
  virtual bool IsPaused() const = 0;
  // A settings key of the container: the key with the container's
  // workspace and index appended.
  virtual CString GetSettingsKey(const CString& key) const = 0;
  // The caller number the container gives its own changes of saved sets.
  virtual ULONG GetEventSender() const = 0;
  // The container's index among the program's containers (the number in
  // the settings keys of its forms' recent lists).
  virtual int GetSettingsIndex() const { return 0; }

  // 200 ms after a panel's last change.
  virtual void OnPanelChanged(CFilterContainerPanel* panel) = 0;
  // A panel's filter was switched on or off by its check box.
  virtual void OnPanelEnabled(CFilterContainerPanel* panel) = 0;
  virtual void RecalcLayout(bool redraw) = 0;
};
