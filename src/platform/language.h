// language.h - the language of the texts a player sees, and the one message table
// they are looked up in (glibc's gettext, domain "korrin"). The game's own texts
// are Japanese and are the message ids; a catalogue (po/<language>.po, built into
// <language>/LC_MESSAGES/korrin.mo) gives them in another language. Every lookup
// names a context, so that two equal Japanese texts may differ elsewhere.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace plat {

// The language of the game's own texts: no catalogue, the ids as they stand.
inline constexpr const char* kOwnLanguage = "ja";

// The catalogues this build has ("en"), in the order of their names.
const std::vector<std::string>& CatalogueLanguages();

// Whether `value` may stand for the language setting: "auto", "ja" or a catalogue.
bool IsLanguageSetting(const std::string& value);
// What the setting's values are, for messages: "auto, ja or en".
std::string LanguageSettingValues();

// The language a setting stands for: "ja" or a catalogue's name. "auto" follows
// the locale as gettext looks it up: LANGUAGE (a list, ':' between), else the
// first set of LC_ALL, LC_MESSAGES, LANG. A Japanese locale, none at all, C or
// POSIX give "ja"; a locale with a catalogue gives it; any other gives "en".
// `getenv` is the environment to read (the process's own in the game).
std::string ResolveLanguage(const std::string& setting, const std::vector<std::string>& catalogues,
                            const std::function<const char*(const char*)>& getenv);

// Makes the texts from now on come in the setting's language (ResolveLanguage on
// the process's environment). A catalogue that cannot be found or read leaves
// the game's own texts, with a line in the debug output. Call at start-up before
// other threads run (it sets LANGUAGE and LC_MESSAGES for gettext), or in tests
// between runs.
void UseLanguage(const std::string& setting);
// "ja" or the catalogue in use.
const std::string& LanguageInForce();

// The text for message id `id` in context `context` (pgettext): the catalogue's
// text in the language in force, otherwise `id` itself. The result lives as long
// as the program.
const char* Tr(const char* context, const char* id) __attribute__((format_arg(2)));
// Marks a text for the catalogue where it is kept in a table and looked up later
// with Tr under the same context; gives the id.
constexpr const char* TrNoop(const char* /*context*/, const char* id) { return id; }

}  // namespace plat
