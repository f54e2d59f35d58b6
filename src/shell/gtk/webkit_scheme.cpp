/*
 * Serves the page's custom scheme. Asset paths are answered from the bundled assets. Command paths
 * first pass an admission check on method, headers and calling view, then take a place in
 * host.calls, read their body in 64 KiB async chunks, and are parsed as JSON or kept as bytes.
 * Each command is dispatched or refused only in that arrival order, and answers go back as JSON
 * bodies through the app's responder.
 */
#include "shell/gtk/webkit_scheme.hpp"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "shell/content_type.hpp"
#include "shell/glib_main_queue.hpp"
#include "shell/gtk/g_object_ptr.hpp"
#include "shell/ipc_gate.hpp"
#include "shell/page_json.hpp"
#include "shell/page_origin.hpp"

namespace tarnvik::shell {
namespace {

// The most body bytes one command may send, 64 MiB; a chunk that would pass it ends the read with
// 413.
constexpr std::size_t max_body_size = 64u << 20;

template <class Buffer>
void finish(WebKitURISchemeRequest* request, int status, const char* content_type, Buffer body) {
    // The buffer moves to the heap and GBytes frees it when its last reference drops, so the body
    // outlives this function without a copy.
    auto* owner = new Buffer(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(
        owner->data(), owner->size(), [](gpointer p) { delete static_cast<Buffer*>(p); }, owner);
    const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
    auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), content_type);
    // The type is also what the page reads back as the answer's Content-Type.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", content_type);
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers over
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// {"ok": true, "value": <answer>} or {"ok": false, "value": "<refusal text>"}
void finish_answer(WebKitURISchemeRequest* request, const CommandAnswer& answer, int status = 200) {
    Json body = Json::object();
    body["ok"] = answer.ok;
    body["value"] = answer.value;
    // Compact JSON; error_handler_t::replace substitutes invalid UTF-8 instead of throwing, so a
    // bad string in a value still yields an answer.
    finish(request, status, "application/json", body.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void refuse_request(WebKitURISchemeRequest* request, int status, const std::string& why) {
    std::fprintf(stderr, "tarnvik: refused a command request for %s: %s\n", webkit_uri_scheme_request_get_uri(request),
                 why.c_str());
    // Refusals share the {ok:false} body of a command's own refusal, only with an error status
    // such as 400, 403 or 413.
    finish_answer(request, CommandAnswer::refusal(why), status);
}

std::optional<std::string_view> header(SoupMessageHeaders* headers, const char* name) {
    if (!headers) return std::nullopt;
    const char* v = soup_message_headers_get_one(headers, name);
    if (!v) return std::nullopt;
    return std::string_view(v);
}

void serve_asset(WebKitURISchemeRequest* request, const PageSchemeHost& host) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::optional<Bytes> plain;
    // Only requests for the page origin with a path and an asset table are looked up; anything
    // else gets 404.
    if (is_page_origin(uri) && path && host.assets) plain = host.assets->lookup(path);
    if (!plain) return finish(request, 404, "text/plain; charset=utf-8", std::string("Not Found"));
    finish(request, 200, std::string(content_type_for(path)).c_str(), std::move(*plain));
}

// The body arrives as a stream; read it whole without blocking the loop.
struct BodyRead {
    GObjectPtr<WebKitURISchemeRequest> request;
    GObjectPtr<GInputStream> stream;
    std::string data;
    IpcCall call;
    PageSchemeHost* host;
    // The call's turn, taken when it was admitted; nothing is answered or routed before it comes.
    CallOrder::Place place;
};

// Runs `then` once every call that arrived before this one was handed on.
void in_turn(std::unique_ptr<BodyRead> read, std::function<void(std::unique_ptr<BodyRead>)> then) {
    PageSchemeHost* host = read->host;
    const CallOrder::Place place = read->place;
    // Held through a shared pointer so the waiting callback can carry the read until its turn.
    auto owned = std::make_shared<std::unique_ptr<BodyRead>>(std::move(read));
    host->calls.ready(place, [owned, then = std::move(then)] { then(std::move(*owned)); });
}

void refuse_in_turn(std::unique_ptr<BodyRead> read, int status, std::string why) {
    in_turn(std::move(read), [status, why = std::move(why)](std::unique_ptr<BodyRead> r) {
        refuse_request(r->request.get(), status, why);
    });
}

void dispatch_call(std::unique_ptr<BodyRead> read) {
    CommandArgs args;
    // Byte payloads pass unparsed, and an empty JSON body becomes null arguments rather than a
    // parse error.
    if (read->call.payload == PayloadKind::Bytes) {
        args = RawBytes(read->data.begin(), read->data.end());
    } else if (read->data.empty()) {
        args = Json(nullptr);
    } else {
        auto parsed = parse_page_json(read->data);
        if (!parsed) return refuse_request(read->request.get(), 400, parsed.error());
        args = std::move(parsed).value();
    }
    // Finished on the main loop, also when an install task answers from its
    // thread, and only after the page has run the events the command emitted.
    auto request = std::make_shared<GObjectPtr<WebKitURISchemeRequest>>(std::move(read->request));
    Responder respond = read->host->app->responder([request](CommandAnswer answer) {
        finish_answer(request->get(), answer);
        request->reset();
    });
    read->host->route(
        CommandRequest{std::move(read->call.command), std::move(args), read->host->app, std::move(respond)});
}

void on_body_chunk(GObject* source, GAsyncResult* result, gpointer data) {
    // Ownership comes back from the async read here; each exit below hands it on, or releases it
    // again for the next chunk.
    std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
    GError* error = nullptr;
    GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!chunk) {
        std::string why = std::string("the command's arguments could not be read: ") + (error ? error->message : "");
        if (error) g_error_free(error);
        return refuse_in_turn(std::move(read), 400, why);
    }
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
    // A zero-length chunk marks the end of the body, so the gathered data is dispatched in turn.
    if (size == 0) {
        g_bytes_unref(chunk);
        return in_turn(std::move(read), &dispatch_call);
    }
    if (read->data.size() + size > max_body_size) {
        g_bytes_unref(chunk);
        return refuse_in_turn(std::move(read), 413, "the command's arguments are too large");
    }
    read->data.append(bytes, size);
    g_bytes_unref(chunk);
    // Released because the next callback adopts the pointer; reads are chained one at a time until
    // the stream ends.
    BodyRead* next = read.release();
    g_input_stream_read_bytes_async(next->stream.get(), 64 * 1024, G_PRIORITY_DEFAULT, nullptr, &on_body_chunk, next);
}

void accept_call(WebKitURISchemeRequest* request, PageSchemeHost& host) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    WebKitWebView* caller_view = webkit_uri_scheme_request_get_web_view(request);
    const char* main_uri = host.main_view ? webkit_web_view_get_uri(host.main_view) : nullptr;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    IpcRequestFacts facts;
    facts.method = method ? method : "";
    facts.path = webkit_uri_scheme_request_get_path(request);
    facts.content_type = header(headers, "Content-Type");
    facts.origin = header(headers, "Origin");
    facts.referer = header(headers, "Referer");
    // After the window is gone main_view is null, so no call counts as coming from the main view.
    facts.from_main_view = host.main_view && caller_view == host.main_view;
    facts.main_view_uri = main_uri ? main_uri : "";
    auto call = admit_ipc_request(facts);
    // Refused at once with 403, taking no place in the order.
    if (!call) return refuse_request(request, 403, call.error());

    auto read = std::make_unique<BodyRead>();
    read->request = GObjectPtr<WebKitURISchemeRequest>::share(request);
    read->call = std::move(call).value();
    read->host = &host;
    // Taken before any body read starts, so calls are handled in arrival order even when a later,
    // shorter body finishes first.
    read->place = host.calls.take_place();
    read->stream = GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
    // Without a body stream the call is dispatched in turn with empty data, which becomes null
    // arguments.
    if (!read->stream) return in_turn(std::move(read), &dispatch_call);
    BodyRead* r = read.release();
    g_input_stream_read_bytes_async(r->stream.get(), 64 * 1024, G_PRIORITY_DEFAULT, nullptr, &on_body_chunk, r);
}

void on_page_request(WebKitURISchemeRequest* request, gpointer data) {
    auto& host = *static_cast<PageSchemeHost*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // Only paths is_ipc_path accepts reach command handling; every other request is served as an
    // asset.
    if (path && is_ipc_path(path)) return accept_call(request, host);
    serve_asset(request, host);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, PageSchemeHost* host) {
    const std::string scheme(page_scheme);
    // The host is kept as the handler's data with no destroy function, so it must outlive the
    // context.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), &on_page_request, host, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Marked secure and CORS-enabled for the engine, so its pages are treated as secure and may
    // send cross-origin requests to it.
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace tarnvik::shell
