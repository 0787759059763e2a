// The template units: their texts and the conversion between them.
#include "src/app/printing/PrintUnits.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"

namespace {

constexpr float kPrintUnitsScale = 100000.0f;

void PrintUnitsWarn(int sourceUnit, int sourceResolution, int targetUnit, int targetResolution, int line) {
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  if (!log) return;
  CString text;
  text.Format(u"Print: a length cannot be converted from unit %d at %d dpi to unit %d at %d dpi; kept as it is",
              sourceUnit, sourceResolution, targetUnit, targetResolution);
  log->AddWarning(text.GetString(), 1, line, RK_SOURCE_FILE);
}

bool PrintUnitsIsPhysical(int unit) {
  return unit == ePrintUnitPixel || unit == ePrintUnitCentimetre || unit == ePrintUnitInch ||
         unit == ePrintUnitMillimetre;
}

}  // namespace

CString VXPrintUnitToString(int unit) {
  switch (unit) {
    case ePrintUnitPixel: return u"px";
    case ePrintUnitCentimetre: return u"cm";
    case ePrintUnitInch: return u"in";
    case ePrintUnitMillimetre: return u"mm";
    case ePrintUnitPercent: return u"%";
    default: return CString();
  }
}

float VXPrintConvertUnit(float value, int sourceUnit, int sourceResolution, int targetUnit, int targetResolution) {
  if (sourceUnit == targetUnit && sourceResolution == targetResolution) return value;
  // The way goes through pixels at the target's resolution, so it needs the
  // target's resolution, and the source's when the source counts pixels.
  const bool resolutionMissing = targetResolution <= 0 || (sourceUnit == ePrintUnitPixel && sourceResolution <= 0);
  if (!PrintUnitsIsPhysical(sourceUnit) || resolutionMissing) {
    PrintUnitsWarn(sourceUnit, sourceResolution, targetUnit, targetResolution, __LINE__);
    return value;
  }
  const float s = static_cast<float>(sourceResolution), t = static_cast<float>(targetResolution);
  const float K = kPrintUnitsScale;
  float x = 0.0f;
  switch (sourceUnit) {
    case ePrintUnitPixel: x = (t / s) * (value * K); break;
    // A physical length is the same length at any resolution: it becomes
    // pixels at the target's, which the target side divides by again.
    case ePrintUnitCentimetre: x = t * value * K / 2.54f; break;
    case ePrintUnitInch: x = t * value * K; break;
    default: x = t * value * K / 25.4f; break;  // millimetres
  }
  switch (targetUnit) {
    case ePrintUnitCentimetre: return x / t * 2.54f / K;
    case ePrintUnitInch: return x / t / K;
    case ePrintUnitMillimetre: return x / t * 25.4f / K;
    default: return x / K;  // pixels, and any other unit
  }
}
