// Showing a file selected in the desktop's file viewer.
#pragma once

#include <string>

namespace tabulo {

void revealInFileViewer(const std::string& path);

} // namespace tabulo
