/*
 * Performs one blocking HTTPS GET through the dynamically loaded libcurl and keeps the final
 * response's body in memory. http_get fills a Transfer and hands its address to four callbacks.
 * on_header reads each header block to find the final response, meaning one that is neither
 * interim nor a followed redirect, and records when it arrived. on_body keeps only that response's
 * bytes, within the size limit. on_progress enforces the two deadlines, and add_extra_ca loads an
 * extra CA file into the TLS store. A callback stops curl by returning 0 or 1 and sets a flag,
 * which http_get checks after easy_perform to choose the error's stage and message.
 */
#include "update/http.hpp"

#include <cctype>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "update/libraries.hpp"
#include "update/reason.hpp"

namespace tarnvik::update {
namespace {

using Clock = std::chrono::steady_clock;

// The deleters carry the loaded function table because curl is reached through pointers in it, not
// through linked symbols.
struct CurlDeleter {
    const CurlLib* curl;
    void operator()(CURL* c) const { curl->easy_cleanup(c); }
};
struct SlistDeleter {
    const CurlLib* curl;
    void operator()(curl_slist* l) const { curl->slist_free_all(l); }
};

// One GET in flight. Curl hands every response of a redirect chain to the
// header callback; only the one it does not follow is the final response.
struct Transfer {
    const Libraries* libs = nullptr;
    CURL* curl = nullptr;
    const HttpOptions* options = nullptr;
    Clock::time_point started;
    // Set when the final response's headers end. From then on, on_header ignores further lines,
    // on_body keeps bytes instead of dropping them, and on_progress switches from the response
    // deadline to the body deadline.
    std::optional<Clock::time_point> final_at;
    long final_status = 0;
    // Cleared at every status line, so it describes only the headers of the response being read.
    bool location_seen = false;
    // These three flags record why a callback stopped curl; http_get checks them before curl's own
    // return code.
    bool status_refused = false;
    bool timed_out = false;
    bool too_large = false;
    std::string body;
};

// Only `text` is folded to lower case, so `prefix` must already be lower case; "Location: /x"
// matches "location:".
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    // Lines after the final response's headers are trailers and are accepted unread.
    if (t->final_at) return line.size();  // trailers
    if (line.starts_with("HTTP/")) {
        t->location_seen = false;
    } else if (starts_with_nocase(line, "location:")) {
        t->location_seen = true;
    } else if (line == "\r\n" || line == "\n") {
        long code = 0;
        t->libs->curl.easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &code);
        // Example: a 302 with a Location header is followed by curl, so its blank line is skipped;
        // a 302 without Location is final and is refused below.
        bool interim = code < 200;  // 1xx, or a proxy's CONNECT answer (0)
        bool followed = code >= 300 && code < 400 && t->location_seen;
        if (!interim && !followed) {
            t->final_at = Clock::now();
            t->final_status = code;
            if (code > 299) {
                // The status decides; the body is not read.
                t->status_refused = true;
                // Returning fewer bytes than were given makes curl abort the transfer; the flag
                // tells http_get the real reason.
                return 0;
            }
            // A body announced too large is not begun.
            curl_off_t length = -1;
            t->libs->curl.easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
            // A length of -1 means unknown and is not checked here; on_body still enforces the
            // limit chunk by chunk.
            if (length > 0 && static_cast<std::uint64_t>(length) > t->options->max_body) {
                t->too_large = true;
                return 0;
            }
        }
    }
    return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // Bodies of interim and followed responses are consumed and dropped.
    if (!t->final_at) return size * count;
    // No underflow: body.size() never exceeds max_body because every append is checked first.
    // Example: a limit of 4096 with 4000 kept and a 200-byte chunk gives 200 > 96, so the body is
    // too large.
    if (size * count > t->options->max_body - t->body.size()) {
        t->too_large = true;
        return 0;
    }
    t->body.append(data, size * count);
    return size * count;
}

// Curl calls this about once a second even while nothing arrives, so it
// carries both limits: one until the final response, one for its body.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // Before the final headers, time counts from the request's start; after them, it counts from
    // their arrival.
    auto deadline = t->final_at ? *t->final_at + t->options->body_timeout : t->started + t->options->response_timeout;
    if (Clock::now() < deadline) return 0;
    t->timed_out = true;
    // A non-zero return makes curl abort; timed_out lets http_get report a time-out instead of an
    // abort.
    return 1;
}

CURLcode add_extra_ca(CURL*, void* ssl_ctx, void* user) {
    const auto* t = static_cast<const Transfer*>(user);
    X509_STORE* store = t->libs->ssl.ctx_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
    // X509_STORE_load_file returns 1 on success; anything else fails the TLS setup before the
    // handshake.
    if (t->libs->crypto.x509_store_load_file(store, t->options->extra_ca_file.c_str()) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

std::string size_text(std::size_t bytes) {
    // Example: 1048576 gives "1 MiB", 4096 gives "4 KiB", 1000 gives "1000 bytes".
    if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string duration_text(std::chrono::milliseconds d) {
    // Example: 30000 gives "30 s", 1500 gives "1500 ms".
    if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
    return std::to_string(d.count()) + " ms";
}

void init_curl_once(const CurlLib& curl) {
    static std::once_flag once;
    // call_once runs the global init a single time even when the first GETs start concurrently.
    std::call_once(once, [&] { curl.global_init(CURL_GLOBAL_DEFAULT); });
}

HttpResponse failed(HttpStage stage, std::string description) {
    HttpResponse r;
    r.error = HttpError{stage, std::move(description)};
    return r;
}

}  // namespace

HttpResponse http_get(const std::string& url, const HttpOptions& options) {
    auto libs = libraries();
    // A library that cannot be loaded counts as a failure before any response.
    if (!libs) return failed(HttpStage::Request, libs.error());
    const CurlLib& lib = libs.value()->curl;
    init_curl_once(lib);
    std::unique_ptr<CURL, CurlDeleter> curl(lib.easy_init(), CurlDeleter{&lib});
    if (!curl) return failed(HttpStage::Request, "could not create an HTTP client");
    std::unique_ptr<curl_slist, SlistDeleter> headers(lib.slist_append(nullptr, "Accept: */*"), SlistDeleter{&lib});

    Transfer t;
    t.libs = libs.value();
    t.curl = curl.get();
    t.options = &options;
    // curl writes its message here during easy_perform, so the buffer must live until the result
    // is read below.
    char errbuf[CURL_ERROR_SIZE] = {};

    CURL* c = curl.get();
    lib.easy_setopt(c, CURLOPT_URL, url.c_str());
    lib.easy_setopt(c, CURLOPT_HTTPGET, 1L);
    lib.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // Both the first URL and every redirect are limited to https.
    lib.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    lib.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    lib.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    lib.easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    lib.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    lib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    // Only the connection phase uses curl's timeout; the full response limit is enforced by
    // on_progress.
    lib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.response_timeout.count()));
    lib.easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    lib.easy_setopt(c, CURLOPT_HEADERDATA, &t);
    lib.easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    lib.easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // The progress callback is called only when NOPROGRESS is 0.
    lib.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    lib.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    lib.easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    if (!options.extra_ca_file.empty()) {
        // curl refuses this option when its TLS backend cannot take it, so the GET fails before
        // connecting instead of running without the extra CA.
        if (lib.easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, add_extra_ca) != CURLE_OK)
            return failed(HttpStage::Request, "the TLS library cannot take an extra certificate authority");
        lib.easy_setopt(c, CURLOPT_SSL_CTX_DATA, &t);
    }

    t.started = Clock::now();
    CURLcode rc = lib.easy_perform(c);
    // Whether the final headers arrived decides if a plain curl error is reported at Request or at
    // Body.
    HttpStage stage = t.final_at ? HttpStage::Body : HttpStage::Request;

    // The flags come before rc because an abort by a callback leaves only a generic curl error in
    // rc.
    if (t.status_refused) return failed(HttpStage::Status, status_text(t.final_status));
    if (t.too_large)
        return failed(HttpStage::Body, "the body is larger than the limit of " + size_text(options.max_body));
    if (t.timed_out) {
        auto limit = t.final_at ? options.body_timeout : options.response_timeout;
        return failed(
            stage, std::string(lib.easy_strerror(CURLE_OPERATION_TIMEDOUT)) + " (limit " + duration_text(limit) + ")");
    }
    if (rc != CURLE_OK) return failed(stage, errbuf[0] ? std::string(errbuf) : lib.easy_strerror(rc));

    long code = 0;
    lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    // Rechecked from curl so a body is only ever returned with a 2xx status.
    if (code < 200 || code > 299) return failed(HttpStage::Status, status_text(code));

    HttpResponse r;
    r.status = code;
    r.body = std::move(t.body);
    return r;
}

}  // namespace tarnvik::update
