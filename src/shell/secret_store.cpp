/*
 * Keeps one token in the desktop's secret store through libsecret's blocking calls. Each method
 * builds a schema from the stored name and addresses the item by the single attribute "item" with
 * a fixed value, so keep, read and remove all reach the same item. The GError and the returned
 * password sit in unique_ptrs, so every return path frees them, and failures become error results
 * carrying the store's message.
 */
#include "shell/secret_store.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <utility>

#include "lib/build_settings.hpp"

namespace tarnvik::shell {
namespace {

constexpr const char* kAttribute = "item";
constexpr const char* kAttributeValue = "theme-server-token";
constexpr const char* kLabel = "Tarnvik theme-server token";

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct PasswordFree {
    // Wipes the copy before freeing it.
    void operator()(gchar* password) const { secret_password_free(password); }
};
using PasswordPtr = std::unique_ptr<gchar, PasswordFree>;

// The schema keeps a pointer into `name`, so it is good only while that string lives unchanged;
// callers pass schema_name_. The entry with a null name ends the attribute list.
SecretSchema schema_for(const std::string& name) {
    SecretSchema schema{};
    schema.name = name.c_str();
    schema.flags = SECRET_SCHEMA_NONE;
    schema.attributes[0] = {kAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
    return schema;
}

// Owning `raw` here frees it on every path; a null error, as after a false result with no reason,
// gets a fixed text.
Error failure(const char* lead_in, GError* raw) {
    ErrorPtr error(raw);
    return make_error(std::string(lead_in) + ": " + (error ? error->message : "the secret store gave no reason"));
}

}  // namespace

SecretStore::SecretStore(std::string schema_name) : schema_name_(std::move(schema_name)) {}

std::string SecretStore::default_schema_name() { return std::string(build_settings::app_id) + ".token"; }

Result<void> SecretStore::keep(const std::string& token) const {
    // The store keeps text: a NUL would cut the token short and invalid UTF-8
    // would be refused later, so neither goes in.
    if (!g_utf8_validate(token.data(), static_cast<gssize>(token.size()), nullptr)) {
        return make_error("Failed to keep the token: it is not valid UTF-8 text");
    }
    const SecretSchema schema = schema_for(schema_name_);
    GError* error = nullptr;
    // libsecret replaces an item whose attributes match, so a second keep overwrites the first.
    const gboolean stored = secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, kLabel, token.c_str(),
                                                       nullptr, &error, kAttribute, kAttributeValue, nullptr);
    if (!stored || error) return failure("Failed to keep the token", error);
    return success();
}

Result<std::optional<std::string>> SecretStore::read() const {
    const SecretSchema schema = schema_for(schema_name_);
    GError* error = nullptr;
    PasswordPtr password(secret_password_lookup_sync(&schema, nullptr, &error, kAttribute, kAttributeValue, nullptr));
    if (error) return failure("Failed to read the token", error);
    // A null password with no error means no item matched.
    if (!password) return std::optional<std::string>();
    // The text is copied into the string before the PasswordPtr frees the store's copy.
    return std::optional<std::string>(password.get());
}

Result<void> SecretStore::remove() const {
    const SecretSchema schema = schema_for(schema_name_);
    GError* error = nullptr;
    // False without an error means there was nothing to remove.
    secret_password_clear_sync(&schema, nullptr, &error, kAttribute, kAttributeValue, nullptr);
    if (error) return failure("Failed to remove the token", error);
    return success();
}

}  // namespace tarnvik::shell
