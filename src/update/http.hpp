#pragma once
// One blocking HTTPS GET with the whole body kept in memory.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace tarnvik::update {

struct HttpOptions {
    // Trusted in addition to the system's store; empty for the store alone.
    std::string extra_ca_file;
    // From the start of the request until the final response's headers are in.
    std::chrono::milliseconds response_timeout{30000};
    // From the final response's headers until the last byte of its body.
    std::chrono::milliseconds body_timeout{30000};
    // The most of a body kept in memory; past it the GET fails at Body.
    std::size_t max_body = std::size_t{1} << 20;
};

// Where a GET stopped.
enum class HttpStage {
    Request,  // no final response: connection, TLS, redirects, time-out
    Status,   // the final response's status is not 2xx
    Body,     // the final response came, reading its body failed
};

struct HttpError {
    HttpStage stage;
    // The client's description; for Status the code, a blank and its reason phrase.
    std::string description;
};

struct HttpResponse {
    long status = 0;
    std::string body;
    std::optional<HttpError> error;
};

// Follows up to 10 redirects over HTTPS only, sends Accept "*/*" and verifies
// the peer's certificate and host name.
HttpResponse http_get(const std::string& url, const HttpOptions& options);

}  // namespace tarnvik::update
