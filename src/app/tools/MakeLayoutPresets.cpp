// The build's maker of the file window's preset layouts: writes the layouts
// a fresh installation starts with, named from the program's resource file,
// as a layout list stream into the presets file. The layouts' ids are made
// here once, so every window of every start finds a view's stored layout
// again by its id.
//
// Usage: MakeLayoutPresets RESOURCE-FILE OUTPUT-FILE (POSIX paths); exit
// code 1 when the resource file cannot be read or the file not written.
#include <cstdio>
#include <vector>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "src/app/filewnd/VXFileWndConfig.h"
#include "src/app/resmanager/RKResManager.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: MakeLayoutPresets RESOURCE-FILE OUTPUT-FILE\n");
    return 1;
  }
  const auto resources = plat::ToWindowsPath(argv[1]);
  const auto output = plat::ToWindowsPath(argv[2]);
  CString error;
  if (!resources || !output || !CRKResManager::Instance()->Load(resources->c_str(), error, false)) {
    std::fprintf(stderr, "MakeLayoutPresets: %s cannot be read: %s\n", argv[1], plat::ToUtf8(error.GetString()).c_str());
    return 1;
  }
  std::vector<VXFileWndLayout> list;
  VXFileWndConfig::BuiltInLayouts(list);
  try {
    CRKFile file;
    file.Create(*output, false, 0, 0);
    VXFileWndConfig::StoreLayouts(list, VXFileWndConfig::STags(), file);
    file.Close();
  } catch (const CRKException& e) {
    std::fprintf(stderr, "MakeLayoutPresets: %s cannot be written: %s\n", argv[2],
                 plat::ToUtf8(e.GetErrorMessage()).c_str());
    return 1;
  }
  return 0;
}
