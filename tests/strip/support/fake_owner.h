// A strip owner built from a few fields: the state it pushes, and a record of what the strip asks of it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <QColor>
#include <QPainter>
#include <QPixmap>

#include "native/strip/strip_view.h"

namespace tabulo::testing {

inline AppEntry entry(const std::string& id) { return {id, "App " + id, "/apps/" + id + ".desktop", "auto"}; }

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
        painter.setBrush(QColor::fromHsv(int(std::hash<std::string> {}(id) % 360), 180, 220));
        painter.drawRoundedRect(QRectF(0, 0, side, side), side * 0.22, side * 0.22);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(side * 0.25, side * 0.2, side * 0.5, side * 0.15));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The strip's owner in a few fields: the state it pushes, and what the strip asked of it.
class FakeOwner : public StripActions {
public:
    std::vector<AppEntry> list;
    int64_t maximum = 8;
    bool isCentered = false;
    bool pending = false;
    bool reduce = false;
    std::set<std::string> running;
    std::string active;
    std::string openCard;
    std::map<std::string, LauncherBadge> badges;
    std::set<std::string> attention;

    bool centerPanel = false;
    std::optional<ScreenInfo> main;
    std::vector<ScreenInfo> allScreens;

    // What the strip did, in order, as short texts: "launch a", "hover b", "leaveHover", ...
    std::vector<std::string> calls;
    double statusItemLength = 0;
    Rect panelFrame;
    double panelWidth = 0, panelHeight = 0;
    std::optional<bool> panelVisible;

    StripState state() const
    {
        StripState s;
        for (const AppEntry& e : list) {
            StripItem item;
            item.entry = e;
            item.icon = tileIcon(e.id);
            item.running = running.count(e.id) > 0;
            item.active = item.running && e.id == active;
            if (auto it = badges.find(e.id); it != badges.end())
                item.badge = it->second;
            item.windowAttention = attention.count(e.id) > 0;
            s.items.push_back(std::move(item));
        }
        s.maxIcons = maximum;
        s.centered = isCentered;
        s.inCenterPanel = isCentered && centerPanel;
        s.pendingRefresh = pending;
        s.reduceMotion = reduce;
        s.openCard = openCard;
        s.mainScreen = main;
        s.screens = allScreens;
        return s;
    }
    // Hands the strip the state as the controller does, then lays it out whatever changed.
    void push(StripView& view) const
    {
        view.setState(state());
        view.resize();
    }

    void launch(const AppEntry& e) override { calls.push_back("launch " + e.id); }
    void launchNew(const AppEntry& e) override { calls.push_back("launchNew " + e.id); }
    std::set<std::string> takesFiles;
    bool acceptsFiles(const AppEntry& e) override { return takesFiles.count(e.id) > 0; }
    void openFiles(const AppEntry& e, const std::vector<std::string>& files) override
    {
        std::string line = "open " + e.id;
        for (const auto& f : files)
            line += " [" + f + "]";
        calls.push_back(line);
    }
    void beginHover(const AppEntry& e, const Rect& slot) override
    {
        calls.push_back("hover " + e.id + " " + std::to_string(int(slot.x)));
    }
    void leaveHover() override { calls.push_back("leaveHover"); }
    void closeCard() override { calls.push_back("closeCard"); }
    void allMenu() override { calls.push_back("allMenu"); }
    void returnFocus() override { calls.push_back("returnFocus"); }
    void refresh() override { calls.push_back("refresh"); }
    void contextMenu(const AppEntry& e, const QPoint&) override { calls.push_back("menu " + e.id); }

    void placeInStatusItem(double length) override { statusItemLength = length; }
    void placeInCenterPanel(double w, double h, const Rect& frame, bool visible) override
    {
        panelWidth = w;
        panelHeight = h;
        panelFrame = frame;
        panelVisible = visible;
    }
};

} // namespace tabulo::testing
