// The floor under the desktop program's start: a bare GTK window with one
// WebKitGTK view showing a trivial page, configured as the program's views
// are (no acceleration, no JIT, document-viewer cache) and shown once its
// page has loaded. desktop_bench.py times it like the program.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
    (void)view;
    if (event == WEBKIT_LOAD_FINISHED) gtk_widget_show(GTK_WIDGET(window));
}

int main(int argc, char** argv) {
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    g_setenv("JSC_useJIT", "0", FALSE);
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "WebKit floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 920, 620);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, NULL));
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), window);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_html(
        WEBKIT_WEB_VIEW(view),
        "<!doctype html><html><body style=\"margin:0;background:#fafafa;font:14px sans-serif\">"
        "<div style=\"width:200px;height:620px;background:#18181b\"></div>"
        "<p style=\"position:absolute;left:240px;top:40px\">A trivial page</p></body></html>",
        NULL);
    gtk_main();
    return 0;
}
