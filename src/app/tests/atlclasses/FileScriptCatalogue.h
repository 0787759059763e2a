#pragma once
// A catalogue for the tests of the File object and the Files collection:
// files the test writes under "tree" (300 small JPEG files in "batch", and in
// "named" and "v1.0" pictures of their own sizes and names), scanned through
// the engine with a plug-in manager of JPEG and PNG formats, optionally read
// by the update queue's workers with the image plug-in (sizes and depths),
// with the metadata store's rating and label tags, and lent to an application whose log is open at level 10.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "dll/engine/tests/support/ScanTestSupport.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/FilesScript.h"
#include "src/app/tests/atlclasses/RegisteredLibrary.h"
#include "testsupport/Eventually.h"
#include "testsupport/LogFile.h"
#include "testsupport/PictureFiles.h"
#include "win32/TextConv.h"

namespace filescripttest {

inline std::u16string Take(BSTR text) {
  std::u16string copy(text ? text : u"", SysStringLen(text));
  SysFreeString(text);
  return copy;
}

// The error information the last member left on the thread.
struct ThreadError {
  bool present = false;
  GUID guid = GUID_NULL;
  std::u16string description;
  DWORD helpContext = 0;
};

inline ThreadError TakeThreadError() {
  ThreadError taken;
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return taken;
  taken.present = true;
  info->GetGUID(&taken.guid);
  BSTR text = nullptr;
  info->GetDescription(&text);
  taken.description = Take(text);
  info->GetHelpContext(&taken.helpContext);
  info->Release();
  return taken;
}

// A page the process may read but not write, for the pointer checks.
class ReadOnlyPage {
 public:
  ReadOnlyPage() {
    m_page = ::mmap(nullptr, Size(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(m_page, MAP_FAILED);
  }
  ~ReadOnlyPage() { ::munmap(m_page, Size()); }
  ReadOnlyPage(const ReadOnlyPage&) = delete;
  ReadOnlyPage& operator=(const ReadOnlyPage&) = delete;
  template <class T>
  T* As() const {
    return static_cast<T*>(m_page);
  }

 private:
  static size_t Size() { return static_cast<size_t>(::sysconf(_SC_PAGESIZE)); }
  void* m_page = nullptr;
};

// One member called with a pointer in the place the row names; outPointer:
// an out value, refused also on a page the process may not write.
struct PointerCase {
  const char* member;
  std::function<HRESULT(void*)> call;
  bool outPointer = true;
};

// Every row refused with E_INVALIDARG and the "Unknown Error" of the interface.
inline void ExpectPointersRefused(const std::vector<PointerCase>& cases, REFIID iid) {
  ReadOnlyPage page;
  for (const PointerCase& c : cases) {
    std::vector<void*> pointers = {nullptr};
    if (c.outPointer) pointers.push_back(page.As<void>());
    for (void* pointer : pointers) {
      SCOPED_TRACE(std::string(c.member) + (pointer ? " read-only" : " null"));
      SetErrorInfo(0, nullptr);
      EXPECT_EQ(c.call(pointer), E_INVALIDARG);
      const ThreadError error = TakeThreadError();
      EXPECT_TRUE(error.present);
      EXPECT_EQ(error.description, u"Unknown Error");
      EXPECT_EQ(error.guid, iid);
    }
  }
}

class Catalogue : public scantest::ScanFixture {
 protected:
  static constexpr int kBatch = 300;

  void SetUp() override {
    ScanFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(m_app.GetLog()->Open(dir_.Win(u"orvida.log"), 10));
    m_app.LendEngineForTesting(&Engine());
  }
  void TearDown() override {
    m_app.LendEngineForTesting(nullptr);
    ScanFixture::TearDown();
  }

  // The tree written and scanned; with dimensions the update queue's
  // workers read every file (sizes, depths) before this returns.
  void Build(bool dimensions) {
    if (dimensions) RestartQueueWithTheRealTool();
    for (int i = 1; i <= kBatch; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "batch/IMG_%03d.jpg", i);
      WriteJpeg(name);
    }
    WritePattern("named/holiday.2026.jpg", 40, 24);
    WritePattern("named/README.jpg", 8, 8);
    WritePattern("v1.0/shot.jpg", 12, 20);
    testsupport::Picture picture = testsupport::Picture::Filled(20, 10, 0xFF3366CCu);
    const std::vector<uint8_t> png = testsupport::PngBytes(picture);
    Write("named/plain.png", std::string(png.begin(), png.end()));
    ASSERT_EQ(Scan({u""}), 10001u) << LogText();
    // The store's rating and label tags, which the tool's list would bring.
    const std::vector<sfvtest::TagSpec>& tags = sfvtest::Tags();
    sfvtest::PutTags(Engine(), {tags[sfvtest::kRating - 1], tags[sfvtest::kLabel - 1]});
    if (dimensions) {
      Engine().StartBackgroundQueues();
      ASSERT_TRUE(testsupport::Eventually([&] { return QueueRows().empty(); })) << LogText();
    }
  }
  void WritePattern(const std::string& relative, int width, int height) {
    VXPIP pattern;
    ASSERT_TRUE(vxpiptest::MakePattern(pattern, width, height));
    VXBlob blob;
    ASSERT_TRUE(pattern.SaveToMemory(blob, VXPIP::eFormatJPG, 24, 80, 0.1, true));
    Write(relative, std::string(reinterpret_cast<const char*>(blob.Buffer()), blob.Size()));
  }
  UINT Id(const std::u16string& relative) const {
    const UINT id = FileId(relative);
    EXPECT_NE(id, 0u) << plat::ToUtf8(relative);
    return id;
  }
  // A File object of the id, one reference held.
  static _com_ptr_t<IFile> File(UINT id) {
    _com_ptr_t<IFile> file;
    file.Attach(RKNewScriptObject<CFileScript>(id));
    return file;
  }
  static _com_ptr_t<IFiles> Files(const std::vector<UINT>& ids) {
    _com_ptr_t<IFiles> files;
    files.Attach(RKNewScriptObject<CFilesScript>(ids));
    return files;
  }
  std::string AppLog() {
    m_app.GetLog()->Flush();
    return testsupport::LogFileAsUtf8(dir_.Posix("orvida.log"));
  }

  CRegisteredLibraryForTesting m_library{dir_.Posix("classes.reg")};
  COrvidaApp m_app;
};

}  // namespace filescripttest
