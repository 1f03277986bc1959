// The accessibility port over AT-SPI 2. The focused element is found in the
// foreground application's tree (matched by process id); roles give the
// element's kind (text and entry roles a text field, the document roles a
// document) and the editable / read-only states the read-only answer.
// libatspi is not thread-safe, and it hands every connection it opens to the
// default main context, which GTK runs on the main thread: a read runs only
// while that context is held still (see ContextHold).

#include <atspi/atspi.h>
#include <unistd.h>
#include <cstdlib>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/accessibility.h"
#include "platform/linux/session_bus.h"
#include "platform/linux/x11/x11_common.h"
#include "platform/linux/x11/x11_desktop.h"

namespace vorlane {

namespace {

std::mutex g_atspi_mutex;
// How long a read waits for the main thread to stand still: longer, and the
// program's own windows were frozen anyway.
constexpr auto kHoldWait = std::chrono::seconds(1);

// Keeps the default main context from being run for the length of a read.
// Where nobody runs it (a program without a main loop), the reading thread
// owns it. Where GTK runs it, its thread is parked in a callback until the
// read ends: replies, cache updates and our own bridge's answers are then
// dispatched on the reading thread alone, never on two at once. A main
// thread that does not come within kHoldWait means no read.
class ContextHold {
public:
    ContextHold() = default;
    ContextHold(const ContextHold&) = delete;
    ContextHold& operator=(const ContextHold&) = delete;
    ~ContextHold() { release(); }

    bool hold() {
        GMainContext* context = g_main_context_default();
        if (g_main_context_acquire(context)) {
            m_owned = true;
            return true;
        }
        m_park = std::make_shared<Park>();
        g_main_context_invoke_full(context, G_PRIORITY_HIGH, &ContextHold::park_here,
                                   new std::shared_ptr<Park>(m_park),
                                   [](gpointer p) { delete static_cast<std::shared_ptr<Park>*>(p); });
        std::unique_lock lock(m_park->mutex);
        if (m_park->changed.wait_for(lock, kHoldWait, [&] { return m_park->parked; })) return true;
        m_park->done = true;  // the callback, when it comes, returns at once
        m_park.reset();
        return false;
    }

    bool owned() const { return m_owned; }

private:
    struct Park {
        std::mutex mutex;
        std::condition_variable changed;
        bool parked = false;
        bool done = false;
    };

    static gboolean park_here(gpointer data) {
        Park& park = **static_cast<std::shared_ptr<Park>*>(data);
        std::unique_lock lock(park.mutex);
        if (!park.done) {
            park.parked = true;
            park.changed.notify_all();
            park.changed.wait(lock, [&] { return park.done; });
        }
        return G_SOURCE_REMOVE;
    }

    void release() {
        if (m_owned) g_main_context_release(g_main_context_default());
        m_owned = false;
        if (m_park) {
            std::lock_guard lock(m_park->mutex);
            m_park->done = true;
            m_park->changed.notify_all();
        }
        m_park.reset();
    }

    bool m_owned = false;
    std::shared_ptr<Park> m_park;
};

constexpr int kMaxVisited = 4000;
constexpr auto kSearchBudget = std::chrono::milliseconds(400);
// How much of a selection is looked at to tell text from embedded objects.
constexpr int kProbeLength = 64;

bool bus_reachable() {
    // The desktop's stand-in address for "no session bus" counts as none:
    // libatspi would otherwise ask that bus for the accessibility bus, get no
    // connection, and libdbus would abort the process.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address && std::string_view(address) != kNoSessionBusAddress)
        return true;
    // Without a session bus the accessibility bus can still be announced on the root window.
    const x11::QueryDisplay query;
    Display* display = query.get();
    return display &&
           x11::get_property(display, DefaultRootWindow(display), x11::intern(display, "AT_SPI_BUS"))
               .has_value();
}

// Called under g_atspi_mutex with the context held. A bus that is not there
// yet is asked for again at the next read: the accessibility bus often comes
// up with the first accessible application, after this program started.
bool ensure_initialised() {
    static bool ready = false;
    if (ready) return true;
    if (!bus_reachable()) return false;
    atspi_set_timeout(800, 2000);
    const int rc = atspi_init();
    ready = rc == 0 || rc == 1;
    return ready;
}

template <typename T>
struct GObjectRef {
    T* ptr = nullptr;
    GObjectRef() = default;
    explicit GObjectRef(T* p) : ptr(p) {}
    GObjectRef(GObjectRef&& other) noexcept : ptr(other.ptr) { other.ptr = nullptr; }
    GObjectRef& operator=(GObjectRef&& other) noexcept {
        std::swap(ptr, other.ptr);
        return *this;
    }
    ~GObjectRef() {
        if (ptr) g_object_unref(ptr);
    }
};

bool has_state(AtspiAccessible* accessible, AtspiStateType state) {
    AtspiStateSet* set = atspi_accessible_get_state_set(accessible);
    if (!set) return false;
    bool found = atspi_state_set_contains(set, state);
    g_object_unref(set);
    return found;
}

std::string take_string(gchar* text) {
    if (!text) return {};
    std::string out = text;
    g_free(text);
    return out;
}

// The first `max_chars` code points of `utf8`.
std::string clip_chars(const std::string& utf8, int max_chars) {
    if (max_chars < 0) return utf8;
    const char* begin = utf8.c_str();
    glong count = g_utf8_strlen(begin, static_cast<gssize>(utf8.size()));
    if (count <= max_chars) return utf8;
    const char* end = g_utf8_offset_to_pointer(begin, max_chars);
    return std::string(begin, end);
}

// Depth-first walk below `node`, bounded in count, depth and time: `visit`
// answers the result to stop at for a child (empty to go on), `enter`
// whether to walk below that child.
template <typename T, typename Visit, typename Enter>
T walk_below(AtspiAccessible* node, Visit& visit, Enter& enter, int& visited,
             std::chrono::steady_clock::time_point deadline, int depth = 0) {
    GError* error = nullptr;
    gint count = atspi_accessible_get_child_count(node, &error);
    if (error) {
        g_error_free(error);
        return T{};
    }
    for (gint i = 0; i < count; ++i) {
        if (++visited > kMaxVisited || depth > 64 || std::chrono::steady_clock::now() > deadline) return T{};
        GObjectRef<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, &error));
        if (error) {
            g_error_free(error);
            error = nullptr;
            continue;
        }
        if (!child.ptr) continue;
        if (T found = visit(child.ptr)) return found;
        if (enter(child.ptr, depth)) {
            if (T found = walk_below<T>(child.ptr, visit, enter, visited, deadline, depth + 1)) return found;
        }
    }
    return T{};
}

class AtspiTextSpan final : public AccessibleTextRange {
public:
    AtspiTextSpan(GObjectRef<AtspiText> text, int start, int end,
                  std::optional<std::string> content = std::nullopt)
        : m_text(std::move(text)), m_start(start), m_end(end), m_content(std::move(content)) {}

    std::optional<std::string> text(int max_length) override {
        if (m_content) return clip_chars(*m_content, max_length);
        int end = max_length >= 0 ? std::min(m_end, m_start + max_length) : m_end;
        GError* error = nullptr;
        gchar* raw = atspi_text_get_text(m_text.ptr, m_start, end, &error);
        if (error) {
            g_error_free(error);
            g_free(raw);
            return std::nullopt;
        }
        return take_string(raw);
    }

    std::unique_ptr<AccessibleTextRange> line() override {
        GError* error = nullptr;
        AtspiTextRange* line =
            atspi_text_get_string_at_offset(m_text.ptr, m_start, ATSPI_TEXT_GRANULARITY_LINE, &error);
        if (error || !line) {
            if (error) g_error_free(error);
            return nullptr;
        }
        std::string content = line->content ? line->content : "";
        int start = line->start_offset;
        int end = line->end_offset;
        g_free(line->content);
        g_free(line);
        g_object_ref(m_text.ptr);
        return std::make_unique<AtspiTextSpan>(GObjectRef<AtspiText>(m_text.ptr), start, end,
                                               std::move(content));
    }

private:
    GObjectRef<AtspiText> m_text;
    int m_start;
    int m_end;
    std::optional<std::string> m_content;
};

class AtspiElement final : public AccessibleElement {
public:
    explicit AtspiElement(GObjectRef<AtspiAccessible> accessible) : m_accessible(std::move(accessible)) {}

    std::optional<ElementKind> kind() override {
        GError* error = nullptr;
        AtspiRole role = atspi_accessible_get_role(m_accessible.ptr, &error);
        if (error) {
            g_error_free(error);
            return std::nullopt;
        }
        switch (role) {
            case ATSPI_ROLE_TEXT:
            case ATSPI_ROLE_ENTRY:
            case ATSPI_ROLE_EDITBAR:
            case ATSPI_ROLE_SPIN_BUTTON:
                return ElementKind::TextField;
            case ATSPI_ROLE_DOCUMENT_FRAME:
            case ATSPI_ROLE_DOCUMENT_TEXT:
            case ATSPI_ROLE_DOCUMENT_WEB:
            case ATSPI_ROLE_DOCUMENT_EMAIL:
            case ATSPI_ROLE_DOCUMENT_SPREADSHEET:
            case ATSPI_ROLE_DOCUMENT_PRESENTATION:
                return ElementKind::Document;
            default:
                return ElementKind::Other;
        }
    }

    std::optional<bool> is_read_only() override {
        if (has_state(m_accessible.ptr, ATSPI_STATE_READ_ONLY)) return true;
        // Only text-bearing elements answer; others have no value to edit.
        AtspiText* text = atspi_accessible_get_text_iface(m_accessible.ptr);
        if (!text) return std::nullopt;
        g_object_unref(text);
        return !has_state(m_accessible.ptr, ATSPI_STATE_EDITABLE);
    }

    std::unique_ptr<AccessibleTextRange> selection() override {
        auto own = selected_range_of(m_accessible.ptr);
        // Documents (web pages above all) keep their text, and the selection
        // in it, on the objects inside them: the document's own text shows
        // each of those as one object replacement character.
        if (own) {
            auto text = own->text(kProbeLength);
            if (!text || text->find("\xEF\xBF\xBC") == std::string::npos) return own;
        }
        if (kind() != ElementKind::Document) return own;
        if (auto inner = selection_below(m_accessible.ptr)) return inner;
        return own;
    }

private:
    static std::unique_ptr<AccessibleTextRange> selected_range_of(AtspiAccessible* accessible) {
        GError* error = nullptr;
        // Never read the text of a password field.
        if (atspi_accessible_get_role(accessible, &error) == ATSPI_ROLE_PASSWORD_TEXT || error) {
            if (error) g_error_free(error);
            return nullptr;
        }
        GObjectRef<AtspiText> text(atspi_accessible_get_text_iface(accessible));
        if (!text.ptr) return nullptr;
        gint count = atspi_text_get_n_selections(text.ptr, &error);
        if (error || count < 1) {
            if (error) g_error_free(error);
            return nullptr;
        }
        AtspiRange* range = atspi_text_get_selection(text.ptr, 0, &error);
        if (error || !range) {
            if (error) g_error_free(error);
            return nullptr;
        }
        int start = range->start_offset;
        int end = range->end_offset;
        g_free(range);
        return std::make_unique<AtspiTextSpan>(std::move(text), start, end);
    }

    static std::unique_ptr<AccessibleTextRange> selection_below(AtspiAccessible* node) {
        auto visit = [](AtspiAccessible* child) -> std::unique_ptr<AccessibleTextRange> {
            auto range = selected_range_of(child);
            if (!range) return nullptr;
            auto text = range->text(kProbeLength);
            if (!text || text->empty() || text->find("\xEF\xBF\xBC") != std::string::npos) return nullptr;
            return range;
        };
        auto enter = [](AtspiAccessible*, int) { return true; };
        int visited = 0;
        return walk_below<std::unique_ptr<AccessibleTextRange>>(
            node, visit, enter, visited, std::chrono::steady_clock::now() + kSearchBudget);
    }

    GObjectRef<AtspiAccessible> m_accessible;
};

// The element with the focused state below an application.
AtspiAccessible* find_focused(AtspiAccessible* app, int& visited,
                              std::chrono::steady_clock::time_point deadline) {
    auto visit = [](AtspiAccessible* child) -> AtspiAccessible* {
        if (!has_state(child, ATSPI_STATE_FOCUSED)) return nullptr;
        g_object_ref(child);
        return child;
    };
    // Hidden subtrees cannot hold the focus (top-level windows are always looked into).
    auto enter = [](AtspiAccessible* child, int depth) {
        return depth == 0 || has_state(child, ATSPI_STATE_SHOWING);
    };
    return walk_below<AtspiAccessible*>(app, visit, enter, visited, deadline);
}

class AtspiSession final : public AccessibilitySession {
public:
    AtspiSession(std::unique_lock<std::mutex> lock, std::unique_ptr<ContextHold> hold)
        : m_lock(std::move(lock)), m_hold(std::move(hold)) {}

    std::unique_ptr<AccessibleElement> focused_element() override {
        // Let queued accessibility events update the caches first (a parked
        // main thread has dispatched them already).
        if (m_hold->owned()) {
            while (g_main_context_iteration(g_main_context_default(), FALSE)) {
            }
        }
        const long pid = x11::active_window().pid;
        GObjectRef<AtspiAccessible> desktop(atspi_get_desktop(0));
        if (!desktop.ptr) return nullptr;
        GError* error = nullptr;
        gint apps = atspi_accessible_get_child_count(desktop.ptr, &error);
        if (error) {
            g_error_free(error);
            return nullptr;
        }
        const auto deadline = std::chrono::steady_clock::now() + kSearchBudget;
        int visited = 0;
        for (gint i = 0; i < apps; ++i) {
            GObjectRef<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.ptr, i, &error));
            if (error) {
                g_error_free(error);
                error = nullptr;
                continue;
            }
            if (!app.ptr) continue;
            guint app_pid = atspi_accessible_get_process_id(app.ptr, &error);
            if (error) {
                g_error_free(error);
                error = nullptr;
                continue;
            }
            if (pid != 0 && static_cast<long>(app_pid) != pid) continue;
            // Never our own windows (nothing is captured there). Asked, our
            // own bridge would have to answer with GTK's thread parked or
            // busy; answered on this thread, it once corrupted the heap.
            if (static_cast<long>(app_pid) == static_cast<long>(getpid())) continue;
            if (AtspiAccessible* found = find_focused(app.ptr, visited, deadline))
                return std::make_unique<AtspiElement>(GObjectRef<AtspiAccessible>(found));
        }
        return nullptr;
    }

private:
    // Released after the hold, which is released first (members go in reverse).
    std::unique_lock<std::mutex> m_lock;
    std::unique_ptr<ContextHold> m_hold;
};

class AtspiAccessibility final : public Accessibility {
public:
    std::unique_ptr<AccessibilitySession> open_session() override {
        std::unique_lock lock(g_atspi_mutex);
        auto hold = std::make_unique<ContextHold>();
        if (!hold->hold() || !ensure_initialised()) return nullptr;
        return std::make_unique<AtspiSession>(std::move(lock), std::move(hold));
    }
};

}  // namespace

std::unique_ptr<Accessibility> make_system_accessibility() { return std::make_unique<AtspiAccessibility>(); }

}  // namespace vorlane
