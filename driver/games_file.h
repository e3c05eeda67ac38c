#pragma once

// Appends the game on the board, with the stored root scores, as one line to the games file.
void writeGamesFile();
