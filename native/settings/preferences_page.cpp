// Preferences: switches and the stepper edit locally and emit; everything else only emits.
#include "native/settings/preferences_page.h"
#include "base/i18n.h"

#include <QHBoxLayout>
#include <QScrollArea>

#include "native/platform/dock_choice.h"
#include "native/platform/session.h"
#include "native/settings/settings_symbols.h"
#include "native/strip/brand.h"

namespace tabulo {

namespace {

QString brandName() { return base::qtr(Brand::name.data()); }

// Only a JSON boolean true passes. A missing key, null, 1 or the text "true" all give false, and
// the type test comes before get<bool>(), which throws on other types.
bool isTrue(const nlohmann::json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// The click handler keeps its own copy of kind, because the button outlives this call, but holds
// the model by reference, so the model must outlive the button. Passing the button as the context
// ends the connection together with it. The event carries nothing but the kind.
QPushButton* actionButton(const QString& title, const char* name, SettingsModel& model, std::string kind,
                          QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setAccessibleName(title);
    QObject::connect(button, &QPushButton::clicked, button, [&model, kind] { model.action(kind); });
    return button;
}

// The label is created without a parent here, so the caller has to put it into a layout, which
// hands it to the widget that the layout belongs to.
QLabel* wrapped(const QString& text, TextStyle style)
{
    auto* label = styledLabel(text, style, Tone::Secondary);
    label->setWordWrap(true);
    return label;
}

} // namespace

PreferencesPage::PreferencesPage(SettingsModel& model, const Theme& theme, QWidget* parent)
    : SettingsPage(model, theme, parent)
{
    setObjectName("preferencesPage");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // Tab goes to the controls inside; the area scrolls to the one that has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The content follows the width of the viewport, which is what lets the wrapped captions break
    // again when the window is resized.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 20, 28, 28);
    column->setSpacing(6);
    // The content already has its layout at this point. A scroll area given a widget whose layout
    // is installed later would not show it properly.
    scroll->setWidget(content);

    // The strip.
    auto* strip = section(column, "menubar.rectangle", base::qtr(QT_TRANSLATE_NOOP("Tolvane", "菜单栏")));
    strip->addWidget(
        switchRow(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "将应用栏居中显示")), "centeredSwitch", &centered_));
    strip->addWidget(
        wrapped(base::qtr(QT_TRANSLATE_NOOP(
                    "Tolvane", "与菜单栏同高，右侧保留管理入口。长菜单可能与浮层重叠；刘海屏保留右侧入口。")),
                TextStyle::Caption));
    strip->addWidget(divider());
    {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(styledLabel(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "可见图标")), TextStyle::Body));
        line->addStretch(1);
        maxIcons_ = styledLabel(QString(), TextStyle::Body, Tone::Secondary);
        maxIcons_->setObjectName("maxIconsValue");
        line->addWidget(maxIcons_);
        line->addSpacing(8);
        fewer_ = new QToolButton(row);
        fewer_->setObjectName("maxIconsDown");
        fewer_->setText("−");
        fewer_->setAccessibleName(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "减少可见图标")));
        more_ = new QToolButton(row);
        more_->setObjectName("maxIconsUp");
        more_->setText("+");
        more_->setAccessibleName(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "增加可见图标")));
        for (auto* b : {fewer_, more_}) {
            b->setFixedSize(24, 22);
            b->setProperty("stepper", true);
            line->addWidget(b);
        }
        // Both handlers start from the model's value at the time of the click, not from the label.
        // setMaxIcons clamps the result, so a step below minIcons stays at minIcons, and a host
        // value above maxIconsLimit comes back into range on the first press of either button.
        connect(fewer_, &QToolButton::clicked, this, [this] { model_.setMaxIcons(model_.maxIcons() - 1); });
        connect(more_, &QToolButton::clicked, this, [this] { model_.setMaxIcons(model_.maxIcons() + 1); });
        strip->addWidget(row);
    }
    strip->addWidget(divider());
    strip->addWidget(
        switchRow(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "显示未固定的运行应用")), "showRunningSwitch", &showRunning_));
    strip->addWidget(divider());
    strip->addWidget(
        switchRow(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "自动让位给已有原生入口")), "autoDedupSwitch", &autoDedup_));
    // The three pointers are filled by the switchRow calls above, so these connections must come
    // after them. They listen to clicked, which Qt's buttons do not emit for setChecked, so
    // refresh can show a model value without sending it back as a new edit.
    connect(centered_, &SwitchButton::clicked, this, [this](bool on) { model_.setFlag("centered", on); });
    connect(showRunning_, &SwitchButton::clicked, this, [this](bool on) { model_.setFlag("showRunning", on); });
    connect(autoDedup_, &SwitchButton::clicked, this, [this](bool on) { model_.setFlag("autoDedup", on); });

    // Permissions and window preview.
    auto* permissions = section(column, "macwindow", base::qtr(QT_TRANSLATE_NOOP("Tolvane", "权限与窗口预览")));
    // What the original desktop's Accessibility permission gives is read here from the system tray
    // (an XEmbed tray, or a StatusNotifier host with its panel): nothing to grant, something to run.
    accessibility_.grantedText = QT_TRANSLATE_NOOP("Tolvane", "已找到");
    // The macro only marks the text for translation. The untranslated source stays in the row, and
    // showPermission translates it each time it draws the status.
    accessibility_.missingText = QT_TRANSLATE_NOOP("Tolvane", "未找到");
    permissions->addWidget(
        permissionRow(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "系统托盘")),
                      base::qtr(QT_TRANSLATE_NOOP(
                          "Tolvane", "用于识别同一应用在系统托盘中的图标（XEmbed 托盘或 StatusNotifier 宿主）。")),
                      "permission", "accessibilityRow", accessibility_));
    // permissionRow leaves this member alone, so the notice is set here, and it has to exist
    // before the refresh at the end of the constructor decides whether it is visible. The screen
    // row has no such notice; its pointer stays null, which showPermission checks.
    accessibility_.missing = wrapped(
        base::qtr(QT_TRANSLATE_NOOP(
            "Tolvane",
            "未找到系统托盘：此桌面没有 XEmbed 托盘，也没有带面板的 StatusNotifier 宿主，“自动”策略的应用因此不会让位。"
            "请在面板中加入系统托盘（通知区域），或安装并启动带托盘的面板（如 tint2、xfce4-panel 或 trayer）；"
            "GNOME 上请安装并启用 gnome-shell-extension-appindicator。然后重新检测系统托盘。")),
        TextStyle::Caption);
    accessibility_.missing->setObjectName("trayMissingNotice");
    permissions->addWidget(accessibility_.missing);
    // The session type is looked at once, while the page is built. Unlike the notice above, this
    // note is not touched by refresh.
    if (waylandSession()) {
        auto* note = wrapped(
            base::qtr(QT_TRANSLATE_NOOP("Tolvane", "Wayland 下没有 XEmbed 托盘图标；StatusNotifier 图标仍会识别。")),
            TextStyle::Caption);
        note->setObjectName("trayWaylandNote");
        permissions->addWidget(note);
    }
    permissions->addWidget(divider());
    screen_.grantedText = QT_TRANSLATE_NOOP("Tolvane", "已允许");
    screen_.missingText = QT_TRANSLATE_NOOP("Tolvane", "未生效");
    permissions->addWidget(
        permissionRow(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "屏幕录制")),
                      base::qtr(QT_TRANSLATE_NOOP(
                          "Tolvane", "用于完整窗口预览，仅读取当前小窗。授权后可重新检测；仍不可用时重新打开砚舟。")),
                      "screenPermission", "screenCaptureRow", screen_));
    permissions->addWidget(divider());
    {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(actionButton(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "重新检测系统托盘")),
                                     "accessibilityRetryButton", model_, "accessibilityRetry", row));
        line->addWidget(actionButton(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "重新检测屏幕权限")), "screenRetryButton",
                                     model_, "screenRetry", row));
        line->addWidget(actionButton(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "重新打开砚舟")), "relaunchButton", model_,
                                     "relaunch", row));
        line->addStretch(1);
        permissions->addWidget(row);
    }

    // The Dock.
    auto* dock = section(column, "dock.rectangle", base::qtr(QT_TRANSLATE_NOOP("Tolvane", "底部 Dock")));
    {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(styledLabel(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "持续隐藏")), TextStyle::Body));
        line->addStretch(1);
        dockStatus_ = styledLabel(QString(), TextStyle::Body, Tone::Secondary);
        dockStatus_->setObjectName("dockStatusValue");
        line->addWidget(dockStatus_);
        dock->addWidget(row);
    }
    // The explanatory texts are chosen once, at construction. refresh calls chosenDock() again,
    // but only for the state and tooltip of the toggle button.
    if (chosenDock() == DockKind::None) {
        auto* notice = wrapped(base::qtr(noDockNotice), TextStyle::Callout);
        notice->setObjectName("noDockNotice");
        dock->addWidget(notice);
    } else {
        dock->addWidget(
            wrapped(base::qtr(QT_TRANSLATE_NOOP(
                        "Tolvane", "开启后在启动、唤醒及运行期间保持隐藏，退出后保留。保存原设置，可随时恢复。")),
                    TextStyle::Callout));
        dock->addWidget(wrapped(
            base::qtr(QT_TRANSLATE_NOOP("Tolvane", "依赖系统未公开的弹出延迟偏好，系统特殊场景仍可能唤出 Dock。")),
            TextStyle::Caption));
        dock->addWidget(wrapped(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "作用于："))
                                    + QString::fromStdString(dockKindLabel(chosenDock())),
                                TextStyle::Caption));
    }
    {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        // The empty title also leaves the accessible name empty, so refresh has to set both. The
        // same "toggleDock" event is sent for hiding and for restoring and names no direction.
        toggleDock_ = actionButton(QString(), "toggleDockButton", model_, "toggleDock", row);
        line->addWidget(toggleDock_);
        line->addWidget(actionButton(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "恢复说明…")), "recoveryButton", model_,
                                     "recovery", row));
        line->addStretch(1);
        dock->addWidget(row);
    }

    // Start-up and quitting.
    auto* power = section(column, "power", base::qtr(QT_TRANSLATE_NOOP("Tolvane", "启动与退出")));
    // The name is inserted after translation, so every translated text has to keep the %1
    // placeholder.
    power->addWidget(
        switchRow(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "登录时启动 %1")).arg(brandName()), "loginSwitch", &login_));
    // The host registers the login item and reports the outcome; until then the switch stays put.
    connect(login_, &SwitchButton::clicked, this, [this](bool on) {
        // Qt has already flipped the switch when clicked arrives, so the model's value is put back
        // first, while the wish survives in the parameter. With login off, a click gives on =
        // true, the switch returns to off, and requestLogin(true) goes out; the switch turns on
        // once a payload brings "login": true.
        login_->setChecked(model_.login());
        model_.requestLogin(on);
    });
    power->addWidget(divider());
    {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(styledLabel(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "菜单栏常驻 · Ctrl+Alt+Space 打开完整列表")),
                                    TextStyle::Body, Tone::Secondary));
        line->addStretch(1);
        line->addWidget(actionButton(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "退出 ")) + brandName(), "quitButton",
                                     model_, "quit", row));
        power->addWidget(row);
    }
    // The stretch takes up spare height, so the cards stay together at the top of a tall window.
    column->addStretch(1);
    // This has to stay last, because refresh uses nearly every widget created above without a null
    // check. It also supplies the texts that were left empty: the icon count, the Dock status, the
    // toggle button and both permission rows.
    refresh(SettingsField::Preferences, true);
}

// Adds a header and a card to the column, but returns the layout inside the card, so callers add
// their rows there and not to the column.
QVBoxLayout* PreferencesPage::section(QVBoxLayout* column, const QString& symbol, const QString& title)
{
    // The first section finds an empty column and gets no extra gap. The second finds two items,
    // the header and the card, and is set apart from them.
    if (column->count() > 0)
        column->addSpacing(14);
    QLabel* titleLabel = nullptr;
    auto* header = symbolLabel(symbol, title, theme_.secondary, TextStyle::Subheadline, Tone::Secondary, &titleLabel);
    titleLabel->setFont(textFont(TextStyle::Subheadline, QFont::DemiBold));
    // The symbol is a pixmap drawn in a theme colour, so its label is remembered with the symbol
    // name for refresh to redraw. findChild returns the first label it meets, so this depends on
    // the symbol coming before the title inside the header.
    headerSymbols_.emplace_back(header->findChild<QLabel*>(), symbol);
    auto* headerPad = new QWidget;
    auto* headerLine = new QHBoxLayout(headerPad);
    headerLine->setContentsMargins(6, 0, 0, 2);
    headerLine->addWidget(header);
    column->addWidget(headerPad);
    auto* card = new QFrame;
    card->setProperty("role", "card");
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(14, 10, 14, 10);
    rows->setSpacing(9);
    column->addWidget(card);
    return rows;
}

// Writes the new switch to *out before returning, so the caller can connect it right after the
// call. The row is the switch's parent and destroys it; the page holds a plain pointer.
QWidget* PreferencesPage::switchRow(const QString& title, const char* name, SwitchButton** out)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(styledLabel(title, TextStyle::Body));
    line->addStretch(1);
    auto* toggle = new SwitchButton(row);
    toggle->setObjectName(name);
    toggle->setAccessibleName(title);
    line->addWidget(toggle);
    *out = toggle;
    return row;
}

// Fills in only the symbol, status and button of the row. The source texts, the notice and the
// shown value are left as the caller set them, and nothing readable appears until showPermission
// runs.
QWidget* PreferencesPage::permissionRow(const QString& title, const QString& detail, const std::string& action,
                                        const char* name, PermissionRow& out)
{
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(styledLabel(title, TextStyle::Body));
    texts->addWidget(wrapped(detail, TextStyle::Caption));
    // The stretch factor gives spare width to the texts, which keeps the symbol, status and button
    // at the right edge.
    line->addLayout(texts, 1);
    out.symbol = new QLabel(row);
    out.symbol->setFixedSize(14, 14);
    line->addWidget(out.symbol);
    out.status = styledLabel(QString(), TextStyle::Callout);
    out.status->setObjectName("permissionStatus");
    line->addWidget(out.status);
    line->addSpacing(4);
    out.button = new QPushButton(row);
    out.button->setObjectName("permissionButton");
    // The action is captured by value, since the reference parameter may be gone by the time the
    // button is pressed.
    connect(out.button, &QPushButton::clicked, this, [this, action] { model_.action(action); });
    // The link leads into the original desktop's settings, which this one does not have.
    out.button->setEnabled(false);
    out.button->setToolTip(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "此桌面没有对应的系统设置页面，无需在此授权")));
    line->addWidget(out.button);
    return row;
}

// An empty shown equals neither true nor false, so the first call draws even for false. After
// that, only a changed value or a reset by refresh leads to drawing.
void PreferencesPage::showPermission(PermissionRow& row, bool granted)
{
    // Restyling a label is costly and the host repeats its payload every two seconds.
    if (row.shown == granted)
        return;
    row.shown = granted;
    row.symbol->setPixmap(
        symbolPixmap(granted ? "checkmark.circle.fill" : "circle", granted ? theme_.green : theme_.secondary, 14));
    row.status->setText(base::qtr(granted ? row.grantedText : row.missingText));
    if (row.missing)
        row.missing->setVisible(!granted);
    row.status->setProperty("tone", granted ? "" : "secondary");
    // The green is written into the style sheet as a fixed colour, just as it is painted into the
    // pixmap. A theme change therefore reaches this row only after shown has been reset. The empty
    // string removes the colour again when the permission is lost.
    row.status->setStyleSheet(granted ? QStringLiteral("color: %1;").arg(theme_.green.name()) : QString());
    row.button->setText(granted ? base::qtr(QT_TRANSLATE_NOOP("Tolvane", "系统设置…"))
                                : base::qtr(QT_TRANSLATE_NOOP("Tolvane", "前往授权…")));
    row.button->setAccessibleName(row.button->text());
}

void PreferencesPage::refresh(SettingsField field, bool force)
{
    // A forced refresh repaints whatever has a theme colour baked in. Both shown values must be
    // cleared before the showPermission calls below, which would otherwise return early and keep
    // the old colours.
    if (force) {
        for (auto& [label, symbol] : headerSymbols_)
            label->setPixmap(symbolPixmap(symbol, theme_.secondary, label->width()));
        accessibility_.shown.reset();
        screen_.shown.reset();
    }
    // These three fields cover what the page displays: Preferences the switches, the icon count
    // and the Dock button, State the permissions and the Dock status, Login the login switch. A
    // control that reads another field needs that field added here.
    if (!force && field != SettingsField::Preferences && field != SettingsField::State && field != SettingsField::Login)
        return;
    centered_->setChecked(model_.flag("centered"));
    showRunning_->setChecked(model_.flag("showRunning"));
    autoDedup_->setChecked(model_.flag("autoDedup"));
    login_->setChecked(model_.login());

    // The model can return a value outside the stepper's limits. With maxIconsLimit + 3 the label
    // shows that number, the plus button is off and the minus button stays on.
    const int icons = model_.maxIcons();
    maxIcons_->setText(base::qtr(QT_TRANSLATE_NOOP("Tolvane", "%1 个")).arg(icons));
    fewer_->setEnabled(icons > SettingsModel::minIcons);
    more_->setEnabled(icons < SettingsModel::maxIconsLimit);

    const auto& state = model_.state();
    showPermission(accessibility_, isTrue(state, "trusted"));
    showPermission(screen_, isTrue(state, "screenCapture"));
    auto dockStatus = state.find("dockStatus");
    // Text from the host is shown as it came, without translation here; a missing or non-text
    // status falls back to the "not enabled" wording.
    dockStatus_->setText(dockStatus != state.end() && dockStatus->is_string()
                             ? qs(dockStatus->get<std::string>())
                             : base::qtr(QT_TRANSLATE_NOOP("Tolvane", "未开启")));
    // The button follows the stored preference, while the status beside it follows the host's
    // state, so the two can differ for a time.
    const bool persistent = isTrue(model_.preferences(), "dockPersistent");
    toggleDock_->setText(persistent ? base::qtr(QT_TRANSLATE_NOOP("Tolvane", "恢复原生 Dock"))
                                    : base::qtr(QT_TRANSLATE_NOOP("Tolvane", "开启持续隐藏")));
    toggleDock_->setAccessibleName(toggleDock_->text());
    // Turning hiding off stays possible when the Dock that was hidden has gone.
    const bool noDock = chosenDock() == DockKind::None;
    toggleDock_->setEnabled(!noDock || persistent);
    // This condition is the exact opposite of the one that enables the button, so the explanation
    // appears only while the button is disabled.
    toggleDock_->setToolTip(noDock && !persistent ? base::qtr(noDockNotice) : QString());
}

} // namespace tabulo
