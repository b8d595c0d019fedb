// The Dock's preference domain kept in a property-list file, saved atomically.
#include "native/dock/preference_domain.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "base/file_io.h"

namespace tabulo::dock {

namespace {

std::string homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

} // namespace

PlistFileDomain::PlistFileDomain(std::string path)
    : path_(std::move(path))
{
}

void PlistFileDomain::load()
{
    loaded_ = true;
    dirty_ = false;
    unreadable_ = false;
    format_ = PlistFormat::Binary;
    root_ = PlistNode(plist_new_dict());
    // Temporary files of saves cut short are removed at the first read, not only by a next save.
    if (!tidied_) {
        tidied_ = true;
        base::removeStaleTemporaries(path_);
    }

    const base::Result<std::string> file = base::readRegularFile(path_);
    if (!file && file.error().code == ENOENT)
        return;
    // Anything else that is not a readable property-list dictionary (no permission, a FIFO, a
    // broken mount) must not be clobbered.
    if (!file) {
        unreadable_ = true;
        return;
    }
    if (file->empty())
        return; // an empty file holds nothing to keep
    auto parsed = parsePlist(*file);
    if (!parsed || plist_get_node_type(parsed->root.node) != PLIST_DICT) {
        unreadable_ = true;
        return;
    }
    format_ = parsed->format;
    root_ = std::move(parsed->root);
}

std::optional<nlohmann::json> PlistFileDomain::copyValue(const std::string& key)
{
    if (!loaded_)
        load();
    plist_t value = plist_dict_get_item(root_.node, key.c_str());
    if (!value)
        return std::nullopt;
    return plistToJson(value);
}

void PlistFileDomain::setValue(const std::string& key, const nlohmann::json& value)
{
    if (!loaded_)
        load();
    if (value.is_null()) {
        if (plist_dict_get_item(root_.node, key.c_str()))
            plist_dict_remove_item(root_.node, key.c_str());
    } else {
        PlistNode node = jsonToPlist(value);
        plist_dict_set_item(root_.node, key.c_str(), node.release());
    }
    dirty_ = true;
}

bool PlistFileDomain::save()
{
    if (unreadable_)
        return false;
    std::string bytes = serializePlist(root_.node, format_);
    // What the reader would refuse (nested too deeply, too large) is never written: the Dock
    // could then be neither hidden nor restored until the file was deleted by hand.
    if (bytes.size() > base::maxFileBytes || !parsePlist(bytes))
        return false;
    base::removeStaleTemporaries(path_);
    return base::writeFileAtomically(path_, bytes, {.mode = 0600, .keepExistingMode = true}).has_value();
}

bool PlistFileDomain::readable()
{
    if (!loaded_)
        load();
    return !unreadable_;
}

bool PlistFileDomain::synchronize()
{
    bool ok = true;
    if (loaded_ && dirty_)
        ok = save();
    // Re-reading drops changes that could not be saved, so the cache never runs ahead of the file.
    load();
    return ok;
}

std::string dockPreferencesPath() { return homeDirectory() + "/Library/Preferences/com.apple.dock.plist"; }

std::unique_ptr<PreferenceDomain> openDockDomain() { return std::make_unique<PlistFileDomain>(dockPreferencesPath()); }

} // namespace tabulo::dock
