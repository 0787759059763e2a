#pragma once
// Path loads in helper processes (imgsdk/ImagingLoadHelper.h): the choice of
// the loads that go there, the call that runs one there, and the load the
// helper runs for it (Loading.cpp).
#include <optional>

#include "codec/FileHeader.h"
#include "codec/LoaderChoice.h"
#include "session/SessionState.h"

namespace plat::img::codec {

// Whether this load goes to a helper: a path load of a kind the codec
// engine decodes, outside a helper, while helpers are on.
bool LoadHelperTakes(const session::State& state, FileKind kind, const LoadSource& source);
// The load in a helper: 1 with the session's picture, 0 with the session's
// text; nullopt when no helper can be started (the load then runs here).
std::optional<int> LoadInHelper(session::State& state, const LoadSource& source, int page, int boxWidth,
                                int boxHeight, int forcedTurn);
// The load as it runs in this process, for the helper (box 0 x 0: full size).
int RunPathLoadHere(session::State& state, const LoadSource& source, int page, int boxWidth, int boxHeight,
                    int forcedTurn);

}  // namespace plat::img::codec
