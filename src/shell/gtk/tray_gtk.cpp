// The tray: a StatusNotifierItem of our own on the session bus where a
// StatusNotifier host runs (GNOME's AppIndicator extension, KDE, XFCE,
// Cinnamon), else an XEmbed GtkStatusIcon. The item is served here rather
// than through an indicator library, which offers no left click: the host's
// Activate is the left click, and the menu is exported with dbusmenu. A
// missing tray host is no failure: the icon simply waits for one.

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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
        auto apply = [this, checked] { show_mark(checked); };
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
        if (m_spec.kind == TrayItemKind::Check) {
            m_checked.store(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(m_widget)));
            show_mark(m_checked.load());
        }
        return true;
    }
    // A click through the exported menu: the check mark toggles here, before
    // the click is reported, as it does in the GTK menu.
    void take_exported_click() {
        if (m_spec.kind != TrayItemKind::Check) return;
        m_checked.store(!m_checked.load());
        show_mark(m_checked.load());
    }
    // The item in the exported menu (main thread; kept for the tray's life).
    DbusmenuMenuitem* exported() {
        if (m_exported) return m_exported;
        m_exported = dbusmenu_menuitem_new();
        switch (m_spec.kind) {
            case TrayItemKind::Separator:
                dbusmenu_menuitem_property_set(m_exported, DBUSMENU_MENUITEM_PROP_TYPE,
                                               DBUSMENU_CLIENT_TYPES_SEPARATOR);
                break;
            case TrayItemKind::Check:
                dbusmenu_menuitem_property_set(m_exported, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                               DBUSMENU_MENUITEM_TOGGLE_CHECK);
                [[fallthrough]];
            case TrayItemKind::Normal:
                dbusmenu_menuitem_property_set(m_exported, DBUSMENU_MENUITEM_PROP_LABEL, m_spec.text.c_str());
                break;
        }
        show_mark(m_checked.load());
        return m_exported;
    }
    ~TrayItemGtk() override {
        if (m_exported) g_object_unref(m_exported);
    }

private:
    TrayItemSpec m_spec;
    std::shared_ptr<MainQueue> m_queue;
    std::function<bool()> m_on_main;
    std::atomic<bool> m_checked;
    // Both menus show the mark; main thread.
    void show_mark(bool checked) {
        if (m_spec.kind != TrayItemKind::Check) return;
        if (m_widget && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(m_widget)) != checked) {
            // set_active activates the item in GTK 3; that is no click.
            m_setting = true;
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(m_widget), checked);
            m_setting = false;
        }
        if (m_exported)
            dbusmenu_menuitem_property_set_int(
                m_exported, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
    }

    GtkWidget* m_widget = nullptr;
    DbusmenuMenuitem* m_exported = nullptr;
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

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";

constexpr const char* kItemXml = R"XML(<node>
  <interface name="org.kde.StatusNotifierItem">
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
  </interface>
</node>)XML";

// The image as the protocol carries it: 32-bit ARGB pixels in network byte order.
GVariant* icon_pixmaps(GdkPixbuf* pixbuf) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    if (pixbuf && gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB &&
        gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) {
        const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
        const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
        const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
        std::string argb;
        argb.reserve(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const guchar* p = pixels + y * stride + x * channels;
                argb += static_cast<char>(channels == 4 ? p[3] : 255);
                argb += static_cast<char>(p[0]);
                argb += static_cast<char>(p[1]);
                argb += static_cast<char>(p[2]);
            }
        }
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
        g_variant_builder_add(&builder, "(ii@ay)", width, height, bytes);
    }
    return g_variant_builder_end(&builder);
}

}  // namespace

// The item on the session bus: its name, the object the host reads and
// calls, and the exported menu. Registers with the watcher whenever one
// appears (a restarted panel included).
struct StatusNotifierItem {
    TrayService* tray = nullptr;
    GDBusConnection* bus = nullptr;
    GDBusNodeInfo* node = nullptr;
    guint object_id = 0;
    guint name_id = 0;
    guint watch_id = 0;
    std::string name;
    std::string id;
    std::string title;
    GVariant* pixmaps = nullptr;
    DbusmenuServer* menu = nullptr;
    DbusmenuMenuitem* root = nullptr;
    GCancellable* cancel = g_cancellable_new();

    ~StatusNotifierItem() {
        g_cancellable_cancel(cancel);
        g_object_unref(cancel);
        if (watch_id) g_bus_unwatch_name(watch_id);
        if (name_id) g_bus_unown_name(name_id);
        if (object_id) g_dbus_connection_unregister_object(bus, object_id);
        if (menu) g_object_unref(menu);
        if (root) g_object_unref(root);
        if (pixmaps) g_variant_unref(pixmaps);
        if (node) g_dbus_node_info_unref(node);
        if (bus) g_object_unref(bus);
    }

    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
        auto* item = static_cast<StatusNotifierItem*>(self);
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (std::string(method) == "Activate") {
            item->tray->on_item_activate_request();
        } else if (std::string(method) == "ContextMenu") {
            item->tray->popup_menu_at_pointer();
        }
    }

    static GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* property, GError**, gpointer self) {
        auto* item = static_cast<StatusNotifierItem*>(self);
        const std::string name = property;
        if (name == "Category") return g_variant_new_string("ApplicationStatus");
        if (name == "Id") return g_variant_new_string(item->id.c_str());
        if (name == "Title") return g_variant_new_string(item->title.c_str());
        if (name == "Status") return g_variant_new_string("Active");
        if (name == "WindowId") return g_variant_new_int32(0);
        if (name == "IconName") return g_variant_new_string("");
        if (name == "IconPixmap") return g_variant_ref(item->pixmaps);
        if (name == "ToolTip")
            return g_variant_new("(s@a(iiay)ss)", "",
                                 g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                                 item->title.c_str(), "");
        if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (name == "Menu") return g_variant_new_object_path(kMenuPath);
        return nullptr;
    }

    static void on_watcher(GDBusConnection* bus, const gchar*, const gchar*, gpointer self) {
        auto* item = static_cast<StatusNotifierItem*>(self);
        g_dbus_connection_call(bus, kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                               "RegisterStatusNotifierItem", g_variant_new("(s)", item->name.c_str()),
                               nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, item->cancel, nullptr, nullptr);
    }
};

TrayService::TrayService(std::shared_ptr<MainQueue> queue) : m_queue(std::move(queue)) {}

TrayService::~TrayService() {
    m_sni.reset();
    if (m_status_icon) {
        g_signal_handlers_disconnect_by_data(m_status_icon, this);
        g_object_unref(m_status_icon);
    }
    if (m_menu) gtk_widget_destroy(GTK_WIDGET(m_menu));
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

    if (status_notifier_host_present() && serve_status_notifier_item(pixbuf, identifier)) {
        // The host draws the icon and opens the menu.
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

bool TrayService::serve_status_notifier_item(GdkPixbuf* pixbuf, const std::string& identifier) {
    g_autoptr(GError) error = nullptr;
    // The bus the host check found; the exported menu uses the same one.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) return false;
    // A session bus that goes away takes the tray icon with it, not the program.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    auto item = std::make_unique<StatusNotifierItem>();
    item->tray = this;
    item->bus = bus;
    item->id = identifier.empty() ? std::string("vorlane") : identifier;
    item->title = m_spec.tooltip;
    item->pixmaps = g_variant_ref_sink(icon_pixmaps(pixbuf));
    item->name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    item->node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    if (!item->node) return false;
    static const GDBusInterfaceVTable vtable{
        StatusNotifierItem::on_call, StatusNotifierItem::on_property, nullptr, {}};
    item->object_id = g_dbus_connection_register_object(bus, kItemPath, item->node->interfaces[0], &vtable,
                                                        item.get(), nullptr, nullptr);
    if (!item->object_id) return false;

    item->root = dbusmenu_menuitem_new();
    for (const auto& entry : m_spec.menu) {
        auto* menu_item = dynamic_cast<TrayItemGtk*>(entry.get());
        if (!menu_item) continue;
        DbusmenuMenuitem* exported = menu_item->exported();
        dbusmenu_menuitem_child_append(item->root, exported);
        if (menu_item->spec().kind == TrayItemKind::Separator) continue;
        g_object_set_data(G_OBJECT(exported), "vorlane-item", menu_item);
        g_signal_connect(exported, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                         G_CALLBACK(on_exported_item_activate), this);
    }
    item->menu = dbusmenu_server_new(kMenuPath);
    dbusmenu_server_set_root(item->menu, item->root);

    item->name_id = g_bus_own_name_on_connection(bus, item->name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                                 nullptr, nullptr, nullptr, nullptr);
    item->watch_id =
        g_bus_watch_name_on_connection(bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       StatusNotifierItem::on_watcher, nullptr, item.get(), nullptr);
    m_sni = std::move(item);
    return true;
}

void TrayService::on_exported_item_activate(gpointer exported, guint, gpointer self) {
    auto* tray = static_cast<TrayService*>(self);
    auto* item = static_cast<TrayItemGtk*>(g_object_get_data(G_OBJECT(exported), "vorlane-item"));
    if (!item) return;
    item->take_exported_click();
    if (tray->m_spec.on_menu) tray->m_spec.on_menu(item->id());
}

void TrayService::on_item_activate_request() {
    if (m_spec.menu_on_left_click) {
        popup_menu_at_pointer();
        return;
    }
    if (m_spec.on_icon) m_spec.on_icon(TrayIconEvent{TrayIconEvent::Kind::Click, MouseButton::Left, true});
}

void TrayService::popup_menu_at_pointer() {
    // The host's call carries no GDK event, which gtk_menu_popup_at_pointer needs.
    if (m_menu) gtk_menu_popup(m_menu, nullptr, nullptr, nullptr, nullptr, 0, GDK_CURRENT_TIME);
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
