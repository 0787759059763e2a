#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/TestWindow.h"
#include "ui/Clipboard.h"
#include "ui/WinUser.h"
#include "win32/Gdi.h"
#include "win32/ScopeExit.h"
#include "win32/WinError.h"

namespace {

// A block holding the bytes, as a caller builds one for the clipboard.
HGLOBAL ClipBlock(const std::vector<BYTE>& bytes) {
  HGLOBAL h = GlobalAlloc(GHND, bytes.size());
  std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
  GlobalUnlock(h);
  return h;
}

std::vector<BYTE> ClipBytes(HGLOBAL h) {
  const auto* p = static_cast<const BYTE*>(GlobalLock(h));
  if (!p) return {};
  std::vector<BYTE> bytes(p, p + GlobalSize(h));
  GlobalUnlock(h);
  return bytes;
}

bool ClipBlockLive(HGLOBAL h) { return GlobalFlags(h) != GMEM_INVALID_HANDLE; }

// Each test starts from an empty, closed clipboard and leaves it so.
class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override {
    CloseClipboard();
    Clear();
  }
  static void Clear() {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
  }
};

// A packed DIB, 3 x 2 pixels, 24 bits, top-down: the header, then rows of 9
// bytes padded to 12.
const std::vector<BYTE> kPackedDib = {
    40, 0, 0, 0, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0,  // size, width, height -2, planes, bits
    0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,               // BI_RGB, image size, resolutions
    0, 0, 0, 0, 0, 0, 0, 0,                                         // colours used, important
    0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0,                    // blue, green, red
    0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0, 0, 0,
};

TEST_F(ClipboardTest, DibRoundTripAcrossThreads) {
  const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(kPackedDib.data());
  ASSERT_EQ(header->biHeight, -2);
  ASSERT_EQ(kPackedDib.size(), sizeof(BITMAPINFOHEADER) + 24);

  HGLOBAL placed = ClipBlock(kPackedDib);
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(SetClipboardData(CF_DIB, placed), placed);
  ASSERT_TRUE(CloseClipboard());

  // Another thread finds the same block with the same bytes.
  std::vector<BYTE> read = std::async(std::launch::async, [placed] {
                             std::vector<BYTE> bytes;
                             if (!IsClipboardFormatAvailable(CF_DIB) || !OpenClipboard(nullptr)) return bytes;
                             HANDLE h = GetClipboardData(CF_DIB);
                             if (h == placed) bytes = ClipBytes(h);
                             CloseClipboard();
                             return bytes;
                           }).get();
  EXPECT_EQ(read, kPackedDib);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(CountClipboardFormats(), 1);
}

TEST_F(ClipboardTest, TheClipboardFreesWhatItHolds) {
  HGLOBAL dib = ClipBlock({1, 2, 3});
  HGLOBAL text = ClipBlock({'a', 0, 0, 0});
  HGLOBAL newer = ClipBlock({4, 5});
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(SetClipboardData(CF_DIB, dib), dib);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, text), text);
  // Placing the same block again keeps it; a new block of the format frees the old one.
  EXPECT_EQ(SetClipboardData(CF_DIB, dib), dib);
  EXPECT_TRUE(ClipBlockLive(dib));
  EXPECT_EQ(SetClipboardData(CF_DIB, newer), newer);
  EXPECT_FALSE(ClipBlockLive(dib));
  EXPECT_EQ(CountClipboardFormats(), 2);
  ASSERT_TRUE(CloseClipboard());

  // Closing frees nothing; emptying frees everything.
  EXPECT_EQ(ClipBytes(newer), (std::vector<BYTE>{4, 5}));
  EXPECT_TRUE(ClipBlockLive(text));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(CF_DIB), newer);
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_FALSE(ClipBlockLive(newer));
  EXPECT_FALSE(ClipBlockLive(text));
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  EXPECT_EQ(CountClipboardFormats(), 0);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

TEST_F(ClipboardTest, RefusedDataStaysTheCallers) {
  HGLOBAL live = ClipBlock({9});
  HGLOBAL stale = ClipBlock({8});
  GlobalFree(stale);
  void* foreign = std::malloc(8);
  auto freeForeign = plat::MakeScopeExit([foreign] { std::free(foreign); });
  struct Case {
    UINT format;
    HANDLE handle;
    DWORD error;
  };
  const Case cases[] = {
      {CF_DIB, nullptr, ERROR_NOT_SUPPORTED},
      {0, live, ERROR_INVALID_PARAMETER},
      {CF_DIB, stale, ERROR_INVALID_HANDLE},
      {CF_DIB, foreign, ERROR_INVALID_HANDLE},
  };
  ASSERT_TRUE(OpenClipboard(nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    SetLastError(0);
    EXPECT_EQ(SetClipboardData(c.format, c.handle), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(CountClipboardFormats(), 0);
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(ClipBytes(live), std::vector<BYTE>{9});
  EXPECT_EQ(GlobalFree(live), nullptr);
}

TEST_F(ClipboardTest, CallsNeedTheClipboardOpen) {
  HGLOBAL kept = ClipBlock({7});
  ASSERT_TRUE(OpenClipboard(nullptr));
  ASSERT_EQ(SetClipboardData(CF_TEXT, kept), kept);
  ASSERT_TRUE(CloseClipboard());

  HGLOBAL mine = ClipBlock({6});
  auto freeMine = plat::MakeScopeExit([mine] { GlobalFree(mine); });
  const std::pair<const char*, bool (*)(HGLOBAL)> calls[] = {
      {"CloseClipboard", [](HGLOBAL) { return CloseClipboard() == FALSE; }},
      {"EmptyClipboard", [](HGLOBAL) { return EmptyClipboard() == FALSE; }},
      {"SetClipboardData", [](HGLOBAL h) { return SetClipboardData(CF_DIB, h) == nullptr; }},
      {"GetClipboardData", [](HGLOBAL) { return GetClipboardData(CF_TEXT) == nullptr; }},
      {"EnumClipboardFormats", [](HGLOBAL) { return EnumClipboardFormats(0) == 0; }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    SetLastError(0);
    EXPECT_TRUE(call(mine));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
  }
  // Nothing changed; these two need no opening.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(CountClipboardFormats(), 1);
  EXPECT_TRUE(ClipBlockLive(kept));
  EXPECT_TRUE(ClipBlockLive(mine));
}

TEST_F(ClipboardTest, FormatsEnumerateInTheOrderPlaced) {
  const UINT custom = RegisterClipboardFormatW(u"Orvida Test Picture");
  const UINT order[] = {CF_UNICODETEXT, custom, CF_DIB, CF_TEXT};
  ASSERT_TRUE(OpenClipboard(nullptr));
  for (UINT format : order) ASSERT_NE(SetClipboardData(format, ClipBlock({1})), nullptr);
  // Replacing a format keeps its place.
  ASSERT_NE(SetClipboardData(custom, ClipBlock({2})), nullptr);
  std::vector<UINT> seen;
  UINT format = 0;
  SetLastError(ERROR_GEN_FAILURE);
  while ((format = EnumClipboardFormats(format)) != 0) seen.push_back(format);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(seen, std::vector<UINT>(std::begin(order), std::end(order)));
  EXPECT_EQ(EnumClipboardFormats(CF_BITMAP), 0u);
  EXPECT_EQ(CountClipboardFormats(), 4);
}

TEST(Clipboard, RegisteredFormatsByName) {
  const UINT id = RegisterClipboardFormatW(u"Orvida Clip Name");
  EXPECT_GE(id, 0xC000u);
  EXPECT_LE(id, 0xFFFFu);
  EXPECT_EQ(RegisterClipboardFormatW(u"ORVIDA clip name"), id);
  EXPECT_EQ(RegisterWindowMessageW(u"Orvida Clip Name"), id);
  EXPECT_NE(RegisterClipboardFormatW(u"Orvida Clip Other"), id);
  EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);

  // The name as registered first, cut to the buffer; none for a format not registered.
  char16_t name[32];
  EXPECT_EQ(GetClipboardFormatNameW(id, name, 32), 16);
  EXPECT_EQ(std::u16string(name), u"Orvida Clip Name");
  EXPECT_EQ(GetClipboardFormatNameW(id, name, 7), 6);
  EXPECT_EQ(std::u16string(name), u"Orvida");
  EXPECT_EQ(GetClipboardFormatNameW(CF_UNICODETEXT, name, 32), 0);
  EXPECT_EQ(GetClipboardFormatNameW(0xFFFF, name, 32), 0);
}

HWND ClipWindow() { return testsupport::MakeTestWindow(0, 0, 0, 0, HWND_MESSAGE); }

TEST_F(ClipboardTest, OpenedByAWindow) {
  HWND window = ClipWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(OpenClipboard(window));
  // Again by the same window: fine, and not counted.
  EXPECT_TRUE(OpenClipboard(window));
  SetLastError(0);
  EXPECT_FALSE(OpenClipboard(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());

  ASSERT_TRUE(DestroyWindow(window));
  SetLastError(0);
  EXPECT_FALSE(OpenClipboard(window));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// The same start and end, for the tests of several threads.
class ClipboardThreads : public ClipboardTest {};

TEST_F(ClipboardThreads, SecondOpenerWaitsForClose) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto tryOpen = [] {
    SetLastError(0);
    const BOOL opened = OpenClipboard(nullptr);
    const DWORD error = GetLastError();
    if (opened) CloseClipboard();
    return std::make_pair(opened, error);
  };
  const auto refused = std::async(std::launch::async, tryOpen).get();
  EXPECT_FALSE(refused.first);
  EXPECT_EQ(refused.second, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(CloseClipboard());
  EXPECT_TRUE(std::async(std::launch::async, tryOpen).get().first);
}

TEST_F(ClipboardThreads, AThreadEndingWithItOpenClosesIt) {
  std::thread([] {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_NE(SetClipboardData(CF_DIB, ClipBlock({3})), nullptr);
  }).join();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(ClipBytes(GetClipboardData(CF_DIB)), std::vector<BYTE>{3});
}

TEST_F(ClipboardThreads, OnlyTheOpenerChangesIt) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &mismatches] {
      for (int round = 0; round < kRounds; ++round) {
        while (!OpenClipboard(nullptr)) std::this_thread::yield();
        EmptyClipboard();
        const std::vector<BYTE> mine = {static_cast<BYTE>(t), static_cast<BYTE>(round)};
        HGLOBAL h = SetClipboardData(CF_DIB, ClipBlock(mine));
        std::this_thread::yield();
        if (GetClipboardData(CF_DIB) != h || ClipBytes(h) != mine || CountClipboardFormats() != 1) ++mismatches;
        CloseClipboard();
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
