// The build's maker of the metadata panel's built-in layouts: writes the
// standard default layout, named and captioned from the program's resource
// file, as a layout list stream into "system.rkmdl" of the presets folder.
// The panels' ids are fixed here, so the file is the same at every build
// and the copy committed beside the tool (res/system.rkmdl) stays its twin.
//
// Usage: MakeMetadataLayouts RESOURCE-FILE OUTPUT-FILE (POSIX paths); exit
// code 1 when the resource file cannot be read or the file not written.
#include <cstdio>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/resmanager/RKResManager.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: MakeMetadataLayouts RESOURCE-FILE OUTPUT-FILE\n");
    return 1;
  }
  const auto resources = plat::ToWindowsPath(argv[1]);
  const auto output = plat::ToWindowsPath(argv[2]);
  CString error;
  if (!resources || !output || !CRKResManager::Instance()->Load(resources->c_str(), error, false)) {
    std::fprintf(stderr, "MakeMetadataLayouts: %s cannot be read: %s\n", argv[1],
                 plat::ToUtf8(error.GetString()).c_str());
    return 1;
  }
  CRKPanelLayoutList layouts;
  layouts.push_back(RKCreatePanelLayout(nullptr, true, false));
  if (!layouts.front()) return 1;
  int index = 0;
  for (auto& panel : layouts.front()->m_panels) {
    panel->strID.Format(u"6D0A5E11-0B1D-4C3A-9E27-5F1E0000%04X", ++index);
    panel->strName = panel->strID;
  }
  try {
    CRKFile file;
    file.Create(*output, false, 0, 0);
    if (!RKWritePanelLayouts(file, layouts)) RKTHROW(RKERR_FILE_WRITE, 0);
    file.Close();
  } catch (const CRKException& e) {
    std::fprintf(stderr, "MakeMetadataLayouts: %s cannot be written: %s\n", argv[2],
                 plat::ToUtf8(e.GetErrorMessage()).c_str());
    return 1;
  }
  return 0;
}
