// Matching a window to a desktop entry: the order of trust and the tie rule, in one place.
#include "native/model/window_match.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "base/ascii.h"

namespace tabulo {
namespace {

std::string folded(std::string_view s) { return base::asciiFolded(s); }

// The result is a view into `path` and lives no longer than the caller's string. A path that ends
// in a slash gives an empty name.
std::string_view baseOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Ids are indexed and looked up in this form, so "org.kde.konsole" and "org.kde.konsole.desktop"
// meet at one key. Case is kept.
std::string stem(std::string_view id)
{
    if (id.ends_with(".desktop"))
        id.remove_suffix(8);
    return std::string(id);
}

} // namespace

bool isInterpreter(std::string_view name)
{
    // Families that install under a versioned name (python3.11, ruby3.1, lua5.4) and single names.
    static constexpr std::array<std::string_view, 5> versioned {"python", "perl", "ruby", "lua", "php"};
    static constexpr std::array<std::string_view, 7> plain {"node", "nodejs", "gjs", "sh", "bash", "dash", "zsh"};
    if (std::find(plain.begin(), plain.end(), name) != plain.end())
        return true;
    for (std::string_view n : versioned) {
        if (!name.starts_with(n))
            continue;
        // Only digits and dots, or nothing, may follow the family name: "python3.11" leaves "3.11"
        // and passes, as does plain "python", while "python3-config" leaves "3-config" and does
        // not.
        const std::string_view rest = name.substr(n.size());
        if (std::all_of(rest.begin(), rest.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
            return true;
    }
    return false;
}

namespace {

// The word of a command line that names what it runs: past "env" with its assignments and
// options, and an interpreter's script (a desktop entry's field codes, %U or %f, are none).
std::string_view commandWord(const std::vector<std::string>& argv, bool* script = nullptr)
{
    size_t i = 0;
    // For `env -i LANG=C gimp` the loop passes words 1 and 2 and stops with i at 3, on gimp.
    if (!argv.empty() && baseOf(argv[0]) == "env")
        for (i = 1; i < argv.size() && (argv[i].find('=') != std::string::npos || argv[i].starts_with('-')); ++i) { }
    // Reached with an empty command line, and when env is followed by nothing but options and
    // assignments.
    if (i >= argv.size())
        return {};
    // {"python3", "-u", "/opt/a.py"} gives "/opt/a.py" and sets `script`. An interpreter with no
    // such word falls through to its own name and leaves `script` untouched, so callers must start
    // it at false. Either way the result is a view into `argv`.
    if (isInterpreter(baseOf(argv[i])))
        for (size_t j = i + 1; j < argv.size(); ++j)
            if (!argv[j].empty() && !argv[j].starts_with('-') && !argv[j].starts_with('%')) {
                if (script)
                    *script = true;
                return argv[j];
            }
    return argv[i];
}

} // namespace

std::string commandProgram(const std::vector<std::string>& argv) { return std::string(baseOf(commandWord(argv))); }

bool isSharedLauncher(std::string_view program)
{
    // Each of these runs many applications: an entry that runs one says nothing about which.
    static constexpr std::array<std::string_view, 34> names {"flatpak",
                                                             "env",
                                                             "java",
                                                             "javaw",
                                                             "wine",
                                                             "wine64",
                                                             "wine-stable",
                                                             "wine-preloader",
                                                             "wine64-preloader",
                                                             "wineloader",
                                                             "steam",
                                                             "mono",
                                                             "sh",
                                                             "bash",
                                                             "dash",
                                                             "zsh",
                                                             "libreoffice",
                                                             "soffice",
                                                             "soffice.bin",
                                                             "xdg-open",
                                                             "gio",
                                                             "gtk-launch",
                                                             "exo-open",
                                                             "kioclient",
                                                             "kioclient5",
                                                             "snap",
                                                             "bwrap",
                                                             "sudo",
                                                             "pkexec",
                                                             "electron",
                                                             "proton",
                                                             "dotnet",
                                                             "qemu-system-x86_64",
                                                             "systemd-run"};
    if (std::find(names.begin(), names.end(), program) != names.end())
        return true;
    // The list above holds exact names; this also catches versioned ones such as "python3.11".
    return isInterpreter(program);
}

// The maps hold positions in entries_, which is not changed after construction. A key shared by
// several entries keeps all their positions, and best() chooses among them at lookup.
DesktopCatalog::DesktopCatalog(std::vector<DesktopEntryFacts> entries)
    : entries_(std::move(entries))
{
    for (size_t i = 0; i < entries_.size(); ++i) {
        const DesktopEntryFacts& e = entries_[i];
        const std::string s = stem(e.id);
        byId_[s].push_back(i);
        byPath_[e.path].push_back(i);
        if (!e.startupWMClass.empty()) {
            byWMClass_[e.startupWMClass].push_back(i);
            byWMClassFolded_[folded(e.startupWMClass)].push_back(i);
        }
        // Text must follow the dot: an id without a dot, or ending in one, is not filed here.
        if (const size_t dot = s.rfind('.'); dot != std::string::npos && dot + 1 < s.size())
            byLastPart_[folded(s.substr(dot + 1))].push_back(i);
        // Entries that run a shared launcher are left out, or one of them would claim each window
        // that launcher opens. They can still be found by id, path or class.
        if (!e.program.empty() && !isSharedLauncher(e.program))
            byProgram_[e.program].push_back(i);
    }
}

// The index alone decides which entries qualify; the ranking only picks one of them, so a key it
// lacks gives no result however close another spelling is.
std::optional<size_t> DesktopCatalog::best(const Index& index, const std::string& key) const
{
    auto it = index.find(key);
    if (it == index.end() || it->second.empty())
        return std::nullopt;
    const std::string k = folded(key);
    // The entry whose id is the key (whole, or as the last part of a reverse-DNS id) first.
    const auto spelling = [&](const DesktopEntryFacts& e) {
        // For the key "Calculator", calculator.desktop scores 0, org.gnome.Calculator.desktop
        // scores 1 and gcalc.desktop scores 2.
        const std::string s = folded(stem(e.id));
        if (s == k)
            return 0;
        const size_t dot = s.rfind('.');
        return dot != std::string::npos && s.compare(dot + 1, std::string::npos, k) == 0 ? 1 : 2;
    };
    const auto rank = [&](size_t i) {
        const DesktopEntryFacts& e = entries_[i];
        // Tuples compare from left to right and the smallest wins, so a later field counts only
        // when the earlier ones tie. False sorts before true, which puts shown entries ahead of
        // NoDisplay ones. The id at the end keeps the choice from depending on the order in which
        // entries were loaded.
        return std::make_tuple(spelling(e), e.folder, e.noDisplay, std::string_view(e.id));
    };
    return *std::min_element(it->second.begin(), it->second.end(),
                             [&](size_t a, size_t b) { return rank(a) < rank(b); });
}

std::optional<size_t> DesktopCatalog::byDesktopId(const std::string& named) const
{
    if (named.empty())
        return std::nullopt;
    // A slash marks a path. When that exact file is not in the catalog, its name alone is tried as
    // an id: "/tmp/x/org.kde.konsole.desktop" still finds org.kde.konsole.
    if (named.find('/') != std::string::npos) {
        if (auto found = best(byPath_, named))
            return found;
        return best(byId_, stem(baseOf(named)));
    }
    return best(byId_, stem(named));
}

std::optional<size_t> DesktopCatalog::byClassAsId(const std::string& name) const
{
    if (name.empty())
        return std::nullopt;
    // Spellings go from exact to loose: "My Editor" is tried as written, then as "my editor", then
    // as "my-editor". The keys of byId_ keep their case, so an id with capitals is found only when
    // the name is written the same way.
    std::string dashed = folded(name);
    std::replace(dashed.begin(), dashed.end(), ' ', '-');
    for (const std::string& key : {name, folded(name), dashed})
        if (auto found = best(byId_, key))
            return found;
    return std::nullopt;
}

WindowMatch DesktopCatalog::match(const WindowIdentity& w, const ProcessFacts& p) const
{
    const auto found = [](std::optional<size_t> entry, MatchedBy by) { return WindowMatch {entry, by}; };

    // Each step below returns at its first hit, so the order of the steps, and of the names within
    // a step, is the order of trust. Here the window's own names come before those of its process;
    // empty ones match nothing.
    std::vector<std::string> named {w.applicationId, w.desktopFile};
    if (p.local) {
        named.push_back(p.desktopFileHint);
        named.push_back(p.flatpakId);
        named.push_back(p.snapApp);
    }
    for (const std::string& n : named)
        if (auto e = byDesktopId(n))
            return found(e, MatchedBy::ExplicitId);

    // The instance first: a profile (`-name lj-terminal`) or a web app (`crx_…`) is the
    // instance of a class that the plain program shares.
    for (const Index* index : {&byWMClass_, &byWMClassFolded_}) {
        // Both instance and class are tried exactly before either is tried folded, so an exact
        // class match beats an instance that matches only when case is ignored.
        const bool fold = index == &byWMClassFolded_;
        for (const std::string* key : {&w.instance, &w.windowClass})
            if (!key->empty())
                if (auto e = best(*index, fold ? folded(*key) : *key))
                    return found(e, MatchedBy::StartupWMClass);
    }

    for (const std::string* key : {&w.instance, &w.windowClass})
        if (auto e = byClassAsId(*key))
            return found(e, MatchedBy::ClassAsId);
    // A reverse-DNS id whose last part is the class, when only one entry has it.
    for (const std::string* key : {&w.instance, &w.windowClass}) {
        // With org.a.player and org.b.player both in the catalog, the class "player" decides
        // nothing here and the search goes on to the program.
        auto it = key->empty() ? byLastPart_.end() : byLastPart_.find(folded(*key));
        if (it != byLastPart_.end() && it->second.size() == 1)
            return found(it->second.front(), MatchedBy::ClassAsId);
    }

    if (p.local) {
        std::vector<std::string> programs;
        if (!p.executable.empty())
            programs.emplace_back(baseOf(p.executable));
        if (!p.argv.empty()) {
            programs.emplace_back(baseOf(p.argv[0]));
            programs.push_back(commandProgram(p.argv));
        }
        // A launcher is skipped and does not end the search. For the executable
        // /usr/bin/python3.11 and the command line {"python3", "/opt/foo/foo.py"}, the names are
        // "python3.11", "python3" and "foo.py"; only the last is looked up.
        for (const std::string& program : programs)
            if (!isSharedLauncher(program))
                if (auto e = best(byProgram_, program))
                    return found(e, MatchedBy::Program);
    }
    return {};
}

std::string applicationKey(const WindowMatch& match, const DesktopCatalog& catalog, const WindowIdentity& window,
                           const ProcessFacts& process, int32_t pid, uint32_t windowId)
{
    // The bounds test covers a match made against a larger catalog: its window then gets a key
    // from its own identity. The prefixes keep the kinds of key apart, so a class named "12" never
    // joins process 12.
    if (match.entry && *match.entry < catalog.entries().size())
        return "entry:" + catalog.entries()[*match.entry].id;
    if (!window.windowClass.empty())
        return "class:" + window.windowClass;
    if (!window.instance.empty())
        return "instance:" + window.instance;
    bool script = false;
    // Windows of separate processes that run the same script share this key, where the process
    // number would split them. The word counts only for a local process and only when it is a
    // script; a plain program goes on to the next test.
    if (const std::string_view word = commandWord(process.argv, &script); process.local && script)
        return "script:" + std::string(word);
    if (process.local && pid > 0)
        return "process:" + std::to_string(pid);
    return "window:" + std::to_string(windowId);
}

OwnIdentity ownIdentity(const WindowIdentity& window, const ProcessFacts& process)
{
    OwnIdentity own;
    std::string script;
    if (process.local) {
        bool isScript = false;
        const std::string_view word = commandWord(process.argv, &isScript);
        if (isScript)
            script = word;
        // A relative script path cannot be located without the working directory of its process,
        // so the location stays empty; the interpreter does not take its place.
        if (!script.empty())
            own.location = script.starts_with('/') ? script : std::string();
        else if (!process.executable.empty() && !isSharedLauncher(baseOf(process.executable)))
            own.location = process.executable;
    }
    own.identifier = !window.windowClass.empty() ? window.windowClass
        : !window.instance.empty()               ? window.instance
                                                 : script;
    // The name prefers what runs to what the window says, the reverse of the identifier: with the
    // class "Tool" and the script /opt/tool/run.py, the identifier is "Tool" and the name
    // "run.py".
    own.name = !script.empty()        ? std::string(baseOf(script))
        : !own.location.empty()       ? std::string(baseOf(own.location))
        : !window.windowClass.empty() ? window.windowClass
                                      : window.instance;
    return own;
}

} // namespace tabulo
