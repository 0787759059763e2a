// The stand-in desktop file manager for tests (win32/FileManagerForTesting.h),
// over the platform's own (posix/FileManagerForTesting.h).
#include "win32/FileManagerForTesting.h"

#include "posix/FileManagerForTesting.h"

FileManagerForTesting::FileManagerForTesting(const std::string& address)
    : m_service(std::make_unique<posix::FileManagerForTesting>(address)) {}

FileManagerForTesting::~FileManagerForTesting() = default;

bool FileManagerForTesting::Ready() const { return m_service->Ready(); }

std::vector<std::string> FileManagerForTesting::ShownItems() const { return m_service->ShownItems(); }
