#pragma once
// The metadata driver on the build's tool folder, keeping the request text
// of every read, so that the bare tool can be fed the very same reads.
#include <mutex>
#include <string>
#include <vector>

#include "BareExifTool.h"
#include "engine/metabase/VXETWrapper.h"
#include "win32/Paths.h"

namespace bench_tools {

// Requests of drivers on several threads, in the order they were sent.
struct SharedRequests {
  std::mutex lock;
  std::vector<std::u16string> requests;
};

class RecordingETDriver : public VXETWrapper {
 public:
  // Without a shared list the driver keeps its requests in its own.
  explicit RecordingETDriver(SharedRequests* shared = nullptr)
      : VXETWrapper(nullptr, plat::ToWindowsPath(BareExifToolFolder() + "/exiftool").value_or(u"").c_str()),
        m_shared(shared) {}
  void OnExtractBegin(const std::u16string& args) override {
    VXETWrapper::OnExtractBegin(args);
    if (!m_shared) {
      requests.push_back(args);
      return;
    }
    std::lock_guard<std::mutex> lock(m_shared->lock);
    m_shared->requests.push_back(args);
  }
  std::vector<std::u16string> requests;

 private:
  SharedRequests* m_shared;
};

}  // namespace bench_tools
