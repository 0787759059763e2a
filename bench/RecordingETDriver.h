#pragma once
// The metadata driver on the build's tool folder, keeping the request text
// of every read, so that the bare tool can be fed the very same reads.
#include <string>
#include <vector>

#include "BareExifTool.h"
#include "engine/metabase/VXETWrapper.h"
#include "win32/Paths.h"

namespace bench_tools {

class RecordingETDriver : public VXETWrapper {
 public:
  RecordingETDriver()
      : VXETWrapper(nullptr, plat::ToWindowsPath(BareExifToolFolder() + "/exiftool").value_or(u"").c_str()) {}
  void OnExtractBegin(const std::u16string& args) override {
    VXETWrapper::OnExtractBegin(args);
    requests.push_back(args);
  }
  std::vector<std::u16string> requests;
};

}  // namespace bench_tools
