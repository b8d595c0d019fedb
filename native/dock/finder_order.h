// The order of names in lists of applications: the user's language, without case, runs of digits by value.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class QCollator;

namespace tabulo::dock {

class FinderOrder {
public:
    // The user's locale when `locale` is empty, else a locale name such as "fr_FR" or "zh_CN".
    explicit FinderOrder(const std::string& locale = {});
    ~FinderOrder();
    FinderOrder(FinderOrder&&) noexcept;
    FinderOrder& operator=(FinderOrder&&) noexcept;

    // Negative, zero or positive as `a` sorts before, with or after `b`.
    int compare(std::string_view a, std::string_view b) const;
    const QCollator& collator() const { return *collator_; }

private:
    std::unique_ptr<QCollator> collator_;
};

} // namespace tabulo::dock
