// Accessibility interfaces of the strip and its hit targets.
#include "native/strip/strip_accessibility.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPointer>

#include "base/i18n.h"
#include "native/model/launcher_entry.h"
#include "native/strip/strip_action_button.h"
#include "native/strip/strip_state.h"
#include "native/strip/strip_view.h"

namespace tabulo {
namespace {

// Gives screen readers a tool bar of push buttons in place of plain widgets. The installed factory
// is asked for an interface by class name and answers for the strip and its buttons. A button's
// interface looks its button up again before acting, then runs the same closures a mouse click
// would. The strip view supplies the names and descriptions that are read out.
class StripButtonAccessible final : public QAccessibleWidget {
public:
    explicit StripButtonAccessible(StripActionButton* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    // Press is offered by an enabled button, ShowMenu only where a context closure is set: icons
    // have both, the scroll and manager controls Press alone. A disabled scroll arrow offers
    // nothing.
    QStringList actionNames() const override
    {
        const auto* b = button();
        if (!b || !b->isEnabled())
            return {};
        QStringList names {pressAction()};
        if (b->context)
            names << showMenuAction();
        return names;
    }

    void doAction(const QString& name) override
    {
        // The button may have gone with a rebuild while a reader held on to it.
        StripActionButton* b = button();
        if (!b || !b->isEnabled())
            return;
        if (name == pressAction())
            b->invokeAction();
        else if (name == showMenuAction())
            b->showContextMenu();
    }

    // The tool tip repeats the name: it is no description.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return widget() ? widget()->accessibleDescription() : QString();
        return QAccessibleWidget::text(t);
    }

    // The buttons have a no-focus policy, so the base state would not call them focusable.
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        return s;
    }

private:
    StripActionButton* button() const { return qobject_cast<StripActionButton*>(object()); }
};

// Null passes the question on to the other factories. The names must match the meta-object's,
// namespace included.
QAccessibleInterface* stripFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("tabulo::StripView") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::ToolBar);
    if (className == QLatin1String("tabulo::StripActionButton"))
        if (auto* button = qobject_cast<StripActionButton*>(object))
            return new StripButtonAccessible(button);
    return nullptr;
}

} // namespace

void installStripAccessibility()
{
    // Set only once an application object exists, so a call made too early does not use up the one
    // installation.
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QAccessible::installFactory(stripFactory);
}

// The parts keep a fixed order, and an item with none gives an empty string. Running with a
// progress of 0.25 reads "正在运行，进度：25%".
QString stripItemDescription(const StripItem& item)
{
    QStringList parts;
    if (item.running)
        parts << base::qtr(QT_TRANSLATE_NOOP("Tolvane", "正在运行"));
    if (item.badge.count)
        parts << base::qtr(QT_TRANSLATE_NOOP("Tolvane", "数量："))
                + QString::fromStdString(launcherCountText(*item.badge.count));
    if (item.badge.progress)
        parts << base::qtr(QT_TRANSLATE_NOOP("Tolvane", "进度：")) + QString::number(qRound(*item.badge.progress * 100))
                + QStringLiteral("%");
    if (item.wantsAttention())
        parts << base::qtr(QT_TRANSLATE_NOOP("Tolvane", "需要注意"));
    return parts.join(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "，")));
}

} // namespace tabulo
