#include "base/i18n.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstdlib>
#include <string_view>

namespace base {

std::string translated(const char* source) { return QCoreApplication::translate(trContext, source).toStdString(); }

QString qtr(const char* source) { return QCoreApplication::translate(trContext, source); }

std::string translated(const char* source, int n)
{
    return QCoreApplication::translate(trContext, source, nullptr, n).toStdString();
}

std::string chosenLanguage(const char* (*getenv)(const char*))
{
    if (!getenv)
        getenv = [](const char* name) -> const char* { return std::getenv(name); };
    std::string_view locale;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // LANGUAGE is a list of preferences; its first entry counts.
    locale = locale.substr(0, locale.find(':'));
    if (locale.empty() || locale == "C" || locale == "POSIX" || locale.starts_with("C.") || locale.starts_with("zh"))
        return {};
    return "en";
}

bool installTranslator()
{
    // The host and the library each link this code; the translator hangs on the shared
    // application under one name so whichever side comes second finds it.
    static constexpr const char* name = "tolvane-translator";
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (app->findChild<QTranslator*>(QLatin1StringView(name), Qt::FindDirectChildrenOnly))
        return true;
    if (chosenLanguage() != "en")
        return false;
    auto* translator = new QTranslator(app);
    translator->setObjectName(QLatin1StringView(name));
    if (!translator->load(QStringLiteral(":/i18n/tolvane_en.qm")) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace base
