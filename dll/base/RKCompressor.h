#pragma once
// Compression with zlib: whole buffers in one call (zlib format), a whole
// buffer into a blob (gzip format, through the platform's one-call packer), and block-by-block streams in either
// format for data that does not fit in memory at once. A compressor owns one
// zlib stream, a compression or a decompression stream at any time.
#include <memory>

#include "base/RKBase.h"
#include "base/RKLibExport.h"
#include "win32/WinTypes.h"

class VXBlob;

class RKLIB_API CRKCompressor : public CRKBase {
 public:
  enum EResult {
    eSuccess = 0,         // done; for the block operations also: the block was consumed
    eBufferTooSmall = 1,  // the output buffer is too small (one-call operations)
    eCallAgain = 2,       // more output space is needed, or (decompressing) more input
    eOutOfMemory = 3,
    eDataError = 4,       // corrupt input (one-call operations); no progress without input (UnCompressNext)
    eError = 5            // anything else, also corrupt data in the block operations
  };

  CRKCompressor();
  ~CRKCompressor() override;
  // Copies would share one zlib stream.
  CRKCompressor(const CRKCompressor&) = delete;
  CRKCompressor& operator=(const CRKCompressor&) = delete;

  // zlib format in one call; level 0 is zlib's default level. destLength
  // gives the space and returns the bytes produced.
  EResult CompressBuffer(const BYTE* source, UINT sourceLength, BYTE* dest, UINT& destLength, int level = 0);
  EResult UnCompressBuffer(const BYTE* source, UINT sourceLength, BYTE* dest, UINT& destLength);

  // Block streams. Next takes the input and the output space; outputLength
  // returns the bytes produced, nextInput and remainingInput the input not yet
  // consumed. While the result is eCallAgain, call again with the remaining
  // input and fresh output space; after the last block repeat until eSuccess.
  // The level as CompressBuffer's: 0 is zlib's default.
  EResult CompressBegin(bool gzip = false, int level = 0);
  EResult CompressNext(const BYTE* input, UINT inputLength, BYTE* output, UINT& outputLength,
                       const BYTE*& nextInput, UINT& remainingInput, bool last);
  // Reads the zlib format only. With last set, the stream must end within the
  // data: a filled output space asks to call again (eCallAgain), data that
  // stops short of the end of the stream is eDataError.
  EResult UnCompressBegin();
  EResult UnCompressNext(const BYTE* input, UINT inputLength, BYTE* output, UINT& outputLength,
                         const BYTE*& nextInput, UINT& remainingInput, bool last);

  // The gzip member of the whole buffer into the blob; an empty source
  // clears it. Level 0 is the default (6); 1 to 9 as zlib's in spirit, not
  // byte for byte.
  EResult CompressBufferGZIP(const BYTE* source, UINT sourceLength, VXBlob* blob, int level = 0);

 private:
  struct StreamState;
  void EndStream();
  std::unique_ptr<StreamState> m_pState;
};
