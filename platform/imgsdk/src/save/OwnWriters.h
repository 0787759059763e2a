#pragma once
// Our own writers of TGA, BMP and PSD files, straight from the store's rows.
#include <functional>
#include <vector>

#include "store/PixelStore.h"

namespace plat::img::save {

class SaveOutput;

// progress(rows done) returns false to stop. False with the reason on failure.
bool WriteTga(const store::Picture& picture, bool rle, SaveOutput& out, const std::function<bool(int)>& progress,
              CString& error);
bool WriteBmp(const store::Picture& picture, SaveOutput& out, const std::function<bool(int)>& progress,
              CString& error);
// `icc` is embedded when not empty.
bool WritePsd(const store::Picture& picture, const std::vector<BYTE>& icc, SaveOutput& out,
              const std::function<bool(int)>& progress, CString& error);

}  // namespace plat::img::save
