#include "db/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "db/secret.h"
#include "db/user_db_fixture.h"
#include "platform/fake/fake_data_protection.h"

namespace vorlane {
namespace {

using testing::read_file;
using testing::UserDbFixture;

struct SettingsTest : UserDbFixture {
    DbState state;
    FakeDataProtection protection;

    void SetUp() override {
        UserDbFixture::SetUp();
        state = open();
    }

    void put(const std::string& key, const std::string& value) {
        auto db = sqlite::Connection::open(state.userdata_path);
        ASSERT_TRUE(db.ok());
        auto st = db->prepare("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)");
        ASSERT_TRUE(st.ok());
        ASSERT_TRUE(st->bind_text(1, key).ok() && st->bind_text(2, value).ok() && st->run().ok());
    }
    std::string stored(const std::string& key) {
        return scalar(state.userdata_path, "SELECT value FROM settings WHERE key = '" + key + "'");
    }
    AppSettings load() {
        auto s = load_settings(state.userdata_path);
        EXPECT_TRUE(s.ok()) << s.error();
        return s.ok() ? *s : AppSettings{};
    }
    // Every byte of the database and its write-ahead log.
    std::string file_bytes() {
        return read_file(state.userdata_path) + read_file(state.userdata_path.string() + "-wal");
    }
};

TEST_F(SettingsTest, EmptyTableGivesTheDefaults) {
    EXPECT_EQ(serialize_app_settings(load()), serialize_app_settings(build_default_settings()));
    EXPECT_EQ(serialize_app_settings(build_default_settings()),
              "{\"trigger_pill\":true,\"trigger_ctrl_right_click\":true,\"trigger_double_copy\":true,"
              "\"paragraph_mode_enabled\":true,\"global_shortcut\":\"Alt+D\",\"pill_auto_hide_ms\":2800,"
              "\"launch_at_startup\":false,\"theme\":\"system\",\"theme_preset\":\"linear-neutral\","
              "\"ai_provider\":\"offline\",\"ai_api_key\":\"\",\"has_ai_api_key\":false,"
              "\"ai_endpoint\":\"http://127.0.0.1:11434\",\"ai_model\":\"gemini-2.5-flash\","
              "\"secondary_language\":\"None\"}");
}

TEST_F(SettingsTest, StoredTextsParseByTheirOwnRules) {
    struct BoolCase {
        const char* text;
        bool value;
    } bools[] = {{"true", true},   {"True", false},  {"1", false},
                 {" true", false}, {"false", false}, {"", false}};
    for (const auto& c : bools) {
        put("trigger_pill", c.text);
        EXPECT_EQ(load().trigger_pill, c.value) << c.text;
    }
    struct MsCase {
        std::string text;
        std::uint64_t value;
    } ms[] = {{"100", 1500},
              {"9000", 5000},
              {"+3000", 3000},
              {"3000", 3000},
              {"-5", 2800},
              {"3.5", 2800},
              {"", 2800},
              {"abc", 2800},
              {"+", 2800},
              {"++3000", 2800},
              {" 3000", 2800},
              {std::string(30, '9'), 2800},
              {"18446744073709551615", 5000},
              {"18446744073709551616", 2800}};
    for (const auto& c : ms) {
        put("pill_auto_hide_ms", c.text);
        EXPECT_EQ(load().pill_auto_hide_ms, c.value) << c.text;
    }
    // Texts come back as stored, the empty text and hostile ones included;
    // unknown keys and a stored has_ai_api_key are ignored.
    const std::string hostile = "'); DROP TABLE settings; --\"\\";
    put("theme", "");
    put("global_shortcut", hostile);
    put("has_ai_api_key", "true");
    put("unknown", "x");
    AppSettings s = load();
    EXPECT_EQ(s.theme, "");
    EXPECT_EQ(s.global_shortcut, hostile);
    EXPECT_FALSE(s.has_ai_api_key);
}

TEST_F(SettingsTest, DamagedRowsAreSkippedOrRepaired) {
    exec(state.userdata_path, "INSERT INTO settings (key, value) VALUES ('theme', x'6461726b')");
    exec(state.userdata_path,
         "INSERT INTO settings (key, value) VALUES ('ai_model', CAST(x'6d6fff64656c' AS TEXT))");
    AppSettings s = load();
    EXPECT_EQ(s.theme, "system");  // a blob, not text: skipped
    EXPECT_EQ(s.ai_model,
              "mo\xEF\xBF\xBD"
              "del");
}

TEST_F(SettingsTest, StoreWritesThirteenRowsAndReadsBack) {
    AppSettings s = build_default_settings();
    s.trigger_pill = false;
    s.pill_auto_hide_ms = 100;
    s.theme = std::string(1 << 20, 'x');  // a 1 MB text
    s.ai_model = "m\"o'd;el\n";
    s.secondary_language =
        "Fran\xC3\xA7"
        "ais";
    ASSERT_TRUE(store_settings(state.userdata_path, s, protection).ok());
    EXPECT_EQ(scalar(state.userdata_path, "SELECT COUNT(*) FROM settings WHERE key <> '_blacklist_seeded'"),
              "13");
    EXPECT_EQ(stored("pill_auto_hide_ms"), "100");  // unclamped when written
    EXPECT_EQ(stored("trigger_pill"), "false");
    AppSettings back = load();
    EXPECT_EQ(back.pill_auto_hide_ms, 1500u);
    s.pill_auto_hide_ms = 1500;
    EXPECT_EQ(serialize_app_settings(back), serialize_app_settings(s));
}

TEST_F(SettingsTest, StoreStopsAtTheFirstFailingRowAndKeepsTheEarlierOnes) {
    exec(state.userdata_path,
         "CREATE TRIGGER refuse_theme BEFORE INSERT ON settings WHEN NEW.key = 'theme' "
         "BEGIN SELECT RAISE(ABORT, 'theme refused'); END");
    AppSettings s = build_default_settings();
    s.launch_at_startup = true;
    s.ai_api_key = "sk-after-the-rows";
    auto refused = store_settings(state.userdata_path, s, protection);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "theme refused");
    EXPECT_EQ(stored("launch_at_startup"), "true");  // written before the failure, no rollback
    EXPECT_EQ(stored("theme_preset"), "");           // after it: not written
    EXPECT_EQ(stored("secondary_language"), "");
    EXPECT_EQ(stored("ai_api_key"), "");
    EXPECT_EQ(protection.protect_calls, 0);  // the key comes only after every row
}

TEST_F(SettingsTest, ApiKeyIsStoredSealedOnlyAndSurvivesPageSaves) {
    const std::string key = "sk-live-0123456789abcdefSECRET";
    AppSettings s = build_default_settings();
    s.ai_api_key = "  " + key + "\n";
    ASSERT_TRUE(store_settings(state.userdata_path, s, protection).ok());
    EXPECT_EQ(file_bytes().find(key), std::string::npos);
    EXPECT_EQ(stored("ai_api_key").rfind("dpapi:", 0), 0u);
    EXPECT_EQ(protection.entropies.back(), kSecretEntropy);
    EXPECT_EQ(std::string(kSecretEntropy).size(), 39u);

    AppSettings page = load();
    EXPECT_TRUE(page.has_ai_api_key);
    EXPECT_EQ(page.ai_api_key, "");
    EXPECT_EQ(serialize_app_settings(page).find(key), std::string::npos);

    // A save from the page carries no key and keeps the stored one.
    page.theme = "dark";
    ASSERT_TRUE(store_settings(state.userdata_path, page, protection).ok());
    auto full = load_settings_with_api_key(state, protection);
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(full->ai_api_key, key);
    EXPECT_TRUE(full->has_ai_api_key);
    EXPECT_EQ(full->theme, "dark");

    ASSERT_TRUE(delete_api_key(state.userdata_path).ok());
    EXPECT_FALSE(load().has_ai_api_key);
    auto none = load_settings_with_api_key(state, protection);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->ai_api_key, "");
    EXPECT_FALSE(none->has_ai_api_key);
}

// A key with a line break is refused before anything is written.
TEST_F(SettingsTest, KeysWithControlCharactersAreNotStored) {
    AppSettings s = build_default_settings();
    s.theme = "dark";
    s.ai_api_key = " sk-line\r\nX-Injected: yes ";
    auto stored_ok = store_settings(state.userdata_path, s, protection);
    ASSERT_FALSE(stored_ok.ok());
    EXPECT_EQ(stored_ok.error(), "The API key must not contain control characters such as line breaks.");
    EXPECT_EQ(load().theme, "system");
    EXPECT_FALSE(load().has_ai_api_key);
}

// Sealing a legacy key reads, seals, then writes: a key another process saved
// in between is the newer one and stays.
TEST_F(SettingsTest, LegacyKeySealingNeverOverwritesAKeySavedMeanwhile) {
    put("ai_api_key", "sk-legacy-plain");
    protection.during_protect = [&] { put("ai_api_key", "dpapi:saved-meanwhile"); };
    auto loaded = load_settings_with_api_key(state, protection);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->ai_api_key, "sk-legacy-plain");
    EXPECT_EQ(stored("ai_api_key"), "dpapi:saved-meanwhile");
}

TEST_F(SettingsTest, LegacyPlainKeyIsSealedAtItsFirstUse) {
    put("ai_api_key", "  sk-legacy-plain  ");
    auto first = load_settings_with_api_key(state, protection);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(first->ai_api_key, "sk-legacy-plain");
    // Neither the file's free space nor the page's old version keeps it.
    EXPECT_EQ(file_bytes().find("sk-legacy-plain"), std::string::npos);
    EXPECT_EQ(stored("ai_api_key").rfind("dpapi:", 0), 0u);
    const int seals = protection.protect_calls;
    auto second = load_settings_with_api_key(state, protection);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second->ai_api_key, "sk-legacy-plain");
    EXPECT_EQ(protection.protect_calls, seals);  // the sealed path, no new seal

    // When sealing fails the plain key still serves and stays for next time.
    put("ai_api_key", "sk-other");
    protection.fail_protect = true;
    auto unsealed = load_settings_with_api_key(state, protection);
    ASSERT_TRUE(unsealed.ok());
    EXPECT_EQ(unsealed->ai_api_key, "sk-other");
    EXPECT_EQ(stored("ai_api_key"), "sk-other");
    // A write-back that fails is ignored the same way.
    protection.fail_protect = false;
    exec(state.userdata_path,
         "CREATE TRIGGER refuse_key BEFORE INSERT ON settings WHEN NEW.key = 'ai_api_key' "
         "BEGIN SELECT RAISE(ABORT, 'key refused'); END;"
         "CREATE TRIGGER refuse_key_change BEFORE UPDATE ON settings WHEN NEW.key = 'ai_api_key' "
         "BEGIN SELECT RAISE(ABORT, 'key refused'); END");
    auto unwritten = load_settings_with_api_key(state, protection);
    ASSERT_TRUE(unwritten.ok()) << unwritten.error();
    EXPECT_EQ(unwritten->ai_api_key, "sk-other");
    EXPECT_EQ(stored("ai_api_key"), "sk-other");
    ASSERT_TRUE(delete_api_key(state.userdata_path).ok());
    EXPECT_EQ(file_bytes().find("sk-other"), std::string::npos);
}

TEST_F(SettingsTest, KeyFailuresReportWithoutTheKey) {
    put("ai_api_key", "   ");
    EXPECT_FALSE(load().has_ai_api_key);
    auto blank = load_settings_with_api_key(state, protection);
    ASSERT_TRUE(blank.ok());
    EXPECT_FALSE(blank->has_ai_api_key);

    // Sealed by another user: the AI request fails, the page still sees a key.
    FakeDataProtection other_user(0x11);
    auto sealed = seal_secret(other_user, "sk-someone-else");
    ASSERT_TRUE(sealed.ok());
    put("ai_api_key", *sealed);
    EXPECT_TRUE(load().has_ai_api_key);
    auto foreign = load_settings_with_api_key(state, protection);
    ASSERT_FALSE(foreign.ok());
    EXPECT_EQ(foreign.error(),
              "Fake sealing decryption failed (key belongs to another user/PC): The data is invalid.");

    put("ai_api_key", "dpapi:not base64!");
    auto corrupt = load_settings_with_api_key(state, protection);
    ASSERT_FALSE(corrupt.ok());
    EXPECT_EQ(corrupt.error().rfind("Corrupted encrypted key: ", 0), 0u) << corrupt.error();

    AppSettings s = build_default_settings();
    s.ai_api_key = "sk-must-not-leak";
    protection.fail_protect = true;
    auto refused = store_settings(state.userdata_path, s, protection);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Fake sealing encryption failed: The fake protection refuses.");
    EXPECT_EQ(file_bytes().find("sk-must-not-leak"), std::string::npos);
}

TEST_F(SettingsTest, UnopenableDatabaseNamesTheCause) {
    DbState broken;
    broken.userdata_path = dir.path() / "missing-folder" / "userdata.db";
    const std::string expected = "Failed to open userdata.db: unable to open database file";
    EXPECT_EQ(load_settings(broken.userdata_path).error(), expected);
    EXPECT_EQ(load_settings_with_api_key(broken, protection).error(), expected);
    EXPECT_EQ(store_settings(broken.userdata_path, build_default_settings(), protection).error(), expected);
    EXPECT_EQ(delete_api_key(broken.userdata_path).error(), expected);
}

TEST(SecretTest, SealAndUnseal) {
    FakeDataProtection protection;
    auto sealed = seal_secret(protection, " \t key \n");
    ASSERT_TRUE(sealed.ok());
    auto plain = unseal_secret(protection, *sealed);
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(*plain, "key");
    EXPECT_EQ(seal_secret(protection, "   ").value_or("x"), "");
    EXPECT_EQ(unseal_secret(protection, "  ").value_or("x"), "");
    EXPECT_EQ(unseal_secret(protection, " legacy ").value_or("x"), "legacy");

    // Bytes that open but are not UTF-8.
    auto raw = protection.protect("\xFF\xFE", kSecretEntropy);
    ASSERT_TRUE(raw.ok());
    auto bad = unseal_secret(protection, "dpapi:" + base64_encode(raw->data(), raw->size()));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().rfind("Invalid UTF-8 in decrypted key: ", 0), 0u);
}

TEST(SecretTest, Base64IsStandardAndCanonical) {
    struct Case {
        std::string plain, encoded;
    } vectors[] = {{"", ""},
                   {"f", "Zg=="},
                   {"fo", "Zm8="},
                   {"foo", "Zm9v"},
                   {"foob", "Zm9vYg=="},
                   {"fooba", "Zm9vYmE="},
                   {"foobar", "Zm9vYmFy"},
                   {"\xFB\xFF", "+/8="}};
    for (const auto& v : vectors) {
        EXPECT_EQ(base64_encode(reinterpret_cast<const std::uint8_t*>(v.plain.data()), v.plain.size()),
                  v.encoded);
        auto decoded = base64_decode(v.encoded);
        ASSERT_TRUE(decoded.ok()) << v.encoded;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), v.plain);
    }
    for (const char* bad :
         {"Zg", "Zg=", "Zh==", "Zm9=", "Z===", "Zg==Zg==", "Zm=8", "Zm9v-_==", "Zm 9", "Zg=\n"})
        EXPECT_FALSE(base64_decode(bad).ok()) << bad;
}

TEST(SettingsJsonTest, PageFormReadsByNameWithItsOptionalKeys) {
    AppSettings s = build_default_settings();
    s.theme = "dark \"night\"\t";
    s.pill_auto_hide_ms = 4200;
    auto back = deserialize_app_settings(serialize_app_settings(s));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(serialize_app_settings(*back), serialize_app_settings(s));

    auto without = nlohmann::json::parse(serialize_app_settings(s));
    without.erase("paragraph_mode_enabled");
    without.erase("ai_api_key");
    without.erase("has_ai_api_key");
    without["paragraph_mode_enabled_extra"] = 1;
    auto lenient = deserialize_app_settings(without.dump());
    ASSERT_TRUE(lenient.ok()) << lenient.error();
    EXPECT_TRUE(lenient->paragraph_mode_enabled);
    EXPECT_EQ(lenient->ai_api_key, "");

    struct Bad {
        const char* edit;
        nlohmann::json value;
        const char* error;
    } bad[] = {
        {"theme", nullptr, "missing field `theme`"},
        {"trigger_pill", "true", "invalid type for field `trigger_pill`: expected a boolean"},
        {"pill_auto_hide_ms", -1,
         "invalid value for field `pill_auto_hide_ms`: expected a non-negative integer"},
        {"pill_auto_hide_ms", 2.5,
         "invalid type for field `pill_auto_hide_ms`: expected a non-negative integer"},
        {"ai_model", 7, "invalid type for field `ai_model`: expected a string"},
    };
    for (const auto& b : bad) {
        auto doc = nlohmann::json::parse(serialize_app_settings(s));
        if (b.value.is_null())
            doc.erase(b.edit);
        else
            doc[b.edit] = b.value;
        auto r = deserialize_app_settings(doc.dump());
        ASSERT_FALSE(r.ok()) << b.edit;
        EXPECT_EQ(r.error(), b.error);
    }
    EXPECT_FALSE(deserialize_app_settings("{\"trigger_pill\":").ok());
    EXPECT_FALSE(deserialize_app_settings("[]").ok());
}

TEST(SettingsJsonTest, HostFormListsKeysInByteOrder) {
    const std::string text = build_settings_json(build_default_settings()).dump();
    EXPECT_EQ(text.rfind("{\"ai_api_key\":\"\",\"ai_endpoint\":", 0), 0u) << text;
    EXPECT_NE(text.find("\"trigger_double_copy\":true,\"trigger_pill\":true}"), std::string::npos) << text;
    EXPECT_EQ(nlohmann::json::parse(text).size(), 15u);
}

}  // namespace
}  // namespace vorlane
