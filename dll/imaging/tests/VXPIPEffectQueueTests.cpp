/*
 * Covers the effect queue: its fixed set of effects, copying, comparing, resetting, applying,
 * sorting and its stored form. Most tests call Init first and then reach effects by index, relying
 * on the order it creates. The storage tests build streams by hand with effecttest::Writer, or
 * store a queue and load it back, to pin both the byte layout and what survives a failed load.
 * Queues hold shared pointers to effects, so whether a copy shares or duplicates them decides what
 * a later change reaches.
 */
#include <gtest/gtest.h>

#include <cwctype>
#include <memory>
#include <vector>

#include "VXPIPEffectTestSupport.h"
#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "imaging/VXPIPEGlamour.h"
#include "imaging/VXPIPELevels.h"
#include "imaging/VXPIPEVignette.h"
#include "imaging/VXPIPEffect.h"
#include "imaging/VXPIPEffectQueue.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"

namespace {

const char16_t kQueuePresetsKey[] = u"dlg.impexp.batch.effects.presets";

std::vector<int> QueueTestsIds(const VXPIPEffectQueue& queue) {
  std::vector<int> ids;
  for (const auto& effect : queue.Effects()) ids.push_back(effect->ID());
  return ids;
}

// Gives the bytes of a single effect, so the tests can place them in hand-made queue records
// without spelling out the effect's own layout.
effecttest::Bytes QueueTestsEffectRecord(VXPIPEffect& effect) {
  return effecttest::Written([&](CRKMemFile& f) { EXPECT_TRUE(effect.Store(&f)); });
}

// Two presets: the first darkens edges, the second holds a levels change and a glamour.
VXPIPEffectQueueList QueueTestsTwoPresets() {
  auto first = std::make_shared<VXPIPEffectQueue>();
  first->Init();
  first->Name() = u"Edges";
  // Init creates the IDs 100, 200, 600, 300, 400, 500, 10000 in this order, so index 1 is the
  // vignette (200), index 3 the levels (300) and index 5 the glamour (500). A change of that order
  // would make these indexes point at other effects.
  first->Effects()[1]->Enable(true);
  first->Effects()[1]->VXPGetProperty(100)->SetInt(64);
  auto second = std::make_shared<VXPIPEffectQueue>();
  second->Init();
  second->Name() = u"Bright";
  second->Effects()[3]->Enable(true);
  second->Effects()[3]->VXPGetProperty(300)->SetInt(80);
  second->Effects()[5]->Enable(true);
  second->Effects()[5]->VXPGetProperty(400)->SetBool(false);
  return {first, second};
}

bool QueueTestsLoadList(const effecttest::Bytes& bytes, VXPIPEffectQueueList& queues) {
  CRKMemFile f;
  effecttest::Fill(f, bytes);
  return VXPIPEffectQueue::Load(&f, queues);
}

}  // namespace

TEST(VXPIPEffectQueue, NewQueueAndInit) {
  VXPIPEffectQueue queue;
  const CString guid = queue.GUID();
  // 32 hexadecimal digits and 4 hyphens make 36 characters, without braces and in upper case.
  ASSERT_EQ(guid.GetLength(), 36);
  for (int i = 0; i < guid.GetLength(); ++i) {
    const char16_t c = guid[i];
    EXPECT_TRUE(c == u'-' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << i;
  }
  EXPECT_NE(VXPIPEffectQueue().GUID(), guid);
  EXPECT_TRUE(queue.Name().IsEmpty());
  EXPECT_TRUE(queue.Effects().empty());
  EXPECT_EQ(queue.LastApplyDuration(), 0u);
  queue.Init();
  queue.Init();  // again: still one of each
  EXPECT_EQ(QueueTestsIds(queue), (std::vector<int>{100, 200, 600, 300, 400, 500, 10000}));
  for (const auto& effect : queue.Effects()) EXPECT_FALSE(effect->Enabled());
}

TEST(VXPIPEffectQueue, CopySharesEffectsAssignmentCopiesThem) {
  VXPIPEffectQueue source;
  source.Init();
  source.Name() = u"Warm";
  source.SetScale(0.5, 0.5);
  source.Effects()[3]->Enable(true);

  // The copy constructor takes over the pointers, so both queues own the same effects and a change
  // through one shows in the other.
  VXPIPEffectQueue shared(source);
  EXPECT_EQ(shared.GUID(), source.GUID());
  EXPECT_EQ(shared.Effects()[3].get(), source.Effects()[3].get());
  shared.Effects()[3]->VXPGetProperty(100)->SetInt(40);
  EXPECT_EQ(source.Effects()[3]->VXPGetProperty(100)->GetInt(), 40);

  VXPIPEffectQueue deep;
  // Assignment makes new effects with the same settings and enabled state. The GUID is copied too,
  // so the result still compares equal until a setting is changed.
  deep = source;
  EXPECT_EQ(deep.GUID(), source.GUID());
  EXPECT_EQ(deep.Name(), CString(u"Warm"));
  EXPECT_EQ(QueueTestsIds(deep), QueueTestsIds(source));
  EXPECT_TRUE(deep == source);
  EXPECT_NE(deep.Effects()[3].get(), source.Effects()[3].get());
  EXPECT_TRUE(deep.Effects()[3]->Enabled());
  EXPECT_EQ(deep.Effects()[3]->ScaleX(), 1.0);  // scales stay at their default
  deep.Effects()[3]->VXPGetProperty(100)->SetInt(70);
  // Still 40, the value set through the shared copy; the 70 went to the deep copy only.
  EXPECT_EQ(source.Effects()[3]->VXPGetProperty(100)->GetInt(), 40);
  EXPECT_FALSE(deep == source);
  // Assigning a queue to itself must not empty the effects before they are copied.
  deep = deep;
  EXPECT_EQ(deep.Effects().size(), 7u);
}

TEST(VXPIPEffectQueue, EqualityNeedsGuidNameAndEffects) {
  VXPIPEffectQueue a;
  a.Init();
  a.Name() = u"Preset";
  VXPIPEffectQueue b;
  b = a;
  EXPECT_TRUE(a == b);
  b.Name() = u"preset";
  EXPECT_FALSE(a == b);  // names compare with case
  b.Name() = u"Preset";
  b.GUID() = u"0";
  EXPECT_FALSE(a == b);
  // Each difference is undone before the next is made, so here only the missing last effect can
  // make the queues unequal.
  b.GUID() = a.GUID();
  b.Effects().pop_back();
  EXPECT_FALSE(a == b);
}

TEST(VXPIPEffectQueue, ResetEffectsWithAndWithoutDisabling) {
  VXPIPEffectQueue queue;
  queue.Init();
  for (const auto& effect : queue.Effects()) effect->Enable(true);
  queue.Effects()[1]->VXPGetProperty(100)->SetInt(99);
  queue.ResetEffects(false);
  // 20 is the vignette's default for property 100. Resetting brings settings back in both cases;
  // the argument decides only whether the effects are switched off as well.
  EXPECT_EQ(queue.Effects()[1]->VXPGetProperty(100)->GetInt(), 20);
  for (const auto& effect : queue.Effects()) EXPECT_TRUE(effect->Enabled());
  queue.Effects()[1]->VXPGetProperty(100)->SetInt(99);
  queue.ResetEffects(true);
  EXPECT_EQ(queue.Effects()[1]->VXPGetProperty(100)->GetInt(), 20);
  for (const auto& effect : queue.Effects()) EXPECT_FALSE(effect->Enabled());
}

TEST(VXPIPEffectQueue, ApplyRunsEnabledEffectsAndTimesThem) {
  VXPIP pip;
  ASSERT_TRUE(vxpipops::Draw(pip, 120, 80, effecttest::SceneColour));
  const auto before = vxpipops::Samples(pip);
  VXPIPEffectQueue queue;
  queue.Init();
  // With no effect enabled the picture must stay as drawn, which also lets it serve as input for
  // the second run.
  queue.Apply(&pip);
  EXPECT_EQ(vxpipops::Samples(pip), before);
  EXPECT_LT(queue.LastApplyDuration(), 1000u);
  // Levels alone, as if run directly.
  queue.Effects()[3]->Enable(true);
  queue.Effects()[3]->VXPGetProperty(100)->SetInt(20);
  queue.Apply(&pip);
  VXPIP direct;
  ASSERT_TRUE(vxpipops::Draw(direct, 120, 80, effecttest::SceneColour));
  // 20 percent gives level 51 and 50 percent gives 127, cut from 127.5. The 50 and the 255 stand
  // for settings the test leaves at their defaults.
  ASSERT_TRUE(direct.AdjustLevels(20 * 255 / 100, 50 * 255 / 100, 255));
  EXPECT_EQ(vxpipops::Samples(pip), vxpipops::Samples(direct));
}

TEST(VXPIPEffectQueue, QueueAndListRecordsAsBytes) {
  auto queue = std::make_shared<VXPIPEffectQueue>();
  // A fixed text replaces the generated GUID so that the expected bytes are known.
  queue->GUID() = u"AB-1";
  queue->Name() = u"Lv";
  auto levels = VXPIPELevels::CreateInstance();
  levels->Enable(true);
  levels->VXPGetProperty(300)->SetInt(90);
  queue->Effects().push_back(levels);
  const effecttest::Bytes effect = QueueTestsEffectRecord(*levels);
  // The record is a 16-bit 1, the GUID, the name and a 32-bit effect count, then for each effect a
  // 16-bit 1, its 32-bit ID and its own bytes.
  const effecttest::Bytes record = effecttest::Writer().U16(1).Wide(u"AB-1").Wide(u"Lv").U32(1).U16(1).I32(300).Append(effect).bytes;
  EXPECT_EQ(effecttest::Written([&](CRKMemFile& f) { EXPECT_TRUE(queue->Store(&f)); }), record);
  // A list is a 16-bit 1 and a 32-bit count followed by the queue records. The same queue given
  // twice is written out twice in full.
  const effecttest::Bytes list = effecttest::Writer().U16(1).U32(2).Append(record).Append(record).bytes;
  EXPECT_EQ(effecttest::Written([&](CRKMemFile& f) { EXPECT_TRUE(VXPIPEffectQueue::Store(&f, {queue, queue})); }),
            list);
  EXPECT_EQ(effecttest::Written([&](CRKMemFile& f) { EXPECT_TRUE(VXPIPEffectQueue::Store(&f, {})); }),
            effecttest::Writer().U16(1).U32(0).bytes);

  // A stream holding only the levels effect loads into all seven classes.
  VXPIPEffectQueueList back;
  ASSERT_TRUE(QueueTestsLoadList(list, back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0]->GUID(), CString(u"AB-1"));
  EXPECT_EQ(back[0]->Name(), CString(u"Lv"));
  EXPECT_EQ(QueueTestsIds(*back[0]), (std::vector<int>{100, 200, 600, 300, 400, 500, 10000}));
  for (const auto& e : back[0]->Effects()) {
    // Only the stored effect comes back enabled; the six that the stream does not mention are
    // present but off.
    EXPECT_EQ(e->Enabled(), e->ID() == 300) << e->ID();
  }
  EXPECT_EQ(back[0]->Effects()[3]->VXPGetProperty(300)->GetInt(), 90);
  // 90 came from the stream, while 0 and 20 are defaults of settings that were never changed.
  EXPECT_EQ(back[0]->Effects()[3]->VXPGetProperty(100)->GetInt(), 0);
  EXPECT_EQ(back[0]->Effects()[1]->VXPGetProperty(100)->GetInt(), 20);
}

TEST(VXPIPEffectQueue, QueueLoadIntoEffectsAndUnknownClasses) {
  auto levels = VXPIPELevels::CreateInstance();
  levels->VXPGetProperty(100)->SetInt(12);
  const effecttest::Bytes effect = QueueTestsEffectRecord(*levels);
  // Without clear the stored effect goes into the held one; with clear it is appended anew.
  VXPIPEffectQueue queue;
  queue.Init();
  // The 16-bit words are 9 and 7 here where Store writes 1, and the load must accept them.
  const effecttest::Bytes record = effecttest::Writer().U16(9).Wide(u"G").Wide(u"N").U32(1).U16(7).I32(300).Append(effect).bytes;
  {
    CRKMemFile f;
    effecttest::Fill(f, record);
    ASSERT_TRUE(queue.Load(&f, false));
    // The stored ID 300 finds the levels effect already held at index 3, so the count stays 7 and
    // only its settings change. The GUID is replaced by the stored one.
    EXPECT_EQ(queue.Effects().size(), 7u);
    EXPECT_EQ(queue.Effects()[3]->VXPGetProperty(100)->GetInt(), 12);
    EXPECT_EQ(queue.GUID(), CString(u"G"));
  }
  {
    CRKMemFile f;
    effecttest::Fill(f, record);
    ASSERT_TRUE(queue.Load(&f, true));
    EXPECT_EQ(QueueTestsIds(queue), std::vector<int>{300});
  }
  // A class the table does not hold ends the load; what was read stays.
  const effecttest::Bytes unknown = effecttest::Writer().U16(1).Wide(u"G").Wide(u"N").U32(2).U16(1).I32(300).Append(effect)
                            .U16(1).I32(700).Append(effect).bytes;
  CRKMemFile f;
  effecttest::Fill(f, unknown);
  // The count promises two effects. The first, 300, loads and is kept; the second has the unknown
  // ID 700, which makes the result false.
  EXPECT_FALSE(queue.Load(&f, true));
  EXPECT_EQ(QueueTestsIds(queue), std::vector<int>{300});
  // A record cut short is a failure, not an exception.
  CRKMemFile cut;
  effecttest::Fill(cut, effecttest::Bytes(record.begin(), record.begin() + 9));
  EXPECT_FALSE(queue.Load(&cut, false));
  EXPECT_FALSE(queue.Load(nullptr, false));
  EXPECT_FALSE(queue.Store(nullptr));
}

TEST(VXPIPEffectQueue, DamagedEffectFailsTheListKeepingEarlierQueues) {
  const VXPIPEffectQueueList presets = QueueTestsTwoPresets();
  const effecttest::Bytes first = effecttest::Written([&](CRKMemFile& f) { EXPECT_TRUE(presets[0]->Store(&f)); });
  // The vignette's parameters claim far more containers than the stream holds.
  const effecttest::Bytes damaged = effecttest::Writer().U16(1).U8(1).U16(1).U32(0x7FFFFFFF).bytes;
  const effecttest::Bytes levels = QueueTestsEffectRecord(*VXPIPELevels::CreateInstance());
  // A levels record follows the broken vignette: the queue must not go on
  // as if the vignette had loaded.
  const effecttest::Bytes list = effecttest::Writer().U16(1).U32(3).Append(first).U16(1).Wide(u"G2").Wide(u"Broken").U32(2)
                         .U16(1).I32(200).Append(damaged).U16(1).I32(300).Append(levels).bytes;
  VXPIPEffectQueueList back;
  EXPECT_FALSE(QueueTestsLoadList(list, back));
  // Only the complete first queue is in the list. The broken one is left out entirely, unlike a
  // direct queue load, which keeps the effects read before the failure.
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(*back[0] == *presets[0]);
  // A cut stream (an exception inside) gives false too.
  EXPECT_FALSE(QueueTestsLoadList(effecttest::Bytes(first.begin(), first.begin() + 3), back));
  EXPECT_TRUE(back.empty());
}

TEST(VXPIPEffectQueue, PresetsRoundTripThroughTheSettingsStore) {
  testsupport::TestFolder folder;
  const VXPIPEffectQueueList presets = QueueTestsTwoPresets();
  {
    VXSettingsStore store;
    ASSERT_TRUE(store.Open(folder.Win(u"settings.db").c_str(), true, u"settings", true));
    CRKMemFile f;
    f.Create(u"", false, 0, 0);
    ASSERT_TRUE(VXPIPEffectQueue::Store(&f, presets));
    ASSERT_TRUE(store.Set(kQueuePresetsKey, static_cast<CRKFile*>(&f)));
    // Closed before the file is opened again below, so the presets have to come from settings.db
    // and not from this store object.
    store.Close();
  }
  VXSettingsStore store;
  ASSERT_TRUE(store.Open(folder.Win(u"settings.db").c_str(), false, u"settings", false));
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  ASSERT_TRUE(store.Get(kQueuePresetsKey, static_cast<CRKFile*>(&f)));
  // Load reads from the current position, so the file goes back to its start after Get has filled
  // it.
  f.Rewind();
  VXPIPEffectQueueList back;
  ASSERT_TRUE(VXPIPEffectQueue::Load(&f, back));
  ASSERT_EQ(back.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(*back[i] == *presets[i]) << i;
    EXPECT_EQ(back[i]->GUID(), presets[i]->GUID());
  }
  EXPECT_EQ(back[0]->Effects()[1]->VXPGetProperty(100)->GetInt(), 64);
  EXPECT_FALSE(back[1]->Effects()[5]->VXPGetProperty(400)->GetBool());
  EXPECT_TRUE(back[1]->Effects()[5]->Enabled());
  // Disabled effects are stored too, so the vignette of the second preset must come back still
  // switched off.
  EXPECT_FALSE(back[1]->Effects()[1]->Enabled());
}

TEST(VXPIPEffectQueue, SortFollowsTheLocalesCollation) {
  auto named = [](const char16_t* name) {
    auto q = std::make_shared<VXPIPEffectQueue>();
    q->Name() = name;
    return q;
  };
  auto names = [](const VXPIPEffectQueueList& list) {
    std::vector<CString> out;
    for (const auto& q : list) out.push_back(q->Name());
    return out;
  };
  {
    // The guard lives only in this block; the ordinal check below needs the locale to be back to
    // C.
    testsupport::CrtLocaleGuard locale(u"en-US");
    ASSERT_TRUE(locale.ok());
    // The starting order matches neither expected result, so a Sort that does nothing fails under
    // both locales.
    VXPIPEffectQueueList list = {named(u"b"), named(u"A"), named(u"a")};
    VXPIPEffectQueue::Sort(list);
    EXPECT_EQ(names(list), (std::vector<CString>{u"a", u"A", u"b"}));
    EXPECT_TRUE(*named(u"A") < named(u"b"));
  }
  // Ordinal in the C locale.
  VXPIPEffectQueueList list = {named(u"b"), named(u"A"), named(u"a")};
  VXPIPEffectQueue::Sort(list);
  // By code value A (65) comes before a (97) and b (98), whereas the en-US collation above puts a
  // before A.
  EXPECT_EQ(names(list), (std::vector<CString>{u"A", u"a", u"b"}));
}
