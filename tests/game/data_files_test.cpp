// Data files (replays, meshes, textures, sounds, music) open only when they are
// regular files: a FIFO or a folder in their place is refused at once, instead of
// blocking the game thread in the open for ever.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "audio/wave_loader.h"
#include "game/race/record_list.h"
#include "platform/audio/mci.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/render3d/mesh_builder.h"
#include "support/temp_folder.h"

namespace {

class DataFiles : public TempFolderTest {
protected:
    DataFiles() : TempFolderTest("korrin_datafiles_") {}
};

struct Loader {
    const char* kind;
    std::function<bool(const std::string&)> opens;  // true when it took the file
};

const Loader kLoaders[] = {
    {"replay",
     [](const std::string& p) {
         RecordList list;
         list.SetFileName(p);
         return list.Load();
     }},
    {"mesh or texture",
     [](const std::string& p) {
         std::string data;
         return plat::r3d::ReadWholeFile(p.c_str(), &data, 1 << 20);
     }},
    {"texture", [](const std::string& p) { return plat::r3d::LoadBmpTexture(p.c_str()) != nullptr; }},
    {"sound",
     [](const std::string& p) {
         WaveSound s;
         return ReadWaveFile(p.c_str(), s) != WaveLoad::NotFound;
     }},
    {"music",
     [](const std::string& p) {
         const std::string open = "open \"" + p + "\" type sequencer alias MIDI";
         const bool ok = plat::mci::SendString(open.c_str()) == 0;
         if (ok) plat::mci::SendString("close MIDI");
         return ok;
     }},
};

TEST_F(DataFiles, AFifoOrAFolderInPlaceOfADataFileIsRefusedAtOnce) {
    plat::UseHeadlessBackend();
    const std::string fifo = dir + "/data.fifo", folder = dir + "/data.folder";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    for (const Loader& l : kLoaders) {
        for (const std::string& path : {fifo, folder}) {
            auto load = std::async(std::launch::async, l.opens, path);
            // Only a loader blocked in the open waits here: a writer that comes
            // and goes lets it through, and the test fails instead of hanging.
            if (load.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
                ADD_FAILURE() << l.kind << " blocked on " << path;
                ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            }
            EXPECT_FALSE(load.get()) << l.kind << " took " << path;
        }
    }
}

TEST_F(DataFiles, RegularFilesOpenAlsoThroughALink) {
    WriteFile("replay.txt", "1\n2\nu ");
    ASSERT_EQ(symlink((dir + "/replay.txt").c_str(), (dir + "/link.txt").c_str()), 0);
    for (const char* name : {"replay.txt", "link.txt"}) {
        std::FILE* f = plat::OpenDataFile(dir + "/" + name);
        ASSERT_NE(f, nullptr) << name;
        char buf[8] = {};
        EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 6u) << name;
        std::fclose(f);
    }
    EXPECT_EQ(plat::OpenDataFile(dir + "/missing.txt"), nullptr);
}

}  // namespace
