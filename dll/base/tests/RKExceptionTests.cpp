/*
 * Checks where CRKException gets its system code, what RKTHROW puts into the exception, and how
 * the message text is looked up, replaced or cut. Codes are compared with plain numbers, so a
 * renumbered constant fails here.
 */
#include "base/RKException.h"

#include <gtest/gtest.h>

#include "win32/WinError.h"

namespace {

void ThrowFromHere() { RKTHROW(RKERR_FILE_SHARING, ERROR_SHARING_VIOLATION); }

TEST(RKException, SystemCodeZeroTakesTheLastError) {
  ::SetLastError(ERROR_ACCESS_DENIED);
  CRKException e(RKERR_FILE_OPEN, 0, u"RKFile.cpp", 12, true);
  EXPECT_EQ(e.GetCode(), 10201u);
  EXPECT_EQ(e.GetSystemCode(), 5u);

  ::SetLastError(ERROR_ACCESS_DENIED);
  CRKException given(RKERR_FILE_OPEN, ERROR_FILE_NOT_FOUND, u"RKFile.cpp", 12, true);
  // An explicit code wins over the last error: 2 is reported although 5 was set just before.
  EXPECT_EQ(given.GetSystemCode(), 2u);
}

TEST(RKException, ThrownByValueAndCaughtByReference) {
  try {
    ThrowFromHere();
    FAIL() << "nothing thrown";
  } catch (const CException& base) {
    // Catching the base by reference keeps the thrown object whole, so the cast can reach the
    // derived type.
    const auto* e = dynamic_cast<const CRKException*>(&base);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetCode(), 10211u);
    EXPECT_EQ(e->GetSystemCode(), 32u);
    // The name is expected without its directory, and renaming this source file breaks the check.
    EXPECT_EQ(e->GetSourceFile(), u"RKExceptionTests.cpp");
    EXPECT_GT(e->GetLine(), 0);
  }
}

TEST(RKException, MessageFallsBackWithoutStringResource) {
  CRKException e(RKERR_FILE_CREATE, 5, u"x.cpp", 1, true);
  const std::u16string message = e.GetErrorMessage();
  EXPECT_EQ(message, u"Cannot map error code to message!");
  EXPECT_EQ(message.size(), 33u);
}

TEST(RKException, MessageComesFromTheResourceModuleAndIsCutAt2047) {
  // Codes of another deliverable may carry texts; an over-long one is cut to the 2048-character buffer.
  const UINT shortId = 40001, longId = 40002;
  plat::RegisterStringResource(::AfxGetResourceHandle(), shortId, u"The catalogue is locked.");
  plat::RegisterStringResource(::AfxGetResourceHandle(), longId, std::u16string(3000, u'x'));
  EXPECT_EQ(CRKException(shortId, 1, u"x.cpp", 1, true).GetErrorMessage(), u"The catalogue is locked.");
  EXPECT_EQ(CRKException(longId, 1, u"x.cpp", 1, true).GetErrorMessage(), std::u16string(2047, u'x'));
}

}  // namespace
