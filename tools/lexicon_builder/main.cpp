// Builds lexicon.db from WordNet 3.1, its exception lists, a word-frequency
// ranking and the CMU pronouncing dictionary.
//
//   vorlane_lexicon_builder --wordnet <dict dir> --exceptions <dir with *.exc>
//       --frequencies <words.js> --pronunciations <index.js> --out <lexicon.db>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "lexicon_builder/db_writer.h"
#include "lexicon_builder/lexicon.h"
#include "lexicon_builder/sources.h"

namespace {

using namespace vorlane;
using namespace vorlane::lexicon;

Status run(const std::map<std::string, std::string>& args) {
    for (const char* name : {"--wordnet", "--exceptions", "--frequencies", "--pronunciations", "--out"})
        if (!args.count(name)) return make_error(std::string("missing ") + name);
    auto start = std::chrono::steady_clock::now();
    auto sources = read_sources(SourcePaths{args.at("--wordnet"), args.at("--exceptions"),
                                            args.at("--frequencies"), args.at("--pronunciations")});
    if (!sources) return std::move(sources).take_error();

    auto lexicon = build_lexicon(*sources);
    if (!lexicon) return std::move(lexicon).take_error();

    // Write beside the target and rename, so an interrupted build never
    // leaves a half-written dictionary that looks up to date.
    std::filesystem::path out = args.at("--out");
    std::filesystem::path partial = out;
    partial += ".partial";
    std::error_code ec;
    if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
    if (ec) return make_error("cannot create " + out.parent_path().string() + ": " + ec.message());
    if (auto written = write_lexicon_db(*lexicon, partial.string()); !written) {
        std::filesystem::remove(partial, ec);
        return written;
    }
    // SQLite creates files for the user alone; the dictionary is for everyone.
    std::filesystem::permissions(partial,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 ec);
    std::filesystem::rename(partial, out, ec);
    if (ec) return make_error("cannot rename " + partial.string() + ": " + ec.message());

    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("lexicon.db: %zu words, %zu senses, %zu forms, %ju bytes, %.1f s\n", lexicon->words.size(),
                lexicon->senses.size(), lexicon->forms.size(),
                static_cast<std::uintmax_t>(std::filesystem::file_size(out)), seconds);
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
    if (argc % 2 == 0) {
        std::cerr << "usage: vorlane_lexicon_builder --wordnet DIR --exceptions DIR --frequencies FILE "
                     "--pronunciations FILE --out FILE\n";
        return 2;
    }
    auto status = run(args);
    if (!status) {
        std::cerr << "vorlane_lexicon_builder: " << status.error() << "\n";
        return 1;
    }
    return 0;
}
