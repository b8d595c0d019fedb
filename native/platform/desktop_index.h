// The installed desktop entries as the window matching rule sees them, read from application folders.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "native/model/window_match.h"
#include "native/platform/desktop_files.h"

namespace tabulo {

// Base name of the program an Exec line runs (past "env VAR=value", and the script an
// interpreter runs); empty when the line cannot be parsed.
std::string execProgram(const std::string& exec);

// The application entries beneath the folders (in XDG order) as the matching sees them: the first
// file of an id claims it; it counts when it is an application, not Hidden, and `installed` finds
// its programs.
// `reading`, when given, is told each folder before it is read.
std::vector<DesktopEntryFacts>
readDesktopEntries(const std::vector<std::string>& folders,
                   const std::function<bool(const std::string& program)>& installed = programInstalled,
                   const std::function<void(const std::string& folder)>& reading = {});

// A file's place among the application folders (their count when it lies in none).
int folderOf(const std::string& path, const std::vector<std::string>& folders);

} // namespace tabulo
