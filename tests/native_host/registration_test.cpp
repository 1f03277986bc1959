#include "native_host/registration.h"
#include "native_host/names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/json.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace vorlane {
namespace {

namespace fs = std::filesystem;

class TempFolders final : public KnownFolders {
public:
    TempFolders() { fs::create_directories(root); }
    ~TempFolders() override {
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, ec);
        fs::remove_all(root, ec);
    }
    std::optional<fs::path> executable_path() const override { return exe; }
    std::optional<fs::path> roaming_app_data() const override { return root / "config"; }
    std::optional<fs::path> local_app_data() const override { return local; }
    std::optional<fs::path> user_programs() const override { return root / "programs"; }
    fs::path temp_dir() const override { return root / "tmp"; }
    std::optional<fs::path> home_dir() const override { return root / "home"; }

    fs::path root = fs::temp_directory_path() / ("vorlane-reg-" + std::to_string(std::random_device{}()));
    std::optional<fs::path> exe = fs::path("/opt/vorlane/vorlane");
    std::optional<fs::path> local = root / "data";
};

class RecordingEntries final : public BrowserHostEntries {
public:
    void write_entries(const fs::path& chromium, const fs::path& firefox) override {
        ++calls;
        chromium_manifest = chromium;
        firefox_manifest = firefox;
    }
    int calls = 0;
    fs::path chromium_manifest, firefox_manifest;
};

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kBuiltIn = "chrome-extension://mhkdpgnbaciolejfmhkdpgnbaciolejf/";

TEST(AllowedOrigins, ReadsExtraOriginsLineByLine) {
    EXPECT_EQ(build_allowed_origins(nullptr), std::vector<std::string>{kBuiltIn});
    std::string id(32, 'b');
    std::string text = "# comment\n\n" + id + "\r\n" + id + "\nchrome-extension://" + id +
                       "\n  #also skipped\n" + kBuiltIn + "\n  \t" + std::string(32, 'c') + " \n" +
                       "chrome-extension://" + std::string(32, 'd') + "/";
    EXPECT_EQ(build_allowed_origins(&text),
              (std::vector<std::string>{kBuiltIn, "chrome-extension://" + id + "/",
                                        "chrome-extension://" + std::string(32, 'c') + "/",
                                        "chrome-extension://" + std::string(32, 'd') + "/"}));
}

// Chromium refuses the whole manifest for one malformed origin, which would cut
// off every extension: such lines are skipped, each with one warning.
TEST(AllowedOrigins, OnlyWellFormedExtensionOriginsAreWritten) {
    const std::string id(32, 'p');
    const char* bad[] = {"*",
                         "https://example.com",
                         "chrome-extension://",
                         "chrome-extension:///",
                         "Chrome-Extension://x/",
                         "abcdefghijklmnopabcdefghijklmnoq",
                         "abcdefghijklmnopabcdefghijklmno",
                         "ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP",
                         "chrome-extension://abcdefghijklmnopabcdefghijklmnop/path",
                         "chrome-extension://abcdefghijklmnop abcdefghijklmnop/"};
    std::string text = id + "\n";
    for (const char* line : bad) text += std::string(line) + "\n";
    text += "chrome-extension://" + std::string(32, 'a') + "\n";
    std::vector<std::string> warnings;
    auto origins = build_allowed_origins(&text, [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_EQ(origins, (std::vector<std::string>{kBuiltIn, "chrome-extension://" + id + "/",
                                                 "chrome-extension://" + std::string(32, 'a') + "/"}));
    ASSERT_EQ(warnings.size(), std::size(bad));
    EXPECT_EQ(warnings[0],
              "extra_origins.txt line 2: \"*\" is not an extension id or origin (32 letters a to p); "
              "it was skipped");
    for (const auto& origin : origins) EXPECT_TRUE(is_extension_origin(origin)) << origin;

    std::string long_line(5000, 'z');
    warnings.clear();
    build_allowed_origins(&long_line, [&](const std::string& w) { warnings.push_back(w); });
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_LT(warnings[0].size(), 200u);  // the line is quoted by its start only
}

TEST(Manifests, ArePrettyJsonWithEscapedPathAndNoFinalLineBreak) {
    EXPECT_EQ(build_chromium_manifest("C:\\Program Files\\Vörlane\\vorlane.exe", {kBuiltIn}),
              "{\n"
              "  \"allowed_origins\": [\n"
              "    \"" +
                  kBuiltIn +
                  "\"\n"
                  "  ],\n"
                  "  \"description\": \"Vorlane Desktop Companion Native Messaging Host\",\n"
                  "  \"name\": \"com.pellmoorstudios.vorlane\",\n"
                  "  \"path\": \"C:\\\\Program Files\\\\Vörlane\\\\vorlane.exe\",\n"
                  "  \"type\": \"stdio\"\n"
                  "}");
    EXPECT_EQ(build_firefox_manifest("/opt/\"v\"\x01"),
              "{\n"
              "  \"allowed_extensions\": [\n"
              "    \"" +
                  std::string(kFirefoxAddonId) +
                  "\"\n"
                  "  ],\n"
                  "  \"description\": \"Vorlane Desktop Companion Native Messaging Host\",\n"
                  "  \"name\": \"com.pellmoorstudios.vorlane\",\n"
                  "  \"path\": \"/opt/\\\"v\\\"\\u0001\",\n"
                  "  \"type\": \"stdio\"\n"
                  "}");
    EXPECT_NE(build_chromium_manifest("x", {}).find("\"allowed_origins\": [],"), std::string::npos);
}

TEST(Registration, WritesBothManifestsAndPointsTheBrowsersAtThem) {
    TempFolders folders;
    fs::path dir = folders.root / "data" / "Vorlane" / "native-host";
    fs::create_directories(dir);
    std::ofstream(dir / "extra_origins.txt", std::ios::binary) << std::string(32, 'k') << "\n";
    std::ofstream(dir / std::string(kChromiumManifestName))
        << "an older, longer manifest that must be replaced......";
    RecordingEntries browsers;
    ASSERT_TRUE(register_native_host(folders, browsers));

    std::string chromium = read_text(dir / std::string(kChromiumManifestName));
    EXPECT_EQ(chromium,
              build_chromium_manifest("/opt/vorlane/vorlane",
                                      {kBuiltIn, "chrome-extension://" + std::string(32, 'k') + "/"}));
    EXPECT_EQ(read_text(dir / std::string(kFirefoxManifestName)),
              build_firefox_manifest("/opt/vorlane/vorlane"));
    EXPECT_EQ(browsers.calls, 1);
    EXPECT_EQ(browsers.chromium_manifest, dir / std::string(kChromiumManifestName));
    EXPECT_EQ(browsers.firefox_manifest, dir / std::string(kFirefoxManifestName));
    EXPECT_EQ(read_text(dir / "extra_origins.txt"), std::string(32, 'k') + "\n");  // only ever read

    std::ofstream(dir / "extra_origins.txt", std::ios::binary | std::ios::trunc)
        << std::string(32, 'k') << "\n\xff\xfe\n";
    ASSERT_TRUE(register_native_host(folders, browsers));
    EXPECT_EQ(read_text(dir / std::string(kChromiumManifestName)),
              build_chromium_manifest("/opt/vorlane/vorlane", {kBuiltIn}));
}

// Only a regular file of bounded size is read: a FIFO there would block the
// start for ever, a huge file would hold it.
TEST(Registration, ExtraOriginsIsReadOnlyAsABoundedRegularFile) {
    TempFolders folders;
    fs::path dir = folders.root / "data" / "Vorlane" / "native-host";
    fs::create_directories(dir);
    fs::path extra = dir / "extra_origins.txt";
    RecordingEntries browsers;
    std::vector<std::string> warnings;
    auto warn = [&](const std::string& w) { warnings.push_back(w); };
    auto origins_written = [&] {
        return HostJson::parse(read_text(dir / std::string(kChromiumManifestName)))["allowed_origins"].size();
    };

    std::string big;
    while (big.size() <= kMaxExtraOriginsBytes) big += std::string(32, 'c') + "\n";
    std::ofstream(extra, std::ios::binary) << big;
    ASSERT_TRUE(register_native_host(folders, browsers, warn));
    EXPECT_EQ(origins_written(), 1u);
    EXPECT_EQ(warnings, std::vector<std::string>{"extra_origins.txt is larger than 1 MiB; it was ignored"});

    fs::remove(extra);
    fs::create_directory(extra);
    warnings.clear();
    ASSERT_TRUE(register_native_host(folders, browsers, warn));
    EXPECT_EQ(origins_written(), 1u);
    EXPECT_EQ(warnings, std::vector<std::string>{"extra_origins.txt is not a regular file; it was ignored"});
#ifndef _WIN32
    fs::remove(extra);
    ASSERT_EQ(mkfifo(extra.c_str(), 0600), 0);
    warnings.clear();
    ASSERT_TRUE(register_native_host(folders, browsers, warn));  // returns: nobody writes into the FIFO
    EXPECT_EQ(warnings, std::vector<std::string>{"extra_origins.txt is not a regular file; it was ignored"});
#endif
}

TEST(Registration, FailuresNameTheirStepAndStopBeforeTheBrowsers) {
    {
        TempFolders folders;
        folders.exe.reset();
        RecordingEntries browsers;
        auto result = register_native_host(folders, browsers);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().rfind("Failed to resolve current executable path: ", 0), 0u);
    }
    {
        TempFolders folders;
        folders.local.reset();
        RecordingEntries browsers;
        EXPECT_EQ(register_native_host(folders, browsers).error(), "Could not resolve local app data dir");
    }
    {
        TempFolders folders;
        std::ofstream(folders.root / "data") << "a file where the folder should be";
        RecordingEntries browsers;
        auto result = register_native_host(folders, browsers);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().rfind("Failed to create native-host directory: ", 0), 0u) << result.error();
        EXPECT_GT(result.error().size(), std::string("Failed to create native-host directory: ").size());
        EXPECT_EQ(browsers.calls, 0);
    }
    {
        TempFolders folders;
        fs::create_directories(folders.root / "data" / "Vorlane" / "native-host" /
                               std::string(kFirefoxManifestName));
        RecordingEntries browsers;
        auto result = register_native_host(folders, browsers);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().rfind("Failed to write Firefox native host manifest: ", 0), 0u)
            << result.error();
        EXPECT_TRUE(fs::exists(folders.root / "data" / "Vorlane" / "native-host" /
                               std::string(kChromiumManifestName)));
        EXPECT_EQ(browsers.calls, 0);
    }
}

TEST(Registration, SystemEntriesReachEveryBrowser) {
    TempFolders folders;
    auto browsers = make_system_browser_host_entries(folders);
    ASSERT_TRUE(register_native_host(folders, *browsers));
    fs::path dir = folders.root / "data" / "Vorlane" / "native-host";
#ifdef _WIN32
    const wchar_t* keys[][2] = {{L"Software\\Google\\Chrome", L".chrome.json"},
                                {L"Software\\Microsoft\\Edge", L".chrome.json"},
                                {L"Software\\BraveSoftware\\Brave-Browser", L".chrome.json"},
                                {L"Software\\Vivaldi", L".chrome.json"},
                                {L"Software\\Chromium", L".chrome.json"},
                                {L"Software\\Mozilla", L".firefox.json"}};
    for (const auto& key : keys) {
        std::wstring path = std::wstring(key[0]) + L"\\NativeMessagingHosts\\com.pellmoorstudios.vorlane";
        wchar_t value[1024];
        DWORD size = sizeof(value);
        ASSERT_EQ(
            RegGetValueW(HKEY_CURRENT_USER, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size),
            ERROR_SUCCESS);
        EXPECT_EQ(fs::path(value), dir / (L"com.pellmoorstudios.vorlane" + std::wstring(key[1])));
    }
#else
    std::string chromium = read_text(dir / std::string(kChromiumManifestName));
    for (const char* browser :
         {"google-chrome", "microsoft-edge", "BraveSoftware/Brave-Browser", "vivaldi", "chromium"})
        EXPECT_EQ(read_text(folders.root / "config" / browser / "NativeMessagingHosts" /
                            "com.pellmoorstudios.vorlane.json"),
                  chromium)
            << browser;
    EXPECT_EQ(read_text(folders.root / "home" / ".mozilla" / "native-messaging-hosts" /
                        "com.pellmoorstudios.vorlane.json"),
              read_text(dir / std::string(kFirefoxManifestName)));
#endif
}

}  // namespace
}  // namespace vorlane
