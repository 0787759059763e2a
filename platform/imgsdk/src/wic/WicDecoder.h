#pragma once
// The decoder side of the imaging component (WicDecoder.cpp).
#include <vector>

#include "imgsdk/Wincodec.h"

namespace plat::img::wic {

// One decoder info per loader of the SDK, in the SDK's order.
std::vector<IWICBitmapDecoderInfoPtr> DecoderInfos();
// The decoder of a file (a Windows path), after the extension and the
// header checks.
HRESULT CreateDecoder(LPCWSTR path, IWICBitmapDecoder** decoder);
// A query reader over an EXIF block, and one read of it.
HRESULT MakeQueryReader(const std::vector<BYTE>& exif, IWICMetadataQueryReader** reader);
HRESULT ReadExifField(const std::vector<BYTE>& exif, LPCWSTR name, PROPVARIANT* value);

}  // namespace plat::img::wic
