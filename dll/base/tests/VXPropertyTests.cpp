#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "PropertyTestSupport.h"
#include "StreamTestSupport.h"
#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "base/VXPropertySchemaContainer.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Gdi.h"
#include "win32/GdiPlusTypes.h"
#include "win32/WinError.h"

namespace {

// The bytes of an element record after its version word and value bytes,
// for an element with empty texts, no choices, an empty blob and the given
// date status (the DATE only when valid).
proptest::ByteWriter EmptyTail(proptest::ByteWriter w, int status = 0, double date = 0) {
  w.Wide(u"").I32(status);
  if (status == 0) w.F64(date);
  w.I64(0).Wide(u"").Wide(u"").I32(0).U32(0).U16(1).U32(0).U32(0);
  return w;
}

// ---- schemas --------------------------------------------------------------------

TEST(PropertySchema, DefaultsOfAnIdOnlySchema) {
  const VXPropertySchema s(7);
  EXPECT_EQ(s.ID(), 7);
  EXPECT_EQ(s.Properties().Type, VXPropertySchema::TypeInteger);
  EXPECT_EQ(s.Properties().Flags, 0u);
  EXPECT_EQ(s.Properties().Lines, -1);
  EXPECT_EQ(s.Properties().ExtraValue2, 0xFFFFFFu);
  EXPECT_FALSE(s.HasDefault());
}

TEST(PropertySchema, FlagsAndOptions) {
  VXPropertySchema s(1, u"a", VXPropertySchema::TypeString,
                     VXPropertySchema::FlagMultiSel | VXPropertySchema::FlagFreeChoice,
                     VXPropertySchema::OptionMultiline | VXPropertySchema::OptionPassword, u"", u"");
  EXPECT_TRUE(s.IsMultiSel());
  EXPECT_TRUE(s.IsFreeChoice());
  EXPECT_TRUE(s.IsMultiline());
  EXPECT_TRUE(s.IsPassword());
  EXPECT_FALSE(s.IsReadOnly());
  s.SetReadOnly(true);
  s.SetHidden(true);
  s.SetOptional(true);
  EXPECT_TRUE(s.IsReadOnly() && s.IsHidden() && s.IsOptional());
  s.SetHidden(false);
  s.SetReadOnly(false);
  EXPECT_FALSE(s.IsHidden());
  EXPECT_FALSE(s.IsReadOnly());
  s.SetMinMaxInt(-5, 5);
  EXPECT_TRUE(s.HasMinimum() && s.HasMaximum());
  s.SetMinMaxReal(0.5f, 1.5f);
  EXPECT_EQ(s.Properties().MaxReal, 1.5);
}

TEST(PropertySchema, CopyTakesTheRecordButNotTheDefaults) {
  VXPropertySchema a(1, u"a", VXPropertySchema::TypeStringChoice, 0, 0, u"d", u"g");
  VXPropertySchema::SStringChoiceItem item;
  item.Text = u"one";
  item.Data = 1;
  item.IsDefault = true;
  a.Properties().Choices.push_back(item);
  a.SetDefault(VXPropertySchema::CDataArray(2));
  VXPropertySchema b(a);
  EXPECT_EQ(b.Properties().Choices.size(), 1u);
  EXPECT_TRUE(b.HasDefault());
  EXPECT_TRUE(b.Default().empty());
  VXPropertySchema c(9);
  c.SetDefault(VXPropertySchema::CDataArray(3));
  c = a;
  EXPECT_EQ(c.Default().size(), 3u);
  EXPECT_EQ(c.ID(), 1);

  VXPropertySchema::SStringChoiceItem found;
  EXPECT_TRUE(a.GetDefaultStringChoice(found));
  EXPECT_EQ(found.Text, u"one");
  EXPECT_TRUE(a.GetStringChoice(1, found));
  EXPECT_FALSE(a.GetStringChoice(2, found));
}

TEST(PropertySchema, EqualityByNameOrderByOrderThenName) {
  VXPropertySchema a(1, u"x", VXPropertySchema::TypeInteger, 0, 0, u"", u""),
      b(2, u"x", VXPropertySchema::TypeReal, 0, 0, u"", u"");
  EXPECT_TRUE(a == b);
  VXPropertySchema c(3, u"a", VXPropertySchema::TypeInteger, 0, 0, u"", u"");
  EXPECT_TRUE(c < a);
  c.Properties().Order = 1;
  EXPECT_TRUE(a < c);
  EXPECT_FALSE(c < a);
}

TEST(PropertySchema, RecordGoldenBytesAndRoundTrip) {
  VXPropertySchema s(5, u"n", VXPropertySchema::TypeStringChoice, VXPropertySchema::FlagHasDefault, 0x4000, u"d", u"g");
  auto& p = s.Properties();
  p.Order = 3;
  p.ExtraValue1 = 7;
  p.Lines = 2;
  p.Extra1 = u"e1";
  p.MinInt = -1;
  p.MaxInt = 9;
  p.MinReal = 0.5;
  p.MaxReal = 2.5;
  p.ExtraList = {u"kept"};
  VXPropertySchema::SStringChoiceItem item;
  item.Data = 4;
  item.Text = u"c";
  item.ExtraText = u"x";
  item.IsDefault = true;
  item.Tag = 8;
  p.Choices.push_back(item);
  s.SetDefault(VXPropertySchema::CDataArray(1));

  proptest::ByteWriter w;
  w.U16(1).I32(5).Wide(u"n").Wide(u"d").Wide(u"g").I32(3).U32(7).U32(0xFFFFFF).I32(200).U32(
      VXPropertySchema::FlagHasDefault);
  w.U32(0x4000).I32(2).Wide(u"e1").Wide(u"").I64(-1).I64(9).F64(0.5).F64(2.5);
  w.U16(1).U32(1).U32(4).Wide(u"c");
  w.U32(1).U16(2).Zeros(32);
  w = EmptyTail(w);
  w.U32(0).U8(0).U8(0);
  EXPECT_EQ(streamtest::Hex(proptest::Written(s)), streamtest::Hex(w.bytes));

  VXPropertySchema back(0);
  back.Properties().ExtraList = {u"reader's"};
  proptest::ReadFrom(w.bytes, back);
  EXPECT_EQ(back.ID(), 5);
  EXPECT_EQ(back.Properties().Name, u"n");
  EXPECT_EQ(back.Properties().Order, 3);
  EXPECT_EQ(back.Properties().MaxReal, 2.5);
  ASSERT_EQ(back.Properties().Choices.size(), 1u);
  EXPECT_EQ(back.Properties().Choices[0].Text, u"c");
  EXPECT_FALSE(back.Properties().Choices[0].IsDefault);
  EXPECT_EQ(back.Properties().Choices[0].Tag, -1);
  EXPECT_TRUE(back.Properties().Choices[0].ExtraText.IsEmpty());
  EXPECT_EQ(back.Default().size(), 1u);
  EXPECT_EQ(back.Properties().ExtraList, std::vector<CString>{u"reader's"});
  EXPECT_EQ(proptest::Written(back), w.bytes);
}

TEST(PropertySchema, DamagedRecordsThrow) {
  const proptest::Bytes good =
      proptest::Written(VXPropertySchema(5, u"name", VXPropertySchema::TypeInteger, 0, 0, u"", u""));
  for (size_t cut : {size_t(1), size_t(10), good.size() - 1}) {
    VXPropertySchema back;
    EXPECT_EQ(
        streamtest::ThrownCode([&] { proptest::ReadFrom(proptest::Bytes(good.begin(), good.begin() + cut), back); }),
        RKERR_FILE_READ)
        << cut;
  }
  // A default count far beyond the data is refused before anything is allocated.
  proptest::Bytes huge = good;
  std::fill(huge.end() - 4, huge.end(), 0xFF);
  VXPropertySchema back;
  EXPECT_EQ(streamtest::ThrownCode([&] { proptest::ReadFrom(huge, back); }), RKERR_FILE_READ);
}

TEST(PropertySchemaContainer, AddLookupDeleteDetach) {
  VXPropertySchemaContainer c;
  auto a = proptest::Schema(VXPropertySchema::TypeInteger, 1), b = proptest::Schema(VXPropertySchema::TypeInteger, 2),
       again = proptest::Schema(VXPropertySchema::TypeReal, 1);
  EXPECT_EQ(c.AddTemplate(a), a);
  c.AddTemplate(b);
  EXPECT_EQ(c.AddTemplate(again), again);
  EXPECT_EQ(c.Size(), 2);
  EXPECT_EQ(c.GetTemplate(1), a);
  EXPECT_EQ(c.GetTemplate(3), nullptr);
  c.AddTemplate(proptest::Schema(VXPropertySchema::TypeInteger, 3));
  EXPECT_FALSE(c.DeleteTemplate(9));
  EXPECT_TRUE(c.DeleteTemplate(2));
  ASSERT_EQ(c.Size(), 2);
  EXPECT_EQ(c.Templates()[0]->ID(), 1);
  EXPECT_EQ(c.Templates()[1]->ID(), 3);
  VXPropertySchemaContainer copy(c);
  EXPECT_EQ(copy.GetTemplate(1), a);  // shared, not duplicated
  EXPECT_EQ(c.DetachTemplate(1), a);
  EXPECT_EQ(c.DetachTemplate(1), nullptr);
  std::vector<VXProperty*> made{nullptr};
  copy.CreateProperties(made);
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[1]->Template(), a);
  for (VXProperty* p : made) delete p;
}

// ---- properties -------------------------------------------------------------------

TEST(Property, ConstructionAndNull) {
  VXProperty p(proptest::Schema(VXPropertySchema::TypeInteger));
  EXPECT_TRUE(p.IsNull());
  EXPECT_EQ(p.Data().size(), 1u);
  EXPECT_FALSE(p.IsModified());

  auto withDefaults = proptest::Schema(VXPropertySchema::TypeInteger);
  VXPropertySchema::SPropertyData d;
  d.Value.Int = 42;
  withDefaults->SetDefault({d, d});
  VXProperty q(withDefaults);
  EXPECT_FALSE(q.IsNull());
  EXPECT_EQ(q.Data().size(), 2u);
  EXPECT_EQ(q.GetInt(), 42);

  auto emptyDefaults = proptest::Schema(VXPropertySchema::TypeInteger);
  emptyDefaults->SetDefault({});
  VXProperty r(emptyDefaults);
  EXPECT_TRUE(r.IsNull());
  EXPECT_TRUE(r.Data().empty());
  EXPECT_EQ(r.GetInt(), 0);  // no element: the getters read a reset one
  EXPECT_TRUE(r.GetString().IsEmpty());
  EXPECT_THROW(r.DataElem(0), std::out_of_range);
}

TEST(Property, SettersLeaveOneElement) {
  auto schema = proptest::Schema(VXPropertySchema::TypeInteger);
  schema->SetDefault(VXPropertySchema::CDataArray(3));
  VXProperty p(schema);
  ASSERT_EQ(p.Data().size(), 3u);
  p.SetInt(5);
  EXPECT_EQ(p.Data().size(), 1u);
  EXPECT_FALSE(p.IsNull());
  EXPECT_EQ(p.GetInt(), 5);
  p.SetFont({u"Sans", 9, 1});
  p.DataElem(0).String = u"text";
  p.SetNull(true);
  EXPECT_TRUE(p.IsNull());
  EXPECT_EQ(p.GetInt(), 0);
  EXPECT_TRUE(p.GetString().IsEmpty());
  EXPECT_EQ(p.DataElem(0).DateTime.GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(p.GetFont().FaceName, u"Sans");  // a reset keeps the font, zone, amount and DATE
}

TEST(Property, TypedAccessors) {
  VXProperty p(proptest::Schema(VXPropertySchema::TypeRect));
  p.SetRect(CRect(10, 20, 30, 60));
  int x, y, w, h;
  p.GetRect(x, y, w, h);
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{10, 20, 20, 40}));
  EXPECT_TRUE(p.GetRect().EqualRect(CRect(10, 20, 30, 60)));

  p.SetPoint(CPoint(3, -4));
  int px = 0, py = 0;
  p.GetPoint(px, py);
  EXPECT_EQ(px, 3);
  EXPECT_EQ(py, -4);
  EXPECT_EQ(p.GetSize(), CSize(3, -4));

  p.SetRectF(Gdiplus::RectF(1.5f, 2.5f, 3.5f, 4.5f));
  Gdiplus::RectF rf;
  p.GetRectF(rf);
  EXPECT_TRUE(rf.Equals(Gdiplus::RectF(1.5f, 2.5f, 3.5f, 4.5f)));
  p.SetSizeF(Gdiplus::SizeF(7, 8));
  Gdiplus::PointF pf;
  p.GetPointF(pf);
  EXPECT_EQ(pf.X, 7);
  EXPECT_EQ(pf.Y, 8);

  p.SetGdiPlusColor(Gdiplus::Color(0x10, 0xFF, 0x80, 0x00));
  EXPECT_EQ(p.GetColor(), 0x000080FFu);
  EXPECT_EQ(p.GetGdiPlusColor(0x7F).GetValue(), 0x7FFF8000u);
  p.SetAlpha(0xABCD);
  EXPECT_EQ(p.GetAlpha(), 0xABCD);
  EXPECT_EQ(p.GetInt(), 0xABCD);

  p.SetString(static_cast<LPCWSTR>(nullptr));
  EXPECT_TRUE(p.GetString().IsEmpty());
  p.SetCurrency(COleCurrency(5, 2500), nullptr);
  EXPECT_TRUE(p.GetCurrencyID().IsEmpty());
  p.SetCurrencyID(u"EUR");
  EXPECT_EQ(p.GetCurrency().m_cur.int64, 52500);
  EXPECT_EQ(p.GetCurrencyID(), u"EUR");

  p.SetStringArray(std::vector<CString>{u"a", u"b"});
  std::vector<CString> texts{u"stale"};
  p.GetStringArray(texts);
  EXPECT_EQ(texts, (std::vector<CString>{u"a", u"b"}));
  EXPECT_EQ(p.GetStringArray()[1].Tag, -1);
  VXPropertySchema::SStringChoiceItem item;
  EXPECT_TRUE(p.GetStringChoice(1u, item));
  EXPECT_EQ(item.Text, u"b");
  EXPECT_FALSE(p.GetStringChoice(2u, item));
  EXPECT_FALSE(p.GetStringChoice(CString(u"a"), item));
  EXPECT_TRUE(p.GetSelectedStringChoice(item));
  EXPECT_EQ(item.Text, u"a");
  p.SetStringChoices({});
  EXPECT_FALSE(p.GetSelectedStringChoice(item));
  EXPECT_TRUE(item.Text.IsEmpty());

  VXBlob blob;
  blob.Create(3, reinterpret_cast<const BYTE*>("abc"));
  p.SetBlob(blob);
  VXBlob out;
  p.GetBlob(out);
  EXPECT_EQ(out, blob);
  p.SetNull(true);
  p.GetBlob(out);
  EXPECT_EQ(out.Size(), 0u);
}

TEST(Property, StringChoiceFromData) {
  auto schema = proptest::Schema(VXPropertySchema::TypeStringChoice);
  VXPropertySchema::SStringChoiceItem a;
  a.Text = u"alpha";
  a.Data = 10;
  schema->Properties().Choices.push_back(a);
  VXProperty p(schema);
  EXPECT_FALSE(p.SetStringChoiceFromData(11));
  EXPECT_TRUE(p.IsNull());
  EXPECT_TRUE(p.SetStringChoiceFromData(10));
  EXPECT_EQ(p.GetStringChoices().at(0).Text, u"alpha");
}

TEST(Property, LocalTimeUsesTheOffsetInForceAtThatInstant) {
  testsupport::ScopedTimeZone zone("Europe/Berlin");
  VXProperty p(proptest::Schema(VXPropertySchema::TypeDateTime));
  const VXPropertySchema::SPropertyData::STimeZone utc{true, 0, 0};
  const struct {
    COleDateTime stored;
    VXPropertySchema::SPropertyData::STimeZone zone;
    COleDateTime local;
  } cases[] = {
      {COleDateTime(2024, 1, 15, 10, 0, 0), utc, COleDateTime(2024, 1, 15, 11, 0, 0)},    // winter: +1
      {COleDateTime(2024, 7, 15, 10, 0, 0), utc, COleDateTime(2024, 7, 15, 12, 0, 0)},    // summer: +2
      {COleDateTime(2024, 3, 31, 0, 30, 0), utc, COleDateTime(2024, 3, 31, 1, 30, 0)},    // before the change
      {COleDateTime(2024, 3, 31, 1, 30, 0), utc, COleDateTime(2024, 3, 31, 3, 30, 0)},    // after it
      {COleDateTime(2024, 7, 15, 10, 0, 0), {true, 5, 30}, COleDateTime(2024, 7, 15, 6, 30, 0)},
      {COleDateTime(2024, 7, 15, 10, 0, 0), {true, -3, 30}, COleDateTime(2024, 7, 15, 15, 30, 0)},
  };
  for (const auto& c : cases) {
    p.SetDateTime(c.stored, &c.zone);
    EXPECT_NEAR(p.GetDateTime(true).m_dt, c.local.m_dt, 1e-8) << c.stored.m_dt;
    EXPECT_EQ(p.GetDateTime(false), c.stored);
  }
  p.SetDateTime(COleDateTime(2024, 7, 15, 10, 0, 0), nullptr);
  EXPECT_EQ(p.GetDateTime(true), COleDateTime(2024, 7, 15, 10, 0, 0));
}

TEST(Property, EqualityByKind) {
  auto schema = proptest::Schema(VXPropertySchema::TypeDateTime);
  VXProperty a(schema), b(schema);
  EXPECT_FALSE(a == b);  // null properties are never equal
  a.SetDateTime(COleDateTime(2024, 1, 1, 10, 0, 0), nullptr);
  b.SetDateTime(COleDateTime(COleDateTime(2024, 1, 1, 10, 0, 0).m_dt + 0.4 / 86400), nullptr);
  EXPECT_TRUE(a == b);
  b.SetDateTime(COleDateTime(2024, 1, 1, 10, 0, 1), nullptr);
  EXPECT_FALSE(a == b);

  VXProperty other(proptest::Schema(VXPropertySchema::TypeDateTime));
  other.SetDateTime(COleDateTime(2024, 1, 1, 10, 0, 0), nullptr);
  EXPECT_FALSE(a == other);  // another template

  auto money = proptest::Schema(VXPropertySchema::TypeCurrency);
  VXProperty m1(money), m2(money);
  m1.SetCurrency(COleCurrency(1, 0), u"EUR");
  m2.SetCurrency(COleCurrency(2, 0), u"EUR");
  EXPECT_FALSE(m1 == m2);
  EXPECT_TRUE(m1 < m2);
  m2.SetCurrency(COleCurrency(1, 0), u"EUR");
  EXPECT_TRUE(m1 == m2);

  auto font = proptest::Schema(VXPropertySchema::TypeFont);
  VXProperty f1(font), f2(font);
  f1.SetFont({u"Arial", 10, 2});
  f2.SetFont({u"Arial", 10, 0});
  EXPECT_FALSE(f1 == f2);
  EXPECT_FALSE(f1 < f2);  // the style does not order
  EXPECT_FALSE(f2 < f1);
}

// Checks the three laws of a strict weak ordering over every triple.
void ExpectStrictWeakOrder(const std::vector<VXProperty>& v) {
  auto equiv = [](const VXProperty& a, const VXProperty& b) { return !(a < b) && !(b < a); };
  for (const auto& a : v) {
    EXPECT_FALSE(a < a);
    for (const auto& b : v) {
      if (a < b) {
        EXPECT_FALSE(b < a);
      }
      for (const auto& c : v) {
        if (a < b && b < c) {
          EXPECT_TRUE(a < c);
        }
        if (equiv(a, b) && equiv(b, c)) {
          EXPECT_TRUE(equiv(a, c));
        }
      }
    }
  }
}

TEST(Property, OrderIsAStrictWeakOrdering) {
  auto ints = proptest::Schema(VXPropertySchema::TypeInteger, 1, 0, 0, u"b.int");
  auto reals = proptest::Schema(VXPropertySchema::TypeReal, 2, 0, 0, u"a.real");
  auto dates = proptest::Schema(VXPropertySchema::TypeDateTime, 3, 0, 0, u"c.date");
  auto choices = proptest::Schema(VXPropertySchema::TypeStringChoice, 4, 0, 0, u"d.choice");
  std::vector<VXProperty> v;
  for (__int64 i : {3, -1, 3}) {
    v.emplace_back(ints);
    v.back().SetInt(i);
  }
  v.emplace_back(ints);  // null
  for (double d : {2.5, std::nan(""), -7.0}) {
    v.emplace_back(reals);
    v.back().SetReal(d);
  }
  for (int s : {0, 1, 2}) {
    v.emplace_back(dates);
    COleDateTime dt(2020, 1, 1 + s, 0, 0, 0);
    if (s == 1) dt.SetStatus(COleDateTime::invalid);
    v.back().SetDateTime(dt, nullptr);
  }
  for (const char16_t* t : {u"b", u"a", u"a"}) {
    v.emplace_back(choices);
    VXPropertySchema::SStringChoiceItem item;
    item.Text = t;
    v.back().SetStringChoice(item);
  }
  ExpectStrictWeakOrder(v);

  // Templates first: every real (name "a.real") before every integer.
  std::sort(v.begin(), v.end());
  EXPECT_EQ(v.front().Template(), reals);
  EXPECT_EQ(v.back().Template(), choices);
  EXPECT_TRUE(v[0].Template() == reals && v[1].Template() == reals);

  // A map keyed by properties of several templates keeps each apart.
  std::map<VXProperty, int> byValue;
  for (size_t i = 0; i < v.size(); ++i) byValue.emplace(v[i], static_cast<int>(i));
  VXProperty probe(ints);
  probe.SetInt(-1);
  ASSERT_NE(byValue.find(probe), byValue.end());
  EXPECT_EQ(byValue.find(probe)->first.GetInt(), -1);

  // Choices order by their texts once the counts are equal.
  VXProperty ca(choices), cb(choices);
  VXPropertySchema::SStringChoiceItem a, b;
  a.Text = u"a";
  b.Text = u"b";
  ca.SetStringChoice(a);
  cb.SetStringChoice(b);
  EXPECT_TRUE(ca < cb);
  EXPECT_FALSE(cb < ca);
}

// ---- records ---------------------------------------------------------------------

TEST(PropertyRecords, ElementGoldenBytes) {
  VXPropertySchema::SPropertyData e;
  e.Value.Int = 0x0102030405060708;
  e.String = u"Hi";
  e.DateTime = COleDateTime(2024, 1, 2, 12, 0, 0);
  e.Currency.m_cur.int64 = -12345;
  e.CurrencyID = u"$";
  e.Font = {u"Sans", 12, 3};
  VXPropertySchema::SStringChoiceItem item;
  item.Data = 9;
  item.Text = u"x";
  item.ExtraText = u"not stored";
  e.Choices.push_back(item);
  e.Blob.Create(2, reinterpret_cast<const BYTE*>("\x01\x02"));
  e.TimeZone = {true, -3, 30};

  proptest::ByteWriter w;
  w.U16(2).I64(0x0102030405060708).Zeros(24).Wide(u"Hi").I32(0).F64(e.DateTime.m_dt).I64(-12345).Wide(u"$");
  w.Wide(u"Sans").I32(12).U32(3).U16(1).U32(1).U32(9).Wide(u"x").U32(2).U8(1).U8(2).U32(1).U8(0xFD).U8(30);
  EXPECT_EQ(streamtest::Hex(proptest::Written(e)), streamtest::Hex(w.bytes));

  VXPropertySchema::SPropertyData back;
  proptest::ReadFrom(w.bytes, back);
  EXPECT_EQ(back.Value.Int, e.Value.Int);
  EXPECT_EQ(back.String, u"Hi");
  EXPECT_EQ(back.DateTime, e.DateTime);
  EXPECT_EQ(back.Currency.m_cur.int64, -12345);
  EXPECT_EQ(back.Font.FaceName, u"Sans");
  ASSERT_EQ(back.Choices.size(), 1u);
  EXPECT_TRUE(back.Choices[0].ExtraText.IsEmpty());
  EXPECT_EQ(back.Blob, e.Blob);
  EXPECT_TRUE(back.TimeZone.IsSet);
  EXPECT_EQ(back.TimeZone.Hours, -3);
  EXPECT_EQ(back.TimeZone.Minutes, 30);
}

TEST(PropertyRecords, ElementWithAnInvalidDateHasNoDateBytes) {
  VXPropertySchema::SPropertyData e;
  e.Reset();  // status invalid
  const proptest::Bytes bytes = EmptyTail(proptest::ByteWriter().U16(2).Zeros(32), 1).U32(0).U8(0).U8(0).bytes;
  EXPECT_EQ(proptest::Written(e), bytes);
  VXPropertySchema::SPropertyData back;
  back.DateTime = COleDateTime(2000, 1, 1, 0, 0, 0);
  proptest::ReadFrom(bytes, back);
  EXPECT_EQ(back.DateTime.GetStatus(), COleDateTime::invalid);
}

TEST(PropertyRecords, VersionOneElementHasNoZoneAndIsWrittenAsVersionTwo) {
  const proptest::Bytes v1 = EmptyTail(proptest::ByteWriter().U16(1).I32(77).Zeros(28)).bytes;
  VXPropertySchema::SPropertyData back;
  back.TimeZone = {true, 4, 0};
  proptest::ReadFrom(v1, back);
  EXPECT_EQ(back.Value.Int, 77);
  EXPECT_FALSE(back.TimeZone.IsSet);
  EXPECT_EQ(back.TimeZone.Hours, 0);
  const proptest::Bytes v2 = EmptyTail(proptest::ByteWriter().U16(2).I32(77).Zeros(28)).U32(0).U8(0).U8(0).bytes;
  EXPECT_EQ(proptest::Written(back), v2);
  // A later version is read as version 2; any non-zero flag sets the zone.
  proptest::Bytes v3 = EmptyTail(proptest::ByteWriter().U16(3).I32(77).Zeros(28)).U32(5).U8(2).U8(0).bytes;
  proptest::ReadFrom(v3, back);
  EXPECT_TRUE(back.TimeZone.IsSet);
  EXPECT_EQ(back.TimeZone.Hours, 2);
}

TEST(PropertyRecords, PropertyGoldenBytesAndModifiedFlag) {
  auto schema = proptest::Schema(VXPropertySchema::TypeInteger);
  VXProperty p(schema);
  p.SetInt(-2);
  const proptest::Bytes element = proptest::Written(p.DataElem(0));
  const proptest::Bytes expected = proptest::ByteWriter().U16(1).U8(0).U32(1).Append(element).bytes;
  EXPECT_EQ(proptest::Written(p), expected);

  VXProperty back(schema);
  back.SetModified(true);
  proptest::ReadFrom(expected, back);
  EXPECT_FALSE(back.IsModified());
  EXPECT_FALSE(back.IsNull());
  EXPECT_EQ(back.GetInt(), -2);
  EXPECT_EQ(back.Template(), schema);
  EXPECT_TRUE(back == p);
}

TEST(PropertyRecords, RectOfExtremeStoredValuesWrapsAsThirtyTwoBitArithmetic) {
  constexpr INT kMax = INT_MAX, kMin = INT_MIN;
  const struct {
    INT x, y, width, height;  // as stored in the record
    CRect corners;
  } cases[] = {
      {kMax, kMin, 1, -1, CRect(kMax, kMin, kMin, kMax)},
      {kMin, kMax, kMax, kMin, CRect(kMin, kMax, -1, -1)},
      {kMax, kMax, kMax, kMax, CRect(kMax, kMax, -2, -2)},
      {-5, 7, 20, 30, CRect(-5, 7, 15, 37)},
  };
  auto schema = proptest::Schema(VXPropertySchema::TypeRect);
  for (const auto& c : cases) {
    const proptest::Bytes element =
        EmptyTail(proptest::ByteWriter().U16(2).I32(c.x).I32(c.y).I32(c.width).I32(c.height).Zeros(16))
            .U32(0)
            .U8(0)
            .U8(0)
            .bytes;
    VXProperty p(schema);
    proptest::ReadFrom(proptest::ByteWriter().U16(1).U8(0).U32(1).Append(element).bytes, p);
    const CRect r = p.GetRect();
    EXPECT_TRUE(r.EqualRect(c.corners)) << c.x << "," << c.y << " " << c.width << "x" << c.height << ": " << r.left
                                        << "," << r.top << "," << r.right << "," << r.bottom;
    // Stored again, the rect keeps the record's values.
    VXProperty again(schema);
    again.SetRect(r);
    int x, y, w, h;
    again.GetRect(x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{c.x, c.y, c.width, c.height}));
  }
}

TEST(PropertyRecords, DamagedPropertyRecordsFailAndChangeNothing) {
  auto schema = proptest::Schema(VXPropertySchema::TypeString);
  VXProperty p(schema);
  p.SetString(u"stored");
  const proptest::Bytes good = proptest::Written(p);
  VXProperty target(schema);
  target.SetString(u"before");
  for (size_t cut = 1; cut < good.size(); cut += 7) {
    EXPECT_EQ(
        streamtest::ThrownCode([&] { proptest::ReadFrom(proptest::Bytes(good.begin(), good.begin() + cut), target); }),
        RKERR_FILE_READ)
        << cut;
    EXPECT_EQ(target.GetString(), u"before");
  }
  proptest::Bytes huge = good;
  huge[3] = huge[4] = huge[5] = huge[6] = 0xFF;  // element count
  EXPECT_EQ(streamtest::ThrownCode([&] { proptest::ReadFrom(huge, target); }), RKERR_FILE_READ);
  proptest::Bytes badStatus = good;
  // The date status follows the version, value and text of the element.
  const size_t status = 7 + 2 + 32 + 8 + 2 * 6;
  badStatus[status] = 0x7F;
  EXPECT_EQ(streamtest::ThrownCode([&] { proptest::ReadFrom(badStatus, target); }), RKERR_FILE_READ);
  EXPECT_EQ(target.GetString(), u"before");
}

// Every kind survives the property record.
TEST(PropertyRecords, EveryKindRoundTrips) {
  std::vector<VXProperty> values;
  auto add = [&](VXPropertySchema::EType type) -> VXProperty& {
    values.emplace_back(proptest::Schema(type, static_cast<int>(values.size())));
    return values.back();
  };
  add(VXPropertySchema::TypeInteger).SetInt(-9000000000LL);
  add(VXPropertySchema::TypeReal).SetReal(3.25);
  add(VXPropertySchema::TypeBool).SetBool(true);
  for (VXPropertySchema::EType t :
       {VXPropertySchema::TypeString, VXPropertySchema::TypeStringB, VXPropertySchema::TypeStringC,
        VXPropertySchema::TypeFileName, VXPropertySchema::TypePath})
    add(t).SetString(u"C:\\a\\b.jpg");
  const VXPropertySchema::SPropertyData::STimeZone zone{true, 2, 0};
  for (VXPropertySchema::EType t :
       {VXPropertySchema::TypeDate, VXPropertySchema::TypeTime, VXPropertySchema::TypeDateTime})
    add(t).SetDateTime(COleDateTime(2024, 5, 6, 7, 8, 9), &zone);
  add(VXPropertySchema::TypeColor).SetColor(0x00123456);
  COleCurrency big;
  big.m_cur.int64 = 0x7FFFFFFFFFFFFFFFLL;
  add(VXPropertySchema::TypeCurrency).SetCurrency(big, u"EUR");
  add(VXPropertySchema::TypePoint).SetPoint(-1, 2);
  add(VXPropertySchema::TypePointReal).SetPointReal(1.5f, -2.5f);
  add(VXPropertySchema::TypeRect).SetRect(1, 2, 3, 4);
  add(VXPropertySchema::TypeRectReal).SetRectReal(1, 2, 3, 4.5f);
  add(VXPropertySchema::TypeSize).SetSize(5, 6);
  add(VXPropertySchema::TypeSizeReal).SetSizeReal(5, 6.5f);
  add(VXPropertySchema::TypeFont).SetFont({u"DejaVu Sans", 11, 15});
  add(VXPropertySchema::TypeStringChoice).SetStringArray(CString(u"one"));
  add(VXPropertySchema::TypeStringArray).SetStringArray(std::vector<CString>{u"x", u"y"});
  VXBlob blob;
  blob.Create(4, reinterpret_cast<const BYTE*>("\0\1\2\3"));
  add(VXPropertySchema::TypeBlob).SetBlob(blob);
  for (const VXProperty& p : values) {
    VXProperty back(p.Template());
    proptest::ReadFrom(proptest::Written(p), back);
    EXPECT_TRUE(back == p) << p.Template()->Properties().Type;
    EXPECT_FALSE(back < p || p < back);
    EXPECT_EQ(proptest::Written(back), proptest::Written(p));
  }
}

}  // namespace
