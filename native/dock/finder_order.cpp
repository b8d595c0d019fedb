// Name comparison through the locale's collation (ICU under Qt), over UTF-8 texts.
#include "native/dock/finder_order.h"

#include <QCollator>
#include <QLocale>
#include <QString>

namespace tabulo::dock {

namespace {

QLocale collationLocale(const std::string& name)
{
    const QLocale locale = name.empty() ? QLocale() : QLocale(QString::fromStdString(name));
    // Qt collates the C locale by plain code points, without digit runs: the common order applies.
    return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
}

} // namespace

FinderOrder::FinderOrder(const std::string& locale)
    : collator_(std::make_unique<QCollator>(collationLocale(locale)))
{
    collator_->setCaseSensitivity(Qt::CaseInsensitive);
    collator_->setNumericMode(true);
    collator_->setIgnorePunctuation(false);
}

FinderOrder::~FinderOrder() = default;
FinderOrder::FinderOrder(FinderOrder&&) noexcept = default;
FinderOrder& FinderOrder::operator=(FinderOrder&&) noexcept = default;

int FinderOrder::compare(std::string_view a, std::string_view b) const
{
    // Invalid bytes become U+FFFD: no text is unorderable.
    const int order = collator_->compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                                         QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
    return (order > 0) - (order < 0);
}

} // namespace tabulo::dock
