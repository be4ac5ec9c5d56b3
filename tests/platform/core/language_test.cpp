// The language: the setting resolved against the locale variables in gettext's
// order, and the message table giving the catalogue's texts in English and the
// game's own ones in Japanese.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/language.h"
#include "platform/settings.h"

namespace {

using Environment = std::map<std::string, std::string>;

std::string Resolve(const std::string& setting, const Environment& env,
                    const std::vector<std::string>& catalogues = {"en"}) {
    return plat::ResolveLanguage(setting, catalogues, [&env](const char* name) -> const char* {
        const auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

TEST(LanguageChoice, AutoFollowsTheLocaleInGettextsOrder) {
    struct Case {
        Environment env;
        const char* want;
    } cases[] = {
        {{}, "ja"},
        {{{"LANG", "ja_JP.UTF-8"}}, "ja"},
        {{{"LANG", "en_US.UTF-8"}}, "en"},
        {{{"LANG", "en_GB"}}, "en"},
        {{{"LANG", "C"}}, "ja"},
        {{{"LANG", "C.UTF-8"}}, "ja"},
        {{{"LANG", "POSIX"}}, "ja"},
        {{{"LANG", ""}}, "ja"},
        // A language without a catalogue reads English.
        {{{"LANG", "de_DE.UTF-8"}}, "en"},
        {{{"LANG", "fr_FR@euro"}}, "en"},
        // LC_ALL over LC_MESSAGES over LANG; an empty one counts as unset.
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, "ja"},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}, {"LC_ALL", "C"}}, "ja"},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", "en_US.UTF-8"}}, "en"},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_ALL", ""}}, "ja"},
        // LANGUAGE over all of them, a list tried in its order.
        {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "en"}}, "en"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja:en"}}, "ja"},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "fr:ja"}}, "ja"},
        {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "fr:de"}}, "en"},
        {{{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", ""}}, "ja"},
        {{{"LANGUAGE", ":en_US:"}}, "en"},
    };
    for (const Case& c : cases) {
        std::string env;
        for (const auto& [k, v] : c.env) env += k + "=" + v + " ";
        EXPECT_EQ(Resolve("auto", c.env), c.want) << env;
    }
}

TEST(LanguageChoice, AnExplicitSettingWinsOverTheLocale) {
    EXPECT_EQ(Resolve("en", {{"LANG", "ja_JP.UTF-8"}}), "en");
    EXPECT_EQ(Resolve("ja", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "en"}}), "ja");
}

TEST(LanguageChoice, FindsACatalogueByTerritoryOrLanguage) {
    const std::vector<std::string> catalogues = {"de", "en", "pt_BR"};
    EXPECT_EQ(Resolve("auto", {{"LANG", "de_AT.UTF-8"}}, catalogues), "de");
    EXPECT_EQ(Resolve("auto", {{"LANG", "pt_BR.UTF-8"}}, catalogues), "pt_BR");
    EXPECT_EQ(Resolve("auto", {{"LANG", "pt_PT.UTF-8"}}, catalogues), "en");
    // No English catalogue at all: the game's own texts.
    EXPECT_EQ(Resolve("auto", {{"LANG", "fr_FR.UTF-8"}}, {}), "ja");
}

TEST(LanguageSetting, TakesAutoJapaneseAndTheBuildsCatalogues) {
    EXPECT_EQ(plat::CatalogueLanguages(), std::vector<std::string>{"en"});
    for (const char* good : {"auto", "ja", "en"}) EXPECT_TRUE(plat::IsLanguageSetting(good)) << good;
    for (const char* bad : {"", "EN", "english", "de", "ja_JP", "C"}) EXPECT_FALSE(plat::IsLanguageSetting(bad)) << bad;
    EXPECT_EQ(plat::LanguageSettingValues(), "auto, ja or en");
}

// UseLanguage sets gettext's variables: each test puts the game's own texts back.
class MessageTable : public ::testing::Test {
protected:
    void TearDown() override { plat::UseLanguage("ja"); }
};

TEST_F(MessageTable, EnglishComesFromTheBuiltCatalogue) {
    plat::UseLanguage("en");
    ASSERT_EQ(plat::LanguageInForce(), "en");
    EXPECT_STREQ(plat::Tr("hud", "耐久%.3d"), "Durability %.3d");
    EXPECT_STREQ(plat::Tr("car", "レーシングカー７"), "Racing Car 7");
    // The context is part of the key: the same id elsewhere is not translated.
    EXPECT_STREQ(plat::Tr("menu", "耐久%.3d"), "耐久%.3d");
    // An id the catalogue lacks comes back as it is.
    const char* unknown = "カタログにない文";
    EXPECT_EQ(plat::Tr("hud", unknown), unknown);
    // A context and id longer than the lookup's own buffer.
    const std::string longId(600, 'x');
    EXPECT_EQ(plat::Tr("hud", longId.c_str()), longId.c_str());
}

TEST_F(MessageTable, JapaneseGivesTheIdsThemselves) {
    plat::UseLanguage("en");
    plat::UseLanguage("ja");
    EXPECT_EQ(plat::LanguageInForce(), "ja");
    const char* id = "耐久%.3d";
    EXPECT_EQ(plat::Tr("hud", id), id);
}

TEST(LanguageSettings, FileAndEnvironmentTakeTheLanguage) {
    plat::Settings s = plat::DefaultSettings();
    EXPECT_EQ(s.language, "auto");
    std::vector<std::string> problems;
    plat::ReadSettingsText("language = EN\n", s, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(s.language, "en");
    plat::ReadSettingsText("language = klingon\n", s, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("auto, ja or en"), std::string::npos) << problems[0];
    EXPECT_EQ(s.language, "en");
}

}  // namespace
