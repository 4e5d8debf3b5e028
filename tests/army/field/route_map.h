// Passability grids drawn as text for the route tests: '#' is a wall, anything else open.
// Rows missing from the picture and everything beyond its right edge are walls.
#pragma once
#include <string>
#include <vector>

#include "army/field/route_search.h"

inline bool RouteMapOpen(const std::vector<std::string>& rows, int x, int y) {
    if (y < 0 || y >= int(rows.size()) || x < 0 || x >= int(rows[y].size())) return false;
    return rows[y][x] != '#';
}

// Fills the search's passability from the picture: an open cell is open toward each open
// neighbour.
inline void LoadRouteMap(CRouteSearch& search, const std::vector<std::string>& rows) {
    for (int y = 0; y < search.height; ++y)
        for (int x = 0; x < search.width; ++x) {
            uint8_t bits = 0;
            if (RouteMapOpen(rows, x, y)) {
                if (RouteMapOpen(rows, x - 1, y)) bits |= kPassLeft;
                if (RouteMapOpen(rows, x + 1, y)) bits |= kPassRight;
                if (RouteMapOpen(rows, x, y - 1)) bits |= kPassUp;
                if (RouteMapOpen(rows, x, y + 1)) bits |= kPassDown;
            }
            search.PassAt(x, y) = bits;
        }
}

// A snake corridor: rows 1, 3, 5 ... open from x 1 to 128, joined alternately at the right
// and the left end; `rows` rows long.
inline std::vector<std::string> SnakeMap(int rowCount) {
    std::vector<std::string> rows(130, std::string(130, '#'));
    for (int i = 0; i < rowCount; ++i) {
        const int y = 1 + 2 * i;
        for (int x = 1; x <= 128; ++x)
            rows[y][x] = '.';
        if (i + 1 < rowCount) rows[y + 1][i % 2 == 0 ? 128 : 1] = '.';
    }
    return rows;
}
