// The window host on Linux: GTK 3 and WebKitGTK 4.1. GtkApplication gives single-instance
// handling over the session bus; the page comes from the embedded files through the app://
// scheme; commands arrive through a script message handler with reply and run on worker
// threads; events are queued from any thread and dispatched on the window's thread.

#include "core/version.h"
#include "src/host/bridge_script.h"
#include "src/host/call_dispatcher.h"
#include "src/host/engine_folders_gtk.h"
#include "src/host/host_automation.h"
#include "src/host/page_policy.h"
#include "src/host/page_response.h"
#include "src/host/tile_painting_gtk.h"
#include "src/host/window_geometry.h"
#include "src/host/window_host.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <webkit2/webkit2.h>

namespace velmora {
namespace {

constexpr const char* kMessageHandler = "velmora";

// The bridge's transport: a script message handler with reply. The reply is the result's JSON
// text, or an error whose message is the failure sentence. Events reach the page through
// window.__velmoraDispatch, which the host calls.
constexpr std::string_view kPostFactory = R"JS((dispatch, failure) => {
  const channel = window.webkit.messageHandlers.velmora;
  return (call) => channel.postMessage(call);
})JS";

GdkRGBA rgba_from(std::uint32_t colour) {
    return GdkRGBA{((colour >> 16) & 0xff) / 255.0, ((colour >> 8) & 0xff) / 255.0,
                   (colour & 0xff) / 255.0, 1.0};
}

// The toplevel shows its theme's colour (a grey in the dark theme) wherever the web view has not
// drawn yet, which is the whole window until the web process delivers its first frame: paint it
// in the page's background instead.
void paint_window_background(GtkWidget* window, std::uint32_t colour) {
    char css[64];
    std::snprintf(css, sizeof css, "window { background-color: #%06x; }",
                  static_cast<unsigned>(colour & 0xffffff));
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css, -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

// The monitor GTK centres a new window on: the pointer's, as GTK itself picks it.
GdkMonitor* monitor_for_new_window(GdkDisplay* display) {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer) {
        int x = 0;
        int y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y)) {
            return monitor;
        }
    }
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    return primary ? primary : gdk_display_get_monitor(display, 0);
}

// The window's size and minimum in GTK's logical pixels, kept inside the work area of the monitor
// it opens on: a window larger than the work area would open partly off screen, with its title
// bar out of reach. The window manager draws the frame, so the sizes are the client area's; GTK
// centres the window on that work area and keeps it inside.
void size_for_work_area(GtkWindow* window, const WindowConfig& config) {
    PixelRect work{0, 0, config.width, config.height};
    if (GdkMonitor* monitor = monitor_for_new_window(gtk_widget_get_display(GTK_WIDGET(window)))) {
        GdkRectangle area{};
        gdk_monitor_get_workarea(monitor, &area);
        work = {area.x, area.y, area.x + area.width, area.y + area.height};
    }
    const auto placed = place_window({config.width, config.height},
                                     {config.min_width, config.min_height}, kLogicalDpi, {}, work);
    gtk_window_set_default_size(window, placed.frame.width(), placed.frame.height());
    gtk_widget_set_size_request(GTK_WIDGET(window), placed.minimum_frame.width,
                                placed.minimum_frame.height);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
}

template <typename T>
struct GFree {
    void operator()(T* p) const { g_free(p); }
};
using OwnedGText = std::unique_ptr<char, GFree<char>>;

// A reply WebKit gave for one call, held until the call is answered or its answer dropped. The
// dispatcher lets go of it on the window's thread; only a call that outlived the window can end
// elsewhere, and then the reply is left to the process's end, since WebKit's objects belong to
// the window's thread.
class PageReply {
public:
    PageReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : m_reply(webkit_script_message_reply_ref(reply)),
          m_context(JSC_CONTEXT(g_object_ref(context))) {}
    ~PageReply() {
        if (std::this_thread::get_id() != m_thread) {
            return;
        }
        webkit_script_message_reply_unref(m_reply);
        g_object_unref(m_context);
    }
    PageReply(const PageReply&) = delete;
    PageReply& operator=(const PageReply&) = delete;

    void answer(const BridgeAnswer& answer) const;

private:
    WebKitScriptMessageReply* m_reply;
    JSCContext* m_context; // values for the reply are made in the message's own context
    std::thread::id m_thread = std::this_thread::get_id();
};

void PageReply::answer(const BridgeAnswer& result) const {
    if (result.outcome == BridgeAnswer::Outcome::resolved) {
        // The JSON travels as text and the injected script parses it, so the page sees exactly
        // what the service wrote.
        JSCValue* value = jsc_value_new_string(m_context, result.text.c_str());
        if (value) {
            webkit_script_message_reply_return_value(m_reply, value);
            g_object_unref(value);
            return;
        }
        webkit_script_message_reply_return_error_message(m_reply, kUnexpectedFailure.data());
        return;
    }
    std::string text = result.text.empty() ? std::string(kUnexpectedFailure) : result.text;
    webkit_script_message_reply_return_error_message(m_reply, text.c_str());
}

// The message as JSON, the form every host reads calls in; null when it has none.
nlohmann::json message_as_json(JSCValue* message) {
    OwnedGText text(jsc_value_to_json(message, 0));
    return text ? nlohmann::json::parse(text.get(), nullptr, false) : nlohmann::json();
}

// The host's state. Worker threads keep the call dispatcher alive, not the host: what they
// answer after the window has closed is dropped there.
class GtkHost final : public AppHandle,
                      public WindowThread,
                      public std::enable_shared_from_this<GtkHost> {
public:
    GtkHost(const WindowConfig& config, HostServices services)
        : m_config(config), m_services(std::move(services)) {}

    std::expected<int, HostFailure> run(int argc, char** argv);

    void emit(std::string_view event, std::string payload_json) override;
    void request_exit(int status) override;
    void deliver_event(const std::string& name, const std::string& payload_json) override;
    void wake() override;

private:
    static int on_command_line_signal(GApplication* app, GApplicationCommandLine* command_line,
                                      gpointer self);
    static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer self);
    static void on_app_request(WebKitURISchemeRequest* request, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_quit_signal(gpointer self);

    void present_or_create_window();
    bool create_main_window();
    WebKitWebView* create_view();
    void handle_message(JSCValue* message, WebKitScriptMessageReply* reply);
    void fail_start(HostFailureKind kind, std::string text);

    WindowConfig m_config;
    HostServices m_services;
    bool m_automation = false;
    GtkApplication* m_app = nullptr;
    GtkWidget* m_window = nullptr;
    WebKitWebView* m_view = nullptr;
    std::optional<HostFailure> m_failure;
    int m_exit_status = 0;

    std::shared_ptr<CallDispatcher> m_calls;
    std::atomic<bool> m_loop_running{false};
};

void GtkHost::fail_start(HostFailureKind kind, std::string text) {
    if (!m_failure) {
        m_failure = HostFailure{kind, std::move(text)};
    }
    if (m_window) {
        gtk_widget_destroy(m_window);
    }
    g_application_quit(G_APPLICATION(m_app));
}

std::expected<int, HostFailure> GtkHost::run(int argc, char** argv) {
    choose_tile_painting(); // first: it sets a variable, and GTK starts threads
    m_calls = CallDispatcher::create(m_services.prepare, weak_from_this());
    m_automation = prepare_automation();
    std::string id(kApplicationId);
    // The window's class is the application id, which is also the desktop entry's name and its
    // StartupWMClass, so desktops group the running window with the launcher's icon; the icon
    // itself comes from the installed theme under the same name.
    g_set_prgname(id.c_str());
    gdk_set_program_class(id.c_str());
    gtk_window_set_default_icon_name(id.c_str());
    // GTK would end the process with its own message when there is no display; ask first.
    if (!gtk_init_check(nullptr, nullptr)) {
        return std::unexpected(
            HostFailure{HostFailureKind::build, "the display could not be opened"});
    }
    // HANDLES_COMMAND_LINE with no options of our own: a second copy forwards whatever arguments
    // it got, and nothing is refused as an unknown option; the first copy ignores them.
    m_app = gtk_application_new(id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
    g_signal_connect(m_app, "command-line", G_CALLBACK(on_command_line_signal), this);

    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(m_app), nullptr, &error)) {
        std::string text = error ? error->message : "the application could not be registered";
        g_clear_error(&error);
        g_object_unref(m_app);
        return std::unexpected(HostFailure{HostFailureKind::build, text});
    }
    guint term = 0;
    guint interrupt = 0;
    if (!g_application_get_is_remote(G_APPLICATION(m_app))) {
        term = g_unix_signal_add(SIGTERM, on_quit_signal, this);
        interrupt = g_unix_signal_add(SIGINT, on_quit_signal, this);
    }
    m_loop_running = true;
    int status = g_application_run(G_APPLICATION(m_app), argc, argv);
    m_loop_running = false;
    m_calls->close(); // also when the window never existed
    if (term) {
        g_source_remove(term);
        g_source_remove(interrupt);
    }
    g_object_unref(m_app);
    if (m_failure) {
        return std::unexpected(*m_failure);
    }
    // A second copy gets the first copy's answer (0); the first copy ends with the status of an
    // exit request, 0 when the window was closed.
    return status != 0 ? status : m_exit_status;
}

gboolean GtkHost::on_quit_signal(gpointer self) {
    g_application_quit(G_APPLICATION(static_cast<GtkHost*>(self)->m_app));
    return G_SOURCE_CONTINUE;
}

int GtkHost::on_command_line_signal(GApplication* /*app*/,
                                    GApplicationCommandLine* /*command_line*/, gpointer self) {
    // The arguments and working folder of a second start are deliberately ignored; the second
    // copy ends with this status.
    static_cast<GtkHost*>(self)->present_or_create_window();
    return 0;
}

void GtkHost::present_or_create_window() {
    if (m_window) {
        gtk_window_deiconify(GTK_WINDOW(m_window));
        gtk_widget_show(m_window);
        gtk_window_present(GTK_WINDOW(m_window));
        return;
    }
    if (m_failure) {
        return;
    }
    if (!create_main_window()) {
        return;
    }
    // Loading starts the web process, whose start-up is most of the time before the first
    // paint; the setup step runs while it starts. The page's first call still finds the shared
    // state: calls arrive through this thread's loop, which runs only after the setup step. A
    // failed setup destroys the window before it was ever shown, and its web process with it.
    std::string address = std::string(kPageOrigin) + "/" + std::string(m_config.page);
    webkit_web_view_load_uri(m_view, address.c_str());
    auto setup = m_services.setup(*this);
    if (!setup) {
        fail_start(HostFailureKind::setup, setup.error());
        return;
    }
    gtk_widget_show_all(m_window);
    gtk_window_present(GTK_WINDOW(m_window));
}

bool GtkHost::create_main_window() {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    m_window = gtk_application_window_new(m_app);
    std::string title(m_config.title);
    gtk_window_set_title(GTK_WINDOW(m_window), title.c_str());
    size_for_work_area(GTK_WINDOW(m_window), m_config);
    paint_window_background(m_window, m_config.background);
    g_signal_connect(m_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                         auto* host = static_cast<GtkHost*>(self);
                         host->m_window = nullptr;
                         host->m_view = nullptr;
                         host->m_calls->close();
                     }),
                     this);

    m_view = create_view();
    if (!m_view) {
        fail_start(HostFailureKind::setup, "the page view could not be created");
        return false;
    }
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    return true;
}

WebKitWebView* GtkHost::create_view() {
    WebKitWebContext* context = new_web_context_in_data_folder();
    // A memory cache, so that a font or an image the page uses in several places is fetched and
    // decoded once and a preloaded font serves the style sheet (without one the engine fetches
    // each again); the page's files are marked cacheable for it (cache_control_for).
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    std::string scheme(kPageScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_app_request, this, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(
        webkit_web_context_get_security_manager(context), scheme.c_str());
    // Downloads are refused: the page has nothing to save.
    g_signal_connect(context, "download-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                         webkit_download_cancel(download);
                     }),
                     nullptr);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_add_script(
        content, webkit_user_script_new(
                     bridge_script(kPostFactory).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_script_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, kMessageHandler,
                                                                           nullptr);

    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                     "is-controlled-by-automation", m_automation ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    if (m_automation) {
        allow_automation(context, view);
        g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), m_window);
    }
    g_object_unref(context);

    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

    // Shown until the page paints, and wherever the page leaves the canvas bare.
    GdkRGBA background = rgba_from(m_config.background);
    webkit_web_view_set_background_color(view, &background);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    // Every load of the page, reloads included, numbers its calls afresh.
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         if (event == WEBKIT_LOAD_STARTED) {
                             static_cast<GtkHost*>(self)->m_calls->page_load_started();
                         }
                     }),
                     this);
    g_signal_connect(view, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*,
                                    WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }),
                     nullptr);
    g_signal_connect(
        view, "permission-request",
        G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer) -> gboolean {
            webkit_permission_request_deny(request);
            return TRUE;
        }),
        nullptr);
    g_signal_connect(view, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*,
                                    gpointer) -> GtkWidget* { return nullptr; }),
                     nullptr);
    return view;
}

gboolean GtkHost::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer /*self*/) {
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && is_page_address(uri)) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
            webkit_policy_decision_ignore(decision); // would become a download
            return TRUE;
        }
        return FALSE;
    }
    }
    return FALSE;
}

void GtkHost::on_app_request(WebKitURISchemeRequest* request, gpointer /*self*/) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    PageResponse page = page_response(uri ? uri : "", kPageOrigin);

    auto size = static_cast<gssize>(page.body.size());
    auto* owned = new std::string(std::move(page.body));
    GBytes* data = g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        +[](gpointer text) { delete static_cast<std::string*>(text); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    g_bytes_unref(data);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(page.status),
                                          std::string(page.reason).c_str());
    // The headers replace the content type given separately, so it goes in with them.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : page.headers) {
        soup_message_headers_append(headers, std::string(name).c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

gboolean GtkHost::on_script_message(WebKitUserContentManager* /*manager*/, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self) {
    static_cast<GtkHost*>(self)->handle_message(message, reply);
    return TRUE;
}

void GtkHost::handle_message(JSCValue* message, WebKitScriptMessageReply* reply) {
    auto held = std::make_shared<PageReply>(reply, jsc_value_get_context(message));
    m_calls->submit(
        message_as_json(message), [held](const BridgeAnswer& result) { held->answer(result); },
        *this);
}

// Through an idle source, never by running on the caller's stack: a wake from this thread comes
// from inside a call or an event.
void GtkHost::wake() {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
            (*static_cast<std::shared_ptr<GtkHost>*>(data))->m_calls->run_pending();
            return G_SOURCE_REMOVE;
        },
        new std::shared_ptr<GtkHost>(shared_from_this()),
        +[](gpointer data) { delete static_cast<std::shared_ptr<GtkHost>*>(data); });
}

void GtkHost::deliver_event(const std::string& name, const std::string& payload) {
    if (!m_view) {
        return; // the window is gone; events are dropped
    }
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "name", g_variant_new_string(name.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload.c_str()));
    webkit_web_view_call_async_javascript_function(
        m_view, "window.__velmoraDispatch(name, JSON.parse(payload));", -1,
        g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkHost::emit(std::string_view event, std::string payload_json) {
    m_calls->emit(event, std::move(payload_json));
}

void GtkHost::request_exit(int status) {
    if (!m_loop_running) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    struct Request {
        std::shared_ptr<GtkHost> host;
        int status;
    };
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
            auto* request = static_cast<Request*>(data);
            request->host->m_exit_status = request->status;
            if (request->host->m_window) {
                gtk_widget_destroy(request->host->m_window);
            }
            g_application_quit(G_APPLICATION(request->host->m_app));
            return G_SOURCE_REMOVE;
        },
        new Request{shared_from_this(), status},
        +[](gpointer data) { delete static_cast<Request*>(data); });
}

} // namespace

std::expected<int, HostFailure> run_window_host(const WindowConfig& config, HostServices services,
                                                int argc, char** argv) {
    auto host = std::make_shared<GtkHost>(config, std::move(services));
    return host->run(argc, argv);
}

} // namespace velmora
