#pragma once
// The drive table and the device monitors' mount table for one test: set on
// entry, and C: alone with the kernel's table put back on exit, so that no
// test sees another's drives.
#include <string>
#include <string_view>

#include "win32/Paths.h"
#include "win32/Volume.h"

namespace testsupport {

class ScopedDriveTable {
 public:
  // Same syntax as ORVIDA_DRIVES; ok() tells whether the table was taken.
  explicit ScopedDriveTable(std::u16string_view table = {}) : m_ok(plat::SetDriveTableForTesting(table)) {}
  ~ScopedDriveTable() {
    plat::SetDriveTableForTesting(u"");
    plat::SetMountTableFileForTesting({});
  }
  ScopedDriveTable(const ScopedDriveTable&) = delete;
  ScopedDriveTable& operator=(const ScopedDriveTable&) = delete;
  bool ok() const { return m_ok; }

 private:
  bool m_ok;
};

}  // namespace testsupport
