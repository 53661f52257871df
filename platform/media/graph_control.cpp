// The file graph's operations on a built pipeline: control, seeking, sound,
// picture, stream information and events.
#include "platform/media/graph.h"

#include "platform/media/graph_private.h"

#include <gst/base/gstbaseparse.h>
#include <gst/tag/tag.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace media {

// ---- the pipeline's properties ----

int GraphPrivate::IntProperty(const char* name) const
{
    // Reads an integer property of the pipeline (such as "n-audio", "n-video" or "current-audio");
    // without a pipeline the answer is 0.
    gint value = 0;
    if (pipeline) g_object_get(pipeline, name, &value, nullptr);
    return value;
}

bool GraphPrivate::StillPicture() const
{
    // Without shared state nothing has been built, so nothing is a still picture; the flag is read
    // under the shared mutex like every other shared field.
    if (!shared) return false;
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->stillPicture;
}

// Elementary streams (MP3 without a header that tells its length, MPEG
// video) learn their duration only after many frames; until then a parser can
// still convert the stream's size to time from the frames it has seen.
gint64 GraphPrivate::EstimatedDuration() const
{
    // -1 means no estimate; the loop keeps the largest time any parser gives, so with an audio and
    // a video parser the longer stream decides.
    gint64 longest = -1;
    // The recursive iterator also walks elements inside nested bins, where the parsers plugged by
    // the pipeline sit.
    g_autoptr(GstIterator) it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        if (GST_IS_BASE_PARSE(element)) {
            g_autoptr(GstPad) sink = gst_element_get_static_pad(element, "sink");
            g_autoptr(GstPad) src = gst_element_get_static_pad(element, "src");
            gint64 bytes = -1, ns = -1;
            // The byte length is asked upstream through the sink pad's peer, and the parser
            // converts those bytes to time on its source pad; a parser that cannot convert is
            // skipped.
            if (sink && src && gst_pad_peer_query_duration(sink, GST_FORMAT_BYTES, &bytes) && bytes > 0
                && gst_pad_query_convert(src, GST_FORMAT_BYTES, bytes, GST_FORMAT_TIME, &ns) && ns > longest)
                longest = ns;
        }
        // The value is reset after each element so the next gst_iterator_next can fill it again;
        // it is unset once after the loop.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    return longest;
}

bool GraphPrivate::Seekable() const
{
    // A still picture is never reported seekable, whatever the pipeline's seeking query would say.
    if (!pipeline || StillPicture()) return false;
    g_autoptr(GstQuery) query = gst_query_new_seeking(GST_FORMAT_TIME);
    gboolean seekable = FALSE;
    // A failed query leaves `seekable` FALSE, so an unanswered query means not seekable.
    if (gst_element_query(pipeline, query)) gst_query_parse_seeking(query, nullptr, &seekable, nullptr, nullptr);
    return seekable;
}

bool GraphPrivate::CurrentVideoFormat(VideoFormat* format) const
{
    *format = VideoFormat();
    if (!pipeline) return false;
    gint current = 0;
    g_object_get(pipeline, "current-video", &current, nullptr);
    // "current-video" can be -1 while no stream is chosen; asking for stream 0 then gives the
    // first video stream's pad.
    current = std::max(current, 0);
    g_autoptr(GstPad) pad = nullptr;
    g_signal_emit_by_name(pipeline, "get-video-pad", current, &pad);
    // Without a pad, or before caps are negotiated, `caps` is null, and ReadVideoFormat reports
    // failure with the default format left in place.
    g_autoptr(GstCaps) caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (!ReadVideoFormat(caps, format)) return false;
    // A picture the output turns a quarter is shown with its sides traded.
    if (video && video->FollowsOrientation() && TurnedAQuarter(current)) {
        // A 1920x1080 picture tagged "rotate-90" is reported as 1080x1920, and a 10:11 pixel
        // aspect becomes 11:10.
        std::swap(format->width, format->height);
        std::swap(format->parN, format->parD);
    }
    return true;
}

bool GraphPrivate::TurnedAQuarter(int stream) const
{
    GstTagList* tags = nullptr;
    // The emitted tag list belongs to the caller and is unreffed before returning; a stream
    // without tags is not turned.
    g_signal_emit_by_name(pipeline, "get-video-tags", stream, &tags);
    if (!tags) return false;
    gchar* orientation = nullptr;
    bool quarter = false;
    // "rotate-90", "flip-rotate-270" ...
    if (gst_tag_list_get_string(tags, GST_TAG_IMAGE_ORIENTATION, &orientation))
        quarter = g_str_has_suffix(orientation, "-90") || g_str_has_suffix(orientation, "-270");
    g_free(orientation);
    gst_tag_list_unref(tags);
    return quarter;
}

// ---- seeks ----

HRESULT GraphPrivate::RequestSeek(const SeekPacer::Seek& seek)
{
    // Any new seek clears `stepped`, so GetCurrentPosition reads the pipeline again rather than
    // the sink that showed the stepped frame; without a pacer the seek is refused with
    // VFW_E_WRONG_STATE.
    stepped = false;
    return seeks ? seeks->Request(seek) : VFW_E_WRONG_STATE;
}

// ---- control ----

// A graph still being built takes no commands: its build's own wait ends
// it, and the window's handlers run during that wait.

HRESULT FilterGraph::Run()
{
    // Refused with no pipeline, once the window is gone, or while RenderFile is still building.
    if (!d->pipeline || d->WindowGone() || d->building) return VFW_E_WRONG_STATE;
    // `target` is what State() reports; it is set before the pipeline's state change has
    // completed.
    d->target = GraphState::Running;
    d->stepped = false;
    bool buffering = false;
    {
        std::lock_guard<std::mutex> lock(d->shared->mutex);
        // A fill below 100 percent means buffering has not finished.
        buffering = d->shared->bufferingPercent < 100;
    }
    // Playback starts when buffering is done; until then the pipeline is
    // paused, which lets a stream stopped before fill its buffer again.
    d->heldForBuffering = buffering && !d->live;
    if (d->heldForBuffering)
        return gst_element_set_state(d->pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ? E_FAIL : S_OK;
    return gst_element_set_state(d->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE ? E_FAIL : S_OK;
}

HRESULT FilterGraph::Pause()
{
    if (!d->pipeline || d->WindowGone() || d->building) return VFW_E_WRONG_STATE;
    // The earlier target is kept to tell below whether the pause comes from the stopped state.
    const GraphState before = d->target;
    d->target = GraphState::Paused;
    GstState current = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
    // A zero timeout reads the current and pending states without waiting.
    gst_element_get_state(d->pipeline, &current, &pending, 0);
    if (d->seeks) d->seeks->OperationStarting();
    const GstStateChangeReturn change = gst_element_set_state(d->pipeline, GST_STATE_PAUSED);
    // The pacer is told whether the pause completes asynchronously, as Step does for its own state
    // change, so that change's completion is kept apart from a seek's.
    if (d->seeks) d->seeks->OperationMade(change == GST_STATE_CHANGE_ASYNC);
    if (change == GST_STATE_CHANGE_FAILURE) return E_FAIL;
    // From our stopped state the pipeline is already paused, and no state
    // change will announce the pause.
    if (before == GraphState::Stopped && current == GST_STATE_PAUSED && pending == GST_STATE_VOID_PENDING)
        d->events->Push(EC_PAUSED, S_OK, 0);
    return S_OK;
}

HRESULT FilterGraph::Stop()
{
    if (!d->pipeline) return VFW_E_WRONG_STATE;
    // The target becomes Stopped even when the window is gone; the pipeline is then left as it is
    // and S_OK returned.
    d->target = GraphState::Stopped;
    if (d->WindowGone()) return S_OK;
    // A file stays prerolled at its position (the picture stays, the
    // position is kept); a stream lets go of its connection, and a seek on
    // it will not complete.
    const bool release = d->network || d->live;
    if (release && d->seeks) d->seeks->Forget();
    // A released stream buffers anew when it plays again. Playing it at once
    // and pausing it at the first buffering message could leave it paused
    // for good: GStreamer drops the step to playing when a pause comes
    // between the end of its preroll and that step.
    if (release) {
        std::lock_guard<std::mutex> lock(d->shared->mutex);
        // Only a stream that has buffered before is set back to 0 percent; otherwise Run would
        // hold a stream paused for a buffering message that never comes.
        if (d->shared->sawBuffering) d->shared->bufferingPercent = 0;
    }
    // READY lets a network or live stream release its connection; PAUSED keeps a file prerolled.
    return gst_element_set_state(d->pipeline, release ? GST_STATE_READY : GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE
               ? E_FAIL
               : S_OK;
}

// The commanded state, not the pipeline's own, which may still be changing.
GraphState FilterGraph::State() const { return d->target; }

HRESULT FilterGraph::WaitForState(long timeoutMs) const
{
    if (!d->pipeline) return VFW_E_WRONG_STATE;
    // A negative timeout becomes 0, which only polls; 250 ms waits 250 * GST_MSECOND nanoseconds.
    const GstStateChangeReturn change =
        gst_element_get_state(d->pipeline, nullptr, nullptr, GstClockTime(std::max(0L, timeoutMs)) * GST_MSECOND);
    if (change == GST_STATE_CHANGE_FAILURE) return E_FAIL;
    // ASYNC after the wait means the change still goes on.
    return change == GST_STATE_CHANGE_ASYNC ? VFW_S_STATE_INTERMEDIATE : S_OK;
}

// ---- seeking ----

bool FilterGraph::IsSeekable() const { return d->Seekable(); }

HRESULT FilterGraph::GetDuration(REFERENCE_TIME* duration) const
{
    if (!duration) return E_POINTER;
    *duration = 0;
    if (!d->pipeline) return VFW_E_WRONG_STATE;
    // A still picture has no duration: S_OK with 0.
    if (d->StillPicture()) return S_OK;
    gint64 ns = -1;
    // When the pipeline cannot tell its duration, the parsers' byte-to-time estimate stands in;
    // E_FAIL only when that fails as well.
    if (!gst_element_query_duration(d->pipeline, GST_FORMAT_TIME, &ns) || ns < 0) ns = d->EstimatedDuration();
    if (ns < 0) return E_FAIL;
    *duration = ToReference(ns);
    return S_OK;
}

HRESULT FilterGraph::GetCurrentPosition(REFERENCE_TIME* position) const
{
    if (!position) return E_POINTER;
    *position = 0;
    if (!d->pipeline) return VFW_E_WRONG_STATE;
    gint64 targetNs = 0;
    // While a seek is pending, its target is the position, so a seek bar does not jump back before
    // the seek lands.
    if (d->seeks && d->seeks->PendingTarget(&targetNs)) {
        *position = ToReference(targetNs);
        return S_OK;
    }
    if (d->StillPicture()) return S_OK;
    gint64 ns = -1;
    // After a frame step the video sink is asked first, and the pipeline is asked when the sink
    // has no answer.
    GstElement* asked = d->stepped && d->video && d->video->Sink() ? d->video->Sink() : d->pipeline;
    if (!gst_element_query_position(asked, GST_FORMAT_TIME, &ns) || ns < 0) {
        // An unknown position is no error: S_OK with 0.
        if (asked == d->pipeline || !gst_element_query_position(d->pipeline, GST_FORMAT_TIME, &ns) || ns < 0)
            return S_OK;
    }
    *position = ToReference(ns);
    return S_OK;
}

HRESULT FilterGraph::SetPositions(REFERENCE_TIME* current, DWORD currentFlags, REFERENCE_TIME* stop, DWORD stopFlags)
{
    if (!d->pipeline) return VFW_E_WRONG_STATE;
    // The low two bits hold the positioning mode; AM_SEEKING_SeekToKeyFrame (0x4) is tested apart.
    const DWORD currentMode = currentFlags & 0x3;
    const DWORD stopMode = stopFlags & 0x3;
    // A pointer is needed only for a side whose mode is not NoPositioning.
    if ((currentMode != AM_SEEKING_NoPositioning && !current) || (stopMode != AM_SEEKING_NoPositioning && !stop))
        return E_POINTER;
    if (currentMode == AM_SEEKING_NoPositioning && stopMode == AM_SEEKING_NoPositioning) return S_OK;
    if (!d->Seekable()) return E_FAIL;

    REFERENCE_TIME duration = 0;
    const bool knowDuration = SUCCEEDED(GetDuration(&duration)) && duration > 0;
    // With a 600 s duration, -5 s becomes 0 and 700 s becomes 600 s; with an unknown duration only
    // the lower bound holds.
    auto clamp = [&](REFERENCE_TIME t) {
        t = std::max<REFERENCE_TIME>(t, 0);
        return knowDuration ? std::min(t, duration) : t;
    };

    GstSeekType stopType = GST_SEEK_TYPE_NONE;
    gint64 stopNs = -1;
    if (stopMode != AM_SEEKING_NoPositioning) {
        REFERENCE_TIME target = *stop;
        if (stopMode == AM_SEEKING_RelativePositioning)
            target += d->stopNs >= 0 ? ToReference(d->stopNs) : duration;
        stopType = GST_SEEK_TYPE_SET;
        // A stop at the media's end is no stop: the stream plays out.
        stopNs = knowDuration && clamp(target) >= duration ? -1 : ToNs(clamp(target));
    }
    if (currentMode == AM_SEEKING_NoPositioning) {
        // Only the end moves: no flush, nothing to wait for.
        if (!gst_element_seek(d->pipeline, d->rate, GST_FORMAT_TIME, GST_SEEK_FLAG_NONE, GST_SEEK_TYPE_NONE, -1,
                              stopType, stopNs))
            return E_FAIL;
        // -1 is stored when the stop was at the media's end, so a later seek carries no stop.
        d->stopNs = stopNs;
        return S_OK;
    }

    REFERENCE_TIME target = *current;
    if (currentMode == AM_SEEKING_RelativePositioning) {
        REFERENCE_TIME now = 0;
        // A relative start counts from GetCurrentPosition, which may be a pending seek's target.
        GetCurrentPosition(&now);
        target += now;
    }
    SeekPacer::Seek seek;
    seek.startNs = ToNs(clamp(target));
    GstSeekFlags mode = GST_SEEK_FLAG_ACCURATE;
    if (currentFlags & AM_SEEKING_SeekToKeyFrame) {
        // A key-frame seek snaps in the direction it goes: snapping to the
        // nearest key frame would, with key frames far apart, bring a skip
        // forward back to where it started, and a held fast forward would
        // never get past that key frame.
        REFERENCE_TIME now = 0;
        GetCurrentPosition(&now);
        // At 10 s, a key-frame seek to 12 s snaps after and one to 8 s snaps before.
        mode = static_cast<GstSeekFlags>(GST_SEEK_FLAG_KEY_UNIT
                                         | (ToReference(seek.startNs) >= now ? GST_SEEK_FLAG_SNAP_AFTER
                                                                             : GST_SEEK_FLAG_SNAP_BEFORE));
    }
    seek.flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | mode);
    if (stopType == GST_SEEK_TYPE_NONE && d->stopNs >= 0) {
        // A seek without a stop keeps the one set before, so that a section
        // played to its stop loops from its start; a position at or past
        // that stop would end at once, and plays on to the end instead.
        stopType = GST_SEEK_TYPE_SET;
        // With a stop at 30 s, a seek to 10 s keeps that stop and a seek to 35 s sends -1,
        // dropping it.
        stopNs = seek.startNs < d->stopNs ? d->stopNs : -1;
    }
    // Only a stop given in this call can reach this test, since a kept stop was dropped above when
    // the start lay at or past it: start 40 s with stop 30 s is E_INVALIDARG.
    if (stopNs >= 0 && seek.startNs >= stopNs) return E_INVALIDARG;
    seek.stopType = stopType;
    seek.stopNs = stopNs;
    const HRESULT hr = d->RequestSeek(seek);
    // The stored stop changes only when the request succeeded and a stop was sent.
    if (SUCCEEDED(hr) && stopType == GST_SEEK_TYPE_SET) d->stopNs = stopNs;
    return hr;
}

HRESULT FilterGraph::GetStopPosition(REFERENCE_TIME* stop) const
{
    if (!stop) return E_POINTER;
    *stop = 0;
    if (!d->pipeline) return VFW_E_WRONG_STATE;
    // A stop that was set wins; otherwise the duration, as GetDuration reports it, is the stop.
    if (d->stopNs >= 0) {
        *stop = ToReference(d->stopNs);
        return S_OK;
    }
    return GetDuration(stop);
}

quint64 FilterGraph::SeeksSent() const { return d->seeks ? d->seeks->Sent() : 0; }

bool FilterGraph::IsSettling() const { return d->seeks && d->seeks->Busy(); }

HRESULT FilterGraph::SetRate(double rate)
{
    // The positive test rejects NaN as well as zero and negatives; infinity is rejected apart.
    if (!(rate > 0.0) || !std::isfinite(rate)) return E_INVALIDARG;
    if (!d->pipeline) return VFW_E_WRONG_STATE;
    // An unchanged rate sends no seek.
    if (rate == d->rate) return S_OK;
    if (!d->Seekable()) return E_FAIL;
    REFERENCE_TIME now = 0;
    GetCurrentPosition(&now);
    const double before = d->rate;
    d->rate = rate;   // a seek sent later goes at the newest rate
    SeekPacer::Seek seek;
    seek.flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    // The new rate takes effect through a flushing seek to the current position, with the stop set
    // before.
    seek.startNs = ToNs(now);
    seek.stopType = d->stopNs >= 0 ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE;
    seek.stopNs = d->stopNs;
    const HRESULT hr = d->RequestSeek(seek);
    // On a refused seek the old rate comes back, so GetRate keeps matching what plays.
    if (FAILED(hr)) d->rate = before;
    return hr;
}

HRESULT FilterGraph::GetRate(double* rate) const
{
    if (!rate) return E_POINTER;
    *rate = d->rate;
    return S_OK;
}

HRESULT FilterGraph::GetFrameRate(double* framesPerSecond) const
{
    if (!framesPerSecond) return E_POINTER;
    *framesPerSecond = 0;
    if (!d->pipeline || !HasVideo()) return E_NOTIMPL;
    VideoFormat format;
    // A zero frame-rate numerator, as caps give for a variable rate, counts as unknown.
    if (!d->CurrentVideoFormat(&format) || format.fpsN <= 0) return E_NOTIMPL;
    *framesPerSecond = static_cast<double>(format.fpsN) / format.fpsD;
    return S_OK;
}

// ---- frame step ----

HRESULT FilterGraph::CanStep() const
{
    // S_FALSE, not a failure code, when stepping is impossible.
    return d->pipeline && !d->WindowGone() && HasVideo() && IsVideoRendererConnected() ? S_OK : S_FALSE;
}

HRESULT FilterGraph::Step(DWORD frames)
{
    if (frames == 0) return E_INVALIDARG;
    if (CanStep() != S_OK || d->building) return VFW_E_WRONG_STATE;
    if (d->target != GraphState::Paused) {
        if (FAILED(Pause())) return E_FAIL;
        // Waits at most one second for the pause to complete before the step is sent; the result
        // is not checked.
        gst_element_get_state(d->pipeline, nullptr, nullptr, GST_SECOND);
    }
    // The step ends in an ASYNC_DONE of its own, which is no seek's.
    if (d->seeks) d->seeks->OperationStarting();
    const bool sent =
        gst_element_send_event(d->pipeline, gst_event_new_step(GST_FORMAT_BUFFERS, frames, 1.0, TRUE, FALSE));
    if (d->seeks) d->seeks->OperationMade(sent);
    // `stepped` makes GetCurrentPosition ask the video sink first.
    if (sent) d->stepped = true;
    return sent ? S_OK : E_FAIL;
}

// ---- audio ----

bool FilterGraph::HasAudio() const { return d->IntProperty("n-audio") > 0; }

HRESULT FilterGraph::put_Volume(long hundredthsDb)
{
    // The range is checked before anything else; before a build there is no audio to check, so the
    // value is kept.
    if (hundredthsDb < -10000 || hundredthsDb > 0) return E_INVALIDARG;
    // After a build without an audio stream the call is E_NOTIMPL and the volume stays as it was.
    if (d->pipeline && !HasAudio()) return E_NOTIMPL;
    d->volume = hundredthsDb;
    d->ApplyVolume();
    return S_OK;
}

HRESULT FilterGraph::get_Volume(long* hundredthsDb) const
{
    if (!hundredthsDb) return E_POINTER;
    // Unlike put_Volume, reading needs a built pipeline with audio.
    if (!d->pipeline || !HasAudio()) return E_NOTIMPL;
    *hundredthsDb = d->volume;
    return S_OK;
}

HRESULT FilterGraph::put_Balance(long balance)
{
    // Same rules as the volume: checked range, kept before a build, E_NOTIMPL after a build
    // without audio.
    if (balance < -10000 || balance > 10000) return E_INVALIDARG;
    if (d->pipeline && !HasAudio()) return E_NOTIMPL;
    d->balanceValue = balance;
    d->ApplyBalance();
    return S_OK;
}

HRESULT FilterGraph::get_Balance(long* balance) const
{
    if (!balance) return E_POINTER;
    if (!d->pipeline || !HasAudio()) return E_NOTIMPL;
    *balance = d->balanceValue;
    return S_OK;
}

int FilterGraph::AudioStreamCount() const { return d->IntProperty("n-audio"); }

// -1 without a pipeline; otherwise the pipeline's own choice.
int FilterGraph::CurrentAudioStream() const { return d->pipeline ? d->IntProperty("current-audio") : -1; }

HRESULT FilterGraph::SelectAudioStream(int index)
{
    if (!d->pipeline) return VFW_E_WRONG_STATE;
    // Checked against the stream count so the pipeline is never given an index past its streams.
    if (index < 0 || index >= AudioStreamCount()) return E_INVALIDARG;
    g_object_set(d->pipeline, "current-audio", index, nullptr);
    return S_OK;
}

QString FilterGraph::AudioStreamName(int index) const
{
    if (!d->pipeline || index < 0 || index >= AudioStreamCount()) return {};
    g_autoptr(GstTagList) tags = nullptr;
    g_signal_emit_by_name(d->pipeline, "get-audio-tags", index, &tags);
    if (!tags) return {};
    g_autofree gchar* text = nullptr;
    // The language name tag wins; otherwise a language code is turned into its name where
    // GStreamer's tables know it, else the code itself; otherwise the title.
    if (gst_tag_list_get_string(tags, GST_TAG_LANGUAGE_NAME, &text)) return QString::fromUtf8(text);
    if (gst_tag_list_get_string(tags, GST_TAG_LANGUAGE_CODE, &text)) {
        const gchar* language = gst_tag_get_language_name(text);
        return QString::fromUtf8(language ? language : text);
    }
    if (gst_tag_list_get_string(tags, GST_TAG_TITLE, &text)) return QString::fromUtf8(text);
    return {};
}

namespace {

// Reads one string tag of an audio stream; empty when the stream has no tags or lacks that tag.
QString AudioTag(GstElement* pipeline, int index, const char* tag)
{
    g_autoptr(GstTagList) tags = nullptr;
    g_signal_emit_by_name(pipeline, "get-audio-tags", index, &tags);
    g_autofree gchar* text = nullptr;
    if (!tags || !gst_tag_list_get_string(tags, tag, &text)) return {};
    return QString::fromUtf8(text);
}

}  // namespace

QString FilterGraph::AudioStreamLanguage(int index) const
{
    if (!d->pipeline || index < 0 || index >= AudioStreamCount()) return {};
    return AudioTag(d->pipeline, index, GST_TAG_LANGUAGE_CODE);
}

QString FilterGraph::AudioStreamTitle(int index) const
{
    if (!d->pipeline || index < 0 || index >= AudioStreamCount()) return {};
    return AudioTag(d->pipeline, index, GST_TAG_TITLE);
}

// ---- video ----

bool FilterGraph::HasVideo() const { return d->IntProperty("n-video") > 0; }

HRESULT FilterGraph::GetNativeVideoSize(long* width, long* height) const
{
    if (!width || !height) return E_POINTER;
    *width = *height = 0;
    // VFW_E_NOT_CONNECTED without video or before the video caps are known.
    if (!d->pipeline || !HasVideo()) return VFW_E_NOT_CONNECTED;
    VideoFormat format;
    if (!d->CurrentVideoFormat(&format)) return VFW_E_NOT_CONNECTED;
    *width = format.width;
    *height = format.height;
    return S_OK;
}

HRESULT FilterGraph::GetPreferredAspectRatio(long* aspectX, long* aspectY) const
{
    if (!aspectX || !aspectY) return E_POINTER;
    long w = 0, h = 0;
    const HRESULT hr = GetNativeVideoSize(&w, &h);
    if (FAILED(hr)) return hr;
    VideoFormat format;
    // Read again only for the pixel aspect; the call above has already shown a format is there.
    d->CurrentVideoFormat(&format);
    const long long x = static_cast<long long>(w) * format.parN;
    const long long y = static_cast<long long>(h) * format.parD;
    // 720x480 at 10:11 gives 7200:5280, whose divisor 480 reduces it to 15:11; the divisor is 0
    // only when both sides are 0.
    const long long g = std::gcd(x, y);
    *aspectX = static_cast<long>(g ? x / g : x);
    *aspectY = static_cast<long>(g ? y / g : y);
    return S_OK;
}

HRESULT FilterGraph::SetVideoPosition(const QRect& rect)
{
    // The rectangle is kept in the settings even when there is no video output yet.
    d->videoSettings.rect = rect;
    if (d->video) d->video->SetRect(rect);
    // S_OK before a build; after one, only when the video output has a widget to place.
    return (d->video && d->video->HasWidget()) || !d->pipeline ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT FilterGraph::SetVideoVisible(bool visible)
{
    d->videoSettings.visible = visible;
    if (d->video) d->video->SetVisible(visible);
    return (d->video && d->video->HasWidget()) || !d->pipeline ? S_OK : VFW_E_NOT_CONNECTED;
}

bool FilterGraph::IsVideoVisible() const
{
    // Visible only with a widget to show and the visibility setting on.
    return d->video && d->video->HasWidget() && d->videoSettings.visible;
}

void FilterGraph::DisplayModeChanged()
{
    if (d->video) d->video->DisplayModeChanged();
}

HRESULT FilterGraph::SetColorValues(const ColorValues& values)
{
    d->videoSettings.colors = values;
    // For a display-overlay renderer, once added, the values also go to the display's overlay
    // colours.
    if (d->rendererAdded && UsesDisplayOverlay(d->renderer)) SetDisplayOverlayColors(values);
    if (d->video) d->video->SetColors(values);
    // The values are kept either way; after a build without colour elements the call is E_NOTIMPL.
    return (d->video && d->video->HasColorControls()) || !d->pipeline ? S_OK : E_NOTIMPL;
}

HRESULT FilterGraph::GetColorValues(ColorValues* values) const
{
    if (!values) return E_POINTER;
    *values = d->videoSettings.colors;
    return S_OK;
}

bool FilterGraph::HasColorControls() const
{
    // The colour elements count only while the renderer is part of the built graph.
    return d->video && d->video->HasColorControls() && IsVideoRendererConnected();
}

void FilterGraph::SetFlip(bool horizontal, bool vertical)
{
    d->videoSettings.flipH = horizontal;
    d->videoSettings.flipV = vertical;
    if (d->video) d->video->SetFlip(horizontal, vertical);
}

bool FilterGraph::CanFlip() const { return d->video && d->video->CanFlip(); }

QImage FilterGraph::CurrentImage() const
{
    if (!d->pipeline || !d->video) return {};
    return d->video->CurrentImage();
}

QImage FilterGraph::PictureImage() const
{
    if (!d->pipeline || !d->video) return {};
    return d->video->PictureImage();
}

// Reports the deinterlacer setting only once a pipeline and a video output exist.
bool FilterGraph::Deinterlaces() const { return d->pipeline && d->video && d->deinterlace; }

bool FilterGraph::IsVideoInterlaced() const { return d->video && d->video->IsInterlaced(); }

bool FilterGraph::HasCaptureBranch() const { return d->video && d->video->HasCaptureBranch(); }

bool FilterGraph::CaptureBranchConnected() const { return d->video && d->video->CaptureBranchConnected(); }

QImage FilterGraph::CaptureBranchImage() const
{
    if (!d->pipeline || !d->video) return {};
    return d->video->CaptureBranchImage();
}

// ---- stream information ----

QString FilterGraph::Tag(const char* name) const
{
    // The tag list lives in the shared state and is read under its mutex; a missing list or tag
    // gives an empty string.
    if (!d->shared || !name) return {};
    std::lock_guard<std::mutex> lock(d->shared->mutex);
    if (!d->shared->tags) return {};
    g_autofree gchar* text = nullptr;
    if (!gst_tag_list_get_string(d->shared->tags, name, &text)) return {};
    return QString::fromUtf8(text);
}

bool FilterGraph::IsStillPicture() const { return d->StillPicture(); }

// Silent after a build with no audio output at all, or one whose sink only keeps time.
bool FilterGraph::IsSilent() const { return d->pipeline && (!d->audio || d->audio->IsSilent()); }

int FilterGraph::BufferingPercent() const
{
    // 100 without shared state, which reads as not buffering.
    if (!d->shared) return 100;
    std::lock_guard<std::mutex> lock(d->shared->mutex);
    return d->shared->bufferingPercent;
}

qint64 FilterGraph::FirstFrameTime() const { return d->video ? d->video->FirstFrameTime() : 0; }

quint64 FilterGraph::FramesShown() const { return d->video ? d->video->FramesShown() : 0; }

// ---- events ----

void FilterGraph::SetNotifyWindow(TForm* window, UINT message, LPARAM lParam)
{
    // Passed on unchanged; a null window stops the announcements.
    d->events->SetWindow(window, message, lParam);
}

HRESULT FilterGraph::GetEvent(long* code, LPARAM* param1, LPARAM* param2, long timeoutMs)
{
    if (!code || !param1 || !param2) return E_POINTER;
    GraphEvent event;
    // E_ABORT when no event came within the timeout; the out-parameters are then left untouched.
    if (!d->events->Take(&event, timeoutMs)) return E_ABORT;
    *code = event.code;
    *param1 = event.param1;
    *param2 = event.param2;
    return S_OK;
}

HRESULT FilterGraph::FreeEventParams(long, LPARAM, LPARAM)
{
    // Our events carry plain numbers only.
    return S_OK;
}

}  // namespace media
