/*
 * Opens camera RAW files with libraw and yields either their size or a finished picture. Both
 * entry points share one opening step, which rejects implausible dimensions before any pixels are
 * unpacked. A load into a box tries the embedded JPEG preview first; otherwise the sensor data is
 * unpacked, processed, wrapped as a libvips image, scaled if boxed and passed to WritePicture. The
 * LibRaw object carries the state from step to step, so settings must be in place before
 * processing, and it must outlive whatever reads its buffers.
 */
#include "codec/RawLoad.h"

#include <algorithm>
#include <memory>

#include <libraw/libraw.h>

#include "codec/PictureWriter.h"
#include "codec/Previews.h"
#include "codec/VipsEngine.h"

namespace plat::img::codec {

namespace {

// A RAW file's sensor data is never compressed below a sixteenth of a byte
// per pixel; a file declaring more pixels than that is damaged or hostile.
constexpr uint64_t kRawPixelsPerFileByte = 16;

// libraw allocates the processed image itself, so it has to go back through libraw's own release
// function, not delete.
struct RawProcessedFree {
  void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

// libraw's flip (0, 3, 5, 6) as the EXIF orientation that undoes it.
int RawOrientationOfFlip(int flip) {
  // Flip 5 gives 8, for example: WritePicture then moves the pixel at the source's top right to
  // the top left. Any flip not listed counts as upright.
  switch (flip) {
    case 3: return 3;
    case 5: return 8;
    case 6: return 6;
    default: return 1;
  }
}

bool RawOpen(LibRaw& raw, const LoadSource& source, CString& error) {
  // libraw reads from the caller's buffer without copying it, so source.data must stay valid until
  // unpacking is over. The cast is there because open_buffer takes a non-const pointer.
  const int opened = source.IsMemory() ? raw.open_buffer(const_cast<BYTE*>(source.data), source.bytes)
                                       : raw.open_file(source.posixPath.c_str());
  if (opened != LIBRAW_SUCCESS) {
    error = u"the camera RAW file cannot be read";
    return false;
  }
  const uint64_t length = source.IsMemory() ? source.bytes : FileSource(source.posixPath).Size();
  const libraw_image_sizes_t& sizes = raw.imgdata.sizes;
  const uint64_t pixels = uint64_t(sizes.raw_width) * uint64_t(sizes.raw_height);
  // A file of 1,000,000 bytes may declare up to 16,000,000 sensor pixels, so 6000x4000
  // (24,000,000) is refused. The 6 is the bytes per pixel of a 48-bit picture, the largest this
  // loader asks for.
  if (pixels == 0 || pixels > length * kRawPixelsPerFileByte || sizes.width > store::kMaxSide ||
      sizes.height > store::kMaxSide || !store::CheckedBytes(sizes.width, sizes.height, 6)) {
    error = u"the camera RAW file declares a size it cannot hold";
    return false;
  }
  return true;
}

// Our meaning of the session's RAW settings; those libraw has no counterpart
// for (the Canon CRW tunings, the Kodak PDC profile folder and values, the
// colour temperature, the Nikon thumbnail switch) are kept and unused.
//   rawGeneral[0]: the camera's white balance (else libraw's daylight default)
//   rawGeneral[1]: automatic brightening of dark exposures
//   precision16:   16-bit output (a 48-bit picture), else 8 bits
//   autoRotate:    the camera's orientation applied
void RawApplySettings(LibRaw& raw, const SessionSettings& settings, bool half) {
  libraw_output_params_t& params = raw.imgdata.params;
  params.use_camera_wb = settings.rawGeneral[0] ? 1 : 0;
  params.no_auto_bright = settings.rawGeneral[1] ? 0 : 1;
  params.output_bps = settings.precision16 ? 16 : 8;
  // -1 lets libraw use the orientation recorded in the file; 0 forces none.
  params.user_flip = settings.autoRotate ? -1 : 0;
  params.half_size = half ? 1 : 0;
}

// False means the preview does not serve, and LoadRawPicture goes on to the sensor data. picture
// is replaced only on success.
bool RawFromPreview(LibRaw& raw, session::State& state, int boxWidth, int boxHeight, store::Picture& picture) {
  const libraw_thumbnail_t& thumb = raw.imgdata.thumbnail;
  if (raw.unpack_thumb() != LIBRAW_SUCCESS || thumb.tformat != LIBRAW_THUMBNAIL_JPEG || !thumb.thumb) return false;
  const int orientation = state.settings.autoRotate ? RawOrientationOfFlip(raw.imgdata.sizes.flip) : 1;
  // The box is meant for the upright picture, while libraw's sizes are unturned, so orientations 5
  // to 8 swap the box's sides.
  const bool transposed = orientation >= 5;
  const int width = raw.imgdata.sizes.width, height = raw.imgdata.sizes.height;
  // With a 6000x4000 sensor, flip 6 and a 200x300 box, the scale is min(300/6000, 200/4000, 1) =
  // 0.05, so the preview must be at least 300x200. The 1.0 keeps a large box from demanding more
  // than the sensor's own size.
  const double scale = std::min({double(transposed ? boxHeight : boxWidth) / width,
                                 double(transposed ? boxWidth : boxHeight) / height, 1.0});
  if (thumb.twidth < int(width * scale) || thumb.theight < int(height * scale)) return false;
  const LoadSource jpeg{std::string(), reinterpret_cast<const BYTE*>(thumb.thumb), thumb.tlength, ".JPG"};
  if (!VipsPicksLoaderOf(FileKind::JPEG, jpeg)) return false;
  VipsImage* out = nullptr;
  // Scaling comes before turning, hence the swapped box. no_rotate stops libvips from applying the
  // JPEG's own orientation on top of the turn WritePicture makes. The pixels are computed later
  // from raw's thumbnail buffer, so raw must still be alive then.
  if (vips_thumbnail_buffer(thumb.thumb, thumb.tlength, &out, transposed ? boxHeight : boxWidth, "height",
                            transposed ? boxWidth : boxHeight, "size", VIPS_SIZE_DOWN, "no_rotate", TRUE, nullptr)) {
    // Otherwise this message would still be in libvips' buffer and show up in a later, unrelated
    // error.
    vips_error_clear();
    return false;
  }
  const ImageRef image(out);
  CString error;
  return WritePicture(image.get(), orientation, state.settings.precision16, state, picture, error);
}

}  // namespace

bool ReadRawSize(const LoadSource& source, int& width, int& height, CString& error) {
  // A LibRaw object is very large, so it lives on the heap and not on the thread's stack.
  auto raw = std::make_unique<LibRaw>(0);
  if (!RawOpen(*raw, source, error)) return false;
  width = raw->imgdata.sizes.width;
  height = raw->imgdata.sizes.height;
  return true;
}

bool LoadRawPicture(session::State& state, const LoadSource& source, int boxWidth, int boxHeight,
                    store::Picture& picture, CString& error) {
  auto raw = std::make_unique<LibRaw>(0);
  if (!RawOpen(*raw, source, error)) return false;
  NoteLibraryUsed(FileKind::Raw);
  // Read before processing, because half-size decoding and the flip can change libraw's sizes.
  const int width = raw->imgdata.sizes.width, height = raw->imgdata.sizes.height;
  const bool boxed = boxWidth > 0 || boxHeight > 0;
  bool done = boxed && RawFromPreview(*raw, state, boxWidth, boxHeight, picture);
  // The pixel limit guards the sensor decode; a preview that serves has already avoided that cost.
  if (!done && !WithinPixelLimit(state.settings, uint64_t(width), uint64_t(height), error)) return false;
  // The box is tested both ways round, as the output may be turned: 2500x1000 on a 6000x4000
  // sensor fits doubled one way, but 5000 exceeds 4000 the other way, so it is decoded in full.
  if (!done) {
    // Half-size decoding is enough for a box at most half the sensor's size.
    const bool half = boxed && boxWidth * 2 <= width && boxHeight * 2 <= height && boxWidth * 2 <= height &&
                      boxHeight * 2 <= width;
    RawApplySettings(*raw, state.settings, half);
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS) {
      error = u"the camera RAW file cannot be decoded";
      return false;
    }
    int result = 0;
    const std::unique_ptr<libraw_processed_image_t, RawProcessedFree> processed(raw->dcraw_make_mem_image(&result));
    if (!processed || processed->type != LIBRAW_IMAGE_BITMAP || (processed->colors != 3 && processed->colors != 1)) {
      error = u"the camera RAW file cannot be decoded";
      return false;
    }
    const bool sixteen = processed->bits == 16;
    // libvips does not copy this memory. processed is declared before image and so is freed after
    // it.
    VipsImage* wrapped = vips_image_new_from_memory(processed->data, processed->data_size, processed->width,
                                                    processed->height, processed->colors,
                                                    sixteen ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR);
    if (!wrapped) {
      error = TakeVipsError(u"the camera RAW file cannot be decoded");
      return false;
    }
    ImageRef image(wrapped);
    if (boxed) {
      VipsImage* out = nullptr;
      if (vips_thumbnail_image(image.get(), &out, boxWidth, "height", boxHeight, "size", VIPS_SIZE_DOWN, nullptr)) {
        error = TakeVipsError(u"the camera RAW file cannot be scaled");
        return false;
      }
      // The thumbnail holds its own reference to its input, so dropping ours here does not cut the
      // pipeline.
      image.reset(out);
    }
    // Orientation 1, because libraw has already turned the bitmap as user_flip asked; passing the
    // flip again would turn it twice.
    if (!WritePicture(image.get(), 1, state.settings.precision16, state, picture, error)) return false;
  }
  // These fields are set last because WritePicture replaces the whole picture, which would discard
  // anything stored in it earlier.
  picture.originalWidth = ULONG(width);
  picture.originalHeight = ULONG(height);
  if (!source.IsMemory()) picture.exif = ReadExifBlock(source.posixPath);
  return true;
}

}  // namespace plat::img::codec
