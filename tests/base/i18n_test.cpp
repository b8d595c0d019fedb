/*
 * Checks how the interface language is picked from environment variables and how source texts are
 * then translated. The first test feeds the choice from an in-memory table, so the machine's own
 * settings don't matter. The second uses the real environment and runs in a fixed order: lookups
 * without an application come first, then LANGUAGE is set, the application is created and the
 * translator installed, and only then are English texts expected.
 */
#include "base/i18n.h"

#include <QCoreApplication>
#include <QString>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// Stands in for the process environment. The pointer fromTable returns points into this map, so it
// is valid only until the next case replaces the contents.
std::map<std::string, std::string> environment;
const char* fromTable(const char* name)
{
    auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
}

TEST(ChosenLanguage, FirstSetVariableDecidesAndChineseOrCIsTheSource)
{
    struct Case {
        std::map<std::string, std::string> env;
        std::string want;
    };
    // An empty result means the Chinese source text is used. LC_ALL=C beats an English LANG,
    // LC_MESSAGES beats LANG, and LANGUAGE beats LANG with the first entry of its list: "zh_TW:en"
    // gives the source, "en_US:zh_CN" gives English. German falls back to English.
    const Case cases[] = {
        {{}, ""},
        {{{"LANG", "en_US.UTF-8"}}, "en"},
        {{{"LANG", "zh_CN.UTF-8"}}, ""},
        {{{"LANG", "de_DE.UTF-8"}}, "en"},
        {{{"LANG", "C.UTF-8"}}, ""},
        {{{"LANG", "POSIX"}}, ""},
        {{{"LANG", "en_US.UTF-8"}, {"LC_ALL", "C"}}, ""},
        {{{"LANG", "zh_CN.UTF-8"}, {"LC_MESSAGES", "en_GB.UTF-8"}}, "en"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_TW:en"}}, ""},
        {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "en_US:zh_CN"}}, "en"},
        {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", ""}}, ""},
    };
    for (const Case& c : cases) {
        environment = c.env;
        std::string shown;
        for (const auto& [k, v] : c.env)
            shown += k + "=" + v + " ";
        // The variables are printed on failure, since the rows have no names.
        EXPECT_EQ(base::chosenLanguage(fromTable), c.want) << shown;
    }
}

TEST(Translator, EnglishDesktopReadsEnglishAndChineseStaysTheSource)
{
    // Without an application there is no translator: the source text comes back.
    EXPECT_EQ(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无效请求")), "无效请求");
    // The count replaces %n even when no translation is found.
    EXPECT_EQ(base::translated(QT_TRANSLATE_N_NOOP("Tolvane", "已新增 %n 个应用，"), 1), "已新增 1 个应用，");

    ::setenv("LANGUAGE", "en_US", 1);
    // QCoreApplication keeps references to argc and argv, so both must outlive app.
    int argc = 1;
    char name[] = "i18n_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    ASSERT_TRUE(base::installTranslator());
    EXPECT_TRUE(base::installTranslator()); // a second call finds the first translator
    EXPECT_EQ(base::translated(QT_TRANSLATE_NOOP("Tolvane", "无效请求")), "Invalid request");
    EXPECT_EQ(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "应用栏")), QStringLiteral("App Bar"));
    EXPECT_EQ(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "砚舟")), QStringLiteral("Tolvane"));
    // The translation keeps %1, which is filled in after the lookup.
    EXPECT_EQ(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "登录时启动 %1")).arg("Tolvane"),
              QStringLiteral("Start Tolvane at login"));

    // Counts take the plural form of their number ("Added 1 apps" was the fault).
    struct Count {
        const char* source;
        int n;
        std::string want;
    };
    // In English only 1 takes the singular, so 0 reads "0 apps" just as 12 reads "12 apps".
    const Count counts[] = {
        {QT_TRANSLATE_N_NOOP("Tolvane", "已新增 %n 个应用，"), 1, "Added 1 app, "},
        {QT_TRANSLATE_N_NOOP("Tolvane", "已新增 %n 个应用，"), 0, "Added 0 apps, "},
        {QT_TRANSLATE_N_NOOP("Tolvane", "已新增 %n 个应用，"), 12, "Added 12 apps, "},
        {QT_TRANSLATE_N_NOOP("Tolvane", "%n 个已存在，"), 1, "1 already present, "},
        {QT_TRANSLATE_N_NOOP("Tolvane", "跳过 %n 项。原 Dock 保持不变。"), 1,
         "skipped 1 item. The Dock itself is unchanged."},
        {QT_TRANSLATE_N_NOOP("Tolvane", "跳过 %n 项。原 Dock 保持不变。"), 2,
         "skipped 2 items. The Dock itself is unchanged."},
    };
    for (const Count& c : counts)
        EXPECT_EQ(base::translated(c.source, c.n), c.want) << c.source << " " << c.n;
    ::unsetenv("LANGUAGE");
}

} // namespace
