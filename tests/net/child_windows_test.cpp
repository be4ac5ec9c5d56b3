// child_windows_test.cpp - the chooser's list box over the shell's main window:
// keys and the mouse move the selection and scroll, a double click or Return on
// an entry reaches the main window procedure as the command that stores
// listSelection, and the picture shows the caption and the selected row.
#include "support/net_fixture.h"
#include "net/net_session.h"
#include "platform/messages.h"
#include "platform/surface.h"
#include "platform/vkeys.h"

using namespace nettest;

namespace {

class ChildWindowsTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        for (int i = 0; i < 30; ++i) items.push_back("entry " + std::to_string(i));
        caption = plat::CreateStaticWindow("caption", 0, 0, 640, 32);
        list = plat::CreateListBoxWindow(1, 0, 32, 640, 480, items);
        netSession.listSelection.store(-1);
    }
    bool Key(int key) { return plat::ChildWindowsHandleMessage({msg::KeyDown, uintptr_t(key), 0}); }
    bool Mouse(uint32_t message, int x, int y) {
        return plat::ChildWindowsHandleMessage({message, 0, (intptr_t(y) << 16) | x});
    }
    // The client y of the middle of a row shown at position row (0 = the top one).
    static int RowY(int row) { return 32 + 1 + row * 20 + 10; }

    std::vector<std::string> items;
    plat::ChildWindow caption = 0, list = 0;
};

TEST_F(ChildWindowsTest, KeysMoveTheSelectionAndReturnChoosesIt) {
    EXPECT_EQ(plat::ListBoxCurrentSelection(1), -1);  // nothing selected at first
    EXPECT_TRUE(Key(vk::Return));                      // nothing to choose yet
    EXPECT_EQ(netSession.listSelection.load(), -1);
    EXPECT_TRUE(Key(vk::Down));
    EXPECT_EQ(plat::ListBoxCurrentSelection(1), 0);
    EXPECT_TRUE(Key(vk::Up));
    EXPECT_EQ(plat::ListBoxCurrentSelection(1), 0);  // stays at the first
    for (int i = 0; i < 25; ++i) Key(vk::Down);
    EXPECT_EQ(plat::ListBoxCurrentSelection(1), 25);
    EXPECT_TRUE(Key(0x23));  // End
    EXPECT_EQ(plat::ListBoxCurrentSelection(1), 29);
    EXPECT_TRUE(Key(vk::Down));
    EXPECT_EQ(plat::ListBoxCurrentSelection(1), 29);
    EXPECT_TRUE(Key(0x24));  // Home
    EXPECT_TRUE(Key(0x22));  // Page Down: a page of 22 rows
    EXPECT_EQ(plat::ListBoxCurrentSelection(1), 22);
    EXPECT_TRUE(Key(vk::Return));
    EXPECT_EQ(netSession.listSelection.load(), 22);
    EXPECT_FALSE(Key(vk::Space));  // not the list's: the main window gets it
    // Escape chooses the last entry, the cancel of every chooser.
    EXPECT_TRUE(Key(vk::Escape));
    EXPECT_EQ(netSession.listSelection.load(), 29);
}

TEST_F(ChildWindowsTest, ADoubleClickOnAnEntryChoosesItAndElsewhereDoesNothing) {
    EXPECT_TRUE(Mouse(msg::LButtonDown, 100, RowY(3)));
    EXPECT_EQ(plat::ListBoxCurrentSelection(1), 3);
    EXPECT_EQ(netSession.listSelection.load(), -1);  // one click only selects
    EXPECT_TRUE(Mouse(msg::LButtonDblClk, 100, RowY(4)));
    EXPECT_EQ(netSession.listSelection.load(), 4);
    // The wheel scrolls three rows a notch; the rows under the pointer move with it.
    netSession.listSelection.store(-1);
    EXPECT_TRUE(plat::ChildWindowsHandleMessage({msg::MouseWheel, uintptr_t(uint16_t(-120)) << 16, 0}));
    EXPECT_TRUE(Mouse(msg::LButtonDblClk, 100, RowY(0)));
    EXPECT_EQ(netSession.listSelection.load(), 3);
    // On the caption line the list takes nothing.
    EXPECT_FALSE(Mouse(msg::LButtonDblClk, 100, 10));

    // A short list: a double click below its entries chooses nothing.
    plat::DestroyChildWindow(list);
    plat::CreateListBoxWindow(1, 0, 32, 640, 480, {"one", "ｷｬﾝｾﾙ"});
    netSession.listSelection.store(-1);
    EXPECT_TRUE(Mouse(msg::LButtonDblClk, 100, RowY(5)));
    EXPECT_EQ(netSession.listSelection.load(), -1);
    EXPECT_EQ(plat::ListBoxCurrentSelection(1), -1);
    // Another control's double click does not touch the selection.
    plat::SendWindowMessage(msg::Command, (plat::kListBoxDoubleClick << 16) | 2, 0);
    EXPECT_EQ(netSession.listSelection.load(), -1);
}

TEST_F(ChildWindowsTest, ThePictureShowsTheCaptionAndTheSelectedRowOverTheBackdrop) {
    Key(vk::Down);
    Key(vk::Down);  // entry 1
    plat::Surface backdrop(640, 480, plat::PixelFormat::Xrgb8888);
    backdrop.Fill(backdrop.ColourToPixel(RGBColour(10, 200, 10)));
    const uint64_t before = plat::headless::PicturesShown();
    plat::ShowChildWindows(&backdrop, true);
    EXPECT_EQ(plat::headless::PicturesShown(), before + 1);
    const plat::Surface* p = plat::headless::ChildWindowPicture();
    ASSERT_NE(p, nullptr);
    auto colour = [&](int x, int y) { return p->PixelToColour(p->GetPixel(x, y)); };
    EXPECT_EQ(colour(630, 4), RGBColour(240, 240, 240));    // the caption line
    EXPECT_EQ(colour(300, RowY(0)), RGBColour(255, 255, 255));  // an entry
    EXPECT_EQ(colour(300, RowY(1)), RGBColour(0, 120, 215));    // the selected entry
    // Text is drawn: some caption pixels are dark.
    int dark = 0;
    for (int x = 8; x < 80; ++x)
        for (int y = 8; y < 24; ++y) dark += (colour(x, y) & 0xFF) < 100;
    EXPECT_GT(dark, 20);
    // Without the windows, the backdrop shows again.
    plat::DestroyChildWindow(list);
    plat::DestroyChildWindow(caption);
    plat::ShowChildWindows(&backdrop);
    EXPECT_EQ(colour(300, RowY(1)), RGBColour(10, 200, 10));
    plat::ShowChildWindows(&backdrop);  // nothing changed: nothing shown
    EXPECT_EQ(plat::headless::PicturesShown(), before + 2);
}

}  // namespace
