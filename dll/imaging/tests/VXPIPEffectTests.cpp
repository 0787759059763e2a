/*
 * Checks the picture effects as holders of parameters: the properties each class offers, their
 * defaults and ranges, and how effects copy, compare, reset, translate and go to and from a
 * stream. No test here applies an effect to a picture. A factory turns an effect id into a fresh
 * object, and a hand-written table says what that object's properties must look like. The store
 * and load helpers pass records through memory files as plain byte vectors, so a test can compare,
 * cut or patch them. Each test builds its own effects and the shared table is constant, so the
 * tests can run in any order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "VXPIPEffectTestSupport.h"
#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "imaging/VXPIPEBlur.h"
#include "imaging/VXPIPEChannelMixer.h"
#include "imaging/VXPIPEGlamour.h"
#include "imaging/VXPIPEHSVAdjust.h"
#include "imaging/VXPIPELevels.h"
#include "imaging/VXPIPESpecialEffects.h"
#include "imaging/VXPIPEVignette.h"
#include "imaging/VXPIPEffect.h"

namespace {

// Maps an id to a new effect made by its class's CreateInstance. An id without a case gives null,
// so a new effect class needs a case here before its rows in the tables below can be tested.
std::shared_ptr<VXPIPEffect> VXPIPEffectTestsMake(int id) {
  switch (id) {
    case VXPIPEffect::eChannelMixer: return VXPIPEChannelMixer::CreateInstance();
    case VXPIPEffect::eVignette: return VXPIPEVignette::CreateInstance();
    case VXPIPEffect::eBlur: return VXPIPEBlur::CreateInstance();
    case VXPIPEffect::eLevels: return VXPIPELevels::CreateInstance();
    case VXPIPEffect::eHSVAdjust: return VXPIPEHSVAdjust::CreateInstance();
    case VXPIPEffect::eGlamour: return VXPIPEGlamour::CreateInstance();
    case VXPIPEffect::eSpecialEffects: return VXPIPESpecialEffects::CreateInstance();
  }
  return nullptr;
}

// These are compared with int(Properties().Type) in the table test, so they must equal the numbers
// the schema itself uses for its types.
enum { kInt = 1, kBool = 3, kColour = 50, kChoice = 200 };

// One expected property. The type decides which fields count: value is a plain number for kInt, 0
// or 1 for kBool, the colour for kColour and the Data of the selected item for kChoice.
struct PropertyCase {
  int effect;
  int id;
  std::u16string key;
  int type;
  __int64 value;  // the default (for a choice: the selected number)
  // Checked for kInt rows only; the zeros in the other rows are fillers.
  __int64 minimum, maximum;  // for integers
  // True when the schema must carry option bit 0x400, false when it must not.
  bool percent;
};

// Every parameter of every effect, in the order the constructors add them.
const std::vector<PropertyCase>& VXPIPEffectTestsTable() {
  // Rows of one effect must stand in the order of its properties, because the test pairs them by
  // index: effect 200 starts with id 400, not 100. The order of the effects among themselves is
  // free. Effect 600 uses the vignetter keys for everything except its amount, which runs from 0
  // to 50 and is the one integer without the percent option.
  static const std::vector<PropertyCase> cases = {
      {100, 100, u"imageffects.channelmixer.red", kInt, 0, -100, 100, true},
      {100, 200, u"imageffects.channelmixer.green", kInt, 0, -100, 100, true},
      {100, 300, u"imageffects.channelmixer.blue", kInt, 0, -100, 100, true},
      {100, 400, u"imageffects.channelmixer.preservelumi", kBool, 1, 0, 0, false},
      {100, 500, u"imageffects.channelmixer.monochrome", kBool, 0, 0, 0, false},
      {100, 600, u"imageffects.channelmixer.tint", kBool, 0, 0, 0, false},
      {100, 700, u"imageffects.channelmixer.tint.color", kColour, 0x004080FF, 0, 0, false},
      {100, 800, u"imageffects.channelmixer.tint.saturation", kInt, 10, 0, 100, true},
      {200, 400, u"imageffects.vignetter.blendmode", kChoice, 70, 0, 0, false},
      {200, 100, u"imageffects.vignetter.amount", kInt, 20, 0, 100, true},
      {200, 200, u"imageffects.vignetter.size", kInt, 10, 0, 100, true},
      {200, 600, u"imageffects.vignetter.horz", kInt, 0, -100, 100, true},
      {200, 700, u"imageffects.vignetter.vert", kInt, 0, -100, 100, true},
      {200, 300, u"imageffects.vignetter.feather", kInt, 28, 1, 100, true},
      {200, 500, u"imageffects.vignetter.roundness", kInt, 10, 0, 100, true},
      {600, 400, u"imageffects.vignetter.blendmode", kChoice, 70, 0, 0, false},
      {600, 100, u"imageffects.blur.amount", kInt, 5, 0, 50, false},
      {600, 200, u"imageffects.vignetter.size", kInt, 10, 0, 100, true},
      {600, 600, u"imageffects.vignetter.horz", kInt, 0, -100, 100, true},
      {600, 700, u"imageffects.vignetter.vert", kInt, 0, -100, 100, true},
      {600, 300, u"imageffects.vignetter.feather", kInt, 28, 1, 100, true},
      {600, 500, u"imageffects.vignetter.roundness", kInt, 10, 0, 100, true},
      {300, 100, u"imageffects.levels.shadow", kInt, 0, 0, 100, true},
      {300, 200, u"imageffects.levels.midtone", kInt, 50, 0, 100, true},
      {300, 300, u"imageffects.levels.highlight", kInt, 100, 0, 100, true},
      {400, 100, u"imageffects.hsv.hue", kInt, 0, -100, 100, true},
      {400, 200, u"imageffects.hsv.sat", kInt, 0, -100, 100, true},
      {400, 300, u"imageffects.hsv.value", kInt, 0, -100, 100, true},
      {500, 300, u"imageffects.showbiz.blendmode", kChoice, 0, 0, 0, false},
      {500, 100, u"imageffects.showbiz.amount", kInt, 30, 0, 100, true},
      {500, 200, u"imageffects.showbiz.opacity", kInt, 50, 0, 100, true},
      {500, 400, u"imageffects.showbiz.protect", kBool, 1, 0, 0, false},
      {10000, 100, u"imageffects.specialeffects.type", kChoice, 400, 0, 0, false},
  };
  return cases;
}

// Returns the choices as pairs of text and data in schema order, so that a whole list can be
// compared at once. The checks inside the loop are non-fatal, so the caller still gets the full
// list when one fails.
std::vector<std::pair<std::u16string, DWORD>> VXPIPEffectTestsChoices(const VXProperty& p) {
  std::vector<std::pair<std::u16string, DWORD>> out;
  for (const auto& item : p.Template()->Properties().Choices) {
    out.emplace_back(std::u16string(item.Text.GetString()), item.Data);
    EXPECT_TRUE(item.ExtraText.IsEmpty());
    // The default isn't marked on the item; it shows up as the selected choice, which the table
    // test reads through GetSelectedStringChoice.
    EXPECT_FALSE(item.IsDefault);
    EXPECT_EQ(item.Tag, -1);
  }
  return out;
}

// Gives the bytes Store writes. A failed Store is reported from inside the lambda, and whatever
// had been written by then is still returned.
effecttest::Bytes VXPIPEffectTestsStored(VXPIPEffect& effect) {
  return effecttest::Written([&](CRKMemFile& f) { EXPECT_TRUE(effect.Store(&f)); });
}

// Hands back Load's result instead of checking it, because the damaged records are expected to
// give false.
bool VXPIPEffectTestsLoad(VXPIPEffect& effect, const effecttest::Bytes& bytes) {
  CRKMemFile f;
  effecttest::Fill(f, bytes);
  return effect.Load(&f);
}

}  // namespace

// Compares each effect's properties with its table rows, position by position. Nothing is set
// beforehand, so the values read are the ones a new effect starts with.
TEST(VXPIPEffect, PropertyTableOfEveryClass) {
  const auto& table = VXPIPEffectTestsTable();
  for (int effectId : {100, 200, 600, 300, 400, 500, 10000}) {
    auto effect = VXPIPEffectTestsMake(effectId);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->ID(), effectId);
    EXPECT_FALSE(effect->Enabled());
    const auto& containers = effect->VXPGetPropertyContainers();
    // Fatal, since containers[0] is read next.
    ASSERT_EQ(containers.size(), 1u) << effectId;
    const auto& properties = containers[0]->Properties();
    // Pointers into the static table, which outlives the test. They keep the table's order, and
    // that order is what the index loop relies on.
    std::vector<const PropertyCase*> expected;
    for (const auto& c : table)
      if (c.effect == effectId) expected.push_back(&c);
    // Catches a property missing from the table as well as one missing from the effect, and keeps
    // both indexes below in range.
    ASSERT_EQ(properties.size(), expected.size()) << effectId;
    for (size_t i = 0; i < expected.size(); ++i) {
      const PropertyCase& c = *expected[i];
      SCOPED_TRACE(testing::Message() << effectId << " property " << c.id);
      const VXProperty& p = *properties[i];
      const VXPropertySchema& s = *p.Template();
      EXPECT_EQ(s.ID(), c.id);
      EXPECT_EQ(std::u16string(s.Properties().Name.GetString()), c.key);
      EXPECT_EQ(int(s.Properties().Type), c.type);
      EXPECT_TRUE(s.IsInternal());
      EXPECT_TRUE(s.HasDefault());
      // Compared as two booleans, so the bit is required on percent rows and forbidden on the
      // others, such as the blur amount.
      EXPECT_EQ((s.Properties().Options & 0x400) != 0, c.percent);
      EXPECT_FALSE(s.IsReadOnly());
      if (c.type == kInt) {
        EXPECT_EQ(p.GetInt(), c.value);
        EXPECT_EQ(s.Properties().MinInt, c.minimum);
        EXPECT_EQ(s.Properties().MaxInt, c.maximum);
        EXPECT_TRUE(s.HasMinimum() && s.HasMaximum());
      } else if (c.type == kBool) {
        EXPECT_EQ(p.GetBool(), c.value != 0);
      } else if (c.type == kColour) {
        EXPECT_EQ(p.GetColor(), DWORD(c.value));
      } else {
        VXPropertySchema::SStringChoiceItem item;
        // Must succeed before item.Data means anything, hence the fatal check.
        ASSERT_TRUE(p.GetSelectedStringChoice(item));
        EXPECT_EQ(static_cast<__int64>(item.Data), c.value);
      }
      // The value is the schema's default: a reset brings it back.
      ASSERT_EQ(s.Default().size(), 1u);
    }
  }
}

// Both the order and the numbers of the choices count. The numbers belong to each effect's own
// list: Soft Light is 70 for effects 200 and 600 but 1 for effect 500. The defaults in the
// property table refer to them, so 400 there selects Vintage for effect 10000.
TEST(VXPIPEffect, ChoiceListsOfBlendModesAndPresets) {
  using Choices = std::vector<std::pair<std::u16string, DWORD>>;
  const struct {
    int effect, id;
    Choices choices;
  } cases[] = {
      {200, 400,
       {{u"Soft Light", 70}, {u"Hard Light", 80}, {u"Overlay", 90}, {u"Dodge", 120}, {u"Burn", 130},
        {u"Linear Light", 200}, {u"Vivid Light", 210}}},
      {600, 400,
       {{u"Normal", 0}, {u"Soft Light", 70}, {u"Hard Light", 80}, {u"Linear Light", 200}, {u"Vivid Light", 210},
        {u"Multiply", 30}}},
      {500, 300, {{u"Overlay", 0}, {u"Soft Light", 1}}},
      {10000, 100,
       {{u"Dodge Center", 100}, {u"Burn Center", 200}, {u"Burn Edges", 300}, {u"Vintage", 400}, {u"Lomo", 500},
        {u"Pola", 600}, {u"Cream", 700}, {u"Dreamy Portrait", 800}, {u"Halvo", 900}}},
  };
  for (const auto& c : cases) {
    auto effect = VXPIPEffectTestsMake(c.effect);
    const VXProperty* p = effect->VXPGetProperty(c.id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(VXPIPEffectTestsChoices(*p), c.choices) << c.effect;
  }
}

// Pairs row i of the class table with cases[i], so a class added or moved in ClassTable needs the
// same change here.
TEST(VXPIPEffect, InfoAndFlagsFollowTheClassTable) {
  const struct {
    int id;
    unsigned int flags;
    const char16_t* key;
    const char16_t* description;
  } cases[] = {
      {100, 0, u"imageffects.channelmixer", u"Mix red, green and blue channels or produce a monochrome version."},
      {200, 1, u"imageffects.vignetter", u"Add a vignette to the image"},
      {600, 1, u"imageffects.blur", u"Blur the image"},
      {300, 0, u"imageffects.levels", u"Modify hilight, midtone and shadows"},
      {400, 0, u"imageffects.hsv", u"Change color tone and saturation"},
      {500, 0, u"imageffects.showbiz", u"Bring in the glamour"},
      {10000, 1, u"imageffects.specialeffects", u"Pre-made special effects"},
  };
  size_t count = 0;
  const VXPIPEffect::SClassEntry* table = VXPIPEffect::ClassTable(count);
  // ClassTable sets count. The fatal check keeps cases[i] within bounds when the class table is
  // longer than this one.
  ASSERT_EQ(count, std::size(cases));
  for (size_t i = 0; i < count; ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(int(table[i].id), c.id);
    // Made from the expected id rather than from the table row; the id check above ties the two
    // together.
    auto effect = VXPIPEffectTestsMake(c.id);
    VXPIPEffect::SInfo info;
    effect->GetInfo(info);
    EXPECT_EQ(info.key, CString(c.key));
    EXPECT_EQ(info.description, CString(c.description));
    EXPECT_EQ(effect->Flags(), c.flags) << c.id;
  }
}

// Enabled with a property asks whether that property can be edited, which is separate from Enabled
// without arguments, the state of the whole effect. The mixer itself is never switched on here,
// yet its properties answer true.
TEST(VXPIPEffect, TintPropertiesFollowTheTintSwitch) {
  auto mixer = VXPIPEChannelMixer::CreateInstance();
  VXProperty* tint = mixer->VXPGetProperty(600);
  VXProperty* colour = mixer->VXPGetProperty(700);
  VXProperty* saturation = mixer->VXPGetProperty(800);
  // The tint switch is off by default, so its colour and saturation start out locked while the
  // switch itself stays editable.
  EXPECT_FALSE(mixer->Enabled(colour));
  EXPECT_FALSE(mixer->Enabled(saturation));
  EXPECT_TRUE(mixer->Enabled(tint));
  EXPECT_TRUE(mixer->Enabled(mixer->VXPGetProperty(100)));
  tint->SetBool(true);
  EXPECT_TRUE(mixer->Enabled(colour));
  EXPECT_TRUE(mixer->Enabled(saturation));
  // Other effects let every property be edited.
  auto levels = VXPIPELevels::CreateInstance();
  EXPECT_TRUE(levels->Enabled(levels->VXPGetProperty(100)));
}

// A copied effect shares its schema objects with the source. A rename must therefore give the copy
// a schema of its own first, or the source would show the new name too; an effect that shares with
// nobody can be renamed in place.
TEST(VXPIPEffect, TranslateRenamesOnlyThisEffectsSchema) {
  auto source = VXPIPEVignette::CreateInstance();
  VXPIPEVignette copy(*source);
  // An unknown id changes nothing.
  copy.TranslateProperty(12345, u"Nothing", u"none");
  // Equal pointers show both that the copy shares the schema and that the unknown id didn't split
  // it off.
  EXPECT_EQ(copy.VXPGetProperty(100)->Template().get(), source->VXPGetProperty(100)->Template().get());
  EXPECT_TRUE(copy == *source);

  copy.TranslateProperty(100, u"Amount", u"How dark the edges get");
  const VXPropertySchema& mine = *copy.VXPGetProperty(100)->Template();
  EXPECT_EQ(mine.Properties().Name, CString(u"Amount"));
  EXPECT_EQ(mine.Properties().Description, CString(u"How dark the edges get"));
  // The property and the schema container must point to the same renamed schema; if only one were
  // replaced, a lookup by id would still give the old name.
  EXPECT_EQ(copy.VXPGetSchemaContainer()->GetTemplate(100).get(), &mine);
  // The schema keeps its kind, range, options and default.
  EXPECT_EQ(mine.Properties().MaxInt, 100);
  EXPECT_NE(mine.Properties().Options & 0x400, 0u);
  ASSERT_EQ(mine.Default().size(), 1u);
  EXPECT_EQ(mine.Default()[0].Value.Int, 20);
  // The source's panel keeps its key.
  EXPECT_EQ(source->VXPGetProperty(100)->Template()->Properties().Name, CString(u"imageffects.vignetter.amount"));
  EXPECT_EQ(source->VXPGetSchemaContainer()->GetTemplate(100)->Properties().Name,
            CString(u"imageffects.vignetter.amount"));
  // A reset of the translated effect still finds its default.
  copy.VXPGetProperty(100)->SetInt(77);
  // Goes from 77 back to 20, the default carried over into the new schema.
  copy.ResetProperties();
  EXPECT_EQ(copy.VXPGetProperty(100)->GetInt(), 20);

  // An effect alone with its schemas renames them in place.
  auto alone = VXPIPELevels::CreateInstance();
  const VXPropertySchema* before = alone->VXPGetProperty(200)->Template().get();
  alone->TranslateProperty(200, u"Midtone", u"");
  // The same pointer as before the rename, so no new schema was made, and the new name can be read
  // through the old pointer.
  EXPECT_EQ(alone->VXPGetProperty(200)->Template().get(), before);
  EXPECT_EQ(before->Properties().Name, CString(u"Midtone"));
}

// Values and the enabled state take part in the comparison, the scales don't.
TEST(VXPIPEffect, EqualityIgnoresScalesButNotValues) {
  auto a = VXPIPEGlamour::CreateInstance();
  VXPIPEGlamour b(*a);
  EXPECT_TRUE(*a == *a);
  b.SetScale(0.25, 0.5);
  EXPECT_TRUE(*a == b);
  EXPECT_EQ(b.ScaleX(), 0.25);
  b.VXPGetProperty(200)->SetInt(51);
  EXPECT_FALSE(*a == b);
  // 50 is the default opacity. Going to 51 and back makes the effects equal again, so what counts
  // is the present value and not whether it was ever set.
  b.VXPGetProperty(200)->SetInt(50);
  EXPECT_TRUE(*a == b);
  b.Enable(true);
  EXPECT_FALSE(*a == b);
  // Effects made apart have schemas of their own and still compare by value.
  VXPIPEGlamour apart;
  // The first effect still has its defaults and is disabled, just like a new one.
  EXPECT_TRUE(apart == *a);
  apart.VXPGetProperty(400)->SetBool(false);
  EXPECT_FALSE(apart == *a);
}

// The target gets scales of its own beforehand, so that keeping them can be told from taking over
// the source's 0.5.
TEST(VXPIPEffect, CopyTakesFlagsValuesAndEnabledButKeepsScales) {
  auto source = VXPIPEBlur::CreateInstance();
  source->Enable(true);
  source->VXPGetProperty(100)->SetInt(17);
  source->VXPGetProperty(400)->SetStringChoiceFromData(30);
  source->SetScale(0.5, 0.5);
  auto target = VXPIPEBlur::CreateInstance();
  target->SetScale(2, 3);
  // Copy returns the target, also for the null and self calls further down.
  EXPECT_EQ(target->Copy(source.get()), target.get());
  // Holds although the scales differ, because equality leaves them out.
  EXPECT_TRUE(*target == *source);
  EXPECT_TRUE(target->Enabled());
  EXPECT_EQ(target->ScaleX(), 2);
  EXPECT_EQ(target->ScaleY(), 3);
  EXPECT_EQ(target->VXPGetProperty(100)->GetInt(), 17);
  // The copy's values are its own.
  target->VXPGetProperty(100)->SetInt(3);
  EXPECT_EQ(source->VXPGetProperty(100)->GetInt(), 17);
  // Null and self change nothing.
  EXPECT_EQ(target->Copy(nullptr), target.get());
  EXPECT_EQ(target->Copy(target.get()), target.get());
  EXPECT_EQ(target->VXPGetProperty(100)->GetInt(), 3);
  // A copied effect still loads its own records.
  source->VXPGetProperty(100)->SetInt(44);
  // The target enters with 3 and must come out with 44, which shows that its properties are still
  // found by the record after the copy.
  EXPECT_TRUE(VXPIPEffectTestsLoad(*target, VXPIPEffectTestsStored(*source)));
  EXPECT_EQ(target->VXPGetProperty(100)->GetInt(), 44);
}

// One property each of the integer, boolean and colour kinds is moved off its default. The reset
// covers the values only, so the effect stays enabled.
TEST(VXPIPEffect, ResetPropertiesBringsBackTheDefaults) {
  auto mixer = VXPIPEChannelMixer::CreateInstance();
  mixer->VXPGetProperty(100)->SetInt(60);
  mixer->VXPGetProperty(400)->SetBool(false);
  mixer->VXPGetProperty(700)->SetColor(0x123456);
  mixer->Enable(true);
  mixer->ResetProperties();
  EXPECT_EQ(mixer->VXPGetProperty(100)->GetInt(), 0);
  EXPECT_TRUE(mixer->VXPGetProperty(400)->GetBool());
  EXPECT_EQ(mixer->VXPGetProperty(700)->GetColor(), 0x004080FFu);
  EXPECT_TRUE(mixer->Enabled());
}

// Layout of a stored effect: a two-byte version 1, one byte for the enabled state, then exactly
// the bytes Save writes.
TEST(VXPIPEffect, RecordIsVersionEnabledByteAndHandlerRecord) {
  auto levels = VXPIPELevels::CreateInstance();
  levels->VXPGetProperty(200)->SetInt(35);
  // Taken after the value is set and before the loop. Save's bytes don't depend on the enabled
  // state, so one capture serves both passes.
  const effecttest::Bytes handler = effecttest::Written([&](CRKMemFile& f) { EXPECT_TRUE(levels->Save(&f)); });
  for (bool enabled : {false, true}) {
    levels->Enable(enabled);
    const effecttest::Bytes expected = effecttest::Writer().U16(1).U8(enabled ? 1 : 0).Append(handler).bytes;
    EXPECT_EQ(VXPIPEffectTestsStored(*levels), expected);
  }
  // Any non-zero byte reads as enabled, and the values come back.
  effecttest::Bytes stored = VXPIPEffectTestsStored(*levels);
  // Offset 2 is the enabled byte, right after the version. The loop ended with the effect enabled,
  // so this turns a 1 into a 7.
  stored[2] = 7;
  auto back = VXPIPELevels::CreateInstance();
  ASSERT_TRUE(VXPIPEffectTestsLoad(*back, stored));
  EXPECT_TRUE(back->Enabled());
  EXPECT_EQ(back->VXPGetProperty(200)->GetInt(), 35);
  // Never set, so it comes back as the default 0 next to the stored 35.
  EXPECT_EQ(back->VXPGetProperty(100)->GetInt(), 0);
}

// Each record stops being readable at a different place: before the version, before the enabled
// byte, inside the handler's data, and at a count no data follows. Load must report false in every
// case.
TEST(VXPIPEffect, DamagedRecordFailsTheLoad) {
  auto vignette = VXPIPEVignette::CreateInstance();
  vignette->Enable(true);
  // A good record to cut from; it is also loaded whole at the end.
  const effecttest::Bytes stored = VXPIPEffectTestsStored(*vignette);
  const struct {
    const char* what;
    effecttest::Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"only the version", effecttest::Bytes(stored.begin(), stored.begin() + 2)},
      {"cut in the handler record", effecttest::Bytes(stored.begin(), stored.end() - 5)},
      {"container count far beyond the data",
       effecttest::Writer().U16(1).U8(1).U16(1).U32(0x7FFFFFFF).bytes},
  };
  for (const auto& c : cases) {
    // A new target for each case, so nothing a failed load left behind reaches the next one.
    auto target = VXPIPEVignette::CreateInstance();
    EXPECT_FALSE(VXPIPEffectTestsLoad(*target, c.bytes)) << c.what;
  }
  auto target = VXPIPEVignette::CreateInstance();
  // The uncut record loads, so the failures above come from the damage and not from the way the
  // record was made.
  EXPECT_TRUE(VXPIPEffectTestsLoad(*target, stored));
  // A null stream is refused by both directions with false.
  EXPECT_FALSE(target->Load(nullptr));
  EXPECT_FALSE(target->Store(nullptr));
}
