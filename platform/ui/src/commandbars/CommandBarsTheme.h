#pragma once
// The one theme every command bar draws with, and the metrics its layout
// shares with the drawing.
#include <vector>

#include "gdi/AfxGdi.h"
#include "ui/AfxWin.h"
#include "ui/WindowPartsTesting.h"

class CXTPCommandBar;

namespace plat::ui::commandbars {

inline constexpr COLORREF kBarBackground = RGB(240, 240, 240);
inline constexpr COLORREF kBarEdge = RGB(200, 200, 200);
inline constexpr COLORREF kControlChecked = RGB(201, 224, 247);
inline constexpr COLORREF kControlPressed = RGB(170, 204, 238);
inline constexpr COLORREF kControlFrame = RGB(51, 153, 255);
inline constexpr COLORREF kText = RGB(0, 0, 0);
inline constexpr COLORREF kTextDisabled = RGB(141, 141, 141);
inline constexpr COLORREF kFieldBackground = RGB(255, 255, 255);
inline constexpr COLORREF kProgressFill = RGB(6, 176, 37);

// Around a bar's controls, between groups, around a control's icon or text.
inline constexpr int kBarBorder = 2;
inline constexpr int kGroupGap = 6;
inline constexpr int kControlPadding = 3;
inline constexpr int kCheckMark = 13;

// The text's width in the window's font (0 without a DC).
int TextWidth(CWnd* pWnd, const CString& text);
// The text centred vertically in the rectangle, from its left.
void DrawControlText(CDC* pDC, const CString& text, CRect rc, BOOL bEnabled, UINT nFormat = 0);
// The bar's shown controls for the map of shown windows: a menu bar's as
// "menubaritem", a tool bar's buttons and pop-ups as "toolbutton", its
// other controls (check boxes, fields, sliders) as "toolcontrol"; the text
// the caption without its access-key marks, the value the command id, the
// state "picture" where the control draws an icon.
std::vector<WindowMapPart> CommandBarMapParts(const CXTPCommandBar& bar);

}  // namespace plat::ui::commandbars
