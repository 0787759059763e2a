// VXStringHelper::TokenizeFileName: the named parts of a path for text templates.
#include <map>
#include <vector>

#include "base/VXFileSystem.h"
#include "base/VXStringHelper.h"

void VXStringHelper::TokenizeFileName(const CString& strPath, std::map<CString, CString>& keys, bool bBraces) {
  keys.clear();
  std::vector<CString> cumulative, names;
  CString folder, folderNoDrive, name, ext, digits;
  VXFileSystem::Tokenize(strPath, cumulative, names, &folder, &folderNoDrive, &name, &ext, &digits);
  auto put = [&](const CString& key, const CString& value) {
    keys.emplace(bBraces ? CString(u"{") + key + u"}" : key, value);
  };
  put(u"pr", folderNoDrive);
  for (size_t i = 0; i < cumulative.size(); ++i) {
    CString key;
    key.Format(u"p%d", static_cast<int>(i));
    put(key, cumulative[cumulative.size() - 1 - i]);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    CString key, value = names[names.size() - 1 - i];
    key.Format(u"d%d", static_cast<int>(i));
    VXFileSystem::RemoveBackslash(value);
    put(key, value);
  }
  put(u"f", name + ext);
  put(u"n", name);
  put(u"nd", digits);
  put(u"e", ext);
}
