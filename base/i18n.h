#pragma once

#include <QtCore/qglobal.h>

#include <string>

class QString;

// User texts are written in Chinese, the source and the default language; an installed
// translator (see the host's main) turns them into the user's language. Texts are marked with
// QT_TRANSLATE_NOOP (QT_TRANSLATE_N_NOOP for a text with a count) in the one context below so
// lupdate finds them wherever they stand.
namespace base {

inline constexpr const char* trContext = "Tolvane";

// The translation of source for the running application, or source itself without one.
std::string translated(const char* source);
QString qtr(const char* source);
// A text with a count (marked with QT_TRANSLATE_N_NOOP): %n becomes n, and the translation takes
// the plural form n asks for ("1 app", "2 apps").
std::string translated(const char* source, int n);

// Which translation the environment asks for: "en" for a language other than Chinese, empty for
// Chinese or when no language is set (C/POSIX). The first set of LANGUAGE, LC_ALL, LC_MESSAGES
// and LANG decides, as in gettext; getenv stands in for the process environment in tests.
std::string chosenLanguage(const char* (*getenv)(const char*) = nullptr);

// Installs the English translator on the running QCoreApplication when chosenLanguage() asks
// for it; idempotent. Returns whether a translator is installed.
bool installTranslator();

} // namespace base
