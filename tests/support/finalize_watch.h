// Proof that an item gives back what it took: weak references on a
// pipeline, its bus, its clock and every element inside it, each counted when
// GStreamer finalizes it. A test watches a pipeline while it plays (so that
// the elements made while it started are in) and, once the item is closed,
// waits until nothing watched is alive.
#pragma once

#include "support/test_util.h"

#include <gst/gst.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace testutil {

class FinalizeWatch {
public:
    // Adds the pipeline, its bus and clock, and every element in it (again:
    // what is already watched is not counted twice).
    void Watch(GstElement* pipeline)
    {
        if (!pipeline) return;
        Add(G_OBJECT(pipeline));
        if (GstBus* bus = gst_element_get_bus(pipeline)) {
            Add(G_OBJECT(bus));
            gst_object_unref(bus);
        }
        if (GstClock* clock = gst_element_get_clock(pipeline)) {
            // The system clock is one for the process: only a clock of the
            // item's own (a sound sink's) is the item's.
            GstClock* system = gst_system_clock_obtain();
            if (clock != system) Add(G_OBJECT(clock));
            gst_object_unref(system);
            gst_object_unref(clock);
        }
        if (!GST_IS_BIN(pipeline)) return;
        GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline));
        GValue item = G_VALUE_INIT;
        for (;;) {
            const GstIteratorResult r = gst_iterator_next(it, &item);
            if (r == GST_ITERATOR_RESYNC) {
                gst_iterator_resync(it);
                continue;
            }
            if (r != GST_ITERATOR_OK) break;
            Add(G_OBJECT(g_value_get_object(&item)));
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
    }

    int Watched() const
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return int(state_->watched);
    }
    // The names of the objects not finalized yet ("type name").
    std::vector<std::string> Alive() const
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return {state_->alive.begin(), state_->alive.end()};
    }
    // Runs the event loop (queued work may hold the last references) until
    // every watched object is finalized.
    bool AllFinalized(int timeoutMs = 5000) const
    {
        return WaitUntil([this] { return Alive().empty(); }, timeoutMs);
    }
    std::string AliveText() const
    {
        std::string text;
        for (const std::string& name : Alive()) text += name + "; ";
        return text;
    }

private:
    struct State {
        std::mutex mutex;
        std::set<const void*> objects;   // ever watched
        std::multiset<std::string> alive;
        std::size_t watched = 0;
    };
    struct Ref {
        std::shared_ptr<State> state;
        std::string name;
        const void* object;
    };

    // GStreamer finalizes on whichever thread drops the last reference.
    static void Finalized(gpointer data, GObject*)
    {
        std::unique_ptr<Ref> ref(static_cast<Ref*>(data));
        std::lock_guard<std::mutex> lock(ref->state->mutex);
        auto it = ref->state->alive.find(ref->name);
        if (it != ref->state->alive.end()) ref->state->alive.erase(it);
        // A later object may be made at the same address.
        ref->state->objects.erase(ref->object);
    }

    void Add(GObject* object)
    {
        std::string name = G_OBJECT_TYPE_NAME(object);
        if (GST_IS_OBJECT(object) && GST_OBJECT_NAME(object)) name += std::string(" ") + GST_OBJECT_NAME(object);
        if (GST_IS_OBJECT(object)) {
            GstObject* parent = gst_object_get_parent(GST_OBJECT(object));
            if (parent) {
                name += std::string(" in ") + GST_OBJECT_NAME(parent);
                gst_object_unref(parent);
            }
        }
        // GStreamer 1.22's playsink never releases the software volume of
        // its audio converter ("volume" in "aconv", made when the sink has
        // no volume of its own): `gst-launch-1.0 playbin flags=0x13` under
        // the leaks tracer shows the same. A kilobyte an item, not ours.
        if (name == "GstVolume volume in aconv") return;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            if (!state_->objects.insert(object).second) return;
            state_->alive.insert(name);
            ++state_->watched;
        }
        // A reference that never comes back leaves its Ref behind: the test
        // fails then, and the notify must not find freed memory.
        g_object_weak_ref(object, Finalized, new Ref{state_, name, object});
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace testutil
