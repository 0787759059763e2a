/*
 * Checks how a session reports progress, takes abort requests and stores its operation rectangle.
 * The progress tests register a callback with the address of a local record. The callback appends
 * the percentages to it and can ask for an abort while the operation is still running. The record
 * must therefore stay alive during any operation that may call back.
 */
#include <gtest/gtest.h>

#include "ImagingTestSession.h"

using namespace plat::img;
using imaging_test::OwnedSession;

namespace {

struct ProgressRecord {
  // The callback receives only the user value and the percentage, so the session to abort has to
  // travel in the record.
  Session session = 0;
  std::vector<short> percents;
  int abortAt = -1;  // the percentage at which the callback asks to stop
};

void ProgressRecordCall(ULONG_PTR user, short percent) {
  auto* record = reinterpret_cast<ProgressRecord*>(user);
  record->percents.push_back(percent);
  // Reports may step over the chosen value, hence >= and not ==: with abortAt 50, reports of 48
  // and then 52 abort at 52. A negative abortAt never aborts.
  if (record->abortAt >= 0 && percent >= record->abortAt) AbortOperation(record->session);
}

}  // namespace

TEST(SdkProgress, OperationsReportTheProcessPhaseWithTheCallersValue) {
  OwnedSession s;
  ASSERT_EQ(NewPicture(s, 4, 20, RGB(1, 2, 3)), 1);
  ProgressRecord record;
  record.session = s;
  ASSERT_EQ(SetProgressCallback(s, Phase::Process, &ProgressRecordCall, reinterpret_cast<ULONG_PTR>(&record)), 1);
  ASSERT_EQ(IncreaseDepth(s, 48), 1);
  ASSERT_FALSE(record.percents.empty());
  EXPECT_EQ(record.percents.front(), 0);
  EXPECT_EQ(record.percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(record.percents.begin(), record.percents.end()));
  EXPECT_FALSE(AbortRequested(s, Phase::Process));
  // The load phase's callback is another one.
  record.percents.clear();
  ASSERT_EQ(SetProgressCallback(s, Phase::Process, nullptr, 0), 1);
  ASSERT_EQ(SetProgressCallback(s, Phase::Load, &ProgressRecordCall, reinterpret_cast<ULONG_PTR>(&record)), 1);
  ASSERT_EQ(ConvertToGrey(s), 1);
  EXPECT_TRUE(record.percents.empty());
}

TEST(SdkProgress, AnAbortFromTheCallbackStopsTheOperationAndKeepsThePicture) {
  OwnedSession s;
  ASSERT_EQ(NewPicture(s, 4, 20, RGB(1, 2, 3)), 1);
  ProgressRecord record;
  record.session = s;
  record.abortAt = 50;
  ASSERT_EQ(SetProgressCallback(s, Phase::Process, &ProgressRecordCall, reinterpret_cast<ULONG_PTR>(&record)), 1);
  EXPECT_EQ(IncreaseDepth(s, 32), 0);
  EXPECT_EQ(GetLastErrorText(s), CString(u"the operation was aborted"));
  EXPECT_FALSE(AbortRequested(s, Phase::Process));  // cleared when the call ended
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(s, info), 1);
  EXPECT_EQ(info.bitsPerPixel, 24);
  // An abort asked between calls does not stop the next one.
  record.abortAt = -1;
  // The callback is still registered but now only records, so a stop could come only from this
  // request.
  ASSERT_EQ(AbortOperation(s), 1);
  EXPECT_TRUE(AbortRequested(s, Phase::Process));
  EXPECT_EQ(IncreaseDepth(s, 32), 1);
}

TEST(SdkProgress, LoadAbortsAreKeptForTheLoader) {
  OwnedSession s;
  EXPECT_FALSE(AbortRequested(s, Phase::Load));
  ASSERT_EQ(AbortLoad(s), 1);
  EXPECT_TRUE(AbortRequested(s, Phase::Load));
  // A load abort also shows through the save phase, while processing stays unaffected.
  EXPECT_TRUE(AbortRequested(s, Phase::Save));
  EXPECT_FALSE(AbortRequested(s, Phase::Process));
  EXPECT_EQ(AbortLoad(0), 0);
}

TEST(SdkOperationRect, StoredAsGivenAndClearedByLeftMinusOne) {
  OwnedSession s;
  int l, t, r, b;
  short flag;
  ASSERT_EQ(GetOperationRect(s, l, t, r, b, flag), 1);
  EXPECT_EQ(l, -1);
  // -5 must come back unchanged: only -1 stands for no rectangle.
  ASSERT_EQ(SetOperationRect(s, -5, 2, 70000, 9, 4), 1);
  ASSERT_EQ(GetOperationRect(s, l, t, r, b, flag), 1);
  EXPECT_EQ(l, -5);
  EXPECT_EQ(t, 2);
  EXPECT_EQ(r, 70000);
  EXPECT_EQ(b, 9);
  EXPECT_EQ(flag, 4);
  ASSERT_EQ(SetOperationRect(s, -1, 0, 0, 0, 0), 1);
  ASSERT_EQ(GetOperationRect(s, l, t, r, b, flag), 1);
  EXPECT_EQ(l, -1);
  EXPECT_EQ(flag, 0);
}
