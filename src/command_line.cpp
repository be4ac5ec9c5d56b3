// command_line.cpp - korrin's options, its --help, and the log file.
#include "command_line.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/entry.h"
#include "app/game_settings.h"
#include "game/flow/net_play.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/settings.h"

#ifndef KORRIN_VERSION
// Turns the program's arguments into settings, prints the help and opens the log file.
// ReadCommandLine writes each option straight into the shared platform and game settings, or
// passes it on as a net play or frame limit request, and answers -1 to go on or an exit code to
// stop. StartRequestedLog acts on the log flag, so it belongs after ReadCommandLine. HelpText
// reads the language, keys and folders in force when it is called, so the language has to be
// chosen before it.
#define KORRIN_VERSION "development"
#endif

namespace {

std::string LogPath() {
    const std::string folder = plat::UserFolderPath(plat::UserFolder::State);
    // An empty folder must stay an empty path; appending the name regardless would give
    // "/korrin.log" in the root folder.
    return folder.empty() ? std::string() : folder + "/korrin.log";
}

// The fixed English counterpart of the known lambda in HelpText, for the debug output.
std::string OrUnknown(const std::string& path) { return path.empty() ? "(no home folder)" : path; }

std::string KeyName(int virtualKey) {
    const std::string name = plat::KeyNameOfVirtualKey(virtualKey);
    return name.empty() ? "?" : name;
}

// One line of --help from its format in the language in force.
std::string Line(const char* format, const std::vector<std::string>& values) {
    // Every place starts as an empty string, so a format with more %s than there are values still
    // reads valid pointers. The format may hold only %s, at most eight of them; PlayerLine uses
    // all eight, so a ninth value needs a longer array and a change to both snprintf calls.
    const char* v[8] = {"", "", "", "", "", "", "", ""};
    for (size_t i = 0; i < values.size() && i < 8; ++i) v[i] = values[i].c_str();
    // The first pass writes nothing and only measures the length, without the terminating zero;
    // hence the extra byte in the buffer below. An empty result or a formatting error gives an
    // empty string.
    const int n = std::snprintf(nullptr, 0, format, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    if (n <= 0) return std::string();
    std::vector<char> text(static_cast<size_t>(n) + 1);
    std::snprintf(text.data(), text.size(), format, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    return text.data();
}

// player is the index into the key settings, 0 or 1 here, and is shown one higher.
std::string PlayerLine(int player) {
    const PlayerKeys& k = CurrentGameSettings().keys[player];
    std::string views;
    for (int v = 0; v < 4; ++v) views += (v ? " " : "") + KeyName(k.view[v]);
    // The values fill the %s places strictly by position, so a translation of this line must name
    // the keys in the same order.
    return Line(plat::Tr("help", "  プレイヤー%s: 左右 %s / %s、メニューの上下 %s / %s、アクセルと決定 %s、"
                                 "ブレーキと取り消し %s、視点 %s\n"),
                {std::to_string(player + 1), KeyName(k.left), KeyName(k.right), KeyName(k.up), KeyName(k.down),
                 KeyName(k.throttle), KeyName(k.brake), views});
}

// Returns 2, the exit code the help lists for a wrong option, so that a caller can report and
// leave in one statement.
int Usage(const std::string& message) {
    std::fprintf(stderr, "korrin: %s\nTry 'korrin --help'.\n", message.c_str());
    return 2;
}

}  // namespace

std::string HelpText() {
    const std::string config = plat::UserFolderPath(plat::UserFolder::Config);
    const std::string data = plat::UserFolderPath(plat::UserFolder::Data);
    const std::string here = plat::CurrentDirectory();
    // An empty path means that there is no such folder, and a note in the current language is
    // shown in its place.
    auto known = [](const std::string& path) {
        return path.empty() ? std::string(plat::Tr("help", "(ホームフォルダがありません)")) : path;
    };
    // Names the working folder when the program writes there, else the data folder. An empty data
    // path is passed on without the file name, because known would take "/zzz.txt" for a real
    // path; the config lines below do the same.
    const std::string record =
        plat::WritesInWorkingFolder() ? here + "/zzz.txt" : known(data.empty() ? data : data + "/zzz.txt");
    return std::string(plat::Tr("help",
                                "使い方: korrin [オプション]\n"
                                "VELGRANE: 空飛ぶ車のレースゲーム。一人で、または画面を左右に分けて二人で遊べます。\n"
                                "\n"
                                "オプション:\n"
                                "  --windowed     640 x 480 のウィンドウで遊ぶ\n"
                                "  --fullscreen   全画面で遊ぶ (既定)\n"
                                "  --video classic|modern  classic: 640 x 480 の絵を画面に拡大 (既定);\n"
                                "                 modern: 3D を画面そのままの大きさと形で、くっきりした文字、\n"
                                "                 ディスプレイのリフレッシュに合わせた滑らかな動き\n"
                                "  --log          デバッグ出力をログファイル (下記) にも書く\n"
                                "  --frames N     N フレームでゲームを閉じる (インストールの簡単な確認)\n"
                                "  --net          まずネットワークのセッションを選ぶ (作るか、LAN のものに参加する);\n"
                                "                 そのあと「Sumple VS」で相手のマシンと対戦する\n"
                                "  --net HOST[:PORT]  HOST が開いたセッションに参加する (PORT の既定は 28764)\n"
                                "  --net-input-delay STEPS  ネットワーク対戦でキーが効くまでのステップ数 (1-20、既定 3)\n"
                                "  --language auto|ja|en  表示の言語 (auto: ロケールに従う。LANG など)\n"
                                "  --ghost on|off 一人用レースでベスト記録のゴーストと走る (既定 on)\n"
                                "  --version      版を表示する\n"
                                "  -h, --help     この説明を表示する\n"
                                "\n"
                                "環境変数 (設定ファイルより優先、オプションより後):\n"
                                "  KORRIN_WINDOWED=1   全画面でなくウィンドウで遊ぶ\n"
                                "  KORRIN_SCALE=sharp|smooth|nearest   画面への拡大の仕方\n"
                                "  KORRIN_LANGUAGE=auto|ja|en   表示の言語\n"
                                "  KORRIN_VIDEO=classic|modern   --video と同じ\n"
                                "  KORRIN_HEADLESS=1   ウィンドウも音のデバイスもなし、仮想の時計 (テスト用)\n"
                                "  SDL_GAMECONTROLLERCONFIG   ゲームコントローラーの割り当ての追加\n"
                                "\n"
                                "ファイル:\n")) +
           Line(plat::Tr("help", "  ゲームデータ    %s\n"), {here}) +
           Line(plat::Tr("help", "  設定ファイル    %s\n"), {known(config.empty() ? config : config + "/korrin.conf")}) +
           Line(plat::Tr("help", "  パッド割り当て  %s\n"),
                {known(config.empty() ? config : config + "/gamecontrollerdb.txt")}) +
           Line(plat::Tr("help", "  記録したレース  %s\n"), {record}) +
           Line(plat::Tr("help", "  ログ            %s\n"), {known(LogPath())}) + "\n" +
           Line(plat::Tr("help", "表示の言語: %s (設定 %s)\n"),
                {plat::LanguageInForce(), plat::CurrentSettings().language}) +
           "\n" +
           plat::Tr("help", "使用中のキー (Escape でゲーム終了、A でレース終了、リプレイではプレイヤー1の"
                            "アクセルかブレーキで終了):\n") +
           PlayerLine(0) + PlayerLine(1) + "\n" +
           plat::Tr("help", "終了コード: 0 ゲームを終えたとき (Escape、ウィンドウを閉じたとき、--frames);\n"
                            "  1 起動できないとき (ディスプレイがない、ウィンドウが作れない、デバイスの失敗)\n"
                            "  またはディスプレイとの接続が失われたとき; 2 オプションの誤り\n");
}

// Answers -1 to carry on, 0 after --help or --version, and 2 for a wrong option. Options take
// effect from left to right, so of --windowed and --fullscreen the last one counts, and those
// before a wrong option have already been applied.
int ReadCommandLine(int argc, char** argv) {
    plat::Settings& settings = plat::MutableSettings();
    // The language first, wherever it stands, so that --help and the messages
    // below come in it.
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) != "--language") continue;
        // A missing value becomes an empty string and is checked like a given one. Stepping i past
        // the value keeps it from being read as an option.
        const std::string v = i + 1 < argc ? argv[++i] : "";
        if (!plat::IsLanguageSetting(v))
            return Usage("--language: expected " + plat::LanguageSettingValues() + ", not \"" + v + "\"");
        settings.language = v;
    }
    // Runs without --language too, and then applies the language already in the settings.
    plat::UseLanguage(settings.language);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Scanning stops here, so a wrong option after --help goes unreported. A wrong --language
        // is still refused, since the first pass has checked it.
        if (arg == "--help" || arg == "-h") {
            std::fputs(HelpText().c_str(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("korrin %s\n", KORRIN_VERSION);
            return 0;
        }
        if (arg == "--windowed") {
            settings.fullscreen = false;
        } else if (arg == "--fullscreen") {
            settings.fullscreen = true;
        } else if (arg == "--video") {
            const std::string v = i + 1 < argc ? argv[++i] : "";
            if (!plat::ParseVideoMode(v, settings.video))
                return Usage("--video: expected classic or modern, not \"" + v + "\"");
        } else if (arg == "--log") {
            settings.log = true;
        } else if (arg == "--language") {
            // Skips the value, which would otherwise be refused as an unknown option.
            ++i;  // taken above
        } else if (arg == "--ghost") {
            const std::string v = i + 1 < argc ? argv[++i] : "";
            if (v != "on" && v != "off") return Usage("--ghost: expected on or off, not \"" + v + "\"");
            MutableGameSettings().ghost = v == "on";
        } else if (arg == "--frames") {
            if (i + 1 >= argc) return Usage("--frames needs a number");
            const std::string v = argv[++i];
            // Digits only, because strtoull would also accept a sign and turn "-1" into a huge
            // number. Twelve digits at most stay far below the 64-bit limit, and zero is refused.
            if (v.empty() || v.size() > 12 || v.find_first_not_of("0123456789") != std::string::npos ||
                std::strtoull(v.c_str(), nullptr, 10) == 0)
                return Usage("--frames: expected a positive number, not \"" + v + "\"");
            SetCloseAfterPasses(std::strtoull(v.c_str(), nullptr, 10));
        } else if (arg == "--net") {
            std::string address;
            // The address is optional: the next argument is taken only if it does not begin with a
            // dash. "--net --windowed" therefore leaves the address empty and still handles
            // --windowed.
            if (i + 1 < argc && argv[i + 1][0] != '-') address = argv[++i];
            // Passes on the delay in force at this point of the scan.
            RequestNetPlay(address, NetPlayInputDelay());
        } else if (arg == "--net-input-delay") {
            const std::string v = i + 1 < argc ? argv[++i] : "";
            // Anything other than one or two digits becomes 0, which the range check below
            // refuses: "07" gives 7, while "007", "+3" and a missing value are errors.
            const int steps = v.size() >= 1 && v.size() <= 2 && v.find_first_not_of("0123456789") == std::string::npos
                                  ? std::atoi(v.c_str())
                                  : 0;
            if (steps < 1 || steps > 20) return Usage("--net-input-delay: expected steps from 1 to 20, not \"" + v + "\"");
            SetNetPlayInputDelay(steps);
        } else {
            return Usage("unknown option \"" + arg + "\"");
        }
    }
    return -1;
}

void StartRequestedLog() {
    if (!plat::CurrentSettings().log) return;
    const std::string folder = plat::UserFolderPath(plat::UserFolder::State);
    // The folder has to exist before the file can be opened in it, and the second call is skipped
    // if the first fails. A failure is only reported to the debug output; the function returns
    // normally and start-up can go on without a log.
    if (!plat::MakePrivateFolder(folder) || !plat::StartLogFile(LogPath().c_str()))
        plat::DebugOut(("korrin: cannot write the log file " + OrUnknown(LogPath()) + "\n").c_str());
}
