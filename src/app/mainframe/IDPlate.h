#pragma once
// CIDPlate: the strip across the top of the main window's client area that
// shows who works in which catalogue: a text or a picture at each end on a
// two-colour gradient. Texts may hold variables, expanded at every paint.
// Its settings are a property handler of their own, stored per user under
// "app.idplate"; the main frame shows, hides and sizes it from
// "idplate.visible" and "idplate.height".
//
// User-interface thread only. The variable bundle is made at a reload that
// finds a variable in either text, and lives with the plate.
//
// Error rule: a picture that is missing or cannot be loaded leaves its side
// to the text; nothing throws out of the plate's handlers.
#include <memory>

#include "base/VXPropertyHandler.h"
#include "ui/AfxWin.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CRKVarContext;
class VXPIP;
struct SAppEvent;

class CIDPlate : public CWnd, public VXPropertyHandler {
 public:
  // The settings' ids.
  enum EProps : int {
    ePropVisible = 1,
    ePropHeight = 10,
    ePropBackgroundDark = 100,
    ePropBackgroundLight = 110,
    ePropLeftText = 200,
    ePropLeftFont = 210,
    ePropLeftTextColor = 220,
    ePropLeftFileName = 230,
    ePropRightText = 300,
    ePropRightFont = 310,
    ePropRightTextColor = 320,
    ePropRightFileName = 330,
  };
  static constexpr const char16_t* kStoreKey = u"app.idplate";
  static constexpr UINT kCmdPreferences = 46142;
  // The slot of the preference sheet that shows the plate's settings.
  static constexpr int kPreferencesPage = 1;
  static constexpr LONG kContextMenu = 40175;
  static constexpr int kMinHeight = 16, kMaxHeight = 256;

  // The settings with their defaults, then the stored values.
  CIDPlate();
  ~CIDPlate() override;

  // Settings changed (3) and a database opened (10): the variables, the
  // pictures and the pixels again.
  void OnAppEvent(const SAppEvent& event);
  // The pictures of both sides again; the variable bundle when a text now
  // holds a variable.
  void Reload();

  // What the main frame's layout reads.
  bool IsPlateVisible() const;
  int GetPlateHeight() const;
  CRKVarContext* GetVarContext() const { return m_varContext.get(); }

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnPreferences();
  void OnUpdatePreferences(CCmdUI* pCmdUI);

 private:
  void RegisterTemplates();
  void SetDefaults();
  void LoadPicture(VXPIP& picture, int fileId);
  // One side: its picture when it has pixels, else its text.
  void DrawSide(CDC& dc, const CRect& client, bool left);
  void DrawPlateText(CDC& dc, const CRect& rect, const CString& text, int fontId, COLORREF color, bool left);
  void DrawPlateImage(CDC& dc, const CRect& client, const VXPIP& picture, bool left);
  CString Text(int id) const;

  std::unique_ptr<VXPIP> m_leftImage;
  std::unique_ptr<VXPIP> m_rightImage;
  std::unique_ptr<CRKVarContext> m_varContext;

  DECLARE_MESSAGE_MAP()
};
