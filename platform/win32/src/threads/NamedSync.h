#pragma once
// Named events and the mutexes of the layer (NamedSync.cpp), for Sync.cpp's
// event calls.
#include <string>

#include "win32/HandleObject.h"
#include "win32/WinTypes.h"

namespace plat {

enum class EventChange { Reset, Set, Pulse };

// CreateEventW for a name (not empty).
HANDLE CreateNamedEvent(bool manualReset, bool initialState, const std::u16string& name);

// SetEvent, ResetEvent or PulseEvent when the object is a named event; false
// (nothing done) for any other object.
bool ChangeNamedEvent(HandleObject& object, EventChange change);

}  // namespace plat
