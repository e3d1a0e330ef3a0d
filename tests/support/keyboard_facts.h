// The keyboard's measured facts (keyboard/*.tsv, from the machine's BASIC and
// a monitor): rows of tab-separated fields, the heading line left out.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vexo::test {

using FactRow = std::vector<std::string>;

inline std::vector<FactRow> keyboardFacts(const std::string& name) {
    std::ifstream in(std::string(VEXO_KEYBOARD_FACTS) + "/" + name);
    std::vector<FactRow> rows;
    std::string line;
    std::getline(in, line);  // the headings
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        FactRow fields;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, '\t')) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

}  // namespace vexo::test
