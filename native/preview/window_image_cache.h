// The last image shown of a few windows, kept across cards so a window that cannot be read now
// (minimised, on another desktop, not yet drawn) still has a picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include <QImage>

namespace tabulo {

class WindowImageCache {
public:
    explicit WindowImageCache(size_t capacity = 6)
        : capacity_(capacity)
    {
    }

    // Most recent first; the least recently stored image goes when the cache is full.
    void put(uint32_t window, QImage image)
    {
        forget(window);
        if (image.isNull() || capacity_ == 0)
            return;
        entries_.emplace_front(window, std::move(image));
        if (entries_.size() > capacity_)
            entries_.pop_back();
    }

    QImage get(uint32_t window) const
    {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == window; });
        return it == entries_.end() ? QImage() : it->second;
    }

    void forget(uint32_t window)
    {
        std::erase_if(entries_, [&](const auto& e) { return e.first == window; });
    }

    // Windows missing from `existing` have closed: their images go.
    void retain(const std::vector<uint32_t>& existing)
    {
        std::erase_if(entries_, [&](const auto& e) {
            return std::find(existing.begin(), existing.end(), e.first) == existing.end();
        });
    }

    size_t size() const { return entries_.size(); }

private:
    size_t capacity_;
    std::deque<std::pair<uint32_t, QImage>> entries_;
};

} // namespace tabulo
