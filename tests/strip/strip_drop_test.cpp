// Files dragged over the strip: the icon under them highlights or refuses, and a drop opens them there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "native/strip/strip_view.h"
#include "support/fake_owner.h"

namespace tabulo {
namespace {

using testing::FakeOwner;

// Plays drags over the strip by sending Qt drag events straight to the widget, with no real drag
// session. The fixture shows entries a, b and c, of which b and c take files, and shares one set
// of URLs between move and drop, while enter accepts other data for the refusal cases. Each test
// enters first, then moves or drops, and reads the result from dropTarget, dropRefused, grabbed
// images and the calls the owner recorded.
class StripDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.list = testing::entries(3);
        owner.takesFiles = {"b", "c"};
        strip = std::make_unique<StripView>(owner);
        owner.push(*strip);
        // Two local paths, one with shell characters and one with a space, plus a web address that
        // must not reach the application.
        files.setUrls({QUrl::fromLocalFile("/tmp/; touch \"$HOME/x\""), QUrl::fromLocalFile("/d/a b.txt"),
                       QUrl("https://example.com/page")});
    }

    // Slot i's centre: slots are 29 wide from x 3.
    static QPointF slot(int i) { return QPointF(3 + 29 * i + 14, 12); }

    // Returns whether the strip accepted the drag. The event holds only a pointer to the data,
    // which must outlive the call.
    bool enter(const QMimeData& data, QPointF at)
    {
        QDragEnterEvent event(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip.get(), &event);
        return event.isAccepted();
    }
    bool move(QPointF at)
    {
        QDragMoveEvent event(at.toPoint(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip.get(), &event);
        return event.isAccepted();
    }
    void drop(QPointF at)
    {
        QDropEvent event(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip.get(), &event);
    }

    // Declared before the strip so that it is destroyed after it.
    FakeOwner owner;
    std::unique_ptr<StripView> strip;
    QMimeData files;
};

TEST_F(StripDropTest, AnIconThatTakesFilesHighlightsAndOpensThemAsArguments)
{
    // slot(1) is at x = 3 + 29 + 14 = 46, inside b's slot, which runs from 32 to 61.
    EXPECT_TRUE(enter(files, slot(1)));
    EXPECT_EQ(strip->dropTarget(), 1);
    EXPECT_FALSE(strip->dropRefused());
    const QImage highlighted = strip->grab().toImage();
    drop(slot(1));
    // -1 means that no slot is targeted.
    EXPECT_EQ(strip->dropTarget(), -1);
    // Local files only, each one argument whatever its name holds.
    EXPECT_EQ(owner.calls, (std::vector<std::string> {"open b [/tmp/; touch \"$HOME/x\"] [/d/a b.txt]"}));
    EXPECT_NE(strip->grab().toImage(), highlighted) << "the highlight is drawn, and goes with the drop";
}

TEST_F(StripDropTest, AnIconThatTakesNoFilesRefusesVisibly)
{
    // Entering over b first puts an accepted highlight into the comparison image, so the refusal
    // must look different from that and not just from a plain strip.
    enter(files, slot(1));
    const QImage before = strip->grab().toImage();
    EXPECT_FALSE(move(slot(0)));
    // The target still names the slot under the pointer when it refuses; dropRefused tells the two
    // cases apart.
    EXPECT_EQ(strip->dropTarget(), 0);
    EXPECT_TRUE(strip->dropRefused());
    EXPECT_NE(strip->grab().toImage(), before);
    drop(slot(0));
    // Past the icons (the all-applications control) nothing takes them either.
    EXPECT_FALSE(move(QPointF(strip->width() - 5, 12)));
    // With three icons the strip is 122 wide and the trailing control starts at 93, so x = 117
    // lies on it.
    EXPECT_EQ(strip->dropTarget(), -1);
    QDragLeaveEvent leave;
    QApplication::sendEvent(strip.get(), &leave);
    EXPECT_TRUE(owner.calls.empty());

    QMimeData text;
    text.setText("not a file");
    EXPECT_FALSE(enter(text, slot(1)));
    // The fixture's list holds a web address too and is accepted, so it is the absence of a local
    // file that refuses here.
    QMimeData remote;
    remote.setUrls({QUrl("https://example.com/file.txt")});
    EXPECT_FALSE(enter(remote, slot(1)));
}

} // namespace
} // namespace tabulo
