#pragma once
// The makers of the component's transforms, bitmaps and colour objects
// (WicTransforms.cpp, WicColour.cpp).
#include "imgsdk/Wincodec.h"

namespace plat::img::wic {

HRESULT CreateConverter(IWICFormatConverter** out);
HRESULT CreateScaler(IWICBitmapScaler** out);
HRESULT CreateFlipRotator(IWICBitmapFlipRotator** out);
HRESULT CreateClipper(IWICBitmapClipper** out);
HRESULT CreateMemoryBitmap(UINT width, UINT height, const WICPixelFormatGUID& format, UINT stride, UINT bytes,
                           const BYTE* pixels, IWICBitmap** out);
HRESULT CreateColourContext(IWICColorContext** out);
HRESULT CreateColourTransformer(IWICColorTransform** out);

}  // namespace plat::img::wic
