#include "lexicon_builder/db_writer.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/format.h"

namespace vorlane::lexicon {

const char* const kTables =
    "CREATE TABLE words (\n"
    "  id INTEGER PRIMARY KEY,\n"
    "  lemma TEXT NOT NULL COLLATE NOCASE,\n"
    "  phonetic TEXT,\n"
    "  derivations TEXT,\n"
    "  freq INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE TABLE senses (\n"
    "  id INTEGER PRIMARY KEY,\n"
    "  word_id INTEGER NOT NULL REFERENCES words(id),\n"
    "  pos TEXT NOT NULL CHECK (pos IN ('noun', 'verb', 'adj', 'adv')),\n"
    "  definition TEXT NOT NULL,\n"
    "  example TEXT,\n"
    "  synonyms TEXT,\n"
    "  antonyms TEXT,\n"
    "  rank INTEGER NOT NULL\n"
    ");\n"
    "CREATE TABLE forms (\n"
    "  inflected TEXT NOT NULL COLLATE NOCASE,\n"
    "  lemma TEXT NOT NULL\n"
    ");\n";

const char* const kIndexes =
    "CREATE UNIQUE INDEX words_lemma ON words(lemma);\n"
    // The spelling-candidate scan walks this by frequency and finds the
    // length and the space test already computed, instead of calling
    // LENGTH() and LIKE on tens of thousands of rows per miss.
    "CREATE INDEX words_spelling ON words(freq, LENGTH(lemma), lemma LIKE '% %', lemma) WHERE freq > 0;\n"
    "CREATE INDEX senses_word ON senses(word_id, rank);\n"
    "CREATE INDEX forms_inflected ON forms(inflected, lemma);\n";

namespace {

struct DbClose {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

Error db_error(sqlite3* db, std::string_view what) {
    return make_error(vorlane::fill("{}: {}", what, sqlite3_errmsg(db)));
}

Status exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        return make_error(vorlane::fill("{}: {}", sql, text));
    }
    return {};
}

Result<Stmt> prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) return db_error(db, sql);
    return Stmt(raw);
}

void bind_text(sqlite3_stmt* stmt, int index, const std::string& text) {
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void bind_optional(sqlite3_stmt* stmt, int index, const std::optional<std::string>& text) {
    if (text)
        bind_text(stmt, index, *text);
    else
        sqlite3_bind_null(stmt, index);
}

Status step_and_reset(sqlite3* db, sqlite3_stmt* stmt, std::string_view what) {
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) return db_error(db, what);
    return {};
}

std::string json_strings(const std::vector<std::string>& list) { return nlohmann::json(list).dump(); }

std::string json_derivations(const std::vector<Derivation>& list) {
    auto array = nlohmann::ordered_json::array();
    for (const auto& d : list) array.push_back({{"word", d.word}, {"pos", pos_name(d.pos)}});
    return array.dump();
}

Status insert_rows(sqlite3* db, const Lexicon& lexicon) {
    auto words =
        prepare(db, "INSERT INTO words (id, lemma, phonetic, derivations, freq) VALUES (?1, ?2, ?3, ?4, ?5)");
    if (!words) return std::move(words).take_error();
    for (const auto& w : lexicon.words) {
        sqlite3_bind_int64(words->get(), 1, w.id);
        bind_text(words->get(), 2, w.lemma);
        bind_optional(words->get(), 3, w.phonetic);
        bind_text(words->get(), 4, json_derivations(w.derivations));
        sqlite3_bind_int(words->get(), 5, w.freq);
        VORLANE_TRY(step_and_reset(db, words->get(), vorlane::fill("insert word {}", w.lemma)));
    }

    auto senses =
        prepare(db,
                "INSERT INTO senses (id, word_id, pos, definition, example, synonyms, antonyms, rank) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!senses) return std::move(senses).take_error();
    for (const auto& s : lexicon.senses) {
        sqlite3_bind_int64(senses->get(), 1, s.id);
        sqlite3_bind_int64(senses->get(), 2, s.word_id);
        sqlite3_bind_text(senses->get(), 3, pos_name(s.pos), -1, SQLITE_STATIC);
        bind_text(senses->get(), 4, s.definition);
        bind_optional(senses->get(), 5, s.example);
        bind_text(senses->get(), 6, json_strings(s.synonyms));
        bind_text(senses->get(), 7, json_strings(s.antonyms));
        sqlite3_bind_int(senses->get(), 8, s.rank);
        VORLANE_TRY(step_and_reset(db, senses->get(), "insert sense"));
    }

    auto forms = prepare(db, "INSERT INTO forms (inflected, lemma) VALUES (?1, ?2)");
    if (!forms) return std::move(forms).take_error();
    for (const auto& f : lexicon.forms) {
        bind_text(forms->get(), 1, f.inflected);
        bind_text(forms->get(), 2, f.lemma);
        VORLANE_TRY(step_and_reset(db, forms->get(), "insert form"));
    }
    return {};
}

}  // namespace

Status write_lexicon_db(const Lexicon& lexicon, const std::string& path) {
    std::remove(path.c_str());
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK)
        return make_error(
            vorlane::fill("cannot create {}: {}", path, raw ? sqlite3_errmsg(raw) : "out of memory"));

    // Nothing to recover if the build is interrupted: the file is rebuilt.
    VORLANE_TRY(
        exec(db.get(), "PRAGMA page_size = 4096; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"));
    VORLANE_TRY(exec(db.get(), "BEGIN"));
    VORLANE_TRY(exec(db.get(), kTables));
    VORLANE_TRY(insert_rows(db.get(), lexicon));
    VORLANE_TRY(exec(db.get(), kIndexes));
    VORLANE_TRY(exec(db.get(), "COMMIT"));
    VORLANE_TRY(exec(db.get(), "VACUUM"));
    if (sqlite3_close(db.release()) != SQLITE_OK) return make_error(vorlane::fill("cannot close {}", path));
    return {};
}

}  // namespace vorlane::lexicon
