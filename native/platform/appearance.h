// The light and dark appearance the library's surfaces are drawn in, forced for acceptance screenshots.
#pragma once

#include <optional>

class QWidget;

namespace tabulo {

// Every surface goes through here, so that a forced appearance reaches all of them alike.
// nullopt hands the surface back to the system's palette. A null surface is skipped.
void applyAppearance(QWidget* surface, std::optional<bool> dark);

} // namespace tabulo
