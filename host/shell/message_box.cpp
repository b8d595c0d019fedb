// Modal message dialogs as QMessageBox.
#include "host/shell/message_box.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QVariant>

namespace host {

namespace {

// Builds a QMessageBox from a `MessageDialog` and turns the user's choice back into a button
// index. `buildMessageBox` stores each button's position under this property, and `runMessageBox`
// reads it from the clicked button, so both must use the same name and be given the same dialog.
constexpr const char* indexProperty = "tabuloButtonIndex";

QMessageBox::Icon iconFor(const std::string& type)
{
    if (type == "warning")
        return QMessageBox::Warning;
    if (type == "error")
        return QMessageBox::Critical;
    if (type == "info")
        return QMessageBox::Information;
    if (type == "question")
        return QMessageBox::Question;
    return QMessageBox::NoIcon;
}

} // namespace

std::unique_ptr<QMessageBox> buildMessageBox(const MessageDialog& dialog)
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(iconFor(dialog.type));
    box->setWindowTitle(QString::fromStdString(dialog.title));
    box->setText(QString::fromStdString(dialog.message));
    // Markup in the message is shown literally, not rendered.
    box->setTextFormat(Qt::PlainText);
    if (!dialog.detail.empty())
        box->setInformativeText(QString::fromStdString(dialog.detail));
    box->setWindowModality(Qt::ApplicationModal);
    // With no labels the box gets a plain OK button, which carries no index; `runMessageBox`
    // returns 0 for this case.
    if (dialog.buttons.empty()) {
        box->setStandardButtons(QMessageBox::Ok);
        return box;
    }
    std::vector<QPushButton*> buttons;
    for (const auto& label : dialog.buttons) {
        // One role for all keeps the caller's order: the button box sorts only across roles.
        QPushButton* b = box->addButton(QString::fromStdString(label), QMessageBox::ActionRole);
        // The size before the push is the button's own position: 0 for the first.
        b->setProperty(indexProperty, int(buttons.size()));
        buttons.push_back(b);
    }
    // An index outside the list, such as -1, or 2 with two buttons, gives null, and the default or
    // escape button is then left for Qt to settle.
    auto at = [&](int i) -> QPushButton* {
        return i >= 0 && size_t(i) < buttons.size() ? buttons[size_t(i)] : nullptr;
    };
    if (auto* b = at(dialog.defaultId))
        box->setDefaultButton(b);
    if (auto* b = at(dialog.cancelId))
        box->setEscapeButton(b);
    return box;
}

int runMessageBox(QMessageBox& box, const MessageDialog& dialog)
{
    box.exec();
    if (dialog.buttons.empty())
        return 0;
    QAbstractButton* clicked = box.clickedButton();
    const QVariant index = clicked ? clicked->property(indexProperty) : QVariant();
    // No clicked button, or one without the property, counts as cancel; `cancelId` is returned as
    // given, even when it matches no button.
    return index.isValid() ? index.toInt() : dialog.cancelId;
}

} // namespace host
