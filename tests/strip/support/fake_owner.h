// A strip owner built from a few fields, recording what the strip asks of it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <QColor>
#include <QPainter>
#include <QPixmap>

#include "native/strip/strip_owner.h"

namespace tabulo::testing {

inline AppEntry entry(const std::string& id)
{
    return {id, "App " + id, "/apps/" + id + ".desktop", "auto"};
}

inline std::vector<AppEntry> entries(int count)
{
    std::vector<AppEntry> list;
    for (int i = 0; i < count; ++i)
        list.push_back(entry(std::string(1, char('a' + i))));
    return list;
}

// A rounded tile in a colour derived from the id, with a white stripe to show orientation.
inline QIcon tileIcon(const std::string& id)
{
    QIcon icon;
    for (int side : {16, 32}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromHsv(int(std::hash<std::string>{}(id) % 360), 180, 220));
        painter.drawRoundedRect(QRectF(0, 0, side, side), side * 0.22, side * 0.22);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(side * 0.25, side * 0.2, side * 0.5, side * 0.15));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

class FakeOwner : public StripOwner {
public:
    std::vector<AppEntry> list;
    std::vector<AppEntry> pinnedList;
    int64_t maximum = 8;
    bool isCentered = false;
    bool pending = false;
    bool reduce = false;
    std::set<std::string> running;
    std::string active;

    bool statusItem = true;
    bool centerPanel = false;
    std::optional<ScreenInfo> main;
    std::vector<ScreenInfo> allScreens;

    // What the strip did, in order, as short texts: "launch a", "hover b", "leaveHover", ...
    std::vector<std::string> calls;
    double statusItemLength = 0;
    Rect panelFrame;
    double panelWidth = 0, panelHeight = 0;
    std::optional<bool> panelVisible;

    const std::vector<AppEntry>& entries() const override { return list; }
    int64_t maxIcons() const override { return maximum; }
    bool centered() const override { return isCentered; }
    const std::vector<AppEntry>& pinned() const override { return pinnedList; }
    bool pendingRefresh() const override { return pending; }
    bool reduceMotion() const override { return reduce; }

    QIcon icon(const AppEntry& e) override { return tileIcon(e.id); }
    std::optional<StripRunningApp> appRunning(const AppEntry& e) override
    {
        if (!running.count(e.id))
            return std::nullopt;
        return StripRunningApp{e.id == active};
    }

    void launch(const AppEntry& e) override { calls.push_back("launch " + e.id); }
    void beginHover(const AppEntry& e, const Rect& slot) override
    {
        calls.push_back("hover " + e.id + " " + std::to_string(int(slot.x)));
    }
    void leaveHover() override { calls.push_back("leaveHover"); }
    void closeCard() override { calls.push_back("closeCard"); }
    void allMenu() override { calls.push_back("allMenu"); }
    void refresh(bool force) override { calls.push_back(force ? "refresh force" : "refresh"); }
    void contextMenu(const AppEntry& e, const QPoint&) override { calls.push_back("menu " + e.id); }

    double statusBarThickness() const override { return 24; }
    bool hasStatusItem() const override { return statusItem; }
    void setStatusItemLength(double length) override { statusItemLength = length; }
    bool hasCenterPanel() const override { return centerPanel; }
    void setCenterPanelContentSize(double w, double h) override
    {
        panelWidth = w;
        panelHeight = h;
    }
    void setCenterPanelFrame(const Rect& frame) override { panelFrame = frame; }
    void showCenterPanel(bool visible) override { panelVisible = visible; }
    std::optional<ScreenInfo> mainScreen() const override { return main; }
    std::vector<ScreenInfo> screens() const override { return allScreens; }
};

} // namespace tabulo::testing
