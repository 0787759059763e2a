#pragma once
// Reads the plug-in configuration "vxpiconfig.xml": the format classes, the
// file formats and the metadata options per extension.
#include <map>

#include "plugincore/VXPICoreExport.h"
#include "plugincore/VXPIConfigFormat.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "xml/XmlDom.h"

// Upper-case extension with its dot -> its metadata options.
typedef std::map<CString, SVXPIMetadataInfo::SOptions> VXPIMetadataOptionsMap;

inline constexpr char16_t kVXPIConfigFileName[] = u"vxpiconfig.xml";

class VXPICORE_API VXPIConfig : public CObject {
 public:
  VXPIConfig();
  ~VXPIConfig() override;

  // Reads the file into the lists and the map (emptied first unless keep).
  // False with the reason in errorText; what was read before a faulty
  // format stays, later formats are not read.
  virtual bool Load(const CString& path, VXPIConfigFormatList& formats, VXPIClassInfoList& classes,
                    VXPIMetadataOptionsMap& mdOptions, CString& errorText, bool keep);
  // One format element; false without error text for a format lacking
  // extensions or capabilities.
  virtual bool ParseFormat(IXMLDOMElementPtr element, SVXPIConfigFormat& format, SVXPIMetadataInfo::SOptions& options,
                           CString& errorText);
};
