/*
 * Keeps what the user changed in a decoder's property pages, per decoder factory, in the registry,
 * and picks a libav video decoder's thread count from its picture size. StoreDecoderSettings
 * compares each offered property of the edited element with a newly made element of the same
 * factory and writes only the values that differ, as GStreamer text. ApplyDecoderSettings reads
 * those values back onto a new decoder and marks one whose max-threads came from storage.
 * LimitDecoderThreads skips a marked decoder, so it must run after ApplyDecoderSettings; otherwise
 * it sets two threads and lets a sink-pad probe reset the count from the caps.
 */
#include "platform/media/decoders.h"

#include "platform/media/elements.h"
#include "platform/registry/registry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace media {

namespace {

constexpr char kDecoderSettingsKey[] = "Software\\Zoravel\\Decoders\\";
// Marks a decoder whose thread count came from its stored settings.
constexpr char kUserThreads[] = "zoravel-user-threads";

// The path is the settings root followed by the factory's feature name. It is empty for an element
// with no factory or no name, and StoreDecoderSettings then stores nothing.
std::string SettingsKeyOf(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    const char* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
    return name ? kDecoderSettingsKey + std::string(name) : std::string();
}

// The stored text of `name`; empty when there is none.
std::string ReadText(HKEY key, const char* name)
{
    // This first query asks only for the type and byte size. A missing value, a value that is not
    // REG_SZ, or a zero-length one all read as empty, and ApplyDecoderSettings skips those.
    DWORD type = 0, size = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ || size == 0)
        return {};
    // The extra zero byte ends the text even when the stored bytes carry no terminator, and
    // building the string from data() stops at the first zero.
    std::vector<char> text(size + 1, '\0');
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) != ERROR_SUCCESS)
        return {};
    return std::string(text.data());
}

// The wanted count is capped at the core count, and a core count of 0 counts as one. For example,
// 1920x1080 is 2,073,600 pixels: that is above 1280x720 (921,600) and within 1920x1088
// (2,088,960), so four threads, or two on a two-core machine. 3840x2160 wants eight.
int ThreadsFor(int width, int height)
{
    const long long pixels = static_cast<long long>(width) * height;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int wanted = pixels <= 1280LL * 720 ? 2 : pixels <= 1920LL * 1088 ? 4 : 8;
    return std::min(wanted, cores);
}

// The probe passes every event on and acts only on caps events. Caps whose first structure lacks a
// width or a height leave the count that was set before.
GstPadProbeReturn OnDecoderCaps(GstPad* pad, GstPadProbeInfo* info, gpointer)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_CAPS) return GST_PAD_PROBE_OK;
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    int width = 0, height = 0;
    if (s && gst_structure_get_int(s, "width", &width) && gst_structure_get_int(s, "height", &height)) {
        // gst_pad_get_parent_element returns a reference, and g_autoptr releases it when the block
        // ends.
        g_autoptr(GstElement) decoder = gst_pad_get_parent_element(pad);
        if (decoder) g_object_set(decoder, "max-threads", ThreadsFor(width, height), nullptr);
    }
    return GST_PAD_PROBE_OK;
}

}  // namespace

void StoreDecoderSettings(GstElement* edited)
{
    const std::string path = SettingsKeyOf(edited);
    GstElementFactory* factory = gst_element_get_factory(edited);
    if (path.empty() || !factory) return;
    // The fresh element supplies the factory's defaults to compare against. ref_sink takes its
    // floating reference, which the unref at the end releases.
    GstElement* fresh = gst_element_factory_create(factory, nullptr);
    if (!fresh) return;
    gst_object_ref_sink(fresh);
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                       nullptr) == ERROR_SUCCESS) {
        // When a value equals the default, any stored value is deleted. A value that differs is
        // written as its serialized text; if serializing gives null, the stored value is deleted
        // as well.
        for (GParamSpec* spec : OfferedProperties(edited)) {
            GValue now = G_VALUE_INIT, made = G_VALUE_INIT;
            g_value_init(&now, spec->value_type);
            g_value_init(&made, spec->value_type);
            g_object_get_property(G_OBJECT(edited), spec->name, &now);
            g_object_get_property(G_OBJECT(fresh), spec->name, &made);
            g_autofree gchar* text =
                gst_value_compare(&now, &made) == GST_VALUE_EQUAL ? nullptr : gst_value_serialize(&now);
            if (text)
                RegSetValueEx(key, spec->name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(strlen(text) + 1));
            else
                RegDeleteValue(key, spec->name);
            g_value_unset(&now);
            g_value_unset(&made);
        }
        // The key is counted as empty only when the query succeeds and reports no values.
        DWORD values = 0;
        const bool empty = RegQueryInfoKey(key, nullptr, &values) == ERROR_SUCCESS && values == 0;
        RegCloseKey(key);
        // A decoder back at its defaults leaves nothing behind.
        if (empty) RegDeleteKey(HKEY_CURRENT_USER, path.c_str());
    }
    gst_object_unref(fresh);
}

void ApplyDecoderSettings(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    // Only decoder factories are read. A factory with no stored key returns here without touching
    // the element.
    if (!factory || !gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER)) return;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, SettingsKeyOf(element).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    for (GParamSpec* spec : OfferedProperties(element)) {
        const std::string text = ReadText(key, spec->name);
        if (text.empty()) continue;
        GValue value = G_VALUE_INIT;
        g_value_init(&value, spec->value_type);
        // A text that no longer reads as the property's type, or a value the
        // property no longer takes (another version of the decoder), is left out.
        if (gst_value_deserialize(&value, text.c_str()) && !g_param_value_validate(spec, &value)) {
            g_object_set_property(G_OBJECT(element), spec->name, &value);
            // This mark tells LimitDecoderThreads to keep the user's stored thread count.
            if (std::strcmp(spec->name, "max-threads") == 0)
                g_object_set_data(G_OBJECT(element), kUserThreads, GINT_TO_POINTER(1));
        }
        g_value_unset(&value);
    }
    RegCloseKey(key);
}

void LimitDecoderThreads(GstElement* element)
{
    // The stored-threads mark, a non-libav factory, a missing max-threads property or a
    // non-video-decoder factory each leave the element unchanged.
    if (g_object_get_data(G_OBJECT(element), kUserThreads)) return;
    GstElementFactory* factory = gst_element_get_factory(element);
    const char* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : nullptr;
    if (!name || std::strncmp(name, "avdec_", 6) != 0) return;
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads")) return;
    if (!gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO))
        return;
    // Until the caps tell the size, the smallest count: a stream without a
    // size in its caps decodes on two threads.
    g_object_set(element, "max-threads", 2, nullptr);
    g_autoptr(GstPad) sink = gst_element_get_static_pad(element, "sink");
    // The probe is added without user data or removal, so every caps event that later reaches the
    // sink pad sets the count again.
    if (sink) gst_pad_add_probe(sink, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnDecoderCaps, nullptr, nullptr);
}

}  // namespace media
