// A parser that decodes each app of the pinned and undo lists as soon as it is read, so a file
// of many apps costs the apps, not a JSON tree of them.
#include "config/preferences_sax.h"

#include <optional>

#include "base/ascii.h"

namespace config {
namespace {

using json = nlohmann::json;
using DomParser = nlohmann::detail::json_sax_dom_parser<json>;

// Returns the lower-case name whatever the spelling in the file, so errors for "Pinned" also say
// "pinned". Other keys give null and are parsed into the tree as usual.
const char* listName(const std::string& key)
{
    const auto equals = [&](std::string_view name) { return base::asciiEqualFolded(key, name); };
    if (equals("pinned"))
        return "pinned";
    if (equals("undo"))
        return "undo";
    return nullptr;
}

// Parser events go to the tree parser, except inside an item of a list, where they build a small
// value of its own. For {"pinned":[{"id":"a"}]} the root object is depth 1, the list depth 2 and
// the app depth 3; when the app closes, depth returns to 2 and the item is decoded and dropped.
class ListDecodingParser {
public:
    ListDecodingParser(json& root, DecodedLists& lists)
        : root_(root)
        , dom_(root, true)
        , lists_(lists)
    {
    }

    bool null()
    {
        return scalar([] { return json(nullptr); }, [](DomParser& p) { return p.null(); });
    }
    bool boolean(bool v)
    {
        return scalar([v] { return json(v); }, [v](DomParser& p) { return p.boolean(v); });
    }
    bool number_integer(json::number_integer_t v)
    {
        return scalar([v] { return json(v); }, [v](DomParser& p) { return p.number_integer(v); });
    }
    bool number_unsigned(json::number_unsigned_t v)
    {
        return scalar([v] { return json(v); }, [v](DomParser& p) { return p.number_unsigned(v); });
    }
    bool number_float(json::number_float_t v, const json::string_t& s)
    {
        return scalar([v] { return json(v); }, [&](DomParser& p) { return p.number_float(v, s); });
    }
    bool string(json::string_t& v)
    {
        return scalar([&] { return json(v); }, [&](DomParser& p) { return p.string(v); });
    }
    bool binary(json::binary_t& v) { return target().binary(v); }

    bool key(json::string_t& k)
    {
        // Only keys of the root object count, so a "pinned" inside dockBackup is not mistaken for
        // the list.
        if (depth_ == 1)
            key_ = k;
        return target().key(k);
    }

    bool start_object(std::size_t n)
    {
        if (depth_ == 0)
            rootIsObject_ = true;
        // Must come before the depth changes: an item starts while the depth is still that of its
        // list.
        beginItem();
        ++depth_;
        return target().start_object(n);
    }

    bool start_array(std::size_t n)
    {
        const char* name = depth_ == 1 && rootIsObject_ ? listName(key_) : nullptr;
        beginItem();
        ++depth_;
        // The tree parser has to create the array first, because its address in the tree becomes
        // the key in the decoded lists.
        const bool ok = target().start_array(n);
        if (name) {
            // A repeated key reuses its member, as the tree parser does: the last list wins.
            list_ = &lists_[&*root_.find(key_)];
            *list_ = DecodedApps {};
            listName_ = name;
        }
        return ok;
    }

    // The event is forwarded before end() runs, since end() may destroy the parser that receives
    // it.
    bool end_object() { return end(target().end_object()); }
    bool end_array() { return end(target().end_array()); }

    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e)
    {
        // The tree parser would rethrow it sliced to its base; the caller needs the position.
        if (const auto* syntax = dynamic_cast<const json::parse_error*>(&e))
            throw *syntax;
        return target().parse_error(position, token, e);
    }

private:
    DomParser& target() { return item_ ? *item_ : dom_; }
    bool atItem() const { return list_ && depth_ == 2 && !item_; }

    template <class Make, class Forward>
    bool scalar(Make make, Forward forward)
    {
        // A scalar directly in a list, as in ["x"], is an item in itself and goes to decodeApp,
        // which refuses it unless it is null. Scalars inside an app go to the item's parser.
        if (!atItem())
            return forward(target());
        decode(make());
        return true;
    }

    void beginItem()
    {
        if (!atItem())
            return;
        // The item parser writes into this value by reference, so it is cleared before a new
        // parser is attached.
        itemRoot_ = json();
        item_.emplace(itemRoot_, true);
    }

    bool end(bool ok)
    {
        --depth_;
        // Only the close that returns to the list's depth ends the item; containers nested inside
        // an app close at greater depths.
        if (item_ && depth_ == 2) {
            item_.reset();
            decode(itemRoot_);
        } else if (list_ && depth_ == 1) {
            list_ = nullptr;
        }
        return ok;
    }

    void decode(const json& item)
    {
        // After the first bad item the rest are parsed but not decoded, as readApps will refuse
        // the whole list. Syntax errors further on are still found.
        if (!list_->decoded)
            return;
        App app;
        const std::string field = std::string(listName_) + "[" + std::to_string(list_->apps.size()) + "]";
        if (auto read = decodeApp(item, app, field); !read)
            list_->decoded = std::move(read);
        else
            list_->apps.push_back(std::move(app));
    }

    json& root_;
    DomParser dom_;
    DecodedLists& lists_;
    int depth_ = 0;
    bool rootIsObject_ = false;
    std::string key_;
    DecodedApps* list_ = nullptr;
    const char* listName_ = "";
    json itemRoot_;
    std::optional<DomParser> item_;
};

} // namespace

// The lists refer to arrays by their address inside the root, so the root must not be copied or
// changed before decodePreferences has used them.
void parseWithLists(const std::string& text, json& root, DecodedLists& lists)
{
    ListDecodingParser parser(root, lists);
    json::sax_parse(text, &parser);
}

} // namespace config
