#pragma once

// Searches captures and promotions (every legal reply when in check) below the horizon.
int quiesce(int alpha, int beta, int inCheck);
