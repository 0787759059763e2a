/*
 * Checks the life of an imaging object and of the SDK session behind it: creating, copying,
 * assigning, swapping and unloading pictures, plus the operation rectangle and the progress
 * callback. Many tests compare session handles before and after a call, since some calls keep the
 * handle and others replace it. The plat::img functions look at the session from outside, which
 * shows whether an old handle has really ended. The last test runs the same calls on several
 * threads at once.
 */
#include "imaging/VXPIP.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/TZLLogfile.h"
#include "imgsdk/ImagingSdk.h"

namespace {

TEST(VXPIP, SessionThatCouldNotOpenAnswersEmpty) {
  // The next session to be opened fails, and one only, so the object below has handle 0 while the
  // one after it works.
  plat::img::FailNewSessionsForTesting(1);
  VXPIP pip;
  EXPECT_EQ(pip.Session(), 0u);
  EXPECT_FALSE(pip.HasImage());
  EXPECT_EQ(pip.GetLastErrorMessage(), u"");
  // The fixed 65536 bytes are counted even without a session; a picture's own bytes come on top of
  // them.
  EXPECT_EQ(pip.GetMemoryUsed(), 65536u);
  EXPECT_FALSE(pip.Create(4, 4, 24, RGB(1, 2, 3)));
  EXPECT_EQ(pip.ImageInfo().m_nFormat, -1);
  // The next object gets its session again.
  VXPIP next;
  EXPECT_NE(next.Session(), 0u);
}

TEST(VXPIP, NewObjectHasSessionWithoutPicture) {
  VXPIP pip;
  EXPECT_NE(pip.Session(), 0u);
  EXPECT_FALSE(pip.HasImage());
  EXPECT_EQ(pip.ImageInfo().m_nFormat, -1);
  EXPECT_EQ(pip.ImageInfo().m_dGamma, 2.2);
  EXPECT_EQ(pip.GetLastError(), VXPIP::eErrorNone);
  EXPECT_EQ(pip.JPEGQuality(), 80);
  EXPECT_FALSE(pip.JPEGSecondFlag());
  EXPECT_EQ(pip.GetMemoryUsed(), 65536u);
}

// One depth to create, with the grey state and the pixel it should give. Only the 8-bit picture is
// grey, so it alone changes the colour.
struct CreateCase {
  int bits;
  bool grey;
  COLORREF expected;  // the pixel as GetPixelColor gives it
};

TEST(VXPIP, CreateMakesEachDepthWithAnOpaqueMask) {
  const COLORREF color = RGB(200, 100, 50);
  // Grey: 0.299 R + 0.587 G + 0.114 B, rounded.
  const CreateCase cases[] = {
      {8, true, RGB(124, 124, 124)}, {24, false, color}, {32, false, color}, {48, false, color}};
  // For (200, 100, 50) the grey is 59.8 + 58.7 + 5.7 = 124.2, stored as 124. The deeper pictures
  // return the colour unchanged.
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.bits);
    VXPIP pip;
    ASSERT_TRUE(pip.Create(5, 3, c.bits, color));
    EXPECT_TRUE(pip.HasImage());
    EXPECT_EQ(pip.Width(), 5);
    EXPECT_EQ(pip.Height(), 3);
    EXPECT_EQ(pip.BPP(), c.bits);
    EXPECT_EQ(pip.IsGray(), c.grey);
    EXPECT_EQ(pip.ImageInfo().m_nOriginalWidth, 5u);
    EXPECT_EQ(pip.ImageInfo().m_nOriginalHeight, 3u);
    EXPECT_FALSE(pip.ImageInfo().m_bReduced);
    EXPECT_EQ(pip.ImageInfo().m_strFileName, u"");
    VXBlob mask;
    ASSERT_TRUE(pip.GetAlphaMask(mask));
    // The mask has one byte a pixel and no row padding: 5 x 3 = 15.
    ASSERT_EQ(mask.Size(), 15u);
    for (UINT i = 0; i < mask.Size(); ++i) EXPECT_EQ(mask.Buffer()[i], 255) << i;
    // The start value 1 matches none of the expected colours, so a call that leaves the pixel
    // unset is noticed.
    COLORREF pixel = COLORREF(1);
    EXPECT_TRUE(pip.GetPixelColor(CPoint(4, 2), pixel));
    EXPECT_EQ(pixel, c.expected);
    // Up to 24 bits a pixel counts as 4 bytes, above that as 8: 15 x 4 + 65536 = 65596, and 15 x 8
    // + 65536 = 65656.
    EXPECT_EQ(pip.GetMemoryUsed(), 15u * (c.bits <= 24 ? 4 : 8) + 65536u);
  }
}

TEST(VXPIP, CreateOfASizeThatCannotBeMadeFailsAndKeepsTheSession) {
  VXPIP pip;
  ASSERT_TRUE(pip.Create(2, 2, 24, RGB(9, 9, 9)));
  const ULONG session = pip.Session();
  // The first side asks for 2^40 pixels; the second is the largest int, whose square does not fit
  // 32 bits either. Both must fail with a message and leave the session handle as it was.
  for (int side : {1 << 20, 0x7FFFFFFF}) {
    SCOPED_TRACE(side);
    EXPECT_FALSE(pip.Create(side, side, 24, RGB(0, 0, 0)));
    EXPECT_EQ(pip.Session(), session);
    EXPECT_NE(pip.GetLastErrorMessage(), u"");
  }
  // Negative sizes become 0.
  EXPECT_TRUE(pip.Create(-4, 3, 24, RGB(0, 0, 0)));
  EXPECT_EQ(pip.Width(), 0);
  EXPECT_EQ(pip.Height(), 3);
}

TEST(VXPIP, CopyOfAnEmptyObjectFailsWithAFreshSession) {
  VXPIP empty;
  VXPIP target;
  ASSERT_TRUE(target.Create(3, 3, 24, RGB(1, 1, 1)));
  const ULONG old = target.Session();
  // A failed copy is not without effect: the target loses its picture, its old session ends and a
  // new empty one takes its place. A handle read before the call is stale after it.
  EXPECT_FALSE(target.Copy(empty));
  EXPECT_NE(target.Session(), 0u);
  EXPECT_NE(target.Session(), old);
  EXPECT_NE(target.Session(), empty.Session());
  EXPECT_FALSE(target.HasImage());
  EXPECT_FALSE(plat::img::IsSession(old));
}

TEST(VXPIP, CopyDuplicatesTheSessionAndItsPixels) {
  VXPIP original;
  ASSERT_TRUE(original.Create(4, 2, 24, RGB(10, 20, 30)));
  // These settings belong to the object rather than to the pixels, and Copy has to bring them
  // along too.
  original.ItemWidth() = 2;
  original.SetBackgroundColor(RGB(5, 6, 7));
  original.SetPreMultiplyAlpha(true);
  VXPIP copy;
  ASSERT_TRUE(copy.Copy(original));
  EXPECT_NE(copy.Session(), original.Session());
  EXPECT_EQ(copy.Width(), 4);
  EXPECT_EQ(copy.BPP(), 24);
  EXPECT_EQ(copy.ItemWidth(), 2);
  EXPECT_EQ(copy.GetBackgroundColor(), RGB(5, 6, 7));
  EXPECT_TRUE(copy.ImageInfo().m_bPreMultiplyAlpha);
  // The copy's pixels are its own.
  BYTE* bits = copy.GetDIBBitsPtr();
  ASSERT_NE(bits, nullptr);
  // The rows are stored bottom up with blue first, so byte 0 is the blue of the bottom left pixel.
  // In a picture 2 high that is (0, 1), which turns from (10, 20, 30) into (10, 20, 99).
  bits[0] = 99;
  COLORREF a, b;
  ASSERT_TRUE(copy.GetPixelColor(CPoint(0, 1), a));
  ASSERT_TRUE(original.GetPixelColor(CPoint(0, 1), b));
  EXPECT_EQ(a, RGB(10, 20, 99));
  EXPECT_EQ(b, RGB(10, 20, 30));
}

// Does no work; its address is what the next test compares.
bool VXPIPTestsCallback(ULONG_PTR, int, int) { return true; }

TEST(VXPIP, AssignmentAndCopyConstructionTakeTheLogAndTheCallback) {
  CTZLLogfile log, other;
  VXPIP source(&log);
  ASSERT_TRUE(source.Create(2, 2, 24, RGB(1, 2, 3)));
  source.SetOpCallback(&VXPIPTestsCallback, 77);
  source.SetBackgroundColor(RGB(40, 50, 60));
  source.RenderBackColor() = 0x123456;

  // The target starts with a log of its own, so the check below shows that assignment replaces it
  // and does not merely fill a gap.
  VXPIP assigned(&other);
  assigned = source;
  VXPIP constructed(source);
  for (VXPIP* pip : {&assigned, &constructed}) {
    EXPECT_EQ(pip->LogFile(), &log);
    VXPIP::PIPOpCallback callback = nullptr;
    ULONG_PTR user = 0;
    EXPECT_TRUE(pip->GetOpCallback(callback, user));
    EXPECT_EQ(callback, &VXPIPTestsCallback);
    EXPECT_EQ(user, 77u);
    EXPECT_EQ(pip->GetBackgroundColor(), RGB(40, 50, 60));
    EXPECT_EQ(pip->RenderBackColor(), 0x123456u);
    EXPECT_TRUE(pip->HasImage());
    // Log and callback are shared with the source, but the session must differ, or two objects
    // would end the same one.
    EXPECT_NE(pip->Session(), source.Session());
  }
  // Assignment clears the log first: a source without one leaves none.
  VXPIP withoutLog;
  assigned = withoutLog;
  EXPECT_EQ(assigned.LogFile(), nullptr);
  EXPECT_FALSE(assigned.HasImage());
  // Self-assignment changes nothing.
  VXPIP& same = constructed;
  constructed = same;
  EXPECT_TRUE(constructed.HasImage());
}

TEST(VXPIP, UnloadKeepsTheSession) {
  VXPIP pip;
  ASSERT_TRUE(pip.Create(3, 2, 24, RGB(1, 2, 3)));
  const ULONG session = pip.Session();
  // Unload drops the picture only. The handle stays valid, and the later Create draws into the
  // same session.
  pip.Unload();
  EXPECT_EQ(pip.Session(), session);
  EXPECT_FALSE(pip.HasImage());
  EXPECT_EQ(pip.Width(), 0);
  EXPECT_FALSE(plat::img::HasPicture(session));
  EXPECT_TRUE(pip.Create(6, 1, 24, RGB(1, 2, 3)));
  EXPECT_EQ(pip.Session(), session);
  EXPECT_EQ(pip.Width(), 6);
}

TEST(VXPIP, SwapExchangesPicturesAndRecords) {
  VXPIP a, b;
  ASSERT_TRUE(a.Create(3, 2, 24, RGB(1, 2, 3)));
  ASSERT_TRUE(b.Create(5, 4, 32, RGB(7, 8, 9)));
  const ULONG sessionA = a.Session(), sessionB = b.Session();
  // The handles stay with their objects while the pictures and their records change places. Code
  // that holds a's handle therefore sees the 5 x 4 picture after the swap.
  ASSERT_TRUE(a.Swap(b));
  EXPECT_EQ(a.Session(), sessionA);
  EXPECT_EQ(b.Session(), sessionB);
  EXPECT_EQ(a.Width(), 5);
  EXPECT_EQ(a.BPP(), 32);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.BPP(), 24);
  COLORREF color;
  ASSERT_TRUE(a.GetPixelColor(CPoint(4, 3), color));
  EXPECT_EQ(color, RGB(7, 8, 9));
  // With an empty object: the pictures still change places.
  VXPIP empty;
  ASSERT_TRUE(empty.Swap(a));
  EXPECT_TRUE(empty.HasImage());
  EXPECT_FALSE(a.HasImage());
}

TEST(VXPIP, AssignDuplicatesOrAdoptsAndRefusesStaleHandles) {
  VXPIP source;
  ASSERT_TRUE(source.Create(4, 4, 24, RGB(3, 3, 3)));
  VXPIP duplicate;
  // With false the object works on a duplicate and the caller keeps its own handle. With true it
  // takes the handle itself and ends it in its destructor.
  ASSERT_TRUE(duplicate.Assign(source.Session(), false));
  EXPECT_NE(duplicate.Session(), source.Session());
  EXPECT_EQ(duplicate.Width(), 4);

  // This handle belongs to no object until the adopter takes it, so nothing else ends it.
  const ULONG handle = plat::img::DuplicateSession(source.Session());
  ASSERT_NE(handle, 0u);
  {
    VXPIP adopter;
    ASSERT_TRUE(adopter.Assign(handle, true));
    EXPECT_EQ(adopter.Session(), handle);
    EXPECT_EQ(adopter.Height(), 4);
  }
  // The adopter ended the session with itself.
  EXPECT_FALSE(plat::img::IsSession(handle));
  VXPIP late;
  EXPECT_FALSE(late.Assign(handle, false));
  // A refused Assign leaves no session at all, unlike the failed Copy above, which leaves a fresh
  // one.
  EXPECT_EQ(late.Session(), 0u);
  EXPECT_FALSE(late.HasImage());
}

// A rectangle as given to SetOpRect and as GetOpRect returns it for a picture of 10 x 8.
struct OpRectCase {
  const char* name;
  CRect stored;
  CRect expected;
};

TEST(VXPIP, OperationRectangleIsLimitedToThePicture) {
  VXPIP pip;
  CRect rect;
  // No call here should return 9, so a flag that was not written shows up.
  short flag = 9;
  // Without a picture the rectangle is cleared and error 2 set.
  EXPECT_FALSE(pip.SetOpRect(CRect(1, 1, 2, 2), 3));
  EXPECT_EQ(pip.GetLastError(), VXPIP::eErrorNoImage);
  EXPECT_FALSE(pip.HasOpRect());
  EXPECT_FALSE(pip.ClearOpRect());

  ASSERT_TRUE(pip.Create(10, 8, 24, RGB(0, 0, 0)));
  // With no rectangle set, the call still succeeds and gives the whole picture with flag 0.
  EXPECT_TRUE(pip.GetOpRect(rect, flag));
  EXPECT_EQ(rect, CRect(0, 0, 10, 8));
  EXPECT_EQ(flag, 0);

  // Each edge is limited by itself, x to 0..10 and y to 0..8. So (12, 9, 20, 30) becomes (10, 8,
  // 10, 8), an empty rectangle at the far corner.
  const OpRectCase cases[] = {
      {"inside", CRect(2, 3, 5, 7), CRect(2, 3, 5, 7)},
      {"negative", CRect(-5, -3, 4, 4), CRect(0, 0, 4, 4)},
      {"oversized", CRect(2, 2, 50, 40), CRect(2, 2, 10, 8)},
      {"before the picture", CRect(-9, -9, -2, -1), CRect(0, 0, 0, 0)},
      {"beyond the picture", CRect(12, 9, 20, 30), CRect(10, 8, 10, 8)},
  };
  for (const OpRectCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(pip.SetOpRect(c.stored, 2));
    EXPECT_TRUE(pip.HasOpRect());
    EXPECT_TRUE(pip.GetOpRect(rect, flag));
    EXPECT_EQ(rect, c.expected);
    EXPECT_EQ(flag, 2);
    int l, t, r, b;
    short sdkFlag;
    // The session holds the rectangle as it was given. Limiting happens on reading, so the stored
    // edges may lie outside the picture.
    ASSERT_EQ(plat::img::GetOperationRect(pip.Session(), l, t, r, b, sdkFlag), 1);
    EXPECT_EQ(CRect(l, t, r, b), c.stored);
  }
  EXPECT_TRUE(pip.ClearOpRect());
  EXPECT_FALSE(pip.HasOpRect());
  EXPECT_TRUE(pip.GetOpRect(rect, flag));
  EXPECT_EQ(rect, CRect(0, 0, 10, 8));
  EXPECT_EQ(flag, 0);
}

// What the recorder saw last and what it is to answer. The -1 values differ from any phase or
// percentage the tests send.
struct VXPIPTestsCall {
  int calls = 0;
  int phase = -1;
  int percent = -1;
  bool answer = true;
};

bool VXPIPTestsRecorder(ULONG_PTR user, int phase, int percent) {
  // The user value is the address of a VXPIPTestsCall, which must live as long as the callback can
  // be called.
  VXPIPTestsCall* call = reinterpret_cast<VXPIPTestsCall*>(user);
  ++call->calls;
  call->phase = phase;
  call->percent = percent;
  return call->answer;
}

// An SDK callback, the phase number it reports to the user's callback, and the SDK phase in which
// an abort is then requested.
struct CallbackCase {
  void (*callback)(ULONG_PTR, short);
  int phase;
  plat::img::Phase aborted;
};

TEST(VXPIP, StaticCallbacksPassPhaseAndPercentAndAskForTheAbort) {
  // The numbers do not map one to one: saving reports phase 1 but aborts under Load, and
  // processing reports 0 like loading but aborts under Process.
  const CallbackCase cases[] = {
      {&VXPIP::PIPCallbackInternLoad, 0, plat::img::Phase::Load},
      {&VXPIP::PIPCallbackInternSave, 1, plat::img::Phase::Load},
      {&VXPIP::PIPCallbackInternProcess, 0, plat::img::Phase::Process},
  };
  for (const CallbackCase& c : cases) {
    SCOPED_TRACE(c.phase);
    VXPIP pip;
    VXPIPTestsCall call;
    EXPECT_TRUE(pip.CallOpCallback(0, 5));  // no callback yet
    pip.SetOpCallback(&VXPIPTestsRecorder, reinterpret_cast<ULONG_PTR>(&call));
    // The SDK callback is static, so the object travels as the user value. Its answer is void; a
    // refusal shows only as an abort request on the session.
    c.callback(reinterpret_cast<ULONG_PTR>(&pip), 40);
    EXPECT_EQ(call.calls, 1);
    EXPECT_EQ(call.phase, c.phase);
    EXPECT_EQ(call.percent, 40);
    EXPECT_FALSE(plat::img::AbortRequested(pip.Session(), c.aborted));
    call.answer = false;
    c.callback(reinterpret_cast<ULONG_PTR>(&pip), 60);
    EXPECT_EQ(call.percent, 60);
    EXPECT_TRUE(plat::img::AbortRequested(pip.Session(), c.aborted));
  }
}

TEST(VXPIP, CallbackIsForwardedOnlyWhileSet) {
  VXPIP pip;
  VXPIPTestsCall call;
  VXPIP::PIPOpCallback callback = &VXPIPTestsRecorder;
  ULONG_PTR user = 1;
  // With nothing set the call answers false and also clears the caller's pointer.
  EXPECT_FALSE(pip.GetOpCallback(callback, user));
  EXPECT_EQ(callback, nullptr);
  pip.SetOpCallback(&VXPIPTestsRecorder, reinterpret_cast<ULONG_PTR>(&call));
  call.answer = false;
  EXPECT_FALSE(pip.CallOpCallback(1, 30));
  EXPECT_EQ(call.phase, 1);
  pip.SetOpCallback(nullptr, 0);
  // Without a callback the answer is true, meaning carry on, although the recorder would have said
  // false. The count stays at 1.
  EXPECT_TRUE(pip.CallOpCallback(1, 30));
  EXPECT_EQ(call.calls, 1);
}

TEST(VXPIPThreads, ObjectsCreatedCopiedAndDestroyedOnSeveralThreads) {
  constexpr int kThreads = 6, kRounds = 40;
  // Each thread writes only its own element, so no lock is needed, and the checks run after the
  // join.
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < kRounds; ++i) {
        // Thread and round numbers are part of the colour, so a pixel from another thread's
        // picture would not match.
        const COLORREF color = RGB(BYTE(t), BYTE(i), 7);
        VXPIP a;
        if (!a.Create(16, 8, i % 2 ? 32 : 24, color)) ++failures[t];
        VXPIP b(a);
        VXPIP c;
        c = b;
        VXPIP d;
        // After the swap d holds the picture and c is empty, while b keeps its own copy.
        if (!d.Swap(c)) ++failures[t];
        COLORREF got;
        if (!d.GetPixelColor(CPoint(15, 7), got) || got != color) ++failures[t];
        if (c.HasImage() || !b.HasImage()) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
}

}  // namespace
