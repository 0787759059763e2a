#include "base/RKCompressor.h"

#include <zlib.h>

#include <string>

#include "base/VXBlob.h"
#include "win32/GzipWhole.h"

struct CRKCompressor::StreamState {
  z_stream stream{};  // zalloc, zfree and opaque null: zlib's own allocation
  bool compressing = false;
  bool gzip = false;
  bool idle = true;
};

namespace {

CRKCompressor::EResult FromOneCall(int z) {
  switch (z) {
    case Z_OK: return CRKCompressor::eSuccess;
    case Z_BUF_ERROR: return CRKCompressor::eBufferTooSmall;
    case Z_MEM_ERROR: return CRKCompressor::eOutOfMemory;
    case Z_DATA_ERROR: return CRKCompressor::eDataError;
    default: return CRKCompressor::eError;
  }
}

// gzip: 15 window bits plus 16, the flag for the gzip wrapper.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemLevel = 8;

}  // namespace

CRKCompressor::CRKCompressor() : m_pState(std::make_unique<StreamState>()) {}

CRKCompressor::~CRKCompressor() { EndStream(); }

void CRKCompressor::EndStream() {
  StreamState& s = *m_pState;
  if (s.idle) return;
  if (s.compressing)
    deflateEnd(&s.stream);
  else
    inflateEnd(&s.stream);
  s.stream = z_stream{};
  s.idle = true;
}

CRKCompressor::EResult CRKCompressor::CompressBuffer(const BYTE* source, UINT sourceLength, BYTE* dest,
                                                     UINT& destLength, int level) {
  uLongf produced = destLength;
  const int z = compress2(dest, &produced, source, sourceLength, level == 0 ? Z_DEFAULT_COMPRESSION : level);
  if (z == Z_OK) destLength = static_cast<UINT>(produced);
  return FromOneCall(z);
}

CRKCompressor::EResult CRKCompressor::UnCompressBuffer(const BYTE* source, UINT sourceLength, BYTE* dest,
                                                       UINT& destLength) {
  uLongf produced = destLength;
  const int z = uncompress(dest, &produced, source, sourceLength);
  if (z == Z_OK) destLength = static_cast<UINT>(produced);
  return FromOneCall(z);
}

CRKCompressor::EResult CRKCompressor::CompressBegin(bool gzip, int level) {
  EndStream();
  StreamState& s = *m_pState;
  s.gzip = gzip;
  s.compressing = true;
  const int zlevel = level == 0 ? Z_DEFAULT_COMPRESSION : level;
  const int z = gzip ? deflateInit2(&s.stream, zlevel, Z_DEFLATED, kGzipWindowBits, kMemLevel, Z_DEFAULT_STRATEGY)
                     : deflateInit(&s.stream, zlevel);
  if (z != Z_OK) {
    s.stream = z_stream{};
    return eError;
  }
  s.idle = false;
  return eSuccess;
}

CRKCompressor::EResult CRKCompressor::UnCompressBegin() {
  EndStream();
  StreamState& s = *m_pState;
  s.gzip = false;
  s.compressing = false;
  if (inflateInit(&s.stream) != Z_OK) {
    s.stream = z_stream{};
    return eError;
  }
  s.idle = false;
  return eSuccess;
}

CRKCompressor::EResult CRKCompressor::CompressNext(const BYTE* input, UINT inputLength, BYTE* output,
                                                   UINT& outputLength, const BYTE*& nextInput,
                                                   UINT& remainingInput, bool last) {
  StreamState& s = *m_pState;
  if (s.idle && CompressBegin(s.gzip) != eSuccess) return eError;
  // A decompression stream cannot be fed to deflate.
  if (!s.compressing) return eError;
  s.stream.next_in = const_cast<Bytef*>(input);
  s.stream.avail_in = inputLength;
  s.stream.next_out = output;
  s.stream.avail_out = outputLength;
  const int z = deflate(&s.stream, last ? Z_FINISH : Z_NO_FLUSH);
  outputLength -= s.stream.avail_out;
  nextInput = s.stream.next_in;
  remainingInput = s.stream.avail_in;
  EResult result;
  switch (z) {
    case Z_STREAM_END: result = eSuccess; break;
    case Z_BUF_ERROR: result = eCallAgain; break;
    case Z_OK: result = (last || s.stream.avail_out == 0) ? eCallAgain : eSuccess; break;
    default: result = eError; break;
  }
  if (last && result != eCallAgain) EndStream();
  return result;
}

CRKCompressor::EResult CRKCompressor::UnCompressNext(const BYTE* input, UINT inputLength, BYTE* output,
                                                     UINT& outputLength, const BYTE*& nextInput,
                                                     UINT& remainingInput, bool last) {
  StreamState& s = *m_pState;
  if (s.idle && UnCompressBegin() != eSuccess) return eError;
  // A compression stream cannot be fed to inflate.
  if (s.compressing) return eError;
  s.stream.next_in = const_cast<Bytef*>(input);
  s.stream.avail_in = inputLength;
  s.stream.next_out = output;
  s.stream.avail_out = outputLength;
  const int z = inflate(&s.stream, Z_NO_FLUSH);
  outputLength -= s.stream.avail_out;
  nextInput = s.stream.next_in;
  remainingInput = s.stream.avail_in;
  EResult result;
  switch (z) {
    case Z_BUF_ERROR: result = inputLength != 0 ? eCallAgain : eDataError; break;
    case Z_OK:
      if (!last)
        result = (s.stream.avail_out == 0 && s.stream.avail_in != 0) ? eCallAgain : eSuccess;
      else
        // The last block without the end of the stream: a full output space
        // may leave decoded bytes inside the stream (ending it now would lose
        // them), and free space means the data stopped short of its end.
        result = s.stream.avail_out == 0 ? eCallAgain : eDataError;
      break;
    case Z_STREAM_END: result = eSuccess; break;
    default: result = eError; break;
  }
  if (last && result != eCallAgain) EndStream();
  return result;
}

CRKCompressor::EResult CRKCompressor::CompressBufferGZIP(const BYTE* source, UINT sourceLength, VXBlob* blob,
                                                         int level) {
  if (sourceLength == 0) {
    blob->Clear();
    return eSuccess;
  }
  // A whole buffer goes through the platform's one-call packer, several
  // times faster than a zlib stream at the same size.
  std::string packed;
  if (!plat::zip::GzipWhole(source, sourceLength, level, packed)) return eError;
  blob->Create(static_cast<UINT>(packed.size()), reinterpret_cast<const BYTE*>(packed.data()));
  return eSuccess;
}
