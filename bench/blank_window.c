/* The baseline of the start-up benchmark: a bare WebKitGTK window showing a
 * blank page whose one script makes a single request, the moment the
 * benchmark takes as its first script run. Prints "first-script <ns>" with
 * CLOCK_MONOTONIC nanoseconds on standard output when that request arrives.
 * With "--flood N" it is the event-flood benchmark's anchor instead
 * (blank_window_flood.c). */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <webkit2/webkit2.h>

#include "blank_window_flood.h"

static const char page[] =
    "<!doctype html><html><head><title>blank</title></head><body>"
    "<script>fetch('bench://blank/first-script', {method: 'POST', body: '{}'});</script></body></html>";

static void on_request(WebKitURISchemeRequest *request, gpointer data) {
    (void)data;
    const char *path = webkit_uri_scheme_request_get_path(request);
    const char *body = page;
    if (strcmp(path, "/first-script") == 0) {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        printf("first-script %lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
        fflush(stdout);
        body = "{}";
    }
    GInputStream *stream = g_memory_input_stream_new_from_data(body, (gssize)strlen(body), NULL);
    webkit_uri_scheme_request_finish(request, stream, (gint64)strlen(body), "text/html");
    g_object_unref(stream);
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    if (argc == 3 && strcmp(argv[1], "--flood") == 0) return flood_main(argv[2]);
    WebKitWebContext *context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "bench", on_request, NULL, NULL);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bench");
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    GtkWidget *view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://blank/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
