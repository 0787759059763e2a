#pragma once
// Image operations of the imaging SDK (see ImagingSdk.h for sessions, the
// pixel store and the error rule): geometry, tone and colour, filters.
//
// Every operation works on the session's picture in one pass of the
// operation engine and keeps the picture's kind: 8- and 16-bit samples stay
// as they are, grey stays grey, a mask kept apart stays apart (24 and 48
// bits) and the fourth bytes of a 32-bit picture stay its mask. The ICC,
// EXIF, IPTC and XMP bytes and the record values stay with the picture.
// Progress goes to the session's Phase::Process callback; AbortOperation
// stops the pass and leaves the picture as it was.
//
// Geometry moves the mask with the pixels. Tone, colour and filters change
// the colour channels only, inside the operation rectangle (the whole
// picture without one; a rectangle outside the picture changes nothing), and
// leave the mask alone.
//
// Amounts are on the scales written below; a value is the same change for
// 8- and 16-bit samples (the full value is 255 or 65535).
#include "imgsdk/ImagingExport.h"
#include "imgsdk/ImagingSdk.h"
#include "win32/WinTypes.h"

namespace plat::img {

// ---- geometry (angles in degrees, positive turns clockwise)
// Resamples to width x height (each at least 1) with a Resample kind of
// ImagingCodec.h. keepAlpha: the mask is resampled along (colours weighted by
// it, so transparent pixels do not bleed in); false: the result has no mask.
IMAGING_API int Resize(Session session, int width, int height, int resample, bool keepAlpha);
// The same into a new session (settings copied); this session's picture stays.
// 0 on failure, with the text on this session.
IMAGING_API Session ResizeIntoNewSession(Session session, int width, int height, int resample, bool keepAlpha);
// Whole multiples of 90 degrees turn the pixels exactly; any other angle
// rotates about the centre onto a canvas that holds the whole rotated
// picture, the new area in the session's background colour and, when the
// picture has a mask, transparent.
IMAGING_API int Rotate(Session session, double degrees);
// Left and right exchanged.
IMAGING_API int Mirror(Session session);
// Cut to the operation rectangle (clipped to the picture); nothing without
// one; a rectangle outside the picture fails. The rectangle stays as it was set.
IMAGING_API int CropToOperationRect(Session session);

// ---- tone and colour
// amount -100..100: that percentage of the full value added to every channel.
IMAGING_API int Brightness(Session session, int amount);
// amount -100..100: distances from the middle value scaled by (100 + amount) / 100.
IMAGING_API int Contrast(Session session, int amount);
// v' = full x (v / full)^(1 / gamma): above 1 brightens; gamma must be above 0.
IMAGING_API int Gamma(Session session, double gamma);
// hue: degrees added (turning red towards yellow); saturation and value:
// -100..100, scaling S and V by (100 + amount) / 100 (-100 greys and blackens).
IMAGING_API int AdjustHSV(Session session, int hue, int saturation, int value);
// -100..100 per channel: that percentage of the full value added to red, green, blue.
IMAGING_API int AdjustRGB(Session session, int red, int green, int blue);
// Three triples (black, midtone, white) for red, green and blue on the
// samples' scale (0..255, 0..65535 for 16-bit samples): black becomes 0,
// white the full value, and the midtone m the middle value, m / (full + 1)
// being the input fraction between black and white that lands at one half
// (128 of 256 changes nothing). Grey pictures take the first triple.
IMAGING_API int Levels(Session session, const WORD values[9]);
// clip: the percentage of the darkest and of the brightest pixels let go
// before the rest is stretched to the full range: by luminance, all
// channels alike (contrast), or channel by channel (levels).
IMAGING_API int AutoContrast(Session session, double clip);
IMAGING_API int AutoLevel(Session session, double clip);
// v' = full - v.
IMAGING_API int Negative(Session session);
// Colour points: the colour becomes black (0), white (1) or a neutral grey of
// its own luminance (2), every pixel changed by the same per-channel curve.
enum ColorPoint : int { kColorPointBlack = 0, kColorPointWhite = 1, kColorPointGrey = 2 };
IMAGING_API int SetColorPoint(Session session, int point, COLORREF color);
// An 8-bit palette picture of a standard table: bits 1 black and white, 4
// the sixteen standard colours, 8 (and any other) the 216-colour cube of
// steps 0, 51, ..., 255; nearest colours, or with dither error diffusion
// (Floyd and Steinberg). The whole picture; the mask kept apart.
IMAGING_API int ReduceToStandardPalette(Session session, int bits, bool dither);

// ---- filters
// radius: the standard deviation in pixels (the kernel reaches out to about
// three of them); 0 or less changes nothing.
IMAGING_API int GaussianBlur(Session session, double radius);
// radius as for the blur; amount: percentage of the difference from the blur
// added (100 doubles it); threshold: differences below it (0..255, scaled for
// 16-bit samples) stay unsharpened.
IMAGING_API int UnsharpMask(Session session, double radius, int amount, int threshold);
// strength 0..100 (more is taken as 100): sharpen as an unsharp mask of
// radius 1 and amount strength; soften mixes in that much of a blur of radius 1.
IMAGING_API int Sharpen(Session session, int strength);
IMAGING_API int Soften(Session session, int strength);
// size: the side of the square window (even sizes take the next odd one);
// below 2 changes nothing.
IMAGING_API int Median(Session session, int size);
// strength 0..100: that much of the 3 x 3 median mixed in.
IMAGING_API int NoiseReduction(Session session, int strength);
// A 3 x 3 kernel, rows top-down: each channel becomes the weighted sum of
// its neighbourhood (edges repeat the border pixels) divided by divisor and
// plus offset, clipped to the samples' range. divisor 0 stands for the sum
// of the weights (1 when that is 0); flags: 0, kept for callers.
IMAGING_API int Convolve3x3(Session session, const int kernel[9], int divisor, int offset, int flags);

// Sharpening and the tone curves of small pictures (up to 256 x 256 pixels
// of 24 bits or 8-bit grey, without an operation rectangle) change the
// picture's own bytes by the operation engine's arithmetic, with its bytes.
// While one of these lives, every picture takes the operation engine (tests
// compare the two).
class IMAGING_API DirectOpsOffForTesting {
 public:
  DirectOpsOffForTesting();
  ~DirectOpsOffForTesting();
  DirectOpsOffForTesting(const DirectOpsOffForTesting&) = delete;
  DirectOpsOffForTesting& operator=(const DirectOpsOffForTesting&) = delete;
};
// How many operations the direct forms have done in this process.
IMAGING_API ULONG DirectOpsUsesForTesting();

}  // namespace plat::img
