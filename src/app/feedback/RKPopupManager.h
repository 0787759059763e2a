#pragma once
// CRKPopupManager: the main frame's notification popups (a headline, a
// text, an image and the program's name in a small window sliding in near
// the corner of the screen). Several may be open at once: each new one
// goes above the open ones without overlapping, starting from where the
// user last moved one (RKStackPopupAnchor, RKPopupOptions.h), else from the
// toolkit's corner. The manager owns its popups; a popup leaves the list
// when the toolkit reports it closed, CloseAll takes the rest.
//
// The owner window forwards the toolkit's popup notifications
// (XTPWM_POPUPCONTROL_NOTIFY) to OnPopupNotify. Callers show a popup only
// when IsEnabled and RKIsMainWindowForeground allow it.
//
// The user-interface thread only. Error rule: a popup that cannot be made
// or closed is logged and left out; nothing throws.
#include <memory>
#include <vector>

#include "src/app/feedback/RKPopupOptions.h"
#include "win32/Geometry.h"
#include "win32/Message.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CWnd;
class CXTPPopupControl;

class CRKPopupManager {
 public:
  // The options record of a popup, under the name its callers know.
  using SPopupData = CRKPopupOptions;
  // The program's name under the image.
  static constexpr const char16_t* kAppName = u"Orvida";

  explicit CRKPopupManager(CWnd* pOwner);
  // Closes every popup.
  virtual ~CRKPopupManager();
  CRKPopupManager(const CRKPopupManager&) = delete;
  CRKPopupManager& operator=(const CRKPopupManager&) = delete;

  // The setting "app.showpopups".
  static bool IsEnabled();
  // A popup of the defaults with the headline, the text and the image; a
  // negative image keeps the default (183).
  void ShowPopup(const CString& strHeadline, const CString& strText, int nImage);
  void Show(const CRKPopupOptions& options);
  // Destroys and deletes every popup; the list is empty after it.
  void CloseAll();
  // The toolkit's notification: an item clicked closes its popup, a popup
  // closed leaves the list, a popup moved gives the next popups their
  // place. Objects that are none of this manager's are ignored. Always 1.
  LRESULT OnPopupNotify(WPARAM nNotification, LPARAM lObject);

  // The markup page of the options (what Show puts into the popup).
  static CString BuildMarkup(const CRKPopupOptions& options);

  int GetPopupCount() const { return static_cast<int>(m_popups.size()); }
  CXTPPopupControl* GetPopup(int index) const;
  // The position the user last moved a popup to; -1, -1 while none.
  CPoint GetRememberedPosition() const { return m_ptPosition; }

 private:
  std::vector<std::unique_ptr<CXTPPopupControl>>::iterator Find(LPARAM lObject);
  CPoint PlaceNew(const CXTPPopupControl& popup) const;

  CWnd* m_pOwner;
  std::vector<std::unique_ptr<CXTPPopupControl>> m_popups;
  CPoint m_ptPosition{-1, -1};
};
