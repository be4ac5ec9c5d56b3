// brand_logo.h - the first screen of the title sequence: the brand name in text.
#pragma once

// Draws one frame of the brand logo into the back buffer and reads its skip keys
// (Up, Down, Left, Right, Space); a fresh press of any sets skipRequested.
void DrawBrandLogo(bool& skipRequested);
