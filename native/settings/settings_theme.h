// The settings window's palette and style sheet from the theme's colours, and its text styles.
#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

#include "native/platform/theme.h"

namespace tabulo {

QPalette settingsPalette(const Theme& theme);
QString settingsStyleSheet(const Theme& theme);

enum class TextStyle { Body, Callout, Caption, Caption2, Title2, Subheadline };

// Point sizes of the original text styles, as Qt logical pixels.
QFont textFont(TextStyle style, QFont::Weight weight = QFont::Normal);

} // namespace tabulo
