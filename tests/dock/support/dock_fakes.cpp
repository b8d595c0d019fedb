// Scratch folders and environment overrides for the Dock tests.
#include "support/dock_fakes.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "native/dock/plist_json.h"

namespace tabulo::dock::testing {

// Builds the throwaway environment a Dock test runs in: a temporary folder becomes HOME, and a
// preferences file is written beneath it and read back as text or JSON. DockHome joins the pieces,
// taking its folder from ScratchDir and its variables from EnvOverride. Members die in reverse
// order, so the variables are restored before the folder is deleted.
std::string dataPath(const std::string& relative) { return std::string(TABULO_TEST_DATA) + "/" + relative; }

// A file that cannot be opened reads as an empty string, not an error.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void writeText(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

ScratchDir::ScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tabulo-dock-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so the pattern must be a writable string.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

EnvOverride::EnvOverride(std::string name, std::optional<std::string> value)
    : name_(std::move(name))
{
    // Copied before setenv or unsetenv, which may invalidate the pointer from getenv.
    if (const char* old = std::getenv(name_.c_str()))
        previous_ = old;
    if (value)
        ::setenv(name_.c_str(), value->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

EnvOverride::~EnvOverride()
{
    if (previous_)
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

DockHome::DockHome()
    : home_("HOME", dir_.path())
{
}

std::string DockHome::plistPath() const { return dir_ / "Library/Preferences/com.apple.dock.plist"; }

void DockHome::install(const std::string& fixture) const { installBytes(readText(dataPath("dock/" + fixture))); }

void DockHome::installBytes(const std::string& bytes) const { writeText(plistPath(), bytes); }

std::optional<nlohmann::json> DockHome::contents() const
{
    auto file = parsePlist(bytes());
    if (!file)
        return std::nullopt;
    return plistToJson(file->root.node);
}

} // namespace tabulo::dock::testing
