// A preference domain: keyed values of one application, cached and synchronised with their store.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "native/dock/plist_json.h"

namespace tabulo::dock {

class PreferenceDomain {
public:
    virtual ~PreferenceDomain() = default;
    // Nothing when the key is not set.
    virtual std::optional<nlohmann::json> copyValue(const std::string& key) = 0;
    // A null value removes the key. Held until the next synchronise.
    virtual void setValue(const std::string& key, const nlohmann::json& value) = 0;
    // Saves pending changes and re-reads the store; false when the changes could not be saved.
    virtual bool synchronize() = 0;
    // False while the store exists but could not be read: its values are then unknown, not unset.
    virtual bool readable() { return true; }
    // False when there is no Dock at all: nothing to read, and nothing a write could reach.
    virtual bool present() { return true; }
};

// The domain as a property-list file, kept in the format it already has (binary when new).
class PlistFileDomain final : public PreferenceDomain {
public:
    explicit PlistFileDomain(std::string path);

    std::optional<nlohmann::json> copyValue(const std::string& key) override;
    void setValue(const std::string& key, const nlohmann::json& value) override;
    bool synchronize() override;
    bool readable() override;

    const std::string& path() const { return path_; }

private:
    void load();
    bool save();

    std::string path_;
    bool loaded_ = false;
    bool tidied_ = false;
    bool dirty_ = false;
    // A file that exists but is not a property-list dictionary is never overwritten.
    bool unreadable_ = false;
    PlistFormat format_ = PlistFormat::Binary;
    PlistNode root_;
};

// "$HOME/Library/Preferences/com.apple.dock.plist" of the current user.
std::string dockPreferencesPath();
std::unique_ptr<PreferenceDomain> openDockDomain();

} // namespace tabulo::dock
