/*
 * Builds image lists and icons from small bitmaps and checks what comes back out. A bitmap is
 * filled with known pixels, goes into a list through ImageList_Add or into an icon through
 * CreateIconIndirect, and is read back with GetIconInfo as colour, mask and hot spot. Other tests
 * cover refused arguments and their error codes, handles that are stale or of another kind, and
 * the CImageList class, which destroys its list when it goes out of scope. The last test has four
 * threads add to one shared list and compares the pixels each gets back with its own.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/AfxImageList.h"
#include "gdi/CommCtrl.h"
#include "win32/Shell.h"
#include "win32/WinError.h"

using gditest::Px;

namespace {

// White with alpha 0: mask pixels come back from the icons without an alpha byte, whatever alpha
// was written.
constexpr uint32_t kImageListTestsWhite = Px(0, 255, 255, 255);

// A device bitmap holding the pixels, top row first.
HBITMAP ImageListTestsBitmap(int width, int height, const std::vector<uint32_t>& pixels) {
  // The DC is needed only to create and fill the bitmap and can go before it. The caller owns the
  // bitmap.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  EXPECT_TRUE(gditest::WritePixels(dc, bitmap, width, height, pixels));
  DeleteDC(dc);
  return bitmap;
}

// What an icon gives back: colour and mask pixels (read through GetDIBits),
// icon flag and hot spot. The bitmaps are deleted again.
struct ImageListTestsIconParts {
  std::vector<uint32_t> color;
  std::vector<uint32_t> mask;
  BOOL isIcon = FALSE;
  DWORD x = 0, y = 0;
  WORD bits = 0;
};

ImageListTestsIconParts ImageListTestsRead(HICON icon, int width, int height) {
  ImageListTestsIconParts parts;
  ICONINFO info{};
  // On failure the pixel lists stay empty, so a comparison with expected pixels fails and nothing
  // is read from missing bitmaps.
  if (!GetIconInfo(icon, &info)) return parts;
  HDC dc = CreateCompatibleDC(nullptr);
  parts.color = gditest::ReadPixels(dc, info.hbmColor, width, height);
  parts.mask = gditest::ReadPixels(dc, info.hbmMask, width, height);
  DIBSECTION section{};
  // GetObjectW fills a whole DIBSECTION only for a DIB section. For another kind of bitmap it
  // returns a smaller size and bits stays 0, so a check for 32 also checks the kind of bitmap.
  if (GetObjectW(info.hbmColor, sizeof section, &section) == sizeof section) parts.bits = section.dsBmih.biBitCount;
  parts.isIcon = info.fIcon;
  parts.x = info.xHotspot;
  parts.y = info.yHotspot;
  // GetIconInfo hands out new bitmaps that belong to the caller, so each read has to delete both.
  EXPECT_TRUE(DeleteObject(info.hbmColor));
  EXPECT_TRUE(DeleteObject(info.hbmMask));
  DeleteDC(dc);
  return parts;
}

TEST(ImageLists, ImagesAreCutFromBitmapsAndComeOutAsIconsWithTheirMasks) {
  // Three 2 x 2 images side by side, alpha bytes of their own; the mask is
  // white (transparent) at two pixels of the middle image.
  const uint32_t a = Px(0x80, 1, 2, 3), b = Px(0xFF, 4, 5, 6), c = Px(0x40, 7, 8, 9), d = Px(0x11, 10, 11, 12);
  // By rows the middle image, columns 2 and 3, is b c over d b.
  const std::vector<uint32_t> strip = {a, a, b, c, d, d,  //
                                       a, a, d, b, d, d};
  const uint32_t w = kImageListTestsWhite, k = Px(0, 0, 0, 0);
  // By rows the mask is k k w k k k over k k k white k k, so the middle image is transparent at
  // its top left and bottom right, the two pixels holding b. One white has alpha 0xFF and the
  // other 0, and both must count as white.
  const std::vector<uint32_t> maskPixels = {k, k, w, k,
                                            k, k,  //
                                            k, k, k, Px(0xFF, 255, 255, 255),
                                            k, k};
  HBITMAP image = ImageListTestsBitmap(6, 2, strip);
  HBITMAP mask = ImageListTestsBitmap(6, 2, maskPixels);

  struct Case {
    const char* what;
    UINT flags;
    std::vector<uint32_t> color;  // of the middle image, as its icon gives it
    std::vector<uint32_t> mask;
  };
  // With a mask the list clears the colour under transparent pixels, so both b become 0. Without
  // ILC_MASK the mask bitmap passed in is ignored, the colours stay and the mask reads all opaque.
  // A 24-bit list drops the alpha bytes.
  const Case cases[] = {
      {"32 bits with a mask", ILC_COLOR32 | ILC_MASK, {0, c, d, 0}, {w, k, k, w}},
      {"32 bits, no mask", ILC_COLOR32, {b, c, d, b}, {k, k, k, k}},
      {"24 bits with a mask: no alpha", ILC_COLOR24 | ILC_MASK, {0, c & 0xFFFFFF, d & 0xFFFFFF, 0}, {w, k, k, w}},
  };
  for (const Case& cs : cases) {
    HIMAGELIST list = ImageList_Create(2, 2, cs.flags, 3, 1);
    ASSERT_NE(list, nullptr) << cs.what;
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    // One call adds 6 / 2 = 3 images and returns the index of the first.
    EXPECT_EQ(ImageList_Add(list, image, mask), 0) << cs.what;
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    HICON icon = ImageList_GetIcon(list, 1, ILD_NORMAL);
    ASSERT_NE(icon, nullptr) << cs.what;
    const ImageListTestsIconParts parts = ImageListTestsRead(icon, 2, 2);
    EXPECT_EQ(parts.color, cs.color) << cs.what;
    EXPECT_EQ(parts.mask, cs.mask) << cs.what;
    // Holds for the 24-bit list too: its icons also carry 32-bit colour bitmaps.
    EXPECT_EQ(parts.bits, 32) << cs.what;
    EXPECT_TRUE(parts.isIcon);
    // The hot spot is the centre of the 2 x 2 image, 2 / 2 = 1.
    EXPECT_EQ(parts.x, 1u);
    EXPECT_EQ(parts.y, 1u);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_TRUE(ImageList_Destroy(list));
  }
  EXPECT_TRUE(DeleteObject(image));
  EXPECT_TRUE(DeleteObject(mask));
}

TEST(ImageLists, BitmapsOfOtherSizesAndTheListsLifeTime) {
  HIMAGELIST list = ImageList_Create(2, 3, ILC_COLOR32 | ILC_MASK, 0, 1);
  ASSERT_NE(list, nullptr);
  // Five columns make two images (the fifth column is left over); the rows
  // the bitmap lacks are 0; added images come after those there.
  const uint32_t p = Px(0xFF, 1, 1, 1), q = Px(0xFF, 2, 2, 2);
  HBITMAP wide = ImageListTestsBitmap(5, 2,
                                      {p, p, q, q, p,  //
                                       p, p, q, q, p});
  EXPECT_EQ(ImageList_Add(list, wide, nullptr), 0);
  // The first call made images 0 and 1, so the second returns 2. Image 3 is then the second one
  // cut from the second copy: two rows of q and a third row of zeros.
  EXPECT_EQ(ImageList_Add(list, wide, nullptr), 2);
  EXPECT_EQ(ImageList_GetImageCount(list), 4);
  HICON icon = ImageList_GetIcon(list, 3, ILD_TRANSPARENT);
  EXPECT_EQ(ImageListTestsRead(icon, 2, 3).color, (std::vector<uint32_t>{q, q, q, q, 0, 0}));
  DestroyIcon(icon);

  HBITMAP narrow = ImageListTestsBitmap(1, 3, {p, p, p});
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas capture nothing and get the list and bitmaps as
    // arguments.
    int (*call)(HIMAGELIST list, HBITMAP narrow, HBITMAP wide);
    int expected;
    DWORD error;
  };
  const Case cases[] = {
      {"narrower than an image", [](HIMAGELIST l, HBITMAP n, HBITMAP) { return ImageList_Add(l, n, nullptr); }, -1,
       ERROR_INVALID_PARAMETER},
      {"a mask that is no bitmap",
       [](HIMAGELIST l, HBITMAP, HBITMAP w) { return ImageList_Add(l, w, reinterpret_cast<HBITMAP>(l)); }, -1,
       ERROR_INVALID_HANDLE},
      {"an image that is no bitmap", [](HIMAGELIST l, HBITMAP, HBITMAP) { return ImageList_Add(l, nullptr, nullptr); },
       -1, ERROR_INVALID_HANDLE},
      {"an icon past the end",
       [](HIMAGELIST l, HBITMAP, HBITMAP) { return ImageList_GetIcon(l, 4, ILD_NORMAL) ? 1 : 0; }, 0,
       ERROR_INVALID_PARAMETER},
      {"an icon before the start",
       [](HIMAGELIST l, HBITMAP, HBITMAP) { return ImageList_GetIcon(l, -1, ILD_NORMAL) ? 1 : 0; }, 0,
       ERROR_INVALID_PARAMETER},
      {"drawing flags not offered",
       [](HIMAGELIST l, HBITMAP, HBITMAP) { return ImageList_GetIcon(l, 0, 0x10) ? 1 : 0; }, 0,
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    // Cleared for each case so that the code checked below was set by this very call.
    SetLastError(0);
    EXPECT_EQ(c.call(list, narrow, wide), c.expected) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  // The refused calls above must leave the list as it was, with no image half added.
  EXPECT_EQ(ImageList_GetImageCount(list), 4);
  // Empties the list but keeps the handle valid: the next image added gets index 0 again.
  EXPECT_TRUE(ImageList_RemoveAll(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_EQ(ImageList_Add(list, wide, nullptr), 0);
  EXPECT_TRUE(ImageList_Destroy(list));
  // Gone: every call fails on the handle.
  SetLastError(0);
  EXPECT_FALSE(ImageList_Destroy(list));
  // A count of 0 is also what an empty list gives, so the count alone does not show that a handle
  // is dead.
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_EQ(ImageList_Add(list, wide, nullptr), -1);
  EXPECT_FALSE(ImageList_RemoveAll(list));
  EXPECT_EQ(ImageList_GetIcon(list, 0, ILD_NORMAL), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // Sizes and flags that make no list.
  struct Refused {
    int cx, cy;
    UINT flags;
  };
  for (const auto& [cx, cy, flags] :
       {Refused{0, 2, ILC_COLOR32}, Refused{2, -1, ILC_COLOR32}, Refused{32768, 2, ILC_COLOR32},
        Refused{2, 2, ILC_COLOR32 | 0x100}, Refused{2, 2, 0x30}}) {
    SetLastError(0);
    EXPECT_EQ(ImageList_Create(cx, cy, flags, 1, 1), nullptr) << cx << " " << cy << " " << flags;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  DeleteObject(wide);
  DeleteObject(narrow);
}

TEST(Icons, IconsAndCursorsAreMadeFromBitmapsTheCallerKeeps) {
  const uint32_t w = kImageListTestsWhite, k = Px(0, 0, 0, 0);
  const uint32_t a = Px(0xFF, 200, 100, 50), b = Px(0x7F, 1, 2, 3);
  HBITMAP color = ImageListTestsBitmap(3, 2, {a, b, a, b, a, b});
  // The mask may be larger; only its part under the picture counts.
  HBITMAP mask = ImageListTestsBitmap(4, 2, {w, k, k, w, k, k, w, w});
  // The hot spot (7, 7) lies outside the 3 x 2 picture on purpose. The icon replaces it with its
  // centre, 3 / 2 = 1 and 2 / 2 = 1, and the cursor keeps it as given.
  ICONINFO info{TRUE, 7, 7, mask, color};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  info.fIcon = FALSE;
  HICON cursor = CreateIconIndirect(&info);
  ASSERT_NE(cursor, nullptr);
  // The icon has copies: the caller's bitmaps are still theirs to delete.
  EXPECT_TRUE(DeleteObject(color));
  EXPECT_TRUE(DeleteObject(mask));
  const ImageListTestsIconParts iconParts = ImageListTestsRead(icon, 3, 2);
  // Unlike an image list with a mask, an icon keeps the colours under its transparent pixels: the
  // first a and the last b are still there.
  EXPECT_EQ(iconParts.color, (std::vector<uint32_t>{a, b, a, b, a, b}));
  // The first three of each four mask columns: w k k over k k w. The fourth column lies beside the
  // picture and is dropped.
  EXPECT_EQ(iconParts.mask, (std::vector<uint32_t>{w, k, k, k, k, w}));
  EXPECT_TRUE(iconParts.isIcon);
  EXPECT_EQ(iconParts.x, 1u);  // an icon's hot spot is its centre
  EXPECT_EQ(iconParts.y, 1u);
  const ImageListTestsIconParts cursorParts = ImageListTestsRead(cursor, 3, 2);
  EXPECT_FALSE(cursorParts.isIcon);
  EXPECT_EQ(cursorParts.x, 7u);
  EXPECT_EQ(cursorParts.y, 7u);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_TRUE(DestroyIcon(cursor));

  HBITMAP small = ImageListTestsBitmap(2, 2, {k, k, k, k});
  HBITMAP big = ImageListTestsBitmap(3, 3, std::vector<uint32_t>(9, a));
  HBITMAP dead = ImageListTestsBitmap(3, 3, std::vector<uint32_t>(9, a));
  // The handle value is kept after the delete to stand for a stale bitmap in the cases below.
  DeleteObject(dead);
  struct Case {
    const char* what;
    ICONINFO info;
    DWORD error;
  };
  const Case cases[] = {
      {"no colour bitmap", {TRUE, 0, 0, big, nullptr}, ERROR_INVALID_PARAMETER},
      {"no mask", {TRUE, 0, 0, nullptr, big}, ERROR_INVALID_PARAMETER},
      {"a mask smaller than the picture", {TRUE, 0, 0, small, big}, ERROR_INVALID_PARAMETER},
      {"a deleted colour bitmap", {TRUE, 0, 0, big, dead}, ERROR_INVALID_HANDLE},
      {"a deleted mask", {TRUE, 0, 0, dead, big}, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    // The cases are const and CreateIconIndirect takes a pointer to a changeable ICONINFO, so each
    // case passes a copy.
    ICONINFO copy = c.info;
    SetLastError(0);
    EXPECT_EQ(CreateIconIndirect(&copy), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
  DeleteObject(small);
  DeleteObject(big);
}

TEST(Icons, DestroyIconTakesLiveIconsOnlyOnce) {
  HBITMAP bitmap = ImageListTestsBitmap(1, 1, {Px(0xFF, 1, 2, 3)});
  // One bitmap may serve as both mask and colour; the icon copies it, and the bitmap stays with
  // the test.
  ICONINFO info{TRUE, 0, 0, bitmap, bitmap};
  HICON live = CreateIconIndirect(&info);
  ASSERT_NE(live, nullptr);
  HIMAGELIST list = ImageList_Create(1, 1, ILC_COLOR32, 1, 1);
  EXPECT_TRUE(DestroyIcon(live));
  ICONINFO out{};
  struct Case {
    const char* what;
    HICON icon;
  };
  // The bitmap and the list are still alive here, so refusing them shows that the kind of object
  // is checked and not only whether the handle is in use.
  const Case cases[] = {
      {"stale", live},
      {"made up", reinterpret_cast<HICON>(static_cast<uintptr_t>(0x7654320))},
      {"a bitmap", reinterpret_cast<HICON>(bitmap)},
      {"an image list", reinterpret_cast<HICON>(list)},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(DestroyIcon(c.icon)) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE)) << c.what;
    EXPECT_FALSE(GetIconInfo(c.icon, &out)) << c.what;
  }
  EXPECT_FALSE(DestroyIcon(nullptr));
  // What was passed for an icon is untouched.
  EXPECT_EQ(ImageList_Add(list, bitmap, nullptr), 0);
  EXPECT_TRUE(ImageList_Destroy(list));
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(AfxImageList, TheClassMakesFillsAndDestroysItsList) {
  HIMAGELIST handle = nullptr;
  {
    CImageList list;
    ASSERT_TRUE(list.Create(2, 1, ILC_COLOR32 | ILC_MASK, 2, 1));
    EXPECT_FALSE(list.Create(2, 1, ILC_COLOR32 | ILC_MASK, 2, 1));  // holds one already
    CBitmap strip;
    // The CBitmap takes over the bitmap. Cut at width 2, the four pixels give one image with its
    // colour on the left and one with its colour on the right.
    ASSERT_TRUE(strip.Attach(ImageListTestsBitmap(4, 1, {Px(0xFF, 1, 0, 0), 0, 0, Px(0xFF, 0, 0, 1)})));
    EXPECT_EQ(list.Add(&strip, nullptr), 0);
    EXPECT_EQ(list.GetImageCount(), 2);
    HICON icon = ImageList_GetIcon(list, 1, ILD_NORMAL);
    EXPECT_EQ(ImageListTestsRead(icon, 2, 1).color, (std::vector<uint32_t>{0, Px(0xFF, 0, 0, 1)}));
    DestroyIcon(icon);
    EXPECT_TRUE(list.DeleteImageList());
    // After the first delete the object holds no list, so a second one reports failure, and Create
    // works again.
    EXPECT_FALSE(list.DeleteImageList());
    EXPECT_EQ(list.GetSafeHandle(), nullptr);
    ASSERT_TRUE(list.Create(1, 1, ILC_COLOR32, 1, 1));
    // The raw handle is copied out to outlive the object. When the scope ends the list is
    // destroyed with it, so the explicit destroy below must fail.
    handle = list;
  }
  EXPECT_FALSE(ImageList_Destroy(handle));
}

}  // namespace

namespace {

TEST(GdiImageListsThreads, ThreadsAddingToOneListAndDestroyingIconsLoseNothing) {
  HIMAGELIST list = ImageList_Create(1, 1, ILC_COLOR32 | ILC_MASK, 0, 1);
  ASSERT_NE(list, nullptr);
  std::vector<std::thread> threads;
  // One counter per thread, sized before the threads start, so no two of them write the same
  // element. The counters are read only after the joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, list, &failures] {
      // The alpha of 0xFF keeps thread 0's colour, otherwise all zero, different from a pixel that
      // was never written.
      const uint32_t mine = Px(0xFF, static_cast<uint32_t>(t), 0, 0);
      HBITMAP bitmap = ImageListTestsBitmap(1, 1, {mine});
      for (int i = 0; i < 50; ++i) {
        // The index must belong to this thread's image even while others are adding. If two adds
        // got the same index, or the images moved, the icon read back would show another thread's
        // colour.
        const int index = ImageList_Add(list, bitmap, nullptr);
        HICON icon = index >= 0 ? ImageList_GetIcon(list, index, ILD_NORMAL) : nullptr;
        if (ImageListTestsRead(icon, 1, 1).color != std::vector<uint32_t>{mine}) ++failures[t];
        // The first destroy must succeed and the second fail. A second success would mean that the
        // stale handle had reached an icon made since, perhaps by another thread. A failed add
        // leaves the icon null, which DestroyIcon refuses, so it is counted too.
        if (!DestroyIcon(icon) || DestroyIcon(icon)) ++failures[t];
      }
      DeleteObject(bitmap);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  // Four threads with 50 adds each make 200; fewer would mean that an add was lost.
  EXPECT_EQ(ImageList_GetImageCount(list), 200);
  ImageList_Destroy(list);
}

}  // namespace
