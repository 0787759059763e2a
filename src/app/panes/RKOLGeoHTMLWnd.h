#pragma once
// CRKOLGeoHTMLWnd: the map panel, a child window that shows the program's
// own map page (the base page of the geo settings) in a browser view
// (child 1000), feeds it the positions of the owner's files and the
// database's geo-locations, and hands the page's user actions to its owner.
//
// The protocol with the page (RKOLGeoHTMLWndProtocol.cpp): the panel calls
// the page's functions by name with string arguments, JSON texts written
// with the "C" locale's numbers; the page calls the view's external object
// (RKOLGeoHTMLWndExternal.cpp), whose methods keep fixed dispatch ids 0 to
// 19. A method that reports a user action only keeps it and starts timer 1
// (100 ms), so that the second of two quick actions replaces the first;
// any script call into the page drops an action still waiting.
//
// GUI thread only; the page's calls arrive on it. Lifetime: the view lives
// from OnCreate to OnDestroy; the owner outlives the window.
//
// Error rule: failures inside page calls and external methods are logged
// under the source name "RKOLGeoHTMLWnd" and the page gets an empty result.
#include <memory>
#include <vector>

#include "com/SafeArray.h"
#include "src/app/panes/RKGeoProperties.h"
#include "ui/AfxHtml.h"
#include "win32/WinString.h"

// A position on the map: the target marker, a dragged marker, a new place.
struct SRKGeoPosition {
  enum : DWORD { eFlagSet = 0x1 };
  DWORD flags = 0;
  DWORD fileID = 0;  // or a type
  CString text;      // a location's guid or name, or a search text
  double latitude = 0.0;
  double longitude = 0.0;
  double altitude = 0.0;
  double extra = 0.0;  // copied along, not used
};

struct SRKGeoPlace {
  CString guid, name, description, country, city, location;
  double latitude = 0.0, longitude = 0.0, altitude = 0.0, radius = 0.0;
};

// What the map panel needs from the map window that owns it, and where it
// reports the page's actions. Every call comes on the GUI thread.
class IRKGeoPanelOwner {
 public:
  virtual ~IRKGeoPanelOwner() = default;
  // The files the map shows, and the focused one among them (0: none).
  virtual std::vector<UINT> GetGeoFileIDs() = 0;
  virtual UINT GetGeoFocusedFile() = 0;
  // The owner's location of the guid; false when there is none.
  virtual bool GetGeoPlace(const CString& strGuid, SRKGeoPlace& place) = 0;
  // Actions 0 to 3: a location moved to the position, a new one at the
  // position (filled from the file's place tags when fileID is set), one to
  // edit, one to apply to the selected files.
  virtual void OnGeoLocationMoved(const CString& strGuid, double latitude, double longitude) = 0;
  virtual void OnGeoCreateLocation(double latitude, double longitude, UINT fileID) = 0;
  virtual void OnGeoEditLocation(const CString& strGuid) = 0;
  virtual void OnGeoApplyLocation(const CString& strGuid) = 0;
  // Action 4: a file's marker was dragged (flags bit 0 set), or with fileID
  // 0 the target marker, whose new position the panel holds.
  virtual void OnGeoMarkerMoved(const SRKGeoPosition& position) = 0;
  // Action 5 on a writable database: the target's position to the
  // selected files (ID_CMD_GEO_PANEL_APPLYTARGET).
  virtual void OnGeoApplyTarget() = 0;
  // Actions 6 to 9.
  virtual void OnGeoLocateFile(UINT fileID) = 0;
  virtual void OnGeoFindFilesNearby(UINT fileID) = 0;
  virtual void OnGeoFindFilesNearTarget() = 0;
  virtual void OnGeoFindFilesAtLocation(const CString& strGuid) = 0;
};

class CRKOLGeoHTMLWnd : public CWnd {
 public:
  static constexpr UINT kViewID = 1000;
  static constexpr UINT_PTR kTimerAction = 1;
  static constexpr UINT_PTR kTimerMarkers = 2;
  static constexpr UINT kActionSettleMs = 100;
  static constexpr UINT kMarkersDelayMs = 1000;
  // Reload waits for the page at most this many pauses of this length.
  static constexpr int kReloadPauses = 11;
  static constexpr UINT kReloadPauseMs = 200;
  // The owner's commands.
  static constexpr UINT kCmdApplyTarget = 45197;
  static constexpr UINT kCmdGoToTarget = 45198;
  static constexpr UINT kCmdZoomFocus = 45199;
  static constexpr UINT kCmdZoomAll = 45200;
  static constexpr const char16_t* kSettingZoomFocus = u"geo.config.zoomfocus";
  static constexpr const char16_t* kSettingBaseLayer = u"geo.config.blimid";
  static constexpr const char16_t* kPageSettingFormat = u"geo.olmap.%s";

  enum EAction : int {
    eActionLocationChange = 0,
    eActionCreateLocation = 1,
    eActionEditLocation = 2,
    eActionApplyLocation = 3,
    eActionMarkerChange = 4,
    eActionApplyTarget = 5,
    eActionLocateFile = 6,
    eActionFindNearby = 7,
    eActionFindNearTarget = 8,
    eActionFindAtLocation = 9,
  };

  class CHTMLWnd : public CHtmlView {
   public:
    explicit CHTMLWnd(CRKOLGeoHTMLWnd* pOwner);
    ~CHTMLWnd() override;

    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnNavigateComplete2(LPCWSTR strURL) override;
    void OnDocumentComplete(LPCWSTR lpszURL) override;
    HRESULT OnGetExternal(LPDISPATCH* lppDispatch) override;
    HRESULT OnGetHostInfo(DOCHOSTUIINFO* pInfo) override;

    bool IsDocumentReady() const { return m_bDocumentReady; }
    void SetDocumentReady(bool bReady) { m_bDocumentReady = bReady; }
    CRKOLGeoHTMLWnd* GetOwnerWnd() const { return m_pOwner; }

   protected:
    void OnDestroy();
    int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

   private:
    CRKOLGeoHTMLWnd* m_pOwner;
    bool m_bDocumentReady = true;
    // The page's external object (RKOLGeoHTMLWndExternal.cpp).
    class CExternal;
    CExternal* m_external;
  };

  explicit CRKOLGeoHTMLWnd(IRKGeoPanelOwner* pOwner);
  ~CRKOLGeoHTMLWnd() override;

  virtual HRESULT CallScript(const CString& strFunction, VARIANT& result, const CComSafeArray<VARIANT>& arguments);
  virtual HRESULT CallScript(const CString& strFunction, VARIANT& result, const std::vector<CString>& arguments);
  virtual void LoadBasePage();
  virtual void LoadPage(const CString& strLocation);
  virtual void Clear();
  // The page again with its markers; an empty location clears the map.
  virtual void Reload();
  virtual bool IsReady();
  virtual void CreateMarkers();
  virtual void CreateLocations(bool bShow);
  // A geocoding the page ran on its own ended: "geocode" with anything but
  // "true" beeps.
  virtual void OnAsyncCallComplete(const CString& strName, const CString& strResult);

  // ---- the page-facing operations (RKOLGeoHTMLWndProtocol.cpp)
  void CenterMarker(UINT nFileID);
  void CenterLocation(const CString& strGuid);
  void ZoomAllMarkers();
  void PositionTargetMarker(const SRKGeoPosition& position, bool bFlag);
  bool GeocodeAddress(const CString& strAddress);
  // The owner's commands: zoom to focus on and off, the target marker into
  // view, all markers into view.
  void OnZoomFocusCommand();
  void OnGoToTargetCommand();
  void OnZoomAllCommand();

  // ---- the texts of the protocol
  // The markers list of the owner's files with valid positions, in
  // ascending id order, at most "app.geo.maxfiles" of them.
  CString MarkersJSON();
  CString LocationsJSON();
  CString TargetMarkerJSON() const;
  // The page's pop-up of a kind: 0 or 1 a file, 2 the target marker, 3 a
  // location; the empty text for any other.
  CString PopupHTML(int nKind, UINT nFileID, const CString& strGuid);
  // A geo setting by the page's name for it; the empty text for no such name.
  CString PageProperty(const CString& strName);
  // The page's action, acted upon once timer 1 has run out.
  void QueueAction(EAction action, const SRKGeoPosition& record);
  void SetPageInitialising(bool bInitialising);

  CHTMLWnd* GetView() const { return m_view.get(); }
  CGeoProperties& GetGeoProperties() { return m_geoProperties; }
  IRKGeoPanelOwner* GetOwner() const { return m_pOwner; }
  const SRKGeoPosition& GetTargetMarker() const { return m_targetMarker; }
  const CString& GetPageLocation() const { return m_strPageLocation; }
  bool GetZoomFocus() const { return m_bZoomFocus; }
  const CString& GetBaseLayerID() const { return m_strBaseLayerID; }
  void SetBaseLayerID(const CString& strID) { m_strBaseLayerID = strID; }
  // Whether the engine's database can only be read (no engine: true).
  static bool IsDatabaseReadOnly();

 protected:
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  DECLARE_MESSAGE_MAP()

 private:
  HRESULT InvokeScript(const CString& strFunction, VARIANT& result, const std::vector<VARIANT>& arguments);
  void DispatchAction();
  void KillPageTimers();
  void FocusView();

  bool m_bPageInitialising = false;
  std::unique_ptr<CHTMLWnd> m_view;
  IRKGeoPanelOwner* m_pOwner;
  CGeoProperties m_geoProperties;
  CString m_strPageLocation;
  SRKGeoPosition m_targetMarker;
  bool m_bZoomFocus = true;
  CString m_strBaseLayerID = u"osm";
  EAction m_nPendingAction = eActionLocationChange;
  SRKGeoPosition m_pendingRecord;
};
