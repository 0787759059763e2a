// The render pipeline: ordering, phase and complexity filters, abort from
// another thread, ownership, and its stream form.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/RKMemFile.h"
#include "dll/engine/tests/support/RecordStreamTestSupport.h"
#include "imaging/VXPIP.h"
#include "imaging/VXRPOpFilters.h"
#include "imaging/VXRPOpGeometry.h"
#include "imaging/VXRPOpTone.h"
#include "imaging/VXRenderPipeline.h"
#include "testsupport/Eventually.h"

namespace {

using Phase = VXRenderPipelineOperation::EPhaseType;

// An operation that records each Apply into a shared log and can fail,
// throw or wait until released.
class RenderPipelineTestsOp : public VXRenderPipelineOperation {
 public:
  // The ID is made from the tag, so tag 1 is found as 4201. The operation starts enabled, unlike
  // the real ones, which have to be switched on before a pipeline applies them.
  RenderPipelineTestsOp(int tag, std::vector<int>* log, ULONG phase = ePhaseAdjust, int complexity = 1)
      : m_tag(tag), m_log(log), m_phase(phase), m_complexity(complexity) {
    m_nID = 4200 + tag;
    m_bEnabled = true;
  }
  int Complexity() const override { return m_complexity; }
  ULONG PhaseType() const override { return m_phase; }
  // The tag is logged before the throw and before the failing return, so a log entry means that
  // the operation was reached, not that it succeeded. The started flag is raised before the wait,
  // which lets another thread act while this call is still running. The log has no lock: read it
  // only after the applying thread has been joined.
  bool Apply(VXPIP* image) override {
    if (!VXRenderPipelineOperation::Apply(image)) return false;
    if (m_started) m_started->store(true);
    while (m_release && !m_release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_log->push_back(m_tag);
    if (m_throw) throw std::runtime_error("operation failed");
    return !m_fail;
  }
  // A clone writes to the same log but does not take over the failure, throw or wait settings, nor
  // the enabled state and update time.
  VXRenderPipelineOperation* Clone() override { return new RenderPipelineTestsOp(m_tag, m_log, m_phase, m_complexity); }
  // Sets a chosen time, where Touch would put the current one, so that tests can compare exact
  // dates.
  void SetUpdate(const COleDateTime& t) { m_LastUpdate = t; }

  int m_tag;
  // Not owned: the vector has to outlive each operation and clone that writes to it.
  std::vector<int>* m_log;
  ULONG m_phase;
  int m_complexity;
  bool m_fail = false;
  bool m_throw = false;
  // Both flags are optional and belong to the test. A null m_started gives no signal, and a null
  // m_release means no waiting.
  std::atomic<bool>* m_started = nullptr;
  std::atomic<bool>* m_release = nullptr;
};

// EXPECT lets the function go on after a failed Store, so the caller still gets the bytes written
// up to then.
recordtest::Bytes RenderPipelineTestsStored(VXRenderPipeline& p) {
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  EXPECT_TRUE(p.Store(&f));
  return streamtest::Contents(f);
}

// The earliest time GetMostRecentUpdateTimeStamp reports. It is also what the caller finds in the
// output when no operation matches.
COleDateTime RenderPipelineTestsStart() { return COleDateTime(2007, 1, 1, 0, 0, 0); }

}  // namespace

TEST(VXRenderPipeline, EmptyPipelineAppliesStoresAndLoadsNothing) {
  VXRenderPipeline p;
  VXPIP pip;
  EXPECT_TRUE(p.Apply(&pip, Phase(3), 999999));
  EXPECT_FALSE(p.HasOperation());
  const recordtest::Bytes bytes = RenderPipelineTestsStored(p);
  // An empty pipeline is six bytes: a 16-bit version of 1 and a 32-bit count of 0.
  EXPECT_EQ(bytes, (recordtest::StoredBytes{}.W(1).D(0).b));
  CRKMemFile f;
  streamtest::Fill(f, bytes);
  VXRenderPipeline back;
  // The pipeline is given an operation first to show that Load replaces the contents and does not
  // add to them.
  back.Append(new VXRPOpBrightness, true);
  EXPECT_TRUE(back.Load(&f));
  EXPECT_TRUE(back.Operations().empty());
  COleDateTime out;
  EXPECT_FALSE(p.GetMostRecentUpdateTimeStamp(Phase(2), out));
  EXPECT_EQ(out, RenderPipelineTestsStart());
}

TEST(VXRenderPipeline, DisabledOperationsAreFoundAndStoredButNotApplied) {
  std::vector<int> log;
  VXRenderPipeline p;
  auto* op = new RenderPipelineTestsOp(1, &log);
  // Enabled() returns a reference, so it serves for setting the state as well as for reading it.
  op->Enabled() = false;
  op->SetUpdate(COleDateTime(2030, 5, 1, 0, 0, 0));
  p.Append(op, true);
  EXPECT_TRUE(p.Apply(nullptr, Phase(3), 999999));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(p.HasOperation());
  EXPECT_FALSE(p.HasOperationOfType(Phase(2)));
  COleDateTime out;
  EXPECT_FALSE(p.GetMostRecentUpdateTimeStamp(Phase(2), out));
  EXPECT_EQ(out, RenderPipelineTestsStart());
  // Lookup by ID ignores the enabled state, unlike HasOperation and HasOperationOfType above.
  EXPECT_EQ(p.GetOperation(4201), op);

  // A disabled real operation is still stored.
  VXRenderPipeline q;
  q.Append(new VXRPOpBrightness, true);
  // Version 2, count 4 and operation ID 4, then 15 bytes common to the operations (version, ID,
  // enabled flag, update time) and 4 of the brightness itself: 29 in all.
  EXPECT_EQ(RenderPipelineTestsStored(q).size(), 2u + 4u + 4u + (2 + 4 + 1 + 8) + (2 + 2));

  // The pipeline took over this very object, so a change through the test's pointer is seen at
  // once without appending again.
  op->Enabled() = true;
  EXPECT_TRUE(p.HasOperation());
  EXPECT_TRUE(p.HasOperationOfType(Phase(2)));
  EXPECT_FALSE(p.HasOperationOfType(Phase(1)));
  EXPECT_TRUE(p.GetMostRecentUpdateTimeStamp(Phase(2), out));
  EXPECT_EQ(out, COleDateTime(2030, 5, 1, 0, 0, 0));
}

// An operation runs if its phase shares a bit with the mask and its complexity is not above the
// limit. Limit 15 still admits complexity 15, while 14 leaves only tag 2. Those chosen keep the
// order in which they were appended.
TEST(VXRenderPipeline, PhaseMaskAndComplexityLimitChooseTheOperations) {
  // tag: phase, complexity
  struct Case {
    ULONG mask;
    int limit;
    std::vector<int> applied;
  } cases[] = {
      {1, 999999, {1, 3}},     // prepare only
      {2, 999999, {2, 4, 5}},  // adjust only
      {3, 19, {1, 2, 5}},      // no class 20
      {3, 15, {1, 2, 5}},
      {3, 14, {2}},
      {2, 0, {}},
      {3, 999999, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    std::vector<int> log;
    VXRenderPipeline p;
    // The last two constructor arguments are phase and complexity. Tags 1 and 3 are prepare steps,
    // the other three adjust steps.
    p.Append(new RenderPipelineTestsOp(1, &log, 1, 15), true);
    p.Append(new RenderPipelineTestsOp(2, &log, 2, 1), true);
    p.Append(new RenderPipelineTestsOp(3, &log, 1, 20), true);
    p.Append(new RenderPipelineTestsOp(4, &log, 2, 20), true);
    p.Append(new RenderPipelineTestsOp(5, &log, 2, 15), true);
    EXPECT_TRUE(p.Apply(nullptr, Phase(c.mask), c.limit));
    EXPECT_EQ(log, c.applied) << c.mask << " " << c.limit;
  }
}

TEST(VXRenderPipeline, RealOperationsKeepTheirPhasesAndClasses) {
  // The prepare phase holds rotate, crop and the colour profile only; the
  // fast mode (19) leaves out every class-20 operation.
  VXRenderPipeline p;
  // The list deduces one element type, so each CreateInstance must have the same signature. The
  // order here also decides the order of the two ID lists checked below.
  for (auto create : {&VXRPOpHSVAdjust::CreateInstance, &VXRPOpUSM::CreateInstance, &VXRPOpICC::CreateInstance,
                      &VXRPOpLevels::CreateInstance, &VXRPOpContrast::CreateInstance,
                      &VXRPOpBrightness::CreateInstance, &VXRPOpWhiteBalance::CreateInstance,
                      &VXRPOpRotate::CreateInstance, &VXRPOpClipping::CreateInstance, &VXRPOpMask::CreateInstance,
                      &VXRPOpCrop::CreateInstance, &VXRPOpAutoEnhance::CreateInstance, &VXRPOpTint::CreateInstance,
                      &VXRPOpRGBAdjust::CreateInstance, &VXRPOpExposure::CreateInstance,
                      &VXRPOpGrayscale::CreateInstance, &VXRPOpNoiseRemoval::CreateInstance})
    p.Append(create(), true);
  ASSERT_EQ(p.Operations().size(), 17u);
  std::vector<int> prepare, fast;
  for (auto* op : p.Operations()) {
    if (op->PhaseType() == 1) prepare.push_back(op->ID());
    // The same comparison as a pipeline run with limit 19, made here on the values themselves so
    // that the operations need not be enabled or applied.
    if (op->Complexity() <= 19) fast.push_back(op->ID());
    EXPECT_FALSE(op->Enabled()) << op->ID();
  }
  EXPECT_EQ(prepare, (std::vector<int>{400, 900, 1200}));
  EXPECT_EQ(fast, (std::vector<int>{200, 900, 1200, 1500, 1600, 1700}));
}

TEST(VXRenderPipeline, FailuresAndExceptionsEndWithFalse) {
  std::vector<int> log;
  VXRenderPipeline p;
  auto* failing = new RenderPipelineTestsOp(1, &log);
  failing->m_fail = true;
  p.Append(failing, true);
  p.Append(new RenderPipelineTestsOp(2, &log), true);
  // The second operation succeeds, yet the result stays false: a later success does not cover an
  // earlier failure. The limit of 1 equals the default complexity, so both may run.
  EXPECT_FALSE(p.Apply(nullptr, Phase(2), 1));
  EXPECT_EQ(log, (std::vector<int>{1, 2}));  // a failure does not stop the run

  log.clear();
  failing->m_fail = false;
  failing->m_throw = true;
  // The exception must not leave Apply; it is turned into false. Tag 1 is in the log because the
  // operation records itself before it throws.
  EXPECT_FALSE(p.Apply(nullptr, Phase(2), 1));
  EXPECT_EQ(log, (std::vector<int>{1}));  // an exception does
}

TEST(VXRenderPipeline, OwnershipCopiesAndClones) {
  VXRenderPipeline p;
  VXRPOpBrightness kept;
  kept.m_nBrightness = 10;
  kept.Enabled() = true;
  // With false the pipeline stores a copy and the caller keeps its object, which is needed here as
  // kept lives on the stack. The copy has the value 10 from this moment, not the later 99, and it
  // is disabled although kept is enabled.
  p.Append(&kept, false);
  kept.m_nBrightness = 99;
  auto* inList = static_cast<VXRPOpBrightness*>(p.GetOperation(700));
  ASSERT_NE(inList, nullptr);
  EXPECT_NE(inList, &kept);
  EXPECT_EQ(inList->m_nBrightness, 10);
  EXPECT_FALSE(inList->Enabled());

  auto* contrast = new VXRPOpContrast;
  auto* second = new VXRPOpBrightness;
  p.Append(contrast, true);
  p.Append(second, true);
  VXRenderPipeline::VXOperations found;
  // Collects all operations with this ID in list order, where the form with one argument gives a
  // single one. On a miss the vector is emptied, so nothing from an earlier search remains.
  EXPECT_TRUE(p.GetOperation(700, found));
  EXPECT_EQ(found, (VXRenderPipeline::VXOperations{inList, second}));
  EXPECT_FALSE(p.GetOperation(900, found));
  EXPECT_TRUE(found.empty());

  auto source = std::make_unique<VXRenderPipeline>(p);
  VXRenderPipeline copy;
  copy = *source;
  // The source pipeline is destroyed before the copy is read, so the copy needs operations of its
  // own. Copy construction and assignment are both on this path.
  source.reset();
  ASSERT_EQ(copy.Operations().size(), 3u);
  EXPECT_EQ(copy.Operations()[0]->ID(), 700);
  EXPECT_EQ(copy.Operations()[1]->ID(), 600);
  EXPECT_EQ(static_cast<VXRPOpBrightness*>(copy.Operations()[0])->m_nBrightness, 10);
  // Assigning a pipeline to itself must not clear the list it is about to copy from.
  copy = copy;
  EXPECT_EQ(copy.Operations().size(), 3u);

  // Detach hands the ownership back, so the test deletes the object itself. The second call finds
  // nothing and returns null.
  EXPECT_EQ(p.Detach(contrast), contrast);
  EXPECT_EQ(p.Detach(contrast), nullptr);
  delete contrast;
  p.Remove(inList);
  p.Remove(inList);  // absent: nothing
  ASSERT_EQ(p.Operations().size(), 1u);
  EXPECT_EQ(p.Operations()[0], second);
  EXPECT_TRUE(*second == second);
  EXPECT_FALSE(*second == inList);
  // The base class has no instance to offer; its factory returns null where those of the real
  // operations create an object.
  EXPECT_EQ(VXRenderPipelineOperation::CreateInstance(), nullptr);
  p.Clear();
  EXPECT_TRUE(p.Operations().empty());
}

TEST(VXRenderPipeline, MostRecentUpdateOfTheEnabledOperationsOfAPhase) {
  std::vector<int> log;
  VXRenderPipeline p;
  auto* older = new RenderPipelineTestsOp(1, &log, 1);
  auto* newer = new RenderPipelineTestsOp(2, &log, 1);
  auto* adjust = new RenderPipelineTestsOp(3, &log, 2);
  // Phase 3 has both bits and so matches a query for either phase. This operation alone remains
  // enabled in the second part of the test.
  auto* beforeStart = new RenderPipelineTestsOp(4, &log, 3);
  older->SetUpdate(COleDateTime(2020, 1, 1, 0, 0, 0));
  newer->SetUpdate(COleDateTime(2021, 6, 1, 12, 0, 0));
  adjust->SetUpdate(COleDateTime(2025, 1, 1, 0, 0, 0));
  beforeStart->SetUpdate(COleDateTime(2001, 1, 1, 0, 0, 0));
  for (auto* op : {older, newer, adjust, beforeStart}) p.Append(op, true);
  COleDateTime out;
  // Three operations match the prepare phase and the latest of them wins. The adjust operation is
  // newer still, from 2025, but its phase does not match.
  EXPECT_TRUE(p.GetMostRecentUpdateTimeStamp(Phase(1), out));
  EXPECT_EQ(out, COleDateTime(2021, 6, 1, 12, 0, 0));
  older->Enabled() = newer->Enabled() = adjust->Enabled() = false;
  EXPECT_TRUE(p.GetMostRecentUpdateTimeStamp(Phase(1), out));  // found, but older than 2007
  EXPECT_EQ(out, RenderPipelineTestsStart());
  // Taken before Touch, so the new time cannot be earlier than this one. The comparison is >=
  // because both may fall on the same clock reading.
  const COleDateTime before = COleDateTime::GetCurrentTime();
  older->Enabled() = true;
  older->Touch();
  EXPECT_TRUE(p.GetMostRecentUpdateTimeStamp(Phase(1), out));
  EXPECT_GE(out, before);
}

TEST(VXRenderPipelineThreads, AbortFromAnotherThreadStopsAfterTheRunningOperation) {
  std::vector<int> log;
  std::atomic<bool> started{false}, release{false};
  VXRenderPipeline p;
  auto* slow = new RenderPipelineTestsOp(1, &log);
  slow->m_started = &started;
  slow->m_release = &release;
  p.Append(slow, true);
  p.Append(new RenderPipelineTestsOp(2, &log), true);
  p.Append(new RenderPipelineTestsOp(3, &log), true);

  // Written by the render thread and read only after join, which makes the plain bool and the
  // unlocked log sound to use here.
  bool result = true;
  std::thread render([&] { result = p.Apply(nullptr, Phase(2), 999999); });
  // Wait until operation 1 is inside Apply before aborting. Apply starts with the abort state
  // cleared, as the second run shows, so an abort sent too early could be lost. A failed EXPECT
  // still goes on to release and join; leaving the test with a joinable thread would end the
  // program.
  EXPECT_TRUE(testsupport::Eventually([&] { return started.load(); }));
  p.Abort();
  EXPECT_TRUE(p.IsAborted());
  // Released only after the abort, so that operation 1 cannot finish and let operation 2 start
  // first.
  release.store(true);
  render.join();
  EXPECT_FALSE(result);
  EXPECT_EQ(log, (std::vector<int>{1}));  // the running one ended, the rest skipped

  log.clear();
  // The second run needs no release, as that flag is still set. It must clear the abort of the
  // first run and apply all three.
  EXPECT_TRUE(p.Apply(nullptr, Phase(2), 999999));
  EXPECT_FALSE(p.IsAborted());
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
}

TEST(VXRenderPipeline, LoadStopsAtAnUnknownIdKeepingWhatWasRead) {
  VXRenderPipeline p;
  auto* b = new VXRPOpBrightness;
  b->m_nBrightness = 12;
  p.Append(b, true);
  p.Append(new VXRPOpContrast, true);
  recordtest::Bytes bytes = RenderPipelineTestsStored(p);
  // 4242 belongs to no known operation, and 100 is the ID of the base class, whose factory returns
  // null. Both must stop the load.
  for (int bad : {4242, 100}) {
    recordtest::Bytes damaged = bytes;
    // The count follows the 16-bit version, so offset 2 is its lowest byte; raising it from 2 to 3
    // makes Load try the appended record.
    damaged[2] = 3;  // three records announced
    recordtest::StoredBytes third;
    // The ID that selects the class, then the common part: version, ID, enabled flag and update
    // time.
    third.D(DWORD(bad)).W(1).D(DWORD(bad)).B(1).F(0.0);
    damaged.insert(damaged.end(), third.b.begin(), third.b.end());
    CRKMemFile f;
    streamtest::Fill(f, damaged);
    VXRenderPipeline back;
    EXPECT_FALSE(back.Load(&f)) << bad;
    ASSERT_EQ(back.Operations().size(), 2u) << bad;
    EXPECT_EQ(static_cast<VXRPOpBrightness*>(back.Operations()[0])->m_nBrightness, 12);
    EXPECT_EQ(back.Operations()[1]->ID(), 600);
  }
  // A stream cut short inside the second record: the first stays.
  CRKMemFile f;
  // One byte less cuts into the contrast value at the very end. The brightness was complete and
  // stays, the half-read contrast is dropped.
  streamtest::Fill(f, recordtest::Bytes(bytes.begin(), bytes.end() - 1));
  VXRenderPipeline back;
  EXPECT_FALSE(back.Load(&f));
  EXPECT_EQ(back.Operations().size(), 1u);
}

namespace {

// Reports through the callback; stores nothing.
class RenderPipelineTestsReporter : public VXRenderPipelineOperation {
 public:
  bool Report(int value) { return DoCallback(value); }
  // Always refuses, which the store test below uses to make a pipeline fail in the middle.
  bool Store(CRKFile*) override { return false; }
  VXRenderPipelineOperation* Clone() override { return new RenderPipelineTestsReporter; }
};

struct RenderPipelineTestsCalls {
  std::vector<std::pair<ULONG_PTR, int>> seen;
  bool answer = true;
};

bool RenderPipelineTestsCallback(ULONG_PTR user, int value) {
  // The user value is the address of the test's record, so it must come through at full pointer
  // width; a shortened value would point elsewhere.
  auto* calls = reinterpret_cast<RenderPipelineTestsCalls*>(user);
  calls->seen.emplace_back(user, value);
  return calls->answer;
}

}  // namespace

TEST(VXRenderPipeline, CallbackGetsTheUserValueAndAnswers) {
  RenderPipelineTestsReporter op;
  // Without a callback the answer is true, so an operation that reports progress goes on as if it
  // had been told to continue.
  EXPECT_TRUE(op.Report(5));  // no callback
  RenderPipelineTestsCalls calls;
  const ULONG_PTR user = reinterpret_cast<ULONG_PTR>(&calls);  // pointer-sized
  op.SetCallback(&RenderPipelineTestsCallback, user);
  EXPECT_TRUE(op.Report(40));
  calls.answer = false;
  // The answer of the callback is handed back to the operation. It does not set the aborted state,
  // as the check below shows.
  EXPECT_FALSE(op.Report(80));
  EXPECT_EQ(calls.seen, (std::vector<std::pair<ULONG_PTR, int>>{{user, 40}, {user, 80}}));
  EXPECT_FALSE(op.Aborted());
  EXPECT_EQ(op.ID(), 100);
}

TEST(VXRenderPipeline, StoreStopsAtTheFirstOperationThatFails) {
  VXRenderPipeline p;
  auto* b = new VXRPOpBrightness;
  p.Append(b, true);
  p.Append(new RenderPipelineTestsReporter, true);
  p.Append(new VXRPOpContrast, true);
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  // The failure ends the run before the contrast is reached. The ID is written before the
  // operation is asked to store itself, so the refused one leaves its 4 bytes: 10 + 15 + 4 + 4 =
  // 33.
  EXPECT_FALSE(p.Store(&f));
  // version, count, the first record and the second one's id; nothing after.
  EXPECT_EQ(f.GetFileSize(), LONGLONG(2 + 4 + 4 + (2 + 4 + 1 + 8) + (2 + 2) + 4));
  EXPECT_FALSE(p.Store(nullptr));
  EXPECT_FALSE(p.Load(nullptr));
}
