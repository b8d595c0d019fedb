// Replies to X requests sent together, each waited for only until one deadline.
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace tabulo::x11 {

using Clock = std::chrono::steady_clock;

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, FreeReply>;

// Gets each event read on a connection while someone waited for replies.
using EventSink = std::function<void(const xcb_generic_event_t*)>;

// Requests left unanswered are discarded, so a server that answers late leaves nothing queued.
class Requests {
public:
    // Events read while waiting go to `events`; without one they are dropped.
    Requests(xcb_connection_t* c, Clock::time_point deadline, EventSink events = {})
        : c_(c)
        , deadline_(deadline)
        , events_(std::move(events))
    {
    }
    ~Requests()
    {
        for (unsigned sequence : open_)
            xcb_discard_reply(c_, sequence);
    }
    Requests(const Requests&) = delete;
    Requests& operator=(const Requests&) = delete;

    unsigned add(unsigned sequence)
    {
        open_.insert(sequence);
        return sequence;
    }

    // Null for an error reply, a broken connection or time run out (then `expired` says so).
    template <class T>
    Owned<T> take(unsigned sequence)
    {
        if (expired_ || !open_.count(sequence))
            return nullptr;
        xcb_flush(c_);
        for (;;) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(c_, sequence, &reply, &error)) {
                open_.erase(sequence);
                std::free(error);
                return Owned<T>(static_cast<T*>(reply));
            }
            if (xcb_connection_has_error(c_)) {
                expired_ = true;
                return nullptr;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
            if (left <= 0) {
                expired_ = true;
                return nullptr;
            }
            pollfd p {xcb_get_file_descriptor(c_), POLLIN, 0};
            poll(&p, 1, static_cast<int>(left));
            // A connection that follows some events learns that any came.
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                sawEvents_ = true;
                if (events_)
                    events_(event);
                std::free(event);
            }
        }
    }

    bool expired() const { return expired_; }
    bool sawEvents() const { return sawEvents_; }

private:
    xcb_connection_t* c_;
    Clock::time_point deadline_;
    EventSink events_;
    std::set<unsigned> open_;
    bool expired_ = false;
    bool sawEvents_ = false;
};

// The atoms of `names`, in order, asked for in one round trip; none unless every one was answered.
inline std::optional<std::vector<xcb_atom_t>> internAtoms(xcb_connection_t* c, Clock::time_point deadline,
                                                          const std::vector<std::string_view>& names,
                                                          EventSink events = {})
{
    Requests r(c, deadline, std::move(events));
    std::vector<unsigned> sequences;
    for (std::string_view name : names)
        sequences.push_back(r.add(xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()).sequence));
    std::vector<xcb_atom_t> out;
    for (unsigned sequence : sequences) {
        auto reply = r.take<xcb_intern_atom_reply_t>(sequence);
        if (!reply)
            return std::nullopt;
        out.push_back(reply->atom);
    }
    return out;
}

// The worker's one connection to $DISPLAY, shared by the window server's captures, the tray's
// reads and the client-window reader's property notices. Events are read by whoever waits on it
// (on any thread); they all go to `route`, where each follower takes those it follows, so none
// is lost to another reader.
class WorkerConnection {
public:
    // The live one, or a new one when none lives or the last one broke; null without a display.
    static std::shared_ptr<WorkerConnection> get()
    {
        static std::mutex mutex;
        static std::weak_ptr<WorkerConnection> current;
        std::lock_guard lock(mutex);
        std::shared_ptr<WorkerConnection> c = current.lock();
        if (c && !xcb_connection_has_error(c->c_))
            return c;
        int screen = 0;
        xcb_connection_t* raw = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(raw)) {
            xcb_disconnect(raw);
            return nullptr;
        }
        c.reset(new WorkerConnection(raw, screen));
        current = c;
        return c;
    }
    ~WorkerConnection() { xcb_disconnect(c_); }
    WorkerConnection(const WorkerConnection&) = delete;
    WorkerConnection& operator=(const WorkerConnection&) = delete;

    xcb_connection_t* connection() const { return c_; }
    int screen() const { return screen_; }

    // `who` follows every event read from now on, until it stops; the sink may be called on any
    // thread that reads the connection, and never after `unfollow` returned.
    void follow(const void* who, EventSink follower)
    {
        std::lock_guard lock(mutex_);
        followers_[who] = std::move(follower);
    }
    void unfollow(const void* who)
    {
        std::lock_guard lock(mutex_);
        followers_.erase(who);
    }
    void route(const xcb_generic_event_t* event)
    {
        std::lock_guard lock(mutex_);
        for (const auto& [who, follower] : followers_)
            follower(event);
    }
    EventSink sink()
    {
        return [this](const xcb_generic_event_t* event) { route(event); };
    }

    // Atoms are interned once on this connection, whichever reader asks first; none unless every
    // one is known or was answered by `deadline`.
    std::optional<std::vector<xcb_atom_t>> atoms(Clock::time_point deadline, std::vector<std::string_view> names)
    {
        std::vector<std::string_view> missing;
        {
            std::lock_guard lock(atomsMutex_);
            for (std::string_view name : names)
                if (!atoms_.count(std::string(name)))
                    missing.push_back(name);
        }
        if (!missing.empty()) {
            const auto asked = internAtoms(c_, deadline, missing, sink());
            if (!asked)
                return std::nullopt;
            std::lock_guard lock(atomsMutex_);
            for (size_t i = 0; i < missing.size(); ++i)
                atoms_[std::string(missing[i])] = (*asked)[i];
        }
        std::lock_guard lock(atomsMutex_);
        std::vector<xcb_atom_t> out;
        for (std::string_view name : names)
            out.push_back(atoms_.at(std::string(name)));
        return out;
    }

private:
    WorkerConnection(xcb_connection_t* c, int screen)
        : c_(c)
        , screen_(screen)
    {
    }
    xcb_connection_t* c_;
    int screen_;
    std::mutex mutex_;
    std::map<const void*, EventSink> followers_;
    std::mutex atomsMutex_;
    std::map<std::string, xcb_atom_t> atoms_;
};

} // namespace tabulo::x11
