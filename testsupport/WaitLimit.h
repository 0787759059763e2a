#pragma once
// The limit, in milliseconds, of a wait in the Windows style (WaitForSingleObject
// and its kin, a join of a thread) that a test expects to succeed: Eventually's
// hang limit, so that it only bounds a hang and a busy machine never meets it.
#include <chrono>

#include "testsupport/Eventually.h"

namespace testsupport {

inline constexpr unsigned kHangMilliseconds =
    static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(kHangLimit).count());

}  // namespace testsupport
