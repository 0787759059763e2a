/*
 * Drives a Win32-style file mapping layer on top of POSIX shared memory and checks it from both
 * sides. Mappings are created, opened, viewed and released through the API, while the object
 * beneath is looked at through /dev/shm or shm_open under the name that
 * plat::NamedSegmentPosixName gives. Where a second process or user matters, a forked child does
 * the work and reports through its exit code and an output string, which the parent then asserts
 * on. The lifetime tests depend on the order of release: the name goes when the last handle or
 * view in a living process goes.
 */
#include "win32/FileMapping.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "kernel/NamedSegment.h"
#include "testsupport/ForkedChild.h"
#include "win32/Handle.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

// A name no other test or run shares.
std::u16string UniqueMappingName(const char* what) {
  // The process id separates runs and the serial separates names within one process, whatever test
  // asks. In process 1234 the first name made, for "shared", is "OrvMapTest-shared-1234-0".
  static std::atomic<int> serial{0};
  return plat::FromUtf8(std::string("OrvMapTest-") + what + "-" + std::to_string(::getpid()) + "-" +
                        std::to_string(serial++));
}

// Linux shows shared memory objects as files in /dev/shm, so stat can tell whether one exists
// without opening it and thereby becoming a holder. The name is appended as it stands and so must
// bring its own leading slash.
bool PosixNameExists(const std::string& posixName) {
  struct stat st;
  return ::stat(("/dev/shm" + posixName).c_str(), &st) == 0;
}

}  // namespace

TEST(FileMapping, NamedMappingIsSharedWithAnotherProcessAndGoesWithItsLastHandle) {
  const std::u16string name = UniqueMappingName("shared");
  const std::string posixName = plat::NamedSegmentPosixName("map", name);
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, name.c_str());
  ASSERT_NE(mapping, nullptr);
  // A create that succeeds still reports through the last error: success here means a new object,
  // while the second create further down gets ERROR_ALREADY_EXISTS.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  auto* view = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 8192));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[0], 0);
  // 8191 is the last byte of the 8192, so both ends of the new object are seen to start as zero.
  EXPECT_EQ(view[8191], 0);
  std::memcpy(view, "parent", 6);

  // Another process opens the name, reads what this one wrote and writes back at the end.
  testsupport::ChildResult child = testsupport::RunInChild([&](std::string& out) {
    // The child goes by the name and not by the parent's handle. Its return value tells which step
    // failed: 1 for the open, 2 for the view.
    HANDLE opened = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    if (!opened) return 1;
    // A length of 0 maps everything from the offset to the end of the object, which the write near
    // byte 8191 relies on.
    auto* other = static_cast<unsigned char*>(MapViewOfFile(opened, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!other) return 2;
    out.assign(reinterpret_cast<const char*>(other), 6);
    // Five bytes from 8186 fill 8186 to 8190, just inside the 8192-byte object.
    std::memcpy(other + 8186, "child", 5);
    // The child leaves its handle and view open. The name still disappears at the end of the test,
    // so a process that has ended does not count as a holder.
    FlushViewOfFile(other, 0);
    return 0;
  });
  EXPECT_EQ(child.exitCode, 0);
  EXPECT_EQ(child.out, "parent");
  // This view was mapped before the child wrote, so finding the text here shows shared memory and
  // not a copy taken at open.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view) + 8186, 5), "child");

  // A second create opens the same mapping with its own size.
  HANDLE again = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, name.c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The 100 bytes asked for did not resize the existing object: a view of all 8192 still fits.
  const void* againView = MapViewOfFile(again, FILE_MAP_READ, 0, 0, 8192);
  EXPECT_NE(againView, nullptr);
  EXPECT_TRUE(UnmapViewOfFile(againView));
  EXPECT_TRUE(CloseHandle(again));

  // The view keeps the name after the handle is closed; the last view takes it along.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_TRUE(PosixNameExists(posixName));
  HANDLE stillThere = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
  ASSERT_NE(stillThere, nullptr);
  EXPECT_TRUE(CloseHandle(stillThere));
  // A flush may start inside a view; this one covers bytes 100 to 109. It has to come before the
  // unmap, after which the address belongs to no view.
  EXPECT_TRUE(FlushViewOfFile(view + 100, 10));
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(PosixNameExists(posixName));
}

TEST(FileMapping, LastViewAndHandleRemoveTheName) {
  const std::u16string name = UniqueMappingName("gone");
  const std::string posixName = plat::NamedSegmentPosixName("map", name);
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
  ASSERT_NE(mapping, nullptr);
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  // With the handle closed first, the unmap on the next line is the last release and must be what
  // removes the name.
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_FALSE(PosixNameExists(posixName));
  // Clearing the last error makes sure that the code checked below was set by the open and not
  // left by an earlier call.
  SetLastError(0);
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(FileMapping, NameLeftByADeadProcessIsMadeAfresh) {
  const std::u16string name = UniqueMappingName("left");
  // The child ends without closing anything: its object stays, nobody holds it.
  testsupport::ChildResult child = testsupport::RunInChild([&](std::string&) {
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
    auto* view = mapping ? static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0)) : nullptr;
    if (!view) return 1;
    // The marker makes reuse visible: if the old object were taken over, the first byte read later
    // would be 's' and not 0.
    std::memcpy(view, "stale", 5);
    return 0;
  });
  ASSERT_EQ(child.exitCode, 0);
  // The object must still be there, or the failed open below would prove nothing: the layer has to
  // treat an object without a living holder as not found.
  ASSERT_TRUE(PosixNameExists(plat::NamedSegmentPosixName("map", name)));
  SetLastError(0);
  EXPECT_EQ(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The new size is twice the old one, so a view of 8192 bytes could not fit if the 4096-byte
  // leftover were simply opened again.
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, name.c_str());
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 8192));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[0], 0);
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(CloseHandle(mapping));
}

TEST(FileMapping, RefusesWhatItCannotDo) {
  const std::u16string name = UniqueMappingName("refuse");
  // One refused create per row; the text in what names the row when an expectation fails.
  struct Case {
    const char* what;
    HANDLE file;
    DWORD protect;
    DWORD size;
    const char16_t* name;
    DWORD error;
  } cases[] = {
      {"a file's mapping", reinterpret_cast<HANDLE>(0x1000), PAGE_READWRITE, 4096, nullptr, ERROR_NOT_SUPPORTED},
      {"no size", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, name.c_str(), ERROR_INVALID_PARAMETER},
      {"an unknown protection", INVALID_HANDLE_VALUE, 0x40, 4096, name.c_str(), ERROR_INVALID_PARAMETER},
      {"a backslash", INVALID_HANDLE_VALUE, PAGE_READWRITE, 4096, u"Local\\x", ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(CreateFileMappingW(c.file, nullptr, c.protect, 0, c.size, c.name), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }

  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
  ASSERT_NE(mapping, nullptr);
  // A second handle to the same object with read access alone, needed for the row that asks for a
  // writable view.
  HANDLE readOnly = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
  ASSERT_NE(readOnly, nullptr);
  // The object holds 4096 bytes, so a length of 4097 is one too many. Offsets must be multiples of
  // 65536: 4096 fails on alignment although it also lies at the object's end, so alignment is
  // judged before size. 65536 is aligned and therefore fails on size.
  struct ViewCase {
    const char* what;
    HANDLE mapping;
    DWORD access;
    DWORD offset;
    SIZE_T bytes;
    DWORD error;
  } views[] = {
      {"past the end", mapping, FILE_MAP_READ, 0, 4097, ERROR_ACCESS_DENIED},
      {"an offset off the granularity", mapping, FILE_MAP_READ, 4096, 0, ERROR_MAPPED_ALIGNMENT},
      {"an offset at the end", mapping, FILE_MAP_READ, 65536, 0, ERROR_ACCESS_DENIED},
      {"writing through a read handle", readOnly, FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
      {"a handle of no mapping", reinterpret_cast<HANDLE>(0x4), FILE_MAP_READ, 0, 0, ERROR_INVALID_HANDLE},
  };
  for (const ViewCase& c : views) {
    SCOPED_TRACE(c.what);
    SetLastError(0);
    EXPECT_EQ(MapViewOfFile(c.mapping, c.access, 0, c.offset, c.bytes), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  const void* view = MapViewOfFile(readOnly, FILE_MAP_READ, 0, 0, 0);
  ASSERT_NE(view, nullptr);
  // The first address after the 4096-byte view. It is handed over as a value and not read here.
  const char* outside = static_cast<const char*>(view) + 4096;
  EXPECT_FALSE(FlushViewOfFile(outside, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  // Unmapping takes the exact start of a view; an address inside it is refused and the view stays
  // mapped, which is why the unmap with the right address still succeeds.
  EXPECT_FALSE(UnmapViewOfFile(static_cast<const char*>(view) + 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(CloseHandle(readOnly));
  EXPECT_TRUE(CloseHandle(mapping));
}

// A view is measured against what the object holds when it is made: an
// object another process cut since it was opened gives no view past its
// end (whose first read would fault), as the size announced may be larger
// than what a peer really made.
TEST(FileMapping, AViewOfAnObjectCutSinceItOpenedEndsWhereTheObjectEnds) {
  const std::u16string name = UniqueMappingName("cut");
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8192, name.c_str());
  ASSERT_NE(mapping, nullptr);
  const int fd = ::shm_open(plat::NamedSegmentPosixName("map", name).c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  // The cut is made directly on the object, so the layer is not told: the handle was made for 8192
  // bytes while the object now holds 100.
  ASSERT_EQ(::ftruncate(fd, 100), 0);
  ::close(fd);
  SetLastError(0);
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 8192), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Exactly what is left still maps through the same handle, and index 99 is its last byte.
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 100);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(static_cast<const char*>(view)[99], 0);
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(CloseHandle(mapping));
}

TEST(FileMapping, UnnamedMappingLivesInItsProcess) {
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
  ASSERT_NE(mapping, nullptr);
  auto* a = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  // Two views of one handle with different access; what is written through the first must be
  // readable through the second.
  auto* b = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_TRUE(a && b);
  std::memcpy(a + 10, "both", 4);
  EXPECT_EQ(std::string(b + 10, 4), "both");
  EXPECT_TRUE(UnmapViewOfFile(a));
  EXPECT_TRUE(UnmapViewOfFile(b));
  EXPECT_TRUE(CloseHandle(mapping));
}

// The objects of a name are the user's alone: mode 0600, and another user
// can neither open them through the layer nor the shared-memory object itself.
TEST(FileMapping, OtherUsersCannotOpenTheMapping) {
  const std::u16string name = UniqueMappingName("private");
  const std::string posixName = plat::NamedSegmentPosixName("map", name);
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
  ASSERT_NE(mapping, nullptr);
  struct stat st;
  ASSERT_EQ(::stat(("/dev/shm" + posixName).c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  if (!testsupport::CanBecomeNobody()) {
    // GTEST_SKIP returns from the test, so the mapping has to be closed first. The mode and owner
    // checks above have run by then for any user.
    CloseHandle(mapping);
    GTEST_SKIP() << "not run as root: no child can become another user to try the mapping";
  }
  testsupport::ChildResult child = testsupport::RunInChild([&](std::string& out) {
    // The exit codes keep the outcomes apart: 1 if the user could not be changed, 2 if the layer
    // opened the name, 3 if the object opened or failed with something other than EACCES.
    if (!testsupport::BecomeNobody()) return 1;
    // Its own name for the channel is another one (names are per user) ...
    if (OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str())) return 2;
    // ... and the owner's object itself refuses it.
    const int fd = ::shm_open(posixName.c_str(), O_RDONLY, 0);
    out = fd < 0 ? std::strerror(errno) : "opened";
    return fd < 0 && errno == EACCES ? 0 : 3;
  });
  EXPECT_EQ(child.exitCode, 0) << child.out;
  EXPECT_TRUE(CloseHandle(mapping));
}
