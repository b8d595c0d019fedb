// The Dock backup as the host keeps it: whatever the Dock source put in it comes back unchanged.
#include "config/preferences.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tests/support/result_text.h"

namespace {

TEST(DockBackup, ASourceStateSurvivesSavingAndLoadingAndOldBackupsStillLoad)
{
    const nlohmann::json plank = nlohmann::json::parse(R"({
        "autohide": false, "autohide-delay": 0.4,
        "source-state": {"source": "plank", "docks": {
            "dock1": {"hide-mode": "dodge-maximized", "unhide-delay": 400},
            "dock2": {"hide-mode": null, "unhide-delay": null}}}})");
    const nlohmann::json old = {{"autohide", false}, {"autohide-delay", nullptr}};
    for (const nlohmann::json& backup : {plank, old}) {
        SCOPED_TRACE(backup.dump());
        TempDir dir;
        config::Preferences p = config::Default();
        p.DockBackup = backup;
        p.DockPersistent = true;
        ASSERT_EQ(errorText(config::Save(dir.file("config.json"), p)), "");
        const auto loaded = config::Load(dir.file("config.json"));
        const std::string err = errorText(loaded);
        const config::Preferences back = loaded.value_or(config::Preferences {});
        ASSERT_EQ(err, "");
        ASSERT_TRUE(back.DockBackup);
        // Integers come back as doubles of the same value, which compare equal.
        EXPECT_EQ(*back.DockBackup, backup);
        EXPECT_TRUE(back.DockPersistent);
    }
}

} // namespace
