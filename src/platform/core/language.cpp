// language.cpp - the language setting resolved against the locale, and the
// message table on glibc's gettext (see platform/language.h).
#include "platform/language.h"

#include <libintl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/backend.h"

#ifndef KORRIN_CATALOGUES
#define KORRIN_CATALOGUES ""
#endif

namespace plat {
namespace {

constexpr const char* kDomain = "korrin";

std::atomic<bool> translating{false};
std::string inForce = kOwnLanguage;

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find(by, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

bool HasCatalogue(const std::vector<std::string>& catalogues, const std::string& name) {
    for (const std::string& c : catalogues)
        if (c == name) return true;
    return false;
}

enum class Verdict { Own, Catalogue, Unknown };

// One locale name ("en_US.UTF-8", "ja", "C", "pt_BR@euro") against the catalogues.
Verdict Judge(std::string locale, const std::vector<std::string>& catalogues, std::string& catalogue) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") return Verdict::Own;
    const std::string language = locale.substr(0, locale.find('_'));
    if (language == kOwnLanguage) return Verdict::Own;
    for (const std::string& name : {locale, language}) {
        if (HasCatalogue(catalogues, name)) {
            catalogue = name;
            return Verdict::Catalogue;
        }
    }
    return Verdict::Unknown;
}

std::string ProgramFolder() {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return std::string();
    std::string path(exe, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder of the catalogues: beside the program in a build (bin/locale, also
// for the tools and tests one folder over), then where an install puts them.
std::string CatalogueFolder(const std::string& language) {
    const std::string program = ProgramFolder();
    std::vector<std::string> folders;
    if (!program.empty()) {
        folders.push_back(program + "locale");
        folders.push_back(program + "../bin/locale");
#ifdef KORRIN_LOCALE_FROM_GAME
        folders.push_back(program + KORRIN_LOCALE_FROM_GAME);
#endif
    }
#ifdef KORRIN_LOCALE_DIR
    folders.push_back(KORRIN_LOCALE_DIR);
#endif
    for (const std::string& folder : folders)
        if (IsFile(folder + "/" + language + "/LC_MESSAGES/" + kDomain + ".mo")) return folder;
    return std::string();
}

}  // namespace

const std::vector<std::string>& CatalogueLanguages() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const std::string& name : Split(KORRIN_CATALOGUES, ' '))
            if (!name.empty()) list.push_back(name);
        return list;
    }();
    return names;
}

bool IsLanguageSetting(const std::string& value) {
    return value == "auto" || value == kOwnLanguage || HasCatalogue(CatalogueLanguages(), value);
}

std::string LanguageSettingValues() {
    std::vector<std::string> values = {"auto", kOwnLanguage};
    for (const std::string& c : CatalogueLanguages()) values.push_back(c);
    std::string text;
    for (size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : (i + 1 == values.size() ? " or " : ", ")) + values[i];
    return text;
}

std::string ResolveLanguage(const std::string& setting, const std::vector<std::string>& catalogues,
                            const std::function<const char*(const char*)>& getenv) {
    if (setting != "auto") return setting == kOwnLanguage || HasCatalogue(catalogues, setting) ? setting : kOwnLanguage;
    std::vector<std::string> wanted;
    const char* list = getenv("LANGUAGE");
    if (list != nullptr && list[0] != '\0') {
        for (const std::string& name : Split(list, ':'))
            if (!name.empty()) wanted.push_back(name);
    } else {
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = getenv(variable);
            if (value != nullptr && value[0] != '\0') {
                wanted.push_back(value);
                break;
            }
        }
    }
    if (wanted.empty()) return kOwnLanguage;
    // In the list's order, as gettext tries it: the first language it has texts for.
    for (const std::string& name : wanted) {
        std::string catalogue;
        const Verdict v = Judge(name, catalogues, catalogue);
        if (v == Verdict::Own) return kOwnLanguage;
        if (v == Verdict::Catalogue) return catalogue;
    }
    // A language without a catalogue reads English sooner than Japanese.
    return HasCatalogue(catalogues, "en") ? "en" : kOwnLanguage;
}

void UseLanguage(const std::string& setting) {
    const std::string language =
        ResolveLanguage(setting, CatalogueLanguages(), [](const char* name) -> const char* { return std::getenv(name); });
    // Every start of the library asks again: the same answer changes nothing, so
    // that a thread still reading the texts never sees them change under it.
    if (language == inForce && (language == kOwnLanguage || translating.load())) return;
    translating.store(false);
    inForce = kOwnLanguage;
    if (language == kOwnLanguage) return;
    const std::string folder = CatalogueFolder(language);
    if (folder.empty()) {
        DebugOut(("korrin: no catalogue for language \"" + language + "\" found; the texts stay Japanese\n").c_str());
        return;
    }
    bindtextdomain(kDomain, folder.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
    // gettext takes the catalogue from LANGUAGE unless the messages' locale is C.
    // C.UTF-8 is built into glibc, so the choice needs no installed locale; only
    // the messages' category changes (numbers and text keep the C rules the
    // records are written with).
    setenv("LANGUAGE", language.c_str(), 1);
    if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) std::setlocale(LC_MESSAGES, "");
    // The catalogue's header, its entry for the empty id, tells that it was read.
    const char* header = dgettext(kDomain, "");
    if (header == nullptr || header[0] == '\0') {
        DebugOut(("korrin: the catalogue for language \"" + language + "\" in " + folder +
                  " could not be read; the texts stay Japanese\n").c_str());
        return;
    }
    inForce = language;
    translating.store(true);
}

const std::string& LanguageInForce() { return inForce; }

const char* Tr(const char* context, const char* id) {
    if (!translating.load(std::memory_order_relaxed)) return id;
    // pgettext's key: the context and the id with an EOT between them.
    char small[512];
    std::string large;
    const size_t c = std::strlen(context), i = std::strlen(id);
    const char* key = small;
    if (c + 1 + i + 1 <= sizeof small) {
        std::memcpy(small, context, c);
        small[c] = '\004';
        std::memcpy(small + c + 1, id, i + 1);
    } else {
        large = std::string(context) + '\004' + id;
        key = large.c_str();
    }
    const char* text = dgettext(kDomain, key);
    return text == key ? id : text;
}

}  // namespace plat
