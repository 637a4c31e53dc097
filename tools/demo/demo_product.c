/* The program the demo's archive products launch: a window saying which product and version
 * runs, and from which folder. Published as "tavelle-engine" in Linux releases and as
 * "TavelleEngine.exe" in Windows ones.
 *
 *   tavelle-engine --product "Tavelle Engine" --version 1.4.0
 *
 * When VELMORA_DEMO_REPORT names a file, one line "product<TAB>version<TAB>working folder" is
 * appended to it at start, so an automated run can see that the launch happened. */

#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void report_start(const char* product, const char* version, const char* folder) {
    const char* report = g_getenv("VELMORA_DEMO_REPORT");
    if (report == NULL || *report == '\0')
        return;
    FILE* file = fopen(report, "a");
    if (file == NULL)
        return;
    fprintf(file, "%s\t%s\t%s\n", product, version, folder);
    fclose(file);
}

int main(int argc, char** argv) {
    const char* product = "an unnamed product";
    const char* version = "an unknown version";
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp(argv[i], "--product") == 0)
            product = argv[++i];
        else if (strcmp(argv[i], "--version") == 0)
            version = argv[++i];
    }
    char folder[4096];
    if (getcwd(folder, sizeof folder) == NULL)
        strcpy(folder, "(unknown)");
    report_start(product, version, folder);

    if (!gtk_init_check(&argc, &argv)) {
        printf("%s %s runs in %s (no display)\n", product, version, folder);
        return 0;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    char* title = g_strdup_printf("%s %s", product, version);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_default_size(GTK_WINDOW(window), 520, 220);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    char* markup = g_markup_printf_escaped("<span size='xx-large' weight='bold'>%s</span>\n\n"
                                           "<span size='large'>version %s is running</span>\n\n"
                                           "<small>started by the Velmora Launcher in\n%s</small>",
                                           product, version, folder);
    GtkWidget* label = gtk_label_new(NULL);
    gtk_label_set_markup(GTK_LABEL(label), markup);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_container_add(GTK_CONTAINER(window), label);
    gtk_widget_show_all(window);
    gtk_main();
    g_free(markup);
    g_free(title);
    return 0;
}
