#include "platform/linux/data_protection_linux.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/format.h"
#include "platform/known_folders.h"

namespace vorlane {

namespace fs = std::filesystem;

namespace {

// Blob layout: version, key source, 12-byte nonce, cipher text, 16-byte tag.
constexpr std::uint8_t kBlobVersion = 1;
constexpr std::uint8_t kSourceSecretService = 1;
constexpr std::uint8_t kSourceKeyFile = 2;
constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kHeaderSize = 2 + kNonceSize;

// Wiped on destruction so a key never lingers in freed memory.
struct Key {
    std::array<std::uint8_t, kKeySize> bytes{};
    ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

std::string openssl_error(const char* what) {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return what;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return fill("{}: {}", what, text);
}

std::string to_hex(const std::uint8_t* data, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

bool from_hex(std::string_view text, Key& key) {
    if (text.size() != kKeySize * 2) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < kKeySize; ++i) {
        int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        key.bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return true;
}

Status random_key(Key& key) {
    if (RAND_bytes(key.bytes.data(), static_cast<int>(key.bytes.size())) != 1)
        return make_error(openssl_error("no random bytes for a new key"));
    return {};
}

// --- Secret Service ------------------------------------------------------------

const SecretSchema* sealing_schema() {
    static const SecretSchema schema = {
        "org.vorlane.Vorlane.SealingKey",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

constexpr const char* kPurpose = "api-key-sealing";

// Without an address, GIO would try to autolaunch a bus (dbus-launch on X11);
// we never start one, so no address means no Secret Service.
bool session_bus_configured() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    std::error_code ec;
    return fs::is_socket(fs::path(runtime) / "bus", ec);
}

struct SecretCall {
    GCancellable* cancellable = g_cancellable_new();
    ~SecretCall() { g_object_unref(cancellable); }
};

// Runs `work` on its own thread and waits at most `bound`. On time-out the
// call is cancelled and left to finish on its own; it owns everything it uses.
template <typename Work>
Result<std::optional<std::string>> bounded(std::chrono::milliseconds bound, Work work) {
    auto call = std::make_shared<SecretCall>();
    auto promise = std::make_shared<std::promise<Result<std::optional<std::string>>>>();
    auto future = promise->get_future();
    std::thread([call, promise, work = std::move(work)]() mutable {
        promise->set_value(work(call->cancellable));
    }).detach();
    if (future.wait_for(bound) != std::future_status::ready) {
        g_cancellable_cancel(call->cancellable);
        return make_error("the Secret Service did not answer in time");
    }
    return future.get();
}

std::string take_gerror(GError* error, const char* fallback) {
    std::string text = error != nullptr && error->message != nullptr ? error->message : fallback;
    if (error != nullptr) g_error_free(error);
    return text;
}

// The stored key as hex text, nullopt when the service holds none.
Result<std::optional<std::string>> secret_lookup(std::chrono::milliseconds bound) {
    return bounded(bound, [](GCancellable* cancellable) -> Result<std::optional<std::string>> {
        GError* error = nullptr;
        gchar* value =
            secret_password_lookup_sync(sealing_schema(), cancellable, &error, "purpose", kPurpose, nullptr);
        if (error != nullptr) return make_error(take_gerror(error, "Secret Service look-up failed"));
        if (value == nullptr) return std::optional<std::string>();
        std::string text(value);
        secret_password_free(value);
        return std::optional<std::string>(std::move(text));
    });
}

Status secret_store(std::chrono::milliseconds bound, const std::string& hex) {
    // The copy the worker thread owns is wiped whenever the worker ends.
    std::shared_ptr<std::string> owned(new std::string(hex), [](std::string* text) {
        OPENSSL_cleanse(text->data(), text->size());
        delete text;
    });
    auto stored = bounded(bound, [owned](GCancellable* cancellable) -> Result<std::optional<std::string>> {
        GError* error = nullptr;
        gboolean ok =
            secret_password_store_sync(sealing_schema(), SECRET_COLLECTION_DEFAULT, "Vorlane sealing key",
                                       owned->c_str(), cancellable, &error, "purpose", kPurpose, nullptr);
        if (!ok || error != nullptr)
            return make_error(take_gerror(error, "Secret Service refused to store the key"));
        return std::optional<std::string>();
    });
    VORLANE_TRY(stored);
    return {};
}

// --- Key file -------------------------------------------------------------------

Status check_private(const fs::path& path, const struct stat& info) {
    if (info.st_uid != geteuid())
        return make_error(fill("key file {} belongs to another user", path.string()));
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return make_error(fill("key file {} is accessible to other users", path.string()));
    return {};
}

Status read_key_file(const fs::path& path, Key& key) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return make_error(fill("cannot read key file {}: {}", path.string(), std::strerror(errno)));
    struct stat info {};
    Status status;
    if (fstat(fd, &info) != 0) {
        status = make_error(fill("cannot read key file {}: {}", path.string(), std::strerror(errno)));
    } else if (auto owned = check_private(path, info); !owned) {
        status = owned;
    } else {
        std::array<char, kKeySize * 2 + 1> text{};
        ssize_t n = ::read(fd, text.data(), text.size());
        if (n != static_cast<ssize_t>(kKeySize * 2) ||
            !from_hex(std::string_view(text.data(), kKeySize * 2), key))
            status = make_error(fill("key file {} is damaged", path.string()));
        OPENSSL_cleanse(text.data(), text.size());
    }
    ::close(fd);
    return status;
}

// The key file's key, created on first use. A new key is written to a private
// temporary file and linked into place, so two processes creating it at once
// agree on one key and nobody ever reads a half-written file.
Status key_file_key(const fs::path& dir, bool create, Key& key) {
    if (dir.empty()) return make_error("no local data folder for the key file");
    const fs::path path = dir / kSealingKeyFileName;
    if (::access(path.c_str(), F_OK) == 0 || !create) return read_key_file(path, key);

    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return make_error(fill("cannot create key folder {}: {}", dir.string(), ec.message()));
    ::chmod(dir.c_str(), 0700);

    Key fresh;
    VORLANE_TRY(random_key(fresh));
    std::string temp = (dir / (std::string(kSealingKeyFileName) + ".XXXXXX")).string();
    int fd = mkstemp(temp.data());  // mode 0600
    if (fd < 0)
        return make_error(fill("cannot create key file in {}: {}", dir.string(), std::strerror(errno)));
    std::string hex = to_hex(fresh.bytes.data(), fresh.bytes.size());
    bool written = ::write(fd, hex.data(), hex.size()) == static_cast<ssize_t>(hex.size()) && fsync(fd) == 0;
    OPENSSL_cleanse(hex.data(), hex.size());
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        return make_error(fill("cannot write key file in {}: {}", dir.string(), std::strerror(errno)));
    }
    int linked = ::link(temp.c_str(), path.c_str());
    int link_errno = errno;
    ::unlink(temp.c_str());
    if (linked != 0 && link_errno != EEXIST)
        return make_error(fill("cannot create key file {}: {}", path.string(), std::strerror(link_errno)));
    // Whoever linked first won; everyone uses the file's key.
    return read_key_file(path, key);
}

// --- AES-256-GCM --------------------------------------------------------------

struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

Result<Bytes> seal(const Key& key, std::uint8_t source, std::string_view plain, std::string_view aad) {
    if (plain.size() > static_cast<std::size_t>(INT32_MAX) - 64 ||
        aad.size() > static_cast<std::size_t>(INT32_MAX))
        return make_error("the secret is too large");
    Bytes blob(kHeaderSize + plain.size() + kTagSize);
    blob[0] = kBlobVersion;
    blob[1] = source;
    if (RAND_bytes(blob.data() + 2, kNonceSize) != 1)
        return make_error(openssl_error("no random bytes for the nonce"));
    CipherContext c;
    int len = 0;
    if (c.ctx == nullptr || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.bytes.data(), blob.data() + 2) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) != 1 ||
        EVP_EncryptUpdate(c.ctx, blob.data() + kHeaderSize, &len,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(c.ctx, blob.data() + kHeaderSize + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize,
                            blob.data() + kHeaderSize + plain.size()) != 1)
        return make_error(openssl_error("AES-256-GCM encryption failed"));
    return blob;
}

Result<Bytes> open_sealed(const Key& key, const Bytes& blob, std::string_view aad) {
    const std::size_t text_size = blob.size() - kHeaderSize - kTagSize;
    Bytes plain(text_size);
    CipherContext c;
    int len = 0, tail = 0;
    bool ok = c.ctx != nullptr &&
              EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.bytes.data(), blob.data() + 2) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                                static_cast<int>(aad.size())) == 1 &&
              EVP_DecryptUpdate(c.ctx, plain.data(), &len, blob.data() + kHeaderSize,
                                static_cast<int>(text_size)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize,
                                  const_cast<std::uint8_t*>(blob.data() + kHeaderSize + text_size)) == 1 &&
              EVP_DecryptFinal_ex(c.ctx, plain.data() + len, &tail) == 1;
    ERR_clear_error();
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return make_error(
            "the data does not open with this user's key (another user or computer, damaged data, "
            "or other entropy)");
    }
    return plain;
}

class LinuxDataProtection final : public DataProtection {
public:
    explicit LinuxDataProtection(LinuxDataProtectionOptions options) : m_options(std::move(options)) {}

    Result<Bytes> protect(std::string_view plain, std::string_view entropy) const override {
        Key key;
        std::string service_failure;
        if (m_options.use_secret_service && session_bus_configured()) {
            auto found = service_key(true, key);
            if (found) return seal(key, kSourceSecretService, plain, entropy);
            service_failure = found.error();
        }
        auto file = key_file_key(m_options.key_dir, true, key);
        if (!file) {
            if (service_failure.empty()) return std::move(file).take_error();
            return make_error(fill("{}; {}", service_failure, file.error()));
        }
        return seal(key, kSourceKeyFile, plain, entropy);
    }

    // The cipher, whichever store holds its key (the Secret Service or the key file).
    std::string_view mechanism() const override { return kLinuxSealingMechanism; }

    Result<Bytes> unprotect(const Bytes& blob, std::string_view entropy) const override {
        if (blob.size() < kHeaderSize + kTagSize || blob[0] != kBlobVersion)
            return make_error("the data is not a sealed secret of this program");
        Key key;
        if (blob[1] == kSourceSecretService) {
            if (!m_options.use_secret_service || !session_bus_configured())
                return make_error(
                    "the data was sealed with the Secret Service key, and no session bus is available");
            VORLANE_TRY(service_key(false, key));
        } else if (blob[1] == kSourceKeyFile) {
            VORLANE_TRY(key_file_key(m_options.key_dir, false, key));
        } else {
            return make_error("the data is not a sealed secret of this program");
        }
        return open_sealed(key, blob, entropy);
    }

private:
    // The Secret Service key; with `create`, a missing one is made and stored.
    Status service_key(bool create, Key& key) const {
        // One process-wide creation at a time, so two threads never store two keys.
        static std::mutex creating;
        std::lock_guard lock(creating);
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto stored = secret_lookup(m_options.secret_service_bound);
            if (!stored) return std::move(stored).take_error();
            if (stored->has_value()) {
                bool ok = from_hex(**stored, key);
                OPENSSL_cleanse((*stored)->data(), (*stored)->size());
                if (!ok) return make_error("the Secret Service holds a damaged sealing key");
                return {};
            }
            if (!create || attempt > 0) return make_error("the Secret Service holds no sealing key");
            Key fresh;
            VORLANE_TRY(random_key(fresh));
            std::string hex = to_hex(fresh.bytes.data(), fresh.bytes.size());
            auto put = secret_store(m_options.secret_service_bound, hex);
            OPENSSL_cleanse(hex.data(), hex.size());
            VORLANE_TRY(put);
            // Read it back: if another process stored its key at the same
            // moment, both use whichever the service kept.
        }
        return make_error("the Secret Service holds no sealing key");
    }

    LinuxDataProtectionOptions m_options;
};

}  // namespace

std::unique_ptr<DataProtection> make_linux_data_protection(LinuxDataProtectionOptions options) {
    return std::make_unique<LinuxDataProtection>(std::move(options));
}

std::unique_ptr<DataProtection> make_system_data_protection(const KnownFolders& folders) {
    LinuxDataProtectionOptions options;
    // Never a shared folder such as /tmp: without a local data folder there is no key file.
    if (auto base = folders.local_app_data()) options.key_dir = *base / "Vorlane";
    return make_linux_data_protection(std::move(options));
}

}  // namespace vorlane
