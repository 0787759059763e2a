#pragma once
// What the three localised window bases (VXRMDialog, VXRMFormView,
// VXRMPropertyPage) share: the bold and colour marks of their controls, the
// control texts of their records, the translator button and its timer, the
// control-layout overlay and the set-up of their tip windows. Internal to
// the library; the classes' own files keep the order of their steps.
//
// Everything runs on the window's thread; the overlay draws on the screen's
// DC, so it shows over the window until the window next paints.
#include <map>

#include "resources/VXRMControlInfo.h"
#include "resources/VXRMDialogData.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CButton;
class CDC;
class CWnd;
class CXTPTipWindow;
class VXRMLocalizer;

namespace vxrmwindow {

// The reserved numbers of the window bases.
inline constexpr UINT kTranslatorButtonID = 9999;
inline constexpr UINT kTransparentStaticID = 9998;
inline constexpr UINT_PTR kTranslatorTimerID = 101;

// The translator timer's period: 1000 ms unless a test shortened it.
UINT TranslatorTimerPeriod();

// The text of the first control item (in key order) of that id, with each
// backslash-r and backslash-n turned into CR and LF; empty when none.
CString ControlText(const VXRMDialogData& data, int nCtrlID);
// The entry of the id, made with the defaults when missing.
VXRMControlInfoMap::iterator ControlInfoCreate(VXRMControlInfoMap& marks, UINT nCtrlID);
// A control drawn bold, or in a colour of its own.
void MarkBold(VXRMControlInfoMap& marks, UINT nCtrlID, bool bBold);
void MarkTextColor(VXRMControlInfoMap& marks, UINT nCtrlID, COLORREF crText);
// The bold and colour marks the record's control items carry.
void TakeRecordMarks(const VXRMDialogData& data, VXRMControlInfoMap& marks);
// The control's marks in the DC of its colour question (none in translator mode).
void MarkControlDC(const VXRMControlInfoMap& marks, bool bTranslatorMode, CDC* pDC, CWnd* pWnd);
// The framework's brush of a colour question as Windows answers it: the
// window layer's classes answer none where Windows gives the system brush of
// the control's kind, and a control shows the text colour set in its DC only
// with a brush.
HBRUSH FrameworkBrush(HBRUSH hGiven, UINT nCtlColor);

// Margins 4 by 4, line space 2, made hidden with the window as parent, in the
// system's tip colours.
void SetUpTipWindow(CWnd* pWnd, CXTPTipWindow& tip);
// The translator button at the lower left: left 8, top client bottom - 32,
// the right edge given, bottom client bottom - 8, with the window's font.
bool MakeTranslatorButton(CWnd* pWnd, CButton& button, LPCWSTR pszText, LONG nRight);
// SHAutoComplete with SHACF_DEFAULT; false for a null handle or any answer but S_OK.
bool EnableAutoComplete(HWND hEdit);
// The command target of the first update: the thread object's main window,
// null without a thread object.
CWnd* ThreadMainWindow();

// Draws the frames and labels of every visible descendant of the window
// over it on the screen's DC (style bits 1 frames, 2 string ids, 4 numbers).
void ShowControlLayout(CWnd* pWnd, const VXRMDialogData& data, DWORD dwStyle);
// Timer 101 after the default procedure had it: while the mode is on the
// overlay again, else the timer ends and the window is hidden and shown,
// which repaints it and so wipes the overlay.
void TranslatorTick(CWnd* pWnd, const VXRMLocalizer& localizer);

}  // namespace vxrmwindow
