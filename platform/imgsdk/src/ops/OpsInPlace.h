#pragma once
// Colour operations on small pictures done on the store's own bytes instead
// of through a pass of the operation engine: for a thumbnail-sized picture
// the pipeline's set-up and its buffers cost many times the arithmetic.
// Each gives the engine's bytes, progress reports and abort answers; a
// picture one declines takes the engine as before.
#include <optional>

#include "ops/OpsEngine.h"

namespace plat::img::ops {

// The picture sharpened by amount (0..1, the share of the detail added) as
// the engine's unsharp mask of radius 1 does it: a separable Gaussian kernel
// in double precision cut at 1 % of its peak, edges repeated, float
// samples, rounded to nearest even. 1 done, 0 failed with the session's
// text; nullopt when the picture is not taken.
std::optional<int> SharpenInPlace(session::State& state, store::Picture& picture, double amount);

// The curves (one per colour band, ApplyCurves' form) through their look-up
// table; results as above.
std::optional<int> ApplyCurvesInPlace(session::State& state, store::Picture& picture, const Curves& curves);

// The picture made smaller (or kept) to width x height by nearest
// neighbours, as the engine's resize picks them where its ratios are exact
// in binary: each new side a power of two, at most the old one and at least
// half of it; source pixel floor((x + 0.5) x old / new). Results as above;
// a picture with a mask is not taken.
std::optional<int> ResizeNearestInPlace(session::State& state, store::Picture& picture, int width, int height);

}  // namespace plat::img::ops
