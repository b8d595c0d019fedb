// Pinned applications: every control emits an event and waits for the host's next payload.
#include "native/settings/pinned_page.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

#include "native/settings/app_icon.h"
#include "native/settings/settings_symbols.h"

namespace tabulo {

namespace {

const std::pair<const char*, const char*> kPolicies[] = {{"自动", "auto"}, {"始终显示", "always"}, {"运行时让位", "running"}};

// A pop-up button with the up-and-down chevrons of the original toolkit's menu picker.
class PolicyPicker : public QComboBox {
public:
    PolicyPicker(const SettingsTheme& theme, QWidget* parent) : QComboBox(parent), theme_(theme) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QComboBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme_.secondary, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c(width() - 12, height() / 2.0);
        p.drawPolyline(QPolygonF({c + QPointF(-3, -1.5), c + QPointF(0, -4.5), c + QPointF(3, -1.5)}));
        p.drawPolyline(QPolygonF({c + QPointF(-3, 1.5), c + QPointF(0, 4.5), c + QPointF(3, 1.5)}));
    }

private:
    const SettingsTheme& theme_;
};

QString positionNumber(int position) { return QStringLiteral("%1").arg(position, 2, 10, QLatin1Char('0')); }

} // namespace

PinnedPage::PinnedPage(SettingsModel& model, const SettingsTheme& theme, QWidget* parent)
    : SettingsPage(model, theme, parent) {
    setObjectName("pinnedPage");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 24, 24, 24);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(styledLabel("常用应用，随手可达", TextStyle::Title2, Tone::Primary, QFont::DemiBold, header));
    titles->addWidget(styledLabel("固定顺序与菜单栏同步；悬停图标查看完整窗口。", TextStyle::Callout, Tone::Secondary,
                                  QFont::Normal, header));
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    undo_ = new QPushButton("撤销导入", header);
    undo_->setObjectName("undoImportButton");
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
    body_->addWidget(empty_);

    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(16, 12, 16, 16);
    listCard_ = new QFrame(content);
    listCard_->setProperty("role", "card");
    rows_ = new QVBoxLayout(listCard_);
    rows_->setContentsMargins(6, 6, 6, 6);
    rows_->setSpacing(0);
    contentColumn->addWidget(listCard_);
    contentColumn->addStretch(1);
    scroll->setWidget(content);
    body_->addWidget(scroll);
    refresh(SettingsField::Preferences, true);
}

void PinnedPage::buildEmptyState() {
    delete empty_->layout();
    for (auto* child : empty_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) retire(child);
    auto* column = new QVBoxLayout(empty_);
    column->setSpacing(8);
    column->addStretch(1);
    auto* symbol = new QLabel(empty_);
    symbol->setPixmap(symbolPixmap("menubar.dock.rectangle", theme_.secondary, 44));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = styledLabel("把常用应用带到顶部", TextStyle::Title2, Tone::Primary, QFont::DemiBold, empty_);
    title->setObjectName("pinnedEmptyTitle");
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addWidget(styledLabel("导入当前 Dock，或选择本机应用。", TextStyle::Body, Tone::Secondary, QFont::Normal, empty_), 0,
                      Qt::AlignHCenter);
    column->addSpacing(6);
    auto* importButton = new QPushButton("导入当前 Dock", empty_);
    importButton->setObjectName("emptyImportButton");
    importButton->setProperty("prominent", true);
    connect(importButton, &QPushButton::clicked, this, [this] { model_.action("import"); });
    column->addWidget(importButton, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void PinnedPage::refresh(SettingsField field, bool force) {
    if (!force && field != SettingsField::Preferences && field != SettingsField::State) return;
    if (force || !themed_) {
        themed_ = true;
        const QColor c = theme_.secondary;
        auto fill = [&](QWidget* box, const char* symbol, QLabel*& count, const char* name) {
            while (auto* item = box->layout()->takeAt(0)) {
                if (item->widget()) retire(item->widget());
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
        signature_.clear();
    }

    const auto& preferences = model_.preferences();
    auto hasUndo = preferences.find("hasUndo");
    undo_->setVisible(hasUndo != preferences.end() && hasUndo->is_boolean() && hasUndo->get<bool>());

    const auto pinned = model_.pinned();
    pinnedCount_->setText(QStringLiteral("已固定 %1").arg(pinned.size()));
    visibleCount_->setText(QStringLiteral("栏内 %1").arg(model_.count("visible")));
    hiddenCount_->setText(QStringLiteral("已让位 %1").arg(model_.count("hidden")));

    if (pinned.empty()) {
        body_->setCurrentIndex(0);
        if (!signature_.empty()) rebuildRows(pinned);
        signature_.clear();
        return;
    }
    body_->setCurrentIndex(1);
    // Rows are rebuilt only when something they show changed, so the periodic payload
    // does not close an open policy menu or lose the scroll position.
    std::string signature;
    for (const auto& app : pinned) signature += app.dictionary().dump() + model_.status(app) + "\n";
    if (signature == signature_) return;
    signature_ = std::move(signature);
    rebuildRows(pinned);
}

void PinnedPage::rebuildRows(const std::vector<SettingsApp>& pinned) {
    while (auto* item = rows_->takeAt(0)) {
        if (item->widget()) retire(item->widget());
        delete item;
    }
    for (size_t i = 0; i < pinned.size(); ++i) {
        QWidget* row = makeRow(pinned[i], static_cast<int>(i), static_cast<int>(pinned.size()));
        rows_->addWidget(row);
        // Shown now rather than on the layout's queued show, so the rows exist as soon as the payload is applied.
        row->show();
    }
}

QWidget* PinnedPage::makeRow(const SettingsApp& app, int offset, int total) {
    auto* row = new AlternatingRow(offset % 2 == 1, theme_, listCard_);
    row->setObjectName("pinnedRow");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 7, 8, 7);
    line->setSpacing(12);

    auto* number = styledLabel(positionNumber(offset + 1), TextStyle::Caption, Tone::Tertiary, QFont::Normal, row);
    number->setObjectName("rowNumber");
    QFont mono = number->font();
    mono.setFamilies({"DejaVu Sans Mono", "monospace"});
    mono.setStyleHint(QFont::Monospace);
    number->setFont(mono);
    number->setFixedWidth(20);
    line->addWidget(number);

    auto* icon = new QLabel(row);
    icon->setObjectName("rowIcon");
    icon->setFixedSize(32, 32);
    icon->setPixmap(appIconPixmap(app.path, 32, devicePixelRatioF()));
    line->addWidget(icon);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* name = elidedLabel(qs(app.name), TextStyle::Body, Tone::Primary, QFont::Medium, row);
    name->setObjectName("rowName");
    auto* status = elidedLabel(qs(model_.status(app)), TextStyle::Caption, Tone::Secondary, QFont::Normal, row);
    status->setObjectName("rowStatus");
    texts->addWidget(name);
    texts->addWidget(status);
    auto* textBox = new QWidget(row);
    textBox->setLayout(texts);
    texts->setContentsMargins(0, 0, 0, 0);
    textBox->setMinimumWidth(110);
    line->addWidget(textBox, 1);

    auto* picker = new PolicyPicker(theme_, row);
    picker->setObjectName("policyPicker");
    for (const auto& [title, tag] : kPolicies) picker->addItem(QString::fromUtf8(title), QString::fromUtf8(tag));
    picker->setFixedWidth(110);
    const QString pickerLabel = qs(app.name) + QStringLiteral(" 的入口策略");
    picker->setToolTip(pickerLabel);
    picker->setAccessibleName(pickerLabel);
    const int current = picker->findData(qs(app.policy));
    picker->setCurrentIndex(current);
    // The host owns the policy: emit the choice and show the stored one until its answer.
    connect(picker, &QComboBox::activated, this, [this, app, picker, current](int index) {
        const std::string tag = picker->itemData(index).toString().toStdString();
        picker->setCurrentIndex(current);
        model_.appAction("policy", app, tag);
    });
    line->addWidget(picker);

    auto* open = new QPushButton("打开", row);
    open->setObjectName("launchButton");
    open->setAccessibleName(QStringLiteral("打开 ") + qs(app.name));
    open->setFont(textFont(TextStyle::Subheadline));
    connect(open, &QPushButton::clicked, this, [this, app] { model_.appAction("launch", app); });
    line->addWidget(open);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    const QColor c = theme_.text;
    auto* up = iconButton("chevron.up", QStringLiteral("上移 ") + qs(app.name), offset == 0, c,
                          [this, app] { model_.appAction("move", app, -1); }, row);
    up->setObjectName("moveUpButton");
    auto* down = iconButton("chevron.down", QStringLiteral("下移 ") + qs(app.name), offset == total - 1, c,
                            [this, app] { model_.appAction("move", app, 1); }, row);
    down->setObjectName("moveDownButton");
    auto* remove = iconButton("minus.circle", QStringLiteral("取消固定 ") + qs(app.name), false, c,
                              [this, app] { model_.appAction("pin", app); }, row);
    remove->setObjectName("unpinButton");
    buttons->addWidget(up);
    buttons->addWidget(down);
    buttons->addWidget(remove);
    line->addLayout(buttons);
    return row;
}

} // namespace tabulo
