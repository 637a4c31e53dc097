/* Stands in, on Linux, for a product's setup program in the demo: it shows that it runs for a few
 * seconds and exits with status 0, as a setup the user clicked through would. The product's name is
 * built in (DEMO_SETUP_TITLE) because the launcher starts a setup without arguments. Without a
 * display it only waits. */

#include <gtk/gtk.h>

#ifndef DEMO_SETUP_TITLE
#define DEMO_SETUP_TITLE "Demo setup"
#endif
#ifndef DEMO_SETUP_SECONDS
#define DEMO_SETUP_SECONDS 4
#endif

static gboolean quit(gpointer unused) {
    (void)unused;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        g_usleep(DEMO_SETUP_SECONDS * G_USEC_PER_SEC);
        return 0;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), DEMO_SETUP_TITLE);
    gtk_window_set_default_size(GTK_WINDOW(window), 420, 160);
    GtkWidget* label = gtk_label_new(NULL);
    char* markup =
        g_markup_printf_escaped("<span size='x-large' weight='bold'>%s</span>\n\nInstalling... "
                                "this window closes by itself "
                                "in %d seconds.",
                                DEMO_SETUP_TITLE, DEMO_SETUP_SECONDS);
    gtk_label_set_markup(GTK_LABEL(label), markup);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_container_add(GTK_CONTAINER(window), label);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    g_timeout_add_seconds(DEMO_SETUP_SECONDS, quit, NULL);
    gtk_main();
    g_free(markup);
    return 0;
}
