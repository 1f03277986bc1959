// The tray: an Ayatana indicator where a StatusNotifier host runs, else an
// XEmbed GtkStatusIcon (the one that reports left clicks). A missing tray host
// is no failure: the icon simply waits for one.

#include <glib/gstdio.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/format.h"
#include "shell/gtk/gtk_shell.h"

// GtkStatusIcon is deprecated in GTK 3 but is the XEmbed tray icon.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace vorlane::gtk {

class TrayItemGtk final : public TrayItem {
public:
    TrayItemGtk(TrayItemSpec spec, std::shared_ptr<MainQueue> queue, std::function<bool()> on_main)
        : m_spec(std::move(spec)),
          m_queue(std::move(queue)),
          m_on_main(std::move(on_main)),
          m_checked(m_spec.checked) {}

    const std::string& id() const override { return m_spec.id; }
    const TrayItemSpec& spec() const { return m_spec; }

    Status set_checked(bool checked) override {
        if (m_spec.kind != TrayItemKind::Check)
            return make_error("The tray item " + m_spec.id + " has no check mark");
        m_checked.store(checked);
        auto apply = [this, checked] {
            if (!m_widget) return;
            // set_active activates the item in GTK 3; that is no click.
            m_setting = true;
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(m_widget), checked);
            m_setting = false;
        };
        if (m_on_main()) {
            apply();
        } else {
            m_queue->post(apply);
        }
        return {};
    }

    std::optional<bool> is_checked() override {
        if (m_spec.kind != TrayItemKind::Check) return std::nullopt;
        return m_checked.load();
    }

    // ---- main thread
    GtkWidget* widget() {
        if (m_widget) return m_widget;
        switch (m_spec.kind) {
            case TrayItemKind::Separator:
                m_widget = gtk_separator_menu_item_new();
                break;
            case TrayItemKind::Check:
                m_widget = gtk_check_menu_item_new_with_label(m_spec.text.c_str());
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(m_widget), m_checked.load());
                break;
            case TrayItemKind::Normal:
                m_widget = gtk_menu_item_new_with_label(m_spec.text.c_str());
                break;
        }
        g_object_set_data(G_OBJECT(m_widget), "vorlane-item", this);
        gtk_widget_show(m_widget);
        return m_widget;
    }
    // A user's click: the check mark has already toggled. False for our own set_active.
    bool take_click() {
        if (m_setting) return false;
        if (m_spec.kind == TrayItemKind::Check)
            m_checked.store(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(m_widget)));
        return true;
    }

private:
    TrayItemSpec m_spec;
    std::shared_ptr<MainQueue> m_queue;
    std::function<bool()> m_on_main;
    std::atomic<bool> m_checked;
    GtkWidget* m_widget = nullptr;
    bool m_setting = false;
};

namespace {

// True when a StatusNotifier watcher owns its name on the session bus. Never
// waits long, and never starts a bus: without one there is nothing to ask.
bool status_notifier_host_present() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string bus = address ? address : "";
    if (bus.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return false;
        const std::string socket = std::string(runtime) + "/bus";
        if (!g_file_test(socket.c_str(), G_FILE_TEST_EXISTS)) return false;
        bus = "unix:path=" + socket;
    }
    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) connection = g_dbus_connection_new_for_address_sync(
        bus.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) return false;
    g_autoptr(GVariant) reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        500, nullptr, &error);
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply, "(b)", &owned);
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    return owned;
}

GdkPixbuf* decode_png(const std::string& png) {
    if (png.empty()) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return nullptr;
    const bool written =
        gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf) g_object_ref(pixbuf);
    g_object_unref(loader);
    return pixbuf;
}

}  // namespace

TrayService::~TrayService() {
    if (m_status_icon) {
        g_signal_handlers_disconnect_by_data(m_status_icon, this);
        g_object_unref(m_status_icon);
    }
    if (m_indicator) g_object_unref(m_indicator);
    if (m_menu) gtk_widget_destroy(GTK_WIDGET(m_menu));
    if (!m_icon_file.empty()) g_unlink(m_icon_file.c_str());
}

std::shared_ptr<TrayItem> TrayService::make_item(const TrayItemSpec& spec, std::function<bool()> on_main) {
    auto item = std::make_shared<TrayItemGtk>(spec, m_queue, std::move(on_main));
    m_items.push_back(item);
    return item;
}

Status TrayService::create(TrayIconSpec spec, const std::string& fallback_icon_png,
                           const std::string& identifier) {
    if (m_menu) return make_error("The tray icon exists already");
    m_spec = std::move(spec);
    m_menu = GTK_MENU(gtk_menu_new());
    g_object_ref_sink(m_menu);
    for (const auto& entry : m_spec.menu) {
        auto* item = dynamic_cast<TrayItemGtk*>(entry.get());
        if (!item) return make_error("A tray item was not made by this shell");
        GtkWidget* widget = item->widget();
        if (!gtk_widget_get_parent(widget)) gtk_menu_shell_append(GTK_MENU_SHELL(m_menu), widget);
        if (item->spec().kind != TrayItemKind::Separator)
            g_signal_connect_after(widget, "activate", G_CALLBACK(on_item_activate), this);
    }

    GdkPixbuf* pixbuf = decode_png(m_spec.icon_png);
    if (!pixbuf) pixbuf = decode_png(fallback_icon_png);

    if (status_notifier_host_present()) {
        // The indicator takes its image from a file.
        std::string icon_name = "image-missing";
        if (pixbuf) {
            const char* runtime = std::getenv("XDG_RUNTIME_DIR");
            std::filesystem::path dir = runtime && *runtime ? runtime : g_get_tmp_dir();
            m_icon_file = (dir / (identifier + "-tray-" + std::to_string(getpid()) + ".png")).string();
            if (gdk_pixbuf_save(pixbuf, m_icon_file.c_str(), "png", nullptr, nullptr)) {
                icon_name = m_icon_file;
            } else {
                m_icon_file.clear();
            }
        }
        AppIndicator* indicator = app_indicator_new(identifier.c_str(), icon_name.c_str(),
                                                    APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
        app_indicator_set_title(indicator, m_spec.tooltip.c_str());
        app_indicator_set_menu(indicator, m_menu);
        app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
        m_indicator = G_OBJECT(indicator);
    } else {
        m_status_icon = pixbuf ? gtk_status_icon_new_from_pixbuf(pixbuf) : gtk_status_icon_new();
        gtk_status_icon_set_tooltip_text(m_status_icon, m_spec.tooltip.c_str());
        gtk_status_icon_set_title(m_status_icon, m_spec.tooltip.c_str());
        g_signal_connect(m_status_icon, "activate", G_CALLBACK(on_activate), this);
        g_signal_connect(m_status_icon, "popup-menu", G_CALLBACK(on_popup), this);
        gtk_status_icon_set_visible(m_status_icon, TRUE);
    }
    if (pixbuf) g_object_unref(pixbuf);
    return {};
}

void TrayService::on_activate(GtkStatusIcon* icon, gpointer self) {
    auto* tray = static_cast<TrayService*>(self);
    if (tray->m_spec.menu_on_left_click) {
        gtk_menu_popup(tray->m_menu, nullptr, nullptr, gtk_status_icon_position_menu, icon, 1,
                       gtk_get_current_event_time());
        return;
    }
    if (tray->m_spec.on_icon)
        tray->m_spec.on_icon(TrayIconEvent{TrayIconEvent::Kind::Click, MouseButton::Left, true});
}

void TrayService::on_popup(GtkStatusIcon* icon, guint button, guint time, gpointer self) {
    auto* tray = static_cast<TrayService*>(self);
    gtk_menu_popup(tray->m_menu, nullptr, nullptr, gtk_status_icon_position_menu, icon, button, time);
}

void TrayService::on_item_activate(GtkMenuItem* widget, gpointer self) {
    auto* tray = static_cast<TrayService*>(self);
    auto* item = static_cast<TrayItemGtk*>(g_object_get_data(G_OBJECT(widget), "vorlane-item"));
    if (!item || !item->take_click()) return;
    if (tray->m_spec.on_menu) tray->m_spec.on_menu(item->id());
}

}  // namespace vorlane::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
