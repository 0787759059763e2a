/*
 * Follows a resource from registration to its bytes: RegisterResource files them under module,
 * name and type, FindResourceW returns the handle that SizeofResource and LoadResource take, and
 * LockResource turns loaded data into a pointer. Nothing is unregistered at the end, so the tests
 * keep apart by using different module values.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "win32/Resource.h"
#include "win32/WinError.h"

namespace {

// Makes a handle from a plain number. No module is loaded for it; the tests only need values that
// differ.
HINSTANCE Module(uintptr_t v) { return reinterpret_cast<HINSTANCE>(v); }

TEST(Resource, FindLoadLockAndSize) {
  const HINSTANCE mod = Module(0x7100000);
  plat::RegisterResource(mod, 101, RT_RCDATA, {1, 2, 3});
  HRSRC info = FindResourceW(mod, MAKEINTRESOURCEW(101), RT_RCDATA);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(SizeofResource(mod, info), 3u);
  HGLOBAL data = LoadResource(mod, info);
  ASSERT_NE(data, nullptr);
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(data));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::memcmp(bytes, "\1\2\3", 3), 0);
  // FALSE is the success result here, as Win32 defines it for FreeResource.
  EXPECT_FALSE(FreeResource(data));

  // "#101" names the integer resource; text types compare without regard to case.
  EXPECT_EQ(FindResourceW(mod, u"#101", RT_RCDATA), info);
  plat::RegisterResource(mod, 7, u"Png", {9});
  EXPECT_NE(FindResourceW(mod, MAKEINTRESOURCEW(7), u"PNG"), nullptr);

  // Replacing a resource leaves handles found earlier valid, with their old bytes.
  plat::RegisterResource(mod, 101, RT_RCDATA, {4, 5});
  EXPECT_EQ(SizeofResource(mod, info), 3u);
  HRSRC fresh = FindResourceW(mod, MAKEINTRESOURCEW(101), RT_RCDATA);
  EXPECT_EQ(SizeofResource(mod, fresh), 2u);
}

TEST(Resource, MissingResourcesAndModules) {
  const HINSTANCE mod = Module(0x7200000);
  plat::RegisterResource(mod, 1, RT_RCDATA, {1});
  SetLastError(0);
  EXPECT_EQ(FindResourceW(mod, MAKEINTRESOURCEW(2), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // Name 1 exists in this module, but not under this type, so the error is about the type and not
  // the name.
  EXPECT_EQ(FindResourceW(mod, MAKEINTRESOURCEW(1), RT_HTML), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_EQ(FindResourceW(Module(0x7300000), MAKEINTRESOURCEW(1), RT_RCDATA), nullptr);
  EXPECT_EQ(LoadResource(mod, nullptr), nullptr);
  EXPECT_EQ(LockResource(nullptr), nullptr);
  EXPECT_EQ(SizeofResource(mod, nullptr), 0u);

  // A null module is the main module.
  plat::RegisterResource(nullptr, 5, RT_RCDATA, {});
  HRSRC info = FindResourceW(nullptr, MAKEINTRESOURCEW(5), RT_RCDATA);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, info), 0u);
  // An empty resource still locks to a non-null pointer, so null keeps its meaning of failure.
  EXPECT_NE(LockResource(LoadResource(nullptr, info)), nullptr);
}

}  // namespace
