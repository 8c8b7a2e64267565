#pragma once

#include <string>

namespace navrik::gen {

// UTF-8 to CP949 through the program's own CP949 table. Throws std::runtime_error when
// the text has a character that CP949 cannot hold.
std::string utf8_to_cp949(const std::string& utf8);

}  // namespace navrik::gen
