// Settings of the software decoders that any pipeline plugs.
#pragma once

#include <gst/gst.h>

namespace media {

// What the user set in a decoder's property pages belongs to that decoder,
// as a decoder's own pages keep it: under HKEY_CURRENT_USER
// "Software\Zoravel\Decoders\<factory>", one REG_SZ value per property
// the user set away from the factory's default, named by the property and
// holding GStreamer's text of its value. Only the properties the pages
// offer (elements.h) are kept.
//
// Stores the offered properties of `edited` that differ from a new
// element's of its factory and forgets the others. Main thread.
void StoreDecoderSettings(GstElement* edited);
// Sets what is stored for the factory of `element` on it, when it is a
// decoder; a value that no longer fits its property is left out. Any
// thread; call it when the element is added to its pipeline, before it
// starts.
void ApplyDecoderSettings(GstElement* element);

// A libav video decoder decodes with as many threads as the picture needs,
// not one per core: each frame thread holds frames of its own, so a 720p
// clip on eight cores took some 45 MB more than on two, at no gain in speed.
// The count is chosen from the stream's size when its caps arrive, before
// the decoder opens: two threads up to 720p, four up to 1080p, more above.
// Elements other than libav video decoders are left alone, and so is a
// decoder whose thread count the user set in its pages. Call it when the
// element is added to its pipeline, after ApplyDecoderSettings.
void LimitDecoderThreads(GstElement* element);

}  // namespace media
