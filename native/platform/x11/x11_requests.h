// Replies to X requests sent together, each waited for only until one deadline.
#pragma once

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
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

// Requests left unanswered are discarded, so a server that answers late leaves nothing queued.
class Requests {
public:
    Requests(xcb_connection_t* c, Clock::time_point deadline)
        : c_(c)
        , deadline_(deadline)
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
            // Events read while waiting are dropped; a connection that follows some learns that any came.
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                sawEvents_ = true;
                std::free(event);
            }
        }
    }

    bool expired() const { return expired_; }
    bool sawEvents() const { return sawEvents_; }

private:
    xcb_connection_t* c_;
    Clock::time_point deadline_;
    std::set<unsigned> open_;
    bool expired_ = false;
    bool sawEvents_ = false;
};

// The atoms of `names`, in order, asked for in one round trip; none unless every one was answered.
inline std::optional<std::vector<xcb_atom_t>> internAtoms(xcb_connection_t* c, Clock::time_point deadline,
                                                          std::initializer_list<std::string_view> names)
{
    Requests r(c, deadline);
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

} // namespace tabulo::x11
