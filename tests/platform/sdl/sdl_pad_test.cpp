// Joysticks through SDL, with SDL's virtual devices: a game controller read by
// meaning (south button or right trigger = button 3, east button or left trigger
// = button 1, d-pad and left stick = the stick), a plain joystick by its own
// numbering, a mapping from the player's gamecontrollerdb.txt, and devices
// plugged in and pulled out while the game runs.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/sdl/sdl_backend.h"
#include "platform/input.h"
#include "support/temp_folder.h"

namespace {

namespace core = plat::core;

constexpr uint32_t kButton1 = 0x01, kButton2 = 0x02, kButton3 = 0x04;

class SdlPads : public TempFolderTest {
protected:
    SdlPads() : TempFolderTest("korrin-pads-") {}
    void SetUp() override {
        TempFolderTest::SetUp();
        // Only the virtual devices of this test, not whatever the machine has.
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        ASSERT_TRUE(core::TheSdlBackend().StartJoysticks()) << SDL_GetError();
        core::TheSdlBackend().RefreshJoysticks();
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "this machine has joysticks of its own";
    }
    void TearDown() override {
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        core::TheSdlBackend().RefreshJoysticks();
        core::TheSdlBackend().CloseJoysticks();
        TempFolderTest::TearDown();
    }
    // A virtual game controller: its buttons and axes in SDL's controller order.
    static int AttachPad() {
        return SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                         SDL_CONTROLLER_BUTTON_MAX, 0);
    }
    // A virtual device SDL has no mapping for: 2 axes, 4 buttons, a hat, and a
    // vendor and product of its own, by which a mapping can name it.
    static int AttachJoystick(uint16_t product = 0x5678) {
        SDL_VirtualJoystickDesc d;
        SDL_zero(d);
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        d.naxes = 2;
        d.nbuttons = 4;
        d.nhats = 1;
        d.vendor_id = 0x1234;
        d.product_id = product;
        d.name = "Korrin Test Stick";
        return SDL_JoystickAttachVirtualEx(&d);
    }
    static SDL_Joystick* Device(int index) {
        return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    }
    static plat::JoystickReading Read(int id) {
        core::TheSdlBackend().RefreshJoysticks();
        plat::JoystickReading r;
        EXPECT_TRUE(core::TheSdlBackend().ReadJoystick(id, r)) << id;
        return r;
    }
};

TEST_F(SdlPads, AGameControllerIsReadByMeaning) {
    const int index = AttachPad();
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index));
    core::TheSdlBackend().RefreshJoysticks();
    ASSERT_TRUE(core::TheSdlBackend().JoystickReadByMeaning(0));
    SDL_Joystick* pad = Device(index);
    ASSERT_NE(pad, nullptr);
    // A virtual trigger's axis runs over the whole range: released at its bottom.
    auto rest = [](int axis) {
        return axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT ? -32768 : 0;
    };
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);

    struct Case {
        const char* what;
        int button;  // SDL controller button held, or -1
        int axis;    // SDL controller axis moved, or -1
        int value;
        uint32_t buttons;
        uint32_t x, y;
    } cases[] = {
        {"nothing", -1, -1, 0, 0, 0x7FFF, 0x7FFF},
        {"south (A, cross)", SDL_CONTROLLER_BUTTON_A, -1, 0, kButton3, 0x7FFF, 0x7FFF},
        {"east (B, circle)", SDL_CONTROLLER_BUTTON_B, -1, 0, kButton1, 0x7FFF, 0x7FFF},
        {"west (X, square)", SDL_CONTROLLER_BUTTON_X, -1, 0, kButton2, 0x7FFF, 0x7FFF},
        {"right trigger", -1, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, kButton3, 0x7FFF, 0x7FFF},
        {"left trigger half way", -1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0, kButton1, 0x7FFF, 0x7FFF},
        {"left trigger touched", -1, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -24000, 0, 0x7FFF, 0x7FFF},
        {"d-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, -1, 0, 0, 0x7FFF, 0},
        {"d-pad right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1, 0, 0, 65535, 0x7FFF},
        {"stick left", -1, SDL_CONTROLLER_AXIS_LEFTX, -32768, 0, 0, 0x7FFF},
        {"stick down", -1, SDL_CONTROLLER_AXIS_LEFTY, 32767, 0, 0x7FFF, 65535},
        {"stick resting off centre", -1, SDL_CONTROLLER_AXIS_LEFTX, 2000, 0, 0x7FFF, 0x7FFF},
        {"right stick", -1, SDL_CONTROLLER_AXIS_RIGHTX, -32768, 0, 0x7FFF, 0x7FFF},
    };
    for (const Case& c : cases) {
        if (c.button >= 0) SDL_JoystickSetVirtualButton(pad, c.button, SDL_PRESSED);
        if (c.axis >= 0) SDL_JoystickSetVirtualAxis(pad, c.axis, static_cast<Sint16>(c.value));
        const plat::JoystickReading r = Read(0);
        EXPECT_EQ(r.buttons, c.buttons) << c.what;
        EXPECT_EQ(r.x, c.x) << c.what;
        EXPECT_EQ(r.y, c.y) << c.what;
        if (c.button >= 0) SDL_JoystickSetVirtualButton(pad, c.button, SDL_RELEASED);
        if (c.axis >= 0) SDL_JoystickSetVirtualAxis(pad, c.axis, static_cast<Sint16>(rest(c.axis)));
    }
}

TEST_F(SdlPads, ADeviceWithoutAMappingKeepsItsOwnNumbering) {
    const int index = AttachJoystick();
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_FALSE(SDL_IsGameController(index));
    core::TheSdlBackend().RefreshJoysticks();
    EXPECT_FALSE(core::TheSdlBackend().JoystickReadByMeaning(0));
    SDL_Joystick* joy = Device(index);
    SDL_JoystickSetVirtualButton(joy, 0, SDL_PRESSED);
    EXPECT_EQ(Read(0).buttons, kButton1);
    SDL_JoystickSetVirtualButton(joy, 0, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(joy, 2, SDL_PRESSED);
    EXPECT_EQ(Read(0).buttons, kButton3);
    SDL_JoystickSetVirtualButton(joy, 2, SDL_RELEASED);
    SDL_JoystickSetVirtualHat(joy, 0, SDL_HAT_LEFT);
    EXPECT_EQ(Read(0).x, 0u);
}

TEST_F(SdlPads, TheMappingsInThePlayersConfigFolderMakeAJoystickAController) {
    // Learn the device's GUID, then map its raw buttons: 3 is south, 1 east, 0 west.
    // A product of its own each time, as the mappings stay for the whole process.
    static uint16_t product = 0x6000;
    ++product;
    int index = AttachJoystick(product);
    ASSERT_GE(index, 0) << SDL_GetError();
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    SDL_JoystickDetachVirtual(index);
    core::TheSdlBackend().RefreshJoysticks();
    mkdir((dir + "/korrin").c_str(), 0700);
    WriteFile("korrin/gamecontrollerdb.txt", "# a comment line\n" + std::string(guid) +
                                                 ",Test Pad,a:b3,b:b1,x:b0,y:b2,leftx:a0,lefty:a1,dpup:h0.1,"
                                                 "dpright:h0.2,dpdown:h0.4,dpleft:h0.8,platform:Linux,\n");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    EXPECT_EQ(core::TheSdlBackend().LoadPlayerMappings(), 1);
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");

    index = AttachJoystick(product);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(SDL_IsGameController(index));
    core::TheSdlBackend().RefreshJoysticks();
    ASSERT_TRUE(core::TheSdlBackend().JoystickReadByMeaning(0));
    SDL_Joystick* joy = Device(index);
    SDL_JoystickSetVirtualButton(joy, 3, SDL_PRESSED);  // south by the mapping
    EXPECT_EQ(Read(0).buttons, kButton3);
    SDL_JoystickSetVirtualButton(joy, 3, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(joy, 0, SDL_PRESSED);  // raw 0 is west now: neither pedal
    EXPECT_EQ(Read(0).buttons, kButton2);
    SDL_JoystickSetVirtualButton(joy, 0, SDL_RELEASED);
}

TEST_F(SdlPads, AMappingsFileBeyondItsLimitsIsRefusedBeforeSdlReadsIt) {
    // SDL's own loader takes time with the square of the lines (a million: more
    // than an hour before the window opens); such files are refused whole.
    mkdir((dir + "/korrin").c_str(), 0700);
    auto lines = [](int n, const char* name) {
        std::string text;
        char guid[40];
        for (int i = 0; i < n; ++i) {
            std::snprintf(guid, sizeof guid, "03000000%024x", i);
            text += std::string(guid) + "," + name + ",a:b0,platform:Linux,\n";
        }
        return text;
    };
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    for (int n : {1000000, 10001}) {
        WriteFile("korrin/gamecontrollerdb.txt", lines(n, "P"));
        EXPECT_EQ(core::TheSdlBackend().LoadPlayerMappings(), 0) << n;
    }
    const std::string fifo = dir + "/korrin/gamecontrollerdb.txt";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(core::TheSdlBackend().LoadPlayerMappings(), 0);
    unlink(fifo.c_str());
    WriteFile("korrin/gamecontrollerdb.txt", lines(3, "Q"));
    EXPECT_EQ(core::TheSdlBackend().LoadPlayerMappings(), 3);
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SdlPads, DevicesPluggedInLaterTakeTheLowestFreeNumberAndKeepTheirs) {
    ASSERT_GE(AttachPad(), 0);
    const int second = AttachPad();
    ASSERT_GE(second, 0);
    core::TheSdlBackend().RefreshJoysticks();  // both opened
    SDL_Joystick* two = Device(second);
    ASSERT_NE(two, nullptr);
    SDL_JoystickSetVirtualButton(two, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
    EXPECT_EQ(Read(0).buttons, 0u);  // player 1: the first pad
    EXPECT_EQ(Read(1).buttons, kButton1);

    // Player 1's pad is pulled out: its number reads nothing, player 2 keeps 1.
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
    core::TheSdlBackend().RefreshJoysticks();
    plat::JoystickReading r;
    EXPECT_FALSE(core::TheSdlBackend().ReadJoystick(0, r));
    EXPECT_EQ(Read(1).buttons, kButton1);

    // It comes back and is player 1's again.
    const int back = AttachPad();
    ASSERT_GE(back, 0);
    core::TheSdlBackend().RefreshJoysticks();
    ASSERT_TRUE(core::TheSdlBackend().JoystickReadByMeaning(0));
    SDL_JoystickSetVirtualButton(Device(back), SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    EXPECT_EQ(Read(0).buttons, kButton3);
    EXPECT_EQ(Read(1).buttons, kButton1);
}

}  // namespace
