// The Linux data protection against a real Secret Service (a GNOME keyring
// in a private D-Bus session, see run_with_secret_service.sh).

#include <gtest/gtest.h>

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/linux/data_protection_linux.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;

struct SecretServiceTest : ::testing::Test {
    fs::path key_dir = fs::temp_directory_path() / ("vorlane-ss-" + std::to_string(std::random_device{}()));
    void SetUp() override {
        if (std::getenv("VORLANE_SECRET_SERVICE_TEST") == nullptr)
            GTEST_SKIP() << "run through run_with_secret_service.sh";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(key_dir, ec);
    }
    std::unique_ptr<DataProtection> make() {
        LinuxDataProtectionOptions options;
        options.key_dir = key_dir;
        options.secret_service_bound = std::chrono::milliseconds(5000);
        return make_linux_data_protection(options);
    }
};

TEST_F(SecretServiceTest, KeyLivesInTheKeyringNotInAFile) {
    auto blob = make()->protect("sk-in-the-keyring", "entropy");
    ASSERT_TRUE(blob.ok()) << blob.error();
    EXPECT_FALSE(fs::exists(key_dir / kSealingKeyFileName));

    // A fresh instance (a later start) reads the same key from the keyring.
    auto plain = make()->unprotect(*blob, "entropy");
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(std::string(plain->begin(), plain->end()), "sk-in-the-keyring");
    EXPECT_FALSE(make()->unprotect(*blob, "other entropy").ok());

    // The keyring holds one item for the program: the key, never the secret.
    static const SecretSchema schema = {"org.vorlane.Vorlane.SealingKey",
                                        SECRET_SCHEMA_NONE,
                                        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    GError* error = nullptr;
    GList* items = secret_password_search_sync(&schema, SECRET_SEARCH_ALL, nullptr, &error, "purpose",
                                               "api-key-sealing", nullptr);
    ASSERT_EQ(error, nullptr) << error->message;
    EXPECT_EQ(g_list_length(items), 1u);
    g_list_free_full(items, g_object_unref);
    gchar* stored =
        secret_password_lookup_sync(&schema, nullptr, &error, "purpose", "api-key-sealing", nullptr);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::string(stored).size(), 64u);
    EXPECT_EQ(std::string(stored).find("sk-in-the-keyring"), std::string::npos);
    secret_password_free(stored);
}

TEST_F(SecretServiceTest, WithoutTheBusAKeyringBlobIsRefusedClearly) {
    auto blob = make()->protect("sk", "e");
    ASSERT_TRUE(blob.ok()) << blob.error();
    LinuxDataProtectionOptions options;
    options.key_dir = key_dir;
    options.use_secret_service = false;
    auto refused = make_linux_data_protection(options)->unprotect(*blob, "e");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("Secret Service"), std::string::npos) << refused.error();
}

}  // namespace
}  // namespace vorlane
