// The strip's fixed geometry: icon slots, scroll controls, the trailing control, centred placement.
#pragma once

#include <cstdint>

#include "native/model/geometry.h"

namespace tabulo {

// Built fresh from live values right before each use; never kept between events.
// Inputs are taken as given (the owner keeps maximum within 2...12).
class StripLayout {
public:
    StripLayout(int64_t count, int64_t maximum, double height);

    int64_t count() const { return count_; }
    int64_t maximum() const { return maximum_; }
    double height() const { return height_; }
    double slot() const { return slot_; }

    int64_t capacity() const;
    bool overflowing() const;
    double leading() const;
    double width() const;
    Rect previous() const;
    Rect next() const;
    Rect manager() const;

    // i: visible slot index, not an entry index.
    Rect app(int64_t i) const;
    // The 16-point icon square centred in app(i).
    Rect icon(int64_t i) const;

    static constexpr double slotWidth = 29;
    static constexpr double controlWidth = 16;
    static constexpr double managerWidth = 29;
    static constexpr double iconSide = 16;

private:
    int64_t count_;
    int64_t maximum_;
    double height_;
    double slot_;
};

struct StripPlacement {
    // Centres the strip horizontally on the screen and vertically on the screen's top band.
    static Rect frame(const Rect& screen, double menuBarHeight, double width, double height);
};

} // namespace tabulo
