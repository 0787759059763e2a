// The image export's options record and its overlays: each field's
// default, comparison and copy seeing every field, round trips of whole
// records through memory and a real file, the stored bytes of fresh records
// against the vectors batch-records.py writes from the record's layout,
// the older versions read from such vectors, damaged records refused
// (every cut, every huge count, a newer version) without a read past the
// data and without changing the record, and the lengths converted between
// units and into pixels, with the unusable resolutions and units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "imaging/VXPIPEffect.h"
#include "src/app/importexport/RKBatchProcessor.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

#include "src/app/tests/importexport/data/batch-records.inc"

using SData = CRKBatchProcessor::SData;
using STextOverlay = CRKBatchProcessor::STextOverlay;
using SImageOverlay = CRKBatchProcessor::SImageOverlay;
using Bytes = std::vector<BYTE>;

// N is deduced from the array's type, so the size always comes from the vector itself. Passing a
// pointer instead of the array would not compile.
template <size_t N>
Bytes BatchTestsVector(const unsigned char (&bytes)[N]) {
  return Bytes(bytes, bytes + N);
}

// The record goes into a growing memory file and the bytes come back as a vector, so two records,
// or a record and a test vector, can be compared with EXPECT_EQ. It works for the record and for
// both overlay types, which share the Store signature.
template <typename Record>
Bytes BatchTestsStored(const Record& record) {
  // EXPECT is used here because ASSERT returns without a value and so cannot stand in a function
  // that returns something. When Store fails, the test is marked failed and the bytes written so
  // far are still returned.
  CRKMemFile file(false, 4096, 4096);
  EXPECT_TRUE(record.Store(&file));
  const BYTE* data = file.GetBuffer();
  // The bytes are copied out while the file still exists. It is a local, so its buffer pointer
  // must not leave this function.
  return Bytes(data, data + file.GetFileSize());
}

// Reads the record from exactly these bytes; false when Load refuses them
// or leaves some unread.
template <typename Record>
bool BatchTestsLoad(const Bytes& bytes, Record& record) {
  CRKMemFile file(false, 4096, 4096);
  // The file works on the caller's bytes, which outlive it because it is local to this call. For
  // an empty vector the size is 0 and data() may be null, which the cut tests reach with their
  // first cut.
  file.Attach(bytes.data(), static_cast<UINT>(bytes.size()));
  // After a refusal the position is not looked at, since a load that gave up may have stopped
  // anywhere.
  if (!record.Load(&file)) return false;
  LONGLONG position = 0;
  file.GetFilePosition(position);
  // A record that loads but leaves bytes over fails the test here, yet the function still returns
  // true. The return value therefore tells only whether Load accepted the data.
  EXPECT_EQ(position, static_cast<LONGLONG>(bytes.size())) << "bytes left unread";
  return true;
}

// Overwrites four bytes in place, in the machine's byte order, without changing the vector's
// length. The offset must leave four bytes before the end, as nothing checks it.
void BatchTestsPutCount(Bytes& bytes, size_t offset, unsigned int count) {
  std::memcpy(bytes.data() + offset, &count, sizeof(count));
}

// Two effects of the image layer, each changed from its default.
void BatchTestsTwoEffects(VXPIPEffectQueue& effects) {
  // The queue is filled by Init and cut down afterwards, so the effects are addressed by their
  // places in the full list until the list is replaced below.
  VXPIPEffectQueue made;
  made.Init();
  made.Name() = u"Warm edges";
  made.GUID() = u"7C1D2E3F-0A1B-4C2D-8E3F-102132435465";
  made.Effects()[1]->Enable(true);
  made.Effects()[1]->VXPGetProperty(100)->SetInt(64);
  made.Effects()[3]->VXPGetProperty(300)->SetInt(80);
  // From here on the list holds two effects, and the former places 1 and 3 become 0 and 1. A test
  // that wants the effect with property 100 set to 64 has to ask for place 0.
  made.Effects() = {made.Effects()[1], made.Effects()[3]};
  effects = made;
}

// Text and rotation come from the caller and the other fields are fixed. Padding runs 1 to 4 and
// Margin 5 to 8, so a side read into the wrong place, or one list taken for the other, makes the
// comparison fail.
STextOverlay BatchTestsText(const char16_t* text, int rotation) {
  STextOverlay o;
  o.Flags = STextOverlay::RelativeToImage;
  o.BoxAlign = CRKBatchProcessor::eAlignRight | CRKBatchProcessor::eAlignBottom;
  o.Padding = {1, 2, 3, 4};
  o.Margin = {5, 6, 7, 8};
  o.BackColor = COLORREF(0x102030);
  o.BackAlpha = 128;
  o.TextAlpha = 200;
  o.Left = 11;
  o.Top = 12;
  o.Width = 300;
  o.Height = 40;
  o.TextAlign = CRKBatchProcessor::eAlignLeft | CRKBatchProcessor::eAlignTop;
  o.FontName = u"DejaVu Sans";
  o.FontSize = 18.5f;
  o.TextColor = COLORREF(0xFFFFFF);
  o.Style = 2;
  o.Weight = 4;
  o.Text = text;
  // Reserved gets a value too, because a load followed by a store must not lose it.
  o.Reserved = 9;
  o.Rotation = rotation;
  return o;
}

// The picture fields and the QR fields are filled whatever the kind, so a round trip fails if
// storing drops the fields that the kind does not use.
SImageOverlay BatchTestsImage(int kind, const char16_t* file) {
  SImageOverlay o;
  o.Kind = kind;
  o.Flags = SImageOverlay::DrawUnder;
  o.Align = CRKBatchProcessor::eAlignAbsoluteX | CRKBatchProcessor::eAlignAbsoluteY;
  o.Left = 20;
  o.Top = 30;
  // A negative width is a value the record has to keep through storing and loading.
  o.Width = -1;
  o.Height = 64;
  o.Margin = {1.5f, 2.5f, 3.5f, 4.5f};
  o.Alpha = 90;
  o.File = file;
  o.QrText = u"https://example.org/{n}";
  o.QrSize = 120;
  o.QrBlock = 3;
  return o;
}

// A record with every field away from its default.
SData BatchTestsEveryField() {
  // A field added to the record needs a line here as well. The Reset, round trip and cut tests
  // start from this record and can notice a forgotten field only when its value differs from the
  // default.
  SData d;
  d.Unit = CRKBatchProcessor::eUnitMillimeters;
  d.Resolution = 300;
  d.ResolutionPerCm = 1;
  d.SortPreset = u"by date";
  d.Format = 302;
  d.Quality = 70;
  d.Profile = 100;
  d.ProfileName = u"Display P3";
  d.ResizeMode = 40;
  d.ResizeFlags = SData::Sharpen | SData::MatchOrientation;
  d.Width = 1600;
  d.Height = 1200;
  d.Reserved1 = 8;
  d.SharpenRadius = 1.25;
  d.SharpenAmount = 60;
  d.SharpenThreshold = 4;
  d.Rotation = 90;
  d.MetadataFlags = SData::SkipMetadata | SData::StackCopyTop;
  d.MetadataGroups = {1, 5, 12};
  d.Reserved2 = {77};
  d.Flags = SData::KeepFolder | SData::CleanFolder | SData::StopOnError;
  d.FolderTemplate = u"{p1}\\web";
  d.NameTemplate = u"{n}-{seq}";
  d.Reserved3 = u"kept";
  d.DuplicateMode = 3;
  d.SequenceStart = 100;
  d.SequenceDigits = 4;
  d.CanvasMode = 1;
  d.CanvasFlags = SData::CanvasOn | SData::CanvasBitmap;
  d.CanvasWidth = 1000;
  d.CanvasHeight = 700;
  d.CanvasMargins = {10, 20, 30, 40};
  d.CanvasAlign = CRKBatchProcessor::eAlignLeft | CRKBatchProcessor::eAlignTop;
  d.ImageLeft = 5;
  d.ImageTop = 6;
  d.CanvasColor = COLORREF(0xFFFFFFFF);
  d.CanvasBitmapFile = u"paper.png";
  d.CanvasBitmapMode = 3;
  d.BorderFlags = SData::BorderLine | SData::BorderAroundCanvas;
  d.BorderWidth = 2.5f;
  d.BorderColor = COLORREF(0x0000FF);
  d.BorderBitmapFile = u"frame.png";
  d.ShadowOn = 1;
  d.ShadowSize = 12;
  d.ShadowSoftness = 9;
  d.ShadowAlpha = 200;
  d.ShadowColor = COLORREF(0x333333);
  d.ShadowAlign = CRKBatchProcessor::eAlignLeft | CRKBatchProcessor::eAlignTop;
  // The three texts cover a plain line, a text with a line break inside, and an empty text with a
  // negative rotation, so both string lengths and signs are exercised.
  d.TextOverlays = {BatchTestsText(u"{title}", 0), BatchTestsText(u"line one\r\nline two", 45),
                    BatchTestsText(u"", -90)};
  // One overlay of each kind; the second has an empty file name between fields that are filled.
  d.ImageOverlays = {BatchTestsImage(SImageOverlay::eKindPicture, u"logo.png"),
                     BatchTestsImage(SImageOverlay::eKindQRCode, u"")};
  // The top bit is set, so a conversion on the way that cannot hold the full 32 bits would show.
  d.Reserved4 = 0xDEADBEEF;
  d.Reserved5 = 1;
  d.CustomMetadata = u"-XMP:Creator=Ann\r\n-IPTC:City={city}";
  BatchTestsTwoEffects(d.Effects);
  return d;
}

// One row of the field table: a name for the failure trace and a function that changes a fresh
// record in that field.
struct BatchTestsChange {
  const char* field;
  std::function<void(SData&)> change;
};

// One change per field, of the record and (in an overlay of each kind) of
// the overlays.
std::vector<BatchTestsChange> BatchTestsChanges() {
  // Turns a change of one text overlay into a change of a record by first giving the record a
  // single default overlay. The inner lambda captures f by value, because the parameter is gone by
  // the time the table is used.
  auto text = [](std::function<void(STextOverlay&)> f) {
    return [f](SData& d) {
      d.TextOverlays.resize(1);
      f(d.TextOverlays[0]);
    };
  };
  // The same wrapping for picture overlays, so that overlay rows and record rows share one
  // function type and run through one loop.
  auto image = [](std::function<void(SImageOverlay&)> f) {
    return [f](SData& d) {
      d.ImageOverlays.resize(1);
      f(d.ImageOverlays[0]);
    };
  };
  // Each value has to differ from the default, and many differ as little as possible: Flags is 400
  // against 401, ShadowAlign 4099 against 4100. The name template "{N}" against "{n}" and the font
  // "tahoma" against "Tahoma" also require string comparison to respect case. When a default
  // changes, the row for that field must be checked again.
  return {
      {"Unit", [](SData& d) { d.Unit = 20; }},
      {"Resolution", [](SData& d) { d.Resolution = 72.5f; }},
      {"ResolutionPerCm", [](SData& d) { d.ResolutionPerCm = 1; }},
      {"SortPreset", [](SData& d) { d.SortPreset = u"x"; }},
      {"Format", [](SData& d) { d.Format = 2; }},
      {"Quality", [](SData& d) { d.Quality = 86; }},
      {"Profile", [](SData& d) { d.Profile = 2; }},
      {"ProfileName", [](SData& d) { d.ProfileName = u"p"; }},
      {"ResizeMode", [](SData& d) { d.ResizeMode = 10; }},
      {"ResizeFlags", [](SData& d) { d.ResizeFlags = 0; }},
      {"Width", [](SData& d) { d.Width = 801; }},
      {"Height", [](SData& d) { d.Height = 601; }},
      {"Reserved1", [](SData& d) { d.Reserved1 = 5; }},
      {"SharpenRadius", [](SData& d) { d.SharpenRadius = 0.75; }},
      {"SharpenAmount", [](SData& d) { d.SharpenAmount = 101; }},
      {"SharpenThreshold", [](SData& d) { d.SharpenThreshold = 3; }},
      {"Rotation", [](SData& d) { d.Rotation = 0.5; }},
      {"MetadataFlags", [](SData& d) { d.MetadataFlags = 0; }},
      {"MetadataGroups", [](SData& d) { d.MetadataGroups = {0}; }},
      {"Reserved2", [](SData& d) { d.Reserved2 = {0}; }},
      {"Flags", [](SData& d) { d.Flags = 400; }},
      {"FolderTemplate", [](SData& d) { d.FolderTemplate = u"{p1}"; }},
      {"NameTemplate", [](SData& d) { d.NameTemplate = u"{N}"; }},
      {"Reserved3", [](SData& d) { d.Reserved3 = u" "; }},
      {"DuplicateMode", [](SData& d) { d.DuplicateMode = 1; }},
      {"SequenceStart", [](SData& d) { d.SequenceStart = 0; }},
      {"SequenceDigits", [](SData& d) { d.SequenceDigits = 2; }},
      {"CanvasMode", [](SData& d) { d.CanvasMode = 1; }},
      {"CanvasFlags", [](SData& d) { d.CanvasFlags = 4; }},
      {"CanvasWidth", [](SData& d) { d.CanvasWidth = 799; }},
      {"CanvasHeight", [](SData& d) { d.CanvasHeight = 799; }},
      {"CanvasMargins left", [](SData& d) { d.CanvasMargins[0] = 49; }},
      {"CanvasMargins bottom", [](SData& d) { d.CanvasMargins[3] = 49; }},
      {"CanvasAlign", [](SData& d) { d.CanvasAlign = 0x801; }},
      {"ImageLeft", [](SData& d) { d.ImageLeft = 1; }},
      {"ImageTop", [](SData& d) { d.ImageTop = 1; }},
      {"CanvasColor", [](SData& d) { d.CanvasColor = COLORREF(0x1E1E1F); }},
      {"CanvasBitmapFile", [](SData& d) { d.CanvasBitmapFile = u"a"; }},
      {"CanvasBitmapMode", [](SData& d) { d.CanvasBitmapMode = 2; }},
      {"BorderFlags", [](SData& d) { d.BorderFlags = 16; }},
      {"BorderWidth", [](SData& d) { d.BorderWidth = 1.5f; }},
      {"BorderColor", [](SData& d) { d.BorderColor = COLORREF(1); }},
      {"BorderBitmapFile", [](SData& d) { d.BorderBitmapFile = u"b"; }},
      {"ShadowOn", [](SData& d) { d.ShadowOn = 1; }},
      {"ShadowSize", [](SData& d) { d.ShadowSize = 11; }},
      {"ShadowSoftness", [](SData& d) { d.ShadowSoftness = 6; }},
      {"ShadowAlpha", [](SData& d) { d.ShadowAlpha = 76; }},
      {"ShadowColor", [](SData& d) { d.ShadowColor = COLORREF(2); }},
      {"ShadowAlign", [](SData& d) { d.ShadowAlign = 4099; }},
      {"TextOverlays", [](SData& d) { d.TextOverlays.resize(1); }},
      {"ImageOverlays", [](SData& d) { d.ImageOverlays.resize(1); }},
      {"Reserved4", [](SData& d) { d.Reserved4 = 1; }},
      {"Reserved5", [](SData& d) { d.Reserved5 = 1; }},
      {"CustomMetadata", [](SData& d) { d.CustomMetadata = u"-m"; }},
      {"Effects", [](SData& d) { BatchTestsTwoEffects(d.Effects); }},
      {"Effects' name", [](SData& d) { d.Effects.Name() = u"n"; }},
      {"text Flags", text([](STextOverlay& o) { o.Flags = 2; })},
      {"text BoxAlign", text([](STextOverlay& o) { o.BoxAlign = 0x401; })},
      {"text Padding", text([](STextOverlay& o) { o.Padding[2] = 1; })},
      {"text Margin", text([](STextOverlay& o) { o.Margin[1] = 1; })},
      {"text BackColor", text([](STextOverlay& o) { o.BackColor = COLORREF(0); })},
      {"text BackAlpha", text([](STextOverlay& o) { o.BackAlpha = 1; })},
      {"text TextAlpha", text([](STextOverlay& o) { o.TextAlpha = 1; })},
      {"text Left", text([](STextOverlay& o) { o.Left = 1; })},
      {"text Top", text([](STextOverlay& o) { o.Top = 1; })},
      {"text Width", text([](STextOverlay& o) { o.Width = 1; })},
      {"text Height", text([](STextOverlay& o) { o.Height = 1; })},
      {"text TextAlign", text([](STextOverlay& o) { o.TextAlign = 0x1004; })},
      {"text FontName", text([](STextOverlay& o) { o.FontName = u"tahoma"; })},
      {"text FontSize", text([](STextOverlay& o) { o.FontSize = 12.5f; })},
      {"text TextColor", text([](STextOverlay& o) { o.TextColor = COLORREF(3); })},
      {"text Style", text([](STextOverlay& o) { o.Style = 1; })},
      {"text Weight", text([](STextOverlay& o) { o.Weight = 1; })},
      {"text Text", text([](STextOverlay& o) { o.Text = u"t"; })},
      {"text Reserved", text([](STextOverlay& o) { o.Reserved = 1; })},
      {"text Rotation", text([](STextOverlay& o) { o.Rotation = 180; })},
      {"image Kind", image([](SImageOverlay& o) { o.Kind = 10; })},
      {"image Flags", image([](SImageOverlay& o) { o.Flags = 3; })},
      {"image Align", image([](SImageOverlay& o) { o.Align = 0x1001; })},
      {"image Left", image([](SImageOverlay& o) { o.Left = 1; })},
      {"image Top", image([](SImageOverlay& o) { o.Top = 1; })},
      {"image Width", image([](SImageOverlay& o) { o.Width = -1; })},
      {"image Height", image([](SImageOverlay& o) { o.Height = 1; })},
      {"image Margin", image([](SImageOverlay& o) { o.Margin[3] = 1; })},
      {"image Alpha", image([](SImageOverlay& o) { o.Alpha = 0; })},
      {"image File", image([](SImageOverlay& o) { o.File = u"f"; })},
      {"image QrText", image([](SImageOverlay& o) { o.QrText = u"q"; })},
      {"image QrSize", image([](SImageOverlay& o) { o.QrSize = 1; })},
      {"image QrBlock", image([](SImageOverlay& o) { o.QrBlock = 1; })},
  };
}

}  // namespace

TEST(RKBatchProcessorData, AFreshRecordHoldsTheDefaultsAndResetBringsThemBack) {
  const SData fresh;
  EXPECT_EQ(fresh.Unit, CRKBatchProcessor::eUnitPixels);
  EXPECT_EQ(fresh.Resolution, 72.0f);
  EXPECT_EQ(fresh.Flags, 401u);
  EXPECT_EQ(fresh.CanvasAlign, 2050u);
  EXPECT_EQ(fresh.ShadowAlign, 4100u);
  EXPECT_EQ(fresh.FolderTemplate, CString(u"{p0}"));
  EXPECT_EQ(fresh.NameTemplate, CString(u"{n}"));
  EXPECT_TRUE(fresh.Effects.Effects().empty());
  // Two fresh records are equal, effects and all, and store the same bytes.
  EXPECT_TRUE(fresh == SData());
  // Equality of the objects does not cover the stored form. Equal bytes also show that nothing
  // that varies from one object to the next, such as an unset member, gets into the file.
  EXPECT_EQ(BatchTestsStored(fresh), BatchTestsStored(SData()));
  EXPECT_EQ(STextOverlay().FontName, CString(u"Tahoma"));
  EXPECT_EQ(STextOverlay().BackColor, COLORREF(0xFFFFFFFF));
  EXPECT_EQ(SImageOverlay().Flags, 1u);

  // Starting from a record with all its fields changed makes Reset prove itself on each one: a
  // field it forgets keeps its changed value and the comparison with the fresh record fails.
  SData changed = BatchTestsEveryField();
  changed.Reset();
  EXPECT_TRUE(changed == fresh);
  // The overlays have a Reset of their own, which the record's Reset does not show to work, so
  // each type is checked separately.
  STextOverlay text = BatchTestsText(u"x", 10);
  text.Reset();
  EXPECT_TRUE(text == STextOverlay());
  SImageOverlay image = BatchTestsImage(10, u"y");
  image.Reset();
  EXPECT_TRUE(image == SImageOverlay());
}

TEST(RKBatchProcessorData, EveryFieldCountsInComparisonCopiesAndTheStoredRecord) {
  const SData fresh;
  // Each row gets a record of its own, so a change cannot hide behind an earlier one. The trace
  // names the field, since the failing line is the same for all of them.
  for (const BatchTestsChange& c : BatchTestsChanges()) {
    SCOPED_TRACE(c.field);
    SData changed;
    c.change(changed);
    EXPECT_FALSE(changed == fresh);
    // The copy constructor and the assignment are checked apart, because either could leave out a
    // field that the other handles.
    const SData copy(changed);
    EXPECT_TRUE(copy == changed);
    SData assigned;
    assigned = changed;
    EXPECT_TRUE(assigned == changed);
    // The target is fresh, so a field missing from Store or Load would stay at its default there
    // and differ from the changed record.
    SData loaded;
    ASSERT_TRUE(BatchTestsLoad(BatchTestsStored(changed), loaded));
    EXPECT_TRUE(loaded == changed);
  }
}

// The effects are reached through pointers, so a copy that took over the pointers would follow
// later changes of its source. Comparing right after copying could not show that, which is why the
// source is changed once both copies exist.
TEST(RKBatchProcessorData, CopiesKeepTheirOwnEffects) {
  SData source;
  BatchTestsTwoEffects(source.Effects);
  const SData copy(source);
  SData assigned;
  assigned = source;
  // Place 0 is the effect whose property 100 was set to 64. It becomes 10 in the source, while
  // both copies must still hold 64 and so differ from the source and equal each other.
  source.Effects.Effects()[0]->VXPGetProperty(100)->SetInt(10);
  EXPECT_FALSE(copy == source);
  EXPECT_FALSE(assigned == source);
  EXPECT_TRUE(copy == assigned);
}

TEST(RKBatchProcessorData, RecordsComeBackEqualFromMemoryAndFromAFile) {
  // Different counts for the two kinds, three and two, make a mix-up of the two overlay lists
  // visible.
  SData threeAndTwo;
  threeAndTwo.TextOverlays = {BatchTestsText(u"a", 0), BatchTestsText(u"b", 1), BatchTestsText(u"c", 2)};
  threeAndTwo.ImageOverlays = {BatchTestsImage(0, u"a.png"), BatchTestsImage(10, u"")};
  SData custom;
  custom.CustomMetadata = u"-XMP:Title={n}";
  SData effects;
  BatchTestsTwoEffects(effects.Effects);
  const struct {
    const char* what;
    SData record;
  } cases[] = {
      {"the defaults", SData()},
      {"every field changed", BatchTestsEveryField()},
      {"three text and two picture overlays", threeAndTwo},
      {"custom metadata", custom},
      {"two effects", effects},
  };
  // One folder serves all cases and lives until the test ends. Each case writes the same file name
  // again, so what is read back must come from the case just stored.
  testsupport::TestFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SData loaded;
    loaded.Width = 1;  // a loaded record holds the stored fields only
    ASSERT_TRUE(BatchTestsLoad(BatchTestsStored(c.record), loaded));
    EXPECT_TRUE(loaded == c.record);

    const std::u16string path = folder.Win(u"preset.bin");
    {
      // The writer is closed and gone before the file is opened for reading, so the load sees what
      // reached the disk and not data still held by the writer.
      CRKFile file;
      file.Create(path, false, 0, 0);
      EXPECT_TRUE(c.record.Store(&file));
      file.Close();
    }
    CRKFile file;
    file.Open(path, true, false, 0);
    // This load works on a fresh record and runs through the real file class, where reads and
    // positions do not come from memory.
    SData fromFile;
    EXPECT_TRUE(fromFile.Load(&file));
    EXPECT_TRUE(fromFile == c.record);
  }
}

TEST(RKBatchProcessorData, FreshRecordsStoreTheBytesOfTheirLayout) {
  // Round trips alone would still pass if Store and Load changed the layout together. Comparing
  // with fixed bytes catches that, and with it a break with presets already on disk.
  EXPECT_EQ(BatchTestsStored(SData()), BatchTestsVector(kBatchDefaultRecord));
  EXPECT_EQ(BatchTestsStored(STextOverlay()), BatchTestsVector(kBatchDefaultTextOverlay));
  EXPECT_EQ(BatchTestsStored(SImageOverlay()), BatchTestsVector(kBatchDefaultImageOverlay));
  // A record with one overlay of each kind is the record's bytes with the
  // overlays' bytes behind their counts.
  SData both;
  both.TextOverlays.resize(1);
  both.ImageOverlays.resize(1);
  // The expected bytes are assembled from the three default vectors instead of being stored by the
  // code under test.
  Bytes expected = BatchTestsVector(kBatchDefaultRecord);
  // Both counts are written before anything is inserted, while the offsets still match the vector.
  BatchTestsPutCount(expected, kBatchTextOverlaysOffset, 1);
  BatchTestsPutCount(expected, kBatchImageOverlaysOffset, 1);
  const Bytes text = BatchTestsVector(kBatchDefaultTextOverlay);
  const Bytes image = BatchTestsVector(kBatchDefaultImageOverlay);
  // The picture overlay list lies behind the text overlay list, so it is filled first. Inserting
  // the text overlay first would move the picture offset by the length of its bytes. The 4 steps
  // over the 32-bit count.
  expected.insert(expected.begin() + kBatchImageOverlaysOffset + 4, image.begin(), image.end());
  expected.insert(expected.begin() + kBatchTextOverlaysOffset + 4, text.begin(), text.end());
  EXPECT_EQ(BatchTestsStored(both), expected);
}

TEST(RKBatchProcessorData, OlderVersionsReadWithTheFieldsTheyLack) {
  // The expected records state only what the stored vector sets away from the defaults. Whatever
  // the old version lacks is left alone here and must therefore load as its default.
  SData version1;
  version1.Unit = CRKBatchProcessor::eUnitInches;
  version1.Resolution = 300;
  version1.SortPreset = u"by date";
  version1.Width = 4.5f;
  version1.NameTemplate = u"{n}-web";
  // Four different bytes, so a wrong byte order or a field read one byte off changes the value.
  version1.Reserved5 = 0x01020304;
  version1.TextOverlays.resize(1);
  version1.TextOverlays[0].Text = u"Ann";
  version1.TextOverlays[0].FontSize = 20;
  version1.ImageOverlays.resize(1);
  version1.ImageOverlays[0].File = u"logo.png";

  SData version2;
  version2.CustomMetadata = u"-XMP:Title={n}";
  version2.Reserved4 = 7;
  version2.MetadataGroups = {3, 9};
  version2.TextOverlays.resize(1);
  version2.TextOverlays[0].Text = u"Bo";
  // Version 2 overlays already store Reserved, so it must be read here, while Rotation has to fall
  // back to its default.
  version2.TextOverlays[0].Reserved = 5;

  const struct {
    const char* what;
    Bytes bytes;
    SData expected;
  } cases[] = {
      {"version 1: no custom metadata, no effects, a text overlay without Reserved and Rotation",
       BatchTestsVector(kBatchRecordVersion1), version1},
      {"version 2: no effects, a text overlay without Rotation", BatchTestsVector(kBatchRecordVersion2), version2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // What the record held before does not survive the load.
    SData loaded = BatchTestsEveryField();
    // The target was full of foreign values, including custom metadata, effects and three text
    // overlays. Each field the old version does not store must be set back explicitly by the load,
    // or it would survive and fail the comparison.
    ASSERT_TRUE(BatchTestsLoad(c.bytes, loaded));
    EXPECT_TRUE(loaded == c.expected);
    EXPECT_TRUE(loaded.Effects.Effects().empty());
    EXPECT_TRUE(loaded.Effects.GUID().IsEmpty());
  }

  // An overlay loaded on its own follows the same rule: this one holds Reserved 9 and Rotation 30
  // beforehand, and both must be 0 after reading a version that has neither.
  STextOverlay old = BatchTestsText(u"new", 30);
  ASSERT_TRUE(BatchTestsLoad(BatchTestsVector(kBatchTextOverlayVersion1), old));
  STextOverlay expected;
  expected.Text = u"old";
  expected.FontName = u"Serif";
  expected.Padding = {1, 2, 3, 4};
  EXPECT_TRUE(old == expected);
  EXPECT_EQ(old.Reserved, 0);
  EXPECT_EQ(old.Rotation, 0);
}

TEST(RKBatchProcessorData, ARecordCutAnywhereIsRefusedAndLeftAsItWas) {
  const Bytes whole = BatchTestsStored(BatchTestsEveryField());
  const SData before = BatchTestsEveryField();
  SData loaded;
  // The uncut bytes must load first. Otherwise every refusal below could have a cause other than
  // the cut.
  ASSERT_TRUE(BatchTestsLoad(whole, loaded));
  // The cuts run from no bytes at all to one byte short of the whole, so they also fall exactly
  // between two fields or two overlays, where each value read so far is complete.
  for (size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE("cut after byte " + std::to_string(size));
    SData target = before;
    // ASSERT stops at the first bad cut, since one mistake would otherwise be reported for a long
    // run of sizes.
    ASSERT_FALSE(BatchTestsLoad(Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(size)), target));
    // Even when only the last byte is missing, and nearly the whole record has been read, the
    // target must equal what it was. Load must not leave a partly read record behind.
    ASSERT_TRUE(target == before);
  }
  // The overlays on their own, cut at every byte too.
  const struct {
    const char* what;
    Bytes bytes;
    // The two overlay types are hidden behind a function, so one loop can cut both although each
    // needs its own target type.
    std::function<bool(const Bytes&)> load;
  } overlays[] = {
      {"text overlay", BatchTestsStored(BatchTestsText(u"cut me", 5)),
       [](const Bytes& b) {
         STextOverlay o;
         return BatchTestsLoad(b, o);
       }},
      {"picture overlay", BatchTestsStored(BatchTestsImage(0, u"cut.png")),
       [](const Bytes& b) {
         SImageOverlay o;
         return BatchTestsLoad(b, o);
       }},
  };
  for (const auto& o : overlays) {
    SCOPED_TRACE(o.what);
    EXPECT_TRUE(o.load(o.bytes));
    for (size_t size = 0; size < o.bytes.size(); ++size)
      ASSERT_FALSE(o.load(Bytes(o.bytes.begin(), o.bytes.begin() + static_cast<ptrdiff_t>(size)))) << size;
  }
}

TEST(RKBatchProcessorData, HugeCountsAndNewerVersionsAreRefused) {
  // Each case damages one place of the default record and leaves the rest valid, so the refusal
  // can be traced to that number.
  const struct {
    const char* what;
    size_t offset;
    bool word;  // a 16-bit version word, else a 32-bit count
    // 0x7FFFFFFF is the largest positive signed 32-bit number, so a test for negative counts does
    // not stop it. Multiplied by four in 32 bits it would wrap to 0xFFFFFFFC, so a size check has
    // to allow for overflow. The count of 1 is the opposite case: it looks plausible, and the
    // refusal has to come from the bytes that follow it.
    unsigned int value;
  } cases[] = {
      {"metadata groups", kBatchMetadataGroupsOffset, false, 0x7FFFFFFF},
      {"the second list of numbers", kBatchReserved2Offset, false, 0x7FFFFFFF},
      {"text overlays", kBatchTextOverlaysOffset, false, 0x7FFFFFFF},
      {"picture overlays", kBatchImageOverlaysOffset, false, 0x7FFFFFFF},
      {"one text overlay more than stored", kBatchTextOverlaysOffset, false, 1},
      {"effects", kBatchEffectCountOffset, false, 0x7FFFFFFF},
      {"record version 4", 0, true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = BatchTestsVector(kBatchDefaultRecord);
    if (c.word) {
      // The version takes 16 bits. Writing it through the 32-bit helper would also overwrite the
      // two bytes behind it and damage a second field.
      const WORD version = static_cast<WORD>(c.value);
      std::memcpy(bytes.data() + c.offset, &version, sizeof(version));
    } else {
      BatchTestsPutCount(bytes, c.offset, c.value);
    }
    SData target = BatchTestsEveryField();
    EXPECT_FALSE(BatchTestsLoad(bytes, target));
    EXPECT_TRUE(target == BatchTestsEveryField());
  }
  Bytes text = BatchTestsVector(kBatchDefaultTextOverlay);
  // The overlays carry versions of their own, independent of the record's. Version 4 is one above
  // the newest text overlay version, and 2 below is one above the newest picture overlay version.
  text[0] = 4;
  STextOverlay textTarget;
  EXPECT_FALSE(BatchTestsLoad(text, textTarget));
  Bytes image = BatchTestsVector(kBatchDefaultImageOverlay);
  image[0] = 2;
  SImageOverlay imageTarget;
  EXPECT_FALSE(BatchTestsLoad(image, imageTarget));
}

TEST(RKBatchProcessorData, MetadataGroupsAndSequenceDigitsAsARunReadsThem) {
  SData d;
  // The list is deliberately not in ascending order, with one match in the middle and one at the
  // end, so the search must not rely on sorting.
  d.MetadataGroups = {4, 16, 2};
  EXPECT_TRUE(d.HasMetadataGroup(16));
  EXPECT_TRUE(d.HasMetadataGroup(2));
  EXPECT_FALSE(d.HasMetadataGroup(3));
  EXPECT_FALSE(SData().HasMetadataGroup(0));
  const struct {
    int stored, used;
  } digits[] = {{-5, 1}, {0, 1}, {1, 1}, {7, 7}, {15, 15}, {16, 15}, {1000, 15}};
  for (const auto& c : digits) {
    d.SequenceDigits = c.stored;
    EXPECT_EQ(d.ClampedSequenceDigits(), c.used) << c.stored;
  }
}

TEST(RKBatchProcessorUnits, LengthsInPixelsAtEachUnitAndResolution) {
  // A length is brought to inches and multiplied by the resolution per inch: 25.4 mm is 1 inch,
  // which gives 300 pixels at 300. With a resolution of 100 per cm, 5 mm is half a centimetre and
  // gives 50.
  const struct {
    int unit;
    float resolution;
    int perCm;
    float value, pixels;
  } cases[] = {
      {CRKBatchProcessor::eUnitPixels, 300, 0, 123.5f, 123.5f},
      {CRKBatchProcessor::eUnitInches, 300, 0, 2, 600},
      {CRKBatchProcessor::eUnitCentimeters, 300, 0, 2.54f, 300},
      {CRKBatchProcessor::eUnitMillimeters, 300, 0, 25.4f, 300},
      // Per centimetre: 100 per cm is 254 per inch.
      {CRKBatchProcessor::eUnitPixels, 100, 1, 40, 40},
      {CRKBatchProcessor::eUnitInches, 100, 1, 1, 254},
      {CRKBatchProcessor::eUnitCentimeters, 100, 1, 3, 300},
      {CRKBatchProcessor::eUnitMillimeters, 100, 1, 5, 50},
      // A unit the record cannot have gives 0.
      {0, 300, 0, 50, 0},
      {25, 300, 0, 50, 0},
      // A resolution of 0 or below (typed, or read from an old preset)
      // gives 0 pixels, never infinity or NaN; pixels need no resolution.
      {CRKBatchProcessor::eUnitInches, 0, 0, 2, 0},
      {CRKBatchProcessor::eUnitCentimeters, -72, 1, 2, 0},
      {CRKBatchProcessor::eUnitMillimeters, NAN, 0, 2, 0},
      {CRKBatchProcessor::eUnitPixels, 0, 0, 64, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("unit " + std::to_string(c.unit) + " at " + std::to_string(c.resolution) +
                 (c.perCm ? " per cm" : " per inch") + ", value " + std::to_string(c.value));
    SData d;
    // Here unit and resolution are read from the record itself, unlike ConvertUnits, which takes
    // them as arguments. NaN is among the resolutions because comparisons with it are false: a
    // check for "0 or below" would let it pass.
    d.Unit = c.unit;
    d.Resolution = c.resolution;
    d.ResolutionPerCm = c.perCm;
    EXPECT_NEAR(CRKBatchProcessor::ToPixels(d, c.value), c.pixels, 1e-3);
    // The overload with two references converts in place. The second value is twice the first, so
    // mixing up the two would show, and its tolerance is doubled to match.
    float x = c.value, y = 2 * c.value;
    CRKBatchProcessor::ToPixels(d, x, y);
    EXPECT_NEAR(x, c.pixels, 1e-3);
    EXPECT_NEAR(y, 2 * c.pixels, 2e-3);
  }
}

TEST(RKBatchProcessorUnits, ConvertingReachesEveryLengthAndNothingElse) {
  // The record still has ResolutionPerCm set to 1. It plays no part in the conversion, because
  // ConvertUnits takes its resolutions per inch from the arguments.
  SData d = BatchTestsEveryField();
  d.Unit = CRKBatchProcessor::eUnitPixels;
  SData expected = d;
  // 300 pixels at 300 per inch are one inch at any resolution: every
  // length divided by 300.
  auto scale = [](float& v) { v /= 300; };
  // A new length in the record has to be added both to this list and to the comparisons below,
  // otherwise a conversion that misses it goes unnoticed.
  for (float* v : {&expected.Width, &expected.Height, &expected.CanvasWidth, &expected.CanvasHeight,
                   &expected.ImageLeft, &expected.ImageTop, &expected.BorderWidth, &expected.ShadowSize})
    scale(*v);
  for (float& v : expected.CanvasMargins) scale(v);
  for (auto& o : expected.TextOverlays) {
    for (float& v : o.Padding) scale(v);
    for (float& v : o.Margin) scale(v);
    for (float* v : {&o.Left, &o.Top, &o.Width, &o.Height}) scale(*v);
  }
  // Negative values scale like the others: the width of -1 becomes -1/300. QrSize is a length as
  // well.
  for (auto& o : expected.ImageOverlays) {
    for (float* v : {&o.Left, &o.Top, &o.Width, &o.Height, &o.QrSize}) scale(*v);
    for (float& v : o.Margin) scale(v);
  }
  // The arguments are old resolution, old unit, new unit, new resolution. The width of 1600 pixels
  // becomes 1600 / 300, about 5.333 inches.
  d.ConvertUnits(300, CRKBatchProcessor::eUnitPixels, CRKBatchProcessor::eUnitInches, 300);
  // Floats by value would fail on the last bit: compare through the
  // stored lengths one by one.
  auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(b)); };
  EXPECT_TRUE(near(d.Width, expected.Width) && near(d.Height, expected.Height));
  EXPECT_TRUE(near(d.CanvasWidth, expected.CanvasWidth) && near(d.CanvasHeight, expected.CanvasHeight));
  EXPECT_TRUE(near(d.ImageLeft, expected.ImageLeft) && near(d.ImageTop, expected.ImageTop));
  EXPECT_TRUE(near(d.BorderWidth, expected.BorderWidth) && near(d.ShadowSize, expected.ShadowSize));
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(near(d.CanvasMargins[i], expected.CanvasMargins[i])) << i;
  for (size_t k = 0; k < d.TextOverlays.size(); ++k) {
    const auto &a = d.TextOverlays[k], &b = expected.TextOverlays[k];
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(near(a.Padding[i], b.Padding[i]) && near(a.Margin[i], b.Margin[i]));
    EXPECT_TRUE(near(a.Left, b.Left) && near(a.Top, b.Top) && near(a.Width, b.Width) && near(a.Height, b.Height));
    // The font size is in points, not a length of the record.
    EXPECT_EQ(a.FontSize, b.FontSize);
  }
  for (size_t k = 0; k < d.ImageOverlays.size(); ++k) {
    const auto &a = d.ImageOverlays[k], &b = expected.ImageOverlays[k];
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(near(a.Margin[i], b.Margin[i]));
    EXPECT_TRUE(near(a.Left, b.Left) && near(a.Top, b.Top) && near(a.Width, b.Width) && near(a.Height, b.Height));
    EXPECT_TRUE(near(a.QrSize, b.QrSize));
  }
  // Everything that is not a length stays, the unit field included: the
  // option pages set it.
  SData lengthsBack = d;
  // Converting back gives the non-length fields a second chance to be altered, so the checks below
  // cover both directions. Unit must still read pixels although the lengths were in inches in
  // between.
  lengthsBack.ConvertUnits(300, CRKBatchProcessor::eUnitInches, CRKBatchProcessor::eUnitPixels, 300);
  EXPECT_EQ(lengthsBack.Unit, CRKBatchProcessor::eUnitPixels);
  EXPECT_EQ(lengthsBack.Resolution, 300.0f);
  EXPECT_EQ(lengthsBack.TextOverlays[1].FontSize, 18.5f);
  EXPECT_EQ(lengthsBack.SharpenRadius, 1.25);
  EXPECT_EQ(lengthsBack.Rotation, 90.0);
}

TEST(RKBatchProcessorUnits, ConvertingBetweenUnitsAndResolutions) {
  constexpr int in = CRKBatchProcessor::eUnitInches, cm = CRKBatchProcessor::eUnitCentimeters,
                mm = CRKBatchProcessor::eUnitMillimeters, px = CRKBatchProcessor::eUnitPixels;
  // A length goes to pixels at the old resolution and from there to the new unit at the new one,
  // so the pixel size is what stays constant. One inch at 300 is 300 pixels, which at 150 makes 2
  // inches. To pixels only the old resolution counts: one inch at 300 gives 300 pixels although
  // the new resolution is 72. Unusable input leaves lengths unchanged here, whereas ToPixels
  // returns 0.
  const struct {
    const char* what;
    float oldResolution;
    int oldUnit, newUnit;
    float newResolution;
    float width, converted;
  } cases[] = {
      {"pixels to inches", 300, px, in, 300, 600, 2},
      {"inches to pixels", 300, in, px, 300, 2, 600},
      {"centimetres to pixels", 300, cm, px, 300, 2.54f, 300},
      {"millimetres to pixels", 300, mm, px, 300, 25.4f, 300},
      {"pixels to millimetres", 300, px, mm, 300, 300, 25.4f},
      {"inches to centimetres", 72, in, cm, 72, 1, 2.54f},
      {"centimetres to millimetres", 72, cm, mm, 72, 1.5f, 15},
      // A resolution per centimetre reaches the conversion per inch: 118.11
      // per cm is 300 per inch.
      {"inches at 300 per inch to pixels", 118.11f * 2.54f, in, px, 72, 1, 300},
      {"inches at one resolution to inches at another", 300, in, in, 150, 1, 2},
      {"pixels stay pixels at any resolution", 300, px, px, 72, 640, 640},
      {"equal units and resolutions change nothing", 96, cm, cm, 96, 3.3f, 3.3f},
      // Without a usable resolution or unit the lengths stay.
      {"a new resolution of 0", 300, px, in, 0, 600, 600},
      {"an old resolution of 0", 0, in, px, 300, 2, 2},
      {"a negative resolution", 300, cm, in, -1, 5, 5},
      {"an unknown old unit", 300, 40, px, 300, 5, 5},
      {"an unknown new unit", 300, in, 2, 300, 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SData d;
    d.Width = c.width;
    // The same length is placed in the record and in an overlay, so a conversion that stops at the
    // record's own fields fails.
    d.TextOverlays.resize(1);
    d.TextOverlays[0].Left = c.width;
    SData expected = d;
    expected.Width = c.converted;
    expected.TextOverlays[0].Left = c.converted;
    d.ConvertUnits(c.oldResolution, c.oldUnit, c.newUnit, c.newResolution);
    // The allowance grows with the result: 0.3 for 300 pixels, and 0.001 for results up to 1. The
    // resolution computed as 118.11 * 2.54 is about 299.9994 and needs that room.
    EXPECT_NEAR(d.Width, c.converted, 1e-3f * std::max(1.0f, c.converted));
    EXPECT_NEAR(d.TextOverlays[0].Left, c.converted, 1e-3f * std::max(1.0f, c.converted));
    // The whole records can be compared only when nothing is meant to change. In the other cases
    // the remaining lengths, still at their defaults, are converted too, and the expected record
    // does not follow them.
    if (c.width == c.converted) {
      EXPECT_TRUE(d == expected);
    }
  }
}
