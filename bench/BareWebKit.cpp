// The baseline of the launcher benchmark: the least a WebKitGTK program does for the same
// job. It loads the import page, calls the page's function with the document's text, writes
// the answer and asks the default application to open it.
// usage: bare_webkit <import page URL> <document> <page file>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Job {
    std::string document;
    std::string pageFile;
    bool called = false;
};

bool sandboxRuns()
{
    gchar* bwrap = g_find_program_in_path("bwrap");
    if (!bwrap)
        return false;
    const gchar* argv[] = {bwrap, "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev",
        "--unshare-all", "--die-with-parent", "/bin/true", nullptr};
    gint status = -1;
    const gboolean spawned = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
        static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL), nullptr, nullptr,
        nullptr, nullptr, &status, nullptr);
    g_free(bwrap);
    return spawned && g_spawn_check_wait_status(status, nullptr);
}

[[noreturn]] void fail(const char* what, GError* error)
{
    std::fprintf(stderr, "bare_webkit: %s: %s\n", what, error ? error->message : "failed");
    std::exit(1);
}

void answered(GObject* view, GAsyncResult* result, gpointer data)
{
    auto* job = static_cast<Job*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!value || !jsc_value_is_string(value))
        fail("the page gave no text", error);
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const char* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (!g_file_set_contents(job->pageFile.c_str(), text, static_cast<gssize>(size), &error))
        fail("cannot write the page file", error);
    gchar* uri = g_filename_to_uri(job->pageFile.c_str(), nullptr, nullptr);
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error))
        fail("cannot open the page file", error);
    std::fflush(nullptr);
    std::_Exit(0);
}

void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto* job = static_cast<Job*>(data);
    if (event != WEBKIT_LOAD_FINISHED || job->called)
        return;
    job->called = true;
    gchar* contents = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    if (!g_file_get_contents(job->document.c_str(), &contents, &size, &error))
        fail("cannot read the document", error);
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "text", g_variant_new_take_string(contents));
    webkit_web_view_call_async_javascript_function(view, "return SafariInjectData(text);", -1,
        g_variant_builder_end(&builder), nullptr, nullptr, nullptr, answered, job);
}

gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer)
{
    fail("the import page did not load", error);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bare_webkit <import page URL> <document> <page file>\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), sandboxRuns());
    static Job job {argv[2], argv[3]};
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 900, 640);
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(loadChanged), &job);
    g_signal_connect(view, "load-failed", G_CALLBACK(loadFailed), &job);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_main();
    return 1;
}
