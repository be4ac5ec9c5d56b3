// main.cpp - gen_assets: writes the game's cars, title and garage scenes (.x
// and their BMP textures), sound effects (.wav) and music (midi/*.mid) into
// the program's data folder given as the only argument.
#include <cstdio>
#include <filesystem>
#include <string>

#include "data_files.h"
#include "models.h"
#include "music.h"
#include "sounds.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_assets DATA_FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code ec;
    const std::string musicDir = dir + "/" + kMusicFolder;
    std::filesystem::create_directories(musicDir, ec);
    bool ok = assets::WriteSounds(dir);
    ok = assets::WriteMusic(musicDir) && ok;
    ok = assets::WriteModels(dir) && ok;
    if (!ok) {
        std::fprintf(stderr, "gen_assets: could not write every file into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
