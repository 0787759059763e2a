#pragma once
// The base of every plug-in's main class: the plug-in folder and the last
// error, which callers read after a failed operation and log.
#include "plugincore/VXPICoreExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

struct SVXPIPlugInInfo;

class VXPICORE_API VXPlugInBase : public CObject {
 public:
  // Only 0 is the core's; every other class is the plug-in's own, which
  // callers only log.
  enum EErrorClass : LONG { ECNone = 0 };

  VXPlugInBase();
  ~VXPlugInBase() override;

  // The virtual operations keep this order: plug-ins built apart call
  // through the same table.
  virtual void GetLastError(EErrorClass& errorClass, CString& errorText);
  // The last error's text, with its class in code: what a caller logs after
  // a failed operation. Not virtual, so the table above keeps its order.
  CString LastErrorText(LONG& code) {
    EErrorClass errorClass = ECNone;
    CString text;
    GetLastError(errorClass, text);
    code = static_cast<LONG>(errorClass);
    return text;
  }
  // Stores the folder, giving a non-empty one a trailing separator ("/"
  // when it already holds one, else "\"); true. An override calls this.
  virtual bool Initialize(const CString& folder);
  // Called right before the core deletes the instance.
  virtual void Terminate() = 0;
  // The instance's own record, filled anew.
  virtual SVXPIPlugInInfo* GetPlugInInfo() = 0;
  virtual void ReservedHook(DWORD value) = 0;

  const CString& GetFolder() const { return m_strFolder; }

 protected:
  virtual void SetLastError(EErrorClass errorClass, const CString& errorText);

  CString m_strFolder;
  EErrorClass m_eErrorClass = ECNone;
  CString m_strErrorText;
};
