/* A small GTK 3 program for the X11 tests.
 *
 *   vorlane-gtk-test-app entry TEXT [START END]
 *       A window "vorlane entry" with one GtkEntry holding TEXT; once the entry
 *       has the focus, characters START..END are selected. Reads commands from
 *       standard input ("select START END") and prints
 *       "STATE <start> <end> <text>" whenever the entry changes. With
 *       VORLANE_PASTE_DELAY_MS set, a paste fetches the clipboard only that
 *       long after its key, as a busy application does.
 *   vorlane-gtk-test-app textview TEXT START END [readonly]
 *       A window "vorlane text" with a GtkTextView holding TEXT (several
 *       lines), characters START..END selected once it has the focus.
 *   vorlane-gtk-test-app clipboard TARGET=FILE...
 *       Owns CLIPBOARD with those targets (bytes from the files), prints
 *       "READY", and "CLEARED" when another client takes the selection.
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static GtkWidget* entry_widget;
static char* last_state;
static int select_start = -1, select_end = -1;

/* GTK selects the whole entry when it takes the focus: select afterwards. */
static gboolean select_when_focused(gpointer data) {
    GtkWindow* window = GTK_WINDOW(data);
    if (!gtk_window_is_active(window) || !gtk_widget_has_focus(entry_widget)) return G_SOURCE_CONTINUE;
    gtk_editable_select_region(GTK_EDITABLE(entry_widget), select_start, select_end);
    return G_SOURCE_REMOVE;
}

static gboolean report_state(gpointer data) {
    (void)data;
    gint start = 0, end = 0;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(entry_widget), &start, &end))
        start = end = gtk_editable_get_position(GTK_EDITABLE(entry_widget));
    char* state = g_strdup_printf("STATE %d %d %s", start, end, gtk_entry_get_text(GTK_ENTRY(entry_widget)));
    if (!last_state || strcmp(state, last_state) != 0) {
        printf("%s\n", state);
        fflush(stdout);
        g_free(last_state);
        last_state = state;
    } else {
        g_free(state);
    }
    return G_SOURCE_CONTINUE;
}

static gboolean on_command(GIOChannel* channel, GIOCondition condition, gpointer data) {
    (void)condition;
    (void)data;
    gchar* line = NULL;
    if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL)
        return G_SOURCE_REMOVE;
    int start = 0, end = 0;
    if (sscanf(line, "select %d %d", &start, &end) == 2) {
        gtk_widget_grab_focus(entry_widget);
        gtk_editable_select_region(GTK_EDITABLE(entry_widget), start, end);
    }
    g_free(line);
    return G_SOURCE_CONTINUE;
}

static GtkWidget* text_view;

static gboolean select_in_view(gpointer data) {
    GtkWindow* window = GTK_WINDOW(data);
    if (!gtk_window_is_active(window) || !gtk_widget_has_focus(text_view)) return G_SOURCE_CONTINUE;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_view));
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, select_start);
    gtk_text_buffer_get_iter_at_offset(buffer, &end, select_end);
    gtk_text_buffer_select_range(buffer, &start, &end);
    printf("SELECTED\n");
    fflush(stdout);
    return G_SOURCE_REMOVE;
}

static int run_text_view(const char* text, gboolean read_only) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "vorlane text");
    gtk_window_set_default_size(GTK_WINDOW(window), 500, 200);
    text_view = gtk_text_view_new();
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_view)), text, -1);
    gtk_text_view_set_editable(GTK_TEXT_VIEW(text_view), !read_only);
    gtk_container_add(GTK_CONTAINER(window), text_view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(text_view);
    g_timeout_add(50, select_in_view, window);
    gtk_main();
    return 0;
}

static int paste_delay_ms;

static void on_paste(GtkEntry* entry, gpointer data);

static gboolean delayed_paste(gpointer data) {
    (void)data;
    g_signal_handlers_block_by_func(entry_widget, (gpointer)on_paste, NULL);
    g_signal_emit_by_name(entry_widget, "paste-clipboard");
    g_signal_handlers_unblock_by_func(entry_widget, (gpointer)on_paste, NULL);
    return G_SOURCE_REMOVE;
}

static void on_paste(GtkEntry* entry, gpointer data) {
    (void)data;
    g_signal_stop_emission_by_name(entry, "paste-clipboard");
    g_timeout_add((guint)paste_delay_ms, delayed_paste, NULL);
}

static int run_entry(const char* text) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "vorlane entry");
    gtk_window_set_default_size(GTK_WINDOW(window), 420, 60);
    entry_widget = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry_widget), text);
    gtk_container_add(GTK_CONTAINER(window), entry_widget);
    const char* delay = getenv("VORLANE_PASTE_DELAY_MS");
    paste_delay_ms = delay ? atoi(delay) : 0;
    if (paste_delay_ms > 0) g_signal_connect(entry_widget, "paste-clipboard", G_CALLBACK(on_paste), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    GIOChannel* in = g_io_channel_unix_new(0);
    g_io_add_watch(in, G_IO_IN | G_IO_HUP, on_command, NULL);
    g_timeout_add(20, report_state, NULL);
    if (select_start >= 0) g_timeout_add(50, select_when_focused, window);
    gtk_main();
    return 0;
}

typedef struct {
    char* target;
    gchar* bytes;
    gsize size;
} Item;

static Item* items;
static int item_count;

static void get_func(GtkClipboard* clipboard, GtkSelectionData* selection, guint info, gpointer data) {
    (void)clipboard;
    (void)data;
    Item* item = &items[info];
    gtk_selection_data_set(selection, gdk_atom_intern(item->target, FALSE), 8, (const guchar*)item->bytes,
                           (gint)item->size);
}

static void clear_func(GtkClipboard* clipboard, gpointer data) {
    (void)clipboard;
    (void)data;
    printf("CLEARED\n");
    fflush(stdout);
}

static int run_clipboard(int argc, char** argv) {
    item_count = argc;
    items = g_new0(Item, argc);
    GtkTargetEntry* targets = g_new0(GtkTargetEntry, argc);
    for (int i = 0; i < argc; ++i) {
        char* eq = strrchr(argv[i], '='); /* targets may hold "=", the paths do not */
        if (!eq) return 2;
        items[i].target = g_strndup(argv[i], (gsize)(eq - argv[i]));
        if (!g_file_get_contents(eq + 1, &items[i].bytes, &items[i].size, NULL)) return 2;
        targets[i].target = items[i].target;
        targets[i].info = (guint)i;
    }
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!gtk_clipboard_set_with_data(clipboard, targets, (guint)argc, get_func, clear_func, NULL)) return 3;
    printf("READY\n");
    fflush(stdout);
    gtk_main();
    return 0;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc >= 3 && strcmp(argv[1], "entry") == 0) {
        if (argc >= 5) {
            select_start = atoi(argv[3]);
            select_end = atoi(argv[4]);
        }
        return run_entry(argv[2]);
    }
    if (argc >= 5 && strcmp(argv[1], "textview") == 0) {
        select_start = atoi(argv[3]);
        select_end = atoi(argv[4]);
        return run_text_view(argv[2], argc >= 6 && strcmp(argv[5], "readonly") == 0);
    }
    if (argc >= 3 && strcmp(argv[1], "clipboard") == 0) return run_clipboard(argc - 2, argv + 2);
    fprintf(stderr, "usage: %s entry TEXT | clipboard TARGET=FILE...\n", argv[0]);
    return 2;
}
