// The token item in the Secret Service. SecretStoreKeyring runs under
// with_keyring.sh (a private bus and keyring); SecretStoreUnreachable runs in
// a process of its own with no bus to reach.
#include "shell/secret_store.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

using tarnvik::shell::SecretStore;

namespace {

// How many items of a schema the keyring holds, asked of the Secret Service
// over D-Bus itself rather than through the library under test.
int items_of(const std::string& schema_name) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return -1;
    }
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", schema_name.c_str());
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SearchItems",
        g_variant_new("(a{ss})", &attributes), G_VARIANT_TYPE("(aoao)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return -1;
    }
    GVariant* unlocked = g_variant_get_child_value(reply, 0);
    GVariant* locked = g_variant_get_child_value(reply, 1);
    const int count = static_cast<int>(g_variant_n_children(unlocked) + g_variant_n_children(locked));
    g_variant_unref(unlocked);
    g_variant_unref(locked);
    g_variant_unref(reply);
    return count;
}

class SecretStoreKeyring : public ::testing::Test {
protected:
    void SetUp() override {
        // Never against the user's own keyring.
        const char* guard = getenv("TARNVIK_TEST_KEYRING");
        ASSERT_TRUE(guard && std::string(guard) == "1") << "run through tests/shell/with_keyring.sh";
        ASSERT_TRUE(store.remove().ok());
        ASSERT_TRUE(other.remove().ok());
    }

    SecretStore store;
    SecretStore other{"io.tarnvik.Tarnvik.other-test-item"};
};

TEST_F(SecretStoreKeyring, NothingKeptReadsNoneAndRemovesCleanly) {
    auto read = store.read();
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_FALSE(read.value().has_value());
    auto removed = store.remove();
    EXPECT_TRUE(removed.ok()) << removed.error();
}

TEST_F(SecretStoreKeyring, KeepReplacesTheOneItem) {
    ASSERT_TRUE(store.keep("first-token").ok());
    auto kept = store.keep("second-token");
    ASSERT_TRUE(kept.ok()) << kept.error();

    auto read = store.read();
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), std::optional<std::string>("second-token"));
    EXPECT_EQ(items_of(store.schema_name()), 1);
    // A fresh object reads what the keyring holds, not a copy of its own.
    EXPECT_EQ(SecretStore().read().value(), std::optional<std::string>("second-token"));
}

TEST_F(SecretStoreKeyring, TokensComeBackByteForByte) {
    const std::string tokens[] = {
        "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiI0MiJ9.c2lnbmF0dXJl",
        "  blanks around  ",
        "t\u00f6k\u20acn \U0001F511",
        "line\nbreak\ttab",
        std::string(4096, 'x'),
    };
    for (const auto& token : tokens) {
        SCOPED_TRACE(token.substr(0, 40));
        ASSERT_TRUE(store.keep(token).ok());
        auto read = store.read();
        ASSERT_TRUE(read.ok()) << read.error();
        EXPECT_EQ(read.value(), std::optional<std::string>(token));
    }
}

TEST_F(SecretStoreKeyring, RemoveLeavesNoneAndTouchesNoOtherSchema) {
    ASSERT_TRUE(store.keep("ours").ok());
    ASSERT_TRUE(other.keep("theirs").ok());
    EXPECT_EQ(store.read().value(), std::optional<std::string>("ours"));

    auto removed = store.remove();
    ASSERT_TRUE(removed.ok()) << removed.error();
    EXPECT_EQ(store.read().value(), std::nullopt);
    EXPECT_EQ(items_of(store.schema_name()), 0);
    EXPECT_EQ(other.read().value(), std::optional<std::string>("theirs"));
}

TEST_F(SecretStoreKeyring, RefusesTextThatWouldNotComeBackWhole) {
    ASSERT_TRUE(store.keep("earlier").ok());
    const std::string refused[] = {std::string("cut\0here", 8), "bad\xff\xfe utf-8"};
    for (const auto& token : refused) {
        auto kept = store.keep(token);
        ASSERT_FALSE(kept.ok());
        EXPECT_EQ(kept.error(), "Failed to keep the token: it is not valid UTF-8 text");
    }
    EXPECT_EQ(store.read().value(), std::optional<std::string>("earlier"));
}

TEST(SecretStoreUnreachable, EveryOperationFailsWithItsLeadIn) {
    const char* guard = getenv("TARNVIK_TEST_NO_BUS");
    ASSERT_TRUE(guard && std::string(guard) == "1") << "run alone, as CTest's secret_store_unreachable does";
    // A bus address that leads nowhere, set before the first libsecret call.
    const auto dir = std::filesystem::temp_directory_path() / ("tarnvik-no-bus-" + std::to_string(getpid()));
    ASSERT_EQ(setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "bus").string()).c_str(), 1), 0);

    SecretStore store;
    const auto check = [](const tarnvik::Result<void>& result, const std::string& lead_in) {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().rfind(lead_in, 0), 0u) << result.error();
        EXPECT_GT(result.error().size(), lead_in.size()) << "no reason after the lead-in";
    };
    check(store.keep("token"), "Failed to keep the token: ");
    check(store.remove(), "Failed to remove the token: ");
    auto read = store.read();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().rfind("Failed to read the token: ", 0), 0u) << read.error();
}

}  // namespace
