// vorlane-embed-assets <function> <folder> <output.cpp> [<depfile>]
//
// Writes a C++ file defining `const vorlane::AssetTable& <function>()` with
// every file below <folder>, brotli-compressed (quality 11), under its path
// ("/index.html", "/assets/x.js") and a MIME type chosen by its extension.
// The depfile names every file and folder read, so the build reruns the tool
// when a file changes, appears or goes.

#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct MimeType {
    std::string_view extension;
    std::string_view mime;
    bool text;
};

constexpr MimeType kMimeTypes[] = {
    {".html", "text/html", true},       {".htm", "text/html", true},
    {".js", "text/javascript", true},   {".mjs", "text/javascript", true},
    {".css", "text/css", true},         {".json", "application/json", true},
    {".map", "application/json", true}, {".webmanifest", "application/manifest+json", true},
    {".txt", "text/plain", true},       {".xml", "application/xml", true},
    {".svg", "image/svg+xml", true},    {".png", "image/png", false},
    {".jpg", "image/jpeg", false},      {".jpeg", "image/jpeg", false},
    {".gif", "image/gif", false},       {".webp", "image/webp", false},
    {".ico", "image/x-icon", false},    {".woff", "font/woff", false},
    {".woff2", "font/woff2", false},    {".ttf", "font/ttf", false},
    {".otf", "font/otf", false},        {".wasm", "application/wasm", false},
};

const MimeType& mime_of(const fs::path& path) {
    static constexpr MimeType kUnknown{"", "application/octet-stream", false};
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& type : kMimeTypes)
        if (type.extension == ext) return type;
    return kUnknown;
}

bool read_file(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return static_cast<bool>(in) || in.eof();
}

bool compress(const std::string& input, bool text, std::string& out) {
    out.resize(BrotliEncoderMaxCompressedSize(input.size()) + 16);
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                               text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, input.size(),
                               reinterpret_cast<const std::uint8_t*>(input.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data())))
        return false;
    out.resize(size);
    return true;
}

// A C++ string literal of any bytes: every byte escaped, so no escape runs
// into the next character; split into lines of adjacent literals.
void write_literal(std::ostream& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    out << "\n        \"";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 32 == 0) out << "\"\n        \"";
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out << "\\x" << kHex[byte >> 4] << kHex[byte & 15];
    }
    out << '"';
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// Escapes a path for a Makefile-style depfile.
std::string dep_path(const fs::path& path) {
    std::string out;
    for (char c : path.string()) {
        if (c == ' ' || c == '#' || c == '\\') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::cerr << "usage: vorlane-embed-assets <function> <folder> <output.cpp> [<depfile>]\n";
        return 2;
    }
    const std::string function = argv[1];
    const fs::path root = argv[2];
    const fs::path output = argv[3];

    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        std::cerr << "vorlane-embed-assets: " << root << " is not a folder\n";
        return 1;
    }
    std::vector<fs::path> files;
    std::vector<fs::path> folders{root};
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory()) folders.push_back(it->path());
        if (it->is_regular_file()) files.push_back(it->path());
    }
    if (ec) {
        std::cerr << "vorlane-embed-assets: cannot read " << root << ": " << ec.message() << "\n";
        return 1;
    }
    std::sort(files.begin(), files.end());

    // `ns::name` declares the function inside its namespace.
    std::string space, name = function;
    if (auto at = function.rfind("::"); at != std::string::npos) {
        space = function.substr(0, at);
        name = function.substr(at + 2);
    }

    std::ostringstream out;
    out << "// Generated by vorlane-embed-assets from " << root.filename().string() << "; do not edit.\n"
        << "#include \"shell/assets.h\"\n\n"
        << "namespace {\n\n"
        << "using namespace std::string_view_literals;\n\n"
        << "constexpr vorlane::EmbeddedAsset kAssets[] = {\n";
    for (const auto& file : files) {
        std::string content, packed;
        if (!read_file(file, content)) {
            std::cerr << "vorlane-embed-assets: cannot read " << file << "\n";
            return 1;
        }
        const auto& type = mime_of(file);
        if (!compress(content, type.text, packed)) {
            std::cerr << "vorlane-embed-assets: cannot compress " << file << "\n";
            return 1;
        }
        std::string path = "/" + fs::relative(file, root).generic_string();
        out << "    {" << quoted(path) << "sv, " << quoted(type.mime) << "sv,";
        write_literal(out, packed);
        out << "sv,\n        " << content.size() << "u},\n";
    }
    if (files.empty()) out << "    {},\n";  // no zero-length arrays
    out << "};\n\n"
        << "constexpr vorlane::AssetTable kTable{std::span<const vorlane::EmbeddedAsset>(kAssets, "
        << files.size() << ")};\n\n"
        << "}  // namespace\n\n";
    if (!space.empty()) out << "namespace " << space << " {\n";
    out << "const vorlane::AssetTable& " << name << "();\n"
        << "const vorlane::AssetTable& " << name << "() { return kTable; }\n";
    if (!space.empty()) out << "}  // namespace " << space << "\n";

    {
        std::ofstream file(output, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file) {
            std::cerr << "vorlane-embed-assets: cannot write " << output << "\n";
            return 1;
        }
    }
    if (argc == 5) {
        std::ofstream dep(argv[4], std::ios::trunc);
        dep << dep_path(output) << ":";
        for (const auto& f : folders) dep << " \\\n  " << dep_path(f);
        for (const auto& f : files) dep << " \\\n  " << dep_path(f);
        dep << "\n";
        if (!dep) {
            std::cerr << "vorlane-embed-assets: cannot write " << argv[4] << "\n";
            return 1;
        }
    }
    return 0;
}
