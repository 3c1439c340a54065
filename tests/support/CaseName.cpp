/*
 * Builds the name in one pass, with wordStart telling whether the next letter begins a word.
 */
#include "support/CaseName.h"

#include <cctype>

std::string CaseName(std::string_view description) {
    std::string name;
    bool wordStart = true;
    for (std::size_t i = 0; i < description.size(); ++i) {
        const auto u = static_cast<unsigned char>(description[i]);
        const bool numberFollows =
            i + 1 < description.size() && std::isdigit(static_cast<unsigned char>(description[i + 1]));
        // A hyphen inside a word is no sign but a separator: "top-2" gives "Top2". wordStart stays
        // true past a real sign.
        if (u == '-' && wordStart && numberFollows) {
            name += "Minus";
            continue;
        }
        if (u == '\'') continue;  // "row's" stays one word
        if (!std::isalnum(u)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? char(std::toupper(u)) : char(u);
        wordStart = false;
    }
    return name;
}
