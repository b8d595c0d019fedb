// Adding installed applications: the rows are built once per list and filtered in place.
#include "native/settings/add_page.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollArea>

#include "native/settings/app_icon.h"
#include "native/settings/settings_symbols.h"

namespace tabulo {

namespace {

enum BodyPage { Loading = 0, NoResults = 1, List = 2 };

} // namespace

bool nameMatches(const std::string& name, const std::string& query) {
    if (query.empty()) return true;
    return QString::fromStdString(name).contains(QString::fromStdString(query), Qt::CaseInsensitive);
}

AddPage::AddPage(SettingsModel& model, const SettingsTheme& theme, QWidget* parent) : SettingsPage(model, theme, parent) {
    setObjectName("addPage");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchPad = new QWidget(this);
    auto* padLayout = new QVBoxLayout(searchPad);
    padLayout->setContentsMargins(20, 20, 20, 20);
    auto* box = new QFrame(searchPad);
    box->setObjectName("searchBox");
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(10, 8, 10, 8);
    boxRow->setSpacing(8);
    searchIcon_ = new QLabel(box);
    searchIcon_->setFixedSize(15, 15);
    boxRow->addWidget(searchIcon_);
    field_ = new QLineEdit(box);
    field_->setObjectName("searchField");
    field_->setPlaceholderText("搜索本机应用");
    field_->setAccessibleName("搜索本机应用");
    field_->setFont(textFont(TextStyle::Body));
    boxRow->addWidget(field_, 1);
    clear_ = new QToolButton(box);
    clear_->setObjectName("clearSearchButton");
    clear_->setToolTip("清空搜索");
    clear_->setAccessibleName("清空搜索");
    clear_->setAutoRaise(true);
    clear_->setProperty("symbol", true);
    clear_->setIconSize(QSize(14, 14));
    clear_->setFixedSize(20, 20);
    boxRow->addWidget(clear_);
    padLayout->addWidget(box);
    column->addWidget(searchPad);
    column->addWidget(divider(this));

    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setQuery(text.toStdString()); });
    connect(clear_, &QToolButton::clicked, this, [this] { model_.setQuery(""); });

    body_ = new QStackedWidget(this);
    column->addWidget(body_, 1);

    auto* loading = new QWidget(body_);
    loading->setObjectName("loadingIndicator");
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    auto* spinner = new QProgressBar(loading);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingColumn->addSpacing(8);
    loadingColumn->addWidget(styledLabel("正在读取本机应用…", TextStyle::Body, Tone::Secondary, QFont::Normal, loading), 0,
                             Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    body_->addWidget(loading);

    auto* noResults = new QWidget(body_);
    noResults->setObjectName("noResults");
    auto* noColumn = new QVBoxLayout(noResults);
    noColumn->setSpacing(8);
    noColumn->addStretch(1);
    noResultsSymbol_ = new QLabel(noResults);
    noColumn->addWidget(noResultsSymbol_, 0, Qt::AlignHCenter);
    noResultsTitle_ = styledLabel(QString(), TextStyle::Title2, Tone::Primary, QFont::DemiBold, noResults);
    noResultsTitle_->setObjectName("noResultsTitle");
    noColumn->addWidget(noResultsTitle_, 0, Qt::AlignHCenter);
    noColumn->addWidget(styledLabel("请检查拼写或尝试新的搜索。", TextStyle::Body, Tone::Secondary, QFont::Normal, noResults), 0,
                        Qt::AlignHCenter);
    noColumn->addStretch(1);
    body_->addWidget(noResults);

    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content_ = new QVBoxLayout(content);
    content_->setContentsMargins(16, 12, 16, 16);
    listCard_ = new QFrame(content);
    listCard_->setProperty("role", "card");
    content_->addWidget(listCard_);
    content_->addStretch(1);
    scroll->setWidget(content);
    body_->addWidget(scroll);
    refresh(SettingsField::Installed, true);
}

void AddPage::refresh(SettingsField field, bool force) {
    if (force) {
        searchIcon_->setPixmap(symbolPixmap("magnifyingglass", theme_.secondary, 15));
        clear_->setIcon(symbolIcon("xmark.circle.fill", theme_.secondary, 14));
        noResultsSymbol_->setPixmap(symbolPixmap("magnifyingglass", theme_.secondary, 44));
    }
    const bool relevant = field == SettingsField::Query || field == SettingsField::Installed ||
                          field == SettingsField::Preferences || field == SettingsField::Loading;
    if (!force && built_ && !relevant) return;
    if (force || !built_ || (field == SettingsField::Installed && shown_ != model_.installed())) rebuildRows();
    built_ = true;
    const QString query = qs(model_.query());
    if (field_->text() != query) field_->setText(query);
    clear_->setVisible(!query.isEmpty());

    std::vector<std::string> pinnedIds;
    for (const auto& app : model_.pinned()) pinnedIds.push_back(app.id);
    std::sort(pinnedIds.begin(), pinnedIds.end());
    if (pinnedIds_ == pinnedIds && filteredQuery_ == model_.query() && filteredLoading_ == model_.loading()) return;
    pinnedIds_ = std::move(pinnedIds);
    filteredQuery_ = model_.query();
    filteredLoading_ = model_.loading();
    applyFilter();
}

void AddPage::rebuildRows() {
    shown_ = model_.installed();
    rowList_.clear();
    // A fresh card, filled before it joins the page: one relayout instead of one per row, and
    // the old rows go with their card instead of one by one.
    QWidget* old = listCard_;
    auto* card = new QFrame;
    card->setProperty("role", "card");
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(6, 6, 6, 6);
    rows->setSpacing(0);
    for (const auto& app : shown_) {
        auto* row = new AlternatingRow(false, theme_, card);
        row->setObjectName("addRow");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        line->setSpacing(12);
        auto* icon = new QLabel(row);
        icon->setFixedSize(32, 32);
        icon->setPixmap(appIconPixmap(app.path, 32, devicePixelRatioF()));
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* name = elidedLabel(qs(app.name), TextStyle::Body, Tone::Primary, QFont::Medium, row);
        name->setObjectName("rowName");
        auto* path = elidedLabel(qs(app.path), TextStyle::Caption, Tone::Secondary, QFont::Normal, row);
        path->setObjectName("rowPath");
        texts->addWidget(name);
        texts->addWidget(path);
        line->addLayout(texts, 1);
        auto* pin = new QPushButton(row);
        pin->setObjectName("pinButton");
        connect(pin, &QPushButton::clicked, this, [this, app] { model_.appAction("pin", app); });
        line->addWidget(pin);
        rows->addWidget(row);
        rowList_.push_back({app, row, pin});
    }
    content_->replaceWidget(old, card);
    listCard_ = card;
    pinnedIds_.reset();
    if (old) retire(old);
}

void AddPage::applyFilter() {
    const std::vector<std::string>& pinned = *pinnedIds_;
    const std::string& query = model_.query();
    int visible = 0;
    for (auto& row : rowList_) {
        const bool match = nameMatches(row.app.name, query);
        if (match) {
            static_cast<AlternatingRow*>(row.widget)->setAlternate(visible % 2 == 1);
            ++visible;
            const bool isPinned = std::binary_search(pinned.begin(), pinned.end(), row.app.id);
            row.pin->setText(isPinned ? "已固定" : "固定");
            row.pin->setEnabled(!isPinned);
        }
        if (row.widget->isHidden() == match) row.widget->setVisible(match);
    }
    listCard_->setVisible(visible > 0);
    if (model_.loading()) {
        body_->setCurrentIndex(Loading);
    } else if (visible == 0) {
        noResultsTitle_->setText(query.empty() ? QStringLiteral("无结果")
                                               : QStringLiteral("无“%1”的结果").arg(qs(query)));
        body_->setCurrentIndex(NoResults);
    } else {
        body_->setCurrentIndex(List);
    }
}

} // namespace tabulo
