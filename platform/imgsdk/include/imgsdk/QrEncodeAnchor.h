#pragma once
// The benchmarks' anchor: the QR encoder called directly with the same
// arguments as plat::img::EncodeQr, so a benchmark can show what the
// bitmap, the picture and our conversions cost in the same run. Only the
// benchmarks link it (platform_imaging_qr_anchor); nothing in the system uses it.
namespace plat::img {

// The symbol's width in modules, -1 when the text cannot be encoded.
int AnchorQrEncodeWidth(const char* utf8, int level);

}  // namespace plat::img
