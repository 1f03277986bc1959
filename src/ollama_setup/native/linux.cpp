#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ollama_setup/download_file.h"
#include "ollama_setup/environment.h"

namespace vorlane {

OllamaPlatform native_ollama_platform() {
#if defined(__aarch64__)
    return linux_ollama_platform("arm64");
#else
    return linux_ollama_platform("amd64");
#endif
}

namespace {

std::string system_error(int code = errno) { return std::strerror(code); }

class PosixDownloadFile final : public DownloadFile {
public:
    PosixDownloadFile(int fd, std::filesystem::path file) : m_fd(fd), m_file(std::move(file)) {}
    ~PosixDownloadFile() override {
        ::close(m_fd);
        ::unlink(m_file.c_str());
        ::rmdir(m_file.parent_path().c_str());
    }
    Status write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return make_error(system_error(n < 0 ? errno : EIO));
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return {};
    }
    Status finish() override {
        // The folder is the user's alone: nobody else can reach the file.
        (void)::fsync(m_fd);
        return {};
    }
    // The open file itself, also for a child process (it opens our
    // descriptor through /proc, not the name in the folder).
    std::filesystem::path open_name() const override {
        return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(m_fd);
    }

private:
    int m_fd;
    std::filesystem::path m_file;
};

}  // namespace

Result<std::filesystem::path> make_download_folder(const std::filesystem::path& temp) {
    std::error_code ec;
    std::filesystem::create_directories(temp, ec);
    if (ec) return make_error(ec.message());
    const std::filesystem::path base = temp / "Vorlane";
    if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) return make_error(system_error());
    // The shared /tmp lets anyone make "Vorlane" first, or a link by that name.
    struct stat info {};
    if (::lstat(base.c_str(), &info) != 0) return make_error(system_error());
    if (!S_ISDIR(info.st_mode)) return make_error(base.string() + " is not a folder");
    if (info.st_uid != ::geteuid()) return make_error(base.string() + " belongs to another user");
    if ((info.st_mode & 077) != 0 && ::chmod(base.c_str(), 0700) != 0) return make_error(system_error());
    std::string pattern = (base / "download-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return make_error(system_error());  // made 0700
    return std::filesystem::path(pattern);
}

Result<std::unique_ptr<DownloadFile>> create_download_file(const std::filesystem::path& folder,
                                                           const std::string& name) {
    const std::filesystem::path file = folder / name;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return make_error(system_error());
    return std::unique_ptr<DownloadFile>(std::make_unique<PosixDownloadFile>(fd, file));
}

}  // namespace vorlane
