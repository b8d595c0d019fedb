// Where a panel of ours sits on its output, as the layer shell's anchors and margins say it.
#pragma once

#include <algorithm>
#include <cmath>

#include <QRect>

namespace tabulo::wayland {

struct LayerPlacement {
    bool anchoredRight = true; // else centred: anchored to the top edge alone
    int top = 0;
    int right = 0;
};

// `window` and `output` in the layout's logical pixels. A window centred on its output stays
// centred however wide the output is; any other keeps its distance from the right edge, as the
// status item does. Nothing goes above or past the output's edges.
inline LayerPlacement layerPlacement(const QRect& window, const QRect& output)
{
    LayerPlacement p;
    p.top = std::max(0, window.y() - output.y());
    const double windowCentre = window.x() + window.width() / 2.0;
    const double outputCentre = output.x() + output.width() / 2.0;
    if (std::abs(windowCentre - outputCentre) <= 1) {
        p.anchoredRight = false;
        return p;
    }
    p.right = std::max(0, output.x() + output.width() - (window.x() + window.width()));
    return p;
}

} // namespace tabulo::wayland
