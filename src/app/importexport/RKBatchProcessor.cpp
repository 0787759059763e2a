// CRKBatchProcessor (RKBatchProcessor.h): the options record and its
// overlays, their stored form in every version, and the conversion of their
// lengths between units and into pixels.
#include "src/app/importexport/RKBatchProcessor.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "imaging/VXPIP.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/settings/RKVarContext.h"

namespace {

// The smallest stored overlays (their first versions with empty texts), so
// that a count is checked against the bytes left before anything is read.
constexpr UINT kBatchProcessorEmptyText = 8;
// Adds up to 100 bytes, in the order BatchProcessorReadText reads them. Reserved and Rotation are
// left out because version 1 does not hold them; counting them would set the minimum above the
// size of a valid old record.
constexpr UINT kBatchProcessorMinTextOverlay = 2 + 4 + 4 + 16 + 16 + 4 + 1 + 1 + 16 + 4 + kBatchProcessorEmptyText + 4 +
                                               4 + 4 + 4 + kBatchProcessorEmptyText;
// Adds up to 71 bytes: the version word, three 4-byte fields, four lengths, four margins, the
// opacity byte, two empty texts, the QR size and the module size.
constexpr UINT kBatchProcessorMinImageOverlay = 2 + 4 + 4 + 4 + 16 + 16 + 1 + 2 * kBatchProcessorEmptyText + 4 + 4;
// Versions of the options record and of text overlays that added fields.
constexpr WORD kBatchProcessorCustomMetadataVersion = 2;
// A record below this version ends before the effects, and its queue stays the empty one SData's
// constructor made.
constexpr WORD kBatchProcessorEffectsVersion = 3;
constexpr WORD kBatchProcessorTextReservedVersion = 2;
constexpr WORD kBatchProcessorTextRotationVersion = 3;

void BatchProcessorWarn(const char16_t* text, int line) { CRKBatchProcessor::LogWarning(text, RK_SOURCE_FILE, line); }

// Runs one stream operation: the stream's failures (an exception of any
// kind) become false and a log entry.
template <typename Step>
bool BatchProcessorStreamStep(Step step, int line) {
  return CRKBatchProcessor::Guarded(step, RK_SOURCE_FILE, line);
}

// A record's version word; false (logged) for one newer than this program
// writes, whose fields it cannot know.
bool BatchProcessorReadVersion(CRKFile& file, WORD newest, WORD& version, const char16_t* refusal) {
  // The version is the first thing in each record, so a refusal comes before any field has been
  // read.
  file >> version;
  if (version <= newest) return true;
  BatchProcessorWarn(refusal, __LINE__);
  return false;
}

void BatchProcessorPut(CRKFile& file, COLORREF color) { file << static_cast<unsigned int>(color); }
// The four floats are stored without a count, 16 bytes in all, which the minimum sizes above rely
// on.
void BatchProcessorPut(CRKFile& file, const std::array<float, 4>& values) {
  for (float v : values) file << v;
}
void BatchProcessorGet(CRKFile& file, COLORREF& color) {
  // Read through an unsigned int to match the type BatchProcessorPut writes; both sides must keep
  // the same width or each field after the color would shift.
  unsigned int value = 0;
  file >> value;
  color = COLORREF(value);
}
void BatchProcessorGet(CRKFile& file, std::array<float, 4>& values) {
  for (float& v : values) file >> v;
}

// Reads a stored list of overlays: the count, checked against the bytes
// left, then each record read whole.
template <typename Overlay>
bool BatchProcessorReadOverlays(CRKFile& file, UINT minBytesEach, std::vector<Overlay>& overlays) {
  const DWORD count = file.ReadCount(minBytesEach);
  overlays.clear();
  // Room is reserved only after ReadCount, so a damaged count cannot ask for memory out of
  // proportion to the stream: 710 bytes left can hold at most 10 picture overlays of 71 bytes.
  overlays.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    Overlay overlay;
    // A record carries no length of its own, so one that fails cannot be skipped; the whole list
    // is given up.
    if (!overlay.Load(&file)) return false;
    overlays.push_back(std::move(overlay));
  }
  return true;
}

template <typename Overlay>
bool BatchProcessorWriteOverlays(CRKFile& file, const std::vector<Overlay>& overlays) {
  // The count goes out before the records. If one of them fails, all_of stops there and what was
  // already written stays in the stream, so after false the caller must not treat the stream as a
  // complete list.
  file << static_cast<unsigned int>(overlays.size());
  return std::all_of(overlays.begin(), overlays.end(), [&file](const Overlay& o) { return o.Store(&file); });
}

bool BatchProcessorWriteText(CRKFile& file, const CRKBatchProcessor::STextOverlay& o) {
  // The order of the fields is the stored format and must match BatchProcessorReadText. A new
  // field goes at the end with a higher kVersion, as Reserved and Rotation do; put in the middle,
  // it would shift everything behind it for older records.
  file << CRKBatchProcessor::STextOverlay::kVersion << static_cast<unsigned int>(o.Flags)
       << static_cast<unsigned int>(o.BoxAlign);
  BatchProcessorPut(file, o.Padding);
  BatchProcessorPut(file, o.Margin);
  BatchProcessorPut(file, o.BackColor);
  file << o.BackAlpha << o.TextAlpha << o.Left << o.Top << o.Width << o.Height << static_cast<unsigned int>(o.TextAlign)
       << o.FontName << o.FontSize;
  BatchProcessorPut(file, o.TextColor);
  file << static_cast<unsigned int>(o.Style) << static_cast<unsigned int>(o.Weight) << o.Text << o.Reserved
       << o.Rotation;
  return true;
}

bool BatchProcessorReadText(CRKFile& file, CRKBatchProcessor::STextOverlay& o) {
  WORD version = 0;
  if (!BatchProcessorReadVersion(file, CRKBatchProcessor::STextOverlay::kVersion, version,
                                 u"A text overlay of a newer version is not read"))
    return false;
  file >> o.Flags >> o.BoxAlign;
  BatchProcessorGet(file, o.Padding);
  BatchProcessorGet(file, o.Margin);
  BatchProcessorGet(file, o.BackColor);
  file >> o.BackAlpha >> o.TextAlpha >> o.Left >> o.Top >> o.Width >> o.Height >> o.TextAlign >> o.FontName >>
      o.FontSize;
  BatchProcessorGet(file, o.TextColor);
  file >> o.Style >> o.Weight >> o.Text;
  // Fields an older version lacks keep the defaults of the fresh overlay Load passes in. Version 1
  // stops after Text, version 2 adds Reserved, and version 3 adds Rotation too.
  if (version >= kBatchProcessorTextReservedVersion) file >> o.Reserved;
  if (version >= kBatchProcessorTextRotationVersion) file >> o.Rotation;
  return true;
}

bool BatchProcessorWriteImage(CRKFile& file, const CRKBatchProcessor::SImageOverlay& o) {
  file << CRKBatchProcessor::SImageOverlay::kVersion << o.Kind << static_cast<unsigned int>(o.Flags)
       << static_cast<unsigned int>(o.Align) << o.Left << o.Top << o.Width << o.Height;
  BatchProcessorPut(file, o.Margin);
  file << o.Alpha << o.File << o.QrText << o.QrSize << static_cast<unsigned int>(o.QrBlock);
  return true;
}

bool BatchProcessorReadImage(CRKFile& file, CRKBatchProcessor::SImageOverlay& o) {
  WORD version = 0;
  if (!BatchProcessorReadVersion(file, CRKBatchProcessor::SImageOverlay::kVersion, version,
                                 u"A picture overlay of a newer version is not read"))
    return false;
  // No field depends on the version here, so each version that is accepted must have exactly this
  // layout.
  file >> o.Kind >> o.Flags >> o.Align >> o.Left >> o.Top >> o.Width >> o.Height;
  BatchProcessorGet(file, o.Margin);
  file >> o.Alpha >> o.File >> o.QrText >> o.QrSize >> o.QrBlock;
  return true;
}

bool BatchProcessorWriteData(CRKFile& file, const CRKBatchProcessor::SData& d) {
  // The version written is the current one whatever the record was loaded from, so storing an old
  // record again brings it to the newest form.
  file << CRKBatchProcessor::SData::kVersion << d.Unit << d.Resolution << d.ResolutionPerCm << d.SortPreset << d.Format
       << d.Quality << d.Profile << d.ProfileName << d.ResizeMode << static_cast<unsigned int>(d.ResizeFlags) << d.Width
       << d.Height << d.Reserved1 << d.SharpenRadius << d.SharpenAmount << d.SharpenThreshold << d.Rotation
       << static_cast<unsigned int>(d.MetadataFlags) << d.MetadataGroups << d.Reserved2
       << static_cast<unsigned int>(d.Flags) << d.FolderTemplate << d.NameTemplate << d.Reserved3 << d.DuplicateMode
       << d.SequenceStart << d.SequenceDigits << d.CanvasMode << static_cast<unsigned int>(d.CanvasFlags)
       << d.CanvasWidth << d.CanvasHeight;
  BatchProcessorPut(file, d.CanvasMargins);
  file << static_cast<unsigned int>(d.CanvasAlign) << d.ImageLeft << d.ImageTop;
  BatchProcessorPut(file, d.CanvasColor);
  file << d.CanvasBitmapFile << d.CanvasBitmapMode << static_cast<unsigned int>(d.BorderFlags) << d.BorderWidth;
  BatchProcessorPut(file, d.BorderColor);
  file << d.BorderBitmapFile << d.ShadowOn << d.ShadowSize << d.ShadowSoftness << d.ShadowAlpha;
  BatchProcessorPut(file, d.ShadowColor);
  file << static_cast<unsigned int>(d.ShadowAlign);
  // Each list stores its own count and each overlay its own version, so an overlay's format can
  // grow without raising the version of the whole record.
  if (!BatchProcessorWriteOverlays(file, d.TextOverlays) || !BatchProcessorWriteOverlays(file, d.ImageOverlays))
    return false;
  file << static_cast<unsigned int>(d.Reserved4) << static_cast<unsigned int>(d.Reserved5) << d.CustomMetadata;
  // The effects come last because they were the last addition; a reader of an older version's
  // record simply stops before them.
  return d.Effects.Store(&file);
}

bool BatchProcessorReadData(CRKFile& file, CRKBatchProcessor::SData& d) {
  WORD version = 0;
  if (!BatchProcessorReadVersion(file, CRKBatchProcessor::SData::kVersion, version,
                                 u"Image export options of a newer version are not read"))
    return false;
  file >> d.Unit >> d.Resolution >> d.ResolutionPerCm >> d.SortPreset >> d.Format >> d.Quality >> d.Profile >>
      d.ProfileName >> d.ResizeMode >> d.ResizeFlags >> d.Width >> d.Height >> d.Reserved1 >> d.SharpenRadius >>
      d.SharpenAmount >> d.SharpenThreshold >> d.Rotation >> d.MetadataFlags >> d.MetadataGroups >> d.Reserved2 >>
      d.Flags >> d.FolderTemplate >> d.NameTemplate >> d.Reserved3 >> d.DuplicateMode >> d.SequenceStart >>
      d.SequenceDigits >> d.CanvasMode >> d.CanvasFlags >> d.CanvasWidth >> d.CanvasHeight;
  BatchProcessorGet(file, d.CanvasMargins);
  file >> d.CanvasAlign >> d.ImageLeft >> d.ImageTop;
  BatchProcessorGet(file, d.CanvasColor);
  file >> d.CanvasBitmapFile >> d.CanvasBitmapMode >> d.BorderFlags >> d.BorderWidth;
  BatchProcessorGet(file, d.BorderColor);
  file >> d.BorderBitmapFile >> d.ShadowOn >> d.ShadowSize >> d.ShadowSoftness >> d.ShadowAlpha;
  BatchProcessorGet(file, d.ShadowColor);
  file >> d.ShadowAlign;
  // The text overlays come first, as they were written. If they fail, the picture overlays are not
  // tried, since the stream no longer stands at a known place.
  if (!BatchProcessorReadOverlays(file, kBatchProcessorMinTextOverlay, d.TextOverlays) ||
      !BatchProcessorReadOverlays(file, kBatchProcessorMinImageOverlay, d.ImageOverlays))
    return false;
  file >> d.Reserved4 >> d.Reserved5;
  // Version 1 ends with Reserved5, version 2 adds the custom metadata, and version 3 adds the
  // effects after it.
  if (version >= kBatchProcessorCustomMetadataVersion) file >> d.CustomMetadata;
  return version < kBatchProcessorEffectsVersion || d.Effects.Load(&file, true);
}

// The queue of a record without effects: no effect, name or id, so that
// two fresh records compare equal and store the same bytes.
void BatchProcessorResetEffects(VXPIPEffectQueue& effects) {
  effects.Effects().clear();
  effects.Name().Empty();
  effects.GUID().Empty();
}

// The unit is a plain number from a stored preset and may be anything. Callers ask here first,
// because the two conversions below treat an unknown unit like pixels.
bool BatchProcessorKnownUnit(int unit) {
  switch (unit) {
    case CRKBatchProcessor::eUnitPixels:
    case CRKBatchProcessor::eUnitCentimeters:
    case CRKBatchProcessor::eUnitInches:
    case CRKBatchProcessor::eUnitMillimeters:
      return true;
    default:
      return false;
  }
}

// A length of a known unit as pixels at a resolution per inch, and back.
float BatchProcessorUnitToPixels(float v, int unit, float perInch) {
  // For example, 2.54 cm, 1 inch and 25.4 mm at 300 per inch each give 300 pixels; the result is
  // not rounded.
  switch (unit) {
    case CRKBatchProcessor::eUnitCentimeters:
      return v * perInch / 2.54f;
    case CRKBatchProcessor::eUnitInches:
      return v * perInch;
    case CRKBatchProcessor::eUnitMillimeters:
      return v * perInch / 25.4f;
    default:
      return v;
  }
}

float BatchProcessorPixelsToUnit(float v, int unit, float perInch) {
  // Divides by the resolution, so the caller must have ruled out 0. For example, 300 pixels at 150
  // per inch are 2 inches, or 5.08 cm.
  switch (unit) {
    case CRKBatchProcessor::eUnitCentimeters:
      return v / perInch * 2.54f;
    case CRKBatchProcessor::eUnitInches:
      return v / perInch;
    case CRKBatchProcessor::eUnitMillimeters:
      return v / perInch * 25.4f;
    default:
      return v;
  }
}

// Also false for NaN: a resolution read from a damaged preset.
bool BatchProcessorUsableResolution(float perInch) { return perInch > 0 && std::isfinite(perInch); }

// Every length of the record and of its overlays, in one list, so that a
// conversion reaches them all.
template <typename Record, typename Visit>
void BatchProcessorEachLength(Record& d, Visit visit) {
  // A new length field must be added to this function, or ConvertUnits would leave its number in
  // the old unit. FontSize, ShadowSoftness and QrBlock are not visited and keep their numbers.
  for (float* v : {&d.Width, &d.Height, &d.CanvasWidth, &d.CanvasHeight, &d.ImageLeft, &d.ImageTop, &d.BorderWidth,
                   &d.ShadowSize})
    visit(*v);
  for (float& v : d.CanvasMargins) visit(v);
  for (auto& o : d.TextOverlays) {
    for (float& v : o.Padding) visit(v);
    for (float& v : o.Margin) visit(v);
    for (float* v : {&o.Left, &o.Top, &o.Width, &o.Height}) visit(*v);
  }
  for (auto& o : d.ImageOverlays) {
    for (float* v : {&o.Left, &o.Top, &o.Width, &o.Height, &o.QrSize}) visit(*v);
    for (float& v : o.Margin) visit(v);
  }
}

// Shared by the whole process and not reset here, so the warning in ToPixels appears once, not
// once for each run or record; atomic, so that two threads cannot both log it.
std::atomic<bool> g_batchProcessorResolutionLogged{false};

}  // namespace

// ---- the overlays

bool CRKBatchProcessor::STextOverlay::Store(CRKFile* file) const {
  // A null file gives false without a log entry; failures inside the step are logged by the guard.
  return file && BatchProcessorStreamStep([&] { return BatchProcessorWriteText(*file, *this); }, __LINE__);
}

bool CRKBatchProcessor::STextOverlay::Load(CRKFile* file) {
  // Read into a fresh overlay, so that a failure halfway leaves this one unchanged and fields
  // missing from an older version get their defaults, not the values held before.
  STextOverlay work;
  if (!file || !BatchProcessorStreamStep([&] { return BatchProcessorReadText(*file, work); }, __LINE__)) return false;
  *this = std::move(work);
  return true;
}

bool CRKBatchProcessor::SImageOverlay::Store(CRKFile* file) const {
  return file && BatchProcessorStreamStep([&] { return BatchProcessorWriteImage(*file, *this); }, __LINE__);
}

bool CRKBatchProcessor::SImageOverlay::Load(CRKFile* file) {
  // As for text overlays, this one is replaced only once the whole record has been read.
  SImageOverlay work;
  if (!file || !BatchProcessorStreamStep([&] { return BatchProcessorReadImage(*file, work); }, __LINE__)) return false;
  *this = std::move(work);
  return true;
}

// ---- the options record

CRKBatchProcessor::SData::SData() { BatchProcessorResetEffects(Effects); }

// The queue's own copy would share its effects with the source; its
// assignment copies them.
CRKBatchProcessor::SData::SData(const SData& other) : SData() { *this = other; }

// Goes through the assignment, so the effects and both overlay lists are emptied along with the
// plain fields.
void CRKBatchProcessor::SData::Reset() { *this = SData(); }

bool CRKBatchProcessor::SData::Store(CRKFile* file) const {
  return file && BatchProcessorStreamStep([&] { return BatchProcessorWriteData(*file, *this); }, __LINE__);
}

bool CRKBatchProcessor::SData::Load(CRKFile* file) {
  // A record that fails in its last part, such as the effects, must not leave the caller with half
  // of its options replaced, so everything is read into a separate record first.
  SData work;
  if (!file || !BatchProcessorStreamStep([&] { return BatchProcessorReadData(*file, work); }, __LINE__)) return false;
  *this = work;
  return true;
}

bool CRKBatchProcessor::SData::HasMetadataGroup(DWORD code) const {
  return std::find(MetadataGroups.begin(), MetadataGroups.end(), code) != MetadataGroups.end();
}

// The member itself is not changed: a stored 0 counts as 1 and a stored 20 as 15, and storing the
// record again keeps 0 or 20.
int CRKBatchProcessor::SData::ClampedSequenceDigits() const { return std::clamp(SequenceDigits, 1, 15); }

// Both resolutions are taken as per inch, and the record's own Unit and Resolution are neither
// read nor changed. The pixel count is what is kept: 10 cm at 300 per inch are about 1181 pixels,
// which become 20 cm at 150. Lengths going from pixels to pixels keep their numbers whatever the
// resolutions.
void CRKBatchProcessor::SData::ConvertUnits(float oldResolution, int oldUnit, int newUnit, float newResolution) {
  if (oldUnit == newUnit && oldResolution == newResolution) return;
  // A resolution of 0 would make every length infinite or NaN, which a run
  // then truncates to pixels; the lengths stay as they are.
  if (!BatchProcessorUsableResolution(oldResolution) || !BatchProcessorUsableResolution(newResolution) ||
      !BatchProcessorKnownUnit(oldUnit) || !BatchProcessorKnownUnit(newUnit)) {
    BatchProcessorWarn(u"Image export lengths not converted: a resolution of 0 or below, or an unknown unit",
                       __LINE__);
    return;
  }
  // All checks are done before the first length is touched, so the record is converted as a whole
  // or not at all.
  BatchProcessorEachLength(*this, [&](float& v) {
    v = BatchProcessorPixelsToUnit(BatchProcessorUnitToPixels(v, oldUnit, oldResolution), newUnit, newResolution);
  });
}

// ---- the processor

CRKBatchProcessor::CRKBatchProcessor(CRKEngine5* engine, bool interactive)
    : m_engine(engine),
      m_interactive(interactive),
      m_varContext(std::make_unique<CRKVarContext>(engine, CRKVarContext::eContextEngine | CRKVarContext::eContextApp)),
      m_markup(std::make_unique<CMarkupHelper>()) {}

// Defined here, where CRKVarContext and CMarkupHelper are complete types, as the unique_ptr
// members need in order to delete them.
CRKBatchProcessor::~CRKBatchProcessor() = default;

// ---- lengths in pixels

void CRKBatchProcessor::LogCurrentException(const char16_t* source, int line) {
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  if (!log) return;
  try {
    throw;
  } catch (const CRKException& e) {
    log->AddError(&e, line, source);
  } catch (...) {
    log->AddCurrentException(line, source);
  }
}

void CRKBatchProcessor::LogWarning(const CString& text, const char16_t* source, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddWarning(text.GetString(), 1, line, source);
}

float CRKBatchProcessor::ToPixels(const SData& data, float value) {
  // Pixels come before the checks, so a record in pixels works even with a resolution of 0.
  if (data.Unit == eUnitPixels) return value;
  // An unknown unit gives 0 here, while ConvertUnits leaves the length as it is.
  if (!BatchProcessorKnownUnit(data.Unit)) return 0;
  // The conversion wants a resolution per inch: 118.11 per cm becomes about 300.
  const float perInch = data.ResolutionPerCm == 1 ? data.Resolution * 2.54f : data.Resolution;
  if (!BatchProcessorUsableResolution(perInch)) {
    // Once: a run asks for every length of every file.
    if (!g_batchProcessorResolutionLogged.exchange(true))
      BatchProcessorWarn(u"Image export lengths are 0 pixels: the resolution is 0 or below", __LINE__);
    return 0;
  }
  return BatchProcessorUnitToPixels(value, data.Unit, perInch);
}

// Both values are converted in place, so a second call on the same variables converts again: at
// 300 per inch, 1 inch becomes 300 and then 90000.
void CRKBatchProcessor::ToPixels(const SData& data, float& x, float& y) {
  x = ToPixels(data, x);
  y = ToPixels(data, y);
}
