#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "data_protection_checks.h"
#include "platform/linux/data_protection_linux.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
    fs::path path = fs::temp_directory_path() / ("vorlane-dp-" + std::to_string(std::random_device{}()));
    TempFolder() { fs::create_directories(path); }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

using testing::text_of;

// No Secret Service: the key file alone, as on a machine without a session bus.
std::unique_ptr<DataProtection> key_file_only(const fs::path& dir) {
    LinuxDataProtectionOptions options;
    options.key_dir = dir;
    options.use_secret_service = false;
    return make_linux_data_protection(options);
}

TEST(LinuxDataProtectionTest, KeyFileSealsForThisUserAndEntropyOnly) {
    TempFolder home;
    const fs::path dir = home.path / "local" / "Vorlane";
    auto protection = key_file_only(dir);
    const std::string secret = "sk-\xC3\xA9-secret";
    Bytes blob = testing::expect_seals_for_entropy_only(*protection, secret);
    ASSERT_FALSE(blob.empty());
    EXPECT_EQ(protection->mechanism(), "AES-256-GCM");  // what the error texts name on Linux

    // The key file and its folder are private.
    struct stat info {};
    ASSERT_EQ(stat((dir / kSealingKeyFileName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);

    // A second instance (a later start) opens it; two seals differ (fresh nonce);
    // another user's key does not.
    EXPECT_TRUE(key_file_only(dir)->unprotect(blob, "entropy-one").ok());
    EXPECT_NE(text_of(*protection->protect(secret, "entropy-one")), text_of(blob));
    TempFolder other;
    EXPECT_FALSE(key_file_only(other.path)->unprotect(blob, "entropy-one").ok());

    // Any changed bit fails authentication (wine's DPAPI, for one, does not check).
    for (std::size_t at : {std::size_t{1}, std::size_t{5}, blob.size() / 2, blob.size() - 1}) {
        Bytes flipped = blob;
        flipped[at] ^= 1;
        EXPECT_FALSE(protection->unprotect(flipped, "entropy-one").ok()) << at;
    }
}

TEST(LinuxDataProtectionTest, RefusesAKeyFileOthersCanRead) {
    TempFolder home;
    auto protection = key_file_only(home.path);
    auto blob = protection->protect("x", "e");
    ASSERT_TRUE(blob.ok());
    fs::permissions(home.path / kSealingKeyFileName, fs::perms::group_read, fs::perm_options::add);
    auto refused = protection->unprotect(*blob, "e");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("accessible to other users"), std::string::npos) << refused.error();
}

TEST(LinuxDataProtectionTest, ConcurrentFirstUsesAgreeOnOneKey) {
    TempFolder home;
    std::vector<Bytes> blobs(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < blobs.size(); ++i)
        threads.emplace_back(
            [&, i] { blobs[i] = key_file_only(home.path)->protect("same", "e").value_or(Bytes{}); });
    for (auto& t : threads) t.join();
    for (const auto& blob : blobs) {
        auto plain = key_file_only(home.path)->unprotect(blob, "e");
        ASSERT_TRUE(plain.ok()) << plain.error();
        EXPECT_EQ(text_of(*plain), "same");
    }
}

// Restores an environment variable when the test ends.
struct SavedEnv {
    std::string name;
    std::optional<std::string> value;
    explicit SavedEnv(std::string n) : name(std::move(n)) {
        if (const char* v = std::getenv(name.c_str())) value = v;
    }
    ~SavedEnv() {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

TEST(LinuxDataProtectionTest, NoSessionBusFallsBackToTheKeyFileAtOnce) {
    SavedEnv bus("DBUS_SESSION_BUS_ADDRESS"), runtime("XDG_RUNTIME_DIR");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    TempFolder home;
    LinuxDataProtectionOptions options;
    options.key_dir = home.path;
    auto protection = make_linux_data_protection(options);
    const auto start = std::chrono::steady_clock::now();
    auto blob = protection->protect("k", "e");
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(blob.ok()) << blob.error();
    EXPECT_LT(took, std::chrono::milliseconds(1000));  // no bus is never waited for
    EXPECT_TRUE(fs::exists(home.path / kSealingKeyFileName));
    EXPECT_TRUE(protection->unprotect(*blob, "e").ok());
}

TEST(LinuxDataProtectionTest, ASilentSessionBusCostsNoMoreThanTheBound) {
    // A socket that accepts connections and never answers: the worst bus.
    TempFolder home;
    const fs::path socket_path = home.path / "bus";
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);

    SavedEnv bus("DBUS_SESSION_BUS_ADDRESS");
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket_path.string()).c_str(), 1);
    LinuxDataProtectionOptions options;
    options.key_dir = home.path / "keys";
    options.secret_service_bound = std::chrono::milliseconds(300);
    auto protection = make_linux_data_protection(options);
    const auto start = std::chrono::steady_clock::now();
    auto blob = protection->protect("k", "e");
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(blob.ok()) << blob.error();
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    EXPECT_TRUE(fs::exists(home.path / "keys" / kSealingKeyFileName));
    EXPECT_TRUE(protection->unprotect(*blob, "e").ok());  // the key file's blob needs no bus
    close(listener);
}

}  // namespace
}  // namespace vorlane
