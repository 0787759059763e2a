#pragma once
// Compositing in the imaging SDK (see ImagingSdk.h for sessions and the
// error rule): rectangles copied between sessions, a picture merged into
// another through its mask, transparency flattened onto the background
// colour, the canvas enlarged, and the picture filled with one colour.
//
// Depth: the target keeps its own depth; pixels taken from a picture of
// another depth are converted (8-bit values widened as v * 257, grey targets
// take the luminance). A target of 8-bit palette indices is raised to 24 bits
// first, as a copied colour need not be in its table.
// Masks: the target keeps its mask; where a copy lands, the mask takes the
// source's values (255 from a source without one), and a target without mask
// gains one (opaque elsewhere) when the source has one.
// The record values and metadata (ICC, EXIF, IPTC, XMP) of the target stay.
#include "imgsdk/ImagingExport.h"
#include "imgsdk/ImagingSdk.h"
#include "win32/WinTypes.h"

namespace plat::img {

// The rectangle (left, top, width x height) of source's picture into target's
// at (x, y). The rectangle is limited to the source and the landing place to
// the target; what falls outside either is left out (nothing to copy is a
// success). Source and target may be the same session.
IMAGING_API int CopyRect(Session target, int x, int y, Session source, int left, int top, int width, int height);

// Source's picture over target's at (x, y) (limited to the target): each
// pixel's weight is the source's mask value (255 without mask) times
// `opacity` (0..255, limited) / 255, laid over the target's pixel as a
// straight-alpha "over"; a target with mask gets the combined coverage.
// `unused` has no meaning and is ignored.
IMAGING_API int MergePicture(Session target, Session source, int x, int y, int opacity, int unused);

// A picture with mask becomes the picture laid over the session's background
// colour (SessionSettings::backgroundColor), without mask (32 bits become 24).
// A picture without mask stays as it is.
IMAGING_API int MergeTransparency(Session session);

// Where EnlargeCanvas places the picture on the larger canvas.
enum CanvasPlace : int { kCanvasTopLeft = 0, kCanvasCentre = 1, kCanvasBottomRight = 2 };
// A canvas of width x height (each at least the picture's), the new border
// filled with the colour (opaque where the picture has a mask); the picture
// placed by `place` (any other value: top left). A smaller size fails.
IMAGING_API int EnlargeCanvas(Session session, int width, int height, int place, COLORREF color);

// Every pixel becomes the colour (grey pictures its luminance); the mask stays.
IMAGING_API int FillPicture(Session session, COLORREF color);

}  // namespace plat::img
