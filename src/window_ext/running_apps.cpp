#include "window_ext/running_apps.h"

#include <algorithm>
#include <set>

#include "core/unicode.h"
#include "window_ext/foreground.h"

namespace vorlane {

std::string bounded_text(std::string_view bytes, std::size_t limit) {
    // A code point takes at most four bytes, so the first `limit` of them lie
    // in this prefix; what a cut there leaves ill-formed comes after them.
    const std::size_t prefix = std::min(bytes.size(), limit * 4);
    std::string text = unicode::sanitize_utf8(bytes.substr(0, prefix));
    std::size_t pos = 0;
    for (std::size_t count = 0; count < limit && pos < text.size(); ++count)
        (void)unicode::next_code_point(text, pos);
    text.resize(pos);
    return text;
}

std::vector<RunningApp> list_running_apps(WindowSystem& windows) {
    struct Entry {
        std::string key;
        RunningApp app;
    };
    std::vector<Entry> entries;
    std::set<std::string> taken;
    const std::uint32_t own_pid = windows.current_process_id();
    for (const auto& window : windows.top_level_windows()) {
        if (!window.visible || window.title.empty()) continue;
        if (window.process_id == 0 || window.process_id == own_pid) continue;
        std::string name = bounded_text(get_process_name(windows, window.process_id));
        if (name.empty()) continue;
        std::string key = unicode::to_lower(name);
        if (!taken.insert(key).second)
            continue;  // one entry per application: the window highest in the Z order wins
        entries.push_back({std::move(key), {std::move(name), bounded_text(window.title)}});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::vector<RunningApp> apps;
    apps.reserve(entries.size());
    for (auto& entry : entries) apps.push_back(std::move(entry.app));
    return apps;
}

PageJson running_apps_json(const std::vector<RunningApp>& apps) {
    auto list = PageJson::array();
    for (const auto& app : apps) {
        PageJson item;
        item["process_name"] = app.process_name;
        item["window_title"] = app.window_title;
        list.push_back(std::move(item));
    }
    return list;
}

}  // namespace vorlane
