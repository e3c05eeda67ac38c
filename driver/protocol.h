#pragma once

// The choice of protocol: the front end's first lines pick the reader, UCI or xboard.

// Announces the start-up features unless the front end's first lines ask for a newer protocol, whose
// reader then announces its own. Waits a moment for those lines; they stay queued for the command loop.
void announceStartFeatures();
// Reads commands until "quit" or the end of input, in the protocol that the first line asks for (UCI
// after "uci", or after "xboard" followed by "uci"; xboard otherwise).
void runCommandLoop();
