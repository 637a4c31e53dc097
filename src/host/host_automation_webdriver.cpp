/*
 * Recognises a start made by a driver and connects its session to the existing window. The context
 * must allow automation before a session can start; the view then travels as signal data through
 * both callbacks.
 */
#include "core/version.h"
#include "src/host/host_automation.h"

namespace velmora {
namespace {

WebKitWebView* hand_over_view(WebKitAutomationSession* /*session*/, gpointer view) {
    // Answers the session's request for a view with the existing one instead of creating another.
    return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext* /*context*/, WebKitAutomationSession* session,
                           gpointer view) {
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "velmora-launcher");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(hand_over_view), view);
}

} // namespace

bool prepare_automation() {
    const char* server = g_getenv("WEBKIT_INSPECTOR_SERVER");
    return server && *server;
}

void allow_automation(WebKitWebContext* context, WebKitWebView* view) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
}

} // namespace velmora
