// Adding installed applications: widgets exist only for the rows in view and are rebound as the list scrolls or
// filters.
#include "native/settings/add_page.h"
#include "base/i18n.h"

#include <algorithm>
#include <map>

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>

#include "native/settings/app_icon.h"
#include "native/settings/settings_symbols.h"
#include "native/settings/shown_text.h"

namespace tabulo {

namespace {

// Shows the installed applications as a searchable list that needs few row widgets. On refresh()
// the page copies the model's list when it has changed, filters the names into indices and hands
// these to AddRowList, which stacks the measured row heights into offsets and binds a small pool
// of slots to the rows near the view. Scrolling, resizing and moving the focus all lead back to
// placeRows(). The row list works on pointers into the page's own vectors, so a changed
// application list must go through setApps() and then setFiltered(). The body page numbers below
// have to match the order in which the constructor adds the pages to the stack.
enum BodyPage { Loading = 0, NoResults = 1, List = 2 };

} // namespace

namespace {

// An empty query matches everything; otherwise the query may occur anywhere in the name, in either
// case.
bool matches(const QString& name, const QString& query)
{
    return query.isEmpty() || name.contains(query, Qt::CaseInsensitive);
}

} // namespace

bool nameMatches(const std::string& name, const std::string& query)
{
    return matches(QString::fromStdString(name), QString::fromStdString(query));
}

AddPage::AddPage(SettingsModel& model, const Theme& theme, QWidget* parent)
    : SettingsPage(model, theme, parent)
{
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
    field_->setPlaceholderText(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "搜索本机应用")));
    field_->setAccessibleName(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "搜索本机应用")));
    field_->setFont(textFont(TextStyle::Body));
    boxRow->addWidget(field_, 1);
    clear_ = new QToolButton(box);
    clear_->setObjectName("clearSearchButton");
    clear_->setToolTip(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "清空搜索")));
    clear_->setAccessibleName(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "清空搜索")));
    clear_->setAutoRaise(true);
    clear_->setProperty("symbol", true);
    clear_->setIconSize(QSize(14, 14));
    clear_->setFixedSize(20, 20);
    boxRow->addWidget(clear_);
    padLayout->addWidget(box);
    column->addWidget(searchPad);
    column->addWidget(divider(this));

    // textEdited fires for typing but not for setText(), so the text that refresh() writes back
    // does not return to the model as a new query.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setQuery(text.toStdString()); });
    // Clears the model's query and not the field; refresh() then sees that the two differ and
    // empties the field.
    connect(clear_, &QToolButton::clicked, this, [this] { model_.setQuery(""); });

    body_ = new QStackedWidget(this);
    column->addWidget(body_, 1);

    auto* loading = new QWidget(body_);
    loading->setObjectName("loadingIndicator");
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    auto* spinner = new QProgressBar(loading);
    // An empty range turns the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(160, 6);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingColumn->addSpacing(8);
    loadingColumn->addWidget(styledLabel(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "正在读取本机应用…")), TextStyle::Body,
                                         Tone::Secondary, QFont::Normal, loading),
                             0, Qt::AlignHCenter);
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
    noColumn->addWidget(styledLabel(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "请检查拼写或尝试新的搜索。")),
                                    TextStyle::Body, Tone::Secondary, QFont::Normal, noResults),
                        0, Qt::AlignHCenter);
    noColumn->addStretch(1);
    body_->addWidget(noResults);

    auto* scroll = new QScrollArea(body_);
    // Tab goes to the controls inside; the area scrolls to the one that has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setObjectName("addList");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(16, 12, 16, 16);
    list_ = new AddRowList(model_, theme_, scroll, content);
    contentColumn->addWidget(list_);
    // Takes up the spare height, so a short list stays at the top of the view.
    contentColumn->addStretch(1);
    scroll->setWidget(content);
    body_->addWidget(scroll);
    // Comes last because it uses the widgets built above. Forcing it draws the symbols and fills
    // the list for the first time.
    refresh(SettingsField::Installed, true);
}

void AddPage::refresh(SettingsField field, bool force)
{
    // The symbols are pixmaps drawn in a theme colour and do not follow a theme change by
    // themselves, so a forced refresh draws them again.
    if (force) {
        searchIcon_->setPixmap(symbolPixmap("magnifyingglass", theme_.secondary, 15));
        clear_->setIcon(symbolIcon("xmark.circle.fill", theme_.secondary, 14));
        noResultsSymbol_->setPixmap(symbolPixmap("magnifyingglass", theme_.secondary, 44));
    }
    const bool relevant = field == SettingsField::Query || field == SettingsField::Installed
        || field == SettingsField::Preferences || field == SettingsField::Loading;
    if (!force && built_ && !relevant)
        return;
    // The lists are compared by content: an Installed notice with the same applications keeps the
    // measured heights and bound rows.
    if (!built_ || (field == SettingsField::Installed && shown_ != model_.installed()))
        takeList();
    built_ = true;
    const QString query = qs(model_.query());
    // setText() moves the cursor to the end and drops the selection, so it must not run when the
    // text is already what the user has just typed.
    if (field_->text() != query)
        field_->setText(query);
    clear_->setVisible(!query.isEmpty());

    std::vector<std::string> pinnedIds;
    for (const auto& app : model_.pinned())
        pinnedIds.push_back(app.id);
    // isPinned() does a binary search on these ids. Sorting also makes the comparison below ignore
    // a mere change in the order of the pins.
    std::sort(pinnedIds.begin(), pinnedIds.end());
    // Has to happen before the early return below: after a theme change the pins, query and
    // loading flag may all be the same while the rows still need measuring and filling again.
    if (force)
        list_->rebindAll();
    if (pinnedIds_ == pinnedIds && filteredQuery_ == model_.query() && filteredLoading_ == model_.loading())
        return;
    pinnedIds_ = std::move(pinnedIds);
    filteredQuery_ = model_.query();
    filteredLoading_ = model_.loading();
    applyFilter();
}

void AddPage::takeList()
{
    shown_ = model_.installed();
    names_.clear();
    names_.reserve(shown_.size());
    // Converted once here, since the filter goes through the names at each change of the query.
    // names_[i] belongs to shown_[i].
    for (const auto& app : shown_)
        names_.push_back(qs(app.name));
    list_->setApps(&shown_, &names_);
    // An empty optional equals no id list, not even an empty one, so refresh() cannot return early
    // and the new applications do get filtered.
    pinnedIds_.reset();
}

void AddPage::applyFilter()
{
    const QString query = qs(model_.query());
    std::vector<int> filtered;
    // Collects indices into shown_ in ascending order, so the matches keep the order of the
    // installed list.
    for (size_t i = 0; i < names_.size(); ++i)
        if (matches(names_[i], query))
            filtered.push_back(static_cast<int>(i));
    const bool any = !filtered.empty();
    // The list keeps this pointer, so pinnedIds_ must hold a value here; refresh() assigns it just
    // before the call.
    list_->setFiltered(std::move(filtered), &*pinnedIds_);
    list_->setVisible(any);
    // Loading wins over any matches already present, so a partial list is not shown as the result.
    if (model_.loading()) {
        body_->setCurrentIndex(Loading);
    } else if (!any) {
        noResultsTitle_->setText(query.isEmpty() ? base::qtr(QT_TRANSLATE_NOOP("Tolvane", "无结果"))
                                                 : base::qtr(QT_TRANSLATE_NOOP("Tolvane", "无“%1”的结果")).arg(query));
        body_->setCurrentIndex(NoResults);
    } else {
        body_->setCurrentIndex(List);
    }
}

namespace {

// Rows kept beyond each edge of the view, so a small scroll rebinds nothing that shows.
constexpr int spareRows = 2;
// Space between the card's frame and its rows on every side. The offsets in tops_, the row widths
// and the total height all count on the same value.
constexpr int cardPadding = 6;

} // namespace

AddRowList::AddRowList(SettingsModel& model, const Theme& theme, QScrollArea* scroll, QWidget* parent)
    : QFrame(parent)
    , model_(model)
    , theme_(theme)
    , scroll_(scroll)
{
    setProperty("role", "card");
    setFixedHeight(0);
    // A change in the viewport's height shows more or fewer rows without moving the scroll bar, so
    // it is watched separately.
    scroll_->viewport()->installEventFilter(this);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRows(); });
}

// Both vectors stay with the caller and are read later by index, so they must outlive the list and
// may change only together with another call. No row is shown again until setFiltered() supplies
// indices.
void AddRowList::setApps(const std::vector<SettingsApp>* apps, const std::vector<QString>* names)
{
    apps_ = apps;
    names_ = names;
    filtered_.clear();
    tops_.assign(1, frameWidth() + cardPadding);
    // The same index may now mean another application; -1 makes bind() fill the row again.
    for (auto& slot : slots_)
        slot.app = -1;
    measure();
}

int AddRowList::labelHeight(QLabel* probe, const QString& text, std::map<QString, int>& heights)
{
    // A line's height comes from the fonts its characters need, and those follow their
    // scripts: texts written in the same scripts measure alike, so each set is measured once.
    QString key;
    // The key lists the scripts in order of first appearance, plus one mark per line break. "Mail"
    // and "Notes" both give Latin and share one measurement, while a name with two breaks gets two
    // marks and its own. The same scripts in another order merely cost one more measurement.
    for (QChar c : text) {
        // Every line break adds a line, so each one counts.
        if (c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            key.append(QChar(0xffff));
            continue;
        }
        const QChar script(static_cast<ushort>(c.script()));
        if (!key.contains(script))
            key.append(script);
    }
    auto found = heights.find(key);
    if (found != heights.end())
        return found->second;
    probe->setText(text);
    const int height = probe->sizeHint().height();
    heights.emplace(std::move(key), height);
    return height;
}

// Each row is as tall as its own widgets would make it, as when every row was laid out.
void AddRowList::measure()
{
    ensurePolished();
    // The pin button's height is read from a real row, so at least one slot must exist. It remains
    // in the pool for placeRows() to use.
    if (slots_.empty())
        takeSlot();
    if (!probeName_) {
        probeName_ = elidedLabel(QString(), TextStyle::Body, Tone::Primary, QFont::Medium, this);
        probePath_ = elidedLabel(QString(), TextStyle::Caption, Tone::Secondary, QFont::Normal, this);
        probeName_->hide();
        probePath_->hide();
    }
    probeName_->ensurePolished();
    probePath_->ensurePolished();
    QPushButton* pin = slots_.front().pin;
    pin->ensurePolished();
    pinHeight_ = pin->sizeHint().expandedTo(pin->minimumSizeHint()).height();
    heights_.clear();
    if (!apps_)
        return;
    heights_.reserve(apps_->size());
    // Kept apart because names and paths use different text styles: the same scripts give
    // different heights.
    std::map<QString, int> nameHeights;
    std::map<QString, int> pathHeights;
    for (size_t i = 0; i < apps_->size(); ++i) {
        const int texts = labelHeight(probeName_, shownText((*names_)[i]), nameHeights) + 4
            + labelHeight(probePath_, shownText(qs((*apps_)[i].path)), pathHeights);
        // Repeats the geometry of takeSlot(): an icon of 32, a gap of 4 between the texts and
        // margins of 6 above and below. Texts of 18 and 15 make 37; with a button of 26 the row is
        // 37 + 12 = 49 high. Change both places together.
        heights_.push_back(std::max({32, texts, pinHeight_}) + 12);
    }
}

void AddRowList::setFiltered(std::vector<int> filtered, const std::vector<std::string>* pinnedIds)
{
    filtered_ = std::move(filtered);
    pinnedIds_ = pinnedIds;
    // One entry more than there are rows, so tops_[p + 1] is also the end of row p. With a frame
    // of 1 and two rows of 49 the offsets are 7, 56 and 105.
    tops_.resize(filtered_.size() + 1);
    tops_[0] = frameWidth() + cardPadding;
    for (size_t p = 0; p < filtered_.size(); ++p)
        tops_[p + 1] = tops_[p] + heights_[filtered_[p]];
    placeRows();
}

void AddRowList::rebindAll()
{
    for (auto& slot : slots_)
        slot.app = -1;
    measure();
    // The current filter is moved out and handed back, which recomputes the offsets from the new
    // heights and places the rows again.
    setFiltered(std::move(filtered_), pinnedIds_);
}

bool AddRowList::isPinned(int app) const
{
    return pinnedIds_ && std::binary_search(pinnedIds_->begin(), pinnedIds_->end(), (*apps_)[app].id);
}

int AddRowList::slotFor(int position) const
{
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].position == position)
            return static_cast<int>(i);
    return -1;
}

// Returns an index and not a reference, since push_back() may move the slots in memory. The click
// handler captures the index for the same reason.
int AddRowList::takeSlot()
{
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].position < 0)
            return static_cast<int>(i);
    const int index = static_cast<int>(slots_.size());
    Slot slot;
    slot.row = new AlternatingRow(false, theme_, this);
    slot.row->setObjectName("addRow");
    slot.row->hide();
    auto* line = new QHBoxLayout(slot.row);
    line->setContentsMargins(8, 6, 8, 6);
    line->setSpacing(12);
    slot.icon = new QLabel(slot.row);
    slot.icon->setFixedSize(32, 32);
    line->addWidget(slot.icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    slot.name = elidedLabel(QString(), TextStyle::Body, Tone::Primary, QFont::Medium, slot.row);
    slot.name->setObjectName("rowName");
    slot.path = elidedLabel(QString(), TextStyle::Caption, Tone::Secondary, QFont::Normal, slot.row);
    slot.path->setObjectName("rowPath");
    texts->addWidget(slot.name);
    texts->addWidget(slot.path);
    line->addLayout(texts, 1);
    slot.pin = new QPushButton(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "固定")), slot.row);
    slot.pin->setObjectName("pinButton");
    // Lets eventFilter() see the focus arrive on the button and redirect it to the right row.
    slot.pin->installEventFilter(this);
    // The slot is looked up at click time: the row may show another application by then.
    connect(slot.pin, &QPushButton::clicked, this, [this, index] {
        const int app = slots_[index].app;
        if (app >= 0)
            model_.appAction("pin", (*apps_)[app]);
    });
    line->addWidget(slot.pin);
    slots_.push_back(slot);
    return index;
}

void AddRowList::bind(Slot& slot, int position)
{
    const int app = filtered_[position];
    const int inset = frameWidth() + cardPadding;
    slot.row->setGeometry(inset, tops_[position], width() - 2 * inset, tops_[position + 1] - tops_[position]);
    slot.position = position;
    static_cast<AlternatingRow*>(slot.row)->setAlternate(position % 2 == 1);
    // Icon and texts are set only when the slot gets another application, which keeps scrolling
    // cheap, as placeRows() binds the visible rows anew each time. The pin state lies outside this
    // test because it can change while the application stays.
    if (slot.app != app) {
        const SettingsApp& entry = (*apps_)[app];
        slot.app = app;
        slot.icon->setPixmap(appIconPixmap(entry.path, 32, devicePixelRatioF()));
        const QString name = shownText((*names_)[app]);
        slot.name->setText(name);
        slot.name->setToolTip(name);
        const QString path = shownText(qs(entry.path));
        slot.path->setText(path);
        slot.path->setToolTip(path);
    }
    const bool pinned = isPinned(app);
    slot.pin->setText(pinned ? base::qtr(QT_TRANSLATE_NOOP("Tolvane", "已固定"))
                             : base::qtr(QT_TRANSLATE_NOOP("Tolvane", "固定")));
    slot.pin->setEnabled(!pinned);
    // "Pin" alone would not say which of the list's applications.
    slot.pin->setAccessibleName(slot.pin->text() + u' ' + slot.name->text());
    // isHidden() asks about the row itself. isVisible() would also be false while the body shows
    // another page.
    if (slot.row->isHidden())
        slot.row->show();
}

void AddRowList::placeRows()
{
    const int count = static_cast<int>(filtered_.size());
    const int height = count > 0 ? tops_[count] + cardPadding + frameWidth() : 0;
    // Setting a fixed height triggers a new layout, so it is skipped when nothing changes, as on
    // most scroll steps.
    if (maximumHeight() != height)
        setFixedHeight(height);
    // The part of the card in view, from the scroll position rather than from geometry,
    // which the layout only settles later.
    const int top = scroll_->verticalScrollBar()->value() - y();
    const int bottom = top + scroll_->viewport()->height();
    // Rows are [tops_[p], tops_[p + 1]); find the first ending below `top` and the first starting below `bottom`.
    const int inFirst =
        static_cast<int>(std::upper_bound(tops_.begin() + 1, tops_.begin() + 1 + count, top) - tops_.begin()) - 1;
    const int inLast = static_cast<int>(std::lower_bound(tops_.begin(), tops_.begin() + count, bottom) - tops_.begin());
    // With offsets 7, 56, 105 and 154 and a view from 88 to 120, inFirst is 1, as row 1 ends at
    // 105, and inLast is 3. Two spare rows on either side, cut to the valid range, give rows 0 to
    // 2.
    const int first = std::max(0, inFirst - spareRows);
    // The inFirst + 1 keeps at least one row in the range while the viewport has no height yet. An
    // empty list still gives 0.
    const int last = std::min(count, std::max(inLast, inFirst + 1) + spareRows);
    QWidget* focus = QApplication::focusWidget();
    // Releasing comes before placing, so slots that scrolled out are reused below before
    // takeSlot() creates new widgets.
    for (auto& slot : slots_) {
        if (slot.position < 0)
            continue;
        const bool inView = slot.position >= first && slot.position < last;
        // A focused row stays where it is, out of view, as it would in a full list.
        const bool keep = slot.position < count && slot.pin == focus;
        if (inView || keep)
            continue;
        slot.position = -1;
        slot.row->hide();
    }
    // Kept slots are bound again too: after filtering, the same position can hold another
    // application or have another offset.
    for (auto& slot : slots_)
        if (slot.position >= 0)
            bind(slot, slot.position);
    for (int position = first; position < last; ++position) {
        if (slotFor(position) >= 0)
            continue;
        const int index = takeSlot();
        bind(slots_[index], position);
    }
}

void AddRowList::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const int inset = frameWidth() + cardPadding;
    // Only the width follows; the heights come from measure() and do not depend on it.
    for (auto& slot : slots_)
        if (slot.position >= 0)
            slot.row->setGeometry(inset, slot.row->y(), width() - 2 * inset, slot.row->height());
}

// `from` may lie just outside the list: -1 going forwards begins at row 0, and the row count going
// backwards begins at the last row. Pinned rows are skipped because their button is disabled; -1
// means none is left.
int AddRowList::nextEnabled(int from, bool next) const
{
    const int count = static_cast<int>(filtered_.size());
    for (int p = next ? from + 1 : from - 1; p >= 0 && p < count; p += next ? 1 : -1)
        if (!isPinned(filtered_[p]))
            return p;
    return -1;
}

bool AddRowList::focusPosition(int position)
{
    const int h = tops_[position + 1] - tops_[position];
    // Aims at the middle of the row with half its height plus the padding as margin, so the whole
    // row comes into view: 24 + 6 = 30 either way for a row of 49.
    scroll_->ensureVisible(0, y() + tops_[position] + h / 2, 0, h / 2 + cardPadding);
    // The target may have had no slot so far, and without a scroll there is no signal that would
    // place it.
    placeRows();
    const int index = slotFor(position);
    if (index < 0)
        return false;
    // Keeps eventFilter() from taking this for a Tab from outside and sending the focus to the
    // first row.
    movingFocus_ = true;
    slots_[index].pin->setFocus(Qt::TabFocusReason);
    movingFocus_ = false;
    return true;
}

// Tab walks the enabled pin buttons in list order, scrolling as it goes, and then leaves
// the list, as it did when every row was a widget.
bool AddRowList::focusNextPrevChild(bool next)
{
    QWidget* focus = QApplication::focusWidget();
    int position = -1;
    for (const auto& slot : slots_)
        if (slot.position >= 0 && slot.pin == focus)
            position = slot.position;
    // The focus is not on one of the list's pin buttons, so Qt's own order applies.
    if (position < 0)
        return QFrame::focusNextPrevChild(next);
    const int target = nextEnabled(position, next);
    if (target >= 0 && focusPosition(target))
        return true;
    // Past the last enabled row the focus chain is walked by hand. Slots are reused, so their
    // order in the chain says nothing about the list's order, and the list's own widgets are
    // passed over. The chain is a ring; coming back to `focus` ends the search.
    for (QWidget* w = next ? focus->nextInFocusChain() : focus->previousInFocusChain(); w && w != focus;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled())
            continue;
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

bool AddRowList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport()) {
        if (event->type() == QEvent::Resize)
            placeRows();
        return false;
    }
    // The filter is installed on the viewport and the pin buttons, so past the first branch the
    // event belongs to a button. It returns false in either case, leaving normal handling to go
    // on.
    if (event->type() == QEvent::FocusIn && !movingFocus_) {
        // Tabbing in from outside lands on the first (or, backwards, the last) enabled row.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A mouse click has another reason and keeps the focus on the button that was clicked.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            const bool next = reason == Qt::TabFocusReason;
            const int target = nextEnabled(next ? -1 : static_cast<int>(filtered_.size()), next);
            const int index = target >= 0 ? slotFor(target) : -1;
            // Moves the focus only if it landed on a different button or the wanted row has no
            // slot yet, which focusPosition() brings about by scrolling there.
            if (target >= 0 && (index < 0 || slots_[index].pin != watched))
                focusPosition(target);
        }
    }
    return false;
}

} // namespace tabulo
