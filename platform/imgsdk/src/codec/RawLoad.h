#pragma once
// Camera RAW files through libraw.
#include "codec/LoaderChoice.h"
#include "session/SessionState.h"
#include "store/PixelStore.h"

namespace plat::img::codec {

// Decodes the RAW file or bytes into a picture: boxWidth and boxHeight 0 give
// the full size, else the picture fits the box (the embedded preview when it
// covers it). Sizes libraw reads are checked against the file's length and
// the store's limits before anything is decoded. Sets the original size.
bool LoadRawPicture(session::State& state, const LoadSource& source, int boxWidth, int boxHeight,
                    store::Picture& picture, CString& error);

// The RAW file's size without decoding it.
bool ReadRawSize(const LoadSource& source, int& width, int& height, CString& error);

}  // namespace plat::img::codec
