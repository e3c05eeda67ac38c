/*
 * Joins the option tables of several modules into one numbered list and sets single options from
 * text. Listing and lookup walk the tables on each call, so there is no combined copy. A new value
 * is checked against the option's kind, then handed to the option's own apply function, whose
 * result is returned.
 */
#include "driver/options.h"

#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "book/book_choice.h"
#include "book/polyglot.h"
#include "driver/input.h"
#include "driver/time_control.h"
#include "driver/uci.h"
#include "position/setup.h"
#include "search/root.h"
#include "search/tt.h"

struct OptionTable {
    const EngineOption* options;
    int count;
};

// The order of the older options is the order UCI front ends have always been shown.
constexpr OptionTable optionTables[] = {
    {ttOptions, TT_OPTION_COUNT},
    {bookOptions, BOOK_OPTION_COUNT},
    {polyglotOptions, POLYGLOT_OPTION_COUNT},
    {timeOptions, TIME_OPTION_COUNT},
    {uciOptions, UCI_OPTION_COUNT},
    {rootOptions, ROOT_OPTION_COUNT},
    {positionOptions, POSITION_OPTION_COUNT},
};

int engineOptionCount() {
    int count = 0;
    for (const OptionTable& table : optionTables) count += table.count;
    return count;
}

// Each table passed takes its count off i, which ends as an offset within one table. With tables
// of 2 and 3 entries, index 4 becomes 2, the last entry of the second.
const EngineOption& engineOption(int i) {
    for (const OptionTable& table : optionTables) {
        if (i < table.count) return table.options[i];
        i -= table.count;
    }
    return optionTables[0].options[0];  // out of range: the caller broke its contract
}

const EngineOption* findEngineOption(const char* name) {
    for (int i = 0; i < engineOptionCount(); ++i)
        if (strcasecmp(engineOption(i).name, name) == 0) return &engineOption(i);
    return nullptr;
}

int setEngineOption(const EngineOption& option, const char* valueText, char* message, int messageSize) {
    const char* text = valueText != nullptr ? valueText : "";
    int64_t number = 0;
    switch (option.kind) {
        case OPTION_CHECK:
            if (std::strcmp(text, "true") != 0 && std::strcmp(text, "false") != 0) {
                std::snprintf(message, static_cast<size_t>(messageSize),
                              "%s needs the value true or false; unchanged", option.name);
                return 0;
            }
            // Only the two accepted words get here, so the first letter decides: 1 for true, 0 for
            // false.
            number = text[0] == 't';
            break;
        case OPTION_SPIN:
            // Both bounds are allowed: Move Overhead takes 5000 and refuses 5001.
            if (!parseWholeNumber(text, &number) || number < option.minValue || number > option.maxValue) {
                if (option.unit != nullptr) {
                    std::snprintf(message, static_cast<size_t>(messageSize),
                                  "%s needs a value from %d to %d (%s); unchanged", option.name,
                                  option.minValue, option.maxValue, option.unit);
                } else {
                    std::snprintf(message, static_cast<size_t>(messageSize),
                                  "%s needs a value from %d to %d; unchanged", option.name, option.minValue,
                                  option.maxValue);
                }
                return 0;
            }
            break;
        default:
            break;
    }
    // Clears old text, so a message afterwards can only come from apply.
    message[0] = '\0';
    return option.apply(number, text, message, messageSize);
}
