// Where the system keeps the application with a given identifier.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tabulo {
class AppIndex;
}

namespace tabulo::dock {

class AppLocator {
public:
    virtual ~AppLocator() = default;
    // The application's path, or nothing when the system does not know it.
    virtual std::optional<std::string> locate(const std::string& identifier) = 0;
};

// Looks identifiers up among the applications beneath some folders, read as the catalog reads
// them (once, on first use).
class RootsAppLocator final : public AppLocator {
public:
    explicit RootsAppLocator(std::vector<std::string> roots);
    std::optional<std::string> locate(const std::string& identifier) override;

private:
    std::vector<std::string> roots_;
    std::shared_ptr<const AppIndex> index_;
};

} // namespace tabulo::dock
