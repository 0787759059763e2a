#pragma once
// The mix-in of the resource-driven window bases: binds a window to a
// resource manager and to its dialog id, keeps the window's own copy of the
// dialog record (where the control bindings live), and offers the window
// its translation, the filling of its combo and list boxes, the selection
// of an entry by its item data, the binding of a control to a key and the
// tool tip of the control under the mouse. It also holds the window's
// translator-mode flag and style, which the window bases read.
//
// Everything runs on the window's thread; nothing is locked.
#include "resources/VXRMDialogData.h"
#include "resources/VXResMgrExport.h"
#include "win32/Message.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CComboBox;
class CListBox;
class CWnd;
class CXTPTipWindow;
class VXResManager;

class VXRESMGR_API VXRMLocalizer {
 public:
  VXRMLocalizer() = default;
  VXRMLocalizer(VXResManager* pResManager, LPCWSTR pszResManagerID);
  VXRMLocalizer(const VXRMLocalizer&) = default;
  VXRMLocalizer& operator=(const VXRMLocalizer&) = default;
  virtual ~VXRMLocalizer() = default;

  void SetResManager(VXResManager* pResManager) { m_pResManager = pResManager; }
  VXResManager* GetResManager() { return m_pResManager; }
  const VXResManager* GetResManager() const { return m_pResManager; }
  void SetResManagerID(const CString& strID) { m_strResManagerID = strID; }
  const CString& GetResManagerID() const { return m_strResManagerID; }
  const VXRMDialogData& GetResData() const { return m_ResData; }
  void SetTranslatorMode(bool bOn) { m_bTranslatorMode = bOn; }
  bool GetTranslatorMode() const { return m_bTranslatorMode; }
  void SetTranslatorModeStyle(DWORD dwStyle) { m_dwTranslatorModeStyle = dwStyle; }
  DWORD GetTranslatorModeStyle() const { return m_dwTranslatorModeStyle; }

  // Replaces the own record by a fresh copy and translates the window with it.
  virtual bool TranslateDialog(CWnd* pWnd);
  // The parent's box from the list of the record given (the own record when null).
  virtual bool FillCombo(CWnd* pParent, int nCtrlID, const CString& strListKey, const VXRMDialogData* pData = nullptr);
  virtual bool FillListBox(CWnd* pParent, int nCtrlID, const CString& strListKey,
                           const VXRMDialogData* pData = nullptr);
  // Selects the first entry whose item data, as the 32-bit value the list
  // stored, equals the value; false (the selection kept) when none does.
  virtual bool SelectByItemData(CComboBox* pCombo, DWORD dwValue);
  virtual bool SelectByItemData(CListBox* pList, DWORD dwValue);
  // Binds the control of the key in the own record; false for an unknown key.
  virtual bool SetControl(const CString& strKey, HWND hWnd, LONG nCtrlID);
  // On a mouse move without buttons or keys held, shows the tip of the
  // bound control under the mouse (over its text only for a static or a
  // button with a text) unless a tip shows already.
  virtual void OnPreTranslateMessage(CWnd* pWnd, CXTPTipWindow* pTipWindow, MSG* pMsg);

 private:
  VXResManager* m_pResManager = nullptr;
  VXRMDialogData m_ResData;
  CString m_strResManagerID;
  bool m_bTranslatorMode = false;
  DWORD m_dwTranslatorModeStyle = 3;
};
