#pragma once

// Writes the captures and promotions of the side to move into the list of ply searchPly; 1 on success,
// 0 (and an empty list) when the side to move could capture the opposing king.
int generateCaptures();
