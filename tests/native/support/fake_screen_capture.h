// A screen-capture system whose answers the test sets and whose queries it completes by hand.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "native/platform/screen_capture_system.h"

namespace tabulo::testing {

struct FakeScreenCaptureLog {
    bool preflight = false;
    int requests = 0;
    std::vector<std::string> openedLinks;
    std::vector<ScreenCaptureSystem::QueryDone> pendingQueries;

    // Completes the oldest pending query: listed, or failed with `error`.
    void answer(std::optional<std::string> error)
    {
        auto done = std::move(pendingQueries.front());
        pendingQueries.erase(pendingQueries.begin());
        done(error ? base::Result<>(base::fail(std::move(*error))) : base::Result<>());
    }
};

class FakeScreenCaptureSystem final : public ScreenCaptureSystem {
public:
    explicit FakeScreenCaptureSystem(FakeScreenCaptureLog& log)
        : log_(log)
    {
    }
    bool preflight() override { return log_.preflight; }
    void requestAccess() override { ++log_.requests; }
    void openSettingsLink(const std::string& url) override { log_.openedLinks.push_back(url); }
    void queryShareableContent(QueryDone done) override { log_.pendingQueries.push_back(std::move(done)); }

private:
    FakeScreenCaptureLog& log_;
};

} // namespace tabulo::testing
