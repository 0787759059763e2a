// The update queue's state: enabled, paused (a deadline that only moves
// later) and busy, and the wake-up of the workers of one kind.
#include <gtest/gtest.h>

#include "engine/RKEngine5.h"
#include "engine/RKEngineUpdateQueue.h"
#include "win32/Handle.h"
#include "win32/Sync.h"

namespace {

TEST(RKEngineUpdateQueue, EnabledPausedAndBusy) {
  CRKEngine5 engine;
  CRKEngineUpdateQueue& queue = engine.UpdateQueue();
  EXPECT_FALSE(queue.Enabled());
  EXPECT_FALSE(queue.Paused());
  EXPECT_FALSE(engine.UpdateQueueBusy());
  queue.Enable(true);
  EXPECT_TRUE(queue.Enabled());
  // Enabled but empty is not busy.
  EXPECT_FALSE(queue.Busy());
  queue.SetEmptyForTesting(false);
  EXPECT_TRUE(engine.UpdateQueueBusy());

  queue.Pause(60000);
  queue.Pause(1);
  EXPECT_TRUE(queue.Paused());
  // The shorter pause did not cut the longer one.
  Sleep(20);
  EXPECT_FALSE(queue.Enabled());
  EXPECT_FALSE(queue.Busy());
  EXPECT_TRUE(queue.Paused());
  queue.Pause(0);
  EXPECT_FALSE(queue.Paused());
  EXPECT_TRUE(queue.Enabled());

  // A pause that ran out is cleared by the next look.
  queue.Pause(1);
  Sleep(20);
  EXPECT_TRUE(queue.Paused());
  EXPECT_TRUE(queue.Enabled());
  EXPECT_FALSE(queue.Paused());
  queue.Enable(false);
  EXPECT_FALSE(queue.Enabled());
  EXPECT_FALSE(queue.Busy());
}

TEST(RKEngineUpdateQueue, SignalQueueWakesTheWorkersOfThatKindOnly) {
  CRKEngine5 engine;
  CRKEngineUpdateQueue& queue = engine.UpdateQueue();
  HANDLE meta = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE core = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  queue.AddWorkerEvent(CRKEngineUpdateQueue::eMeta, meta);
  queue.AddWorkerEvent(CRKEngineUpdateQueue::eCore, core);
  queue.SignalQueue(CRKEngineUpdateQueue::eCore);
  EXPECT_EQ(WaitForSingleObject(core, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(meta, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ResetEvent(core);
  // Enabling wakes the metadata workers.
  queue.Enable(true);
  EXPECT_EQ(WaitForSingleObject(meta, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(core, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  queue.RemoveWorkerEvent(meta);
  queue.RemoveWorkerEvent(core);
  ResetEvent(meta);
  queue.SignalQueue(CRKEngineUpdateQueue::eMeta);
  EXPECT_EQ(WaitForSingleObject(meta, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(meta);
  CloseHandle(core);
}

}  // namespace
