// The light and dark appearance the library's surfaces are drawn in, forced for acceptance screenshots.
#pragma once

#include <optional>

#include <QPalette>

class QWidget;

namespace tabulo {

// The palette of one appearance; views tell dark from light by the window colour's lightness.
QPalette appearancePalette(bool dark);

// Every surface goes through here, so that a forced appearance reaches all of them alike.
// nullopt hands the surface back to the system's palette. A null surface is skipped.
void applyAppearance(QWidget* surface, std::optional<bool> dark);

} // namespace tabulo
