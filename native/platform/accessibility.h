// Whether this process counts as trusted to read other applications' menu-bar entries.
#pragma once

namespace tabulo {

// `prompt` asks the user when the system offers a way to; here there is none to show.
bool accessibilityTrusted(bool prompt);

} // namespace tabulo
