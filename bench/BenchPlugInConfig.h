#pragma once
// The plug-in configuration the scan benches give their plug-in manager:
// one image class and a JPEG format that reads its files and their XMP, so
// a scan of generated JPEGs goes the way a user's photographs go.
#include <filesystem>
#include <fstream>

#include "testsupport/TestFolder.h"

namespace benchplugins {

inline void WriteJpegPlugInConfig(const testsupport::TestFolder& folder) {
  std::filesystem::create_directories(folder.Posix("plugins"));
  std::ofstream(folder.Posix("plugins/vxpiconfig.xml"))
      << "<?xml version=\"1.0\"?><vxpiconfig><classes><class tag=\"image\" id=\"1\"><name><n xml:lang=\"en\">Image"
         "</n></name></class></classes><formats><format tag=\"JPEG\" class=\"image\" id=\"1\" priority=\"0\"><name>"
         "<n xml:lang=\"en\">JPEG file</n></name><extensions><ext>.JPG</ext><ext>.JPEG</ext></extensions>"
         "<metadata><xmp>r,w,d</xmp></metadata><capabilities><c>read</c></capabilities></format></formats>"
         "</vxpiconfig>";
}

}  // namespace benchplugins
