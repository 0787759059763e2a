#pragma once
// The process's one plug-in manager: the file formats of the configuration
// and of the open database, the extension map built from the enabled ones,
// the metadata options per extension, shell icons of file types, and the
// file-format plug-ins, loaded on first need with one instance per plug-in
// and thread.
//
// A plug-in handed out belongs to the manager and may be used only by the
// thread that asked for it; every worker thread that used plug-ins calls
// SignOffThread with its own id when it ends. The instance cache is locked;
// the format list, the maps built from it and the icon cache are written only
// by Startup, Shutdown and the format-changing calls, from the thread that
// starts the program or opens the database.
#include <map>
#include <set>
#include <vector>

#include "plugincore/VXPICoreExport.h"
#include "plugincore/VXPIConfig.h"
#include "plugincore/VXPIConfigFormat.h"
#include "plugincore/VXPIFileFormat.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "win32/Afx.h"
#include "win32/AfxMt.h"
#include "win32/Gdi.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;
class CWnd;
class VXPIP;
class VXPIStageWindow;
class VXSettingsStore;
struct HICON__;
typedef HICON__* HICON;

class VXPICORE_API VXPlugInManager : public CObject {
 public:
  struct VXPICORE_API SPICacheKey {
    CString PlugInName;
    DWORD ThreadId = 0;
    // By name without regard to case, then by thread.
    bool operator<(const SPICacheKey& other) const;
  };

  // The single manager, made on the first call; its destruction at process
  // exit shuts it down.
  static VXPlugInManager* Instance();
  ~VXPlugInManager() override;
  VXPlugInManager(const VXPlugInManager&) = delete;
  VXPlugInManager& operator=(const VXPlugInManager&) = delete;

  // ---- lifecycle
  // Reads the folder's "vxpiconfig.xml" and builds the extension map; loads
  // no plug-in. True also when the configuration cannot be read (logged).
  bool Startup(CTZLLogfile* log, const CString& folder, VXSettingsStore* settings);
  // Releases every instance, library and icon; the formats stay. Always true.
  bool Shutdown();
  // Releases the instances of the thread.
  void SignOffThread(DWORD threadId);

  // ---- plug-ins: null when there is none
  VXPIFileFormat* GetPlugInForFile(const CString& path);
  VXPIFileFormat* GetPlugInForExtension(const CString& extension);
  VXPIStageWindow* GetStageWindow(UINT formatId, DWORD style, CWnd* parent, UINT controlId);
  // Decodes a thumbnail block through the plug-in of ".CMP".
  bool ConvertCMPThumbnail(const BYTE* data, UINT length, VXPIP* image);

  // ---- formats (none of these loads a plug-in)
  const VXPIConfigFormatList& Formats() const { return m_Formats; }
  const VXPIMetadataOptionsMap& MDOptions() const { return m_MDOptions; }
  CTZLLogfile* LogFile() const { return m_pLog; }
  const CString& PlugInFolder() const { return m_strFolder; }
  VXSettingsStore* SettingsStore() const { return m_pSettings; }
  // A copy sorted by name in the language.
  void GetFormats(VXPIConfigFormatList& formats, const CString& language) const;
  // The first record with the extension, disabled ones included; else the end of Formats().
  bool GetFormatForExtension(const CString& extension, VXPIConfigFormatList::const_iterator& found) const;
  bool GetFormatTagFromExtension(const CString& extension, UINT& id, CString& tag, CString& formatClass) const;
  bool SupportsQuickThumb(const CString& extension) const;
  // Only enabled formats count.
  bool IsSupportedExtension(const CString& extension) const;
  bool IsJPEG(const CString& extension) const;
  // The extensions of the enabled formats in key order ("*.JPG" with wildcard).
  void GetExtensionList(std::vector<CString>& extensions, bool wildcard) const;
  // The extensions of the formats with those ids, disabled ones included.
  void GetExtensionList(const std::vector<UINT>& formatIds, std::vector<CString>& extensions, bool wildcard) const;
  void GetExtensionListForClasses(const std::vector<CString>& classes, std::vector<CString>& extensions,
                                  bool wildcard) const;
  void GetClassList(std::vector<CString>& classes) const;
  void GetClassInfoList(VXPIClassInfoList& classes, bool sort, const CString& language) const;
  // The class whose tag equals the key without regard to case.
  bool GetClassInfoW(const CString& key, SVXPIClassInfo& info) const;
  // No ids: every format.
  void EnableFormats(const std::vector<UINT>& formatIds, bool enable);
  void EnableAlpha(const std::vector<UINT>& formatIds, bool enable);
  // Replaces the user-defined formats; they follow the configured ones.
  bool AddUserFormats(const VXPIConfigFormatList& formats);
  bool RemoveUserFormats();
  bool GetUserFormats(VXPIConfigFormatList& formats) const;

  // ---- metadata: the upper-cased extension's entry, else the default record
  const SVXPIMetadataInfo::SOptions& GetMDOptions(const CString& extension) const;

  // ---- icons: the handles stay the manager's
  bool GetIcon(const CString& path, HICON& icon);
  // The icon centred on a 32-bit picture of the background colour, at least
  // the system's icon size.
  bool GetIcon(const CString& path, VXPIP* image, int size, COLORREF background);

 protected:
  VXPlugInManager();

  VXPIFileFormat* GetPlugIn(const SPICacheKey& key);
  HICON GetAssociatedIcon(const CString& path, bool large);
  void BuildExtensionMap();
  void CheckWICStatus();

  // Trimmed, upper case, with a leading dot when it has none.
  static CString NormalizeExtension(const CString& extension);

 private:
  struct SPIInstance {
    VXPIFileFormat* Instance = nullptr;
    CString Path;
    HMODULE Module = nullptr;
  };

  // Terminates and deletes the instance and frees its library once; logs what escapes.
  void ReleaseInstance(SPIInstance& instance);
  void LogWarningText(const CString& text, int level, int line) const;
  void LogCurrentException(int line) const;
  static CString JoinTexts(const std::vector<CString>& parts, const char16_t* separator);

  CTZLLogfile* m_pLog = nullptr;
  VXSettingsStore* m_pSettings = nullptr;
  bool m_bStarted = false;
  CString m_strFolder;
  VXPIClassInfoList m_Classes;
  VXPIConfigFormatList m_Formats;
  std::map<CString, std::vector<CString>> m_ExtensionMap;
  CCriticalSection m_Lock;
  std::map<SPICacheKey, SPIInstance> m_Instances;
  std::map<CString, HICON> m_Icons;
  std::set<CString> m_JPEGs;
  VXPIMetadataOptionsMap m_MDOptions;
  SVXPIMetadataInfo::SOptions m_DefaultMDOptions;
};
