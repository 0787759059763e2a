#pragma once
// One command of the command table: a WM_COMMAND number with its caption
// in the loaded language, its help text (the hot key's name appended), its
// hot key and the strip and position of its picture. Commands are values:
// the resource manager keeps them in file order and hands out copies; two
// commands are equal when their numbers are.
#include <vector>

#include "resources/VXRMHotKey.h"
#include "resources/VXResMgrExport.h"
#include "ui/Menus.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXRMLoader;

class VXRESMGR_API VXRMCommand : public CObject {
 public:
  VXRMCommand();
  VXRMCommand(const VXRMCommand& other);
  VXRMCommand& operator=(const VXRMCommand& other);
  VXRMCommand(VXRMCommand&& other) noexcept;
  VXRMCommand& operator=(VXRMCommand&& other) noexcept;
  ~VXRMCommand() override;

  bool operator==(const VXRMCommand& other) const { return m_nID == other.m_nID; }
  bool operator==(LONG nID) const { return m_nID == nID; }

  LONG& ID() { return m_nID; }
  LONG ID() const { return m_nID; }
  // The caption as written, mnemonic marks included.
  virtual CString& Text() { return m_strText; }
  virtual const CString& Text() const { return m_strText; }
  // The caption with the hot key's name: after a tab for menus (bTab),
  // in parentheses for tool tips; the caption alone without a hot key.
  virtual CString DisplayText(bool bTab) const;
  LONG& BitmapID() { return m_nBitmapID; }
  LONG BitmapID() const { return m_nBitmapID; }
  // Negative: no picture.
  LONG& BitmapIndex() { return m_nBitmapIndex; }
  LONG BitmapIndex() const { return m_nBitmapIndex; }
  LONG& HelpID() { return m_nHelpID; }
  LONG HelpID() const { return m_nHelpID; }
  CString& HelpText() { return m_strHelpText; }
  const CString& HelpText() const { return m_strHelpText; }
  CVXRMHotKey& HotKey() { return m_hotKey; }
  const CVXRMHotKey& HotKey() const { return m_hotKey; }

  CString GetHotKeyName() const { return m_hotKey.GetDisplayName(); }
  // The hot key's accelerator entries for this command; true when there is one.
  bool GetAccel(std::vector<ACCEL>& accels) const;
  // Parses the text into the hot key (a parse failure keeps what was read before it).
  void SetHotkey(const CString& strText, VXRMLoader* loader);

 private:
  LONG m_nID = 0;
  CString m_strText;
  LONG m_nBitmapID = 0;
  LONG m_nBitmapIndex = -1;
  LONG m_nHelpID = 0;
  CString m_strHelpText;
  CVXRMHotKey m_hotKey;
};
