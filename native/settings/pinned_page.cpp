// Pinned applications: every control emits an event and waits for the host's next payload.
#include "native/settings/pinned_page.h"
#include "base/i18n.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

#include "native/platform/dock_choice.h"
#include "native/settings/app_icon.h"
#include "native/settings/settings_symbols.h"
#include "native/settings/shown_text.h"

namespace tabulo {

namespace {

// Shows the pinned applications as rows that mirror the model, and turns clicks into model actions
// instead of changing the list itself. The constructor builds the fixed frame, then a forced
// refresh creates the counters and the empty state. Later refreshes update the header, pick the
// empty state or the list, and compare a signature of the applications with the last one. A
// difference leads to updateRows, which adjusts the row count through makeRow and has fillRow
// write the applications in. A row belongs to a position, not to an application, so click handlers
// look the application up by offset.
const std::pair<const char*, const char*> policyChoices[] = {{QT_TRANSLATE_NOOP("Tolvane", "自动"), "auto"},
                                                             {QT_TRANSLATE_NOOP("Tolvane", "始终显示"), "always"},
                                                             {QT_TRANSLATE_NOOP("Tolvane", "运行时让位"), "running"}};

// Pads to at least two digits with zeros: 1 gives "01", 12 stays "12", and 100 keeps all three
// digits.
QString positionNumber(int position) { return QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0')); }

} // namespace

PinnedPage::PinnedPage(SettingsModel& model, const Theme& theme, QWidget* parent)
    : SettingsPage(model, theme, parent)
{
    setObjectName("pinnedPage");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 24, 24, 24);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(styledLabel(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "常用应用，随手可达")), TextStyle::Title2,
                                  Tone::Primary, QFont::DemiBold, header));
    titles->addWidget(
        styledLabel(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "固定顺序与菜单栏同步；悬停图标查看完整窗口。")),
                    TextStyle::Callout, Tone::Secondary, QFont::Normal, header));
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    undo_ = new QPushButton(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "撤销导入")), header);
    undo_->setObjectName("undoImportButton");
    undo_->setAccessibleName(undo_->text());
    connect(undo_, &QPushButton::clicked, this, [this] { model_.action("undoImport"); });
    headerRow->addWidget(undo_, 0, Qt::AlignVCenter);
    column->addWidget(header);

    auto* summary = new QWidget(this);
    summary->setObjectName("pinnedSummary");
    auto* summaryRow = new QHBoxLayout(summary);
    summaryRow->setContentsMargins(24, 0, 24, 16);
    summaryRow->setSpacing(20);
    pinnedLabel_ = new QWidget(summary);
    visibleLabel_ = new QWidget(summary);
    hiddenLabel_ = new QWidget(summary);
    // The three boxes get an empty layout here; refresh puts the symbol and count label inside,
    // and can replace them later without disturbing the order of the boxes.
    for (auto* box : {pinnedLabel_, visibleLabel_, hiddenLabel_}) {
        new QHBoxLayout(box);
        box->layout()->setContentsMargins(0, 0, 0, 0);
        summaryRow->addWidget(box);
    }
    summaryRow->addStretch(1);
    column->addWidget(summary);
    column->addWidget(divider(this));

    body_ = new QStackedWidget(this);
    column->addWidget(body_, 1);
    empty_ = new QWidget(body_);
    empty_->setObjectName("pinnedEmpty");
    // Added first, so this is index 0 of the stack and the scroll area below becomes index 1.
    // refresh selects them by these numbers, so the order of the two addWidget calls must stay.
    body_->addWidget(empty_);

    auto* scroll = new QScrollArea(body_);
    // Tab goes to the controls inside; the area scrolls to the one that has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(16, 12, 16, 16);
    listCard_ = new QFrame(content);
    listCard_->setProperty("role", "card");
    rowsLayout_ = new QVBoxLayout(listCard_);
    rowsLayout_->setContentsMargins(6, 6, 6, 6);
    rowsLayout_->setSpacing(0);
    contentColumn->addWidget(listCard_);
    // The stretch takes the spare height, so a short list keeps its rows compact at the top
    // instead of spreading them over the viewport.
    contentColumn->addStretch(1);
    scroll->setWidget(content);
    body_->addWidget(scroll);
    // Must come last: refresh uses the undo button, the counter boxes, the stack and the empty
    // page made above. Called from a constructor, it resolves to this class's own version.
    refresh(SettingsField::Preferences, true);
}

// Builds the placeholder from scratch each time, because its symbol is a pixmap drawn in the
// theme's colour. refresh calls it on the first run and on forced ones, so the choice between
// importing and adding is made then, not on every payload.
void PinnedPage::buildEmptyState()
{
    // A widget accepts a new layout only once the old one is gone. Deleting a layout leaves its
    // widgets alive, so the loop below retires them separately; direct children are enough, since
    // deeper ones belong to them.
    delete empty_->layout();
    for (auto* child : empty_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        retire(child);
    auto* column = new QVBoxLayout(empty_);
    column->setSpacing(8);
    column->addStretch(1);
    auto* symbol = new QLabel(empty_);
    symbol->setPixmap(symbolPixmap("menubar.dock.rectangle", theme_.secondary, 44));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = styledLabel(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "把常用应用带到顶部")), TextStyle::Title2,
                              Tone::Primary, QFont::DemiBold, empty_);
    title->setObjectName("pinnedEmptyTitle");
    column->addWidget(title, 0, Qt::AlignHCenter);
    if (chosenDock() == DockKind::None) {
        // Nothing to import from: the installed applications are the way in.
        column->addWidget(
            styledLabel(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "从本机已安装的应用中选择，添加到应用栏。")),
                        TextStyle::Body, Tone::Secondary, QFont::Normal, empty_),
            0, Qt::AlignHCenter);
        column->addSpacing(6);
        auto* addButton = new QPushButton(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "添加本机应用")), empty_);
        addButton->setObjectName("emptyAddButton");
        addButton->setAccessibleName(addButton->text());
        addButton->setProperty("prominent", true);
        connect(addButton, &QPushButton::clicked, this, [this] { model_.setTab("add"); });
        column->addWidget(addButton, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return;
    }
    column->addWidget(styledLabel(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "导入当前 Dock，或选择本机应用。")),
                                  TextStyle::Body, Tone::Secondary, QFont::Normal, empty_),
                      0, Qt::AlignHCenter);
    column->addSpacing(6);
    auto* importButton = new QPushButton(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "导入当前 Dock")), empty_);
    importButton->setObjectName("emptyImportButton");
    importButton->setAccessibleName(importButton->text());
    importButton->setProperty("prominent", true);
    connect(importButton, &QPushButton::clicked, this, [this] { model_.action("import"); });
    column->addWidget(importButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Works in order: theme-dependent parts, header, then rows. The theme block has to run before the
// counts are written, because it creates the labels that hold them.
void PinnedPage::refresh(SettingsField field, bool force)
{
    if (!force && field != SettingsField::Preferences && field != SettingsField::State)
        return;
    if (force || !themed_) {
        themed_ = true;
        const QColor c = theme_.secondary;
        // The count parameter is a reference to the member pointer, so pinnedCount_ and its
        // siblings point to the new label once the old one is retired. The new labels have no
        // count until the setText calls further down.
        auto fill = [&](QWidget* box, const char* symbol, QLabel*& count, const char* name) {
            // takeAt hands the layout item over to the caller, and the item does not own its
            // widget, so both have to be disposed of.
            while (auto* item = box->layout()->takeAt(0)) {
                if (item->widget())
                    retire(item->widget());
                delete item;
            }
            auto* label = symbolLabel(symbol, QString(), c, TextStyle::Callout, Tone::Secondary, &count, box);
            count->setObjectName(name);
            box->layout()->addWidget(label);
        };
        fill(pinnedLabel_, "pin", pinnedCount_, "pinnedCount");
        fill(visibleLabel_, "menubar.rectangle", visibleCount_, "visibleCount");
        fill(hiddenLabel_, "arrow.right.to.line", hiddenCount_, "hiddenCount");
        buildEmptyState();
        // The button icons have the colour drawn into them, so existing rows need new ones;
        // fillRow does not set these icons.
        for (auto& row : rows_) {
            for (auto [button, symbol] :
                 {std::pair {row.up, "chevron.up"}, {row.down, "chevron.down"}, {row.remove, "minus.circle"}})
                button->setIcon(symbolIcon(symbol, theme_.text, 14));
        }
        // A signature made from at least one application contains a newline, so it never equals
        // the empty string. Clearing it therefore makes a non-empty list go through updateRows
        // again.
        signature_.clear();
    }

    const auto& preferences = model_.preferences();
    auto hasUndo = preferences.find("hasUndo");
    // A missing key or a value that is not a boolean hides the button. The checks run left to
    // right, so the iterator is not read at the end position and get is not called on another
    // type.
    undo_->setVisible(hasUndo != preferences.end() && hasUndo->is_boolean() && hasUndo->get<bool>());

    const auto pinned = model_.pinned();
    pinnedCount_->setText(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "已固定 %1")).arg(pinned.size()));
    visibleCount_->setText(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "栏内 %1")).arg(model_.count("visible")));
    hiddenCount_->setText(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "已让位 %1")).arg(model_.count("hidden")));

    if (pinned.empty()) {
        body_->setCurrentIndex(0);
        if (!signature_.empty())
            updateRows(pinned);
        signature_.clear();
        return;
    }
    body_->setCurrentIndex(1);
    // Rows are touched only when something they show changed, so the periodic payload
    // does not close an open policy menu or lose the scroll position.
    std::string signature;
    // The status is added because it comes from the model rather than the application's own
    // dictionary. Entries are joined in list order, so moving an application changes the signature
    // too.
    for (const auto& app : pinned)
        signature += app.dictionary().dump() + model_.status(app) + "\n";
    if (signature == signature_)
        return;
    signature_ = std::move(signature);
    updateRows(pinned);
}

// Rows are kept and changed in place: rebuilding them on every payload made memory climb
// by megabytes a second while the host sent changes quickly.
void PinnedPage::updateRows(const std::vector<SettingsApp>& pinned)
{
    const int total = static_cast<int>(pinned.size());
    // Rows leave from the end only, which keeps each remaining row's offset equal to its index in
    // rows_. If the first of five applications is unpinned, the fifth row goes and the other four
    // are refilled with their new applications.
    while (static_cast<int>(rows_.size()) > total) {
        QWidget* gone = rows_.back().widget;
        rowsLayout_->removeWidget(gone);
        retire(gone);
        rows_.pop_back();
    }
    while (static_cast<int>(rows_.size()) < total) {
        rows_.push_back(makeRow(static_cast<int>(rows_.size())));
        rowsLayout_->addWidget(rows_.back().widget);
        // Shown now rather than on the layout's queued show, so the rows exist as soon as the payload is applied.
        rows_.back().widget->show();
    }
    // Rows whose application stayed the same are visited too, since a change in the total can
    // alter which row is last; fillRow skips the texts and icons that did not change.
    for (int i = 0; i < total; ++i)
        fillRow(rows_[i], pinned[i], i, total);
}

// Builds a row for a fixed position, with the number and the alternating shade settled here for
// good. Names, status, icon and policy stay blank until fillRow, which recognises a new row by its
// unset filled flag.
PinnedPage::Row PinnedPage::makeRow(int offset)
{
    Row r {};
    auto* row = new AlternatingRow(offset % 2 == 1, theme_, listCard_);
    r.widget = row;
    row->setObjectName("pinnedRow");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 7, 8, 7);
    line->setSpacing(12);

    auto* number = styledLabel(positionNumber(offset + 1), TextStyle::Caption, Tone::Tertiary, QFont::Normal, row);
    number->setObjectName("rowNumber");
    // Fixed-width digits keep the numbers aligned from row to row; the style hint guides the
    // fallback when neither family is installed.
    QFont mono = number->font();
    mono.setFamilies({"DejaVu Sans Mono", "monospace"});
    mono.setStyleHint(QFont::Monospace);
    number->setFont(mono);
    number->setFixedWidth(20);
    line->addWidget(number);

    r.icon = new QLabel(row);
    r.icon->setObjectName("rowIcon");
    r.icon->setFixedSize(32, 32);
    line->addWidget(r.icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    r.name = elidedLabel(QString(), TextStyle::Body, Tone::Primary, QFont::Medium, row);
    r.name->setObjectName("rowName");
    r.status = elidedLabel(QString(), TextStyle::Caption, Tone::Secondary, QFont::Normal, row);
    r.status->setObjectName("rowStatus");
    texts->addWidget(r.name);
    texts->addWidget(r.status);
    // The two labels sit in a widget of their own because a minimum width can be set on a widget
    // but not on a box layout. Its stretch of 1 gives the texts the spare width of the row.
    auto* textBox = new QWidget(row);
    textBox->setLayout(texts);
    texts->setContentsMargins(0, 0, 0, 0);
    textBox->setMinimumWidth(110);
    line->addWidget(textBox, 1);

    // Every action reads the row's application when it happens: the row may show another by then.
    auto current = [this, offset]() -> const Row& { return rows_[offset]; };
    auto* picker = new ChevronPicker(theme_, row);
    r.picker = picker;
    picker->setObjectName("policyPicker");
    // The table holds untranslated titles, so they are translated here as the row is made. The tag
    // travels as item data: fillRow finds the entry by it, and the handler below sends it to the
    // model.
    for (const auto& [title, tag] : policyChoices)
        picker->addItem(base::qtr(title), QString::fromUtf8(tag));
    // As wide as its longest choice needs in the font and style in use, and never narrower than
    // the 110 points the layout was drawn for.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker->setMinimumWidth(110);
    picker->setSizePolicy(QSizePolicy::Fixed, picker->sizePolicy().verticalPolicy());
    // The host owns the policy: emit the choice and show the stored one until its answer.
    connect(picker, &QComboBox::activated, this, [this, current, picker](int index) {
        // With "running" stored at index 2, choosing "always" sends that tag while the picker goes
        // back to 2; it moves to 1 when a payload brings the new policy. Setting the index from
        // code does not emit activated, so this does not call itself.
        const std::string tag = picker->itemData(index).toString().toStdString();
        picker->setCurrentIndex(current().policy);
        model_.appAction("policy", current().app, tag);
    });
    line->addWidget(picker);

    r.open = new QPushButton(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "打开")), row);
    r.open->setObjectName("launchButton");
    r.open->setFont(textFont(TextStyle::Subheadline));
    connect(r.open, &QPushButton::clicked, this, [this, current] { model_.appAction("launch", current().app); });
    line->addWidget(r.open);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    const QColor c = theme_.text;
    // The three icon buttons start without a label, as tooltip and accessible name contain the
    // application's name and are set by fillRow. The last argument of "move" is the direction, -1
    // for up and 1 for down.
    r.up = iconButton(
        "chevron.up", QString(), false, c, [this, current] { model_.appAction("move", current().app, -1); }, row);
    r.up->setObjectName("moveUpButton");
    r.down = iconButton(
        "chevron.down", QString(), false, c, [this, current] { model_.appAction("move", current().app, 1); }, row);
    r.down->setObjectName("moveDownButton");
    r.remove = iconButton(
        "minus.circle", QString(), false, c, [this, current] { model_.appAction("pin", current().app); }, row);
    r.remove->setObjectName("unpinButton");
    buttons->addWidget(r.up);
    buttons->addWidget(r.down);
    buttons->addWidget(r.remove);
    line->addLayout(buttons);
    return r;
}

// Compares the new values with those the row last showed and touches only the widgets that differ.
// A fresh row takes every branch, since its stored values were never shown.
void PinnedPage::fillRow(Row& row, const SettingsApp& app, int offset, int total)
{
    const bool fresh = !row.filled;
    row.filled = true;
    // Looking up and scaling an icon is skipped while the path is unchanged. The size is in
    // points: at a pixel ratio of 2 the pixmap is 64 pixels wide and shows at 32.
    if (fresh || app.path != row.app.path)
        row.icon->setPixmap(appIconPixmap(app.path, 32, devicePixelRatioF()));
    if (fresh || app.name != row.app.name) {
        const QString name = shownText(qs(app.name));
        row.name->setText(name);
        row.name->setToolTip(name);
        const QString pickerLabel = base::qtr(QT_TRANSLATE_NOOP("Tolvane", "%1 的入口策略")).arg(name);
        row.picker->setToolTip(pickerLabel);
        row.picker->setAccessibleName(pickerLabel);
        row.open->setAccessibleName(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "打开 ")) + name);
        // Each prefix ends with its own space, so a translation has to keep the separator it needs
        // before the name.
        for (auto [button, prefix] : {std::pair {row.up, QT_TRANSLATE_NOOP("Tolvane", "上移 ")},
                                      {row.down, QT_TRANSLATE_NOOP("Tolvane", "下移 ")},
                                      {row.remove, QT_TRANSLATE_NOOP("Tolvane", "取消固定 ")}}) {
            button->setToolTip(base::qtr(prefix) + name);
            button->setAccessibleName(base::qtr(prefix) + name);
        }
    }
    std::string status = model_.status(app);
    if (fresh || status != row.statusText) {
        row.status->setText(shownText(qs(status)));
        row.status->setToolTip(shownText(qs(status)));
        row.statusText = std::move(status);
    }
    // findData returns -1 for a policy outside the table, and the picker then shows no selection.
    // The index is stored because the picker's handler returns to it after a choice.
    const int policy = row.picker->findData(qs(app.policy));
    if (fresh || policy != row.policy) {
        row.picker->setCurrentIndex(policy);
        row.policy = policy;
    }
    // Stored only after the comparisons above, which need the previous application. From here on
    // the row's buttons act on the new one.
    row.app = app;
    // Set on every call, since they depend on the position and the total rather than the
    // application. With a single row both arrows are disabled.
    row.up->setEnabled(offset != 0);
    row.down->setEnabled(offset != total - 1);
}

} // namespace tabulo
