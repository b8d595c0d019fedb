// Acceptance-test hooks of the controller: the forced appearance and the self-preview window.
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include "native/controller/native_controller.h"
#include "native/strip/strip_view.h"
#include "support/fakes.h"

using nlohmann::json;

namespace tabulo::testing {
namespace {

// Runs a controller on fake platform services and inspects the real widgets it makes. The tests
// force an appearance or ask for the self-preview, then judge each surface by the lightness of its
// palette and find the preview window among the application's top-level widgets. The preview
// depends on acceptance mode being on and on the workspace listing the test's own process.
bool dark(const QWidget* w) { return w->palette().color(QPalette::Window).lightness() < 128; }

// Hidden top-level widgets are found too, so a preview window that was closed but kept still
// counts.
std::vector<QWidget*> testWindows()
{
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("qaPreviewWindow"))
            out.push_back(w);
    return out;
}

class AcceptanceSurfaces : public ::testing::Test {
protected:
    AcceptanceSurfaces()
        : controller(fakePlatform(fake))
    {
    }

    // Declared before the controller because members are built in this order and the controller's
    // initializer uses it; it also outlives the controller.
    FakePlatform fake {};
    NativeController controller;
};

TEST_F(AcceptanceSurfaces, ForcedAppearanceReachesEverySurfaceIncludingOnesMadeLater)
{
    controller.start();
    controller.setAppearance(true);
    EXPECT_TRUE(dark(controller.strip()));
    EXPECT_TRUE(dark(controller.statusItemWindow()));

    controller.configure({{"centered", true}});
    ASSERT_NE(controller.centerPanelWindow(), nullptr);
    EXPECT_TRUE(dark(controller.centerPanelWindow())) << "a panel made after forcing follows it";
    EXPECT_TRUE(dark(controller.strip()));

    controller.setAppearance(false);
    for (QWidget* surface :
         {static_cast<QWidget*>(controller.strip()), controller.statusItemWindow(), controller.centerPanelWindow()})
        EXPECT_FALSE(dark(surface)) << surface->metaObject()->className();
}

TEST_F(AcceptanceSurfaces, SelfPreviewOpensTheTestWindowAndADarkCardOverTheFirstSlot)
{
    // The record carries the test's own process id, which is what the self-preview looks for; the
    // last test shows the error given without it.
    fake.workspace->setApps({std::to_string(ownPid) + "|org.tolvane.Tolvane|/apps/Tolvane.app|tabulo"});
    controller.start();

    EXPECT_TRUE(controller.qaSelfPreview().has_value()) << "outside acceptance mode nothing happens";
    EXPECT_TRUE(testWindows().empty());

    controller.setQaMode(true);
    controller.setAppearance(true);
    EXPECT_TRUE(controller.qaSelfPreview().has_value());
    ASSERT_NE(controller.cardWindow(), nullptr) << "the card opens at once, without the hover delay";
    EXPECT_TRUE(dark(controller.cardWindow())) << "the card follows the forced appearance";
    QStringList cardTexts;
    for (const QLabel* label : controller.cardWindow()->findChildren<QLabel*>())
        cardTexts << label->text();
    EXPECT_TRUE(cardTexts.contains(QStringLiteral("砚舟"))) << "the card names the product, not its executable";
    ASSERT_EQ(testWindows().size(), 1u);
    QWidget* window = testWindows().front();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("完整窗口 · 竖屏验收"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(320, 550));
    EXPECT_EQ(window->geometry().x(), 80) << "the content rectangle, not the frame";
    EXPECT_TRUE(dark(window));
    QStringList labels;
    for (const QLabel* label : window->findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(labels, (QStringList {QStringLiteral("TOP · 窗口顶部"), QStringLiteral("BOTTOM · 窗口底部")}));
    const auto* top = window->findChildren<QLabel*>().front();
    const auto* bottom = window->findChildren<QLabel*>().back();
    EXPECT_LT(top->geometry().bottom(), bottom->geometry().top() - 400) << "the empty view fills the middle";

    // Closing must hide the window, not destroy it: the same pointer is compared and used again
    // after the second preview.
    window->close();
    controller.qaSelfPreview();
    EXPECT_EQ(testWindows(), std::vector<QWidget*> {window}) << "kept and shown again";
    EXPECT_TRUE(window->isVisible());

    // Stopping hides the preview, but the pointer is still read on the next line, so the window
    // must outlive this call.
    controller.stop();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(AcceptanceSurfaces, SelfPreviewWithoutItsOwnProcessListedSaysSo)
{
    controller.setQaMode(true);
    controller.start();
    // No application was handed to the workspace here, so the preview fails although acceptance
    // mode is on.
    const base::Result<> shown = controller.qaSelfPreview();
    ASSERT_FALSE(shown.has_value());
    EXPECT_EQ(shown.error().description, "找不到砚舟自身的运行记录");
    controller.stop();
}

} // namespace
} // namespace tabulo::testing
