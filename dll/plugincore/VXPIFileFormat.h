#pragma once
// The base class of file-format plug-ins, the records that cross the border
// between the core and a plug-in, and the plug-in file's one export.
//
// A plug-in is a library "<folder><name>5E.rkpi" (names compare without
// regard to case) that exports only VXPI_CreatePlugIn; it returns a new
// object of the plug-in's class, which the core initialises, uses on one
// thread, terminates and deletes through the virtual destructor.
#include "plugincore/VXPICoreExport.h"
#include "plugincore/VXPlugInBase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CWnd;
class VXPIP;
class VXPIStageWindow;

// The plug-in's description, for a plug-in list.
struct SVXPIPlugInInfo {
  DWORD Value1 = 0;
  WORD Version = 0;
  DWORD Value2 = 0;
  CString Name;
  // The name by which the configuration assigns formats to the plug-in and
  // from which its file name is built.
  CString ShortName;
  CString Company;
  CString RightsNotice;
  CString Description;
  DWORD Value3 = 0;
};

class VXPICORE_API VXPIFileFormat : public VXPlugInBase {
 public:
  // Load options.
  struct SLoadInfo {
    UINT Page = 0;        // page or frame of a multi-page file
    LONG BoxWidth = 0;    // box the picture is to fit; 0 = no limit
    LONG BoxHeight = 0;
    bool LowRes = true;   // a reduced-size picture is acceptable
    LONG HintWidth = 0;
    LONG HintHeight = 0;
    BYTE Switch1 = 1;
    BYTE Switch2 = 0;
    BYTE Switch3 = 0;
  };

  // What a load reports to the callback.
  struct SCBIData {
    LONG Origin = 0;
    // Pointer-sized: callers hand their own address through it.
    ULONG_PTR UserData = 0;
    LONG Kind = 0;   // 1 = progress
    LONG Value = 0;  // for progress: a percentage
  };
  enum ECallBackKind : LONG { CBKProgress = 1 };

  // True lets the load go on, false asks the plug-in to stop.
  typedef bool (*PCallBack)(const SCBIData* data);

  VXPIFileFormat();
  ~VXPIFileFormat() override;

  bool Initialize(const CString& folder) override;

  // False: the plug-in will not handle the file.
  virtual bool OpenFile(CString path) = 0;
  virtual bool ReservedQuery(DWORD value) = 0;
  // Releases what the plug-in kept of the last file.
  virtual bool CloseFile() = 0;
  // Puts a picture of the file into the image; quick asks for a
  // preview-sized result. A load counts only when the image then holds a
  // picture; on false the reason is the last error.
  virtual bool LoadFile(CString path, VXPIP* image, SLoadInfo* options, bool quick) = 0;
  virtual bool LoadData(const BYTE* data, UINT size, VXPIP* image, SLoadInfo* options) = 0;
  // The one call that comes from another thread, while LoadFile runs.
  virtual void AbortLoad() = 0;
  // The viewer window for the format id, owned by the caller; null when none.
  virtual VXPIStageWindow* GetStageWindow(const UINT& formatId, DWORD style, CWnd* parent, UINT controlId) = 0;

  void SetCallBack(PCallBack callBack, ULONG_PTR userData);
  PCallBack GetCallBack() const { return m_pfnCallBack; }
  ULONG_PTR& GetCallBackUserData() { return m_CallBackUserData; }

 protected:
  SVXPIPlugInInfo m_Info;
  PCallBack m_pfnCallBack = nullptr;
  ULONG_PTR m_CallBackUserData = 0;
};

// The plug-in file's export.
typedef VXPIFileFormat* (*PVXPICreatePlugIn)();
inline constexpr char kVXPICreatePlugInExport[] = "VXPI_CreatePlugIn";
inline constexpr char16_t kVXPIPlugInExtension[] = u".rkpi";
// Declares the export in a plug-in's source: VXPI_EXPORT VXPIFileFormat* VXPI_CreatePlugIn();
#define VXPI_EXPORT extern "C" __attribute__((visibility("default")))
