#pragma once
// Sharpening of small pictures without building an operation-engine
// pipeline: for a thumbnail-sized picture the pipeline's set-up and its
// float buffers cost many times the arithmetic. The same unsharp mask
// (radius 1, a separable Gaussian kernel in double precision cut at 1 % of
// its peak, edges repeated, float samples, rounded to nearest even) gives
// the engine's bytes; pictures it declines take the engine as before.
#include <optional>

#include "session/SessionState.h"
#include "store/PixelStore.h"

namespace plat::img::ops {

// The picture sharpened by amount (0..1, the share of the detail added):
// 1 done, 0 failed with the session's text; nullopt when the direct path
// does not take the picture.
std::optional<int> SharpenDirect(session::State& state, store::Picture& picture, double amount);

}  // namespace plat::img::ops
