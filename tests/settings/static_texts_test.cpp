// Every fixed text of the settings pages, exactly, found on the page that shows it.
#include <set>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include "support/settings_fixture.h"

namespace settings_test {
namespace {

using nlohmann::json;

// Adds a collector to the window fixture, so that a text is looked for on one named page instead
// of anywhere in the window.
class StaticTextsTest : public SettingsWindowTest {
protected:
    // What the page shows a person: label and button texts, placeholders, tool tips.
    std::set<QString> shownTexts(const char* page) const
    {
        std::set<QString> texts;
        QWidget* scope = find(page);
        // A page that is missing or hidden gives an empty set. Each text expected on it then fails
        // by name, with no null pointer followed.
        if (!scope)
            return texts;
        // The search goes through all nested children. Labels hidden inside the page are left out,
        // so a text that exists but is not on show does not count.
        for (auto* label : scope->findChildren<QLabel*>())
            if (label->isVisibleTo(window()))
                texts.insert(label->text());
        for (auto* button : scope->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(window()))
                continue;
            // A button's label and tool tip go into the same set, so a case passes whichever of
            // the two carries the text.
            texts.insert(button->text());
            texts.insert(button->toolTip());
        }
        for (auto* field : scope->findChildren<QLineEdit*>())
            texts.insert(field->placeholderText());
        return texts;
    }
};

TEST_F(StaticTextsTest, EachPageShowsItsTextsExactly)
{
    // The tab says which page to open, and the page is the object name whose texts are searched.
    // The footer lies outside the pages and is checked while "apps" is open.
    struct Case {
        const char* tab;
        const char* page;
        const char* text;
    } cases[] = {
        {"apps", "sidebarFooter", "Ctrl+Alt+Space"},
        {"apps", "sidebarFooter", "打开完整应用列表"},
        {"apps", "pinnedPage", "把常用应用带到顶部"},
        {"apps", "pinnedPage", "导入当前 Dock，或选择本机应用。"},
        {"settings", "preferencesPage", "与菜单栏同高，右侧保留管理入口。长菜单可能与浮层重叠；刘海屏保留右侧入口。"},
        {"settings", "preferencesPage", "可见图标"},
        {"settings", "preferencesPage", "将应用栏居中显示"},
        {"settings", "preferencesPage", "显示未固定的运行应用"},
        {"settings", "preferencesPage", "自动让位给已有原生入口"},
        {"settings", "preferencesPage", "系统托盘"},
        {"settings", "preferencesPage", "用于识别同一应用在系统托盘中的图标（XEmbed 托盘或 StatusNotifier 宿主）。"},
        {"settings", "preferencesPage", "屏幕录制"},
        {"settings", "preferencesPage", "用于完整窗口预览，仅读取当前小窗。授权后可重新检测；仍不可用时重新打开砚舟。"},
        {"settings", "preferencesPage", "重新检测系统托盘"},
        {"settings", "preferencesPage", "重新检测屏幕权限"},
        {"settings", "preferencesPage", "重新打开砚舟"},
        {"settings", "preferencesPage", "持续隐藏"},
        {"settings", "preferencesPage", "开启后在启动、唤醒及运行期间保持隐藏，退出后保留。保存原设置，可随时恢复。"},
        {"settings", "preferencesPage", "依赖系统未公开的弹出延迟偏好，系统特殊场景仍可能唤出 Dock。"},
        {"settings", "preferencesPage", "开启持续隐藏"},
        {"settings", "preferencesPage", "恢复说明…"},
        {"settings", "preferencesPage", "登录时启动 砚舟"},
        {"settings", "preferencesPage", "菜单栏常驻 · Ctrl+Alt+Space 打开完整列表"},
        {"settings", "preferencesPage", "退出 砚舟"},
        {"settings", "preferencesPage", "前往授权…"},
        {"settings", "preferencesPage", "此桌面没有对应的系统设置页面，无需在此授权"},
        {"settings", "preferencesPage", "未开启"},
        {"settings", "preferencesPage", "5 个"},
        {"add", "addPage", "搜索本机应用"},
        {"add", "addPage", "正在读取本机应用…"},
    };
    for (const char* tab : {"apps", "add", "settings"}) {
        settings.setTab(tab);
        // The values here produce some of the expected texts: the empty pinned list brings up the
        // import hint, maxIcons 5 gives "5 个", and loading, true for "add" alone, gives the
        // reading notice.
        settings.update({{"preferences", {{"pinned", json::array()}, {"maxIcons", 5}}},
                         {"state", json::object()},
                         {"loading", std::string(tab) == "add"}});
        open();
        for (const auto& c : cases) {
            // The std::string makes this compare characters; two plain char pointers would compare
            // addresses.
            if (std::string(c.tab) != tab)
                continue;
            const auto texts = shownTexts(c.page);
            // The set matches whole strings, so one changed punctuation mark fails the case, and
            // the message names the page and text.
            EXPECT_TRUE(texts.contains(QString::fromUtf8(c.text))) << c.page << ": " << c.text;
        }
    }
}

} // namespace
} // namespace settings_test
