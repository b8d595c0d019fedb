// The acceptance run's pictures of the strip, the open card and the settings window.
#pragma once

#include <string>

class QWidget;

namespace tabulo {

struct ControllerPlatform;

struct Surfaces {
    QWidget* strip = nullptr;
    QWidget* card = nullptr; // the open card's preview
    QWidget* settings = nullptr;
};

// strip.png, card.png and settings.png in `directory`; the settings window's real screen image
// replaces its rendering once the worker has read it, or capture-error.txt says why not.
void captureSurfaces(const std::string& directory, const Surfaces& surfaces, const ControllerPlatform& platform);

} // namespace tabulo
