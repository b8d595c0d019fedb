// The root of the settings window; it redraws from the model and owns the tab-change rule.
#include "native/settings/settings_root.h"
#include "base/i18n.h"

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>

#include "native/platform/dock_choice.h"
#include "native/platform/session.h"
#include "native/settings/add_page.h"
#include "native/settings/pinned_page.h"
#include "native/settings/preferences_page.h"
#include "native/settings/settings_symbols.h"
#include "native/settings/settings_widgets.h"
#include "native/settings/shown_text.h"
#include "native/strip/brand.h"

namespace tabulo {

namespace {

// Builds the settings window and keeps its widgets equal to the model. The constructor creates the
// sidebar, header, banner and pages, subscribes to the model and then applies the theme, which
// forces a first full refresh. From then on controls write to the model or send it an action, and
// the visible change comes back through refresh, which hands each published field to the chrome,
// the banner or the shortcut picker and passes it on to the pages. The order of the sidebar
// entries, of the stacked pages and of the numbers in pageIndexFor must stay the same.
struct SidebarEntry {
    const char* title;
    const char* symbol;
    const char* tag;
};
// A row number of the sidebar list is used directly as an index into this array, so the list must
// hold these entries, in this order, and nothing else.
const SidebarEntry sidebarEntries[] = {
    {QT_TRANSLATE_NOOP("Tolvane", "应用栏"), "menubar.rectangle", "apps"},
    {QT_TRANSLATE_NOOP("Tolvane", "添加应用"), "plus.app", "add"},
    {QT_TRANSLATE_NOOP("Tolvane", "偏好设置"), "slider.horizontal.3", "settings"},
};

// Combinations the common desktops leave free; none of them is Ctrl+Alt+Space.
const char* const stripShortcutChoices[] = {"CommandOrControl+Alt+,", "CommandOrControl+Alt+.",
                                            "CommandOrControl+Alt+/", "Super+Alt+,"};

// Changes only what the picker displays: "CommandOrControl+Alt+," is shown as "Ctrl+Alt+,", while
// "Super+Alt+," comes out unchanged. The untouched accelerator travels as the item's data, and
// that is what reaches the model.
QString shownAccelerator(const std::string& accelerator)
{
    QString text = QString::fromStdString(accelerator);
    text.replace(QStringLiteral("CommandOrControl"), QStringLiteral("Ctrl"));
    return text;
}

// Passes the length along because a string_view need not end in a null character.
QString brandText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The numbers are positions in pages_, fixed by the order of the addWidget calls in the
// constructor. A tab that is neither "add" nor "settings" lands on page 0, the pinned page.
int pageIndexFor(const std::string& tab)
{
    if (tab == "add")
        return 1;
    if (tab == "settings")
        return 2;
    return 0;
}

// Falls back in the same way as pageIndexFor, so title and page agree even for an unknown tab. The
// texts repeat those in sidebarEntries and have to be changed together with them.
QString titleFor(const std::string& tab)
{
    if (tab == "add")
        return base::qtr(QT_TRANSLATE_NOOP("Tolvane", "添加应用"));
    if (tab == "settings")
        return base::qtr(QT_TRANSLATE_NOOP("Tolvane", "偏好设置"));
    return base::qtr(QT_TRANSLATE_NOOP("Tolvane", "应用栏"));
}

// With an empty help text the label doubles as the tooltip, as for the add button. The text is
// also set as accessible name, which matters for a button that shows its icon only, such as
// collapse_.
QToolButton* toolbarButton(const QString& text, const char* name, const QString& help, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAccessibleName(text);
    button->setToolTip(help.isEmpty() ? text : help);
    button->setFont(textFont(TextStyle::Body));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The model is kept by reference and used again in the destructor, so it must outlive this widget.
// Child widgets are owned through their Qt parents and need no deletion here.
SettingsRoot::SettingsRoot(SettingsModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName("settingsRoot");
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    // The shortcut picker and the pages receive theme_ while they are being built, so it has to
    // hold a real theme before them. applyTheme at the end computes it again and styles the
    // window.
    theme_ = Theme::of(appearanceIsDark(std::nullopt));
    // Must precede applyTheme: its forced refresh compares this value with the model's tab, and an
    // empty string would count as a tab change.
    shownTab_ = model_.tab();

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    outer->addWidget(split);

    // Sidebar.
    auto* sidebarPane = new QFrame(split);
    sidebarPane->setObjectName("sidebarPane");
    sidebarPane->setMinimumWidth(170);
    sidebarPane->setMaximumWidth(230);
    auto* sideColumn = new QVBoxLayout(sidebarPane);
    sideColumn->setContentsMargins(0, 14, 0, 0);
    sideColumn->setSpacing(0);
    sidebar_ = new QListWidget(sidebarPane);
    sidebar_->setObjectName("sidebar");
    sidebar_->setFont(textFont(TextStyle::Body));
    sidebar_->setIconSize(QSize(16, 16));
    // The first stop of the Tab chain; the arrows then move between the pages.
    sidebar_->setFocusPolicy(Qt::StrongFocus);
    sidebar_->setAccessibleName(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "设置分区")));
    for (const auto& entry : sidebarEntries) {
        // Giving the list as parent appends the item to it and makes the list its owner.
        auto* item = new QListWidgetItem(base::qtr(entry.title), sidebar_);
        item->setData(Qt::UserRole, QString::fromUtf8(entry.tag));
    }
    // Row -1 means that no row is current, and it must not be used as an index. Otherwise the row
    // picks the tag, so row 1 sets the tab to "add"; the page itself changes only when the model
    // publishes Tab.
    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            model_.setTab(sidebarEntries[row].tag);
    });
    sideColumn->addWidget(sidebar_, 1);

    auto* footer = new QWidget(sidebarPane);
    footer->setObjectName("sidebarFooter");
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(20, 20, 20, 20);
    footerColumn->setSpacing(6);
    auto* shortcut = new QWidget(footer);
    auto* shortcutRow = new QHBoxLayout(shortcut);
    shortcutRow->setContentsMargins(0, 0, 0, 0);
    shortcutRow->setSpacing(6);
    shortcutIcon_ = new QLabel(shortcut);
    shortcutIcon_->setFixedSize(15, 15);
    shortcutRow->addWidget(shortcutIcon_);
    shortcutRow->addWidget(styledLabel("Ctrl+Alt+Space", TextStyle::Body, Tone::Secondary));
    shortcutRow->addStretch(1);
    footerColumn->addWidget(shortcut);
    footerColumn->addWidget(
        styledLabel(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "打开完整应用列表")), TextStyle::Caption, Tone::Secondary));
    if (waylandSession()) {
        // A Wayland compositor lets no program grab a key for itself: the compositor's own binding
        // runs a launch that hands the request to this instance.
        auto* note = styledLabel(base::qtr(QT_TRANSLATE_NOOP(
                                     "Tolvane",
                                     "Wayland 下程序不能自行注册全局快捷键：请在混成器中绑定命令 tolvane --all-apps。"
                                     "sway：bindsym Ctrl+Alt+Space exec tolvane --all-apps；"
                                     "KDE：在系统设置的快捷键中添加该命令（暂未使用全局快捷键门户）。")),
                                 TextStyle::Caption, Tone::Secondary);
        note->setObjectName("shortcutWaylandNote");
        note->setWordWrap(true);
        // Makes the text selectable, so the command in it can be copied instead of typed.
        note->setTextInteractionFlags(Qt::TextSelectableByMouse);
        footerColumn->addWidget(note);
    }
    footerColumn->addSpacing(6);
    stripShortcut_ = new ChevronPicker(theme_, footer);
    stripShortcut_->setObjectName("stripShortcutPicker");
    stripShortcut_->setFont(textFont(TextStyle::Body));
    const QString stripCaption = base::qtr(QT_TRANSLATE_NOOP("Tolvane", "用键盘操作应用栏"));
    stripShortcut_->setAccessibleName(stripCaption);
    stripShortcut_->setToolTip(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "让应用栏获得键盘焦点的全局快捷键")));
    for (const char* accelerator : stripShortcutChoices)
        stripShortcut_->addItem(shownAccelerator(accelerator), QString::fromUtf8(accelerator));
    // The activated signal comes from a user's choice only, but also when the current entry is
    // picked again. The comparison keeps such a repeat from being stored as a change.
    connect(stripShortcut_, &QComboBox::activated, this, [this](int index) {
        const std::string chosen = stripShortcut_->itemData(index).toString().toStdString();
        if (chosen != model_.stripShortcut())
            model_.setStripShortcut(chosen);
    });
    footerColumn->addWidget(stripShortcut_);
    auto* stripLabel = styledLabel(stripCaption, TextStyle::Caption, Tone::Secondary);
    stripLabel->setBuddy(stripShortcut_);
    footerColumn->addWidget(stripLabel);
    footerColumn->addSpacing(12);
    auto* brandRow = new QHBoxLayout;
    brandRow->setSpacing(9);
    brandIcon_ = new QLabel(footer);
    brandIcon_->setObjectName("brandIcon");
    brandIcon_->setFixedSize(34, 34);
    brandIcon_->setPixmap(Brand::icon().pixmap(QSize(34, 34)));
    brandRow->addWidget(brandIcon_);
    auto* brandTexts = new QVBoxLayout;
    brandTexts->setSpacing(2);
    brandTexts->addWidget(
        styledLabel(base::qtr(Brand::name.data()), TextStyle::Callout, Tone::Primary, QFont::DemiBold));
    auto* version = styledLabel(brandText(Brand::englishName) + "  " + brandText(Brand::version), TextStyle::Caption2,
                                Tone::Secondary);
    version->setObjectName("brandVersion");
    brandTexts->addWidget(version);
    brandRow->addLayout(brandTexts);
    brandRow->addStretch(1);
    footerColumn->addLayout(brandRow);
    sideColumn->addWidget(footer);

    // Page column.
    auto* pageColumn = new QWidget(split);
    auto* column = new QVBoxLayout(pageColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QFrame(pageColumn);
    header->setObjectName("pageHeader");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 10, 12, 10);
    headerRow->setSpacing(4);
    title_ = styledLabel(QString(), TextStyle::Body, Tone::Primary, QFont::Bold, header);
    title_->setObjectName("pageTitle");
    QFont titleFont = title_->font();
    titleFont.setPixelSize(15);
    title_->setFont(titleFont);
    headerRow->addWidget(title_);
    headerRow->addStretch(1);
    import_ = toolbarButton(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "导入当前 Dock")), "importButton",
                            base::qtr(QT_TRANSLATE_NOOP("Tolvane", "复制固定应用和顺序，保留原 Dock 列表")), header);
    import_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The dock is looked up once, here. Without one the button stays in place but disabled, and
    // its tooltip gives the reason instead of the usual help; refreshChrome later changes its
    // visibility and icon, not its enabled state.
    if (chosenDock() == DockKind::None) {
        import_->setEnabled(false);
        import_->setToolTip(base::qtr(noDockNotice));
    }
    add_ = toolbarButton(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "添加应用")), "addButton", QString(), header);
    add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    collapse_ = toolbarButton(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "收起窗口")), "collapseButton",
                              base::qtr(QT_TRANSLATE_NOOP("Tolvane", "收起窗口，菜单栏继续运行")), header);
    collapse_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    headerRow->addWidget(import_);
    headerRow->addWidget(add_);
    headerRow->addWidget(collapse_);
    connect(import_, &QToolButton::clicked, this, [this] { model_.action("import"); });
    connect(add_, &QToolButton::clicked, this, [this] { model_.setTab("add"); });
    connect(collapse_, &QToolButton::clicked, this, [this] { model_.action("hideSettings"); });
    column->addWidget(header);

    auto* banner = new QFrame(pageColumn);
    banner->setObjectName("banner");
    banner_ = banner;
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(12, 12, 12, 12);
    bannerRow->setSpacing(8);
    bannerIcon_ = new QLabel(banner);
    bannerIcon_->setObjectName("bannerIcon");
    bannerIcon_->setFixedSize(16, 16);
    bannerRow->addWidget(bannerIcon_, 0, Qt::AlignTop);
    bannerText_ = styledLabel(QString(), TextStyle::Callout, Tone::Primary, QFont::Normal, banner);
    bannerText_->setObjectName("bannerText");
    bannerText_->setWordWrap(true);
    bannerText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bannerRow->addWidget(bannerText_, 1, Qt::AlignTop);
    bannerClose_ = new QToolButton(banner);
    bannerClose_->setObjectName("bannerClose");
    bannerClose_->setToolTip(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "关闭提示")));
    bannerClose_->setAccessibleName(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "关闭提示")));
    bannerClose_->setAutoRaise(true);
    bannerClose_->setProperty("symbol", true);
    bannerClose_->setFixedSize(20, 20);
    // Clicking does not hide the banner directly. It disappears when a later refresh finds both
    // the failure and the message empty.
    connect(bannerClose_, &QToolButton::clicked, this, [this] { model_.action("dismissMessage"); });
    bannerRow->addWidget(bannerClose_, 0, Qt::AlignTop);
    column->addWidget(banner);

    pages_ = new QStackedWidget(pageColumn);
    pinnedPage_ = new PinnedPage(model_, theme_, pages_);
    addPage_ = new AddPage(model_, theme_, pages_);
    preferencesPage_ = new PreferencesPage(model_, theme_, pages_);
    // These three calls define the page numbers: 0 pinned, 1 add, 2 preferences.
    pages_->addWidget(pinnedPage_);
    pages_->addWidget(addPage_);
    pages_->addWidget(preferencesPage_);
    column->addWidget(pages_, 1);

    split->addWidget(sidebarPane);
    split->addWidget(pageColumn);
    // Extra width goes to the page column, since the sidebar has stretch 0. The sidebar starts at
    // 190 and can be dragged only between its limits of 170 and 230.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({190, 790});

    // Subscribing comes after all widgets exist, because refresh dereferences them without checks.
    // The forced refresh inside applyTheme then fills in everything the model already holds.
    token_ = model_.observe([this](SettingsField field) { refresh(field, false); });
    applyTheme();
}

// The observer captured this, so it has to be removed before the object is gone; otherwise the
// next published field would call into a destroyed widget.
SettingsRoot::~SettingsRoot() { model_.unobserve(token_); }

void SettingsRoot::setAppearance(std::optional<bool> dark)
{
    appearance_ = dark;
    applyTheme();
}

// A palette change of the application matters only while no explicit appearance is set. Once
// setAppearance has received true or false, the window keeps that theme until it is called with
// nullopt.
void SettingsRoot::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange && !appearance_ && !applyingTheme_)
        applyTheme();
}

// Theme colours are baked into the icon pixmaps, so a new palette and style sheet are not enough:
// the closing forced refresh redraws the icons, the banner and the pages. The flag makes
// changeEvent ignore a palette event that arrives while the setters run, which would otherwise
// start this method again from within itself.
void SettingsRoot::applyTheme()
{
    applyingTheme_ = true;
    theme_ = Theme::of(appearanceIsDark(appearance_));
    setPalette(settingsPalette(theme_));
    setStyleSheet(settingsStyleSheet(theme_));
    applyingTheme_ = false;
    refresh(SettingsField::Tab, true);
}

void SettingsRoot::refreshChrome(bool force)
{
    // Icons depend on the theme and not on the tab, so an ordinary tab change skips drawing them.
    if (force) {
        for (int i = 0; i < sidebar_->count(); ++i) {
            QIcon icon = symbolIcon(sidebarEntries[i].symbol, theme_.accent, 16);
            // A selected row takes this second pixmap in accentText instead of the accent-coloured
            // one.
            icon.addPixmap(symbolPixmap(sidebarEntries[i].symbol, theme_.accentText, 16), QIcon::Selected);
            sidebar_->item(i)->setIcon(icon);
        }
        shortcutIcon_->setPixmap(symbolPixmap("keyboard", theme_.secondary, 15));
        import_->setIcon(symbolIcon("square.and.arrow.down", theme_.text, 16));
        add_->setIcon(symbolIcon("plus", theme_.text, 16));
        collapse_->setIcon(symbolIcon("rectangle.compress.vertical", theme_.text, 16));
        bannerClose_->setIcon(symbolIcon("xmark", theme_.secondary, 12));
    }
    const std::string& tab = model_.tab();
    {
        // The model is the source here. Unblocked, setCurrentRow would fire currentRowChanged,
        // whose handler calls setTab and has the same tab published again in the middle of this
        // refresh.
        QSignalBlocker block(sidebar_);
        // Stays -1 if the tab matches no tag; the list then shows no current row and no selection.
        int row = -1;
        for (int i = 0; i < sidebar_->count(); ++i)
            if (tab == sidebarEntries[i].tag)
                row = i;
        sidebar_->setCurrentRow(row);
        if (row < 0)
            sidebar_->clearSelection();
    }
    refreshStripShortcut();
    title_->setText(titleFor(tab));
    import_->setVisible(tab == "apps");
    add_->setVisible(tab == "apps");
    pages_->setCurrentIndex(pageIndexFor(tab));
}

void SettingsRoot::refreshStripShortcut()
{
    QSignalBlocker block(stripShortcut_);
    const std::string current = model_.stripShortcut();
    int index = stripShortcut_->findData(QString::fromStdString(current));
    // A shortcut written into the file by hand is shown as it stands.
    if (index < 0) {
        // With the four standard choices filling indexes 0 to 3, a first custom shortcut is added
        // at index 4. It stays in the list after another choice is made, and findData finds it
        // next time, so it is not added twice.
        stripShortcut_->addItem(shownAccelerator(current), QString::fromStdString(current));
        index = stripShortcut_->count() - 1;
    }
    stripShortcut_->setCurrentIndex(index);
}

// Uses the size policy's retain flag, which makes the layout reserve the space of a hidden widget.
// The early return avoids setting an unchanged policy again.
void SettingsRoot::holdBannerRoom(bool hold)
{
    QSizePolicy policy = banner_->sizePolicy();
    if (policy.retainSizeWhenHidden() == hold)
        return;
    policy.setRetainSizeWhenHidden(hold);
    banner_->setSizePolicy(policy);
}

void SettingsRoot::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    pointerInside_ = true;
}

void SettingsRoot::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    pointerInside_ = false;
    // With the pointer gone, nothing under it can be misclicked, so the content may move up into
    // the banner's space. If no room was held this does nothing.
    holdBannerRoom(false);
}

void SettingsRoot::refreshBanner()
{
    // A failure takes precedence: with both texts set, the failure is shown with the warning icon,
    // and the message appears only once the failure is empty.
    const bool error = !model_.failure().empty();
    const std::string& text = error ? model_.failure() : model_.message();
    if (text.empty()) {
        // Room is held only for a banner that was really on screen, and it must be asked for
        // before hiding, while isVisible still tells that. A second refresh with empty texts finds
        // the banner hidden and leaves the hold as it is.
        if (banner_->isVisible() && pointerInside_)
            holdBannerRoom(true);
        banner_->setVisible(false);
        return;
    }
    holdBannerRoom(false);
    banner_->setVisible(true);
    // Elided first: wrapping a text of a million characters took seconds.
    bannerText_->setText(shownText(qs(text)));
    bannerIcon_->setProperty("error", error);
    bannerIcon_->setPixmap(error ? symbolPixmap("exclamationmark.triangle.fill", theme_.orange, 16)
                                 : symbolPixmap("checkmark.circle.fill", theme_.green, 16));
}

// Receives each field the model publishes, with force false, and one forced call per applyTheme,
// which updates chrome, banner and pages whatever the field is.
void SettingsRoot::refresh(SettingsField field, bool force)
{
    if (force || field == SettingsField::Tab) {
        refreshChrome(force);
        // Only later changes count: the tab the window opened with does not start a scan.
        if (model_.tab() != shownTab_) {
            // Stored before the action is sent, so a refresh that happens during the action sees
            // no tab change and does not request a second scan. Each later switch to "add" from
            // another tab requests one again.
            shownTab_ = model_.tab();
            if (shownTab_ == "add")
                model_.action("loadInstalled");
        }
    }
    // The shortcut can change without a tab change, so the picker is updated here as well as in
    // refreshChrome.
    if (field == SettingsField::Preferences)
        refreshStripShortcut();
    if (force || field == SettingsField::Message || field == SettingsField::Failure)
        refreshBanner();
    // Hidden pages are told too, so they need no catching up when pages_ switches to them.
    for (auto* page : {pinnedPage_, addPage_, preferencesPage_})
        page->refresh(field, force);
}

} // namespace tabulo
