// The settings window by keyboard: the Tab chain of each page, the names screen readers read,
// and Escape on what pops up over the window.
#include <limits>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QScrollArea>
#include <QTest>

#include "support/settings_fixture.h"

using nlohmann::json;
using namespace settings_test;

namespace {

class SettingsKeyboardTest : public SettingsWindowTest {
protected:
    void SetUp() override
    {
        SettingsWindowTest::SetUp();
        json p = payload(json::array({app("a", "Alpha", "auto"), app("b", "Beta", "always")}));
        p["installed"] = json::array({app("a", "Alpha"), app("c", "Gamma")});
        p["message"] = "已导入";
        settings.update(p);
    }

    void activate()
    {
        open();
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    }

    // What Tab should reach: every shown, enabled control that takes focus by Tab.
    std::vector<QWidget*> tabbable() const
    {
        std::vector<QWidget*> found;
        for (QWidget* w : window()->findChildren<QWidget*>())
            if (w->isVisibleTo(window()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
                found.push_back(w);
        return found;
    }

    // The widgets Tab visits from the first control until it comes round again.
    std::vector<QWidget*> tabChain()
    {
        std::vector<QWidget*> visited;
        QWidget* first = find<QListWidget>("sidebar");
        first->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        for (int i = 0; i < 200; ++i) {
            QWidget* now = QApplication::focusWidget();
            if (!now || (!visited.empty() && now == visited.front()))
                break;
            visited.push_back(now);
            QTest::keyClick(now, Qt::Key_Tab);
        }
        return visited;
    }
};

std::string describe(QWidget* w) { return w->objectName().toStdString() + " (" + w->metaObject()->className() + ")"; }

} // namespace

TEST_F(SettingsKeyboardTest, TabReachesEveryControlOfEachPageAndEachHasAName)
{
    activate();
    for (const char* tab : {"apps", "add", "settings"}) {
        SCOPED_TRACE(tab);
        settings.setTab(tab);
        QApplication::processEvents();
        const std::vector<QWidget*> chain = tabChain();
        ASSERT_FALSE(chain.empty());
        EXPECT_EQ(chain.front()->objectName(), "sidebar") << "the page list first";
        for (QWidget* w : tabbable())
            EXPECT_NE(std::find(chain.begin(), chain.end(), w), chain.end()) << describe(w) << " is not reached";
        for (QWidget* w : chain) {
            EXPECT_FALSE(w->accessibleName().trimmed().isEmpty()) << describe(w) << " has no name";
            EXPECT_TRUE(w->isVisibleTo(window())) << describe(w) << " is hidden but takes the focus";
        }
        // Within the page, the focus moves down the page as it is read.
        const char* pageName = tab == std::string("apps") ? "pinnedPage"
            : tab == std::string("add")                   ? "addPage"
                                                          : "preferencesPage";
        QWidget* page = window()->findChild<QWidget*>(pageName);
        ASSERT_NE(page, nullptr);
        // Measured as if unscrolled: walking the chain scrolled the page to its end.
        auto* area = page->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        const auto top = [&](QWidget* w) {
            if (!area->widget()->isAncestorOf(w))
                return w->mapTo(page, QPoint(0, 0)).y();
            return w->mapTo(area->widget(), QPoint(0, 0)).y() + area->viewport()->mapTo(page, QPoint(0, 0)).y();
        };
        int lastTop = std::numeric_limits<int>::min();
        for (QWidget* w : chain) {
            if (!page->isAncestorOf(w))
                continue;
            // Controls of one row may follow each other in any order; no control goes back up a row.
            EXPECT_GT(top(w) + w->height(), lastTop) << describe(w) << " comes after a control below it";
            lastTop = top(w);
        }
    }
}

TEST_F(SettingsKeyboardTest, ArrowsInThePageListChangeThePage)
{
    activate();
    auto* sidebar = find<QListWidget>("sidebar");
    sidebar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sidebar, Qt::Key_Down);
    EXPECT_EQ(settings.model().tab(), "add");
    QTest::keyClick(sidebar, Qt::Key_Down);
    EXPECT_EQ(settings.model().tab(), "settings");
}

TEST_F(SettingsKeyboardTest, EscapeClosesAnOpenPickerAndLeavesTheWindowOpen)
{
    activate();
    auto* picker = find<QComboBox>("policyPicker");
    ASSERT_NE(picker, nullptr);
    picker->setFocus(Qt::TabFocusReason);
    picker->showPopup();
    QApplication::processEvents();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    QTest::keyClick(popup, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(picker->currentText(), "自动") << "nothing chosen";
    take();
}
