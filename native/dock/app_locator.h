// Where the system keeps the application with a given identifier.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tabulo::dock {

class AppLocator {
public:
    virtual ~AppLocator() = default;
    // The application's path, or nothing when the system does not know it.
    virtual std::optional<std::string> locate(const std::string& identifier) = 0;
};

// Looks identifiers up among the applications beneath some folders (walked once, on first use).
class RootsAppLocator final : public AppLocator {
public:
    explicit RootsAppLocator(std::vector<std::string> roots);
    std::optional<std::string> locate(const std::string& identifier) override;

private:
    std::vector<std::string> roots_;
    std::optional<std::map<std::string, std::string>> index_;
};

// This machine: an installed desktop entry with that id, else an application in `folders`.
class SystemAppLocator final : public AppLocator {
public:
    explicit SystemAppLocator(std::vector<std::string> folders);
    std::optional<std::string> locate(const std::string& identifier) override;

private:
    RootsAppLocator folders_;
    std::optional<std::unordered_map<std::string, std::string>> entries_;
};

} // namespace tabulo::dock
