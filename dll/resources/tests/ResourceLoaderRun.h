#pragma once
// The targets of one master load, for tests that drive the loader itself,
// and a file of a few sections in English and German around them.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"

#include "resources/VXRMLoader.h"
#include "testsupport/LogFile.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace resourcetest {

struct LoaderRun {
  VXRMLocale locale;
  VXRMStringTable strings;
  std::vector<VXRMMenuItemBase*> menus;
  std::vector<VXRMCommand> commands;
  VXResManager::DialogMap dialogs;
  VXRMBitmapTable bitmaps;
  VXRMMessageTable messages;
  VXRMIDMap contextIDs;
  VXRMIconTable icons;
  std::vector<SLangDef> languages;
  std::map<CString, CString> properties;
  VXRMObjectPropertiesTable objectProperties;
  std::vector<VXRMSISOLanguage> isoLanguages;
  CString error;

  LoaderRun() = default;
  LoaderRun(const LoaderRun&) = delete;
  LoaderRun& operator=(const LoaderRun&) = delete;
  ~LoaderRun() {
    for (VXRMMenuItemBase* menu : menus) delete menu;
  }

  bool Load(VXRMLoader& loader, const std::u16string& path) {
    return loader.Load(path.c_str(), error, locale, strings, menus, commands, dialogs, bitmaps, messages, contextIDs,
                       icons, languages, properties, objectProperties, isoLanguages, false);
  }
};

// A file with the two languages "en-us" (default) and "de" and the sections given.
inline testsupport::ResourceFile SmallResourceFile(const std::vector<std::pair<std::string, std::string>>& sections) {
  testsupport::ResourceFile file;
  file.languages = testsupport::ResourceLanguages(2);
  for (const auto& [name, inner] : sections) file.Set(name, inner);
  return file;
}

// A manager whose usage history a test reads.
class HistoryManager : public VXResManager {
 public:
  std::vector<SHistItem> History(SHistItem::EType eType) const {
    std::vector<SHistItem> entries;
    GetHistory(eType, entries);
    return entries;
  }
};

inline std::string Utf8(const CString& text) { return plat::ToUtf8(text.str()); }

// The log's text.
inline std::string LogText(CTZLLogfile& log, const testsupport::TestFolder& folder, const std::string& name) {
  log.Flush();
  return testsupport::LogTextOf(folder.Read(name));
}

}  // namespace resourcetest
