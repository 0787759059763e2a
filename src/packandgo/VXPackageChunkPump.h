#pragma once
// One chunk through a deflate or inflate step of CRKCompressor: the step is
// called again with the input it left over while it reports more output
// (eCallAgain), and each piece of output goes to the sink, which answers
// false to stop. Shared by appending (deflate) and extracting (inflate).
#include "base/RKCompressor.h"
#include "win32/WinTypes.h"

using VXPackageCompressorStep = CRKCompressor::EResult (CRKCompressor::*)(const BYTE*, UINT, BYTE*, UINT&, const BYTE*&,
                                                                          UINT&, bool);

enum class EVXPackagePump { eDone, eCompressorFailed, eSinkStopped };

template <typename Sink>
EVXPackagePump VXPackagePumpChunk(CRKCompressor& compressor, VXPackageCompressorStep step, const BYTE* input,
                                  UINT bytes, BYTE* output, UINT outputBytes, bool last, Sink&& sink) {
  const BYTE* next = input;
  UINT remaining = bytes;
  CRKCompressor::EResult result;
  do {
    UINT produced = outputBytes;
    result = (compressor.*step)(next, remaining, output, produced, next, remaining, last);
    if (result != CRKCompressor::eSuccess && result != CRKCompressor::eCallAgain)
      return EVXPackagePump::eCompressorFailed;
    if (!sink(static_cast<const BYTE*>(output), produced)) return EVXPackagePump::eSinkStopped;
  } while (result == CRKCompressor::eCallAgain);
  return EVXPackagePump::eDone;
}
