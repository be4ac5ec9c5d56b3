// entry.h - the library's program entry: start-up in its fixed order, the frame
// loop until the window is destroyed, then shutdown. Returns the exit code (0).
#pragma once

int KorrinMain();
