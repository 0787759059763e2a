#pragma once
// Reads QR codes back from a picture the tests drew: the picture saved as a
// PNG file and read by zbarimg, as the imaging tests read theirs.
#include <sstream>
#include <string>
#include <vector>

#include "imaging/VXPIP.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace printtest {

// The texts of the QR codes the picture shows, one a line as the decoder
// prints them.
inline std::vector<std::string> DecodeQR(const VXPIP& picture) {
  testsupport::TestFolder folder;
  VXPIP copy;
  if (!copy.Copy(picture) ||
      !copy.Save(CString(folder.Win(u"qr.png")), VXPIP::eFormatPNG, false, 0, 0.1, true))
    return {};
  std::istringstream lines(testsupport::ToolOutput({"zbarimg", "--raw", "-q", folder.Posix("qr.png")}));
  std::vector<std::string> texts;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) texts.push_back(line);
  return texts;
}

}  // namespace printtest
