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

}  // namespace plat::img::ops
