#pragma once
// VXPERenderContext: what a render back-end draws on and how: the target
// (screen, page image files or a printer), the device context with its
// resolution, the page's fit and placement, colour management, the visual
// aids of the designer and the preview, the page range and the settings of
// the image-file target. Callers (the designer's target page, the preview,
// the print queue's jobs) make one, fill it and hand it to the print engine;
// it is reused page after page, and Clear returns it to its defaults except
// for the printer's name.
//
// Ownership: the context owns its DC when CreatePrinterDC made it; owners
// that set DC themselves delete the previous one first. ReleasePrinterDC
// (and Clear, and the destructor) delete whatever DC it holds.
//
// Threads: the context belongs to its owner's thread, except Aborted (set
// by whoever stops the job) and PagesRendered (read by status displays),
// which any thread may touch.
//
// Error rule: CreatePrinterDC answers false after logging why; Store and
// Load answer true and let the stream's exceptions pass; nothing else fails.
#include <atomic>

#include "src/app/printing/VXNumber.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CDC;
class CRKFile;
class CTZLLogfile;

class VXPERenderContext {
 public:
  enum ETarget : int { eTargetScreen = 0, eTargetImageFiles = 1, eTargetPrinter = 2 };
  enum EFitMode : int { eFitPage = 0, eFitScale = 1 };
  enum EPosition : int { ePositionCentre = 0, ePositionOffset = 1 };
  enum EFlags : DWORD {
    eFlagPrintableArea = 0x0001,
    eFlagGridCells = 0x0002,
    eFlagGridSeparators = 0x0004,  // drawn only with eFlagGridCells
    eFlagContainerOutlines = 0x0008,  // screen target only
    eFlagCentreMarks = 0x0010,
    eFlagPageNumber = 0x0020,
    eFlagColorStrip = 0x0040,
    eFlagNoImages = 0x0080,
    eFlagColorManaged = 0x1000,
    eFlagSoftProof = 0x2000,
    eFlagCropMarks = 0x4000,
  };
  enum EColorProfile : int {
    eProfileNone = 0,
    eProfileProgramRGB = 10,
    eProfileProPhotoRGB = 20,
    eProfileAdobeRGB = 30,
    eProfileCustom = 1000,  // CustomProfile
  };

  explicit VXPERenderContext(CTZLLogfile* log);
  ~VXPERenderContext();
  VXPERenderContext(const VXPERenderContext&) = delete;
  VXPERenderContext& operator=(const VXPERenderContext&) = delete;

  // Every field as the table of defaults has it; the printer's name and the
  // units of the two offsets stay. Releases the DC.
  void Clear();
  // A DC of PrinterName with the settings the print queue caches for it
  // (VXPrintQueue::GetPrinterDevice); Resolution becomes the DC's. False
  // for a printer the queue cannot read, settings blocks that cannot be
  // locked or are short of what they claim, or a DC the system refuses.
  bool CreatePrinterDC();
  // Deletes the DC (a failure is logged and passed over); DC is null and
  // Resolution 72 x 72 after it.
  void ReleasePrinterDC();
  // The output profile file: CustomProfile for 1000, empty for 0, else the
  // program's "color" folder with the profile's file name (the folder
  // alone for a value it has no file for).
  CString GetOutputProfilePath() const;
  // Whether the DC blends with a constant alpha: a display always; false
  // without a DC.
  bool CanAlphaBlend() const;
  bool IsSoftProofing() const { return (Flags & eFlagSoftProof) != 0 && !ProofProfile.IsEmpty(); }
  // Version word 1, then the fields in their order (without Aborted, DC and
  // PagesRendered); the offsets each as version word 1, unit and value.
  bool Store(CRKFile& file) const;
  bool Load(CRKFile& file);

  // Tests: answer CanAlphaBlend false whatever the device says, for the
  // composition path of devices that cannot blend.
  void SetCannotAlphaBlendForTesting(bool cannot) { m_cannotBlendForTesting = cannot; }

  std::atomic<bool> Aborted{false};
  CDC* DC = nullptr;
  std::atomic<int> PagesRendered{0};
  int Target = eTargetScreen;
  int FitMode = eFitPage;
  double Scale = 1.0;
  int Position = ePositionCentre;
  VXNumber OffsetLeft;
  VXNumber OffsetTop;
  DWORD Flags = 0;
  int OutputFormat = 10;
  CRect RenderRect;
  CString PrinterName;
  int ColorProfile = eProfileProgramRGB;
  int RenderIntent = 0;
  CString CustomProfile;
  CString ProofProfile;
  CString OutputPath;
  CString DocumentName;
  CSize Resolution{0, 0};
  UINT PageFrom = 0;
  UINT PageTo = 0;
  CString OutputFolder;
  bool EmptyOutputFolder = false;
  CString FileName;
  int Quality = 85;
  int Sharpen = 10;
  int Brightness = 0;
  int Contrast = 0;
  int Saturation = 0;

 private:
  CTZLLogfile* m_log;
  bool m_cannotBlendForTesting = false;
};
