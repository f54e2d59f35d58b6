/* The anchor of the event-flood benchmark: the bare window handed the output
 * of `seq 1 N` line by line as it comes, in one evaluation per main-loop turn
 * that carries every line read since the last one. Its page keeps the last 50
 * lines in a box and draws the frame probe of tests/e2e/frames.py (the
 * calibration colour until told to animate).
 *
 * Commands, one per line on standard input:
 *   probe      start animating the probe
 *   start      run `seq 1 N`; prints "start <epoch ns>"
 *   query <k>  a script run in the page; prints "answer <k>" when it returns
 * Prints "ready" once the page's script ran and "done <epoch ms>" with the
 * page's own clock when the line N reached the page. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include "blank_window_flood.h"

/* The page learns its last expected line from the ?n= query that flood_main sets, and reports done
   only when a batch ends with exactly that text. take trims each batch to its last 50 lines before
   it merges, and then trims the merged list. For example, 30 lines held plus 40 new ones make 70,
   and the first 20 are dropped. */
static const char flood_page[] =
    "<!doctype html><html><head><title>flood</title></head><body style='margin:0'>"
    "<div id='p' style='position:fixed;left:0;top:0;width:6px;height:6px;z-index:9;background:rgb(17,243,71)'>"
    "</div><div id='log' style='margin:40px;max-height:300px;overflow:auto;font:12px monospace'></div>"
    "<script>"
    "const last = new URLSearchParams(location.search).get('n');"
    "const probe = document.getElementById('p');"
    "const box = document.getElementById('log');"
    "const rows = [];"
    "for (let i = 0; i < 50; i++) rows.push(box.appendChild(document.createElement('div')));"
    "let lines = [];"
    "globalThis.startProbe = () => { let n = 0; const step = () => { n = (n + 1) & 0xffff;"
    "  probe.style.background = `rgb(${n & 255}, ${n >> 8}, 255)`; requestAnimationFrame(step); };"
    "  requestAnimationFrame(step); };"
    "globalThis.take = (batch) => { const got = JSON.parse(batch);"
    "  lines = lines.concat(got.slice(-50)).slice(-50);"
    "  for (let i = 0; i < 50; i++) rows[i].textContent = lines[i] ?? '';"
    "  if (got.length && got[got.length - 1] === last) fetch('bench://flood/done?t=' +"
    "    (performance.timeOrigin + performance.now()), {method: 'POST', body: '{}'}); };"
    "fetch('bench://flood/ready', {method: 'POST', body: '{}'});"
    "</script></body></html>";

/* pending and scheduled are shared with the reader thread and guarded by lock. view and count are
   set before the loop starts, and out_fd is set before the reader thread that uses it is created. */
typedef struct {
    WebKitWebView *view;
    const char *count;
    GMutex lock;
    GString *pending; /* JSON array elements, each followed by a comma */
    /* TRUE from the moment add_line queues hand_lines until hand_lines takes the buffer, so at
       most one idle call is queued at a time. */
    gboolean scheduled;
    int out_fd;
} Flood;

static Flood flood;

/* Wall-clock time, not monotonic, so the "start" stamp can be set against the page's
   timeOrigin-based "done" time. That one is in milliseconds, and this one is in nanoseconds. */
static long long epoch_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

/* Every path other than /ready and /done is answered with the page itself, including index.html.
   The done time is read from the full URI because it travels in the query, and it is printed as it
   stands, or as "0" when the query is absent. */
static void on_flood_request(WebKitURISchemeRequest *request, gpointer data) {
    (void)data;
    const char *path = webkit_uri_scheme_request_get_path(request);
    const char *body = flood_page;
    if (strcmp(path, "/ready") == 0) {
        printf("ready\n");
        body = "{}";
    } else if (strcmp(path, "/done") == 0) {
        const char *uri = webkit_uri_scheme_request_get_uri(request);
        const char *t = strstr(uri, "?t=");
        printf("done %s\n", t ? t + 3 : "0");
        body = "{}";
    }
    /* One flush serves every branch; standard output to a pipe is block-buffered, so the driver
       would otherwise see "ready" and "done" late. */
    fflush(stdout);
    GInputStream *stream = g_memory_input_stream_new_from_data(body, (gssize)strlen(body), NULL);
    webkit_uri_scheme_request_finish(request, stream, (gint64)strlen(body), "text/html");
    g_object_unref(stream);
}

/* Shared by batch hand-offs and commands: results and errors are dropped. Only a query's tag is
   printed, after its script has returned in the page, and the tag is then freed here. */
static void on_evaluated(GObject *view, GAsyncResult *result, gpointer data) {
    GError *error = NULL;
    JSCValue *value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value) g_object_unref(value);
    if (error) g_error_free(error);
    if (data) {
        printf("answer %s\n", (char *)data);
        fflush(stdout);
        g_free(data);
    }
}

/* answer_tag passes its ownership to on_evaluated; NULL means nothing is printed. */
static void run_script(const char *body, GVariant *args, char *answer_tag) {
    webkit_web_view_call_async_javascript_function(flood.view, body, -1, args, NULL, NULL, NULL, on_evaluated,
                                                   answer_tag);
}

/* One evaluation with everything read since the last one. */
static gboolean hand_lines(gpointer data) {
    (void)data;
    /* The buffer is swapped and scheduled is cleared in one critical section. The reader keeps
       appending into a fresh "[" while this batch goes out, and a line added after the unlock
       queues a new call instead of being lost. */
    g_mutex_lock(&flood.lock);
    GString *batch = flood.pending;
    flood.pending = g_string_new("[");
    flood.scheduled = FALSE;
    g_mutex_unlock(&flood.lock);
    /* A length of 1 means only "[". Otherwise the trailing comma becomes the closing bracket, so
       `["1","2",` becomes `["1","2"]`, which the page receives as the string argument batch. */
    if (batch->len > 1) {
        batch->str[batch->len - 1] = ']';
        GVariantBuilder args;
        g_variant_builder_init(&args, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&args, "{sv}", "batch", g_variant_new_string(batch->str));
        run_script("take(batch);", g_variant_builder_end(&args), NULL);
    }
    g_string_free(batch, TRUE);
    /* One-shot; add_line queues the next call. */
    return G_SOURCE_REMOVE;
}

static void add_line(const char *line, size_t len) {
    g_mutex_lock(&flood.lock);
    g_string_append_c(flood.pending, '"');
    for (size_t i = 0; i < len; i++) {
        unsigned char c = (unsigned char)line[i];
        if (c == '"' || c == '\\')
            g_string_append_printf(flood.pending, "\\%c", c);
        else if (c < 0x20)
            g_string_append_printf(flood.pending, "\\u%04x", c);
        else
            g_string_append_c(flood.pending, (char)c);
    }
    g_string_append(flood.pending, "\",");
    if (!flood.scheduled) {
        flood.scheduled = TRUE;
        /* At idle priority, lines keep arriving while the loop is busy and gather in the same
           buffer, so one evaluation carries them all. */
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, hand_lines, NULL, NULL);
    }
    g_mutex_unlock(&flood.lock);
}

/* Splits the pipe at line feeds on its own thread. A line cut by a read waits in partial; lines
   wholly inside buf are passed without copying. For example, reads "1\n2" and "3\n4\n" give "1",
   "23" and "4". */
static gpointer read_lines(gpointer data) {
    (void)data;
    char buf[65536];
    GString *partial = g_string_new(NULL);
    for (;;) {
        ssize_t got = read(flood.out_fd, buf, sizeof buf);
        /* End of file and read errors both end the loop; a last line without a line feed is still
           sent below. */
        if (got <= 0) break;
        size_t start = 0;
        for (size_t i = 0; i < (size_t)got; i++) {
            if (buf[i] != '\n') continue;
            if (partial->len) {
                g_string_append_len(partial, buf + start, (gssize)(i - start));
                add_line(partial->str, partial->len);
                g_string_truncate(partial, 0);
            } else {
                add_line(buf + start, i - start);
            }
            start = i + 1;
        }
        g_string_append_len(partial, buf + start, (gssize)((size_t)got - start));
    }
    if (partial->len) add_line(partial->str, partial->len);
    g_string_free(partial, TRUE);
    close(flood.out_fd);
    return NULL;
}

static void start_seq(void) {
    char *argv[] = {"seq", "1", (char *)flood.count, NULL};
    GError *error = NULL;
    /* Stamped before the spawn, so the measured span includes starting seq. */
    printf("start %lld\n", epoch_ns());
    fflush(stdout);
    if (!g_spawn_async_with_pipes(NULL, argv, NULL, G_SPAWN_SEARCH_PATH, NULL, NULL, NULL,
                                  NULL, &flood.out_fd, NULL, &error)) {
        fprintf(stderr, "cannot run seq: %s\n", error->message);
        exit(1);
    }
    /* Detached at once: the thread is never joined and ends at the pipe's end of file. */
    g_thread_unref(g_thread_new("reader", read_lines, NULL));
}

static gboolean on_command(GIOChannel *channel, GIOCondition condition, gpointer data) {
    (void)condition;
    (void)data;
    char *line = NULL;
    /* Anything but a normal read, end of file included, ends the main loop; unknown commands are
       ignored. */
    if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    g_strchomp(line);
    if (strcmp(line, "probe") == 0)
        run_script("startProbe();", NULL, NULL);
    else if (strcmp(line, "start") == 0)
        start_seq();
    else if (strncmp(line, "query ", 6) == 0)
        run_script("return 1;", NULL, g_strdup(line + 6));
    g_free(line);
    return G_SOURCE_CONTINUE;
}

int flood_main(const char *count) {
    flood.count = count;
    flood.pending = g_string_new("[");
    g_mutex_init(&flood.lock);
    WebKitWebContext *context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "bench", on_flood_request, NULL, NULL);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bench");
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    flood.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(flood.view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    /* Standard input is watched for hang-up too, so closing it makes the read fail and the window
       quit. */
    GIOChannel *in = g_io_channel_unix_new(0);
    g_io_add_watch(in, G_IO_IN | G_IO_HUP, on_command, NULL);
    /* The count also goes into the URL; with "1000", the page reports done when a batch ends with
       the line "1000". */
    char *uri = g_strdup_printf("bench://flood/index.html?n=%s", count);
    webkit_web_view_load_uri(flood.view, uri);
    g_free(uri);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
