// Scratch folders, environment overrides and fake Dock services for the Dock tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "native/dock/app_locator.h"
#include "native/dock/applications.h"
#include "native/dock/dock_restarter.h"
#include "native/dock/preference_domain.h"

namespace tabulo::dock::testing {

std::string dataPath(const std::string& relative);

// What the catalog holds once it has read this environment's application folders.
inline std::shared_ptr<const AppIndex> currentApplications()
{
    return makeAppCatalog(nullptr, readApplications)->index();
}
std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);

// A binary property list {"autohide": true, "persistent-apps": chain} whose chain is `levels`
// arrays each holding the next one twice, ending in one ASCII text of `leaf` bytes: a few hundred
// bytes that read as 2^(levels+1) - 1 values.
inline std::string sharedReferenceChain(int levels, size_t leaf)
{
    std::string bytes = "bplist00";
    std::vector<uint64_t> offsets;
    const auto ref = [](size_t r) { return std::string {char(r >> 8), char(r & 0xFF)}; };
    const auto object = [&](const std::string& body) {
        offsets.push_back(bytes.size());
        bytes += body;
    };
    object("\xD2" + ref(1) + ref(2) + ref(3) + ref(4));
    object(std::string("\x58") + "autohide");
    object(std::string("\x5F\x10\x0F") + "persistent-apps");
    object("\x09");
    for (int i = 0; i < levels; ++i)
        object("\xA2" + ref(5 + size_t(i)) + ref(5 + size_t(i)));
    object(std::string("\x5F\x12") + char(leaf >> 24) + char(leaf >> 16 & 0xFF) + char(leaf >> 8 & 0xFF)
           + char(leaf & 0xFF) + std::string(leaf, 'x'));
    const uint64_t table = bytes.size();
    for (uint64_t offset : offsets)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char(offset >> shift & 0xFF);
    std::string trailer(32, '\0');
    trailer[6] = 4;
    trailer[7] = 2;
    for (int i = 0; i < 8; ++i) {
        trailer[15 - i] = char(offsets.size() >> (8 * i) & 0xFF);
        trailer[31 - i] = char(table >> (8 * i) & 0xFF);
    }
    return bytes + trailer;
}

// A fresh folder, removed again at the end of the test.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// Sets an environment variable for the length of a test (unset when `value` is nothing).
class EnvOverride {
public:
    EnvOverride(std::string name, std::optional<std::string> value);
    ~EnvOverride();
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// A scratch HOME holding the Dock's preferences file, which is then the Dock whatever else runs.
class DockHome {
public:
    DockHome();
    std::string plistPath() const;
    // Copies a fixture from data/dock, or writes the given bytes.
    void install(const std::string& fixture) const;
    void installBytes(const std::string& bytes) const;
    std::string bytes() const { return readText(plistPath()); }
    // The whole file as JSON (nothing when it is not a property list).
    std::optional<nlohmann::json> contents() const;
    bool isBinary() const { return bytes().starts_with("bplist00"); }

private:
    ScratchDir dir_;
    EnvOverride home_;
    EnvOverride dock_ {"TABULO_DOCK", "plist"};
};

class FakeRestarter final : public DockRestarter {
public:
    Result<int> restart() override
    {
        ++calls;
        if (launchError)
            return std::unexpected(Error {"Tabulo", 2, *launchError});
        return exitStatus;
    }
    int exitStatus = 0;
    std::optional<std::string> launchError;
    int calls = 0;
};

// The real file domain whose saves can be made to fail.
class FlakyDomain final : public PreferenceDomain {
public:
    explicit FlakyDomain(const std::string& path)
        : file(path)
    {
    }
    std::optional<nlohmann::json> copyValue(const std::string& key) override { return file.copyValue(key); }
    void setValue(const std::string& key, const nlohmann::json& value) override
    {
        pending = true;
        file.setValue(key, value);
    }
    bool synchronize() override
    {
        if (pending && failSaves) {
            pending = false;
            file = PlistFileDomain(file.path());
            return false;
        }
        pending = false;
        return file.synchronize();
    }
    bool readable() override { return file.readable(); }
    PlistFileDomain file;
    bool failSaves = false;
    bool pending = false;
};

// A domain held in memory, for Dock lists written inline.
class MemoryDomain final : public PreferenceDomain {
public:
    explicit MemoryDomain(nlohmann::json initial = nlohmann::json::object())
        : values(std::move(initial))
    {
    }
    std::optional<nlohmann::json> copyValue(const std::string& key) override
    {
        auto found = values.find(key);
        if (found == values.end())
            return std::nullopt;
        return *found;
    }
    void setValue(const std::string& key, const nlohmann::json& value) override
    {
        if (value.is_null())
            values.erase(key);
        else
            values[key] = value;
    }
    bool synchronize() override { return true; }
    nlohmann::json values;
};

class MapLocator final : public AppLocator {
public:
    explicit MapLocator(std::map<std::string, std::string> known = {})
        : apps(std::move(known))
    {
    }
    std::optional<std::string> locate(const std::string& identifier) override
    {
        auto found = apps.find(identifier);
        if (found == apps.end())
            return std::nullopt;
        return found->second;
    }
    std::map<std::string, std::string> apps;
};

} // namespace tabulo::dock::testing
