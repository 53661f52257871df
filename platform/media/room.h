// Whether the system still gives what a pipeline takes: descriptors (its
// bus's socket pairs, its sinks' connections) and threads. GStreamer does not
// fail a pipeline it cannot watch (a bus without its socket pair only prints
// criticals), so an item asks first and, refused, fails as one that cannot be
// played (the Parts' "再生できません") instead of going silent. Any thread.
#pragma once

#include "platform/wintypes.h"

namespace media {

// S_OK, or E_OUTOFMEMORY when fewer than `descriptors` descriptors can be
// opened or no thread can be started now.
HRESULT CheckRoomForPipeline(int descriptors = 16);

}  // namespace media
